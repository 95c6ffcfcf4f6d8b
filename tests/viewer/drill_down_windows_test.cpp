// The drill-down windows over real runs: the Statistics Control window's tables, event buttons and
// event lines (kept once read), the Activity Detail window's item, hourly and chart views in both
// log formats, the container windows and their way to a container's openers, the User Activity
// window's columns and login lines, and logs changed or gone since the run.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "core/analysis_data.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/zwt_column.h"
#include "graphics/drawing/drawing_text.h"
#include "output/chart.h"
#include "viewer/activity_detail_table.h"
#include "viewer/activity_detail_window.h"
#include "viewer/container_windows.h"
#include "viewer/drill_down_setup.h"
#include "viewer/report_table_window.h"
#include "viewer/stat_control_window.h"
#include "viewer/user_activity_window.h"
#include "fields/rect_field.h"
#include "windows/form.h"
#include "windows/timer_task.h"

namespace {

using controllertest::ControllerTest;

// Flattens a memory data source into text the tests can compare: cells are joined by tabs and each
// row ends with "\r", so two rows of two cells read "a\t1\rb\t2\r". A null source, or one that is
// not a CMemDataSource, gives an empty string.
std::string SourceText(CDataSource* data) {
    auto* source = dynamic_cast<CMemDataSource*>(data);
    std::string text;
    if (!source) return text;
    for (int32_t row = 0; row < source->GetRowCount(); ++row) {
        for (int32_t column = 0; column < source->GetColumnCount(); ++column) {
            const char* bytes = nullptr;
            int32_t length = 0;
            // The tab is written before the cell is looked up, so an empty cell still holds its
            // place: "a", nothing, "b" becomes "a\t\tb".
            if (column) text += '\t';
            if (source->CellBytes(row, column, &bytes, &length) && bytes && length > 0)
                text.append(bytes, static_cast<size_t>(length));
        }
        text += '\r';
    }
    return text;
}

// A missing pane gives a marker text instead of "", so a failed comparison can tell it from a pane
// without rows.
std::string PaneText(CZwtPane* pane) { return pane ? SourceText(pane->DataSource()) : std::string("(no pane)"); }

// Column titles and widths after the group column: "title/width".
std::vector<std::string> Columns(CZwtPane* pane) {
    // A null pane gives an empty list, because the loop condition tests the pane before it asks
    // for the column count.
    std::vector<std::string> out;
    for (int32_t i = 0; pane && i < pane->GetColumnCount(); ++i) {
        unsigned char title[256] = {};
        CZwtColumn* column = pane->GetColumn(i);
        // The group column holds no report data, so it is left out here. It still counts in
        // GetColumnCount and GetColumn, which is why tests that call those directly use indexes
        // one higher than the positions in this list.
        if (column->dataSourceColumn_ == kGroupDataSourceColumn) continue;
        column->GetTitle(title);
        // GetTitle fills a Pascal string: byte 0 is the length and the characters start at byte 1.
        // "Counts" arrives as 6 followed by its six letters, with no terminator to rely on.
        out.push_back(std::string(reinterpret_cast<char*>(title + 1), title[0]) + "/" +
                      std::to_string(column->width_));
    }
    return out;
}

// Reads the title as a Pascal string, as Columns does. With a null window the zeroed buffer has
// length 0, so the result is "" rather than a crash.
std::string Title(CWin* window) {
    unsigned char title[256] = {};
    if (window) window->GetTitle(title);
    return std::string(reinterpret_cast<char*>(title + 1), title[0]);
}

std::string BoxText(CForm* form, int16_t id) {
    CBox* box = form ? form->FindBox(id) : nullptr;
    char text[300] = {};
    const int32_t n = box ? box->GetData(text, sizeof text - 1) : 0;
    // The length is raised to at least 0 before the cast, since a negative result turned into
    // size_t would ask for an enormous string. A missing form or box also ends up as "".
    return std::string(text, static_cast<size_t>(std::max(n, 0)));
}

// Rows without the empty cells a table window pads them with.
std::string Trimmed(const std::string& rows) {
    // Only tabs at the end of a row are removed; empty cells between filled ones stay.
    // "a\t\tb\t\t\r" becomes "a\t\tb\r". A last row without "\r" gets one, so both sides of a
    // comparison end alike.
    std::string out;
    size_t from = 0;
    while (from < rows.size()) {
        size_t end = rows.find('\r', from);
        if (end == std::string::npos) end = rows.size();
        std::string row = rows.substr(from, end - from);
        while (!row.empty() && row.back() == '\t') row.pop_back();
        out += row + "\r";
        from = end + 1;
    }
    return out;
}

// The lines of a log file whose action field holds `action`, each ended by "\r".
std::string LinesOf(const std::string& path, const std::string& action) {
    // Builds the expected text straight from the log, without the code under test. The result
    // passes through Trimmed so that it can be compared directly with TableText.
    std::string out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // getline removes only "\n", so a log with "\r\n" line ends would otherwise keep a "\r"
        // and gain a second one below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The action must fill a whole field, with a tab on both sides or at the start of the
        // line. "Login" therefore does not match inside a longer word, but an equal value in
        // another column would count as well.
        if (line.find("\t" + action + "\t") != std::string::npos || line.rfind(action + "\t", 0) == 0) out += line + "\r";
    }
    return Trimmed(out);
}

