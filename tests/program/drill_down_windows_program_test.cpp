// The drill-down windows as qn-script opens them: the Statistics Control and User Activity tables
// against the table tool, the event buttons of one file and the Activity Detail window they open,
// and one golden picture each of forms 1029, 1013 (a conference table), 1028 and 1014, headless and
// the same script on the X display (under xvfb-run) giving the same pixels. QN_UPDATE_GOLDENS=1
// rewrites the pictures (only on purpose).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"
#include "viewer/table_export.h"

namespace {

class DrillDownProgram : public ::testing::Test {
protected:
    // Runs `folder` from the main window, presses View and plays `lines`.
    qntest::ProgramResult Play(const std::string& folder, const std::string& lines, bool x11 = false) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, "click #1002\nidle\nclick #1003\nidle\n" + lines);
        std::vector<std::string> args{"--script", script,           "--set", "FolderMode=1", "--set",
                                      "LogFolder=" + folder, "--set", "Actions=1", "--set", "Conference=1"};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    std::string Tool(const std::vector<std::string>& args) {
        const auto r = qntest::RunProgram(QN_REPORT_TABLE_PATH, args, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // A folder holding only the Monday run's a.log.
    std::string OnlyA() {
        const std::string dir = tmp_.file("only-a");
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(qntest::FixturePath("qnl/Mon/a.log"), dir + "/a.log",
                                   std::filesystem::copy_options::overwrite_existing);
        return dir;
    }
    qntest::TempDir tmp_;
};

using StatControlWindowProgram = DrillDownProgram;

// The Summary Report's "Statistics Control" entry: category 7086, entry picture 4004 (11214).
constexpr const char* kStatisticsItem = "command 7086\nidle\nclick #4004\nidle\n";
using UserActivityWindowProgram = DrillDownProgram;
using DrillDownWindowGolden = DrillDownProgram;

TEST_F(StatControlWindowProgram, AllFilesExportIsTheToolsTable) {
    const std::string mon = qntest::FixturePath("qnl/Mon");
    const std::string out = tmp_.file("stats.txt");
    // The Summary Report's third category, its third entry (11214).
    const auto r = Play(mon, std::string(kStatisticsItem) + "windows\nexport #1038 " + out + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Statistics Report - All Files\n"), std::string::npos) << r.out;
    const std::string tool = Tool({"--run", mon, "--set", "Actions=1", "BuildStatisticsTable", "All Files"});
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(out)), viewertest::NormaliseToolTable(tool));
}

// Statistics Control chosen from the Reports menu before the Summary ever opened takes the file
// the Summary starts on ("All Files" for a folder of several), not a file without a name and an
// empty table.
TEST_F(StatControlWindowProgram, FromTheMenuBeforeTheSummaryItShowsAllFiles) {
    const std::string mon = qntest::FixturePath("qnl/Mon");
    const std::string script = tmp_.file("menu.txt"), out = tmp_.file("stats.txt");
    qntest::WriteFileBytes(script, "click #1002\nidle\nreport 232\nidle\nwindows\nexport #1038 " + out + "\n");
    const auto r = qntest::RunProgram(
        QN_SCRIPT_PATH, {"--script", script, "--set", "FolderMode=1", "--set", "LogFolder=" + mon, "--set", "Actions=1"},
        tmp_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Statistics Report - All Files\n"), std::string::npos) << r.out;
    const std::string tool = Tool({"--run", mon, "--set", "Actions=1", "BuildStatisticsTable", "All Files"});
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(out)), viewertest::NormaliseToolTable(tool));
}

TEST_F(StatControlWindowProgram, ASavedAnalysisWithoutActionsGivesAnEmptyWindow) {
    // Mon saved, its action statistics ('Acti') taken out, then loaded and viewed.
    const std::string saved = tmp_.file("saved");
    std::filesystem::create_directories(saved);
    setenv("QN_HEADLESS", "1", 1);
    const auto run = qntest::RunProgram(QN_PROGRAM_PATH,
                                        {"--scheduled", "--set", "LogFolder=" + qntest::FixturePath("qnl/Mon"), "--set",
                                         "Actions=1", "--set", "SaveData=1", "--set", "SaveStatControl=1", "--set",
                                         "AnalysedDataFolder=" + saved},
                                        tmp_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // The users' actions stay (the entry is offered), the statistics table's resource is renamed.
    std::string bytes = qntest::ReadFileBytes(saved + "/Mon.qnl");
    const size_t at = bytes.find("Acti");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find("Acti", at + 1), std::string::npos);
    bytes.replace(at, 4, "Actz");
    qntest::WriteFileBytes(saved + "/Mon.qnl", bytes);
    const std::string script = tmp_.file("load.txt");
    const std::string out = tmp_.file("stats.txt");
    qntest::WriteFileBytes(script, std::string("idle\nstate\nclick #1003\nidle\n") + kStatisticsItem +
                                       "windows\nexport #1038 " + out + "\n");
    const auto r = qntest::RunProgram(
        QN_SCRIPT_PATH, {"--script", script, "--set", "Actions=1", saved + "/Mon.qnl"}, tmp_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("state=7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("window=Statistics Report - All Files\n"), std::string::npos) << r.out;
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(out)), "");
}

