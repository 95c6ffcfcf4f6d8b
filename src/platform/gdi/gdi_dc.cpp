// Device contexts: surface and memory contexts, their drawing state, saving and restoring it,
// coordinate origins and the pixel targets that every drawing call works on.
#include <algorithm>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"

namespace qn::gdi {
namespace {

// Keeps every live context in one table keyed by the context's own address, which is also the HDC
// callers hold, so a handle counts as good only while the table has it. Setters change the
// context's DcState, and SaveDC and RestoreDC copy that struct whole. Drawing code asks MakeTarget
// for pixels, origin and clip in surface coordinates, writes to them, then calls FinishTarget so
// that the bitmap or Cairo surface learns of the change. The table is allocated once and never
// freed, so it stays usable while other statics are being destroyed at exit.
std::unordered_map<const void*, std::unique_ptr<Dc>>& Dcs() {
    static auto* dcs = new std::unordered_map<const void*, std::unique_ptr<Dc>>();
    return *dcs;
}

// Takes ownership of a half-filled context and gives it a pen, brush and font before it becomes
// reachable by handle; Drawer::pen() dereferences the pen without a test, so a context must not
// start without one.
HDC NewDc(std::unique_ptr<Dc> dc) {
    dc->st.pen = LookupAs<Pen>(GetStockObject(BLACK_PEN), Kind::Pen);
    dc->st.brush = LookupAs<Brush>(GetStockObject(WHITE_BRUSH), Kind::Brush);
    dc->st.font = DefaultFont();
    // The handle has to be taken before the move, because dc is empty afterwards.
    HDC h = reinterpret_cast<HDC>(dc.get());
    Dcs()[h] = std::move(dc);
    return h;
}

// Computes v * num / den to the nearest whole number, with halves going away from zero for a
// positive den: 3 * 1 / 2 gives (3 + 1) / 2 = 2, and -3 * 1 / 2 gives (-3 - 1) / 2 = -2.
LONG Scale(int64_t v, LONG num, LONG den) {
    // A zero divisor means no scaling, which avoids the division below.
    if (den == 0) return static_cast<LONG>(v);
    int64_t p = v * num;
    int64_t q = p >= 0 ? (p + den / 2) / den : (p - den / 2) / den;
    // Without the clamp a large ratio would wrap when it is narrowed to LONG.
    return static_cast<LONG>(std::clamp<int64_t>(q, INT32_MIN / 2, INT32_MAX / 2));
}

}  // namespace

// Returns a borrowed pointer that stays good until the context is erased from the table; other
// contexts coming and going do not move it. A null or unknown handle gives null.
Dc* LookupDc(HDC hdc) {
    if (!hdc) return nullptr;
    auto& m = Dcs();
    auto it = m.find(hdc);
    return it == m.end() ? nullptr : it->second.get();
}

// Takes off the window origin, scales by viewport over window extent, then adds the viewport
// origin. With winOrg 10, winExt 100, vpExt 200 and vpOrg 5, x = 60 becomes 50 * 200 / 100 + 5 =
// 105. The result is relative to the context; the target's ox and oy still have to be added to
// reach a surface pixel.
POINT ToDevice(const Dc& dc, int x, int y) {
    const DcState& s = dc.st;
    if (s.mapMode == MM_TEXT)
        return POINT{ClampCoord(int64_t(x) - s.winOrg.x + s.vpOrg.x), ClampCoord(int64_t(y) - s.winOrg.y + s.vpOrg.y)};
    return POINT{ClampCoord(int64_t(Scale(int64_t(x) - s.winOrg.x, s.vpExt.cx, s.winExt.cx)) + s.vpOrg.x),
                 ClampCoord(int64_t(Scale(int64_t(y) - s.winOrg.y, s.vpExt.cy, s.winExt.cy)) + s.vpOrg.y)};
}

// Runs the steps of ToDevice backwards, so 105 in the example there returns to 60. When the
// mapping shrinks, rounding makes the trip inexact: with winExt 200 and vpExt 100, logical 1 maps
// to device 1, which maps back to 2.
POINT ToLogical(const Dc& dc, int x, int y) {
    const DcState& s = dc.st;
    if (s.mapMode == MM_TEXT)
        return POINT{ClampCoord(int64_t(x) - s.vpOrg.x + s.winOrg.x), ClampCoord(int64_t(y) - s.vpOrg.y + s.winOrg.y)};
    return POINT{ClampCoord(int64_t(Scale(int64_t(x) - s.vpOrg.x, s.winExt.cx, s.vpExt.cx)) + s.winOrg.x),
                 ClampCoord(int64_t(Scale(int64_t(y) - s.vpOrg.y, s.winExt.cy, s.vpExt.cy)) + s.winOrg.y)};
}

// Sorts the mapped corners, since a negative extent or swapped arguments would otherwise give an
// inverted rectangle that the fill loops skip.
RECT ToDeviceRect(const Dc& dc, int l, int t, int r, int b) {
    POINT a = ToDevice(dc, l, t), c = ToDevice(dc, r, b);
    return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Each early return below hands back a target that is not filled in completely, and the painters
// test for that themselves. A printer context gets only its page rectangle and the pdf pointer,
// which the painters look at before Valid().
Target MakeTarget(Dc& dc) {
    Target t;
    if (dc.printer) {
        t.pdf = &dc;
        t.bounds = PdfPageRect(dc);
        t.clip = {t.bounds};
        return t;
    }
    if (dc.memory) {
        // A bitmap's own pixels, RGB24 at `width` a row; Cairo's surface over them (when it has
        // one) is read again after the drawing (FinishTarget).
        Bitmap* b = dc.st.bitmap.get();
        if (!b) return t;
        PrepareBitmapRead(*b);
        // The target shares ownership, so the bitmap outlives a change of selection during the
        // drawing.
        t.bitmap = dc.st.bitmap;
        t.mono = b->mono;
        if (!b->pixels) return t;
        // Pending Cairo drawing has to reach the memory before the pixels are read or written
        // directly.
        if (b->surface) cairo_surface_flush(b->surface);
        t.px = b->pixels.get();
        t.surface = b->surface;
        t.width = b->width;
        t.height = b->height;
        t.stride = b->width;
        t.argb = false;
    } else {
        cairo_surface_t* s = dc.surface;
        // Only an image surface has pixels that can be addressed, and the two formats accepted
        // below both use one 32-bit word a pixel.
        if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return t;
        cairo_format_t f = cairo_image_surface_get_format(s);
        if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) return t;
        cairo_surface_flush(s);
        t.px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
        if (!t.px) return t;
        t.surface = s;
        t.width = cairo_image_surface_get_width(s);
        t.height = cairo_image_surface_get_height(s);
        // Cairo counts the stride in bytes while the row arithmetic here counts pixels, so 400
        // bytes become 100.
        t.stride = cairo_image_surface_get_stride(s) / 4;
        t.argb = f == CAIRO_FORMAT_ARGB32;
    }
    if (!dc.memory) {
        t.ox = dc.originX;
        t.oy = dc.originY;
    }
    RECT vis{0, 0, t.width, t.height};
    // The base rectangle is already in surface coordinates, so it is applied before any shift by
    // the origin.
    if (!dc.memory && dc.hasBase) vis = RectIntersect(vis, dc.base);
    // With nothing visible the clip is left unset, and loops over it paint nothing.
    if (RectEmpty(vis)) return t;
    if (dc.st.hasClip) {
        // The stored clip is in device units and must stay so, hence the copy: with ox = 30 an
        // edge at 10 becomes 40 here only.
        std::vector<RECT> shifted = dc.st.clip;
        for (RECT& r : shifted) {
            r.left += t.ox;
            r.right += t.ox;
            r.top += t.oy;
            r.bottom += t.oy;
        }
        t.clip = RegionCombine(shifted, {vis}, RGN_AND);
    } else {
        t.clip = {vis};
    }
    // ShapeBox limits its masks to this box, so it has to enclose the whole clip.
    t.bounds = BoxOf(t.clip);
    return t;
}

// Has to follow direct writes to the pixels: a bitmap is marked and then committed, and a bare
// Cairo surface is told that its memory changed behind its back.
void FinishTarget(Target& t) {
    if (!t.Valid()) return;
    if (t.bitmap) {
        t.bitmap->MarkDirty();
        CommitBitmapWrite(*t.bitmap);
    } else if (t.surface) {
        cairo_surface_mark_dirty(t.surface);
    }
}

// Asks the bitmap for a Cairo surface only when a caller needs one, and keeps it in the target for
// later calls.
cairo_surface_t* TargetSurface(Target& t) {
    if (!t.surface && t.bitmap && t.Valid()) t.surface = t.bitmap->Surface();
    return t.surface;
}

}  // namespace qn::gdi

