// The bitmap and GDI: reading a GDI bitmap, drawing whole or stretched, fitting an image into a
// rectangle, and rendering text into a monochrome picture.
#include <algorithm>
#include <cstring>

#include "graphics/dibitmap.h"
#include "graphics/drawing/drawing_context.h"

// Moves pictures between GDI and CDIBitmap and works out where they land. DrawDIBitmapAt draws
// through DrawDIBitmapToDC at natural size, while DrawDIBitmap and DrawDIBitmapFit end in
// StretchDIBitmap; the two functions that call GDI build a fresh BITMAPINFO from the bitmap each
// time. FitImageInRect and FitRectToAspect only do arithmetic on rectangles. Text is measured
// first and then drawn into a one-bit bitmap of that size, whose raw bits are copied out. The
// functions that return int32_t give 1 on success and 0 on failure.
int32_t FromHBITMAP(HBITMAP bitmap, HPALETTE palette, CDIBitmap* dib) {
    if (!bitmap || !dib) return 0;
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return 0;
    // Depths up to 8 bits become an indexed picture; 16, 24 and 32 bits are all read as 32-bit
    // pixels.
    const int32_t kind = bm.bmBitsPixel <= 8 ? kDIBIndexed : kDIBRGBA;
    CDIBitmap built;
    if (!built.Create(bm.bmWidth, std::abs(bm.bmHeight), kind)) return 0;
    built.SetColourCube();
    std::vector<uint8_t> info = built.BuildBitmapInfo();
    if (info.empty()) return 0;
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    // Asked without a buffer first, so that the colour table is filled.
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(built.height), nullptr, bi, DIB_RGB_COLORS);
    // The first call may have rewritten the header with the bitmap's own format, so the depth is
    // set again to match the buffer in built.
    bi->bmiHeader.biBitCount = static_cast<WORD>(kind == kDIBIndexed ? 8 : 32);
    // A negative height asks GDI for rows from the top down.
    bi->bmiHeader.biHeight = -built.height;
    const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(built.height), built.pixels, bi, DIB_RGB_COLORS);
    SelectPalette(dc, old, FALSE);
    DeleteDC(dc);
    // *dib is assigned only further down, so a failed read leaves the caller's picture as it was.
    if (lines <= 0) return 0;
    if (kind == kDIBIndexed) {
        // The colour table follows the 40-byte header. Its entries are four bytes in the order
        // blue, green, red, reserved, so entry 5 has blue at byte 20, green at 21 and red at 22.
        const auto* table = reinterpret_cast<const uint8_t*>(info.data()) + 40;
        for (int i = 0; i < 256; ++i) built.palette[i] = DIBColour{table[i * 4 + 2], table[i * 4 + 1], table[i * 4]};
        built.paletteCount = 256;
    }
    *dib = built;
    return 1;
}

// Hands over all rows in one call, unscaled, with the top left corner at (x, y). Without a context
// or pixels nothing is drawn.
void DrawDIBitmapToDC(HDC dc, int32_t x, int32_t y, const CDIBitmap& dib) {
    if (!dc || !dib.pixels) return;
    std::vector<uint8_t> info = dib.BuildBitmapInfo();
    if (info.empty()) return;
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(dib.width), static_cast<DWORD>(dib.height), 0, 0, 0,
                      static_cast<UINT>(dib.height), dib.pixels, reinterpret_cast<BITMAPINFO*>(info.data()),
                      DIB_RGB_COLORS);
}

void DrawDIBitmapAt(int32_t x, int32_t y, const CDIBitmap& dib) {
    DrawDIBitmapToDC(GetCurrentDrawingContext(), x, y, dib);
}

void StretchDIBitmap(const CDIBitmap& dib, const RECT* sourceRect, const RECT& destRect) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !dib.pixels) return;
    const RECT whole{0, 0, dib.width, dib.height};
    // A null sourceRect means the whole picture.
    const RECT& s = sourceRect ? *sourceRect : whole;
    std::vector<uint8_t> info = dib.BuildBitmapInfo();
    if (info.empty()) return;
    // COLORONCOLOR drops surplus rows and columns instead of combining them. The old mode is put
    // back at the end because the context is shared with other drawing code.
    const int previous = SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, destRect.left, destRect.top, destRect.right - destRect.left, destRect.bottom - destRect.top,
                  s.left, s.top, s.right - s.left, s.bottom - s.top, dib.pixels,
                  reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, previous);
}

void DrawDIBitmap(const RECT& destRect, const CDIBitmap& dib, const RECT* sourceRect) {
    StretchDIBitmap(dib, sourceRect, destRect);
}

void DrawDIBitmapFit(const RECT& destRect, const CDIBitmap& dib) {
    RECT dest = destRect, source{};
    // The height goes before the width here. Both rectangles are rewritten: dest may shrink to the
    // picture's size and source may be cropped.
    FitImageInRect(&dest, &source, dib.height, dib.width);
    StretchDIBitmap(dib, &source, dest);
}

