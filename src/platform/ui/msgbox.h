// Message boxes: our own modal window with OK, OK/Cancel, Yes/No (and Yes/No/Cancel) buttons.
// While one is open its loop keeps dispatching messages, so timers and idle work go on.
#pragma once
#include <functional>
#include <string>

#include "platform/ui/window.h"

constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
               MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10,
               MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
               MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
               MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0, MB_DEFBUTTON1 = 0x0,
               MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00,
               MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
               MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// Shows the box (owner disabled while it is open) and gives the button chosen; 0 on failure.
// Escape gives Cancel (or No for Yes/No, OK for OK alone); Enter gives the default button.
int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);
int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT type);
inline int MessageBoxA(HWND o, const char* t, const char* c, UINT type) { return MessageBoxUtf8(o, t, c, type); }

// Dialogs made from dialog templates: the program module holds no dialog templates, so starting
// one fails at once with -1 and nothing is shown; IsDialogMessageW takes no message.
using DLGPROC = intptr_t (*)(HWND, UINT, WPARAM, LPARAM);
intptr_t DialogBoxParamW(HINSTANCE instance, const WCHAR* templateName, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, intptr_t result);
BOOL IsDialogMessageW(HWND dialog, MSG* msg);

// Called after every message that a modal loop of the window system (message boxes, the move and
// size loop, scroll-bar tracking) dispatches, so that the program's idle work goes on meanwhile.
void SetModalLoopIdleHook(void (*hook)());
// Runs the window system's modal loop (the one message boxes run) until done() gives true or the
// program is asked to quit; for the program's own modal windows.
void RunModalWindowLoop(HWND window, const std::function<bool()>& done);
