// The run's user events, per file in reading order, sorted for look-ups on demand.
#include "core/user_event_log.h"

#include <algorithm>
#include <climits>
#include <utility>

void CUserEventLog::Append(int32_t file, int32_t action, int32_t user, const UserEvent& event) {
    if (!appending_.log || appending_.file != file) {
        appending_.log = &files_[file];
        appending_.file = file;
    }
    appending_.log->appended.push_back(Entry{action, user, event});
}

void CUserEventLog::SortIn(FileLog& log) {
    if (log.appended.empty()) return;
    // The sorted part goes first: all of it was read before the appended entries.
    std::deque<Entry> entries;
    if (!log.events.empty()) {
        for (const List& list : log.lists) {
            for (uint32_t i = 0; i < list.count; ++i) {
                entries.push_back(Entry{list.action, list.user, log.events[list.start + i]});
            }
        }
        entries.insert(entries.end(), log.appended.begin(), log.appended.end());
        std::deque<Entry>().swap(log.appended);
    } else {
        entries.swap(log.appended);
    }
    std::vector<UserEvent>().swap(log.events);
    std::vector<List>().swap(log.lists);

    const size_t n = entries.size();
    std::vector<UserEvent>& events = log.events;
    std::vector<std::pair<int32_t, int32_t>> keys;  // (action, user) of each sorted event
    int32_t maxAction = -1, maxUser = -1;
    bool negative = false;
    for (const Entry& e : entries) {
        negative |= e.action < 0 || e.user < 0;
        maxAction = std::max(maxAction, e.action);
        maxUser = std::max(maxUser, e.user);
    }
    // Action and user numbers index the run's tables, so they are at most a few million: two
    // counting passes (by user, then by action, each keeping the order before it) take linear
    // time where comparing took n log n. Numbers far beyond the entries' count (which only a
    // damaged saved analysis could bring) get the comparison sort.
    const int64_t countLimit = static_cast<int64_t>(n) * 4 + 65536;
    if (negative || maxAction >= countLimit || maxUser >= countLimit) {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.action != b.action ? a.action < b.action : a.user < b.user;
        });
        events.resize(n);
        keys.resize(n);
        for (size_t i = 0; i < n; ++i) {
            events[i] = entries[i].event;
            keys[i] = {entries[i].action, entries[i].user};
        }
    } else {
        // Starts of each number's run in the output, from the counts of the numbers below it.
        auto starts = [](const auto& from, int32_t max, auto key) {
            std::vector<size_t> start(static_cast<size_t>(max) + 2, 0);
            for (const Entry& e : from) ++start[static_cast<size_t>(key(e)) + 1];
            for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
            return start;
        };
        std::vector<Entry> byUser(n);
        std::vector<size_t> at = starts(entries, maxUser, [](const Entry& e) { return e.user; });
        for (const Entry& e : entries) byUser[at[static_cast<size_t>(e.user)]++] = e;
        std::deque<Entry>().swap(entries);  // made room for the sorted events
        events.resize(n);
        keys.resize(n);
        at = starts(byUser, maxAction, [](const Entry& e) { return e.action; });
        for (const Entry& e : byUser) {
            const size_t to = at[static_cast<size_t>(e.action)]++;
            events[to] = e.event;
            keys[to] = {e.action, e.user};
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (log.lists.empty() || log.lists.back().action != keys[i].first || log.lists.back().user != keys[i].second) {
            log.lists.push_back(List{keys[i].first, keys[i].second, static_cast<uint32_t>(i), 0});
        }
        ++log.lists.back().count;
    }
    log.lists.shrink_to_fit();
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
        if (!entry.second.events.empty() || !entry.second.appended.empty()) out.push_back(entry.first);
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
    for (const auto& entry : files_) n += entry.second.events.size() + entry.second.appended.size();
    return n;
}

size_t CUserEventLog::Size(int32_t file) const {
    auto it = files_.find(file);
    return it == files_.end() ? 0 : it->second.events.size() + it->second.appended.size();
}
