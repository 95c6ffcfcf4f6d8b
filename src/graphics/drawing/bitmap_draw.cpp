// Bitmaps on the current drawing context and packed device-independent bitmaps.
#include "graphics/drawing/bitmap_draw.h"

#include <algorithm>
#include <cstring>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/icon_resources.h"

namespace {

// Draws GDI bitmaps on the current drawing context and turns packed device-independent bitmaps,
// whose header, colour table and bits lie in one block, into GDI bitmaps. DrawPictureOrBitmap asks
// the image layer first and otherwise passes a bitmap to DrawBitmapInRect, which draws it opaque,
// transparent or as an empty frame. For packed bitmaps DibLayout compares the sizes in the header
// with the block's length before GetDibBitsPointer gives out a pointer. The header fields are read
// byte by byte as little-endian values, so the block needs no alignment for that.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Size of the header and colour table, and of the bits, of a packed DIB; false when unknown.
bool DibLayout(const uint8_t* p, size_t length, size_t* tableEnd, size_t* bitsSize) {
    // 12 bytes is the smaller of the two header sizes known here; the 40-byte one is tested again
    // before its later fields are read.
    if (!p || length < 12) return false;
    uint32_t headerSize = Le32(p);
    uint64_t table = 0, width = 0, height = 0, bitCount = 0;
    if (headerSize == 40) {
        if (length < 40) return false;
        // Sizes may be negative, as the height is for rows stored from the top down. Widening to
        // 64 bits first keeps the absolute value of the smallest 32-bit number from overflowing.
        width = uint32_t(std::abs(int64_t(int32_t(Le32(p + 4)))));
        height = uint32_t(std::abs(int64_t(int32_t(Le32(p + 8)))));
        bitCount = Le16(p + 14);
        uint32_t used = Le32(p + 32);
        // A stated colour count wins, even above 8 bits. Without one the table has an entry for
        // every pixel value: 8 bits give 256 * 4 = 1024 bytes.
        if (used != 0) table = uint64_t(used) * 4;
        else if (bitCount <= 8) table = (uint64_t(1) << bitCount) * 4;
    } else if (headerSize == 12) {
        width = Le16(p + 4);
        height = Le16(p + 6);
        bitCount = Le16(p + 10);
        // The 12-byte header goes with three-byte colour entries.
        if (bitCount <= 8) table = (uint64_t(1) << bitCount) * 3;
    } else {
        return false;
    }
    if (bitCount == 0 || bitCount > 32) return false;
    uint64_t end = headerSize + table;
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which become 8 words or 32
    // bytes.
    uint64_t row = ((width * bitCount + 31) / 32) * 4;
    uint64_t bits = row * height;
    // end is compared first, so that length - end cannot wrap below zero.
    if (end > length || bits > length - end) return false;
    *tableEnd = size_t(end);
    *bitsSize = size_t(bits);
    return true;
}

}  // namespace

void DrawBitmapInRect(const RECT& rect, HBITMAP bitmap, int flags, int stretch) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    // A missing bitmap leaves a visible empty frame, inverted when flag 0x80 is set.
    if (!bitmap) {
        EraseRectangle(rect);
        FrameRectangle(rect);
        if (flags & 0x80) InvertRectangle(rect);
        return;
    }
    // With flag 0x200 white becomes transparent on the screen. The bitmap is then drawn at natural
    // size from the top left corner, and stretch has no effect.
    if ((flags & 0x200) && !IsPrinting()) {
        // GDI turns the 0 bits of a monochrome source into the text colour and the 1 bits into the
        // background colour. The mask in DrawBitmapTransparent works only with black and white
        // here.
        COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
        COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
        DrawBitmapTransparent(dc, bitmap, rect.left, rect.top, RGB(255, 255, 255));
        SetTextColor(dc, text);
        SetBkColor(dc, back);
        return;
    }
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof info, &info)) return;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    if (HPALETTE palette = GetAppPalette()) SelectPalette(mem, palette, TRUE);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // In print the flag is met by combining with AND, where white source pixels leave the page
    // unchanged.
    DWORD rop = (flags & 0x200) ? SRCAND : SRCCOPY;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (stretch) {
        StretchBlt(dc, rect.left, rect.top, w, h, mem, 0, 0, info.bmWidth, info.bmHeight, rop);
    } else {
        // Centres a smaller bitmap and pins a larger one to the corner. In a rectangle from 0 to
        // 100, a width of 40 starts at 30, while a width of 160 starts at 0 and is cut to its
        // first 100 columns.
        int x = std::max<int>(rect.left, rect.left + (w - info.bmWidth) / 2);
        int y = std::max<int>(rect.top, rect.top + (h - info.bmHeight) / 2);
        BitBlt(dc, x, y, std::min<int>(info.bmWidth, w), std::min<int>(info.bmHeight, h), mem, 0, 0, rop);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
}

