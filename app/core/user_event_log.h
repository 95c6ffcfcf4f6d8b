// The user events of a run: one 16-byte event per counted record, kept per file and found by
// (file, action, user). Appending writes the record packed at the end of its (file, action) bucket,
// so a record costs no search and some ten bytes while the files are read; the first look-up of an
// action after appending sorts its bucket by user into an array of the action's events with a list
// of its users' runs, freeing the bucket, so that look-ups are binary searches over the actions and
// runs and a run is handed out in place. Only the actions looked up are sorted: a save asks for the
// logins alone, and a walk that needs no order reads the packed buckets as they are.
#pragma once
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The 16-byte record the statistics readers append for every counted record.
struct UserEvent {
    int32_t ipIndex;
    int32_t ouIndex;
    int32_t lineOffset;
    int32_t flags;
};
static_assert(sizeof(UserEvent) == 16);

class CUserEventLog {
public:
    // Inline (below): every counted record appends one, and the calls cost as much as the packing.
    void Append(int32_t file, int32_t action, int32_t user, const UserEvent& event);
    // The events of one user for one action in one file, in reading order.
    std::vector<UserEvent> Events(int32_t file, int32_t action, int32_t user) const;
    size_t Count(int32_t file, int32_t action, int32_t user) const;
    // Calls visit(action, user, events, count) for every list of a file, by action, then user. The
    // events stay valid until the log is next appended to or cleared.
    template <typename Visit>
    void ForEachList(int32_t file, Visit visit) const;
    // The same for the lists of one action of a file, by user; only that action is sorted.
    template <typename Visit>
    void ForEachListOf(int32_t file, int32_t action, Visit visit) const;
    // Calls visit(user, event) for every event of one action of a file, sorting nothing: each
    // user's events come in reading order, but the users' events are interleaved.
    template <typename Visit>
    void ForEachEventOf(int32_t file, int32_t action, Visit visit) const;
    // How many events one action of a file has and the lowest and highest of their users (0, 0, -1
    // when none).
    struct ActionSpan {
        size_t events = 0;
        int32_t lowUser = 0, highUser = -1;
    };
    ActionSpan SpanOf(int32_t file, int32_t action) const;
    // Calls visit(action, events, count) for batches of a file's events in no set order (neither
    // by user nor by reading order), sorting nothing: for walks that only gather what the events
    // hold. The events stay valid during the call only.
    template <typename Visit>
    void ForEachBatch(int32_t file, Visit visit) const;
    // Files with events, in index order; actions of a file; users of a file's action.
    std::vector<int32_t> Files() const;
    std::vector<int32_t> Actions(int32_t file) const;
    std::vector<int32_t> Users(int32_t file, int32_t action) const;
    size_t Size() const;
    size_t Size(int32_t file) const;
    // How many (file, action) buckets this process has sorted: walks that need no order sort none.
    static uint64_t BucketSorts();
    void Clear() {
        files_.clear();
        appending_ = {};
        scratch_.Release();
    }

private:
    // A chain of byte blocks holding one (file, action)'s appended events, packed: a 16-bit head
    // of five 3-bit byte counts, then the user, the address and unit indexes plus one (so -1 takes
    // no byte), the line offset's zigzagged step from the bucket's previous event, and the flags,
    // each in as many low bytes as its value needs. An event takes 2 to 22 bytes; the
    // readers' take some ten.
    // A packed event takes at most 22 bytes (a 2-byte head and five 4-byte values), and reading one
    // loads 4 bytes at each value's start, up to 4 bytes past the event's end.
    static constexpr uint32_t kMaxPackedBytes = 22;
    static constexpr uint32_t kRoomNeeded = kMaxPackedBytes + 4;
    // The bytes a value needs, 0 for 0. Counted on the value shifted up with its lowest bit set,
    // which is never 0: a count of leading zeros that has to allow for 0 is a test and a branch
    // on processors without the instruction for it, and whether a record has an address, a unit
    // or flags varies from record to record.
    static uint32_t BytesOf(uint32_t v) {
        const uint32_t width = 63u - static_cast<uint32_t>(__builtin_clzll((uint64_t{v} << 1) | 1u));
        return (width + 7u) >> 3;
    }
    static uint32_t ZigZag(uint32_t step) { return (step << 1) ^ (0u - (step >> 31)); }
    struct Block {
        std::unique_ptr<uint8_t[]> data;
        uint32_t size = 0;  // bytes of data
        uint32_t used = 0;  // but for the last block, whose end is `cursor`
    };
    struct Bucket {
        std::vector<Block> blocks;
        uint8_t* cursor = nullptr;  // the next event's place in the last block
        uint8_t* end = nullptr;     // the last block's end
        size_t count = 0;
        size_t bytes = 0;  // of the blocks before the last
        int32_t previousOffset = 0;
        int32_t minUser = INT32_MAX;
        int32_t maxUser = INT32_MIN;
        Bucket() = default;
        Bucket(const Bucket& other) { *this = other; }
        Bucket& operator=(const Bucket& other);
        Bucket(Bucket&&) = default;
        Bucket& operator=(Bucket&&) = default;
        void Add(int32_t user, const UserEvent& event);
        // Starts a block with room for an event, and for a reader's 4-byte loads past the last one.
        [[gnu::cold]] void NewBlock();
        size_t Used(size_t block) const {
            return block + 1 == blocks.size() ? static_cast<size_t>(cursor - blocks[block].data.get()) : blocks[block].used;
        }
    };
    // One user's run of an action's sorted events: events[start, start + count). An action of a
    // file has far fewer than 2^32 events.
    struct Run {
        int32_t user;
        uint32_t start;
        uint32_t count;
    };
    // An action's events by user, each user's in reading order, and the runs (made at their exact
    // sizes).
    struct ActionRuns {
        int32_t action = 0;
        std::vector<UserEvent> events;
        std::vector<Run> runs;
    };
    // The buckets of a file's first actions by number, pointing into its map (whose nodes never
    // move); a copy starts empty and finds them again.
    struct BucketCache {
        std::vector<Bucket*> byAction;
        BucketCache() = default;
        BucketCache(const BucketCache&) {}
        BucketCache& operator=(const BucketCache&) {
            byAction.clear();
            return *this;
        }
    };
    // A file's events: an action's are in its sorted part, or appended since it was last sorted,
    // or both (the sorted ones read first).
    struct FileLog {
        // Appended since the action's last sort, by action, each in reading order.
        std::map<int32_t, Bucket> appended;
        size_t appendedCount = 0;
        BucketCache cache;
        // The sorted part, by action.
        std::vector<ActionRuns> actions;
        size_t sortedCount = 0;
        Bucket& BucketOf(int32_t action);
        // Forgets the bucket of an action about to leave the map.
        void Uncache(int32_t action);
    };
    // Reads a bucket's packed events in reading order, a batch at a time, leaving it as it is.
    class BucketReader {
    public:
        explicit BucketReader(const Bucket& bucket);
        // Fills up to `room` events, and their users when `users` is not null; 0 at the end.
        size_t Next(UserEvent* out, int32_t* users, size_t room);

