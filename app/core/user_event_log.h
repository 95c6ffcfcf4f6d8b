// The user events of a run: one 16-byte event per counted record, kept per file and found by
// (file, action, user). Appending writes the record packed at the end of its (file, action) bucket,
// so a record costs no search and some ten bytes while the files are read; the first look-up after
// appending sorts each of the file's buckets by user into an array of the action's events with a
// list of its users' runs, freeing the bucket as it goes, so that look-ups are binary searches over
// the actions and runs and a run is handed out in place.
#pragma once
#include <cstddef>
#include <cstdint>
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
    void Append(int32_t file, int32_t action, int32_t user, const UserEvent& event);
    // The events of one user for one action in one file, in reading order.
    std::vector<UserEvent> Events(int32_t file, int32_t action, int32_t user) const;
    size_t Count(int32_t file, int32_t action, int32_t user) const;
    // Calls visit(action, user, events, count) for every list of a file, by action, then user. The
    // events stay valid until the log is next appended to or cleared.
    template <typename Visit>
    void ForEachList(int32_t file, Visit visit) const;
    // Files with events, in index order; actions of a file; users of a file's action.
    std::vector<int32_t> Files() const;
    std::vector<int32_t> Actions(int32_t file) const;
    std::vector<int32_t> Users(int32_t file, int32_t action) const;
    size_t Size() const;
    size_t Size(int32_t file) const;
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
        void Add(int32_t user, const UserEvent& event);
        // Starts a block with room for an event, and for a reader's 4-byte loads past the last one.
        void NewBlock();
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
    struct FileLog {
        // Appended since the last sort, by action, each in reading order.
        std::map<int32_t, Bucket> appended;
        size_t appendedCount = 0;
        BucketCache cache;
        // The sorted part, by action.
        std::vector<ActionRuns> actions;
        size_t sortedCount = 0;
        Bucket& BucketOf(int32_t action);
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
    const FileLog* Sorted(int32_t file) const;
    // Sorts the appended entries in with the sorted part.
    static void SortIn(FileLog& log, SortScratch& scratch);
    // Sort one bucket's events by user into the action's events and runs, freeing the bucket.
    static void CountingSort(Bucket& bucket, ActionRuns& out, SortScratch& scratch);
    static void RadixSort(Bucket& bucket, ActionRuns& out, SortScratch& scratch);
    // Calls visit(user, event) for each of a bucket's events in reading order, freeing its blocks.
    template <typename Visit>
    static void Unpacked(Bucket& bucket, Visit visit);
    // Puts the sorted part back into buckets ahead of the entries appended since.
    static void Unsort(FileLog& log);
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

template <typename Visit>
void CUserEventLog::ForEachList(int32_t file, Visit visit) const {
    const FileLog* log = Sorted(file);
    if (!log) return;
    for (const ActionRuns& action : log->actions) {
        for (const Run& run : action.runs) visit(action.action, run.user, action.events.data() + run.start, size_t{run.count});
    }
}
