// The general hash table: bucket arrays of fixed-size entries (record inline or a pointer to a
// heap copy), chains of heap nodes, incremental doubling and removal-safe iterators.
#include "runtime/services/hashtable.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Stores byte records in two bucket arrays: current_ takes new entries, while previous_ holds
// those left over from before the last doubling. Insert and Remove each carry some old entries
// across through MoveStep, so the cost of growth is spread over many calls, and lookups search
// both arrays. The first entry of a bucket lies in the array itself and further ones in heap nodes
// of the same size. Attached iterators are linked into the table; they stop entries from moving,
// and Unlink corrects their positions when a record goes away.
struct CHashTable::Entry {
    Entry* next;
    uint8_t flags;
    uint32_t length;
    uint64_t hash;
    // The data area follows: the record, or a pointer to its heap copy.
};

namespace {

constexpr uint8_t kOccupied = 0x01;
constexpr uint8_t kMoved = 0x02;  // the heap copy now belongs to another entry
// Rounding to a multiple of 8 keeps the data area aligned. With 8-byte pointers the header takes
// 24 bytes.
constexpr size_t kHeaderSize = (sizeof(CHashTable::Entry) + 7) & ~size_t{7};
constexpr uint64_t kDefaultBuckets = 100;
constexpr uint16_t kDefaultLoad = 100;
constexpr int kMoveBudget = 10;

}  // namespace

