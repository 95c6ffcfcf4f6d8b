// The frame window's notification-area icon in single-document mode: adding and removing it,
// its callback message, and the tray menu (the application's menu at the pointer).
#pragma once
#include "platform/win_types.h"

class CMdiFrame;

constexpr UINT kTrayIconId = 1234;
constexpr UINT kTrayCallbackMessage = 2280;

// Adds the icon for the frame: icon 2 of the module (icon 1 when there is none), tip item 1 of
// string list 161. False when the notification area refused it.
bool AddTrayIcon(CMdiFrame* frame);
void RemoveTrayIcon(HWND frame);
// The callback: a left button down brings every visible framework window to the front, a left
// double click gives the application command 139, a right button down opens the tray menu.
void TrayIconCallback(CMdiFrame* frame, LPARAM mouseMessage);
// The tray menu: the application's context menu at the pointer, then WM_USER posted to the frame.
// Only one is open at a time; false when one already was.
bool ShowTrayMenu(CMdiFrame* frame);
