// The table window as qn-script opens it over the Monday run (a user's logins of one file): its
// picture headless against its golden, the same script on the X display (under xvfb-run) giving
// the same pixels, and its pane exported with `export #0` against the table tool's printout.
// QN_UPDATE_GOLDENS=1 rewrites the picture (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"
#include "viewer/table_export.h"

namespace {

std::string Golden() { return qntest::FixturePath("desktop/table_window.png"); }

class TableWindowProgram : public ::testing::Test {
protected:
    // Runs Monday, opens anna's logins of a.log, and ends with `last`.
    qntest::ProgramResult Play(const std::string& last, bool x11) {
        const std::string text = "click #1002\nclick #1015\nidle\nlogin-detail 2 161 anna a.log\nidle\n" + last + "\n";
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, text);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1", "--set",
                                      "LogFolder=" + qntest::FixturePath("qnl/Mon")};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    qntest::TempDir tmp_;
};

TEST_F(TableWindowProgram, GoldenPictureOfTheTableWindow) {
    const std::string out = tmp_.file("table.png");
    const auto r = Play("grab-window " + out, false);
    ASSERT_EQ(r.status, 0) << r.err;
    if (const char* update = std::getenv("QN_UPDATE_GOLDENS"); update && *update == '1')
        qntest::WriteFileBytes(Golden(), qntest::ReadFileBytes(out));
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, Golden(), &first), 0) << first;
}

TEST_F(TableWindowProgram, X11GrabOfTheTableWindowEqualsThePicture) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = tmp_.file("x11-table.png");
    const auto r = Play("grab-window " + out, true);
    if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::PngDifferences(out, Golden(), &first), 0) << first;
}

TEST_F(TableWindowProgram, ExportOfTheTableWindowIsTheToolsTable) {
    const std::string out = tmp_.file("export.txt");
    const auto r = Play("windows\nexport #0 " + out, false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=anna -a.log\n"), std::string::npos) << r.out;
    const auto tool = qntest::RunProgram(
        QN_REPORT_TABLE_PATH,
        {"--run", qntest::FixturePath("qnl/Mon"), "BuildUserLoginSessions", "2", "anna", "a.log"}, tmp_.path());
    ASSERT_EQ(tool.status, 0) << tool.err;
    ASSERT_FALSE(tool.out.empty());
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(out)), viewertest::NormaliseToolTable(tool.out));
}

TEST_F(TableWindowProgram, ExportWithoutATablePaneIsALineThatCannotBeCarriedOut) {
    const auto r = Play("export #4444 " + tmp_.file("none.txt"), false);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot be carried out"), std::string::npos) << r.err;
}

}  // namespace
