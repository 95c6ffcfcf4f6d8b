// CItemCache: a small sorted store of values keyed by (id, index, type); values of up to 48 bytes
// live in the entry itself, longer ones in a block the entry owns.
#pragma once
#include <cstdint>

// Defines a fixed-size entry and the cache that holds such entries in a sorted array. The entry's
// flag decides whether its value is read from its own bytes or through a pointer, and Data() hides
// that choice from readers. The cache owns both the array and the blocks, so copying it is
// forbidden. Overriding Insert or Remove does not catch everything: overwriting an existing value
// and Clear bypass them.
struct CacheItem {
    int32_t id;
    int32_t index;
    int32_t length;
    int16_t type;
    uint16_t flags;  // bit 0: the value lives in a block of its own
    union {
        uint8_t bytes[48];
        void* block;
    } value;
    const void* Data() const { return (flags & 1) ? value.block : value.bytes; }
};
// The header takes 4 + 4 + 4 + 2 + 2 = 16 bytes and the value 48. Entries are moved as raw bytes,
// so they must stay trivially copyable.
static_assert(sizeof(CacheItem) == 64);

// Data() tests this same bit as a literal 1, so the two must change together.
constexpr uint16_t kCacheItemOwnBlock = 1;
// Must equal the size of the bytes array in CacheItem.
constexpr int kCacheInlineBytes = 48;

// Order: id, index, then type (all signed); a type of -1 on either side matches any type.
int CompareCacheItems(const CacheItem* a, const CacheItem* b);

class CItemCache {
public:
    using ItemProc = bool (*)(CacheItem* item, void* userData);

    CItemCache();
    virtual ~CItemCache();
    CItemCache(const CItemCache&) = delete;
    CItemCache& operator=(const CItemCache&) = delete;

    virtual bool Insert(const CacheItem* entry);
    virtual void Remove(CacheItem* entry);

    bool GetItemValue(int32_t id, int32_t index, int32_t* value, int16_t type) const;
    static bool GetItemLongValue(const CacheItem* item, int32_t* value);
    const void* GetItemData(int32_t id, int32_t index, int32_t* length) const;
    const void* GetItemDataOfType(int32_t id, int32_t index, int32_t* length, int16_t type) const;
    const void* GetItemDataAnyType(int32_t id, int32_t index, int32_t* length, int16_t* type) const;
    bool SetItemValue(int32_t id, int32_t index, int32_t value, int16_t type);
    bool SetItemData(int32_t id, int32_t index, const void* data, int32_t length);
    bool SetItemDataOfType(int32_t id, int32_t index, int16_t type, const void* data, int32_t length);
    void RemoveAll(int32_t id, int32_t index, int16_t type);
    void IncrementIndexesFrom(int32_t id, int32_t index, int16_t type);
    void DecrementIndexesFrom(int32_t id, int32_t index, int16_t type);
    void ForEachItem(ItemProc callback, bool backward, void* userData);
    void ForEachItemFrom(ItemProc callback, bool backward, int32_t id, int32_t index, int16_t type, void* userData);
    void Clear();

    // While set, the setters report success but leave an existing value as it was; a direct Insert
    // still overwrites.
    void SetKeepExisting(bool keep) { keepExisting_ = keep; }
    bool KeepExisting() const { return keepExisting_; }
    int32_t Count() const { return count_; }
    const CacheItem* ItemAt(int32_t i) const { return i >= 0 && i < count_ ? &items_[i] : nullptr; }

    // The entry can be modified, but changing its id, index or type would break the order the
    // search relies on.
    CacheItem* Find(int32_t id, int32_t index, int16_t type) const;
    int32_t FindInsertPosition(int32_t id, int32_t index, int16_t type) const;

private:
    // These 11 ids map to slots 0 to 10 of the two run arrays.
    static bool IsNumbered(int32_t id) { return id >= 13400 && id <= 13410; }
    static bool StoreValue(CacheItem* item, const void* data, int32_t length);
    static void FreeValue(CacheItem* item);
    bool SetData(int32_t id, int32_t index, int16_t type, const void* data, int32_t length);
    void ShiftIndexes(int32_t id, int32_t index, int16_t type, int32_t delta);

    CacheItem* items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    bool keepExisting_ = false;
    // Index at which the current run of each numbered id starts; lastGiven_ holds the index stored
    // most recently.
    int32_t runBase_[11];
    int32_t lastGiven_[11];
};
