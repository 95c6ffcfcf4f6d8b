// Measuring and drawing menus in the classic look: the bar in a window's frame (wrapping onto
// more lines when the window is too narrow), popups with raised frames, check marks, submenu
// arrows, etched separators and column breaks, engraved disabled text and owner-drawn items.
#include <algorithm>

#include "platform/ui/menu_internal.h"

namespace qnmenu {

namespace {
// Works out where the items of a menu bar or popup go, and paints them there. The two halves meet
// in a list of cells: LayoutBar and LayoutPopup pair a rectangle with an item index, and DrawBar
// and DrawPopupItems follow that index back to the item. DrawBar lays the bar out afresh on each
// call, while DrawPopupItems is handed a layout made earlier. Cell rectangles count from the top
// left corner of the bar or popup. Owner-drawn items are measured and painted through messages to
// the owner window.
constexpr int kBarLine = 19;      // SM_CYMENU
constexpr int kItemHeight = 17;   // a text item of a popup
constexpr int kSeparator = 9;
constexpr int kCheckColumn = 17;  // check marks left of the text
constexpr int kArrowColumn = 17;  // submenu arrows right of it
constexpr int kShortcutGap = 18;
constexpr int kBarPadding = 8;
constexpr int kButton = 16;       // the maximised child's buttons in the bar

// Gives a screen DC with the menu font selected, so that widths agree with what is drawn later. It
// can be null, which callers must check, and otherwise they hand it back with ReleaseDC.
HDC MeasureDC() {
    HDC dc = GetDC(nullptr);
    if (dc) SelectObject(dc, MenuFont());
    return dc;
}

// Removes the mnemonic marks so that only visible characters are measured: "&File" becomes "File",
// "A && B" becomes "A & B", and a lone "&" at the end is dropped.
std::u16string Strip(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

// Each row is a zero-terminated string; characters other than 'X' leave the background as it is.
void SetPixels(HDC dc, int x, int y, const char* const* rows, int count, COLORREF c) {
    for (int r = 0; r < count; ++r)
        for (int k = 0; rows[r][k]; ++k)
            if (rows[r][k] == 'X') SetPixelV(dc, x + k, y + r, c);
}

void DrawCheck(HDC dc, const RECT& column, COLORREF c) {
    static const char* const kCheck[] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
    // Centres the 7 by 7 mark: in a column 17 wide it starts (17 - 7) / 2 = 5 pixels in.
    int x = column.left + (column.right - column.left - 7) / 2, y = column.top + (column.bottom - column.top - 7) / 2;
    SetPixels(dc, x, y, kCheck, 7, c);
}

void DrawArrow(HDC dc, const RECT& r, COLORREF c) {
    static const char* const kArrow[] = {"X...", "XX..", "XXX.", "XXXX", "XXX.", "XX..", "X..."};
    // The arrow is 4 pixels wide, so starting 12 from the right edge leaves 8 free after it.
    int x = r.right - 12, y = r.top + (r.bottom - r.top - 7) / 2;
    SetPixels(dc, x, y, kArrow, 7, c);
}

// The rectangle is taken by value because DrawTextW wants one it may write to.
void Text(HDC dc, const std::u16string& s, RECT r, UINT format, COLORREF c) {
    SetTextColor(dc, c);
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, format | DT_SINGLELINE | DT_VCENTER);
}

// Disabled text is engraved: a highlight one pixel down and right, the shadow colour on top.
void EngravedText(HDC dc, const std::u16string& s, const RECT& r, UINT format) {
    RECT lit{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    Text(dc, s, lit, format, GetSysColor(COLOR_BTNHIGHLIGHT));
    Text(dc, s, r, format, GetSysColor(COLOR_BTNSHADOW));
}

void FillColour(HDC dc, const RECT& r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }

void DrawMdiButton(HDC dc, const RECT& r, Extra kind) {
    RECT rc = r;
    FillColour(dc, rc, COLOR_BTNFACE);
    DrawEdge(dc, &rc, EDGE_RAISED, BF_RECT);
    COLORREF c = GetSysColor(COLOR_BTNTEXT);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    auto bar = [&](int l, int t, int rr, int b) {
        RECT x{l, t, rr, b};
        HBRUSH br = CreateSolidBrush(c);
        FillRect(dc, &x, br);
        DeleteObject(br);
    };
    if (kind == Extra::CloseButton) {
        // Both strokes of the cross are drawn at once, two pixels thick, over six rows. Row 0 sets
        // cx-3, cx-2 and cx+2, cx+3; by row 5 the strokes have changed sides.
        for (int i = 0; i < 6; ++i) {
            SetPixelV(dc, cx - 3 + i, cy - 3 + i, c);
            SetPixelV(dc, cx - 2 + i, cy - 3 + i, c);
            SetPixelV(dc, cx + 2 - i, cy - 3 + i, c);
            SetPixelV(dc, cx + 3 - i, cy - 3 + i, c);
        }
    } else if (kind == Extra::MinButton) {
        bar(cx - 3, cy + 2, cx + 3, cy + 4);
    } else {
        // Two overlapping windows: the first two bars are the visible top and right edges of the
        // rear one, the other four outline the front one.
        bar(cx - 2, cy - 4, cx + 4, cy - 2);
        bar(cx + 3, cy - 2, cx + 4, cy + 1);
        bar(cx - 4, cy - 1, cx + 2, cy + 1);
        bar(cx - 4, cy + 1, cx - 3, cy + 4);
        bar(cx + 1, cy + 1, cx + 2, cy + 4);
        bar(cx - 4, cy + 3, cx + 2, cy + 4);
    }
}

void DrawChildIcon(HDC dc, const RECT& r) {
    // a small window picture stands for the child's window menu
    RECT box{r.left + 2, r.top + 3, r.left + 16, r.top + 15};
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNTEXT));
    RECT title{box.left + 1, box.top + 1, box.right - 1, box.top + 4};
    FillColour(dc, title, COLOR_ACTIVECAPTION);
    RECT body{box.left + 1, box.top + 4, box.right - 1, box.bottom - 1};
    FillColour(dc, body, COLOR_WINDOW);
}

// Lets the owner paint one item through WM_DRAWITEM. The record lives on this stack frame, so it
// is valid only while the message is being handled.
void OwnerDraw(HWND owner, Menu* m, const Item& it, HDC dc, const RECT& r, bool selected, UINT action) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_MENU;
    d.itemID = it.id;
    d.itemAction = action;
    d.itemState = (selected ? ODS_SELECTED : 0) | ((it.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                  ((it.state & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.state & MF_CHECKED) ? ODS_CHECKED : 0);
    d.hwndItem = reinterpret_cast<HWND>(m->handle);
    d.hDC = dc;
    d.rcItem = r;
    d.itemData = it.data;
    // The owner may change the font, colours or clipping of the DC; saving and restoring around
    // the message keeps that from reaching the items drawn next.
    int saved = SaveDC(dc);
    SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d));
    RestoreDC(dc, saved);
}

}  // namespace

