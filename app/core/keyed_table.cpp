// Keyed tables: an open-addressed index from key to number, keys and records kept in index order,
// so look-up and insertion stay constant time however many user IDs or addresses a run meets.
#include "core/keyed_table.h"

#include <algorithm>

#include <cstdint>
#include <cstring>

namespace {
// The generations of all tables: 0 is never given, so a fresh index always builds.
uint64_t gLastGeneration = 0;
}  // namespace

// The fresh generation is taken even for an empty table, so a CSmallTableIndex that remembers an
// earlier table at the same address builds again instead of trusting its old places.
CKeyedTable::CKeyedTable(KeyKind kind, size_t recordSize)
    : kind_(kind), recordSize_(recordSize), generation_(++gLastGeneration) {}

// Null record and no replacing: a present key keeps its record, and a new one in a table with
// records starts with zeroed bytes.
int CKeyedTable::AddKey(int64_t key) { return Insert(key, nullptr, false); }
int CKeyedTable::SetRecord(std::string_view key, const void* record) { return Insert(key, record, true); }
int CKeyedTable::SetRecord(int64_t key, const void* record) { return Insert(key, record, true); }

namespace {

// The shifts fold high bits down between the multiplications, because the low bits pick the slot
// and the high half becomes the tag. Key 0 hashes to 0, which is harmless: an empty slot is known
// by its entry, not by its tag.
uint64_t HashInteger(int64_t key) {
    uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    return h;
}

}  // namespace

// Slots keep only half of the hash, so Rebuild makes it again from the stored key.
uint64_t CKeyedTable::HashOf(int index) const {
    return kind_ == KeyKind::Text ? HashKey(textKeys_[static_cast<size_t>(index)])
                                  : HashInteger(intKeys_[static_cast<size_t>(index)]);
}

// Reads the stored key and head, so both must be in place at this index first. The first key,
// index 0, gets entry 1, since entry 0 marks an empty slot.
CKeyedTable::Slot CKeyedTable::SlotOf(int index, uint64_t hash) const {
    Slot slot{};
    slot.entry = static_cast<uint32_t>(index) + 1;
    slot.tag = static_cast<uint32_t>(hash >> 32);
    if (kind_ == KeyKind::Text) {
        const KeyHead& head = heads_[static_cast<size_t>(index)];
        slot.length = head.length;
        std::memcpy(slot.head, head.text, kHeadBytes);
    } else {
        std::memcpy(slot.head, &intKeys_[static_cast<size_t>(index)], sizeof(int64_t));
    }
    return slot;
}

// Every look-up of a record's user, address or event name ends here, mostly with a short key:
// kept inline in the probe.
inline __attribute__((always_inline)) bool CKeyedTable::SlotHolds(const Slot& slot, std::string_view key) const {
    // A long key's slot has length 255, which no key of up to 15 bytes can equal, so its unused
    // head is never compared.
    if (key.size() <= kHeadBytes) return slot.length == key.size() && SameBytes(slot.head, key.data(), key.size());
    return slot.length == kLongKey && KeyEquals(static_cast<int>(slot.entry - 1), key);
}

bool CKeyedTable::SlotHolds(const Slot& slot, int64_t key) {
    int64_t held;
    std::memcpy(&held, slot.head, sizeof held);
    return held == key;
}

template <typename Key>
int CKeyedTable::Probe(uint64_t hash, Key key, size_t* emptySlot) const {
    if (slots_.empty()) {
        // SIZE_MAX tells Insert that there is no slot to fill and the index must be built first.
        if (emptySlot) *emptySlot = SIZE_MAX;
        return -1;
    }
    const size_t mask = slots_.size() - 1;
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    // The loop has no other bound than a match or an empty slot, so the index must never be full.
    // Stopping at the first empty slot is right because single keys are never removed, which would
    // leave gaps in a chain.
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.entry == 0) {
            if (emptySlot) *emptySlot = i;
            return -1;
        }
        if (slot.tag == tag && SlotHolds(slot, key)) return static_cast<int>(slot.entry - 1);
    }
}

void CKeyedTable::Grow() {
    // Kept at most three quarters full: probes stay short (a present key is found in about two
    // slots, mostly in one cache line), and the slots, which hold short keys whole, stay compact.
    Rebuild(slots_.empty() ? 64 : slots_.size() * 2);
}

