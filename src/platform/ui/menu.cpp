// Menu objects: the handle table, items by position and by command, the system menu, and the
// installation of the menu layer's hooks into the window system.
#include <algorithm>
#include <unordered_map>

#include "platform/os/utf16_text.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu_internal.h"

namespace qnmenu {

namespace {
// Keeps menus as objects behind numeric handles and implements the menu calls on them. A handle is
// resolved by M, an item by Address, either by position or by a search through the submenus with
// FindById; the calls then read or change the Item found. Items are held by value in their menu,
// so a pointer to one is good only until that menu's items are inserted or removed. Making the
// first menu or asking for a system menu installs the hooks for the menu bar and for document
// windows. Entries added for document windows carry an Extra mark, by which they are found and
// taken out again.
struct Table {
    std::unordered_map<uintptr_t, std::unique_ptr<Menu>> menus;
    uintptr_t next = 0x30010;
    std::vector<HMENU> systemMenus;  // made for windows; a window's record says which is its own
};
// A local static is built at first use, so the table is ready even for a menu made while other
// static objects are being initialised.
Table& T() {
    static Table t;
    return t;
}

HMENU Make(bool popup) {
    EnsureInstalled();
    auto m = std::make_unique<Menu>();
    HMENU h = reinterpret_cast<HMENU>(T().next);
    // The counter only grows, so the handle of a destroyed menu is not given to a later one and a
    // stale handle resolves to null.
    T().next += 4;
    m->handle = h;
    m->popup = popup;
    T().menus[reinterpret_cast<uintptr_t>(h)] = std::move(m);
    return h;
}

std::u16string TextOf(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// Fills an item from the flags of AppendMenu/InsertMenu/ModifyMenu.
bool FillItem(Item* it, UINT flags, uintptr_t idOrPopup, const WCHAR* text) {
    // Keeps the bits that describe the item; flags that tell how to read the arguments, such as
    // MF_POPUP and MF_BYPOSITION, are not stored.
    it->type = flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
    it->state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    it->sub = nullptr;
    it->id = 0;
    it->text.clear();
    it->data = 0;
    if (flags & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(idOrPopup);
        // Fails on a handle that names no menu. The item is partly overwritten by then, which is
        // why callers fill a fresh one and copy it in on success.
        if (!M(sub)) return false;
        it->sub = sub;
        // A menu made by CreateMenu becomes a popup once it hangs under an item.
        M(sub)->popup = true;
    } else {
        it->id = static_cast<UINT>(idOrPopup & 0xFFFFFFFFu);
    }
    // For an owner-drawn item the text argument is a value of the application, kept as it is and
    // not read as a string.
    if (flags & MF_OWNERDRAW) it->data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & (MF_SEPARATOR | MF_BITMAP))) it->text = TextOf(text);
    return true;
}

// Whether `inner` is `outer` or lies inside it (a menu may not hold itself).
bool Contains(Menu* outer, HMENU inner, int depth = 0) {
    // The depth limit bounds the recursion, as in the other walks through submenus here.
    if (!outer || depth > 64) return false;
    if (outer->handle == inner) return true;
    for (Item& it : outer->items)
        if (it.sub && Contains(M(it.sub), inner, depth + 1)) return true;
    return false;
}

// Destroys a menu and the submenus under it. A submenu that is already gone is skipped, because
// its handle no longer resolves.
void DestroyTree(HMENU h, int depth) {
    Menu* m = M(h);
    if (!m || depth > 64) return;
    std::vector<HMENU> subs;
    // The handles are copied out first, since erasing the menu frees its items. The window menu of
    // a maximised child is left out: it belongs to that child's window and is only shown in the
    // bar.
    for (Item& it : m->items)
        if (it.sub && it.extra != Extra::ChildSysMenu) subs.push_back(it.sub);
    // Told before the erase, while the handle still resolves.
    OnMenuDestroyed(h);
    T().menus.erase(reinterpret_cast<uintptr_t>(h));
    for (HMENU s : subs) DestroyTree(s, depth + 1);
}

MenuBarHooks gBarHooks{};
MdiMenuHooks gMdiHooks{};
bool gInstalled = false;

int BarHeight(HWND hwnd, HMENU menu, int width) {
    Menu* m = M(menu);
    if (!m) return 0;
    int h = 0;
    LayoutBar(hwnd, m, width, &h);
    return h;
}
void BarDraw(HWND hwnd, HMENU menu, HDC dc, const RECT* bar) {
    Menu* m = M(menu);
    // -1 stands for no selected item, in case no bar is being tracked for this window.
    int selected = -1;
    bool open = false;
    TrackedBarState(hwnd, &selected, &open);
    if (m && bar) DrawBar(hwnd, m, dc, *bar, selected, open);
}
void BarTrack(HWND hwnd, HMENU menu, POINT p) { TrackBar(hwnd, menu, p); }

}  // namespace

