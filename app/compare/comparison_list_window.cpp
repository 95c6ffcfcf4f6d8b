// The comparison lists (form 1013) in a comparison report window, and the openers that the Data
// Comparison window's list items and Hourly Logins item reach.
#include "compare/comparison_list_window.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compare/comparison_files.h"
#include "compare/comparison_ip_pane.h"
#include "compare/comparison_lists.h"
#include "compare/comparison_report_window.h"
#include "compare/comparison_tables.h"
#include "compare/data_comparison_window.h"
#include "fields/mem_data_source.h"
#include "runtime/pstring.h"
#include "viewer/ip_activity_window.h"
#include "viewer/report_windows.h"
#include "windows/form.h"

namespace {

constexpr int32_t kListForm = 1013;
constexpr int16_t kListHost = 1038, kHeadingIcon = 1000, kPeriodsIcon = 1016, kFileLabel = 1005;
constexpr int32_t kPeriodsIconId = 11223;
constexpr int32_t kListPaneAttrs = 27;

// The IP Address Activity window's reverse look-up switch as last kept ('QNip' 0 of the
// preferences store), else as the running program has it.
bool ReverseLookupSwitchOn() {
    IpActivityViewState kept = GetIpActivityViewState();
    CIpActivityWindow::LoadViewState(&kept);
    return kept.reverseLookup == 1;
}

void (*gPreviousOpenReportFor)(int32_t code) = nullptr;

void OpenListOrPrevious(int32_t code) {
    if (IsComparisonListCode(code)) OpenComparisonListWindow(code);
    else if (gPreviousOpenReportFor) gPreviousOpenReportFor(code);
}

void OpenHourly() { OpenHourlyComparisonWindow(); }

void ClearLookupOnDispose(CComparisonReportWindow*) { ClearAddressLookupFlag(); }

}  // namespace

int CComparisonReportWindow::OpenComparisonList(int32_t code) {
    if (OpenForm(kListForm, -1, kComparisonToolBar, 758, -1, 0, 0, nullptr) != 0 || !GetForm()) return 0;
    // The "Data Compare Tool bar" and the status bar.
    CReportWindows::SetupToolBar(this, kComparisonToolBar);
    CForm* form = GetForm();
    const ComparisonListRow* row = FindComparisonListRow(code);
    // The template is shared with the Statistics Control and container windows, which keep its two
    // icons hidden; a comparison list shows the two periods and its own list's icon there.
    form->SetValueByID(kPeriodsIcon, kPeriodsIconId);
    if (row) form->SetValueByID(kHeadingIcon, row->icon);
    form->ShowBoxByID(kPeriodsIcon, true);
    form->ShowBoxByID(kHeadingIcon, row != nullptr);
    form->EnableBoxByID(kFileLabel, false, 0);

    const bool countries = ComparisonListHasCountries();
    std::vector<ComparisonColumn> columns;
    int32_t sourceColumn = 0;
    for (const ComparisonListColumn& c : ComparisonListColumns(code, countries))
        columns.push_back({sourceColumn++, c.width, c.title, c.justification, 0});
    // The lists have no file column: they are never grouped, whatever the main window shows.
    // Any other code builds no text and leaves the pane empty.
    TextTable text = BuildComparisonListTable(code, GetComparisonDataSet(kLeftSide).Bundle(),
                                                    GetComparisonDataSet(kRightSide).Bundle());
    // The window disposes of the source after its panes, as of those NewSource() makes.
    auto* source = new CComparisonListSource();
    source->SetCountColumns(ComparisonListHasCounts(code));
    sources_.push_back(source);
    SetListSource(source);
    auto* pane = new CComparisonIpTablePane(source);
    // Sorted once, as the text is loaded: the second side's column first (largest first), then
    // the first column.
    pane->SetSortColumn(1, true, 0);
    if (!SetupComparisonTablePane(form, kListHost, source, columns, std::move(text), true, pane, kListPaneAttrs)) return 0;
    pane->PutGroupSortColumn(-1);
    // The placeholder only gives the place: the pane stands there instead.
    form->HideBoxByID(kListHost);
    if (CComparisonReportForm* f = ComparisonForm()) f->SetListPane(pane);
    if (code == 14212) {
        pane->SetHostColumn(ComparisonHostNameColumn(countries));
        // Look-ups go out only when the user allowed them in the IP Address Activity window.
        if (ReverseLookupSwitchOn()) SetAddressLookupFlag(true);
    }
    return 0;
}

CComparisonReportWindow* OpenComparisonListWindow(int32_t code) {
    auto* window = new CComparisonReportWindow();
    SetCurrentComparisonReportWindow(window);
    window->OpenComparisonList(code);
    if (!window->GetForm()) return window;
    const ComparisonListRow* row = FindComparisonListRow(code);
    const std::string text = std::string("Data Comparison - ") + (row ? row->name : "");
    unsigned char title[256];
    BytesToPStrMax(title, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
    window->SetTitle(title);
    if (code > 0 && code <= 32767) window->SetIconFromResource(static_cast<int16_t>(code));
    window->Show();
    window->Activate();
    return window;
}

CComparisonReportWindow* OpenHourlyComparisonWindow() {
    auto* window = new CComparisonReportWindow();
    SetCurrentComparisonReportWindow(window);
    window->ShowHourlyLoginTables();
    if (window->GetForm()) {
        window->Show();
        window->Activate();
    }
    return window;
}

void InstallComparisonListWindows() {
    ComparisonReportHooks hooks = GetComparisonReportHooks();
    // The rows' detail icons open data reports only (codes 1900-1911), so they keep their opener;
    // the list items come here and any other item goes to the opener installed before.
    if (hooks.openReportFor != &OpenListOrPrevious) {
        gPreviousOpenReportFor = hooks.openReportFor;
        hooks.openReportFor = &OpenListOrPrevious;
    }
    hooks.openHourlyReport = &OpenHourly;
    SetComparisonReportHooks(hooks);
    SetComparisonWindowDisposeHook(&ClearLookupOnDispose);
    RegisterHourlyTableTabs();
}
