// The framework's menu object over a window-system menu: operations by command number, the
// depth-first search, the application menus' range, changing items and attaching to windows.
#include "windows/menu_state.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "runtime/encoding/wide_text.h"
#include "runtime/resource_hooks.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/menu_builder.h"
#include "windows/window_utils.h"

// Changes, queries and frees a native menu by command number instead of by position. Most
// operations run the depth-first Search for the menu and position that hold a command, then call
// the window system with that pair. No positions are cached, so inserting or deleting items cannot
// leave a stale index behind. The enabled and checked states live in the native menu itself:
// DisableAllItems clears them, and command handlers then switch their own items back on. Each
// object destroys its menu at the end of its life, while the colour table below is one array that
// all objects refer to.
uint32_t gMenuColourTable[9] = {};

int ItemsPerColumn() {
    static int perColumn = 0;
    // Both inner results are raised to at least 1: a zero line height would divide by zero, and a
    // zero result would be the modulus in InsertNear. A 1080 pixel screen with 20 pixel lines
    // gives 54. The value is kept for the whole run, so a later change of resolution has no
    // effect.
    if (!perColumn) perColumn = std::max(1, GetSystemMetrics(SM_CYSCREEN) / std::max(1, GetSystemMetrics(SM_CYMENU)));
    return perColumn;
}

std::u16string MenuTextToWide(ConstStringPtr text) {
    if (!text) return {};
    // The first byte is the length, so the text needs no terminator and may hold up to 255 bytes.
    return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text + 1), text[0]));
}

void WideToMenuText(const std::u16string& wide, StringPtr out, int capacity) {
    if (!out) return;
    char utf8[256];
    WideToUtf8(reinterpret_cast<const uint16_t*>(wide.c_str()), utf8, sizeof utf8);
    size_t length = std::strlen(utf8);
    // The capacity counts text bytes only. The buffer needs one more for the length byte, and a
    // negative capacity gives an empty text.
    size_t max = static_cast<size_t>(std::clamp(capacity, 0, 255));
    if (length > max) {
        // utf8[length] is the first byte cut off; while it is a continuation byte, the cut lies
        // inside a character and moves back. With room for 4 bytes, "abcé" (5 bytes) would be cut
        // before the second byte of é, so the length drops to 3 and "abc" remains.
        length = max;
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;  // whole characters
    }
    out[0] = static_cast<unsigned char>(length);
    std::copy(utf8, utf8 + length, out + 1);
}

namespace {
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;

// Asks for the length first, then reads into a buffer with one extra unit for the terminator,
// which the last resize drops. A failed or empty query gives an empty string.
std::u16string ItemText(HMENU menu, int position) {
    int n = GetMenuStringW(menu, static_cast<UINT>(position), nullptr, 0, MF_BYPOSITION);
    std::u16string text(static_cast<size_t>(std::max(n, 0)) + 1, u'\0');
    GetMenuStringW(menu, static_cast<UINT>(position), text.data(), n + 1, MF_BYPOSITION);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

// Depth-first search in display order, so the first of several items with the same command wins.
// An entry that opens a submenu is searched but never matches itself. The output pointers are
// written only on a match: for item 4 of the submenu at bar position 2, the result is 4, the
// holder is that submenu, the parent is the bar and the parent position is 2. An item directly in
// the starting menu reports a null parent and -1.
int16_t Search(HMENU menu, uint16_t command, HMENU* holder, HMENU* parent, int* parentPosition, HMENU up, int upPosition,
               int depth) {
    int count = GetMenuItemCount(menu);
    // Stops the recursion below 32 nested levels; a deeper command counts as absent.
    if (count <= 0 || depth > 32) return -1;
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub) {
            int16_t r = Search(sub, command, holder, parent, parentPosition, menu, i, depth + 1);
            if (r >= 0) return r;
            continue;
        }
        // Separators are passed over before the identifiers are compared, so a search for command
        // 0 cannot stop at one.
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) continue;
        if ((GetMenuItemID(menu, i) & 0xFFFF) == command) {
            if (holder) *holder = menu;
            if (parent) *parent = up;
            if (parentPosition) *parentPosition = upPosition;
            // Capped so that a large position cannot turn negative when narrowed, since negative
            // means absent.
            return static_cast<int16_t>(std::min(i, 0x7FFF));
        }
    }
    return -1;
}