// Draws at natural size and leaves out the pixels of one colour. The caller must have set black
// text on a white background in dc, as DrawBitmapInRect does.
void DrawBitmapTransparent(HDC dc, HBITMAP bitmap, int x, int y, COLORREF transparent) {
    BITMAP info{};
    if (!dc || !bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
    int w = info.bmWidth, h = info.bmHeight;
    HDC src = CreateCompatibleDC(dc);
    HDC mask = CreateCompatibleDC(dc);
    HDC inverse = CreateCompatibleDC(dc);
    HDC work = CreateCompatibleDC(dc);
    HBITMAP maskBits = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP inverseBits = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP workBits = CreateCompatibleBitmap(dc, w, h);
    // Nothing is drawn if one of the objects could not be made; the cleanup stands outside the
    // block so that those that were made are still released.
    if (src && mask && inverse && work && maskBits && inverseBits && workBits) {
        HGDIOBJ o1 = SelectObject(src, bitmap);
        HGDIOBJ o2 = SelectObject(mask, maskBits);
        HGDIOBJ o3 = SelectObject(inverse, inverseBits);
        HGDIOBJ o4 = SelectObject(work, workBits);
        // pixels of the transparent colour become 1 in the mask
        COLORREF oldBack = SetBkColor(src, transparent);
        BitBlt(mask, 0, 0, w, h, src, 0, 0, SRCCOPY);
        SetBkColor(src, oldBack);
        BitBlt(inverse, 0, 0, w, h, mask, 0, 0, NOTSRCCOPY);
        BitBlt(work, 0, 0, w, h, src, 0, 0, SRCCOPY);
        // Blackens the transparent pixels in the copy. The next step blackens the opaque ones in
        // the target, and OR joins the two. A red opaque pixel meets black and stays red; a
        // transparent one adds black, so the target keeps its colour.
        BitBlt(work, 0, 0, w, h, inverse, 0, 0, SRCAND);
        BitBlt(dc, x, y, w, h, mask, 0, 0, SRCAND);
        BitBlt(dc, x, y, w, h, work, 0, 0, SRCPAINT);
        // The original objects go back in before the contexts and bitmaps are deleted, and the
        // caller's bitmap is free again.
        SelectObject(src, o1);
        SelectObject(mask, o2);
        SelectObject(inverse, o3);
        SelectObject(work, o4);
    }
    DeleteDC(src);
    DeleteDC(mask);
    DeleteDC(inverse);
    DeleteDC(work);
    DeleteObject(maskBits);
    DeleteObject(inverseBits);
    DeleteObject(workBits);
}

// The result points into the caller's block and is valid only as long as that block. A header that
// is unknown, or sizes that exceed length, give null.
const uint8_t* GetDibBitsPointer(const void* packed, size_t length) {
    size_t tableEnd = 0, bits = 0;
    const auto* p = static_cast<const uint8_t*>(packed);
    if (!DibLayout(p, length, &tableEnd, &bits)) return nullptr;
    return p + tableEnd;
}

HBITMAP CreateBitmapFromDib(HDC dc, const void* packed, size_t length) {
    const uint8_t* bits = GetDibBitsPointer(packed, length);
    const auto* p = static_cast<const uint8_t*>(packed);
    if (!bits || Le32(p) != 40) return nullptr;  // the platform takes the 40-byte header
    const auto* header = static_cast<const BITMAPINFOHEADER*>(packed);
    // CBM_INIT fills the new bitmap from the bits, so the packed block need not outlive the call.
    // The caller has to delete the bitmap.
    return CreateDIBitmap(dc, header, CBM_INIT, bits, static_cast<const BITMAPINFO*>(packed), DIB_RGB_COLORS);
}

HBITMAP LoadBitmapResource(HDC, void*, const char*, int) { return nullptr; }

HBITMAP LoadBitmapByIdOrName(int id, const char* name) {
    char copy[81] = {};
    // Takes at most 80 characters; the zeroed 81st byte ends a longer name. A null name is passed
    // on as null, not as an empty string.
    if (name) std::strncpy(copy, name, 80);
    return LoadBitmapResource(GetCurrentDrawingContext(), nullptr, name ? copy : nullptr, id);
}

// Loads the bitmap just to read its size and deletes it again. With a null out it only tells
// whether the bitmap exists.
int GetBitmapResourceSize(const char* name, RECT* out) {
    HBITMAP bitmap = LoadBitmapByIdOrName(0, name);
    if (!bitmap) return 0;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    if (out) *out = RECT{0, 0, info.bmWidth, info.bmHeight};
    DeleteObject(bitmap);
    return 1;
}

void DrawPictureOrBitmap(const char* name, const RECT& rect, int id, int flags) {
    // A 'PICT' picture of the name or id first (the image layer draws it), else a resource bitmap
    // looked up by name or id and drawn stretched.
    const ImageLayerHooks& layer = GetImageLayerHooks();
    // A nonzero answer means the image layer has drawn the picture, and the bitmap is not looked
    // up.
    if (layer.drawPicture && layer.drawPicture(name, rect, id, flags)) return;
    HBITMAP bitmap = LoadBitmapByIdOrName(id, name);
    // A failed lookup is passed on as null, which makes DrawBitmapInRect draw its empty frame.
    DrawBitmapInRect(rect, bitmap, flags, 1);
    if (bitmap) DeleteObject(bitmap);
}