// Gives null for a null, unknown or destroyed handle. The pointer survives the making of other
// menus, because the table owns each one through a unique_ptr.
Menu* M(HMENU menu) {
    auto it = T().menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == T().menus.end() ? nullptr : it->second.get();
}

// Searches depth first in item order and returns the index of the first match or -1. The holder is
// set on a match alone and names the menu the index belongs to, which may be a submenu. Separators
// and items that open a submenu do not match by id.
int FindById(Menu* m, UINT id, Menu** holder, int depth) {
    if (!m || depth > 64) return -1;
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        if (!it.sub && !(it.type & MF_SEPARATOR) && it.id == id) {
            if (holder) *holder = m;
            return static_cast<int>(i);
        }
        if (it.sub) {
            int r = FindById(M(it.sub), id, holder, depth + 1);
            if (r >= 0) return r;
        }
    }
    return -1;
}

// Finds an item either by its position in this menu or by its command id anywhere below it.
// Callers that insert or erase need the holder, since a command may lie in a submenu. The pointer
// returned goes stale when the holder's items change.
Item* Address(HMENU menu, UINT item, UINT flags, Menu** holder, int* position) {
    Menu* m = M(menu);
    if (!m) return nullptr;
    Menu* h = m;
    int pos;
    if (flags & MF_BYPOSITION) {
        pos = static_cast<int>(item);
        // A position too large for int turns negative in the cast and is refused here.
        if (pos < 0 || pos >= static_cast<int>(m->items.size())) return nullptr;
    } else {
        pos = FindById(m, item, &h);
        if (pos < 0) return nullptr;
    }
    if (holder) *holder = h;
    if (position) *position = pos;
    return &h->items[static_cast<size_t>(pos)];
}

bool Disabled(const Item& it) { return (it.state & (MF_GRAYED | MF_DISABLED)) != 0; }

void EnsureInstalled() {
    if (gInstalled) return;
    // Set before the hooks are handed over, so a call that comes back here returns at once.
    gInstalled = true;
    gBarHooks = MenuBarHooks{&BarHeight, &BarDraw, &BarTrack, &KeyMenu};
    SetMenuBarHooks(&gBarHooks);
    gMdiHooks = MdiMenuHooks{&MdiRefreshWindowMenu, &MdiMaximisedChanged};
    SetMdiMenuHooks(&gMdiHooks);
}

// ---------------------------------------------------------------------------------------------
// The MDI extras: the maximised child's window menu and buttons, and the "Window" menu's list.

namespace {
// The frame's own menus count without the extras: the list goes to the second-to-last of them.
HMENU DefaultWindowMenu(Menu* bar) {
    std::vector<HMENU> own;
    for (Item& it : bar->items)
        if (it.sub && it.extra == Extra::None) own.push_back(it.sub);
    // In a bar with File, Edit, Window and Help this picks Window. With fewer than two menus there
    // is no such place, and the result is null.
    return own.size() >= 2 ? own[own.size() - 2] : nullptr;
}

// Removes the items of one kind but destroys no submenu they point to, so a child's window menu
// stays alive with its window.
void DropExtras(Menu* m, Extra kind) {
    m->items.erase(std::remove_if(m->items.begin(), m->items.end(), [&](const Item& it) { return it.extra == kind; }),
                   m->items.end());
}

void RedrawFrameOf(HWND anyInside) {
    qnui::Window* w = qnui::W(anyInside);
    qnui::Window* top = w ? qnui::TopLevelOf(w) : nullptr;
    if (top) DrawMenuBar(top->handle);
}
}  // namespace

