// Lines, shapes and fills: everything is turned into a coverage mask (lines on pixel centres,
// shapes with exclusive right and bottom edges, no anti-aliasing) and painted through the
// context's raster operation, so that results are pixel-exact and XOR drawing undoes itself.
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/gdi/gdi_internal.h"

namespace qn::gdi {

// Rasterises shapes into byte masks limited to the visible area, then lets Composite combine a
// Paint with the target through each clip rectangle; plain rectangles skip the mask and go to
// FillSurfaceRect or PatBltSurface. A drawing call builds a Drawer, which finds the context and
// its target, converts logical coordinates with S or SR, paints, and ends with Finish so the
// changed pixels are announced. Printer targets branch off to the Pdf functions before any pixel
// is touched. Each pixel should be painted once per pass, or XOR modes would cancel themselves.
uint32_t ApplyRop2(int rop2, uint32_t p, uint32_t d) {
    // The mode less one is a truth table with a bit for each pairing of pen and destination.
    // R2_XORPEN is 7, so t = 6 selects ~p & d and p & ~d; R2_COPYPEN is 13, so t = 12 leaves just
    // p.
    unsigned t = static_cast<unsigned>(rop2 - 1) & 0xF;
    uint32_t r = 0;
    if (t & 1) r |= ~p & ~d;
    if (t & 2) r |= ~p & d;
    if (t & 4) r |= p & ~d;
    if (t & 8) r |= p & d;
    // The complements above set the top byte, which is not part of the colour.
    return r & 0xFFFFFF;
}

// Bits 16 to 23 of the code form a truth table indexed by pattern * 4 + source * 2 + destination.
// DSTINVERT has 0x55 there, bits 0, 2, 4 and 6, the four cases with a clear destination bit, so
// the result is ~d.
uint32_t ApplyRop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
    unsigned code = (rop >> 16) & 0xFF;
    // These four codes give the same result as the loop below without its eight steps.
    switch (code) {
    case 0xCC: return s & 0xFFFFFF;
    case 0xF0: return p & 0xFFFFFF;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
    }
    uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(code & (1u << i))) continue;
        uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r & 0xFFFFFF;
}

// Places the mask at the box's surface position and clears it. An inverted box gives zero size,
// which Empty() then reports.
void Mask::Init(const RECT& box) {
    x0 = box.left;
    y0 = box.top;
    w = std::max(0, static_cast<int>(box.right - box.left));
    h = std::max(0, static_cast<int>(box.bottom - box.top));
    a.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
}

void Mask::FillRect(const RECT& r) {
    // Cutting to the mask's own box keeps the row fills inside the array.
    RECT c = RectIntersect(r, RECT{x0, y0, x0 + w, y0 + h});
    for (int y = c.top; y < c.bottom; ++y)
        std::fill(a.begin() + long(size_t(y - y0) * w + (c.left - x0)),
                  a.begin() + long(size_t(y - y0) * w + (c.right - x0)), 1);
}

// Looks the other mask up by surface position, not by array index.
void Mask::Subtract(const Mask& o) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (o.Get(x0 + x, y0 + y)) a[size_t(y) * w + x] = 0;
}

namespace {

// Both i and j must already be reduced to 0..7. The result says whether the cell belongs to a
// hatch line or to the gap between lines.
bool HatchBit(int hatch, int i, int j) {
    switch (hatch) {
    case HS_HORIZONTAL: return j == 7;
    case HS_VERTICAL: return i == 7;
    case HS_FDIAGONAL: return i == j;
    case HS_BDIAGONAL: return i + j == 7;
    case HS_CROSS: return i == 7 || j == 7;
    case HS_DIAGCROSS: return i == j || i + j == 7;
    default: return false;
    }
}

// The % operator keeps the sign of v, so -3 % 8 is -3 and becomes 5 here. Patterns thus continue
// unbroken to the left of and above their origin.
int PosMod(long v, int m) {
    long r = v % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

}  // namespace

// Gives the colour for one surface pixel; false means the pixel is to be left as it is, and `out`
// is then not set.
bool Paint::At(int x, int y, uint32_t* out) const {
    if (none) return false;
    if (solid || !brush) {
        *out = color;
        return true;
    }
    switch (brush->style) {
    case BS_SOLID:
        *out = color;
        return true;
    case BS_HATCHED: {
        int i = PosMod(long(x) - orgX, 8), j = PosMod(long(y) - orgY, 8);
        if (HatchBit(brush->hatch, i, j)) {
            *out = color;
            return true;
        }
        // Gaps between hatch lines show what lies beneath in TRANSPARENT mode and are filled with
        // the background colour otherwise.
        if (transparentBk) return false;
        *out = bkPx;
        return true;
    }
    case BS_PATTERN: {
        // An empty pattern has nothing to repeat, and PosMod would divide by zero.
        if (brush->patWidth <= 0 || brush->patHeight <= 0) return false;
        int i = PosMod(long(x) - orgX, brush->patWidth), j = PosMod(long(y) - orgY, brush->patHeight);
        uint32_t v = brush->pattern[size_t(j) * brush->patWidth + i];
        // A one-colour pattern takes its colours from the context at painting time: set pixels use
        // the background colour and clear ones the text colour.
        if (brush->monoPattern)
            *out = (v & 0xFFFFFF) ? bkPx : textPx;
        else
            *out = v;
        return true;
    }
    default:
        return false;
    }
}

Paint SolidPaint(COLORREF c) {
    Paint p;
    p.solid = true;
    p.color = ToPixel(PlainColor(c));
    return p;
}

// Gathers the colours and origin the brush needs from the context as it is now, so later changes
// to the context do not affect this Paint. It keeps a bare pointer to the brush, which must
// therefore outlive it.
Paint BrushPaint(const Dc& dc, const Target& t, const Brush* brush) {
    Paint p;
    if (!brush || brush->style == BS_NULL) {
        p.none = true;
        return p;
    }
    p.solid = brush->style == BS_SOLID;
    p.brush = brush;
    p.color = ToPixel(brush->dcBrush ? dc.st.dcBrushColor : brush->color);
    p.textPx = ToPixel(dc.st.textColor);
    p.bkPx = ToPixel(dc.st.bkColor);
    p.transparentBk = dc.st.bkMode == TRANSPARENT;
    // The pattern is anchored to the context's origin and not to the shape, so neighbouring fills
    // join without a seam.
    p.orgX = t.ox + dc.st.brushOrg.x;
    p.orgY = t.oy + dc.st.brushOrg.y;
    return p;
}

// The mask and the Paint both use surface coordinates, so each pixel of a clip rectangle can be
// looked up in either directly.
void Composite(Target& t, const Mask& m, const Paint& p, int rop2) {
    if (t.pdf) return PdfComposite(*t.pdf, m, p, rop2);
    if (!t.Valid() || m.Empty() || p.none) return;
    RECT mb{m.x0, m.y0, m.x0 + m.w, m.y0 + m.h};
    // The clip rectangles must not overlap: a pixel in two of them would be combined twice, and
    // XOR would undo itself.
    for (const RECT& cr : t.clip) {
        RECT r = RectIntersect(cr, mb);
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* row = t.px + size_t(y) * t.stride;
            const uint8_t* mrow = m.a.data() + size_t(y - m.y0) * m.w;
            for (int x = r.left; x < r.right; ++x) {
                if (!mrow[x - m.x0]) continue;
                uint32_t c;
                if (!p.At(x, y, &c)) continue;
                // The colour is reduced to the bitmap's two values before the raster operation, so
                // that the operation combines like with like.
                if (t.mono) c = MonoOf(c);
                WritePixel(t, row + x, ApplyRop2(rop2, c, row[x] & 0xFFFFFF));
            }
        }
    }
}

