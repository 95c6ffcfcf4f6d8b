// Where the program's dialogs start, as qn-script's dialog-start line reports them: Settings'
// Browse buttons at the folder their field names (or its nearest existing parent), Open File in the
// log folder until a dialog has chosen, then where that choice was; never the working folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

class DialogStarts : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"home", "logs", "other", "reports", "elsewhere"})
            std::filesystem::create_directories(tmp_.file(f));
        qntest::WriteFileBytes(tmp_.file("other/b.log"), "not a log\n");
        if (const char* home = getenv("HOME")) savedHome_ = home;
        setenv("HOME", tmp_.file("home").c_str(), 1);
    }
    void TearDown() override {
        if (savedHome_.empty()) unsetenv("HOME");
        else setenv("HOME", savedHome_.c_str(), 1);
    }
    // Plays the lines from the "elsewhere" folder (the working folder no dialog may start in) and
    // gives the dialog-start lines it printed.
    std::vector<std::string> Starts(const std::string& lines, const std::vector<std::string>& sets) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, lines);
        std::vector<std::string> args{"--script", script};
        for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
        const auto r = qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.file("elsewhere"));
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> starts;
        for (size_t at = r.out.find("dialog-start="); at != std::string::npos; at = r.out.find("dialog-start=", at + 1))
            starts.push_back(r.out.substr(at + 13, r.out.find('\n', at) - at - 13));
        return starts;
    }
    qntest::TempDir tmp_;
    std::string savedHome_;
};

TEST_F(DialogStarts, SettingsBrowseStartsAtTheFolderItsFieldNames) {
    // Browse of the log folder (the field shows the stored folder) and of the report folder (its
    // group is active only while Create Report is ticked).
    const std::string browse = "click #1001\nidle\nchoose " + tmp_.file("logs") +
                               "\nclick #1082\nidle\ndialog-start\ncommand 8012\nidle\nchoose " + tmp_.file("logs") +
                               "\nclick #1077\nidle\ndialog-start\n";
    const struct Case {
        std::string what, logFolder, reportFolder, logStart, reportStart;
    } cases[] = {
        {"existing folders", tmp_.file("logs"), tmp_.file("reports"), tmp_.file("logs"), tmp_.file("reports")},
        {"folders not made yet", tmp_.file("other/new/deeper"), tmp_.file("reports/2027/jan"), tmp_.file("other"),
         tmp_.file("reports")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto starts = Starts(browse, {"FolderMode=1", "CreateReport=1", "LogFolder=" + c.logFolder, "ReportFolder=" + c.reportFolder});
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0], "folder " + c.logStart);
        EXPECT_EQ(starts[1], "folder " + c.reportStart);
    }
}

TEST_F(DialogStarts, OpenFileStartsInTheLogFolderThenWhereTheLastDialogChose) {
    const std::string open = "choose " + tmp_.file("other/b.log") + "\nclick #1024\nidle\ndialog-start\n" +
                             "choose " + tmp_.file("other/b.log") + "\nclick #1024\nidle\ndialog-start\n";
    auto starts = Starts(open, {"LogFolder=" + tmp_.file("logs")});
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], "open-file " + tmp_.file("logs"));
    EXPECT_EQ(starts[1], "open-file " + tmp_.file("other"));
    // Without a log folder the first dialog starts at home, not in the working folder.
    starts = Starts(open, {});
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], "open-file " + tmp_.file("home"));
    EXPECT_EQ(starts[1], "open-file " + tmp_.file("other"));
}

}  // namespace
