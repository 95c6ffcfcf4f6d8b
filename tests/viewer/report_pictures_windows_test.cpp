// The Charts, Hourly Logins and Organizational Unit windows over real runs: the Charts window's
// buttons and charts, the Hourly Logins tables and tabs, the Organizational Unit table, its cache,
// its chooser and its drill-downs.
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "controller_fixture.h"
#include "core/preferences.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "output/chart.h"
#include "viewer/charts_window.h"
#include "viewer/hourly_logins_window.h"
#include "viewer/org_unit_window.h"
#include "viewer/summary_windows_setup.h"
#include "windows/form.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "windows/pane_box.h"

namespace {

using controllertest::ControllerTest;

class PicturesWindowTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // Puts the real windows in place of the test kinds, so the openers below build the actual
        // forms, boxes and panes.
        InstallSummaryReportWindows();
    }
    static std::vector<uint8_t> Picture(CForm* form, int16_t id) {
        // The buffer is made large first, 2 MiB, and then cut to the length the form reports. A
        // negative length counts as zero, so a box without a picture gives an empty vector.
        std::vector<uint8_t> bytes(1 << 21);
        const int32_t n = form->GetBoxPictureData(form->FindBox(id), bytes.data(), static_cast<int32_t>(bytes.size()));
        bytes.resize(static_cast<size_t>(std::max(n, 0)));
        return bytes;
    }
    // Takes over the handle: the bytes are copied out, then the handle is unlocked and freed, so
    // the caller must not use it again. A null handle gives an empty vector.
    static std::vector<uint8_t> Bytes(MemHandle h) {
        std::vector<uint8_t> out;
        if (!h) return out;
        const auto* p = static_cast<const uint8_t*>(LockHandle(h));
        out.assign(p, p + GetHandleLength(h));
        UnlockHandle(h);
        FreeHandle(&h);
        return out;
    }
    // Gives the width and height of a box on the form, so that a chart drawn for comparison can
    // have the same size as the one shown.
    static void Size(CForm* form, int16_t id, int* w, int* h) {
        RECT r{};
        form->GetBoxBounds(id, &r);
        *w = r.right - r.left;
        *h = r.bottom - r.top;
    }
};

using ChartsWindow = PicturesWindowTest;
using HourlyLoginsWindow = PicturesWindowTest;
using OrgUnitWindow = PicturesWindowTest;

// ---- Charts

TEST_F(ChartsWindow, OnlyTheButtonsOfMethodsWithLoginsStay) {
    RunFolder(qntest::FixturePath("report_tables/Tue"), {"FolderMode=1"});
    CReportWindows::OpenChartsWindow();
    CReportWindow* window = GetReportKindWindow(ReportKind::Charts);
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    // In this folder only the methods behind buttons 1000 and 1002 have logins. The second list
    // checks the other buttons one by one, so a button that wrongly stays is named by its id.
    for (int16_t id : {1000, 1002}) EXPECT_FALSE(form->FindBox(id)->IsHidden()) << id;
    for (int16_t id : {1008, 1007, 1011, 1001, 1004, 1005, 1010, 1046, 1009, 1030, 1081})
        EXPECT_TRUE(form->FindBox(id)->IsHidden()) << id;
    // Without "EnableFiltering" no marker shows.
    for (int16_t id = 1031; id <= 1041; ++id) EXPECT_TRUE(form->FindBox(id)->IsHidden()) << id;
}

