// Window scroll bars: their state (range, page, position), geometry, drawing and the tracking
// loop that turns clicks and drags into WM_VSCROLL / WM_HSCROLL codes with auto-repeat.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

// Keeps each window's two scroll bars consistent between what a program sets, what is drawn and
// what the mouse does. Pixels are not stored: ScrollBarRect and Geometry work them out anew from
// the bar's state, and drawing, hit testing and dragging share the result, so they agree.
// TrackScrollBar only sends codes and moves the temporary trackPos; the program must answer by
// setting the position, or the thumb falls back when the drag ends. Position and range setters go
// through SetScrollInfo, which clamps the position and decides whether the bar shows.
static constexpr int kArrow = 16;
static constexpr uintptr_t kRepeatTimer = 0xFFFA;
static constexpr UINT kFirstDelay = 400, kRepeatDelay = 50;

// The order matters: TrackScrollBar uses the zone as an index into its table of scroll codes.
enum Zone { None = 0, LineUp, PageUp, Thumb, PageDown, LineDown };

static ScrollBarState& Bar(Window* w, int bar) { return bar == SB_VERT ? w->vbar : w->hbar; }

// How far the position can travel: the range less the page.
static int64_t Movable(const ScrollBarState& b) {
    // With range 0..99 and page 10 this is 99 - 0 - 9 = 90. A page of 0 counts like a page of 1,
    // and 64 bits keep a very wide range from overflowing.
    return static_cast<int64_t>(b.max) - b.min - std::max<int64_t>(static_cast<int64_t>(b.page) - 1, 0);
}

// Coordinates are relative to the window's top left corner. The bar lies just outside the client
// area, so the corner where both bars meet belongs to neither. A hidden bar or a minimised window
// gives an empty rectangle.
RECT ScrollBarRect(Window* w, int bar) {
    if (bar == SB_VERT) {
        if (!w->vbar.shown || !(w->style & WS_VSCROLL) || (w->style & WS_MINIMIZE)) return {};
        return {w->client.right, w->client.top, w->client.right + kArrow, w->client.bottom};
    }
    if (!w->hbar.shown || !(w->style & WS_HSCROLL) || (w->style & WS_MINIMIZE)) return {};
    return {w->client.left, w->client.bottom, w->client.right, w->client.bottom + kArrow};
}

// Track geometry along the bar: start and length of the track, thumb start and length.
struct TrackGeom {
    // A thumbLength of 0 means there is no thumb, either to draw or to hit.
    int start = 0, length = 0, thumbStart = 0, thumbLength = 0;
    bool arrowsOverlap = false;
};

static TrackGeom Geometry(Window* w, int bar) {
    TrackGeom g;
    RECT r = ScrollBarRect(w, bar);
    int len = bar == SB_VERT ? r.bottom - r.top : r.right - r.left;
    int origin = bar == SB_VERT ? r.top : r.left;
    int arrow = kArrow;
    // A bar too short for two full arrows shares its length between them: 20 pixels give two
    // arrows of 10 and no track.
    if (len < 2 * kArrow) {
        arrow = len / 2;
        g.arrowsOverlap = true;
    }
    g.start = origin + arrow;
    g.length = std::max(0, len - 2 * arrow);
    ScrollBarState& b = Bar(w, bar);
    int64_t range = static_cast<int64_t>(b.max) - b.min + 1;
    if (b.disabled || range <= 0 || g.length < 8) return g;
    // A track of 200 pixels with range 0..99 and page 10 gives a thumb of 200 * 10 / 100 = 20.
    // Without a page the thumb is as long as an arrow; below 8 pixels it would be too small to
    // grab.
    int thumb = b.page ? static_cast<int>(static_cast<int64_t>(g.length) * b.page / range) : kArrow;
    thumb = std::max(thumb, 8);
    if (thumb >= g.length) return g;
    int64_t movable = Movable(b);
    // During a drag the thumb follows the pointer's position, since the program may leave pos
    // alone until the button is released.
    int64_t pos = b.tracking ? b.trackPos : b.pos;
    int offset = movable > 0 ? static_cast<int>(static_cast<int64_t>(g.length - thumb) * (pos - b.min) / movable) : 0;
    // Continuing the example, pos 45 of 90 movable steps gives (200 - 20) * 45 / 90 = 90 pixels
    // into the track. The clamp matters when the range shrinks during a drag and leaves trackPos
    // outside it.
    g.thumbStart = g.start + std::clamp(offset, 0, g.length - thumb);
    g.thumbLength = thumb;
    return g;
}

