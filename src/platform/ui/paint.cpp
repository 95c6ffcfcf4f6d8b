// Painting: device contexts on the windows' own pixels (GetDC, GetWindowDC, BeginPaint), the
// invalid regions behind WM_PAINT, and scrolling of window contents.
#include <algorithm>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/ui/wm_internal.h"

namespace qnui {

// Hands out drawing contexts on the windows' pixels and keeps track of what still has to be
// painted. Each context opened here is entered in one map together with a reference on its
// surface, and CloseDC takes both back, so every open needs its release. Invalidating leaves marks
// on a window: an area, a frame flag or an internal-paint flag. UpdateTree turns the marks into
// WM_NCPAINT and WM_PAINT, and BeginPaint uses them up. Handlers may destroy their window, so the
// handle is looked up again after a delivery before the window is touched.
struct OpenDC {
    HWND hwnd;
    cairo_surface_t* surface;  // referenced while the context is open
};

// The map is made on first use and never destroyed, so a context closed late, while the program's
// statics are going, still finds it.
static std::unordered_map<HDC, OpenDC>& OpenDCs() {
    static auto* m = new std::unordered_map<HDC, OpenDC>();
    return *m;
}

// A single pixel shared by all windows that have no surface of their own. Callers then still get a
// working context, and what they draw is not seen.
static cairo_surface_t* Scratch() {
    static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    return s;
}

// A context on the window's pixels. Client contexts have their origin at the client area and
// are clipped to it (or to clip, given in client coordinates).
static HDC MakeDC(Window* w, bool whole, const RECT* clipClient) {
    // This has to come before w->surface is read, and the surface may be null even afterwards.
    MakeSurface(w);
    cairo_surface_t* surf = w->surface ? w->surface : Scratch();
    HDC dc;
    if (whole) {
        dc = GdiCreateSurfaceDC(surf, 0, 0, nullptr);
    } else {
        RECT clip = w->client;
        if (clipClient) {
            RECT c{clipClient->left + w->client.left, clipClient->top + w->client.top,
                   clipClient->right + w->client.left, clipClient->bottom + w->client.top};
            clip.left = std::max(clip.left, c.left);
            clip.top = std::max(clip.top, c.top);
            // Taking the maximum with the left edge keeps the width from going negative. For a
            // client area from 4 to 104 and a wanted clip from 200 to 250, left becomes 204 and
            // right max(204, min(104, 254)) = 204: an empty clip.
            clip.right = std::max(clip.left, std::min(clip.right, c.right));
            clip.bottom = std::max(clip.top, std::min(clip.bottom, c.bottom));
        }
        dc = GdiCreateSurfaceDC(surf, w->client.left, w->client.top, &clip);
    }
    if (!dc) return nullptr;
    // The context holds its own reference, so the pixels outlive a window that drops its surface
    // or dies before the release. It is taken only after the context exists, so the failure above
    // has nothing to give back.
    cairo_surface_reference(surf);
    OpenDCs()[dc] = OpenDC{w->handle, surf};
    return dc;
}

// A handle that is not in the map is refused with nothing touched, so a second release of the same
// context does no harm to the counts. The context is deleted before its surface reference is
// dropped, because it draws on that surface.
static bool CloseDC(HDC dc) {
    auto& m = OpenDCs();
    auto it = m.find(dc);
    if (it == m.end()) return false;
    cairo_surface_t* surf = it->second.surface;
    m.erase(it);
    auto& overlays = S().overlays;
    for (auto o = overlays.begin(); o != overlays.end(); ++o)
        if (o->dc == dc) {
            // An overlay holds a reference apart from the map's; both are given back in this
            // function.
            cairo_surface_destroy(o->pixels);
            overlays.erase(o);
            break;
        }
    GdiDeleteSurfaceDC(dc);
    cairo_surface_destroy(surf);
    // Closing asks for a new composed screen whether or not anything was drawn, and that also
    // takes a removed overlay off the screen.
    MarkScreenDirty();
    return true;
}

// A null or empty region gives the zero rectangle, so callers need no test of their own.
static RECT RegionExtents(cairo_region_t* r) {
    if (!r || cairo_region_is_empty(r)) return {0, 0, 0, 0};
    cairo_rectangle_int_t e;
    cairo_region_get_extents(r, &e);
    return {e.x, e.y, e.x + e.width, e.y + e.height};
}

// The invalid area is kept as a region or as a plain list of noted rectangles, and both must be
// empty for there to be nothing to do. A null rectangle validates everything. The pending erase is
// not touched here: callers that want it gone clear it themselves.
static void Validate(Window* w, const RECT* r) {
    if (!w->invalid && w->invalidRects.empty()) return;
    if (!r) {
        DropInvalidArea(w);
        return;
    }
    cairo_rectangle_int_t ri{r->left, r->top, r->right - r->left, r->bottom - r->top};
    if (ri.width <= 0 || ri.height <= 0) return;
    if (!w->invalid) {
        // Noted rectangles that the validated one covers go without a region.
        std::vector<RECT>& noted = w->invalidRects;
        // If 0,0,10,10 and 20,0,30,10 are noted, validating 0,0,15,15 drops the first whole. The
        // second remains, so the subtraction below still runs; had the list become empty, no
        // region would be needed at all.
        noted.erase(std::remove_if(noted.begin(), noted.end(),
                                   [&](const RECT& n) {
                                       return n.left >= r->left && n.top >= r->top && n.right <= r->right &&
                                              n.bottom <= r->bottom;
                                   }),
                    noted.end());
        if (noted.empty()) return;
    }
    cairo_region_subtract_rectangle(InvalidRegion(w), &ri);
}

// The result is never a null pointer, even for a null handle, and the caller must destroy it. The
// first GdiGetRegionRects call only asks for the count that sizes the buffer.
static cairo_region_t* RegionFromGdi(HRGN rgn) {
    cairo_region_t* out = cairo_region_create();
    if (!rgn) return out;
    int n = GdiGetRegionRects(rgn, nullptr, 0);
    if (n <= 0) return out;
    std::vector<RECT> rects(static_cast<size_t>(n));
    n = GdiGetRegionRects(rgn, rects.data(), n);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t ri{rects[static_cast<size_t>(i)].left, rects[static_cast<size_t>(i)].top,
                                 rects[static_cast<size_t>(i)].right - rects[static_cast<size_t>(i)].left,
                                 rects[static_cast<size_t>(i)].bottom - rects[static_cast<size_t>(i)].top};
        if (ri.width > 0 && ri.height > 0) cairo_region_union_rectangle(out, &ri);
    }
    return out;
}