TEST_F(ChartsWindow, TheDailyChartIsTheRunsHourlyTotalAndAMethodRedrawsAllThree) {
    RunFolder(qntest::FixturePath("report_tables/Tue"), {"FolderMode=1", "ImIncData=0"});
    CReportWindows::OpenChartsWindow();
    CReportWindow* window = GetReportKindWindow(ReportKind::Charts);
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    AnalysisDataSet ds = LiveDataSet();
    // The expected picture is drawn from the same 24 totals the window should use, which lets the
    // two be compared byte by byte.
    const std::array<int32_t, 24> hours = CReportController::HourlyLoginTotal(ds);
    int w = 0, h = 0;
    Size(form, 1063, &w, &h);
    CChart chart;
    // The image must have the box's exact size; a picture of another size would differ in its
    // bytes even with the same data.
    chart.CreateImage(w, h, false);
    // Titled as the methods' charts are, with the service name "All" (item 20).
    EXPECT_EQ(Picture(form, 1063), Bytes(chart.DrawDailyLoginsChart(hours.data(), 20)));
    chart.FreeImage();
    // Kept from before the command, to be compared afterwards. They must not be empty, or any
    // first drawing would pass as a change.
    const std::vector<uint8_t> weekly = Picture(form, 1012), monthly = Picture(form, 1014);
    ASSERT_FALSE(weekly.empty());
    ASSERT_FALSE(monthly.empty());
    // Presses a method's button, which switches the charts from all methods to that one.
    form->DoCommand(113);
    // The main protocol's own charts carry its name: each of the three changed.
    EXPECT_NE(Picture(form, 1063), Bytes([&] {
                  // The chart of all methods is drawn a second time because Bytes freed the first
                  // handle. Here the image is freed before the handle is read, which works only
                  // because the handle holds the picture on its own.
                  CChart c;
                  c.CreateImage(w, h, false);
                  MemHandle m = c.DrawDailyLoginsChart(hours.data(), 20);
                  c.FreeImage();
                  return m;
              }()));
    EXPECT_NE(Picture(form, 1012), weekly);
    EXPECT_NE(Picture(form, 1014), monthly);
}

TEST_F(ChartsWindow, WithoutTheWeeklyPictureTheOtherTwoAreStillDrawn) {
    RunMon({"FolderMode=1"});
    CReportWindows::OpenChartsWindow();
    CReportWindow* window = GetReportKindWindow(ReportKind::Charts);
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    // Takes away the box of the weekly chart, so that drawing it has nowhere to go.
    ASSERT_TRUE(form->DeleteBox(form->FindBox(1012)));
    // Both remaining pictures are emptied first; otherwise the ones drawn at opening would still
    // be there and the checks below would prove nothing.
    form->SetBoxPictureData(form->FindBox(1063), nullptr, 0);
    form->SetBoxPictureData(form->FindBox(1014), nullptr, 0);
    form->DoCommand(112);
    // The missing box is reported as false, while the daily and monthly charts must still have
    // been redrawn by command 112.
    EXPECT_FALSE(ShowChartsWeekdayChart());
    EXPECT_FALSE(Picture(form, 1063).empty());
    EXPECT_FALSE(Picture(form, 1014).empty());
}

TEST_F(ChartsWindow, AMonthlessFileAddsToNoMonth) {
    RunMon({"FolderMode=1"});
    std::vector<FileAnalysis>& files = GetFileAnalyses();
    ASSERT_EQ(files.size(), 2u);
    // Month 0 stands for no month. Months count from 1 and the array from 0, so the other file's 3
    // lands in months[2], and using 0 the same way would give index -1.
    files[1].RecordMonth = 0;
    files[0].RecordMonth = 3;
    AnalysisDataSet ds = LiveDataSet();
    const std::array<int32_t, 12> months = MethodMonthLogins(ds, *ChartsButtonOfCommand(113));
    // The sum over all twelve months is compared too, so logins of the monthless file put into any
    // wrong month would show up.
    int32_t sum = 0;
    for (int32_t m : months) sum += m;
    EXPECT_EQ(months[2], files[0].AccessLogins[0]);
    EXPECT_EQ(sum, files[0].AccessLogins[0]);
}

// ---- Hourly Logins

