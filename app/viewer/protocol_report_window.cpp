// The protocol report windows: the member table, opening the view (activity, frequent users,
// user ids), the tabs and period chart, the hover read-out and a user's login sessions.
#include "viewer/protocol_report_window.h"

#include <algorithm>

#include "core/vozeveva_app.h"
#include "data/report_text.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/zwt_pane.h"
#include "output/chart_boxes.h"
#include "viewer/client_versions_window.h"
#include "viewer/main_protocol_window.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/menu_state.h"
#include "runtime/services/settings.h"

namespace {

// Compared with the selected file in DblClick, where it decides which cells of a row hold the file
// and the user.
constexpr const char* kAllFiles = "All Files";
constexpr int16_t kTabGroup = 1010;
// The period charts are drawn into this box and the hover read-out is measured on it, so both must
// use the same id.
constexpr int16_t kChartBox = 1001;
constexpr int32_t kWaitCursor = 4;
constexpr int32_t kArrowCursor = 137;

// The array type takes exactly four characters and the closing zero; a literal of another length
// does not compile.
constexpr FourCC Code(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

// A null pane is skipped, because the form may ask for a role whose pane has not been made, such
// as the user-id pane before OpenLoginDetails.
void ShowPane(CZwtPane* pane, bool show) {
    if (!pane) return;
    if (show) pane->Unhide();
    else pane->Hide();
}

// Answers 0 for a null box, for a box that is no tab group and for a group without a current tab,
// so callers can compare the result with a tab id directly.
int32_t CurrentTabId(CBox* box) {
    auto* tabs = dynamic_cast<CMainTabGroup*>(box);
    return tabs && tabs->GetCurrentTab() ? tabs->GetCurrentTab()->ID() : 0;
}


CReportWindow* MakeMember(ReportKind kind) {
    const ProtocolMember* member = ProtocolMemberOf(kind);
    return member ? new CProtocolReportWindow(*member) : nullptr;
}

// The maker callback takes no arguments, so the kind is fixed as a template parameter and each
// kind gets a function of its own.
template <ReportKind K>
CReportWindow* MakeKind() {
    return MakeMember(K);
}

// The callback receives the base type; a window that is not a protocol window is left alone.
void OpenDetails(CReportWindow* window, const TextTable& table) {
    if (auto* w = dynamic_cast<CProtocolReportWindow*>(window)) w->OpenLoginDetails(table);
}

void ShowSummary(CReportWindow* window, const std::string& fileName) {
    // The position gives the meaning: file name, total, busiest, quietest, as
    // ShowProtocolHitsSummary fills them.
    static const int16_t kBoxes[4] = {1013, 1007, 1008, 1014};
    if (auto* w = dynamic_cast<CProtocolReportWindow*>(window))
        protocolpanes::ShowProtocolHitsSummary(w, fileName, w->Member().index, kBoxes);
}

}  // namespace

// Built on the first call and constant from then on, so the pointers ProtocolMemberOf gives into
// it stay valid while the program runs.
const std::vector<ProtocolMember>& ProtocolMembers() {
    static const std::vector<ProtocolMember> members = {
        {ReportKind::Cifs, "CIFS", 13, 0x8000000, Code("Cten"), 275, 11255, 19, 161},
        {ReportKind::Finger, "Finger", 11, 0x2000000, Code("Fite"), 238, 11238, 17, 161},
        {ReportKind::Ftp, "FTP", 10, 0x80000, Code("Ftte"), 239, 11239, 8, 161},
        {ReportKind::Gateway, "Gateway", 3, 0x400000, Code("Gten"), 246, 11246, 9, 1},
        {ReportKind::Imap4, "IMAP4", 7, 0x40000, Code("Iten"), 243, 11243, 5, 161},
        {ReportKind::Ldap, "LDAP", 12, 0x4000000, Code("Lten"), 247, 9418, 18, 161},
        {ReportKind::Nntp, "NNTP", 9, 0x200000, Code("Nten"), 245, 11245, 7, 161},
        {ReportKind::Pop3, "POP3", 6, 0x20000, Code("Pten"), 242, 11242, 4, 161},
        {ReportKind::Smtp, "SMTP", 8, 0x100000, Code("Sten"), 244, 11244, 6, 161},
        {ReportKind::Voice, "Voice", 2, 0x4000, Code("Vten"), 240, 11240, 2, 1},
        {ReportKind::Http, "HTTP", 5, 0x10000, Code("Hten"), 241, 11241, 3, 161},
    };
    return members;
}

// Null for a kind without a row in the table; MakeMember passes that on as a null window.
const ProtocolMember* ProtocolMemberOf(ReportKind kind) {
    for (const ProtocolMember& m : ProtocolMembers())
        if (m.kind == kind) return &m;
    return nullptr;
}

// ---- The window

CForm* CProtocolReportWindow::NewForm() { return new CProtocolReportForm(member_); }

// Builds the window in steps: the activity pane, which also opens the form, then the registration
// with the other report windows, then the frequent-users pane. The user-id pane comes later,
// through OpenLoginDetails.
int CProtocolReportWindow::OpenView(const std::string& fileName) {
    auto* activity = new TablePane();
    SetPane(kActivityPane, activity);
    // A nonzero status alone does not end the opening. It can also come from the pane or from
    // loading its table once the form is open, and the window then stays; only a missing form
    // gives up.
    if (protocolpanes::SetupHourlyPanes(fileName, activity, this, member_.index) != 0 && !GetForm()) return 1;
    // The form exists only after SetupHourlyPanes, so its role is filled here. MouseDown later
    // finds the pane through that role.
    if (CReportForm* form = ReportForm()) form->SetRolePane(kActivityPane, activity);
    // A new analysis closes every registered window: a protocol window must not outlive the
    // tables it shows.
    CReportWindows::AttachReportWindow(this);
    auto* frequent = new TablePane();
    SetPane(kFrequentPane, frequent);
    CReportWindows::SetupProtocolReportWindow(member_.mask, this, frequent, member_.index, member_.frequentUsers);
    return 0;
}

int CProtocolReportWindow::OpenLoginDetails(const TextTable& table) {
    // A second call (CIFS asks twice) replaces the pane made by the first.
    if (CZwtPane* old = Pane(kUserIdPane)) {
        // The source is fetched while the old pane still exists; after Dispose the pane could not
        // be asked for it.
        auto* oldSource = dynamic_cast<CMemDataSource*>(old->DataSource());
        // Window and form both let go of the old pane before it is disposed, so neither role leads
        // to a dead pane.
        SetPane(kUserIdPane, nullptr);
        if (CReportForm* form = ReportForm()) form->SetRolePane(kUserIdPane, nullptr);
        old->Dispose();
        if (oldSource) {
            // The source leaves the window's list before it is disposed, so the list keeps no
            // pointer to it.
            sources_.erase(std::remove(sources_.begin(), sources_.end(), oldSource), sources_.end());
            oldSource->Dispose();
        }
    }
    auto* pane = new CProtocolUserIdPane(member_, this);
    SetPane(kUserIdPane, pane);
    if (CReportForm* form = ReportForm()) form->SetRolePane(kUserIdPane, pane);
    protocolpanes::SetupReportListPane(table, pane, this, NewSource());
    // Without a table the pane is still made, over an empty source, and the tab that would show it
    // is hidden. A table that is present but has no rows keeps its tab.
    if (!table) protocolpanes::HideReportTab(this, 2);
    return 1;
}

// ---- The form

CBox* CProtocolReportForm::BoxUnder(int x, int y, bool enabledOnly) {
    return protocolpanes::BoxUnderPoint(this, x, y, enabledOnly);
}

int CProtocolReportForm::DoCommand(int32_t command) {
    switch (command) {
    case kPeriodHourly:
    case kPeriodWeekday:
    case kPeriodMonthly:
        // The period is stored first because ShowActivityChart reads it back through ChartPeriod
        // instead of taking it as an argument.
        SetChartPeriod(command);
        ShowActivityChart();
        return 1;
    case 1050:
    case 7013:
        // For Voice these two commands count as handled and do nothing; the other members pass
        // them to the base form.
        if (member_.kind == ReportKind::Voice) return 1;
        break;
    default: break;
    }
    return CReportForm::DoCommand(command);
}

int CProtocolReportForm::BoxChanged(CBox* box) {
    // These members show the wait cursor while the chooser rebuilds the window.
    const bool wait = box && box->ID() == 4444 &&
                      (member_.kind == ReportKind::Gateway || member_.kind == ReportKind::Ldap ||
                       member_.kind == ReportKind::Nntp || member_.kind == ReportKind::Pop3 ||
                       member_.kind == ReportKind::Voice || member_.kind == ReportKind::Http);
    if (wait) SetCursorById(kWaitCursor);
    // The base handler may rebuild the window and destroy this form, so a reference is taken
    // beforehand and resolved before any member is used again. The wait flag is a local for the
    // same reason: deciding on the arrow afterwards reads no field of the form.
    HandlerRef self = MakeHandlerRef(this);
    const int result = CReportForm::BoxChanged(box);
    if (wait) SetCursorById(kArrowCursor);
    // The chart is drawn from the scale and value-table controls' new values: on a press the
    // "Actual" and "Percent" buttons have not changed yet.
    // (A radio button's change is its group's, 1500.)
    if (ResolveHandlerRef(self) && box && (box->ID() == 1500 || box->ID() == 1033))
        ShowActivityChart();
    return result;
}

void CProtocolReportForm::MouseDown(int x, int y) {
    HandlerRef self = MakeHandlerRef(this);
    const bool gateway = member_.kind == ReportKind::Gateway;
    // Only the Gateway window hides its frequent-users list before the base class handles the
    // click; the list toggles further down then settle which pane shows.
    if (gateway) ShowPane(RolePane(kFrequentPane), false);
    CForm::MouseDown(x, y);
    // The click may have closed the window. Nothing of the form may be touched unless the
    // reference still resolves.
    if (!ResolveHandlerRef(self)) return;
    CBox* box = BoxUnder(x, y, true);
    if (!box) return;
    const int16_t id = box->ID();
    if (id != kTabGroup) return;
    // Tab 5003 shows the chart in place of the lists, so all three panes are hidden. A click in
    // the tab group while this tab is current also sets the period back to hourly.
    if (CurrentTabId(box) == 5003) {
        ShowPane(RolePane(kActivityPane), false);
        ShowPane(RolePane(kUserIdPane), false);
        ShowPane(RolePane(kFrequentPane), false);
        SetChartPeriod(kPeriodHourly);
        ShowActivityChart();
    }
    CReportWindows::HandleListToggles(box, RolePane(kActivityPane), RolePane(kUserIdPane), RolePane(kFrequentPane));
    // The HTTP window draws its hourly chart once more through the shared toggles.
    if (member_.kind == ReportKind::Http)
        CReportWindows::HandleListTogglesEx(box, RolePane(kActivityPane), RolePane(kUserIdPane), member_.chartCode);
}

void CProtocolReportForm::AdjustCursor(int x, int y) {
    CForm::AdjustCursor(x, y);
    auto* window = dynamic_cast<CFormWind*>(GetWindow());
    // Passing false makes the hit test accept hidden boxes too, unlike the one in MouseDown. Over
    // any box but the chart the read-out is cleared. With a plot 240 wide each of the 24 bars
    // takes 10, so a point 35 from its left edge reads hour 3.
    protocolpanes::ShowHourHits(BoxUnder(x, y, false), window, kChartBox, x, y, member_.index);
}

// Draws nothing until a period has been set. PeriodCounts gives 24, 7 or 12 values for the
// selected file or the whole run; when it has none, for instance for a file without a record, the
// chart stays as it was.
void CProtocolReportForm::ShowActivityChart() {
    const int32_t period = ChartPeriod();
    if (period == 0) return;
    int count = 0;
    const int32_t* values = protocolpanes::PeriodCounts(member_.index, period, &count);
    if (!values) return;
    ShowPeriodChartFromControls(member_.chartCode, values, count, dynamic_cast<CFormWind*>(GetWindow()), kChartBox,
                                1500, 1033);
}

// ---- The user-id pane

CProtocolUserIdPane::CProtocolUserIdPane(const ProtocolMember& member, CFormWind* window)
    : member_(member), window_(window) {
    if (member.kind == ReportKind::Gateway) fontColour_ = 32;
}

int CProtocolUserIdPane::DoCommand(int32_t command) {
    if (member_.kind == ReportKind::Voice) {
        // The Voice window's pane passes Select All on and enables only Open Selected.
        if (command == 23) return CZwtPane::DoCommand(command);
        // The command counts as handled even when there is no menu bar to change.
        if (command == 268) {
            if (gMenuBar) gMenuBar->EnableItem(3);
            return 1;
        }
    }
    return CReportTablePane::DoCommand(command);
}

// Opens the login sessions of the user in the row. Answers 0 only when the row yields no user; a
// pane without a source, or a row without a file name, answers 1 and opens nothing.
int32_t CProtocolUserIdPane::DblClick(int, int, int32_t, int32_t, int32_t rowId, int32_t) {
    if (!DataSource()) return 1;
    SetCursorById(kWaitCursor);
    // The chooser is read again first, so that SelectedFile below gives its present choice.
    CReportWindows::OnFileChooserChanged(window_);
    const std::string selected = CReportWindows::SelectedFile();
    std::string file = selected, user;
    // With "All Files" cell 0 is the file and cell 1 the user. For a single file the rows have no
    // file cell, so cell 0 is the user and the file is the selection.
    if (selected == kAllFiles) {
        file = protocolpanes::CellText(this, rowId, 0);
        user = protocolpanes::CellText(this, rowId, 1);
    } else {
        user = protocolpanes::CellText(this, rowId, 0);
    }
    if (user.empty()) {
        SetCursorById(kArrowCursor);
        return 0;
    }
    if (!file.empty()) CReportWindows::ShowUserLoginDetail(file, user, static_cast<int32_t>(member_.mask), member_.detailKind);
    SetCursorById(kArrowCursor);
    return 1;
}

// ---- Installation

void InstallProtocolReportWindows() {
    struct Maker {
        ReportKind kind;
        CReportWindow* (*make)();
    };
    // Must list the same kinds as ProtocolMembers: a member without an entry gets no callbacks,
    // and an entry without a member makes a null window.
    static const Maker kMakers[] = {
        {ReportKind::Cifs, &MakeKind<ReportKind::Cifs>},     {ReportKind::Finger, &MakeKind<ReportKind::Finger>},
        {ReportKind::Ftp, &MakeKind<ReportKind::Ftp>},       {ReportKind::Gateway, &MakeKind<ReportKind::Gateway>},
        {ReportKind::Imap4, &MakeKind<ReportKind::Imap4>},   {ReportKind::Ldap, &MakeKind<ReportKind::Ldap>},
        {ReportKind::Nntp, &MakeKind<ReportKind::Nntp>},     {ReportKind::Pop3, &MakeKind<ReportKind::Pop3>},
        {ReportKind::Smtp, &MakeKind<ReportKind::Smtp>},     {ReportKind::Voice, &MakeKind<ReportKind::Voice>},
        {ReportKind::Http, &MakeKind<ReportKind::Http>},
    };
    for (const Maker& m : kMakers) {
        // A fresh set for each kind. Only these three callbacks are given; openView keeps its
        // default, unlike for the Performance window.
        ReportKindOps ops;
        ops.make = m.make;
        ops.openLoginDetails = &OpenDetails;
        ops.showHitsSummary = &ShowSummary;
        SetReportKindOps(m.kind, ops);
    }
    InstallMainProtocolWindow();
    InstallClientVersionsWindow();
}
