// Growable arrays of fixed-size records in a locked memory handle.
#include "graphics/controls/record_array.h"

#include <cstdlib>
#include <cstring>

namespace {
// Records lie packed from the start of one locked handle, so record i begins i * recordSize_ bytes
// after data_. InsertAt and RemoveAt call Resize when the room no longer fits the count, and
// Resize may move the block. An address taken from Data() therefore holds only until the next
// insertion, removal or RemoveAll.
constexpr int32_t kGrowBy = 10;
constexpr StatusCode kNoMemory = 6001;
}  // namespace

CFixedRecordArray::CFixedRecordArray(int32_t recordSize, StatusCode* status) {
    recordSize_ = recordSize > 0 ? recordSize : 1;
    StatusCode result = 0;
    storage_ = AllocHandle(static_cast<uint32_t>(recordSize_) * kGrowBy);
    if (storage_) {
        data_ = static_cast<uint8_t*>(LockHandle(storage_, &lockFlags_));
        // If allocation or locking fails, capacity_ stays 0; a later InsertAt then tries to grow
        // from 0 to 10.
        capacity_ = data_ ? kGrowBy : 0;
    }
    if (capacity_ == 0) result = kNoMemory;
    if (status) *status = result;
}

CFixedRecordArray::~CFixedRecordArray() {
    if (storage_) FreeHandle(&storage_);
}

// Handles resize only while unlocked: unlock, resize, lock again.
bool CFixedRecordArray::Resize(int32_t records) {
    // The product is taken in 64 bits: 600,000,000 records of 4 bytes are refused here instead of
    // wrapping to a small size.
    if (records < 0 || static_cast<int64_t>(records) * recordSize_ > 0x7fffffff) return false;
    const uint32_t bytes = static_cast<uint32_t>(records) * static_cast<uint32_t>(recordSize_);
    if (!storage_) {
        storage_ = AllocHandle(bytes);
        if (!storage_) return false;
    } else {
        UnlockHandle(storage_, lockFlags_);
        data_ = nullptr;
        const StatusCode s = ResizeHandle(storage_, bytes);
        // Locking comes before the status check, so data_ is set again after a failed resize too,
        // and capacity_ keeps its old value.
        data_ = static_cast<uint8_t*>(LockHandle(storage_, &lockFlags_));
        if (s != 0) return false;
    }
    if (!data_) data_ = static_cast<uint8_t*>(LockHandle(storage_, &lockFlags_));
    capacity_ = records;
    return true;
}

int CFixedRecordArray::GetAt(int32_t index, void* destination) const {
    if (index < 0 || index >= count_ || !destination) return 0;
    std::memcpy(destination, data_ + static_cast<size_t>(index) * recordSize_, recordSize_);
    return 1;
}

int CFixedRecordArray::SetAt(int32_t index, const void* source) {
    if (index < 0 || index >= count_ || !source) return 0;
    std::memcpy(data_ + static_cast<size_t>(index) * recordSize_, source, recordSize_);
    return 1;
}

int CFixedRecordArray::InsertAt(int32_t index, const void* source) {
    if (index < 0 || index > count_ || !source) return 0;
    if (count_ >= capacity_ && !Resize(capacity_ + kGrowBy)) return 0;
    // Computed after Resize, which may have changed data_. With 5 records and index 2, records 2
    // to 4 move to 3 to 5; at index 5 nothing moves.
    uint8_t* at = data_ + static_cast<size_t>(index) * recordSize_;
    std::memmove(at + recordSize_, at, static_cast<size_t>(count_ - index) * recordSize_);
    std::memcpy(at, source, recordSize_);
    ++count_;
    return 1;
}

void CFixedRecordArray::RemoveAt(int32_t index) {
    if (index < 0 || index >= count_) return;
    // With capacity 20, a removal at count 10 keeps the storage and one at count 9 shrinks it to
    // 10. The slack stops alternating insertions and removals from resizing each time.
    if (count_ < capacity_ - kGrowBy && !Resize(capacity_ - kGrowBy)) return;
    --count_;
    uint8_t* at = data_ + static_cast<size_t>(index) * recordSize_;
    std::memmove(at, at + recordSize_, static_cast<size_t>(count_ - index) * recordSize_);
}

void CFixedRecordArray::RemoveAll() {
    count_ = 0;
    Resize(0);
}

int32_t CFixedRecordArray::Find(const void* record) const {
    if (!record) return -1;
    for (int32_t i = 0; i < count_; ++i)
        if (std::memcmp(data_ + static_cast<size_t>(i) * recordSize_, record, recordSize_) == 0) return i;
    return -1;
}

void CFixedRecordArray::Sort(int (*comparator)(const void*, const void*)) {
    // The comparator gets addresses of records, which in a CPointerArray are pointers to pointers.
    // Equal records may end in either order.
    if (comparator && count_ > 1) std::qsort(data_, static_cast<size_t>(count_), recordSize_, comparator);
}

CPointerArray::CPointerArray(StatusCode* status) : CFixedRecordArray(sizeof(void*), status) {}

void* CPointerArray::PointerAt(int32_t index) const {
    void* p = nullptr;
    return GetAt(index, &p) ? p : nullptr;
}