// One fixture serves all the suites here. The aliases after the class only give the tests
// different suite names, so a change to SetUp or to a helper reaches every group of tests.
class DrillDownTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // The drill-down windows are put in place after the base fixture has set up, and a saved
        // table layout is dropped because the tests compare exact column widths.
        InstallDrillDownWindows();
        ForgetSavedTableLayout();
    }
    // A copy of a fixture folder, so that a test may change or remove its logs.
    std::string CopyOf(const std::string& fixture) {
        // Copies the entries directly in the fixture folder into copy_. copy_file throws when the
        // target exists, so a test can call this once per set of file names, and the fixture must
        // hold plain files and no folders.
        for (const auto& entry : std::filesystem::directory_iterator(qntest::FixturePath(fixture)))
            std::filesystem::copy_file(entry.path(), copy_.file(entry.path().filename().string()));
        return copy_.path();
    }
    // Looks the window up afresh on each call. Reopening can put another window in its place, so
    // tests call this again instead of keeping an old pointer. The result is null when there is no
    // such window.
    static CActivityDetailWindow* Detail() {
        return dynamic_cast<CActivityDetailWindow*>(GetReportKindWindow(ReportKind::ActivityDetail));
    }
    // Gives the first row whose cell equals the text exactly, or -1 when there is none. The number
    // is a row of the data source, and the column does not count the group column: 0 is the file
    // name in an "All Files" table but the event in a one-file table.
    static int32_t RowOf(CZwtPane* pane, int32_t column, const std::string& text) {
        auto* source = dynamic_cast<CMemDataSource*>(pane->DataSource());
        for (int32_t row = 0; source && row < source->GetRowCount(); ++row) {
            const char* bytes = nullptr;
            int32_t length = 0;
            if (source->CellBytes(row, column, &bytes, &length) && std::string(bytes, static_cast<size_t>(length)) == text)
                return row;
        }
        return -1;
    }
    // Takes a data source row, not a position on screen. An unreadable cell and an empty one both
    // give "".
    static std::string Cell(CZwtPane* pane, int32_t row, int32_t column) {
        auto* source = dynamic_cast<CMemDataSource*>(pane->DataSource());
        const char* bytes = nullptr;
        int32_t length = 0;
        if (!source || !source->CellBytes(row, column, &bytes, &length) || !bytes) return {};
        return std::string(bytes, static_cast<size_t>(length));
    }
    // Text of the table window opened last, with its padding trimmed so that it can be compared
    // with LinesOf. The marker text keeps a missing window apart from an empty one.
    static std::string TableText() {
        CReportTableWindow* table = LastReportTableWindow();
        return table ? Trimmed(SourceText(table->Source())) : std::string("(no table window)");
    }
    // Held by the fixture rather than by CopyOf, so the copied logs stay on disk until the test
    // body has finished with them.
    qntest::TempDir copy_;
};

using StatControlWindow = DrillDownTest;
using ActivityDetailWindow = DrillDownTest;
using ContainerWindows = DrillDownTest;
using UserActivityWindow = DrillDownTest;

// ---- Statistics Control

CStatControlWindow* OpenStats(const std::string& file) {
    // Needs a finished run, since the table is built from the live data set. The selected file is
    // set before the window opens, and the cast gives null if no statistics window came up, which
    // callers assert on.
    CReportWindows::SetSelectedFile(file);
    AnalysisDataSet ds = LiveDataSet();
    CReportWindows::OpenStatisticsReport(file, 1, CReportController::BuildStatisticsTable(ds, file));
    return dynamic_cast<CStatControlWindow*>(GetReportKindWindow(ReportKind::Statistics));
}

// The window must show the builder's table unchanged, so the expected text is built a second time
// from the same run.
TEST_F(StatControlWindow, AllFilesShowsTheBuildersTableGroupedByFile) {
    RunMon({"Actions=1"});
    CStatControlWindow* window = OpenStats("All Files");
    ASSERT_NE(window, nullptr);
    AnalysisDataSet ds = LiveDataSet();
    const std::string table = CReportController::BuildStatisticsTable(ds, "All Files").value_or("");
    // Without this check two empty texts would compare equal and the test would prove nothing.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(PaneText(window->TablePane()), table);
    // The given widths, except that "Counts" (50) widens to show its title and sort mark whole.
    const std::vector<std::string> columns = Columns(window->TablePane());
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0], "FileName/200");
    EXPECT_EQ(columns[1], "Statistics Control/175");
    CZwtPane* pane = window->TablePane();
    // Text is measured in the pane's own drawing state, hence the BeginDraw and EndDraw around
    // TextWidth. The 6 is the number of letters in "Counts".
    pane->BeginDraw();
    const int countsTitle = TextWidth("Counts", 6) + 5;
    pane->EndDraw();
    // Only a lower bound is checked, because the title's width depends on the font. If it measures
    // 40, countsTitle is 45 and the column must be at least 57 wide; a very narrow title leaves
    // the bound at 50.
    EXPECT_GE(pane->GetColumn(pane->GetColumnCount() - 1)->width_, std::max(50, countsTitle + 12));
    EXPECT_EQ(pane->GetColumn(pane->GetColumnCount() - 1)->justification_, kAlignRight);
    CForm* form = window->GetForm();
    EXPECT_EQ(form->FindBox(1031), nullptr);  // form 1013: no event buttons
    ASSERT_NE(form->FindBox(1001), nullptr);
    EXPECT_FALSE(form->FindBox(1001)->IsDisabled());
    EXPECT_EQ(Title(window), "Statistics Report - All Files");
}

