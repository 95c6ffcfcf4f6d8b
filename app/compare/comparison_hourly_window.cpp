// The "Data Hourly Logins" form 1008 in a comparison report window: nine tables (hours, weekdays,
// months; left, right, right minus left), the side tabs titled with the sides' file names, and
// which tables each tab shows.
#include <algorithm>
#include <string>
#include <vector>

#include "compare/comparison_files.h"
#include "compare/comparison_hourly_tables.h"
#include "compare/comparison_list_window.h"
#include "compare/comparison_report_window.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "files/resources/resource_chain.h"
#include "runtime/pstring.h"
#include "viewer/report_windows.h"
#include "windows/form.h"

namespace {

constexpr int32_t kHourlyForm = 1008;
constexpr int32_t kTableTitles = 29971;
// The hosts of the panes P1 to P9: hours, weekdays, months, each left, right and difference.
constexpr int16_t kHosts[kHourlyTablePanes] = {1007, 1008, 1009, 1011, 1015, 1020, 1013, 1018, 1022};
enum Pane { P1, P2, P3, P4, P5, P6, P7, P8, P9 };

// The name of a side's saved file.
std::string SideFileName(int side) {
    const std::string& path = GetComparisonFile(side).path;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<ComparisonColumn> TableColumns() {
    std::vector<ComparisonColumn> columns;
    for (int32_t i = 0; i < 13; ++i) {
        std::string title;
        if (!GetListText(kTableTitles, i + 1, &title)) title.clear();
        // Text cells: the counts are numbers to read, not picture numbers.
        columns.push_back({i, i == 0 ? 90 : 55, title, 0, 0});
    }
    return columns;
}

std::string TableText(int pane) {
    const AnalysisDataSet& left = GetComparisonDataSet(kLeftSide).Bundle();
    const AnalysisDataSet& right = GetComparisonDataSet(kRightSide).Bundle();
    switch (pane) {
        case P1: return BuildHourlyProtocolTable(left);
        case P2: return BuildHourlyProtocolTable(right);
        case P3: return BuildHourlyDifferenceTable(left, right);
        case P4: return BuildWeekdayProtocolTable(left);
        case P5: return BuildWeekdayProtocolTable(right);
        case P6: return BuildWeekdayDifferenceTable(left, right);
        case P7: return BuildMonthProtocolTable(left);
        case P8: return BuildMonthProtocolTable(right);
        default: return BuildMonthDifferenceTable(left, right);
    }
}

// The panes of a tab of form 1008's groups; none for another tab, and none of group 1006 unless
// the form holds its tables.
std::vector<CZwtPane*> HourlyTabPanes(CComparisonReportForm* form, int32_t tab) {
    auto p = [form](int i) { return form->HourlyTablePane(i); };
    switch (tab) {
        case 5004: return {p(P1)};
        case 5003: return {p(P2)};
        case 5002: return {p(P3)};
        default: return {};
    }
}

std::vector<CZwtPane*> InnerGroupPanes(CComparisonReportForm* form, int32_t tab) {
    if (!form->HourlyTablePane(P1) || !form->HourlyTablePane(P4) || !form->HourlyTablePane(P9)) return {};
    return HourlyTabPanes(form, tab);
}

std::vector<CZwtPane*> PeriodTabPanes(CComparisonReportForm* form, int32_t tab) {
    auto p = [form](int i) { return form->HourlyTablePane(i); };
    switch (tab) {
        case 1003: return {p(P4), p(P7)};
        case 1010: return {p(P5), p(P8)};
        case 1012: return {p(P6), p(P9)};
        default: return {};
    }
}

// The outer tabs always show the left side's tables, whichever inner tab was chosen before.
std::vector<CZwtPane*> OuterTabPanes(CComparisonReportForm* form, int32_t tab) {
    auto p = [form](int i) { return form->HourlyTablePane(i); };
    switch (tab) {
        case 5000: return {p(P1)};
        case 5001: return {p(P4), p(P7)};
        default: return {};
    }
}

}  // namespace

int CComparisonReportWindow::ShowHourlyLoginTables() {
    if (OpenForm(kHourlyForm, -1, kComparisonToolBar, 758, -1, 0, 0, nullptr) != 0 || !GetForm()) return 0;
    // The "Data Compare Tool bar" and the status bar.
    CReportWindows::SetupToolBar(this, kComparisonToolBar);
    CForm* form = GetForm();
    CComparisonReportForm* comparisonForm = ComparisonForm();
    const std::vector<ComparisonColumn> columns = TableColumns();
    int result = 0;
    for (int i = 0; i < kHourlyTablePanes; ++i) {
        CMemDataSource* source = NewSource();
        CZwtPane* pane = SetupComparisonTablePane(form, kHosts[i], source, columns, TableText(i), true);
        result = pane && source->GetRowCount() > 0 ? 0 : 1;
        if (!pane) continue;
        form->HideBoxByID(kHosts[i]);
        SetHourlyTablePane(i, pane);
        if (comparisonForm) comparisonForm->SetHourlyTablePane(i, pane);
    }
    SetSideTabTitles(1006, 5004, 5003, 5002);
    SetSideTabTitles(1002, 1003, 1010, 1012);
    // The window opens on its outer tab's tables alone, not all nine drawn over one another.
    if (comparisonForm) comparisonForm->ShowTabPanes(1001);
    return result;
}

void CComparisonReportWindow::SetSideTabTitles(int16_t group, int16_t leftTab, int16_t rightTab, int16_t differenceTab) {
    CForm* form = GetForm();
    auto* tabs = form ? dynamic_cast<CMainTabGroup*>(form->FindBox(group)) : nullptr;
    if (!tabs) return;
    const std::string difference = "Differences";
    for (int32_t i = 0; i < tabs->CountChildren(); ++i) {
        auto* tab = dynamic_cast<CSingleTabGroup*>(tabs->GetChild(i));
        if (!tab) continue;
        std::string title;
        if (tab->ID() == leftTab) title = SideFileName(kLeftSide);
        else if (tab->ID() == rightTab) title = SideFileName(kRightSide);
        else if (tab->ID() == differenceTab) title = difference;
        else continue;
        tab->SetData(title.data(), static_cast<int32_t>(title.size()));
    }
    tabs->LayoutTabs();
    tabs->Invalidate(0);
}

void RegisterHourlyTableTabs() {
    RegisterComparisonTabGroup(1001, &OuterTabPanes);
    RegisterComparisonTabGroup(1002, &PeriodTabPanes);
    RegisterComparisonTabGroup(1006, &InnerGroupPanes);
}
