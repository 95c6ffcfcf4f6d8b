// The notification area of the virtual screen: icons that windows put there with
// Shell_NotifyIconW, drawn in a small box at the screen's bottom right, and the pointer's clicks on
// them sent to their windows as each icon's callback message.
#pragma once
#include <string>

#include "platform/ui/window.h"

typedef struct _cairo cairo_t;

enum : DWORD { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };
enum : UINT { NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4 };

// One icon's record: its window and id name it; the flags say which of the message, icon and tip
// the call gives.
struct NOTIFYICONDATAW {
    DWORD cbSize = sizeof(NOTIFYICONDATAW);
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    WCHAR szTip[128] = {};
};

// Adds, changes or removes an icon; FALSE when NIM_ADD names an icon already there, or NIM_MODIFY
// or NIM_DELETE one that is not, or the window is not a live one. The icon handle stays the
// caller's: the area draws it while it is there. An icon whose window is destroyed goes with it.
BOOL Shell_NotifyIconW(DWORD message, const NOTIFYICONDATAW* data);

// How many icons the area holds, and where one of them and the whole area stand on the screen
// (false when there is none).
int GetNotifyIconCount();
bool GetNotifyIconRect(HWND hwnd, UINT id, RECT* out);
bool GetNotifyAreaRect(RECT* out);
// An icon's tip (empty when it has none or is not there).
std::u16string GetNotifyIconTip(HWND hwnd, UINT id);

namespace qnui {
struct RawInput;
// Draws the area on the composed screen (nothing while it holds no icon).
void DrawNotifyArea(cairo_t* cr);
// A button going down or up over an icon: the icon's callback message to its window, with the
// icon's id and the mouse message (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONUP...). False when
// the point is over no icon.
bool NotifyAreaButton(const RawInput& in, MSG* out);
// Removes a window's icons: its destruction calls it.
void RemoveWindowNotifyIcons(HWND hwnd);
// Forgets every icon (the window system stops).
void ClearNotifyArea();
}  // namespace qnui