// With one file the file name column falls away, so the event moves to column 0, and the form
// gains a tab group with event buttons.
TEST_F(StatControlWindow, OneFileHasTwoColumnsAndAButtonPerEvent) {
    RunMon({"Actions=1"});
    CStatControlWindow* window = OpenStats("a.log");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Columns(window->TablePane()), (std::vector<std::string>{"Statistics Control/200", "Counts/175"}));
    CForm* form = window->GetForm();
    auto* tabs = dynamic_cast<CMainTabGroup*>(form->FindBox(1031));
    ASSERT_NE(tabs, nullptr);
    char caption[32] = {};
    const int32_t n = tabs->TabAt(0)->GetData(caption, sizeof caption - 1);
    // D and L are the initials of the first and last of the three events checked below, which all
    // sit on the first tab; the other two tabs are disabled.
    EXPECT_EQ(std::string(caption, static_cast<size_t>(std::max(n, 0))), "D-L");
    EXPECT_TRUE(tabs->TabAt(1)->IsDisabled());
    EXPECT_TRUE(tabs->TabAt(2)->IsDisabled());
    // Buttons are ordered by event name, not by code, so 14313 comes first. Button i has its code
    // in box 2010 + i and its name in box 2100 + i: for i = 1 these are 2011 with 14300 and 2101
    // with "Login".
    const int32_t codes[3] = {14313, 14300, 14301};
    const char* names[3] = {"Download", "Login", "Logout"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form->GetValueByID(static_cast<int16_t>(2010 + i)), codes[i]) << i;
        EXPECT_EQ(BoxText(form, static_cast<int16_t>(2100 + i)), names[i]);
    }
    // Three events use buttons 2010 to 2012, so the next one, 2013, has nothing to show and must
    // be hidden.
    EXPECT_TRUE(form->FindBox(2013)->IsHidden());
    EXPECT_TRUE(form->FindBox(2141)->IsHidden());

    // A click on the first icon opens the Download activity detail of the file.
    RECT r{};
    // The click goes to the middle of the button in absolute coordinates, so it takes the same
    // path through the form as a real mouse press.
    form->FindBox(2010)->GetAbsoluteBounds(&r);
    form->MouseDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(Detail()->ActivityCode(), 14313);
    EXPECT_EQ(Title(Detail()), "Download Report - a.log");
}

TEST_F(StatControlWindow, AnEventsLinesAreReadOnceInFileOrder) {
    const std::string folder = CopyOf("qnl/Mon");
    RunFolder(folder, {"Actions=1"});
    CStatControlWindow* window = OpenStats("a.log");
    ASSERT_NE(window, nullptr);
    const int32_t row = RowOf(window->TablePane(), 0, "Login");
    ASSERT_GE(row, 0);
    // Must be read before the log is removed further down, as LinesOf would then find no file and
    // return "".
    const std::string expected = LinesOf(folder + "/a.log", "Login");
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    ASSERT_NE(LastReportTableWindow(), nullptr);
    EXPECT_EQ(Title(LastReportTableWindow()), "Login -a.log");
    EXPECT_EQ(TableText(), expected);
    // Gone from the disk, the lines are still those read the first time.
    std::filesystem::remove(folder + "/a.log");
    // The first table window is closed so that the next check sees the one opened by the second
    // double click. The recorded message boxes are cleared for the same reason.
    LastReportTableWindow()->Dispose();
    qnui::ClearRecordedMessageBoxes();
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(TableText(), expected);
}

// An event for which DetailKindOf has no kind answers -9999. That must not stop a double click on
// its row from opening the lines window.
TEST_F(StatControlWindow, AnEventWithoutALineLayoutStillOpensItsLines) {
    RunFolder(qntest::FixturePath("report_tables/Tue"), {"Actions=1"});
    CStatControlWindow* window = OpenStats("c.log");
    ASSERT_NE(window, nullptr);
    const int32_t row = RowOf(window->TablePane(), 0, "Performance");
    ASSERT_GE(row, 0) << PaneText(window->TablePane());
    EXPECT_EQ(DetailKindOf("Performance"), -9999);
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    ASSERT_NE(LastReportTableWindow(), nullptr);
    EXPECT_EQ(Title(LastReportTableWindow()), "Performance -c.log");
}

// An empty table text is valid input: the window still opens, only without rows, and its Detail
// command has no row to act on.
TEST_F(StatControlWindow, WithoutCountsTheWindowHasNoRows) {
    RunMon();
    CReportWindows::OpenStatisticsReport("All Files", 1, std::string());
    auto* window = dynamic_cast<CStatControlWindow*>(GetReportKindWindow(ReportKind::Statistics));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PaneText(window->TablePane()), "");
    // "Detail" without a clicked row opens nothing.
    window->GetForm()->DoCommand(252);
    EXPECT_EQ(Detail(), nullptr);
}

