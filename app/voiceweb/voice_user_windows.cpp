// The voice user windows: the call tables grouped by user, the user list, their tabs, choosers
// and openers (the old window parked for command 8000).
#include "voiceweb/voice_user_windows.h"

#include "voiceweb/held_paints.h"

#include "fields/tab_group.h"
#include "viewer/report_registry.h"
#include "viewer/report_windows.h"
#include "voiceweb/voice_openers.h"
#include "windows/application.h"
#include "windows/box.h"
#include "windows/command_handler.h"

namespace {

CVsUserDetailsWindow* gDetails = nullptr;
CVsUserDnWindow* gUserDn = nullptr;
VoicePaneSlot gInboundSlot, gOutboundSlot, gUserDnSlot;

CZwtPane* MakeDetailsPane() { return new CVsUserDetailsTablePane(); }
CZwtPane* MakeTablePane() { return new TablePane(); }

// An open window of the kind goes to the parked list, deleted by command 8000.
void Park(CFormWind* old) {
    ParkReportWindow(old);
    if (gApplication) PostEvent(gApplication, 8000, 0);
    else DeleteParkedReportWindows();
}

}  // namespace

int32_t& VoiceUserDetailsView() {
    static int32_t view = 5000;
    return view;
}

// ---- In/Out User Details

CVsUserDetailsWindow* GetVsUserDetailsWindow() { return gDetails; }

CVsUserDetailsWindow::~CVsUserDetailsWindow() {
    if (gDetails == this) gDetails = nullptr;
}

CForm* CVsUserDetailsWindow::NewForm() { return new CVsUserDetailsForm(); }

void CVsUserDetailsWindow::Dispose() {
    if (gDetails == this) {
        gInboundSlot.Clear();
        gOutboundSlot.Clear();
    }
    if (gDetails == this) gDetails = nullptr;
    CFormWind::Dispose();
}

void CVsUserDetailsWindow::UpdateMenus() {
    EnableVoiceWindowCommands();
    CFormWind::UpdateMenus();
}

CZwtPane* CVsUserDetailsWindow::InboundPane() const { return gInboundSlot.pane; }
CZwtPane* CVsUserDetailsWindow::OutboundPane() const { return gOutboundSlot.pane; }

void CVsUserDetailsWindow::ShowCalls(const std::string& fileName) {
    VoiceUserDetailsView() = 5000;
    ShowInboundCalls(BuildVoiceCallTable(0, VoiceFileSelector(fileName)).value_or(std::string()));
}

// The call style is a column of the outbound calls only: an inbound line carries no style, so
// an inbound column of it could only ever stand empty.
void CVsUserDetailsWindow::ShowInboundCalls(const std::string& text) {
    static const int32_t kWidths[] = {150, 150, 125, 125, 50}, kItems[] = {1, 3, 4, 5, 6};
    // Grouped by user id (column 0), sorted on it.
    const VoiceColumns columns{5, kWidths, 0, 29982, kItems, 1, 0, 0};
    BuildVoicePane(gInboundSlot, this, 1043, 11, columns, text, &MakeDetailsPane);
}

void CVsUserDetailsWindow::ShowOutboundCalls(const std::string& text) {
    static const int32_t kWidths[] = {100, 150, 110, 90, 100, 50}, kItems[] = {1, 2, 3, 4, 5, 6};
    const VoiceColumns columns{6, kWidths, 0, 29982, kItems, 1, 0, 0};
    BuildVoicePane(gOutboundSlot, this, 1045, 11, columns, text, &MakeDetailsPane);
}

void CVsUserDetailsWindow::TabClicked() {
    CForm* form = GetForm();
    auto* tabs = form ? dynamic_cast<CMainTabGroup*>(form->FindBox(1039)) : nullptr;
    if (!tabs || !tabs->GetCurrentTab()) return;
    const int32_t view = tabs->GetCurrentTab()->ID();
    VoiceUserDetailsView() = view;
    const int32_t file = VoiceFileSelector(CReportWindows::SelectedFile());
    if (view == 5000) {
        ShowVoicePane(OutboundPane(), false);
        ShowInboundCalls(BuildVoiceCallTable(0, file).value_or(std::string()));
        ShowVoicePane(InboundPane(), true);
    } else if (view == 5001) {
        ShowVoicePane(InboundPane(), false);
        ShowOutboundCalls(BuildVoiceCallTable(1, file).value_or(std::string()));
        ShowVoicePane(OutboundPane(), true);
    }
}

