// The default window procedure and the non-client parts we draw: frames, captions and their
// buttons, hit testing, system commands, minimise/maximise/restore and the move and size loop.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

// Caption button rectangles in window coordinates (empty when the window has none).
struct CaptionButtons {
    RECT close{}, max{}, min{};
    RECT caption{};
};

// Also true for a reversed rectangle, so a button or bar that has no room counts as absent.
static bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
static bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Works out the button places for both NcHitTest and NcPaint, so a button is hit where it is
// drawn. With cap 19, bw 4 and a width of 200, the caption is {4, 4, 196, 22}, close {178, 6, 194,
// 20}, maximise {160, 6, 176, 20} and minimise {144, 6, 160, 20}.
static CaptionButtons ButtonsOf(Window* w) {
    CaptionButtons b;
    int cap = CaptionHeight(w->style, w->exStyle);
    if (!cap) return b;
    // The client and static edges lie inside the caption, around the client area, so their widths
    // are taken off to leave the outer frame alone.
    int bw = BorderWidth(w->style, w->exStyle) - ((w->exStyle & WS_EX_CLIENTEDGE) ? 2 : 0) -
             ((w->exStyle & WS_EX_STATICEDGE) ? 1 : 0);
    int width = w->rect.right - w->rect.left;
    b.caption = {bw, bw, width - bw, bw + cap - 1};
    if (!(w->style & WS_SYSMENU)) return b;
    bool small = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
    int bh = cap - 5, bwid = small ? bh : bh + 2;
    int top = b.caption.top + 2;
    int x = b.caption.right - 2 - bwid;
    b.close = {x, top, x + bwid, top + bh};
    // Either style brings both buttons; NcHitTest then treats the one whose style is missing as
    // plain caption.
    if (!small && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
        x -= 2 + bwid;
        b.max = {x, top, x + bwid, top + bh};
        x -= bwid;
        b.min = {x, top, x + bwid, top + bh};
    }
    return b;
}

// Tests from the inside out: client area, caption and its buttons, menu bar, scroll bars, then the
// frame. The first match wins, so the order matters where areas could overlap.
LRESULT NcHitTest(Window* w, POINT sp) {
    RECT wr = ScreenRectOf(w);
    if (!Inside(wr, sp)) return HTNOWHERE;
    POINT p{sp.x - wr.left, sp.y - wr.top};  // window coordinates
    if (Inside(w->client, p)) return HTCLIENT;
    CaptionButtons b = ButtonsOf(w);
    if (!Empty(b.caption) && Inside(b.caption, p)) {
        if (!Empty(b.close) && Inside(b.close, p)) return HTCLOSE;
        if (!Empty(b.max) && Inside(b.max, p)) return (w->style & WS_MAXIMIZEBOX) ? HTMAXBUTTON : HTCAPTION;
        if (!Empty(b.min) && Inside(b.min, p)) return (w->style & WS_MINIMIZEBOX) ? HTMINBUTTON : HTCAPTION;
        return HTCAPTION;
    }
    RECT mb = MenuBarRect(w);
    if (!Empty(mb) && Inside(mb, p)) return HTMENU;
    RECT vb = ScrollBarRect(w, SB_VERT), hb = ScrollBarRect(w, SB_HORZ);
    if (!Empty(vb) && Inside(vb, p)) return HTVSCROLL;
    if (!Empty(hb) && Inside(hb, p)) return HTHSCROLL;
    // The square where the two scroll bars meet belongs to neither of them; on a sizable window it
    // works as a size grip.
    if (!Empty(vb) && !Empty(hb) && p.x >= vb.left && p.y >= hb.top && p.x < vb.right && p.y < hb.bottom)
        return (w->style & WS_THICKFRAME) ? HTGROWBOX : HTBORDER;
    // A 4-pixel edge sizes, and its last 16 pixels at either end count as the corner. In a window
    // 200 by 100, (10, 2) and (2, 10) both give HTTOPLEFT, while (100, 2) gives HTTOP. A maximised
    // or minimised window has no sizing edges.
    if ((w->style & WS_THICKFRAME) && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        int width = wr.right - wr.left, height = wr.bottom - wr.top;
        int bw = 4, corner = 16;
        bool left = p.x < bw, right = p.x >= width - bw, top = p.y < bw, bottom = p.y >= height - bw;
        if (top || bottom) {
            if (p.x < corner) return top ? HTTOPLEFT : HTBOTTOMLEFT;
            if (p.x >= width - corner) return top ? HTTOPRIGHT : HTBOTTOMRIGHT;
            return top ? HTTOP : HTBOTTOM;
        }
        if (left || right) {
            if (p.y < corner) return left ? HTTOPLEFT : HTTOPRIGHT;
            if (p.y >= height - corner) return left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
            return left ? HTLEFT : HTRIGHT;
        }
    }
    // The rest of a minimised window acts as caption, so it can be dragged there and a double
    // click restores it.
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    return HTBORDER;
}