// A null pointer is hashed like an empty record. With seed 0 that gives 0, and the single byte 1
// gives 307143837.
uint64_t HashBytes64(const void* bytes, uint32_t length, uint64_t seed) {
    const auto* p = static_cast<const int8_t*>(bytes);
    uint64_t h = seed;
    if (p) {
        for (uint32_t i = 0; i < length; ++i) {
            // Sign extension matters for bytes above 0x7F: 0x80 subtracts 128 instead of adding
            // it. Changing this would change the hashes of such records.
            h += static_cast<uint64_t>(static_cast<int64_t>(p[i]));
            h += h << 10;
            h ^= h >> 6;
        }
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

// No memory is allocated here; GrowthCheck creates the first array on the first Insert.
CHashTable::CHashTable(uint32_t inlineSize, uint64_t initialBuckets, uint16_t loadPercent, HashTableHashProc hash,
                       HashTableCompareProc compare, void* context)
    : hash_(hash), compare_(compare), context_(context), inlineSize_(inlineSize), loadPercent_(loadPercent),
      initialBuckets_(initialBuckets) {}

CHashTable::CHashTable(uint32_t inlineSize, HashTableHashProc hash, HashTableCompareProc compare, void* context)
    : CHashTable(inlineSize, kDefaultBuckets, kDefaultLoad, hash, compare, context) {}

// An override of RemoveAll in a derived class does not run here, because that part of the object
// is already gone.
CHashTable::~CHashTable() { CHashTable::RemoveAll(); }

// The data area has room for a pointer even if inlineSize_ is smaller, since a longer record needs
// one there. With a 24-byte header, an inline size of 4 gives 32 bytes and one of 20 gives 48.
size_t CHashTable::EntrySize() const {
    size_t data = inlineSize_ < sizeof(void*) ? sizeof(void*) : inlineSize_;
    return kHeaderSize + ((data + 7) & ~size_t{7});
}

CHashTable::Entry* CHashTable::EntryAt(const Array& array, uint64_t index) const {
    return reinterpret_cast<Entry*>(reinterpret_cast<char*>(array.entries) + index * EntrySize());
}

uint8_t* CHashTable::DataArea(Entry* entry) const { return reinterpret_cast<uint8_t*>(entry) + kHeaderSize; }

// The length alone decides how the data area is read, so length and area must be changed together.
// A record of exactly inlineSize_ bytes is still inline.
bool CHashTable::IsHeap(const Entry* entry) const { return entry->length > inlineSize_; }

const uint8_t* CHashTable::DataOf(const Entry* entry) const {
    uint8_t* area = DataArea(const_cast<Entry*>(entry));
    if (!IsHeap(entry)) return area;
    uint8_t* heap;
    memcpy(&heap, area, sizeof heap);
    return heap;
}

namespace {

// Frees the heap copy unless the entry is marked kMoved; then the pointer has been copied to
// another entry, and freeing it here would leave that one dangling.
void FreeHeapCopy(const CHashTable* table, CHashTable::Entry* e, uint32_t inlineSize, uint8_t* area) {
    (void)table;
    if (e->length > inlineSize && !(e->flags & kMoved)) {
        void* heap;
        memcpy(&heap, area, sizeof heap);
        free(heap);
    }
}

}  // namespace

// Equal keys must hash alike for insert, remove and lookup, whatever use a callback makes of the
// operation code, or stored records cannot be found.
uint64_t CHashTable::Hash(const void* key, uint32_t length, void* context, int operation) {
    if (hash_) return hash_(key, length, context, operation);
    return HashBytes64(key, length, 0);
}

// The default takes the whole record as the key. A callback may compare just a part of it, but
// then the hash must depend on that part alone.
bool CHashTable::Compare(const void* key, uint32_t keyLength, const void* record, uint32_t recordLength, void* context,
                         int operation) {
    if (compare_) return compare_(key, keyLength, record, recordLength, context, operation);
    return keyLength == recordLength && (keyLength == 0 || memcmp(key, record, keyLength) == 0);
}

CHashTable::Entry* CHashTable::Find(Array& array, const void* key, uint32_t length, uint64_t hash, int operation,
                                    Entry** predecessor) {
    if (predecessor) *predecessor = nullptr;
    if (array.buckets == 0 || array.count == 0) return nullptr;
    Entry* e = EntryAt(array, hash % array.buckets);
    // An empty bucket means an empty chain, because Unlink refills the bucket from its first node.
    if (!(e->flags & kOccupied)) return nullptr;
    Entry* pred = nullptr;
    for (Entry* cur = e; cur; pred = cur, cur = cur->next) {
        // Equal records have equal hashes, so the stored hash screens out most comparisons.
        if ((cur->flags & kOccupied) && cur->hash == hash &&
            Compare(key, length, DataOf(cur), cur->length, context_, operation)) {
            // A null predecessor tells Unlink that the entry lies in the bucket itself and must
            // not be freed as a node.
            if (predecessor) *predecessor = pred;
            return cur;
        }
    }
    return nullptr;
}

// Returns an occupied entry of length 0 whose data the caller must fill in. If the node cannot be
// allocated, the array is left as it was.
CHashTable::Entry* CHashTable::MakeEntry(Array& array, uint64_t hash) {
    if (array.buckets == 0) return nullptr;
    Entry* e = EntryAt(array, hash % array.buckets);
    if (e->flags & kOccupied) {
        // The newest entry always sits in the bucket; the older one moves into a chain node.
        auto* node = static_cast<Entry*>(calloc(1, EntrySize()));
        if (!node) return nullptr;
        memcpy(static_cast<void*>(node), e, EntrySize());
        memset(static_cast<void*>(e), 0, kHeaderSize + sizeof(void*));
        e->next = node;
    } else {
        e->next = nullptr;
        e->length = 0;
    }
    e->flags = kOccupied;
    ++array.count;
    e->hash = hash;
    return e;
}

// Handles three cases: a chain node, a bucket with followers, and a bucket on its own. Iterators
// waiting at the removed entry are sent to its successor, so they neither dangle nor skip a
// record.
void CHashTable::Unlink(Array& array, uint64_t bucket, Entry* entry, Entry* predecessor) {
    --array.count;
    if (predecessor) {
        predecessor->next = entry->next;
        for (CHashIterator* it = iterators_; it; it = it->next_) {
            if (it->current_ != entry) continue;
            it->current_ = entry->next;
            if (!it->current_) ++it->bucket_;  // the chain ended: go on with the next bucket
        }
        FreeHeapCopy(this, entry, inlineSize_, DataArea(entry));
        free(entry);
        return;
    }
    FreeHeapCopy(this, entry, inlineSize_, DataArea(entry));
    // The bucket must stay occupied while a chain hangs on it, so the first node is copied into it
    // and freed. Iterators at that node are pointed to the bucket; those already at the bucket
    // find the follower there.
    if (Entry* node = entry->next) {
        for (CHashIterator* it = iterators_; it; it = it->next_)
            if (it->current_ == node) it->current_ = entry;
        memcpy(static_cast<void*>(entry), node, EntrySize());
        free(node);
        return;
    }
    // With no successor in the chain, a null current_ and the next bucket index let Settle
    // continue the search from there.
    for (CHashIterator* it = iterators_; it; it = it->next_) {
        if (it->current_ != entry) continue;
        it->current_ = nullptr;
        it->bucket_ = bucket + 1;
    }
    // Clearing the flags is what marks the bucket as empty for Find, MakeEntry and Settle.
    memset(static_cast<void*>(entry), 0, kHeaderSize + sizeof(void*));
}

void CHashTable::FreeArray(Array& array) {
    if (array.entries) {
        for (uint64_t b = 0; b < array.buckets; ++b) {
            Entry* e = EntryAt(array, b);
            if (!(e->flags & kOccupied)) continue;
            // Bucket entries are part of the array block and go with it at the end; just the chain
            // nodes are freed one by one.
            Entry* cur = e->next;
            FreeHeapCopy(this, e, inlineSize_, DataArea(e));
            while (cur) {
                Entry* next = cur->next;
                FreeHeapCopy(this, cur, inlineSize_, DataArea(cur));
                free(cur);
                cur = next;
            }
        }
        free(array.entries);
    }
    array = Array{};
}

// Moves up to kMoveBudget entries to the destination, or drops them if it is null. False means
// that an iterator or a failed allocation held it up; the entries not yet moved stay findable in
// the source.
bool CHashTable::MoveStep(Array& source, Array* destination) {
    if (destination && iterators_) return false;  // nothing moves while an iteration is under way
    int budget = kMoveBudget;
    uint64_t visited = 0;
    while (budget > 0 && source.count > 0 && visited < source.buckets) {
        uint64_t b = source.cursor % source.buckets;
        Entry* e = EntryAt(source, b);
        while ((e->flags & kOccupied) && budget > 0) {
            if (destination) {
                // The stored hash picks the new bucket, so the record need not be hashed again.
                Entry* target = MakeEntry(*destination, e->hash);
                if (!target) return false;
                // The memcpy overwrites the target's chain link with that of the source, so the
                // link is kept aside and put back. Without this the older entries of the target
                // bucket would be lost.
                Entry* keepNext = target->next;
                memcpy(static_cast<void*>(target), e, EntrySize());
                target->next = keepNext;
                target->flags = kOccupied;
                // The mark must be set before Unlink, which would otherwise free the heap copy
                // that the target now uses.
                e->flags |= kMoved;
            }
            Unlink(source, b, e, nullptr);
            --budget;
        }
        // The cursor advances even if the budget ran out inside a chain. Of 12 entries in one
        // bucket, ten move now and two when the cursor comes round again.
        source.cursor = (source.cursor + 1) % source.buckets;
        ++visited;
    }
    if (source.count == 0 && source.buckets != 0) FreeArray(source);
    return true;
}

void CHashTable::GrowthCheck() {
    MoveStep(previous_, &current_);
    if (current_.buckets == 0) {
        // The extra bucket keeps the count above zero, as the modulo needs, even for an initial
        // size of 0. The default of 100 gives 101.
        uint64_t n = initialBuckets_ + 1;
        void* block = calloc(n, EntrySize());
        if (!block) return;
        current_ = Array{};
        current_.entries = static_cast<Entry*>(block);
        current_.buckets = n;
    }
    uint64_t target = current_.buckets;
    // With 101 buckets and a load of 100, 101 entries still fit (10100 > 10100 is false); at 102
    // the target becomes 202. Entries still in previous_ are not counted.
    if (current_.count * 100 > current_.buckets * loadPercent_) target = 2 * current_.buckets;
    if (target == current_.buckets) return;
    // There is room for just one old array, so it must be drained before current_ can take its
    // place. If an iterator or lack of memory prevents that, growth waits for a later Insert.
    while (previous_.count > 0)
        if (!MoveStep(previous_, &current_)) return;
    FreeArray(previous_);
    void* block = calloc(target, EntrySize());
    // Without memory for the larger array the table carries on with the present one and longer
    // chains.
    if (!block) return;
    previous_ = current_;
    current_ = Array{};
    current_.entries = static_cast<Entry*>(block);
    current_.buckets = target;
}

// Adds a record or replaces an equal one in place, in whichever array holds it. A null record is
// accepted with length 0.
bool CHashTable::Insert(const void* record, uint32_t length) {
    if (!record && length > 0) return false;
    GrowthCheck();
    void* heap = nullptr;
    // The heap copy is made before any entry is touched, so a failed allocation leaves the stored
    // records intact.
    if (length > inlineSize_) {
        heap = malloc(length);
        if (!heap) return false;
        memcpy(heap, record, length);
    }
    uint64_t h = Hash(record, length, context_, kHashInsert);
    Entry* e = Find(previous_, record, length, h, kHashInsert, nullptr);
    if (!e) e = Find(current_, record, length, h, kHashInsert, nullptr);
    if (!e) e = MakeEntry(current_, h);
    if (!e) {
        free(heap);
        return false;
    }
    uint8_t* area = DataArea(e);
    // This must come before the new length is stored, because FreeHeapCopy judges by the old
    // length whether the area holds a pointer.
    if (e->length > 0) FreeHeapCopy(this, e, inlineSize_, area);
    e->flags &= static_cast<uint8_t>(~kMoved);
    e->length = length;
    if (heap) memcpy(area, &heap, sizeof heap);
    else if (length > 0) memcpy(area, record, length);
    return true;
}

void CHashTable::Remove(const void* key, uint32_t length) {
    MoveStep(previous_, &current_);
    uint64_t h = Hash(key, length, context_, kHashRemove);
    for (Array* array : {&previous_, &current_}) {
        Entry* pred = nullptr;
        Entry* e = Find(*array, key, length, h, kHashRemove, &pred);
        // Each array has its own bucket count, so the bucket index is worked out per array. A
        // found entry implies that the count is not zero.
        if (e) Unlink(*array, h % array->buckets, e, pred);
    }
}

// The pointer handed out leads into the table. A later Insert or Remove can move or free the
// record, so copy it before changing the table.
bool CHashTable::GetRef(const void* key, uint32_t length, const void** data, uint32_t* outLength) {
    uint64_t h = Hash(key, length, context_, kHashLookup);
    Entry* e = Find(previous_, key, length, h, kHashLookup, nullptr);
    if (!e) e = Find(current_, key, length, h, kHashLookup, nullptr);
    if (!e) return false;
    if (data) *data = DataOf(e);
    if (outLength) *outLength = e->length;
    return true;
}

// The length is required and is compared, not written. A record of another length counts as not
// found.
bool CHashTable::LookupRef(const void* key, uint32_t length, const void** data, uint32_t* inOutLength) {
    const void* d = nullptr;
    uint32_t stored = 0;
    if (!GetRef(key, length, &d, &stored)) return false;
    if (!inOutLength || stored != *inOutLength) return false;
    if (data) *data = d;
    return true;
}

bool CHashTable::Get(const void* key, uint32_t length, void* out, uint32_t* size) {
    const void* d = nullptr;
    uint32_t stored = 0;
    if (!GetRef(key, length, &d, &stored)) return false;
    // Without an output buffer the call merely tests for the key and leaves *size alone.
    if (!out) return true;
    if (size && *size >= stored) {
        if (stored) memcpy(out, d, stored);
        *size = stored;
        return true;
    }
    // Reports the space needed: for a stored record of 12 bytes and a *size of 8, the result is
    // false and *size becomes 12.
    if (size) *size = stored;
    return false;
}

bool CHashTable::Lookup(const void* key, uint32_t length, void* out, uint32_t size) {
    uint32_t s = size;
    if (!Get(key, length, out, &s)) return false;
    // A shorter record has already been copied to out when this returns false.
    return !out || s == size;
}

void CHashTable::RemoveAll() {
    while (iterators_) iterators_->Detach();
    // The iterators had to be detached first, as their positions point into the memory freed here.
    FreeArray(previous_);
    FreeArray(current_);
}

// --- Iterators ---

void CHashIterator::Attach(CHashTable* table) {
    Detach();
    if (!table) return;
    table_ = table;
    prev_ = nullptr;
    next_ = table->iterators_;
    if (next_) next_->prev_ = this;
    // Being in this list is what stops MoveStep, so records do not change arrays during the
    // iteration.
    table->iterators_ = this;
    done_ = 0;
    phase_ = 0;
    bucket_ = 0;
    current_ = nullptr;
    Settle();
}

// Leaves the iterator finished, so Take returns null until the next Attach. Once the list is
// empty, the table can move entries again.
void CHashIterator::Detach() {
    if (table_) {
        if (prev_) prev_->next_ = next_;
        else table_->iterators_ = next_;
        if (next_) next_->prev_ = prev_;
    }
    table_ = nullptr;
    next_ = prev_ = nullptr;
    current_ = nullptr;
    bucket_ = 0;
    phase_ = 0;
    done_ = 1;
}

// Phase 0 walks previous_ and phase 1 current_; an array without buckets is passed over. A
// position that already has an entry is left alone.
void CHashIterator::Settle() {
    if (!table_ || done_ || current_) return;
    while (phase_ < 2) {
        const CHashTable::Array& array = phase_ == 0 ? table_->previous_ : table_->current_;
        while (bucket_ < array.buckets) {
            CHashTable::Entry* e = table_->EntryAt(array, bucket_);
            if (e->flags & kOccupied) {
                current_ = e;
                return;
            }
            ++bucket_;
        }
        ++phase_;
        bucket_ = 0;
    }
    phase_ = 1;
    done_ = 1;
}

CHashTable::Entry* CHashIterator::Take() {
    if (!table_ || done_) return nullptr;
    Settle();
    if (done_ || !current_) return nullptr;
    CHashTable::Entry* e = current_;
    // The iterator steps on before the entry is returned, so the caller may remove that record and
    // continue. IsDone therefore turns true as soon as the last record has been handed out.
    current_ = e->next;
    if (!current_) ++bucket_;
    Settle();
    return e;
}

bool CHashIterator::NextRef(const void** data, uint32_t* length) {
    CHashTable::Entry* e = Take();
    if (!e) return false;
    if (data) *data = table_ ? table_->DataOf(e) : nullptr;
    if (length) *length = e->length;
    return true;
}

// A call without a buffer also uses up the record. It is the one case in which *size is written.
bool CHashIterator::NextCopy(void* buffer, uint32_t* size) {
    if (!size) return false;
    CHashTable::Entry* e = Take();
    if (!e) return false;
    if (e->length > *size) return false;  // skipped, not offered again
    if (!buffer) {
        *size = e->length;
        return true;
    }
    if (e->length) memcpy(buffer, table_->DataOf(e), e->length);
    return true;
}

bool CHashIterator::Next(void* buffer, uint32_t size) {
    uint32_t s = size;
    return NextCopy(buffer, &s) && s == size;
}

void CHashIterator::GetPosition(HashIteratorPosition* out) const {
    if (!out) return;
    out->bucket = bucket_;
    out->current = current_;
    out->phase = phase_;
    out->done = done_;
}

// A saved position is not in the table's iterator list, so removals do not correct it. Restore it
// only while the table is unchanged since GetPosition.
void CHashIterator::SetPosition(const HashIteratorPosition& position) {
    bucket_ = position.bucket;
    current_ = position.current;
    phase_ = position.phase;
    done_ = position.done;
}
