// The window table: a hash table from native window handle to the framework object that owns the
// window, with linear probing that does not stop at empty slots (so removal just empties a slot).
#pragma once
#include <cstdint>

#include "platform/win_types.h"

class CWin;

class CWindowTable {
public:
    CWindowTable() = default;
    ~CWindowTable();
    CWindowTable(const CWindowTable&) = delete;
    CWindowTable& operator=(const CWindowTable&) = delete;

    // 1 when stored, 0 when no empty slot was found.
    int Insert(uint32_t key, CWin* object);
    void Remove(uint32_t key);
    CWin* Find(uint32_t key) const;
    // Sets the object of an existing key; false when the key is not in the table.
    bool Replace(uint32_t key, CWin* object);
    int CountKey(uint32_t key) const;

    int32_t Capacity() const { return capacity_; }
    int32_t Count() const { return count_; }
    int32_t Limit() const { return limit_; }
    void Clear();
    // Tests: makes the next enlargements fail.
    void SetGrowthFailsForTest(bool fail) { growthFails_ = fail; }

private:
    struct Slot {
        uint32_t key;
        CWin* object;
    };
    int32_t FindSlot(uint32_t key) const;
    bool Allocate(int32_t capacity);

    Slot* slots_ = nullptr;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    int32_t limit_ = 0;
    bool growthFails_ = false;
};

extern CWindowTable gWindowTable;

inline uint32_t WindowKey(HWND hwnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)); }
// The framework object of a native window, or null.
CWin* FindWindowObject(HWND hwnd);
