// Rectangles, round rectangles, ovals, lines and clipping on the current drawing context.
#include "graphics/drawing/drawing_shapes.h"

#include <algorithm>

#include "graphics/drawing/drawing_context.h"
#include "platform/ui/window.h"
#include "runtime/services/settings.h"

namespace {

// Looked up again on each use, so drawing follows whatever SetCurrentDrawingContext last made
// current. The functions below test the result for null and then draw nothing.
HDC Dc() { return GetCurrentDrawingContext(); }

// Selects a brush (and optionally a pen) for one shape and puts the previous ones back.
class ShapeTools {
public:
    // A null brush or pen leaves the context's own one selected, which lets FramePaintRoundRect
    // swap the pen alone.
    ShapeTools(HDC dc, HGDIOBJ brush, HGDIOBJ pen = nullptr) : dc_(dc) {
        if (brush) oldBrush_ = SelectObject(dc, brush);
        if (pen) oldPen_ = SelectObject(dc, pen);
    }
    // GDI must not be asked to delete an object that is still selected. Callers that create a
    // brush or pen therefore hold this object in an inner block, so that it ends before their
    // DeleteObject.
    ~ShapeTools() {
        if (oldBrush_) SelectObject(dc_, oldBrush_);
        if (oldPen_) SelectObject(dc_, oldPen_);
    }
    ShapeTools(const ShapeTools&) = delete;
    ShapeTools& operator=(const ShapeTools&) = delete;

private:
    HDC dc_;
    HGDIOBJ oldBrush_ = nullptr;
    HGDIOBJ oldPen_ = nullptr;
};

// A COLORREF is 0x00BBGGRR, and its top byte can carry palette flags. Masking leaves a plain RGB
// value: 0x02FF0000 becomes 0x00FF0000.
COLORREF Fore() { return GetForeColorRGB() & 0x00FFFFFF; }

void FillWithBrushColour(const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour & 0x00FFFFFF);
    if (!brush) return;
    FillRect(Dc(), &rect, brush);
    DeleteObject(brush);
}

}  // namespace

int MulDiv(int number, int numerator, int denominator) { return MulDivInt(number, numerator, denominator); }

// The hollow brush keeps the interior untouched; the outline comes from the pen already selected
// in the context.
void FrameRectangle(const RECT& rect) {
    HDC dc = Dc();
    if (!dc) return;
    ShapeTools tools(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

// On screen, the fill is an empty text call with ETO_OPAQUE, which paints the rectangle in the
// background colour. The fore colour is therefore set as background for that one call and then put
// back. A print job gets a real brush fill instead.
void PaintRectangle(const RECT& rect) {
    HDC dc = Dc();
    if (!dc) return;
    if (IsPrinting()) {
        FillWithBrushColour(rect, Fore());
        return;
    }
    COLORREF oldBack = SetBkColor(dc, Fore());
    // This alignment leaves out TA_UPDATECP, so the call takes the point given to it and not the
    // pen position.
    UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, "", 0, nullptr);
    SetTextAlign(dc, oldAlign);
    SetBkColor(dc, oldBack);
}

// Works like PaintRectangle, but the context's background colour is already the one wanted, so no
// colour is swapped.
void EraseRectangle(const RECT& rect) {
    HDC dc = Dc();
    if (!dc) return;
    if (IsPrinting()) {
        FillWithBrushColour(rect, GetBkColor(dc));
        return;
    }
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, "", 0, nullptr);
}

void InvertRectangle(const RECT& rect) {
    if (Dc()) InvertRect(Dc(), &rect);
}

RECT MacRectToRect(int top, int left, int bottom, int right) { return RECT{left, top, right, bottom}; }

void InvertMacRect(int top, int left, int bottom, int right) { InvertRectangle(MacRectToRect(top, left, bottom, right)); }

int TranslucentAlpha(COLORREF rgb, double opacity) {
    if (GetRValue(rgb) > 128 && GetGValue(rgb) > 128 && GetBValue(rgb) > 128) return 224;
    return std::clamp(int(opacity * 255), 0, 255);
}

