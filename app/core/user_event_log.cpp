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
    if (negative) {
        // Negative numbers (no reader appends them) get the comparison sort.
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
        // A radix sort, a byte a pass: the user number's bytes from the lowest, then the action's.
        // Each pass keeps the order before it, so the result is stable, and its 256 buckets are
        // written to with good locality, where one bucket per user number (a file of a run with a
        // million users) scattered every entry across memory.
        std::vector<Entry> from(entries.begin(), entries.end());
        std::deque<Entry>().swap(entries);
        std::vector<Entry> to(n);
        auto pass = [&](auto digit) {
            size_t start[257] = {};
            for (const Entry& e : from) ++start[digit(e) + 1];
            for (size_t i = 1; i < 257; ++i) start[i] += start[i - 1];
            for (const Entry& e : from) to[start[digit(e)]++] = e;
            from.swap(to);
        };
        for (unsigned shift = 0; shift < 32 && (static_cast<uint32_t>(maxUser) >> shift) != 0; shift += 8) {
            pass([shift](const Entry& e) { return (static_cast<uint32_t>(e.user) >> shift) & 0xFFu; });
        }
        for (unsigned shift = 0; shift < 32 && (static_cast<uint32_t>(maxAction) >> shift) != 0; shift += 8) {
            pass([shift](const Entry& e) { return (static_cast<uint32_t>(e.action) >> shift) & 0xFFu; });
        }
        std::vector<Entry>().swap(to);  // made room for the sorted events
        events.resize(n);
        keys.resize(n);
        for (size_t i = 0; i < n; ++i) {
            events[i] = from[i].event;
            keys[i] = {from[i].action, from[i].user};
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