using namespace qn::gdi;

// Takes no reference to the surface, so the caller must keep it alive as long as the context. The
// clip rectangle is copied, and null leaves the whole surface open.
HDC GdiCreateSurfaceDC(cairo_surface_t* surface, int originX, int originY, const RECT* clip) {
    if (!surface) return nullptr;
    auto dc = std::make_unique<Dc>();
    dc->surface = surface;
    dc->originX = originX;
    dc->originY = originY;
    if (clip) {
        dc->hasBase = true;
        dc->base = *clip;
    }
    return NewDc(std::move(dc));
}

// Leaves memory contexts alone; DeleteDC removes either sort.
void GdiDeleteSurfaceDC(HDC hdc) {
    Dc* dc = LookupDc(hdc);
    if (dc && !dc->memory) Dcs().erase(hdc);
}

// Moves an existing context to a new place on its surface while keeping its selected objects, clip
// and saved states.
void GdiSetSurfaceDCGeometry(HDC hdc, int originX, int originY, const RECT* clip) {
    Dc* dc = LookupDc(hdc);
    if (!dc || dc->memory) return;
    dc->originX = originX;
    dc->originY = originY;
    dc->hasBase = clip != nullptr;
    if (clip) dc->base = *clip;
}

// The returned surface is borrowed. For a memory context it belongs to the bitmap selected now, so
// it has to be asked for again after another bitmap is selected.
cairo_surface_t* GdiGetDCSurface(HDC hdc) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return nullptr;
    if (dc->memory) return dc->st.bitmap ? dc->st.bitmap->Surface() : nullptr;
    return dc->surface;
}