TEST_F(HourlyLoginsWindow, TablesNameTheirRowsAndLeaveEmptyCellsBelowOne) {
    RunMon({"FolderMode=1"});
    AnalysisDataSet ds = LiveDataSet();
    const std::string hourly = CHourlyLoginsWindow::BuildHourlyLoginsTable(ds, "All Files").value_or("");
    // The row holds one login in its first column. The other columns are empty between their tabs:
    // a count below one is left blank and not written as 0.
    EXPECT_NE(hourly.find("08:00 - 08:59\t1\t\t\t\t\t\t\t\t\t\t\t\r"), std::string::npos) << hourly;
    EXPECT_EQ(hourly.rfind("00:00 - 00:59\t", 0), 0u);
    const std::string weekly = CHourlyLoginsWindow::BuildWeeklyLoginsTable(ds, "All Files").value_or("");
    EXPECT_EQ(weekly.rfind("Sunday\t", 0), 0u);
    const std::string monthly = CHourlyLoginsWindow::BuildMonthlyLoginsTable(ds, "All Files").value_or("");
    EXPECT_EQ(monthly.rfind("January\t", 0), 0u);
    // Each row ends in a carriage return, so twelve of them mean that months without logins keep
    // their row.
    EXPECT_EQ(std::count(monthly.begin(), monthly.end(), '\r'), 12);
}

TEST_F(HourlyLoginsWindow, AGatewayLoginLandsInTheGatewayColumn) {
    RunMon({"FolderMode=1"});
    // Gateway is the file block 9 and the last column; Finger (block 10) is column 10.
    AnalysisState& a = GetAnalysisState();
    // The count is planted straight into the run's totals, in weekday 2, which is the Monday row
    // read back below. The value 7 is easy to tell from an empty cell.
    a.WeekdayLogins[kFbGateway][2] = 7;
    AnalysisDataSet ds = LiveDataSet();
    const std::string weekly = CHourlyLoginsWindow::BuildWeeklyLoginsTable(ds, "All Files").value_or("");
    // Cuts out the Monday row without its carriage return. What follows its last tab is then the
    // last column, so a row ending in a tab and 7 gives "7".
    const std::string monday = weekly.substr(weekly.find("Monday"), weekly.find('\r', weekly.find("Monday")) - weekly.find("Monday"));
    EXPECT_EQ(monday.substr(monday.rfind('\t') + 1), "7") << monday;
}

TEST_F(HourlyLoginsWindow, TheSecondTabShowsBothPanesAndTheFirstNeither) {
    RunMon({"FolderMode=1", "Login Details=1"});
    CReportWindows::OpenHourlyLoginsReport("All Files", 1);
    auto* window = dynamic_cast<CHourlyLoginsWindow*>(GetReportKindWindow(ReportKind::HourlyLogins));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->HourlyPane()->IsVisible());
    EXPECT_FALSE(window->WeeklyPane()->IsVisible());
    EXPECT_FALSE(window->MonthlyPane()->IsVisible());
    // The pane switch follows the tab group's selection, so the test needs the group itself and
    // not only the box.
    auto* tabs = dynamic_cast<CMainTabGroup*>(window->GetForm()->FindBox(1001, 0x8000));
    ASSERT_NE(tabs, nullptr);
    // The selection is moved first, as ShowHourlyLoginsTab is given only the window and has to
    // find the selected tab from it.
    tabs->SelectTab(1, false);
    ShowHourlyLoginsTab(window);
    EXPECT_FALSE(window->HourlyPane()->IsVisible());
    EXPECT_TRUE(window->WeeklyPane()->IsVisible());
    EXPECT_TRUE(window->MonthlyPane()->IsVisible());
    // Going back checks that the two panes of the second tab are hidden again, not just that the
    // first one is shown.
    tabs->SelectTab(0, false);
    ShowHourlyLoginsTab(window);
    EXPECT_TRUE(window->HourlyPane()->IsVisible());
    EXPECT_FALSE(window->WeeklyPane()->IsVisible());
    EXPECT_FALSE(window->MonthlyPane()->IsVisible());
}

TEST_F(HourlyLoginsWindow, TheChooserOffersAllFilesFirstThenTheFilesWithLogins) {
    RunMon({"FolderMode=1"});
    AnalysisDataSet ds = LiveDataSet();
    EXPECT_EQ(CHourlyLoginsWindow::ChooserFiles(ds), (std::vector<std::string>{"All Files", "a.log", "b.log"}));
    // Clearing these two counts leaves b.log without logins. The data set was taken before this
    // edit and still sees it, because it refers to the live file records and is no snapshot.
    GetFileAnalyses()[1].AccessLogins[0] = 0;
    GetFileAnalyses()[1].AccessLogins[2] = 0;
    EXPECT_EQ(CHourlyLoginsWindow::ChooserFiles(ds), (std::vector<std::string>{"All Files", "a.log"}));
}