TEST_F(StatControlWindow, DetailOpensTheEventOfTheRowLastClicked) {
    RunMon({"Actions=1"});
    CStatControlWindow* window = OpenStats("All Files");
    ASSERT_NE(window, nullptr);
    // In the "All Files" table column 0 is the file name, so the event is looked up in column 1.
    const int32_t row = RowOf(window->TablePane(), 1, "Logout");
    ASSERT_GE(row, 0);
    window->SetNotifiedRow(row);
    window->GetForm()->DoCommand(252);
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(Detail()->ActivityCode(), 14301);
    // The row belongs to one file, but the detail window opens for what the statistics window
    // shows, here "All Files".
    EXPECT_EQ(Title(Detail()), "Logout Report - All Files");
}

// Both ways of losing a log must end in the same message and leave no window behind. Each round
// makes its own folder and its own run, so the second does not build on the first.
TEST_F(StatControlWindow, ALogGoneOrCutSinceTheRunShowsNoDetails) {
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "gone");
        qntest::TempDir dir;
        for (const char* name : {"a.log", "b.log"})
            std::filesystem::copy_file(qntest::FixturePath(std::string("qnl/Mon/") + name), dir.file(name));
        RunFolder(dir.path(), {"Actions=1"});
        CStatControlWindow* window = OpenStats("a.log");
        ASSERT_NE(window, nullptr);
        if (cut) {
            const std::string bytes = qntest::ReadFileBytes(dir.file("a.log"));
            // Half of the bytes stay, so the file still exists and can be opened but no longer
            // matches what the run read.
            qntest::WriteFileBytes(dir.file("a.log"), bytes.substr(0, bytes.size() / 2));
        } else {
            std::filesystem::remove(dir.file("a.log"));
        }
        qnui::ClearRecordedMessageBoxes();
        const int32_t row = RowOf(window->TablePane(), 0, "Login");
        window->TablePane()->DblClick(0, 0, row, 0, row, 0);
        CReportWindows::OpenActivityDetailWindow("a.log", 14313);
        // Two messages are expected because there are two attempts: the double click on the row
        // and the direct call for the activity detail.
        EXPECT_EQ(Boxes(), (std::vector<std::string>{"Quillane Log Vazozaza|No Details Available.",
                                                     "Quillane Log Vazozaza|No Details Available."}));
        EXPECT_EQ(LastReportTableWindow(), nullptr);
        // Closed report windows can be parked rather than freed at once, so they are deleted
        // before the test asks whether a detail window is left.
        DeleteParkedReportWindows();
        EXPECT_EQ(Detail(), nullptr);
        window->Dispose();
        // The round is taken down by hand so the next can start from a fresh state. The tables are
        // cleared while the run still exists, and run_ is set to null after the delete so the
        // fixture does not keep a dangling pointer.
        run_->ClearAnalysisTables();
        delete run_;
        run_ = nullptr;
        ClearAnalysisState(GetAnalysisState(), GetProcessingState());
        InitAnalysisStateFields(GetAnalysisState());
    }
}

// ---- Activity Detail

std::string D8() { return qntest::FixturePath("viewer/detail"); }