void FillSurfaceRect(Target& t, const RECT& rect, const Paint& p, int rop2) {
    if (t.pdf) return PdfFillPaint(*t.pdf, rect, p, rop2);
    if (!t.Valid() || p.none) return;
    // Only a plain copy of one colour ignores the destination; any other mode has to read each
    // pixel and takes the slower loop below.
    if ((p.solid || !p.brush || p.brush->style == BS_SOLID) && rop2 == R2_COPYPEN) {
        // One colour copied: every pixel gets the same word, so rows are filled whole (a window's
        // first clearing covers all of its pixels).
        uint32_t c = p.color;
        if (t.mono) c = MonoOf(c);
        // An ARGB surface needs full alpha to be opaque, so 0x123456 is written as 0xFF123456.
        const uint32_t word = (c & 0xFFFFFF) | (t.argb ? 0xFF000000u : 0u);
        for (const RECT& cr : t.clip) {
            const RECT r = RectIntersect(cr, rect);
            // std::fill needs an ordered range, and this rectangle can be empty.
            if (r.right <= r.left) continue;
            for (int y = r.top; y < r.bottom; ++y) {
                uint32_t* row = t.px + size_t(y) * t.stride;
                std::fill(row + r.left, row + r.right, word);
            }
        }
        return;
    }
    for (const RECT& cr : t.clip) {
        RECT r = RectIntersect(cr, rect);
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* row = t.px + size_t(y) * t.stride;
            for (int x = r.left; x < r.right; ++x) {
                uint32_t c;
                if (!p.At(x, y, &c)) continue;
                if (t.mono) c = MonoOf(c);
                WritePixel(t, row + x, ApplyRop2(rop2, c, row[x] & 0xFFFFFF));
            }
        }
    }
}

// Uses the three-operand codes of PatBlt, with the brush as the pattern and zero as the source.
void PatBltSurface(Target& t, const RECT& rect, const Paint& p, DWORD rop) {
    if (t.pdf) return PdfPatBlt(*t.pdf, rect, p, rop);
    if (!t.Valid()) return;
    for (const RECT& cr : t.clip) {
        RECT r = RectIntersect(cr, rect);
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* row = t.px + size_t(y) * t.stride;
            for (int x = r.left; x < r.right; ++x) {
                uint32_t c = 0;
                if (!p.At(x, y, &c)) {
                    // At() answers false both for a hatch gap and for no brush at all. Only the
                    // gap is skipped, because codes such as DSTINVERT must work without a pattern,
                    // which then counts as black.
                    if (!p.none) continue;  // transparent hatch background
                    c = 0;
                }
                if (t.mono) c = MonoOf(c);
                WritePixel(t, row + x, ApplyRop3(rop, c, 0, row[x] & 0xFFFFFF));
            }
        }
    }
}

}  // namespace qn::gdi

using namespace qn::gdi;

namespace {

// Dash patterns of cosmetic styled pens: on, off, on, off ... in pixels.
const std::vector<int>& DashPattern(UINT style) {
    static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
        dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    // The empty pattern stands for an unbroken line, and DashOn answers true for it everywhere.
    default: return none;
    }
}

