// The protocol report windows as qn-script opens them (by their report commands): the FTP
// window's summary, activity table and chart hover against the table tool, the main protocol
// window's platform rows, and one golden picture each of forms 1100 (FTP), 1003 and 1021, headless
// and the same script on the X display (under xvfb-run) giving the same pixels.
// QN_UPDATE_GOLDENS=1 rewrites the pictures (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/png_compare.h"
#include "support/test_support.h"
#include "viewer/table_export.h"

namespace {

// The chart of the FTP window: the plot runs from client x 82 to 603 (24 bars of 21.7), its middle
// at client y 286; the Activity Chart tab's header is at (340, 79).
constexpr const char* kFtpChartTab = "click 430 79\nidle\n";

struct Golden {
    const char* name;
    const char* folder;
    const char* lines;
};
const Golden kGoldens[] = {
    {"protocol_1100_ftp.png", "viewer/ftp", "report 239\nidle\n"},
    {"protocol_1003_main.png", "qnl/Mon", "report 237\nidle\n"},
    {"protocol_1021_versions.png", "qnl/Mon", "report 237\nidle\ncommand 1507\nidle\n"},
};

class ProtocolWindowsProgram : public ::testing::Test {
protected:
    // Runs the folder, then plays `lines`.
    qntest::ProgramResult Play(const std::string& folder, const std::string& lines, bool x11 = false) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, "click #1002\nclick #1015\nidle\n" + lines);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1", "--set", "CliVer=1",
                                      "--set", "LogFolder=" + qntest::FixturePath(folder)};
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    std::string Tool(const std::string& folder, const std::vector<std::string>& args) {
        std::vector<std::string> all{"--run", qntest::FixturePath(folder), "--set", "CliVer=1"};
        all.insert(all.end(), args.begin(), args.end());
        const qntest::ProgramResult r = qntest::RunProgram(QN_REPORT_TABLE_PATH, all, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    qntest::TempDir tmp_;
};

TEST_F(ProtocolWindowsProgram, FtpWindowReadsAsTheTablesAndTheChartHover) {
    const std::string activity = tmp_.file("activity.txt");
    const auto r = Play("viewer/ftp", "report 239\nidle\nwindows\ntext #1007\ntext #1013\ntext #1008\ntext #1014\n"
                                      "tab #1010 2\nidle\nexport #1200 " + activity + "\n" + kFtpChartTab +
                                      "move 603 286\nhover\nmove 202 286\nhover\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=FTP Report - ftp.log\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("#1007=48\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("#1013=ftp.log\n"), std::string::npos) << r.out;
    const std::string summary = Tool("viewer/ftp", {"ShowProtocolHitsSummary", "ftp.log", "10"});
    for (const char* line : {"12 Hits - 5 AM to 6 AM", "0 Hits - MidNight to 1 AM"}) {
        EXPECT_NE(summary.find(line), std::string::npos) << summary;
    }
    EXPECT_NE(r.out.find("#1008=12 Hits - 5 AM to 6 AM\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("#1014=0 Hits - MidNight to 1 AM\n"), std::string::npos) << r.out;
    const std::string exported = viewertest::NormaliseTableExport(qntest::ReadFileBytes(activity));
    EXPECT_EQ(exported, viewertest::NormaliseToolTable(Tool("viewer/ftp", {"BuildFileHourlyTable", "ftp.log", "10"})));
    EXPECT_NE(exported.find("05:06\t12\t25.00%\n"), std::string::npos) << exported;
    // The right edge of the plot is no hour: nothing; then the hour-5 bar.
    EXPECT_NE(r.out.find("hover=\nhover=05:06 - 12 Hits\n"), std::string::npos) << r.out;
}

// A table on a tab not brought forward is not shown: exporting it fails and says so, and writes
// nothing; with its tab forward the same line writes its rows.
TEST_F(ProtocolWindowsProgram, ExportOfATableOnATabNotShownFails) {
    const std::string activity = tmp_.file("activity.txt");
    auto r = Play("viewer/ftp", "report 239\nidle\nexport #1200 " + activity + "\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("qn-script: line 6 cannot be carried out: \"FTP Report - ftp.log\" shows no table over "
                         "box #1200\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(activity));
    r = Play("viewer/ftp", "report 239\nidle\ntab #1010 2\nidle\nexport #1200 " + activity + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(viewertest::NormaliseTableExport(qntest::ReadFileBytes(activity)).find("05:06\t12\t25.00%\n"),
              std::string::npos);
}

TEST_F(ProtocolWindowsProgram, MainProtocolRowsOfAllFiles) {
    const auto r = Play("qnl/Mon", "report 237\nidle\nrows #11021\ntext #1039\ntext #1073\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // All Files: the lower-case platform names, no command on the rows' buttons.
    EXPECT_NE(r.out.find("11237\twindows\t2\t11232\t2\t66.67 %\n11236\tmac\t1\t11232\t1\t33.33 %\n#1039=3\n#1073=2\n"),
              std::string::npos)
        << r.out;
}

// Without the users' daily activity the Quillane Report's Login UserID tab is out of reach, not its
// Quillane tab: the platforms and the Client Versions button stay a click away.
TEST_F(ProtocolWindowsProgram, MainProtocolHidesItsLoginUserIdTabNotItsPlatforms) {
    auto r = Play("qnl/Mon", "report 237\nidle\ntab #1010 1\nidle\nclick #1041\nidle\nwindows\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Client Versions Report - All Files\nwindow=Quillane Report - All Files\n"),
              std::string::npos)
        << r.out;
    r = Play("qnl/Mon", "report 237\nidle\ntab #1010 2\nidle\nframe #1100\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t frame = r.out.find("#1100=box");
    ASSERT_NE(frame, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" hidden", frame), std::string::npos) << r.out;
}

TEST_F(ProtocolWindowsProgram, GoldenPicturesOfTheThreeForms) {
    for (const Golden& g : kGoldens) {
        SCOPED_TRACE(g.name);
        const std::string out = tmp_.file(g.name);
        const auto r = Play(g.folder, std::string(g.lines) + "grab-window " + out + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string golden = qntest::FixturePath(std::string("desktop/") + g.name);
        std::string first;
        EXPECT_EQ(qntest::GoldenDifferences(out, golden, &first), 0) << first;
    }
}

TEST_F(ProtocolWindowsProgram, X11GrabsEqualThePictures) {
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
