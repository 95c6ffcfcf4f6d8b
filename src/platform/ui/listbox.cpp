// The "LISTBOX" window class: a column (or columns) of items, each a text or a data word, painted
// by the control or by its owner, with single, multiple or extended selection.
#include "platform/ui/listbox.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

namespace {

// Runs a list control as one window procedure, ListProc, over a heap-allocated List whose pointer
// sits in the window's extra bytes from WM_NCCREATE until WM_NCDESTROY. Inserting and deleting
// items shifts the current, anchor and caret indexes to follow, then refits the scroll bars and
// repaints. Keys, clicks and drags end in MoveTo or Toggle, which change the selection and tell
// the parent, while the LB_ messages change it silently. Layout is computed from the client size,
// the item height and the first item shown, so a change to one of these has to bring the top item
// back into range. The class must be registered before a list window is created.
constexpr WCHAR kListBoxClass[] = u"LISTBOX";
constexpr int kDefaultColumnWidth = 120;

// Both text and data can be in use at once, since LB_SETITEMDATA works on string lists too. The
// selected flag counts only in multiple-selection lists; a single-selection list uses
// List::current instead.
struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// The indexes refer to positions in items, so code that adds or removes items has to adjust them.
// The value -1 means none for current and anchor, while caret stays at 0 in an empty list.
struct List {
    std::vector<Item> items;
    int top = 0;      // first item shown
    int current = -1;  // the selected item of a single-selection list
    int caret = 0;     // the item with the focus rectangle
    int anchor = -1;   // where Shift extends from
    HFONT font = nullptr;
    int itemHeight = 16;
    int columnWidth = kDefaultColumnWidth;
    // Cleared by LBS_NOREDRAW or WM_SETREDRAW; Refresh then does nothing, but the state keeps
    // changing.
    bool redraw = true;
    bool focused = false;
    // True from a button press on an item until the release, the loss of capture or the loss of
    // focus; Drag ignores moves outside that span.
    bool tracking = false;
    // Showing or hiding a bar can resize the client area and bring a WM_SIZE back into
    // UpdateScrollBars; this flag stops the recursion.
    bool inScrollUpdate = false;
    // The bars asked for at creation (the window system hides a bar by clearing its style bit).
    bool wantsVertical = false;
    bool wantsHorizontal = false;
};

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it.
List* Get(HWND h) { return reinterpret_cast<List*>(GetWindowLongPtrW(h, 0)); }
DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }
// True for extended lists as well, so code that means only the click-to-toggle kind tests Multiple
// and not Extended.
bool Multiple(HWND h) { return (Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Extended(HWND h) { return (Style(h) & LBS_EXTENDEDSEL) != 0; }
bool OwnerDrawn(HWND h) { return (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// Lists drawn by their owner keep data words unless they also ask for strings.
bool HasStrings(HWND h) { return !OwnerDrawn(h) || (Style(h) & LBS_HASSTRINGS); }
bool Columns(HWND h) { return (Style(h) & LBS_MULTICOLUMN) != 0; }
int Count(const List& l) { return static_cast<int>(l.items.size()); }
bool Valid(const List& l, int i) { return i >= 0 && i < Count(l); }

// Lowers A to Z and the Latin-1 capitals, for example 0xC0 to 0xE0. 0xD7 is the multiplication
// sign, which sits among the capitals but has no lower case. Other characters are compared as they
// are.
char16_t Fold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
    return c;
}

// An empty prefix matches every text, so LB_FINDSTRING with a null string finds the next item.
bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(text[i]) != Fold(prefix[i])) return false;
    return true;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// When one text is the beginning of the other the shorter sorts first: "ab" against "ABC" gives
// -1.
int CompareNoCase(const std::u16string& a, const std::u16string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The message is sent, not posted, so the parent's handler runs before this returns. Selection
// changes are stored before the call so that a handler asking for the selection reads the new one.
void Notify(HWND h, WORD code) {
    if (!(Style(h) & LBS_NOTIFY)) return;
    HWND parent = GetParent(h);
    if (parent) SendMessageW(parent, WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

// Owner requests go to the parent; a parent that leaves them unanswered hands them to the
// control's own window procedure, where a pane that subclassed the control answers them.
LRESULT AskOwner(HWND h, UINT message, void* record) {
    const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(h));
    HWND parent = GetParent(h);
    LRESULT answer = parent ? SendMessageW(parent, message, id, reinterpret_cast<LPARAM>(record)) : 0;
    // Zero counts as unanswered, so a parent that handles the request but returns 0 still causes
    // this second send. If no subclass takes it, it reaches ListProc's default case.
    if (answer == 0) answer = SendMessageW(h, message, id, reinterpret_cast<LPARAM>(record));
    return answer;
}

// Counts whole rows only: a client height of 100 with items of 16 gives 6. The result is at least
// 1 even for an empty client area, because callers divide by it.
int RowsPerColumn(HWND h, const List& l) {
    RECT c;
    GetClientRect(h, &c);
    return std::max(1, static_cast<int>((c.bottom - c.top) / std::max(1, l.itemHeight)));
}

int VisibleColumns(HWND h, const List& l) {
    RECT c;
    GetClientRect(h, &c);
    return std::max(1, static_cast<int>((c.right - c.left) / std::max(1, l.columnWidth)));
}

// Items that fit the client area from the top one.
int PageSize(HWND h, const List& l) {
    return Columns(h) ? RowsPerColumn(h, l) * VisibleColumns(h, l) : RowsPerColumn(h, l);
}

// The largest top that still fills the view. With 20 items and 6 rows it is 14. With columns it is
// the start of a column: 25 items in 6 rows make 5 columns, and with 3 visible the result is 2 * 6
// = 12.
int MaxTop(HWND h, const List& l) {
    const int n = Count(l);
    if (Columns(h)) {
        const int rows = RowsPerColumn(h, l);
        const int columns = (n + rows - 1) / rows;
        return std::max(0, columns - VisibleColumns(h, l)) * rows;
    }
    return std::max(0, n - RowsPerColumn(h, l));
}

// Gives client coordinates relative to the top item, so an item scrolled out of view gets a
// rectangle outside the client area.
RECT ItemRect(HWND h, const List& l, int i) {
    RECT c;
    GetClientRect(h, &c);
    if (Columns(h)) {
        const int rows = RowsPerColumn(h, l);
        const int offset = i - l.top;
        // Rounds toward minus infinity for items before the top. With 6 rows, offset -1 gives
        // column -1 and row 5, the bottom of the column to the left; plain division would give
        // column 0 and row -1.
        const int column = offset >= 0 ? offset / rows : (offset - rows + 1) / rows;
        const int row = offset - column * rows;
        const int x = column * l.columnWidth;
        return RECT{x, row * l.itemHeight, x + l.columnWidth, (row + 1) * l.itemHeight};
    }
    const int y = (i - l.top) * l.itemHeight;
    return RECT{0, y, c.right, y + l.itemHeight};
}

// The item at a client point; *outside is set when the point is past the items.
int ItemAt(HWND h, const List& l, int x, int y, bool* outside) {
    // The point is clamped into the client area before the lookup, so a point outside still yields
    // a nearby item. An empty list yields -1 with outside set, so callers must check the index.
    RECT c;
    GetClientRect(h, &c);
    bool out = x < 0 || y < 0 || x >= c.right || y >= c.bottom;
    const int ry = std::clamp(y, 0, std::max(0, static_cast<int>(c.bottom) - 1));
    int i = 0;
    if (Columns(h)) {
        const int rows = RowsPerColumn(h, l);
        const int rx = std::clamp(x, 0, std::max(0, static_cast<int>(c.right) - 1));
        // With 6 rows of 16 and a width of 120, the point (130, 40) is column 1, row 2, which is
        // item 8 when top is 0. The strip below the last whole row counts as that row; otherwise
        // it would run into the next column.
        i = l.top + (rx / std::max(1, l.columnWidth)) * rows + std::min(rows - 1, ry / std::max(1, l.itemHeight));
    } else {
        i = l.top + ry / std::max(1, l.itemHeight);
    }
    if (i >= Count(l)) {
        out = true;
        i = Count(l) - 1;
    }
    if (outside) *outside = out;
    return i;
}

void Refresh(HWND h, const List& l) {
    if (l.redraw) InvalidateRect(h, nullptr, TRUE);
}

void UpdateScrollBars(HWND h, List& l) {
    if (l.inScrollUpdate) return;
    l.inScrollUpdate = true;
    // A bar shows only while the items overflow, unless the style keeps it (disabled) in view.
    const UINT mask = SIF_RANGE | SIF_PAGE | SIF_POS | ((Style(h) & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0u);
    // The bar across a column list's rows, and the bar along a list's columns, never show.
    const SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (Columns(h) && l.wantsVertical) SetScrollInfo(h, SB_VERT, &none, l.redraw);
    if (!Columns(h) && l.wantsHorizontal) SetScrollInfo(h, SB_HORZ, &none, l.redraw);
    if (Columns(h)) {
        if (l.wantsHorizontal) {
            const int rows = RowsPerColumn(h, l);
            const int columns = (Count(l) + rows - 1) / rows;
            // This bar counts columns, not items: 25 items in 6 rows give a range of 0 to 4, and a
            // top of 12 is position 2. Scroll multiplies the position by the rows to get back to
            // an item.
            SCROLLINFO si{sizeof si, mask, 0, std::max(0, columns - 1),
                          static_cast<UINT>(VisibleColumns(h, l)), l.top / rows, 0};
            SetScrollInfo(h, SB_HORZ, &si, l.redraw);
        }
    } else if (l.wantsVertical) {
        // The range end is inclusive, so 20 items with a page of 6 run from 0 to 19 and the last
        // reachable position is 14, the same as MaxTop.
        SCROLLINFO si{sizeof si, mask, 0, std::max(0, Count(l) - 1), static_cast<UINT>(RowsPerColumn(h, l)), l.top, 0};
        SetScrollInfo(h, SB_VERT, &si, l.redraw);
        // The bar may have changed the client height, and so the rows that fit.
        const UINT rows = static_cast<UINT>(RowsPerColumn(h, l));
        if (rows != si.nPage) {
            si.nPage = rows;
            // More rows lower the greatest valid top, so top is limited before it is given to the
            // bar as the position.
            l.top = std::min(l.top, MaxTop(h, l));
            si.nPos = l.top;
            SetScrollInfo(h, SB_VERT, &si, l.redraw);
        }
    }
    l.inScrollUpdate = false;
}

// Scroll requests may pass an out-of-range value, as it is clamped here.
void SetTop(HWND h, List& l, int top) {
    top = std::clamp(top, 0, MaxTop(h, l));
    // In a column list top has to be the first item of a column, because ItemRect and ItemAt count
    // rows from it. With 6 rows, 14 becomes 12.
    if (Columns(h)) top -= top % RowsPerColumn(h, l);
    if (top == l.top) return;
    l.top = top;
    UpdateScrollBars(h, l);
    Refresh(h, l);
}

void ShowItem(HWND h, List& l, int i) {
    if (!Valid(l, i)) return;
    // Scrolls no further than needed. With a page of 6 and top 0, item 8 gives top 3 and lands on
    // the last row. With 6 rows and 3 columns, item 20 gives 20 - 18 + 6 = 8, which SetTop rounds
    // to 6, so its column becomes the rightmost.
    const int page = PageSize(h, l);
    if (i < l.top) SetTop(h, l, i);
    else if (i >= l.top + page) SetTop(h, l, Columns(h) ? i - page + RowsPerColumn(h, l) : i - page + 1);
}

int SelectedCount(const List& l) {
    int n = 0;
    for (const Item& it : l.items) n += it.selected ? 1 : 0;
    return n;
}

// Takes the ends in either order and cuts them to the existing items, so an empty list is left
// alone. It neither repaints nor notifies; the callers do that.
void SelectRange(List& l, int first, int last, bool on) {
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, Count(l) - 1);
    for (int i = first; i <= last; ++i) l.items[static_cast<size_t>(i)].selected = on;
}

// The keyboard or the mouse moved to an item: what that selects depends on the selection kind.
void MoveTo(HWND h, List& l, int i, bool shift, bool control, bool notify) {
    if (!Valid(l, i)) return;
    if (!Multiple(h)) {
        // A single-selection list reports only a real change; picking the selected item again
        // still scrolls it into view but sends nothing.
        const bool changed = l.current != i;
        l.current = l.caret = i;
        ShowItem(h, l, i);
        Refresh(h, l);
        if (changed && notify) Notify(h, LBN_SELCHANGE);
        return;
    }
    l.caret = i;
    // With Control held, or in a list of the plain multiple kind, only the caret moves and the
    // selection stays as it was, without a notification.
    if (Extended(h) && !control) {
        // Shift without an anchor acts as a plain move and sets the anchor for later ones.
        if (!shift || l.anchor < 0) {
            for (Item& it : l.items) it.selected = false;
            l.items[static_cast<size_t>(i)].selected = true;
            l.anchor = i;
        } else {
            for (Item& it : l.items) it.selected = false;
            // The anchor stays put, so the range can grow and shrink: with anchor 3, moving to 6
            // selects 3 to 6, and then moving to 5 leaves 3 to 5.
            SelectRange(l, l.anchor, i, true);
        }
        if (notify) Notify(h, LBN_SELCHANGE);
    }
    ShowItem(h, l, i);
    Refresh(h, l);
}

void Toggle(HWND h, List& l, int i) {
    if (!Valid(l, i)) return;
    Item& it = l.items[static_cast<size_t>(i)];
    it.selected = !it.selected;
    // The toggled item becomes the anchor, so a later Shift move extends from it.
    l.caret = l.anchor = i;
    Refresh(h, l);
    Notify(h, LBN_SELCHANGE);
}

// Searches circularly from the item after the given one and tries that one last: with 5 items and
// after = 3 the order is 4, 0, 1, 2, 3. Lists without strings compare the data word instead of the
// text.
int Find(HWND h, const List& l, int after, const std::u16string* text, ULONG_PTR data, bool exact) {
    const int n = Count(l);
    if (n == 0) return LB_ERR;
    // An index out of range starts the search at item 0. As k begins at 1, start + k is not
    // negative even for -1.
    int start = (after < -1 || after >= n) ? -1 : after;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const Item& it = l.items[static_cast<size_t>(i)];
        if (!HasStrings(h) || !text) {
            if (it.data == data) return i;
        } else if (exact ? EqualsNoCase(it.text, *text) : StartsWithNoCase(it.text, *text)) {
            return i;
        }
    }
    return LB_ERR;
}

// Returns the index where the item landed, which in a sorted list may differ from the end, or
// LB_ERRSPACE when the list is full.
LRESULT Insert(HWND h, List& l, int at, LPARAM lp) {
    if (Count(l) >= kListBoxMostItems) return LB_ERRSPACE;
    Item item;
    if (HasStrings(h)) {
        auto* text = reinterpret_cast<const WCHAR*>(lp);
        if (text) item.text = text;
    } else {
        item.data = static_cast<ULONG_PTR>(lp);
    }
    if (at < 0 || at > Count(l)) at = Count(l);
    if (at == Count(l) && HasStrings(h) && (Style(h) & LBS_SORT)) {
        // A linear walk that steps past equal texts, so duplicates keep the order in which they
        // were added.
        at = 0;
        while (at < Count(l) && CompareNoCase(l.items[static_cast<size_t>(at)].text, item.text) <= 0) ++at;
    }
    l.items.insert(l.items.begin() + at, std::move(item));
    // An item at or after the insertion point moves down by one, and the index follows so that it
    // still names the same item. A value of -1 is below every position and stays.
    if (l.current >= at) ++l.current;
    if (l.anchor >= at) ++l.anchor;
    // The comparison is strict because caret is 0 in an empty list; with >= the first insertion
    // would move it to 1, past the only item.
    if (l.caret > at) ++l.caret;
    UpdateScrollBars(h, l);
    Refresh(h, l);
    return at;
}

// The caller must have checked the index. Deleting the selected item of a single-selection list
// leaves no selection, and no notification is sent.
void Delete(HWND h, List& l, int i) {
    l.items.erase(l.items.begin() + i);
    if (l.current == i) l.current = -1;
    else if (l.current > i) --l.current;
    if (l.anchor == i) l.anchor = -1;
    else if (l.anchor > i) --l.anchor;
    // Also pulls the caret back when the last item went: with 5 items and the caret on 4, deleting
    // item 4 leaves it on 3.
    if (l.caret > i || l.caret >= Count(l)) l.caret = std::max(0, l.caret - 1);
    l.top = std::min(l.top, MaxTop(h, l));
    UpdateScrollBars(h, l);
    Refresh(h, l);
}

void Paint(HWND h, List& l) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    // WM_ERASEBKGND does no erasing, so the whole background has to be filled here before the
    // items.
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, l.font ? static_cast<HGDIOBJ>(l.font) : GetStockObject(DEFAULT_GUI_FONT));
    // Text must not paint its own background, or it would cover the highlight bar.
    SetBkMode(dc, TRANSPARENT);
    // A single column draws one item more than fits whole, for the partly visible row at the
    // bottom.
    const int last = std::min(Count(l), l.top + PageSize(h, l) + (Columns(h) ? 0 : 1));
    const bool enabled = IsWindowEnabled(h) != FALSE;
    for (int i = l.top; i < last; ++i) {
        const Item& it = l.items[static_cast<size_t>(i)];
        RECT r = ItemRect(h, l, i);
        const bool selected = Multiple(h) ? it.selected : i == l.current;
        const bool focus = l.focused && i == l.caret;
        if (OwnerDrawn(h)) {
            DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                               (selected ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                               h, dc, r, it.data};
            // The owner may change the font, colours or clipping of the device context; saving and
            // restoring it keeps those changes from the next item. The clip holds the owner's
            // drawing within the client area.
            const int saved = SaveDC(dc);
            IntersectClipRect(dc, c.left, c.top, c.right, c.bottom);
            AskOwner(h, WM_DRAWITEM, &dis);
            RestoreDC(dc, saved);
            continue;
        }
        if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT clip = r;
        ExtTextOutW(dc, r.left + 2, r.top, ETO_CLIPPED, &clip, it.text.c_str(), static_cast<UINT>(it.text.size()), nullptr);
        if (focus) DrawFocusRect(dc, &r);
    }
    // An empty list with the focus shows it where item 0 would be.
    if (Count(l) == 0 && l.focused) {
        RECT r = ItemRect(h, l, 0);
        DrawFocusRect(dc, &r);
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

// Sets the item height from the current font, replacing any earlier height. WM_CREATE therefore
// calls it before asking the owner.
void Measure(HWND h, List& l) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, l.font ? static_cast<HGDIOBJ>(l.font) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    l.itemHeight = std::max(1, static_cast<int>(tm.tmHeight));
}

void KeyDown(HWND h, List& l, WPARAM key) {
    // Bit 15 marks a key that is down and is the sign bit of the short, hence the test for a
    // negative value.
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    const int n = Count(l);
    if (n == 0) return;
    // Multiple-selection lists move from the caret, single-selection lists from the selected item.
    const int from = Multiple(h) ? l.caret : (l.current < 0 ? 0 : l.current);
    const int rows = RowsPerColumn(h, l), page = PageSize(h, l);
    int to = from;
    switch (key) {
    case VK_UP: to = from - 1; break;
    case VK_DOWN: to = from + 1; break;
    case VK_LEFT: to = Columns(h) ? from - rows : from - 1; break;
    case VK_RIGHT: to = Columns(h) ? from + rows : from + 1; break;
    // Paging keeps one item in common between the two pages: a page of 6 moves by 5.
    case VK_PRIOR: to = from - std::max(1, page - 1); break;
    case VK_NEXT: to = from + std::max(1, page - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return;
    }
    // Steps past either end stop at the first or last item; Left from item 2 with 6 rows gives -4
    // and so item 0.
    to = std::clamp(to, 0, n - 1);
    // Without a selection the first key selects the item with the focus rectangle.
    if (!Multiple(h) && l.current < 0 && key != VK_HOME && key != VK_END) to = std::clamp(l.caret, 0, n - 1);
    MoveTo(h, l, to, shift, control, true);
}

void Char(HWND h, List& l, char16_t c) {
    // Space toggles only in the plain multiple kind; elsewhere it goes on to the text search like
    // any other character.
    if (c == u' ' && Multiple(h) && !Extended(h)) {
        Toggle(h, l, l.caret);
        return;
    }
    if (c < 0x20 || !HasStrings(h)) return;
    const std::u16string prefix(1, c);
    // The search begins after the present item, so pressing the same letter again walks through
    // the items that start with it and wraps round.
    const int from = Multiple(h) ? l.caret : l.current;
    const int i = Find(h, l, from, &prefix, 0, false);
    if (i >= 0) MoveTo(h, l, i, false, false, true);
}

void ButtonDown(HWND h, List& l, int x, int y, WPARAM keys) {
    // Taking the focus first lets the parent receive LBN_SETFOCUS before any LBN_SELCHANGE from
    // this click.
    if (GetFocus() != h) SetFocus(h);
    bool outside = false;
    const int i = ItemAt(h, l, x, y, &outside);
    // A click below the last item changes no selection and starts no drag.
    if (!Valid(l, i) || outside) return;
    if (Multiple(h) && !Extended(h)) {
        Toggle(h, l, i);
    } else if (Extended(h) && (keys & MK_CONTROL)) {
        Toggle(h, l, i);
    } else {
        MoveTo(h, l, i, (keys & MK_SHIFT) != 0, false, true);
    }
    l.tracking = true;
    // Capture keeps the moves coming when the pointer leaves the window, which Drag needs in order
    // to scroll.
    SetCapture(h);
}

void Drag(HWND h, List& l, int x, int y) {
    if (!l.tracking || Count(l) == 0) return;
    // In the plain multiple kind a press toggles one item, and dragging on does nothing.
    if (Multiple(h) && !Extended(h)) return;
    RECT c;
    GetClientRect(h, &c);
    // Past the top or bottom the list scrolls one item toward the pointer.
    if (y < 0 && !Columns(h)) SetTop(h, l, l.top - 1);
    else if (y >= c.bottom && !Columns(h)) SetTop(h, l, l.top + 1);
    // The height is clamped so that a pointer past an edge picks the item at that edge, just after
    // the scroll brought it into view.
    const int i = ItemAt(h, l, x, std::clamp(y, 0, std::max(0, static_cast<int>(c.bottom) - 1)), nullptr);
    // Acts only when the item changes, so moves within one item send no repeated notifications. In
    // extended lists the drag counts as a Shift move and selects from the anchor to the pointer.
    if (Valid(l, i) && i != (Multiple(h) ? l.caret : l.current)) MoveTo(h, l, i, Extended(h), false, true);
}

void Scroll(HWND h, List& l, WPARAM wp, bool horizontal) {
    // Horizontal scrolling goes by whole columns, so a step is one column's worth of items. With 6
    // rows and 3 columns a page step is 18 - 6 = 12, which keeps one column in view.
    const int unit = horizontal ? RowsPerColumn(h, l) : 1;
    const int page = horizontal ? PageSize(h, l) : RowsPerColumn(h, l);
    switch (LOWORD(wp)) {
    case SB_LINEUP: SetTop(h, l, l.top - unit); break;
    case SB_LINEDOWN: SetTop(h, l, l.top + unit); break;
    case SB_PAGEUP: SetTop(h, l, l.top - std::max(unit, page - unit)); break;
    case SB_PAGEDOWN: SetTop(h, l, l.top + std::max(unit, page - unit)); break;
    case SB_THUMBTRACK:
    // The thumb position is in the bar's units: position 2 with 6 rows is item 12.
    case SB_THUMBPOSITION: SetTop(h, l, static_cast<int16_t>(HIWORD(wp)) * unit); break;
    case SB_TOP: SetTop(h, l, 0); break;
    case SB_BOTTOM: SetTop(h, l, MaxTop(h, l)); break;
    default: break;
    }
}

LRESULT ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    List* lp0 = Get(h);
    if (msg == WM_NCCREATE) {
        // The state is created on WM_NCCREATE because the messages that follow, WM_CREATE among
        // them, depend on it.
        lp0 = new List;
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(lp0));
        return DefWindowProcW(h, msg, wp, lp);
    }
    if (!lp0) return DefWindowProcW(h, msg, wp, lp);
    List& l = *lp0;
    // Many messages pass an index in wp; the signed conversion turns an all-ones value back into
    // -1.
    const int i = static_cast<int>(static_cast<intptr_t>(wp));
    switch (msg) {
    case WM_CREATE:
        l.wantsVertical = (Style(h) & WS_VSCROLL) != 0;
        l.wantsHorizontal = (Style(h) & WS_HSCROLL) != 0;
        Measure(h, l);
        l.redraw = !(Style(h) & LBS_NOREDRAW);
        if (Style(h) & LBS_OWNERDRAWFIXED) {
            MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), 0, 0, static_cast<UINT>(l.itemHeight), 0};
            // The owner is offered the font height as the default. An unanswered request or a
            // height of 0 keeps it, and larger answers are capped at 255, the limit
            // LB_SETITEMHEIGHT also applies.
            if (AskOwner(h, WM_MEASUREITEM, &mis) && mis.itemHeight > 0) l.itemHeight = std::min<int>(static_cast<int>(mis.itemHeight), 255);
        }
        UpdateScrollBars(h, l);
        return 0;
    case WM_NCDESTROY:
        // The pointer is cleared before the state is freed, so a later message finds null and goes
        // to the default procedure.
        SetWindowLongPtrW(h, 0, 0);
        delete lp0;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_SETFONT:
        // The font stays the property of the caller; nothing here deletes it.
        l.font = reinterpret_cast<HFONT>(wp);
        // A height fixed by the owner survives a change of font.
        if (!(Style(h) & LBS_OWNERDRAWFIXED)) Measure(h, l);
        UpdateScrollBars(h, l);
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l.font);
    case WM_SETREDRAW:
        l.redraw = wp != 0;
        if (l.redraw) {
            // Changes made while drawing was off updated the bars without drawing them, so they
            // are set again along with the full repaint.
            UpdateScrollBars(h, l);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_SIZE:
        // A larger window lowers the greatest valid top; without this, blank space could remain
        // below the last item.
        l.top = std::min(l.top, MaxTop(h, l));
        UpdateScrollBars(h, l);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, l); return 0;
    case WM_SETFOCUS:
        l.focused = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        l.focused = false;
        if (l.tracking) {
            // Cleared before the release, because ReleaseCapture can send WM_CAPTURECHANGED back
            // into this procedure.
            l.tracking = false;
            if (GetCapture() == h) ReleaseCapture();
        }
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, LBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: return 0x0001 | 0x0080;  // arrows and characters
    case WM_KEYDOWN: KeyDown(h, l, wp); return 0;
    case WM_CHAR: Char(h, l, static_cast<char16_t>(wp)); return 0;
    case WM_LBUTTONDOWN: ButtonDown(h, l, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), wp); return 0;
    case WM_MOUSEMOVE:
        if ((wp & MK_LBUTTON) && GetCapture() == h) Drag(h, l, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_LBUTTONUP: case WM_CAPTURECHANGED:
        if (l.tracking) {
            l.tracking = false;
            // On WM_CAPTURECHANGED the capture has already gone, so only a button release gives it
            // up.
            if (msg == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
        }
        return 0;
    // The second press of a double click arrives here instead of as WM_LBUTTONDOWN, so a
    // single-selection list selects here too. Multiple-selection lists keep the result of the
    // first click.
    case WM_LBUTTONDBLCLK: {
        bool outside = false;
        const int at = ItemAt(h, l, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), &outside);
        if (Valid(l, at) && !outside) {
            if (!Multiple(h)) MoveTo(h, l, at, false, false, true);
            Notify(h, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_VSCROLL: Scroll(h, l, wp, false); return 0;
    case WM_HSCROLL: Scroll(h, l, wp, true); return 0;
    case WM_MOUSEWHEEL: {
        // One notch of 120 upward gives -3, three items (or columns) toward the start. Multiplying
        // before dividing lets finer wheels count: a delta of 40 gives -1.
        const int steps = -3 * static_cast<int16_t>(HIWORD(wp)) / WHEEL_DELTA;
        SetTop(h, l, l.top + steps * (Columns(h) ? RowsPerColumn(h, l) : 1));
        return 0;
    }
    case LB_ADDSTRING: return Insert(h, l, -1, lp);
    case LB_INSERTSTRING: return Insert(h, l, i < 0 ? Count(l) : std::min(i, Count(l)), lp);
    case LB_DELETESTRING:
        if (!Valid(l, i)) return LB_ERR;
        Delete(h, l, i);
        return Count(l);
    case LB_RESETCONTENT:
        l.items.clear();
        l.top = 0;
        l.current = l.anchor = -1;
        l.caret = 0;
        UpdateScrollBars(h, l);
        Refresh(h, l);
        return LB_OKAY;
    case LB_GETCOUNT: return Count(l);
    // The caller's buffer must hold the text and a terminating zero, one unit more than
    // LB_GETTEXTLEN reports. Lists without strings write the data word instead and return its
    // size.
    case LB_GETTEXT: {
        if (!Valid(l, i)) return LB_ERR;
        const Item& it = l.items[static_cast<size_t>(i)];
        if (!HasStrings(h)) {
            if (lp) *reinterpret_cast<ULONG_PTR*>(lp) = it.data;
            return sizeof(ULONG_PTR);
        }
        auto* out = reinterpret_cast<WCHAR*>(lp);
        if (out) {
            std::copy(it.text.begin(), it.text.end(), out);
            out[it.text.size()] = 0;
        }
        return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN:
        if (!Valid(l, i)) return LB_ERR;
        return HasStrings(h) ? static_cast<LRESULT>(l.items[static_cast<size_t>(i)].text.size()) : sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
        if (!Valid(l, i)) return LB_ERR;
        return static_cast<LRESULT>(l.items[static_cast<size_t>(i)].data);
    case LB_SETITEMDATA:
        if (!Valid(l, i)) return LB_ERR;
        l.items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
        return LB_OKAY;
    case LB_SETCURSEL:
        if (Multiple(h)) return LB_ERR;
        // An index of -1 is the way to clear the selection, and LB_ERR is the answer then too, so
        // it does not by itself mean failure.
        if (!Valid(l, i)) {
            l.current = -1;
            Refresh(h, l);
            return LB_ERR;
        }
        l.current = l.caret = i;
        ShowItem(h, l, i);
        Refresh(h, l);
        return i;
    case LB_GETCURSEL: return Multiple(h) ? l.caret : l.current;
    case LB_SETSEL: {
        if (!Multiple(h)) return LB_ERR;
        // The index is in lp and the new state in wp; -1 applies the state to every item and
        // leaves caret and anchor alone.
        const int at = static_cast<int>(lp);
        if (at == -1) {
            for (Item& it : l.items) it.selected = wp != 0;
        } else {
            if (!Valid(l, at)) return LB_ERR;
            l.items[static_cast<size_t>(at)].selected = wp != 0;
            l.caret = at;
            if (wp) l.anchor = at;
        }
        Refresh(h, l);
        return LB_OKAY;
    }
    case LB_GETSEL:
        if (!Valid(l, i)) return LB_ERR;
        return Multiple(h) ? (l.items[static_cast<size_t>(i)].selected ? 1 : 0) : (i == l.current ? 1 : 0);
    case LB_GETSELCOUNT: return Multiple(h) ? SelectedCount(l) : LB_ERR;
    case LB_GETSELITEMS: {
        if (!Multiple(h)) return LB_ERR;
        auto* out = reinterpret_cast<int*>(lp);
        int n = 0;
        // wp is the capacity of the caller's array; the walk stops once that many indexes, in
        // ascending order, are written.
        for (int k = 0; k < Count(l) && n < i; ++k)
            if (l.items[static_cast<size_t>(k)].selected) {
                if (out) out[n] = k;
                ++n;
            }
        return n;
    }
    case LB_SELITEMRANGE:
        if (!Multiple(h)) return LB_ERR;
        SelectRange(l, LOWORD(lp), HIWORD(lp), wp != 0);
        Refresh(h, l);
        return LB_OKAY;
    case LB_SELITEMRANGEEX:
        if (!Multiple(h)) return LB_ERR;
        // The order of the ends picks the action: 2 and 5 select items 2 to 5, while 5 and 2
        // deselect the same items.
        if (i <= static_cast<int>(lp)) SelectRange(l, i, static_cast<int>(lp), true);
        else SelectRange(l, static_cast<int>(lp), i, false);
        Refresh(h, l);
        return LB_OKAY;
    case LB_SETCARETINDEX:
        if (!Valid(l, i)) return LB_ERR;
        l.caret = i;
        // In a single-selection list the caret and the selection move together, so this selects
        // the item as well. A nonzero lp leaves the scroll position alone.
        if (!Multiple(h)) l.current = i;
        if (!lp) ShowItem(h, l, i);
        Refresh(h, l);
        return LB_OKAY;
    case LB_GETCARETINDEX: return Multiple(h) ? l.caret : (l.current < 0 ? 0 : l.current);
    case LB_SETANCHORINDEX:
        if (!Valid(l, i)) return LB_ERR;
        l.anchor = i;
        return LB_OKAY;
    case LB_GETANCHORINDEX: return l.anchor;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
        std::u16string text;
        const bool strings = HasStrings(h);
        if (strings && lp) text = reinterpret_cast<const WCHAR*>(lp);
        const int found = Find(h, l, i, strings ? &text : nullptr, static_cast<ULONG_PTR>(lp), msg == LB_FINDSTRINGEXACT);
        // LB_SELECTSTRING shares the prefix search and then selects the match, which only
        // single-selection lists allow.
        if (msg != LB_SELECTSTRING || found < 0) return found;
        if (Multiple(h)) return LB_ERR;
        l.current = l.caret = found;
        ShowItem(h, l, found);
        Refresh(h, l);
        return found;
    }
    case LB_GETTOPINDEX: return l.top;
    case LB_SETTOPINDEX:
        // An empty list accepts any index that is not negative, and SetTop brings it to 0.
        if (i < 0 || (i >= Count(l) && Count(l) > 0)) return LB_ERR;
        SetTop(h, l, i);
        return LB_OKAY;
    case LB_GETITEMRECT: {
        // Item 0 of an empty list has a rectangle too, the place where Paint draws the focus.
        if (!Valid(l, i) && !(i == 0 && Count(l) == 0)) return LB_ERR;
        if (lp) *reinterpret_cast<RECT*>(lp) = ItemRect(h, l, i);
        return 1;
    }
    case LB_SETITEMHEIGHT: {
        const int height = static_cast<int>(LOWORD(lp));
        if (height <= 0 || height > 255) return LB_ERR;
        l.itemHeight = height;
        l.top = std::min(l.top, MaxTop(h, l));
        UpdateScrollBars(h, l);
        Refresh(h, l);
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT: return l.itemHeight;
    case LB_SETCOLUMNWIDTH:
        if (static_cast<int>(wp) <= 0) return LB_ERR;
        l.columnWidth = static_cast<int>(wp);
        UpdateScrollBars(h, l);
        Refresh(h, l);
        return LB_OKAY;
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        const int at = ItemAt(h, l, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), &outside);
        // The low word is the item and the high word is 1 for a point outside the items. An empty
        // list answers item 0 with the outside mark, since -1 would not fit the word.
        return MAKELONG(static_cast<WORD>(std::max(at, 0)), outside ? 1 : 0);
    }
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

void RegisterListBoxClass() {
    WNDCLASSW wc{};
    // Without this style the window would get no WM_LBUTTONDBLCLK, and so the parent no
    // LBN_DBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ListProc;
    // Reserves the room at offset 0 where ListProc keeps its List pointer.
    wc.cbWndExtra = sizeof(List*);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kListBoxClass;
    RegisterClassW(&wc);
}

}  // namespace qnui
