// The user events of a run: one 16-byte event per counted record, kept per file and found by
// (file, action, user). Appending is a plain write at the end of the file's log, so a record costs
// no search; the first look-up after appending sorts the file's log by action and user (keeping the
// reading order of each user's events) into one array of events with a list of its (action, user)
// runs, so that look-ups are binary searches over the runs and a run is handed out in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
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
    }

private:
    struct Entry {
        int32_t action;
        int32_t user;
        UserEvent event;
    };
    // One (action, user) run of a sorted log: events[start, start + count). A file's log holds far
    // fewer than 2^32 events (each costs 24 bytes while it is read).
    struct List {
        int32_t action;
        int32_t user;
        uint32_t start;
        uint32_t count;
    };
    struct FileLog {
        // Appended since the last sort, in reading order (blocks of a few hundred bytes: a long
        // log wastes at most one block).
        std::deque<Entry> appended;
        // The sorted part: events by action, then user, each run in reading order, and the runs.
        std::vector<UserEvent> events;
        std::vector<List> lists;
    };
    const FileLog* Sorted(int32_t file) const;
    // Sorts the appended entries in with the sorted part.
    static void SortIn(FileLog& log);
    // The runs of (action, user) in a sorted log, or of every user of the action when `user` is
    // null: [first, last) indexes of `lists`.
    static std::pair<size_t, size_t> Runs(const FileLog& log, int32_t action, const int32_t* user);

    mutable std::map<int32_t, FileLog> files_;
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
    for (const List& list : log->lists) visit(list.action, list.user, log->events.data() + list.start, size_t{list.count});
}