void FitImageInRect(RECT* d, RECT* sourceOut, int32_t h, int32_t w) {
    const int32_t dw = d->right - d->left, dh = d->bottom - d->top;
    // A zero extent would end up as a divisor below. The source comes back empty and *d keeps its
    // value.
    if (dh == 0 || w <= 0 || h <= 0 || dw <= 0) {
        *sourceOut = RECT{0, 0, 0, 0};
        return;
    }
    // A picture that fits both ways is centred at natural size: 40 by 20 in a 100 by 100 rectangle
    // moves left by 30 and top by 40.
    if (dw >= w && dh >= h) {
        *sourceOut = RECT{0, 0, w, h};
        d->left += (dw - w) / 2;
        d->top += (dh - h) / 2;
        d->right = d->left + w;
        d->bottom = d->top + h;
        return;
    }
    // t and r are height over width of the rectangle and of the picture. Their quotient a tells
    // how much of the picture must be cropped to take the rectangle's shape.
    const double t = static_cast<double>(dh) / dw, r = static_cast<double>(h) / w, a = r / t;
    if (t > r) {
        // Both sides are too large here, so the sides of the picture are cropped and the rest
        // shrinks to fill the rectangle. A picture 400 wide and 200 high in 100 by 100 gives a =
        // 0.5 and f = 100, so columns 100 to 300 are shown at half size.
        if (dh < h) {
            const auto f = static_cast<int32_t>(w - w * a) / 2;
            *sourceOut = RECT{f, 0, w - f, h};
        } else {
            // Only the width overflows: Dw columns from the middle, at the natural height, centred.
            const int32_t left = (w - dw) / 2;
            *sourceOut = RECT{left, 0, left + dw, h};
            d->top += (dh - h) / 2;
            d->bottom = d->top + h;
        }
    } else {
        // The mirror case crops top and bottom: 200 wide and 400 high in 100 by 100 gives a = 2
        // and e = 100. With equal shapes a is 1 and nothing is cropped.
        if (dw < w) {
            const auto e = static_cast<int32_t>(h - h / a) / 2;
            *sourceOut = RECT{0, e, w, h - e};
        } else {
            // Only the height overflows, so the middle dh rows are shown unscaled. For 50 by 300
            // in a rectangle 100 wide and 200 high, rows 50 to 250 are taken and left moves by 25.
            const int32_t top = (h - dh) / 2;
            *sourceOut = RECT{0, top, w, top + dh};
            d->left += (dw - w) / 2;
            d->right = d->left + w;
        }
    }
}

// Finds the largest rectangle of the given shape inside rect and centres it, trying the full width
// first. An aspectWidth of zero counts as a square.
void FitRectToAspect(const RECT& rect, RECT* out, int32_t aspectHeight, int32_t aspectWidth) {
    const double x = rect.right == 0 || aspectWidth == 0 ? 1.0 : static_cast<double>(aspectHeight) / aspectWidth;
    const int32_t rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    const auto hNew = static_cast<int32_t>(rw * x + 0.5);
    *out = rect;
    // The full width would be too tall, so the height rules. For 200 by 100 with aspect height 3
    // and width 4, hNew is 150, wNew becomes 133 and the result spans 33 to 166.
    if (hNew > rh) {
        const auto wNew = static_cast<int32_t>(rh / x + 0.5);
        out->left = rect.left + (rw - wNew) / 2;
        out->right = out->left + wNew;
    } else {
        out->top = rect.top + (rh - hNew) / 2;
        out->bottom = out->top + hNew;
    }
}

int32_t MeasureTextBlock(const char* text, int32_t length, int32_t* widthOut, int32_t* heightOut) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    // With so wide a rectangle, word wrapping hardly ever sets in, and lines end where the text
    // breaks them. DT_CALCRECT only adjusts r and draws nothing.
    RECT r{0, 0, 32767, 32767};
    DrawTextA(dc, text, length, &r, DT_CALCRECT | DT_WORDBREAK);
    DeleteDC(dc);
    *widthOut = r.right - r.left;
    *heightOut = r.bottom - r.top;
    return 1;
}

int32_t RenderTextBits(const char* text, int32_t length, TextBits* result) {
    int32_t w = 0, h = 0;
    if (!text || length <= 0 || !MeasureTextBlock(text, length, &w, &h) || w <= 0 || h <= 0) return 0;
    // A new memory context has the same default font as the one used for measuring; selecting a
    // font in only one of the two would make the size wrong.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HBITMAP bitmap = CreateBitmap(w, h, 1, 1, nullptr);
    if (!bitmap) {
        DeleteDC(dc);
        return 0;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    // White is 1 in a monochrome bitmap and the default text colour is black, so the letters come
    // out as 0 bits on a ground of 1 bits.
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    ExtTextOutA(dc, 0, 0, ETO_CLIPPED, nullptr, text, static_cast<UINT>(length), nullptr);
    // The bitmap is taken out of the context before its bits are read and before it is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    result->width = w;
    result->height = h;
    // GetBitmapBits delivers rows padded to 16 bits: a width of 16 takes 2 bytes and a width of 17
    // takes 4.
    result->rowBytes = (w + 15) / 16 * 2;
    result->bits.assign(static_cast<size_t>(result->rowBytes) * h, 0);
    const LONG got = GetBitmapBits(bitmap, static_cast<LONG>(result->bits.size()), result->bits.data());
    DeleteObject(bitmap);
    return got > 0 ? 1 : 0;
}
