// Colour icons: bitmaps from a checked 'cicn' record, drawn with XOR, AND, XOR so that the pixels
// under the mask keep the background; the disabled form embossed in the button colours.
#include "graphics/color_icons.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/codecs/mac_icons.h"
#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/theme_state.h"

namespace {

// Rows of a one-bit bitmap as CreateBitmap takes them (padded to 16 bits), bits inverted.
std::vector<uint8_t> InvertedRows(const uint8_t* src, size_t srcRowBytes, int w, int h) {
    // A width of 17 gives 4 bytes a row, while a width of 16 gives 2.
    const size_t rb = size_t((w + 15) / 16) * 2;
    // Where the source rows are shorter than the padded ones, the remaining bytes keep 0xFF, which
    // means white or transparent once the bits are inverted.
    std::vector<uint8_t> rows(rb * size_t(h), 0xFF);
    for (int y = 0; y < h; ++y)
        for (size_t i = 0; i < std::min(rb, srcRowBytes); ++i) rows[size_t(y) * rb + i] = uint8_t(~src[size_t(y) * srcRowBytes + i]);
    return rows;
}

}  // namespace

void ColorIconBitmaps::Delete() {
    // Handles are cleared as they are deleted, so a second call does nothing. The width and height
    // stay set, and DrawColorIconDisabled still reads them afterwards.
    for (HBITMAP* b : {&image, &mask, &bits})
        if (*b) {
            DeleteObject(*b);
            *b = nullptr;
        }
}

void ApplyColorIconEffect(int32_t flags, uint8_t* red, uint8_t* green, uint8_t* blue) {
    int r = *red, g = *green, b = *blue;
    // Grey needs both low bits of the flags; one of them alone changes nothing here.
    const bool grey = (flags & 3) == 3;
    // The weights add up to 7/8, so grey is a little darker than the colour it replaces: white
    // gives 63 + 127 + 31 = 221.
    const int level = r / 4 + g / 2 + b / 8;
    // Darkening keeps about three quarters, and each division rounds down: 255 becomes 127 + 63 =
    // 190. The steps below work on this result, so their order matters.
    if (flags & kIconDarken) {
        if (grey) r = g = b = level / 2 + level / 4;
        else r = r / 2 + r / 4, g = g / 2 + g / 4, b = b / 2 + b / 4;
    } else if (grey) {
        r = g = b = level;
    }
    // Green and blue are halved while red doubles up to 255, so (100, 80, 60) becomes (200, 40,
    // 30).
    if (flags & kIconRedden) {
        g /= 2;
        b /= 2;
        r = r >= 128 ? 255 : r * 2;
    }
    if (flags & kIconLighten) {
        // A quarter is added, and anything above 190 jumps to full: 190 gives 237, 191 gives 255.
        auto light = [](int c) { return c > 190 ? 255 : c + c / 4; };
        r = light(r), g = light(g), b = light(b);
    }
    *red = uint8_t(std::min(r, 255));
    *green = uint8_t(std::min(g, 255));
    *blue = uint8_t(std::min(b, 255));
}