void CVsUserDetailsWindow::BoxChangedIn(int16_t id) {
    std::string name;
    if ((id != 4444 && id != 3333) || !VoiceChooserText(GetForm(), id, &name)) return;
    CReportWindows::SetSelectedFile(name);
    const int32_t file = VoiceFileSelector(name);
    if (VoiceUserDetailsView() == 5000) ShowInboundCalls(BuildVoiceCallTable(0, file).value_or(std::string()));
    else ShowOutboundCalls(BuildVoiceCallTable(1, file).value_or(std::string()));
}

void CVsUserDetailsForm::MouseDown(int x, int y) {
    HandlerRef self = MakeHandlerRef(this);
    auto* tabs = dynamic_cast<CMainTabGroup*>(FindBox(1039));
    const CBox* before = tabs ? tabs->GetCurrentTab() : nullptr;
    CForm::MouseDown(x, y);
    if (!ResolveHandlerRef(self)) return;
    CBox* hit = VoiceBoxAt(this, x, y);
    auto* window = dynamic_cast<CVsUserDetailsWindow*>(GetWindow());
    if (!window || !tabs) return;
    const bool onTabs = hit == tabs || (hit && (hit->ID() == 5000 || hit->ID() == 5001));
    if (onTabs || tabs->GetCurrentTab() != before) window->TabClicked();
}

int CVsUserDetailsForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    if (auto* window = dynamic_cast<CVsUserDetailsWindow*>(GetWindow()); window && box) window->BoxChangedIn(box->ID());
    return result == 0 ? 1 : result;
}

// ---- User DN

CVsUserDnWindow::~CVsUserDnWindow() {
    if (gUserDn == this) gUserDn = nullptr;
}

CForm* CVsUserDnWindow::NewForm() { return new CVsUserDnForm(); }

void CVsUserDnWindow::Dispose() {
    if (gUserDn == this) gUserDnSlot.Clear();
    if (gUserDn == this) gUserDn = nullptr;
    CFormWind::Dispose();
}

void CVsUserDnWindow::UpdateMenus() {
    EnableVoiceWindowCommands();
    CFormWind::UpdateMenus();
}

CZwtPane* CVsUserDnWindow::UserPane() const { return gUserDnSlot.pane; }

void CVsUserDnWindow::OpenView(const std::string& fileName) {
    static const int32_t kWidths[] = {150, 150, 150}, kItems[] = {1, 7, 8};
    // By user name, ungrouped.
    const VoiceColumns columns{3, kWidths, 0, 29982, kItems, 1, 1, -1};
    BuildVoicePane(gUserDnSlot, this, 1038, 27, columns,
                   BuildVoiceUserDnTable(VoiceFileSelector(fileName)).value_or(std::string()), &MakeTablePane);
}

int CVsUserDnForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    auto* window = dynamic_cast<CVsUserDnWindow*>(GetWindow());
    std::string name;
    if (window && box && (box->ID() == 4444 || box->ID() == 3333) && VoiceChooserText(this, box->ID(), &name)) {
        CReportWindows::SetSelectedFile(name);
        window->OpenView(name);
    }
    return result == 0 ? 1 : result;
}

// ---- Openers

int OpenVsUserDetailsWindow(const std::string& fileName) {
    if (CVsUserDetailsWindow* old = gDetails) {
        // Its panes go now: the slots never hold a pane that its parked window deletes later.
        gDetails = nullptr;
        gInboundSlot.Clear();
        gOutboundSlot.Clear();
        Park(old);
    }
    auto* window = new CVsUserDetailsWindow();
    gDetails = window;
    // Its paints held back from before it shows until the fill ends: drawn once, whole.
    std::optional<HeldPaints> held;
    if (!OpenVoiceWindowFrame(window, 1016, 11110, "In/Out User Details", &held)) {
        if (gDetails == window) window->Dispose();
        return 1;
    }
    ApplyVoiceFileChooser(window->GetForm(), fileName);
    // The form shows its first tab: the inbound calls.
    window->ShowCalls(fileName);
    return 1;
}

int OpenVsUserDnWindow(const std::string& fileName) {
    if (CVsUserDnWindow* old = gUserDn) {
        gUserDn = nullptr;
        gUserDnSlot.Clear();
        Park(old);
    }
    auto* window = new CVsUserDnWindow();
    gUserDn = window;
    // Its paints held back from before it shows until the fill ends: drawn once, whole.
    std::optional<HeldPaints> held;
    if (!OpenVoiceWindowFrame(window, 1014, 11110, "User DN", &held)) {
        if (gUserDn == window) window->Dispose();
        return 1;
    }
    ApplyVoiceFileChooser(window->GetForm(), fileName);
    window->OpenView(fileName);
    return 1;
}
