// The user events of a run: one 16-byte event per counted record, kept per file in reading order
// and found by (file, action, user). Appending is a plain write at the end of the file's log, so a
// record costs no search; the first look-up after appending sorts the file's log by action and
// user (keeping the reading order of each user's events), and look-ups are binary searches.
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
    // Calls visit(action, user, events, count) for every list of a file, by action, then user.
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
    // Blocks of a few hundred bytes: a long log wastes at most one block.
    struct FileLog {
        std::deque<Entry> entries;
        bool sorted = true;
    };
    const FileLog* Sorted(int32_t file) const;
    // By action, then user, each list in reading order.
    static void SortByActionAndUser(std::deque<Entry>& entries);
    // The entries of (action, user) in a sorted log.
    static std::pair<size_t, size_t> Range(const FileLog& log, int32_t action, int32_t user);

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
    std::vector<UserEvent> list;
    const auto& entries = log->entries;
    for (size_t i = 0; i < entries.size();) {
        const int32_t action = entries[i].action, user = entries[i].user;
        list.clear();
        for (; i < entries.size() && entries[i].action == action && entries[i].user == user; ++i) {
            list.push_back(entries[i].event);
        }
        visit(action, user, list.data(), list.size());
    }
}
