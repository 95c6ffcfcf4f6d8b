// Growable arrays of fixed-size records kept in one memory handle, locked for the array's life;
// the child lists of groups and the values of list fields live in them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/base_types.h"
#include "runtime/memhandle.h"
#include "runtime/objectbase.h"

class CFixedRecordArray : public CObjectBase {
public:
    // Storage for 10 records; status 0, or 6001 (capacity 0) when it cannot be allocated.
    CFixedRecordArray(int32_t recordSize, StatusCode* status);
    ~CFixedRecordArray() override;

    // Copy one record out or in: 1, or 0 for an index outside 0 .. count - 1.
    int GetAt(int32_t index, void* destination) const;
    int SetAt(int32_t index, const void* source);
    // Inserts before index (0 .. count); grows by 10 records when full. 1, or 0 when the index is
    // past the count or the storage cannot grow (the array is then unchanged).
    int InsertAt(int32_t index, const void* source);
    // Shrinks by 10 records first when fewer than capacity - 10 are held (a failed shrink removes
    // nothing), then removes the record. An index outside 0 .. count - 1 does nothing.
    void RemoveAt(int32_t index);
    void RemoveAll();
    // Index of the first record equal in all its bytes, -1 when none.
    int32_t Find(const void* record) const;
    void Sort(int (*comparator)(const void*, const void*));

    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    int32_t GetRecordSize() const { return recordSize_; }
    const void* Data() const { return data_; }

private:
    bool Resize(int32_t records);

    MemHandle storage_ = 0;
    int32_t recordSize_ = 0;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    uint8_t lockFlags_ = 0;
    uint8_t* data_ = nullptr;
};

// An array of pointers (records of pointer size).
class CPointerArray : public CFixedRecordArray {
public:
    explicit CPointerArray(StatusCode* status);
    ~CPointerArray() override = default;
    void* PointerAt(int32_t index) const;
};
