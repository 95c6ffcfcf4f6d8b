// The generator's traffic shapes and what the program makes of them: few users with long,
// overlapping Format 8 sessions, web requests for many pages by many agents; the Format 8 session
// accounting holds only the sessions that can still end over such traffic; and the program's
// summaries of generated folders of each shape are the ones recorded before the readers' speed
// work (tests/fixtures/loggen/*.expected).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/user_counts_table.h"
#include "core/web_reader.h"
#include "loggen/log_generator.h"
#include "support/test_support.h"

namespace {

// Calls f(fields) for each record line of a generated log (the header skipped).
template <class F>
void ForEachRecord(const LogGenOptions& options, F&& f) {
    CLogGenerator generator(options);
    std::string line;
    std::vector<std::string> fields;
    bool first = true;
    while (generator.AppendNextLine(line)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!first || options.kind == LogKind::kWeb) {
            fields.clear();
            size_t at = 0;
            for (;;) {
                const size_t tab = line.find('\t', at);
                fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
                if (tab == std::string::npos) break;
                at = tab + 1;
            }
            f(fields);
        }
        first = false;
        line.clear();
    }
}

LogGenOptions FewUsers(int64_t lines) {
    LogGenOptions o;
    o.kind = LogKind::kFormat8;
    o.shape = TrafficShape::kFewUsers;
    o.users = 200;
    o.lines = lines;
    o.seed = 66;
    return o;
}

}  // namespace

TEST(TrafficShapes, NamesGoBothWays) {
    for (TrafficShape shape : {TrafficShape::kManyUsers, TrafficShape::kFewUsers, TrafficShape::kManyPages}) {
        TrafficShape back = TrafficShape::kManyUsers;
        ASSERT_TRUE(TrafficShapeOfName(TrafficShapeName(shape), &back));
        EXPECT_EQ(back, shape);
    }
    TrafficShape none = TrafficShape::kFewUsers;
    EXPECT_FALSE(TrafficShapeOfName("some-users", &none));
    EXPECT_FALSE(TrafficShapeOfName(nullptr, &none));
}

TEST(TrafficShapes, FewUsersKeepSeveralSessionsOpenAndEndThemOutOfOrder) {
    std::map<std::string, std::set<std::string>> open;
    size_t mostOpen = 0, endedOutOfOrder = 0, logins = 0;
    ForEachRecord(FewUsers(200000), [&](const std::vector<std::string>& f) {
        if (f.size() < 5 || (f[3] != "Login" && f[3] != "Logout")) return;
        std::set<std::string>& mine = open[f[4]];
        if (f[3] == "Login") {
            ++logins;
            EXPECT_TRUE(mine.insert(f[2]).second) << "a session ID is used once";
        } else if (f[3] == "Logout" && f[2] != "0") {
            ASSERT_EQ(mine.count(f[2]), 1u) << "a logout ends a session of its user that is open";
            // Session IDs rise, so a logout of any but the highest ends a session out of order.
            if (std::stoll(f[2]) < std::stoll(*mine.rbegin())) ++endedOutOfOrder;
            mine.erase(f[2]);
        }
        mostOpen = std::max(mostOpen, mine.size());
    });
    EXPECT_LE(open.size(), 200u);
    EXPECT_GT(logins, 10000u);
    EXPECT_EQ(mostOpen, 8u);
    EXPECT_GT(endedOutOfOrder, logins / 5);
}

TEST(TrafficShapes, ManyPagesDrawFromManyPagesAndAgents) {
    LogGenOptions o;
    o.kind = LogKind::kWeb;
    o.shape = TrafficShape::kManyPages;
    o.lines = 50000;
    std::set<std::string> pages, agents;
    ForEachRecord(o, [&](const std::vector<std::string>& f) {
        ASSERT_EQ(f.size(), 7u);
        pages.insert(f[4]);
        agents.insert(f[5]);
    });
    EXPECT_GT(pages.size(), 30000u);
    EXPECT_GT(agents.size(), 10000u);
    // The combined format carries the same requests.
    o.kind = LogKind::kWebCombined;
    CLogGenerator combined(o);
    std::string line;
    ASSERT_TRUE(combined.AppendNextLine(line));
    EXPECT_NE(line.find(" Build/"), std::string::npos) << line;
}

