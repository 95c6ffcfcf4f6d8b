// Regions as lists of rectangles (kept in canonical bands so that equal areas compare equal), and
// the clipping calls of device contexts built on them.
#include <algorithm>
#include <climits>

#include "platform/gdi/gdi_internal.h"

namespace qn::gdi {

// Keeps areas as lists of separate rectangles, half-open at right and bottom, and does set
// operations on them. RegionCombine is the core: it cuts the plane into bands and rebuilds a
// canonical list, on which the kind and equality tests rely. The region calls change the list
// behind a handle. The clip calls change the context's own list, which counts only while hasClip
// is set, and report the kind of the clip that MakeTarget then yields.
bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Rectangles that only touch, such as 0 to 10 and 10 to 20, share nothing and give the zero
// rectangle, as do those lying apart.
RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (RectEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}

RECT BoxOf(const std::vector<RECT>& rects) {
    if (rects.empty()) return RECT{0, 0, 0, 0};
    // Starting from the first rectangle and not from zeros keeps the origin out of the box.
    RECT box = rects[0];
    for (const RECT& r : rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

// Goes by the count alone, so the list must be canonical: one rectangle stored as two halves would
// be called complex.
int RegionKind(const std::vector<RECT>& rects) {
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

namespace {

// The default serves RGN_COPY, where the second operand plays no part.
bool Inside(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

// Flags the columns of one band that the rectangles cover; column i runs from xs[i] to xs[i + 1].
// The band's edges come from the rectangles themselves, so a rectangle spans the band fully or not
// at all. With xs 0, 10, 20, a rectangle from 10 to 20 flags column 1.
void Mark(const std::vector<RECT>& rects, LONG top, LONG bottom, const std::vector<LONG>& xs,
          std::vector<char>& cover) {
    std::fill(cover.begin(), cover.end(), 0);
    for (const RECT& r : rects) {
        if (RectEmpty(r) || r.top > top || r.bottom < bottom) continue;
        auto i0 = std::lower_bound(xs.begin(), xs.end(), r.left) - xs.begin();
        auto i1 = std::lower_bound(xs.begin(), xs.end(), r.right) - xs.begin();
        for (auto i = i0; i < i1; ++i) cover[size_t(i)] = 1;
    }
}

}  // namespace

// Lays a grid through all edges and decides cell by cell. Taking {10,0,20,10} from {0,0,20,20}
// with RGN_DIFF gives edges 0, 10, 20 both ways: the upper band keeps 0 to 10, the lower one 0 to
// 20, so the result is {0,0,10,10} and {0,10,20,20}.
std::vector<RECT> RegionCombine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
    // One rectangle with one rectangle (a context's clip with its visible area, at every drawing
    // call): the bands below come to the one intersection, so it is given at once.
    if (a.size() == 1 && (mode == RGN_COPY || (mode == RGN_AND && b.size() == 1))) {
        const RECT r = mode == RGN_COPY ? a[0] : RectIntersect(a[0], b[0]);
        if (RectEmpty(r)) return {};
        return {r};
    }
    std::vector<LONG> xs, ys;
    auto collect = [&](const std::vector<RECT>& rs) {
        for (const RECT& r : rs) {
            if (RectEmpty(r)) continue;
            xs.push_back(r.left);
            xs.push_back(r.right);
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    };
    collect(a);
    if (mode != RGN_COPY) collect(b);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<RECT> out;
    if (xs.size() < 2 || ys.size() < 2) return out;
    std::vector<char> ca(xs.size() - 1), cb(xs.size() - 1);
    std::vector<std::pair<LONG, LONG>> prevSpans, spans;
    size_t prevStart = 0;  // index in out of the previous band's rectangles
    LONG prevBottom = INT32_MIN;
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        LONG top = ys[j], bottom = ys[j + 1];
        Mark(a, top, bottom, xs, ca);
        if (mode != RGN_COPY) Mark(b, top, bottom, xs, cb);
        spans.clear();
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            if (!Inside(mode, ca[i] != 0, mode != RGN_COPY && cb[i] != 0)) continue;
            // Joining neighbouring columns makes the spans as wide as they can be, whatever edges
            // cut the grid; equal areas would otherwise give different lists.
            if (!spans.empty() && spans.back().second == xs[i])
                spans.back().second = xs[i + 1];
            else
                spans.emplace_back(xs[i], xs[i + 1]);
        }
        if (spans.empty()) {
            prevSpans.clear();
            continue;
        }
        // The bands must touch as well as match, or the gap between them would be filled. The
        // first band cannot match, since prevSpans is still empty and spans is not.
        if (prevBottom == top && spans == prevSpans) {
            // Same spans as the band above: grow those rectangles instead of starting a band.
            for (size_t k = prevStart; k < out.size(); ++k) out[k].bottom = bottom;
        } else {
            // Left as it is when a band grows, so that a third matching band extends the same
            // rectangles again.
            prevStart = out.size();
            for (auto& s : spans) out.push_back(RECT{s.first, top, s.second, bottom});
            prevSpans = spans;
        }
        prevBottom = bottom;
    }
    return out;
}

}  // namespace qn::gdi

using namespace qn::gdi;

namespace {

std::shared_ptr<Region> Rgn(HRGN h) { return LookupAs<Region>(h, Kind::Region); }

// Puts the corners in order, so (10, 10, 0, 0) means the same as (0, 0, 10, 10), and clamps them.
RECT Normalised(int l, int t, int r, int b) {
    return RECT{ClampCoord(std::min(l, r)), ClampCoord(std::min(t, b)), ClampCoord(std::max(l, r)),
                ClampCoord(std::max(t, b))};
}

// "No clip region" stands for everything; large enough for any surface, small enough to offset.
constexpr LONG kHuge = 1 << 28;
const RECT kEverything{-kHuge, -kHuge, kHuge, kHuge};

// A real rectangle for the unclipped state gives the modes something to work on: excluding
// {0,0,10,10} from it leaves four rectangles around the hole.
std::vector<RECT> CurrentClip(const Dc& dc) {
    if (dc.st.hasClip) return dc.st.clip;
    return {kEverything};
}

int ClipResult(Dc& dc) {
    Target t = MakeTarget(dc);
    return RegionKind(t.clip);
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto r = std::make_shared<Region>();
    RECT rc = Normalised(left, top, right, bottom);
    // An empty rectangle still makes a region with a handle, one whose list is empty.
    if (!RectEmpty(rc)) r->rects.push_back(rc);
    return static_cast<HRGN>(Register(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    auto r = Rgn(rgn);
    if (!r) return FALSE;
    r->rects.clear();
    RECT rc = Normalised(left, top, right, bottom);
    if (!RectEmpty(rc)) r->rects.push_back(rc);
    return TRUE;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = Rgn(dest);
    auto a = Rgn(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // Built apart from dest, which may be one of the sources. The error returns leave dest as it
    // was.
    std::vector<RECT> result;
    if (mode == RGN_COPY) {
        result = a->rects;
    } else {
        auto b = Rgn(src2);
        if (!b) return ERROR;
        result = RegionCombine(a->rects, b->rects, mode);
    }
    d->rects = std::move(result);
    return RegionKind(d->rects);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto r = Rgn(rgn);
    if (!r) return ERROR;
    for (RECT& rc : r->rects) {
        rc.left = AddClamped(rc.left, dx);
        rc.right = AddClamped(rc.right, dx);
        rc.top = AddClamped(rc.top, dy);
        rc.bottom = AddClamped(rc.bottom, dy);
    }
    // Clamping at the coordinate limits can flatten rectangles or make bands alike, so the list is
    // rebuilt before its kind is taken.
    r->rects = RegionCombine(r->rects, {}, RGN_COPY);
    return RegionKind(r->rects);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    auto r = Rgn(rgn);
    if (!r) return FALSE;
    for (const RECT& rc : r->rects)
        if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) return TRUE;
    return FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
    auto r = Rgn(rgn);
    if (!r || !rect) return FALSE;
    // The caller's corners may come in any order. Overlap with one rectangle is enough; a shared
    // edge is not.
    RECT q = Normalised(rect->left, rect->top, rect->right, rect->bottom);
    for (const RECT& rc : r->rects)
        if (!RectEmpty(RectIntersect(rc, q))) return TRUE;
    return FALSE;
}

int GetRgnBox(HRGN rgn, RECT* box) {
    auto r = Rgn(rgn);
    if (!r || !box) return ERROR;
    *box = BoxOf(r->rects);
    return RegionKind(r->rects);
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto ra = Rgn(a), rb = Rgn(b);
    if (!ra || !rb) return ERROR;
    // Both are canonical bands, so equal areas have equal lists.
    auto ca = RegionCombine(ra->rects, {}, RGN_COPY);
    // Both lists run by band from the top and from left to right within a band, so comparing them
    // index by index is enough.
    auto cb = RegionCombine(rb->rects, {}, RGN_COPY);
    if (ca.size() != cb.size()) return FALSE;
    for (size_t i = 0; i < ca.size(); ++i)
        if (ca[i].left != cb[i].left || ca[i].top != cb[i].top || ca[i].right != cb[i].right ||
            ca[i].bottom != cb[i].bottom)
            return FALSE;
    return TRUE;
}

// Returns the full count even when max is smaller or out is null, so a caller can ask for the size
// first.
int GdiGetRegionRects(HRGN rgn, RECT* out, int max) {
    auto r = Rgn(rgn);
    if (!r) return 0;
    int n = static_cast<int>(r->rects.size());
    for (int i = 0; out && i < n && i < max; ++i) out[i] = r->rects[size_t(i)];
    return n;
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

// The region's rectangles are taken as device units, while IntersectClipRect and ExcludeClipRect
// map theirs from logical ones.
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
    Dc* dc = LookupDc(hdc);
    if (!dc || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // No region with RGN_COPY removes the clip, which differs from an empty region: that one clips
    // everything away. Other modes need a region.
    if (!rgn) {
        if (mode != RGN_COPY) return ERROR;
        dc->st.hasClip = false;
        dc->st.clip.clear();
        return ClipResult(*dc);
    }
    auto r = Rgn(rgn);
    if (!r) return ERROR;
    if (mode == RGN_COPY)
        dc->st.clip = RegionCombine(r->rects, {}, RGN_COPY);
    else
        dc->st.clip = RegionCombine(CurrentClip(*dc), r->rects, mode);
    // Set after the combination, because CurrentClip reads the old value; set earlier, a context
    // without a clip would start from its stored list and not from everything.
    dc->st.hasClip = true;
    return ClipResult(*dc);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return ERROR;
    RECT d = ToDeviceRect(*dc, left, top, right, bottom);
    dc->st.clip = RegionCombine(CurrentClip(*dc), {d}, RGN_AND);
    dc->st.hasClip = true;
    return ClipResult(*dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return ERROR;
    RECT d = ToDeviceRect(*dc, left, top, right, bottom);
    dc->st.clip = RegionCombine(CurrentClip(*dc), {d}, RGN_DIFF);
    dc->st.hasClip = true;
    return ClipResult(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return ERROR;
    if (dc->st.hasClip) {
        for (RECT& rc : dc->st.clip) {
            rc.left = AddClamped(rc.left, dx);
            rc.right = AddClamped(rc.right, dx);
            rc.top = AddClamped(rc.top, dy);
            rc.bottom = AddClamped(rc.bottom, dy);
        }
        // Rebuilt for the same reason as in OffsetRgn. Without a clip nothing is moved.
        dc->st.clip = RegionCombine(dc->st.clip, {}, RGN_COPY);
    }
    return ClipResult(*dc);
}

int GetClipBox(HDC hdc, RECT* box) {
    Dc* dc = LookupDc(hdc);
    if (!dc || !box) return ERROR;
    Target t = MakeTarget(*dc);
    if (t.clip.empty()) {
        *box = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    RECT b = t.bounds;
    // The target's bounds are in surface coordinates; taking off t.ox and t.oy gives device ones,
    // which are then mapped to logical.
    POINT p1 = ToLogical(*dc, b.left - t.ox, b.top - t.oy);
    POINT p2 = ToLogical(*dc, b.right - t.ox, b.bottom - t.oy);
    *box = Normalised(p1.x, p1.y, p2.x, p2.y);
    return RegionKind(t.clip);
}

// Returns -1 for a bad handle, 0 when no clip is set, leaving out unchanged, and 1 after copying
// the stored clip, in device units and not cut to the target.
int GetClipRgn(HDC hdc, HRGN out) {
    Dc* dc = LookupDc(hdc);
    auto r = Rgn(out);
    if (!dc || !r) return -1;
    if (!dc->st.hasClip) return 0;
    r->rects = dc->st.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return FALSE;
    Target t = MakeTarget(*dc);
    POINT d = ToDevice(*dc, x, y);
    // The target's clip is in surface coordinates, so the device point is shifted by the target's
    // origin before the test.
    int sx = d.x + t.ox, sy = d.y + t.oy;
    for (const RECT& rc : t.clip)
        if (sx >= rc.left && sx < rc.right && sy >= rc.top && sy < rc.bottom) return TRUE;
    return FALSE;
}

// True as soon as part of the rectangle meets the target's clip; it need not lie wholly inside.
BOOL RectVisible(HDC hdc, const RECT* rect) {
    Dc* dc = LookupDc(hdc);
    if (!dc || !rect) return FALSE;
    Target t = MakeTarget(*dc);
    RECT d = ToDeviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    RECT s{d.left + t.ox, d.top + t.oy, d.right + t.ox, d.bottom + t.oy};
    for (const RECT& rc : t.clip)
        if (!RectEmpty(RectIntersect(rc, s))) return TRUE;
    return FALSE;
}
