// The "Data Hourly Logins" form 1008 in a comparison report window: its nine panes hold the
// builders' tables, its side tabs carry the sides' file names, and each tab shows its tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/comparison_files.h"
#include "compare/comparison_hourly_tables.h"
#include "compare/comparison_list_window.h"
#include "compare/comparison_report_window.h"
#include "compare/data_comparison_window.h"
#include "core/analysis_records.h"
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "graphics/image_codecs.h"
#include "viewer/ip_activity_window.h"
#include "viewer_fixture.h"

namespace {

// Opens the real window over two sides filled by hand. The sides and the report hooks are shared
// by the whole process, so SetUp clears the sides before filling them, and TearDown clears them
// again and puts the hooks back.
class ComparisonHourlyTablesWindow : public viewertest::ViewerTest {
protected:
    void SetUp() override {
        viewertest::ViewerTest::SetUp();
        InstallChoiceClassFactories();
        InstallDisplayFieldFactories();
        InstallFormLayoutFactories();
        InstallDateAndResourceFieldFactories();
        InstallImageCodecs();
        // Has to be read before the windows are installed, or TearDown would put back the
        // installed hooks instead of the earlier ones.
        hooks_ = GetComparisonReportHooks();
        InstallComparisonReportWindows();
        InstallComparisonListWindows();
        ResetComparisonSets();
        // Only the paths are set and no file is opened; the tabs take their titles from them.
        GetComparisonFile(kLeftSide).path = "/data/Mon.qnl";
        GetComparisonFile(kRightSide).path = "/data/Tue.qnl";
        AnalysisState& l = *GetComparisonDataSet(kLeftSide).Bundle().state;
        AnalysisState& r = *GetComparisonDataSet(kRightSide).Bundle().state;
        // Hour 8 differs, 12 against 7, so its difference cell must read -5. The two counts below
        // give the weekday and month tables a cell that isn't zero, each on one side only.
        l.HourlyLogins[0][8] = 12;
        r.HourlyLogins[0][8] = 7;
        l.WeekdayLogins[1][2] = 3;
        r.MonthlyLogins[9][5] = 4;
    }
    void TearDown() override {
        // Null when a test stopped before its window was opened. The window goes first, and the
        // events still queued are drained before the hooks and the sides are reset.
        if (window_) window_->Dispose();
        DrainEventQueue();
        SetComparisonReportHooks(hooks_);
        SetComparisonWindowDisposeHook(nullptr);
        ResetComparisonSets();
        viewertest::ViewerTest::TearDown();
    }
    // A pane's rows in display order, as the table text they came from.
    static std::string PaneText(CZwtPane* pane) {
        // Rows are read through the pane's row index, which turns a display position into the
        // source's row id. The text therefore follows the order shown and can be compared with a
        // builder's output, including the carriage return after each row.
        auto* source = dynamic_cast<CMemDataSource*>(pane->DataSource());
        std::string text;
        for (int32_t r = 0; r < pane->RowCount(); ++r) {
            const int32_t id = pane->RowIndex()->GetRowId(r);
            for (int c = 0; c < 13; ++c) text += (c ? "\t" : "") + IpActivityCell(source, id, c);
            text += '\r';
        }
        return text;
    }
    // Gives the numbers of the visible panes counted from 1: 1 to 3 are hours, 4 to 6 weekdays and
    // 7 to 9 months, each in the order left, right, differences.
    std::vector<int> Shown() {
        std::vector<int> shown;
        for (int i = 0; i < kHourlyTablePanes; ++i)
            if (CZwtPane* p = window_->ComparisonForm()->HourlyTablePane(i); p && p->IsVisible()) shown.push_back(i + 1);
        return shown;
    }
    // Presses the mouse at the middle of the tab's header, as a user would, so the form's own hit
    // testing picks the tab. Idle then lets the window finish the change before the panes are
    // looked at.
    void ClickTab(int16_t group, int index) {
        auto* tabs = dynamic_cast<CMainTabGroup*>(window_->GetForm()->FindBox(group));
        ASSERT_NE(tabs, nullptr);
        RECT header{};
        ASSERT_TRUE(tabs->GetTabHeaderRect(index, &header));
        window_->GetForm()->MouseDown((header.left + header.right) / 2, (header.top + header.bottom) / 2);
        Idle();
    }
    std::string TabTitle(int16_t group, int index) {
        auto* tabs = dynamic_cast<CMainTabGroup*>(window_->GetForm()->FindBox(group));
        CSingleTabGroup* tab = tabs ? tabs->TabAt(index) : nullptr;
        // A missing group or tab gives "?", which fails the caller's comparison with a readable
        // text instead of using a null pointer.
        if (!tab) return "?";
        char buffer[256];
        const int32_t n = tab->GetData(buffer, sizeof buffer);
        // The text is taken by the length returned, so it needn't end with a NUL.
        return std::string(buffer, size_t(n));
    }