void CKeyedTable::Reserve(size_t keys) {
    // Uses the same three-quarters limit as Insert. For 100 keys, 64 slots take 48 and 128 take
    // 96, so 256 are made. The cap at 2^40 ends the doubling for absurd counts.
    size_t size = slots_.empty() ? 64 : slots_.size();
    while (size / 4 * 3 < keys && size < (size_t{1} << 40)) size *= 2;
    if (size > slots_.size()) Rebuild(size);
    if (kind_ == KeyKind::Text) {
        heads_.reserve(keys);
    } else {
        intKeys_.reserve(keys);
    }
    if (recordSize_ > 0) records_.reserve(keys * recordSize_);
}

// Places the keys again from the key lists, so their indexes stay as they were. The keys are known
// to differ, so each takes the first empty slot from its hash without any compare.
void CKeyedTable::Rebuild(size_t size) {
    std::vector<Slot> fresh(size, Slot{});
    const size_t mask = size - 1;
    const int count = GetCount();
    for (int index = 0; index < count; ++index) {
        const uint64_t hash = HashOf(index);
        size_t i = static_cast<size_t>(hash) & mask;
        while (fresh[i].entry != 0) i = (i + 1) & mask;
        fresh[i] = SlotOf(index, hash);
    }
    slots_.swap(fresh);
    // Must change together with slots_: the inline look-ups and FindLong mask with it.
    slotMask_ = size - 1;
}

// The caller makes sure there are slots, as AddKey does; with none, the first access would be
// outside the vector.
int CKeyedTable::FindLong(std::string_view key, uint64_t hash) const {
    const size_t mask = slotMask_;
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.entry == 0) return -1;
        // The tag and length are tested first, so the key's string is fetched only for a likely
        // match.
        if (slot.tag == tag && slot.length == kLongKey) {
            const std::string& k = textKeys_[slot.entry - 1];
            if (k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0) {
                return static_cast<int>(slot.entry - 1);
            }
        }
    }
}

bool CKeyedTable::LongKeyEquals(int index, std::string_view key) const {
    const std::string& k = textKeys_[static_cast<size_t>(index)];
    return k.size() == key.size() && SameBytes(k.data(), key.data(), key.size());
}

// A table of the other kind answers as if the key were absent.
int CKeyedTable::Find(std::string_view key) const {
    if (kind_ != KeyKind::Text) return -1;
    return Probe(HashKey(key), key, nullptr);
}

int CKeyedTable::Find(int64_t key) const {
    if (kind_ != KeyKind::Integer) return -1;
    return Probe(HashInteger(key), key, nullptr);
}

int CKeyedTable::Insert(std::string_view key, uint64_t hash, const void* record, bool replace) {
    if (kind_ != KeyKind::Text) return -1;
    size_t empty = SIZE_MAX;
    // When the key is absent, this also yields the slot where its probe ended, which is where
    // later look-ups will expect it.
    int found = Probe(hash, key, &empty);
    if (found >= 0) {
        // The generation stays: replacing a record changes neither keys nor numbering.
        if (replace) StoreRecord(found, record, false);
        return found;
    }
    const int index = static_cast<int>(textKeys_.size());
    generation_ = ++gLastGeneration;
    // Key, head and record are appended before the index is touched, because both SlotOf and Grow
    // read them by index.
    textKeys_.emplace_back(key);
    KeyHead head{};
    if (key.size() <= kHeadBytes) {
        head.length = static_cast<uint8_t>(key.size());
        std::memcpy(head.text, key.data(), key.size());
    } else {
        head.length = kLongKey;
    }
    heads_.push_back(head);
    StoreRecord(index, record, true);
    // With 64 slots the 48th key still fits (192 against 192); the 49th (196) doubles the index to
    // 128.
    if (empty == SIZE_MAX || static_cast<size_t>(index + 1) * 4 > slots_.size() * 3) {
        Grow();  // places every key, the new one included
    } else {
        slots_[empty] = SlotOf(index, hash);
    }
    return index;
}

