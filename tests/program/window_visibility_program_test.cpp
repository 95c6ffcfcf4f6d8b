// Opening a window hides no other: Settings opened over the report windows, and the Data Comparison
// and Web Stats windows opened from the main window, leave every window that was shown still shown
// (only the compact mode hides the main window). A large window opened in front covers the smaller
// ones centred under it; bringing one to the front shows it again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The titles the first `windows` line after the marker printed.
std::vector<std::string> WindowsAfter(const std::string& out, const std::string& marker) {
    std::vector<std::string> titles;
    std::istringstream in(out.substr(out.find(marker) == std::string::npos ? out.size() : out.find(marker)));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("window=", 0) == 0) titles.push_back(line.substr(7));
        else if (!titles.empty()) break;
    }
    return titles;
}

bool Holds(const std::vector<std::string>& titles, const std::string& title) {
    for (const std::string& t : titles)
        if (t == title) return true;
    return false;
}

class WindowVisibility : public ::testing::Test {
protected:
    qntest::ProgramResult Play(const std::string& lines, const std::string& folder) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, lines);
        return qntest::RunProgram(QN_SCRIPT_PATH,
                                  {"--script", script, "--set", "FolderMode=1", "--set", "LogFolder=" + folder, "--set",
                                   "Loadiptocountry=0"},
                                  tmp_.path());
    }
    qntest::TempDir tmp_;
};

TEST_F(WindowVisibility, SettingsLeavesTheReportWindowsShown) {
    const auto r = Play("click #1002\nidle\nclick #1003\nidle\nreport 237\nidle\nwindows\ncommand 276\nidle\n"
                        "state\nwindows\n",
                        qntest::FixturePath("qnl/Mon"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> after = WindowsAfter(r.out, "state=");
    ASSERT_FALSE(after.empty()) << r.out;
    EXPECT_EQ(after.front(), "Settings");
    for (const char* shown : {"Summary Report", "Quillane Log Vazozaza"}) EXPECT_TRUE(Holds(after, shown)) << r.out;
    EXPECT_EQ(after.size(), 4u) << r.out;  // and the Quillane report
}

TEST_F(WindowVisibility, DataComparisonAndWebStatsLeaveTheMainWindowShown) {
    const struct Case {
        const char* what;
        std::string lines, folder, opened;
    } cases[] = {
        {"Data Comparison", "click #2000\nidle\nstate\nwindows\n", qntest::FixturePath("qnl/Mon"), "Data Comparison"},
        {"Web Stats", "click #1002\nidle\nclick #1003\nidle\ncommand 7083\nidle\nstate\nwindows\n",
         qntest::FixturePath("voiceweb/web"), "Quillane Log Vazozaza - Web Stats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = Play(c.lines, c.folder);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> after = WindowsAfter(r.out, "state=");
        ASSERT_FALSE(after.empty()) << r.out;
        EXPECT_EQ(after.front(), c.opened);
        EXPECT_TRUE(Holds(after, "Quillane Log Vazozaza")) << r.out;
    }
}

}  // namespace