bool MakeColorIconBitmaps(ColorIconBitmaps* out, const uint8_t* record, size_t length, HDC dc, int32_t flags,
                          int32_t which) {
    // The set is overwritten below without being released, so a caller that reuses one has to call
    // Delete first.
    if (!out) return false;
    *out = ColorIconBitmaps{};
    qnimg::ColorIconLayout l;
    if (!dc || qnimg::ParseColorIcon(record, length, &l) != 0) return false;
    out->width = l.width;
    out->height = l.height;
    bool ok = true;
    if (which & kIconWantImage) {
        // Pixel values that have no entry in the table keep colour 0 and come out black.
        uint32_t colours[256] = {};
        // The bound is inclusive because tableSize is the index of the last entry; a tableSize of
        // 0 still reads one.
        for (uint32_t i = 0; i <= l.tableSize; ++i) {
            const uint8_t* e = record + l.tableAt + 8 + size_t(i) * 8;
            // An entry is 8 bytes: a 16-bit pixel value, then three 16-bit components of which
            // only the high byte is used. Values above 255 would fall outside colours and are
            // skipped.
            const uint32_t value = (uint32_t(e[0]) << 8) | e[1];
            if (value > 255) continue;
            uint8_t r = e[2], g = e[4], b = e[6];
            ApplyColorIconEffect(flags, &r, &g, &b);
            colours[value] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
        }
        std::vector<uint32_t> px(size_t(l.width) * size_t(l.height));
        const int mask = (1 << l.pixelSize) - 1;
        for (int y = 0; y < l.height; ++y) {
            const uint8_t* src = record + l.pixelsAt + size_t(y) * l.rowBytes;
            for (int x = 0; x < l.width; ++x) {
                const int bit = x * l.pixelSize;
                // Pixels are packed from the high bit down. With 2-bit pixels, x = 5 starts at bit
                // 10: byte 1, shifted right by 8 - 2 - 2 = 4.
                px[size_t(y) * l.width + x] = colours[(src[bit >> 3] >> (8 - l.pixelSize - (bit & 7))) & mask];
            }
        }
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = 40;
        bi.bmiHeader.biWidth = l.width;
        // The negative height marks the rows as top-down, the order in which px was filled.
        bi.bmiHeader.biHeight = -l.height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biXPelsPerMeter = bi.bmiHeader.biYPelsPerMeter = 2800;
        // CreateDIBitmap converts the colours for dc, so on a palette device the application
        // palette has to be realised before it.
        if (HPALETTE palette = GetAppPalette()) {
            SelectPalette(dc, palette, TRUE);
            RealizePalette(dc);
        }
        out->image = CreateDIBitmap(dc, &bi.bmiHeader, CBM_INIT, px.data(), &bi, DIB_RGB_COLORS);
        ok = ok && out->image;
    }
    if (ok && (which & kIconWantMask)) {
        // The record has 1 where the icon is opaque. Inverted, those pixels are 0, which is what
        // the AND step in DrawColorIconRecord needs to clear them.
        const std::vector<uint8_t> rows = InvertedRows(record + l.maskAt, l.maskRowBytes, l.width, l.height);
        out->mask = CreateBitmap(l.width, l.height, 1, 1, rows.data());
        ok = out->mask != nullptr;
    }
    if (ok && (which & kIconWantBits)) {
        // The black-and-white image has its own size and must cover the whole icon, or
        // InvertedRows would read past its rows. An icon 20 pixels wide needs at least 3 bytes a
        // row.
        if (l.iconHeight < l.height || l.iconRowBytes * 8 < size_t(l.width)) {
            ok = false;
        } else {
            const std::vector<uint8_t> rows = InvertedRows(record + l.iconAt, l.iconRowBytes, l.width, l.height);
            out->bits = CreateBitmap(l.width, l.height, 1, 1, rows.data());
            ok = out->bits != nullptr;
        }
    }
    // A bitmap made before the failure is released here, so the caller has nothing to delete after
    // false.
    if (!ok) out->Delete();
    return ok;
}

RECT PlaceColorIcon(const RECT& rect, int32_t w, int32_t h, int32_t flags) {
    if (flags & kIconStretch) return rect;
    RECT r = rect;
    const int rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    // Each direction is decided separately. A 32 x 32 icon in a rectangle 100 wide and 20 high,
    // placed at 0, 0, gets left 34 and right 66 but keeps top 0 and bottom 20.
    if (rw >= w) {
        r.left = rect.left + (rw - w) / 2;
        r.right = r.left + w;
    }
    if (rh >= h) {
        r.top = rect.top + (rh - h) / 2;
        r.bottom = r.top + h;
    }
    return r;
}