// Rebuilds the list of children at the end of the window menu: the old entries are taken out, then
// a separator and one item per child are added. This runs after each change of the children, so it
// must leave the menu's own items alone.
void MdiRefreshWindowMenu(HWND client, HMENU windowMenu) {
    qnui::Window* cw = qnui::W(client);
    if (!cw) return;
    qnui::Window* top = qnui::TopLevelOf(cw);
    Menu* bar = top ? M(top->menu) : nullptr;
    // If the client named no valid window menu, the list goes to the default place in the frame's
    // bar.
    if (!M(windowMenu) && bar) windowMenu = DefaultWindowMenu(bar);
    Menu* m = M(windowMenu);
    // the list is taken out of every menu of the bar first: the window menu may have changed
    if (bar)
        for (Item& it : bar->items)
            if (Menu* sub = M(it.sub)) DropExtras(sub, Extra::WindowList);
    if (!m) return;
    // Needed as well as the loop above, since the window menu need not be a direct submenu of the
    // bar.
    DropExtras(m, Extra::WindowList);
    MdiWindowListEntry entries[100];
    // The function returns the full count even beyond the array's size, so it is cut to the 100
    // entries that were filled.
    int n = std::min(GetMdiWindowList(client, entries, 100), 100);
    // The separator divides the list from the items above it and is left out when there are none.
    // It carries the same mark as the entries, so it goes with them at the next refresh.
    if (n > 0 && !m->items.empty()) {
        Item sep;
        sep.type = MF_SEPARATOR;
        sep.extra = Extra::WindowList;
        m->items.push_back(sep);
    }
    for (int i = 0; i < n; ++i) {
        Item it;
        it.id = entries[i].commandId;
        it.state = entries[i].active ? MF_CHECKED : 0;
        it.extra = Extra::WindowList;
        std::u16string title;
        if (qnui::Window* k = qnui::W(entries[i].child)) title = k->text;
        // The first nine children get a digit as access key, the others none. A first child titled
        // "R&D" becomes "&1 R&&D".
        std::u16string label = i < 9 ? u"&" + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u" " : u"";
        // "&" in a window title is a plain character in the list
        for (char16_t c : title) {
            if (c == u'&') label += u"&&";
            else label += c;
        }
        it.text = label;
        m->items.push_back(it);
    }
}

void MdiMaximisedChanged(HWND frame, HWND child, BOOL maximised) {
    qnui::Window* f = qnui::W(frame);
    Menu* bar = f ? M(f->menu) : nullptr;
    if (!bar) return;
    // All four kinds go out first, so repeated calls do not pile up and a call with maximised
    // FALSE just clears them.
    for (Extra e : {Extra::ChildSysMenu, Extra::MinButton, Extra::RestoreButton, Extra::CloseButton}) DropExtras(bar, e);
    if (maximised && qnui::W(child)) {
        Item sys;
        sys.sub = GetSystemMenu(child, FALSE);
        sys.extra = Extra::ChildSysMenu;
        sys.type = MF_BITMAP;
        sys.child = child;
        // The child's window menu goes to position 0, which shifts the frame's own menus by one
        // while it is there.
        if (sys.sub) bar->items.insert(bar->items.begin(), sys);
        const struct {
            Extra e;
            UINT id;
        } buttons[] = {{Extra::MinButton, static_cast<UINT>(SC_MINIMIZE)},
                       {Extra::RestoreButton, static_cast<UINT>(SC_RESTORE)},
                       {Extra::CloseButton, static_cast<UINT>(SC_CLOSE)}};
        for (const auto& b : buttons) {
            Item it;
            it.type = MF_BITMAP | MF_RIGHTJUSTIFY;
            // The buttons carry system command values as ids; DefFrameProcW passes commands from
            // 0xF000 upwards to the active child.
            it.id = b.id;
            it.extra = b.e;
            it.child = child;
            bar->items.push_back(it);
        }
    }
    RedrawFrameOf(frame);
}

}  // namespace qnmenu

