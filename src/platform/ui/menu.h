// Menus and accelerators of the window system: menu objects (bars and popups), the system menu,
// popup tracking, the owner-draw records, and accelerator tables with their translation.
//
// A window's menu bar is drawn in its frame and tracked by this layer through the hooks of
// window.h; the maximised MDI child's window menu and buttons and the "Window" menu's list are
// kept through the hooks of mdi.h. Both are installed on first use of any menu call (and by
// InstallMenuLayer).
#pragma once
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"

constexpr WPARAM MAKEWPARAM(int lo, int hi) {
    return static_cast<WPARAM>(static_cast<uint32_t>(static_cast<WORD>(lo)) | (static_cast<uint32_t>(static_cast<WORD>(hi)) << 16));
}

// Item flags (AppendMenu, InsertMenu, ModifyMenu, GetMenuState)
constexpr UINT MF_INSERT = 0x0000, MF_CHANGE = 0x0080, MF_APPEND = 0x0100, MF_DELETE = 0x0200,
               MF_REMOVE = 0x1000, MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400,
               MF_SEPARATOR = 0x0800, MF_ENABLED = 0x0000, MF_GRAYED = 0x0001,
               MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000, MF_CHECKED = 0x0008,
               MF_USECHECKBITMAPS = 0x0200, MF_STRING = 0x0000, MF_BITMAP = 0x0004,
               MF_OWNERDRAW = 0x0100, MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020,
               MF_MENUBREAK = 0x0040, MF_UNHILITE = 0x0000, MF_HILITE = 0x0080,
               MF_DEFAULT = 0x1000, MF_SYSMENU = 0x2000, MF_HELP = 0x4000,
               MF_RIGHTJUSTIFY = 0x4000, MF_MOUSESELECT = 0x8000;
// MENUITEMINFO types, states and masks
constexpr UINT MFT_STRING = MF_STRING, MFT_BITMAP = MF_BITMAP, MFT_MENUBARBREAK = MF_MENUBARBREAK,
               MFT_MENUBREAK = MF_MENUBREAK, MFT_OWNERDRAW = MF_OWNERDRAW,
               MFT_SEPARATOR = MF_SEPARATOR, MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;
constexpr UINT MFS_GRAYED = 0x0003, MFS_DISABLED = MFS_GRAYED, MFS_CHECKED = MF_CHECKED,
               MFS_HILITE = MF_HILITE, MFS_ENABLED = MF_ENABLED, MFS_UNCHECKED = MF_UNCHECKED,
               MFS_DEFAULT = MF_DEFAULT;
constexpr UINT MIIM_STATE = 0x01, MIIM_ID = 0x02, MIIM_SUBMENU = 0x04, MIIM_CHECKMARKS = 0x08,
               MIIM_TYPE = 0x10, MIIM_DATA = 0x20, MIIM_STRING = 0x40, MIIM_BITMAP = 0x80,
               MIIM_FTYPE = 0x100;

struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    WCHAR* dwTypeData;  // text in; buffer out (cch characters)
    UINT cch;
    HBITMAP hbmpItem;
};

// Owner-drawn items: WM_MEASUREITEM and WM_DRAWITEM records (menus use ODT_MENU, control id 0).
constexpr UINT ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8,
               ODS_FOCUS = 0x10, ODS_DEFAULT = 0x20;
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;  // for menus: the menu handle
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};

// TrackPopupMenu flags
constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000,
               TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
               TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020, TPM_NONOTIFY = 0x0080,
               TPM_RETURNCMD = 0x0100;
struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};

// ---------------------------------------------------------------------------------------------
// Menu objects. Positions count from 0; by command, the first item with that identifier is
// found depth-first through the submenus.

HMENU CreateMenu();       // a menu bar
HMENU CreatePopupMenu();  // a popup (submenu, context menu)
BOOL DestroyMenu(HMENU menu);  // with every submenu it holds
BOOL IsMenu(HMENU menu);
BOOL AppendMenuW(HMENU menu, UINT flags, uintptr_t idOrPopup, const WCHAR* text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const WCHAR* text);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const WCHAR* text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys a submenu it held
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps a submenu it held
int GetMenuItemCount(HMENU menu);  // -1 for an invalid menu
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFFFFFF for a submenu or no item
HMENU GetSubMenu(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // 0xFFFFFFFF when absent
int GetMenuStringW(HMENU menu, UINT item, WCHAR* out, int max, UINT flags);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);  // previous MF_GRAYED|MF_DISABLED, or -1
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);   // previous MF_CHECKED, or -1
// UTF-8 conveniences
BOOL AppendMenuUtf8(HMENU menu, UINT flags, uintptr_t idOrPopup, const char* text);
std::string GetMenuStringUtf8(HMENU menu, UINT item, UINT flags);

// The window's system menu: Restore, Move, Size, Minimize, Maximize, a separator and
// "Close\tAlt+F4", with the items the window's state does not allow grayed. revert TRUE puts the
// standard menu back and gives null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Shows a popup at a screen point and tracks it until an item is chosen or the popup is closed.
// With TPM_RETURNCMD the chosen command is the result and nothing is sent; otherwise the result
// is non-zero on success and the choice is posted to the owner as WM_COMMAND (high word 0).
// TPM_NONOTIFY sends none of the notifications (WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
// WM_ENTERMENULOOP, WM_EXITMENULOOP). Timers, posted messages and the modal-loop idle hook keep
// running while the popup is open.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
// Ends any menu tracking (as a click elsewhere would).
BOOL EndMenu();
// The popup windows open now, outermost first (tests and pictures).
int GetOpenMenuWindows(HWND* out, int max);

// Installs the window layer's menu-bar and MDI hooks; done on first use of any call above.
void InstallMenuLayer();

// ---------------------------------------------------------------------------------------------
// Accelerators. Virtual-key entries (FVIRTKEY) match key-down messages whose Shift, Control and
// Alt state is exactly the entry's; character entries match WM_CHAR and WM_SYSCHAR (Alt must
// agree). A match sends WM_COMMAND with high word 1 (WM_SYSCOMMAND for system-menu ids).

constexpr BYTE FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTableW(HACCEL table, ACCEL* out, int max);  // entries copied (count when out is null)
// The program module holds no accelerator resources: always null.
HACCEL LoadAcceleratorsW(HINSTANCE instance, const WCHAR* name);
int TranslateAcceleratorW(HWND hwnd, HACCEL table, MSG* msg);