// Redrawing switched off (WM_SETREDRAW) holds back a window's paints and its children's until its
// owner switches it on and invalidates it, so that a window filled control by control is painted
// once. Hidden windows are still painted when asked: their pixels are read back (drag images,
// printing, off-screen panes).
static bool Paintable(const Window* w) {
    // The window's own switch counts as well as its ancestors'; the desktop is not asked.
    for (; w && w != S().desktop; w = w->parent)
        if (w->redrawOff) return false;
    return true;
}

// Paints frame first, then client area, then children, each by direct delivery. A window that
// lacks WS_VISIBLE or has redrawing off ends the walk for its whole subtree, and its marks stay
// for later.
static void UpdateTree(Window* w, bool children) {
    HWND h = w->handle;
    if (!(w->style & WS_VISIBLE) || w->redrawOff) return;
    if (w->ncDirty) {
        // The mark is cleared before the message goes out, so a handler that marks the frame again
        // is not forgotten.
        w->ncDirty = false;
        Deliver(w, WM_NCPAINT, 1, 0);
        if (!W(h)) return;
    }
    if (HasInvalidArea(w) || w->internalPaint) {
        // Only this flag is cleared here. The invalid area is left to BeginPaint, which needs its
        // extents for the clip.
        w->internalPaint = false;
        Deliver(w, WM_PAINT, 0, 0);
        if (!W(h)) return;
        MarkScreenDirty();
    }
    // The walk uses a copy of the list, because a paint handler may add, remove or reorder
    // children.
    if (children)
        for (Window* c : std::vector<Window*>(w->children))
            if (W(H(c))) UpdateTree(c, true);
}

}  // namespace qnui

