// Tracking menus: the bar of a window (from a press on it, F10, a lone Alt or Alt and a mnemonic),
// the system menu (Alt+Space) and popups shown with TrackPopupMenu. One modal loop takes the
// pointer and the keyboard; everything else (timers, posted messages, painting, the idle hook)
// goes on as usual.
#include <algorithm>
#include <functional>

#include "platform/ui/automation.h"
#include "platform/ui/menu_internal.h"
#include "platform/ui/testhooks.h"

namespace qnmenu {

namespace {
// Runs a menu from its first notification to the posting of the chosen command. An entry point
// (TrackBar, KeyMenu or TrackPopup) fills a Tracker on its own stack, BeginLoop publishes it
// through gTracker and tells the owner, a first title or popup is selected, and Run pumps messages
// through Take into OnKey, OnChar and OnMouse. Those handlers move the selection, open and close
// popup levels, and end by setting done. Choose merely records a command; Run posts it once the
// popups are gone and gTracker is cleared. Since one global pointer carries the state, a second
// menu cannot start while one is tracked.
constexpr WCHAR kPopupClass[] = u"#32768";

// One open popup. The layout is relative to origin, which holds the window's top-left in screen
// coordinates, so a hit test subtracts origin before it looks at the cells. A selected value of -1
// means that no item is highlighted.
struct Level {
    HMENU menu = nullptr;
    HWND wnd = nullptr;
    PopupLayout layout;
    int selected = -1;
    POINT origin{};
};

// State of one tracking session. It lives on the stack of the entry point, so every path out of
// that function has to leave gTracker cleared.
struct Tracker {
    HWND owner = nullptr;  // gets the notifications and the command
    HWND barWindow = nullptr;
    HMENU bar = nullptr;
    std::vector<Cell> barCells;  // screen coordinates
    int barSel = -1;
    // Element 0 is the outermost popup and the last element the deepest one. An empty list with a
    // bar means that a title can be selected without being open.
    std::vector<Level> levels;
    bool notify = true;
    bool rightButton = false;
    bool done = false;
    // Kept apart from done, because a cancelled menu is done without a choice, and an item whose
    // id is 0 can still be chosen.
    bool chosen = false;
    UINT command = 0;
    HWND sysTarget = nullptr;  // system commands go to this window
    // sawDown records a press seen inside the loop, buttonStart a button already held when
    // tracking began. Either one arms the next release to choose an item.
    bool sawDown = false;
    bool buttonStart = false;
    // Set for TPM_RETURNCMD: the command is handed back to the caller and Run posts nothing.
    bool returnCmd = false;
};

Tracker* gTracker = nullptr;
// Ends the loop from outside the input handlers. EndMenu and OnMenuDestroyed raise it, and the
// loop's end condition reads it next to done.
bool gEndRequested = false;

// The item at an index kept from earlier; null when the menu has changed since and lost it.
Item* At(Menu* m, int index) {
    return m && index >= 0 && index < static_cast<int>(m->items.size()) ? &m->items[static_cast<size_t>(index)] : nullptr;
}

// Right and bottom edges are outside, so neighbouring cells never both claim a point: with cells
// 10..60 and 60..110, x = 60 belongs to the second.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Gives null while a popup window exists but its level is not in the list yet, which is the case
// during CreateWindowExW in OpenLevel. PopupProc then paints nothing.
Level* LevelOf(HWND h) {
    if (!gTracker) return nullptr;
    for (Level& l : gTracker->levels)
        if (l.wnd == h) return &l;
    return nullptr;
}

LRESULT PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Level* l = LevelOf(h);
        if (l && M(l->menu)) DrawPopupItems(gTracker->owner, M(l->menu), dc, l->layout, l->selected);
        EndPaint(h, &ps);
        return 0;
    }
    // Reports the background as handled, so that no separate erase comes before DrawPopupItems.
    case WM_ERASEBKGND: return 1;
    // A click must not activate the popup; activation stays where it was while the menu is open.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_NCHITTEST: return HTCLIENT;
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

// The class lookup makes this cheap to call before each popup: registration happens when the name
// is not known yet.
void EnsureClass() {
    WNDCLASSW probe{};
    if (GetClassInfoW(nullptr, kPopupClass, &probe)) return;
    WNDCLASSW wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = kPopupClass;
    RegisterClassW(&wc);
}

// The send is synchronous, so the owner's handler runs before this returns and may change or
// destroy menus, end the tracking or destroy windows. Callers therefore look menus and items up
// again afterwards instead of trusting what they held.
void Notify(UINT msg, WPARAM wp, LPARAM lp) {
    if (gTracker && gTracker->notify && IsWindow(gTracker->owner)) SendMessageW(gTracker->owner, msg, wp, lp);
}

void RedrawBar() {
    if (!gTracker || !gTracker->barWindow) return;
    if (qnui::Window* w = qnui::W(gTracker->barWindow)) {
        // Paints the frame at once instead of waiting for a later pass, then clears the dirty mark
        // so that the same frame is not painted a second time.
        qnui::NcPaint(w);
        w->ncDirty = false;
    }
}

void Repaint(Level& l) {
    if (!IsWindow(l.wnd)) return;
    InvalidateRect(l.wnd, nullptr, FALSE);
    UpdateWindow(l.wnd);
}

UINT SelectFlags(const Item& it, Menu* m, bool mouse) {
    UINT f = MF_HILITE | (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (it.sub ? MF_POPUP : 0) |
             (it.type & (MF_OWNERDRAW | MF_BITMAP | MF_SEPARATOR)) | (mouse ? MF_MOUSESELECT : 0);
    if (m->system) f |= MF_SYSMENU;
    return f;
}

void SendSelect(Menu* m, int index, bool mouse) {
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
    const Item& it = m->items[static_cast<size_t>(index)];
    // WM_MENUSELECT identifies an item with a submenu by its position and a plain item by its
    // command id. Both are cut to 16 bits.
    WORD first = static_cast<WORD>(it.sub ? static_cast<UINT>(index) : it.id);
    Notify(WM_MENUSELECT, MAKEWPARAM(first, static_cast<WORD>(SelectFlags(it, m, mouse))),
           reinterpret_cast<LPARAM>(m->handle));
}

// The system menu's items follow the window's state each time it opens.
void UpdateSystemMenu(Menu* m) {
    if (!m || !m->system) return;
    qnui::Window* w = qnui::W(m->systemOwner);
    if (!w) return;
    bool max = (w->style & WS_MAXIMIZE) != 0, min = (w->style & WS_MINIMIZE) != 0;
    bool sizable = (w->style & WS_THICKFRAME) != 0;
    // Changes an item only when it sits directly in this menu, so an equal id inside a submenu is
    // left alone, and a missing item is skipped. For a maximised window, Restore becomes available
    // while Move, Size and Maximize are grayed.
    auto set = [&](UINT id, bool on) {
        Menu* holder = nullptr;
        int pos = FindById(m, id, &holder);
        if (pos >= 0 && holder == m) {
            UINT& st = m->items[static_cast<size_t>(pos)].state;
            st = on ? (st & ~(MF_GRAYED | MF_DISABLED)) : (st | MF_GRAYED);
        }
    };
    set(SC_RESTORE, max || min);
    set(SC_MOVE, !max);
    set(SC_SIZE, sizable && !max && !min);
    set(SC_MINIMIZE, (w->style & WS_MINIMIZEBOX) && !min);
    set(SC_MAXIMIZE, (w->style & WS_MAXIMIZEBOX) && !max);
}

// Closes popups from the deepest outwards until `first` levels remain; 0 closes all of them.
// References to the remaining levels stay valid, those to closed ones do not.
void CloseLevelsFrom(size_t first) {
    while (gTracker->levels.size() > first) {
        Level& l = gTracker->levels.back();
        if (IsWindow(l.wnd)) DestroyWindow(l.wnd);
        gTracker->levels.pop_back();
    }
}

// Searches from `from` in the direction of `step`, wrapping at both ends, and skips separators but
// not disabled items. With 5 items, from = -1 and step = -1, the first index tried is ((-1 % 5) +
// 5) % 5 = 4. Gives -1 when the menu is empty or holds nothing but separators; m must not be null.
int FirstSelectable(Menu* m, int from, int step) {
    int n = static_cast<int>(m->items.size());
    if (n == 0) return -1;
    for (int k = 0; k < n; ++k) {
        int i = ((from + step * k) % n + n) % n;
        if (!(m->items[static_cast<size_t>(i)].type & MF_SEPARATOR)) return i;
    }
    return -1;
}

void SelectIn(size_t levelIndex, int index, bool mouse) {
    Level& l = gTracker->levels[levelIndex];
    // Pointer moves within one item arrive here repeatedly; they cause neither a repaint nor
    // another WM_MENUSELECT.
    if (l.selected == index) return;
    // Must be stored before Repaint, because PopupProc reads the selection back from the level
    // while it paints.
    l.selected = index;
    Repaint(l);
    if (index >= 0) SendSelect(M(l.menu), index, mouse);
}

// Opens a popup whose top-left wants to be at (x, y); `avoidLeft` is where a submenu may open
// instead when there is no room on the right.
void OpenLevel(HMENU menu, int x, int y, int avoidLeft, int altY, int parentPos, bool selectFirst) {
    Menu* m = M(menu);
    if (!m) return;
    // Comes before WM_INITMENUPOPUP, so the owner's handler sees the current states and has the
    // last word on them.
    UpdateSystemMenu(m);
    Notify(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(static_cast<WORD>(parentPos), m->system ? 1 : 0));
    // The owner has just run code of its own: tracking may be over or the menu destroyed, and then
    // no window may be created.
    if (!gTracker || gTracker->done || !M(menu)) return;
    int sw = GetScreenWidth(), sh = GetScreenHeight();
    Level l;
    l.menu = menu;
    // Measured after the notification, because owners commonly fill or change a popup in
    // WM_INITMENUPOPUP.
    l.layout = LayoutPopup(gTracker->owner, m, sh);
    int w = l.layout.width, h = l.layout.height;
    // popups stay on the screen: a submenu opens on the left without room on the right, a popup
    // below the bar goes above it without room below
    if (x + w > sw) x = avoidLeft != INT32_MIN ? avoidLeft - w : sw - w;
    if (x < 0) x = 0;
    // INT32_MIN stands for no alternative. On a screen 600 high, a popup 200 high wanted at y =
    // 500 with altY = 480 opens at 480 - 200 = 280. Without altY, or when that result would be
    // negative, it is pushed up to 600 - 200 = 400.
    if (y + h > sh) y = altY != INT32_MIN && altY - h >= 0 ? altY - h : sh - h;
    if (y < 0) y = 0;
    l.origin = {x, y};
    EnsureClass();
    l.wnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, nullptr, WS_POPUP, x, y, w, h,
                            gTracker->owner, nullptr, nullptr, nullptr);
    // The level has to be in the list before the window is shown, since painting finds its content
    // through LevelOf.
    gTracker->levels.push_back(l);
    Level& added = gTracker->levels.back();
    if (added.wnd) {
        ShowWindow(added.wnd, SW_SHOWNA);
        UpdateWindow(added.wnd);
    }
    if (selectFirst) SelectIn(gTracker->levels.size() - 1, FirstSelectable(m, 0, 1), false);
}

// Opens the submenu of the selected item, replacing whatever is open below this level. Does
// nothing when the item is gone, has no submenu, or its submenu is no longer live.
void OpenSubmenuOf(size_t levelIndex, bool selectFirst) {
    Level& l = gTracker->levels[levelIndex];
    Menu* m = M(l.menu);
    Item* item = At(m, l.selected);
    if (!item || !item->sub || !M(item->sub)) return;
    const Item& it = *item;
    CloseLevelsFrom(levelIndex + 1);
    const Cell* cell = nullptr;
    for (const Cell& c : l.layout.cells)
        if (c.index == l.selected) cell = &c;
    if (!cell) return;
    // the submenu overlaps its parent's frame, its first item level with the parent's item
    int x = l.origin.x + cell->rect.right, y = l.origin.y + cell->rect.top - kPopupBorder;
    // With the parent at (100, 50) and a cell with left 3, right 153 and top 43, the submenu goes
    // to x = 253, y = 90, or ends at x = 103 when it must open leftwards. OpenLevel appends to the
    // level list, which may move its elements, so the references held here are not used after the
    // call.
    OpenLevel(it.sub, x, y, l.origin.x + cell->rect.left, INT32_MIN, l.selected, selectFirst);
}

// Null means the title has no cell on screen. Keyboard navigation and mnemonics use that to pass
// over items that were not laid out.
const Cell* BarCell(int index) {
    for (const Cell& c : gTracker->barCells)
        if (c.index == index) return &c;
    return nullptr;
}

bool IsButton(const Item& it) {
    return it.extra == Extra::MinButton || it.extra == Extra::RestoreButton || it.extra == Extra::CloseButton;
}

// Selects a title of the bar; with `open` its popup opens too.
void SelectBar(int index, bool open, bool selectFirst, bool mouse) {
    Tracker& t = *gTracker;
    Menu* bar = M(t.bar);
    if (!bar) return;
    bool changed = index != t.barSel;
    if (changed || !open) CloseLevelsFrom(0);
    t.barSel = index;
    RedrawBar();
    // An index of -1 or one the menu has lost ends here, after the old popups were closed and the
    // bar redrawn.
    Item* item = At(bar, index);
    if (!item) return;
    const Item& it = *item;
    if (changed) SendSelect(bar, index, mouse);
    if (!open || !it.sub || !t.levels.empty()) {
        RedrawBar();
        return;
    }
    const Cell* c = BarCell(index);
    if (!c) return;
    OpenLevel(it.sub, c->rect.left, c->rect.bottom, INT32_MIN, c->rect.top, index, selectFirst);
    // With a level now in the list, TrackedBarState reports the bar as open, which was not yet so
    // at the earlier redraws.
    RedrawBar();
}

// Records the choice without sending anything. Items of a system menu and the maximised child's
// buttons set sysTarget, which makes Run post WM_SYSCOMMAND to that window instead of WM_COMMAND
// to the owner.
void Choose(Menu* m, const Item& it) {
    Tracker& t = *gTracker;
    t.chosen = true;
    t.command = it.id;
    if (m && m->system) t.sysTarget = m->systemOwner;
    if (IsButton(it)) t.sysTarget = it.child;
    t.done = true;
}

// Return, a release over an item or its mnemonic.
void Activate(size_t levelIndex, bool selectFirst) {
    Level& l = gTracker->levels[levelIndex];
    Menu* m = M(l.menu);
    Item* item = At(m, l.selected);
    if (!item) return;
    const Item& it = *item;
    if (it.sub) {
        OpenSubmenuOf(levelIndex, selectFirst);
        return;
    }
    if ((it.type & MF_SEPARATOR) || Disabled(it)) return;  // disabled items are not chosen
    Choose(m, it);
}

// Next title in the given direction, wrapping around and passing over separators, the child's
// buttons and titles without a cell. Starting from -1 with step 1, the first index tried is 0.
// Gives `from` back when nothing qualifies, so callers starting at -1 must expect -1.
int NextBarTitle(int from, int step) {
    Menu* bar = M(gTracker->bar);
    if (!bar || bar->items.empty()) return -1;
    int n = static_cast<int>(bar->items.size());
    for (int k = 1; k <= n; ++k) {
        int i = ((from + step * k) % n + n) % n;
        const Item& it = bar->items[static_cast<size_t>(i)];
        if (!(it.type & MF_SEPARATOR) && !IsButton(it) && BarCell(i)) return i;
    }
    return from;
}

// Keys act on the bar while no popup is open, otherwise on the deepest popup. Popups without a
// bar, such as context menus and the system menu, have no neighbour to move to with Left and
// Right.
void OnKey(UINT vk) {
    Tracker& t = *gTracker;
    bool inBar = t.bar != nullptr;
    if (t.levels.empty()) {  // a title is selected, no popup is open
        switch (vk) {
        case VK_LEFT: SelectBar(NextBarTitle(t.barSel, -1), false, false, false); return;
        case VK_RIGHT: SelectBar(NextBarTitle(t.barSel, 1), false, false, false); return;
        case VK_DOWN: case VK_UP: case VK_RETURN: {
            Menu* bar = M(t.bar);
            if (Item* it = At(bar, t.barSel)) {
                if (it->sub) SelectBar(t.barSel, true, true, false);
                else if (vk == VK_RETURN && !Disabled(*it)) Choose(bar, *it);
            }
            return;
        }
        case VK_ESCAPE: case VK_MENU: case VK_F10: t.done = true; return;
        default: return;
        }
    }
    size_t top = t.levels.size() - 1;
    Level& l = t.levels[top];
    Menu* m = M(l.menu);
    // The deepest popup's menu was destroyed while shown, so tracking ends.
    if (!m) {
        t.done = true;
        return;
    }
    switch (vk) {
    case VK_UP: case VK_DOWN: {
        int step = vk == VK_DOWN ? 1 : -1;
        // Without a selection, Down starts at the first item and Up at the last. Otherwise the
        // search begins one step away; stepping past an end is fine, as FirstSelectable wraps.
        int from = l.selected < 0 ? (step > 0 ? 0 : -1) : l.selected + step;
        if (l.selected < 0 && step < 0) from = static_cast<int>(m->items.size()) - 1;
        SelectIn(top, FirstSelectable(m, from, step), false);
        return;
    }
    case VK_RIGHT:
        if (At(m, l.selected) && At(m, l.selected)->sub) {
            OpenSubmenuOf(top, true);
        } else if (inBar) {
            SelectBar(NextBarTitle(t.barSel, 1), true, true, false);
        }
        return;
    case VK_LEFT:
        // In a submenu, Left returns to the parent popup. In the outermost popup it moves to the
        // previous title and opens that one instead.
        if (top > 0) CloseLevelsFrom(top);
        else if (inBar) SelectBar(NextBarTitle(t.barSel, -1), true, true, false);
        return;
    case VK_RETURN: Activate(top, true); return;
    case VK_ESCAPE:
        // Escape goes back one stage at a time: submenu to parent, then popup to highlighted
        // title, and from there the empty-list branch above ends the menu. A popup without a bar
        // ends on its outermost level.
        if (top > 0 || inBar) {
            CloseLevelsFrom(top);
            RedrawBar();
        } else {
            t.done = true;
        }
        return;
    case VK_MENU: case VK_F10: t.done = true; return;
    default: return;
    }
}

void OnChar(char32_t ch) {
    Tracker& t = *gTracker;
    // Control characters are refused, so c is never 0 and cannot match the 0 that Mnemonic gives
    // for a text without one.
    if (ch < 0x20 || ch > 0xFFFF) return;
    char16_t c = static_cast<char16_t>(ch);
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (t.levels.empty()) {
        Menu* bar = M(t.bar);
        if (!bar) return;
        for (size_t i = 0; i < bar->items.size(); ++i)
            if (Mnemonic(bar->items[i].text) == c && BarCell(static_cast<int>(i))) {
                if (bar->items[i].sub) SelectBar(static_cast<int>(i), true, true, false);
                else if (!Disabled(bar->items[i])) Choose(bar, bar->items[i]);
                return;
            }
        MessageBeep(0);
        return;
    }
    size_t top = t.levels.size() - 1;
    Level& l = t.levels[top];
    Menu* m = M(l.menu);
    if (!m) return;
    std::vector<int> matches;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (!(m->items[i].type & MF_SEPARATOR) && Mnemonic(m->items[i].text) == c) matches.push_back(static_cast<int>(i));
    if (matches.empty()) {
        MessageBeep(0);
        return;
    }
    if (matches.size() > 1) {  // several items share the letter: it moves between them
        // With matches at 1, 4 and 6, selection 4 moves to 6, and selection 6 finds nothing later
        // and wraps to 1. Nothing is activated, so Return is needed to choose.
        int next = matches[0];
        for (int i : matches)
            if (i > l.selected) {
                next = i;
                break;
            }
        SelectIn(top, next, false);
        return;
    }
    SelectIn(top, matches[0], false);
    Activate(top, true);
}

bool IsMouseMessage(UINT msg) {
    // The wheel is left out here, so Take does not consume it and it is handled as usual.
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL) ||
           (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

// The level and item under a screen point (-1 when none), deepest popup first.
bool HitPopup(POINT p, size_t* level, int* index) {
    Tracker& t = *gTracker;
    for (size_t k = t.levels.size(); k-- > 0;) {
        Level& l = t.levels[k];
        RECT r{l.origin.x, l.origin.y, l.origin.x + l.layout.width, l.origin.y + l.layout.height};
        if (!Inside(r, p)) continue;
        *level = k;
        *index = -1;
        POINT local{p.x - l.origin.x, p.y - l.origin.y};
        for (const Cell& c : l.layout.cells)
            if (Inside(c.rect, local)) *index = c.index;
        return true;
    }
    return false;
}

int HitBar(POINT p) {
    if (!gTracker->bar) return -1;
    for (const Cell& c : gTracker->barCells)
        if (Inside(c.rect, p)) return c.index;
    return -1;
}

// Works on the screen point, so it does not matter which window the message was meant for. Popups
// are tested before the bar because they may cover it.
void OnMouse(const MSG& m) {
    Tracker& t = *gTracker;
    POINT p = m.pt;
    UINT msg = m.message;
    bool move = msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE;
    bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_NCLBUTTONDOWN ||
                msg == WM_NCRBUTTONDOWN || msg == WM_NCMBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
                msg == WM_RBUTTONDBLCLK || msg == WM_NCLBUTTONDBLCLK || msg == WM_NCRBUTTONDBLCLK;
    // Releases of the right button count only when the caller passed TPM_RIGHTBUTTON.
    bool up = msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP || ((msg == WM_RBUTTONUP || msg == WM_NCRBUTTONUP) && t.rightButton);
    // a release chooses only after a press (the one that opened the menu, or a later one); every
    // release disarms, so that a release the loop makes up while waiting never chooses
    bool armed = t.sawDown || t.buttonStart;
    if (up) t.sawDown = t.buttonStart = false;
    size_t level = 0;
    int index = -1;
    if (HitPopup(p, &level, &index)) {
        if (move || down) {
            if (down) t.sawDown = true;
            CloseLevelsFrom(level + 1);
            if (index >= 0) {
                SelectIn(level, index, true);
                // Looked up anew, because the WM_MENUSELECT sent by SelectIn may have led the
                // owner to change the menu.
                Item* it = At(M(t.levels[level].menu), index);
                if (it && it->sub) OpenSubmenuOf(level, false);
            }
        } else if (up && armed && index >= 0) {
            SelectIn(level, index, true);
            Activate(level, false);
        }
        return;
    }
    int title = HitBar(p);
    if (title >= 0) {
        Menu* bar = M(t.bar);
        Item* item = At(bar, title);
        if (!item) return;
        const Item& it = *item;
        if (down) {
            t.sawDown = true;
            if (IsButton(it)) {
                Choose(bar, it);
                return;
            }
            // a press on the open title closes the menu
            if (title == t.barSel && !t.levels.empty() && !t.buttonStart) {
                // While buttonStart is set, the press that opened the menu has not been released.
                // Press, release and press again on one title thus opens it, disarms, then closes
                // it.
                t.done = true;
                return;
            }
            SelectBar(title, true, false, true);
        } else if (move) {
            if (title != t.barSel && (!t.levels.empty() || armed) && !IsButton(it)) SelectBar(title, true, false, true);
        } else if (up && armed && title == t.barSel && !it.sub && !IsButton(it) && !Disabled(it)) {
            Choose(bar, it);
        }
        return;
    }
    // a press anywhere else closes every menu
    if (down) t.done = true;
}

// True means the message was consumed and must not be dispatched; false lets timers, paints and
// the rest go on. Key releases are consumed too, so letting go of the Alt that opened a menu does
// not reach the focused window.
bool Take(const MSG& m) {
    if (!gTracker) return false;
    if (IsMouseMessage(m.message)) {
        OnMouse(m);
        return true;
    }
    switch (m.message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: {
        UINT vk = static_cast<UINT>(m.wParam);
        switch (vk) {
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_RETURN: case VK_ESCAPE: case VK_MENU: case VK_F10:
            OnKey(vk);
            break;
        default:
            TranslateMessage(&m);  // letters come back as characters
            break;
        }
        return true;
    }
    case WM_CHAR: case WM_SYSCHAR:
        OnChar(static_cast<char32_t>(m.wParam));
        return true;
    case WM_KEYUP: case WM_SYSKEYUP: case WM_DEADCHAR:
        return true;
    default:
        return false;
    }
}

// Runs the loop of a tracker set up by the caller; gives the command chosen (0 when none).
UINT Run(Tracker& t, bool popupMode) {
    gTracker = &t;
    gEndRequested = false;
    SetCapture(t.owner);
    HWND owner = t.owner;
    qnui::RunModalLoopFor(owner, &Take, [&] { return t.done || gEndRequested || !IsWindow(owner); });
    CloseLevelsFrom(0);
    // Cleared before the redraw so that the bar is painted without a highlighted title.
    t.barSel = -1;
    RedrawBar();
    if (GetCapture() == owner) ReleaseCapture();
    // Position 0 with flags 0xFFFF and no menu is the standard sign that the menu has closed. Both
    // closing notifications must precede the clearing of gTracker, because Notify finds the owner
    // through it.
    Notify(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Notify(WM_EXITMENULOOP, popupMode ? 1 : 0, 0);
    gTracker = nullptr;
    gEndRequested = false;
    if (!t.chosen || !IsWindow(owner)) return 0;
    if (!t.returnCmd) {
        // Posted rather than sent, so the command is handled after tracking has fully ended and
        // may open a menu itself. If the target of a system command no longer exists, the command
        // is dropped and not redirected to the owner.
        if (t.sysTarget && IsWindow(t.sysTarget)) PostMessageW(t.sysTarget, WM_SYSCOMMAND, t.command, 0);
        else if (!t.sysTarget) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(t.command), 0), 0);
    }
    return t.command ? t.command : 0;
}

// Turns the bar's layout into screen coordinates. With the window at (100, 50) and the bar at (4,
// 24) in it, a cell from x = 10 to 60 becomes 114 to 164. A dead menu or a bar without width gives
// no cells, so no title can be hit.
std::vector<Cell> ScreenBarCells(qnui::Window* w, HMENU menu) {
    RECT bar = qnui::MenuBarRect(w);
    std::vector<Cell> cells;
    Menu* m = M(menu);
    if (!m || bar.right <= bar.left) return cells;
    cells = LayoutBar(w->handle, m, bar.right - bar.left, nullptr);
    POINT o = qnui::WindowOrigin(w);
    for (Cell& c : cells) qnui::OffsetRect(c.rect, o.x + bar.left, o.y + bar.top);
    return cells;
}

void StartBar(Tracker& t, HWND hwnd, HMENU menu) {
    t.owner = hwnd;
    t.barWindow = hwnd;
    t.bar = menu;
    t.barCells = ScreenBarCells(qnui::W(hwnd), menu);
}

// Makes the tracker current and tells the owner that a menu loop begins; false (and nothing
// current) when the owner or the menu did not survive being told.
bool BeginLoop(Tracker& t, HMENU menu, bool popup) {
    gTracker = &t;
    Notify(WM_ENTERMENULOOP, popup ? 1 : 0, 0);
    Notify(WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    if (M(menu) && IsWindow(t.owner)) {
        // the owner may have changed the bar's texts while it was told
        if (t.bar) t.barCells = ScreenBarCells(qnui::W(t.barWindow), t.bar);
        return true;
    }
    gTracker = nullptr;
    return false;
}

}  // namespace

void OnMenuDestroyed(HMENU menu) {
    // Raises a flag and leaves the levels alone, as the menu may be destroyed by an owner's
    // handler called from the middle of a tracking step.
    if (!gTracker) return;
    if (gTracker->bar == menu) gEndRequested = true;
    for (Level& l : gTracker->levels)
        if (l.menu == menu) gEndRequested = true;
}

bool TrackedBarState(HWND hwnd, int* selected, bool* open) {
    if (!gTracker || gTracker->barWindow != hwnd) return false;
    *selected = gTracker->barSel;
    *open = !gTracker->levels.empty();
    return true;
}

void TrackBar(HWND hwnd, HMENU menu, POINT p) {
    if (gTracker || !M(menu) || !IsWindow(hwnd)) return;
    Tracker t;
    StartBar(t, hwnd, menu);
    t.buttonStart = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
    // HitBar reads the cells through gTracker, so the tracker is published before the owner is
    // told anything, and withdrawn again when no title was hit.
    gTracker = &t;
    int title = HitBar(p);
    if (title < 0) {
        gTracker = nullptr;
        return;
    }
    Menu* bar = M(menu);
    if (IsButton(bar->items[static_cast<size_t>(title)])) {
        // the maximised child's buttons act at once
        gTracker = nullptr;
        const Item& it = bar->items[static_cast<size_t>(title)];
        if (IsWindow(it.child)) PostMessageW(it.child, WM_SYSCOMMAND, it.id, 0);
        return;
    }
    if (!BeginLoop(t, menu, false)) return;
    t.sawDown = true;
    SelectBar(title, true, false, true);
    Run(t, false);
}

void KeyMenu(HWND hwnd, WPARAM cmd, LPARAM lp) {
    if (gTracker) return;
    qnui::Window* w = qnui::W(hwnd);
    qnui::Window* top = w ? qnui::TopLevelOf(w) : nullptr;
    if (!top) return;
    HWND h = top->handle;
    // The low four bits of a system command are not part of its code, so they are masked off
    // before comparing.
    if ((cmd & 0xFFF0) == SC_MOUSEMENU) {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (M(top->menu)) TrackBar(h, top->menu, p);
        return;
    }
    char32_t ch = static_cast<char32_t>(lp);
    if (ch == U' ') {  // Alt+Space: the window's system menu under its caption
        if (!(top->style & WS_SYSMENU)) return;
        HMENU sys = GetSystemMenu(h, FALSE);
        RECT wr;
        GetWindowRect(h, &wr);
        int b = qnui::BorderWidth(top->style, top->exStyle);
        Tracker t;
        t.owner = h;
        if (!BeginLoop(t, sys, false)) return;
        OpenLevel(sys, wr.left + b, wr.top + b + qnui::CaptionHeight(top->style, top->exStyle), INT32_MIN, INT32_MIN, 0, true);
        Run(t, false);
        return;
    }
    HMENU menu = top->menu;
    Menu* bar = M(menu);
    // A bar without height is not shown, so there is nothing to select.
    if (!bar || !top->menuHeight) return;
    Tracker t;
    StartBar(t, h, menu);
    // BarCell and NextBarTitle need a current tracker. Each early return below has to clear it, or
    // no menu could be opened again.
    gTracker = &t;
    int title = -1;
    if (ch) {
        char16_t c = static_cast<char16_t>(ch < 0x10000 ? ch : 0);
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        for (size_t i = 0; i < bar->items.size(); ++i)
            if (Mnemonic(bar->items[i].text) == c && BarCell(static_cast<int>(i))) {
                title = static_cast<int>(i);
                break;
            }
        if (title < 0) {  // no title has the letter
            gTracker = nullptr;
            MessageBeep(0);
            return;
        }
    } else {
        title = NextBarTitle(-1, 1);
        if (title < 0) {
            gTracker = nullptr;
            return;
        }
    }
    if (!BeginLoop(t, menu, false)) return;
    Item* it = At(M(menu), title);
    if (ch && it && !it->sub) {  // a command title chosen by its letter
        if (!Disabled(*it)) Choose(M(menu), *it);
        // Choose has already set done for an enabled title; Run is still needed to send the
        // closing notifications and post the command.
        Run(t, false);
        return;
    }
    // A letter opens the title's popup with its first item selected. F10 or a lone Alt just
    // highlights the title, and Down or Return then opens it.
    SelectBar(title, ch != 0, true, false);
    Run(t, false);
}

int TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner) {
    Menu* m = M(menu);
    if (gTracker || !m || !IsWindow(owner)) return 0;
    if (const auto& answerPopup = qnui::CurrentAutomation().answerPopup) {
        // a scripted run answers the popup without showing it
        UINT answer = 0;
        if (answerPopup(menu, &answer)) {
            if (answer && !(flags & TPM_RETURNCMD))
                PostMessageW(owner, WM_COMMAND, answer, 0);
            // Without TPM_RETURNCMD a scripted answer of 0 gives 0, as if nothing was chosen. A
            // callback that returns false falls through to the real popup.
            return (flags & TPM_RETURNCMD) ? static_cast<int>(answer) : (answer ? 1 : 0);
        }
    }
    Tracker t;
    t.owner = owner;
    t.notify = !(flags & TPM_NONOTIFY);
    t.returnCmd = (flags & TPM_RETURNCMD) != 0;
    t.rightButton = (flags & TPM_RIGHTBUTTON) != 0;
    // A button still held from the click that asked for the popup arms its release, so press, drag
    // and release chooses in one motion.
    t.buttonStart = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) || (t.rightButton && (GetAsyncKeyState(VK_RBUTTON) & 0x8000));
    if (!BeginLoop(t, menu, true)) return 0;
    PopupLayout probe = LayoutPopup(owner, M(menu), GetScreenHeight());
    // Alignment needs the size before the window exists. For x = 500 and a width of 120, right
    // alignment gives 380 and centring gives 440.
    if (flags & TPM_RIGHTALIGN) x -= probe.width;
    else if (flags & TPM_CENTERALIGN) x -= probe.width / 2;
    if (flags & TPM_BOTTOMALIGN) y -= probe.height;
    else if (flags & TPM_VCENTERALIGN) y -= probe.height / 2;
    // without room on the right or below, the popup opens to the other side of the point
    OpenLevel(menu, x, y, x, y, 0, false);
    UINT cmd = Run(t, true);
    if (t.returnCmd) return static_cast<int>(cmd);
    // Without TPM_RETURNCMD the result says that the popup was tracked, not that an item was
    // chosen.
    return 1;
}

}  // namespace qnmenu

using namespace qnmenu;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    EnsureInstalled();
    return TrackPopup(menu, flags, x, y, owner);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS*) {
    EnsureInstalled();
    return TrackPopup(menu, flags, x, y, owner);
}

// Returns before the menu is closed: the loop sees the request at its next check and does the
// cleanup itself.
BOOL EndMenu() {
    if (!gTracker) return FALSE;
    gEndRequested = true;
    return TRUE;
}

int GetOpenMenuWindows(HWND* out, int max) {
    if (!gTracker) return 0;
    int n = 0;
    for (const Level& l : gTracker->levels) {
        // Windows are listed from the outermost popup inwards. The count covers all open levels
        // even when `out` is null or shorter, so a caller can ask for the size first.
        if (out && n < max) out[n] = l.wnd;
        ++n;
    }
    return n;
}
