// The run's user events: found by file, action and user, each user's events in reading order.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "core/user_event_log.h"

namespace {

UserEvent At(int32_t offset) { return UserEvent{-1, -1, offset, 0}; }

std::vector<int32_t> Offsets(const std::vector<UserEvent>& events) {
    std::vector<int32_t> out;
    for (const UserEvent& e : events) out.push_back(e.lineOffset);
    return out;
}

bool Same(const UserEvent& a, const UserEvent& b) {
    return a.ipIndex == b.ipIndex && a.ouIndex == b.ouIndex && a.lineOffset == b.lineOffset && a.flags == b.flags;
}

bool Same(const std::vector<UserEvent>& a, const std::vector<UserEvent>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const UserEvent& x, const UserEvent& y) { return Same(x, y); });
}

// What the log must answer, kept the plain way: every (file, action, user)'s events in appending
// order.
using Model = std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<UserEvent>>;

void AppendBoth(CUserEventLog& log, Model& model, int32_t file, int32_t action, int32_t user, const UserEvent& e) {
    log.Append(file, action, user, e);
    model[{file, action, user}].push_back(e);
}

// Checks every question the log answers against the model.
void ExpectAnswers(const CUserEventLog& log, const Model& model) {
    std::vector<int32_t> files;
    std::map<int32_t, size_t> sizes;
    for (const auto& [key, events] : model) {
        const auto [file, action, user] = key;
        if (files.empty() || files.back() != file) files.push_back(file);
        sizes[file] += events.size();
    }
    ASSERT_EQ(log.Files(), files);
    size_t total = 0;
    for (int32_t file : files) {
        std::vector<std::tuple<int32_t, int32_t, int32_t>> lists, expected;
        std::vector<int32_t> actions;
        std::map<int32_t, std::vector<int32_t>> users;
        for (auto it = model.lower_bound({file, INT32_MIN, INT32_MIN}); it != model.end() && std::get<0>(it->first) == file; ++it) {
            const auto [f, action, user] = it->first;
            expected.emplace_back(action, user, static_cast<int32_t>(it->second.size()));
            if (actions.empty() || actions.back() != action) actions.push_back(action);
            users[action].push_back(user);
        }
        log.ForEachList(file, [&](int32_t action, int32_t user, const UserEvent* events, size_t count) {
            lists.emplace_back(action, user, static_cast<int32_t>(count));
            const std::vector<UserEvent>& want = model.at({file, action, user});
            ASSERT_EQ(count, want.size());
            for (size_t i = 0; i < count; ++i) ASSERT_TRUE(Same(events[i], want[i])) << "file " << file << " action " << action << " user " << user << " event " << i;
        });
        ASSERT_EQ(lists, expected);
        EXPECT_EQ(log.Actions(file), actions);
        for (const auto& [action, list] : users) EXPECT_EQ(log.Users(file, action), list);
        EXPECT_EQ(log.Size(file), sizes[file]);
        total += sizes[file];
    }
    EXPECT_EQ(log.Size(), total);
    // Spot checks of the single-list questions, one list in seven and the lists around it.
    size_t i = 0;
    for (const auto& [key, events] : model) {
        if (i++ % 7 != 0) continue;
        const auto [file, action, user] = key;
        EXPECT_EQ(log.Count(file, action, user), events.size());
        EXPECT_TRUE(Same(log.Events(file, action, user), events));
        if (user < INT32_MAX && !model.count({file, action, user + 1})) {
            EXPECT_EQ(log.Count(file, action, user + 1), 0u);
        }
    }
}

bool Before(const std::pair<int32_t, UserEvent>& a, const std::pair<int32_t, UserEvent>& b) {
    return std::tie(a.first, a.second.lineOffset, a.second.ipIndex, a.second.ouIndex, a.second.flags) <
           std::tie(b.first, b.second.lineOffset, b.second.ipIndex, b.second.ouIndex, b.second.flags);
}