// ---- Organizational Unit

std::string OuFolder() { return qntest::FixturePath("viewer/ou"); }

TEST_F(OrgUnitWindow, OneRowPerUnitAndUser) {
    RunFolder(OuFolder(), {"FolderMode=1", "OU Activity=1"});
    AnalysisDataSet ds = LiveDataSet();
    // A row stands for a pair, not for a user: carl has logins in two units and so appears under
    // Sales and again under Support. A file without units gives an empty table.
    EXPECT_EQ(COrgUnitWindow::BuildOrgUnitTable(ds, "b.log").value_or(""),
              "Sales\tann\rSales\tben\rSales\tcarl\rSupport\tcarl\r");
    EXPECT_EQ(COrgUnitWindow::BuildOrgUnitTable(ds, "a.log").value_or(""), "");
}

TEST_F(OrgUnitWindow, AllFilesIsBuiltOnceAndKeptUnderOU) {
    RunFolder(OuFolder(), {"FolderMode=1", "OU Activity=1"});
    AnalysisDataSet ds = LiveDataSet();
    const std::string first = COrgUnitWindow::BuildOrgUnitTable(ds, "All Files").value_or("");
    // Over all files each row starts with the file name, a column that the table of a single file
    // does not have.
    EXPECT_EQ(first, "b.log\tSales\tann\rb.log\tSales\tben\rb.log\tSales\tcarl\rb.log\tSupport\tcarl\r");
    // Asserted before the entry is written below, since indexing the map would create a missing
    // entry and hide that nothing was cached.
    ASSERT_EQ(ds.side->AllFilesCache.count("OU"), 1u);
    // The cached text is replaced by one that no build could give. Getting it back proves that the
    // second call reads the cache.
    ds.side->AllFilesCache["OU"] = "kept\r";
    EXPECT_EQ(COrgUnitWindow::BuildOrgUnitTable(ds, "All Files").value_or(""), "kept\r");
}

TEST_F(OrgUnitWindow, TheChooserShowsTheOneFileWithUnits) {
    RunFolder(OuFolder(), {"FolderMode=1", "OU Activity=1"});
    AnalysisDataSet ds = LiveDataSet();
    CReportWindows::OpenOrgUnitReport("b.log", 1, COrgUnitWindow::BuildOrgUnitTable(ds, "b.log"));
    CReportWindow* window = GetReportKindWindow(ReportKind::OrgUnit);
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    char text[64] = {};
    // One byte less than the buffer is offered, so the text always fits with a zero after it. The
    // string is made from the returned length, with a negative one taken as empty.
    const int32_t n = form->GetBoxData(3333, text, 63);
    EXPECT_EQ(std::string(text, static_cast<size_t>(std::max(n, 0))), "b.log");
    // Only b.log has units, so there is nothing to choose: the name stands in box 3333 and box
    // 4444 is hidden.
    EXPECT_FALSE(form->FindBox(3333)->IsHidden());
    EXPECT_TRUE(form->FindBox(4444)->IsHidden());
}