using namespace qnui;

HDC GetDC(HWND hwnd) {
    EnsureStarted();
    // Without a window, or for the desktop, the context covers the whole screen surface, and its
    // map entry names no window.
    if (!hwnd || hwnd == S().desktop->handle) {
        cairo_surface_t* screen = ScreenSurface();
        HDC dc = GdiCreateSurfaceDC(screen, 0, 0, nullptr);
        if (dc) {
            cairo_surface_reference(screen);
            OpenDCs()[dc] = OpenDC{nullptr, screen};
        }
        return dc;
    }
    Window* w = W(hwnd);
    return w ? MakeDC(w, false, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
    if (!hwnd) return GetDC(nullptr);
    Window* w = W(hwnd);
    return w ? MakeDC(w, true, nullptr) : nullptr;
}

// The region argument is not used. DCX_WINDOW is tested first and so wins over DCX_PARENTCLIP; a
// window directly under the desktop gets an ordinary client context even with the latter.
HDC GetDCEx(HWND hwnd, HRGN, DWORD flags) {
    if (!hwnd) return GetDC(nullptr);
    Window* w = W(hwnd);
    if (!w) return nullptr;
    if (flags & DCX_WINDOW) return MakeDC(w, true, nullptr);
    Window* p = w->parent;
    if ((flags & DCX_PARENTCLIP) && p && p != S().desktop) {
        // The parent's own pixels lie under its child panes, so feedback drawn there would be
        // hidden by them: draw on a snapshot of the composed screen over the parent's client
        // area instead, shown above the windows until the context is released.
        PaintPendingFrames();
        // The snapshot is copied from the composed screen, so pending frames are painted first and
        // the screen composed after them; in another order the copy would show old pixels.
        ComposeScreen();
        const POINT pc = ClientOrigin(p);
        const int pw = p->client.right - p->client.left, ph = p->client.bottom - p->client.top;
        // The parent's client area is cut to the screen: one that starts at -50 and is 200 wide
        // gives an area from 0 to 150.
        RECT area{std::max(0, static_cast<int>(pc.x)), std::max(0, static_cast<int>(pc.y)),
                  std::min(S().screenW, static_cast<int>(pc.x) + pw), std::min(S().screenH, static_cast<int>(pc.y) + ph)};
        area.right = std::max(area.right, area.left);
        area.bottom = std::max(area.bottom, area.top);
        // An area wholly off the screen has no size, yet the image gets at least one pixel so that
        // a context can still be made on it.
        cairo_surface_t* snap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, static_cast<int>(area.right - area.left)),
                                                           std::max(1, static_cast<int>(area.bottom - area.top)));
        cairo_t* cr = cairo_create(snap);
        cairo_set_source_surface(cr, ScreenSurface(), -area.left, -area.top);
        // SOURCE replaces the new image's pixels, alpha included, instead of blending with them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(snap);
        // this window's client origin, in the snapshot
        const POINT wc = ClientOrigin(w);
        RECT clip{0, 0, area.right - area.left, area.bottom - area.top};
        // Coordinates stay those of the asking window though the clip is the parent's. If the
        // window's client starts at 120 and the area at 100, the origin is 20, and drawing at x =
        // -20 reaches the area's left edge.
        HDC dc = GdiCreateSurfaceDC(snap, wc.x - area.left, wc.y - area.top, &clip);
        if (!dc) {
            cairo_surface_destroy(snap);
            return nullptr;
        }
        // The creation reference passes to the overlay and this second one to the map entry.
        // CloseDC gives both back.
        cairo_surface_reference(snap);
        OpenDCs()[dc] = OpenDC{p->handle, snap};
        S().overlays.push_back(State::ParentClipOverlay{dc, snap, area});
        MarkScreenDirty();
        return dc;
    }
    return MakeDC(w, false, nullptr);
}

