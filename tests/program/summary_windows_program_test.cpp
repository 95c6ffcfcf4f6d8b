// The Summary Report window after View, and the Charts, Hourly Logins and Organizational Unit
// windows its entries open, as qn-script plays them: rows, totals and pictures against the
// scheduled run's summary and the table tool, and each window's golden picture (the --x11 grab
// under xvfb-run equal to it). QN_UPDATE_GOLDENS=1 rewrites the pictures (only on purpose).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "output/chart.h"
#include "runtime/memhandle.h"
#include "support/pdf_read.h"
#include "support/png_compare.h"
#include "support/test_support.h"
#include "viewer/table_export.h"

namespace {

std::string Mon() { return qntest::FixturePath("qnl/Mon"); }
std::string Ou() { return qntest::FixturePath("viewer/ou"); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Cells(const std::string& line) { return qntest::TabCells(line); }

class ReportWindowsProgram : public ::testing::Test {
protected:
    // Runs `folder` from the main window, presses View and plays `lines`.
    qntest::ProgramResult PlayAfterView(const std::string& folder, const std::string& lines,
                                        std::vector<std::string> settings = {}, bool x11 = false) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, "click #1002\nidle\nclick #1003\nidle\n" + lines);
        std::vector<std::string> args{"--script", script, "--set", "FolderMode=1", "--set", "LogFolder=" + folder,
                                      "--set", "Charts=1", "--set", "Login Details=1"};
        for (const std::string& s : settings) args.insert(args.end(), {"--set", s});
        if (x11) args.push_back("--x11");
        return qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
    }
    std::string Tool(const std::vector<std::string>& args) {
        const auto r = qntest::RunProgram(QN_REPORT_TABLE_PATH, args, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    qntest::TempDir tmp_;
};

class SummaryWindow : public ReportWindowsProgram {};
// A new run or a loaded analysis, viewed, shows only itself: what a window showed of the analysis
// before (its rows, total and caches) is gone, as in a program that had seen nothing else.
TEST_F(SummaryWindow, AViewAfterANewRunOrALoadShowsOnlyTheNewAnalysis) {
    const std::string saved = tmp_.file("saved");
    std::filesystem::create_directories(saved);
    {
        qntest::PrivateHome home;
        setenv("QN_HEADLESS", "1", 1);
        const auto run = qntest::RunProgram(QN_PROGRAM_PATH,
                                            {"--scheduled", "--set", "LogFolder=" + Mon(), "--set", "SaveData=1",
                                             "--set", "AnalysedDataFolder=" + saved},
                                            tmp_.path());
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const std::string c = qntest::FixturePath("report_tables/Tue/c.log");
    const std::string a = Mon() + "/a.log";
    const std::string qnl = saved + "/Mon.qnl";
    // Opens a file (a log runs, a saved analysis loads), views it and reads the Summary Report.
    const auto view = [](const std::string& path) {
        return "front Quillane Log Vazozaza\nclick #1024\nchoose " + path + "\nidle\nclick #1003\nidle\nwindows\nrows #1010\ntext #1077\n";
    };
    const auto play = [&](const std::string& lines) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, lines);
        const auto r = qntest::RunProgram(QN_SCRIPT_PATH, {"--script", script}, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    for (const std::string& next : {c, qnl}) {
        SCOPED_TRACE(next);
        const std::string alone = play(view(next));
        EXPECT_NE(alone.find("window=Summary Report\n"), std::string::npos) << alone;
        EXPECT_NE(alone.find("#1077="), std::string::npos) << alone;
        const std::string first = play(view(a));
        const std::string both = play(view(a) + view(next));
        ASSERT_EQ(both.substr(0, first.size()), first);
        EXPECT_EQ(both.substr(first.size()), alone);
        EXPECT_NE(first, alone);
    }
}

class HourlyLoginsWindow : public ReportWindowsProgram {};
class OrgUnitWindow : public ReportWindowsProgram {};
class ReportWindowGolden : public ReportWindowsProgram, public ::testing::WithParamInterface<const char*> {};

TEST_F(SummaryWindow, ViewShowsTheScheduledRunsCountsTotalAndChart) {
    const std::string png = tmp_.file("chart.png");
    const auto r = PlayAfterView(Mon(), "windows\nrows #1010\ntext #1077\npicture #1009 " + png + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = Lines(r.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], "window=Summary Report");
    // Each row: name, bar, count, details icon, method index.
    std::vector<std::string> rows;
    for (const std::string& line : out) {
        const std::vector<std::string> cells = Cells(line);
        if (cells.size() == 5) rows.push_back(cells[0] + " " + cells[2] + " " + cells[4]);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Quillane 3 1", "HTTP 1 2", "POP3 1 4"}));
    EXPECT_NE(r.out.find("#1077=5\n"), std::string::npos) << r.out;

    qntest::PrivateHome home;
    setenv("QN_HEADLESS", "1", 1);
    const auto scheduled = qntest::RunProgram(QN_PROGRAM_PATH, {"--scheduled", "--set", "LogFolder=" + Mon()}, tmp_.path());
    ASSERT_EQ(scheduled.status, 0) << scheduled.err;
    for (const char* key : {"logins.quillane=3\n", "logins.http=1\n", "logins.pop3=1\n", "logins=5\n"})
        EXPECT_NE(scheduled.out.find(key), std::string::npos) << key;

    // The chart is the series chart of the rows, in the picture box's size.
    const std::string shown = qntest::ReadFileBytes(png);
    ASSERT_GT(shown.size(), 24u);
    const auto be32 = [&](size_t at) {
        return (static_cast<uint8_t>(shown[at]) << 24) | (static_cast<uint8_t>(shown[at + 1]) << 16) |
               (static_cast<uint8_t>(shown[at + 2]) << 8) | static_cast<uint8_t>(shown[at + 3]);
    };
    CChart chart;
    chart.CreateImage(static_cast<int32_t>(be32(16)), static_cast<int32_t>(be32(20)), false);
    chart.yCaption = "Hits";
    chart.valueHeading = "Count";
    chart.requestedYScaleKind = 1;
    chart.requestedXAxisKind = 4;
    MemHandle expected = chart.DrawSeriesChart({"Quillane", "HTTP", "POP3"}, {3, 1, 1});
    ASSERT_NE(expected, 0u);
    const auto* p = static_cast<const char*>(LockHandle(expected));
    const std::string bytes(p, GetHandleLength(expected));
    UnlockHandle(expected);
    FreeHandle(&expected);
    chart.FreeImage();
    EXPECT_TRUE(bytes == shown);
}

// The Summary Report printed to an A4 PDF (the window's Print, command 9): the whole window's width
// lies on pages no wider than A4, so the Details column, every protocol label and the navigation
// entries' captions are all read back, and the tool bar's buttons are not printed.
TEST_F(SummaryWindow, PrintedToAnA4PdfItHoldsTheWholeWindowWithoutItsToolBar) {
    const std::string pdf = tmp_.file("summary.pdf");
    const auto r = PlayAfterView(Mon(), "windows\ncommand 9\nprint pdf\nchoose " + pdf + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Summary Report\n"), std::string::npos) << r.out;
    ASSERT_GT(qntest::PdfPages(pdf), 0) << r.out;
    EXPECT_NE(qntest::PdfPageSize(pdf).find("(A4)"), std::string::npos) << qntest::PdfPageSize(pdf);
    const std::string text = qntest::Collapsed(qntest::PdfText(pdf));
    for (const char* word : {"Details", "Login Type", "Counts", "TOTAL", "Reported Protocols", "Quillane", "HTTP",
                             "Voice", "POP3", "IMAP4", "SMTP", "NNTP", "FTP", "CIFS", "Finger", "LDAP", "Gateway",
                             "Charts", "Hourly Logins", "Charts and Reports"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    for (const char* button : {"View Summary", "Exit"}) EXPECT_EQ(text.find(button), std::string::npos) << button;
}

// With only the "Actions" setting on, the Summary's column holds one category, Activity Analysis:
// it stands open with its Statistics Control entry, not closed under a category the column does
// not show.
TEST_F(SummaryWindow, ALoneCategoryStandsOpenWithItsEntries) {
    const std::string script = tmp_.file("lone.txt");
    qntest::WriteFileBytes(script, "click #1002\nidle\nclick #1003\nidle\nframe #1020\nframe #4004\n");
    const auto r = qntest::RunProgram(
        QN_SCRIPT_PATH, {"--script", script, "--set", "FolderMode=1", "--set", "LogFolder=" + Mon(), "--set", "Actions=1"},
        tmp_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0].find("hidden"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("#4004=box ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].find("hidden"), std::string::npos) << lines[1];
}

class ChartViewerWindow : public ReportWindowsProgram {};
// A double click on a chart opens its picture in a window titled after its report and the chart's
// page, not the report's own title; a second double click brings the same window to the front,
// and Escape closes it and nothing else.
TEST_F(ChartViewerWindow, ADoubleClickOnAChartOpensItUnderATitleOfItsOwn) {
    const auto r = PlayAfterView(Mon(), "click #4000\nidle\ndclick #1063\nidle\nwindows\nfront Charts Report - All Files\n"
                                        "dclick #1063\nidle\nwindows\nkey Escape\nidle\nwindows\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Two listings of the same windows, each with the picture's window in front; then Escape
    // closes that window alone, the Charts window before it stays.
    std::vector<std::string> listed;
    for (const std::string& line : Lines(r.out))
        if (line.rfind("window=", 0) == 0) listed.push_back(line);
    const std::vector<std::string> after = {"window=Charts Report - All Files", "window=Summary Report",
                                            "window=Quillane Log Vazozaza"};
    ASSERT_GT(listed.size(), after.size()) << r.out;
    EXPECT_EQ(std::vector<std::string>(listed.end() - 3, listed.end()), after) << r.out;
    listed.resize(listed.size() - 3);
    const std::string viewer = "window=Charts Report - All Files - Daily Chart";
    ASSERT_EQ(listed.size() % 2, 0u) << r.out;
    ASSERT_GE(listed.size(), 4u) << r.out;
    EXPECT_EQ(listed.front(), viewer) << r.out;
    EXPECT_EQ(listed[listed.size() / 2], viewer) << r.out;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), viewer), 2) << r.out;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "window=Charts Report - All Files"), 2) << r.out;
}

TEST_F(HourlyLoginsWindow, ItsExportIsTheToolsTable) {
    const std::string out = tmp_.file("hourly.txt");
    const auto r = PlayAfterView(Mon(), "click #4002\nidle\nwindows\nexport #1038 " + out + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Hourly Logins Report - All Files\n"), std::string::npos) << r.out;
    const std::string tool = Tool({"--run", Mon(), "BuildHourlyLoginsTable", "All Files"});
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(out)), viewertest::NormaliseToolTable(tool));
}

TEST_F(OrgUnitWindow, TheActivityEntryOpensTheToolsTable) {
    const std::string out = tmp_.file("ou.txt");
    const auto r = PlayAfterView(Ou(), "command 7086\nidle\nclick #4002\nidle\nwindows\nexport #1038 " + out + "\n",
                                 {"OU Activity=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=Organizational Unit Report - All Files\n"), std::string::npos) << r.out;
    const std::string tool = Tool({"--run", Ou(), "--set", "OU Activity=1", "BuildOrgUnitTable", "All Files"});
    EXPECT_EQ(viewertest::NormaliseTableExport(qntest::ReadFileBytes(out)), viewertest::NormaliseToolTable(tool));
}

// Each window's picture: the lines that open it after View, and its golden.
struct GoldenCase {
    const char* name;
    const char* folder;
    const char* lines;
};
const GoldenCase kGoldens[] = {
    {"summary_window", "qnl/Mon", ""},
    {"charts_window", "qnl/Mon", "click #4000\nidle\n"},
    {"hourly_logins_window", "qnl/Mon", "click #4002\nidle\n"},
    {"org_unit_window", "viewer/ou", "command 7086\nidle\nclick #4002\nidle\n"},
    // A chart's picture window, opened by a double click on the chart: framed as the report
    // windows are (their tool and status bars and icon, no menu bar) under a title of its own.
    {"chart_viewer_window", "qnl/Mon", "click #4000\nidle\ndclick #1063\nidle\n"},
};

TEST_P(ReportWindowGolden, HeadlessPictureAndX11GrabEqualTheGolden) {
    const GoldenCase* c = nullptr;
    for (const GoldenCase& g : kGoldens)
        if (std::string(g.name) == GetParam()) c = &g;
    ASSERT_NE(c, nullptr);
    const std::string golden = qntest::FixturePath(std::string("desktop/") + c->name + ".png");
    const std::string out = tmp_.file("window.png");
    const auto r = PlayAfterView(qntest::FixturePath(c->folder), std::string(c->lines) + "grab-window " + out + "\n",
                                 {"OU Activity=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, golden, &first), 0) << first;

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string grabbed = tmp_.file("x11.png");
    const auto x = PlayAfterView(qntest::FixturePath(c->folder), std::string(c->lines) + "grab-window " + grabbed + "\n",
                                 {"OU Activity=1"}, true);
    if (x.status == 1 && x.err.find("display cannot be opened") != std::string::npos) GTEST_SKIP() << x.err;
    ASSERT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(qntest::PngDifferences(grabbed, golden, &first), 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Windows, ReportWindowGolden,
                         ::testing::Values("summary_window", "charts_window", "hourly_logins_window",
                                           "org_unit_window", "chart_viewer_window"));

}  // namespace
