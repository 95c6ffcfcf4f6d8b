// The run's user events, packed per file and action in reading order, sorted for look-ups on demand.
#include "core/user_event_log.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

static_assert(std::endian::native == std::endian::little, "events are packed as little-endian bytes");

// A packed event takes at most 22 bytes (a 2-byte head and five 4-byte values), and reading one
// loads 4 bytes at each value's start, up to 4 bytes past the event's end.
constexpr uint32_t kMaxPackedBytes = 22;
constexpr uint32_t kRoomNeeded = kMaxPackedBytes + 4;
// A bucket's blocks grow with it, an eighth of its bytes each, so a run of many files and actions
// wastes little in each bucket's last block, and a long one does not make many blocks.
constexpr size_t kFirstBlockBytes = 64;
constexpr size_t kLargestBlockBytes = 64 * 1024;
// Actions below this number find their bucket by index, not through the file's map.
constexpr int32_t kCachedActions = 1024;

constexpr uint32_t kLowBytes[8] = {0, 0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

uint32_t BytesOf(uint32_t v) { return (32u - static_cast<uint32_t>(std::countl_zero(v)) + 7u) >> 3; }

uint32_t ZigZag(uint32_t step) { return (step << 1) ^ (0u - (step >> 31)); }
uint32_t UnZigZag(uint32_t z) { return (z >> 1) ^ (0u - (z & 1u)); }

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t Head(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

// The user of the packed event at p, and the event's length.
int32_t PackedUser(const uint8_t* p, size_t* length) {
    const uint32_t h = Head(p);
    *length = 2 + (h & 7) + (h >> 3 & 7) + (h >> 6 & 7) + (h >> 9 & 7) + (h >> 12 & 7);
    return static_cast<int32_t>(Load32(p + 2) & kLowBytes[h & 7]);
}

// Unpacks the event at p; `previousOffset` is the line offset of the bucket's event before it.
const uint8_t* Unpack(const uint8_t* p, int32_t& previousOffset, int32_t* user, UserEvent* event) {
    const uint32_t h = Head(p);
    p += 2;
    auto take = [&p](uint32_t n) {
        const uint32_t v = Load32(p) & kLowBytes[n];
        p += n;
        return v;
    };
    *user = static_cast<int32_t>(take(h & 7));
    event->ipIndex = static_cast<int32_t>(take(h >> 3 & 7) - 1u);
    event->ouIndex = static_cast<int32_t>(take(h >> 6 & 7) - 1u);
    previousOffset = static_cast<int32_t>(static_cast<uint32_t>(previousOffset) + UnZigZag(take(h >> 9 & 7)));
    event->lineOffset = previousOffset;
    event->flags = static_cast<int32_t>(take(h >> 12 & 7));
    return p;
}

// A zeroed array of counts, one per user number, from calloc so that pages no user touches are
// never written.
struct UserSlots {
    uint32_t* at = nullptr;
    explicit UserSlots(size_t n) : at(static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)))) {}
    ~UserSlots() { std::free(at); }
    UserSlots(const UserSlots&) = delete;
    UserSlots& operator=(const UserSlots&) = delete;
};

}  // namespace

uint8_t* CUserEventLog::Bucket::Room() {
    if (blocks.empty() || blocks.back().size - blocks.back().used < kRoomNeeded) {
        const size_t size = std::clamp(bytes / 8, kFirstBlockBytes, kLargestBlockBytes);
        blocks.push_back(Block{std::make_unique<uint8_t[]>(size), static_cast<uint32_t>(size), 0});
    }
    return blocks.back().data.get() + blocks.back().used;
}

void CUserEventLog::Bucket::Add(int32_t user, const UserEvent& event) {
    uint8_t* const start = Room();
    const uint32_t values[5] = {
        static_cast<uint32_t>(user),
        static_cast<uint32_t>(event.ipIndex) + 1u,
        static_cast<uint32_t>(event.ouIndex) + 1u,
        ZigZag(static_cast<uint32_t>(event.lineOffset) - static_cast<uint32_t>(previousOffset)),
        static_cast<uint32_t>(event.flags),
    };
    uint32_t head = 0;
    uint8_t* p = start + 2;
    for (unsigned i = 0; i < 5; ++i) {
        const uint32_t n = BytesOf(values[i]);
        head |= n << (3 * i);
        std::memcpy(p, &values[i], 4);
        p += n;
    }
    start[0] = static_cast<uint8_t>(head);
    start[1] = static_cast<uint8_t>(head >> 8);
    const uint32_t length = static_cast<uint32_t>(p - start);
    blocks.back().used += length;
    bytes += length;
    ++count;
    previousOffset = event.lineOffset;
    minUser = std::min(minUser, user);
    maxUser = std::max(maxUser, user);
}