    private:
        const Bucket& bucket_;
        size_t block_ = 0;
        const uint8_t* at_ = nullptr;
        int32_t previousOffset_ = 0;
    };
    // Working arrays of the sorts, kept from file to file while they are small (so that each
    // file's sort does not fault in fresh pages for them); a copy of the log starts without them.
    struct SortScratch {
        // An event with its user's place in the bucket's range of users.
        struct KeyedEvent {
            uint32_t key;
            UserEvent event;
        };
        std::vector<uint32_t> counts;
        std::vector<KeyedEvent> from, to;
        std::vector<uint32_t> keys;
        SortScratch() = default;
        SortScratch(const SortScratch&) {}
        SortScratch& operator=(const SortScratch&) { return *this; }
        size_t Bytes() const;
        void Release();
    };
    const FileLog* Find(int32_t file) const;
    // A file with every action sorted, or with the one action sorted.
    const FileLog* Sorted(int32_t file) const;
    const FileLog* Sorted(int32_t file, int32_t action) const;
    // Sorts the appended entries in with the sorted part: of every action, or of one.
    static void SortIn(FileLog& log, SortScratch& scratch);
    static void SortAction(FileLog& log, int32_t action, SortScratch& scratch);
    // Sorts a bucket's events by user into out (by counting or by radix), freeing the bucket.
    static void SortBucket(Bucket& bucket, ActionRuns& out, SortScratch& scratch);
    // Sort one bucket's events by user into the action's events and runs, freeing the bucket.
    static void CountingSort(Bucket& bucket, ActionRuns& out, SortScratch& scratch);
    static void RadixSort(Bucket& bucket, ActionRuns& out, SortScratch& scratch);
    // Calls visit(user, event) for each of a bucket's events in reading order, freeing its blocks.
    template <typename Visit>
    static void Unpacked(Bucket& bucket, Visit visit);
    // The runs of an action in a sorted log, and a user's run among them (null when none).
    static const ActionRuns* RunsOf(const FileLog& log, int32_t action);
    static const Run* RunOf(const ActionRuns& runs, int32_t user);