int32_t DrawColorIconRecord(const RECT& rect, const uint8_t* record, size_t length, HDC dc, int32_t flags) {
    // This is an equality test: the embossed form is drawn only when its flag stands alone, and
    // combined with other flags the icon takes the ordinary path.
    if (flags == kIconEmbossed) return DrawColorIconDisabled(rect, record, length, dc);
    if (!dc) return 0;
    // A two-colour printer gets the record's own black-and-white image in place of the colour
    // pixels.
    const bool monoPrinter = IsPrinting() && GetDeviceCaps(dc, NUMCOLORS) == 2;
    ColorIconBitmaps set;
    if (!MakeColorIconBitmaps(&set, record, length, dc, flags,
                              monoPrinter ? (kIconWantMask | kIconWantBits) : (kIconWantImage | kIconWantMask)))
        return 0;
    HBITMAP image = monoPrinter ? set.bits : set.image;
    const RECT d = PlaceColorIcon(rect, set.width, set.height, flags);
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) {
        set.Delete();
        return 0;
    }
    if (HPALETTE palette = GetAppPalette()) SelectPalette(dc, palette, TRUE);
    // In a blit from a one-bit bitmap to a colour context, 0 bits take the text colour and 1 bits
    // the background colour. Black and white make the mask clear or keep pixels exactly; other
    // colours would tint them.
    const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    HGDIOBJ old = SelectObject(mem, image);
    // With background 0x0F and icon 0x3C the first XOR leaves 0x33. Where the mask is 1 the AND
    // keeps it and the second XOR restores 0x0F; where it is 0 the AND clears it and the XOR
    // leaves 0x3C. All three blits must use the same rectangle and the same image.
    StretchBlt(dc, d.left, d.top, dw, dh, mem, 0, 0, set.width, set.height, SRCINVERT);
    SelectObject(mem, set.mask);
    StretchBlt(dc, d.left, d.top, dw, dh, mem, 0, 0, set.width, set.height, SRCAND);
    SelectObject(mem, image);
    StretchBlt(dc, d.left, d.top, dw, dh, mem, 0, 0, set.width, set.height, SRCINVERT);
    // The bitmaps must be out of the context before set.Delete, since GDI does not delete a bitmap
    // that is still selected.
    SelectObject(mem, old);
    SetBkColor(dc, back);
    SetTextColor(dc, text);
    DeleteDC(mem);
    set.Delete();
    return 1;
}

// The figure is the 0 bits of the bitmap. Two one-bit masks pick out its edges, and each is then
// used to paint a system colour over a copy of the background. The caller owns the returned bitmap
// and must delete it; null means that something could not be created.
HBITMAP EmbossBitmap(HBITMAP bitmap, const RECT& rect) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return nullptr;
    const int w = info.bmWidth, h = info.bmHeight;
    HDC current = GetCurrentDrawingContext();
    HDC src = CreateCompatibleDC(nullptr);
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HDC res = CreateCompatibleDC(nullptr);
    HBITMAP maskA = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP maskB = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP result = CreateBitmap(w, h, 1, 32, nullptr);  // screen depth
    // Everything is created before the first selection, so this one exit can release whatever
    // exists without restoring any context.
    if (!src || !a || !b || !res || !maskA || !maskB || !result) {
        for (HDC dc : {src, a, b, res})
            if (dc) DeleteDC(dc);
        for (HBITMAP bm : {maskA, maskB, result})
            if (bm) DeleteObject(bm);
        return nullptr;
    }
    HGDIOBJ o1 = SelectObject(src, bitmap);
    HGDIOBJ o2 = SelectObject(a, maskA);
    HGDIOBJ o3 = SelectObject(b, maskB);
    HGDIOBJ o4 = SelectObject(res, result);
    // A: white, the figure moved up-left by one, then OR NOT the figure
    PatBlt(a, 0, 0, w, h, WHITENESS);
    // The copy is one pixel short each way, so the last row and column stay white and count as
    // outside the figure.
    BitBlt(a, 0, 0, w - 1, h - 1, src, 1, 1, SRCCOPY);
    // MERGEPAINT ORs in the inverted source, so A ends up 0 only just outside the figure's
    // upper-left edge. A single figure pixel at (5, 5) leaves a 0 at (4, 4).
    BitBlt(a, 0, 0, w, h, src, 0, 0, MERGEPAINT);
    // B: the figure, OR NOT the figure moved up-left by one
    BitBlt(b, 0, 0, w, h, src, 0, 0, SRCCOPY);
    {
        HDC shifted = CreateCompatibleDC(nullptr);
        HBITMAP sb = CreateBitmap(w, h, 1, 1, nullptr);
        // B becomes 0 only on figure pixels whose lower-right neighbour is outside the figure. If
        // this copy cannot be made, B stays the whole figure and all of it gets the highlight
        // colour.
        if (shifted && sb) {
            HGDIOBJ o = SelectObject(shifted, sb);
            PatBlt(shifted, 0, 0, w, h, WHITENESS);
            BitBlt(shifted, 0, 0, w - 1, h - 1, src, 1, 1, SRCCOPY);
            BitBlt(b, 0, 0, w, h, shifted, 0, 0, MERGEPAINT);
            SelectObject(shifted, o);
        }
        if (sb) DeleteObject(sb);
        if (shifted) DeleteDC(shifted);
    }
    // the background: the tiled background picture, else what the context shows there
    if (BackgroundPictureProc picture = GetBackgroundPicture()) {
        // The procedure takes no context argument, so res is made the current one for the call and
        // the previous one is put back.
        HDC previous = SetCurrentDrawingContext(res);
        picture(RECT{0, 0, w, h}, 0, 0);
        SetCurrentDrawingContext(previous);
    } else if (current) {
        BitBlt(res, 0, 0, w, h, current, rect.left, rect.top, SRCCOPY);
    } else {
        PatBlt(res, 0, 0, w, h, WHITENESS);
    }
    SetBkColor(res, RGB(255, 255, 255));
    SetTextColor(res, RGB(0, 0, 0));
    HGDIOBJ oldBrush = SelectObject(res, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    // B's zeros lie on the figure and A's lie off it, so the two passes never paint the same
    // pixel.
    BitBlt(res, 0, 0, w, h, b, 0, 0, kRopBrushUnderZero);
    SelectObject(res, GetSysColorBrush(COLOR_BTNSHADOW));
    BitBlt(res, 0, 0, w, h, a, 0, 0, kRopBrushUnderZero);
    SelectObject(res, oldBrush);
    SelectObject(src, o1);
    SelectObject(a, o2);
    SelectObject(b, o3);
    SelectObject(res, o4);
    for (HDC dc : {src, a, b, res}) DeleteDC(dc);
    DeleteObject(maskA);
    DeleteObject(maskB);
    return result;
}

