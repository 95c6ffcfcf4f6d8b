// The Format 8 session accounting table: sessions closed in and out of order, repeated logins,
// files met again, look-ups and the order of a walk, against a plain ordered-map model.
#include "core/user_counts_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The accounting as nested ordered maps: (file, user) to the durations and the session IDs with
// the method of their login. Session entries are never removed: a second logout of a session
// counts for its method again.
struct Model {
    struct Counts {
        int64_t durations[13] = {};
        std::map<int32_t, int32_t> sessions;
    };
    std::map<std::pair<int32_t, int32_t>, Counts> users;
    void Login(int32_t file, int32_t user, int32_t id, int32_t method) { users[{file, user}].sessions[id] = method; }
    void Logout(int32_t file, int32_t user, int32_t id, int32_t seconds) {
        Counts& c = users[{file, user}];
        auto it = c.sessions.find(id);
        const int32_t method = it == c.sessions.end() ? 0 : it->second;
        auto add = [](int64_t& d, int32_t s) { d = std::clamp<int64_t>(d + s, INT32_MIN, INT32_MAX); };
        if (method > 0 && method < 13) add(c.durations[method], seconds);
        add(c.durations[0], seconds);
    }
};

void ExpectSame(const UserCountsTable& table, const Model& model) {
    std::vector<std::tuple<int32_t, int32_t, std::vector<int32_t>>> walked, expected;
    table.ForEach([&](int32_t file, int32_t user, const UserCounts& c) {
        walked.emplace_back(file, user, std::vector<int32_t>(c.durations, c.durations + 13));
    });
    for (const auto& [key, c] : model.users) {
        expected.emplace_back(key.first, key.second, std::vector<int32_t>(c.durations, c.durations + 13));
        const UserCounts* found = table.Find(key.first, key.second);
        ASSERT_NE(found, nullptr) << key.first << " " << key.second;
        for (int m = 0; m < 13; ++m) ASSERT_EQ(found->durations[m], c.durations[m]) << key.first << " " << key.second;
    }
    EXPECT_EQ(walked, expected);
}

}  // namespace

TEST(UserCountsTable, SessionsClosedInAndOutOfOrder) {
    UserCountsTable t;
    EXPECT_TRUE(t.empty());
    t.Login(0, 4, 100, 1);
    t.Login(0, 4, 200, 2);   // a second session while the first is open
    t.Logout(0, 4, 100, 10); // the older one closes first
    t.Logout(0, 4, 200, 20);
    t.Login(0, 4, 50, 3);    // an ID below every other
    t.Logout(0, 4, 50, 5);
    t.Logout(0, 4, 7, 1000);  // below the lowest: no login here, the total only
    t.Logout(0, 4, 999, 1);   // above the newest: the same
    t.Login(0, 4, 100, 6);    // a later login of a known session replaces its method
    t.Logout(0, 4, 100, 30);
    t.Login(0, 4, 200, 0);    // and of the newest: to no method
    t.Logout(0, 4, 200, 40);
    const UserCounts* c = t.Find(0, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->durations[0], 10 + 20 + 5 + 1000 + 1 + 30 + 40);
    EXPECT_EQ(c->durations[1], 10);
    EXPECT_EQ(c->durations[2], 20);
    EXPECT_EQ(c->durations[3], 5);
    EXPECT_EQ(c->durations[6], 30);
    EXPECT_EQ(t.Find(0, 5), nullptr);
    EXPECT_EQ(t.Find(1, 4), nullptr);
    EXPECT_FALSE(t.empty());
}

TEST(UserCountsTable, MethodsWithoutASlotAndExtremeIds) {
    UserCountsTable t;
    // Methods 13 (CIFS), -1 (unknown) and 0 count in the total only.
    const std::pair<int32_t, int32_t> logins[] = {{INT32_MIN, 13}, {INT32_MAX, -1}, {0, 12}, {-5, 0}};
    for (const auto& [id, method] : logins) t.Login(2, 0, id, method);
    for (const auto& [id, method] : logins) t.Logout(2, 0, id, 100);
    const UserCounts* c = t.Find(2, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->durations[0], 400);
    EXPECT_EQ(c->durations[12], 100);
    for (int m = 1; m < 12; ++m) EXPECT_EQ(c->durations[m], 0) << m;
    // Sums are held within 32 bits; a second logout of session 0 counts for its method again.
    t.Logout(2, 0, 0, INT32_MAX);
    EXPECT_EQ(t.Find(2, 0)->durations[0], INT32_MAX);
    EXPECT_EQ(t.Find(2, 0)->durations[12], INT32_MAX);
}

