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
    int AddKey(std::string_view key);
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
    static uint64_t HashKey(std::string_view key);
    void Prefetch(uint64_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<size_t>(hash) & (slots_.size() - 1)]);
    }
    // AddKey with the key's hash from HashKey.
    int AddKey(std::string_view key, uint64_t hash) { return Insert(key, hash, nullptr, false); }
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
    // Whether the key at a valid index is this text (cheaper than comparing KeyAt's copy).
    bool KeyEquals(int index, std::string_view key) const {
        if (key.size() <= kHeadBytes) {
            const KeyHead& head = heads_[static_cast<size_t>(index)];
            return head.length == key.size() && SameBytes(head.text, key.data(), key.size());
        }
        const std::string& k = textKeys_[static_cast<size_t>(index)];
        return k.size() == key.size() && SameBytes(k.data(), key.data(), key.size());
    }

    KeyKind kind() const { return kind_; }
    size_t recordSize() const { return recordSize_; }

private:
    // Keys are mostly under 16 bytes: two overlapping loads a side compare them without a call.
    static bool SameBytes(const char* a, const char* b, size_t n) {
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
    int Insert(std::string_view key, const void* record, bool replace) { return Insert(key, HashKey(key), record, replace); }
    int Insert(std::string_view key, uint64_t hash, const void* record, bool replace);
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
    std::vector<uint8_t> records_;
};