HFONT MenuFont() {
    static HFONT font = nullptr;
    // Created on first use and then shared by all measuring and drawing, so callers select it but
    // must not delete it. The negative height asks for a character height of 11 pixels rather than
    // a cell height.
    if (!font) font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"MS Sans Serif");
    return font;
}

int TextWidth(HDC dc, const std::u16string& s) {
    std::u16string t = Strip(s);
    if (t.empty()) return 0;
    SIZE size{};
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
    return size.cx;
}

// Splits at the first tab: "Close\tAlt+F4" gives "Close" and "Alt+F4". Without a tab the shortcut
// comes back empty.
void SplitText(const std::u16string& s, std::u16string* label, std::u16string* shortcut) {
    size_t tab = s.find(u'\t');
    *label = tab == std::u16string::npos ? s : s.substr(0, tab);
    *shortcut = tab == std::u16string::npos ? std::u16string() : s.substr(tab + 1);
}

// Finds the character after the first single "&" of the label, with a to z raised to capitals;
// "Save &as" gives 'A'. The result is 0 when there is none.
char16_t Mnemonic(const std::u16string& s) {
    // Stopping one short keeps s[i + 1] in range and ignores a trailing "&". Writing it as i + 1
    // also copes with an empty string, where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == u'\t') break;
        if (s[i] != u'&') continue;
        if (s[i + 1] == u'&') {
            ++i;
            continue;
        }
        char16_t c = s[i + 1];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        return c;
    }
    return 0;
}

