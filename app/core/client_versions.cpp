// The client-version store: entries in one array with a hash index, and their report order.
#include "core/client_versions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

std::string_view UserText(const CKeyedTable& users, int32_t user) {
    if (user < 0 || user >= users.GetCount()) return {};
    return users.KeyAt(user);
}

// "<version>_<file>\r" into `out` (room for 24 bytes); its length.
size_t WriteTail(char* out, int32_t version, int32_t file) {
    char* p = std::to_chars(out, out + 11, version).ptr;
    *p++ = '_';
    p = std::to_chars(p, p + 11, file).ptr;
    *p++ = '\r';
    return static_cast<size_t>(p - out);
}

// The byte order of a + "_" against b + "_", as memcmp (unsigned bytes), a shorter text before
// a longer one it begins.
int CompareUnderscored(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    if (n > 0) {
        if (const int c = std::memcmp(a.data(), b.data(), n)) return c;
    }
    if (a.size() == b.size()) return 0;
    // The shorter one goes on with '_', the longer with its next byte.
    if (a.size() < b.size()) return static_cast<unsigned char>(b[n]) >= '_' ? -1 : 1;
    return static_cast<unsigned char>(a[n]) >= '_' ? 1 : -1;
}

uint64_t BigEndian64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

// A user ID with its first 16 bytes of "<ID>_" (zero-padded) as two numbers: comparing those
// never contradicts the order of the whole texts, and mostly settles it without them.
struct UserHead {
    uint64_t high, low;
    int32_t user;
    uint32_t length;  // of the ID
};

UserHead HeadOf(std::string_view text, int32_t user) {
    unsigned char bytes[16] = {};
    const size_t n = std::min<size_t>(text.size(), 16);
    if (n > 0) std::memcpy(bytes, text.data(), n);
    if (text.size() < 16) bytes[text.size()] = '_';
    return UserHead{BigEndian64(bytes), BigEndian64(bytes + 8), user, static_cast<uint32_t>(text.size())};
}

// Sorts the heads by their 16 bytes, a byte at a time from the last (a pass where every head has
// the same byte is skipped), then heads with the same 16 bytes by the whole "<ID>_".
void SortHeads(std::vector<UserHead>& heads, const CKeyedTable& users) {
    // Every pass's byte counts in one walk.
    std::vector<std::array<uint32_t, 256>> counts(16);
    for (const UserHead& h : heads) {
        for (int b = 0; b < 8; ++b) {
            ++counts[static_cast<size_t>(b)][(h.low >> (8 * b)) & 0xFF];
            ++counts[static_cast<size_t>(8 + b)][(h.high >> (8 * b)) & 0xFF];
        }
    }
    std::vector<UserHead> sorted(heads.size());
    for (int pass = 0; pass < 16; ++pass) {
        const bool low = pass < 8;
        const int shift = (pass % 8) * 8;
        auto digit = [&](const UserHead& h) { return static_cast<size_t>(((low ? h.low : h.high) >> shift) & 0xFF); };
        std::array<uint32_t, 256>& c = counts[static_cast<size_t>(pass)];
        if (c[digit(heads.front())] == heads.size()) continue;
        uint32_t at = 0;
        for (uint32_t& n : c) {
            const uint32_t here = n;
            n = at;
            at += here;
        }
        for (const UserHead& h : heads) sorted[c[digit(h)]++] = h;
        heads.swap(sorted);
    }
    for (size_t from = 0; from < heads.size();) {
        size_t to = from + 1;
        while (to < heads.size() && heads[to].high == heads[from].high && heads[to].low == heads[from].low) ++to;
        if (to - from > 1) {
            std::sort(heads.begin() + static_cast<std::ptrdiff_t>(from), heads.begin() + static_cast<std::ptrdiff_t>(to),
                      [&](const UserHead& a, const UserHead& b) {
                          return CompareUnderscored(UserText(users, a.user), UserText(users, b.user)) < 0;
                      });
        }
        from = to;
    }
}

struct Tail {
    char text[24];
    uint8_t length;
    uint32_t entry;
    std::string_view view() const { return {text, length}; }
};

}  // namespace

bool CClientVersionStore::Add(int32_t user, int32_t version, int32_t file) {
    const ClientVersionEntry entry{user, version, file};
    if (!index_.insert(entry)) return false;
    entries_.push_back(entry);
    ordered_ = false;
    return true;
}

void CClientVersionStore::Clear() {
    std::vector<ClientVersionEntry>().swap(entries_);
    index_.clear();
    std::vector<uint32_t>().swap(order_);
    ordered_ = false;
    orderedUsers_ = nullptr;
}