int ReleaseDC(HWND, HDC hdc) { return CloseDC(hdc) ? 1 : 0; }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = W(hwnd);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    // The frame is painted before the client area, and its handler may destroy the window.
    if (w->ncDirty) {
        w->ncDirty = false;
        Deliver(w, WM_NCPAINT, 1, 0);
        if (!W(hwnd)) return nullptr;
    }
    // Extents and erase flag are read before the next lines clear them. Clearing comes before
    // WM_ERASEBKGND is sent, so whatever a handler invalidates from then on stays for a further
    // paint.
    RECT rc = InvalidExtents(w);
    bool erase = w->erasePending;
    Validate(w, nullptr);
    w->erasePending = false;
    w->internalPaint = false;
    // The clip is the bounding rectangle of the invalid area, not its exact shape, so valid pixels
    // between two invalid parts can be drawn over too.
    HDC dc = MakeDC(w, false, &rc);
    ps->hdc = dc;
    ps->rcPaint = rc;
    ps->fErase = FALSE;
    if (erase && dc) {
        LRESULT erased = Deliver(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        // fErase tells the painter that the background is still its job, which is so when the
        // erase handler returned zero.
        ps->fErase = erased ? FALSE : TRUE;
    }
    return dc;
}

// The context in the structure is all that counts; the window argument is not looked at.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc) return FALSE;
    CloseDC(ps->hdc);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    EnsureStarted();
    // No window means every top-level window, each with its children.
    if (!hwnd) {
        for (Window* w : S().desktop->children) InvalidateAll(w, erase != 0, true);
        return TRUE;
    }
    Window* w = W(hwnd);
    if (!w) return FALSE;
    InvalidateClientRect(w, rect, erase != 0);
    return TRUE;
}

// Each rectangle is invalidated by itself, so the gaps in a region stay valid. A null region means
// the whole client area, whereas an empty one invalidates nothing and still succeeds.
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (!region) return InvalidateRect(hwnd, nullptr, erase);
    cairo_region_t* r = RegionFromGdi(region);
    int n = cairo_region_num_rectangles(r);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t ri;
        cairo_region_get_rectangle(r, i, &ri);
        RECT rc{ri.x, ri.y, ri.x + ri.width, ri.y + ri.height};
        InvalidateClientRect(w, &rc, erase != 0);
    }
    cairo_region_destroy(r);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    Validate(w, rect);
    // After a partial validation the erase stays due, since the rest of the area may still need
    // it.
    if (!rect) w->erasePending = false;
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    if (!region) return ValidateRect(hwnd, nullptr);
    if (!HasInvalidArea(w)) return TRUE;
    cairo_region_t* r = RegionFromGdi(region);
    cairo_region_subtract(InvalidRegion(w), r);
    cairo_region_destroy(r);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    // A held-back window counts as success and keeps its invalid area for the time when redrawing
    // is on again.
    if (!Paintable(w)) return TRUE;
    UpdateTree(w, true);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
    Window* w = W(hwnd);
    if (!w) return FALSE;
    RECT r = InvalidExtents(w);
    // The rectangle is written even when the answer is FALSE. Asking changes nothing in the
    // invalid area.
    if (out) *out = r;
    return r.right > r.left && r.bottom > r.top ? TRUE : FALSE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
    Window* w = W(hwnd);
    if (!w || !region) return ERROR;
    // The caller's region is emptied first, so its former contents do not mix with the pieces
    // joined below.
    SetRectRgn(region, 0, 0, 0, 0);
    if (!HasInvalidArea(w)) return NULLREGION;
    cairo_region_t* invalid = InvalidRegion(w);
    int n = cairo_region_num_rectangles(invalid);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t ri;
        cairo_region_get_rectangle(invalid, i, &ri);
        HRGN part = CreateRectRgn(ri.x, ri.y, ri.x + ri.width, ri.y + ri.height);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    return n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The flags are applied in a fixed order, invalidate before validate, so a call that gives both
