// General hash table of variable-length byte records: small records inline, longer ones on the
// heap, 64-bit counts, incremental doubling, and iterators that survive removals.
#pragma once
#include <cstddef>
#include <cstdint>

// Declares a hash table that copies byte records into its own memory, and an iterator over them.
// There is no separate key: a record is found by handing Hash and Compare something they treat as
// equal to it. Both can be replaced by callbacks or overrides, which receive one of these codes to
// tell them the operation. Iterators register with the table through Attach, so the two must know
// each other's internals.
enum HashOperation : int { kHashInsert = 0, kHashRemove = 1, kHashLookup = 2 };
using HashTableHashProc = uint64_t (*)(const void* key, uint32_t length, void* context, int operation);
using HashTableCompareProc = bool (*)(const void* key, uint32_t keyLength, const void* record,
                                      uint32_t recordLength, void* context, int operation);

// One-at-a-time hash in 64-bit arithmetic (bytes taken as signed).
uint64_t HashBytes64(const void* bytes, uint32_t length, uint64_t seed);

class CHashIterator;

class CHashTable {
public:
    struct Entry;
    struct Array {
        Entry* entries = nullptr;
        uint64_t count = 0;    // entries held
        uint64_t buckets = 0;  // 0: no array
        uint64_t cursor = 0;   // bucket at which the next move step continues
    };

    // Records up to inlineSize bytes lie in the entry itself. The context is passed to the
    // callbacks unchanged.
    CHashTable(uint32_t inlineSize, uint64_t initialBuckets, uint16_t loadPercent,
               HashTableHashProc hash, HashTableCompareProc compare, void* context);
    CHashTable(uint32_t inlineSize, HashTableHashProc hash, HashTableCompareProc compare, void* context);
    ~CHashTable();
    // A copy would share the arrays and heap records with the original, and both destructors would
    // free them.
    CHashTable(const CHashTable&) = delete;
    CHashTable& operator=(const CHashTable&) = delete;

    bool Insert(const void* record, uint32_t length);
    void Remove(const void* key, uint32_t length);
    bool Get(const void* key, uint32_t length, void* out, uint32_t* size);
    bool Lookup(const void* key, uint32_t length, void* out, uint32_t size);
    bool GetRef(const void* key, uint32_t length, const void** data, uint32_t* outLength);
    bool LookupRef(const void* key, uint32_t length, const void** data, uint32_t* inOutLength);
    // Also detaches the iterators, which then report that they are done.
    virtual void RemoveAll();
    virtual uint64_t Hash(const void* key, uint32_t length, void* context, int operation);
    virtual bool Compare(const void* key, uint32_t keyLength, const void* record, uint32_t recordLength,
                         void* context, int operation);

    // Inspection.
    uint64_t Count() const { return current_.count + previous_.count; }
    const Array& CurrentArray() const { return current_; }
    const Array& PreviousArray() const { return previous_; }
    uint32_t InlineSize() const { return inlineSize_; }

private:
    friend class CHashIterator;
    Entry* Find(Array& array, const void* key, uint32_t length, uint64_t hash, int operation, Entry** predecessor);
    Entry* MakeEntry(Array& array, uint64_t hash);
    void Unlink(Array& array, uint64_t bucket, Entry* entry, Entry* predecessor);
    bool MoveStep(Array& source, Array* destination);
    void GrowthCheck();
    void FreeArray(Array& array);
    const uint8_t* DataOf(const Entry* entry) const;
    uint8_t* DataArea(Entry* entry) const;
    bool IsHeap(const Entry* entry) const;
    size_t EntrySize() const;
    Entry* EntryAt(const Array& array, uint64_t index) const;

    // If null, Hash falls back to HashBytes64 with seed 0.
    HashTableHashProc hash_;
    // If null, Compare requires equal length and equal bytes.
    HashTableCompareProc compare_;
    void* context_;
    uint32_t inlineSize_;
    // Entries per 100 buckets before doubling; 200 allows two per bucket on average.
    uint16_t loadPercent_;
    uint64_t initialBuckets_;
    Array current_;
    // Has buckets only while entries from before a doubling wait to be moved.
    Array previous_;
    // Head of a doubly linked list through next_ and prev_. The table does not own the iterators.
    CHashIterator* iterators_ = nullptr;
};

struct HashIteratorPosition {
    uint64_t bucket;
    CHashTable::Entry* current;
    uint8_t phase;
    uint8_t done;
};

class CHashIterator {
public:
    CHashIterator() = default;
    // Unlinks the iterator so that the table keeps no pointer to it. The table detaches its
    // iterators in turn, so either may be destroyed first.
    ~CHashIterator() { Detach(); }
    CHashIterator(const CHashIterator&) = delete;
    CHashIterator& operator=(const CHashIterator&) = delete;
    void Attach(CHashTable* table);
    void Detach();
    bool NextRef(const void** data, uint32_t* length);
    bool NextCopy(void* buffer, uint32_t* size);
    bool Next(void* buffer, uint32_t size);
    void GetPosition(HashIteratorPosition* out) const;
    void SetPosition(const HashIteratorPosition& position);
    bool IsDone() const { return done_ != 0; }

private:
    friend class CHashTable;
    void Settle();        // moves to the first occupied bucket from the current index
    CHashTable::Entry* Take();  // returns the current entry and advances
    CHashTable* table_ = nullptr;
    CHashIterator* next_ = nullptr;
    CHashIterator* prev_ = nullptr;
    // Starts as done, so an iterator that was not attached yields nothing.
    uint8_t done_ = 1;
    // The entry to be returned next. If null while done_ is 0, the search goes on at bucket_.
    CHashTable::Entry* current_ = nullptr;
    uint8_t phase_ = 0;
    uint64_t bucket_ = 0;
};
