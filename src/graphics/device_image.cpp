// The device image. Transitions draw their final frame at once: a drawing call never sleeps nor
// lets window messages through, so nothing can re-enter the code that is painting.
#include "graphics/device_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/image_dispatch.h"
#include "graphics/paper_pixels.h"

namespace {

// Stays null until SetBitmapToPictHook installs a converter, and AppendAsPICT answers -1 for as
// long as it is null.
BitmapToPictProc gToPict = nullptr;

// Decides whether Draw has to recolour a copy of the pixels first. The low seven bits are compared
// as a whole number, the other three are tested as single bits: flags 3 and 0x83 both ask for an
// effect, while 7 has both low bits set but does not.
bool WantsEffect(int32_t flags) {
    return (flags & 0x80) || (flags & 0x7F) == 3 || (flags & 0x400) || (flags & 0x1000);
}

// The bitmap's pixels as 32-bit top-down rows, or empty.
std::vector<uint32_t> Pixels32(HBITMAP bitmap, int* w, int* h) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = info.bmWidth;
    bi.bmiHeader.biHeight = -info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    // A 32-bit row takes exactly width * 4 bytes with no padding, so the vector can be indexed as
    // y * width + x and handed on with a stride of w * 4.
    std::vector<uint32_t> px(size_t(info.bmWidth) * size_t(info.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    // A partial read counts as a failure. w and h are written only after this test, so callers
    // must check for an empty result before they use the sizes.
    if (lines != info.bmHeight) return {};
    *w = info.bmWidth;
    *h = info.bmHeight;
    return px;
}

// Creates a 32-bit section and returns its pixel memory through bits. The negative height puts the
// top row first, so pixel (x, y) is at y * w + x. The caller owns the bitmap and must be ready for
// null. A temporary context stands in when there is no current one.
HBITMAP Section32(int w, int h, void** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biXPelsPerMeter = bi.bmiHeader.biYPelsPerMeter = 2400;
    HDC dc = GetCurrentDrawingContext();
    HDC own = dc ? nullptr : CreateCompatibleDC(nullptr);
    HBITMAP b = CreateDIBSection(dc ? dc : own, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
    if (own) DeleteDC(own);
    return b;
}

// Carries the arguments of one Draw call through DrawStateA to BlendProc. It borrows the bitmap,
// which must outlive the call and must not be selected into another context meanwhile.
struct BlendRecord {
    HBITMAP bitmap;
    int32_t x, y, w, h;
    uint8_t alpha;
    bool perPixel;
};

// The drawing callback: the record's source scaled to the callback's rectangle.
BOOL BlendProc(HDC dc, LPARAM data, WPARAM, int cx, int cy) {
    const auto* r = reinterpret_cast<const BlendRecord*>(data);
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return FALSE;
    if (HPALETTE palette = GetAppPalette()) SelectPalette(mem, palette, TRUE);
    // GDI lets a bitmap be selected into only one context at a time, so it is taken out again
    // below before the context is deleted. Otherwise later selections or the deletion of the
    // bitmap would fail.
    HGDIOBJ old = SelectObject(mem, r->bitmap);
    // The constant alpha applies in both modes. With AC_SRC_ALPHA each pixel's own alpha is used
    // as well, and GDI then expects the colours to be premultiplied.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, r->alpha, BYTE(r->perPixel ? AC_SRC_ALPHA : 0)};
    const BOOL ok = AlphaBlend(dc, 0, 0, cx, cy, mem, r->x, r->y, r->w, r->h, blend);
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
}

// Tests whether two rectangles overlap, with right and bottom edges exclusive: one that ends at x
// = 10 does not meet one that starts at x = 10.
bool Meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void SetBitmapToPictHook(BitmapToPictProc proc) { gToPict = proc; }

CDeviceImage::~CDeviceImage() {
    // An open drawing session still has the bitmap selected into the memory context. It must end
    // first, because GDI does not delete a selected bitmap, and the previous drawing context has
    // to be put back.
    if (memoryContext_) EndDrawInto();
    delete[] savedPixels_;
    if (bitmap_) DeleteObject(bitmap_);
}

int32_t CDeviceImage::CreateFromMetafile(const void*) { return -1; }

// On success the image owns the bitmap and deletes it later. The bounds return to a (0, 0) origin,
// so a caller that wants another origin sets it afterwards, as CreateSection does. hasAlpha_ is
// left alone here and is the caller's to set.
int32_t CDeviceImage::SetBitmap(HBITMAP bitmap) {
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    byteSize_ = 0;
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return -1;
    bitmap_ = bitmap;
    bounds_ = RECT{0, 0, info.bmWidth, info.bmHeight};
    // bmWidthBytes is the length of a stored row including padding, so this is the storage size: a
    // 32-bit bitmap of 10 by 5 gives 40 * 5 = 200.
    byteSize_ = uint32_t(info.bmHeight) * uint32_t(info.bmWidthBytes);
    return 0;
}

// Decodes into a local bitmap first, so data that cannot be decoded returns -1 while the present
// image is still untouched.
int32_t CDeviceImage::LoadFromData(MemHandle data, int32_t format) {
    CDIBitmap dib;
    if (qnimg::DecodeImageHandle(data, format, &dib) != 0) return -1;
    return LoadFromDIBitmap(dib);
}

int32_t CDeviceImage::LoadFromDIBitmap(const CDIBitmap& dib) {
    if (!dib.pixels || dib.width <= 0 || dib.height <= 0) return -1;
    void* bits = nullptr;
    HBITMAP section = nullptr;
    // A 32-bit source counts as having alpha only when it declares alpha bits. Without them its
    // fourth byte is not relied on and is overwritten with 255 further down.
    bool alpha = dib.kind == kDIBRGBA && dib.alphaBits != 0;
    if (dib.kind != kDIBRGBA && dib.transparentIndex >= 0 && dib.transparentIndex < 256) {
        // palette transparency becomes alpha: a premultiplied 32-bit section
        section = Section32(dib.width, dib.height, &bits);
        if (!section || !bits) return -1;
        auto* out = static_cast<uint32_t*>(bits);
        for (int32_t y = 0; y < dib.height; ++y) {
            const uint8_t* row = dib.GetRowAddress(y);
            for (int32_t x = 0; x < dib.width; ++x) {
                // One-bit rows are packed with the leftmost pixel in the highest bit: x = 10 reads
                // byte 1 and shifts it right by 7 - 2 = 5. Other depths in this branch use one
                // byte per pixel as the palette index.
                const int v = dib.kind == kDIBMono ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x];
                const DIBColour& c = dib.palette[v];
                // No multiplication is needed for premultiplied form: an opaque colour at alpha
                // 255 stays as it is, and a clear pixel must be zero in all four bytes.
                out[size_t(y) * dib.width + x] =
                    v == dib.transparentIndex ? 0u
                                              : 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
            }
        }
        alpha = true;
    } else {
        std::vector<uint8_t> info = dib.BuildBitmapInfo();
        if (info.empty()) return 0;
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader.biXPelsPerMeter = bi->bmiHeader.biYPelsPerMeter = 2400;
        HDC dc = GetCurrentDrawingContext();
        HDC own = dc ? nullptr : CreateCompatibleDC(nullptr);
        section = CreateDIBSection(dc ? dc : own, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (own) DeleteDC(own);
        if (!section || !bits) return -1;
        // The block is copied whole, which relies on the section described by BuildBitmapInfo
        // having the same row length and row order as dib.pixels.
        std::memcpy(bits, dib.pixels, size_t(dib.rowBytes) * size_t(dib.height));
        if (dib.kind == kDIBRGBA && !alpha) {
            // opaque pixels: alpha 255, so that blending shows them
            auto* p = static_cast<uint8_t*>(bits);
            for (size_t i = 3; i < size_t(dib.rowBytes) * size_t(dib.height); i += 4) p[i] = 255;
        }
    }
    const int32_t st = SetBitmap(section);
    // Set after SetBitmap, which does not touch it. Drawing, hit-testing and EndDrawInto all
    // choose their alpha handling from this flag, so it has to match the pixels just stored.
    hasAlpha_ = alpha ? 1 : 0;
    return st;
}

int32_t CDeviceImage::CreateSection(const RECT& rect) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Empty or inverted rectangles and sizes that SizeAllowed refuses are turned away before the
    // present bitmap is replaced.
    if (w <= 0 || h <= 0 || !CDIBitmap::SizeAllowed(w, h, kDIBRGBA)) return -1;
    void* bits = nullptr;
    HBITMAP section = Section32(w, h, &bits);
    if (!section) return -1;
    SetBitmap(section);
    // SetBitmap has just put the bounds at (0, 0), so the caller's rectangle must be stored after
    // it. BeginDrawInto uses this origin to map the caller's coordinates onto the section.
    bounds_ = rect;
    hasAlpha_ = 1;
    return 0;
}

int32_t CDeviceImage::LoadPICTResource(int16_t) { return -1; }
int32_t CDeviceImage::LoadNamedPICTResource(const char*) { return -1; }

// Converts the bitmap through the hook into a new handle. If the caller has no handle yet, that
// one is handed over and becomes the caller's; otherwise its bytes are appended and the temporary
// handle is freed.
int32_t CDeviceImage::AppendAsPICT(MemHandle* handle) {
    if (!handle || !bitmap_ || !gToPict) return -1;
    MemHandle made = 0;
    if (gToPict(bitmap_, &made) != 0 || !made) return -1;
    if (!*handle) {
        *handle = made;
        return 0;
    }
    StatusCode st;
    {
        // The lock lives in its own block so that it is released before FreeHandle gets the
        // handle. A failed lock yields a nonzero status, which ends up as -1 like a failed append.
        HandleLock lock(made);
        st = lock ? AppendHandleBytes(lock.data(), *handle, GetHandleLength(made)) : 4202;
    }
    FreeHandle(&made);
    return st == 0 ? 0 : -1;
}

// Asks GDI three times: for the format, for the colour table, then for the pixels. The file is
// built in a vector and reaches the handle only when every row has been read, so a failed read
// leaves the caller's handle as it was.
int32_t CDeviceImage::WriteBMP(MemHandle* handle) {
    if (!handle || !bitmap_) return -1;
    // Room for the 40-byte header and the largest colour table, 256 entries of 4 bytes. GDI writes
    // the table straight after the header, so a smaller buffer would be overrun for 8-bit bitmaps.
    std::vector<uint8_t> header(40 + 1024, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(header.data());
    bi->bmiHeader.biSize = 40;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return -1;
    if (HPALETTE palette = GetAppPalette()) SelectPalette(dc, palette, TRUE);
    int32_t result = -1;
    // With a zero bit count and no pixel buffer, GetDIBits only fills in the header with the
    // bitmap's size and depth.
    if (GetDIBits(dc, bitmap_, 0, 0, nullptr, bi, DIB_RGB_COLORS)) {
        BITMAPINFOHEADER& h = bi->bmiHeader;
        h.biPlanes = 1;
        h.biCompression = BI_RGB;
        // Zero means the full table for the depth, which agrees with the fixed table sizes below:
        // 2, 16 or 256 entries of 4 bytes.
        h.biClrUsed = h.biClrImportant = 0;
        uint32_t table = 0;
        switch (h.biBitCount) {
        case 1: table = 8; break;
        case 4: table = 64; break;
        case 8: table = 1024; break;
        default: table = 0; break;
        }
        const uint32_t height = uint32_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
        // ask again with the depth set, so that the colour table comes too
        GetDIBits(dc, bitmap_, 0, height, nullptr, bi, DIB_RGB_COLORS);
        // Cleared again because the call above may have filled the counts in, and the file always
        // carries the full table.
        h.biClrUsed = h.biClrImportant = 0;
        const uint32_t image = uint32_t(GdiDibImageSize(&h));
        h.biSizeImage = image;
        // The pixels follow the 14-byte file header, the 40-byte info header and the table. An
        // 8-bit image has offset 54 + 1024 = 1078, and with 120 bytes of pixels the file is 1198
        // bytes long.
        const uint32_t offset = 54 + table;
        const uint32_t total = offset + image;
        std::vector<uint8_t> file(total, 0);
        file[0] = 'B';
        file[1] = 'M';
        std::memcpy(&file[2], &total, 4);
        std::memcpy(&file[10], &offset, 4);
        std::memcpy(&file[14], header.data(), 40 + table);
        if (image == 0 || GetDIBits(dc, bitmap_, 0, height, &file[offset], bi, DIB_RGB_COLORS) == int(height)) {
            const StatusCode st = *handle ? SetHandleBytes(file.data(), *handle, total)
                                          : HandleFromBytes(file.data(), handle, total);
            result = st == 0 ? 0 : -1;
        }
    }
    DeleteDC(dc);
    return result;
}

int32_t CDeviceImage::Reserved9() { return -1; }

// The caller owns the returned object and must delete it.
CDIBitmap* CDeviceImage::ToDIBitmap() {
    if (!bitmap_) return nullptr;
    auto* dib = new CDIBitmap();
    if (!FromHBITMAP(bitmap_, GetAppPalette(), dib)) {
        delete dib;
        return nullptr;
    }
    // LoadFromDIBitmap looks at alphaBits to decide whether a 32-bit image has alpha, so without
    // this mark the transparency would be lost on the way back.
    if (hasAlpha_ && dib->kind == kDIBRGBA) dib->alphaBits = 8;
    return dib;
}

// Selects the bitmap into a memory context and makes that the current one until EndDrawInto. A
// second call while a session is open does nothing, so sessions do not nest: the first EndDrawInto
// closes it. Without a bitmap the current context stays unchanged.
void CDeviceImage::BeginDrawInto() {
    if (!bitmap_ || memoryContext_) return;
    memoryContext_ = CreateCompatibleDC(GetCurrentDrawingContext());
    if (!memoryContext_) return;
    // Maps the bounds' corner to the bitmap's first pixel: with bounds starting at (10, 20),
    // drawing at (10, 20) lands on pixel (0, 0).
    SetWindowOrgEx(memoryContext_, bounds_.left, bounds_.top, nullptr);
    if (HPALETTE palette = GetAppPalette()) SelectPalette(memoryContext_, palette, TRUE);
    previousBitmap_ = SelectObject(memoryContext_, bitmap_);
    savedContext_ = SetCurrentDrawingContext(memoryContext_);
}

void CDeviceImage::EndDrawInto() {
    if (!memoryContext_) return;
    // The bitmap has to leave the context before the context is deleted, and before Draw or others
    // can select it elsewhere.
    SelectObject(memoryContext_, previousBitmap_);
    SetCurrentDrawingContext(savedContext_);
    DeleteDC(memoryContext_);
    memoryContext_ = nullptr;
    savedContext_ = nullptr;
    previousBitmap_ = nullptr;
    // Plain GDI calls leave alpha 0 in the pixels they write, which would make them vanish or
    // blend wrongly later. Opaque images are drawn without per-pixel alpha and need no repair.
    if (hasAlpha_) FixAlpha(bitmap_);
}

// The printing path of Draw and DrawScaled. Images with alpha are flattened on white; opaque ones,
// and those whose pixels could not be read, go through WriteBMP and are stretched from that data.
void CDeviceImage::StretchAsBMP(HDC dc, const RECT& dest) {
    if (hasAlpha_) {
        // The page has no alpha: a picture with transparent parts is laid on white paper first,
        // or its clear parts would print black.
        int w = 0, h = 0;
        const std::vector<uint32_t> px = Pixels32(bitmap_, &w, &h);
        if (!px.empty()) {
            StretchOnWhitePaper(dc, dest, px.data(), w, h);
            return;
        }
    }
    MemHandle bmp = 0;
    if (WriteBMP(&bmp) != 0) return;
    {
        HandleLock lock(bmp);
        // 54 bytes are the two headers alone, so anything no longer than that has no pixels to
        // draw.
        if (lock && GetHandleLength(bmp) > 54) {
            const uint8_t* p = lock.as<const uint8_t>();
            uint32_t offset;
            std::memcpy(&offset, p + 10, 4);
            // The header (and any colour table) sits at byte 14 of the file: copied out to
            // storage aligned for the structure before it is read.
            const bool fits = offset >= 14 + sizeof(BITMAPINFOHEADER) && offset <= GetHandleLength(bmp);
            // Rounded up to whole 32-bit words, plus one BITMAPINFO of slack so that reading the
            // structure stays inside the vector: offset 54 gives 10 + 11 = 21 words. An offset
            // outside the data leaves the vector empty and nothing is drawn.
            std::vector<uint32_t> header(fits ? (offset - 14 + 3) / 4 + sizeof(BITMAPINFO) / 4 : 0, 0);
            if (fits) std::memcpy(header.data(), p + 14, offset - 14);
            const auto* bi = fits ? reinterpret_cast<const BITMAPINFO*>(header.data()) : nullptr;
            if (bi)
                StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0,
                              bi->bmiHeader.biWidth, std::abs(int(bi->bmiHeader.biHeight)), p + offset, bi,
                              DIB_RGB_COLORS, SRCCOPY);
        }
    }
    FreeHandle(&bmp);
}

// Prints through StretchAsBMP, which takes no flags, so effects, translucency and the disabled
// look apply on screen only. The clip merely decides whether to draw at all; the image is not cut
// to it here.
void CDeviceImage::Draw(const RECT& clip, const RECT* dest, int32_t flags) {
    HDC dc = GetCurrentDrawingContext();
    const RECT d = dest ? *dest : bounds_;
    if (!dc || !bitmap_ || !Meets(d, clip)) return;
    if (IsPrinting()) {
        StretchAsBMP(dc, d);
        return;
    }
    HBITMAP source = bitmap_;
    HBITMAP effect = nullptr;
    if (WantsEffect(flags)) {
        // the effect works on a copy of the pixels, so the image itself never changes
        int w = 0, h = 0;
        std::vector<uint32_t> px = Pixels32(bitmap_, &w, &h);
        if (!px.empty()) {
            ApplyImageEffect(reinterpret_cast<uint8_t*>(px.data()), w * 4, h, w, flags, hasAlpha_ ? 1 : 0);
            void* bits = nullptr;
            effect = Section32(w, h, &bits);
            if (effect && bits) {
                std::memcpy(bits, px.data(), px.size() * 4);
                source = effect;
            }
        }
    }
    // a transition's final frame is the image at the destination, at full strength
    const bool transition = flags == 260 || (flags >= 4 && flags <= 11);
    // Transitions are numbers, not bit sets: 5, 7, 9 and 11 contain the translucent bit by
    // accident of their value and would be drawn at 200 without the exclusion.
    const uint8_t alpha = (flags & kImageTranslucent) && !transition ? 200 : 255;
    // The source rectangle starts at (0, 0) whatever the bounds' origin, and takes its size from
    // the bounds. They must not be larger than the bitmap, since AlphaBlend refuses a source that
    // reaches outside it.
    BlendRecord record{source, 0, 0, Width(), Height(), alpha, hasAlpha_ != 0};
    // DrawStateA runs the callback before it returns, so the record can live on the stack and the
    // effect bitmap can be deleted right after.
    DrawStateA(dc, nullptr, &BlendProc, reinterpret_cast<LPARAM>(&record), 0, d.left, d.top, d.right - d.left,
               d.bottom - d.top, DST_COMPLEX | ((flags & 0x800) ? DSS_DISABLED : 0));
    if (effect) DeleteObject(effect);
}

// Stretches with a plain copy, so on screen the alpha channel is ignored. The selected look is
// laid over it afterwards, and a print returns before reaching that step.
void CDeviceImage::DrawScaled(const RECT& clip, const RECT& dest, bool selected) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !bitmap_ || !Meets(dest, clip)) return;
    if (IsPrinting()) {
        StretchAsBMP(dc, dest);
        return;
    }
    const int w = dest.right - dest.left, h = dest.bottom - dest.top;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    if (HPALETTE palette = GetAppPalette()) SelectPalette(mem, palette, TRUE);
    HGDIOBJ old = SelectObject(mem, bitmap_);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, dest.left, dest.top, w, h, mem, 0, 0, Width(), Height(), SRCCOPY);
    SelectObject(mem, old);
    if (selected && w > 0 && h > 0) {
        // a checkerboard of the highlight colour ANDed over the picture
        HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
        if (mask) {
            old = SelectObject(mem, mask);
            const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
            HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
            HBRUSH brush = pattern ? CreatePatternBrush(pattern) : nullptr;
            if (brush) {
                RECT all{0, 0, w, h};
                FillRect(mem, &all, brush);
                DeleteObject(brush);
            }
            if (pattern) DeleteObject(pattern);
            // In a copy from one bit per pixel to colour, 0 bits take the text colour and 1 bits
            // the background colour. ANDing with white leaves a pixel alone, so only every other
            // pixel is tinted by the highlight colour.
            const COLORREF text = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
            const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
            BitBlt(dc, dest.left, dest.top, w, h, mem, 0, 0, SRCAND);
            SetTextColor(dc, text);
            SetBkColor(dc, back);
            // The mask must be out of the context before it can be deleted.
            SelectObject(mem, old);
            DeleteObject(mask);
        }
    }
    DeleteDC(mem);
}