// Calls f (holder, position) on the command's item; false when the command is absent.
template <typename F>
bool AtItem(HMENU menu, int32_t command, F f) {
    HMENU holder = nullptr;
    int16_t pos = CMenuBar::FindMenuItem(menu, command, &holder);
    if (pos < 0) return false;
    f(holder, static_cast<UINT>(pos));
    return true;
}

bool ChildMaximised() {
    if (!gMdiClient) return false;
    BOOL maximised = FALSE;
    // The message returns the active child window, which is ignored here; the maximised flag comes
    // back through the last argument.
    SendMessageW(gMdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised));
    return maximised != FALSE;
}

// Grays and unchecks the leaf items only. Entries that open a submenu keep their state, so the
// user can still open them and see the grayed commands.
void DisableWalk(HMENU menu, int depth) {
    int count = GetMenuItemCount(menu);
    if (depth > 32) return;
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            DisableWalk(sub, depth + 1);
            continue;
        }
        EnableMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
        CheckMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_UNCHECKED);
    }
}
}  // namespace

CMenuBar::CMenuBar() : colourTable(gMenuColourTable) {}

// Takes over the given menu: the destructor destroys it. The handle is stored before the build
// begins.
CMenuBar::CMenuBar(HMENU menu) : colourTable(gMenuColourTable) {
    menu_ = menu;
    BeginMenuBuild(1);
}

CMenuBar::~CMenuBar() {
    if (menu_) DestroyMenuTree(menu_);
    menu_ = nullptr;
}

int16_t CMenuBar::FindMenuItem(HMENU menu, int32_t command, HMENU* holder) {
    if (holder) *holder = nullptr;
    if (!menu) return -1;
    return Search(menu, static_cast<uint16_t>(command & 0xFFFF), holder, nullptr, nullptr, nullptr, -1, 0);
}

int16_t CMenuBar::FindMenuItemWithParent(HMENU menu, int32_t command, HMENU* holder, HMENU* parent, int* parentPosition) {
    if (holder) *holder = nullptr;
    if (parent) *parent = nullptr;
    if (parentPosition) *parentPosition = -1;
    if (!menu) return -1;
    return Search(menu, static_cast<uint16_t>(command & 0xFFFF), holder, parent, parentPosition, nullptr, -1, 0);
}

// Both ends are inclusive and the last entry of the bar is left out. A bar of nine entries gives 0
// to 7. A maximised MDI child adds its window menu in front and three buttons behind, which makes
// thirteen entries and gives 1 to 8, the same eight menus. On a short bar the last index falls
// below the first and loops over the range do nothing.
void CMenuBar::GetAppMenuRange(int* first, int* last) const {
    int count = std::max(GetMenuItemCount(menu_), 0);
    if (ChildMaximised()) {
        *first = 1;
        *last = count - 5;
    } else {
        *first = 0;
        *last = count - 2;
    }
}

void CMenuBar::DestroyMenuTree(HMENU menu) {
    int count = std::max(GetMenuItemCount(menu), 0);
    int first = 0, last = count - 1;
    // a maximised child's window menu and buttons belong to the child, not to this menu
    if (ChildMaximised()) {
        first = 1;
        last = count - 5;
    }
    // Runs backwards because each removal shifts the later positions down.
    for (int i = last; i >= first; --i)
        if (HMENU sub = GetSubMenu(menu, i)) {
            // RemoveMenu detaches the submenu without destroying it. It has to come before the
            // recursive call, or this menu would still refer to a handle that no longer exists.
            RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
            DestroyMenuTree(sub);
        }
    DestroyMenu(menu);
}

bool CMenuBar::EnableItem(int32_t command) {
    return AtItem(menu_, command, [](HMENU h, UINT p) { EnableMenuItem(h, p, MF_BYPOSITION | MF_ENABLED); });
}

