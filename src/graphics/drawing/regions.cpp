// CRegion, CStreamBase and the picture window's geometry functions.
#include "graphics/drawing/regions.h"

#include <cmath>

#include "graphics/drawing/drawing_context.h"
#include "platform/ui/window.h"

namespace {
// Wraps one GDI region handle in CRegion, which owns it: set operations change the handle's
// content, and the drawing methods apply it to whatever context GetCurrentDrawingContext returns
// at that moment. A null handle means there is no region yet, and CRegion's int methods answer 1
// for success or yes and 0 otherwise. Beside it stand a count of live streams and the functions
// that turn or scale picture coordinates.
int gLiveStreams = 0;
}

// CombineRgn needs an existing region to write into, so one is made first and deleted again if the
// copy fails. An empty source still gives a real, empty region; a null source gives null.
HRGN CRegion::CopyOf(HRGN source) {
    if (!source) return nullptr;
    HRGN copy = CreateRectRgn(0, 1, 2, 3);
    if (!copy) return nullptr;
    if (CombineRgn(copy, source, nullptr, RGN_COPY) == ERROR) {
        DeleteObject(copy);
        return nullptr;
    }
    return copy;
}

CRegion::CRegion(const CRegion* other) { region_ = other ? CopyOf(other->region_) : nullptr; }

CRegion::CRegion(const RECT* rect) { region_ = rect ? CreateRectRgnIndirect(rect) : nullptr; }

CRegion::~CRegion() { Clear(); }

void CRegion::Clear() {
    if (region_) DeleteObject(region_);
    region_ = nullptr;
}

// A null pointer leaves this region alone, while an object without a region empties this one and
// still counts as success.
int CRegion::Assign(const CRegion* other) {
    if (!other) return 0;
    Clear();
    if (!other->region_) return 1;
    region_ = CopyOf(other->region_);
    return region_ ? 1 : 0;
}

int CRegion::UnionRegion(const CRegion* other) {
    if (!other || !other->region_) return 0;
    // CombineRgn cannot work on a null handle, so the first union takes a copy instead.
    if (!region_) {
        region_ = CopyOf(other->region_);
        return region_ ? 1 : 0;
    }
    return CombineRgn(region_, other->region_, region_, RGN_OR) != ERROR ? 1 : 0;
}

int CRegion::Combine(const RECT* rect, int mode) {
    if (!rect || !region_) return 0;
    HRGN r = CreateRectRgnIndirect(rect);
    if (!r) return 0;
    int result = CombineRgn(region_, region_, r, mode) != ERROR ? 1 : 0;
    DeleteObject(r);
    return result;
}

int CRegion::AddRect(const RECT* rect) {
    if (!rect) return 0;
    if (!region_) {
        region_ = CreateRectRgnIndirect(rect);
        return region_ ? 1 : 0;
    }
    return Combine(rect, RGN_OR);
}

int CRegion::SubtractRect(const RECT* rect) { return Combine(rect, RGN_DIFF); }
int CRegion::IntersectRect(const RECT* rect) { return Combine(rect, RGN_AND); }

int CRegion::GetClip() {
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return 0;
    HRGN r = CreateRectRgn(0, 1, 2, 3);
    if (!r) return 0;
    // GetClipRgn answers 1 only when the context has a clip region; with none, or on an error, the
    // old region stays. On success the filled region becomes this object's to delete.
    if (GetClipRgn(dc, r) != 1) {
        DeleteObject(r);
        return 0;
    }
    Clear();
    region_ = r;
    return 1;
}

int CRegion::SelectAsClip() {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !region_) return 0;
    // Selecting a clip region copies it, so region_ still belongs to this object.
    return SelectClipRgn(dc, region_) != ERROR ? 1 : 0;
}

int CRegion::IntersectsRect(const RECT* rect) const { return region_ && rect && RectInRegion(region_, rect) ? 1 : 0; }

int CRegion::ContainsPoint(int x, int y) const { return region_ && PtInRegion(region_, x, y) ? 1 : 0; }

int CRegion::Frame() {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !region_) return 0;
    return FrameRgn(dc, region_, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1) ? 1 : 0;
}

int CRegion::Invert() {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !region_) return 0;
    return InvertRgn(dc, region_) ? 1 : 0;
}

int CRegion::Paint(COLORREF rgb) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !region_) return 0;
    HBRUSH brush = CreateSolidBrush(rgb & 0x00FFFFFF);
    if (!brush) return 0;
    int result = FillRgn(dc, region_, brush) ? 1 : 0;
    DeleteObject(brush);
    return result;
}

int CRegion::PaintWhite() {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !region_) return 0;
    return FillRgn(dc, region_, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))) ? 1 : 0;
}

int CRegion::Invalidate(HWND window) {
    if (!window || !region_) return 0;
    return InvalidateRgn(window, region_, TRUE) ? 1 : 0;
}

CStreamBase::CStreamBase() { ++gLiveStreams; }
CStreamBase::~CStreamBase() { --gLiveStreams; }
int CStreamBase::LiveCount() { return gLiveStreams; }

void RotatePoint(int width, int height, int angle, POINT* p) {
    if (!p) return;
    LONG x = p->x, y = p->y;
    switch (angle) {
    // A point at (10, 0) in a 100 by 50 picture turned by 90 goes, with width 50, to (49, 10); 1
    // is taken off because pixels count from 0.
    case 90: *p = POINT{width - y - 1, x}; break;
    case 180: *p = POINT{width - x - 1, height - y - 1}; break;
    case 270: *p = POINT{y, height - x - 1}; break;
    default: break;
    }
}

void RotateRect(RECT* r, int width, int height, int angle) {
    if (!r) return;
    RECT o = *r;
    switch (angle) {
    // Opposite edges trade places: the old bottom gives the new left and the old top the new
    // right, so left stays smaller than right.
    case 90: *r = RECT{width - o.bottom - 1, o.left, width - o.top - 1, o.right}; break;
    case 180: *r = RECT{width - o.right - 1, height - o.bottom - 1, width - o.left - 1, height - o.top - 1}; break;
    case 270: *r = RECT{o.top, height - o.right - 1, o.bottom, height - o.left - 1}; break;
    default: break;
    }
}

void ScaleRect(RECT* r, float factor) {
    if (!r) return;
    // Rounding outwards keeps partly covered pixels inside: edges 3 and 5 at factor 0.5 become 1
    // and 3.
    r->left = LONG(std::floor(float(r->left) * factor));
    r->top = LONG(std::floor(float(r->top) * factor));
    r->right = LONG(std::ceil(float(r->right) * factor));
    r->bottom = LONG(std::ceil(float(r->bottom) * factor));
}