    ComparisonReportHooks hooks_{};
    CComparisonReportWindow* window_ = nullptr;
};

TEST_F(ComparisonHourlyTablesWindow, TheNinePanesHoldTheirTablesAndTheTabsTheSidesNames) {
    // Opened through the hook and not directly, so this also checks that the installation filled
    // the hook in.
    GetComparisonReportHooks().openHourlyReport();
    window_ = GetCurrentComparisonReportWindow();
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(window_->ComparisonForm(), nullptr);
    const AnalysisDataSet& l = GetComparisonDataSet(kLeftSide).Bundle();
    const AnalysisDataSet& r = GetComparisonDataSet(kRightSide).Bundle();
    // The order is the panes' index: three to a period, then left, right, differences. Index 5,
    // for example, is the weekday differences.
    const std::string expected[kHourlyTablePanes] = {
        BuildHourlyProtocolTable(l),  BuildHourlyProtocolTable(r),  BuildHourlyDifferenceTable(l, r),
        BuildWeekdayProtocolTable(l), BuildWeekdayProtocolTable(r), BuildWeekdayDifferenceTable(l, r),
        BuildMonthProtocolTable(l),   BuildMonthProtocolTable(r),   BuildMonthDifferenceTable(l, r)};
    for (int i = 0; i < kHourlyTablePanes; ++i) {
        SCOPED_TRACE(i + 1);
        CZwtPane* pane = window_->ComparisonForm()->HourlyTablePane(i);
        ASSERT_NE(pane, nullptr);
        // The window and its form must give the same pane for an index.
        EXPECT_EQ(window_->HourlyTablePane(i), pane);
        EXPECT_EQ(PaneText(pane), expected[i]);
        ASSERT_EQ(pane->GetColumnCount(), 13);
        unsigned char title[256] = {};
        pane->GetColumn(0)->GetTitle(title);
        // Titles are length-prefixed: byte 0 holds the length and the text starts at byte 1.
        EXPECT_EQ(title[0], 4);
        EXPECT_EQ(pane->GetColumn(0)->width_, 90);
        pane->GetColumn(12)->GetTitle(title);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(title) + 1, title[0]), "Gateway");
        EXPECT_EQ(pane->GetColumn(12)->width_, 55);
    }
    // A fixed value besides the builders' output: 7 - 12 = -5. Without it, panes and builders
    // could agree on a wrong table.
    EXPECT_NE(PaneText(window_->HourlyTablePane(2)).find("08:00 - 08:59\t-5\t"), std::string::npos);
    // The hours and the weekday and month tables each have a tab group for the sides, and both
    // must show the file name without its folder.
    for (int16_t group : {1006, 1002}) {
        EXPECT_EQ(TabTitle(group, 0), "Mon.qnl");
        EXPECT_EQ(TabTitle(group, 1), "Tue.qnl");
        EXPECT_EQ(TabTitle(group, 2), "Differences");
    }
}

// The window opens on its first tab's table alone (the weekday and month tables are not drawn over
// it); each tab then shows its own.
TEST_F(ComparisonHourlyTablesWindow, TheFirstTabShowsAtFirstThenEachTabShowsItsOwn) {
    window_ = OpenHourlyComparisonWindow();
    ASSERT_NE(window_, nullptr);
    EXPECT_EQ(Shown(), (std::vector<int>{1}));
    ClickTab(1006, 1);  // tab 5003: the right side's hours
    EXPECT_EQ(Shown(), (std::vector<int>{2}));
    ClickTab(1006, 2);
    EXPECT_EQ(Shown(), (std::vector<int>{3}));
    ClickTab(1001, 1);  // tab 5001: weekdays and months, the left side's whatever came before
    // The hours were last on their differences, but the other outer tab still starts with the left
    // side, and shows two panes at once: weekdays and months.
    EXPECT_EQ(Shown(), (std::vector<int>{4, 7}));
    ClickTab(1002, 2);
    EXPECT_EQ(Shown(), (std::vector<int>{6, 9}));
    ClickTab(1002, 1);
    EXPECT_EQ(Shown(), (std::vector<int>{5, 8}));
    ClickTab(1001, 0);
    // Going back starts with the left side's hours again, although pane 3 was the last one shown
    // there.
    EXPECT_EQ(Shown(), (std::vector<int>{1}));
}

}  // namespace