// The given context is only checked, and nothing is copied from it; null is accepted. The
// one-colour default bitmap gives the new context something selected until the caller selects its
// own.
HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !LookupDc(hdc)) return nullptr;
    auto dc = std::make_unique<Dc>();
    dc->memory = true;
    dc->st.bitmap = DefaultMonoBitmap();
    return NewDc(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return FALSE;
    Dcs().erase(hdc);
    return TRUE;
}

// Returns the new depth, so the first save gives 1, the number RestoreDC takes as an absolute
// level. The copy shares ownership of the selected objects and keeps them alive.
int SaveDC(HDC hdc) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return FALSE;
    int n = static_cast<int>(dc->saved.size());
    // A negative argument counts back from the newest save: with three saves, -1 means level 3 and
    // -3 means level 1. Zero stays zero and is refused below.
    int level = savedDC < 0 ? n + 1 + savedDC : savedDC;
    if (level < 1 || level > n) return FALSE;
    // The state is copied out first because the resize destroys that entry along with the later
    // ones. Restoring level 2 of 3 leaves one save.
    dc->st = dc->saved[size_t(level - 1)];
    dc->saved.resize(size_t(level - 1));
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    Dc* dc = LookupDc(hdc);
    auto o = Lookup(obj);
    if (!dc || !o) return nullptr;
    switch (o->kind) {
    case Kind::Pen: {
        // Read before the assignment, which gives up the context's share in the old object. The
        // same order holds in the cases below.
        HGDIOBJ prev = dc->st.pen.get();
        dc->st.pen = std::static_pointer_cast<Pen>(o);
        return prev;
    }
    case Kind::Brush: {
        HGDIOBJ prev = dc->st.brush.get();
        dc->st.brush = std::static_pointer_cast<Brush>(o);
        return prev;
    }
    case Kind::Font: {
        HGDIOBJ prev = dc->st.font.get();
        dc->st.font = std::static_pointer_cast<Font>(o);
        return prev;
    }
    case Kind::Bitmap: {
        // A surface context draws on its surface and has no bitmap to replace.
        if (!dc->memory) return nullptr;
        HGDIOBJ prev = dc->st.bitmap.get();
        dc->st.bitmap = std::static_pointer_cast<Bitmap>(o);
        return prev;
    }
    case Kind::Region: {
        // A region becomes the clip, so the result is the region's kind cast to a handle and not a
        // previous object.
        int kind = SelectClipRgn(hdc, static_cast<HRGN>(obj));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    default:
        return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->st.pen.get();
    case OBJ_BRUSH: return dc->st.brush.get();
    case OBJ_FONT: return dc->st.font.get();
    case OBJ_BITMAP: return dc->memory ? dc->st.bitmap.get() : nullptr;
    default: return nullptr;
    }
}

