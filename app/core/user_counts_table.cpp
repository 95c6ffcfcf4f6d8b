// The Format 8 session accounting: dense per-file user slots, each with its newest session, and
// the older sessions kept aside until a logout asks for one.
#include "core/user_counts_table.h"

#include <algorithm>
#include <cstring>

#include "core/reader_tables.h"

namespace {

// The duration slot of an access method: methods without one (CIFS, an unknown protocol, none)
// count in the total only.
int8_t MethodSlot(int32_t method) { return method > 0 && method < 13 ? static_cast<int8_t>(method) : 0; }

}  // namespace

UserCountsTable::UserCountsTable() = default;
UserCountsTable::~UserCountsTable() = default;

namespace {

constexpr size_t kLogBlockBytes = 64 * 1024;
// Methods below this are held in the head byte; this one says a byte of its own follows.
constexpr uint32_t kMethodByte = 15;

uint32_t LengthOf(uint32_t v) { return v < (1u << 8) ? 1 : v < (1u << 16) ? 2 : v < (1u << 24) ? 3 : 4; }
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint32_t Low(uint32_t v, uint32_t bytes) { return bytes == 4 ? v : v & ((1u << (8 * bytes)) - 1); }

}  // namespace

void UserCountsTable::OlderSessions::NewBlock() {
    if (!blocks_.empty()) blocks_.back().used = static_cast<size_t>(cursor_ - blocks_.back().data.get());
    // Not zeroed: a reader of the log reads only the bytes its entries were written with.
    blocks_.push_back(LogBlock{std::make_unique_for_overwrite<uint8_t[]>(kLogBlockBytes), 0});
    cursor_ = blocks_.back().data.get();
    end_ = cursor_ + kLogBlockBytes;
}

void UserCountsTable::OlderSessions::ClearLog() {
    // The first block is kept for the entries to come: a log that a logout empties every few
    // logins would otherwise take (and the heap hand out) a fresh block each time.
    if (blocks_.size() > 1) blocks_.resize(1);
    if (!blocks_.empty()) {
        blocks_[0].used = 0;
        cursor_ = blocks_[0].data.get();
        end_ = cursor_ + kLogBlockBytes;
    }
    logCount_ = 0;
    lastId_ = 0;
}

void UserCountsTable::OlderSessions::Put(int32_t slot, int32_t id, int8_t method) {
    if (static_cast<size_t>(end_ - cursor_) < kMaxEntryBytes) NewBlock();
    uint8_t* p = cursor_;
    const uint32_t m = static_cast<uint8_t>(method);
    const uint32_t s = static_cast<uint32_t>(slot);
    const uint32_t step = static_cast<uint32_t>(id) - static_cast<uint32_t>(lastId_);
    const uint32_t z = (step << 1) ^ (0u - (step >> 31));
    const uint32_t sn = LengthOf(s), zn = LengthOf(z);
    *p++ = static_cast<uint8_t>((m < kMethodByte ? m : kMethodByte) | (sn - 1) << 4 | (zn - 1) << 6);
    if (m >= kMethodByte) *p++ = static_cast<uint8_t>(m);
    std::memcpy(p, &s, 4);
    p += sn;
    std::memcpy(p, &z, 4);
    p += zn;
    cursor_ = p;
    lastId_ = id;
    ++logCount_;
}

int UserCountsTable::OlderSessions::Get(int32_t slot, int32_t id, bool end) {
    // The log goes in order, so a later login of the same session replaces an earlier one.
    if (logCount_ > 0) {
        blocks_.back().used = static_cast<size_t>(cursor_ - blocks_.back().data.get());
        uint32_t previous = 0;
        for (const LogBlock& block : blocks_) {
            const uint8_t* p = block.data.get();
            const uint8_t* const stop = p + block.used;
            while (p < stop) {
                const uint32_t head = *p++;
                uint32_t m = head & 15;
                if (m == kMethodByte) m = *p++;
                const uint32_t sn = (head >> 4 & 3) + 1, zn = (head >> 6) + 1;
                const uint32_t s = Low(Load32(p), sn);
                p += sn;
                const uint32_t z = Low(Load32(p), zn);
                p += zn;
                previous += (z >> 1) ^ (0u - (z & 1u));
                Insert(Key(static_cast<int32_t>(s), static_cast<int32_t>(previous)), static_cast<int8_t>(m));
            }
        }
        ClearLog();
    }
    if (keys_.empty()) return -1;
    const uint64_t key = Key(slot, id);
    const size_t mask = keys_.size() - 1;
    for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> 32 & mask;; i = (i + 1) & mask) {
        if (keys_[i] == key) {
            const int8_t method = methods_[i];
            if (end) Erase(i);
            return method;
        }
        if (keys_[i] == kEmpty) return -1;
    }
}

