// The frame's notification-area icon and the tray menu that it and the minimised frame open.
#include "windows/frame_tray.h"

#include <algorithm>
#include <string>

#include "platform/ui/input.h"
#include "platform/ui/notify_area.h"
#include "runtime/resource_hooks.h"
#include "windows/application.h"
#include "windows/menu_popup.h"
#include "windows/view.h"
#include "windows/window_utils.h"

namespace {
bool gTrayMenuOpen = false;
}  // namespace

bool AddTrayIcon(CMdiFrame* frame) {
    if (!frame || !frame->GetHWND()) return false;
    NOTIFYICONDATAW data;
    data.hWnd = frame->GetHWND();
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = frame->TrayIcon();
    std::string tip;
    if (!HookedListString(161, 1, &tip)) tip.clear();
    const std::u16string wide = Utf8ToUtf16(tip);
    const size_t n = std::min(wide.size(), sizeof(data.szTip) / sizeof(data.szTip[0]) - 1);
    std::copy_n(wide.begin(), n, data.szTip);
    data.szTip[n] = 0;
    return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void RemoveTrayIcon(HWND frame) {
    if (!frame) return;
    NOTIFYICONDATAW data;
    data.hWnd = frame;
    data.uID = kTrayIconId;
    Shell_NotifyIconW(NIM_DELETE, &data);
}

void TrayIconCallback(CMdiFrame* frame, LPARAM mouseMessage) {
    switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDOWN:
        RaiseAppWindows();
        return;
    case WM_LBUTTONDBLCLK:
        if (gApplication) gApplication->DoCommand(139);
        return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:  // a second right click soon after the first opens it again
        ShowTrayMenu(frame);
        return;
    default:
        return;
    }
}

bool ShowTrayMenu(CMdiFrame* frame) {
    if (gTrayMenuOpen) return false;
    gTrayMenuOpen = true;
    // The frame is an icon that never takes the activation here: the window in front stays the
    // one whose commands the menu offers.
    POINT p{};
    GetCursorPos(&p);
    HWND hwnd = frame ? frame->GetHWND() : nullptr;
    ShowAppContextMenu(p.x, p.y);
    if (hwnd && IsWindow(hwnd)) PostMessageW(hwnd, WM_USER, 0, 0);
    gTrayMenuOpen = false;
    return true;
}