using namespace qnmenu;

void InstallMenuLayer() { EnsureInstalled(); }

HMENU CreateMenu() { return Make(false); }
HMENU CreatePopupMenu() { return Make(true); }

// Destroys the menu with its submenus; FALSE means the handle named none.
BOOL DestroyMenu(HMENU menu) {
    Menu* m = M(menu);
    if (!m) return FALSE;
    if (m->system)
        if (qnui::Window* w = qnui::W(m->systemOwner); w && w->systemMenu == menu) w->systemMenu = nullptr;
    DestroyTree(menu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return M(menu) ? TRUE : FALSE; }

// Inserts before the item addressed, by position or by command id. A position past the end, or an
// id that is not found, appends to the menu itself.
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const WCHAR* text) {
    Menu* m = M(menu);
    if (!m) return FALSE;
    Item it;
    if (!FillItem(&it, flags, idOrPopup, text)) return FALSE;
    // A menu placed inside itself would make the walks through submenus go round in a circle.
    if (it.sub && Contains(M(it.sub), menu)) return FALSE;
    Menu* holder = m;
    size_t pos = m->items.size();
    if (flags & MF_BYPOSITION) {
        if (position < m->items.size()) pos = position;
    } else if (position != 0xFFFFFFFFu) {
        // On a match the holder becomes the menu with that item, so the insertion may happen in a
        // submenu and not in the menu passed in.
        int p = FindById(m, position, &holder);
        if (p < 0) {
            holder = m;
        } else {
            pos = static_cast<size_t>(p);
        }
    }
    holder->items.insert(holder->items.begin() + static_cast<long>(pos), it);
    return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, uintptr_t idOrPopup, const WCHAR* text) {
    // Forces addressing by position with the largest value, which lies past the end and therefore
    // means append.
    return InsertMenuW(menu, 0xFFFFFFFFu, (flags & ~MF_BYPOSITION) | MF_BYPOSITION, idOrPopup, text);
}

BOOL AppendMenuUtf8(HMENU menu, UINT flags, uintptr_t idOrPopup, const char* text) {
    // For owner-drawn items the pointer is application data and must pass through unconverted.
    if (flags & MF_OWNERDRAW) return AppendMenuW(menu, flags, idOrPopup, reinterpret_cast<const WCHAR*>(text));
    std::u16string t = qnos::Utf8ToUtf16(text ? text : "");
    return AppendMenuW(menu, flags, idOrPopup, text ? t.c_str() : nullptr);
}

// Replaces an item as a whole. The new content is built aside, so a bad submenu handle or a circle
// leaves the old item in place.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const WCHAR* text) {
    Menu* holder = nullptr;
    Item* it = Address(menu, position, flags, &holder, nullptr);
    if (!it) return FALSE;
    Item fresh;
    if (!FillItem(&fresh, flags, idOrPopup, text)) return FALSE;
    if (fresh.sub && Contains(M(fresh.sub), holder->handle)) return FALSE;
    HMENU oldSub = it->sub;
    // The mark and the child are carried over; without them DropExtras would no longer recognise a
    // changed entry of the window list.
    fresh.extra = it->extra;
    fresh.child = it->child;
    *it = fresh;
    // a submenu that is replaced goes, as the system does
    if (oldSub && oldSub != fresh.sub) DestroyMenu(oldSub);
    return TRUE;
}

