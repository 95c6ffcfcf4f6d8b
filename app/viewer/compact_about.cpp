// The Compact Mode and About windows.
#include "viewer/compact_about.h"

#include "core/app_windows.h"
#include "core/preferences.h"
#include "core/vozeveva_app.h"
#include "core/main_window.h"
#include "windows/box.h"
#include "windows/group.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows/pane_box.h"
#include "windows/timer_task.h"

namespace {

CFormWind* MakeCompactModeWindow() { return new CCompactModeWindow(); }
CFormWind* MakeAboutWindow() { return new CAboutWindow(); }

}  // namespace

void RestoreNormalMode() {
    // The strip goes once it is left: the tray menu then offers Compact Mode again, and choosing it
    // makes a new strip. It closes from the queue, as its own button may be what called here.
    if (CWin* compact = GetCompactModeWindow()) {
        compact->Hide();
        SetAppWindow(AppWindow::CompactMode, nullptr);
        PostEvent(compact, 101, 0);
    }
    GetPreferences().SetByte(pref::CompactMode, 0);
    // The run's progress and file name go back to the main window with it.
    CompactModeActive = 0;
    if (CWin* main = GetMainWindow()) {
        main->Show();
        main->Update();
    }
}

// ---- Compact Mode

CCompactModeWindow::~CCompactModeWindow() {
    if (GetCompactModeWindow() == this) SetAppWindow(AppWindow::CompactMode, nullptr);
}

void CCompactModeWindow::Dispose() {
    if (GetCompactModeWindow() == this) SetAppWindow(AppWindow::CompactMode, nullptr);
    CFormWind::Dispose();
}

int CCompactModeWindow::DoCommand(int32_t command) {
    if (command == 9013) {
        RestoreNormalMode();
        return 1;
    }
    return CFormWind::DoCommand(command);
}

int CCompactModeForm::DoCommand(int32_t command) {
    if (command == 9013) {
        RestoreNormalMode();
        return 1;
    }
    return CForm::DoCommand(command);
}

void CCompactModeForm::AdjustCursor(int x, int y) {
    CForm::AdjustCursor(x, y);
    CBox* box = BoxAtPoint(x, y);
    if (!box || box->ID() == 0) return;
    char text[256];
    const int32_t n = box->GetToolTipText(text, static_cast<int32_t>(sizeof text - 1));
    if (n <= 0) return;
    RECT r{};
    if (!GetBoxBounds(box->ID(), &r)) return;
    POINT corner{r.left, r.bottom};
    LocalToScreen(&corner);
    ShowHoverHelp(this, &r, text, n, corner.x, corner.y, false, nullptr);
}

// ---- About

CAboutWindow::~CAboutWindow() {
    if (GetAboutWindow() == this) SetAppWindow(AppWindow::About, nullptr);
}

int CAboutForm::DoCommand(int32_t command) {
    if (command == 268 && gMenuBar) gMenuBar->EnableItem(4);
    return CForm::DoCommand(command);
}

void InstallCompactAboutMakers() {
    AppWindowMakers makers;
    makers.compactMode = &MakeCompactModeWindow;
    makers.about = &MakeAboutWindow;
    SetAppWindowMakers(makers);
}
