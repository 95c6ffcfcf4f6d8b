// The client versions window: its two panes, the tab switch and a user's login sessions.
#include "viewer/client_versions_window.h"

#include "core/vozeveva_app.h"
#include "data/qnl_format.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/zwt_pane.h"
#include "graphics/drawing/drawing_context.h"
#include "runtime/services/settings.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/menu_state.h"

namespace {

constexpr const char* kAllFiles = "All Files";
constexpr int16_t kTabGroup = 1010;
constexpr int kVersionsPane = 0;
constexpr int kUsersPane = 1;

// The tab last clicked: 5001 for versions, 5002 for users, or 0 until one is clicked. It is shared
// by the whole program rather than kept per window, and DblClick depends on it.
int32_t gCurrentTab = 0;

// Kind 'c' gives the client counts and any other letter the counts by user id. An analysis loaded
// from a file takes its saved table; otherwise the table is built from the live data.
TextTable SavedOrBuilt(char kind, const std::string& fileName) {
    if (AnalysisLoadedFromFile)
        return protocolpanes::SavedTable(kind == 'c' ? MakeFourCC('Q', 'n', 'l', 'c') : MakeFourCC('Q', 'n', 'l', 'i'),
                                         fileName);
    AnalysisDataSet ds = LiveDataSet();
    return kind == 'c' ? CReportController::BuildClientCounts(ds, fileName)
                       : CReportController::BuildUserIdClientCounts(ds, fileName);
}

void ShowPane(CZwtPane* pane, bool show) {
    if (!pane) return;
    if (show) pane->Unhide();
    else pane->Hide();
}

// The tab is reset because a 5002 left by an earlier window would let double clicks through before
// the users tab was chosen.
CReportWindow* MakeWindow() {
    gCurrentTab = 0;
    return new CClientVersionsWindow();
}

// The table passed in is not used: OpenVersionsPane gets its own for the selected file.
void OpenVersions(CReportWindow* window, const TextTable&) {
    if (auto* w = dynamic_cast<CClientVersionsWindow*>(window)) w->OpenVersionsPane(1003);
}

}  // namespace

int32_t ClientVersionsCurrentTab() { return gCurrentTab; }

CForm* CClientVersionsWindow::NewForm() { return new CClientVersionsForm(); }

// Makes the form and the users pane, and leaves that pane hidden; the versions pane is added by
// OpenVersionsPane. Returns 0 when built and 1 when the form or the pane could not be made.
int CClientVersionsWindow::OpenView(const std::string& fileName) {
    CMemDataSource* source = NewSource();
    auto* pane = new CClientVersionsTablePane(this);
    SetPane(kUsersPane, pane);
    if (OpenForm(1021, -1, 0, 0, -1, 0, 0, nullptr) != 0) return 1;
    if (CReportForm* form = ReportForm()) form->SetRolePane(kUsersPane, pane);
    RECT bounds{};
    if (CBox* place = GetForm()->FindBox(1000)) place->GetAbsoluteBounds(&bounds);
    int32_t selection = 0;
    const std::vector<std::string> choices = protocolpanes::ProtocolFileChoices(fileName, 1, &selection);
    // For "All Files" entry 0 is chosen, whatever selection the list call reported.
    CReportWindows::FillFileChooser(this, choices, fileName == kAllFiles ? 0 : selection);
    protocolpanes::ShowOneChooser(this);
    const TextTable table = SavedOrBuilt('i', fileName);
    if (pane->CreateWithDataSource(bounds, GetForm(), nullptr, source, 11) != 0) return 1;
    pane->StandOver(1000);
    pane->PutIndentColumn(1);
    const int width = bounds.right - bounds.left;
    // With "All Files" each row starts with its file, so there are three columns; one file needs
    // only two. Both use thirds: a width of 600 gives 200 each, and the two-column table leaves
    // 200 free. DblClick reads the cells by this same layout.
    if (fileName == kAllFiles) {
        const int32_t widths[3] = {width / 3, width / 3, width / 3}, items[3] = {5, 6, 7};
        CReportWindows::AddListColumnsEx(pane, 3, widths, 0, 1572, items);
    } else {
        const int32_t widths[2] = {width / 3, width / 3}, items[2] = {3, 4};
        CReportWindows::AddListColumnsEx(pane, 2, widths, 0, 1572, items);
    }
    CReportWindows::AttachReportWindow(this);
    protocolpanes::FillTablePane(pane, source, table, 0);
    pane->AdjustScrollBars();
    // The versions pane is the one shown first; MouseDown brings this one up when tab 5002 is
    // clicked.
    pane->Hide();
    return 0;
}