// Even entries are drawn and odd ones are gaps. With {18, 6}, position 20 passes the first 18 and
// falls 2 into the gap, while position 24 wraps round to a new dash.
bool DashOn(const std::vector<int>& pat, long pos) {
    if (pat.empty()) return true;
    int total = 0;
    for (int v : pat) total += v;
    int p = PosMod(pos, total);
    for (size_t i = 0; i < pat.size(); ++i) {
        if (p < pat[i]) return i % 2 == 0;
        p -= pat[i];
    }
    return true;
}

// One-pixel line from (x0,y0) towards (x1,y1), the last pixel left out; only the steps that fall
// inside the mask's box are visited, so very long lines cost no more than the visible part.
void LineMask(Mask& fg, Mask* bg, long x0, long y0, long x1, long y1, const std::vector<int>& pat, long& patPos) {
    long dx = x1 - x0, dy = y1 - y0;
    long adx = std::labs(dx), ady = std::labs(dy);
    long n = std::max(adx, ady);
    // A line of no length has no pixels once the last is left out, and the dash position stays
    // put.
    if (n == 0) return;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    bool xMajor = adx >= ady;
    long major0 = xMajor ? x0 : y0;
    int smaj = xMajor ? sx : sy;
    long lo = xMajor ? fg.x0 : fg.y0, hi = lo + (xMajor ? fg.w : fg.h);
    long i0, i1;
    // Finds the range of steps whose position on the longer axis lies inside the box.
    if (smaj > 0) {
        i0 = lo - major0;
        i1 = hi - major0;
    } else {
        // Walking backwards, step i is at major0 - i. From 100 towards a box covering 0 to 49, the
        // steps run from 51 to 100, and i1 = 101 is exclusive.
        i0 = major0 - hi + 1;
        i1 = major0 - lo + 1;
    }
    i0 = std::max(i0, 0L);
    // Stopping at n leaves out the end point, which the next segment of a polyline draws as its
    // first.
    i1 = std::min(i1, n);
    long amaj = xMajor ? adx : ady, amin = xMajor ? ady : adx;
    for (long i = i0; i < i1; ++i) {
        long minorStep = static_cast<long>((__int128(2) * i * amin + amaj - 1) / (2 * amaj));  // halves round towards the start
        long x = xMajor ? x0 + sx * i : x0 + sx * minorStep;
        long y = xMajor ? y0 + sy * minorStep : y0 + sy * i;
        if (DashOn(pat, patPos + i))
            fg.Set(static_cast<int>(x), static_cast<int>(y));
        else if (bg)
            bg->Set(static_cast<int>(x), static_cast<int>(y));
    }
    // Counts the hidden steps as well, so the dashes do not shift with the clip and run on into
    // the next segment.
    patPos += n;
}

// Lives for one drawing call. When `ok` is false `dc` is null, and no other member may be used.
struct Drawer {
    Dc* dc = nullptr;
    Target t;
    bool ok = false;
    explicit Drawer(HDC hdc) {
        dc = LookupDc(hdc);
        if (!dc) return;
        t = MakeTarget(*dc);
        // Tells only that the context exists. Its target may have no pixels, in which case the
        // painters do nothing and the call still succeeds.
        ok = true;
    }
    POINT S(int x, int y) const {  // logical to surface
        POINT d = ToDevice(*dc, x, y);
        return POINT{d.x + t.ox, d.y + t.oy};
    }
    // The result is sorted, with exclusive right and bottom edges.
    RECT SR(int l, int tp, int r, int b) const {
        RECT d = ToDeviceRect(*dc, l, tp, r, b);
        return RECT{d.left + t.ox, d.top + t.oy, d.right + t.ox, d.bottom + t.oy};
    }
    const Pen& pen() const { return *dc->st.pen; }
    bool PenNull() const { return pen().BaseStyle() == PS_NULL; }
    // A pen of width 0 draws one pixel wide.
    int PenWidth() const { return std::max(1, pen().width); }
    Paint PenPaint() const {
        // A pen flagged dcPen takes its colour from the context at drawing time.
        return SolidPaint(pen().dcPen ? dc->st.dcPenColor : pen().color);
    }
    void Finish() { FinishTarget(t); }
};

