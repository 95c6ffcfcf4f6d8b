// The analysis core's vocabulary container: numbers keys (texts or integers) in the order they are
// first met and optionally keeps one fixed-size record per key.
#pragma once
#include <cstddef>
#include <cstdint>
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
    int Find(int64_t key) const;
    // Copies the record at the index into the destination and returns it; an index out of range
    // copies nothing and gives null.
    void* CopyRecordAt(void* destination, int index) const;
    const uint8_t* RecordAt(int index) const;
    int GetCount() const { return static_cast<int>(kind_ == KeyKind::Text ? textKeys_.size() : intKeys_.size()); }
    // Empties the table; numbering starts again at 0.
    void Clear();

    // The keys in index order.
    const std::deque<std::string>& Keys() const { return textKeys_; }
    const std::vector<int64_t>& IntegerKeys() const { return intKeys_; }
    const std::string& KeyAt(int index) const;

    KeyKind kind() const { return kind_; }
    size_t recordSize() const { return recordSize_; }

private:
    int Insert(std::string_view key, const void* record, bool replace);
    int Insert(int64_t key, const void* record, bool replace);
    void StoreRecord(int index, const void* record, bool isNew);

    // The index: an open-addressed table of key indexes (0 = empty, else index + 1), probed
    // linearly from the key's hash; the key's full hash is kept beside it so that most probes
    // never touch the key itself.
    struct Slot {
        uint32_t entry;
        uint32_t hashHigh;
    };
    template <typename Equal>
    int Probe(uint64_t hash, Equal equal, size_t* emptySlot) const;
    void Grow();
    uint64_t HashOf(int index) const;

    KeyKind kind_;
    size_t recordSize_;
    std::deque<std::string> textKeys_;
    std::vector<int64_t> intKeys_;
    std::vector<Slot> slots_;
    std::vector<uint8_t> records_;
};
