// The "EDIT" window class: single-line (horizontal scrolling) and multi-line (word wrap, vertical
// scroll bar) text editing with selection, one-level undo and the text clipboard.
#include "platform/ui/edit.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/os/utf16_text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

namespace {

// Keeps one text per control and turns window messages into edits of it. EditProc finds the
// control's Edit in the window's extra bytes and hands keys, characters and mouse positions to the
// helpers. Text changes go through Replace, SetText or Undo, which run Layout to rebuild the line
// table and then Refresh to scroll to the caret and repaint. Hit tests, caret movement and
// painting all read that table, so Layout must run first after a change of text, font, size or
// margins.
constexpr WCHAR kEditClass[] = u"EDIT";
constexpr uintptr_t kCaretTimer = 0xED17;
constexpr char16_t kBullet = 0x25CF;

// A row of the text as unit indexes. At a wrap, end equals the next line's start; at a CR LF the
// next start is end + 2, so "ab\r\ncd" gives {0,2} and {4,6}.
struct Line {
    size_t start = 0;
    size_t end = 0;  // first unit after the line's text (its break excluded)
};

// State of one control, allocated on WM_NCCREATE and deleted on WM_NCDESTROY. The selection lies
// between anchor, the fixed end, and caret, the moving end, in either order; when they are equal
// nothing is selected.
struct Edit {
    std::u16string text;
    size_t anchor = 0;
    size_t caret = 0;
    size_t limit = kEditDefaultLimit;
    bool modified = false;
    // The text Undo swaps in; it counts only while canUndo is set.
    std::u16string undoText;
    size_t undoAnchor = 0, undoCaret = 0;
    bool canUndo = false;
    bool typingRun = false;  // consecutive typing is undone as one step
    // Set by WM_SETFONT and not deleted here; null means DEFAULT_GUI_FONT.
    HFONT font = nullptr;
    int leftMargin = 1, rightMargin = 1;
    // Pixels by which a single line is scrolled left; ShowCaretPos holds it at 0 in multi-line
    // controls.
    int xOffset = 0;
    size_t firstLine = 0;
    bool caretOn = false;
    bool focused = false;
    bool dragging = false;
    int goalX = -1;  // the column Up and Down keep
    std::vector<Line> lines;
    int lineHeight = 16;
};

Edit* Get(HWND h) { return reinterpret_cast<Edit*>(GetWindowLongPtrW(h, 0)); }
DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }
bool Multi(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }

size_t SelMin(const Edit& e) { return std::min(e.anchor, e.caret); }
size_t SelMax(const Edit& e) { return std::max(e.anchor, e.caret); }

// A position never splits a CR LF pair or a surrogate pair.
size_t Snap(const Edit& e, size_t p) {
    // Clamped first, so a position past the end becomes the end. In "a\r\nb" position 2 lies
    // between CR and LF and becomes 1.
    p = std::min(p, e.text.size());
    if (p > 0 && p < e.text.size()) {
        if (e.text[p - 1] == u'\r' && e.text[p] == u'\n') --p;
        else if (e.text[p] >= 0xDC00 && e.text[p] <= 0xDFFF && e.text[p - 1] >= 0xD800 && e.text[p - 1] <= 0xDBFF) --p;
    }
    return p;
}

size_t NextPos(const Edit& e, size_t p) {
    if (p >= e.text.size()) return e.text.size();
    // CR LF counts as one step: in "a\r\nb" position 1 goes to 3.
    if (e.text[p] == u'\r' && p + 1 < e.text.size() && e.text[p + 1] == u'\n') return p + 2;
    if (e.text[p] >= 0xD800 && e.text[p] <= 0xDBFF && p + 1 < e.text.size()) return p + 2;
    return p + 1;
}
size_t PrevPos(const Edit& e, size_t p) {
    if (p == 0) return 0;
    // One unit back may land inside a pair, and Snap then moves to its front: in "a\r\nb" 3
    // becomes 2 and then 1.
    return Snap(e, p - 1);
}

// The text a line shows: bullets in place of a password's characters.
std::u16string Shown(HWND h, const Edit& e, const Line& l) {
    std::u16string s = e.text.substr(l.start, l.end - l.start);
    // One bullet per unit keeps the length, so indexes into the shown string still match the text.
    if (Style(h) & ES_PASSWORD) std::fill(s.begin(), s.end(), kBullet);
    return s;
}

// A device context with the control's font selected, for measuring outside WM_PAINT. The
// destructor puts the old font back before it releases the context.
class FontDC {
public:
    FontDC(HWND h, const Edit& e) : h_(h), dc_(GetDC(h)) {
        old_ = SelectObject(dc_, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(DEFAULT_GUI_FONT));
    }
    ~FontDC() {
        SelectObject(dc_, old_);
        ReleaseDC(h_, dc_);
    }
    HDC dc() const { return dc_; }

private:
    HWND h_;
    HDC dc_;
    HGDIOBJ old_;
};

int Width(HDC dc, const std::u16string& s, size_t n) {
    if (n == 0) return 0;
    SIZE sz{};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(n), &sz);
    return sz.cx;
}