TEST_F(StatControlWindowProgram, AnEventButtonOpensItsActivityDetail) {
    const auto r = Play(OnlyA(), "report 232\nidle\ntext #2100\ntext #2101\nclick #2010\nidle\nwindows\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#2100=Download\n#2101=Login\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("window=Download Report - a.log\n"), std::string::npos) << r.out;
}

TEST_F(StatControlWindowProgram, DetailShowsTheEventsLinesAndTheChartTabItsChart) {
    const std::string chart = tmp_.file("chart.png");
    // The Activity Detail window's third tab header, then its "Detail" icon.
    const auto r = Play(OnlyA(), "report 232\nidle\nclick #2010\nidle\nclick 271 154\nidle\npicture #1001 " + chart +
                                     "\nclick #1002\nidle\nwindows\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Download\n"), std::string::npos) << r.out;
    const std::string png = qntest::ReadFileBytes(chart);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(UserActivityWindowProgram, AllFilesExportIsTheToolsTable) {
    const std::string mon = qntest::FixturePath("qnl/Mon");
    const std::string out = tmp_.file("users.txt");
    const auto r = Play(mon, "report 233\nidle\nwindows\nexport #1038 " + out + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=User Activity Report - All Files\n"), std::string::npos) << r.out;
    // Format 7 logs: the table's last cell (the logins) has no column, so the export leaves it out.
    const std::string tool = viewertest::NormaliseToolTable(Tool({"--run", mon, "BuildUserActivityTable", "All Files"}));
    std::string shown;
    for (size_t from = 0; from < tool.size();) {
        const size_t end = tool.find('\n', from);
        const std::string row = tool.substr(from, end - from);
        shown += row.substr(0, row.rfind('\t')) + "\n";
        from = end + 1;
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(out)), shown);
}

struct GoldenCase {
    const char* name;
    const char* folder;  // null: the folder with only a.log
    const char* lines;
};
const GoldenCase kGoldens[] = {
    {"stat_control_1029", nullptr, "report 232\nidle\n"},
    {"conference_1013", "viewer/containers", "command 7087\nidle\nclick #4000\nidle\n"},
    {"activity_detail_1028", nullptr, "report 232\nidle\nclick #2010\nidle\n"},
    {"user_activity_1014", nullptr, "report 233\nidle\n"},
};

TEST_F(DrillDownWindowGolden, HeadlessPicturesAndX11GrabsEqualTheGoldens) {
    const char* display = std::getenv("DISPLAY");
    for (const GoldenCase& c : kGoldens) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.folder ? qntest::FixturePath(c.folder) : OnlyA();
        const std::string golden = qntest::FixturePath(std::string("desktop/") + c.name + ".png");
        const std::string out = tmp_.file(std::string(c.name) + ".png");
        const auto r = Play(folder, std::string(c.lines) + "grab-window " + out + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        if (const char* update = std::getenv("QN_UPDATE_GOLDENS"); update && *update == '1')
            qntest::WriteFileBytes(golden, qntest::ReadFileBytes(out));
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, golden, &first), 0) << first;
        if (!display || !*display) continue;
        const std::string grabbed = tmp_.file(std::string("x11-") + c.name + ".png");
        const auto x = Play(folder, std::string(c.lines) + "grab-window " + grabbed + "\n", true);
        if (x.status == 1 && x.err.find("display cannot be opened") != std::string::npos) continue;
        ASSERT_EQ(x.status, 0) << x.err;
        EXPECT_EQ(qntest::PngDifferences(grabbed, golden, &first), 0) << first;
    }
}

}  // namespace
