// The comparison report window and its form: the current-window global, the comparison field
// table every new window loads, the set-up of a table pane, the commands, the tab switching and
// the menus, and the openers the Data Comparison window reaches through its hooks.
#include "compare/comparison_report_window.h"

#include <algorithm>
#include <map>
#include <utility>

#include "compare/comparison_values.h"
#include "compare/data_comparison_window.h"
#include "core/app_windows.h"
#include "core/keyed_table.h"
#include "graphics/drawing/drawing_context.h"
#include "output/chart_pixels.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "runtime/memhandle.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "viewer/report_windows.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"

namespace {

// Runs the comparison report windows: it keeps track of the current one, builds table panes for
// its form, routes commands and decides which panes a tab shows. An opener makes a window, stores
// it as current and has it build its view; the form then holds the panes, and a click on a tab
// group looks up that group's function in a registry and shows just the panes it returns. The
// current-window pointer does not own its window, so both Dispose and the destructor clear it.
// InstallComparisonReportWindows connects the openers to the Data Comparison window.
CComparisonReportWindow* gCurrent = nullptr;
// There is one slot, so setting a hook replaces the one before it.
void (*gDisposeHook)(CComparisonReportWindow*) = nullptr;

// The map is a function-local static, built on first use, so registrations made while other
// statics are being initialised find it ready.
std::map<int16_t, ComparisonTabPanes>& TabRegistry() {
    static std::map<int16_t, ComparisonTabPanes> registry;
    return registry;
}

// Form 1134's tabs: the two "Frequent Users" panes, "Login UserID", the hourly table, the chart.
std::vector<CZwtPane*> DataReportTabPanes(CComparisonReportForm* form, int32_t tab) {
    // Entries may be null when a pane was not made; ShowOnlyPanes only searches the list for panes
    // the form has, so a null does no harm. Any other tab gives an empty list, which hides every
    // pane.
    switch (tab) {
        case 5000: return {form->LeftFrequentPane(), form->RightFrequentPane()};
        case 5001: return {form->LoginUserIdPane()};
        case 5002: return {form->HourlyActivityPane()};
        default: return {};
    }
}

// Tab groups are known from the start, so that a window works before any install call.
bool RegisterBuiltInTabs() {
    TabRegistry()[1011] = &DataReportTabPanes;
    return true;
}
const bool kBuiltInTabs = RegisterBuiltInTabs();

void LoadComparisonFieldTable() {
    CKeyedTable& table = ComparisonFieldKeyedTable();
    for (const ComparisonFieldRow& row : ComparisonFieldTable) {
        // A row with statistic 0 ends the table, so rows placed after it would not be loaded.
        if (row.statistic == 0) break;
        // The eleven values must agree in number with the record size given in
        // ComparisonFieldKeyedTable.
        const int32_t record[11] = {row.index, row.statistic, row.leftLow, row.leftHigh, row.rightLow, row.rightHigh,
                                    row.diffLow,  row.diffHigh,  row.kind,    row.kind2,    row.scale};
        table.SetRecord(static_cast<int64_t>(row.statistic), record);
    }
}

}  // namespace

CComparisonReportWindow* GetCurrentComparisonReportWindow() { return gCurrent; }
void SetCurrentComparisonReportWindow(CComparisonReportWindow* window) { gCurrent = window; }
void SetComparisonWindowDisposeHook(void (*hook)(CComparisonReportWindow* window)) { gDisposeHook = hook; }

CKeyedTable& ComparisonFieldKeyedTable() {
    static CKeyedTable table(CKeyedTable::KeyKind::Integer, 11 * sizeof(int32_t));
    return table;
}

void RegisterComparisonTabGroup(int16_t groupId, ComparisonTabPanes panes) {
    (void)kBuiltInTabs;
    // Registering a group id again replaces its earlier function.
    TabRegistry()[groupId] = panes;
}

// Takes over the handle on every path. It is passed on by address and tested again afterwards, so
// it is freed here only if it is still set.
void PutChartPicture(CForm* form, int16_t boxId, MemHandle png, const std::shared_ptr<CChart>& chart) {
    if (CBox* box = form && png && chart ? form->FindBox(boxId) : nullptr) PutChartIntoPictureBox(box, &png, chart);
    if (png) FreeHandle(&png);
}

// ---- Setting up a table pane