TEST(TrafficShapes, TheOlderSessionsHoldOnlySessionsThatCanStillEnd) {
    // Four million lines of few-users traffic fed to the session accounting as the Format 8 reader
    // feeds it: the older sessions held never pass the sessions open at the time (each user's
    // open ones but its newest, which the user's own counts keep) by more than the log of
    // sessions met since the last out-of-order logout.
    UserCountsTable table;
    std::map<std::string, int32_t> users;
    std::map<int32_t, std::set<int32_t>> open;
    size_t openNow = 0, mostHeld = 0, worstExcess = 0;
    int64_t records = 0;
    ForEachRecord(FewUsers(4000000), [&](const std::vector<std::string>& f) {
        if (f.size() < 5 || (f[3] != "Login" && f[3] != "Logout")) return;
        const int32_t user = users.emplace(f[4], static_cast<int32_t>(users.size())).first->second;
        const int32_t id = static_cast<int32_t>(std::stoll(f[2]));
        if (f[3] == "Login") {
            table.Login(0, user, id, 1);
            openNow += open[user].insert(id).second ? 1 : 0;
        } else {
            table.Logout(0, user, id, 60);
            openNow -= open[user].erase(id);
        }
        const size_t held = table.OlderSessionsHeld();
        mostHeld = std::max(mostHeld, held);
        if (held > openNow) worstExcess = std::max(worstExcess, held - openNow);
        ++records;
    });
    EXPECT_GT(records, 400000);
    // At most eight open sessions for each of 200 users; the log between two look-ups adds a few.
    EXPECT_LE(mostHeld, 200u * 8u + 64u);
    EXPECT_LE(worstExcess, 64u);
}

TEST(TrafficShapes, AMillionWebRequestsTakeAtMost24BytesEachInTheSiteLists) {
    // The requests of a million generated lines, handed to the web reader one by one: the per-site
    // lists hold each in 20 bytes (with its line's place when it has one), with the blocks'
    // unused room under 4 bytes a request.
    PrepareWebTables();
    LogGenOptions o;
    o.kind = LogKind::kWeb;
    o.lines = 1000000;
    o.addresses = 20000;
    CLogGenerator generator(o);
    std::string line;
    size_t counted = 0;
    while (generator.AppendNextLine(line)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (HandleWebLine(line.data(), line.size(), '\t')) ++counted;
        line.clear();
    }
    size_t listed = 0;
    for (const auto& [site, requests] : Web().WebRequestsBySite) listed += requests.size();
    EXPECT_EQ(listed, counted);
    EXPECT_GT(counted, 900000u);
    EXPECT_LE(WebRequestBytes(), 24 * counted);
    EXPECT_GE(WebRequestBytes(), sizeof(WebRequest) * counted);
    ClearWebTables();
}

// The program's summary of a generated folder, against the one recorded before the speed work.
class ShapeSummaries : public ::testing::TestWithParam<const char*> {};

TEST_P(ShapeSummaries, AreTheRecordedOnes) {
    const std::string name = GetParam();
    qntest::PrivateHome home;
    const std::string folder = home.root().file("logs");
    mkdir(folder.c_str(), 0700);
    LogGenOptions o;
    o.lines = 60000;
    o.seed = 66;
    if (name == "format8-few-users") {
        o = FewUsers(60000);
    } else if (name == "format8-many-users") {
        o.kind = LogKind::kFormat8;
    } else if (name == "web-many-pages") {
        o.kind = LogKind::kWeb;
        o.shape = TrafficShape::kManyPages;
        o.addresses = 5000;
    } else {
        o.kind = LogKind::kWeb;
        o.addresses = 5000;
    }
    ASSERT_EQ(WriteGeneratedLog(o, (folder + "/log.txt").c_str(), nullptr), 0);
    const qntest::ProgramResult r = qntest::RunProgram(
        QN_PROGRAM_PATH,
        {"--scheduled", "--set", "LogFolder=" + folder, "--set", "Activity by IP Address=1", "--set", "OU Activity=1",
         "--set", "Actions=1", "--set", "CliVer=1", "--set", "Performance=1", "--set", "Conference=1", "--set",
         "Document=1"},
        home.root().path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, qntest::ReadFileBytes(qntest::FixturePath("loggen/" + name + ".expected")));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeSummaries,
                         ::testing::Values("format8-few-users", "format8-many-users", "web-many-pages",
                                           "web-many-users"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& c : n) {
                                 if (c == '-') c = '_';
                             }
                             return n;
                         });