// Copies at original size, without alpha, the part of the image that lies in rect. dest gives the
// position and limits the area but does not scale. With erase, the rest of rect is cleared, or all
// of it when there is no bitmap.
void CDeviceImage::DrawClipped(const RECT& rect, bool erase, const RECT* dest) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc) return;
    if (!bitmap_) {
        if (erase) EraseRectangle(rect);
        return;
    }
    const RECT d = dest ? *dest : bounds_;
    RECT part{std::max(rect.left, d.left), std::max(rect.top, d.top), std::min(rect.right, d.right),
              std::min(rect.bottom, d.bottom)};
    if (part.left < part.right && part.top < part.bottom) {
        HDC mem = CreateCompatibleDC(dc);
        if (mem) {
            if (HPALETTE palette = GetAppPalette()) SelectPalette(mem, palette, TRUE);
            HGDIOBJ old = SelectObject(mem, bitmap_);
            BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, mem, part.left - d.left,
                   part.top - d.top, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
    }
    if (erase) {
        // Above, below, left and right of the image, without overlap. For rect (0, 0, 100, 100)
        // and an image at (20, 30, 60, 70) they are (0, 0, 100, 30), (0, 70, 100, 100), (0, 30,
        // 20, 70) and (60, 30, 100, 70). Bands that come out empty or inverted are skipped.
        const RECT bands[4] = {{rect.left, rect.top, rect.right, std::min(rect.bottom, d.top)},
                               {rect.left, std::max(rect.top, d.bottom), rect.right, rect.bottom},
                               {rect.left, std::max(rect.top, d.top), std::min(rect.right, d.left), std::min(rect.bottom, d.bottom)},
                               {std::max(rect.left, d.right), std::max(rect.top, d.top), rect.right, std::min(rect.bottom, d.bottom)}};
        for (const RECT& b : bands)
            if (b.left < b.right && b.top < b.bottom) EraseRectangle(b);
    }
}