void UserCountsTable::OlderSessions::Insert(uint64_t key, int8_t method) {
    if ((used_ + 1) * 2 > keys_.size()) Grow(std::max<size_t>(64, keys_.size() * 2));
    const size_t mask = keys_.size() - 1;
    for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> 32 & mask;; i = (i + 1) & mask) {
        if (keys_[i] == key) {
            methods_[i] = method;
            return;
        }
        if (keys_[i] == kEmpty) {
            keys_[i] = key;
            methods_[i] = method;
            ++used_;
            return;
        }
    }
}

void UserCountsTable::OlderSessions::Erase(size_t at) {
    // Linear probing without markers: the keys after the hole that could sit in it move back, so
    // that every key stays reachable from its home slot.
    const size_t mask = keys_.size() - 1;
    size_t hole = at;
    for (size_t i = (hole + 1) & mask; keys_[i] != kEmpty; i = (i + 1) & mask) {
        const size_t home = (keys_[i] * 0x9E3779B97F4A7C15ull) >> 32 & mask;
        // The key may fill the hole when its home does not lie in (hole, i], cyclically.
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            keys_[hole] = keys_[i];
            methods_[hole] = methods_[i];
            hole = i;
        }
    }
    keys_[hole] = kEmpty;
    methods_[hole] = 0;
    --used_;
    // A table left mostly empty by ended sessions is made smaller.
    if (keys_.size() > 1024 && used_ * 8 < keys_.size()) Grow(keys_.size() / 4);
}

void UserCountsTable::OlderSessions::Grow(size_t slots) {
    std::vector<uint64_t> keys = std::move(keys_);
    std::vector<int8_t> methods = std::move(methods_);
    keys_.assign(slots, kEmpty);
    methods_.assign(keys_.size(), 0);
    used_ = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != kEmpty) Insert(keys[i], methods[i]);
    }
}

int32_t UserCountsTable::FileTable::Add(int32_t user) {
    const size_t slot = userOfSlot.size();
    if ((slot >> kChunkBits) >= chunks.size()) chunks.push_back(std::make_unique<UserCounts[]>(kChunk));
    userOfSlot.push_back(user);
    return static_cast<int32_t>(slot);
}

void UserCountsTable::SortByUser(const FileTable& table, std::vector<int32_t>& slots) {
    slots.resize(table.userOfSlot.size());
    for (size_t s = 0; s < slots.size(); ++s) slots[s] = static_cast<int32_t>(s);
    std::sort(slots.begin(), slots.end(), [&](int32_t a, int32_t b) {
        return table.userOfSlot[static_cast<size_t>(a)] < table.userOfSlot[static_cast<size_t>(b)];
    });
}

void UserCountsTable::SwitchTo(int32_t file) {
    if (current_) {
        // The file left behind answers look-ups through its slots in user order.
        for (int32_t user : current_->userOfSlot) slotOfUser_[static_cast<size_t>(user)] = -1;
    }
    current_ = &files_[file];
    currentFile_ = file;
    // A file met again (not in a folder run, where each file is read once) takes up its slots.
    current_->sorted = false;
    current_->byUser.clear();
    current_->byUser.shrink_to_fit();
    for (size_t s = 0; s < current_->userOfSlot.size(); ++s) {
        const size_t user = static_cast<size_t>(current_->userOfSlot[s]);
        if (user >= slotOfUser_.size()) slotOfUser_.resize(user + 1, -1);
        slotOfUser_[user] = static_cast<int32_t>(s);
    }
}

int32_t UserCountsTable::AddSlot(int32_t user) {
    const size_t u = static_cast<size_t>(user);
    if (u >= slotOfUser_.size()) slotOfUser_.resize(std::max(u + 1, slotOfUser_.size() * 3 / 2), -1);
    int32_t& slot = slotOfUser_[u];
    if (slot < 0) slot = current_->Add(user);
    return slot;
}