// Each of the two fonts is made at first use and kept for later calls, so callers must not delete
// what they get.
static HFONT CaptionFont(bool small) {
    static HFONT normal = nullptr, tiny = nullptr;
    HFONT& f = small ? tiny : normal;
    if (!f) f = CreateFontW(small ? -10 : -11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"MS Sans Serif");
    return f;
}

// Two diagonals, each two pixels wide, over seven rows: 8 by 7 pixels in all. They cross in row 3,
// where both cover the same two pixels.
static void DrawGlyphClose(HDC dc, const RECT& r, COLORREF c) {
    int cx = (r.left + r.right) / 2 - 4, cy = (r.top + r.bottom) / 2 - 3;
    for (int i = 0; i < 7; ++i) {
        SetPixelV(dc, cx + i, cy + i, c);
        SetPixelV(dc, cx + i + 1, cy + i, c);
        SetPixelV(dc, cx + 6 - i, cy + i, c);
        SetPixelV(dc, cx + 7 - i, cy + i, c);
    }
}

// Right and bottom are exclusive, so cx - 4 to cx + 5 is nine pixels wide.
static void FillSolid(HDC dc, int l, int t, int r, int b, COLORREF c) {
    HBRUSH br = CreateSolidBrush(c);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, br);
    DeleteObject(br);
}

// The kinds are 0 close, 1 maximise, 2 restore and 3 minimise; NcPaint and DefWindowProcW choose
// them by the same rule, so a button keeps its glyph while pressed. A pressed button has a sunken
// edge and its glyph moves one pixel right and down.
static void DrawCaptionButton(HDC dc, const RECT& r, int kind, bool pressed) {
    RECT rc = r;
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rc, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    COLORREF c = GetSysColor(COLOR_BTNTEXT);
    int off = pressed ? 1 : 0;
    RECT g{r.left + off, r.top + off, r.right + off, r.bottom + off};
    int cx = (g.left + g.right) / 2, cy = (g.top + g.bottom) / 2;
    switch (kind) {
    case 0: DrawGlyphClose(dc, g, c); break;
    case 1:  // maximise: a box with a thick top
        FillSolid(dc, cx - 4, cy - 4, cx + 5, cy - 2, c);
        FillSolid(dc, cx - 4, cy - 2, cx - 3, cy + 4, c);
        FillSolid(dc, cx + 4, cy - 2, cx + 5, cy + 4, c);
        FillSolid(dc, cx - 4, cy + 3, cx + 5, cy + 4, c);
        break;
    case 2:  // restore: two boxes
        FillSolid(dc, cx - 2, cy - 5, cx + 5, cy - 3, c);
        FillSolid(dc, cx + 4, cy - 3, cx + 5, cy + 1, c);
        FillSolid(dc, cx - 4, cy - 2, cx + 3, cy, c);
        FillSolid(dc, cx - 4, cy, cx - 3, cy + 4, c);
        FillSolid(dc, cx + 2, cy, cx + 3, cy + 4, c);
        FillSolid(dc, cx - 4, cy + 3, cx + 3, cy + 4, c);
        break;
    case 3:  // minimise: a bar at the bottom
        FillSolid(dc, cx - 4, cy + 2, cx + 2, cy + 4, c);
        break;
    }
}