std::vector<Cell> LayoutBar(HWND owner, Menu* m, int width, int* height) {
    std::vector<Cell> cells;
    // On a screen no one sees, the bar is neither drawn nor clicked: its titles are not measured
    // (the first measure loads and registers every font, a tenth of a headless start-up), each
    // counts its padding alone and the bar keeps to its lines as items and breaks place them.
    HDC dc = qnui::S().unseen ? nullptr : MeasureDC();
    int x = 0, line = 0;
    std::vector<int> buttons;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.extra == Extra::MinButton || it.extra == Extra::RestoreButton || it.extra == Extra::CloseButton) {
            // The buttons are held back because they go at the right end, after the line count of
            // the titles is known.
            buttons.push_back(static_cast<int>(i));
            continue;
        }
        int w;
        if (it.extra == Extra::ChildSysMenu) {
            w = 18;
        } else if (it.type & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mi{ODT_MENU, 0, it.id, 0, 0, it.data};
            SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
            // The limit is applied while the value is still unsigned, so a huge width becomes 2000
            // and not a negative number.
            w = static_cast<int>(std::min<UINT>(mi.itemWidth, 2000));
        } else if (it.type & MF_SEPARATOR) {
            w = 8;
        } else {
            std::u16string label, shortcut;
            SplitText(it.text, &label, &shortcut);
            w = (dc ? TextWidth(dc, label) : 0) + 2 * kBarPadding;
        }
        // a title that does not fit starts the next line
        if ((x > 0 && x + w > width) || ((it.type & (MF_MENUBREAK | MF_MENUBARBREAK)) && x > 0)) {
            x = 0;
            ++line;
        }
        cells.push_back(Cell{{x, line * kBarLine, x + w, (line + 1) * kBarLine}, static_cast<int>(i)});
        x += w;
    }
    if (!buttons.empty()) {
        int need = static_cast<int>(buttons.size()) * kButton + 4;
        // Buttons that would run into the last title get a line of their own.
        if (x + need > width && x > 0) ++line;
        int bx = width - 2;
        // Goes from right to left, so the last button ends up outermost and these cells are not in
        // item order; use the cell's index. In a bar 300 wide, with close last of three, they
        // start at 282, 264 and 248: the 2 pixel gap beside close and the 2 pixel margin are the 4
        // added to the space needed.
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            bx -= kButton;
            int top = line * kBarLine + 2;
            cells.push_back(Cell{{bx, top, bx + kButton, top + 14}, *it});
            if (m->items[static_cast<size_t>(*it)].extra == Extra::CloseButton) bx -= 2;
        }
    }
    if (dc) ReleaseDC(nullptr, dc);
    // An empty bar still takes one line.
    if (height) *height = m->items.empty() ? kBarLine : (line + 1) * kBarLine;
    return cells;
}