void UserCountsTable::Login(int32_t file, int32_t user, int32_t id, int32_t method) {
    if (user < 0) return;
    UseFile(file);
    const int32_t slot = SlotOf(user);
    UserCounts& c = *current_->Slot(slot);
    const int8_t m = MethodSlot(method);
    if (!c.hasSessions) {
        c.hasSessions = 1;
        c.newestId = c.lowestId = id;
        c.newestMethod = m;
        c.newestEnded = 0;
    } else if (id == c.newestId) {
        c.newestMethod = m;
        c.newestEnded = 0;
    } else if (id > c.newestId) {
        // The newest so far becomes an older session, open or ended.
        (c.newestEnded ? current_->ended : current_->older).Put(slot, c.newestId, c.newestMethod);
        c.hasOlder = 1;
        c.newestId = id;
        c.newestMethod = m;
        c.newestEnded = 0;
    } else {
        current_->older.Put(slot, id, m);
        c.hasOlder = 1;
        c.lowestId = std::min(c.lowestId, id);
    }
}

void UserCountsTable::Logout(int32_t file, int32_t user, int32_t id, int32_t seconds) {
    if (user < 0) return;
    UseFile(file);
    const int32_t slot = SlotOf(user);
    UserCounts& c = *current_->Slot(slot);
    int8_t m = 0;
    if (c.hasSessions) {
        if (id == c.newestId) {
            // The user's newest session stays with the user's counts until a newer one starts.
            m = c.newestMethod;
            c.newestEnded = 1;
        } else if (c.hasOlder && id < c.newestId && id >= c.lowestId) {
            // The logout ends an open session, which moves to the ended ones; a session that has
            // ended already keeps its method for this logout too. (A session logged in again after
            // it ended is open once more, and its newer method is the one that counts.)
            int held = current_->older.Get(slot, id, true);
            if (held >= 0) {
                current_->ended.Put(slot, id, static_cast<int8_t>(held));
            } else {
                held = current_->ended.Get(slot, id);
            }
            m = static_cast<int8_t>(std::max(held, 0));
        }
    }
    if (m != 0) c.durations[m] = SaturatingAdd(c.durations[m], seconds);
    c.durations[0] = SaturatingAdd(c.durations[0], seconds);
}

const UserCounts* UserCountsTable::Find(int32_t file, int32_t user) const {
    if (user < 0) return nullptr;
    if (current_ && file == currentFile_) {
        const size_t u = static_cast<size_t>(user);
        return u < slotOfUser_.size() && slotOfUser_[u] >= 0 ? current_->Slot(slotOfUser_[u]) : nullptr;
    }
    auto it = files_.find(file);
    if (it == files_.end()) return nullptr;
    const FileTable& t = it->second;
    const std::vector<int32_t>& slots = SortedSlots(t);
    auto at = std::lower_bound(slots.begin(), slots.end(), user,
                               [&](int32_t slot, int32_t u) { return t.userOfSlot[static_cast<size_t>(slot)] < u; });
    if (at == slots.end() || t.userOfSlot[static_cast<size_t>(*at)] != user) return nullptr;
    return t.Slot(*at);
}

UserCounts& UserCountsTable::At(int32_t file, int32_t user) {
    UseFile(file);
    if (user < 0) {
        // No user has a negative index: what is written here is never found.
        spare_ = UserCounts{};
        return spare_;
    }
    return *current_->Slot(SlotOf(user));
}

void UserCountsTable::clear() {
    files_.clear();
    current_ = nullptr;
    currentFile_ = 0;
    slotOfUser_.clear();
    slotOfUser_.shrink_to_fit();
}

const std::vector<int32_t>& UserCountsTable::SlotsByUser(int32_t file, const FileTable& table,
                                                         std::vector<int32_t>& scratch) const {
    if (current_ && file == currentFile_) {
        SortByUser(table, scratch);
        return scratch;
    }
    return SortedSlots(table);
}

const std::vector<int32_t>& UserCountsTable::SortedSlots(const FileTable& table) {
    if (!table.sorted) {
        SortByUser(table, table.byUser);
        table.sorted = true;
    }
    return table.byUser;
}
