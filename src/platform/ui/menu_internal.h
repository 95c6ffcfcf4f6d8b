// Internal state of the menu layer shared by its source files: menu records, the handle table,
// layout of bars and popups, and the tracking entry points.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/wm_internal.h"

namespace qnmenu {

// What an item stands for beyond its flags: the MDI extras live in the frame's bar.
enum class Extra { None, ChildSysMenu, MinButton, RestoreButton, CloseButton, WindowList };

struct Item {
    UINT type = 0;   // MF_SEPARATOR, MF_OWNERDRAW, MF_BITMAP, MF_MENUBREAK, MF_MENUBARBREAK, MF_RIGHTJUSTIFY
    UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
    UINT id = 0;
    HMENU sub = nullptr;
    std::u16string text;
    ULONG_PTR data = 0;
    Extra extra = Extra::None;
    HWND child = nullptr;  // the maximised child the extras act on
};

struct Menu {
    HMENU handle = nullptr;
    bool popup = false;
    bool system = false;  // a window's system menu
    HWND systemOwner = nullptr;
    std::vector<Item> items;
};

Menu* M(HMENU menu);  // live menu or null
// Position of the first item with the id, depth-first; *holder gets the menu that holds it.
int FindById(Menu* m, UINT id, Menu** holder, int depth = 0);
// The item addressed by command or position, and its holder.
Item* Address(HMENU menu, UINT item, UINT flags, Menu** holder, int* position);
bool Disabled(const Item& it);
void EnsureInstalled();

// Layout. Rectangles are relative to the bar's or the popup's top-left.
struct Cell {
    RECT rect{};
    int index = 0;
    int shortcut = 0;  // popups: where the shortcut column starts, from the cell's left
};
HFONT MenuFont();
int TextWidth(HDC dc, const std::u16string& s);  // without "&" markers
// Splits "text\tshortcut".
void SplitText(const std::u16string& s, std::u16string* label, std::u16string* shortcut);
char16_t Mnemonic(const std::u16string& s);  // upper-cased, 0 when none
std::vector<Cell> LayoutBar(HWND owner, Menu* m, int width, int* height);
struct PopupLayout {
    std::vector<Cell> cells;
    std::vector<int> barColumns;  // x of the etched lines between MF_MENUBARBREAK columns
    int width = 0;
    int height = 0;
};
PopupLayout LayoutPopup(HWND owner, Menu* m, int maxHeight);
void DrawBar(HWND owner, Menu* m, HDC dc, const RECT& bar, int selected, bool open);
void DrawPopupItems(HWND owner, Menu* m, HDC dc, const PopupLayout& layout, int selected);
constexpr int kPopupBorder = 3;

// Tracking
// A press on the bar at a screen point.
void TrackBar(HWND hwnd, HMENU menu, POINT screenPoint);
// SC_KEYMENU (the character typed with Alt, 0 for F10 or a lone Alt, a blank for the system menu)
// and SC_MOUSEMENU.
void KeyMenu(HWND hwnd, WPARAM cmd, LPARAM lp);
int TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner);
void OnMenuDestroyed(HMENU menu);
// The title selected in a window's bar while it is tracked (false when it is not).
bool TrackedBarState(HWND hwnd, int* selected, bool* open);

// MDI extras
void MdiRefreshWindowMenu(HWND client, HMENU windowMenu);
void MdiMaximisedChanged(HWND frame, HWND child, BOOL maximised);

}  // namespace qnmenu
