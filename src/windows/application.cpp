// The application object, the message loop and its idle step, the MDI frame and its client pane.
#include "windows/application.h"
#include "windows/print_pages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "files/resources/rez_fmt.h"
#include "files/zwfile.h"
#include "platform/gdi/gdi.h"
#include "platform/os/folders.h"
#include "platform/ui/input.h"
#include "platform/ui/mdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/msgbox.h"
#include "runtime/debuglog.h"
#include "runtime/memhandle.h"
#include "runtime/objects/item_cache.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/address_utils.h"
#include "runtime/services/settings.h"
#include "platform/ui/menu.h"
#include "windows/frame_tray.h"
#include "windows/global_prefs.h"
#include "windows/line_height.h"
#include "windows/menu_builder.h"
#include "windows/menu_command_state.h"
#include "windows/menu_fonts.h"
#include "windows/menu_popup.h"
#include "windows/menu_state.h"
#include "windows/prop_edit_form.h"
#include "windows/timer_task.h"
#include "windows/window_table.h"
#include "windows/window_utils.h"

// Runs the program's user interface: starts it, pumps messages, does idle work between them and
// tears everything down. Start fills the globals below, and the loop then follows a dispatched
// message with an Idle call, which drains the event queue, does periodic work and gives time to
// the current handler. The frame turns menu choices into dispatched commands, and a DoCommand that
// doesn't claim one passes it to its base class. Bars learn which commands are enabled by running
// the UpdateMenus chain against a table put in gMenuBar's place. Preferences and bar records go
// into the settings document, so it has to be open whenever they are saved.
CApplication* gApplication = nullptr;
HWND gMdiClient = nullptr;
HWND gFrameWindowHandle = nullptr;
UINT gWheelMessage = 0;
bool gTrayIcon = false;
CResourceFile* gSettingsDocument = nullptr;
bool gUserInterfaceUp = false;
bool gEmbeddedMode = false;

CCommandHandler* ApplicationHandler() { return gApplication; }
bool IsSdiMode() { return gApplication && gApplication->IsSDI(); }
bool IsEmbeddedMode() { return gEmbeddedMode; }
HINSTANCE ApplicationInstance() { return gApplication ? gApplication->Instance() : nullptr; }
CResourceFile* GetSettingsDocument() { return gSettingsDocument; }
CMenuBar* FrameMenuObject() {
    CMdiFrame* frame = gApplication ? gApplication->GetFrameWindow() : nullptr;
    return frame ? frame->OwnMenuBar() : nullptr;
}
CWin* GetFrameWindowObject() { return gApplication ? gApplication->GetFrameWindow() : nullptr; }
// The type test also recognises a frame the application no longer points to, as during teardown,
// when frame_ is cleared before the frame is disposed.
bool IsFrameWindowObject(const CWin* window) {
    return window && (window == GetFrameWindowObject() || dynamic_cast<const CMdiFrame*>(window) != nullptr);
}

namespace {
UrlOpenerProc gUrlOpener = nullptr;
}  // namespace

void SetUrlOpener(UrlOpenerProc opener) { gUrlOpener = opener; }

namespace {
SoundMessageProc gSoundMessageProc = nullptr;
LRESULT TellSoundLayer(UINT message, WPARAM wParam, LPARAM lParam) {
    return gSoundMessageProc ? gSoundMessageProc(message, wParam, lParam) : 0;
}
}  // namespace

void SetSoundMessageProc(SoundMessageProc proc) { gSoundMessageProc = proc; }

