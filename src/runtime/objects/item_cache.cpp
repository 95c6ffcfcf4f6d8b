// The item cache: sorted entries, binary search, inline or owned values.
#include "runtime/objects/item_cache.h"

#include <cstring>

#include "runtime/memblock.h"

namespace {
// Stores values in one array kept in order of id, index and type, which lets lookups use binary
// search. The setters all pass through SetData, which overwrites a matching entry in place or
// hands a temporary entry to Insert; Insert numbers it if needed, makes room and has StoreValue
// copy the bytes. Getters return pointers into the cache itself, so a later insert, removal or
// overwrite can leave them stale. This first function lists the types that may be read back as a
// 32-bit number.
bool HoldsLong(int16_t type) { return type == 7 || type == 14 || type == 114 || type == 132 || type == 133; }

CacheItem Key(int32_t id, int32_t index, int16_t type) {
    CacheItem k;
    std::memset(&k, 0, sizeof k);
    k.id = id;
    k.index = index;
    k.type = type;
    return k;
}

// Treats -1 as an ordinary number, so it sorts ahead of types 0 and up. Positions need this strict
// order, which the wildcard comparison cannot give.
int CompareExact(const CacheItem* a, int32_t id, int32_t index, int16_t type) {
    if (a->id != id) return a->id < id ? -1 : 1;
    if (a->index != index) return a->index < index ? -1 : 1;
    if (a->type != type) return a->type < type ? -1 : 1;
    return 0;
}
}  // namespace

int CompareCacheItems(const CacheItem* a, const CacheItem* b) {
    if (a->id != b->id) return a->id < b->id ? -1 : 1;
    if (a->index != b->index) return a->index < b->index ? -1 : 1;
    if (a->type == -1 || b->type == -1 || a->type == b->type) return 0;
    return a->type < b->type ? -1 : 1;
}

CItemCache::CItemCache() {
    for (int i = 0; i < 11; ++i) {
        runBase_[i] = 0;
        // With -1 here, the first run of a numbered id starts at -1 + 1 = 0.
        lastGiven_[i] = -1;
    }
}

CItemCache::~CItemCache() { Clear(); }

void CItemCache::FreeValue(CacheItem* item) {
    if (item->flags & kCacheItemOwnBlock) {
        FreeBlock(item->value.block);
        item->value.block = nullptr;
        item->flags = static_cast<uint16_t>(item->flags & ~kCacheItemOwnBlock);
    }
}

bool CItemCache::StoreValue(CacheItem* item, const void* data, int32_t length) {
    // The old block goes before the new bytes are copied, so data must not point into it. If the
    // allocation below fails, the old value is already gone.
    FreeValue(item);
    if (length < 0) length = 0;
    // A value of 48 bytes stays inline; one of 49 gets a block.
    if (length <= kCacheInlineBytes) {
        if (length && data) std::memcpy(item->value.bytes, data, static_cast<size_t>(length));
        item->length = length;
        return true;
    }
    void* block = AllocBlock(static_cast<size_t>(length));
    if (!block) {
        item->length = 0;  // keeps its key with an empty value
        return false;
    }
    if (data) std::memcpy(block, data, static_cast<size_t>(length));
    item->value.block = block;
    item->flags = static_cast<uint16_t>(item->flags | kCacheItemOwnBlock);
    item->length = length;
    return true;
}

// With type -1 this returns whichever matching entry the search meets, not necessarily the first.
// An entry stored with type -1 likewise matches any requested type, which is why some callers
// check the type again.
CacheItem* CItemCache::Find(int32_t id, int32_t index, int16_t type) const {
    CacheItem key = Key(id, index, type);
    int32_t lo = 0, hi = count_ - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int c = CompareCacheItems(&items_[mid], &key);
        if (c == 0) return &items_[mid];
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return nullptr;
}

// Gives the first entry not below the key, or count_ if there is none. Type -1 thus lands ahead of
// types 0 and up at that index.
int32_t CItemCache::FindInsertPosition(int32_t id, int32_t index, int16_t type) const {
    int32_t i = 0;
    while (i < count_ && CompareExact(&items_[i], id, index, type) < 0) ++i;
    return i;
}

