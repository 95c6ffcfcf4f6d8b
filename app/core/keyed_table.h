// The analysis core's vocabulary container: numbers keys (texts or integers) in the order they are
// first met and optionally keeps one fixed-size record per key.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class CKeyedTable {
public:
    enum class KeyKind { Text, Integer };

    // recordSize 0 makes a names-only table.
    explicit CKeyedTable(KeyKind kind = KeyKind::Text, size_t recordSize = 0);

    // Names shape: the key's index, giving it the next index when it is new.
    int AddKey(std::string_view key) { return AddKey(key, HashKey(key)); }
    int AddKey(int64_t key);
    // Records shape: as AddKey, and the record's bytes (recordSize of them) replace the stored record
    // of a present key or are appended for a new one.
    int SetRecord(std::string_view key, const void* record);
    int SetRecord(int64_t key, const void* record);
    // The key's index, or -1 when absent. Text keys compare byte for byte (case-sensitive).
    int Find(std::string_view key) const;
    // A text key's hash, for the two calls below: a reader that knows a key some steps before it
    // needs the key's index asks for the key's index slot first, so that the slot's memory is on
    // its way while the reader does other work, and the key is hashed once.
    // Every record of a log looks up a few short texts (user ID, address, event name), so the hash
    // is made for short keys (and inline): eight bytes a step, and a short tail read as at most two
    // overlapping loads that stay inside the key. Both halves of the result are well mixed, as the
    // index uses the low bits for the slot and keeps the high half beside it.
    static uint64_t HashKey(std::string_view key) {
        constexpr uint64_t kSeed = 0xa0761d6478bd642full, kOdd = 0xe7037ed1a0b428dbull;
        const char* p = key.data();
        size_t n = key.size();
        // Nine to sixteen bytes (most user IDs) as two overlapping words, mixed once.
        if (n > 8 && n <= 16) return Mix(Load64(p) ^ kSeed ^ (n * kOdd), Load64(p + n - 8) ^ kOdd);
        uint64_t h = kSeed ^ (n * kOdd);
        for (; n > 8; n -= 8, p += 8) h = Mix(h ^ Load64(p), kOdd);
        uint64_t tail = 0;
        if (n >= 4) {
            tail = (static_cast<uint64_t>(Load32(p)) << 32) | Load32(p + n - 4);
        } else if (n > 0) {
            tail = (static_cast<uint64_t>(static_cast<uint8_t>(p[0])) << 16) |
                   (static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8) | static_cast<uint8_t>(p[n - 1]);
        }
        return Mix(h ^ tail, kSeed ^ kOdd);
    }
    void Prefetch(uint64_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<size_t>(hash) & slotMask_]);
    }
    // AddKey with the key's hash from HashKey. A short key already there, which is what most of a
    // log's records look up, is found inline: the calls of the whole insertion cost more than the
    // probe itself. Always inline: the compiler's own choice for a reader's large line handler
    // came and went with unrelated changes to it.
    // A longer key (a web log's site, page, agent and referrer) is found by FindLong, out of line
    // but not with the insertion's cold code.
    [[gnu::always_inline]] int AddKey(std::string_view key, uint64_t hash) {
        if (kind_ == KeyKind::Text && !slots_.empty()) {
            if (key.size() > kHeadBytes) {
                const int found = FindLong(key, hash);
                if (found >= 0) return found;
            } else {
                const size_t mask = slotMask_;
                const uint32_t tag = static_cast<uint32_t>(hash >> 32);
                for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
                    const Slot& slot = slots_[i];
                    if (slot.entry == 0) break;
                    if (slot.tag == tag && slot.length == key.size() &&
                        SameBytes(slot.head, key.data(), key.size())) {
                        return static_cast<int>(slot.entry - 1);
                    }
                }
            }
        }
        return Insert(key, hash, nullptr, false);
    }
    int Find(int64_t key) const;
    // Copies the record at the index into the destination and returns it; an index out of range
    // copies nothing and gives null.
    void* CopyRecordAt(void* destination, int index) const;
    const uint8_t* RecordAt(int index) const;
    int GetCount() const { return static_cast<int>(kind_ == KeyKind::Text ? textKeys_.size() : intKeys_.size()); }
    // Empties the table; numbering starts again at 0.
    void Clear();
    // Makes room for this many keys in all, so that adding a known number of keys (a saved
    // analysis's name list) does not rebuild the index on the way.
    void Reserve(size_t keys);

    // The keys in index order.
    const std::deque<std::string>& Keys() const { return textKeys_; }
    const std::vector<int64_t>& IntegerKeys() const { return intKeys_; }
    const std::string& KeyAt(int index) const;
    // Whether the key at a valid index is this text (cheaper than comparing KeyAt's copy). Readers
    // ask with every record, mostly with a short key: that compare is made inline, a long key's
    // is called.
    [[gnu::always_inline]] bool KeyEquals(int index, std::string_view key) const {
        if (key.size() <= kHeadBytes) [[likely]] {
            const KeyHead& head = heads_[static_cast<size_t>(index)];
            return head.length == key.size() && SameBytes(head.text, key.data(), key.size());
        }
        return LongKeyEquals(index, key);
    }

    KeyKind kind() const { return kind_; }
    size_t recordSize() const { return recordSize_; }
    // Changes whenever a key is added or the table is emptied (unique over all tables), so that
    // what is built from a table's keys knows when to build again.
    uint64_t Generation() const { return generation_; }

