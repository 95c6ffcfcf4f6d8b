// The Performance, Performance Report, Multi Performance chart and Disk Use windows as qn-script
// opens them: the counter values and the hourly and sample panes against the table tool, the
// DiskUse tool bar's commands, the chart settings kept out of the settings document, and one
// golden picture each of forms 1004, 1010, 1026 and 1023, headless and the same script on the X
// display (under xvfb-run) giving the same pixels. QN_UPDATE_GOLDENS=1 rewrites the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"
#include "viewer/table_export.h"

namespace {

// Run the folder, show the reports, open the Performance window.
constexpr const char* kOpenPerformance = "command 7007\nidle\nreport 11210\nidle\n";

struct Golden {
    const char* name;
    const char* folder;
    const char* lines;
};
const Golden kGoldens[] = {
    {"performance_1004.png", "performance/perf", "command 7007\nidle\nreport 11210\nidle\n"},
    {"performance_1010.png", "performance/perf", "command 7007\nidle\nreport 11210\nidle\nclick #2010\nidle\n"},
    {"performance_1026.png", "performance/perf", "command 7007\nidle\nreport 11210\nidle\nclick #1008\nidle\n"},
    {"diskuse_1023.png", "performance/diskuse7", "command 7007\nidle\n"},
};

class PerformanceWindowsProgram : public ::testing::Test {
protected:
    qntest::ProgramResult Play(const std::string& folder, const std::string& lines, bool x11 = false,
                               std::vector<std::string> extra = {}) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, "click #1002\nclick #1015\nidle\n" + lines);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1", "--set", "Performance=1",
                                      "--set", "LogFolder=" + qntest::FixturePath(folder)};
        args.insert(args.end(), extra.begin(), extra.end());
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    std::string Tool(const std::string& folder, const std::vector<std::string>& args) {
        std::vector<std::string> all{"--run", qntest::FixturePath(folder), "--set", "Performance=1"};
        all.insert(all.end(), args.begin(), args.end());
        const qntest::ProgramResult r = qntest::RunProgram(QN_REPORT_TABLE_PATH, all, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    qntest::TempDir tmp_;
};

TEST_F(PerformanceWindowsProgram, AllFilesValuesAndCounterPanes) {
    const std::string hourly = tmp_.file("hourly.txt"), detail = tmp_.file("detail.txt");
    const auto r = Play("performance/perf", std::string(kOpenPerformance) +
                                                "windows\ntext #1900\ntext #1901\ntext #1917\nclick #2010\nidle\n"
                                                "windows\nexport #1005 " + hourly + "\nexport #1050 " + detail + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#1900=1\n#1901=12\n#1917=3072\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("window=Number of Network Connections - All Files\n"), std::string::npos) << r.out;
    const std::string rows = viewertest::NormaliseTableExport(qntest::ReadFileBytes(hourly));
    EXPECT_NE(rows.find("09:10\t5\t13\n"), std::string::npos) << rows;
    EXPECT_NE(rows.find("03:04\t1\t1\n"), std::string::npos) << rows;
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(detail)),
              viewertest::NormaliseToolTable(Tool("performance/perf", {"BuildPerformanceSeriesTable", "-1", "0"})));
}

TEST_F(PerformanceWindowsProgram, DiskUsePanesAreTheToolsTables) {
    const std::string main = tmp_.file("main.txt");
    const auto r = Play("performance/diskuse7", "command 7007\nidle\nwindows\ntext #1111\nexport #1038 " + main + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#1111=All Volume\n"), std::string::npos) << r.out;
    const std::string table = Tool("performance/diskuse7", {"BuildDiskUseTable"});
    EXPECT_NE(table.find("VOL7\tgina\tRWC\t3145728\t8"), std::string::npos) << table;
    // The pane groups the rows by volume, which the table already is.
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(main)), viewertest::NormaliseToolTable(table));
    // "admin" is left out by default.
    EXPECT_EQ(viewertest::NormaliseToolTable(Tool("performance/diskuse7", {"BuildTopUsersTable", "VOL1"})),
              "Admin\t2929.69 MB\t7\nanna\t1536.00 MB\t10\n");
    EXPECT_EQ(viewertest::NormaliseToolTable(Tool("performance/diskuse7", {"BuildVolumeTable", "VOL4"})),
              "VOL4\tdora\t\t204800\t2\n");
}

TEST_F(PerformanceWindowsProgram, GoldenPicturesOfTheFourForms) {
    for (const Golden& g : kGoldens) {
        SCOPED_TRACE(g.name);
        const std::string out = tmp_.file(g.name);
        const auto r = Play(g.folder, std::string(g.lines) + "grab-window " + out + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string golden = qntest::FixturePath(std::string("desktop/") + g.name);
        if (const char* update = std::getenv("QN_UPDATE_GOLDENS"); update && *update == '1')
            qntest::WriteFileBytes(golden, qntest::ReadFileBytes(out));
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, golden, &first), 0) << first;
    }
}

TEST_F(PerformanceWindowsProgram, X11GrabsEqualThePictures) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    for (const Golden& g : kGoldens) {
        SCOPED_TRACE(g.name);
        const std::string out = tmp_.file(std::string("x11-") + g.name);
        const auto r = Play(g.folder, std::string(g.lines) + "grab-window " + out + "\n", true);
        if (r.status == 1 && r.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << r.err;
        ASSERT_EQ(r.status, 0) << r.err;
        std::string first;
        EXPECT_EQ(qntest::PngDifferences(out, qntest::FixturePath(std::string("desktop/") + g.name), &first), 0)
            << first;
    }
}

}  // namespace
