// The comparison list (form 1013) and hourly tables (form 1008) windows played by qn-script over
// two analyses saved by the program: their panes against the table tool's tables, and each
// window's golden picture, headless and on the X display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "saved_analyses.h"
#include "support/png_compare.h"

namespace {

class ComparisonWindowScripts : public comparisontest::SavedAnalyses<> {
protected:
    // Saved with the login details on as well, so that the Data Comparison window offers the
    // Hourly Logins item.
    static void SetUpTestSuite() {
        home_ = new qntest::PrivateHome();
        mon_ = new std::string(Save(*home_, "qnl/Mon", "Mon", {"Login Details=1"}));
        tue_ = new std::string(Save(*home_, "report_tables/Tue", "Tue", {"Login Details=1"}));
    }
    qntest::ProgramResult Play(const std::vector<std::string>& lines, bool x11 = false) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args{"--script", script};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    // Both analyses chosen in the Data Comparison window and loaded, from files at fixed places
    // with fixed dates (the window shows both), each put there by a rename so that a test running
    // at the same time never sees half a file; then the lines of `then`.
    std::vector<std::string> Loaded(const std::vector<std::string>& then) {
        setenv("TZ", "UTC", 1);
        const std::string folder = "/tmp/qn-comparison-lists";
        std::filesystem::create_directories(folder);
        std::vector<std::string> lines{"click #2000", "click #1082"};
        for (const std::string* saved : {mon_, tue_}) {
            const std::string name = saved == mon_ ? "/Mon.qnl" : "/Tue.qnl";
            const std::string staged = tmp_.file("staged.qnl");
            qntest::WriteFileBytes(staged, qntest::ReadFileBytes(*saved));
            struct utimbuf times {1700000000, 1700000000};
            EXPECT_EQ(utime(staged.c_str(), &times), 0);
            std::filesystem::rename(staged, folder + name);
            lines.push_back("choose " + folder + name);
        }
        lines.push_back("idle");
        lines.insert(lines.end(), then.begin(), then.end());
        return lines;
    }
    std::string Tool(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--load", *mon_, "--load", *tue_};
        all.insert(all.end(), args.begin(), args.end());
        const qntest::ProgramResult r = qntest::RunProgram(QN_REPORT_TABLE_PATH, all, home_->root().path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // The users list (category 7086, its first item) and the hourly tables (7089, second item).
    static std::vector<std::string> UsersList() { return {"command 7086", "click #4000", "idle"}; }
    static std::vector<std::string> HourlyTables() { return {"command 7089", "click #4002", "idle"}; }

    void ExpectGolden(const std::vector<std::string>& open, const std::string& golden) {
        const std::string out = tmp_.file("headless.png");
        std::vector<std::string> lines = open;
        lines.push_back("grab-window " + out);
        const auto r = Play(Loaded(lines));
        ASSERT_EQ(r.status, 0) << r.err;
        const char* update = std::getenv("QN_UPDATE_GOLDENS");
        if (update && *update == '1') qntest::WriteFileBytes(golden, qntest::ReadFileBytes(out));
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, golden, &first), 0) << first;
    }
    void ExpectX11Golden(const std::vector<std::string>& open, const std::string& golden) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
        const std::string out = tmp_.file("x11.png");
        std::vector<std::string> lines = open;
        lines.push_back("grab-window " + out);
        const auto r = Play(Loaded(lines), true);
        if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
        ASSERT_EQ(r.status, 0) << r.err;
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, golden, &first), 0) << first;
    }
    qntest::TempDir tmp_;
};

using ComparisonListsScript = ComparisonWindowScripts;
using ComparisonHourlyTablesScript = ComparisonWindowScripts;

std::string ListGolden() { return qntest::FixturePath("compare/comparison_list_1013.png"); }
std::string HourlyGolden() { return qntest::FixturePath("compare/comparison_hourly_1008.png"); }

using comparisontest::Rows;

std::string Sorted(std::string text) {
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(text.substr(start, end - start));
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string& row : rows) out += row + "\n";
    return out;
}

TEST_F(ComparisonListsScript, TheUsersListHoldsTheToolsRowsLargestSecondColumnFirst) {
    const std::string out = tmp_.file("users.txt");
    std::vector<std::string> lines = UsersList();
    lines.push_back("windows");
    lines.push_back("export #1038 " + out);
    const auto r = Play(Loaded(lines));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Data Comparison - UsersActivity"), std::string::npos) << r.out;
    const std::string clean = Rows(qntest::ReadFileBytes(out));
    // The right column descending, an empty cell above any name, then the left column the same way.
    EXPECT_EQ(clean, "carl\t\nbob\t\nanna\t\n\tdave\n");
    EXPECT_EQ(Sorted(clean), Sorted(Tool({"BuildComparisonListTable", "13500"})));
    // The tool gives the pane's columns: width, justification.
    EXPECT_EQ(Tool({"ComparisonListColumns", "13500"}), "150\t0\n150\t8\n");
}

TEST_F(ComparisonListsScript, HeadlessPictureEqualsTheGolden) { ExpectGolden(UsersList(), ListGolden()); }
TEST_F(ComparisonListsScript, X11GrabEqualsTheGolden) { ExpectX11Golden(UsersList(), ListGolden()); }

TEST_F(ComparisonHourlyTablesScript, ThePanesHoldTheToolsTables) {
    const struct {
        std::vector<std::string> before;
        int16_t host;
        std::vector<std::string> tool;
    } cases[] = {
        // The panes of one place stand on top of each other: the script reaches the one shown,
        // the left side's, the weekly and monthly ones once their outer tab is brought forward
        // (the in-process tests read all nine).
        {{}, 1007, {"BuildHourlyProtocolTable", "left"}},
        {{"tab #1001 1", "idle"}, 1011, {"BuildWeekdayProtocolTable", "left"}},
        {{}, 1013, {"BuildMonthProtocolTable", "left"}},
    };
    std::vector<std::string> lines = HourlyTables();
    lines.push_back("windows");
    for (const auto& c : cases) {
        lines.insert(lines.end(), c.before.begin(), c.before.end());
        lines.push_back("export #" + std::to_string(c.host) + " " + tmp_.file(std::to_string(c.host)));
    }
    const auto r = Play(Loaded(lines));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Data Hourly Logins"), std::string::npos) << r.out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string body = Rows(qntest::ReadFileBytes(tmp_.file(std::to_string(c.host))));
        EXPECT_EQ(body, Tool(c.tool));
    }
}

TEST_F(ComparisonHourlyTablesScript, HeadlessPictureEqualsTheGolden) { ExpectGolden(HourlyTables(), HourlyGolden()); }
TEST_F(ComparisonHourlyTablesScript, X11GrabEqualsTheGolden) { ExpectX11Golden(HourlyTables(), HourlyGolden()); }

}  // namespace
