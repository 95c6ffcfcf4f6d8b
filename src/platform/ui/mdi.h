// Multiple-document windows: the "mdiclient" class, its messages and the default procedures of
// the frame and of the children.
//
// A maximised child. The child fills the client window's area and loses its own frame and
// caption. Its caption buttons are not drawn by us anywhere: the frame's menu object shows them,
// as the child's window menu at position 0 of the menu bar and the three buttons (minimise,
// restore, close, sending SC_MINIMIZE, SC_RESTORE and SC_CLOSE to the child) as the last three
// positions of the bar. So a menu bar holds 4 positions more than its own menus while a child is
// maximised, and WM_MDIGETACTIVE tells whether that is so (lParam out: BOOL maximised). The frame
// title then reads "<frame title> - [<child title>]". The menu layer inserts those positions
// through the maximisedChildChanged hook below; without a menu bar there are no buttons, and the
// child is restored with WM_MDIRESTORE or SC_RESTORE.
#pragma once
#include "platform/ui/window.h"

struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu;  // the "Window" menu that lists the children
    UINT idFirstChild;  // command id of the first child's item
};

struct MDICREATESTRUCTW {
    const WCHAR* szClass;
    const WCHAR* szTitle;
    HINSTANCE hOwner;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};

constexpr UINT MDITILE_VERTICAL = 0x0000, MDITILE_HORIZONTAL = 0x0001, MDITILE_SKIPDISABLED = 0x0002;
constexpr UINT MDIS_ALLCHILDSTYLES = 0x0001;

// Class name of the client window (case-insensitive, as every class name).
inline constexpr WCHAR kMdiClientClass[] = u"MDICLIENT";

LRESULT DefFrameProcW(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcW(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
// Takes Ctrl+F4 (close child) and Ctrl+F6 / Ctrl+Tab (next child) for the active child.
BOOL TranslateMDISysAccel(HWND client, MSG* msg);
HWND CreateMDIWindowW(const WCHAR* className, const WCHAR* title, DWORD style, int x, int y,
                      int width, int height, HWND client, HINSTANCE instance, LPARAM param);
// Arranges the children side by side (vertical tiling puts them in columns) or stacked.
BOOL TileWindows(HWND client, UINT how, const RECT* rect, UINT count, const HWND* kids);
WORD CascadeWindows(HWND client, UINT how, const RECT* rect, UINT count, const HWND* kids);

// The entries of the window list: the children in their menu order (id first child + n).
struct MdiWindowListEntry {
    HWND child;
    UINT commandId;
    bool active;
};
int GetMdiWindowList(HWND client, MdiWindowListEntry* out, int max);

// Hooks through which the menu layer keeps the "Window" menu's list and the maximised child's
// buttons. Each may be null; they are called after the children change.
struct MdiMenuHooks {
    void (*refreshWindowMenu)(HWND client, HMENU windowMenu);
    void (*maximisedChildChanged)(HWND frame, HWND child, BOOL maximised);
};
void SetMdiMenuHooks(const MdiMenuHooks* hooks);