// Renders a Cairo path into a mask without anti-aliasing.
template <class Fn>
void CairoMask(Mask& m, Fn&& build) {
    if (m.Empty()) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, m.w, m.h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns an error object rather than null, and it has to be released too. The mask
        // then stays clear and nothing is drawn.
        cairo_surface_destroy(s);
        return;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Lets `build` use surface coordinates although the scratch image starts at the mask's corner.
    cairo_translate(cr, -m.x0, -m.y0);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    build(cr);
    cairo_destroy(cr);
    // The drawing must be complete in memory before the bytes are read.
    cairo_surface_flush(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (data[size_t(y) * stride + x]) m.a[size_t(y) * m.w + x] = 1;
    cairo_surface_destroy(s);
}

// The join and cap are separate bit fields of the style, and values other than those tested fall
// back to round, which is also what a plain pen gets.
void SetStroke(cairo_t* cr, const Pen& pen, int width) {
    cairo_set_line_width(cr, width);
    UINT cap = pen.style & 0xF00, join = pen.style & 0xF000;
    cairo_set_line_cap(cr, cap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                           : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                            : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                    : CAIRO_LINE_JOIN_ROUND);
}

// The box a shape may touch, limited to the visible area.
RECT ShapeBox(const Target& t, long l, long tp, long r, long b, int pad) {
    // `pad` has to cover how far the pen reaches beyond the outline, or thick edges would be cut
    // off. Limiting to the visible bounds keeps the mask small however large the shape is.
    RECT box{static_cast<LONG>(std::max<long>(l - pad, t.bounds.left)),
             static_cast<LONG>(std::max<long>(tp - pad, t.bounds.top)),
             static_cast<LONG>(std::min<long>(r + pad, t.bounds.right)),
             static_cast<LONG>(std::min<long>(b + pad, t.bounds.bottom))};
    // An inverted box is turned into one fixed empty box.
    if (RectEmpty(box)) return RECT{0, 0, 0, 0};
    return box;
}

// Draws a polyline of surface points with the context's pen (open or closed).
void StrokePoints(Drawer& d, const std::vector<POINT>& pts, bool closed) {
    if (d.PenNull() || pts.size() < 2) return;
    if (d.t.pdf) return PdfStroke(*d.t.pdf, pts, closed);
    long l = pts[0].x, tp = pts[0].y, r = l, b = tp;
    for (const POINT& p : pts) {
        l = std::min<long>(l, p.x);
        tp = std::min<long>(tp, p.y);
        r = std::max<long>(r, p.x);
        b = std::max<long>(b, p.y);
    }
    int w = d.PenWidth();
    // The extremes are pixels that may be drawn, hence the extra one to get exclusive edges.
    RECT box = ShapeBox(d.t, l, tp, r + 1, b + 1, w);
    Mask fg;
    fg.Init(box);
    if (fg.Empty()) return;
    // One-pixel pens use LineMask, which alone knows dashes; wider pens are stroked by Cairo
    // without a break.
    if (w == 1) {
        UINT style = d.pen().BaseStyle();
        const auto& pat = DashPattern(style);
        Mask bg;
        // In OPAQUE mode the gaps of a dashed line are painted in the background colour, which
        // needs a mask of its own.
        bool opaqueGaps = !pat.empty() && d.dc->st.bkMode == OPAQUE;
        if (opaqueGaps) bg.Init(box);
        // Shared by all the segments so that the dashes run round corners without starting afresh.
        long pos = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            LineMask(fg, opaqueGaps ? &bg : nullptr, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pat, pos);
        if (closed)
            LineMask(fg, opaqueGaps ? &bg : nullptr, pts.back().x, pts.back().y, pts[0].x, pts[0].y, pat, pos);
        // The gaps are painted before the dashes, so a dash wins where a line crosses itself in
        // copy mode.
        if (opaqueGaps) Composite(d.t, bg, SolidPaint(d.dc->st.bkColor), d.dc->st.rop2);
    } else {
        CairoMask(fg, [&](cairo_t* cr) {
            SetStroke(cr, d.pen(), w);
            // The half pixel moves the path from pixel corners to pixel centres.
            cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
            for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
            if (closed) cairo_close_path(cr);
            cairo_stroke(cr);
        });
    }
    // All segments share one mask, so a pixel where they cross is combined once; painting them one
    // by one would cancel such pixels under XOR.
    Composite(d.t, fg, d.PenPaint(), d.dc->st.rop2);
}

// A closed shape: the path is built in surface coordinates by `path`; the interior is painted with
// the brush, the outline with the pen (1-pixel outlines run through pixel centres).
template <class PathFn>
void DrawShape(Drawer& d, long l, long tp, long r, long b, bool fillInterior, PathFn&& path) {
    // Width 0 stands for no pen, which skips the outline and lets the fill reach the edge of its
    // path.
    int w = d.PenNull() ? 0 : d.PenWidth();
    RECT box = ShapeBox(d.t, l, tp, r, b, w + 1);
    Mask pen, fill;
    pen.Init(box);
    fill.Init(box);
    // Both masks have the same box, so this test covers the fill as well.
    if (pen.Empty()) return;
    if (w > 0) {
        CairoMask(pen, [&](cairo_t* cr) {
            SetStroke(cr, d.pen(), w);
            // Square caps lengthen the open ends of a thin arc by half a pixel.
            if (w == 1) cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            path(cr);
            cairo_stroke(cr);
        });
    }
    if (fillInterior) {
        CairoMask(fill, [&](cairo_t* cr) {
            cairo_set_fill_rule(cr, d.dc->st.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                                     : CAIRO_FILL_RULE_EVEN_ODD);
            // `path` runs once for the outline and again for the interior, so it must build the
            // same path each time.
            path(cr);
            cairo_fill(cr);
        });
        // Takes the outline out of the interior so that pen and brush do not both combine with the
        // same pixel.
        fill.Subtract(pen);
        Composite(d.t, fill, BrushPaint(*d.dc, d.t, d.dc->st.brush.get()), d.dc->st.rop2);
    }
    if (w > 0) Composite(d.t, pen, d.PenPaint(), d.dc->st.rop2);
}

// Scales a unit circle into place. The old matrix is restored before the caller strokes, or the
// line width would be stretched along with the circle.
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // Cairo cannot work with a zero scale, so flat ellipses keep a tiny radius.
    cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Arc stays open and unfilled, Pie joins both ends to the centre, and Chord joins them to each
// other.
enum class ArcKind { Arc, Pie, Chord };

BOOL ArcShape(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    RECT s = d.SR(l, t, r, b);
    POINT ps = d.S(xs, ys), pe = d.S(xe, ye);
    double cx = (s.left + s.right) / 2.0, cy = (s.top + s.bottom) / 2.0;
    // The radii are measured to pixel centres: a box from 0 to 10 has its centre at 5 and radius
    // 4.5, so the outline runs from 0.5 to 9.5.
    double rx = std::max(0.01, (s.right - s.left - 1) / 2.0), ry = std::max(0.01, (s.bottom - s.top - 1) / 2.0);
    // Dividing by the radii turns the ellipse into a circle, so the two points give only
    // directions and need not lie on the curve.
    double a0 = std::atan2((ps.y + 0.5 - cy) / ry, (ps.x + 0.5 - cx) / rx);
    double a1 = std::atan2((pe.y + 0.5 - cy) / ry, (pe.x + 0.5 - cx) / rx);
    // The end angle must be below the start for cairo_arc_negative. Equal directions give a full
    // turn, and so a whole ellipse.
    if (a1 >= a0) a1 -= 2 * M_PI;  // counter-clockwise on the screen
    auto path = [&](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        // Starting at the centre makes the arc's first line and the closing line the two straight
        // sides.
        if (kind == ArcKind::Pie) cairo_move_to(cr, 0, 0);
        cairo_arc_negative(cr, 0, 0, 1, a0, a1);
        if (kind != ArcKind::Arc) cairo_close_path(cr);
        cairo_restore(cr);
    };
    DrawShape(d, s.left, s.top, s.right, s.bottom, kind != ArcKind::Arc, path);
    d.Finish();
    return TRUE;
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    // The position is logical, so it goes through the same mapping as the new end point.
    POINT a = d.S(d.dc->st.pos.x, d.dc->st.pos.y), b = d.S(x, y);
    StrokePoints(d, {a, b}, false);
    // The position moves even when nothing is visible. The end pixel itself is not drawn by a thin
    // line, and the next LineTo starts on it.
    d.dc->st.pos = POINT{x, y};
    d.Finish();
    return TRUE;
}

// Neither uses nor moves the current position, unlike PolylineTo.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    std::vector<POINT> pts;
    for (int i = 0; i < count; ++i) pts.push_back(d.S(points[i].x, points[i].y));
    StrokePoints(d, pts, false);
    d.Finish();
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
    if (!points || count == 0) return FALSE;
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    std::vector<POINT> pts{d.S(d.dc->st.pos.x, d.dc->st.pos.y)};
    for (DWORD i = 0; i < count; ++i) pts.push_back(d.S(points[i].x, points[i].y));
    StrokePoints(d, pts, false);
    // Stored in logical units, as given by the caller.
    d.dc->st.pos = points[count - 1];
    d.Finish();
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons) {
    if (!points || !counts || polygons <= 0) return FALSE;
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    std::vector<std::vector<POINT>> polys;
    long l = LONG_MAX, t = LONG_MAX, r = LONG_MIN, b = LONG_MIN;
    size_t k = 0;
    for (int p = 0; p < polygons; ++p) {
        // A short polygon fails the whole call before anything has been painted.
        if (counts[p] < 2) return FALSE;
        std::vector<POINT> pts;
        // `k` runs on across polygons because the points form one flat array: with counts 3 and 4,
        // the second polygon starts at point 3.
        for (int i = 0; i < counts[p]; ++i, ++k) {
            POINT s = d.S(points[k].x, points[k].y);
            pts.push_back(s);
            l = std::min<long>(l, s.x);
            t = std::min<long>(t, s.y);
            r = std::max<long>(r, s.x + 1);
            b = std::max<long>(b, s.y + 1);
        }
        polys.push_back(std::move(pts));
    }
    // Interior: vertices on pixel corners, so that the right and bottom edges stay outside.
    RECT box = ShapeBox(d.t, l, t, r, b, 1);
    Mask fill;
    fill.Init(box);
    CairoMask(fill, [&](cairo_t* cr) {
        // All polygons go into one path, so the fill rule decides between them: in ALTERNATE mode
        // a polygon inside another makes a hole.
        cairo_set_fill_rule(cr, d.dc->st.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                                 : CAIRO_FILL_RULE_EVEN_ODD);
        for (auto& pts : polys) {
            cairo_move_to(cr, pts[0].x, pts[0].y);
            for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
    });
    if (!d.PenNull()) {
        // The outline covers the vertex pixels; the brush must not paint under it twice.
        Mask outline;
        outline.Init(box);
        if (d.PenWidth() == 1) {
            for (auto& pts : polys) {
                long pos = 0;
                for (size_t i = 0; i < pts.size(); ++i) {
                    const POINT& a = pts[i];
                    const POINT& c = pts[(i + 1) % pts.size()];
                    // The solid pattern removes the whole outline, so the brush does not show in
                    // the gaps of a dashed pen either.
                    LineMask(outline, nullptr, a.x, a.y, c.x, c.y, DashPattern(PS_SOLID), pos);
                }
            }
            fill.Subtract(outline);
        }
    }
    Composite(d.t, fill, BrushPaint(*d.dc, d.t, d.dc->st.brush.get()), d.dc->st.rop2);
    // Each polygon is stroked by itself after the shared interior, so no line joins one to the
    // next.
    for (auto& pts : polys) StrokePoints(d, pts, true);
    d.Finish();
    return TRUE;
}

// A single polygon is passed on as a list of one. Null points are refused there.
BOOL Polygon(HDC hdc, const POINT* points, int count) {
    if (count < 2) return FALSE;
    return PolyPolygon(hdc, points, &count, 1);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    RECT s = d.SR(left, top, right, bottom);
    Paint brush = BrushPaint(*d.dc, d.t, d.dc->st.brush.get());
    int rop = d.dc->st.rop2;
    if (d.PenNull()) {
        // Without a pen the filled area is one pixel smaller, as the classic shapes were.
        FillSurfaceRect(d.t, RECT{s.left, s.top, s.right - 1, s.bottom - 1}, brush, rop);
        d.Finish();
        return TRUE;
    }
    int w = d.PenWidth();
    UINT style = d.pen().BaseStyle();
    RECT outer = s;
    // Centres the pen on the edge pixels. With width 4 and edges 10 and 20, the outer box is 9 to
    // 22: one pixel outwards at the left, two at the right. PS_INSIDEFRAME keeps the whole pen
    // within the rectangle.
    if (w > 1 && style != PS_INSIDEFRAME) {
        outer = RECT{s.left - (w - 1) / 2, s.top - (w - 1) / 2, s.right + w / 2, s.bottom + w / 2};
    }
    RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    // The brush fills only what the pen leaves free, so the two never share a pixel.
    if (!RectEmpty(inner)) FillSurfaceRect(d.t, inner, brush, rop);
    if (w == 1 && !DashPattern(style).empty()) {
        // StrokePoints takes pixels to be drawn, so the exclusive right and bottom edges move in
        // by one.
        std::vector<POINT> pts{{s.left, s.top}, {s.right - 1, s.top}, {s.right - 1, s.bottom - 1}, {s.left, s.bottom - 1}};
        StrokePoints(d, pts, true);
    } else if (!d.t.pdf) {
        // The ring as its four edges: the same pixels as a mask of the whole box, with work
        // along the edges only (frames of whole windows are drawn on every repaint).
        const RECT box = ShapeBox(d.t, outer.left, outer.top, outer.right, outer.bottom, 0);
        const Paint pen = d.PenPaint();
        // When the pen is too thick to leave an inside, it covers the whole outer box.
        if (RectEmpty(inner)) {
            FillSurfaceRect(d.t, RectIntersect(box, outer), pen, rop);
        } else {
            // The top and bottom strips own the corners and the side strips run between them, so
            // no pixel is combined twice under XOR.
            const RECT edges[4] = {{outer.left, outer.top, outer.right, inner.top},
                                   {outer.left, inner.bottom, outer.right, outer.bottom},
                                   {outer.left, inner.top, inner.left, inner.bottom},
                                   {inner.right, inner.top, outer.right, inner.bottom}};
            for (const RECT& edge : edges)
                if (!RectEmpty(edge)) FillSurfaceRect(d.t, RectIntersect(box, edge), pen, rop);
        }
    } else {
        // For a printer the ring goes out as one mask in a single Composite call.
        RECT box = ShapeBox(d.t, outer.left, outer.top, outer.right, outer.bottom, 0);
        Mask ring;
        ring.Init(box);
        ring.FillRect(outer);
        Mask hole;
        hole.Init(box);
        if (!RectEmpty(inner)) hole.FillRect(inner);
        ring.Subtract(hole);
        Composite(d.t, ring, d.PenPaint(), rop);
    }
    d.Finish();
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    RECT s = d.SR(left, top, right, bottom);
    // Below two pixels a radius would shrink to zero or less, so the shape is drawn as a
    // rectangle, which makes its own Drawer.
    if (s.right - s.left < 2 || s.bottom - s.top < 2) {
        d.Finish();
        return Rectangle(hdc, left, top, right, bottom);
    }
    double cx = (s.left + s.right) / 2.0, cy = (s.top + s.bottom) / 2.0;
    double rx = (s.right - s.left - 1) / 2.0, ry = (s.bottom - s.top - 1) / 2.0;
    DrawShape(d, s.left, s.top, s.right, s.bottom, true, [&](cairo_t* cr) { EllipsePath(cr, cx, cy, rx, ry); });
    d.Finish();
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    RECT s = d.SR(left, top, right, bottom);
    if (s.right - s.left < 2 || s.bottom - s.top < 2) {
        d.Finish();
        return Rectangle(hdc, left, top, right, bottom);
    }
    // These edges lie on the centres of the outermost pixels.
    double l = s.left + 0.5, t = s.top + 0.5, r = s.right - 0.5, b = s.bottom - 0.5;
    // Opposite corners may at most meet: in a box 11 wide the centres are 10 apart, so a corner
    // width of 20 is held to a radius of 5. Negative sizes count as positive.
    double rx = std::min(std::fabs(double(cornerWidth)) / 2.0, (r - l) / 2.0);
    double ry = std::min(std::fabs(double(cornerHeight)) / 2.0, (b - t) / 2.0);
    if (rx < 0.5 || ry < 0.5) {
        d.Finish();
        return Rectangle(hdc, left, top, right, bottom);
    }
    // Like EllipsePath, restores the matrix after each arc so that the stroke keeps an even width.
    auto corner = [](cairo_t* cr, double cx, double cy, double ax, double ay, double a0, double a1) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, ax, ay);
        cairo_arc(cr, 0, 0, 1, a0, a1);
        cairo_restore(cr);
    };
    DrawShape(d, s.left, s.top, s.right, s.bottom, true, [&](cairo_t* cr) {
        // Drops any earlier current point. Cairo then links each arc to the one before with a
        // straight line, which forms the sides, going clockwise from the top right corner.
        cairo_new_sub_path(cr);
        corner(cr, r - rx, t + ry, rx, ry, -M_PI / 2, 0);
        corner(cr, r - rx, b - ry, rx, ry, 0, M_PI / 2);
        corner(cr, l + rx, b - ry, rx, ry, M_PI / 2, M_PI);
        corner(cr, l + rx, t + ry, rx, ry, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    });
    d.Finish();
    return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    // A negative width or height extends left or up, since SR sorts the edges: x = 10 with width
    // -5 covers 5 to 10.
    RECT s = d.SR(x, y, x + width, y + height);
    PatBltSurface(d.t, s, BrushPaint(*d.dc, d.t, d.dc->st.brush.get()), rop);
    d.Finish();
    return TRUE;
}