// Same steps as for a text key, but without a head, as the slot holds the integer whole.
int CKeyedTable::Insert(int64_t key, const void* record, bool replace) {
    if (kind_ != KeyKind::Integer) return -1;
    const uint64_t hash = HashInteger(key);
    size_t empty = SIZE_MAX;
    int found = Probe(hash, key, &empty);
    if (found >= 0) {
        if (replace) StoreRecord(found, record, false);
        return found;
    }
    const int index = static_cast<int>(intKeys_.size());
    generation_ = ++gLastGeneration;
    intKeys_.push_back(key);
    StoreRecord(index, record, true);
    if (empty == SIZE_MAX || static_cast<size_t>(index + 1) * 4 > slots_.size() * 3) {
        Grow();
    } else {
        slots_[empty] = SlotOf(index, hash);
    }
    return index;
}

void CKeyedTable::StoreRecord(int index, const void* record, bool isNew) {
    if (recordSize_ == 0) return;
    // Appends exactly one record, so a new index must equal the number of records so far; Insert
    // keeps this by storing one for each new key.
    if (isNew) records_.resize(records_.size() + recordSize_);
    uint8_t* slot = records_.data() + static_cast<size_t>(index) * recordSize_;
    if (record) std::memcpy(slot, record, recordSize_);
    else if (isNew) std::memset(slot, 0, recordSize_);
}

const uint8_t* CKeyedTable::RecordAt(int index) const {
    // The zero size is tested first, as it would be the divisor. The pointer returned holds only
    // until records are added or cleared.
    if (recordSize_ == 0 || index < 0 || static_cast<size_t>(index) >= records_.size() / recordSize_) return nullptr;
    return records_.data() + static_cast<size_t>(index) * recordSize_;
}

void* CKeyedTable::CopyRecordAt(void* destination, int index) const {
    const uint8_t* record = RecordAt(index);
    if (!record || !destination) return nullptr;
    std::memcpy(destination, record, recordSize_);
    return destination;
}

// An integer table has no text keys, so it gives the empty string for every index.
const std::string& CKeyedTable::KeyAt(int index) const {
    static const std::string kEmpty;
    if (index < 0 || static_cast<size_t>(index) >= textKeys_.size()) return kEmpty;
    return textKeys_[static_cast<size_t>(index)];
}

void CKeyedTable::Clear() {
    // Numbering restarts at 0, so anything built from the old keys must see a new generation.
    generation_ = ++gLastGeneration;
    slots_.clear();
    slotMask_ = 0;
    textKeys_.clear();
    heads_.clear();
    intKeys_.clear();
    records_.clear();
}

void CSmallTableIndex::Build(const CKeyedTable& table) {
    // Remembered before any early return, so that a table that cannot be placed is not tried again
    // at every look-up, only after it changes.
    table_ = &table;
    generation_ = table.Generation();
    usable_ = false;
    keys_.assign(1, Key{});
    std::fill(places_.begin(), places_.end(), kNoKey);
    // A place is one byte holding a position in keys_, with 0 for none, so the keys must number
    // fewer than 255.
    if (table.kind() != CKeyedTable::KeyKind::Text || table.GetCount() >= 255) return;
    for (int i = 0; i < table.GetCount(); ++i) {
        const std::string& text = table.KeyAt(i);
        if (text.size() > kKeyBytes) continue;  // asked of the table
        Key k;
        k.length = static_cast<uint8_t>(text.size());
        std::memcpy(k.text, text.data(), text.size());
        k.index = i;
        keys_.push_back(k);
    }
    // Odd factors from a fixed sequence, until one places every key apart (with a few dozen keys
    // in 1 024 places, a handful of tries).
    uint64_t factor = 0x9E3779B97F4A7C15ull;
    // Some sets fail with every factor: "abcd1234wxyz" and "abcd5678wxyz" agree in length and in
    // their first and last four bytes. The bound on attempts ends the search then.
    for (int attempt = 0; attempt < 200; ++attempt, factor = factor * 0xD6E8FEB86659FD93ull + 0x2545F4914F6CDD1Dull) {
        factor_ = factor | 1;
        std::fill(places_.begin(), places_.end(), kNoKey);
        bool apart = true;
        for (size_t k = 1; k < keys_.size() && apart; ++k) {
            uint8_t& place = places_[PlaceOf(std::string_view(keys_[k].text, keys_[k].length))];
            // One clash ends this attempt; the places are wiped before the next factor.
            if (place != kNoKey) apart = false;
            place = static_cast<uint8_t>(k);
        }
        if (apart) {
            usable_ = true;
            return;
        }
    }
    // usable_ is still false here, so Find passes every key on to the table.
    std::fill(places_.begin(), places_.end(), kNoKey);
}