// Repeats the image on a grid anchored at origin's corner, so areas painted separately with the
// same origin join without a seam. DrawClipped cuts the edge tiles to rect.
void CDeviceImage::DrawTiled(const RECT& rect, const RECT& origin) {
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0 || !bitmap_) {
        EraseRectangle(rect);
        return;
    }
    // Rounds towards minus infinity, where C++ division rounds towards zero. With rect 5 pixels
    // left of the origin and w = 8 it gives -1, so the first tile starts at -8; plain division
    // would give 0 and leave those 5 pixels bare.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const int firstX = origin.left + floorDiv(rect.left - origin.left, w) * w;
    const int firstY = origin.top + floorDiv(rect.top - origin.top, h) * h;
    for (int y = firstY; y < rect.bottom; y += h)
        for (int x = firstX; x < rect.right; x += w) {
            const RECT tile{x, y, x + w, y + h};
            DrawClipped(rect, false, &tile);
        }
}

bool CDeviceImage::HitTest(int32_t x, int32_t y, const RECT& rect) const {
    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom || !bitmap_) return false;
    // blend the image onto one cleared pixel placed at the point
    static HBITMAP pixel = nullptr;
    static uint32_t* bits = nullptr;
    if (!pixel) {
        void* p = nullptr;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = 40;
        bi.bmiHeader.biWidth = 1;
        bi.bmiHeader.biHeight = -1;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        HDC own = CreateCompatibleDC(nullptr);
        pixel = CreateDIBSection(own, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        DeleteDC(own);
        bits = static_cast<uint32_t*>(p);
        // Without the test pixel the answer falls back to the rectangle test already passed, and
        // the next call tries to create it again.
        if (!pixel || !bits) {
            pixel = nullptr;
            return true;
        }
    }
    *bits = 0;
    HDC target = CreateCompatibleDC(nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ oldTarget = SelectObject(target, pixel);
    HGDIOBJ oldMem = SelectObject(mem, bitmap_);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, BYTE(hasAlpha_ ? AC_SRC_ALPHA : 0)};
    // The image is scaled to rect and shifted so that the tested point falls on the single pixel:
    // for rect.left = 100 and x = 130 it starts at -30. Whatever is nonzero afterwards was painted
    // there, so clear parts do not count as hits.
    AlphaBlend(target, rect.left - x, rect.top - y, rect.right - rect.left, rect.bottom - rect.top, mem, 0, 0,
               bounds_.right - bounds_.left, bounds_.bottom - bounds_.top, blend);
    SelectObject(target, oldTarget);
    SelectObject(mem, oldMem);
    DeleteDC(target);
    DeleteDC(mem);
    return *bits != 0;
}