// The questions that sort one action at a time, and the walk that sorts nothing, asked before
// anything else: one action's lists by user, its users, and every event of a file (as a set of
// action and event) whatever was sorted before.
void ExpectActionAnswers(const CUserEventLog& log, const Model& model) {
    std::map<int32_t, std::vector<std::pair<int32_t, UserEvent>>> wanted;  // by file: (action, event)
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> users;      // by (file, action)
    for (const auto& [key, events] : model) {
        const auto [file, action, user] = key;
        for (const UserEvent& e : events) wanted[file].emplace_back(action, e);
        users[{file, action}].push_back(user);
    }
    for (auto& [file, list] : wanted) {
        std::vector<std::pair<int32_t, UserEvent>> got;
        log.ForEachBatch(file, [&](int32_t action, const UserEvent* events, size_t count) {
            for (size_t i = 0; i < count; ++i) got.emplace_back(action, events[i]);
        });
        std::sort(list.begin(), list.end(), Before);
        std::sort(got.begin(), got.end(), Before);
        ASSERT_EQ(got.size(), list.size()) << "file " << file;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].first, list[i].first);
            ASSERT_TRUE(Same(got[i].second, list[i].second)) << "file " << file << " event " << i;
        }
    }
    size_t k = 0;
    for (const auto& [where, list] : users) {
        // Plain copies, not a structured binding: the lambda below captures them.
        const auto file = where.first;
        const auto action = where.second;
        // Every other action by its users, the rest by their lists.
        if (k++ % 2 == 0) {
            EXPECT_EQ(log.Users(file, action), list);
            continue;
        }
        std::vector<int32_t> seen;
        log.ForEachListOf(file, action, [&](int32_t a, int32_t user, const UserEvent* events, size_t count) {
            EXPECT_EQ(a, action);
            seen.push_back(user);
            const std::vector<UserEvent>& want = model.at({file, action, user});
            ASSERT_EQ(count, want.size());
            for (size_t i = 0; i < count; ++i) ASSERT_TRUE(Same(events[i], want[i]));
        });
        EXPECT_EQ(seen, list);
    }
}

struct Lcg {
    uint32_t seed;
    uint32_t operator()() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
};

}  // namespace

TEST(UserEventLog, AnEmptyLogAnswersNothing) {
    const CUserEventLog log;
    EXPECT_TRUE(log.Files().empty());
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(log.Size(0), 0u);
    EXPECT_TRUE(log.Actions(0).empty());
    EXPECT_TRUE(log.Users(0, 0).empty());
    EXPECT_TRUE(log.Events(0, 0, 0).empty());
    EXPECT_EQ(log.Count(0, 0, 0), 0u);
    size_t calls = 0;
    log.ForEachList(0, [&](int32_t, int32_t, const UserEvent*, size_t) { ++calls; });
    EXPECT_EQ(calls, 0u);
}

TEST(UserEventLog, EveryFieldComesBackWhateverItsValue) {
    // Indexes of -1 and of every width, line offsets that fall, jump and are -1 past 2 GiB, flags
    // with the top bit, a file, an action and users at the ends of their range.
    const int32_t values[] = {-1, 0, 1, 255, 256, 65535, 65536, 0xFFFFFF, 0x1000000, INT32_MAX, INT32_MIN, -2};
    CUserEventLog log;
    Model model;
    size_t k = 0;
    for (int32_t ip : values) {
        for (int32_t offset : values) {
            const int32_t ou = values[k % 12], flags = values[(k * 5 + 3) % 12];
            const int32_t file = k % 3 == 0 ? INT32_MAX : 0, action = k % 2 == 0 ? 0 : INT32_MAX;
            AppendBoth(log, model, file, action, static_cast<int32_t>(k % 4), UserEvent{ip, ou, offset, flags});
            ++k;
        }
    }
    // Users at both ends of their range, in a few events and in enough for every radix pass.
    for (size_t i = 0; i < 150; ++i) {
        AppendBoth(log, model, i < 20 ? 1 : 2, 5, values[(i * 7) % 12], UserEvent{values[i % 12], -1, values[(i * 5) % 12], 0});
    }
    ExpectAnswers(log, model);
}