TEST(UserCountsTable, FilesLeftBehindAndMetAgainKeepTheirSessions) {
    UserCountsTable t;
    t.Login(3, 9, 10, 1);
    t.Login(3, 9, 11, 2);
    t.Login(1, 9, 10, 5);  // another file: its own sessions
    EXPECT_NE(t.Find(3, 9), nullptr);
    t.Logout(3, 9, 10, 7);  // back to the first file, its older session still known
    t.Logout(1, 9, 10, 8);
    EXPECT_EQ(t.Find(3, 9)->durations[1], 7);
    EXPECT_EQ(t.Find(1, 9)->durations[5], 8);
    // A file with a counted record but no session has a table and no users.
    t.UseFile(7);
    EXPECT_EQ(t.Find(7, 9), nullptr);
    int walked = 0;
    t.ForEach([&](int32_t, int32_t, const UserCounts&) { ++walked; });
    EXPECT_EQ(walked, 2);
    t.clear();
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.Find(3, 9), nullptr);
    t.Logout(3, 9, 10, 1);  // nothing of before is left
    EXPECT_EQ(t.Find(3, 9)->durations[1], 0);
}

TEST(UserCountsTable, AtMakesZeroCountsAndANegativeUserIsNeverFound) {
    UserCountsTable t;
    t.At(0, 2).durations[4] = 9;
    EXPECT_EQ(t.Find(0, 2)->durations[4], 9);
    EXPECT_EQ(t.Find(0, 2)->durations[0], 0);
    t.At(0, -1).durations[0] = 5;
    EXPECT_EQ(t.Find(0, -1), nullptr);
    t.Logout(0, -1, 1, 5);
    EXPECT_EQ(t.Find(0, -1), nullptr);
}

TEST(UserCountsTable, MatchesAnOrderedMapOverRandomSessions) {
    std::mt19937 random(2026);
    UserCountsTable t;
    Model model;
    int32_t next[3] = {1000, 1000, 1000};
    for (int i = 0; i < 200000; ++i) {
        // Mostly one file after another, sometimes back to an earlier one.
        const int32_t file = random() % 50 == 0 ? static_cast<int32_t>(random() % 3) : (i / 70000);
        const int32_t user = static_cast<int32_t>(random() % 300);
        const uint32_t roll = random() % 100;
        int32_t id;
        if (roll < 35) {
            id = next[file]++;  // rising, as a server numbers them
        } else if (roll < 45) {
            id = static_cast<int32_t>(random() % 2000);  // any order, repeats included
        } else {
            id = next[file] - 1 - static_cast<int32_t>(random() % 40);  // a recent one
        }
        if (roll < 55) {
            const int32_t method = static_cast<int32_t>(random() % 16) - 1;
            t.Login(file, user, id, method);
            model.Login(file, user, id, method);
        } else {
            const int32_t seconds = static_cast<int32_t>(random() % 3600);
            t.Logout(file, user, id, seconds);
            model.Logout(file, user, id, seconds);
        }
        if (i % 50000 == 0) ExpectSame(t, model);
    }
    ExpectSame(t, model);
}