// ends with the area valid. The rectangle and the region are in the top window's coordinates and
// count for it alone; children are treated whole.
static void RedrawOne(Window* w, const RECT* rect, HRGN region, UINT flags, bool top) {
    if (flags & RDW_INVALIDATE) {
        if (region && top) InvalidateRgn(w->handle, region, (flags & RDW_ERASE) != 0);
        else InvalidateClientRect(w, top ? rect : nullptr, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_FRAME) w->ncDirty = true;
    if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    // No invalidate call stands behind these two marks, so the note that a paint may be waiting is
    // made directly.
    if (flags & (RDW_FRAME | RDW_INTERNALPAINT)) NotePaintMayWait();
    if (flags & RDW_VALIDATE) {
        if (top && rect) Validate(w, rect);
        else Validate(w, nullptr);
        if (flags & RDW_NOERASE) w->erasePending = false;
    }
    if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    if (flags & RDW_ALLCHILDREN)
        for (Window* c : w->children) RedrawOne(c, nullptr, nullptr, flags, false);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    EnsureStarted();
    Window* w = hwnd ? W(hwnd) : S().desktop;
    if (!w) return FALSE;
    if (w == S().desktop) {
        // The desktop itself is not painted through here: the call goes to all windows below it,
        // and the rectangle and region are dropped.
        for (Window* c : w->children) RedrawOne(c, nullptr, nullptr, flags | RDW_ALLCHILDREN, false);
    } else {
        RedrawOne(w, rect, region, flags, true);
    }
    MarkScreenDirty();
    // RDW_ERASENOW has the same effect as RDW_UPDATENOW: a full paint, not just the erasing.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (w == S().desktop) {
            for (Window* c : std::vector<Window*>(w->children))
                if (W(H(c))) UpdateTree(c, true);
        } else {
            UpdateTree(w, !(flags & RDW_NOCHILDREN));
        }
    }
    return TRUE;
}