TEST(UserEventLog, SortsAnyMixOfActionsAndUsers) {
    // Each case appends `events` records over `files` files drawn from the action and user ranges,
    // then checks every answer: users dense (a counting sort) and sparse (a radix sort of two and
    // three passes, and an insertion sort for a few events), more actions than are found by index,
    // more than 65535 users, negative numbers.
    const struct {
        const char* name;
        int32_t files, events, actionLow, actions, userLow, users;
    } cases[] = {
        {"one file, few users", 1, 5000, 0, 5, 0, 40},
        {"dense users above 65535", 1, 200000, 0, 2, 0, 80000},
        {"sparse users", 3, 3000, 0, 4, 0, 1000000},
        {"a few far-apart users an action", 2, 200, 0, 20, 0, 1000000},
        {"many actions", 2, 20000, 0, 3000, 0, 300},
        {"negative actions and users", 2, 4000, -40, 80, -500, 1000},
        {"user numbers far above the events", 2, 500, 0, 3, 500000000, 1500000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserEventLog log;
        Model model;
        Lcg next{static_cast<uint32_t>(c.events)};
        int32_t offset = 0;
        for (int32_t i = 0; i < c.events; ++i) {
            const int32_t file = static_cast<int32_t>(next() % static_cast<uint32_t>(c.files));
            const int32_t action = c.actionLow + static_cast<int32_t>(next() % static_cast<uint32_t>(c.actions));
            const int32_t user = c.userLow + static_cast<int32_t>((next() << 8 ^ next()) % static_cast<uint32_t>(c.users));
            offset += static_cast<int32_t>(next() % 300);
            const int32_t ip = static_cast<int32_t>(next() % 2000) - 1;
            AppendBoth(log, model, file, action, user, UserEvent{ip, -1, offset, static_cast<int32_t>(next() % 4)});
        }
        ExpectActionAnswers(log, model);
        ExpectAnswers(log, model);
        ExpectActionAnswers(log, model);
    }
}

TEST(UserEventLog, AppendsAfterLookUpsAndCopiesKeepTheirOwnEvents) {
    CUserEventLog log;
    Model model;
    Lcg next{11};
    int32_t offset = 0;
    auto appendSome = [&](CUserEventLog& into, Model& m, int n) {
        for (int i = 0; i < n; ++i) {
            AppendBoth(into, m, static_cast<int32_t>(next() % 3), static_cast<int32_t>(next() % 6),
                       static_cast<int32_t>(next() % 70000), UserEvent{-1, static_cast<int32_t>(next() % 5), offset++, 1});
        }
    };
    appendSome(log, model, 3000);
    const CUserEventLog unsorted = log;  // a copy of appended, unsorted events
    const Model unsortedModel = model;
    ExpectAnswers(log, model);
    // Events appended after a look-up come after the sorted ones of their user, round after round,
    // including users with events before and after.
    for (int round = 0; round < 3; ++round) {
        appendSome(log, model, 2000);
        AppendBoth(log, model, 0, 1, 5, UserEvent{7, 7, offset++, 7});
        ExpectAnswers(log, model);
    }
    // The same with only some actions sorted when more come: those of every other action.
    for (int round = 0; round < 3; ++round) {
        appendSome(log, model, 1000);
        ExpectActionAnswers(log, model);
    }
    ExpectAnswers(log, model);
    // A copy of a sorted log, and each appended to on its own: the copy does not append through
    // the original's place of appending.
    CUserEventLog copy = log;
    Model copyModel = model;
    appendSome(copy, copyModel, 500);
    appendSome(log, model, 700);
    ExpectAnswers(copy, copyModel);
    ExpectAnswers(log, model);
    ExpectAnswers(unsorted, unsortedModel);
    // Assigned over a log that held events, while the source has unsorted appends.
    CUserEventLog assigned;
    appendSome(assigned, copyModel, 10);
    appendSome(log, model, 300);
    assigned = log;
    appendSome(assigned, model, 300);
    ExpectAnswers(assigned, model);
    // Cleared, the log is empty and takes new events.
    log.Clear();
    ExpectAnswers(log, Model{});
    Model fresh;
    AppendBoth(log, fresh, 2, 3, 70000, UserEvent{1, 2, 3, 4});
    ExpectAnswers(log, fresh);
}

TEST(UserEventLog, ListsKeepTheirReadingOrderAcrossInterleavedAppends) {
    CUserEventLog log;
    const struct {
        int32_t action, user, offset;
    } appends[] = {{3, 7, 10}, {1, 2, 20}, {3, 7, 30}, {1, 9, 40}, {1, 2, 50}, {0, 0, 60}, {3, 7, 70}};
    for (const auto& a : appends) log.Append(5, a.action, a.user, At(a.offset));
    log.Append(6, 1, 2, At(80));
    EXPECT_EQ(Offsets(log.Events(5, 3, 7)), (std::vector<int32_t>{10, 30, 70}));
    EXPECT_EQ(Offsets(log.Events(5, 1, 2)), (std::vector<int32_t>{20, 50}));
    EXPECT_EQ(Offsets(log.Events(6, 1, 2)), (std::vector<int32_t>{80}));
    EXPECT_TRUE(log.Events(5, 2, 2).empty());
    EXPECT_TRUE(log.Events(4, 1, 2).empty());
    EXPECT_EQ(log.Actions(5), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(log.Users(5, 1), (std::vector<int32_t>{2, 9}));
    EXPECT_EQ(log.Files(), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(log.Size(), 8u);
    EXPECT_EQ(log.Size(5), 7u);
    // Appending after a look-up sorts again on the next one.
    log.Append(5, 1, 2, At(90));
    log.Append(5, 0, 1, At(95));
    EXPECT_EQ(Offsets(log.Events(5, 1, 2)), (std::vector<int32_t>{20, 50, 90}));
    EXPECT_EQ(log.Count(5, 0, 1), 1u);
    std::vector<std::pair<int32_t, int32_t>> lists;
    size_t events = 0;
    log.ForEachList(5, [&](int32_t action, int32_t user, const UserEvent*, size_t count) {
        lists.emplace_back(action, user);
        events += count;
    });
    EXPECT_EQ(lists, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 2}, {1, 9}, {3, 7}}));
    EXPECT_EQ(events, 9u);
    log.Clear();
    EXPECT_EQ(log.Size(), 0u);
}