// Takes a point relative to the window, not the screen. The right and bottom edges are excluded,
// so the empty rectangle of a hidden bar contains no point.
int ScrollHitZone(Window* w, int bar, POINT p) {
    RECT r = ScrollBarRect(w, bar);
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return None;
    TrackGeom g = Geometry(w, bar);
    int v = bar == SB_VERT ? p.y : p.x;
    if (v < g.start) return LineUp;
    if (v >= g.start + g.length) return LineDown;
    // Without a thumb the track has no page zones, though the arrows above still answer.
    if (!g.thumbLength) return None;
    if (v < g.thumbStart) return PageUp;
    if (v >= g.thumbStart + g.thumbLength) return PageDown;
    return Thumb;
}

static void DrawArrow(HDC dc, const RECT& r, int dir, bool enabled, bool pressed) {
    RECT rc = r;
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    if (pressed) FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
    else DrawEdge(dc, &rc, EDGE_RAISED, BF_RECT);
    COLORREF c = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    // a small triangle of 4 rows
    for (int i = 0; i < 4; ++i) {
        // Row i is 2i + 1 pixels wide, so the triangle grows from its tip as 1, 3, 5, 7.
        for (int j = -i; j <= i; ++j) {
            switch (dir) {
            case 0: SetPixelV(dc, cx + j, cy - 2 + i, c); break;  // up
            case 1: SetPixelV(dc, cx + j, cy + 1 - i, c); break;  // down
            case 2: SetPixelV(dc, cx - 2 + i, cy + j, c); break;  // left
            case 3: SetPixelV(dc, cx + 1 - i, cy + j, c); break;  // right
            }
        }
    }
}

// A disabled bar, or one whose range is a single value, keeps its track and greyed arrows but gets
// no thumb.
void DrawScrollBar(Window* w, HDC dc, int bar) {
    RECT r = ScrollBarRect(w, bar);
    if (r.right <= r.left || r.bottom <= r.top) return;
    TrackGeom g = Geometry(w, bar);
    ScrollBarState& b = Bar(w, bar);
    bool enabled = !b.disabled && b.max > b.min;
    RECT a1, a2, track;
    if (bar == SB_VERT) {
        a1 = {r.left, r.top, r.right, g.start};
        a2 = {r.left, g.start + g.length, r.right, r.bottom};
        track = {r.left, g.start, r.right, g.start + g.length};
    } else {
        a1 = {r.left, r.top, g.start, r.bottom};
        a2 = {g.start + g.length, r.top, r.right, r.bottom};
        track = {g.start, r.top, g.start + g.length, r.bottom};
    }
    FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    DrawArrow(dc, a1, bar == SB_VERT ? 0 : 2, enabled, false);
    DrawArrow(dc, a2, bar == SB_VERT ? 1 : 3, enabled, false);
    if (enabled && g.thumbLength) {
        RECT t = bar == SB_VERT ? RECT{r.left, g.thumbStart, r.right, g.thumbStart + g.thumbLength}
                                : RECT{g.thumbStart, r.top, g.thumbStart + g.thumbLength, r.bottom};
        FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
    }
}

static void Redraw(Window* w) {
    MarkFrameDirty(w);
    MarkScreenDirty();
}

// With range 0..99 and page 10, 95 becomes 90. A page larger than the range would put the upper
// bound below min, which std::clamp does not allow, hence the inner max.
static int Clamp(const ScrollBarState& b, int pos) {
    int64_t hi = static_cast<int64_t>(b.max) - std::max<int64_t>(static_cast<int64_t>(b.page) - 1, 0);
    return static_cast<int>(std::clamp<int64_t>(pos, b.min, std::max<int64_t>(b.min, hi)));
}