private:
    // Unaligned little loads; the compiler turns each into one move.
    static uint64_t Load64(const char* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static uint32_t Load32(const char* p) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // One step of mixing: the 128-bit product of two words, its halves folded together.
    static uint64_t Mix(uint64_t a, uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    }
    // Keys are mostly under 16 bytes: two overlapping loads a side compare them without a call.
    [[gnu::always_inline]] static bool SameBytes(const char* a, const char* b, size_t n) {
        auto load64 = [](const char* p) { uint64_t v; std::memcpy(&v, p, sizeof v); return v; };
        auto load32 = [](const char* p) { uint32_t v; std::memcpy(&v, p, sizeof v); return v; };
        if (n > 16) return std::memcmp(a, b, n) == 0;
        if (n >= 8) return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
        if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
        for (size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    bool LongKeyEquals(int index, std::string_view key) const;
    // The index of a key longer than a slot holds, -1 when absent (slots present).
    int FindLong(std::string_view key, uint64_t hash) const;
    int Insert(std::string_view key, const void* record, bool replace) { return Insert(key, HashKey(key), record, replace); }
    [[gnu::cold]] int Insert(std::string_view key, uint64_t hash, const void* record, bool replace);
    int Insert(int64_t key, const void* record, bool replace);
    void StoreRecord(int index, const void* record, bool isNew);

    // The index: an open-addressed table of key indexes, probed linearly from the key's hash. A
    // slot keeps the high half of the hash and a short key whole (an integer key always), so that a
    // look-up of a user ID or an address touches one place in memory instead of two: the slot, and
    // the key only when it is longer than the slot holds.
    static constexpr size_t kHeadBytes = 15;
    static constexpr uint8_t kLongKey = 0xFF;
    struct Slot {
        uint32_t entry;  // 0 empty, else index + 1
        uint32_t tag;    // the high half of the key's hash
        uint8_t length;  // a text key's length when `head` holds it whole, else kLongKey
        char head[kHeadBytes];
    };
    static_assert(sizeof(Slot) == 24);
    // A text key's first bytes by index, whole when short (else length kLongKey). A reader compares
    // each record's address with the user's last one by index: sixteen bytes in one flat array are
    // one load that mostly hits the processor's cache, where the key's string in the deque is
    // two or three dependent loads that mostly miss it.
    struct KeyHead {
        uint8_t length;
        char text[kHeadBytes];
    };
    static_assert(sizeof(KeyHead) == 16);
    Slot SlotOf(int index, uint64_t hash) const;
    bool SlotHolds(const Slot& slot, std::string_view key) const;
    static bool SlotHolds(const Slot& slot, int64_t key);
    template <typename Key>
    int Probe(uint64_t hash, Key key, size_t* emptySlot) const;
    void Grow();
    void Rebuild(size_t size);  // size: a power of two above the count
    uint64_t HashOf(int index) const;

    KeyKind kind_;
    size_t recordSize_;
    std::deque<std::string> textKeys_;
    std::vector<KeyHead> heads_;  // beside textKeys_, same indexes
    std::vector<int64_t> intKeys_;
    std::vector<Slot> slots_;
    // slots_.size() - 1 while there are slots (a power of two), kept so that a look-up does not
    // divide the slots' bytes by their size to find it.
    size_t slotMask_ = 0;
    std::vector<uint8_t> records_;
    uint64_t generation_;
};

// A look-up for a small text table that mostly does not change while it is read (event names,
// access methods, platforms): each short key of the table gets a place of its own in a small
// array, picked by a multiplicative hash whose factor is tried until no two keys share a place,
// so a look-up is a multiply, a byte and one compare instead of the table's hash and probe. A long
// key, a table whose keys cannot be placed apart, and a table changed since asks the table itself;
// the answers are the table's own.
class CSmallTableIndex {
public:
    int Find(const CKeyedTable& table, std::string_view key) {
        if (table.Generation() != generation_ || &table != table_) Build(table);
        if (key.size() > kKeyBytes || !usable_) return table.Find(key);
        const Key& k = keys_[places_[PlaceOf(key)]];
        if (k.length != key.size() || !SameShortBytes(k.text, key.data(), key.size())) return -1;
        return k.index;
    }
    // Whether the last build placed every short key apart (else every look-up asks the table).
    bool PlacedApart() const { return usable_; }

private:
    static constexpr size_t kKeyBytes = 15;
    static constexpr int kPlaceBits = 10;
    static constexpr uint8_t kNoKey = 0;  // keys_[0] never matches
    struct Key {
        uint8_t length = 0xFF;
        char text[kKeyBytes] = {};
        int32_t index = -1;
    };
    static uint64_t Load32(const char* p) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // Keys of 4 to 15 bytes by their length and first and last four bytes; shorter ones byte by
    // byte. Keys alike in all of these share a place whatever the factor: then the table is asked.
    size_t PlaceOf(std::string_view key) const {
        const char* p = key.data();
        const size_t n = key.size();
        uint64_t x;
        if (n >= 4) {
            x = (Load32(p) << 32 | Load32(p + n - 4)) ^ (uint64_t{n} << 59);
        } else {
            x = n == 0 ? 0 : static_cast<uint64_t>(static_cast<uint8_t>(p[0])) |
                                 static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8 |
                                 static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16 | uint64_t{n} << 24;
        }
        return static_cast<size_t>((x * factor_) >> (64 - kPlaceBits));
    }
    static bool SameShortBytes(const char* a, const char* b, size_t n) {
        if (n >= 8) {
            uint64_t x, y, u, v;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            std::memcpy(&u, a + n - 8, 8);
            std::memcpy(&v, b + n - 8, 8);
            return x == y && u == v;
        }
        if (n >= 4) return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
        for (size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    void Build(const CKeyedTable& table);

    const CKeyedTable* table_ = nullptr;
    uint64_t generation_ = 0;
    bool usable_ = false;
    uint64_t factor_ = 1;
    std::vector<Key> keys_;                          // [0] the empty place's
    std::vector<uint8_t> places_ = std::vector<uint8_t>(size_t{1} << kPlaceBits, kNoKey);
};
