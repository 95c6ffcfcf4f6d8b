// The window table from native handles to framework windows.
#include "windows/window_table.h"

#include <cstring>

#include "runtime/memblock.h"

// Keeps key and object pairs in one array whose capacity starts at 16 and doubles, so it stays a
// power of two and key & (capacity_ - 1) gives the slot where a probe begins. Insert alone
// allocates, for the first key and once count_ reaches limit_. Key 0 marks an empty slot and is
// refused as a key. Removal leaves holes inside probe runs, so FindSlot goes round the whole ring
// before it reports a miss.
CWindowTable gWindowTable;

CWindowTable::~CWindowTable() { Clear(); }

void CWindowTable::Clear() {
    FreeBlock(slots_);
    slots_ = nullptr;
    capacity_ = count_ = limit_ = 0;
}

bool CWindowTable::Allocate(int32_t capacity) {
    if (growthFails_ && slots_) return false;
    auto* slots = static_cast<Slot*>(AllocBlock(sizeof(Slot) * static_cast<size_t>(capacity)));
    if (!slots) return false;
    memset(slots, 0, sizeof(Slot) * static_cast<size_t>(capacity));
    Slot* old = slots_;
    int32_t oldCapacity = capacity_;
    slots_ = slots;
    capacity_ = capacity;
    // Keeps about a tenth free: 16 gives 16 - 1 = 15, 32 gives 32 - 3 = 29.
    limit_ = capacity - capacity / 10;
    count_ = 0;
    // The wider mask moves where a probe starts, so entries are placed anew: key 20 starts at slot
    // 4 of 16 but at slot 20 of 32.
    for (int32_t i = 0; i < oldCapacity; ++i) {
        if (!old[i].key) continue;
        uint32_t mask = static_cast<uint32_t>(capacity_ - 1);
        for (uint32_t j = old[i].key & mask;; j = (j + 1) & mask) {
            if (!slots_[j].key) {
                slots_[j] = old[i];
                ++count_;
                break;
            }
        }
    }
    FreeBlock(old);
    return true;
}

int32_t CWindowTable::FindSlot(uint32_t key) const {
    if (!slots_ || !key) return -1;
    uint32_t mask = static_cast<uint32_t>(capacity_ - 1);
    uint32_t start = key & mask;
    uint32_t i = start;
    do {
        if (slots_[i].key == key) return static_cast<int32_t>(i);
        i = (i + 1) & mask;
    } while (i != start);
    return -1;
}

int CWindowTable::Insert(uint32_t key, CWin* object) {
    if (!key) return 0;
    if (!slots_) {
        if (!Allocate(16)) return 0;
    } else if (count_ >= limit_) {
        Allocate(capacity_ * 2);  // a failed enlargement keeps the table at its size
    }
    // Emptying the key's old slot first keeps the key single, since the probe below may stop at an
    // earlier hole.
    int32_t existing = FindSlot(key);
    if (existing >= 0) {
        slots_[existing].key = 0;
        slots_[existing].object = nullptr;
        --count_;
    }
    uint32_t mask = static_cast<uint32_t>(capacity_ - 1);
    uint32_t start = key & mask;
    uint32_t i = start;
    // After failed enlargements the table can fill past limit_; a full round without a hole ends
    // in 0.
    do {
        if (!slots_[i].key) {
            slots_[i].key = key;
            slots_[i].object = object;
            ++count_;
            return 1;
        }
        i = (i + 1) & mask;
    } while (i != start);
    return 0;
}

void CWindowTable::Remove(uint32_t key) {
    int32_t i = FindSlot(key);
    if (i < 0) return;
    slots_[i].key = 0;
    slots_[i].object = nullptr;
    --count_;
}

CWin* CWindowTable::Find(uint32_t key) const {
    int32_t i = FindSlot(key);
    return i < 0 ? nullptr : slots_[i].object;
}

bool CWindowTable::Replace(uint32_t key, CWin* object) {
    int32_t i = FindSlot(key);
    if (i < 0) return false;
    slots_[i].object = object;
    return true;
}

int CWindowTable::CountKey(uint32_t key) const {
    int n = 0;
    for (int32_t i = 0; i < capacity_; ++i)
        if (key && slots_[i].key == key) ++n;
    return n;
}

CWin* FindWindowObject(HWND hwnd) { return hwnd ? gWindowTable.Find(WindowKey(hwnd)) : nullptr; }