TEST_F(OrgUnitWindow, TheUnitCellShowsTheUnitsLinesAndTheUserCellTheUsersSessions) {
    RunFolder(OuFolder(), {"FolderMode=1", "OU Activity=1"});
    AnalysisDataSet ds = LiveDataSet();
    CReportWindows::SetSelectedFile("b.log");
    CReportWindows::OpenOrgUnitReport("b.log", 1, COrgUnitWindow::BuildOrgUnitTable(ds, "b.log"));
    CReportWindow* window = GetReportKindWindow(ReportKind::OrgUnit);
    ASSERT_NE(window, nullptr);
    CZwtPane* pane = window->Pane(0);
    ASSERT_NE(pane, nullptr);
    // The selection is set again right before each double click, so the drill-down does not depend
    // on what opening a window has left there.
    CReportWindows::SetSelectedFile("b.log");
    // Row 3 is "Support\tcarl": the unit's lines are carl's one Support login.
    pane->DblClick(0, 0, 3, 1, 3, 0);
    CReportTableWindow* table = LastReportTableWindow();
    ASSERT_NE(table, nullptr);
    // The expected lines are built directly for the unit's index. They must not be empty, or the
    // comparison would rest on a unit without data.
    const TextTable expected = CReportController::BuildSpeedtallyUserTable(
        ds, CReportController::GetFileIndex(ds, "b.log"), ds.orgUnits->Find("Support"));
    ASSERT_TRUE(expected && !expected->empty());
    EXPECT_EQ(table->Source()->GetRowCount(), 1);
    // The first table is closed so that the next lookup can only find the one opened by the second
    // double click.
    table->Dispose();
    CReportWindows::SetSelectedFile("b.log");
    // Row 0 is Sales and ann. The 2 and 1 point at the user cell, where the 1 and 0 of the first
    // click pointed at the unit cell.
    pane->DblClick(0, 0, 0, 2, 0, 1);
    table = LastReportTableWindow();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GetWindowTextUtf8(table->GetHWND()), "ann -b.log");
    EXPECT_EQ(table->Source()->GetRowCount(), 2);
}

// The table's frame (group 1500 around place 1038) grows with the table when the window grows,
// so that no line of the frame stays at its old place inside or beside the table.
TEST_F(OrgUnitWindow, TheTablesFrameGrowsWithTheTable) {
    RunFolder(OuFolder(), {"FolderMode=1", "OU Activity=1"});
    AnalysisDataSet ds = LiveDataSet();
    CReportWindows::OpenOrgUnitReport("b.log", 1, COrgUnitWindow::BuildOrgUnitTable(ds, "b.log"));
    CReportWindow* window = GetReportKindWindow(ReportKind::OrgUnit);
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    CZwtPane* pane = window->Pane(0);
    ASSERT_TRUE(form && pane);
    // A box that is not found gives an all-zero rectangle instead of a crash. Its growth would
    // then be 0 and not 120, so the test still fails for it.
    auto bounds = [&](int16_t id) {
        RECT r{};
        if (CBox* box = form->FindBox(id)) box->GetAbsoluteBounds(&r);
        return r;
    };
    RECT paneBefore{}, outer{};
    pane->GetFrame(&paneBefore);
    const RECT frameBefore = bounds(1500), placeBefore = bounds(1038);
    ASSERT_TRUE(GetWindowRect(window->GetHWND(), &outer));
    SetWindowPos(window->GetHWND(), nullptr, outer.left, outer.top, outer.right - outer.left + 120,
                 outer.bottom - outer.top + 90, SWP_NOZORDER | SWP_NOACTIVATE);
    // The messages are worked off before measuring, so that layout work the new size has queued is
    // done.
    qnui::PumpMessages();
    RECT paneAfter{};
    pane->GetFrame(&paneAfter);
    // The table itself must have grown by the full 120 and 90 first; only then do the same numbers
    // for its frame mean that the two stay together.
    ASSERT_EQ(paneAfter.right - paneBefore.right, 120);
    ASSERT_EQ(paneAfter.bottom - paneBefore.bottom, 90);
    // Left and top must stay while right and bottom move by the window's growth: the boxes are
    // stretched, not shifted.
    for (const auto& [id, before] : {std::pair<int16_t, RECT>{1500, frameBefore}, {1038, placeBefore}}) {
        const RECT after = bounds(id);
        EXPECT_EQ(after.left, before.left) << id;
        EXPECT_EQ(after.top, before.top) << id;
        EXPECT_EQ(after.right - before.right, 120) << id;
        EXPECT_EQ(after.bottom - before.bottom, 90) << id;
    }
    // Smaller again: the frame comes back to its first size.
    SetWindowPos(window->GetHWND(), nullptr, outer.left, outer.top, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    qnui::PumpMessages();
    const RECT back = bounds(1500);
    EXPECT_EQ(back.right, frameBefore.right);
    EXPECT_EQ(back.bottom, frameBefore.bottom);
}

TEST_F(OrgUnitWindow, ARemovedLogGivesNoDetailsAndNoWindow) {
    // The logs are copied to a temporary folder because one of them is deleted below, which must
    // not touch the fixture.
    qntest::TempDir tmp;
    const std::string folder = tmp.file("ou");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (const char* name : {"b.log", "a.log"})
        qntest::WriteFileBytes(folder + "/" + name, qntest::ReadFileBytes(OuFolder() + "/" + name));
    RunFolder(folder, {"FolderMode=1", "OU Activity=1"});
    AnalysisDataSet ds = LiveDataSet();
    CReportWindows::SetSelectedFile("b.log");
    CReportWindows::OpenOrgUnitReport("b.log", 1, COrgUnitWindow::BuildOrgUnitTable(ds, "b.log"));
    CReportWindow* window = GetReportKindWindow(ReportKind::OrgUnit);
    ASSERT_NE(window, nullptr);
    // The log goes only after the run and the opening, so the table is already on screen. The
    // drill-down to a user's sessions is what then finds the file gone.
    ASSERT_EQ(::unlink((folder + "/b.log").c_str()), 0);
    // Emptied here so that the single box counted below can only come from the double click.
    qnui::ClearRecordedMessageBoxes();
    CReportWindows::SetSelectedFile("b.log");
    window->Pane(0)->DblClick(0, 0, 0, 2, 0, 1);
    EXPECT_EQ(LastReportTableWindow(), nullptr);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("No Details Available."), std::string::npos);
}

}  // namespace