// Widths of every prefix of s: w[i] is the width of the first i units.
std::vector<int> Prefixes(HDC dc, const std::u16string& s) {
    // One entry more than there are units, so the width from i to j is w[j] - w[i] even when j is
    // the end.
    std::vector<int> w(s.size() + 1, 0);
    if (s.empty()) return w;
    std::vector<int> part(s.size(), 0);
    int fit = 0;
    SIZE sz{};
    if (GetTextExtentExPointW(dc, s.c_str(), static_cast<int>(s.size()), 0x7FFFFFFF, &fit, part.data(), &sz)) {
        // The max keeps widths from falling between one prefix and the next, so callers can scan
        // them as ascending.
        for (size_t i = 0; i < s.size(); ++i) w[i + 1] = std::max(part[i], i ? w[i] : 0);
    } else {
        for (size_t i = 1; i <= s.size(); ++i) w[i] = Width(dc, s, i);
    }
    return w;
}

// The client area inside the margins. A single line is centred: a height of 24 with 16-pixel lines
// moves top down by 4. Margins wider than the window give a width of zero, not a negative one.
RECT FormatRect(HWND h, const Edit& e) {
    RECT r;
    GetClientRect(h, &r);
    r.left += e.leftMargin;
    r.right -= e.rightMargin;
    if (r.right < r.left) r.right = r.left;
    if (!Multi(h)) {
        int room = r.bottom - r.top;
        r.top += std::max(0, (room - e.lineHeight) / 2);
    }
    r.bottom = std::max(r.bottom, r.top + e.lineHeight);
    return r;
}

// Counts whole lines, so 100 pixels at 16 each give 6. The minimum of 1 keeps paging moving in a
// very low window.
size_t VisibleLines(HWND h, const Edit& e) {
    RECT c;
    GetClientRect(h, &c);
    return static_cast<size_t>(std::max(1, static_cast<int>((c.bottom - c.top) / std::max(1, e.lineHeight))));
}

// Rebuilds lines from the text. A single-line control gets one entry; otherwise the text is split
// at each CR LF and every paragraph is wrapped to the width FormatRect leaves. Scrolling and
// repainting are left to the caller.
void Layout(HWND h, Edit& e) {
    FontDC fdc(h, e);
    TEXTMETRICW tm{};
    GetTextMetricsW(fdc.dc(), &tm);
    e.lineHeight = std::max(1, static_cast<int>(tm.tmHeight));
    e.lines.clear();
    if (!Multi(h)) {
        e.lines.push_back({0, e.text.size()});
        return;
    }
    RECT fr = FormatRect(h, e);
    int avail = std::max(1, static_cast<int>(fr.right - fr.left));
    size_t p = 0;
    for (;;) {
        size_t brk = e.text.find(u"\r\n", p);
        size_t paraEnd = brk == std::u16string::npos ? e.text.size() : brk;
        std::u16string para = e.text.substr(p, paraEnd - p);
        if (Style(h) & ES_PASSWORD) std::fill(para.begin(), para.end(), kBullet);
        std::vector<int> w = Prefixes(fdc.dc(), para);
        size_t s = 0;
        // The body runs once even for an empty paragraph, so blank lines get an entry: "ab\r\n"
        // gives {0,2} and {4,4}.
        do {
            size_t fit = s;
            while (fit < para.size() && w[fit + 1] - w[s] <= avail) ++fit;
            size_t end = fit;
            if (fit < para.size()) {
                // Break after the last space that fits; a word longer than the line is cut.
                size_t sp = fit;
                while (sp > s && para[sp - 1] != u' ' && para[sp - 1] != u'\t') --sp;
                // In "hello world" with room for 8 units, sp goes back from 8 to 6, giving {0,6}
                // and {6,11} with the space kept on the first line. The s + 1 takes at least one
                // unit when nothing fits; without it the loop would not advance.
                end = sp > s ? sp : std::max(fit, s + 1);
                // A cut between two surrogates moves past the low one, so the pair stays on one
                // line.
                if (end < para.size() && para[end] >= 0xDC00 && para[end] <= 0xDFFF) ++end;
            }
            e.lines.push_back({p + s, p + end});
            s = end;
        } while (s < para.size());
        if (brk == std::u16string::npos) break;
        p = brk + 2;
    }
    if (e.lines.empty()) e.lines.push_back({0, 0});
}

size_t LineOf(const Edit& e, size_t pos) {
    for (size_t i = 0; i < e.lines.size(); ++i) {
        bool last = i + 1 == e.lines.size();
        if (pos < e.lines[i].end || (pos == e.lines[i].end && (last || e.lines[i + 1].start != pos))) return i;
        if (!last && pos < e.lines[i + 1].start) return i;
    }
    return e.lines.empty() ? 0 : e.lines.size() - 1;
}

// Left edge of a line's text in client coordinates (alignment and horizontal scrolling).
int LineX(HWND h, const Edit& e, HDC dc, const Line& l) {
    RECT fr = FormatRect(h, e);
    int avail = fr.right - fr.left;
    int w = Width(dc, Shown(h, e, l), l.end - l.start);
    DWORD st = Style(h);
    int x = fr.left - e.xOffset;
    // Alignment applies only while there is room to spare. A wider line is placed from the left
    // edge less xOffset, so scrolling can reach all of it.
    if (w < avail) {
        if (st & ES_RIGHT) x = fr.right - w;
        else if (st & ES_CENTER) x = fr.left + (avail - w) / 2;
    }
    return x;
}