// Returns 1 when the blend succeeded, and 0 when it failed or there was no context or bitmap. It
// scales when source and dest differ in size, and source is in the bitmap's own pixels, not offset
// by any image bounds.
int32_t AlphaBlendBitmap(HBITMAP bitmap, const RECT& source, const RECT& dest, uint8_t constantAlpha, bool perPixel) {
    HDC dc = GetCurrentDrawingContext();
    if (!dc || !bitmap) return 0;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return 0;
    if (HPALETTE palette = GetAppPalette()) SelectPalette(mem, palette, TRUE);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, BYTE(perPixel ? AC_SRC_ALPHA : 0)};
    const BOOL ok = AlphaBlend(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, mem, source.left,
                               source.top, source.right - source.left, source.bottom - source.top, blend);
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok ? 1 : 0;
}

void FixAlpha(HBITMAP bitmap) {
    BITMAP info{};
    // bmBits is set only for DIB sections; other bitmaps offer no direct access to their pixels
    // and are left unchanged.
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmBitsPixel != 32 || !info.bmBits) return;
    auto* p = static_cast<uint8_t*>(info.bmBits);
    const size_t n = size_t(info.bmWidthBytes) * size_t(info.bmHeight);
    for (size_t i = 0; i + 3 < n; i += 4)
        if (p[i + 3] == 0 && (p[i] | p[i + 1] | p[i + 2])) p[i + 3] = 255;
}