// Draws from the outside in, straight onto the window's surface. r is what remains inside the
// layers drawn so far, so each step must shrink it by just what it has drawn. The result should
// match ButtonsOf and the rectangles the hit test uses.
void NcPaint(Window* w) {
    MakeSurface(w);
    if (!w->surface) return;
    HDC dc = GdiCreateSurfaceDC(w->surface, 0, 0, nullptr);
    if (!dc) return;
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    RECT r{0, 0, width, height};
    if (w->style & WS_THICKFRAME) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        RECT in{2, 2, width - 2, height - 2};
        HBRUSH face = GetSysColorBrush(w->activeCaption ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        // The raised edge takes 2 pixels and these four strips 2 more, which makes the 4 pixels
        // that r loses below.
        RECT sides[4] = {{in.left, in.top, in.right, in.top + 2}, {in.left, in.bottom - 2, in.right, in.bottom},
                         {in.left, in.top, in.left + 2, in.bottom}, {in.right - 2, in.top, in.right, in.bottom}};
        for (RECT& s : sides) FillRect(dc, &s, face);
        r = {4, 4, width - 4, height - 4};
    } else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
        RECT in{2, 2, width - 2, height - 2};
        FrameRect(dc, &in, face);
        r = {3, 3, width - 3, height - 3};
    } else if (w->style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        r = {1, 1, width - 1, height - 1};
    }
    int cap = CaptionHeight(w->style, w->exStyle);
    if (cap) {
        bool small = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
        // The last row of the caption height is a line in the button face colour, so the coloured
        // part ends one pixel sooner, as in ButtonsOf.
        RECT c{r.left, r.top, r.right, r.top + cap - 1};
        FillRect(dc, &c, GetSysColorBrush(w->activeCaption ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        RECT line{r.left, r.top + cap - 1, r.right, r.top + cap};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
        CaptionButtons b = ButtonsOf(w);
        // The title ends 2 pixels before the leftmost button, or before the caption's right end if
        // there are no buttons.
        RECT text{c.left + 4, c.top, (Empty(b.min) ? (Empty(b.close) ? c.right : b.close.left) : b.min.left) - 2, c.bottom};
        // the small icon stands at the caption's left, the title after it
        const int iconSize = std::min(16, cap - 3);
        // With cap 19 the icon is 16 pixels and stands (19 - 1 - 16) / 2 = 1 below the caption's
        // top. The title moves right only if the icon was really drawn; it is left out below 8
        // pixels or where it would reach the end of the title's space.
        if (w->smallIcon && iconSize >= 8 && c.left + 2 + iconSize < text.right &&
            DrawIconEx(dc, c.left + 2, c.top + (cap - 1 - iconSize) / 2, w->smallIcon, iconSize, iconSize, 0, nullptr,
                       DI_NORMAL))
            text.left = c.left + 2 + iconSize + 3;
        HGDIOBJ oldFont = SelectObject(dc, CaptionFont(small));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(w->activeCaption ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        if (!w->text.empty() && text.right > text.left)
            DrawTextW(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        // The old font goes back before the DC is deleted, as the caption font is kept for later
        // use.
        SelectObject(dc, oldFont);
        if (!Empty(b.close)) DrawCaptionButton(dc, b.close, 0, false);
        // A maximised or minimised window shows the restore glyph in place of the button that
        // brought it there.
        if (!Empty(b.max)) DrawCaptionButton(dc, b.max, (w->style & WS_MAXIMIZE) ? 2 : 1, false);
        if (!Empty(b.min)) DrawCaptionButton(dc, b.min, (w->style & WS_MINIMIZE) ? 2 : 3, false);
        r.top += cap;
    }
    RECT mb = MenuBarRect(w);
    if (!Empty(mb)) {
        if (MenuHooks().draw) MenuHooks().draw(w->handle, w->menu, dc, &mb);
        r.top = mb.bottom;
    }
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        RECT e = r;
        // With both edge styles the sunken edge moves in by one pixel, leaving the outer one to
        // the static edge.
        if (w->exStyle & WS_EX_STATICEDGE) { e.left += 1; e.top += 1; e.right -= 1; e.bottom -= 1; }
        DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    }
    if (w->vbar.shown && (w->style & WS_VSCROLL)) DrawScrollBar(w, dc, SB_VERT);
    if (w->hbar.shown && (w->style & WS_HSCROLL)) DrawScrollBar(w, dc, SB_HORZ);
    RECT vb = ScrollBarRect(w, SB_VERT), hb = ScrollBarRect(w, SB_HORZ);
    // Neither scroll bar paints the square between them, so it is filled here.
    if (!Empty(vb) && !Empty(hb)) {
        RECT corner{vb.left, hb.top, vb.right, hb.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    GdiDeleteSurfaceDC(dc);
    MarkScreenDirty();
}

// Presses a caption button: it stays pressed while the pointer is over it; the command is sent
// only when the button is released over it.
static bool TrackCaptionButton(Window* w, const RECT& r, int kind) {
    HWND h = w->handle;
    // Draws just this button between frame paints, for quick feedback while the mouse is held.
    auto draw = [&](bool pressed) {
        MakeSurface(w);
        if (!w->surface) return;
        HDC dc = GdiCreateSurfaceDC(w->surface, 0, 0, nullptr);
        DrawCaptionButton(dc, r, kind, pressed);
        GdiDeleteSurfaceDC(dc);
        MarkScreenDirty();
    };
    // With the capture, moves and the release reach this window even when the pointer has left it.
    SetCapture(h);
    draw(true);
    bool inside = true, done = false;
    RunModalLoopFor(h, [&](const MSG& m) {
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            // The message point is in screen coordinates and r in window coordinates. The window's
            // place is read anew for each message.
            POINT wp{m.pt.x, m.pt.y};
            RECT wr = ScreenRectOf(w);
            wp.x -= wr.left;
            wp.y -= wr.top;
            bool now = Inside(r, wp);
            if (now != inside) { inside = now; draw(inside); }
            if (m.message == WM_LBUTTONUP) done = true;
            return true;
        }
        return false;
    }, [&] { return done || GetCapture() != h || !W(h); });
    // The handle is looked up again because a message handled in the loop may have destroyed the
    // window, and w must not be used then.
    if (W(h)) {
        if (GetCapture() == h) ReleaseCapture();
        draw(false);
        MarkFrameDirty(w);
    }
    // If the capture was lost or the loop was ended by WM_QUIT, done is still false and no command
    // follows.
    return inside && done && W(h);
}

// Runs until the button is released, a key ends it, the capture is lost or the window is gone.
// Edge 0 moves; 1 to 8 size and are the values WM_SIZING carries. start is the screen point where
// the drag began.
void MoveSizeLoop(Window* w, int edge, POINT start) {
    HWND h = w->handle;
    RECT orig = w->rect;
    MINMAXINFO mmi{};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // The window may change the default limits here. Its handler may also destroy the window,
    // hence the check after each delivery.
    Deliver(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!W(h)) return;
    Deliver(w, WM_ENTERSIZEMOVE, 0, 0);
    if (!W(h)) return;
    SetCapture(h);
    bool done = false, cancelled = false;
    RunModalLoopFor(h, [&](const MSG& m) {
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            int dx = m.pt.x - start.x, dy = m.pt.y - start.y;
            // Every step starts from the original rectangle and the whole distance moved, so
            // rounding or limits in one step do not build up in the next.
            RECT r = orig;
            if (edge == 0) {
                OffsetRect(r, dx, dy);
                Deliver(w, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
            } else {
                // edge: 1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom, 7 bottom-left, 8 bottom-right
                bool l = edge == 1 || edge == 4 || edge == 7, rr = edge == 2 || edge == 5 || edge == 8;
                bool t = edge == 3 || edge == 4 || edge == 5, b = edge == 6 || edge == 7 || edge == 8;
                // The limit keeps the opposite edge still. With left 100, right 300 and a minimum
                // of 112, a drag by 150 gives min(250, 188) = 188, so the width stays 112.
                if (l) r.left = std::min(orig.left + dx, orig.right - mmi.ptMinTrackSize.x);
                if (rr) r.right = std::max(orig.right + dx, orig.left + mmi.ptMinTrackSize.x);
                if (t) r.top = std::min(orig.top + dy, orig.bottom - mmi.ptMinTrackSize.y);
                if (b) r.bottom = std::max(orig.bottom + dy, orig.top + mmi.ptMinTrackSize.y);
                Deliver(w, WM_SIZING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&r));
            }
            // Uses r as the WM_MOVING or WM_SIZING handler left it, so the window can adjust or
            // hold the rectangle.
            if (W(h)) SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
            if (m.message == WM_LBUTTONUP) done = true;
            return true;
        }
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
            cancelled = true;
            done = true;
            return true;
        }
        // Return keeps the place reached so far, while Escape puts the original rectangle back
        // after the loop.
        if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) {
            done = true;
            return true;
        }
        return false;
    }, [&] { return done || GetCapture() != h || !W(h); });
    if (!W(h)) return;
    // Released only if still held here, so that a capture taken by another window is left alone.
    if (GetCapture() == h) ReleaseCapture();
    if (cancelled)
        SetWindowPos(h, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (W(h)) Deliver(w, WM_EXITSIZEMOVE, 0, 0);
}

// Carries out what the mouse and key handling in DefWindowProcW ask for with WM_SYSCOMMAND. The
// low four bits are extra data and are masked off: SC_MOVE | HTCAPTION still matches SC_MOVE, and
// SC_SIZE + 8 carries the bottom-right edge.
void SysCommand(Window* w, WPARAM cmd, LPARAM lp) {
    HWND h = w->handle;
    switch (cmd & 0xFFF0) {
    case SC_CLOSE:
        if (w->cls->style & CS_NOCLOSE) return;
        // Only asks; the window's own procedure may refuse, and the default answer to WM_CLOSE is
        // to destroy it.
        SendMessageW(h, WM_CLOSE, 0, 0);
        return;
    case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return;
    case SC_MAXIMIZE:
        // an icon asked to open, as by restoring, may stay an icon
        if ((w->style & WS_MINIMIZE) && !SendMessageW(h, WM_QUERYOPEN, 0, 0)) return;
        ShowWindow(h, SW_MAXIMIZE);
        return;
    case SC_RESTORE:
        if (w->style & WS_MINIMIZE) {
            if (!SendMessageW(h, WM_QUERYOPEN, 0, 0)) return;
        }
        ShowWindow(h, SW_RESTORE);
        return;
    case SC_MOVE:
        if (w->style & WS_MAXIMIZE) return;
        MoveSizeLoop(w, 0, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return;
    case SC_SIZE:
        // These are the same states in which NcHitTest reports no sizing edges.
        if (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) return;
        MoveSizeLoop(w, static_cast<int>(cmd & 0xF), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return;
    case SC_VSCROLL: TrackScrollBar(w, SB_VERT, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return;
    case SC_HSCROLL: TrackScrollBar(w, SB_HORZ, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return;
    case SC_KEYMENU: case SC_MOUSEMENU:
        if (MenuHooks().keyMenu) MenuHooks().keyMenu(h, cmd, lp);
        return;
    default: return;
    }
}

// A message loop for as long as a drag lasts. take sees each message first and returns true to
// keep it from being dispatched; done is asked before every round. It must turn true when the
// window or its capture is lost, or the loop would go on.
void RunModalLoopFor(HWND, const std::function<bool(const MSG&)>& take, const std::function<bool()>& done) {
    State& s = S();
    ++s.modalDepth;
    MSG m;
    while (!done()) {
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // Posted again so that the loop outside this one also gets to see the quit and
                // ends.
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            if (take(m)) continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
            CallModalIdle();
        } else {
            // Asked again because PeekMessageW also delivers sent messages, whose handlers may
            // have released the capture or destroyed the window even though the queue gave
            // nothing.
            if (done()) break;
            // the button went up without a message reaching us (capture lost to another program)
            if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000) && !S().fakeClock && s.rawInput.empty() && s.cooked.empty()) {
                MSG up{};
                up.message = WM_LBUTTONUP;
                up.pt = s.cursor;
                take(up);
                if (done()) break;
            }
            // Sleeps until something new arrives, so a drag with a still mouse does not keep the
            // processor busy.
            WaitMessage();
        }
    }
    --s.modalDepth;
}

}  // namespace qnui

using namespace qnui;

// True from the press of Alt until another key goes down, a WM_SYSCHAR comes or Alt is released.
// It is shared by all windows, since the focus may move between the press and the release.
static bool gLoneAlt = false;

// Calls the procedure directly. Subclass procedures such as the colour dialog's use it to pass
// messages on to the one they replaced.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hwnd, message, wParam, lParam);
}