void DrawBar(HWND owner, Menu* m, HDC dc, const RECT& bar, int selected, bool open) {
    FillColour(dc, bar, COLOR_MENU);
    int width = bar.right - bar.left;
    // This measures again, so owner-drawn items receive WM_MEASUREITEM on each paint of the bar.
    std::vector<Cell> cells = LayoutBar(owner, m, width, nullptr);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (const Cell& c : cells) {
        const Item& it = m->items[static_cast<size_t>(c.index)];
        RECT r = c.rect;
        qnui::OffsetRect(r, bar.left, bar.top);
        if (it.extra == Extra::MinButton || it.extra == Extra::RestoreButton || it.extra == Extra::CloseButton) {
            DrawMdiButton(dc, r, it.extra);
            continue;
        }
        if (it.extra == Extra::ChildSysMenu) {
            DrawChildIcon(dc, r);
            continue;
        }
        // The selection is an item index, not a place in the cell list.
        bool sel = c.index == selected;
        if (it.type & MF_OWNERDRAW) {
            OwnerDraw(owner, m, it, dc, r, sel, ODA_DRAWENTIRE);
            continue;
        }
        if (it.type & MF_SEPARATOR) continue;
        std::u16string label, shortcut;
        SplitText(it.text, &label, &shortcut);
        RECT t = r;
        if (sel) {
            RECT e = r;
            DrawEdge(dc, &e, open ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            // An open title shifts by a pixel with its sunken edge, so that it looks pressed.
            if (open) qnui::OffsetRect(t, 1, 1);
        }
        if (Disabled(it)) EngravedText(dc, label, t, DT_CENTER);
        else Text(dc, label, t, DT_CENTER, GetSysColor(COLOR_MENUTEXT));
    }
    SelectObject(dc, oldFont);
}

// Works in two passes. The first measures the items, splits them into columns and collects the
// widest label, shortcut and owner-drawn item of each; the second can then give all cells of a
// column the same width and shortcut position.
PopupLayout LayoutPopup(HWND owner, Menu* m, int maxHeight) {
    PopupLayout out;
    HDC dc = MeasureDC();
    struct Column {
        size_t first = 0, last = 0;  // items [first, last)
        int labelW = 0, shortcutW = 0, ownerW = 0, height = 0;
        bool barBreak = false;
    };
    std::vector<Column> columns(1);
    std::vector<int> heights(m->items.size(), kItemHeight), ownerWidths(m->items.size(), 0);
    // Room for at least one text item remains, however small the height given.
    int usable = std::max(kItemHeight, maxHeight - 2 * kPopupBorder);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        int h = kItemHeight;
        if (it.type & MF_SEPARATOR) {
            h = kSeparator;
        } else if (it.type & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mi{ODT_MENU, 0, it.id, 0, 0, it.data};
            SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
            // An owner that leaves the height at 0 gets the height of a text item.
            h = mi.itemHeight ? static_cast<int>(std::min<UINT>(mi.itemHeight, 1000)) : kItemHeight;
            ownerWidths[i] = static_cast<int>(std::min<UINT>(mi.itemWidth, 2000));
        }
        heights[i] = h;
        Column& cur = columns.back();
        // A break on the first item of a column is ignored, as it would leave an empty column
        // behind.
        bool brk = (it.type & (MF_MENUBREAK | MF_MENUBARBREAK)) && i > cur.first;
        // a full screen starts a new column too
        if (brk || (i > cur.first && cur.height + h > usable)) {
            cur.last = i;
            Column next;
            next.first = i;
            next.barBreak = (it.type & MF_MENUBARBREAK) != 0;
            columns.push_back(next);
        }
        // Fetched again because push_back may have moved the columns, leaving cur dangling.
        Column& col = columns.back();
        col.height += h;
        if (it.type & MF_OWNERDRAW) {
            col.ownerW = std::max(col.ownerW, ownerWidths[i]);
        } else if (!(it.type & MF_SEPARATOR)) {
            std::u16string label, shortcut;
            SplitText(it.text, &label, &shortcut);
            if (dc) {
                col.labelW = std::max(col.labelW, TextWidth(dc, label));
                if (!shortcut.empty()) col.shortcutW = std::max(col.shortcutW, TextWidth(dc, shortcut));
            }
        }
    }
    // Closes the last column, which no later break has ended.
    columns.back().last = m->items.size();
    int x = kPopupBorder, maxH = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        Column& col = columns[c];
        if (c > 0 && col.barBreak) {
            // The divider takes the middle two of the four pixels added here, leaving one free on
            // each side.
            out.barColumns.push_back(x + 1);
            x += 4;
        }
        // With a label of 60 and a shortcut of 40 this is 17 + 60 + 18 + 40 + 17 = 152, and the
        // shortcut starts at 17 + 60 + 18 = 95.
        int w = kCheckColumn + col.labelW + (col.shortcutW ? kShortcutGap + col.shortcutW : 0) + kArrowColumn;
        // The owner's width counts as the full width of the item; no check or arrow column is
        // added to it.
        w = std::max(w, col.ownerW);
        int y = kPopupBorder;
        // shortcuts line up after the widest label of their column
        int shortcutX = kCheckColumn + col.labelW + kShortcutGap;
        for (size_t i = col.first; i < col.last; ++i) {
            out.cells.push_back(Cell{{x, y, x + w, y + heights[i]}, static_cast<int>(i), shortcutX});
            y += heights[i];
        }
        maxH = std::max(maxH, col.height);
        x += w;
    }
    if (dc) ReleaseDC(nullptr, dc);
    out.width = x + kPopupBorder;
    out.height = std::max(maxH, 0) + 2 * kPopupBorder;
    // Without items the popup still gets a small visible body, 40 by 4 inside its border.
    if (m->items.empty()) {
        out.width = 2 * kPopupBorder + 40;
        out.height = 2 * kPopupBorder + 4;
    }
    return out;
}