namespace {
constexpr FourCC kTypeBarState = MakeFourCC('Q', 'N', 't', 'p');
// Start installs this as the modal loop hook, so that queued events and periodic work continue
// while a dialog or menu loop fetches the messages instead of RunMessageLoopStep.
void IdleFromModalLoop() {
    if (gApplication) gApplication->Idle();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// CApplication

CApplication::CApplication() {
    // Only the first instance registers itself here; Start later sets the global unconditionally.
    if (!gApplication) gApplication = this;
}

CApplication::~CApplication() {
    while (hooks_) {
        MessageHook* next = hooks_->next;
        delete hooks_;
        hooks_ = next;
    }
    // The preferences are saved into the settings document while it is still open.
    DisposeGlobalPrefs();
    if (gSettingsDocument) {
        gSettingsDocument->Dispose();
        gSettingsDocument = nullptr;
    }
    // The timer is stopped first so that it cannot ask for more idle work. frame_ is cleared
    // before Dispose so that the frame's destructor no longer finds itself registered and does not
    // call back through FrameGone.
    if (frame_) {
        if (frame_->GetHWND()) KillTimer(frame_->GetHWND(), 0);
        CMdiFrame* frame = frame_;
        frame_ = nullptr;
        frame->Dispose();
    }
    gFrameWindowHandle = nullptr;
    gMdiClient = nullptr;
    SetModalLoopIdleHook(nullptr);
    ResetEventQueue();
    // Both globals are compared first, so destroying one application object leaves another one's
    // registration alone.
    if (gApplication == this) gApplication = nullptr;
    if (gCurrentHandler == this) gCurrentHandler = nullptr;
}

CMdiClientPane* CApplication::NewMdiClient() { return new CMdiClientPane(); }

bool CApplication::HasPendingWork() { return !IsEventQueueEmpty(); }

// The order matters: the window class must exist before any window, and the preferences before the
// settings document, because OpenSettingsDocument fills them only if they are there. A nonzero
// result leaves the parts already made for the destructor to release.
StatusCode CApplication::Start(bool openSettingsDocument) {
    gUserInterfaceUp = true;
    // The value already in sdi_ serves as the default when the setting is absent.
    sdi_ = GetSettingInt("QNSetup", "SDI", sdi_ ? 1 : 0) != 0;
    // the screen's notification area holds the icon in single-document mode
    gTrayIcon = sdi_;
    SetNextHandler(nullptr);
    gWheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    if (!RegisterFrameworkWindowClass(instance_)) return -1;
    gApplication = this;
    gCurrentHandler = this;
    StatusCode status = InitEventQueue();
    if (status) return status;
    status = CreateGlobalPrefs();
    if (status) return status;
    if (openSettingsDocument) OpenSettingsDocument();
    // Placements must be loaded before CreateFrame, which passes an empty rectangle to mean the
    // saved one and asks whether the frame was maximised or minimised. This call also covers a
    // start that opens no settings document.
    LoadWindowPlacements();
    frame_ = new CMdiFrame();
    if (!frame_) return 6001;
    std::string title = "EmbedQN";
    // Embedded mode keeps the short title; otherwise the title comes from string list 161, with
    // the literal used when the list has no such entry.
    if (!gEmbeddedMode && !HookedListString(161, 1, &title)) title = "Quillane Log Vazozaza";
    if (frame_->CreateFrame(title.c_str()) != 0) {
        CMdiFrame* frame = frame_;
        frame_ = nullptr;
        frame->Dispose();
        return 4701;
    }
    gFrameWindowHandle = frame_->GetHWND();
    // The splash window is optional, so a failure to open it is dropped, while a failure to make
    // the hover help window below ends the start with 4701.
    if (!gEmbeddedMode) {
        auto* splash = new CSplashWind();
        if (splash && splash->Open() != 0) splash->Dispose();
    }
    auto* hover = new CHoverHelpWind();
    if (!hover || hover->CreateHover() != 0) {
        if (hover) hover->Dispose();
        return 4701;
    }
    gHoverHelp = hover;
    showCommand_ = SW_SHOW;
    // Every 20 ms this timer wakes a loop blocked in GetMessageW, and the frame answers WM_TIMER
    // with Idle; without it, periodic work would stop whenever the user does nothing.
    SetTimer(gFrameWindowHandle, 0, 20, nullptr);
    SetModalLoopIdleHook(&IdleFromModalLoop);
    running_ = true;
    return 0;
}

// Opens the settings file, or creates it if it does not exist, then connects the preferences to
// it. It can be called again: the previous document is disposed first. The result is 6006 when the
// folder, the objects, the path or the creation fails, and otherwise what opening returned.
StatusCode CApplication::OpenSettingsDocument() {
    std::string name;
    if (!HookedListString(161, 2, &name) || name.empty()) name = "QN LOG VOZEVEVA";
    // With the four characters of ".qnd" added below, the file name is at most 31 bytes long.
    if (name.size() > 27) name.resize(27);
    // A slash in the name would be read as a folder separator once it is joined to the path.
    for (char& c : name)
        if (c == '/') c = '_';
    name += ".qnd";
    StatusCode result = 0;
    if (gSettingsDocument) {
        gSettingsDocument->Dispose();
        gSettingsDocument = nullptr;
    }
    if (EnsureSettingsFolder()) {
        std::string path = JoinPath(GetSettingsFolder(), name);
        ZWFile* file = ZWFile::New();
        CRezFmt* rez = file ? new CRezFmt() : nullptr;
        if (!file || !rez || file->SetPathC(path.c_str())) {
            result = 6006;
        } else if (file->Exists()) {
            result = rez->Open(&file, false);
            gSettingsDocument = rez;  // kept even when it could not be read
            rez = nullptr;
        } else if (rez->Create(&file, MakeFourCC('Q', 'N', 'd', 'f'), MakeFourCC('Q', 'N', 'd', 'e')) != 0) {
            result = 6006;
        } else {
            gSettingsDocument = rez;
            rez = nullptr;
        }
        // Open and Create receive the address of file, so this disposes only what they left in it.
        // rez is still set only if it was not handed over to gSettingsDocument.
        if (file) file->Dispose();
        if (rez) rez->Dispose();
    } else {
        result = 6006;
    }
    // Preferences bound to another document are detached before anything is loaded, then bound to
    // the new one. When no document could be made they end up with none.
    if (gGlobalPrefs) {
        if (gGlobalPrefs->Document() && gGlobalPrefs->Document() != gSettingsDocument) gGlobalPrefs->SetDocument(nullptr);
        if (gSettingsDocument) gGlobalPrefs->LoadFromDocument(gSettingsDocument);
        gGlobalPrefs->SetDocument(gSettingsDocument);
    }
    LoadWindowPlacements();
    return result;
}

void CApplication::Run() {
    while (running_) RunMessageLoopStep();
}

// Handles at most one message. With events queued it must not sleep, so it only peeks; otherwise
// it blocks in GetMessageW until input or the timer arrives.
void CApplication::RunMessageLoopStep() {
    MSG msg{};
    if (HasPendingWork()) {
        // No window message is waiting, so Idle runs at once to drain the queued events that
        // brought us here.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            Idle();
            return;
        }
    } else {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and a negative value on an error; after an error msg
        // holds nothing to dispatch, so the step is given up.
        if (got == 0) {
            running_ = false;
            return;
        }
        if (got < 0) return;
    }
    // PeekMessageW hands over WM_QUIT like any other message, so the peeking branch needs its own
    // test for it.
    if (msg.message == WM_QUIT) {
        running_ = false;
        return;
    }
    // The first hook whose filter accepts the message redirects it, and the search stops there, so
    // redirections do not chain. This happens before the accelerator and dispatch calls, so both
    // see the new window.
    for (MessageHook* h = hooks_; h; h = h->next) {
        if (h->window == msg.hwnd && h->filter && h->filter(msg.message, msg.wParam, msg.lParam)) {
            msg.hwnd = h->redirect;
            break;
        }
    }
    // The MDI client gets first claim on its system keys, then the accelerator table. A message
    // either of them takes is not dispatched as well, or a key would act twice.
    if (!(gMdiClient && TranslateMDISysAccel(gMdiClient, &msg)) &&
        !(gAccelerators && TranslateAcceleratorW(msg.hwnd, gAccelerators, &msg))) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    Idle();
}

// A window and redirect pair is held once: adding it again keeps the first filter and ignores the
// new one. New hooks go to the front, so the latest is tried first.
void CApplication::AddMessageHook(HWND window, HWND redirect, MessageFilter filter) {
    for (MessageHook* h = hooks_; h; h = h->next)
        if (h->window == window && h->redirect == redirect) return;
    auto* hook = new (std::nothrow) MessageHook{window, redirect, filter, hooks_};
    if (hook) hooks_ = hook;
}

void CApplication::RemoveMessageHook(HWND window, HWND redirect) {
    // Walking the links rather than the nodes lets the first hook be removed in the same way as a
    // later one.
    for (MessageHook** link = &hooks_; *link; link = &(*link)->next) {
        if ((*link)->window == window && (*link)->redirect == redirect) {
            MessageHook* dead = *link;
            *link = dead->next;
            delete dead;
            return;
        }
    }
}

void CApplication::ShowHelp(int32_t, intptr_t) {}  // there is no help viewer here

int CApplication::Idle() {
    DrainEventQueue();
    uint32_t now = FrameworkTicks();
    // If the tick counter has wrapped or gone back, the interval restarts from now. For example,
    // with a last value of 5000 and now at 20, periodic work next runs once the counter passes 50.
    if (now < lastPeriodic_) lastPeriodic_ = now;
    if (now - lastPeriodic_ > 30) {
        Periodic();
        lastPeriodic_ = now;
    }
    // After a reset to 10, the next ten calls see 10 down to 1 and return early; the eleventh sees
    // 0, resets the count and runs the due tasks. So tasks and handler idling happen on one call
    // in eleven.
    int before = idleCountdown_--;
    if (before > 0) return 0;
    idleCountdown_ = 10;
    RunDueTasks();
    // The application itself is skipped, as calling its own Idle from here would recurse.
    if (gCurrentHandler && gCurrentHandler != this) gCurrentHandler->Idle();
    return 0;
}

int32_t CApplication::HandleRequest(int32_t, const void*, int32_t) { return -1; }

// No mouse message arrives once the pointer has left the program's windows, so the pointer is
// polled here to let the hovered window know. The global is cleared before MouseExit, and the
// window is checked to be still alive.
int CApplication::Periodic() {
    if (gHoverWindow) {
        POINT p{};
        GetCursorPos(&p);
        if (!WindowObjectAtPoint(p)) {
            CWin* old = gHoverWindow;
            gHoverWindow = nullptr;
            if (IsWindowAlive(old)) old->MouseExit();
        }
    }
    return 60;
}

// Only enables items; it relies on the caller having disabled them beforehand, as FillCommandState
// does. The next handler in the chain then adds its own.
void CApplication::UpdateMenus() {
    if (gMenuBar) {
        gMenuBar->EnableItemRange(25, 2);
        gMenuBar->EnableItem(1);
        if (GetFrameworkFlag2()) gMenuBar->EnableItem(8);
        gMenuBar->EnableItem(149);
        gMenuBar->EnableItem(662);
    }
    if (GetNextHandler()) GetNextHandler()->UpdateMenus();
}

int CApplication::DoCommand(int32_t command) {
    switch (command) {
    case 1:
        // The loop ends when the resulting WM_QUIT is read, so messages already waiting are still
        // handled first.
        PostQuitMessage(0);
        return 0;
    case 8:
        // The Print Setup dialog belongs to the printing layer, installed at start-up.
        if (GetFrameworkFlag2() && GetPrintHooks().printSetup) GetPrintHooks().printSetup();
        return 0;
    case 133:
        if (gSplash) gSplash->Dispose();
        return 0;
    case 149:
        OpenGlobalPrefsForm(kGlobalPrefsFormId, nullptr);
        return 0;
    case 252:
    case 253:
    case 254:
        return 0;
    case 267:
        UpdateMenus();
        return 1;
    case 605:
    case 606:
        // For these commands gEventValue carries a pointer to the address text; nothing happens
        // without an installed opener or a value.
        if (gUrlOpener && gEventValue) gUrlOpener(reinterpret_cast<const char*>(gEventValue));
        return 0;
    case 662:
        // The choice is posted rather than dispatched from here; 0 means the popup was closed
        // without a choice.
        if (const int32_t chosen = TrackMenuBarPopupAtPointer()) PostCommand(chosen, 0);
        return 0;
    default:
        return CCommandHandler::DoCommand(command);
    }
}

// ---------------------------------------------------------------------------------------------
// CFrameApplication

CFrameApplication::CFrameApplication() = default;

// Runs before the base destructor, so the command table is deleted while the frame whose menu bar
// it was built from still exists. The bar list owns its slots, so each is deleted with its node.
CFrameApplication::~CFrameApplication() {
    if (gHoverHelp) gHoverHelp->Dispose();
    if (gSplash) gSplash->Dispose();
    delete commandState_;
    commandState_ = nullptr;
    while (bars_) {
        BarNode* next = bars_->next;
        delete bars_->slot;
        delete bars_;
        bars_ = next;
    }
}

StatusCode CFrameApplication::Start(bool openSettingsDocument) {
    StatusCode status = CApplication::Start(openSettingsDocument);
    if (status) return status;
    // The table is built from the frame's menu bar, which exists only after the base Start has
    // succeeded.
    commandState_ = new CCommandStateMenu(FrameMenuObject());
    return commandState_ ? 0 : 4701;
}

// On a result of 1 the list owns the slot and deletes it later; on 0 it stays with the caller. The
// slot's barId is not set here, yet FindBar and RemoveBar look it up by that number.
int CFrameApplication::AddBar(BarSlot* slot) {
    if (!slot) return 0;
    auto* node = new (std::nothrow) BarNode{nullptr, bars_, slot};
    if (!node) return 0;
    if (bars_) bars_->previous = node;
    bars_ = node;
    ++nextBarId_;
    return 1;
}

BarSlot* CFrameApplication::FindBar(int32_t id) {
    for (BarNode* n = bars_; n; n = n->next)
        if (n->slot && n->slot->barId == id) return n->slot;
    return nullptr;
}

void CFrameApplication::RemoveBar(int32_t id) {
    for (BarNode* n = bars_; n; n = n->next) {
        if (!n->slot || n->slot->barId != id) continue;
        // Both neighbours are relinked before the node goes, and a node without a predecessor
        // moves the list head. The function must then return, because the loop would read the
        // deleted node's next pointer.
        if (n->previous) n->previous->next = n->next;
        else bars_ = n->next;
        if (n->next) n->next->previous = n->previous;
        delete n->slot;
        delete n;
        return;
    }
}

namespace {

// Resets the table and lets the chain of handlers from `start` mark its commands in it.
void FillCommandState(CFrameApplication* app, CCommandStateMenu* table, CCommandHandler* start) {
    // Handlers mark their commands through the global gMenuBar, so the table stands in for it
    // during the walk and the real bar is put back afterwards. The table is cleared first because
    // handlers only switch commands on.
    CMenuBar* saved = gMenuBar;
    gMenuBar = table;
    table->DisableAllItems();
    app->updatingCommandTable = true;
    start->UpdateMenus();
    app->updatingCommandTable = false;
    gMenuBar = saved;
}

// An active bar (its window is in front) or a floating one shows the state of the front window's
// commands; any other its own window's, so that a window behind keeps its buttons as they were.
// A bar not shown (its window still being made, or hidden) is left alone: its buttons are not
// refreshed, so its window's handlers are not asked.
CView* WindowBehindOf(BarSlot* slot) {
    CBarForm* form = slot->form;
    // Null means the bar shows the front window's state; a slot without a form falls in that group
    // too.
    if (!form || form->IsActive() || form->Edge() == kEdgeFloating) return nullptr;
    return form->GetWindow();
}

bool BarShown(BarSlot* slot) { return slot->form && slot->form->IsVisible(); }

}  // namespace

void CFrameApplication::RefreshBars() {
    if (gRightButtonDown) return;
    // While the customiser is open the bars are refreshed without a command table, and no handler
    // is asked.
    if (customiserOpen) {
        for (BarNode* n = bars_; n; n = n->next)
            if (n->slot) n->slot->RefreshButtons(nullptr);
        return;
    }
    if (!gCurrentHandler || !bars_ || !commandState_) return;
    // The bars of windows behind first, each from its own window's commands (a window's tool bar
    // and status bar, side by side in the list, share one filling); none while a popup is open, as
    // no bar changes its buttons then. The table ends with the front window's state, which the
    // bars in front show and everyone else asks.
    CView* filledFor = nullptr;
    for (BarNode* n = gKeepActive ? nullptr : bars_; n; n = n->next) {
        CView* window = n->slot && BarShown(n->slot) ? WindowBehindOf(n->slot) : nullptr;
        if (!window) continue;
        // Only the window of the previous bar is remembered. Bars listed as A, A, B fill the table
        // twice, but A, B, A would fill it three times.
        if (window != filledFor) FillCommandState(this, commandState_, DeepestActiveChild(window));
        filledFor = window;
        n->slot->RefreshButtons(commandState_);
    }
    // This filling must come last, since the table is left as the front window's state for later
    // readers.
    FillCommandState(this, commandState_, gCurrentHandler);
    for (BarNode* n = bars_; n; n = n->next)
        if (n->slot && !WindowBehindOf(n->slot)) n->slot->RefreshButtons(commandState_);
}

int CFrameApplication::Periodic() {
    // The periodic refresh pauses while the customiser is open; DoCommand refreshes the bars once
    // itself after opening it.
    if (!customiserOpen) RefreshBars();
    return CApplication::Periodic();
}

void CFrameApplication::ShowStatusText(int part, ConstStringPtr text) {
    (void)part;
    if (sdiStatusWindow_ && IsWindowAlive(sdiStatusWindow_)) sdiStatusWindow_->SetTitle(text);
}

// Each bar has a pair of commands, one to show it (654, 656) and one to hide it (655, 657). The
// menu holds only the one that applies, so the item is swapped when the bar appears or goes.
void CFrameApplication::UpdateMenus() {
    if (gMenuBar) {
        gMenuBar->EnableItem(605);
        gMenuBar->EnableItem(606);
        bool statusShown = sdi_ ? (sdiStatusWindow_ && IsWindowAlive(sdiStatusWindow_) && sdiStatusWindow_->IsVisible())
                                : (frame_ && frame_->GetBarForm(3));
        bool toolShown = sdi_ ? (sdiToolWindow_ && IsWindowAlive(sdiToolWindow_) && sdiToolWindow_->IsVisible())
                              : (frame_ && frame_->GetBarForm(0));
        int32_t statusItem = statusShown ? 657 : 656;
        int32_t toolItem = toolShown ? 655 : 654;
        auto relabel = [](int32_t item, int32_t other, int listItem) {
            // The swap needs the opposite item to be present and the wanted one absent; otherwise
            // a menu without the pair, or one already right, is left as it is.
            if (!gMenuBar->HasItem(other) || gMenuBar->HasItem(item)) return;
            std::string text;
            // String ids are split into lists of 16 with items counted from 1. Item 657 gives
            // 13456, which is list 841, item 1; item 654 gives 13453, which is list 840, item 14.
            // If that string is missing, the text comes from list 1700.
            int32_t stringId = 12800 + item - 1;
            if (!HookedListString(static_cast<int16_t>(stringId / 16), stringId % 16 + 1, &text))
                HookedListString(1700, listItem, &text);
            gMenuBar->ReplaceItem(other, item, text);
        };
        // Relabelling is tried only when the state differs from the last call, as this runs on
        // every refresh.
        if (statusItem != lastStatusItem_) relabel(statusItem, statusItem == 657 ? 656 : 657, statusShown ? 8 : 7);
        if (toolItem != lastToolItem_) relabel(toolItem, toolItem == 655 ? 654 : 655, toolShown ? 6 : 5);
        lastStatusItem_ = statusItem;
        lastToolItem_ = toolItem;
        gMenuBar->EnableItem(statusItem);
        gMenuBar->EnableItem(toolItem);
        // The customising palette opens once.
        if (!customiserOpen) gMenuBar->EnableItem(670);
    }
    CApplication::UpdateMenus();
}

int CFrameApplication::DoCommand(int32_t command) {
    // The frame opens and closes its own bars, so these commands are posted to it and reported as
    // handled even when there is no frame.
    if (command >= 654 && command <= 657) {
        if (frame_) PostEvent(frame_, command, 0);
        return 1;
    }
    if (command == 670) {
        OpenToolbarCustomiser();
        RefreshBars();
        return 1;
    }
    return CApplication::DoCommand(command);
}

namespace {
ToolbarCustomiserProc gCustomiserOpener = nullptr;
}  // namespace

void SetToolbarCustomiserOpener(ToolbarCustomiserProc opener) { gCustomiserOpener = opener; }

StatusCode CFrameApplication::OpenToolbarCustomiser() { return gCustomiserOpener ? gCustomiserOpener() : 0; }

// Stores a 24-byte bar record in the settings document under its form id, replacing an earlier
// one, and writes the file at once. False means no record, no document, an id out of range or a
// failed step.
bool CFrameApplication::SaveBarState(const uint8_t* barRecord) {
    if (!barRecord || !gSettingsDocument) return false;
    // The form id is the record's first four bytes, lowest first: 8F 02 00 00 gives 655. The top
    // byte is made unsigned before the shift so that a high bit does not overflow a signed int.
    int32_t formId = static_cast<int32_t>(barRecord[0] | (barRecord[1] << 8) | (barRecord[2] << 16) | (static_cast<uint32_t>(barRecord[3]) << 24));
    // Ids outside the signed 16-bit range are refused before they are used as resource ids.
    if (formId < -32768 || formId > 32767) return false;
    MemHandle existing = gSettingsDocument->GetResource(kTypeBarState, formId);
    if (existing) {
        bool ok = SetHandleBytes(barRecord, existing, 24) == 0 && gSettingsDocument->ChangedResource(kTypeBarState, formId) == 0;
        gSettingsDocument->ReleaseResource(&existing);
        if (!ok) return false;
    } else {
        MemHandle handle = 0;
        if (HandleFromBytes(barRecord, &handle, 24) != 0) return false;
        if (gSettingsDocument->AddResource(handle, kTypeBarState, formId, nullptr) != 0) {
            // The handle is freed here only because the document did not accept it; after a
            // successful add it is left to the document.
            FreeHandle(&handle);
            return false;
        }
    }
    return gSettingsDocument->UpdateFile() == 0;
}

// The record is both input and output: its first four bytes must hold the form id on entry, and
// the stored 24 bytes then overwrite it. A stored record of another size is ignored and the buffer
// stays untouched.
bool CFrameApplication::LoadBarState(uint8_t* barRecord) {
    if (!barRecord || !gSettingsDocument) return false;
    int32_t formId = static_cast<int32_t>(barRecord[0] | (barRecord[1] << 8) | (barRecord[2] << 16) | (static_cast<uint32_t>(barRecord[3]) << 24));
    if (gSettingsDocument->GetResourceSize(kTypeBarState, formId) != 24) return false;
    MemHandle handle = gSettingsDocument->GetResource(kTypeBarState, formId);
    if (!handle) return false;
    uint32_t count = 24;
    bool ok = CopyHandleBytes(handle, barRecord, &count) == 0 && count == 24;
    gSettingsDocument->ReleaseResource(&handle);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// CMdiFrame

CMdiFrame::CMdiFrame() { menuBar_ = new CMenuBar(); }

CMdiFrame::~CMdiFrame() {
    if (hwnd_) {
        KillTimer(hwnd_, 0);
        RemoveTrayIcon(hwnd_);
    }
    // Reached with the frame still registered when the window goes before the application does;
    // the application is told so that it does not keep a dangling pointer.
    if (gApplication && gApplication->GetFrameWindow() == this) gApplication->FrameGone();
    if (gMenuBar == menuBar_) gMenuBar = nullptr;
    DisposeChildren();
    // The client pane is disposed with the children above, so the pointer must not outlive that
    // call.
    client_ = nullptr;
    if (gFrameWindowHandle == hwnd_) gFrameWindowHandle = nullptr;
    gMdiClient = nullptr;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry* CMdiFrame::GetPropertyTable() const {
    static const PropertyTableEntry kTable[] = {
        {"CMdiFrame", propCString, 0, 0, 47},
        QN_CWIN_PROPERTY_ROWS,
        {"", 0, 0, 0, 0},
    };
    return kTable;
}
#pragma GCC diagnostic pop

bool CMdiFrame::IsClass(int32_t classId) const { return classId == 47 || CTBWind::IsClass(classId); }

int CMdiFrame::CreateFrame(const char* title) {
    mdiChild_ = false;
    RECT empty{0, 0, 0, 0};  // the saved placement, or the work area
    // Creating the window sends WM_CREATE, so the menu bar and the client pane are made inside
    // this call, before the title is set.
    int status = Create(1401, &empty, gApplication, 32000, 0, 0, -1, nullptr, 0, 0);
    if (status) return status;
    Str255 ptitle;
    CToPStrMax(ptitle, title ? title : "", 255);
    SetTitle(ptitle);
    if (IsSdiMode()) {
        activatable_ = false;
        // The icon on the desktop and in the notification area: icon 2 of the module (or 1). A
        // screen nobody sees (a scheduled run) shows neither, and making the icon would load the
        // drawing libraries for nothing.
        if (!IsScreenUnseen()) {
            SetIconFromResource(2);
            if (!icon_) SetIconFromResource(1);
            // The frame stays a minimised window on the desktop beside the notification icon: both
            // open the application's menu.
            if (gTrayIcon) AddTrayIcon(this);
        }
        ShowWindow(hwnd_, SW_SHOWMINNOACTIVE);
    } else {
        ShowWindow(hwnd_, SW_SHOW);
        if (IsSavedMaximized(32000)) ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
        else if (IsSavedMinimized(32000)) PostMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    return 0;
}

// Called with 0, 0 it leaves the frame's size alone and only fits the client pane to the frame's
// client area, which is what WM_SIZE needs.
void CMdiFrame::GrowAndLayout(int dx, int dy) {
    if (dx || dy) {
        RECT frame{};
        GetFrame(&frame);
        frame.right += dx;
        frame.bottom += dy;
        SetFrame(frame);
    }
    if (client_ && client_->GetHWND()) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        // The client pane's frame is given in view coordinates, so the size from GetClientRect is
        // offset by the view's origin: an origin of 10 and a width of 800 give a right edge of
        // 810.
        client_->SetFrame(RECT{viewRect_.left, viewRect_.top, viewRect_.left + client.right, viewRect_.top + client.bottom});
    }
}

LRESULT CMdiFrame::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // An MDI frame must use DefFrameProcW with its client's handle, or child activation and the
    // window list stop working.
    return DefFrameProcW(hwnd_, gMdiClient, message, wParam, lParam);
}

LRESULT CMdiFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        // Set before the menu is built so that code running during the build finds this frame's
        // bar.
        gMenuBar = menuBar_;
        // the bar is built from the menu texts and shown in the frame
        if (menuBar_ && !menuBar_->GetMenu()) menuBar_->LoadMenuBar();
        if (menuBar_) {
            BuildFontMenu(menuBar_);
            menuBar_->AttachToWindow(hwnd_);
        }
        CMdiClientPane* client = gApplication ? gApplication->NewMdiClient() : new CMdiClientPane();
        if (client && client->CreateClient(this) == 0) {
            client_ = client;
            gMdiClient = client->GetHWND();
            ShowWindow(gMdiClient, SW_SHOW);
        } else if (client) {
            client->Dispose();
        }
        NeedLineHeight();
        return CTBWind::WindowProc(message, wParam, lParam);
    }
    case WM_DESTROY:
        TellSoundLayer(message, wParam, lParam);
        PostQuitMessage(0);
        return CTBWind::WindowProc(message, wParam, lParam);
    case 955: case 956: case 957: case 958: case 959: case 960:
    case 967: case 968: case 969:
        // wave output and MIDI completion
        TellSoundLayer(message, wParam, lParam);
        return 0;
    case WM_MOVE:
        RememberPlacement(0);
        return 0;
    case WM_SIZE:
        if (gClosingWindow) return 0;
        // Minimising neither lays out the client nor replaces the remembered size.
        if (wParam != SIZE_MINIMIZED) {
            GrowAndLayout(0, 0);
            RememberPlacement(1);
        }
        return 0;
    case WM_CLOSE:
        // Closing takes the same path as the quit command, and returning 0 keeps the default
        // procedure from destroying the window itself.
        DispatchCommand(1);
        return 0;
    case WM_QUERYOPEN:
        if (IsSdiMode()) return 0;
        break;
    case WM_SYSCOMMAND:
        // the icon of single-document mode never opens: restoring or maximising it offers the
        // tray menu instead (WM_QUERYOPEN then keeps it an icon)
        if (IsSdiMode() && ((wParam & 0xFFF0) == SC_RESTORE || (wParam & 0xFFF0) == SC_MAXIMIZE)) ShowTrayMenu(this);
        break;
    case kTrayCallbackMessage:
        TrayIconCallback(this, lParam);
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
    case WM_WININICHANGE:
    case 9912:
        return 0;
    case WM_NCACTIVATE:
        // While gKeepActive is set, the title bar is drawn as active although activation has moved
        // elsewhere.
        if (wParam == 0 && gKeepActive) wParam = 1;
        if (wParam) gMenuBar = menuBar_;
        return DefaultProc(message, wParam, lParam);
    case WM_SETFOCUS:
        gMenuBar = menuBar_;
        return DefaultProc(message, wParam, lParam);
    case WM_NCMOUSEMOVE:
        // The pointer has moved onto the frame's border or title, so a window inside it that was
        // hovered has to be told it was left.
        if (gHoverWindow && gHoverWindow != this) {
            CWin* old = gHoverWindow;
            gHoverWindow = nullptr;
            if (IsWindowAlive(old)) old->MouseExit();
        }
        return 0;
    case WM_COMMAND: {
        // a window chosen from the Window menu's list: the client activates it
        MdiWindowListEntry windows[100];
        // The count is capped at the array's size, so the loop cannot read past the entries if the
        // list is longer. Window-list ids are checked before the number is treated as a command.
        int count = gMdiClient ? std::min(GetMdiWindowList(gMdiClient, windows, 100), 100) : 0;
        for (int i = 0; i < count; ++i)
            if (windows[i].commandId == LOWORD(wParam)) return DefaultProc(message, wParam, lParam);
        DispatchCommand(LOWORD(wParam));
        return 0;
    }
    case WM_TIMER:
    case 0x418:
        if (gApplication) gApplication->Idle();
        return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_INITMENU:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        return CTBWind::WindowProc(message, wParam, lParam);
    default:
        break;
    }
    return CTBWind::WindowProc(message, wParam, lParam);
}

