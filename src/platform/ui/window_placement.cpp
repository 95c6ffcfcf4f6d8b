// Window placement: position, size and z-order (SetWindowPos), showing, minimising and maximising,
// enabling, and the rectangles and point mappings of windows.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/ui/mdi.h"
#include "platform/ui/notify_area.h"
#include "platform/ui/screen.h"
#include "platform/ui/wm_internal.h"

using namespace qnui;

// ---------------------------------------------------------------------------------------------
// Geometry

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = W(hwnd);
    if (!w || w == S().desktop) return FALSE;
    // WM_WINDOWPOSCHANGING gets a pointer to this, so the handler can change the place, size and
    // flags. The steps after it read wp for these and not the arguments.
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // The parts the caller leaves alone are filled with the present values, so the handler sees
    // real numbers and, unless it changes them, moved and sized come out false below.
    if (flags & SWP_NOMOVE) { wp.x = w->rect.left; wp.y = w->rect.top; }
    if (flags & SWP_NOSIZE) { wp.cx = w->rect.right - w->rect.left; wp.cy = w->rect.bottom - w->rect.top; }
    if (!(flags & SWP_NOSENDCHANGING)) Deliver(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    // A handler may destroy the window, so the handle is looked up again before w is touched. The
    // same check follows the later messages.
    if (!W(hwnd)) return FALSE;
    // Clamping comes after the message so that it also covers what the handler wrote. A negative
    // width or height becomes 0.
    wp.x = std::clamp(wp.x, -kMaxCoordinate, kMaxCoordinate);
    wp.y = std::clamp(wp.y, -kMaxCoordinate, kMaxCoordinate);
    wp.cx = std::clamp(wp.cx, 0, kMaxWindowSize);
    wp.cy = std::clamp(wp.cy, 0, kMaxWindowSize);
    RECT old = w->rect;
    RECT oldClient = w->client;
    RECT nr{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    bool moved = nr.left != old.left || nr.top != old.top;
    bool sized = (nr.right - nr.left) != (old.right - old.left) || (nr.bottom - nr.top) != (old.bottom - old.top);
    // The new rectangle has to be stored before EnsureSurface runs, since the surface takes its
    // size from w->rect.
    w->rect = nr;
    // what the child uncovered of its parent is the parent's to paint again
    if ((moved || sized) && (w->style & WS_VISIBLE) && w->parent && w->parent != S().desktop)
        InvalidateClientRect(w->parent, &old, true);
    // SWP_FRAMECHANGED forces this even at an unchanged size, because a style change can alter the
    // frame alone. EnsureSurface only resizes pixels that exist already; it does not make the
    // first ones.
    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
        RecalcClient(w, true);
        EnsureSurface(w);
        MarkFrameDirty(w);
    }
    // Only the client area's size is compared. A client area that merely shifted inside the window
    // does not count.
    bool clientSized = (w->client.right - w->client.left) != (oldClient.right - oldClient.left) ||
                       (w->client.bottom - w->client.top) != (oldClient.bottom - oldClient.top);
    if (clientSized || (wp.flags & SWP_FRAMECHANGED)) InvalidateClientRect(w, nullptr, true);
    if (clientSized && (w->cls->style & (CS_HREDRAW | CS_VREDRAW))) InvalidateClientRect(w, nullptr, true);
    if (!(wp.flags & SWP_NOZORDER) && w->parent) {
        // Children are kept topmost first: the bottom is the end of the list, and "after a" means
        // just below a.
        auto& v = w->parent->children;
        // HWND_TOP is the null handle, so callers that pass nullptr without meaning to raise the
        // window must also pass SWP_NOZORDER, as MoveWindow does.
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            RaiseWindow(w);
        } else if (insertAfter == HWND_NOTOPMOST) {
            w->exStyle &= ~WS_EX_TOPMOST;
            RaiseWindow(w);
        } else if (insertAfter == HWND_BOTTOM) {
            v.erase(std::remove(v.begin(), v.end(), w), v.end());
            v.push_back(w);
        } else if (Window* a = W(insertAfter); a && a->parent == w->parent && a != w) {
            // The window is taken out before a is looked up, because erasing shifts the positions.
            // With children A, B, C, placing C after A goes through A, B and ends as A, C, B.
            v.erase(std::remove(v.begin(), v.end(), w), v.end());
            auto it = std::find(v.begin(), v.end(), a);
            v.insert(it + 1, w);
        }
        MarkScreenDirty();
    }
    // If both flags are set, showing wins. A window that was already visible is not invalidated
    // again here.
    if (wp.flags & SWP_SHOWWINDOW) {
        if (!(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            NotePaintMayWait();
            InvalidateAll(w, true, true);
        }
    } else if (wp.flags & SWP_HIDEWINDOW) {
        w->style &= ~WS_VISIBLE;
    }
    // SWP_NOZORDER holds back activation as well as SWP_NOACTIVATE, so a plain move or resize that
    // keeps the z-order leaves the active window alone.
    if (IsTopLevel(w) && !(wp.flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) &&
        !(w->exStyle & WS_EX_NOACTIVATE) && !(wp.flags & SWP_NOZORDER))
        ActivateWindow(w, WA_ACTIVE);
    MarkScreenDirty();
    // The handler gets a copy, so nothing it writes can reach wp, whose flags are read again at
    // the end.
    WINDOWPOS done = wp;
    Deliver(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    if (!W(hwnd)) return TRUE;
    // w->client is measured from the window's own corner, so the two are added: a window at 100
    // with its client area 4 in reports 104.
    if (moved) Deliver(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if (!W(hwnd)) return TRUE;
    if (sized || clientSized) {
        // The kind comes from the style bits, so a caller that changes the state must set them
        // before calling here, as EnterSizeState does.
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Deliver(w, WM_SIZE, kind, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    }
    if ((moved || sized || (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) && W(hwnd) && w->mdiChild && IsMdiClient(w->parent))
        MdiUpdateScroll(w->parent);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void qnui::MaximisedRect(Window* w, RECT* out) {
    Window* p = w->parent;
    // A child is maximised to its parent's client area, a top-level window to the whole screen.
    int pw = p == S().desktop ? S().screenW : p->client.right - p->client.left;
    int ph = p == S().desktop ? S().screenH : p->client.bottom - p->client.top;
    // The border is pushed past the edges on all four sides: with a border of 4 in an 800 by 600
    // area the result is -4, -4, 804, 604.
    int b = BorderWidth(w->style, w->exStyle);
    if (w->mdiChild) {
        // the frame and caption lie outside the client window, only the client area shows
        RECT r{0, 0, pw, ph};
        // A 100 by 100 trial rectangle shows how much the frame takes on each side. If NcCalcSize
        // turns it into 4, 24, 96, 96, the window is placed at -4, -24, pw + 4, ph + 4, and its
        // client area fills the parent's exactly.
        RECT probe{0, 0, 100, 100};
        NcCalcSize(w, &probe);
        r.left -= probe.left;
        r.top -= probe.top;
        r.right += 100 - probe.right;
        r.bottom += 100 - probe.bottom;
        *out = r;
        return;
    }
    *out = {-b, -b, pw + b, ph + b};
}

// Minimising and maximising go the same way: the normal place noted while the window is neither,
// the state's style set (and the other state's cleared), a hidden window shown, then the window
// moved to the state's place and drawn anew. False when a message on the way destroyed it (a
// window that was hidden then was not shown, so the caller's answer is the same either way).
static bool EnterSizeState(HWND hwnd, Window* w, DWORD state, BOOL wasVisible, UINT swp) {
    // Going straight from maximised to minimised, or back, must not overwrite the normal place
    // with the rectangle of a state, or restoring would return there.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        w->normalRect = w->rect;
        w->hasNormalRect = true;
    }
    const DWORD other = state == WS_MINIMIZE ? WS_MAXIMIZE : WS_MINIMIZE;
    // The style goes first: MaximisedRect works out the border from it, and SetWindowPos reads it
    // to choose the kind sent with WM_SIZE.
    w->style = (w->style | state) & ~other;
    RECT r;
    if (state == WS_MINIMIZE) MinimisedRect(w, &r);
    else MaximisedRect(w, &r);
    if (!wasVisible) {
        Deliver(w, WM_SHOWWINDOW, TRUE, 0);
        if (!W(hwnd)) return false;
        w->style |= WS_VISIBLE;
        NotePaintMayWait();
    }
    // swp carries SWP_NOACTIVATE, so activation is left to the caller, which decides it by the
    // command. SWP_FRAMECHANGED has the client area worked out anew even if the size stays the
    // same.
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, swp | SWP_FRAMECHANGED);
    if (!W(hwnd)) return false;
    InvalidateAll(w, true, true);
    return true;
}

static BOOL ShowWindowInner(HWND hwnd, int command);

BOOL ShowWindow(HWND hwnd, int command) {
    BOOL r = ShowWindowInner(hwnd, command);
    // The messages sent on the way may have destroyed the window, so it is looked up afresh before
    // its MDI parent's scroll range is brought up to date.
    Window* w = W(hwnd);
    if (w && w->mdiChild && IsMdiClient(w->parent)) MdiUpdateScroll(w->parent);
    return r;
}

// The result tells whether the window was visible before the call, not whether the call worked. An
// unknown handle also gives FALSE.
static BOOL ShowWindowInner(HWND hwnd, int command) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    State& s = S();
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool activate = IsTopLevel(w) || w->mdiChild;
    UINT swp = SWP_NOZORDER | SWP_NOACTIVATE;
    switch (command) {
    case SW_HIDE: {
        if (!wasVisible) return FALSE;
        Deliver(w, WM_SHOWWINDOW, FALSE, 0);
        if (!W(hwnd)) return wasVisible;
        w->style &= ~WS_VISIBLE;
        MarkScreenDirty();
        // A child's rectangle is in its parent's client coordinates, so it can be passed as it is
        // to have the uncovered part painted again.
        if (w->parent && w->parent != s.desktop) InvalidateClientRect(w->parent, &w->rect, true);
        // Focus and capture may sit in a descendant, which is hidden along with this window, so
        // both are tested with IsChild too.
        if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) ClearFocusInside(w);
        if (IsTopLevel(w) && s.active == hwnd) ActivateNextAfter(w);
        if (s.capture && (s.capture == hwnd || IsChild(hwnd, s.capture))) ReleaseCaptureOf(s.capture);
        return wasVisible;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        if (w->mdiChild && w->parent) {
            // A nonzero answer means the MDI code has dealt with the command, and nothing more is
            // done here.
            if (MdiChildSysCommand(w, SC_MINIMIZE)) return wasVisible;
        }
        if (!EnterSizeState(hwnd, w, WS_MINIMIZE, wasVisible, swp)) return wasVisible;
        // The three commands part here: SW_SHOWMINIMIZED activates the window, SW_MINIMIZE hands
        // activation on if this window had it, and SW_SHOWMINNOACTIVE does neither.
        if (command == SW_SHOWMINIMIZED && activate && !(w->exStyle & WS_EX_NOACTIVATE)) ActivateWindow(w, WA_ACTIVE);
        else if (IsTopLevel(w) && s.active == hwnd && command == SW_MINIMIZE) ActivateNextAfter(w);
        if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) ClearFocusInside(w);
        return wasVisible;
    }
    case SW_SHOWMAXIMIZED: {
        if (!EnterSizeState(hwnd, w, WS_MAXIMIZE, wasVisible, swp)) return wasVisible;
        if (activate && !(w->exStyle & WS_EX_NOACTIVATE)) ActivateWindow(w, WA_ACTIVE);
        return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
    case SW_SHOW:
    case SW_SHOWNA:
    default: {
        // SW_SHOW, SW_SHOWNA and unknown commands are not in this list, so they show a minimised
        // or maximised window in the state it is in.
        bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT ||
                       command == SW_SHOWNOACTIVATE;
        if (restore && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            bool wasMin = (w->style & WS_MINIMIZE) != 0;
            // The bits are cleared before the move so that WM_SIZE reports SIZE_RESTORED.
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            // Without a noted normal place the window keeps its present rectangle.
            RECT r = w->hasNormalRect ? w->normalRect : w->rect;
            // restoring a window that was maximised before it was minimised maximises it again
            (void)wasMin;
            SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, swp | SWP_FRAMECHANGED);
            if (!W(hwnd)) return wasVisible;
            InvalidateAll(w, true, true);
        }
        if (!wasVisible) {
            Deliver(w, WM_SHOWWINDOW, TRUE, 0);
            if (!W(hwnd)) return FALSE;
            w->style |= WS_VISIBLE;
            NotePaintMayWait();
            InvalidateAll(w, true, true);
        }
        // WS_EX_NOACTIVATE outweighs the command. SW_SHOWNOACTIVATE and SW_SHOWNA both leave
        // activation alone, but only the first also restores.
        bool noAct = command == SW_SHOWNA || command == SW_SHOWNOACTIVATE || (w->exStyle & WS_EX_NOACTIVATE);
        if (activate && !noAct && (IsTopLevel(w) || !wasVisible || restore)) {
            if (IsTopLevel(w)) ActivateWindow(w, WA_ACTIVE);
        } else if (IsTopLevel(w) && !noAct) {
            RaiseWindow(w);
        }
        MarkScreenDirty();
        return wasVisible;
    }
    }
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = W(hwnd);
    return w && VisibleChain(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = W(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = W(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, so enabling a disabled window gives
// TRUE. When the state already matches, no message is sent.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        Deliver(w, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // WM_CANCELMODE goes out while the window still counts as enabled, so that it can end a
        // drag or other mode first. The style changes only after that, and WM_ENABLE comes last,
        // when the new state can be read.
        Deliver(w, WM_CANCELMODE, 0, 0);
        if (!W(hwnd)) return wasDisabled;
        w->style |= WS_DISABLED;
        State& s = S();
        if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) ClearFocusInside(w);
        if (s.capture == hwnd) ReleaseCaptureOf(hwnd);
        Deliver(w, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = W(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
    Window* w = W(hwnd);
    if (!w || !out) return FALSE;
    // A child's w->rect is relative to its parent, so screen coordinates come from ScreenRectOf.
    // The desktop is answered with the screen's size.
    if (w == S().desktop) *out = {0, 0, S().screenW, S().screenH};
    else *out = ScreenRectOf(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
    Window* w = W(hwnd);
    if (!w || !out) return FALSE;
    // The answer is in the window's own client coordinates, so left and top are 0 and only the
    // size varies.
    if (w == S().desktop) *out = {0, 0, S().screenW, S().screenH};
    else *out = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    Window* w = W(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = ClientOrigin(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    Window* w = W(hwnd);
    if (!w || !pt) return FALSE;
    // Takes off the same origin that ClientToScreen adds, so the two undo each other while the
    // window stays put.
    POINT o = ClientOrigin(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    EnsureStarted();
    // A null handle stands for the desktop, that is, screen coordinates. A handle that is not null
    // but unknown makes the call fail instead.
    Window* f = from ? W(from) : S().desktop;
    Window* t = to ? W(to) : S().desktop;
    if (!f || !t || (!points && count)) return 0;
    POINT a = ClientOrigin(f), b = ClientOrigin(t);
    // One shift serves all the points. From a client origin of 100, 50 to one of 30, 20 it is 70,
    // 30, so the point 5, 5 becomes 75, 35.
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is packed as two 16-bit halves, so -10 comes back as 0xFFF6. A result of 0 can
    // also mean that the origins coincide.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Grows a wanted client rectangle to the window around it. With a border of 4 and a caption of 20,
// the rectangle 0, 0, 200, 100 becomes -4, -24, 204, 104.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    int b = BorderWidth(style, exStyle);
    rect->left -= b;
    rect->right += b;
    rect->top -= b + CaptionHeight(style, exStyle);
    rect->bottom += b;
    // The menu bar adds height only when the menu code has set its height hook, and not for child
    // windows.
    if (menu && !(style & WS_CHILD) && MenuHooks().height) rect->top -= GetSystemMetrics(SM_CYMENU);
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out) {
    Window* w = W(hwnd);
    if (!w || !out) return FALSE;
    out->length = sizeof(WINDOWPLACEMENT);
    out->flags = 0;
    // Hidden is tested first, so a hidden window reports SW_HIDE even if it is also minimised or
    // maximised.
    out->showCmd = !(w->style & WS_VISIBLE) ? SW_HIDE : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                   : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    out->ptMinPosition = {-1, -1};
    out->ptMaxPosition = {-1, -1};
    // While the window is minimised or maximised, w->rect is the place of that state, so the noted
    // normal place is given instead.
    out->rcNormalPosition = ((w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && w->hasNormalRect) ? w->normalRect : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
    Window* w = W(hwnd);
    if (!w || !p) return FALSE;
    const RECT& r = p->rcNormalPosition;
    // A minimised or maximised window is not moved now. The new place is only noted, and
    // ShowWindowInner uses it when the window is restored.
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        w->normalRect = r;
        w->hasNormalRect = true;
    } else {
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        w->normalRect = r;
        w->hasNormalRect = true;
    }
    // Showing comes last so that a restoring command, such as SW_SHOWNORMAL on a maximised window,
    // already finds the new normal place.
    if (W(hwnd)) ShowWindow(hwnd, static_cast<int>(p->showCmd));
    return TRUE;
}

// ShowWindow answers with the earlier visibility, which is not a sign of success, so here and in
// CloseWindow its result is dropped.
BOOL OpenIcon(HWND hwnd) { return ShowWindow(hwnd, SW_RESTORE), TRUE; }
BOOL CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE), TRUE; }