TEST_F(ActivityDetailWindow, ItemRowsByEventRuleInBothFormats) {
    RunFolder(D8());
    AnalysisDataSet ds = LiveDataSet();
    const int32_t f8 = CReportController::FileIndexOf(ds, "d8.log");
    const int32_t f7 = CReportController::FileIndexOf(ds, "d7.log");
    ASSERT_GE(f8, 0);
    ASSERT_GE(f7, 0);
    // Events here are numbered from the run's tables, while windows take activity codes. In the
    // pairs used by these tests the two differ by 14299: event 1 is 14300, 14 is 14313 and 31 is
    // 14330. The rule for the second column varies: megabytes for 14 and 31, a plain count for 1
    // and 10.
    struct Case {
        int32_t file;
        int32_t event;
        const char* rows;
    } cases[] = {
        {f8, 14, "user1\t0.50 MB\ruser2\t1.00 MB\r"},
        {f7, 14, "user1\t0.50 MB\ruser2\t1.00 MB\r"},
        {f8, 10, "10.1.1.1\t2\r"},
        {f8, 1, "user1\t20\ruser2\t20\r"},
        {f7, 31, "user2\t1.00 MB\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.file) + " " + std::to_string(c.event));
        const EventDetailTable t = BuildFileEventDetail(ds, c.file, c.event);
        EXPECT_TRUE(t.opened);
        EXPECT_EQ(t.rows, c.rows);
    }
}

TEST_F(ActivityDetailWindow, OneFileShowsItsUsersHoursAndChart) {
    RunFolder(D8());
    CReportWindows::SetSelectedFile("d8.log");
    CReportWindows::OpenActivityDetailWindow("d8.log", 14300);
    CActivityDetailWindow* window = Detail();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Title(window), "Login Report - d8.log");
    EXPECT_EQ(BoxText(window->GetForm(), 1009), "Login");
    EXPECT_EQ(PaneText(window->ItemPane()), "user1\t20\ruser2\t20\r");
    EXPECT_EQ(Columns(window->ItemPane()), (std::vector<std::string>{"UserID/212", "Counts/212"}));
    const std::string hourly = PaneText(window->HourlyPane());
    // The item rows add up to 20 + 20 = 40 logins, so the 3 in this hour are 3 / 40 = 7.50%. Hours
    // without a login are listed too, with 0 and 0.00%.
    EXPECT_NE(hourly.find("09:10\t3\t7.50%\r"), std::string::npos) << hourly;
    EXPECT_NE(hourly.find("00:01\t0\t0.00%\r"), std::string::npos) << hourly;
    EXPECT_EQ(Columns(window->HourlyPane()), (std::vector<std::string>{"Time/212", "Count/212", "Percent/212"}));
    // Its cells and titles are drawn as text (an image column draws neither).
    for (int32_t i = 0; i < window->HourlyPane()->GetColumnCount(); ++i)
        EXPECT_TRUE(window->HourlyPane()->GetColumn(i)->IsTextFormat()) << i;
    // Index 9 is the hour from 09:00 to 10:00, the same 3 as in the "09:10" row.
    EXPECT_EQ(GetAnalysisState().DetailHours[9], 3);

    // The chart tab's picture is the count chart of the 24 hours in the picture box's size.
    CForm* form = window->GetForm();
    window->DrawChart();
    // The buffer starts at 2 MB and is then shrunk to the length GetBoxPictureData reports, with a
    // negative result counted as 0. The size check after it keeps an empty picture from passing.
    std::vector<uint8_t> shown(1 << 21);
    shown.resize(static_cast<size_t>(std::max(
        form->GetBoxPictureData(form->FindBox(1001), shown.data(), static_cast<int32_t>(shown.size())), 0)));
    ASSERT_GT(shown.size(), 24u);
    RECT r{};
    // The expected chart has to be drawn at the size of the picture box, since the two pictures
    // are compared byte for byte.
    form->GetBoxBounds(1001, &r);
    ChartLabels labels;
    for (int h = 0; h < 24; ++h) labels.push_back(std::to_string(h));
    std::vector<uint8_t> drawn;
    CChart chart;
    chart.title = "Login";
    chart.yCaption = "Hits";
    ShowCountChart(chart, labels, ChartValues(window->Hours().begin(), window->Hours().end()), 1, 0,
                   r.right - r.left, r.bottom - r.top, [&](MemHandle h) {
                       // The callback is handed the finished picture as a handle and has to
                       // release it: the bytes are copied while it is locked, then it is unlocked
                       // and freed.
                       const auto* p = static_cast<const uint8_t*>(LockHandle(h));
                       drawn.assign(p, p + GetHandleLength(h));
                       UnlockHandle(h);
                       FreeHandle(&h);
                   });
    EXPECT_TRUE(drawn == shown);
}