POINT PosToPoint(HWND h, const Edit& e, HDC dc, size_t pos) {
    size_t li = LineOf(e, pos);
    const Line& l = e.lines[li];
    std::u16string s = Shown(h, e, l);
    RECT fr = FormatRect(h, e);
    int x = LineX(h, e, dc, l) + Width(dc, s, std::min(pos, l.end) - l.start);
    // The min keeps the unsigned subtraction from wrapping round for a line above the view; the
    // next statement gives such a line its place above the top.
    int y = fr.top + static_cast<int>(li - std::min(li, e.firstLine)) * e.lineHeight;
    if (li < e.firstLine) y = fr.top - static_cast<int>(e.firstLine - li) * e.lineHeight;
    return {x, y};
}

size_t PointToPos(HWND h, const Edit& e, int x, int y) {
    FontDC fdc(h, e);
    RECT fr = FormatRect(h, e);
    // Division rounds toward zero, so points above the text are worked out separately: with
    // 16-pixel lines, 1 pixel above gives row -1 and 17 pixels above gives -2.
    long row = (y - fr.top) >= 0 ? (y - fr.top) / e.lineHeight : -1 - (fr.top - y - 1) / e.lineHeight;
    long li = static_cast<long>(e.firstLine) + row;
    // Points above or below the text take the first or last line, so a drag may leave the control.
    li = std::clamp(li, 0L, static_cast<long>(e.lines.size()) - 1);
    const Line& l = e.lines[static_cast<size_t>(li)];
    std::u16string s = Shown(h, e, l);
    std::vector<int> w = Prefixes(fdc.dc(), s);
    int rel = x - LineX(h, e, fdc.dc(), l);
    size_t best = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (w[i] <= rel) best = i;
        // Past the middle of a character the position after it is nearer: with characters 8 wide,
        // rel 4 gives 0 and rel 5 gives 1.
        if (i < s.size() && rel > w[i] && rel - w[i] > (w[i + 1] - w[i]) / 2) best = i + 1;
    }
    best = std::min(best, s.size());
    return Snap(e, l.start + best);
}