CUserEventLog::Bucket& CUserEventLog::Bucket::operator=(const Bucket& other) {
    if (this == &other) return *this;
    blocks.clear();
    blocks.reserve(other.blocks.size());
    for (const Block& b : other.blocks) {
        Block copy{std::make_unique<uint8_t[]>(b.size), b.size, b.used};
        if (b.data) std::memcpy(copy.data.get(), b.data.get(), b.used);
        blocks.push_back(std::move(copy));
    }
    count = other.count;
    bytes = other.bytes;
    previousOffset = other.previousOffset;
    minUser = other.minUser;
    maxUser = other.maxUser;
    return *this;
}

CUserEventLog::Bucket& CUserEventLog::FileLog::BucketOf(int32_t action) {
    if (action < 0 || action >= kCachedActions) return appended[action];
    std::vector<Bucket*>& byAction = cache.byAction;
    const size_t a = static_cast<size_t>(action);
    if (a >= byAction.size()) byAction.resize(a + 1, nullptr);
    if (!byAction[a]) byAction[a] = &appended[action];
    return *byAction[a];
}

void CUserEventLog::Append(int32_t file, int32_t action, int32_t user, const UserEvent& event) {
    if (!appending_.log || appending_.file != file) {
        appending_.log = &files_[file];
        appending_.file = file;
    }
    FileLog& log = *appending_.log;
    log.BucketOf(action).Add(user, event);
    ++log.appendedCount;
}

void CUserEventLog::Unsort(FileLog& log) {
    std::map<int32_t, Bucket> appended;
    appended.swap(log.appended);
    log.cache = {};
    // The sorted part was read first, so its events go ahead of the appended ones of their user.
    for (const List& list : log.lists) {
        Bucket& bucket = log.BucketOf(list.action);
        for (uint32_t i = 0; i < list.count; ++i) bucket.Add(list.user, log.events[list.start + i]);
    }
    log.appendedCount += log.events.size();
    std::vector<UserEvent>().swap(log.events);
    std::vector<List>().swap(log.lists);
    for (auto& [action, from] : appended) {
        Bucket& bucket = log.BucketOf(action);
        int32_t previousOffset = 0;
        for (Block& block : from.blocks) {
            for (const uint8_t *p = block.data.get(), *end = p + block.used; p < end;) {
                int32_t user;
                UserEvent event;
                p = Unpack(p, previousOffset, &user, &event);
                bucket.Add(user, event);
            }
            block.data.reset();
        }
    }
}

void CUserEventLog::SortIn(FileLog& log) {
    if (log.appendedCount == 0) return;
    if (!log.events.empty()) Unsort(log);
    const size_t n = log.appendedCount;
    int32_t maxUser = -1;
    bool negative = false;
    for (const auto& entry : log.appended) {
        negative |= entry.second.minUser < 0;
        maxUser = std::max(maxUser, entry.second.maxUser);
    }
    // A counting sort by user within each action needs a count per user number: when the numbers
    // are far more than the events (or negative, which no reader appends), a comparison sort.
    std::unique_ptr<UserSlots> slots;
    if (!negative && static_cast<size_t>(maxUser) < 4 * n + (size_t{1} << 20)) {
        slots = std::make_unique<UserSlots>(static_cast<size_t>(maxUser) + 1);
        if (!slots->at) slots.reset();
    }
    std::vector<UserEvent> events(n);
    std::vector<List> lists;
    uint32_t at = 0;
    // Bucket by bucket, in action order; each bucket's blocks are freed as their events are placed.
    for (auto it = log.appended.begin(); it != log.appended.end(); it = log.appended.erase(it)) {
        const int32_t action = it->first;
        Bucket& bucket = it->second;
        const size_t first = lists.size();
        if (slots) {
            uint32_t* const slot = slots->at;
            // Count each user's events; a user's first makes the user's run.
            for (const Block& block : bucket.blocks) {
                size_t length = 0;
                for (const uint8_t *p = block.data.get(), *end = p + block.used; p < end; p += length) {
                    const int32_t user = PackedUser(p, &length);
                    if (slot[user]++ == 0) lists.push_back(List{action, user, 0, 0});
                }
            }
            // The runs by user: read off the counts when the users are dense, else sorted.
            const size_t runs = lists.size() - first;
            const size_t range = static_cast<size_t>(bucket.maxUser) - static_cast<size_t>(bucket.minUser) + 1;
            if (range <= 8 * runs + 64) {
                size_t r = first;
                for (size_t user = static_cast<size_t>(bucket.minUser); r < lists.size(); ++user) {
                    if (slot[user] != 0) lists[r++].user = static_cast<int32_t>(user);
                }
            } else {
                std::sort(lists.begin() + static_cast<std::ptrdiff_t>(first), lists.end(),
                          [](const List& a, const List& b) { return a.user < b.user; });
            }
            for (size_t r = first; r < lists.size(); ++r) {
                List& list = lists[r];
                list.count = slot[list.user];
                list.start = at;
                slot[list.user] = at;
                at += list.count;
            }
            // Place each event at its user's next slot; reading order stays within each user.
            int32_t previousOffset = 0;
            for (Block& block : bucket.blocks) {
                for (const uint8_t *p = block.data.get(), *end = p + block.used; p < end;) {
                    int32_t user;
                    UserEvent event;
                    p = Unpack(p, previousOffset, &user, &event);
                    events[slot[user]++] = event;
                }
                block.data.reset();
            }
            for (size_t r = first; r < lists.size(); ++r) slot[lists[r].user] = 0;
        } else {
            std::vector<std::pair<int32_t, UserEvent>> entries;
            entries.reserve(bucket.count);
            int32_t previousOffset = 0;
            for (Block& block : bucket.blocks) {
                for (const uint8_t *p = block.data.get(), *end = p + block.used; p < end;) {
                    int32_t user;
                    UserEvent event;
                    p = Unpack(p, previousOffset, &user, &event);
                    entries.emplace_back(user, event);
                }
                block.data.reset();
            }
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [user, event] : entries) {
                if (lists.size() == first || lists.back().user != user) lists.push_back(List{action, user, at, 0});
                ++lists.back().count;
                events[at++] = event;
            }
        }
    }
    log.appendedCount = 0;
    log.cache = {};
    lists.shrink_to_fit();
    log.events.swap(events);
    log.lists.swap(lists);
}