// Turns a hit code into the edge number MoveSizeLoop expects. The size grip counts as the
// bottom-right corner. 0 would mean a move, so the caller passes sizing hits only.
static int EdgeOfHit(int hit) {
    switch (hit) {
    case HTLEFT: return 1;
    case HTRIGHT: return 2;
    case HTTOP: return 3;
    case HTTOPLEFT: return 4;
    case HTTOPRIGHT: return 5;
    case HTBOTTOM: return 6;
    case HTBOTTOMLEFT: return 7;
    case HTBOTTOMRIGHT: case HTGROWBOX: return 8;
    default: return 0;
    }
}

// Does whatever a window procedure leaves undone. Mouse and key actions on the frame are not
// carried out directly but sent back to the window as WM_SYSCOMMAND, so its own procedure can
// change or stop them before they return here and reach SysCommand.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = W(hwnd);
    if (!w) return 0;
    State& s = S();
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_NCCALCSIZE:
        if (lParam) NcCalcSize(w, reinterpret_cast<RECT*>(lParam));
        return 0;
    case WM_NCHITTEST: return NcHitTest(w, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: NcPaint(w); return 0;
    // The frame is marked for painting only when the state really changes. TRUE lets the
    // activation go on.
    case WM_NCACTIVATE:
        if (w->activeCaption != (wParam != 0)) {
            w->activeCaption = wParam != 0;
            MarkFrameDirty(w);
            MarkScreenDirty();
        }
        return TRUE;
    case WM_SETTEXT: {
        const auto* t = reinterpret_cast<const WCHAR*>(lParam);
        w->text = t ? std::u16string(t) : std::u16string();
        // Only a caption shows the text in the frame, so other windows need no repaint.
        if (CaptionHeight(w->style, w->exStyle)) {
            MarkFrameDirty(w);
            MarkScreenDirty();
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        if (!out || wParam == 0) return 0;
        // wParam counts the ending zero too: with room for 4, "Hello" is copied as "Hel" and the
        // result is 3.
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        std::copy(w->text.begin(), w->text.begin() + static_cast<long>(n), out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Returning 0 tells the caller that the background was not erased, as when the class has no
    // brush.
    case WM_ERASEBKGND: {
        HBRUSH br = w->cls->background;
        if (!br || !wParam) return 0;
        RECT r{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
        FillRect(reinterpret_cast<HDC>(wParam), &r, br);
        return 1;
    }
    case WM_SETCURSOR: {
        // The parent is asked first, and so on upwards; if it sets a cursor, the child leaves it
        // alone.
        if ((w->style & WS_CHILD) && w->parent && w->parent != s.desktop)
            if (SendMessageW(H(w->parent), WM_SETCURSOR, wParam, lParam)) return TRUE;
        // Sign-extended, because some hit codes are negative.
        int hit = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
        uintptr_t shape = IDC_ARROW;
        switch (hit) {
        case HTCLIENT:
            // Without a class cursor the present one stays, and FALSE reports that nothing was
            // set.
            if (w->cls->cursor) {
                SetCursor(w->cls->cursor);
                return TRUE;
            }
            return FALSE;
        case HTLEFT: case HTRIGHT: shape = IDC_SIZEWE; break;
        case HTTOP: case HTBOTTOM: shape = IDC_SIZENS; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: case HTGROWBOX: shape = IDC_SIZENWSE; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
        default: break;
        }
        SetCursor(LoadCursorW(nullptr, shape));
        return TRUE;
    }
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent && w->parent != s.desktop) {
            // A parent can decide for its children, for instance to refuse the activation; 0 means
            // it has no opinion.
            LRESULT r = SendMessageW(H(w->parent), WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // The high word tells that the window is minimised; a minimised window does not take the
        // focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
        return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYOPEN: case WM_QUERYENDSESSION: return TRUE;
    case WM_SYSCOMMAND: SysCommand(w, wParam, lParam); return 0;
    case WM_NCLBUTTONDOWN: {
        int hit = static_cast<int>(wParam);
        switch (hit) {
        case HTCAPTION:
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
            return 0;
        case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOM:
        case HTBOTTOMLEFT: case HTBOTTOMRIGHT: case HTGROWBOX:
            // The grip between scroll bars and the edges size only a window with a sizing frame.
            if (w->style & WS_THICKFRAME)
                SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(EdgeOfHit(hit)), lParam);
            return 0;
        case HTMENU:
            if (MenuHooks().track && w->menu) MenuHooks().track(hwnd, w->menu, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case HTVSCROLL: SendMessageW(hwnd, WM_SYSCOMMAND, SC_VSCROLL | HTVSCROLL, lParam); return 0;
        case HTHSCROLL: SendMessageW(hwnd, WM_SYSCOMMAND, SC_HSCROLL | HTHSCROLL, lParam); return 0;
        case HTCLOSE: case HTMAXBUTTON: case HTMINBUTTON: {
            CaptionButtons b = ButtonsOf(w);
            RECT r = hit == HTCLOSE ? b.close : hit == HTMAXBUTTON ? b.max : b.min;
            int kind = hit == HTCLOSE ? 0 : hit == HTMAXBUTTON ? ((w->style & WS_MAXIMIZE) ? 2 : 1) : ((w->style & WS_MINIMIZE) ? 2 : 3);
            // Does not return until the button is released. True also means that the window still
            // exists, so its style can be read for the command below.
            if (!TrackCaptionButton(w, r, kind)) return 0;
            WPARAM cmd = SC_CLOSE;
            if (hit == HTMAXBUTTON) cmd = (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
            if (hit == HTMINBUTTON) cmd = (w->style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE;
            SendMessageW(hwnd, WM_SYSCOMMAND, cmd, lParam);
            return 0;
        }
        default: return 0;
        }
    }
    // A double click on the caption restores a minimised window and otherwise switches between
    // maximised and normal, if there is a maximise box.
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION) {
            if (w->style & WS_MINIMIZE) SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
            else if (w->style & WS_MAXIMIZEBOX)
                SendMessageW(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        } else if (wParam == HTCLOSE) {
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        } else if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            // The second press of a quick pair on a scroll bar counts as a press of its own, so
            // fast clicking does not lose steps.
            return DefWindowProcW(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
        }
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The message came in client coordinates, while WM_CONTEXTMENU carries screen coordinates.
        ClientToScreen(hwnd, &p);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_NCRBUTTONUP:
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_CONTEXTMENU: case WM_MOUSEWHEEL:
        // Passed up from child to parent until one handles it; a top-level window ends the chain.
        if ((w->style & WS_CHILD) && w->parent && w->parent != s.desktop)
            return SendMessageW(H(w->parent), message, wParam, lParam);
        return 0;
    case WM_KEYUP: case WM_SYSKEYUP:
        // the context-menu key asks for the menu at the keyboard's place
        if (wParam == VK_APPS) SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
        // The flag is still set only if no other key came between, so Alt used with another key
        // does not open the menu.
        if (wParam == VK_MENU && gLoneAlt) {
            gLoneAlt = false;
            if (Window* top = TopLevelOf(w)) SendMessageW(top->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_KEYDOWN:
        gLoneAlt = false;
        return 0;
    case WM_SYSCHAR:
        // Alt and a letter opens the bar's menu with that mnemonic; Alt+Space the system menu
        gLoneAlt = false;
        // These three keys also produce characters but name no menu, so they are not passed on.
        if (wParam != VK_ESCAPE && wParam != VK_TAB && wParam != VK_RETURN)
            if (Window* top = TopLevelOf(w)) SendMessageW(top->handle, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_SYSKEYDOWN:
        // a lone Alt (down and up with no other key between) selects the menu bar
        gLoneAlt = wParam == VK_MENU;
        // Shift+F10 does the same as the context-menu key; -1, -1 marks a request from the
        // keyboard, not a mouse position.
        if (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
            SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
            return 0;
        }
        if (wParam == VK_F10) {
            if (Window* top = TopLevelOf(w)) SendMessageW(top->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
            return 0;
        }
        // Bit 29 is set while Alt is held. The command is posted, not sent, so the window is not
        // closed in the middle of handling this key.
        if (wParam == VK_F4 && (lParam & (static_cast<LPARAM>(1) << 29))) {
            Window* top = TopLevelOf(w);
            if (top) PostMessageW(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SETREDRAW:
        w->redrawOff = wParam == 0;
        NotePaintMayWait();
        return 0;
    case WM_SETICON: {
        // A nonzero wParam means the large icon, 0 the small one. Only the small one is drawn in
        // the caption, so only it needs a repaint. The old handle goes back to the sender and is
        // not destroyed here.
        HICON old = wParam ? w->icon : w->smallIcon;
        (wParam ? w->icon : w->smallIcon) = reinterpret_cast<HICON>(lParam);
        if (!wParam && CaptionHeight(w->style, w->exStyle)) {
            MarkFrameDirty(w);
            MarkScreenDirty();
        }
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam ? w->icon : w->smallIcon);
    case WM_SETFONT:
        // Only the handle is kept, so the font must live as long as the window uses it.
        w->font = reinterpret_cast<HFONT>(wParam);
        if (lParam) InvalidateClientRect(w, nullptr, true);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_CANCELMODE:
        // Giving up the capture also ends a running caption-button or move and size loop, since
        // both stop when the window no longer has it.
        if (s.capture == hwnd) ReleaseCapture();
        return 0;
    // -1 tells a list box to handle the key in its usual way.
    case WM_VKEYTOITEM: case WM_CHARTOITEM: return -1;
    case WM_SHOWWINDOW: case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED: case WM_GETMINMAXINFO:
    default:
        return 0;
    }
}