// Uses the brush passed in, not the selected one, and copies its colour whatever the context's
// raster mode is.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto b = ResolveBrush(brush);
    if (!rect || !b) return 0;
    Drawer d(hdc);
    if (!d.ok) return 0;
    RECT s = d.SR(rect->left, rect->top, rect->right, rect->bottom);
    FillSurfaceRect(d.t, s, BrushPaint(*d.dc, d.t, b.get()), R2_COPYPEN);
    d.Finish();
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto b = ResolveBrush(brush);
    if (!rect || !b) return 0;
    Drawer d(hdc);
    if (!d.ok) return 0;
    RECT s = d.SR(rect->left, rect->top, rect->right, rect->bottom);
    // An empty frame counts as drawn. The four edges below assume at least one pixel each way.
    if (RectEmpty(s)) return 1;
    Paint p = BrushPaint(*d.dc, d.t, b.get());
    FillSurfaceRect(d.t, RECT{s.left, s.top, s.right, s.top + 1}, p, R2_COPYPEN);
    FillSurfaceRect(d.t, RECT{s.left, s.bottom - 1, s.right, s.bottom}, p, R2_COPYPEN);
    // The side strips leave out the rows already painted above.
    FillSurfaceRect(d.t, RECT{s.left, s.top + 1, s.left + 1, s.bottom - 1}, p, R2_COPYPEN);
    FillSurfaceRect(d.t, RECT{s.right - 1, s.top + 1, s.right, s.bottom - 1}, p, R2_COPYPEN);
    d.Finish();
    return 1;
}