CZwtPane* SetupComparisonTablePane(CForm* form, int16_t hostId, CMemDataSource* source,
                                   const std::vector<ComparisonColumn>& columns, TextTable text,
                                   bool shownFirst, CZwtPane* pane, int32_t attrs) {
    // From here on a failure disposes of the pane, including one the caller passed in, so after a
    // null result the caller must not use its pointer again.
    if (!pane) pane = new TablePane();
    if (!form || !source) {
        pane->Dispose();
        return nullptr;
    }
    RECT bounds{};
    if (CBox* host = form->FindBox(hostId)) host->GetAbsoluteBounds(&bounds);
    SetSystemForeColor(32);
    if (pane->CreateWithDataSource(bounds, form, nullptr, source, attrs) != 0) {
        pane->Dispose();
        return nullptr;
    }
    pane->StandOver(hostId);
    pane->PutIndentColumn(1);
    CZwtColumn* group = new CZwtColumn(-3, 12, nullptr, 0, 1, 0, 0, 0, 0);
    pane->InsertColumn(&group, 0);
    // The group column holds position 0, so the given columns start at 1.
    int32_t at = 1;
    for (const ComparisonColumn& c : columns) {
        unsigned char title[256];
        // A Pascal string keeps its length in one byte, so a title is cut at 255 bytes.
        BytesToPStrMax(title, c.title.data(), static_cast<int>(std::min<size_t>(c.title.size(), 255)), 255);
        CZwtColumn* column = new CZwtColumn(c.sourceColumn, c.width, title, c.format, c.justification, 0, 0, 0, 0);
        pane->InsertColumn(&column, at++);
    }
    // The text is moved out, which leaves the caller's table empty; 9 is the tab character that
    // separates the columns.
    if (text) source->LoadText(std::move(*text), 9);
    // Ungrouping takes the loaded rows in, sorts them and selects the first row. Sorting the same
    // text again gives the same order, and on a large list each sort costs as much as building it.
    pane->SetGroupSortColumn(-1);
    pane->AdjustScrollBars();
    if (shownFirst) pane->Unhide();
    else pane->Hide();
    return pane;
}

// ---- The window

CComparisonReportWindow::CComparisonReportWindow() { LoadComparisonFieldTable(); }

CComparisonReportWindow::~CComparisonReportWindow() {
    // Covers a window that is deleted without Dispose having run. The comparison leaves a newer
    // current window in place.
    if (gCurrent == this) gCurrent = nullptr;
}

CForm* CComparisonReportWindow::NewForm() { return new CComparisonReportForm(); }

CComparisonReportForm* CComparisonReportWindow::ComparisonForm() const {
    return dynamic_cast<CComparisonReportForm*>(form_);
}

void CComparisonReportWindow::Dispose() {
    if (gCurrent == this) gCurrent = nullptr;
    // The hook runs after the current-window pointer is cleared but before the base class tears
    // the window down, so it must identify the window by its argument and can still reach the
    // form.
    if (gDisposeHook) gDisposeHook(this);
    // The form's panes go with the form; the data sources after them.
    CSourceOwningWindow::Dispose();
}

void CComparisonReportWindow::UpdateMenus() {
    if (gMenuBar)
        for (int32_t command : {7108, 7110, 276, 4, 1}) gMenuBar->EnableItem(command);
    CTBWind::UpdateMenus();
}

int CComparisonReportWindow::DoCommand(int32_t command) {
    // The base class's result is dropped: this window reports 1 for every command.
    CFormWind::DoCommand(command);
    SetCursorById(kCursorArrow);
    return 1;
}

CZwtPane* CComparisonReportWindow::HourlyTablePane(int i) const {
    return i >= 0 && i < kHourlyTablePanes ? hourlyPanes_[i] : nullptr;
}

// This array is separate from the form's own. Tab switching reads the form's, so a pane stored
// only here is neither shown nor hidden by it.
void CComparisonReportWindow::SetHourlyTablePane(int i, CZwtPane* pane) {
    if (i >= 0 && i < kHourlyTablePanes) hourlyPanes_[i] = pane;
}

// ---- The form

CZwtPane* CComparisonReportForm::HourlyTablePane(int i) const {
    return i >= 0 && i < kHourlyTablePanes ? hourlyTablePanes_[i] : nullptr;
}

void CComparisonReportForm::SetHourlyTablePane(int i, CZwtPane* pane) {
    if (i >= 0 && i < kHourlyTablePanes) hourlyTablePanes_[i] = pane;
}