// Fills a temporary bitmap of the rectangle's size with one pixel value and blends it onto the
// context. An empty or reversed rectangle returns before anything is created.
void FillTranslucent(const RECT& rect, double opacity) {
    HDC dc = Dc();
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (!dc || w <= 0 || h <= 0) return;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down; as every pixel is the same, row order does not
    // affect the result.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biXPelsPerMeter = 2400;
    info.bmiHeader.biYPelsPerMeter = 2400;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        DeleteDC(mem);
        return;
    }
    COLORREF c = Fore();
    // The bitmap's pixels are 0xAARRGGBB while a COLORREF is 0x00BBGGRR, so red and blue change
    // places here.
    uint32_t pixel = uint32_t(GetBValue(c)) | (uint32_t(GetGValue(c)) << 8) | (uint32_t(GetRValue(c)) << 16) |
                     (uint32_t(TranslucentAlpha(c, opacity)) << 24);
    // Rows of 32-bit pixels need no padding, so the bitmap is one run of w x h values. The size_t
    // casts keep the product from overflowing int.
    std::fill_n(static_cast<uint32_t*>(bits), size_t(w) * size_t(h), pixel);
    HGDIOBJ old = SelectObject(mem, section);
    // The constant 128 scales the per-pixel alpha again: 224 becomes about 112 of 255.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    AlphaBlend(dc, rect.left, rect.top, w, h, mem, 0, 0, w, h, blend);
    SelectObject(mem, old);
    DeleteObject(section);
    DeleteDC(mem);
}

void DrawDottedFrame(const RECT& rect) {
    HDC dc = Dc();
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Below 3 pixels the side strips, h - 2 long, would have no length left between the top and
    // bottom strips.
    if (!dc || w < 3 || h < 3) return;
    // 8x8 checkerboard, each row padded to 16 bits
    static const uint8_t kRows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kRows);
    HBRUSH brush = pattern ? CreatePatternBrush(pattern) : nullptr;
    if (!brush) {
        DeleteObject(pattern);
        return;
    }
    // A one-bit pattern brush takes the text colour for 0 bits and the background colour for 1
    // bits, so these two calls make the dots black and white whatever the current colours are.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    PatBlt(dc, rect.left, rect.bottom - 1, w, 1, PATCOPY);
    PatBlt(dc, rect.left, rect.top, w, 1, PATCOPY);
    PatBlt(dc, rect.left, rect.top + 1, 1, h - 2, PATCOPY);
    PatBlt(dc, rect.right - 1, rect.top + 1, 1, h - 2, PATCOPY);
    SelectObject(dc, oldBrush);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    DeleteObject(brush);
    DeleteObject(pattern);
}

void FrameRoundRect(const RECT& r, int cw, int ch) {
    HDC dc = Dc();
    if (!dc) return;
    ShapeTools tools(dc, GetStockObject(HOLLOW_BRUSH));
    RoundRect(dc, r.left, r.top, r.right, r.bottom, cw, ch);
}

void PaintRoundRect(const RECT& r, int cw, int ch) {
    HDC dc = Dc();
    if (!dc) return;
    HBRUSH brush = CreateSolidBrush(Fore());
    {
        ShapeTools tools(dc, brush);
        RoundRect(dc, r.left, r.top, r.right, r.bottom, cw, ch);
    }
    DeleteObject(brush);
}

// The pen selected here stays in place while PaintRoundRect selects its own brush on the same
// context, so outline and interior both get the fore colour.
void FramePaintRoundRect(const RECT& r, int cw, int ch) {
    HDC dc = Dc();
    if (!dc) return;
    HPEN pen = CreatePen(PS_SOLID, 1, Fore());
    {
        ShapeTools tools(dc, nullptr, pen);
        PaintRoundRect(r, cw, ch);
    }
    DeleteObject(pen);
}

void WhiteRoundRect(const RECT& r, int cw, int ch) {
    HDC dc = Dc();
    if (!dc) return;
    ShapeTools tools(dc, GetStockObject(WHITE_BRUSH));
    RoundRect(dc, r.left, r.top, r.right, r.bottom, cw, ch);
}

void GreyRoundRect(const RECT& r, int cw, int ch) {
    HDC dc = Dc();
    if (!dc) return;
    ShapeTools tools(dc, GetStockObject(GRAY_BRUSH));
    RoundRect(dc, r.left, r.top, r.right, r.bottom, cw, ch);
}

void InvertRoundRect(const RECT& r, int cw, int ch) {
    HDC dc = Dc();
    if (!dc) return;
    // R2_NOT flips the pixels already there and ignores the brush's colour. The brush still has to
    // be solid, because a hollow one would leave the interior unflipped.
    SetROP2(dc, R2_NOT);
    {
        ShapeTools tools(dc, GetStockObject(BLACK_BRUSH));
        RoundRect(dc, r.left, r.top, r.right, r.bottom, cw, ch);
    }
    SetROP2(dc, R2_COPYPEN);
}

void FrameOval(const RECT& r) {
    HDC dc = Dc();
    if (!dc) return;
    ShapeTools tools(dc, GetStockObject(HOLLOW_BRUSH));
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
}