void CMdiFrame::UpdateMenus() { CTBWind::UpdateMenus(); }

int CMdiFrame::DoCommand(int32_t command) {
    // The frame's bars keep their states in one store for the run.
    static CItemCache barStore;
    // Whether the tool bar and status bar are shown is kept for the next start.
    RecordBarCommand(command);
    switch (command) {
    case 4:
        return 1;
    case 654:
        // Position 0 is the tool bar and 3 the status bar, the same numbers
        // CFrameApplication::UpdateMenus passes to GetBarForm to see whether they are shown.
        OpenBar(&barStore, false, true, 655, 0, this, 0, 0);
        return 1;
    case 655:
        RemoveBarAt(0);
        return 1;
    case 656:
        OpenBar(&barStore, false, true, 758, 3, this, 0, 0);
        return 1;
    case 657:
        RemoveBarAt(3);
        return 1;
    default:
        return CTBWind::DoCommand(command);
    }
}

// ---------------------------------------------------------------------------------------------
// CMdiClientPane

int CMdiClientPane::CreateClient(CMdiFrame* frame) {
    // The pane is a child window, so the frame's window must already exist; WM_CREATE is the
    // earliest point where it does.
    if (!frame || !frame->GetHWND()) return -1;
    RECT client{};
    GetClientRect(frame->GetHWND(), &client);
    // There is no Window menu handle, and MDI children are numbered from 102 upwards; those are
    // the ids the frame looks for in WM_COMMAND.
    CLIENTCREATESTRUCT ccs{nullptr, 102};
    mdiChild_ = false;
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL | MDIS_ALLCHILDSTYLES;
    return CreateWin("mdiclient", nullptr, style, WS_EX_CLIENTEDGE, &ccs, nullptr, &client, 12312, 0x4000, frame,
                     frame, false);
}

int CMdiClientPane::DoCommand(int32_t command) {
    // These four commands are claimed here without any action, so that the base class does not see
    // them.
    if (command == 84 || command == 85 || command == 92 || command == 93) return 1;
    return CPane::DoCommand(command);
}

LRESULT CMdiClientPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MDIACTIVATE:
    case WM_WINDOWPOSCHANGING:
        // Scrolling, child activation and position changes belong to the system's MDI client
        // procedure, so they bypass the pane's own handling.
        return DefaultProc(message, wParam, lParam);
    default:
        return CPane::WindowProc(message, wParam, lParam);
    }
}