// Box 2000 + h reads out hour h: 2009 gives "09:10" with its 3 logins, and 2005 would give
// "05:06". A disabled box must not show its count.
TEST_F(ActivityDetailWindow, AnHourBoxShowsItsCountAsHoverHelp) {
    RunFolder(D8());
    CReportWindows::SetSelectedFile("d8.log");
    CReportWindows::OpenActivityDetailWindow("d8.log", 14300);
    CActivityDetailWindow* window = Detail();
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    // Form 1028 has no hour boxes: a form that adds them gets the read-out of enabled ones.
    const struct {
        int16_t id;
        bool disabled;
        RECT bounds;
    } boxes[] = {{2009, false, {4, 4, 24, 20}}, {2005, true, {30, 4, 50, 20}}};
    for (const auto& b : boxes) {
        auto* box = new CRectField();
        box->Init(b.disabled ? static_cast<uint32_t>(kBoxDisabled) : 0u, b.id, b.bounds);
        ASSERT_NE(form->AddBox(0, -1, box), nullptr);
        // The box is placed by code after the form was built, so its absolute rectangles are
        // updated here before the cursor is tested against them.
        box->UpdateAbsoluteRects();
    }
    RECT r{};
    ASSERT_TRUE(form->GetBoxBounds(2005, &r));
    form->AdjustCursor((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Checked before the enabled box is visited. Some other help text may be showing at this
    // point; only the disabled box's own read-out is ruled out.
    EXPECT_FALSE(IsHoverHelpShowing() && gHoverHelp->Text() == "05:06 - 0 Hits");
    ASSERT_TRUE(form->GetBoxBounds(2009, &r));
    form->AdjustCursor((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(IsHoverHelpShowing());
    EXPECT_EQ(gHoverHelp->Text(), "09:10 - 3 Hits");
}

TEST_F(ActivityDetailWindow, TheChooserKeepsTheEvent) {
    RunFolder(D8());
    CReportWindows::SetSelectedFile("d8.log");
    CReportWindows::OpenActivityDetailWindow("d8.log", 14313);
    ASSERT_NE(Detail(), nullptr);
    // Reopen changes the file but is given no event, so 14313 has to be carried over by the
    // window. The old window is then deleted and Detail is asked again for the new one.
    Detail()->Reopen("d7.log");
    DeleteParkedReportWindows();
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(Title(Detail()), "Download Report - d7.log");
    EXPECT_EQ(PaneText(Detail()->ItemPane()), "user1\t0.50 MB\ruser2\t1.00 MB\r");
}

TEST_F(ActivityDetailWindow, AllFilesRowsComeFromEachFilesLines) {
    RunFolder(D8());
    CReportWindows::OpenActivityDetailWindow("All Files", 14330);
    CActivityDetailWindow* window = Detail();
    ASSERT_NE(window, nullptr);
    AnalysisDataSet ds = LiveDataSet();
    std::string expected;
    // The expected rows follow the order of the input files in the run, so the test does not
    // depend on which log was found first.
    for (const auto& [index, name] : *ds.inputFileNames)
        expected += name == "d7.log" ? "d7.log\tuser2\t1.00 MB\r" : "d8.log\tuser1\t2.00 MB\r";
    EXPECT_EQ(PaneText(window->ItemPane()), expected);
    EXPECT_EQ(Columns(window->ItemPane()), (std::vector<std::string>{"FileName/212", "UserID/212", "Counts/212"}));
    EXPECT_EQ(Title(window), "Upload Report - All Files");
    // The event's name, and its hours: those of every file added up, in the table and the chart.
    EXPECT_EQ(BoxText(window->GetForm(), 1009), "Upload");
    std::array<int32_t, 24> hours{};
    for (const auto& [index, name] : *ds.inputFileNames) {
        const EventDetailTable file = BuildFileEventDetail(ds, index, 31);
        for (size_t h = 0; h < 24; ++h) hours[h] += file.hours[h];
    }
    // Guards the comparisons that follow: with all hours at 0 they would pass without checking a
    // single row.
    EXPECT_GT(std::accumulate(hours.begin(), hours.end(), 0), 0);
    EXPECT_EQ(window->Hours(), hours);
    ASSERT_NE(window->HourlyPane(), nullptr);
    const std::string hourly = PaneText(window->HourlyPane());
    for (size_t h = 0; h < 24; ++h)
        if (hours[h] > 0) {
            char row[32];
            // The searched text ends after the count, so the percentage is not compared. Hour 9
            // with 4 hits gives "09:10\t4\t".
            std::snprintf(row, sizeof row, "%.2d:%.2d\t%d\t", int(h), int(h) + 1, hours[h]);
            EXPECT_NE(hourly.find(row), std::string::npos) << row << "\n" << hourly;
        }
}

// The log is changed after the run but keeps its length, so every other line stays at the byte
// position it had when the run read it. Only the two damaged lines may drop out.
TEST_F(ActivityDetailWindow, LinesChangedSinceTheRunAreSkipped) {
    const std::string folder = CopyOf("viewer/detail");
    RunFolder(folder);
    // Two Login lines rewritten in place: an hour of 99, and blanks for tabs.
    std::string bytes = qntest::ReadFileBytes(folder + "/d8.log");
    const size_t first = bytes.find("\t090000\t");
    ASSERT_NE(first, std::string::npos);
    // The + 1 steps over the leading tab, so "090000" becomes "990000": two characters are
    // replaced by two, and nothing behind them moves.
    bytes.replace(first + 1, 2, "99");
    const size_t second = bytes.find("20240306\t100300\t");
    ASSERT_NE(second, std::string::npos);
    const size_t end = bytes.find('\n', second);
    // Turning the tabs of one whole line into blanks leaves it without separate fields but just as
    // long.
    std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(second), bytes.begin() + static_cast<std::ptrdiff_t>(end), '\t', ' ');
    qntest::WriteFileBytes(folder + "/d8.log", bytes);
    AnalysisDataSet ds = LiveDataSet();
    const EventDetailTable t = BuildFileEventDetail(ds, CReportController::FileIndexOf(ds, "d8.log"), 1);
    ASSERT_TRUE(t.opened);
    int32_t total = 0;
    for (int32_t h : t.hours) total += h;
    // Of the 40 logins in this log two are damaged, which leaves 38. One of them was at 09:00, so
    // hour 9 falls from 3 to 2; the other was at 10:03.
    EXPECT_EQ(total, 38);
    EXPECT_EQ(t.hours[9], 2);
}

TEST_F(ActivityDetailWindow, DetailShowsTheEventsLinesWithTheirLayout) {
    RunFolder(D8());
    CReportWindows::OpenActivityDetailWindow("d8.log", 14313);
    ASSERT_NE(Detail(), nullptr);
    Detail()->ShowDetailLines();
    ASSERT_NE(LastReportTableWindow(), nullptr);
    // Opened from the detail window, the lines carry only the event's name, unlike the "Login
    // -a.log" title given by the statistics window.
    EXPECT_EQ(Title(LastReportTableWindow()), "Download");
    EXPECT_EQ(TableText(), LinesOf(D8() + "/d8.log", "Download"));
}

// ---- Containers

std::string Containers() { return qntest::FixturePath("viewer/containers"); }

TEST_F(ContainerWindows, OneFileAndAllFilesTables) {
    RunFolder(Containers(), {"Conference=1", "Folder=1", "Document=1"});
    CReportWindows::SetSelectedFile("c.log");
    CReportWindows::OpenConferenceReport("c.log");
    auto* window = dynamic_cast<CContainerWindow*>(GetReportKindWindow(ReportKind::Conference));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PaneText(window->TablePane()), "General\t1\r");
    EXPECT_EQ(Columns(window->TablePane()), (std::vector<std::string>{"Conference Name/200", "Counts/175"}));
    EXPECT_EQ(Title(window), "Conference Name: Report - c.log");
    EXPECT_TRUE(window->GetForm()->FindBox(1001)->IsDisabled());

    CReportWindows::SetSelectedFile("All Files");
    CReportWindows::OpenConferenceReport("All Files");
    // The earlier window is replaced by the second open, so the parked one is deleted and the
    // pointer is fetched again before it is used.
    DeleteParkedReportWindows();
    window = dynamic_cast<CContainerWindow*>(GetReportKindWindow(ReportKind::Conference));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PaneText(window->TablePane()), "c.log\tGeneral\t1\rd.log\tGeneral\t3\r");
    EXPECT_EQ(Columns(window->TablePane()),
              (std::vector<std::string>{"FileName/200", "Conference Name/175", "Counts/50"}));
    // Index 3 is "Counts", because the group column comes before the three titled ones.
    EXPECT_EQ(window->TablePane()->GetColumn(3)->justification_, -1);

    // The second row opens its own file's openers.
    const int32_t row = RowOf(window->TablePane(), 0, "d.log");
    ASSERT_GE(row, 0);
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    CActivityDetailWindow* detail = Detail();
    ASSERT_NE(detail, nullptr);
    CForm* form = detail->GetForm();
    EXPECT_EQ(BoxText(form, 3333), "d.log");
    EXPECT_EQ(BoxText(form, 1004), "Conference Name:");
    EXPECT_EQ(BoxText(form, 1009), "General");
    // The openers add up to 2 + 1 = 3, the count shown in the d.log row. All three fall in the
    // hour from 10 to 11, which makes that hour 100.00%.
    EXPECT_EQ(PaneText(detail->ItemPane()), "erin\t2\rfrank\t1\r");
    EXPECT_EQ(Columns(detail->ItemPane()), (std::vector<std::string>{"UserID/180", "Counts/180"}));
    EXPECT_NE(PaneText(detail->HourlyPane()).find("10:11\t3\t100.00%\r"), std::string::npos);
    EXPECT_EQ(form->GetValueByID(1008), 0);
    // "Detail" shows the lines the double click read.
    detail->ShowDetailLines();
    ASSERT_NE(LastReportTableWindow(), nullptr);
    const std::string opens = LinesOf(Containers() + "/d.log", "Open");
    // The log's "Open" lines also include a document, which is not part of this conference. The
    // text is cut at the last "Document" and then back to the end of the line before:
    // "A\rB\r...Document...\r" becomes "A\rB\r". This holds only while the document is the last
    // "Open" line in d.log.
    EXPECT_EQ(TableText(), opens.substr(0, opens.rfind("Document")).substr(0, opens.substr(0, opens.rfind("Document")).rfind('\r') + 1));
}

// Row 0 is used directly, as c.log has a single conference. The detail window is titled by the
// container's name instead of an event's.
TEST_F(ContainerWindows, OneFilesRowOpensItsOpeners) {
    RunFolder(Containers(), {"Conference=1"});
    CReportWindows::SetSelectedFile("c.log");
    CReportWindows::OpenConferenceReport("c.log");
    auto* window = dynamic_cast<CContainerWindow*>(GetReportKindWindow(ReportKind::Conference));
    ASSERT_NE(window, nullptr);
    window->TablePane()->DblClick(0, 0, 0, 0, 0, 0);
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(PaneText(Detail()->ItemPane()), "dave\t1\r");
    EXPECT_EQ(Title(Detail()), "General Report - c.log");
}

TEST_F(ContainerWindows, OpeningAgainMakesANewWindow) {
    RunFolder(Containers(), {"Document=1"});
    CReportWindows::OpenDocumentReport("d.log");
    CReportWindow* first = GetReportKindWindow(ReportKind::Document);
    ASSERT_NE(first, nullptr);
    CReportWindows::OpenDocumentReport("d.log");
    CReportWindow* second = GetReportKindWindow(ReportKind::Document);
    ASSERT_NE(second, nullptr);
    // The addresses can be compared because parked windows are not deleted between the two opens;
    // memory freed in between might be handed out again at the same address.
    EXPECT_NE(first, second);
    EXPECT_EQ(PaneText(dynamic_cast<CContainerWindow*>(second)->TablePane()), "Plan\t1\r");
}

TEST_F(ContainerWindows, OpenSelectedOpensFromTheLastSelectedRowUp) {
    qntest::TempDir dir;
    std::string log = qntest::ReadFileBytes(Containers() + "/d.log");
    // Four conferences are added to the one already in d.log, which gives the five rows asserted
    // below.
    for (const char* name : {"Alpha", "Beta", "Delta", "Gamma"})
        log += std::string("20240306\t11") + "0000\t31\tOpen\terin\t192.0.2.30\tSales\tConference\t" + name + "\t\n";
    qntest::WriteFileBytes(dir.file("d.log"), log);
    RunFolder(dir.path(), {"Conference=1"});
    CReportWindows::OpenConferenceReport("d.log");
    auto* window = dynamic_cast<CContainerWindow*>(GetReportKindWindow(ReportKind::Conference));
    ASSERT_NE(window, nullptr);
    CZwtPane* pane = window->TablePane();
    ASSERT_EQ(pane->RowCount(), 5);
    pane->SelectRows(0, 4, kSelectOff, nullptr);
    pane->SelectRows(1, 1, kSelectOn, nullptr);
    pane->SelectRows(4, 4, kSelectOn, nullptr);
    std::string names[5];
    // The selection works on displayed rows, while Cell wants data source rows, so GetRowId
    // translates each position. The names are noted before the command runs.
    for (int32_t row = 0; row < 5; ++row) names[row] = Cell(pane, pane->RowIndex()->GetRowId(row), 0);
    const int before = testApp_->commands8000;
    pane->DoCommand(3);
    // The outcome is checked only after the queued events have been handled.
    DrainEventQueue();
    // Row 4's window first, replaced by row 1's.
    ASSERT_NE(Detail(), nullptr);
    // Rows 4 and 1 are opened in that order, so the window left at the end is row 1's. Opening in
    // the other order would leave row 4's name here.
    EXPECT_EQ(Detail()->ActivityName(), names[1]);
    // Two rows are opened, but the 8000 command must be counted only once.
    EXPECT_EQ(testApp_->commands8000 - before, 1);
}

TEST_F(ContainerWindows, ALongNameStaysWholeInTheWindowsAndIsCutInTheRecord) {
    qntest::TempDir dir;
    const std::string name(300, 'n');
    std::string log = qntest::ReadFileBytes(Containers() + "/d.log");
    log += "20240306\t110000\t31\tOpen\terin\t192.0.2.30\tSales\tConference\t" + name + "\t\n";
    qntest::WriteFileBytes(dir.file("d.log"), log);
    RunFolder(dir.path(), {"Conference=1"});
    CReportWindows::SetSelectedFile("d.log");
    CReportWindows::OpenConferenceReport("d.log");
    auto* window = dynamic_cast<CContainerWindow*>(GetReportKindWindow(ReportKind::Conference));
    ASSERT_NE(window, nullptr);
    const int32_t row = RowOf(window->TablePane(), 0, name);
    ASSERT_GE(row, 0);
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(Detail()->ActivityName(), name);
    EXPECT_EQ(PaneText(Detail()->ItemPane()), "erin\t1\r");
    // The window keeps all 300 characters, while the shared record holds the first 99. Code that
    // needs the exact name has to take it from the window, since long names with the same start
    // look alike in the record.
    EXPECT_EQ(std::string(GetAnalysisState().DetailName), name.substr(0, 99));
}

// ---- User Activity

CUserActivityWindow* OpenUsers(const std::string& file) {
    // Works like OpenStats: it needs a finished run, and returns null if the window did not open.
    CReportWindows::SetSelectedFile(file);
    AnalysisDataSet ds = LiveDataSet();
    CReportWindows::OpenUserActivityReport(file, 1, CReportController::BuildUserActivityTable(ds, file));
    return dynamic_cast<CUserActivityWindow*>(GetReportKindWindow(ReportKind::UserActivity));
}

TEST_F(UserActivityWindow, ColumnsFollowTheLastInputFilesType) {
    RunMon();
    CUserActivityWindow* window = OpenUsers("All Files");
    ASSERT_NE(window, nullptr);
    AnalysisDataSet ds = LiveDataSet();
    // If the builder gives no table the expected text is "x", which an empty pane cannot match, so
    // a missing table fails the test.
    EXPECT_EQ(PaneText(window->TablePane()), CReportController::BuildUserActivityTable(ds, "All Files").value_or("x"));
    EXPECT_EQ(Columns(window->TablePane()), (std::vector<std::string>{"File Name/140", "UserID/140"}));
    EXPECT_EQ(Title(window), "User Activity Report - All Files");
    window->Dispose();

    // A second run over another folder changes the column set: its log type has a "Duration"
    // column where the first run's had none. The first window is disposed of before this run
    // replaces the data it was built from.
    RunFolder(qntest::FixturePath("report_tables/Tue"));
    window = OpenUsers("c.log");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Columns(window->TablePane()), (std::vector<std::string>{"UserID/230", "Duration/230"}));
}