void GreyOval(const RECT& r) {
    HDC dc = Dc();
    if (!dc) return;
    ShapeTools tools(dc, GetStockObject(GRAY_BRUSH));
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
}

void WhiteOval(const RECT& r) {
    HDC dc = Dc();
    if (!dc) return;
    ShapeTools tools(dc, GetStockObject(WHITE_BRUSH));
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
}

void InvertOval(const RECT& r) {
    HDC dc = Dc();
    if (!dc) return;
    int old = SetROP2(dc, R2_NOT);
    {
        ShapeTools tools(dc, GetStockObject(BLACK_BRUSH));
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    }
    SetROP2(dc, old);
}

// A null colour, or a brush that could not be created, falls back to the stock black brush. Only a
// brush created here is deleted.
void PaintOval(const RECT& r, const ColorRecord* color) {
    HDC dc = Dc();
    if (!dc) return;
    HBRUSH brush = color ? CreateSolidBrush(ColorRecordToRGB(*color)) : nullptr;
    {
        ShapeTools tools(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(BLACK_BRUSH));
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    }
    if (brush) DeleteObject(brush);
}

// Without a context the result is (0,0), so LineBy and MoveBy never compute from an unset point.
void GetPenPosition(POINT* out) {
    if (!out) return;
    *out = POINT{0, 0};
    if (Dc()) GetCurrentPositionEx(Dc(), out);
}

void MoveToPoint(int x, int y) {
    if (Dc()) MoveToEx(Dc(), x, y, nullptr);
}

void LineToPoint(int x, int y) {
    if (Dc()) LineTo(Dc(), x, y);
}

// LineTo leaves the pen at the end point, so calls chain: from (10,20), LineBy(5,0) ends at
// (15,20), where the next one starts.
void LineBy(int dx, int dy) {
    POINT p;
    GetPenPosition(&p);
    LineToPoint(p.x + dx, p.y + dy);
}

void MoveBy(int dx, int dy) {
    POINT p;
    GetPenPosition(&p);
    MoveToPoint(p.x + dx, p.y + dy);
}

// The previous pen object is put back, but the pen position stays at (x2, y2).
void DrawColoredLine(int x1, int y1, int x2, int y2, uint32_t packedColor, int width) {
    HDC dc = Dc();
    if (!dc) return;
    HPEN pen = CreatePen(PS_SOLID, width, PackedToRGB(packedColor));
    if (!pen) return;
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Accepts the corners in any order: (30,5) and (10,25) give left 10, top 5, right 30, bottom 25.
void RectFromPoints(int x1, int y1, int x2, int y2, RECT* out) {
    if (out) *out = RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// A point is 1/72 inch, so at 96 dots per inch 9 points become 12 pixels. Each edge is rounded by
// itself.
void PointsToPixels(RECT* r) {
    if (!r) return;
    int h = GetHorizontalResolution(), v = GetVerticalResolution();
    r->left = MulDivInt(r->left, h, 72);
    r->right = MulDivInt(r->right, h, 72);
    r->top = MulDivInt(r->top, v, 72);
    r->bottom = MulDivInt(r->bottom, v, 72);
}

// Rounding makes the round trip inexact: at 96 dots per inch 2 pixels become 2 points, which
// PointsToPixels turns into 3 pixels.
void PixelsToPoints(RECT* r) {
    if (!r) return;
    int h = GetHorizontalResolution(), v = GetVerticalResolution();
    r->left = MulDivInt(r->left, 72, h);
    r->right = MulDivInt(r->right, 72, h);
    r->top = MulDivInt(r->top, 72, v);
    r->bottom = MulDivInt(r->bottom, 72, v);
}

void GetClipRect(RECT* out) {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (Dc()) GetClipBox(Dc(), out);
}

// Replaces the current clip region rather than narrowing it; null removes clipping altogether.
void SetClipRect(const RECT* rect) {
    HDC dc = Dc();
    if (!dc) return;
    if (!rect) {
        SelectClipRgn(dc, nullptr);
        return;
    }
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    // Clip regions are in device units while the rectangle is in logical ones, so the corners are
    // converted first.
    LPtoDP(dc, corners, 2);
    HRGN region = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    if (!region) return;
    SelectClipRgn(dc, region);
    // SelectClipRgn works on a copy, so the region can be deleted at once.
    DeleteObject(region);
}

int GetVScrollWidth() { return GetSystemMetrics(SM_CXVSCROLL); }
int GetHScrollHeight() { return GetSystemMetrics(SM_CYHSCROLL); }