// Returns only when the button is released, the capture is lost or the window is gone. Each
// message sent may destroy the window, so the handle is looked up again before the window is used.
void TrackScrollBar(Window* w, int bar, POINT screen) {
    HWND h = w->handle;
    RECT wr = ScreenRectOf(w);
    POINT p{screen.x - wr.left, screen.y - wr.top};
    int part = ScrollHitZone(w, bar, p);
    ScrollBarState& b = Bar(w, bar);
    if (part == None || b.disabled || b.max <= b.min) return;
    UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    // The message carries only the low 16 bits of the position; a program with a larger range
    // reads the full value through SIF_TRACKPOS.
    auto send = [&](WORD code, int pos) {
        if (W(h)) SendMessageW(h, msg, MAKELONG(code, static_cast<WORD>(pos)), 0);
    };
    SetCapture(h);
    bool done = false;
    if (part == Thumb) {
        TrackGeom g = Geometry(w, bar);
        // Remembers where inside the thumb it was gripped, so that it does not jump to the pointer
        // on the first move.
        int grab = (bar == SB_VERT ? p.y : p.x) - g.thumbStart;
        b.tracking = true;
        b.trackPos = b.pos;
        RunModalLoopFor(h, [&](const MSG& m) {
            if (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP) return false;
            Window* ww = W(h);
            if (!ww) { done = true; return true; }
            RECT r2 = ScreenRectOf(ww);
            int v = (bar == SB_VERT ? m.pt.y - r2.top : m.pt.x - r2.left) - grab;
            // Measured again for each event, because the program may change the range, page or
            // size while it handles the drag.
            TrackGeom g2 = Geometry(ww, bar);
            int room = g2.length - g2.thumbLength;
            int64_t movable = Movable(b);
            // The reverse of the offset in Geometry: with 180 pixels of room and 90 movable steps,
            // 60 pixels into the track give min + 30.
            int64_t raw = room > 0 ? b.min + static_cast<int64_t>(v - g2.start) * movable / room : b.min;
            int pos = Clamp(b, static_cast<int>(std::clamp<int64_t>(raw, INT32_MIN, INT32_MAX)));
            if (m.message == WM_MOUSEMOVE) {
                if (pos != b.trackPos) {
                    // Stored before sending, so that GetScrollInfo called from the handler already
                    // reports the new position.
                    b.trackPos = pos;
                    Redraw(ww);
                    send(SB_THUMBTRACK, pos);
                }
            } else {
                b.trackPos = pos;
                send(SB_THUMBPOSITION, pos);
                done = true;
            }
            return true;
        }, [&] { return done || GetCapture() != h || !W(h); });
        // The state lives in the window, so it is touched only if the window survived. From here
        // the thumb is drawn at pos again.
        if (W(h)) {
            b.tracking = false;
            Redraw(w);
        }
    } else {
        // Indexed by Zone; the zeros stand for None and Thumb, which do not reach this branch.
        static const WORD codes[] = {0, SB_LINEUP, SB_PAGEUP, 0, SB_PAGEDOWN, SB_LINEDOWN};
        WORD code = codes[part];
        send(code, 0);
        SetSystemTimer(h, kRepeatTimer, kFirstDelay);
        RunModalLoopFor(h, [&](const MSG& m) {
            if (m.message == WM_LBUTTONUP) {
                done = true;
                return true;
            }
            if (m.message == WM_MOUSEMOVE) return true;
            if (m.message == WM_SYSTIMER_INTERNAL && m.hwnd == h && m.wParam == kRepeatTimer) {
                Window* ww = W(h);
                if (!ww) { done = true; return true; }
                // The first repeat waits 400, the later ones 50, so a short click scrolls just
                // once.
                SetSystemTimer(h, kRepeatTimer, kRepeatDelay);
                POINT cur = S().cursor;
                RECT r2 = ScreenRectOf(ww);
                POINT q{cur.x - r2.left, cur.y - r2.top};
                // Paging also pauses once the thumb arrives under the pointer, as the zone there
                // is then Thumb.
                if (ScrollHitZone(ww, bar, q) == part) send(code, 0);  // only while the pointer stays on it
                return true;
            }
            return false;
        }, [&] { return done || GetCapture() != h || !W(h); });
        KillSystemTimer(h, kRepeatTimer);
    }
    // Another window may have taken the capture meanwhile, and it must keep it.
    if (GetCapture() == h) ReleaseCapture();
    send(SB_ENDSCROLL, 0);
}

}  // namespace qnui

using namespace qnui;

// Sets out even when it gives null, which happens for a dead handle or for a bar other than
// SB_HORZ and SB_VERT, SB_BOTH included.
static ScrollBarState* BarOf(HWND hwnd, int bar, Window** out) {
    Window* w = W(hwnd);
    *out = w;
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
    return bar == SB_VERT ? &w->vbar : &w->hbar;
}