static BOOL Take(HMENU menu, UINT position, UINT flags, bool destroy) {
    Menu* holder = nullptr;
    int pos = -1;
    Item* it = Address(menu, position, flags, &holder, &pos);
    if (!it) return FALSE;
    // Copied before the erase, which destroys the item.
    HMENU sub = it->sub;
    holder->items.erase(holder->items.begin() + pos);
    // This is the difference between the two callers: DeleteMenu destroys the submenu, while
    // RemoveMenu leaves it alive for further use.
    if (destroy && sub) DestroyMenu(sub);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Take(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Take(menu, position, flags, false); }

int GetMenuItemCount(HMENU menu) {
    Menu* m = M(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = M(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return 0xFFFFFFFFu;
    const Item& it = m->items[static_cast<size_t>(position)];
    // An item with a submenu has no command id and gives the same value as a bad position.
    return it.sub ? 0xFFFFFFFFu : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = M(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
    return m->items[static_cast<size_t>(position)].sub;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Item* it = Address(menu, item, flags, nullptr, nullptr);
    if (!it) return 0xFFFFFFFFu;
    UINT r = it->type | it->state;
    if (it->sub) {
        Menu* s = M(it->sub);
        // For a submenu the item count goes into the bits from 8 upwards: a greyed item whose
        // submenu has five entries gives 0x0511.
        r = (r & 0xFF) | MF_POPUP | (static_cast<UINT>(s ? s->items.size() : 0) << 8);
    }
    return r;
}

int GetMenuStringW(HMENU menu, UINT item, WCHAR* out, int max, UINT flags) {
    Item* it = Address(menu, item, flags, nullptr, nullptr);
    if (!it) {
        if (out && max > 0) out[0] = 0;
        return 0;
    }
    int n = static_cast<int>(it->text.size());
    // Without a buffer the full length is returned, so a caller can ask for the size first.
    if (!out || max <= 0) return n;
    // One place is kept for the terminating zero: "Close" with max 4 is copied as "Clo" and 3 is
    // returned.
    n = std::min(n, max - 1);
    std::copy(it->text.begin(), it->text.begin() + n, out);
    out[n] = 0;
    return n;
}

std::string GetMenuStringUtf8(HMENU menu, UINT item, UINT flags) {
    Item* it = Address(menu, item, flags, nullptr, nullptr);
    return it ? qnos::Utf16ToUtf8(it->text) : std::string();
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
    if (!info) return FALSE;
    Item* it = Address(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, nullptr, nullptr);
    if (!it) return FALSE;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->type;
    if (info->fMask & MIIM_STATE) info->fState = it->state;
    if (info->fMask & MIIM_ID) info->wID = it->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->sub;
    if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        UINT n = static_cast<UINT>(it->text.size());
        // With a buffer, cch goes in as its size and comes back as the number of characters
        // copied, without the zero. With no buffer or size 0 it comes back as the full length.
        if (info->dwTypeData && info->cch > 0) {
            UINT k = std::min(n, info->cch - 1);
            std::copy(it->text.begin(), it->text.begin() + k, info->dwTypeData);
            info->dwTypeData[k] = 0;
            info->cch = k;
        } else {
            info->cch = n;
        }
    }
    return TRUE;
}

// Changes the fields named in fMask and leaves the others as they are. Unlike ModifyMenuW, it does
// not destroy a submenu that is replaced.
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
    if (!info) return FALSE;
    Menu* holder = nullptr;
    Item* it = Address(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &holder, nullptr);
    if (!it) return FALSE;
    // Tested before any field is written, so a refused call leaves the item unchanged.
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && Contains(M(info->hSubMenu), holder->handle)) return FALSE;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        it->type = info->fType & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
    if (info->fMask & MIIM_STATE) it->state = info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (info->fMask & MIIM_ID) it->id = info->wID;
    if (info->fMask & MIIM_SUBMENU) {
        // A null or dead handle takes the submenu away from the item.
        it->sub = M(info->hSubMenu) ? info->hSubMenu : nullptr;
        if (it->sub) M(it->sub)->popup = true;
    }
    if (info->fMask & MIIM_DATA) it->data = info->dwItemData;
    // With MIIM_TYPE, dwTypeData is a string only for plain text items, so the type decides
    // whether it may be read. The type was updated above, so it is the new one that counts here.
    if ((info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && !(it->type & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))))
        it->text = TextOf(info->dwTypeData);
    return TRUE;
}