bool CItemCache::Insert(const CacheItem* entry) {
    if (!entry) return false;
    CacheItem e = *entry;
    e.flags = 0;
    if (IsNumbered(e.id)) {
        const int k = e.id - 13400;
        // Index 0 opens a new run behind the last one. Inserting 0, 1, 2 and then 0, 1 stores
        // indexes 0, 1, 2, 3, 4, because the second run's base is 2 + 1 = 3.
        if (e.index == 0) runBase_[k] = lastGiven_[k] + 1;
        e.index = runBase_[k] + e.index;
        lastGiven_[k] = e.index;
    }
    const void* data = entry->Data();
    if (CacheItem* existing = Find(e.id, e.index, e.type); existing && existing->type == e.type) {
        return StoreValue(existing, data, entry->length);
    }
    if (count_ >= capacity_) {
        const int32_t newCapacity = capacity_ + 16;
        auto* grown = static_cast<CacheItem*>(AllocBlock(sizeof(CacheItem) * static_cast<size_t>(newCapacity)));
        if (!grown) return false;
        // Block ownership moves with the raw bytes, so the old array is freed without freeing its
        // values.
        if (count_) std::memcpy(grown, items_, sizeof(CacheItem) * static_cast<size_t>(count_));
        if (items_) FreeBlock(items_);
        items_ = grown;
        capacity_ = newCapacity;
    }
    const int32_t at = FindInsertPosition(e.id, e.index, e.type);
    if (at < count_) std::memmove(&items_[at + 1], &items_[at], sizeof(CacheItem) * static_cast<size_t>(count_ - at));
    CacheItem& slot = items_[at];
    // After the shift this slot still holds a copy of the entry that moved up. Unless it is
    // cleared, StoreValue would free a block which that entry now owns.
    std::memset(&slot, 0, sizeof slot);
    slot.id = e.id;
    slot.index = e.index;
    slot.type = e.type;
    ++count_;
    return StoreValue(&slot, data, entry->length);
}

void CItemCache::Remove(CacheItem* entry) {
    if (!entry) return;
    FreeValue(entry);
    // An entry outside the array just has its value freed. For one inside, the value must be freed
    // before the move overwrites its pointer.
    if (entry >= items_ && entry < items_ + count_) {
        const int32_t at = static_cast<int32_t>(entry - items_);
        std::memmove(&items_[at], &items_[at + 1], sizeof(CacheItem) * static_cast<size_t>(count_ - at - 1));
        --count_;
    }
}

bool CItemCache::GetItemLongValue(const CacheItem* item, int32_t* value) {
    if (!item || !HoldsLong(item->type) || item->length < 4) return false;
    if (value) std::memcpy(value, item->Data(), 4);
    return true;
}

bool CItemCache::GetItemValue(int32_t id, int32_t index, int32_t* value, int16_t type) const {
    const CacheItem* item = Find(id, index, type);
    // An exact type is required here, so asking with -1 fails.
    if (!item || item->type != type) return false;
    return GetItemLongValue(item, value);
}

// Null means not found, and length is then left untouched. An empty value still gives a non-null
// pointer, with length 0.
const void* CItemCache::GetItemDataOfType(int32_t id, int32_t index, int32_t* length, int16_t type) const {
    const CacheItem* item = Find(id, index, type);
    if (!item) return nullptr;
    if (length) *length = item->length;
    return item->Data();
}

const void* CItemCache::GetItemData(int32_t id, int32_t index, int32_t* length) const {
    return GetItemDataOfType(id, index, length, 0);
}

const void* CItemCache::GetItemDataAnyType(int32_t id, int32_t index, int32_t* length, int16_t* type) const {
    const CacheItem* item = Find(id, index, -1);
    if (!item) return nullptr;
    if (length) *length = item->length;
    if (type) *type = item->type;
    return item->Data();
}