// Shows or hides a bar; the client area changes, so the window hears of its new size.
static void SetShown(Window* w, int bar, bool shown) {
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    ScrollBarState& b = bar == SB_VERT ? w->vbar : w->hbar;
    // Both the flag and the style bit must be set, as in ScrollBarRect. Returning when nothing
    // changes also stops a size handler that sets the scroll range from recursing forever.
    bool was = b.shown && (w->style & bit);
    if (was == shown) return;
    b.shown = shown;
    if (shown) w->style |= bit;
    else w->style &= ~bit;
    // Position and size stay as they are; SWP_FRAMECHANGED alone has the client area worked out
    // again, so the state above must already be set.
    SetWindowPos(w->handle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Applies range, then page, then position, since each is limited by the one before. Gives the
// position actually reached, which may differ from the one asked for.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    Window* w;
    ScrollBarState* b = BarOf(hwnd, bar, &w);
    if (!b || !info) return 0;
    if (info->fMask & SIF_RANGE) {
        b->min = info->nMin;
        b->max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) {
        int64_t span = static_cast<int64_t>(b->max) - b->min + 1;
        // At most the whole range: page 50 on range 0..9 is stored as 10.
        b->page = static_cast<UINT>(std::min<int64_t>(info->nPage, span));
    }
    if (info->fMask & SIF_POS) b->pos = info->nPos;
    // Done even without SIF_POS, because a smaller range or larger page can leave the old position
    // out of reach.
    b->pos = Clamp(*b, b->pos);
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        // Everything fits when the page covers the range: page 10 on 0..9 does, page 9 does not.
        // The bar is then hidden, or kept but disabled with SIF_DISABLENOSCROLL; otherwise it is
        // shown and enabled, undoing an earlier EnableScrollBar.
        bool fits = b->max <= b->min || (b->page > 0 && static_cast<int64_t>(b->page) > static_cast<int64_t>(b->max) - b->min);
        if (fits && !(info->fMask & SIF_DISABLENOSCROLL)) {
            b->disabled = false;
            SetShown(w, bar, false);
        } else {
            b->disabled = fits;
            SetShown(w, bar, true);
        }
    }
    // Showing or hiding the bar sends messages to the window, which may have destroyed itself in
    // reply.
    if (redraw && W(hwnd)) {
        MarkFrameDirty(w);
        MarkScreenDirty();
    }
    return b->pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    Window* w;
    ScrollBarState* b = BarOf(hwnd, bar, &w);
    if (!b || !info) return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->min;
        info->nMax = b->max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = b->page;
    if (info->fMask & SIF_POS) info->nPos = b->pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->tracking ? b->trackPos : b->pos;
    return TRUE;
}

// Gives the position before the change; 0 can also mean that there is no such bar.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    Window* w;
    ScrollBarState* b = BarOf(hwnd, bar, &w);
    if (!b) return 0;
    int old = b->pos;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    Window* w;
    ScrollBarState* b = BarOf(hwnd, bar, &w);
    return b ? b->pos : 0;
}

// Keeps the page, but may move the position into the new range and show or hide the bar; equal min
// and max hide it.
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    Window* w;
    ScrollBarState* b = BarOf(hwnd, bar, &w);
    if (!b) return FALSE;
    SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
    Window* w;
    ScrollBarState* b = BarOf(hwnd, bar, &w);
    if (!b) return FALSE;
    if (min) *min = b->min;
    if (max) *max = b->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (bar == SB_VERT || bar == SB_BOTH) SetShown(w, SB_VERT, show != 0);
    // The handle is checked again because changing the vertical bar may have ended the window.
    if ((bar == SB_HORZ || bar == SB_BOTH) && W(hwnd)) SetShown(w, SB_HORZ, show != 0);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    // Only ESB_DISABLE_BOTH disables; any other value, even one naming a single arrow, enables the
    // whole bar.
    bool off = arrows == ESB_DISABLE_BOTH;
    if (bar == SB_VERT || bar == SB_BOTH) w->vbar.disabled = off;
    if (bar == SB_HORZ || bar == SB_BOTH) w->hbar.disabled = off;
    MarkFrameDirty(w);
    MarkScreenDirty();
    return TRUE;
}