// Moves the pixels, then the invalid area, then reports or invalidates the strip laid bare, and
// last moves the children. With a client of 100 by 100 and dy = -10, area is the whole client,
// dest runs from 0 to 90 and the strip from 90 to 100 is exposed.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect,
                   HRGN updateRegion, RECT* updateRect, UINT flags) {
    Window* w = W(hwnd);
    if (!w) return ERROR;
    RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    RECT src = scrollRect ? *scrollRect : client;
    RECT clip = clipRect ? *clipRect : client;
    auto intersect = [](RECT a, const RECT& b) {
        a.left = std::max(a.left, b.left);
        a.top = std::max(a.top, b.top);
        a.right = std::min(a.right, b.right);
        a.bottom = std::min(a.bottom, b.bottom);
        // Rectangles that do not meet collapse to no size, so the widths worked out later never go
        // negative.
        if (a.right < a.left) a.right = a.left;
        if (a.bottom < a.top) a.bottom = a.top;
        return a;
    };
    src = intersect(src, client);
    clip = intersect(clip, client);
    RECT area = intersect(src, clip);
    RECT dest = intersect({src.left + dx, src.top + dy, src.right + dx, src.bottom + dy}, clip);
    EnsureSurface(w);
    if (w->surface && dest.right > dest.left && dest.bottom > dest.top) {
        int ox = w->client.left, oy = w->client.top;
        // Source and destination usually overlap, so the pixels go through a copy; painting the
        // surface onto itself could read pixels already moved.
        cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, src.right - src.left, src.bottom - src.top);
        cairo_t* cr = cairo_create(copy);
        cairo_set_source_surface(cr, w->surface, -(src.left + ox), -(src.top + oy));
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cr = cairo_create(w->surface);
        cairo_rectangle(cr, dest.left + ox, dest.top + oy, dest.right - dest.left, dest.bottom - dest.top);
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // The copy's corner is put at the moved source corner, not at dest, so each pixel shifts
        // by exactly dx, dy even where the clip cuts the destination.
        cairo_set_source_surface(cr, copy, src.left + dx + ox, src.top + dy + oy);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(copy);
        MarkScreenDirty();
    }
    // the invalid region moves with the contents
    if (HasInvalidArea(w)) {
        cairo_region_t* invalid = InvalidRegion(w);
        cairo_rectangle_int_t ar{area.left, area.top, area.right - area.left, area.bottom - area.top};
        cairo_region_t* inside = cairo_region_create_rectangle(&ar);
        // The part inside the area is picked out before it is taken from the region, then shifted,
        // cut to the clip and joined again. Invalid rows 50 to 60 scrolled by -10 end up as rows
        // 40 to 50; parts outside the area stay put.
        cairo_region_intersect(inside, invalid);
        cairo_region_subtract_rectangle(invalid, &ar);
        cairo_region_translate(inside, dx, dy);
        cairo_rectangle_int_t cr2{clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top};
        cairo_region_intersect_rectangle(inside, &cr2);
        cairo_region_union(invalid, inside);
        NotePaintMayWait();
        cairo_region_destroy(inside);
    }
    // what the move uncovered must be painted
    cairo_rectangle_int_t ar{area.left, area.top, area.right - area.left, area.bottom - area.top};
    cairo_region_t* exposed = cairo_region_create_rectangle(&ar);
    cairo_rectangle_int_t dr{dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top};
    cairo_region_subtract_rectangle(exposed, &dr);
    RECT ext = RegionExtents(exposed);
    // The bounding rectangle is written even when nothing was exposed; it is then all zeros.
    if (updateRect) *updateRect = ext;
    if (updateRegion) {
        SetRectRgn(updateRegion, 0, 0, 0, 0);
        int n = cairo_region_num_rectangles(exposed);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t ri;
            cairo_region_get_rectangle(exposed, i, &ri);
            HRGN part = CreateRectRgn(ri.x, ri.y, ri.x + ri.width, ri.y + ri.height);
            CombineRgn(updateRegion, updateRegion, part, RGN_OR);
            DeleteObject(part);
        }
    }
    // Without SW_INVALIDATE the exposed strip is only reported, and painting it is left to the
    // caller.
    if (flags & SW_INVALIDATE) {
        int n = cairo_region_num_rectangles(exposed);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t ri;
            cairo_region_get_rectangle(exposed, i, &ri);
            RECT rc{ri.x, ri.y, ri.x + ri.width, ri.y + ri.height};
            InvalidateClientRect(w, &rc, (flags & SW_ERASE) != 0);
        }
    }
    bool empty = cairo_region_is_empty(exposed);
    cairo_region_destroy(exposed);
    if (flags & SW_SCROLLCHILDREN) {
        // SetWindowPos can run handlers that change the child list, so a copy is walked.
        for (Window* c : std::vector<Window*>(w->children)) {
            if (!W(H(c))) continue;
            // Overlapping the rectangle in part is enough, and such a child is then moved whole.
            RECT r = c->rect;
            if (scrollRect) {
                // only children that lie in the scrolled rectangle move
                if (r.left >= scrollRect->right || r.right <= scrollRect->left || r.top >= scrollRect->bottom ||
                    r.bottom <= scrollRect->top)
                    continue;
            }
            SetWindowPos(c->handle, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return empty ? NULLREGION : SIMPLEREGION;
}

// Without a scroll rectangle the whole client moves and the children go along; with one, only
// pixels and the invalid area move.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect) {
    UINT flags = SW_INVALIDATE | SW_ERASE | (scrollRect ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scrollRect, clipRect, nullptr, nullptr, flags) != ERROR;
}

// Nothing is locked: the call reports success and painting goes on as before.
BOOL LockWindowUpdate(HWND) { return TRUE; }
