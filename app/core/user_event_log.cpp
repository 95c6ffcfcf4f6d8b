// The run's user events, per file in reading order, sorted for look-ups on demand.
#include "core/user_event_log.h"

#include <algorithm>

void CUserEventLog::Append(int32_t file, int32_t action, int32_t user, const UserEvent& event) {
    if (!appending_.log || appending_.file != file) {
        appending_.log = &files_[file];
        appending_.file = file;
    }
    FileLog& log = *appending_.log;
    if (!log.entries.empty()) {
        const Entry& last = log.entries.back();
        if (last.action > action || (last.action == action && last.user > user)) log.sorted = false;
    }
    log.entries.push_back(Entry{action, user, event});
}

void CUserEventLog::SortByActionAndUser(std::deque<Entry>& entries) {
    // Stable: each user's events keep their reading order.
    int32_t maxAction = -1, maxUser = -1;
    bool negative = false;
    for (const Entry& e : entries) {
        negative |= e.action < 0 || e.user < 0;
        maxAction = std::max(maxAction, e.action);
        maxUser = std::max(maxUser, e.user);
    }
    // Action and user numbers index the run's tables, so they are at most a few million: two
    // counting passes (by user, then by action, each keeping the order before it) take linear time
    // where comparing took n log n. Numbers far beyond the entries' count get the comparison sort.
    const int64_t countLimit = static_cast<int64_t>(entries.size()) * 4 + 65536;
    if (negative || maxAction >= countLimit || maxUser >= countLimit) {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.action != b.action ? a.action < b.action : a.user < b.user;
        });
        return;
    }
    // Starts of each number's run in the output, from the counts of the numbers below it.
    auto starts = [](const auto& from, int32_t max, auto key) {
        std::vector<size_t> start(static_cast<size_t>(max) + 2, 0);
        for (const Entry& e : from) ++start[static_cast<size_t>(key(e)) + 1];
        for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        return start;
    };
    auto userOf = [](const Entry& e) { return e.user; };
    auto actionOf = [](const Entry& e) { return e.action; };
    std::vector<Entry> byUser(entries.size());
    std::vector<size_t> at = starts(entries, maxUser, userOf);
    for (const Entry& e : entries) byUser[at[static_cast<size_t>(e.user)]++] = e;
    at = starts(byUser, maxAction, actionOf);
    for (const Entry& e : byUser) entries[at[static_cast<size_t>(e.action)]++] = e;
}

const CUserEventLog::FileLog* CUserEventLog::Sorted(int32_t file) const {
    auto it = files_.find(file);
    if (it == files_.end()) return nullptr;
    FileLog& log = it->second;
    if (!log.sorted) {
        SortByActionAndUser(log.entries);
        log.sorted = true;
    }
    return &log;
}

std::pair<size_t, size_t> CUserEventLog::Range(const FileLog& log, int32_t action, int32_t user) {
    auto less = [](const Entry& e, std::pair<int32_t, int32_t> key) {
        return e.action != key.first ? e.action < key.first : e.user < key.second;
    };
    auto greater = [](std::pair<int32_t, int32_t> key, const Entry& e) {
        return key.first != e.action ? key.first < e.action : key.second < e.user;
    };
    const auto key = std::make_pair(action, user);
    auto first = std::lower_bound(log.entries.begin(), log.entries.end(), key, less);
    auto last = std::upper_bound(first, log.entries.end(), key, greater);
    return {static_cast<size_t>(first - log.entries.begin()), static_cast<size_t>(last - log.entries.begin())};
}

std::vector<UserEvent> CUserEventLog::Events(int32_t file, int32_t action, int32_t user) const {
    std::vector<UserEvent> out;
    const FileLog* log = Sorted(file);
    if (!log) return out;
    const auto [first, last] = Range(*log, action, user);
    out.reserve(last - first);
    for (size_t i = first; i < last; ++i) out.push_back(log->entries[i].event);
    return out;
}

size_t CUserEventLog::Count(int32_t file, int32_t action, int32_t user) const {
    const FileLog* log = Sorted(file);
    if (!log) return 0;
    const auto [first, last] = Range(*log, action, user);
    return last - first;
}

std::vector<int32_t> CUserEventLog::Files() const {
    std::vector<int32_t> out;
    for (const auto& entry : files_) {
        if (!entry.second.entries.empty()) out.push_back(entry.first);
    }
    return out;
}

std::vector<int32_t> CUserEventLog::Actions(int32_t file) const {
    std::vector<int32_t> out;
    if (const FileLog* log = Sorted(file)) {
        for (const Entry& e : log->entries) {
            if (out.empty() || out.back() != e.action) out.push_back(e.action);
        }
    }
    return out;
}

std::vector<int32_t> CUserEventLog::Users(int32_t file, int32_t action) const {
    std::vector<int32_t> out;
    const FileLog* log = Sorted(file);
    if (!log) return out;
    const auto [first, last] = Range(*log, action, INT32_MIN);
    (void)last;
    for (size_t i = first; i < log->entries.size() && log->entries[i].action == action; ++i) {
        if (out.empty() || out.back() != log->entries[i].user) out.push_back(log->entries[i].user);
    }
    return out;
}

size_t CUserEventLog::Size() const {
    size_t n = 0;
    for (const auto& entry : files_) n += entry.second.entries.size();
    return n;
}

size_t CUserEventLog::Size(int32_t file) const {
    auto it = files_.find(file);
    return it == files_.end() ? 0 : it->second.entries.size();
}