TEST(UserEventLog, LargeLogsSortStablyWhateverTheirNumbers) {
    // File 0 has small numbers; file 1 has user numbers with all four bytes in use and negative
    // actions (the comparison sort). Both give every list by action, then user, each in reading
    // order.
    CUserEventLog log;
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int32_t i = 0; i < 20000; ++i) log.Append(0, static_cast<int32_t>(next() % 41), static_cast<int32_t>(next() % 997), At(i));
    for (int32_t i = 0; i < 300; ++i) {
        log.Append(1, static_cast<int32_t>(next() % 3) - 1, static_cast<int32_t>(next() % 5) * 400000000, At(i));
        log.Append(2, static_cast<int32_t>(next() % 300), static_cast<int32_t>(next() % 5) * 400000000 + 7, At(i));
    }
    for (int32_t file : {0, 1, 2}) {
        std::pair<int32_t, int32_t> previous{INT32_MIN, INT32_MIN};
        size_t total = 0;
        log.ForEachList(file, [&](int32_t action, int32_t user, const UserEvent* events, size_t count) {
            EXPECT_LT(previous, std::make_pair(action, user));
            previous = {action, user};
            for (size_t i = 1; i < count; ++i) EXPECT_LT(events[i - 1].lineOffset, events[i].lineOffset);
            total += count;
        });
        EXPECT_EQ(total, log.Size(file));
    }
}