namespace {

// The Charts window's label layouts place their boxes where the form holds them; boxes the form
// lacks are skipped.
TEST_F(ChartsWindow, LabelLayoutsPlaceTheirBoxes) {
    RunFolder(qntest::FixturePath("report_tables/Tue"), {"FolderMode=1"});
    CReportWindows::LayoutChartsColumns();  // before the window: nothing to place
    CReportWindows::OpenChartsWindow();
    CReportWindow* window = GetReportKindWindow(ReportKind::Charts);
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    // Each layout's boxes, but the last of each run, added to the form.
    for (int16_t first : {2100, 1600, 2000, 1500}) {
        // Works out to 12 boxes for the runs at 2100 and 1600, one for each month, and to 7 for
        // those at 2000 and 1500, one for each weekday.
        const int count = first >= 2100 || (first >= 1600 && first < 2000) ? 12 : 7;
        // Stops one short of the count: 2100 to 2110 are added and 2111 is not, so the layouts
        // meet a missing box at the end of each run.
        for (int i = 0; i + 1 < count; ++i) {
            ASSERT_EQ(form->FindBox(static_cast<int16_t>(first + i)), nullptr) << first + i;
            CBox* box = new CBox();
            // The boxes start as one-pixel squares in the corner, so the bounds checked below can
            // only come from the layouts.
            box->Init(0, static_cast<int16_t>(first + i), {0, 0, 1, 1});
            ASSERT_TRUE(form->FormRootBox()->AddChild(box, -1, false));
        }
    }
    CReportWindows::LayoutChartsColumns();
    CReportWindows::LayoutChartsBarLabels();
    // Holds the first and the last added box of each run, which fixes both start and spacing. From
    // 2100 to 2110 the left edge goes from 29 to 429, ten steps of 40; from 2000 to 2005 it goes
    // from 34 to 359, five steps of 65.
    struct Case {
        int16_t id;
        RECT bounds;
    } const cases[] = {
        {2100, {29, 343, 64, 344}}, {2110, {429, 343, 464, 344}}, {1600, {26, 318, 66, 335}},
        {1610, {426, 318, 466, 335}}, {2000, {34, 342, 79, 343}}, {2005, {359, 342, 404, 343}},
        {1500, {24, 317, 89, 334}},  {1505, {349, 317, 414, 334}},
    };
    for (const Case& c : cases) {
        CBox* box = form->FindBox(c.id);
        ASSERT_NE(box, nullptr) << c.id;
        const RECT& r = box->Bounds();
        EXPECT_EQ(r.left, c.bounds.left) << c.id;
        EXPECT_EQ(r.top, c.bounds.top) << c.id;
        EXPECT_EQ(r.right, c.bounds.right) << c.id;
        EXPECT_EQ(r.bottom, c.bounds.bottom) << c.id;
    }
}

}  // namespace
