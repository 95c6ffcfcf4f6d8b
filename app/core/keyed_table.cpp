// Keyed tables: hashed look-up from key to index, keys and records kept in index order, so look-up
// and insertion stay constant time however many user IDs or addresses a run meets.
#include "core/keyed_table.h"

#include <cstring>

CKeyedTable::CKeyedTable(KeyKind kind, size_t recordSize) : kind_(kind), recordSize_(recordSize) {}

int CKeyedTable::AddKey(std::string_view key) { return Insert(key, nullptr, false); }
int CKeyedTable::AddKey(int64_t key) { return Insert(key, nullptr, false); }
int CKeyedTable::SetRecord(std::string_view key, const void* record) { return Insert(key, record, true); }
int CKeyedTable::SetRecord(int64_t key, const void* record) { return Insert(key, record, true); }

int CKeyedTable::Find(std::string_view key) const {
    auto it = textIndex_.find(key);
    return it == textIndex_.end() ? -1 : it->second;
}

int CKeyedTable::Find(int64_t key) const {
    auto it = intIndex_.find(key);
    return it == intIndex_.end() ? -1 : it->second;
}

int CKeyedTable::Insert(std::string_view key, const void* record, bool replace) {
    auto it = textIndex_.find(key);
    if (it != textIndex_.end()) {
        if (replace) StoreRecord(it->second, record, false);
        return it->second;
    }
    const int index = static_cast<int>(textKeys_.size());
    textKeys_.emplace_back(key);
    textIndex_.emplace(std::string_view(textKeys_.back()), index);
    StoreRecord(index, record, true);
    return index;
}

int CKeyedTable::Insert(int64_t key, const void* record, bool replace) {
    auto it = intIndex_.find(key);
    if (it != intIndex_.end()) {
        if (replace) StoreRecord(it->second, record, false);
        return it->second;
    }
    const int index = static_cast<int>(intKeys_.size());
    intKeys_.push_back(key);
    intIndex_.emplace(key, index);
    StoreRecord(index, record, true);
    return index;
}

void CKeyedTable::StoreRecord(int index, const void* record, bool isNew) {
    if (recordSize_ == 0) return;
    if (isNew) records_.resize(records_.size() + recordSize_);
    uint8_t* slot = records_.data() + static_cast<size_t>(index) * recordSize_;
    if (record) std::memcpy(slot, record, recordSize_);
    else if (isNew) std::memset(slot, 0, recordSize_);
}

const uint8_t* CKeyedTable::RecordAt(int index) const {
    if (recordSize_ == 0 || index < 0 || static_cast<size_t>(index) >= records_.size() / recordSize_) return nullptr;
    return records_.data() + static_cast<size_t>(index) * recordSize_;
}

void* CKeyedTable::CopyRecordAt(void* destination, int index) const {
    const uint8_t* record = RecordAt(index);
    if (!record || !destination) return nullptr;
    std::memcpy(destination, record, recordSize_);
    return destination;
}

const std::string& CKeyedTable::KeyAt(int index) const {
    static const std::string kEmpty;
    if (index < 0 || static_cast<size_t>(index) >= textKeys_.size()) return kEmpty;
    return textKeys_[static_cast<size_t>(index)];
}

void CKeyedTable::Clear() {
    textIndex_.clear();
    textKeys_.clear();
    intIndex_.clear();
    intKeys_.clear();
    records_.clear();
}
