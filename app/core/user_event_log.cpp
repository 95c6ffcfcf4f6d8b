// The run's user events, packed per file and action in reading order, sorted for look-ups on demand.
#include "core/user_event_log.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// Bucket::Add copies a whole 32-bit value with memcpy but moves on by only the bytes it needs, and
// the readers load four bytes and mask off the rest. Both work only where the low byte comes first
// in memory.
static_assert(std::endian::native == std::endian::little, "events are packed as little-endian bytes");

// A bucket's blocks grow with it, an eighth of its bytes each, so a run of many files and actions
// wastes little in each bucket's last block, and a long one does not make many blocks.
constexpr size_t kFirstBlockBytes = 64;
// A block reaches this size once the closed blocks hold 512 KiB (an eighth of that is 64 KiB).
constexpr size_t kLargestBlockBytes = 64 * 1024;
// The sorts' working arrays are kept for the next file up to this size.
constexpr size_t kKeptScratchBytes = size_t{2} << 20;
// Actions below this number find their bucket by index, not through the file's map.
constexpr int32_t kCachedActions = 1024;

// Indexed by a 3-bit length from the head, hence eight entries, so no head can index past the end.
// Add writes lengths 0 to 4 only.
constexpr uint32_t kLowBytes[8] = {0, 0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

// Undoes ZigZag, which folds the sign into the lowest bit so that small steps either way stay
// short: 0, 1, 2, 3 come back as 0, -1, 1, -2, in unsigned arithmetic that wraps.
uint32_t UnZigZag(uint32_t z) { return (z >> 1) ^ (0u - (z & 1u)); }

// Packed values start at any byte address, so they are loaded by memcpy rather than through a cast
// pointer. Four bytes are read even for a shorter value, which is why Add keeps kRoomNeeded bytes
// free before it packs an event.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Makes a scratch array n long; what it held is not kept, so growing copies nothing.
template <typename T>
void Fit(std::vector<T>& v, size_t n) {
    // Emptied first, so the reallocation in resize has no elements to move. Where the capacity
    // suffices, old values stay in place, and the caller must write all n elements before reading
    // them.
    if (v.capacity() < n) v.clear();
    v.resize(n);
}

// Five 3-bit lengths from the lowest bit up: user, address, unit, offset step, flags. The top bit
// stays 0.
uint32_t Head(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

// The user of the packed event at p, and the event's length.
int32_t PackedUser(const uint8_t* p, size_t* length) {
    // User 300, no address, unit 4, an offset step of 3 and no flags are stored as 300, 0, 5, 6,
    // 0, taking 2, 0, 1, 1 and 0 bytes. The head is 2 + (1 << 6) + (1 << 9) = 578 and the event 6
    // bytes long.
    const uint32_t h = Head(p);
    *length = 2 + (h & 7) + (h >> 3 & 7) + (h >> 6 & 7) + (h >> 9 & 7) + (h >> 12 & 7);
    // The user is packed first, so it is read without decoding the rest. That keeps the counting
    // pass of CountingSort cheap.
    return static_cast<int32_t>(Load32(p + 2) & kLowBytes[h & 7]);
}

// Unpacks the event at p; `previousOffset` is the line offset of the bucket's event before it.
const uint8_t* Unpack(const uint8_t* p, int32_t& previousOffset, int32_t* user, UserEvent* event) {
    // The values must be taken in the order Add packed them, as each starts where the one before
    // ends.
    const uint32_t h = Head(p);
    p += 2;
    auto take = [&p](uint32_t n) {
        // A length of 0 still loads four bytes, but the mask makes the value 0 and p stays where
        // it is.
        const uint32_t v = Load32(p) & kLowBytes[n];
        p += n;
        return v;
    };
    *user = static_cast<int32_t>(take(h & 7));
    // Indexes are stored plus one, so a stored 0 wraps in unsigned arithmetic to 0xFFFFFFFF, which
    // is -1.
    event->ipIndex = static_cast<int32_t>(take(h >> 3 & 7) - 1u);
    event->ouIndex = static_cast<int32_t>(take(h >> 6 & 7) - 1u);
    // Offsets are stored as steps, so an event can be decoded only after all those before it in
    // its bucket. Readers start at 0, as a new Bucket does, and carry the value across block
    // boundaries.
    previousOffset = static_cast<int32_t>(static_cast<uint32_t>(previousOffset) + UnZigZag(take(h >> 9 & 7)));
    event->lineOffset = previousOffset;
    event->flags = static_cast<int32_t>(take(h >> 12 & 7));
    return p;
}

}  // namespace

// Also makes a bucket's first block: with cursor and end both null, Add finds no room and comes
// here.
void CUserEventLog::Bucket::NewBlock() {
    if (!blocks.empty()) {
        // While a block is the last, its fill is known only from the cursor; it must be stored
        // before the cursor moves to the new block.
        blocks.back().used = static_cast<uint32_t>(cursor - blocks.back().data.get());
        bytes += blocks.back().used;
    }
    // Closed blocks of 4096 bytes in all give a next block of 512; below 512 bytes the minimum of
    // 64 applies, which is still more than the room one event needs.
    const size_t size = std::clamp(bytes / 8, kFirstBlockBytes, kLargestBlockBytes);
    blocks.push_back(Block{std::make_unique_for_overwrite<uint8_t[]>(size), static_cast<uint32_t>(size), 0});
    cursor = blocks.back().data.get();
    end = cursor + size;
}

// A deep copy, as the cursor and end must point into this bucket's own blocks, never into the
// other's.
CUserEventLog::Bucket& CUserEventLog::Bucket::operator=(const Bucket& other) {
    if (this == &other) return *this;
    blocks.clear();
    blocks.reserve(other.blocks.size());
    for (size_t i = 0; i < other.blocks.size(); ++i) {
        const Block& b = other.blocks[i];
        // The last block's `used` field is out of date, so its fill comes from Used. The copy
        // stores the true fill in every block, and the cursor below is set from it.
        const size_t used = other.Used(i);
        // Allocated at full size, not at the used size, so that appending to the copy goes on in
        // the same block.
        Block copy{std::make_unique_for_overwrite<uint8_t[]>(b.size), b.size, static_cast<uint32_t>(used)};
        std::memcpy(copy.data.get(), b.data.get(), used);
        blocks.push_back(std::move(copy));
    }
    cursor = blocks.empty() ? nullptr : blocks.back().data.get() + blocks.back().used;
    end = blocks.empty() ? nullptr : blocks.back().data.get() + blocks.back().size;
    count = other.count;
    bytes = other.bytes;
    previousOffset = other.previousOffset;
    minUser = other.minUser;
    maxUser = other.maxUser;
    return *this;
}

CUserEventLog::Bucket& CUserEventLog::FileLog::BucketOf(int32_t action) {
    // These go through the map each time. Append turns a negative action into a large unsigned
    // index, so it misses the cache and arrives here too.
    if (action < 0 || action >= kCachedActions) return appended[action];
    std::vector<Bucket*>& byAction = cache.byAction;
    const size_t a = static_cast<size_t>(action);
    if (a >= byAction.size()) byAction.resize(a + 1, nullptr);
    // The pointer stays good while other actions come and go, as map nodes do not move, but not
    // once this bucket is erased: SortAction calls Uncache for that.
    if (!byAction[a]) byAction[a] = &appended[action];
    return *byAction[a];
}

size_t CUserEventLog::SortScratch::Bytes() const {
    // Capacities, not sizes: resizing to a smaller file keeps the memory, and the memory is what
    // the limit is about.
    return counts.capacity() * sizeof(uint32_t) + (from.capacity() + to.capacity()) * sizeof(KeyedEvent) +
           keys.capacity() * sizeof(uint32_t);
}

void CUserEventLog::SortScratch::Release() {
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<uint32_t>().swap(counts);
    std::vector<KeyedEvent>().swap(from);
    std::vector<KeyedEvent>().swap(to);
    std::vector<uint32_t>().swap(keys);
}

template <typename Visit>
void CUserEventLog::Unpacked(Bucket& bucket, Visit visit) {
    // Carried over all blocks, as the first step of a block counts from the last event of the
    // block before.
    int32_t previousOffset = 0;
    for (size_t i = 0; i < bucket.blocks.size(); ++i) {
        Block& block = bucket.blocks[i];
        for (const uint8_t *p = block.data.get(), *end = p + bucket.Used(i); p < end;) {
            int32_t user;
            UserEvent event;
            p = Unpack(p, previousOffset, &user, &event);
            visit(user, event);
        }
        // Freed as soon as it is read, so the packed events shrink while the visitor fills the
        // sorted ones. The last block goes with the vector below.
        if (i + 1 < bucket.blocks.size()) block.data.reset();
    }
    // The count and user bounds stay, but the bucket must not be appended to again: its
    // previousOffset is not reset, whereas a reader would start from 0.
    std::vector<Block>().swap(bucket.blocks);
    bucket.cursor = bucket.end = nullptr;
}

void CUserEventLog::FileLog::Uncache(int32_t action) {
    // An action beyond the cache, or a negative one, was never cached and needs nothing.
    if (action >= 0 && static_cast<size_t>(action) < cache.byAction.size()) cache.byAction[static_cast<size_t>(action)] = nullptr;
}

// Keeps a reference, so the bucket must outlive the reader and not change meanwhile.
CUserEventLog::BucketReader::BucketReader(const Bucket& bucket)
    : bucket_(bucket), at_(bucket.blocks.empty() ? nullptr : bucket.blocks[0].data.get()) {}

size_t CUserEventLog::BucketReader::Next(UserEvent* out, int32_t* users, size_t room) {
    size_t n = 0;
    // Goes on into the next block when one ends, so a batch is short only at the end of the
    // bucket. Position and previous offset are kept between calls.
    while (n < room && block_ < bucket_.blocks.size()) {
        const uint8_t* const end = bucket_.blocks[block_].data.get() + bucket_.Used(block_);
        for (int32_t user; n < room && at_ < end; ++n) {
            at_ = Unpack(at_, previousOffset_, &user, &out[n]);
            if (users) users[n] = user;
        }
        if (at_ >= end && ++block_ < bucket_.blocks.size()) at_ = bucket_.blocks[block_].data.get();
    }
    return n;
}

// Reads the packed events twice: once for the users alone, to size the runs, and once to put each
// event in its place. Users 5, 7, 5 give counts 2, 0, 1, runs 5 at 0 (two events) and 7 at 2
// (one), and the events land at 0, 2 and 1.
void CUserEventLog::CountingSort(Bucket& bucket, ActionRuns& out, SortScratch& scratch) {
    const uint32_t low = static_cast<uint32_t>(bucket.minUser);
    // Subtracted unsigned, so negative users work and the span cannot overflow: users -1 to 2 give
    // 3 + 1 = 4.
    const size_t range = size_t{static_cast<uint32_t>(bucket.maxUser) - low} + 1;
    std::vector<uint32_t>& count = scratch.counts;
    count.assign(range, 0);
    // Without branches: whether a user is new is a coin toss the processor cannot guess.
    size_t users = 0;
    for (size_t i = 0; i < bucket.blocks.size(); ++i) {
        size_t length = 0;
        for (const uint8_t *p = bucket.blocks[i].data.get(), *end = p + bucket.Used(i); p < end; p += length) {
            // Adds one only when the user's count was still 0, which makes `users` the number of
            // distinct users.
            users += count[static_cast<uint32_t>(PackedUser(p, &length)) - low]++ == 0;
        }
    }
    // Each user's run, and the counts turned into each user's next place (a last slot takes the
    // write after the last run).
    out.runs.resize(users + 1);
    Run* run = out.runs.data();
    uint32_t at = 0;
    size_t r = 0;
    for (size_t k = 0; k < range; ++k) {
        const uint32_t n = count[k];
        // Written for absent users too; r then stays put and the next user overwrites the entry.
        run[r] = Run{static_cast<int32_t>(low + static_cast<uint32_t>(k)), at, n};
        count[k] = at;
        at += n;
        r += n != 0;
    }
    out.runs.pop_back();
    out.events.resize(bucket.count);
    UserEvent* const events = out.events.data();
    // Each user's place moves up by one per event, and events come in reading order, so they stay
    // in that order within a run.
    Unpacked(bucket, [&](int32_t user, const UserEvent& event) { events[count[static_cast<uint32_t>(user) - low]++] = event; });
}

// Sorts by the user's distance from the lowest user, so its cost follows the number of events
// rather than the span of user numbers. The runs are then read off the sorted keys.
void CUserEventLog::RadixSort(Bucket& bucket, ActionRuns& out, SortScratch& scratch) {
    using KeyedEvent = SortScratch::KeyedEvent;
    const uint32_t low = static_cast<uint32_t>(bucket.minUser);
    // Unsigned distances from the lowest user sort in the same order as the signed user numbers.
    const uint32_t span = static_cast<uint32_t>(bucket.maxUser) - low;
    const size_t n = bucket.count;
    std::vector<KeyedEvent>& from = scratch.from;
    std::vector<uint32_t>& keys = scratch.keys;
    Fit(from, n);
    Fit(keys, n);
    size_t i = 0;
    // Fills all n entries, overwriting what an earlier sort left, and frees the packed blocks.
    Unpacked(bucket, [&](int32_t user, const UserEvent& event) { from[i++] = KeyedEvent{static_cast<uint32_t>(user) - low, event}; });
    out.events.resize(n);
    UserEvent* const events = out.events.data();
    if (n <= 32) {
        // A few events: an insertion sort, stable as it moves an event only past greater keys.
        for (size_t j = 1; j < n; ++j) {
            const KeyedEvent e = from[j];
            size_t k = j;
            for (; k > 0 && from[k - 1].key > e.key; --k) from[k] = from[k - 1];
            from[k] = e;
        }
        for (size_t j = 0; j < n; ++j) {
            events[j] = from[j].event;
            keys[j] = from[j].key;
        }
    } else {
        // Least significant digit first, up to 11 bits a pass so each pass's counts stay in the
        // first-level cache; each pass keeps the order before it, so each user's events stay in
        // reading order. The last pass writes the events to their places.
        std::vector<KeyedEvent>& to = scratch.to;
        Fit(to, n);
        // A span of 5,000,000 has 23 bits: 3 passes of 8 bits each. The span must not be 0, as
        // passes would be 0 and the next division fail; SortBucket sends only spans above 4096
        // here.
        const unsigned bits = static_cast<unsigned>(std::bit_width(span));
        const unsigned passes = (bits + 10) / 11;
        const unsigned width = (bits + passes - 1) / passes;
        const uint32_t mask = (1u << width) - 1;
        std::vector<uint32_t>& count = scratch.counts;
        // One table per pass, laid end to end. All are filled in a single walk, as how often a
        // digit occurs does not depend on the order of the events.
        count.assign(size_t{passes} << width, 0);
        for (const KeyedEvent& e : from) {
            for (unsigned pass = 0; pass < passes; ++pass) ++count[(size_t{pass} << width) + (e.key >> (pass * width) & mask)];
        }
        // Turns counts into first places: 2, 0, 1 becomes 0, 2, 2.
        for (unsigned pass = 0; pass < passes; ++pass) {
            uint32_t sum = 0;
            for (size_t d = size_t{pass} << width, end = d + (size_t{1} << width); d < end; ++d) {
                const uint32_t c = count[d];
                count[d] = sum;
                sum += c;
            }
        }
        for (unsigned pass = 0; pass + 1 < passes; ++pass) {
            uint32_t* const place = count.data() + (size_t{pass} << width);
            for (const KeyedEvent& e : from) to[place[e.key >> (pass * width) & mask]++] = e;
            // Exchanges the buffers without copying events, so `from` holds the newest order
            // whatever the number of passes.
            from.swap(to);
        }
        const unsigned last = passes - 1;
        uint32_t* const place = count.data() + (size_t{last} << width);
        for (const KeyedEvent& e : from) {
            const uint32_t j = place[e.key >> (last * width) & mask]++;
            events[j] = e.event;
            // A UserEvent does not carry its user, so the keys are kept beside the events for
            // making the runs.
            keys[j] = e.key;
        }
    }
    // The runs, from the sorted keys.
    size_t users = 1;
    for (size_t j = 1; j < n; ++j) users += keys[j] != keys[j - 1];
    out.runs.resize(users);
    Run* run = out.runs.data();
    // Needs at least one event. A bucket in the map has one, as Append adds to it right after
    // making it.
    run[0] = Run{static_cast<int32_t>(low + keys[0]), 0, 0};
    size_t r = 0;
    for (size_t j = 1; j < n; ++j) {
        const bool fresh = keys[j] != keys[j - 1];
        r += fresh;
        // A run's start is set at its first event and carried along after that. Keys 0, 0, 5 above
        // a lowest user of 10 give user 10 at 0 and user 15 at 2.
        const uint32_t start = fresh ? static_cast<uint32_t>(j) : run[r].start;
        run[r] = Run{static_cast<int32_t>(low + keys[j]), start, 0};
    }
    // A run ends where the next begins, and the last one at n.
    for (r = 0; r + 1 < users; ++r) run[r].count = run[r + 1].start - run[r].start;
    run[users - 1].count = static_cast<uint32_t>(n) - run[users - 1].start;
}

namespace {
uint64_t gBucketSorts = 0;
}  // namespace

uint64_t CUserEventLog::BucketSorts() { return gBucketSorts; }

void CUserEventLog::SortBucket(Bucket& bucket, ActionRuns& out, SortScratch& scratch) {
    ++gBucketSorts;
    // By counting when the span of the bucket's user numbers is within some eight times its
    // events (a count per number), else by radix.
    const uint64_t range = uint64_t{static_cast<uint32_t>(bucket.maxUser) - static_cast<uint32_t>(bucket.minUser)} + 1;
    // 100 events may span 4896 user numbers before radix takes over. The range is held in 64 bits
    // because a full span of 2^32 does not fit in 32.
    if (range <= 8 * uint64_t{bucket.count} + 4096) {
        CountingSort(bucket, out, scratch);
    } else {
        RadixSort(bucket, out, scratch);
    }
}

// Moves one action from the appended part to the sorted part and keeps both totals in step. With
// nothing appended it returns at once, so repeated look-ups cost no sort.
void CUserEventLog::SortAction(FileLog& log, int32_t action, SortScratch& scratch) {
    const auto it = log.appended.find(action);
    if (it == log.appended.end()) return;
    // Either the action's sorted entry or the spot to insert it. It stays valid until the insert
    // below, as nothing changes log.actions in between.
    const auto place = std::lower_bound(log.actions.begin(), log.actions.end(), action,
                                        [](const ActionRuns& a, int32_t key) { return a.action < key; });
    const bool sortedBefore = place != log.actions.end() && place->action == action;
    log.appendedCount -= it->second.count;
    ActionRuns out;
    out.action = action;
    if (sortedBefore) {
        // Events appended after the action's last sort: its sorted events were read first, so they
        // go back into a bucket ahead of the appended ones and the whole is sorted again.
        Bucket merged;
        for (const Run& run : place->runs) {
            // Goes in by user, not in the original reading order. That is enough, as each user's
            // own events are in order and both sorts keep it.
            for (uint32_t i = 0; i < run.count; ++i) merged.Add(run.user, place->events[run.start + i]);
        }
        Unpacked(it->second, [&merged](int32_t user, const UserEvent& event) { merged.Add(user, event); });
        // The old sorted events leave the total here, as the merged result is added in full below.
        log.sortedCount -= place->events.size();
        SortBucket(merged, out, scratch);
    } else {
        SortBucket(it->second, out, scratch);
    }
    log.sortedCount += out.events.size();
    if (sortedBefore) {
        *place = std::move(out);
    } else {
        // Inserted at the lower bound, which keeps the actions ascending for the binary search in
        // RunsOf.
        log.actions.insert(place, std::move(out));
    }
    // Must come with the erase below: a pointer left in the cache would have the next Append write
    // to a freed bucket.
    log.Uncache(action);
    log.appended.erase(it);
}

void CUserEventLog::SortIn(FileLog& log, SortScratch& scratch) {
    // Bucket by bucket in action order, each freed as its events are placed, so the file never
    // holds both.
    log.actions.reserve(log.actions.size() + log.appended.size());
    while (!log.appended.empty()) SortAction(log, log.appended.begin()->first, scratch);
    if (scratch.Bytes() > kKeptScratchBytes) scratch.Release();
}

// Looks the file up without sorting, for callers that can read the appended buckets as they are.
const CUserEventLog::FileLog* CUserEventLog::Find(int32_t file) const {
    auto it = files_.find(file);
    return it == files_.end() ? nullptr : &it->second;
}

// Const, yet it changes files_ and scratch_, which are mutable: look-ups from several threads must
// be serialised like appends.
const CUserEventLog::FileLog* CUserEventLog::Sorted(int32_t file) const {
    auto it = files_.find(file);
    if (it == files_.end()) return nullptr;
    SortIn(it->second, scratch_);
    return &it->second;
}

const CUserEventLog::FileLog* CUserEventLog::Sorted(int32_t file, int32_t action) const {
    auto it = files_.find(file);
    if (it == files_.end()) return nullptr;
    // An action the file does not have is left alone. The log is still returned, and RunsOf then
    // answers null.
    SortAction(it->second, action, scratch_);
    if (scratch_.Bytes() > kKeptScratchBytes) scratch_.Release();
    return &it->second;
}

// Finds only sorted events; appended ones are missed unless SortAction ran first. The pointer is
// into log.actions, so sorting in another action may invalidate it.
const CUserEventLog::ActionRuns* CUserEventLog::RunsOf(const FileLog& log, int32_t action) {
    const auto it = std::lower_bound(log.actions.begin(), log.actions.end(), action,
                                     [](const ActionRuns& a, int32_t key) { return a.action < key; });
    return it != log.actions.end() && it->action == action ? &*it : nullptr;
}

// Relies on the runs being in ascending user order, as both sorts make them.
const CUserEventLog::Run* CUserEventLog::RunOf(const ActionRuns& runs, int32_t user) {
    const auto it = std::lower_bound(runs.runs.begin(), runs.runs.end(), user,
                                     [](const Run& r, int32_t key) { return r.user < key; });
    return it != runs.runs.end() && it->user == user ? &*it : nullptr;
}

std::vector<UserEvent> CUserEventLog::Events(int32_t file, int32_t action, int32_t user) const {
    std::vector<UserEvent> out;
    const FileLog* log = Sorted(file, action);
    if (!log) return out;
    const ActionRuns* runs = RunsOf(*log, action);
    if (const Run* run = runs ? RunOf(*runs, user) : nullptr) {
        // Copied out, so the result stays valid when the log changes later.
        out.assign(runs->events.begin() + run->start, runs->events.begin() + run->start + run->count);
    }
    return out;
}

size_t CUserEventLog::Count(int32_t file, int32_t action, int32_t user) const {
    const FileLog* log = Sorted(file, action);
    if (!log) return 0;
    const ActionRuns* runs = RunsOf(*log, action);
    const Run* run = runs ? RunOf(*runs, user) : nullptr;
    return run ? run->count : 0;
}

std::vector<int32_t> CUserEventLog::Files() const {
    std::vector<int32_t> out;
    for (const auto& entry : files_) {
        if (entry.second.sortedCount != 0 || entry.second.appendedCount != 0) out.push_back(entry.first);
    }
    return out;
}

std::vector<int32_t> CUserEventLog::Actions(int32_t file) const {
    // The sorted actions and those with appended events, both ascending, merged; nothing is sorted.
    std::vector<int32_t> out;
    // Find rather than Sorted, so that listing the actions sorts none of them.
    const FileLog* log = Find(file);
    if (!log) return out;
    auto sorted = log->actions.begin();
    for (const auto& entry : log->appended) {
        for (; sorted != log->actions.end() && sorted->action < entry.first; ++sorted) out.push_back(sorted->action);
        // An action in both parts is listed once: sorted 1, 3, 5 with appended 3, 4 gives 1, 3, 4,
        // 5.
        if (sorted != log->actions.end() && sorted->action == entry.first) ++sorted;
        out.push_back(entry.first);
    }
    for (; sorted != log->actions.end(); ++sorted) out.push_back(sorted->action);
    return out;
}

std::vector<int32_t> CUserEventLog::Users(int32_t file, int32_t action) const {
    std::vector<int32_t> out;
    const FileLog* log = Sorted(file, action);
    if (!log) return out;
    if (const ActionRuns* runs = RunsOf(*log, action)) {
        out.reserve(runs->runs.size());
        for (const Run& r : runs->runs) out.push_back(r.user);
    }
    return out;
}

CUserEventLog::ActionSpan CUserEventLog::SpanOf(int32_t file, int32_t action) const {
    ActionSpan span;
    const FileLog* log = Find(file);
    if (!log) return span;
    // Start values that any real user replaces, so either part may be missing. They are copied to
    // the span only when there are events, leaving 0 and -1 otherwise.
    int32_t low = INT32_MAX, high = INT32_MIN;
    if (const ActionRuns* runs = RunsOf(*log, action); runs && !runs->runs.empty()) {
        span.events += runs->events.size();
        // Runs ascend by user, so the first and last give the bounds without a walk.
        low = runs->runs.front().user;
        high = runs->runs.back().user;
    }
    if (const auto it = log->appended.find(action); it != log->appended.end()) {
        span.events += it->second.count;
        low = std::min(low, it->second.minUser);
        high = std::max(high, it->second.maxUser);
    }
    if (span.events != 0) {
        span.lowUser = low;
        span.highUser = high;
    }
    return span;
}

size_t CUserEventLog::Size() const {
    size_t n = 0;
    // An event is counted in just one of the two totals, as SortAction moves it from one to the
    // other, so the size is the same before and after a sort.
    for (const auto& entry : files_) n += entry.second.sortedCount + entry.second.appendedCount;
    return n;
}

size_t CUserEventLog::Size(int32_t file) const {
    auto it = files_.find(file);
    return it == files_.end() ? 0 : it->second.sortedCount + it->second.appendedCount;
}