std::string CClientVersionStore::KeyText(std::string_view userId, int32_t version, int32_t file) {
    std::string text(userId);
    text += '_';
    char tail[24];
    text.append(tail, WriteTail(tail, version, file));
    return text;
}

const std::vector<uint32_t>& CClientVersionStore::KeyOrder(const CKeyedTable& users) const {
    if (ordered_ && orderedUsers_ == &users && orderedUserCount_ == users.GetCount()) return order_;
    ordered_ = true;
    orderedUsers_ = &users;
    orderedUserCount_ = users.GetCount();
    order_.clear();
    if (entries_.empty()) return order_;

    // The distinct users in the order of "<ID>_".
    const size_t userSlots = static_cast<size_t>(std::max(users.GetCount(), 0)) + 1;
    auto slotOf = [&](int32_t user) {
        // Users outside the table (none in a consistent analysis) share the last slot, as empty IDs.
        return user >= 0 && user < users.GetCount() ? static_cast<size_t>(user) : userSlots - 1;
    };
    std::vector<int32_t> rank(userSlots, -1);
    for (const ClientVersionEntry& e : entries_) rank[slotOf(e.user)] = 0;
    // The IDs read in index order: the table's texts one after another in memory.
    std::vector<UserHead> heads;
    for (size_t slot = 0; slot < userSlots; ++slot) {
        if (rank[slot] < 0) continue;
        const int32_t user = slot + 1 < userSlots ? static_cast<int32_t>(slot) : -1;
        heads.push_back(HeadOf(UserText(users, user), user));
    }
    SortHeads(heads, users);
    // "<A>_" beginning "<B>_" lets B's entries fall among A's: then only whole texts will do.
    // Any such pair shows in neighbours, as every text between the two begins with "<A>_" too.
    for (size_t i = 0; i + 1 < heads.size(); ++i) {
        const UserHead& x = heads[i];
        const UserHead& y = heads[i + 1];
        if (x.length >= y.length) continue;
        if (x.length < 16) {
            // "<A>_" lies whole in the head: B begins with it when the heads share those bytes.
            const unsigned shared = x.length + 1;  // 1 to 16 bytes
            const uint64_t highMask = shared >= 8 ? ~0ull : ~0ull << (64 - 8 * shared);
            const uint64_t lowMask = shared <= 8 ? 0 : shared >= 16 ? ~0ull : ~0ull << (64 - 8 * (shared - 8));
            if (((x.high ^ y.high) & highMask) != 0 || ((x.low ^ y.low) & lowMask) != 0) continue;
        }
        const std::string_view a = UserText(users, x.user), b = UserText(users, y.user);
        if (b.compare(0, a.size(), a) == 0 && b[a.size()] == '_') {
            OrderByWholeTexts(users);
            return order_;
        }
    }
    for (size_t i = 0; i < heads.size(); ++i) rank[slotOf(heads[i].user)] = static_cast<int32_t>(i);

    // Entries grouped by their user's rank, each group in the order first met.
    std::vector<uint32_t> start(heads.size() + 1, 0);
    for (const ClientVersionEntry& e : entries_) ++start[static_cast<size_t>(rank[slotOf(e.user)]) + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    order_.resize(entries_.size());
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (size_t i = 0; i < entries_.size(); ++i) {
            order_[next[static_cast<size_t>(rank[slotOf(entries_[i].user)])]++] = static_cast<uint32_t>(i);
        }
    }
    // Within a user, by the text of version and file.
    std::vector<Tail> tails;
    for (size_t g = 0; g + 1 < start.size(); ++g) {
        const uint32_t from = start[g], to = start[g + 1];
        if (to - from < 2) continue;
        tails.resize(to - from);
        for (uint32_t k = from; k < to; ++k) {
            Tail& t = tails[k - from];
            const ClientVersionEntry& e = entries_[order_[k]];
            t.length = static_cast<uint8_t>(WriteTail(t.text, e.version, e.file));
            t.entry = order_[k];
        }
        std::sort(tails.begin(), tails.end(), [](const Tail& a, const Tail& b) { return a.view() < b.view(); });
        for (uint32_t k = from; k < to; ++k) order_[k] = tails[k - from].entry;
    }
    return order_;
}

void CClientVersionStore::OrderByWholeTexts(const CKeyedTable& users) const {
    std::string texts;
    std::vector<size_t> starts;
    starts.reserve(entries_.size() + 1);
    for (const ClientVersionEntry& e : entries_) {
        starts.push_back(texts.size());
        texts += KeyText(UserText(users, e.user), e.version, e.file);
    }
    starts.push_back(texts.size());
    auto textOf = [&](uint32_t i) { return std::string_view(texts).substr(starts[i], starts[i + 1] - starts[i]); };
    order_.resize(entries_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<uint32_t>(i);
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return textOf(a) < textOf(b); });
}