// Works in two steps: InsertMenuW makes a bare item with its id or submenu, then SetMenuItemInfoW
// fills in the rest at the place found.
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
    if (!info) return FALSE;
    UINT flags = byPosition ? MF_BYPOSITION : MF_BYCOMMAND;
    UINT type = (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) ? info->fType : 0;
    bool popup = (info->fMask & MIIM_SUBMENU) && info->hSubMenu;
    uintptr_t idOrPopup = popup ? reinterpret_cast<uintptr_t>(info->hSubMenu) : ((info->fMask & MIIM_ID) ? info->wID : 0);
    if (!InsertMenuW(menu, item, flags | (popup ? MF_POPUP : 0) | (type & MF_SEPARATOR), idOrPopup, nullptr)) return FALSE;
    // the new item sits at the place addressed; find it again to fill the rest
    Menu* m = M(menu);
    Menu* holder = m;
    int pos;
    if (byPosition) pos = std::min<int>(static_cast<int>(item), static_cast<int>(m->items.size()) - 1);
    else {
        pos = FindById(m, item, &holder);
        pos = pos < 0 ? static_cast<int>(m->items.size()) - 1 : pos - 1;
        if (holder != m && pos < 0) pos = 0;
    }
    if (pos < 0) return TRUE;
    MENUITEMINFOW rest = *info;
    // The submenu was attached by the insertion already.
    rest.fMask &= ~static_cast<UINT>(MIIM_SUBMENU);
    return SetMenuItemInfoW(holder->handle, static_cast<UINT>(pos), TRUE, &rest);
}

// Returns the earlier grey and disabled bits, or 0xFFFFFFFF if there is no such item. MF_ENABLED
// is zero, so passing it clears both bits.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    Item* it = Address(menu, item, enable & MF_BYPOSITION, nullptr, nullptr);
    if (!it) return 0xFFFFFFFFu;
    UINT before = it->state & (MF_GRAYED | MF_DISABLED);
    it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return before;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    Item* it = Address(menu, item, check & MF_BYPOSITION, nullptr, nullptr);
    if (!it) return 0xFFFFFFFFu;
    DWORD before = it->state & MF_CHECKED;
    // Only the check bit is replaced; the grey, disabled and default bits stay.
    it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
    return before;
}

// Returns the window's system menu and builds it on first demand. With revert it destroys the menu
// and returns null, so the next call starts from the standard items again.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    EnsureInstalled();
    qnui::Window* w = qnui::W(hwnd);
    if (!w) return nullptr;
    // the menus of windows that are gone go too (a handle may name a new window later)
    auto& made = T().systemMenus;
    for (auto it = made.begin(); it != made.end();) {
        Menu* m = M(*it);
        qnui::Window* owner = m ? qnui::W(m->systemOwner) : nullptr;
        // A menu stays only while its owner exists and still names it as its own. This also
        // catches a handle reused by a new window, whose record does not point to the old menu.
        if (!m || !owner || owner->systemMenu != *it) {
            if (m) DestroyTree(*it, 0);
            it = made.erase(it);
        } else {
            ++it;
        }
    }
    if (revert) {
        if (w->systemMenu) DestroyMenu(w->systemMenu);
        w->systemMenu = nullptr;
        return nullptr;
    }
    if (w->systemMenu && M(w->systemMenu)) return w->systemMenu;
    HMENU h = Make(true);
    Menu* m = M(h);
    m->system = true;
    m->systemOwner = hwnd;
    AppendMenuW(h, MF_STRING, SC_RESTORE, u"&Restore");
    AppendMenuW(h, MF_STRING, SC_MOVE, u"&Move");
    AppendMenuW(h, MF_STRING, SC_SIZE, u"&Size");
    AppendMenuW(h, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
    AppendMenuW(h, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
    AppendMenuW(h, MF_SEPARATOR, 0, nullptr);
    // The tab separates the label from the shortcut text, as is usual in Windows menus.
    AppendMenuW(h, MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
    // Recorded in two places, in the window for lookup and in the table for the sweep above; the
    // sweep discards a menu for which the two disagree.
    w->systemMenu = h;
    made.push_back(h);
    return h;
}