const CUserEventLog::FileLog* CUserEventLog::Sorted(int32_t file) const {
    auto it = files_.find(file);
    if (it == files_.end()) return nullptr;
    SortIn(it->second);
    return &it->second;
}

std::pair<size_t, size_t> CUserEventLog::Runs(const FileLog& log, int32_t action, const int32_t* user) {
    auto less = [](const List& l, std::pair<int32_t, int32_t> key) {
        return l.action != key.first ? l.action < key.first : l.user < key.second;
    };
    const auto& lists = log.lists;
    const size_t first = static_cast<size_t>(
        std::lower_bound(lists.begin(), lists.end(), std::make_pair(action, user ? *user : INT32_MIN), less) -
        lists.begin());
    size_t last = first;
    while (last < lists.size() && lists[last].action == action && (!user || lists[last].user == *user)) ++last;
    return {first, last};
}

std::vector<UserEvent> CUserEventLog::Events(int32_t file, int32_t action, int32_t user) const {
    std::vector<UserEvent> out;
    const FileLog* log = Sorted(file);
    if (!log) return out;
    const auto [first, last] = Runs(*log, action, &user);
    if (first == last) return out;
    const List& list = log->lists[first];
    out.assign(log->events.begin() + list.start, log->events.begin() + list.start + list.count);
    return out;
}

size_t CUserEventLog::Count(int32_t file, int32_t action, int32_t user) const {
    const FileLog* log = Sorted(file);
    if (!log) return 0;
    const auto [first, last] = Runs(*log, action, &user);
    return first == last ? 0 : log->lists[first].count;
}

std::vector<int32_t> CUserEventLog::Files() const {
    std::vector<int32_t> out;
    for (const auto& entry : files_) {
        if (!entry.second.events.empty() || entry.second.appendedCount != 0) out.push_back(entry.first);
    }
    return out;
}

std::vector<int32_t> CUserEventLog::Actions(int32_t file) const {
    std::vector<int32_t> out;
    if (const FileLog* log = Sorted(file)) {
        for (const List& l : log->lists) {
            if (out.empty() || out.back() != l.action) out.push_back(l.action);
        }
    }
    return out;
}

std::vector<int32_t> CUserEventLog::Users(int32_t file, int32_t action) const {
    std::vector<int32_t> out;
    const FileLog* log = Sorted(file);
    if (!log) return out;
    const auto [first, last] = Runs(*log, action, nullptr);
    for (size_t i = first; i < last; ++i) out.push_back(log->lists[i].user);
    return out;
}

size_t CUserEventLog::Size() const {
    size_t n = 0;
    for (const auto& entry : files_) n += entry.second.events.size() + entry.second.appendedCount;
    return n;
}

size_t CUserEventLog::Size(int32_t file) const {
    auto it = files_.find(file);
    return it == files_.end() ? 0 : it->second.events.size() + it->second.appendedCount;
}
