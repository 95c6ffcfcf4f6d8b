// The windows layer's hooks into the runtime and its class factories.
#include "windows/windows_setup.h"

#include "graphics/drawing/drawing_hooks.h"
#include "platform/ui/edit.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/testhooks.h"
#include "runtime/objects/property_root.h"
#include "runtime/services/settings.h"
#include "runtime/startup.h"
#include "runtime/status_text.h"
#include "windows/application.h"
#include "windows/box_classes.h"
#include "windows/field.h"
#include "windows/file_dialogs.h"
#include "windows/form.h"
#include "windows/tbwind.h"
#include "windows/menu_popup.h"
#include "windows/message_box.h"
#include "windows/pane.h"
#include "windows/window_utils.h"

void InstallErrorMessageHook();

namespace {

// A field's Copy puts its framework text on the window system's text clipboard.
bool ClipboardCopyHook(const void* bytes, int32_t count) {
    if (!bytes || count < 0) return false;
    qnui::SetClipboardText(qnui::FrameworkToControlText(static_cast<const char*>(bytes), static_cast<size_t>(count)));
    return true;
}
bool ClipboardCanPasteHook() { return qnui::ClipboardHasText(); }

uintptr_t SetCursorHook(int systemCursor, int16_t resourceId) {
    uintptr_t id = IDC_ARROW;
    switch (systemCursor) {
    case kSysCursorIBeam: id = IDC_IBEAM; break;
    case kSysCursorCross: id = IDC_CROSS; break;
    case kSysCursorWait: id = IDC_WAIT; break;
    case kSysCursorArrow: id = IDC_ARROW; break;
    default: id = systemCursor < 0 ? static_cast<uintptr_t>(static_cast<uint16_t>(resourceId)) : IDC_ARROW; break;
    }
    HCURSOR cursor = LoadCursorW(nullptr, id);
    if (!cursor) cursor = LoadCursorW(nullptr, IDC_ARROW);
    return reinterpret_cast<uintptr_t>(SetCursor(cursor));
}

bool IsKeyDownHook(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

void BeepHook() { MessageBeep(0); }

bool RemoveTimerMessageHook() {
    MSG msg{};
    return PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE) != 0;
}


// Status reports of the runtime go to the status line.
void StatusReportToStatusLine(ConstStringPtr message) {
    if (gApplication) gApplication->ShowStatusText(0, message);
}

void PostQuitHook(int exitCode) { PostQuitMessage(exitCode); }

// The usable screen area for pop-ups: the work area of the one screen.
bool ScreenAreaHook(const RECT&, RECT* area) {
    return area && SystemParametersInfoW(SPI_GETWORKAREA, 0, area, 0) != 0;
}

CPropertyRoot* MakeView() { return new CView(); }
CPropertyRoot* MakeWin() { return new CWin(); }
CPropertyRoot* MakeWind() { return new CWind(); }
CPropertyRoot* MakeEmbeddingParent() { return new CEmbeddingParent(); }
CPropertyRoot* MakeMdiFrame() { return new CMdiFrame(); }
CPropertyRoot* MakePane() { return new CPane(); }
CPropertyRoot* MakeTBWind() { return new CTBWind(); }
CPropertyRoot* MakeForm() { return new CForm(); }

}  // namespace

void InstallWindowLayerHooks() {
    SystemServiceHooks hooks;
    hooks.showAlert = &ShowAlertBox;
    hooks.setCursor = &SetCursorHook;
    hooks.isKeyDown = &IsKeyDownHook;
    hooks.beep = &BeepHook;
    hooks.removeTimerMessage = &RemoveTimerMessageHook;
    hooks.sleep = &qnui::SleepMicros;
    SetSystemServiceHooks(hooks);
    InstallErrorMessageHook();
    SetStatusReportHook(&StatusReportToStatusLine);
    // a window's context menu asks its handlers which commands to offer
    InstallContextMenus();
    // the runtime's shutdown asks the loop to end through the window system
    StartupHooks startup = SetStartupHooks(StartupHooks{});
    startup.postQuitMessage = &PostQuitHook;
    SetStartupHooks(startup);
    DrawingHooks drawing = GetDrawingHooks();
    drawing.getScreenArea = &ScreenAreaHook;
    SetDrawingHooks(drawing);
    InstallFrameworkClassFactory(74, "CView", &MakeView);
    InstallFrameworkClassFactory(76, "CWin", &MakeWin);
    InstallFrameworkClassFactory(77, "CWind", &MakeWind);
    InstallFrameworkClassFactory(102, "CEmbeddingParent", &MakeEmbeddingParent);
    InstallFrameworkClassFactory(47, "CMdiFrame", &MakeMdiFrame);
    InstallFrameworkClassFactory(75, "CPane", &MakePane);
    InstallFrameworkClassFactory(88, "CTBWind", &MakeTBWind);
    InstallFrameworkClassFactory(83, "CForm", &MakeForm);
    InstallBoxClassFactories();
    FieldClipboardHooks clip;
    clip.copy = &ClipboardCopyHook;
    clip.canPaste = &ClipboardCanPasteHook;
    SetFieldClipboardHooks(clip);
    // ChooseFile and Save as text ask through the window system's open and save dialogs
    InstallFileDialogHooks();
}