void DrawPopupItems(HWND owner, Menu* m, HDC dc, const PopupLayout& layout, int selected) {
    RECT all{0, 0, layout.width, layout.height};
    FillColour(dc, all, COLOR_MENU);
    RECT frame = all;
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (int x : layout.barColumns) {
        RECT dark{x, kPopupBorder, x + 1, layout.height - kPopupBorder};
        RECT lit{x + 1, kPopupBorder, x + 2, layout.height - kPopupBorder};
        FillColour(dc, dark, COLOR_BTNSHADOW);
        FillColour(dc, lit, COLOR_BTNHIGHLIGHT);
    }
    for (const Cell& c : layout.cells) {
        if (c.index < 0 || c.index >= static_cast<int>(m->items.size())) continue;  // the menu changed meanwhile
        const Item& it = m->items[static_cast<size_t>(c.index)];
        RECT r = c.rect;
        bool sel = c.index == selected;
        if (it.type & MF_SEPARATOR) {
            // In a separator 9 high the dark line falls on row 3 and the light one on row 4, which
            // together look etched.
            int y = r.top + (r.bottom - r.top) / 2 - 1;
            RECT dark{r.left + 1, y, r.right - 1, y + 1}, lit{r.left + 1, y + 1, r.right - 1, y + 2};
            FillColour(dc, dark, COLOR_BTNSHADOW);
            FillColour(dc, lit, COLOR_BTNHIGHLIGHT);
            continue;
        }
        if (it.type & MF_OWNERDRAW) {
            // the selected item is drawn as a selection change, so that its owner shows it
            OwnerDraw(owner, m, it, dc, r, sel, sel ? ODA_SELECT : ODA_DRAWENTIRE);
            SelectObject(dc, MenuFont());
            SetBkMode(dc, TRANSPARENT);
            continue;
        }
        if (sel) FillColour(dc, r, COLOR_HIGHLIGHT);
        std::u16string label, shortcut;
        SplitText(it.text, &label, &shortcut);
        RECT lr{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
        RECT sr{r.left + c.shortcut, r.top, r.right - kArrowColumn, r.bottom};
        COLORREF fg = sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT);
        bool off = Disabled(it);
        // Engraving relies on the menu background, so a disabled item that is selected gets plain
        // grey text on the highlight instead.
        if (off && !sel) {
            EngravedText(dc, label, lr, DT_LEFT);
            if (!shortcut.empty()) EngravedText(dc, shortcut, sr, DT_LEFT | DT_NOPREFIX);
        } else {
            COLORREF c2 = off ? GetSysColor(COLOR_GRAYTEXT) : fg;
            Text(dc, label, lr, DT_LEFT, c2);
            if (!shortcut.empty()) Text(dc, shortcut, sr, DT_LEFT | DT_NOPREFIX, c2);
        }
        // The check mark and arrow take the text's colour, so they stay visible on the highlight.
        COLORREF mark = off ? GetSysColor(COLOR_GRAYTEXT) : fg;
        if (it.state & MF_CHECKED) DrawCheck(dc, RECT{r.left, r.top, r.left + kCheckColumn, r.bottom}, mark);
        if (it.sub) DrawArrow(dc, r, mark);
    }
    SelectObject(dc, oldFont);
}

}  // namespace qnmenu