bool CMenuBar::DisableItem(int32_t command) {
    return AtItem(menu_, command, [](HMENU h, UINT p) { EnableMenuItem(h, p, MF_BYPOSITION | MF_GRAYED); });
}

bool CMenuBar::IsItemEnabled(int32_t command) const {
    HMENU holder;
    int16_t pos = FindMenuItem(menu_, command, &holder);
    if (pos < 0) return true;
    return !(GetMenuState(holder, static_cast<UINT>(pos), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
}

bool CMenuBar::IsItemChecked(int32_t command) const {
    bool checked = false;
    // An absent command leaves the flag false, whereas IsItemEnabled answers true for one; HasItem
    // tells the cases apart.
    AtItem(menu_, command, [&](HMENU h, UINT p) { checked = (GetMenuState(h, p, MF_BYPOSITION) & MF_CHECKED) != 0; });
    return checked;
}

void CMenuBar::EnableItemRange(int32_t command, int range) {
    HMENU holder;
    int16_t pos = FindMenuItem(menu_, command, &holder);
    if (pos < 0 || range < 0 || range > 2) return;
    int count = GetMenuItemCount(holder);
    // With the command at position 3 of 8 items, range 0 enables 3 to 7, range 1 enables 0 to 3
    // and range 2 enables 0 to 7. Only entries of the holding menu change, not the contents of
    // submenus nested in it.
    int from = range == 0 ? pos : 0, to = range == 1 ? pos : count - 1;
    for (int i = from; i <= to; ++i) EnableMenuItem(holder, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
}

bool CMenuBar::CheckItem(int32_t command) {
    return AtItem(menu_, command, [](HMENU h, UINT p) { CheckMenuItem(h, p, MF_BYPOSITION | MF_CHECKED); });
}

bool CMenuBar::UncheckItem(int32_t command) {
    return AtItem(menu_, command, [](HMENU h, UINT p) { CheckMenuItem(h, p, MF_BYPOSITION | MF_UNCHECKED); });
}

int CMenuBar::SetItemText(int32_t command, ConstStringPtr text) {
    HMENU holder;
    int16_t pos = FindMenuItem(menu_, command, &holder);
    if (pos < 0) return pos;
    Str255 full;
    PStrCopyMax(full, text ? text : reinterpret_cast<ConstStringPtr>("\0"), 255);
    AppendAcceleratorText(command, full, 255);
    // ModifyMenuW replaces the state along with the text, so the gray and check bits are read
    // first and passed back in.
    UINT state = GetMenuState(holder, static_cast<UINT>(pos), MF_BYPOSITION) & kStateBits;
    std::u16string wide = MenuTextToWide(full);
    return ModifyMenuW(holder, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING | state, GetMenuItemID(holder, pos),
                       wide.c_str());
}

void CMenuBar::GetItemText(int32_t command, StringPtr out, int capacity) const {
    if (!out) return;
    // Cleared before the search so that an absent command reads as an empty text. The buffer must
    // hold the capacity plus the length byte.
    out[0] = 0;
    HMENU holder;
    int16_t pos = FindMenuItem(menu_, command, &holder);
    if (pos < 0) return;
    WideToMenuText(ItemText(holder, pos), out, std::min(capacity, 255));
}

bool CMenuBar::GetItemText(int32_t command, std::string* text) const {
    if (!HasItem(command)) return false;
    Str255 s;
    GetItemText(command, s, 255);
    if (text) *text = PStrToString(s);
    return true;
}

bool CMenuBar::HasItem(int32_t command) const { return FindMenuItem(menu_, command, nullptr) >= 0; }

// Only submenus inside the application range are walked; a command placed directly in the bar
// keeps its state. Handlers have to enable their items after this call, as RunContextMenu does by
// calling UpdateMenus next.
void CMenuBar::DisableAllItems() {
    if (!menu_) return;
    int first, last;
    GetAppMenuRange(&first, &last);
    for (int i = first; i <= last; ++i)
        if (HMENU sub = GetSubMenu(menu_, i)) DisableWalk(sub, 0);
}

int16_t CMenuBar::InsertNear(ConstStringPtr text, int32_t newCommand, int32_t reference, bool after) {
    HMENU holder;
    int16_t pos = FindMenuItem(menu_, reference, &holder);
    if (pos < 0) return pos;
    std::u16string wide = MenuTextToWide(text);
    // The same command number means the reference item itself is rewritten. No state bits are
    // passed, so it comes out enabled and unchecked, unlike in ReplaceItem.
    if ((newCommand & 0xFFFF) == (reference & 0xFFFF)) {
        ModifyMenuW(holder, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING, static_cast<uintptr_t>(newCommand & 0xFFFF),
                    wide.c_str());
        return pos;
    }
    UINT flags = MF_BYPOSITION | MF_STRING;
    // a full column: the new item starts the next one
    if (GetMenuItemCount(holder) % ItemsPerColumn() == 0) flags |= MF_MENUBREAK;
    InsertMenuW(holder, static_cast<UINT>(pos + (after ? 1 : 0)), flags, static_cast<uintptr_t>(newCommand & 0xFFFF),
                wide.c_str());
    // Gives the new item's position. With the reference at 4, inserting before returns 4 and
    // pushes the reference to 5, while inserting after returns 5.
    return static_cast<int16_t>(pos + (after ? 1 : 0));
}

int16_t CMenuBar::InsertItemBefore(ConstStringPtr text, int32_t newCommand, int32_t reference) {
    return InsertNear(text, newCommand, reference, false);
}

int16_t CMenuBar::InsertItemAfter(ConstStringPtr text, int32_t newCommand, int32_t reference) {
    return InsertNear(text, newCommand, reference, true);
}

bool CMenuBar::ReplaceItem(int32_t oldCommand, int32_t newCommand, ConstStringPtr text) {
    HMENU holder;
    int16_t pos = FindMenuItem(menu_, oldCommand, &holder);
    if (pos < 0) return false;
    UINT state = GetMenuState(holder, static_cast<UINT>(pos), MF_BYPOSITION) & kStateBits;
    // A null text keeps the item's present label, shortcut hint included; a given text is used as
    // it is, with no hint added.
    std::u16string wide = text ? MenuTextToWide(text) : ItemText(holder, pos);
    return ModifyMenuW(holder, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING | state,
                       static_cast<uintptr_t>(newCommand & 0xFFFF), wide.c_str()) != 0;
}

// Always passes a real string on, so an empty text blanks the label here instead of keeping the
// old one.
bool CMenuBar::ReplaceItem(int32_t oldCommand, int32_t newCommand, const std::string& text) {
    Str255 s;
    StringToPStr(text, s);
    return ReplaceItem(oldCommand, newCommand, s);
}

bool CMenuBar::ReplaceItemFromList(int32_t oldCommand, int32_t newCommand, int32_t listId, int32_t index) {
    std::string text;
    // The identifier must fit 16 bits, or the cast would select another list: 65537 would become
    // 1. When the string cannot be had, the command is still replaced and the label becomes empty.
    if (listId < -32768 || listId > 32767 || !HookedListString(static_cast<int16_t>(listId), index, &text)) text.clear();
    return ReplaceItem(oldCommand, newCommand, text);
}

int16_t CMenuBar::SetItemTextFromList(int32_t command, int32_t listId, int32_t index) {
    std::string text;
    if (listId < -32768 || listId > 32767 || !HookedListString(static_cast<int16_t>(listId), index, &text)) text.clear();
    Str255 s;
    StringToPStr(text, s);
    // Going through SetItemText adds the shortcut hint, which ReplaceItemFromList does not do.
    return static_cast<int16_t>(SetItemText(command, s));
}

// The menu stores only the item data value and hands it back when the item is measured or drawn,
// so whatever it points to must outlive the item. A new item goes in front of the reference, which
// moves down by one.
int16_t CMenuBar::InsertOwnerDrawnItem(uintptr_t itemData, int32_t newCommand, int32_t reference) {
    HMENU holder;
    int16_t pos = FindMenuItem(menu_, reference, &holder);
    if (pos < 0) return pos;
    auto* data = reinterpret_cast<const WCHAR*>(itemData);
    if ((newCommand & 0xFFFF) == (reference & 0xFFFF)) {
        UINT state = GetMenuState(holder, static_cast<UINT>(pos), MF_BYPOSITION) & kStateBits;
        ModifyMenuW(holder, static_cast<UINT>(pos), MF_BYPOSITION | MF_OWNERDRAW | state,
                    static_cast<uintptr_t>(newCommand & 0xFFFF), data);
    } else {
        InsertMenuW(holder, static_cast<UINT>(pos), MF_BYPOSITION | MF_OWNERDRAW, static_cast<uintptr_t>(newCommand & 0xFFFF),
                    data);
    }
    return pos;
}

int16_t CMenuBar::TruncateSubmenuAfter(int32_t command) {
    HMENU holder;
    int16_t pos = FindMenuItem(menu_, command, &holder);
    if (pos < 0) return pos;
    // The item stays as a placeholder with its command, so a later search still finds the place to
    // refill. With the command at position 3 of 8, items 4 to 7 are deleted and four remain.
    ModifyMenuW(holder, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING, GetMenuItemID(holder, pos), u"-");
    while (GetMenuItemCount(holder) > pos + 1) DeleteMenu(holder, static_cast<UINT>(pos + 1), MF_BYPOSITION);
    return pos;
}

int CMenuBar::InsertMenuFromResource(int32_t) { return insertedPosition_ ? 0 : -1; }

// Position 0 stands for "nothing inserted", so a second call returns -1. The frame's bar is
// redrawn because the window system does not repaint a changed bar by itself.
int CMenuBar::RemoveInsertedMenu() {
    if (!insertedPosition_ || !menu_) return -1;
    DeleteMenu(menu_, static_cast<UINT>(insertedPosition_), MF_BYPOSITION);
    insertedPosition_ = 0;
    if (gFrameWindowHandle) DrawMenuBar(gFrameWindowHandle);
    return 0;
}

void CMenuBar::AddItem(int32_t command, const std::string& text, int submenu) {
    if (submenu < 0 || submenu > 64) return;
    if (!menu_) menu_ = CreateMenu();
    // Fills the gap with popups titled by their position: asking for submenu 2 on an empty bar
    // creates "0", "1" and "2".
    while (GetMenuItemCount(menu_) <= submenu) {
        std::u16string title = Utf8ToUtf16(std::to_string(GetMenuItemCount(menu_)));
        AppendMenuW(menu_, MF_POPUP, reinterpret_cast<uintptr_t>(CreatePopupMenu()), title.c_str());
    }
    std::u16string wide = Utf8ToUtf16(text);
    AppendMenuW(GetSubMenu(menu_, submenu), MF_STRING | MF_GRAYED, static_cast<uintptr_t>(command & 0xFFFF), wide.c_str());
}

int CMenuBar::LoadMenuBar() {
    // there is never a "MenuBar" menu resource here: the bar is built from text
    CMenuBar* saved = gMenuBar;
    // BuildMenuBarFromText takes no argument, so this object stands in as the global bar for the
    // length of the call and the previous one is put back afterwards.
    gMenuBar = this;
    BuildMenuBarFromText();
    gMenuBar = saved;
    return 0;
}

CMenuBar* CMenuBar::AttachToWindow(HWND window) {
    if (!menu_ || !SetMenu(window, menu_)) return nullptr;
    ++attachCount_;
    return this;
}

int CMenuBar::DetachFromWindow(HWND window) {
    // Detaches only when the window really shows this menu, so another object's menu is left alone
    // and the count stays right. The menu itself survives and still belongs to this object.
    if (!menu_ || !IsWindow(window) || ::GetMenu(window) != menu_) return 0;
    SetMenu(window, nullptr);
    if (attachCount_ > 0) --attachCount_;
    return 1;
}