bool CItemCache::SetData(int32_t id, int32_t index, int16_t type, const void* data, int32_t length) {
    // Numbered ids skip this lookup because their index is relative to a run and could hit an
    // entry of an earlier one. They are therefore added even when existing values are kept.
    if (!IsNumbered(id)) {
        CacheItem* item = Find(id, index, type);
        if (item && item->type == type) {
            if (keepExisting_) return true;
            return StoreValue(item, data, length);
        }
    }
    CacheItem temp = Key(id, index, type);
    // Insert copies from the entry's own value: hand it a view of the caller's bytes.
    if (length > kCacheInlineBytes) {
        // The flag just makes Data() return the caller's pointer. The temporary has no destructor,
        // so it never frees that memory.
        temp.flags = kCacheItemOwnBlock;
        temp.value.block = const_cast<void*>(data);
    } else if (length > 0 && data) {
        std::memcpy(temp.value.bytes, data, static_cast<size_t>(length));
    }
    temp.length = length < 0 ? 0 : length;
    return Insert(&temp);
}

bool CItemCache::SetItemValue(int32_t id, int32_t index, int32_t value, int16_t type) {
    return SetData(id, index, type, &value, 4);
}

bool CItemCache::SetItemData(int32_t id, int32_t index, const void* data, int32_t length) {
    return SetData(id, index, 0, data, length);
}

bool CItemCache::SetItemDataOfType(int32_t id, int32_t index, int16_t type, const void* data, int32_t length) {
    return SetData(id, index, type, data, length);
}

void CItemCache::RemoveAll(int32_t id, int32_t index, int16_t type) {
    CacheItem key = Key(id, index, type);
    // Runs backward because Remove closes the gap: the entries that slide down have already been
    // checked.
    for (int32_t i = count_; i-- > 0;)
        if (CompareCacheItems(&items_[i], &key) == 0) Remove(&items_[i]);
}

// Moves the entries of this id from the key onward. Incrementing from 3 turns 2, 3, 4 into 2, 4, 5
// and frees index 3. Before decrementing from 3, index 2 must be vacant, or two entries would
// share a key.
void CItemCache::ShiftIndexes(int32_t id, int32_t index, int16_t type, int32_t delta) {
    for (int32_t i = FindInsertPosition(id, index, type); i < count_ && items_[i].id == id; ++i)
        items_[i].index += delta;
}

void CItemCache::IncrementIndexesFrom(int32_t id, int32_t index, int16_t type) { ShiftIndexes(id, index, type, 1); }
void CItemCache::DecrementIndexesFrom(int32_t id, int32_t index, int16_t type) { ShiftIndexes(id, index, type, -1); }

void CItemCache::ForEachItem(ItemProc callback, bool backward, void* userData) {
    if (!callback) return;
    if (backward) {
        // Going backward, the callback may remove the entry it was given; going forward, that
        // would skip the next one.
        for (int32_t i = count_; i-- > 0;)
            if (!callback(&items_[i], userData)) return;
    } else {
        for (int32_t i = 0; i < count_; ++i)
            if (!callback(&items_[i], userData)) return;
    }
}

void CItemCache::ForEachItemFrom(ItemProc callback, bool backward, int32_t id, int32_t index, int16_t type,
                                 void* userData) {
    if (!callback) return;
    // Forward includes the entry at this position and backward starts just before it. With indexes
    // 1, 2, 3 and a start at 2, forward visits 2, 3 and backward visits 1.
    const int32_t at = FindInsertPosition(id, index, type);
    if (backward) {
        for (int32_t i = at; i-- > 0;)
            if (!callback(&items_[i], userData)) return;
    } else {
        for (int32_t i = at; i < count_; ++i)
            if (!callback(&items_[i], userData)) return;
    }
}

void CItemCache::Clear() {
    for (int32_t i = 0; i < count_; ++i) FreeValue(&items_[i]);
    if (items_) FreeBlock(items_);
    items_ = nullptr;
    count_ = capacity_ = 0;
    // The keep-existing switch is reset too, but run numbering is not, so numbered ids count on
    // from where they were.
    keepExisting_ = false;
}
