// The run's user events: found by file, action and user, each user's events in reading order.
#include <gtest/gtest.h>

#include <climits>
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

}  // namespace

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