    mutable std::map<int32_t, FileLog> files_;
    mutable SortScratch scratch_;
    // The log appended to last (map nodes never move): a file's records come one after another.
    // A copy of the event log starts without it, as it points into the original's map.
    struct AppendCursor {
        FileLog* log = nullptr;
        int32_t file = 0;
        AppendCursor() = default;
        AppendCursor(const AppendCursor&) {}
        AppendCursor& operator=(const AppendCursor&) {
            log = nullptr;
            return *this;
        }
    };
    AppendCursor appending_;
};

[[gnu::always_inline]] inline void CUserEventLog::Bucket::Add(int32_t user, const UserEvent& event) {
    if (static_cast<size_t>(end - cursor) < kRoomNeeded) NewBlock();
    uint8_t* const start = cursor;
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
    cursor = p;
    ++count;
    previousOffset = event.lineOffset;
    minUser = std::min(minUser, user);
    maxUser = std::max(maxUser, user);
}

[[gnu::always_inline]] inline void CUserEventLog::Append(int32_t file, int32_t action, int32_t user,
                                                           const UserEvent& event) {
    if (!appending_.log || appending_.file != file) {
        appending_.log = &files_[file];
        appending_.file = file;
    }
    FileLog& log = *appending_.log;
    const std::vector<Bucket*>& byAction = log.cache.byAction;
    const size_t a = static_cast<uint32_t>(action);
    Bucket* bucket = a < byAction.size() ? byAction[a] : nullptr;
    if (!bucket) bucket = &log.BucketOf(action);
    bucket->Add(user, event);
    ++log.appendedCount;
}

template <typename Visit>
void CUserEventLog::ForEachList(int32_t file, Visit visit) const {
    const FileLog* log = Sorted(file);
    if (!log) return;
    for (const ActionRuns& action : log->actions) {
        for (const Run& run : action.runs) visit(action.action, run.user, action.events.data() + run.start, size_t{run.count});
    }
}

template <typename Visit>
void CUserEventLog::ForEachListOf(int32_t file, int32_t action, Visit visit) const {
    const FileLog* log = Sorted(file, action);
    const ActionRuns* runs = log ? RunsOf(*log, action) : nullptr;
    if (!runs) return;
    for (const Run& run : runs->runs) visit(action, run.user, runs->events.data() + run.start, size_t{run.count});
}

template <typename Visit>
void CUserEventLog::ForEachBatch(int32_t file, Visit visit) const {
    const FileLog* log = Find(file);
    if (!log) return;
    for (const ActionRuns& action : log->actions) visit(action.action, action.events.data(), action.events.size());
    UserEvent batch[256];
    for (const auto& [action, bucket] : log->appended) {
        BucketReader reader(bucket);
        for (size_t n; (n = reader.Next(batch, nullptr, std::size(batch))) != 0;) visit(action, static_cast<const UserEvent*>(batch), n);
    }
}

template <typename Visit>
void CUserEventLog::ForEachEventOf(int32_t file, int32_t action, Visit visit) const {
    const FileLog* log = Find(file);
    if (!log) return;
    // The sorted events were read before those appended since.
    if (const ActionRuns* runs = RunsOf(*log, action)) {
        for (const Run& run : runs->runs) {
            for (uint32_t i = 0; i < run.count; ++i) visit(run.user, runs->events[run.start + i]);
        }
    }
    const auto bucket = log->appended.find(action);
    if (bucket == log->appended.end()) return;
    UserEvent batch[256];
    int32_t users[256];
    BucketReader reader(bucket->second);
    for (size_t n; (n = reader.Next(batch, users, std::size(batch))) != 0;) {
        for (size_t i = 0; i < n; ++i) visit(users[i], static_cast<const UserEvent&>(batch[i]));
    }
}