// Builds the versions pane over the given box and shows it. It reads the selected file, so the
// selection must be set before the call. The result is 1 on every path, unlike OpenView's 0 for
// success.
int CClientVersionsWindow::OpenVersionsPane(int16_t boxId) {
    CMemDataSource* source = NewSource();
    const TextTable table = SavedOrBuilt('c', CReportWindows::SelectedFile());
    auto* pane = new CClientVersionsTablePane(this);
    SetPane(kVersionsPane, pane);
    if (CReportForm* form = ReportForm()) form->SetRolePane(kVersionsPane, pane);
    RECT bounds{};
    if (CForm* form = GetForm())
        if (CBox* place = form->FindBox(boxId)) place->GetAbsoluteBounds(&bounds);
    SetSystemForeColor(32);
    if (pane->CreateWithDataSource(bounds, GetForm(), nullptr, source, 11) != 0) return 1;
    pane->StandOver(boxId);
    pane->PutIndentColumn(0);
    const int width = bounds.right - bounds.left;
    const int32_t widths[2] = {width / 2, width / 2}, items[2] = {1, 2};
    CReportWindows::AddListColumnsEx(pane, 2, widths, 0, 1572, items);
    pane->Unhide();
    protocolpanes::FillTablePane(pane, source, table, -1);
    pane->AdjustScrollBars();
    return 1;
}

int CClientVersionsForm::DoCommand(int32_t command) { return CReportForm::DoCommand(command); }

void CClientVersionsForm::MouseDown(int x, int y) {
    // The base handling of the click may destroy this form, so a reference is taken first and
    // checked before any member is used again.
    HandlerRef self = MakeHandlerRef(this);
    CForm::MouseDown(x, y);
    if (!ResolveHandlerRef(self)) return;
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    if (!box) return;
    auto* window = dynamic_cast<CFormWind*>(GetWindow());
    // Runs for a click on any box found, not just the tab group, so a new choice of file is picked
    // up too.
    CReportWindows::OnFileChooserChanged(window);
    if (box->ID() != kTabGroup) return;
    auto* tabs = dynamic_cast<CMainTabGroup*>(box);
    // Read after the base class has handled the click, so it is the newly chosen tab. An id other
    // than 5001 or 5002 hides both panes and leaves the remembered tab alone.
    const int32_t tab = tabs && tabs->GetCurrentTab() ? tabs->GetCurrentTab()->ID() : 0;
    ShowPane(RolePane(kUsersPane), tab == 5002);
    ShowPane(RolePane(kVersionsPane), tab == 5001);
    if (tab == 5001 || tab == 5002) gCurrentTab = tab;
}

int CClientVersionsTablePane::DoCommand(int32_t command) {
    // Command 268 ends here with menu item 3 enabled; it does not reach the base pane.
    if (command == 268) {
        if (gMenuBar) gMenuBar->EnableItem(3);
        return 1;
    }
    return CReportTablePane::DoCommand(command);
}

int32_t CClientVersionsTablePane::DblClick(int, int, int32_t, int32_t column, int32_t rowId, int32_t) {
    // The group column, and every row of the versions tab, open nothing.
    if (column <= 0 || gCurrentTab != 5002 || !DataSource()) return 1;
    SetCursorById(kCursorWait);
    // Comes before the selected file is read, so that a change made in the chooser counts for this
    // double click.
    CReportWindows::OnFileChooserChanged(window_);
    const std::string selected = CReportWindows::SelectedFile();
    std::string file = selected, user;
    // Under "All Files" the row itself names the file in cell 0 and the user in cell 1; for a
    // single file cell 0 is the user.
    if (selected == kAllFiles) {
        file = protocolpanes::CellText(this, rowId, 0);
        user = protocolpanes::CellText(this, rowId, 1);
    } else {
        user = protocolpanes::CellText(this, rowId, 0);
    }
    // A row lacking either name opens nothing, but the cursor is still put back.
    if (!user.empty() && !file.empty()) CReportWindows::ShowUserLoginDetail(file, user, 2, 1);
    SetCursorById(kCursorArrow);
    return 1;
}

// The versions pane is hung on the kind's openLoginDetails step, so it is that step, not OpenView,
// that fills the first tab.
void InstallClientVersionsWindow() {
    ReportKindOps ops;
    ops.make = &MakeWindow;
    ops.openLoginDetails = &OpenVersions;
    SetReportKindOps(ReportKind::ClientVersions, ops);
}