TEST(UserEventLog, ALookUpSortsOnlyItsActionAndAWalkSortsNothing) {
    CUserEventLog log;
    const struct {
        int32_t action, user, offset;
    } appends[] = {{3, 7, 10}, {1, 2, 20}, {3, 4, 30}, {1, 9, 40}, {1, 2, 50}, {3, 7, 60}};
    for (const auto& a : appends) log.Append(0, a.action, a.user, At(a.offset));
    // Action 1 alone is sorted; action 3 stays as appended.
    EXPECT_EQ(Offsets(log.Events(0, 1, 2)), (std::vector<int32_t>{20, 50}));
    log.Append(0, 1, 2, At(70));  // after action 1's sort
    log.Append(0, 2, 1, At(80));  // a new action
    log.Append(0, 3, 4, At(90));
    EXPECT_EQ(log.Actions(0), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(log.Size(0), 9u);
    EXPECT_EQ(log.SpanOf(1, 1).events, 0u);
    // The walk without order sees every event once, sorted or appended.
    std::multiset<std::pair<int32_t, int32_t>> walked;
    log.ForEachBatch(0, [&](int32_t action, const UserEvent* events, size_t count) {
        for (size_t i = 0; i < count; ++i) walked.emplace(action, events[i].lineOffset);
    });
    EXPECT_EQ(walked, (std::multiset<std::pair<int32_t, int32_t>>{
                          {1, 20}, {1, 40}, {1, 50}, {1, 70}, {2, 80}, {3, 10}, {3, 30}, {3, 60}, {3, 90}}));
    // One action's events without a sort: each user's in reading order, the sorted ones first.
    std::map<int32_t, std::vector<int32_t>> byUser;
    size_t visits = 0;
    for (int32_t action : {1, 3}) {
        log.ForEachEventOf(0, action, [&](int32_t user, const UserEvent& e) {
            byUser[action * 100 + user].push_back(e.lineOffset);
            ++visits;
        });
    }
    EXPECT_EQ(visits, 8u);
    EXPECT_EQ(byUser, (std::map<int32_t, std::vector<int32_t>>{{102, {20, 50, 70}}, {109, {40}}, {304, {30, 90}}, {307, {10, 60}}}));
    const CUserEventLog::ActionSpan one = log.SpanOf(0, 1), three = log.SpanOf(0, 3), none = log.SpanOf(0, 4);
    EXPECT_EQ(std::make_tuple(one.events, one.lowUser, one.highUser), std::make_tuple(size_t{4}, 2, 9));
    EXPECT_EQ(std::make_tuple(three.events, three.lowUser, three.highUser), std::make_tuple(size_t{4}, 4, 7));
    EXPECT_EQ(std::make_tuple(none.events, none.lowUser, none.highUser), std::make_tuple(size_t{0}, 0, -1));
    log.Append(0, 1, 1, At(75));  // below the sorted users
    EXPECT_EQ(log.SpanOf(0, 1).lowUser, 1);
    EXPECT_EQ(log.SpanOf(0, 1).events, 5u);
    EXPECT_EQ(Offsets(log.Events(0, 1, 1)), (std::vector<int32_t>{75}));
    // One action's lists by user, the events sorted before ahead of those appended after.
    std::vector<std::pair<int32_t, std::vector<int32_t>>> lists;
    log.ForEachListOf(0, 1, [&](int32_t action, int32_t user, const UserEvent* events, size_t count) {
        EXPECT_EQ(action, 1);
        std::vector<int32_t> offsets;
        for (size_t i = 0; i < count; ++i) offsets.push_back(events[i].lineOffset);
        lists.emplace_back(user, offsets);
    });
    EXPECT_EQ(lists, (std::vector<std::pair<int32_t, std::vector<int32_t>>>{{1, {75}}, {2, {20, 50, 70}}, {9, {40}}}));
    size_t calls = 0;
    log.ForEachListOf(0, 5, [&](int32_t, int32_t, const UserEvent*, size_t) { ++calls; });
    log.ForEachListOf(1, 1, [&](int32_t, int32_t, const UserEvent*, size_t) { ++calls; });
    log.ForEachBatch(1, [&](int32_t, const UserEvent*, size_t) { ++calls; });
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(log.Users(0, 3), (std::vector<int32_t>{4, 7}));
    EXPECT_EQ(Offsets(log.Events(0, 3, 4)), (std::vector<int32_t>{30, 90}));
    EXPECT_EQ(log.Actions(0), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(log.Size(), 10u);
}