// Declares `dc` in the calling function, so it can stand only once there, as a statement of its
// own, and needs a parameter called hdc. The argument is whatever that function returns on
// failure.
#define QN_DC_OR(fail) \
    Dc* dc = LookupDc(hdc); \
    if (!dc) return fail

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    QN_DC_OR(CLR_INVALID);
    COLORREF prev = dc->st.textColor;
    dc->st.textColor = PlainColor(color);
    return prev;
}
COLORREF GetTextColor(HDC hdc) {
    QN_DC_OR(CLR_INVALID);
    return dc->st.textColor;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    QN_DC_OR(CLR_INVALID);
    COLORREF prev = dc->st.bkColor;
    dc->st.bkColor = PlainColor(color);
    return prev;
}
COLORREF GetBkColor(HDC hdc) {
    QN_DC_OR(CLR_INVALID);
    return dc->st.bkColor;
}
int SetBkMode(HDC hdc, int mode) {
    QN_DC_OR(0);
    // Zero is the failure result, and a refused mode leaves the old one in force.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    int prev = dc->st.bkMode;
    dc->st.bkMode = mode;
    return prev;
}
int GetBkMode(HDC hdc) {
    QN_DC_OR(0);
    return dc->st.bkMode;
}
int SetROP2(HDC hdc, int rop2) {
    QN_DC_OR(0);
    // ApplyRop2 keeps only four bits of rop2 - 1, so an unchecked 17 would draw like R2_BLACK.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    int prev = dc->st.rop2;
    dc->st.rop2 = rop2;
    return prev;
}
int GetROP2(HDC hdc) {
    QN_DC_OR(0);
    return dc->st.rop2;
}
UINT SetTextAlign(HDC hdc, UINT align) {
    QN_DC_OR(GDI_ERROR);
    UINT prev = dc->st.textAlign;
    dc->st.textAlign = align;
    return prev;
}
UINT GetTextAlign(HDC hdc) {
    QN_DC_OR(GDI_ERROR);
    return dc->st.textAlign;
}
int SetPolyFillMode(HDC hdc, int mode) {
    QN_DC_OR(0);
    if (mode != ALTERNATE && mode != WINDING) return 0;
    int prev = dc->st.polyFillMode;
    dc->st.polyFillMode = mode;
    return prev;
}
int SetStretchBltMode(HDC hdc, int mode) {
    QN_DC_OR(0);
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int prev = dc->st.stretchMode;
    dc->st.stretchMode = mode;
    return prev;
}
// The origin is in device units; BrushPaint adds the target's own origin to it.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous) {
    QN_DC_OR(FALSE);
    if (previous) *previous = dc->st.brushOrg;
    dc->st.brushOrg = POINT{x, y};
    return TRUE;
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
    QN_DC_OR(CLR_INVALID);
    COLORREF prev = dc->st.dcBrushColor;
    dc->st.dcBrushColor = PlainColor(color);
    return prev;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
    QN_DC_OR(CLR_INVALID);
    COLORREF prev = dc->st.dcPenColor;
    dc->st.dcPenColor = PlainColor(color);
    return prev;
}
int SetMapMode(HDC hdc, int mode) {
    QN_DC_OR(0);
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC && mode != MM_ISOTROPIC) return 0;
    int prev = dc->st.mapMode;
    dc->st.mapMode = mode;
    // The 1:1 extents make a later switch to a scaled mode start unscaled until new extents are
    // set. Both origins are kept.
    if (mode == MM_TEXT) {
        dc->st.vpExt = SIZE{1, 1};
        dc->st.winExt = SIZE{1, 1};
    }
    return prev;
}
int GetMapMode(HDC hdc) {
    QN_DC_OR(0);
    return dc->st.mapMode;
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous) {
    QN_DC_OR(FALSE);
    // The old extent is reported even when the call then changes nothing or fails.
    if (previous) *previous = dc->st.winExt;
    if (dc->st.mapMode == MM_TEXT) return TRUE;
    // ToDevice divides by this extent, so zero is refused. A negative one is allowed and mirrors
    // the axis.
    if (x == 0 || y == 0) return FALSE;
    dc->st.winExt = SIZE{x, y};
    return TRUE;
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous) {
    QN_DC_OR(FALSE);
    if (previous) *previous = dc->st.vpExt;
    if (dc->st.mapMode == MM_TEXT) return TRUE;
    // ToLogical divides by the viewport extent, so zero is refused here too.
    if (x == 0 || y == 0) return FALSE;
    dc->st.vpExt = SIZE{x, y};
    return TRUE;
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
    QN_DC_OR(FALSE);
    if (previous) *previous = dc->st.vpOrg;
    dc->st.vpOrg = POINT{ClampCoord(x), ClampCoord(y)};
    return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, POINT* out) {
    QN_DC_OR(FALSE);
    if (!out) return FALSE;
    *out = dc->st.vpOrg;
    return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous) {
    QN_DC_OR(FALSE);
    if (previous) *previous = dc->st.vpOrg;
    dc->st.vpOrg.x = AddClamped(dc->st.vpOrg.x, dx);
    dc->st.vpOrg.y = AddClamped(dc->st.vpOrg.y, dy);
    return TRUE;
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
    QN_DC_OR(FALSE);
    if (previous) *previous = dc->st.winOrg;
    dc->st.winOrg = POINT{ClampCoord(x), ClampCoord(y)};
    return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, POINT* out) {
    QN_DC_OR(FALSE);
    if (!out) return FALSE;
    *out = dc->st.winOrg;
    return TRUE;
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* previous) {
    QN_DC_OR(FALSE);
    if (previous) *previous = dc->st.winOrg;
    dc->st.winOrg.x = AddClamped(dc->st.winOrg.x, dx);
    dc->st.winOrg.y = AddClamped(dc->st.winOrg.y, dy);
    return TRUE;
}
BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    QN_DC_OR(FALSE);
    // A count of zero or less succeeds without touching the points, even when they are null.
    if (!points && count > 0) return FALSE;
    for (int i = 0; i < count; ++i) points[i] = ToDevice(*dc, points[i].x, points[i].y);
    return TRUE;
}
BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    QN_DC_OR(FALSE);
    if (!points && count > 0) return FALSE;
    for (int i = 0; i < count; ++i) points[i] = ToLogical(*dc, points[i].x, points[i].y);
    return TRUE;
}
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    QN_DC_OR(FALSE);
    if (previous) *previous = dc->st.pos;
    // Kept in logical units and converted when a line is drawn, so changing the mapping in between
    // moves the starting pixel.
    dc->st.pos = POINT{x, y};
    return TRUE;
}
BOOL GetCurrentPositionEx(HDC hdc, POINT* out) {
    QN_DC_OR(FALSE);
    if (!out) return FALSE;
    *out = dc->st.pos;
    return TRUE;
}
