// The table window as qn-script opens it over the Monday run (a user's logins of one file): its
// picture headless against its golden, the same script on the X display (under xvfb-run) giving
// the same pixels, and its pane exported with `export #0` against the table tool's printout.
// Then the table window printed from its File menu (`menu 9`) to a PDF read back with poppler.
// QN_UPDATE_GOLDENS=1 rewrites the picture (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/pdf_read.h"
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
    // Runs Monday and plays `lines` after it.
    qntest::ProgramResult PlayAfterRun(const std::string& lines) {
        const std::string script = tmp_.file("after-run.txt");
        qntest::WriteFileBytes(script, "click #1002\nclick #1015\nidle\n" + lines);
        return qntest::RunProgram(QN_SCRIPT_PATH,
                                  {"--script", script, "--set", "FolderMode=1", "--set",
                                   "LogFolder=" + qntest::FixturePath("qnl/Mon")},
                                  tmp_.path());
    }
    qntest::TempDir tmp_;
};

TEST_F(TableWindowProgram, GoldenPictureOfTheTableWindow) {
    const std::string out = tmp_.file("table.png");
    const auto r = Play("grab-window " + out, false);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first;
    EXPECT_EQ(qntest::GoldenDifferences(out, Golden(), &first), 0) << first;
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

// The table's rows as the table tool prints them: lines of tab-separated cells.
std::vector<std::vector<std::string>> ToolRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

// A page's non-blank lines, each with its runs of blanks made one and no blank at either end.
std::vector<std::string> PageLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        line = qntest::Collapsed(line);
        const size_t first = line.find_first_not_of(" \f");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(TableWindowProgram, PrintingTheActivityTableFromTheMenuPrintsEveryRowOnceUnderTheTitles) {
    const std::string pdf = tmp_.file("OUT.pdf");
    const auto r = PlayAfterRun("activity-table All Files\nidle\nwindows\nmenu 9\nprint pdf\nchoose " + pdf + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("window=User Activity - All Files\n"), std::string::npos) << r.out;
    const size_t at = r.out.find("print-pages=");
    ASSERT_NE(at, std::string::npos) << r.out;
    const int counted = std::atoi(r.out.c_str() + at + 12);
    ASSERT_GT(counted, 0);
    EXPECT_EQ(qntest::PdfPages(pdf), counted);
    EXPECT_NE(qntest::PdfPageSize(pdf).find("(A4)"), std::string::npos) << qntest::PdfPageSize(pdf);

    const auto tool = qntest::RunProgram(
        QN_REPORT_TABLE_PATH, {"--run", qntest::FixturePath("qnl/Mon"), "BuildUserActivityTable", "All Files"},
        tmp_.path());
    ASSERT_EQ(tool.status, 0) << tool.err;
    const auto rows = ToolRows(tool.out);
    ASSERT_FALSE(rows.empty());
    // The table's columns carry no titles of their own, so the pane titles them A, B, C...
    std::string titles;
    for (size_t c = 0; c < rows.front().size(); ++c) titles += std::string(c ? " " : "") + static_cast<char>('A' + c);

    // Every page starts with the titles and holds them once; the lines under them, page after
    // page, are the tool's rows in order, each row's first cell first.
    std::vector<std::string> firstCells;
    for (int page = 1; page <= counted; ++page) {
        const std::vector<std::string> lines = PageLines(qntest::PdfText(pdf, page));
        ASSERT_FALSE(lines.empty()) << "page " << page;
        EXPECT_EQ(lines.front(), titles) << "page " << page;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), titles), 1) << "page " << page;
        for (size_t i = 1; i < lines.size(); ++i) firstCells.push_back(lines[i].substr(0, lines[i].find(' ')));
    }
    std::vector<std::string> expected;
    for (const auto& row : rows) expected.push_back(row.front());
    EXPECT_EQ(firstCells, expected);
}

// Save as Text from the File menu: the dialog starts at home before any choice (never in the
// program's folder), and the file holds the column titles, then the rows the table tool prints,
// without the tool bar's captions or a cell of its own before each row.
TEST_F(TableWindowProgram, SaveAsTextWritesTheTitlesAndTheRowsAndStartsAtHome) {
    const std::string home = tmp_.file("home"), out = tmp_.file("saved/anna.txt");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(tmp_.file("saved"));
    const char* saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";
    setenv("HOME", home.c_str(), 1);
    const auto r = Play("windows\nchoose " + out + "\nmenu 14\nidle\ndialog-start\nexport #0 " + tmp_.file("pane.txt"),
                        false);
    if (savedHome.empty()) unsetenv("HOME");
    else setenv("HOME", savedHome.c_str(), 1);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("dialog-start=save-file " + home + "\n"), std::string::npos) << r.out;
    const std::string text = qntest::ReadFileBytes(out);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(viewertest::ExportTitleLine(text).rfind("Action\tUserID\tDate\tTime", 0), 0u) << text;
    // The pane's own export and the saved file are one text.
    EXPECT_EQ(text.substr(0, text.size() - 2), qntest::ReadFileBytes(tmp_.file("pane.txt")));
    const auto tool = qntest::RunProgram(
        QN_REPORT_TABLE_PATH,
        {"--run", qntest::FixturePath("qnl/Mon"), "BuildUserLoginSessions", "2", "anna", "a.log"}, tmp_.path());
    ASSERT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(viewertest::NormaliseTableExport(text.substr(0, text.size() - 2)), viewertest::NormaliseToolTable(tool.out));
}

// A table wider than the page goes on in further bands of pages: every column title is printed.
TEST_F(TableWindowProgram, PrintingAWideTablePrintsEveryColumn) {
    const std::string pdf = tmp_.file("wide.pdf"), pane = tmp_.file("pane.txt");
    const auto r = Play("export #0 " + pane + "\nmenu 9\nprint pdf\nchoose " + pdf, false);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string titles = viewertest::ExportTitleLine(qntest::ReadFileBytes(pane));
    std::vector<std::string> names;
    for (size_t at = 0; at <= titles.size();) {
        const size_t tab = std::min(titles.find('\t', at), titles.size());
        names.push_back(titles.substr(at, tab - at));
        at = tab + 1;
    }
    ASSERT_GE(names.size(), 10u) << titles;
    std::string printed;
    for (int page = 1; page <= qntest::PdfPages(pdf); ++page) printed += qntest::Collapsed(qntest::PdfText(pdf, page)) + "\n";
    for (const std::string& name : names) EXPECT_NE(printed.find(name), std::string::npos) << name << "\n" << printed;
}

TEST_F(TableWindowProgram, AMenuLineSendsOnlyAnEnabledCommandOfTheMenuBar) {
    struct Case {
        std::string lines;
        bool carriedOut;
    };
    const std::vector<Case> cases = {
        // A Reports item the table window does not enable stays grayed.
        {"menu 233\n", false},
        // A command no menu holds.
        {"menu 4321\n", false},
        // Close (File) takes the table window away.
        {"menu 4\nwindows\n", true},
    };
    for (const Case& c : cases) {
        const auto r = PlayAfterRun("activity-table All Files\nidle\n" + c.lines);
        if (!c.carriedOut) {
            EXPECT_EQ(r.status, 2) << c.lines;
            EXPECT_NE(r.err.find("line 6 cannot be carried out"), std::string::npos) << c.lines << r.err;
            continue;
        }
        ASSERT_EQ(r.status, 0) << c.lines << r.err;
        EXPECT_EQ(r.out.find("window=User Activity - All Files\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("window=Quillane Log Vazozaza\n"), std::string::npos) << r.out;
    }
}

}  // namespace