// ShowOnlyPanes works from this list, so a new pane member has to be added here or it will stay
// visible over other tabs.
std::vector<CZwtPane*> CComparisonReportForm::Panes() const {
    std::vector<CZwtPane*> panes;
    for (CZwtPane* p : {loginUserIdPane_, hourlyActivityPane_, leftFrequentPane_, rightFrequentPane_, listPane_})
        if (p) panes.push_back(p);
    for (CZwtPane* p : hourlyTablePanes_)
        if (p) panes.push_back(p);
    return panes;
}

void CComparisonReportForm::ShowOnlyPanes(const std::vector<CZwtPane*>& shown) {
    for (CZwtPane* pane : Panes()) {
        if (std::find(shown.begin(), shown.end(), pane) != shown.end()) pane->Unhide();
        else pane->Hide();
    }
}

int CComparisonReportForm::DoCommand(int32_t command) {
    SetCursorById(kCursorWait);
    // The window whose form got the command: an older window's buttons draw into its own boxes.
    auto* window = dynamic_cast<CComparisonReportWindow*>(GetWindow());
    if (command >= 102 && command <= 114) {
        if (window) window->DoChartCommand(command);
    } else if (command == 276) {
        CReportWindows::OpenSettingsWindow(0);
    } else if (command == 7108) {
        if (CWin* main = GetMainWindow()) main->BringToFront();
    } else if (command == 7110) {
        if (CDataComparisonWindow* comparison = GetDataComparisonWindowObject()) comparison->BringToFront();
    } else {
        CReportWindows::DispatchReportCommand(command);
    }
    SetCursorById(kCursorArrow);
    // The base class gets every command, including those already handled above.
    return CForm::DoCommand(command);
}

int CComparisonReportForm::BoxChanged(CBox* box) {
    // The base class handles the change first; its result stands unless the box is one of the
    // performance form's file choices.
    const int result = CForm::BoxChanged(box);
    return ShowChosenPerformanceValues(dynamic_cast<CFormWind*>(GetWindow()), box) ? 1 : result;
}

void CComparisonReportForm::MouseDown(int x, int y) {
    // Handling the click may destroy this form, so a reference is taken beforehand and checked
    // before any member is touched again.
    HandlerRef self = MakeHandlerRef(this);
    CForm::MouseDown(x, y);
    if (!ResolveHandlerRef(self)) return;
    auto* tabs = dynamic_cast<CMainTabGroup*>(BoxAtPoint(x, y));
    // The current tab is read only after the base class has dealt with the click.
    if (tabs) ShowTabPanes(tabs->ID());
}

void CComparisonReportForm::ShowTabPanes(int16_t groupId) {
    auto* tabs = dynamic_cast<CMainTabGroup*>(FindBox(groupId));
    if (!tabs || !tabs->GetCurrentTab()) return;
    const auto found = TabRegistry().find(tabs->ID());
    // An unregistered group leaves the panes as they are, unlike a registered one that returns an
    // empty list.
    if (found == TabRegistry().end() || !found->second) return;
    ShowOnlyPanes(found->second(this, tabs->GetCurrentTab()->ID()));
}

// ---- Openers

CComparisonReportWindow* OpenComparisonDataReport(int32_t code) {
    auto* window = new CComparisonReportWindow();
    // The window becomes current before its view is built, so code that asks for the current
    // window during OpenView gets this one.
    SetCurrentComparisonReportWindow(window);
    window->OpenView(code);
    return window;
}

namespace {

void OpenReportForRow(int16_t id) {
    // Ids outside the twelve comparison codes open nothing; the check is made here because
    // OpenComparisonDataReport makes none.
    if (id >= 1900 && id <= 1911) OpenComparisonDataReport(id);
}

void OpenReportForCode(int32_t code) {
    if (code >= 1900 && code <= 1911) OpenComparisonDataReport(code);
}

// These wrappers drop the openers' int result to fit the hooks' type.
void OpenCharts() { OpenComparisonChartsWindow(); }
void OpenPerformance() { OpenPerformanceComparisonWindow(); }

}  // namespace

void InstallComparisonReportWindows() {
    // Starts from the hooks already set and replaces four, so any others keep their values.
    ComparisonReportHooks hooks = GetComparisonReportHooks();
    hooks.openReport = &OpenReportForRow;
    hooks.openReportFor = &OpenReportForCode;
    hooks.openChartsWindow = &OpenCharts;
    hooks.openPerformanceWindow = &OpenPerformance;
    SetComparisonReportHooks(hooks);
}
