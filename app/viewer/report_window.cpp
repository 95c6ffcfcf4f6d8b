// The report window bases: the window that owns its panes, the form that hides on 101, the
// report table pane's "Open Selected" and "Select All", the generic table pane, and the shared
// iterator and sort predicates.
#include "viewer/report_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/app_windows.h"
#include "fields/mem_data_source.h"
#include "runtime/services/settings.h"
#include "viewer/report_registry.h"
#include "viewer/report_table_window.h"
#include "viewer/report_windows.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"

namespace {
constexpr int32_t kArrowCursor = 137;
// Display-list attribute: rows shown in groups.
constexpr int16_t kListGrouped = 2;

ReportCommandRoute gCommandRoute = nullptr;
}  // namespace

CReportWindow::CReportWindow(CReportWindow** globalSlot) : globalSlot_(globalSlot) {}

CReportWindow::~CReportWindow() {
    if (globalSlot_ && *globalSlot_ == this) *globalSlot_ = nullptr;
    // The window's getter goes null with it: a window made later at the same address must not
    // pass for this one (the report menus leave out the window's own command by that test).
    for (int kind = 0; kind < static_cast<int>(AppWindow::Count); ++kind)
        if (GetAppWindow(static_cast<AppWindow>(kind)) == this) SetAppWindow(static_cast<AppWindow>(kind), nullptr);
}

CForm* CReportWindow::NewForm() { return new CReportForm(); }

void CReportWindow::Dispose() {
    UnregisterReportWindow(this);
    CReportForm* form = ReportForm();
    for (int slot = 0; slot < kReportPaneSlots; ++slot) {
        CZwtPane* pane = panes_[slot];
        if (!pane) continue;
        panes_[slot] = nullptr;
        if (form)
            for (int role = 0; role < kReportPaneSlots; ++role)
                if (form->RolePane(role) == pane) form->SetRolePane(role, nullptr);
        pane->Dispose();
    }
    if (globalSlot_ && *globalSlot_ == this) *globalSlot_ = nullptr;
    CFormWind::Dispose();
}

// The report menus first; then the window's own items (Close, Print) and the program's, so that a
// report window prints and the program's menus stay usable while it is in front.
void CReportWindow::UpdateMenus() {
    CReportWindows::SetupReportMenus(this);
    CFormWind::UpdateMenus();
}

int CReportWindow::DoCommand(int32_t command) {
    CFormWind::DoCommand(command);
    SetCursorById(kArrowCursor);
    return 1;
}

int CReportWindow::OpenView(const std::string&) { return 0; }

CZwtPane* CReportWindow::Pane(int slot) const {
    return slot >= 0 && slot < kReportPaneSlots ? panes_[slot] : nullptr;
}

void CReportWindow::SetPane(int slot, CZwtPane* pane) {
    if (slot >= 0 && slot < kReportPaneSlots) panes_[slot] = pane;
}

CReportForm* CReportWindow::ReportForm() const { return dynamic_cast<CReportForm*>(form_); }

void SetReportCommandRoute(ReportCommandRoute route) { gCommandRoute = route; }

bool RouteReportCommand(CCommandHandler* from, int32_t command) { return gCommandRoute && gCommandRoute(from, command); }

int CReportForm::DoCommand(int32_t command) {
    if (command == 101) {
        if (CView* window = GetWindow()) window->Hide();
        return 1;
    }
    if (RouteReportCommand(this, command)) return 1;
    return CForm::DoCommand(command);
}

void CReportForm::FocusGained() {
    CForm::FocusGained();
    if (auto* window = dynamic_cast<CFormWind*>(GetWindow())) CReportWindows::OnFileChooserChanged(window);
}

int CReportForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    if (box) CReportWindows::FileChosen(dynamic_cast<CReportWindow*>(GetWindow()), box->ID());
    return result;
}

CZwtPane* CReportForm::RolePane(int role) const {
    return role >= 0 && role < kReportPaneSlots ? rolePanes_[role] : nullptr;
}

void CReportForm::SetRolePane(int role, CZwtPane* pane) {
    if (role >= 0 && role < kReportPaneSlots) rolePanes_[role] = pane;
}

CReportTablePane::CReportTablePane() { displayListAttrs_ = static_cast<int16_t>(displayListAttrs_ | kListGrouped); }