int32_t DrawColorIconDisabled(const RECT& rect, const uint8_t* record, size_t length, HDC dc) {
    if (!dc) return 0;
    ColorIconBitmaps set;
    // Only the black-and-white image is used, so a record whose image is smaller than the icon
    // cannot be drawn disabled.
    if (!MakeColorIconBitmaps(&set, record, length, dc, 0, kIconWantBits)) return 0;
    HBITMAP embossed = EmbossBitmap(set.bits, rect);
    set.Delete();
    if (!embossed) return 0;
    // The icon sits at the top left and is shrunk to fit but never enlarged: 32 pixels in a
    // rectangle 20 wide become 20.
    const int w = std::min<int>(set.width, rect.right - rect.left), h = std::min<int>(set.height, rect.bottom - rect.top);
    HDC mem = CreateCompatibleDC(dc);
    if (mem) {
        HGDIOBJ old = SelectObject(mem, embossed);
        StretchBlt(dc, rect.left, rect.top, w, h, mem, 0, 0, set.width, set.height, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DeleteObject(embossed);
    // The context is already deleted here; mem only tells whether it had been created.
    return mem ? 1 : 0;
}

bool SwapPixMapHeader(uint8_t* record, size_t length) {
    if (!record || length < qnimg::kColorIconHeaderBytes) return false;
    // (offset, width) of every field of the pixel map, mask and icon headers
    static const uint8_t kFields[][2] = {{0, 4},  {4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 2}, {14, 2},
                                         {16, 2}, {18, 4}, {22, 4}, {26, 4}, {30, 2}, {32, 2}, {34, 2},
                                         {36, 2}, {38, 4}, {42, 4}, {46, 4}, {50, 4}, {54, 2}, {56, 2},
                                         {58, 2}, {60, 2}, {62, 2}, {64, 4}, {68, 2}, {70, 2}, {72, 2},
                                         {74, 2}, {76, 2}, {78, 4}};
    // Reversing bytes is its own inverse, so the same call converts either way: 00 20 becomes 20
    // 00, and a second call restores it. Whatever follows the header is left as it was.
    for (const auto& f : kFields) std::reverse(record + f[0], record + f[0] + f[1]);
    return true;
}