TEST(UserCountsTable, AnEndedSessionLeavesTheOpenSessionsAndASecondLogoutCountsForItsMethodAgain) {
    UserCountsTable t;
    t.Login(0, 1, 10, 1);
    t.Login(0, 1, 11, 2);
    t.Login(0, 1, 12, 3);  // 10 and 11 are older sessions now
    t.Logout(0, 1, 11, 100);
    EXPECT_EQ(t.Find(0, 1)->durations[2], 100);
    EXPECT_EQ(t.OlderSessionsHeld(), 1u);  // only 10 can still end
    t.Logout(0, 1, 11, 50);  // ended already: still a session of method 2
    EXPECT_EQ(t.Find(0, 1)->durations[2], 150);
    EXPECT_EQ(t.Find(0, 1)->durations[0], 150);
    t.Logout(0, 1, 10, 7);
    EXPECT_EQ(t.Find(0, 1)->durations[1], 7);
    EXPECT_EQ(t.OlderSessionsHeld(), 0u);
    // The newest session: each of its logouts counts for its method, also once a newer one started.
    t.Logout(0, 1, 12, 5);
    t.Logout(0, 1, 12, 5);
    EXPECT_EQ(t.Find(0, 1)->durations[3], 10);
    t.Login(0, 1, 13, 5);
    t.Logout(0, 1, 12, 5);
    EXPECT_EQ(t.Find(0, 1)->durations[3], 15);
    // A session logged in again after it ended counts for its newer method, to no method too.
    t.Login(0, 1, 11, 6);
    t.Logout(0, 1, 11, 20);
    t.Logout(0, 1, 11, 20);
    EXPECT_EQ(t.Find(0, 1)->durations[6], 40);
    EXPECT_EQ(t.Find(0, 1)->durations[2], 150);
    t.Login(0, 1, 10, 13);
    t.Logout(0, 1, 10, 9);
    EXPECT_EQ(t.Find(0, 1)->durations[1], 7);
    EXPECT_EQ(t.Find(0, 1)->durations[0], 150 + 7 + 15 + 40 + 9);
    // A logout between known sessions that never logged in: the total only.
    t.Login(0, 1, 20, 4);
    t.Logout(0, 1, 14, 1);
    EXPECT_EQ(t.Find(0, 1)->durations[0], 150 + 7 + 15 + 40 + 9 + 1);
    EXPECT_EQ(t.Find(0, 1)->durations[4], 0);
}

TEST(UserCountsTable, ASessionResumedAfterManyOthersEndedKeepsItsMethod) {
    // A few users with long, overlapping sessions: user 0's session 1 stays open while some
    // hundred thousand sessions of the others open and end, and its logout comes last.
    UserCountsTable t;
    t.Login(0, 0, 1, 5);
    t.Login(0, 0, 2, 6);  // session 1 is one of user 0's older sessions from now on
    int32_t id = 100;
    size_t most = 0;
    for (int round = 0; round < 25000; ++round) {
        for (int32_t user = 1; user <= 4; ++user) {
            t.Login(0, user, id, 7);
            t.Login(0, user, id + 1, 8);
            t.Logout(0, user, id, 60);  // the older one ends first
            t.Logout(0, user, id + 1, 60);
            id += 2;
        }
        most = std::max(most, t.OlderSessionsHeld());
    }
    // Only user 0's open session and the last few, not every session met; the ended ones wait
    // in their log, never asked for.
    EXPECT_LE(most, 8u);
    EXPECT_EQ(t.EndedSessionsInLog(), t.EndedSessionsHeld());
    EXPECT_EQ(t.EndedSessionsHeld(), 25000u * 4 * 2 - 4);
    t.Logout(0, 0, 1, 4000);
    const UserCounts* c = t.Find(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->durations[5], 4000);
    EXPECT_EQ(c->durations[0], 4000);
    EXPECT_EQ(t.Find(0, 3)->durations[7], 25000 * 60);
    EXPECT_EQ(t.Find(0, 3)->durations[8], 25000 * 60);
}

TEST(UserCountsTable, OlderSessionsOfManyUsersAreFoundAfterTheirLogFillsManyBlocks) {
    // Enough users for slots of three bytes, each with an open older session whose ID jumps far
    // from the one logged before it, so that the log of older sessions spans many blocks and
    // holds steps of every length and both signs.
    UserCountsTable t;
    Model model;
    constexpr int32_t kUsers = 70000;
    auto idOf = [](int32_t user) { return user % 2 == 0 ? user * 30011 : INT32_MIN + user * 7; };
    for (int32_t user = 0; user < kUsers; ++user) {
        const int32_t method = user % 14;
        t.Login(1, user, idOf(user), method);
        model.Login(1, user, idOf(user), method);
        t.Login(1, user, INT32_MAX - user % 3, 1);  // newer: the first becomes an older session
        model.Login(1, user, INT32_MAX - user % 3, 1);
    }
    EXPECT_EQ(t.OlderSessionsHeld(), static_cast<size_t>(kUsers));
    for (int32_t user = kUsers - 1; user >= 0; user -= 3) {
        t.Logout(1, user, idOf(user), user % 1000 + 1);
        model.Logout(1, user, idOf(user), user % 1000 + 1);
    }
    ExpectSame(t, model);
}