void UpdateScrollBar(HWND h, Edit& e) {
    if (!Multi(h) || !(Style(h) & WS_VSCROLL)) return;
    // With lines numbered from 0 and the visible lines as the page, the thumb stops at line count
    // minus page, the same bound that Scroll and ShowCaretPos use.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(e.lines.size()) - 1,
                  static_cast<UINT>(VisibleLines(h, e)), static_cast<int>(e.firstLine), 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

void Notify(HWND h, WORD code) {
    HWND parent = GetParent(h);
    // The parent handles this before SendMessageW returns and may query the control, so Replace
    // and Undo finish layout and refresh before reporting EN_UPDATE and EN_CHANGE.
    if (parent) SendMessageW(parent, WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

// Scrolls so that the caret shows.
void ShowCaretPos(HWND h, Edit& e) {
    if (e.lines.empty()) return;
    if (Multi(h)) {
        size_t li = LineOf(e, e.caret);
        size_t vis = VisibleLines(h, e);
        if (li < e.firstLine) e.firstLine = li;
        else if (li >= e.firstLine + vis) e.firstLine = li - vis + 1;
        // When lines were removed, firstLine may lie beyond the last full page; this bound pulls
        // it back.
        size_t maxFirst = e.lines.size() > vis ? e.lines.size() - vis : 0;
        e.firstLine = std::min(e.firstLine, maxFirst);
        e.xOffset = 0;
        UpdateScrollBar(h, e);
        return;
    }
    FontDC fdc(h, e);
    RECT fr = FormatRect(h, e);
    int avail = std::max(1, static_cast<int>(fr.right - fr.left));
    std::u16string s = Shown(h, e, e.lines[0]);
    int total = Width(fdc.dc(), s, s.size());
    int cx = Width(fdc.dc(), s, e.caret);
    // A caret past an edge scrolls a quarter of the width further, so typing does not scroll on
    // every character. With avail 100, total 300 and the caret at 150, xOffset goes from 0 to 75.
    if (total <= avail) e.xOffset = 0;
    else if (cx - e.xOffset > avail) e.xOffset = std::min(total - avail, cx - avail + avail / 4);
    else if (cx < e.xOffset) e.xOffset = std::max(0, cx - avail / 4);
    e.xOffset = std::clamp(e.xOffset, 0, std::max(0, total - avail));
}

// Puts the caret in its visible phase, so it does not blink out while it moves.
void Refresh(HWND h, Edit& e) {
    e.caretOn = e.focused;
    ShowCaretPos(h, e);
    InvalidateRect(h, nullptr, TRUE);
}

void SetSel(HWND h, Edit& e, size_t anchor, size_t caret) {
    e.anchor = Snap(e, anchor);
    e.caret = Snap(e, caret);
    // What is typed after a new selection gets an undo step of its own.
    e.typingRun = false;
    Refresh(h, e);
}

// Replaces the selection with `with`, trimmed to the limit (and to its first line in a
// single-line control). Gives false when nothing could change.
bool Replace(HWND h, Edit& e, std::u16string with, bool undoable, bool typing) {
    if (!Multi(h)) {
        size_t cut = with.find_first_of(u"\r\n");
        if (cut != std::u16string::npos) with.resize(cut);
    } else {
        // A lone CR or LF becomes a CR LF pair.
        std::u16string fixed;
        for (size_t i = 0; i < with.size(); ++i) {
            char16_t c = with[i];
            if (c == u'\r') {
                fixed += u"\r\n";
                // The LF of a CR LF was written along with its CR, so it is skipped here.
                if (i + 1 < with.size() && with[i + 1] == u'\n') ++i;
            } else if (c == u'\n') {
                fixed += u"\r\n";
            } else {
                fixed += c;
            }
        }
        with.swap(fixed);
    }
    size_t a = SelMin(e), b = SelMax(e);
    // The selection counts as already gone: with limit 10, 8 units of text and 3 selected, 5
    // remain and 5 more fit. Comparing first avoids an unsigned wrap when the text is already over
    // the limit.
    size_t room = e.limit > e.text.size() - (b - a) ? e.limit - (e.text.size() - (b - a)) : 0;
    bool clipped = false;
    if (with.size() > room) {
        size_t n = room;
        // The cut steps back one unit rather than leave half a surrogate pair or a CR without its
        // LF.
        if (n > 0 && with[n - 1] >= 0xD800 && with[n - 1] <= 0xDBFF) --n;
        if (n > 0 && with[n - 1] == u'\r') --n;
        with.resize(n);
        clipped = true;
    }
    if (clipped) Notify(h, EN_MAXTEXT);
    if (with.empty() && a == b) return false;
    // The snapshot is taken before the change and skipped within a typing run: typing "abc" keeps
    // the text from before the "a", so one undo removes all three. Deleting and pasting pass
    // typing as false and take their own.
    if (undoable && !(typing && e.typingRun)) {
        e.undoText = e.text;
        e.undoAnchor = e.anchor;
        e.undoCaret = e.caret;
        e.canUndo = true;
    }
    e.typingRun = typing;
    e.text.replace(a, b - a, with);
    e.anchor = e.caret = a + with.size();
    e.modified = true;
    e.goalX = -1;
    // Refresh reads the lines that Layout builds, so this order is fixed.
    Layout(h, e);
    Refresh(h, e);
    Notify(h, EN_UPDATE);
    Notify(h, EN_CHANGE);
    return true;
}

bool ReadOnly(HWND h) { return (Style(h) & ES_READONLY) != 0; }

void Copy(HWND h, Edit& e) {
    // A password never reaches the clipboard from here, and an empty selection leaves the
    // clipboard as it was.
    if ((Style(h) & ES_PASSWORD) || e.anchor == e.caret) return;
    SetClipboardText(e.text.substr(SelMin(e), SelMax(e) - SelMin(e)));
}

// Exchanges the text and selection with the snapshot and leaves canUndo set, so a second undo
// brings the change back.
void Undo(HWND h, Edit& e) {
    if (!e.canUndo || ReadOnly(h)) return;
    std::swap(e.text, e.undoText);
    size_t a = e.undoAnchor, c = e.undoCaret;
    e.undoAnchor = e.anchor;
    e.undoCaret = e.caret;
    e.anchor = std::min(a, e.text.size());
    e.caret = std::min(c, e.text.size());
    e.typingRun = false;
    e.modified = true;
    Layout(h, e);
    Refresh(h, e);
    Notify(h, EN_UPDATE);
    Notify(h, EN_CHANGE);
}

bool WordChar(char16_t c) { return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'; }

// Skips blanks, then the word before them: in "one two three" position 8 goes to 4. CR and LF
// count as blanks, so it crosses lines.
size_t WordLeft(const Edit& e, size_t p) {
    while (p > 0 && !WordChar(e.text[p - 1])) --p;
    while (p > 0 && WordChar(e.text[p - 1])) --p;
    return p;
}
// Skips the rest of the word and then the blanks, ending where the next word starts: in "one two"
// position 1 goes to 4.
size_t WordRight(const Edit& e, size_t p) {
    size_t n = e.text.size();
    while (p < n && WordChar(e.text[p])) ++p;
    while (p < n && !WordChar(e.text[p])) ++p;
    return Snap(e, p);
}

void MoveCaret(HWND h, Edit& e, size_t to, bool extend) {
    to = Snap(e, to);
    e.caret = to;
    if (!extend) e.anchor = to;
    e.typingRun = false;
    Refresh(h, e);
}

// Moves through pixels: it takes the caret's x, works out the y of the target row and lets
// PointToPos find the nearest position. The x of the first move is kept in goalX, so passing
// through a short line does not lose the column.
void VerticalMove(HWND h, Edit& e, long lines, bool extend) {
    FontDC fdc(h, e);
    POINT pt = PosToPoint(h, e, fdc.dc(), e.caret);
    if (e.goalX < 0) e.goalX = pt.x;
    long li = static_cast<long>(LineOf(e, e.caret)) + lines;
    li = std::clamp(li, 0L, static_cast<long>(e.lines.size()) - 1);
    RECT fr = FormatRect(h, e);
    int y = fr.top + static_cast<int>(li - static_cast<long>(e.firstLine)) * e.lineHeight;
    int goal = e.goalX;
    size_t to = PointToPos(h, e, goal, y);
    MoveCaret(h, e, to, extend);
    e.goalX = goal;
}

void KeyDown(HWND h, Edit& e, WPARAM vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool multi = Multi(h);
    if (vk != VK_UP && vk != VK_DOWN && vk != VK_PRIOR && vk != VK_NEXT) e.goalX = -1;
    switch (vk) {
    case VK_LEFT:
        // Without Shift an arrow first collapses a selection to its edge on that side and steps no
        // further.
        if (e.anchor != e.caret && !shift) MoveCaret(h, e, SelMin(e), false);
        else MoveCaret(h, e, ctrl ? WordLeft(e, e.caret) : PrevPos(e, e.caret), shift);
        break;
    case VK_RIGHT:
        if (e.anchor != e.caret && !shift) MoveCaret(h, e, SelMax(e), false);
        else MoveCaret(h, e, ctrl ? WordRight(e, e.caret) : NextPos(e, e.caret), shift);
        break;
    case VK_HOME:
        MoveCaret(h, e, (ctrl || !multi) ? 0 : e.lines[LineOf(e, e.caret)].start, shift);
        break;
    case VK_END:
        MoveCaret(h, e, (ctrl || !multi) ? e.text.size() : e.lines[LineOf(e, e.caret)].end, shift);
        break;
    case VK_UP: case VK_DOWN:
        if (multi) VerticalMove(h, e, vk == VK_UP ? -1 : 1, shift);
        else MoveCaret(h, e, vk == VK_UP ? PrevPos(e, e.caret) : NextPos(e, e.caret), shift);
        break;
    case VK_PRIOR: case VK_NEXT:
        if (multi) {
            long page = static_cast<long>(VisibleLines(h, e));
            VerticalMove(h, e, vk == VK_PRIOR ? -page : page, shift);
        }
        break;
    case VK_DELETE:
        if (ReadOnly(h)) break;
        if (shift && e.anchor != e.caret) {
            Copy(h, e);
            Replace(h, e, u"", true, false);
        } else if (e.anchor != e.caret) {
            Replace(h, e, u"", true, false);
        } else if (e.caret < e.text.size()) {
            // Selects the character after the caret for Replace to delete; NextPos makes a CR LF
            // go as a whole.
            e.anchor = NextPos(e, e.caret);
            Replace(h, e, u"", true, false);
        }
        break;
    case VK_INSERT:
        if (ctrl) Copy(h, e);
        else if (shift && !ReadOnly(h)) Replace(h, e, GetClipboardText(), true, false);
        break;
    default: break;
    }
}

// Ctrl with a letter arrives as that letter's place in the alphabet: 1 is A, 3 C, 22 V, 24 X and
// 26 Z. Select all and copy are handled before the read-only test because they leave the text
// alone, and Undo makes that test itself.
void Char(HWND h, Edit& e, char16_t c) {
    switch (c) {
    case 1: SetSel(h, e, 0, e.text.size()); return;
    case 3: Copy(h, e); return;
    case 22: if (!ReadOnly(h)) Replace(h, e, GetClipboardText(), true, false); return;
    case 24:
        if (!ReadOnly(h) && !(Style(h) & ES_PASSWORD)) {
            Copy(h, e);
            Replace(h, e, u"", true, false);
        }
        return;
    case 26: Undo(h, e); return;
    default: break;
    }
    if (ReadOnly(h)) return;
    if (c == 8) {
        if (e.anchor == e.caret) {
            if (e.caret == 0) return;
            // Backspace selects the character before the caret, and the Replace below deletes it.
            e.anchor = PrevPos(e, e.caret);
        }
        Replace(h, e, u"", true, false);
        return;
    }
    bool multi = Multi(h);
    if (c == u'\r') {
        if (multi) Replace(h, e, u"\r\n", true, true);
        return;
    }
    if (c == u'\t') {
        if (multi) Replace(h, e, u"\t", true, true);
        return;
    }
    if (c < 0x20 || c == 0x7F) return;
    DWORD st = Style(h);
    // The number and case styles are applied to typed characters here; Replace knows nothing of
    // them.
    if ((st & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(0);
        return;
    }
    if ((st & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if ((st & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    Replace(h, e, std::u16string(1, c), true, true);
}

// Fills the whole client area, draws each visible line in the normal colour, then draws the
// selected part over it in highlight colours. The caret comes last, on top of the text.
void Paint(HWND h, Edit& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    bool grey = ReadOnly(h) || !IsWindowEnabled(h);
    FillRect(dc, &c, GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    RECT fr = FormatRect(h, e);
    // A scrolled line starts left of the margin; the clip keeps it from being drawn there.
    RECT clip{fr.left, c.top, fr.right, c.bottom};
    bool showSel = e.focused || (Style(h) & ES_NOHIDESEL);
    size_t sa = SelMin(e), sb = SelMax(e);
    // One line more than fits whole, so a partly visible last line is drawn too.
    size_t vis = VisibleLines(h, e) + 1;
    for (size_t li = e.firstLine; li < e.lines.size() && li < e.firstLine + vis; ++li) {
        const Line& l = e.lines[li];
        std::u16string s = Shown(h, e, l);
        int x = LineX(h, e, dc, l);
        int y = fr.top + static_cast<int>(li - e.firstLine) * e.lineHeight;
        SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, s.c_str(), static_cast<UINT>(s.size()), nullptr);
        if (showSel && sa != sb) {
            size_t a = std::clamp(sa, l.start, l.end), b = std::clamp(sb, l.start, l.end);
            bool breakSelected = sa <= l.end && sb > l.end;  // the selection runs past the line
            if (a < b || breakSelected) {
                // Both edges are measured from the line's start, so the highlighted part lands on
                // the glyphs already drawn beneath it.
                int xa = x + Width(dc, s, a - l.start), xb = x + Width(dc, s, b - l.start);
                // Four extra pixels show that the break is selected, even on an empty line where a
                // equals b.
                if (breakSelected) xb += 4;
                RECT sr{std::max(xa, static_cast<int>(clip.left)), y, std::min(xb, static_cast<int>(clip.right)), y + e.lineHeight};
                FillRect(dc, &sr, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                std::u16string part = s.substr(a - l.start, b - a);
                ExtTextOutW(dc, xa, y, ETO_CLIPPED, &sr, part.c_str(), static_cast<UINT>(part.size()), nullptr);
            }
        }
    }
    if (e.focused && e.caretOn) {
        POINT p = PosToPoint(h, e, dc, e.caret);
        if (p.y >= c.top - e.lineHeight && p.y < c.bottom) {
            RECT cr{p.x, p.y, p.x + 1, p.y + e.lineHeight};
            FillRect(dc, &cr, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

// Moves the view and leaves the caret alone, so the caret may be out of sight until something
// calls ShowCaretPos.
void Scroll(HWND h, Edit& e, long lines) {
    if (!Multi(h)) return;
    size_t vis = VisibleLines(h, e);
    long maxFirst = e.lines.size() > vis ? static_cast<long>(e.lines.size() - vis) : 0;
    long first = std::clamp(static_cast<long>(e.firstLine) + lines, 0L, maxFirst);
    if (static_cast<size_t>(first) == e.firstLine) return;
    e.firstLine = static_cast<size_t>(first);
    UpdateScrollBar(h, e);
    InvalidateRect(h, nullptr, TRUE);
}

void SetText(HWND h, Edit& e, const WCHAR* t) {
    std::u16string s = t ? std::u16string(t) : std::u16string();
    e.text.clear();
    e.anchor = e.caret = 0;
    if (s.size() > e.limit) s.resize(e.limit);
    e.text = s;
    if (Multi(h)) {  // the same break rule as typing and pasting
        e.text.clear();
        e.anchor = e.caret = 0;
        size_t keep = e.limit;
        // Turning LF into CR LF can push the text over the limit, and Replace would then trim it
        // and send EN_MAXTEXT. The limit is lifted for this one call.
        e.limit = 0x7FFFFFFE;
        Replace(h, e, s, false, false);
        e.limit = keep;
    } else {
        size_t cut = e.text.find_first_of(u"\r\n");
        if (cut != std::u16string::npos) e.text.resize(cut);
    }
    // Replace leaves the caret at the end and the text marked as modified; a newly set text starts
    // at the top, unmodified and with nothing to undo.
    e.anchor = e.caret = 0;
    e.modified = false;
    e.canUndo = false;
    e.typingRun = false;
    e.xOffset = 0;
    e.firstLine = 0;
    Layout(h, e);
    Refresh(h, e);
    UpdateScrollBar(h, e);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Edit* ep = Get(h);
    if (msg == WM_NCCREATE) {
        // The window owns this object from here on. Messages that come before it exists go to
        // DefWindowProcW below.
        ep = new Edit;
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(ep));
        return DefWindowProcW(h, msg, wp, lp);
    }
    if (!ep) return DefWindowProcW(h, msg, wp, lp);
    Edit& e = *ep;
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        Layout(h, e);
        SetText(h, e, cs ? cs->lpszName : nullptr);
        return 0;
    }
    case WM_NCDESTROY:
        // Cleared before the delete, so a message arriving during the default handling finds null
        // and not freed memory.
        SetWindowLongPtrW(h, 0, 0);
        delete ep;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_SETTEXT:
        SetText(h, e, reinterpret_cast<const WCHAR*>(lp));
        Notify(h, EN_UPDATE);
        Notify(h, EN_CHANGE);
        return TRUE;
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<WCHAR*>(lp);
        if (!out || wp == 0) return 0;
        // wp counts the terminator: with 5 units of text and wp 4, 3 units and a zero are written.
        size_t n = std::min(e.text.size(), static_cast<size_t>(wp) - 1);
        std::copy_n(e.text.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.text.size());
    case WM_SETFONT:
        e.font = reinterpret_cast<HFONT>(wp);
        Layout(h, e);
        ShowCaretPos(h, e);
        if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_SIZE: case WM_STYLECHANGED:
        // Width and style decide the wrapping, so the lines are rebuilt before the caret is looked
        // up in them.
        Layout(h, e);
        ShowCaretPos(h, e);
        InvalidateRect(h, nullptr, TRUE);
        return msg == WM_SIZE ? 0 : DefWindowProcW(h, msg, wp, lp);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, e); return 0;
    case WM_SETFOCUS:
        e.focused = true;
        e.caretOn = true;
        SetTimer(h, kCaretTimer, kEditCaretBlinkMs, nullptr);
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e.focused = false;
        e.caretOn = false;
        e.dragging = false;
        KillTimer(h, kCaretTimer);
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_TIMER:
        if (wp != kCaretTimer) return DefWindowProcW(h, msg, wp, lp);
        e.caretOn = !e.caretOn && e.focused;
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // In a dialog this lets Enter and Tab reach the control as text instead of being used by
        // the dialog.
        if (Multi(h)) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h) SetFocus(h);
        size_t p = PointToPos(h, e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        MoveCaret(h, e, p, (wp & MK_SHIFT) != 0);
        e.goalX = -1;
        e.dragging = true;
        // Capture keeps the moves and the button release coming here when the pointer leaves the
        // control.
        SetCapture(h);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h) SetFocus(h);
        size_t p = PointToPos(h, e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        // Widens over word characters in both directions: in "one two" a click at position 5
        // selects 4 to 7.
        size_t a = p, b = p;
        while (a > 0 && WordChar(e.text[a - 1])) --a;
        while (b < e.text.size() && WordChar(e.text[b])) ++b;
        SetSel(h, e, a, b);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e.dragging && GetCapture() == h) {
            size_t p = PointToPos(h, e, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            if (p != e.caret) MoveCaret(h, e, p, true);
        }
        return 0;
    case WM_LBUTTONUP: case WM_CAPTURECHANGED:
        if (e.dragging) {
            // Cleared before ReleaseCapture, so a WM_CAPTURECHANGED that it causes finds no drag
            // to end.
            e.dragging = false;
            if (msg == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: KeyDown(h, e, wp); return 0;
    case WM_CHAR: Char(h, e, static_cast<char16_t>(wp)); return 0;
    case WM_VSCROLL: {
        size_t vis = VisibleLines(h, e);
        switch (LOWORD(wp)) {
        case SB_LINEUP: Scroll(h, e, -1); break;
        case SB_LINEDOWN: Scroll(h, e, 1); break;
        case SB_PAGEUP: Scroll(h, e, -static_cast<long>(vis)); break;
        case SB_PAGEDOWN: Scroll(h, e, static_cast<long>(vis)); break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION:
            // Scroll takes a distance, so the thumb's absolute position is turned into one.
            Scroll(h, e, static_cast<long>(static_cast<int16_t>(HIWORD(wp))) - static_cast<long>(e.firstLine));
            break;
        case SB_TOP: Scroll(h, e, -static_cast<long>(e.lines.size())); break;
        case SB_BOTTOM: Scroll(h, e, static_cast<long>(e.lines.size())); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One notch forward is 120, and -3 * 120 / 120 scrolls 3 lines up. Multiplying first lets
        // a third of a notch still move one line.
        Scroll(h, e, -3 * static_cast<int16_t>(HIWORD(wp)) / WHEEL_DELTA);
        return 0;
    case EM_GETSEL: {
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(SelMin(e));
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(SelMax(e));
        // The return value has 16 bits for each end, so larger positions are held at 0xFFFF; the
        // pointers receive the full values.
        return MAKELONG(static_cast<WORD>(std::min<size_t>(SelMin(e), 0xFFFF)), static_cast<WORD>(std::min<size_t>(SelMax(e), 0xFFFF)));
    }
    case EM_SETSEL: {
        long a = static_cast<long>(static_cast<int>(wp)), b = static_cast<long>(static_cast<int>(lp));
        size_t n = e.text.size();
        if (a < 0) {  // -1: no selection, the caret stays
            SetSel(h, e, e.caret, e.caret);
            return TRUE;
        }
        size_t sa = std::min(static_cast<size_t>(a), n);
        // A negative end means the end of the text, so 0 and -1 select everything. The ends are
        // not sorted: the second becomes the caret.
        size_t sb = b < 0 ? n : std::min(static_cast<size_t>(b), n);
        SetSel(h, e, sa, sb);
        return TRUE;
    }
    case EM_REPLACESEL: {
        auto* t = reinterpret_cast<const WCHAR*>(lp);
        Replace(h, e, t ? std::u16string(t) : std::u16string(), wp != 0, false);
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. Text already longer than a new limit stays, and Replace
        // then finds no room for more.
        e.limit = wp == 0 ? 0x7FFFFFFE : static_cast<size_t>(wp);
        return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.limit);
    case EM_SETREADONLY: {
        DWORD st = Style(h);
        SetWindowLongPtrW(h, GWL_STYLE, wp ? (st | ES_READONLY) : (st & ~ES_READONLY));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETMODIFY: return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.modified = wp != 0; return 0;
    case EM_CANUNDO: return e.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: e.canUndo = false; e.undoText.clear(); return 0;
    case EM_UNDO: case WM_UNDO: {
        bool could = e.canUndo && !ReadOnly(h);
        Undo(h, e);
        return could ? TRUE : FALSE;
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(e.lines.size());
    case EM_GETFIRSTVISIBLELINE: {
        if (Multi(h)) return static_cast<LRESULT>(e.firstLine);
        // For a single line the answer is the first character whose left edge is not scrolled off:
        // with characters 8 wide and xOffset 20, that is index 3, at 24.
        FontDC fdc(h, e);
        std::u16string s = Shown(h, e, e.lines[0]);
        std::vector<int> w = Prefixes(fdc.dc(), s);
        size_t i = 0;
        while (i < s.size() && w[i] < e.xOffset) ++i;
        return static_cast<LRESULT>(i);
    }
    case EM_LINESCROLL:
        if (!Multi(h)) return FALSE;
        Scroll(h, e, static_cast<long>(static_cast<int>(lp)));
        return TRUE;
    case EM_SCROLLCARET: ShowCaretPos(h, e); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case EM_SETMARGINS: {
        int left = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lp)));
        int right = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lp)));
        if (LOWORD(wp) == EC_USEFONTINFO) {
            // A third of the font's average character on each side.
            FontDC fdc(h, e);
            TEXTMETRICW tm{};
            GetTextMetricsW(fdc.dc(), &tm);
            left = right = static_cast<int>(tm.tmAveCharWidth / 3);
            // wp is rewritten so that both tests below store the width taken from the font.
            wp = EC_LEFTMARGIN | EC_RIGHTMARGIN;
        }
        if (wp & EC_LEFTMARGIN) e.leftMargin = std::max(0, left);
        if (wp & EC_RIGHTMARGIN) e.rightMargin = std::max(0, right);
        Layout(h, e);
        ShowCaretPos(h, e);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case EM_GETMARGINS: return MAKELONG(static_cast<WORD>(e.leftMargin), static_cast<WORD>(e.rightMargin));
    case WM_CUT:
        // Copy refuses a password, so without this test a cut would delete the text without having
        // copied it.
        if (!ReadOnly(h) && !(Style(h) & ES_PASSWORD) && e.anchor != e.caret) {
            Copy(h, e);
            Replace(h, e, u"", true, false);
        }
        return 0;
    case WM_COPY: Copy(h, e); return 0;
    case WM_PASTE:
        // A clipboard without text reads as an empty string, which Replace would take as an order
        // to delete the selection.
        if (!ReadOnly(h) && ClipboardHasText()) Replace(h, e, GetClipboardText(), true, false);
        return 0;
    case WM_CLEAR:
        if (!ReadOnly(h)) Replace(h, e, u"", true, false);
        return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

void RegisterEditClass() {
    WNDCLASSW wc{};
    // Without CS_DBLCLKS the class gets no WM_LBUTTONDBLCLK, and selecting a word by double click
    // would not work.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = EditProc;
    wc.cbWndExtra = sizeof(Edit*);
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = kEditClass;
    RegisterClassW(&wc);
}

// Other programs break lines with a lone LF: the control's CR LF leaves as LF and comes back.
void SetClipboardText(const std::u16string& text) {
    // CR and LF can be matched byte by byte, because UTF-8 never uses those values inside a longer
    // sequence.
    std::string utf8 = qnos::Utf16ToUtf8(text), out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i)
        if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) out += utf8[i];
    SetClipboardOffer(MakeTextClipboardOffer(out));
}
std::u16string GetClipboardText() {
    std::string utf8, in;
    if (!ReadClipboardText(&utf8)) return std::u16string();
    in.reserve(utf8.size() + 16);
    for (size_t i = 0; i < utf8.size(); ++i) {
        // A CR is added only where none stands before the LF, so "a\nb\r\n" becomes "a\r\nb\r\n"
        // and nothing is doubled.
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) in += '\r';
        in += utf8[i];
    }
    return qnos::Utf8ToUtf16(in.c_str());
}
bool ClipboardHasText() { return ClipboardOffersText(); }
void SetClipboardUtf8(const std::string& text) { SetClipboardText(qnos::Utf8ToUtf16(text.c_str())); }
std::string GetClipboardUtf8() { return qnos::Utf16ToUtf8(GetClipboardText()); }
// CR, LF and CR LF each become one CR LF. Zero bytes are dropped, because the conversion takes a C
// string and would end at the first one. Null text gives an empty result whatever bytes says.
std::u16string FrameworkToControlText(const char* text, size_t bytes) {
    std::string in(text ? text : "", text ? bytes : 0);
    std::string fixed;
    fixed.reserve(in.size() + 8);
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            fixed += "\r\n";
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else if (in[i] == '\n') {
            fixed += "\r\n";
        } else if (in[i] != '\0') {
            fixed += in[i];
        }
    }
    return qnos::Utf8ToUtf16(fixed.c_str());
}

// Drops each LF and keeps the CR as the break, so "a\r\nb" becomes "a\rb", which
// FrameworkToControlText turns back.
std::string ControlToFrameworkText(const std::u16string& text) {
    std::u16string t;
    t.reserve(text.size());
    for (char16_t c : text)
        if (c != u'\n') t += c;
    return qnos::Utf16ToUtf8(t);
}

void EmptyClipboardText() {
    // Content that another program put on the clipboard is left alone.
    if (ClipboardOwnedHere()) SetClipboardOffer(nullptr);
}

}  // namespace qnui