int CReportTablePane::DoCommand(int32_t command) {
    switch (command) {
    case 3:
        // From the bottom up, so that a handler that removes its row leaves the rows above intact.
        for (int32_t row = RowCount() - 1; row >= 0; --row) {
            if (!RowIndex()->RowSelected(row, 0, false)) continue;
            visitRow_ = row;
            visitRowId_ = RowIndex()->GetRowId(row);
            DblClick(0, 0, row, 0, visitRowId_, 0);
        }
        return 1;
    case 23:
        CDisplayList::DoCommand(23);
        return 1;
    case 268:
        if (gMenuBar) {
            gMenuBar->EnableItem(3);
            if (RowCount() > 0) gMenuBar->EnableItem(23);
        }
        return 1;
    default:
        CZwtPane::DoCommand(command);
        return 1;
    }
}

namespace {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry kTablePaneTable[] = {
    {"TablePane", propCString, 0, 0, kTablePaneClassId},
    {"XRowHeight", propShort, QN_PROPERTY_OFFSET(CZwtPane, xRowHeight_), 0, 62},
    {"XTitleHeight", propShort, QN_PROPERTY_OFFSET(CZwtPane, xTitleHeight_), 0, 63},
    {"RowTitleWidth", propShort, QN_PROPERTY_OFFSET(CZwtPane, rowTitleWidth_), 0, 64},
    QN_DISPLAY_LIST_PROPERTY_ROWS(CZwtPane),
    QN_PANE_PROPERTY_ROWS,
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop
}  // namespace

const PropertyTableEntry* TablePane::GetPropertyTable() const { return kTablePaneTable; }

bool TablePane::IsClass(int32_t classId) const { return classId == kTablePaneClassId || CZwtPane::IsClass(classId); }

FileAnalysisIter& SharedFileAnalysisIter() {
    static FileAnalysisIter iter;
    return iter;
}

FileAnalysis* FindFileAnalysis(const std::string& name) {
    std::vector<FileAnalysis>& records = GetFileAnalyses();
    for (FileAnalysisIter it(&records); !it.AtEnd(); it.Next()) {
        FileAnalysis* record = it.Get();
        const size_t length = strnlen(record->Name, sizeof record->Name);
        if (name.size() == length && std::memcmp(name.data(), record->Name, length) == 0) return record;
    }
    return nullptr;
}

bool CountDescending(const CountEntry& a, const CountEntry& b) { return a.count > b.count; }

bool SecondDescending(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) {
    return a.second > b.second;
}

bool RatioDescending(const RatioRecord& a, const RatioRecord& b) {
    const float x = a.ratio, y = b.ratio;
    if (std::isnan(x) || std::isnan(y)) return false;
    return x > y;
}

namespace {
CPropertyRoot* MakeTablePane() { return new TablePane(); }
CPropertyRoot* MakeZwtPaneTest() { return new ZwtPaneTest(); }
}  // namespace

void InstallReportPaneFactories() {
    InstallFrameworkClassFactory(kTablePaneClassId, "TablePane", &MakeTablePane);
    InstallFrameworkClassFactory(kZwtPaneTestClassId, "ZwtPaneTest", &MakeZwtPaneTest);
}

namespace {
// A list's status line (the selection count, list 608's texts) goes to the window's status bar.
void ShowListStatus(CView* window, const char* text) {
    auto* bars = dynamic_cast<CTBWind*>(window);
    if (!bars || !text) return;
    unsigned char line[256];
    const size_t n = strnlen(text, 255);
    line[0] = static_cast<unsigned char>(n);
    std::memcpy(line + 1, text, n);
    bars->SetStatusMessage(line);
}
}  // namespace

void InstallReportTableHooks() {
    InstallReportPaneFactories();
    SetListStatusHook(&ShowListStatus);
}

// ---- Windows that own their panes' data sources

void CSourceOwningWindow::Dispose() {
    // The panes go first (with the window); their sources after them, as nothing reads them then.
    std::vector<CMemDataSource*> sources = std::move(sources_);
    for (int slot = 0; slot < kReportPaneSlots; ++slot) {
        CZwtPane* pane = panes_[slot];
        auto* source = pane ? dynamic_cast<CMemDataSource*>(pane->DataSource()) : nullptr;
        if (source && std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
    }
    CReportWindow::Dispose();
    for (CMemDataSource* s : sources) s->Dispose();
}

CMemDataSource* CSourceOwningWindow::NewSource() {
    auto* source = new CMemDataSource();
    sources_.push_back(source);
    return source;
}

void CReportWindow::ShowWithTable(CZwtPane* pane) {
    CReportWindows::AttachReportWindow(this);
    pane->Resort();
    pane->SyncWithSource();
    pane->AdjustScrollBars();
    pane->Unhide();
    Show();
    BringToFront();
}