// Needs no brush: DSTINVERT uses only the destination, so calling it twice with the same rectangle
// restores the pixels.
BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    Paint none;
    none.none = true;
    PatBltSurface(d.t, d.SR(rect->left, rect->top, rect->right, rect->bottom), none, DSTINVERT);
    d.Finish();
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    RECT s = d.SR(rect->left, rect->top, rect->right, rect->bottom);
    if (RectEmpty(s)) return TRUE;
    // Every other pixel of the frame is inverted, counted from the device origin.
    RECT box = ShapeBox(d.t, s.left, s.top, s.right, s.bottom, 0);
    Mask m;
    m.Init(box);
    auto dot = [&](int x, int y) {
        // Counting from the device origin selects the same pixels when the window has moved on its
        // surface, so a second call still erases the first.
        if (((x - d.t.ox) + (y - d.t.oy)) % 2 == 0) m.Set(x, y);
    };
    for (int x = s.left; x < s.right; ++x) {
        if (x < box.left || x >= box.right) continue;
        dot(x, s.top);
        if (s.bottom - 1 > s.top) dot(x, s.bottom - 1);
    }
    // The corners belong to the top and bottom rows and are not visited again.
    for (int y = s.top + 1; y < s.bottom - 1; ++y) {
        if (y < box.top || y >= box.bottom) continue;
        dot(s.left, y);
        if (s.right - 1 > s.left) dot(s.right - 1, y);
    }
    // XOR with white flips all the colour bits, and the mask makes sure that each dot is flipped
    // just once.
    Composite(d.t, m, SolidPaint(RGB(255, 255, 255)), R2_XORPEN);
    d.Finish();
    return TRUE;
}

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    RECT s = d.SR(rect->left, rect->top, rect->right, rect->bottom);
    auto fill = [&](RECT r, int sysColor) {
        if (!RectEmpty(r)) FillSurfaceRect(d.t, r, SolidPaint(GetSysColor(sysColor)), R2_COPYPEN);
    };
    // One ring: top-left colour on the left column and top row, bottom-right colour on the right
    // column and bottom row, which own the corners they share.
    auto ring = [&](RECT& r, int tl, int br) {
        if (RectEmpty(r)) return;
        // Stops one row short when the bottom edge is drawn too, leaving that corner to the bottom
        // colour. The top row does the same at the right.
        if (flags & BF_LEFT) fill(RECT{r.left, r.top, r.left + 1, r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)}, tl);
        if (flags & BF_TOP) fill(RECT{r.left, r.top, r.right - ((flags & BF_RIGHT) ? 1 : 0), r.top + 1}, tl);
        if (flags & BF_RIGHT) fill(RECT{r.right - 1, r.top, r.right, r.bottom}, br);
        if (flags & BF_BOTTOM) fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
        // Shrinks only the sides that were drawn, so the inner ring and the middle fit exactly
        // inside: two full rings on 0 to 100 leave 2 to 98.
        if (flags & BF_LEFT) r.left += 1;
        if (flags & BF_TOP) r.top += 1;
        if (flags & BF_RIGHT) r.right -= 1;
        if (flags & BF_BOTTOM) r.bottom -= 1;
    };
    RECT r = s;
    UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    if (flags & BF_MONO) {
        if (outer) ring(r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        if (inner) ring(r, COLOR_WINDOW, COLOR_WINDOW);
    } else if (flags & BF_FLAT) {
        if (outer) ring(r, COLOR_3DSHADOW, COLOR_3DSHADOW);
        if (inner) ring(r, COLOR_3DFACE, COLOR_3DFACE);
    } else {
        if (outer == BDR_RAISEDOUTER) ring(r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        else if (outer == BDR_SUNKENOUTER) ring(r, COLOR_3DSHADOW, COLOR_3DHILIGHT);
        if (inner == BDR_RAISEDINNER) ring(r, COLOR_3DHILIGHT, COLOR_3DSHADOW);
        else if (inner == BDR_SUNKENINNER) ring(r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    if (flags & BF_MIDDLE) fill(r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
    // Hands the caller the space left inside by moving each edge by the number of pixels the rings
    // used there.
    if (flags & BF_ADJUST) {
        rect->left += r.left - s.left;
        rect->top += r.top - s.top;
        rect->right -= s.right - r.right;
        rect->bottom -= s.bottom - r.bottom;
    }
    d.Finish();
    return TRUE;
}

// Writes the colour directly, without the context's raster mode. A pixel outside the clip is left
// alone and reported as CLR_INVALID.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Drawer d(hdc);
    if (!d.ok || !d.t.Valid()) return CLR_INVALID;
    POINT s = d.S(x, y);
    for (const RECT& r : d.t.clip) {
        if (s.x >= r.left && s.x < r.right && s.y >= r.top && s.y < r.bottom) {
            uint32_t* p = d.t.px + size_t(s.y) * d.t.stride + s.x;
            WritePixel(d.t, p, ToPixel(PlainColor(color)));
            d.Finish();
            // Reports what the pixel holds after the write and not the colour asked for.
            return ToColorRef(*p & 0xFFFFFF);
        }
    }
    return CLR_INVALID;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

// Obeys the clip as well, so a pixel that exists but is clipped away gives CLR_INVALID. Nothing is
// written, hence no Finish.
COLORREF GetPixel(HDC hdc, int x, int y) {
    Drawer d(hdc);
    if (!d.ok || !d.t.Valid()) return CLR_INVALID;
    POINT s = d.S(x, y);
    for (const RECT& r : d.t.clip)
        if (s.x >= r.left && s.x < r.right && s.y >= r.top && s.y < r.bottom)
            return ToColorRef(d.t.px[size_t(s.y) * d.t.stride + s.x] & 0xFFFFFF);
    return CLR_INVALID;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    auto r = LookupAs<Region>(rgn, Kind::Region);
    // Held until the end of the call, because the Paint made from it keeps only a bare pointer.
    auto b = ResolveBrush(brush);
    if (!r || !b) return FALSE;
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    Paint p = BrushPaint(*d.dc, d.t, b.get());
    for (const RECT& rc : r->rects) {
        // Region rectangles are in device units.
        FillSurfaceRect(d.t, RECT{rc.left + d.t.ox, rc.top + d.t.oy, rc.right + d.t.ox, rc.bottom + d.t.oy}, p, R2_COPYPEN);
    }
    d.Finish();
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return FALSE;
    // The address of the brush object serves as its handle, just as SelectObject and
    // GetCurrentObject hand it out.
    return FillRgn(hdc, rgn, static_cast<HBRUSH>(static_cast<void*>(dc->st.brush.get())));
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
    auto r = LookupAs<Region>(rgn, Kind::Region);
    if (!r) return FALSE;
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    Paint none;
    none.none = true;
    // Relies on the region's rectangles not overlapping, as a pixel inverted twice would look
    // untouched.
    for (const RECT& rc : r->rects)
        PatBltSurface(d.t, RECT{rc.left + d.t.ox, rc.top + d.t.oy, rc.right + d.t.ox, rc.bottom + d.t.oy}, none, DSTINVERT);
    d.Finish();
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
    auto r = LookupAs<Region>(rgn, Kind::Region);
    auto b = ResolveBrush(brush);
    if (!r || !b || width < 1 || height < 1) return FALSE;
    // The frame is the region less the region shrunk by the frame size on every side.
    std::vector<RECT> shrunk = r->rects;
    auto shift = [&](int dx, int dy) {
        // Each copy starts from the whole region, not from the part already shrunk.
        std::vector<RECT> moved = r->rects;
        for (RECT& rc : moved) {
            rc.left += dx;
            rc.right += dx;
            rc.top += dy;
            rc.bottom += dy;
        }
        shrunk = RegionCombine(shrunk, moved, RGN_AND);
    };
    // A region from 0 to 10 with width 2 becomes 2 to 10 after the first shift and 2 to 8 after
    // the second, which leaves 0 to 2 and 8 to 10 for the frame.
    shift(width, 0);
    shift(-width, 0);
    shift(0, height);
    shift(0, -height);
    // When the region is narrower than two frame widths nothing is left of the shrunk copy, and
    // the frame covers all of it.
    std::vector<RECT> frame = RegionCombine(r->rects, shrunk, RGN_DIFF);
    Drawer d(hdc);
    if (!d.ok) return FALSE;
    Paint p = BrushPaint(*d.dc, d.t, b.get());
    for (const RECT& rc : frame)
        FillSurfaceRect(d.t, RECT{rc.left + d.t.ox, rc.top + d.t.oy, rc.right + d.t.ox, rc.bottom + d.t.oy}, p, R2_COPYPEN);
    d.Finish();
    return TRUE;
}