TEST_F(UserActivityWindow, AUsersRowShowsTheLoginLines) {
    RunMon();
    CUserActivityWindow* window = OpenUsers("a.log");
    ASSERT_NE(window, nullptr);
    const int32_t row = RowOf(window->TablePane(), 0, "anna");
    ASSERT_GE(row, 0);
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    ASSERT_NE(LastReportTableWindow(), nullptr);
    EXPECT_EQ(Title(LastReportTableWindow()), "anna -a.log");
    AnalysisDataSet ds = LiveDataSet();
    // The expected lines come from the session builder rather than from the raw log, and are
    // trimmed because the table window's text is trimmed too.
    const std::string lines = CReportController::BuildUserLoginSessions(ds, 0, "anna", "a.log").value_or("");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(TableText(), Trimmed(lines));
}

TEST_F(UserActivityWindow, ALogCutSinceTheRunShowsNoDetails) {
    const std::string folder = CopyOf("qnl/Mon");
    RunFolder(folder);
    CUserActivityWindow* window = OpenUsers("a.log");
    ASSERT_NE(window, nullptr);
    const std::string bytes = qntest::ReadFileBytes(folder + "/a.log");
    qntest::WriteFileBytes(folder + "/a.log", bytes.substr(0, bytes.size() / 2));
    qnui::ClearRecordedMessageBoxes();
    // The table was filled before the log was cut, so the user's row is still there; only reading
    // the login lines fails, with one message and no table window.
    const int32_t row = RowOf(window->TablePane(), 0, "anna");
    window->TablePane()->DblClick(0, 0, row, 0, row, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Quillane Log Vazozaza|No Details Available."});
    EXPECT_EQ(LastReportTableWindow(), nullptr);
}

}  // namespace
