// Bitmaps (device bitmaps, monochrome bitmaps and DIB sections), device-independent pixel data,
// block transfers with raster operations, alpha blending, icons and PNG output. The rows of
// device-independent data are decoded and encoded in gdi_dib.cpp.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi_dib.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_pdf.h"
#include "platform/gdi/gdi_section_over.h"
#include "platform/os/pixel_pool.h"

namespace qn::gdi {

using namespace dib;

namespace {

// From this size on a bitmap's pixels come from the window pixel pool (its smallest class is
// 64 KiB: smaller bitmaps would waste most of a block).
constexpr size_t kPooledBitmapBytes = size_t{32} << 10;

// A source of pixels for the block transfers.
struct Source {
    // Rows run from the top down, stride pixels apart. The pointer is borrowed: whatever holds the
    // pixels has to outlive the transfer.
    const uint32_t* px = nullptr;
    int width = 0, height = 0, stride = 0;
    bool mono = false;
    bool monoBlackWhite = false;  // icon masks: bits as plain black and white
    uint32_t bkPx = 0xFFFFFF;     // the source context's background (colour to monochrome)
    bool argb = false;
    // The range is half-open, and the defaults leave the image's height as the sole bound on the
    // rows.
    int validTop = 0, validBottom = INT32_MAX;  // rows that hold pixels (banded DIB transfers)
};

// The context and the pixels are separate on purpose. The context supplies the text and background
// colours, while t can be swapped for a temporary white bitmap, as Transfer and DrawIconEx do for
// a page.
struct Dest {
    Dc* dc = nullptr;
    Target t;
};

// Stretches (or copies) a source rectangle onto a destination rectangle, both in surface
// coordinates with signed sizes (negative mirrors), through a raster operation.
void Transfer(Dest& d, long dx, long dy, long dw, long dh, const Source* src, long sx, long sy, long sw, long sh,
              DWORD rop, const Paint& pat) {
    if (d.t.pdf && dw != 0 && dh != 0) {
        // A page has no pixels to combine with: the transfer is made on a white bitmap of the
        // area and the result placed on the page.
        const long ax = dw < 0 ? dx + dw + 1 : dx, ay = dh < 0 ? dy + dh + 1 : dy;
        // A negative size covers pixels to the left of and above the start. With dx = 10 and dw =
        // -4 the covered columns are 7 to 10, so ax is 7 and aw is 4.
        const long aw = std::labs(dw), ah = std::labs(dh);
        // Without a source the area is just a pattern fill, which goes to the page as a rectangle
        // and needs no bitmap.
        if (!src) {
            PdfPatBlt(*d.t.pdf, RECT{LONG(ax), LONG(ay), LONG(ax + aw), LONG(ay + ah)}, pat, rop);
            return;
        }
        // Bounds the temporary bitmap to 2^24 pixels, 64 MiB at four bytes each; a larger area is
        // left undrawn. The two side tests come first, so the product stays at or below 2^26 and
        // cannot overflow.
        if (aw > 8192 || ah > 8192 || aw * ah > (1L << 24)) return;
        std::vector<uint32_t> white(size_t(aw) * size_t(ah), 0xFFFFFF);
        // The page is not carried over into this target, which is what makes the nested call below
        // take the pixel path instead of coming back here.
        Dest area;
        area.dc = d.dc;
        area.t.px = white.data();
        area.t.width = int(aw);
        area.t.height = int(ah);
        area.t.stride = int(aw);
        area.t.bounds = RECT{0, 0, LONG(aw), LONG(ah)};
        area.t.clip = {area.t.bounds};
        // Moves the area's top-left corner to pixel (0, 0) but keeps the signed sizes, so that the
        // nested call still mirrors. With dx = 10 and dw = -4 the start becomes column 3 and the
        // run goes back to column 0.
        Transfer(area, dx - ax, dy - ay, dw, dh, src, sx, sy, sw, sh, rop, pat);
        PdfPlacePixels(*d.t.pdf, RECT{LONG(ax), LONG(ay), LONG(ax + aw), LONG(ay + ah)}, white.data(), int(aw), int(ah));
        return;
    }
    if (!d.t.Valid() || dw == 0 || dh == 0) return;
    // The flags are toggled, not set: a negative size on both the destination and the source
    // cancels out and gives an unmirrored picture.
    bool mirrorX = false, mirrorY = false;
    // A negative size runs from the given pixel backwards, that pixel included.
    if (dw < 0) { dx += dw + 1; dw = -dw; mirrorX = !mirrorX; }
    if (dh < 0) { dy += dh + 1; dh = -dh; mirrorY = !mirrorY; }
    if (src) {
        if (sw == 0 || sh == 0) return;
        if (sw < 0) { sx += sw + 1; sw = -sw; mirrorX = !mirrorX; }
        if (sh < 0) { sy += sh + 1; sh = -sh; mirrorY = !mirrorY; }
    }
    // Only the loops are limited to this area. dx, dy, dw and dh keep their full values, because
    // the mapping from destination to source pixels is worked out from them; cutting them would
    // shift or rescale the picture.
    RECT area{static_cast<LONG>(std::max<long>(dx, d.t.bounds.left)), static_cast<LONG>(std::max<long>(dy, d.t.bounds.top)),
              static_cast<LONG>(std::min<long>(dx + dw, d.t.bounds.right)), static_cast<LONG>(std::min<long>(dy + dh, d.t.bounds.bottom))};
    if (RectEmpty(area)) return;
    // The source part that holds pixels. A transfer within one surface reads a copy of it, so
    // that it sees unchanged pixels; another surface is read in place.
    std::vector<uint32_t> snap;
    const uint32_t* spx = nullptr;  // pixel (snapX, snapY) of the source part
    size_t sstride = 0;
    long snapX = 0, snapY = 0, snapW = 0, snapH = 0;
    if (src) {
        // The requested source rectangle may reach past the image or past its valid rows.
        // Destination pixels that map to the part cut off here are skipped further down and keep
        // their old value; they are not filled with black.
        snapX = std::max<long>(sx, 0);
        snapY = std::max<long>({sy, 0L, long(src->validTop)});
        snapW = std::min<long>(sx + sw, src->width) - snapX;
        snapH = std::min<long>({sy + sh, long(src->height), long(src->validBottom)}) - snapY;
        if (snapW <= 0 || snapH <= 0) return;
        const uint32_t* first = src->px + size_t(snapY) * src->stride + snapX;
        const uint32_t* srcEnd = src->px + size_t(src->height) * src->stride;
        const uint32_t* destEnd = d.t.px + size_t(d.t.height) * d.t.stride;
        // Two address ranges overlap when each begins before the other ends. The test covers whole
        // surfaces, not the two rectangles, so a copy is made even when the rectangles lie apart
        // in one surface. The copy is packed, which is why its stride is snapW and not the
        // source's.
        if (src->px < destEnd && d.t.px < srcEnd) {
            snap.resize(size_t(snapW) * size_t(snapH));
            for (long y = 0; y < snapH; ++y)
                std::memcpy(&snap[size_t(y) * snapW], first + size_t(y) * src->stride, size_t(snapW) * 4);
            spx = snap.data();
            sstride = size_t(snapW);
        } else {
            spx = first;
            sstride = size_t(src->stride);
        }
    }
    // These are the destination context's colours. They colour a monochrome source on a colour
    // target; the opposite direction uses the source context's background, kept in src->bkPx.
    uint32_t textPx = ToPixel(d.dc->st.textColor), bkPx = ToPixel(d.dc->st.bkColor);
    // A plain colour copy (pictures put on screen) takes the source pixel as it is: the same
    // pixels as the general path, without its pattern and raster operation per pixel.
    const bool plainCopy = src && ((rop >> 16) & 0xFF) == 0xCC && !src->mono && !src->monoBlackWhite && !d.t.mono;
    // Pixels stored in a target with alpha have to be opaque, or the copied picture would count as
    // clear; other targets keep a zero top byte.
    const uint32_t alpha = d.t.argb ? 0xFF000000u : 0u;
    std::vector<long> columns;  // plain copy: the source column of each destination column, -1 none
    for (const RECT& cr : d.t.clip) {
        RECT r = RectIntersect(cr, area);
        // Unscaled and unmirrored with every column inside the source: rows copy as runs.
        bool runs = false;
        if (plainCopy && r.right > r.left) {
            // The table is rebuilt for each clip rectangle and counted from its left edge, so
            // entry 0 belongs to column r.left.
            columns.resize(size_t(r.right - r.left));
            for (long x = r.left; x < r.right; ++x) {
                // Samples at pixel centres, in whole numbers. Stretching sw = 2 to dw = 4 gives
                // offsets 0, 0, 1, 1; shrinking sw = 4 to dw = 2 gives 1 and 3. The general path
                // below uses the same formula, so both paths pick the same pixels.
                long off = ((x - dx) * sw * 2 + sw) / (2 * dw);
                // Mirroring counts the offset from the far end: with sw = 4, offset 1 reads column
                // 2.
                long sxx = sx + (mirrorX ? sw - 1 - off : off);
                columns[size_t(x - r.left)] = (sxx < snapX || sxx >= snapX + snapW) ? -1 : sxx - snapX;
            }
            // Checking both ends is enough: at equal widths and without mirroring the columns rise
            // by one at a time, so if the first and last are inside the source part, those between
            // are too.
            runs = sw == dw && !mirrorX && columns.front() >= 0 && columns.back() >= 0;
        }
        for (long y = r.top; y < r.bottom; ++y) {
            long syy = 0;
            if (src) {
                // The same centre sampling for rows. A destination row whose source row has no
                // pixels is skipped whole, which is how SetDIBitsToDevice draws just the scan
                // lines it was given.
                long off = ((y - dy) * sh * 2 + sh) / (2 * dh);
                syy = sy + (mirrorY ? sh - 1 - off : off);
                if (syy < snapY || syy >= snapY + snapH) continue;
            }
            uint32_t* row = d.t.px + size_t(y) * d.t.stride;
            if (plainCopy) {
                const uint32_t* in = spx + size_t(syy - snapY) * sstride;
                uint32_t* out = row + r.left;
                if (runs) {
                    in += columns.front();
                    for (size_t i = 0, n = columns.size(); i < n; ++i) out[i] = (in[i] & 0xFFFFFF) | alpha;
                    continue;
                }
                for (size_t i = 0, n = columns.size(); i < n; ++i) {
                    // A column outside the source part leaves its destination pixel as it was.
                    const long c = columns[i];
                    if (c >= 0) out[i] = (in[c] & 0xFFFFFF) | alpha;
                }
                continue;
            }
            for (long x = r.left; x < r.right; ++x) {
                uint32_t s = 0;
                if (src) {
                    long off = ((x - dx) * sw * 2 + sw) / (2 * dw);
                    long sxx = sx + (mirrorX ? sw - 1 - off : off);
                    if (sxx < snapX || sxx >= snapX + snapW) continue;
                    s = spx[size_t(syy - snapY) * sstride + size_t(sxx - snapX)] & 0xFFFFFF;
                    // This test comes before the other two so that an icon mask is not recoloured:
                    // with the context's text and background colours in it, the AND and XOR steps
                    // of DrawIconEx would tint the picture.
                    if (src->monoBlackWhite) {
                        s = s ? 0xFFFFFF : 0;
                    } else if (src->mono && !d.t.mono) {
                        s = s ? bkPx : textPx;  // white bits take the background colour
                    } else if (!src->mono && d.t.mono) {
                        // Colour to monochrome is an exact comparison, not a brightness threshold:
                        // pixels equal to the source context's background turn white and all
                        // others black.
                        s = s == (src->bkPx & 0xFFFFFF) ? 0xFFFFFF : 0;
                    }
                }
                uint32_t p = 0;
                // A paint that yields no pixel counts as black, and the raster operation still
                // runs. Callers with a source-only operation can therefore pass an empty paint.
                if (!pat.At(static_cast<int>(x), static_cast<int>(y), &p)) p = 0;
                if (d.t.mono) p = MonoOf(p);
                WritePixel(d.t, row + x, ApplyRop3(rop, p, s, row[x] & 0xFFFFFF));
            }
        }
    }
}

// The operation's byte is a truth table indexed by pattern (4), source (2) and destination (1).
// Entries two places apart differ in the source bit alone, so the source matters if any such pair
// differs. For PATCOPY, 0xF0, both sides give 0x30: no source. For SRCCOPY, 0xCC, they give 0x33
// and 0: source needed.
bool UsesSource(DWORD rop) {
    unsigned c = (rop >> 16) & 0xFF;
    return ((c >> 2) & 0x33) != (c & 0x33);
}

// Views a context's surface as a source without copying it. The background colour is taken from
// this context because Transfer needs it to decide which colour pixels become white on a
// monochrome target.
Source SourceOf(Dc& dc, Target& t) {
    Source s;
    s.px = t.px;
    s.width = t.width;
    s.height = t.height;
    s.stride = t.stride;
    s.mono = t.mono;
    s.bkPx = ToPixel(dc.st.bkColor);
    s.argb = t.argb;
    return s;
}

// Refreshes the pixels from the bitmap's own bits first, so that changes made through a DIB
// section's pointer are seen. The result holds a plain pointer, so the bitmap must stay alive
// while it is used; the background stays at the default white.
Source SourceOfBitmap(Bitmap& b) {
    PrepareBitmapRead(b);
    Source s;
    s.px = b.pixels.get();
    s.width = b.width;
    s.height = b.height;
    s.stride = b.width;
    s.mono = b.mono;
    return s;
}

// Resolves a context handle into something Transfer can draw on. Check ok before calling S or
// Extent: both use the context without testing it, and it is null for an unknown handle.
struct DcTarget {
    Dest d;
    bool ok = false;
    explicit DcTarget(HDC hdc) {
        d.dc = LookupDc(hdc);
        if (!d.dc) return;
        d.t = MakeTarget(*d.dc);
        // A page counts as usable although it has no pixels. Functions that write pixels
        // themselves therefore have to turn pages away first, as AlphaBlend and TransparentBlt do.
        ok = d.t.Valid() || d.t.pdf;
    }
    // Goes from logical units to surface coordinates: the map mode first, then the target's origin
    // within its surface.
    POINT S(int x, int y) const {
        POINT p = ToDevice(*d.dc, x, y);
        return POINT{p.x + d.t.ox, p.y + d.t.oy};
    }
    // A size in logical units as device units (the map mode may scale).
    POINT Extent(int x, int y, int w, int h) const {
        // Mapping two corners and subtracting removes the origin, which a size must not contain.
        // The result is negative when the mapping flips an axis, and Transfer then mirrors.
        POINT a = ToDevice(*d.dc, x, y), b = ToDevice(*d.dc, x + w, y + h);
        return POINT{b.x - a.x, b.y - a.y};
    }
};

}  // namespace

// Pixel memory has three origins and each must go back its own way: borrowed memory is left alone,
// a pool block is returned with the size the pool granted, and the rest came from new[].
void PixelMemoryFree::operator()(uint32_t* pixels) const {
    if (borrowed) return;
    if (pooled != 0) qnos::GivePixelBlock(pixels, pooled);
    else delete[] pixels;
}

// The body runs before the members are destroyed, so the Cairo surface is gone before the pixel
// memory it points into is released.
Bitmap::~Bitmap() {
    if (surface) cairo_surface_destroy(surface);
}

// Made on first use and kept. It lies directly over the pixels, so Cairo and the code here draw
// into the same memory. The bitmap owns it and destroys it; callers must not.
cairo_surface_t* Bitmap::Surface() {
    if (!surface && pixels)
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.get()), CAIRO_FORMAT_RGB24,
                                                      width, height, width * 4);
    return surface;
}

// A DIB section in another layout exposes its own bits, while a 32-bit top-down one exposes the
// working pixels themselves. Bitmaps that are not DIB sections have no pointer to give.
void* Bitmap::BitsPointer() const {
    if (!dib) return nullptr;
    if (dibBits) return dibBits.get();
    return pixels.get();
}

// With filled set the caller promises to write every pixel, and the memory may hold leftovers
// until then; otherwise the bitmap starts black. Returns null for a size SizeOk refuses or when
// memory runs out.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, bool mono, bool filled) {
    if (!SizeOk(width, height)) return nullptr;
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->mono = mono;
    b->bpp = mono ? 1 : 32;
    const size_t count = size_t(width) * height;
    // Bitmaps of some size (off-screen paints, window-sized pictures) take reused pool memory:
    // fresh heap pages would cost their first touch at every paint.
    if (count * sizeof(uint32_t) >= kPooledBitmapBytes) {
        // The granted size, not the requested one, goes into the deleter, since that is what the
        // block is returned with.
        size_t granted = 0;
        if (void* block = qnos::TakePixelBlock(count * sizeof(uint32_t), &granted)) {
            if (!filled) std::memset(block, 0, count * sizeof(uint32_t));
            b->pixels = std::unique_ptr<uint32_t[], PixelMemoryFree>(static_cast<uint32_t*>(block),
                                                                     PixelMemoryFree{granted});
        }
    }
    // Reached by small bitmaps and also when the pool had no block to give, so an empty pool just
    // means heap memory. The trailing () is what zeroes the array in the second form.
    if (!b->pixels)
        b->pixels.reset(filled ? new (std::nothrow) uint32_t[count] : new (std::nothrow) uint32_t[count]());
    if (!b->pixels) return nullptr;
    // Cairo takes every size SizeOk lets through, at a stride of four bytes a pixel: its surface
    // over the pixels waits for Surface().
    return b;
}

// Decodes a DIB section's own bits into the working pixels. The program can write to those bits at
// any time through its pointer, so this has to run before each read. It overwrites all pixels:
// drawing not yet passed to CommitBitmapWrite would be lost. Bitmaps without separate bits need
// nothing.
void PrepareBitmapRead(Bitmap& b) {
    if (!b.dib || !b.dibBits) return;
    DibLayout L;
    L.width = b.width;
    L.height = b.height;
    L.bpp = b.dibBpp;
    L.stride = b.dibStride;
    L.topDown = b.dibHeader.biHeight < 0;
    L.masks[0] = 0xFF0000;
    L.masks[1] = 0xFF00;
    L.masks[2] = 0xFF;
    // Five bits for each colour. Fixed masks are enough here because CreateDIBSection refuses
    // 16-bit formats that bring their own.
    if (b.dibBpp == 16) {
        L.masks[0] = 0x7C00;
        L.masks[1] = 0x03E0;
        L.masks[2] = 0x1F;
    }
    // Drawing that Cairo still holds back has to reach the pixels before they are overwritten, or
    // it could land on top of the decoded rows later.
    if (b.surface) cairo_surface_flush(b.surface);
    for (int row = 0; row < b.height; ++row) {
        // Working pixels run from the top down. In a bottom-up DIB of height 3, stored row 0 is
        // the picture's row 2.
        int y = L.topDown ? row : b.height - 1 - row;
        DecodeRow(L, b.dibPalette, b.dibBits.get() + size_t(row) * b.dibStride, b.pixels.get() + size_t(y) * b.width);
    }
    b.MarkDirty();
}

// The way back from PrepareBitmapRead: after drawing, the working pixels are encoded into the DIB
// section's own bits, where the program reads them. All rows are written, so pixels that were
// stale before the drawing would overwrite good bits.
void CommitBitmapWrite(Bitmap& b) {
    if (b.mono) {
        // Drawing through Cairo (text) may leave shades: a monochrome bitmap keeps black and white.
        for (size_t i = 0, n = size_t(b.width) * b.height; i < n; ++i) b.pixels[i] = MonoOf(b.pixels[i]);
        // A 1-bit DIB section does not end here: CreateDIBSection makes it without the mono flag,
        // so it goes on to the encoding below with its two-colour palette.
        return;
    }
    if (!b.dib || !b.dibBits) return;
    // One cache serves the whole bitmap; that is valid because the palette does not change between
    // rows.
    std::unordered_map<uint32_t, unsigned> cache;
    bool topDown = b.dibHeader.biHeight < 0;
    for (int row = 0; row < b.height; ++row) {
        int y = topDown ? row : b.height - 1 - row;
        EncodeRow(b.dibBpp, b.dibPalette, b.pixels.get() + size_t(y) * b.width, b.width,
                  b.dibBits.get() + size_t(row) * b.dibStride, cache);
    }
}

}  // namespace qn::gdi

using namespace qn::gdi;

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return nullptr;
    // A memory context holding a monochrome bitmap makes monochrome bitmaps, as it always did.
    bool mono = dc->memory && dc->st.bitmap && dc->st.bitmap->mono;
    // Zero or negative sides become 1, so a request for 0 by 0 gives a bitmap of one pixel, not a
    // failure. Sides that are too large still give null.
    auto b = NewBitmap(std::max(width, 1), std::max(height, 1), mono);
    return b ? static_cast<HBITMAP>(Register(b)) : nullptr;
}

// Takes one plane of 1 or 32 bits per pixel and refuses everything else. The given bits are read
// from the top row down.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
    // Given bits fill every pixel below: no zeroing first.
    auto b = NewBitmap(width, height, bitsPerPixel == 1, bits != nullptr);
    if (!b) return nullptr;
    if (bits) {
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        if (bitsPerPixel == 1) {
            // Monochrome rows are padded to 16 bits: a width of 16 takes 2 bytes, a width of 17
            // takes 4.
            size_t rowBytes = ((size_t(width) + 15) / 16) * 2;
            // The leftmost pixel is the highest bit of its byte: pixel 10 is in byte 1 and is
            // found by shifting right by 5. Set bits become white.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    b->pixels[size_t(y) * width + x] =
                        ((src[size_t(y) * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0;
        } else {
            std::memcpy(b->pixels.get(), src, size_t(width) * height * 4);
        }
        b->MarkDirty();
    }
    return static_cast<HBITMAP>(Register(b));
}

// Makes a bitmap whose bits the program can reach directly. A 32-bit top-down section shares its
// working pixels with the program; other layouts get separate bits, kept in step by
// PrepareBitmapRead and CommitBitmapWrite.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
    if (bits) *bits = nullptr;
    DibLayout L;
    if (!info || !ReadLayout(&info->bmiHeader, info, &L) || (L.bpp == 16 && info->bmiHeader.biCompression != BI_RGB))
        return nullptr;
    // Formats with colour masks are refused at 16 and 32 bits, because the conversions of a
    // bitmap's own bits assume the standard masks and none are stored with the bitmap.
    if (L.bpp == 32 && info->bmiHeader.biCompression != BI_RGB) return nullptr;
    auto b = NewBitmap(L.width, L.height, false);
    if (!b) return nullptr;
    b->dib = true;
    b->dibBpp = L.bpp;
    b->dibHeader = info->bmiHeader;
    // Just the plain header is kept, so its size field has to say so even when the caller passed a
    // longer one.
    b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    b->dibStride = L.stride;
    b->dibHeader.biSizeImage = static_cast<DWORD>(L.stride * L.height);
    if (L.bpp <= 8) b->dibPalette = LayoutPalette(L, usage);
    if (!(L.bpp == 32 && L.topDown)) {
        // Other layouts keep their own bits; pixels are converted when drawn from or into.
        b->dibBits.reset(new (std::nothrow) uint8_t[L.stride * L.height]());
        if (!b->dibBits) return nullptr;
        PrepareBitmapRead(*b);  // new bits are zero: palette entry 0 everywhere
    }
    // NewBitmap set 32 here. This is the depth of the section as the program sees it; the working
    // pixels stay at 32 bits whatever it says.
    b->bpp = L.bpp;
    // The memory belongs to the bitmap: the pointer is good for as long as the bitmap lives, and
    // the caller must not free it.
    if (bits) *bits = b->BitsPointer();
    return static_cast<HBITMAP>(Register(b));
}

// Wraps the caller's memory without copying it. That works just for 32-bit top-down rows, the
// layout of the working pixels. The caller keeps ownership, and the memory must stay in place for
// as long as the bitmap exists.
HBITMAP GdiCreateDIBSectionOver(const BITMAPINFO* info, void* bits) {
    DibLayout L;
    // The size is checked here because this path does not go through NewBitmap, which checks it
    // for the other bitmaps.
    if (!info || !bits || !ReadLayout(&info->bmiHeader, info, &L) || L.bpp != 32 || !L.topDown ||
        info->bmiHeader.biCompression != BI_RGB || !SizeOk(L.width, L.height))
        return nullptr;
    auto b = std::make_shared<Bitmap>();
    b->width = L.width;
    b->height = L.height;
    b->bpp = 32;
    b->dib = true;
    b->dibBpp = 32;
    b->dibHeader = info->bmiHeader;
    b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    b->dibStride = L.stride;
    b->dibHeader.biSizeImage = static_cast<DWORD>(L.stride * L.height);
    // The borrowed mark makes the deleter leave the memory alone when the bitmap goes.
    b->pixels = std::unique_ptr<uint32_t[], PixelMemoryFree>(static_cast<uint32_t*>(bits), PixelMemoryFree{0, true});
    return static_cast<HBITMAP>(Register(b));
}

// The bytes the pixel rows take, padding included and without header or colour table; 0 if the
// header cannot be read.
size_t GdiDibImageSize(const BITMAPINFOHEADER* header) {
    DibLayout L;
    if (!ReadLayout(header, header, &L)) return 0;
    return L.stride * L.height;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    auto b = LookupAs<Bitmap>(bitmap, Kind::Bitmap);
    DibLayout L;
    std::vector<uint32_t> px;
    if (!b || !Decode(info, bits, usage, &L, &px, start, lines)) return 0;
    // The given scan lines may cover just part of the bitmap, but CommitBitmapWrite at the end
    // encodes all of it. Without this step the untouched rows would be written back from old
    // pixels.
    PrepareBitmapRead(*b);
    if (b->surface) cairo_surface_flush(b->surface);
    // The count is cut to the height before it is added, so that a huge count does not wrap
    // around. With height 10, start 2 and lines UINT(-1), the sum is 12 and the end becomes 10.
    UINT end = std::min<UINT>(UINT(L.height), start + std::min<UINT>(lines, UINT(L.height)));
    int copied = 0;
    for (UINT scan = start; scan < end; ++scan) {
        int y = L.topDown ? int(scan) : L.height - 1 - int(scan);
        if (y >= b->height) continue;
        for (int x = 0; x < std::min(L.width, b->width); ++x) {
            uint32_t v = px[size_t(y) * L.width + x];
            b->pixels[size_t(y) * b->width + x] = b->mono ? MonoOf(v) : v;
        }
        ++copied;
    }
    b->MarkDirty();
    CommitBitmapWrite(*b);
    return copied;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header) return nullptr;
    // Negated in 64 bits, since the lowest 32-bit height has no positive counterpart in 32 bits.
    int64_t h = header->biHeight;
    if (h < 0) h = -h;
    if (!SizeOk(header->biWidth, h)) return nullptr;
    (void)hdc;
    auto b = NewBitmap(header->biWidth, static_cast<int>(h), false);
    if (!b) return nullptr;
    HBITMAP handle = static_cast<HBITMAP>(Register(b));
    // SetDIBits works on a handle, so the bitmap is registered before it is filled. The header
    // gives the size, while info describes the bits. Without CBM_INIT the bitmap stays black.
    if ((init & CBM_INIT) && bits && info) SetDIBits(hdc, handle, 0, UINT(h), bits, info, usage);
    return handle;
}

// Serves three requests: a zero bit count asks for a description of the bitmap, null bits ask for
// the header and colour table, and otherwise rows are converted into the caller's buffer. The
// header is rewritten in all three.
int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    auto b = LookupAs<Bitmap>(bitmap, Kind::Bitmap);
    if (!b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    PrepareBitmapRead(*b);
    BITMAPINFOHEADER& h = info->bmiHeader;
    bool tableWanted = h.biBitCount != 0;  // a bare query describes the bitmap without a table
    int nativeBpp = b->mono ? 1 : (b->dib ? b->dibBpp : 32);
    int bpp = h.biBitCount ? h.biBitCount : nativeBpp;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    std::vector<uint32_t> pal;
    // A DIB section read at its own depth gives its own palette, so that the indices keep their
    // meaning; at another depth the colours are matched to the default palette.
    if (bpp <= 8) {
        if (b->dib && b->dibBpp == bpp && !b->dibPalette.empty())
            pal = b->dibPalette;
        else
            pal = DefaultPalette(bpp);
    }
    // The sign has to be read before the height is overwritten below. It is the caller's choice of
    // row order and is put back on the new height.
    bool topDown = h.biHeight < 0;
    // Rows are padded to 32 bits. Five pixels at 24 bits are 120 bits, which makes four words, or
    // 16 bytes.
    size_t stride = ((size_t(b->width) * bpp + 31) / 32) * 4;
    h.biWidth = b->width;
    h.biHeight = topDown ? -b->height : b->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(stride * b->height);
    if (bpp <= 8 && tableWanted) {
        h.biClrUsed = 0;
        // The table follows the header at the size the header itself states, so longer headers
        // work too. The caller must leave room behind it for the whole palette, 256 entries at 8
        // bits.
        RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + h.biSize);
        for (size_t i = 0; i < pal.size(); ++i)
            table[i] = RGBQUAD{uint8_t(pal[i] & 0xFF), uint8_t((pal[i] >> 8) & 0xFF), uint8_t((pal[i] >> 16) & 0xFF), 0};
    }
    // Without a buffer the height stands for success, since no rows were copied.
    if (!bits) return b->height;
    if (start >= UINT(b->height)) return 0;
    UINT end = std::min<UINT>(UINT(b->height), start + lines);
    std::unordered_map<uint32_t, unsigned> cache;
    uint8_t* out = static_cast<uint8_t*>(bits);
    for (UINT scan = start; scan < end; ++scan) {
        // The first requested scan line goes to the start of the buffer, not to its place in the
        // whole image. For a bottom-up request scan 0 is the lowest row.
        int y = topDown ? int(scan) : b->height - 1 - int(scan);
        EncodeRow(bpp, pal, b->pixels.get() + size_t(y) * b->width, b->width, out + size_t(scan - start) * stride, cache);
    }
    return static_cast<int>(end - start);
}

// Returns the raw rows from the top down, monochrome ones padded to 16 bits as CreateBitmap takes
// them. A buffer that is too small gets as many bytes as fit, even if that ends within a row.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits) {
    auto b = LookupAs<Bitmap>(bitmap, Kind::Bitmap);
    if (!b || !bits || size <= 0) return 0;
    PrepareBitmapRead(*b);
    size_t rowBytes = b->mono ? ((size_t(b->width) + 15) / 16) * 2 : size_t(b->width) * 4;
    size_t total = std::min(rowBytes * b->height, size_t(size));
    // Starts at zero so that the monochrome loop needs to set bits for the white pixels alone, and
    // the padding is defined.
    std::vector<uint8_t> all(rowBytes * b->height, 0);
    for (int y = 0; y < b->height; ++y) {
        uint8_t* row = all.data() + size_t(y) * rowBytes;
        if (b->mono) {
            for (int x = 0; x < b->width; ++x)
                if (b->pixels[size_t(y) * b->width + x] & 0xFFFFFF) row[x >> 3] |= uint8_t(1 << (7 - (x & 7)));
        } else {
            std::memcpy(row, b->pixels.get() + size_t(y) * b->width, rowBytes);
        }
    }
    std::memcpy(bits, all.data(), total);
    return static_cast<LONG>(total);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    DcTarget d(dest);
    if (!d.ok) return FALSE;
    POINT p = d.S(x, y);
    POINT e = d.Extent(x, y, width, height);
    Paint pat = BrushPaint(*d.d.dc, d.d.t, d.d.dc->st.brush.get());
    // Pattern and destination-only operations are done before the source is looked up, so a null
    // source handle is valid for them.
    if (!UsesSource(rop)) {
        Transfer(d.d, p.x, p.y, e.x, e.y, nullptr, 0, 0, 0, 0, rop, pat);
        FinishTarget(d.d.t);
        return TRUE;
    }
    Dc* s = LookupDc(src);
    if (!s) return FALSE;
    Target st = MakeTarget(*s);
    if (!st.Valid()) return FALSE;
    Source source = SourceOf(*s, st);
    POINT sp = ToDevice(*s, xSrc, ySrc);
    // Each rectangle is mapped through its own context, so the two map modes may differ. A flipped
    // axis gives a negative size here, which Transfer turns into mirroring.
    POINT se = ToDevice(*s, xSrc + srcWidth, ySrc + srcHeight);
    Transfer(d.d, p.x, p.y, e.x, e.y, &source, sp.x + st.ox, sp.y + st.oy, se.x - sp.x, se.y - sp.y, rop, pat);
    FinishTarget(d.d.t);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    Dc* s = LookupDc(src);
    int sw = width, sh = height;
    if (s && s->st.mapMode != MM_TEXT) {
        // The source keeps the destination's size in its own logical units.
        POINT a = ToDevice(*s, xSrc, ySrc), b = ToDevice(*s, xSrc + width, ySrc + height);
        POINT back = ToLogical(*s, a.x + (b.x - a.x), a.y + (b.y - a.y));
        sw = back.x - xSrc;
        sh = back.y - ySrc;
    }
    // Equal logical sizes do not promise an unscaled copy: StretchBlt maps both rectangles
    // separately, and two contexts with different map modes can still give different pixel sizes.
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, sw, sh, rop);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    DcTarget d(hdc);
    if (!d.ok) return 0;
    DibLayout L;
    std::vector<uint32_t> px;
    Source source;
    // Each condition guards the direct read: other depths, bottom-up rows or other masks would
    // show a wrong picture, and a pointer that is not aligned cannot be read as 32-bit pixels. If
    // one fails, the rows are decoded into px.
    if (info && bits && ReadLayout(&info->bmiHeader, info, &L) && L.bpp == 32 && L.topDown &&
        reinterpret_cast<uintptr_t>(bits) % alignof(uint32_t) == 0 &&
        L.masks[0] == 0xFF0000 && L.masks[1] == 0xFF00 && L.masks[2] == 0xFF) {
        // Top-down 32-bit rows are the transfer's own pixel layout: read in place, not copied.
        source.px = static_cast<const uint32_t*>(bits);
    } else {
        // Asks for all scan lines and hands over the context's palette. px is declared outside
        // this block because the source points into it until the transfer is done.
        if (!Decode(info, bits, usage, &L, &px, 0, UINT(-1), d.d.dc->st.palette.get())) return 0;
        source.px = px.data();
    }
    source.width = L.width;
    source.height = L.height;
    source.stride = L.width;
    // Source coordinates of a bottom-up image count from its bottom-left corner.
    long sy = L.topDown ? ySrc : long(L.height) - ySrc - srcHeight;
    POINT p = d.S(xDest, yDest);
    POINT e = d.Extent(xDest, yDest, destWidth, destHeight);
    Paint pat = BrushPaint(*d.d.dc, d.d.t, d.d.dc->st.brush.get());
    Transfer(d.d, p.x, p.y, e.x, e.y, &source, xSrc, sy, srcWidth, srcHeight, rop, pat);
    FinishTarget(d.d.t);
    // The result is the height of the image, however much of it was drawn.
    return L.height;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    DcTarget d(hdc);
    if (!d.ok) return 0;
    DibLayout L;
    std::vector<uint32_t> px;
    if (!Decode(info, bits, usage, &L, &px, startScan, lines, d.d.dc->st.palette.get())) return 0;
    if (width > DWORD(kMaxSide) || height > DWORD(kMaxSide)) return 0;
    Source source;
    source.px = px.data();
    source.width = L.width;
    source.height = L.height;
    source.stride = L.width;
    // For a bottom-up image ySrc counts from the bottom. At image height 10, with ySrc 0 and
    // height 4, the part drawn starts at row 6 from the top.
    long sy = L.topDown ? ySrc : long(L.height) - ySrc - long(height);
    // Only the scan lines given are drawn.
    long first = std::min<long>(startScan, L.height);
    long last = std::min<long>(long(startScan) + std::min<long>(lines, L.height), L.height);
    // Scan lines of a bottom-up image are turned into rows from the top. Height 10, start 2 and 3
    // lines give first 2 and last 5, so rows 5 to 7 hold pixels. Transfer skips the others, which
    // keeps a picture sent in bands from wiping out the bands before.
    source.validTop = static_cast<int>(L.topDown ? first : L.height - last);
    source.validBottom = static_cast<int>(L.topDown ? last : L.height - first);
    // Only the position goes through the map mode. Width and height are used as pixels on both
    // sides, so the image is not scaled.
    POINT p = d.S(xDest, yDest);
    Paint none;
    none.none = true;
    Transfer(d.d, p.x, p.y, long(width), long(height), &source, xSrc, sy, long(width), long(height), SRCCOPY, none);
    FinishTarget(d.d.t);
    return static_cast<int>(std::min<UINT>(lines, UINT(L.height)));
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    if (blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
    // A page has nothing to blend with: the picture is placed as it is.
    if (GdiIsPrinterDC(dest)) return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, SRCCOPY);
    DcTarget d(dest);
    Dc* s = LookupDc(src);
    if (!d.ok || !s) return FALSE;
    Target st = MakeTarget(*s);
    // An empty rectangle is a success with nothing drawn. Returning here also keeps the divisions
    // by width and height below from dividing by zero.
    if (!st.Valid() || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return st.Valid();
    POINT p = d.S(x, y);
    POINT sp = ToDevice(*s, xSrc, ySrc);
    long sx = sp.x + st.ox, sy = sp.y + st.oy;
    // Unlike Transfer, which cuts the source to size, this refuses a source rectangle that reaches
    // outside the surface. The loops below rely on that and read without testing their
    // coordinates.
    if (sx < 0 || sy < 0 || sx + srcWidth > st.width || sy + srcHeight > st.height) return FALSE;
    bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    unsigned sca = blend.SourceConstantAlpha;
    RECT area = RectIntersect(d.d.t.bounds, RECT{p.x, p.y, p.x + width, p.y + height});
    // At full strength an opaque source pixel comes out as it is and a clear black one leaves the
    // destination as it is (the sums below give exactly that): only the others are mixed.
    const bool fullStrength = sca == 255;
    // The source column of each destination column, worked out once for all rows.
    std::vector<long> column(size_t(std::max<long>(0, area.right - area.left)));
    // Centre sampling again: srcWidth = 2 and width = 4 give source columns 0, 0, 1, 1. The offset
    // stays below srcWidth, so the reads stay within the rectangle checked above.
    for (long xx = area.left; xx < area.right; ++xx)
        column[size_t(xx - area.left)] = sx + ((xx - p.x) * srcWidth * 2 + srcWidth) / (2 * width);
    for (const RECT& cr : d.d.t.clip) {
        RECT r = RectIntersect(cr, area);
        for (long yy = r.top; yy < r.bottom; ++yy) {
            long srow = sy + ((yy - p.y) * srcHeight * 2 + srcHeight) / (2 * height);
            const uint32_t* srcRow = st.px + size_t(srow) * st.stride;
            uint32_t* row = d.d.t.px + size_t(yy) * d.d.t.stride;
            for (long xx = r.left; xx < r.right; ++xx) {
                // The table counts from the left edge of the whole area, not of the current clip
                // rectangle, because all clip rectangles share it.
                uint32_t sv = srcRow[column[size_t(xx - area.left)]];
                uint32_t dv = row[xx];
                unsigned sa = perPixel ? (sv >> 24) : 255;
                // The second test is for a pixel of zero in all four bytes, not for zero alpha: a
                // premultiplied pixel with alpha 0 but some colour still adds light and has to go
                // through the sums.
                if (fullStrength && (sa == 255 || sv == 0)) {
                    WritePixel(d.d.t, row + xx, (sa == 255 ? sv : dv) & 0xFFFFFFu);
                    continue;
                }
                if (fullStrength && perPixel) {
                    // The sums below at full strength: 255 * 255 - sa * 255 is 255 * (255 - sa), so
                    // the inner division is exact, and (x * 0x8081) >> 23 is x / 255 for every sum
                    // a channel can give (below 2^17).
                    const unsigned keep = 255 - sa;
                    uint32_t out = 0;
                    // With source 64, alpha 128 and destination 200, keep is 127 and the sum is
                    // 16320 + 25400 + 127 = 41847, which gives 164. The limit to 255 matters for
                    // colours larger than their alpha: source 255 at alpha 0 over 255 would come
                    // to 510 and spill into the next channel.
                    for (int shift = 0; shift < 24; shift += 8) {
                        const unsigned sc = (sv >> shift) & 0xFF, dc = (dv >> shift) & 0xFF;
                        const unsigned v = ((255 * sc + dc * keep + 127) * 0x8081u) >> 23;
                        out |= std::min(v, 255u) << shift;
                    }
                    WritePixel(d.d.t, row + xx, out);
                    continue;
                }
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    unsigned sc = (sv >> shift) & 0xFF, dc = (dv >> shift) & 0xFF;
                    unsigned v;
                    // With per-pixel alpha the colour already contains its own alpha, so just the
                    // constant is applied to it, while the destination is reduced by both. Source
                    // 100, alpha 128, constant 128 over 200 gives (12800 + 38149 + 127) / 255 =
                    // 200. Without it, source 200 and constant 128 over 100 gives 38427 / 255 =
                    // 150.
                    if (perPixel)  // premultiplied source colour
                        v = (sc * sca + dc * (255 * 255 - sa * sca) / 255 + 127) / 255;
                    else
                        v = (sc * sca + dc * (255 - sca) + 127) / 255;
                    out |= std::min(v, 255u) << shift;
                }
                WritePixel(d.d.t, row + xx, out);
            }
        }
    }
    FinishTarget(d.d.t);
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparentColor) {
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    // A page gets the whole picture, pixels of the transparent colour included.
    if (GdiIsPrinterDC(dest)) return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, SRCCOPY);
    DcTarget d(dest);
    Dc* s = LookupDc(src);
    if (!d.ok || !s) return FALSE;
    Target st = MakeTarget(*s);
    if (!st.Valid()) return FALSE;
    POINT p = d.S(x, y);
    POINT sp = ToDevice(*s, xSrc, ySrc);
    long sx = sp.x + st.ox, sy = sp.y + st.oy;
    // The loops read the source without further tests, so the rectangle has to lie completely
    // inside the surface.
    if (sx < 0 || sy < 0 || sx + srcWidth > st.width || sy + srcHeight > st.height) return FALSE;
    // Pixels are left out on an exact match of the 24 colour bits; a shade next to the key is
    // drawn. When stretching, single source pixels are picked and not averaged, so no mixed
    // colours arise that would miss the key.
    uint32_t key = ToPixel(PlainColor(transparentColor));
    RECT area = RectIntersect(d.d.t.bounds, RECT{p.x, p.y, p.x + width, p.y + height});
    for (const RECT& cr : d.d.t.clip) {
        RECT r = RectIntersect(cr, area);
        for (long yy = r.top; yy < r.bottom; ++yy) {
            long srow = sy + ((yy - p.y) * srcHeight * 2 + srcHeight) / (2 * height);
            for (long xx = r.left; xx < r.right; ++xx) {
                uint32_t sv = st.px[size_t(srow) * st.stride + sx + ((xx - p.x) * srcWidth * 2 + srcWidth) / (2 * width)] & 0xFFFFFF;
                if (sv != key) WritePixel(d.d.t, d.d.t.px + size_t(yy) * d.d.t.stride + xx, sv);
            }
        }
    }
    FinishTarget(d.d.t);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Icons

namespace {

// Makes an independent copy of the picture. It keeps the size and the monochrome flag, but not the
// DIB layout or palette: a copied DIB section becomes a plain 32-bit bitmap. Equal sizes mean
// equal strides, so one memcpy covers all rows.
std::shared_ptr<Bitmap> CopyBitmap(Bitmap& src) {
    PrepareBitmapRead(src);
    auto b = NewBitmap(src.width, src.height, src.mono);
    if (!b) return nullptr;
    std::memcpy(b->pixels.get(), src.pixels.get(), size_t(src.width) * src.height * 4);
    b->MarkDirty();
    return b;
}

// The weights add up to 1000, so the result stays within 0 to 255. Pure red gives 76, pure green
// 149 and white 255.
uint32_t Luminance(uint32_t pixel) {
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return (r * 299 + g * 587 + b * 114) / 1000;
}

// The luminance below which a pixel of a picture drawn on white belongs to its disabled shape: a
// light grey (192), so that a picture on a light tile keeps its outline and marks. A dark
// picture, nine tenths or more of it below that grey, would become one grey block: its limit is
// its own mean luminance instead, so that its lighter marks stay out of the shape.
uint32_t DisabledShapeLimit(const uint32_t* pixels, size_t count) {
    constexpr uint32_t kLightGrey = 192;
    uint64_t sum = 0, shown = 0, dark = 0;
    for (size_t i = 0; i < count; ++i) {
        // White is the background the picture was drawn on. Counting it would raise the mean and
        // let a small dark picture pass for a light one.
        if ((pixels[i] & 0xFFFFFF) == 0xFFFFFF) continue;
        const uint32_t l = Luminance(pixels[i]);
        sum += l;
        ++shown;
        if (l < kLightGrey) ++dark;
    }
    // Tested in whole numbers: of 100 coloured pixels, 89 dark ones give 890 < 900 and keep the
    // grey limit, while 90 switch to the mean. An entirely white picture also returns here, before
    // the division by shown.
    if (shown == 0 || dark * 10 < shown * 9) return kLightGrey;
    // Up to the mean itself: a picture of one colour is all shape.
    return static_cast<uint32_t>(sum / shown) + 1;
}

// A pixel of a picture drawn on white that belongs to its shape: any other colour than white for
// the mono form; for the disabled form only a pixel darker than the limit.
bool IsShapePixel(uint32_t pixel, bool disabled, uint32_t limit) {
    if ((pixel & 0xFFFFFF) == 0xFFFFFF) return false;
    return !disabled || Luminance(pixel) < limit;
}

}  // namespace

// The icon gets its own copies, so the caller still owns both bitmaps and may delete them at once.
// A mask is required; the colour bitmap is optional and sets the icon's size when present.
HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info) return nullptr;
    auto mask = LookupAs<Bitmap>(info->hbmMask, Kind::Bitmap);
    if (!mask) return nullptr;
    auto icon = std::make_shared<Icon>();
    icon->mask = CopyBitmap(*mask);
    if (!icon->mask) return nullptr;
    if (auto color = LookupAs<Bitmap>(info->hbmColor, Kind::Bitmap)) {
        icon->color = CopyBitmap(*color);
        if (!icon->color) return nullptr;
        icon->width = color->width;
        icon->height = color->height;
    } else {
        // Without a colour bitmap the mask holds two pictures, one above the other: the AND mask
        // on top and the XOR image below. A mask of 32 by 64 makes an icon of 32 by 32.
        icon->width = mask->width;
        icon->height = mask->height / 2;
    }
    icon->isIcon = info->fIcon;
    icon->hotX = info->xHotspot;
    icon->hotY = info->yHotspot;
    return reinterpret_cast<HICON>(Register(icon));
}

// Hands out fresh copies that the caller has to delete. For an icon without a colour bitmap
// hbmColor is null and the mask has its double height, the form CreateIconIndirect takes back. A
// copy that fails leaves its handle null while the call still succeeds.
BOOL GetIconInfo(HICON handle, ICONINFO* info) {
    auto icon = LookupAs<Icon>(handle, Kind::Icon);
    if (!icon || !info) return FALSE;
    info->fIcon = icon->isIcon;
    info->xHotspot = icon->hotX;
    info->yHotspot = icon->hotY;
    auto m = CopyBitmap(*icon->mask);
    info->hbmMask = m ? static_cast<HBITMAP>(Register(m)) : nullptr;
    info->hbmColor = nullptr;
    if (icon->color) {
        auto c = CopyBitmap(*icon->color);
        info->hbmColor = c ? static_cast<HBITMAP>(Register(c)) : nullptr;
    }
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    // The kind is tested first because DeleteObject takes other objects too: a bitmap handle
    // passed here by mistake is refused, not deleted.
    if (!LookupAs<Icon>(icon, Kind::Icon)) return FALSE;
    return DeleteObject(icon);
}

// Draws in two steps. The AND with the mask keeps the destination where the mask is white and
// blackens it where the mask is black; the XOR then puts the image into the blackened part. Image
// pixels under a white mask must be black to stay invisible.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH, UINT flags) {
    auto icon = LookupAs<Icon>(handle, Kind::Icon);
    DcTarget d(hdc);
    if (!icon || !d.ok) return FALSE;
    if (width <= 0) width = icon->width;
    if (height <= 0) height = icon->height;
    if ((flags & DI_NORMAL) == 0) flags |= DI_NORMAL;
    POINT p = d.S(x, y);
    POINT e = d.Extent(x, y, width, height);
    Paint none;
    none.none = true;
    Source mask = SourceOfBitmap(*icon->mask);
    mask.monoBlackWhite = true;
    // On a page the mask and image steps combine on one white bitmap of the area, placed once.
    Dest page = d.d;
    std::vector<uint32_t> white;
    // The extent may be negative under a flipped map mode, so the corners are sorted here to give
    // a proper rectangle for the page.
    const RECT placed{std::min(p.x, p.x + e.x), std::min(p.y, p.y + e.y), std::max(p.x, p.x + e.x), std::max(p.y, p.y + e.y)};
    if (page.t.pdf) {
        const long aw = placed.right - placed.left, ah = placed.bottom - placed.top;
        // An area that is empty or over 4096 pixels on a side is left undrawn, and the call still
        // reports success.
        if (aw <= 0 || ah <= 0 || aw > 4096 || ah > 4096) return TRUE;
        white.assign(size_t(aw) * size_t(ah), 0xFFFFFF);
        // Starts from an empty target so that the transfers below write to the white bitmap and
        // not to the page, which stays reachable through the copy in page. The start point was
        // mapped before the swap and just needs moving to the bitmap's corner.
        d.d.t = Target{};
        d.d.t.px = white.data();
        d.d.t.width = int(aw);
        d.d.t.height = int(ah);
        d.d.t.stride = int(aw);
        d.d.t.bounds = RECT{0, 0, LONG(aw), LONG(ah)};
        d.d.t.clip = {d.d.t.bounds};
        p.x -= placed.left;
        p.y -= placed.top;
    }
    if (flags & DI_MASK) Transfer(d.d, p.x, p.y, e.x, e.y, &mask, 0, 0, icon->width, icon->height, SRCAND, none);
    if (flags & DI_IMAGE) {
        // Without the mask step nothing has been blackened, so the image is copied outright and
        // its clear parts show as they are stored.
        DWORD rop = (flags & DI_MASK) ? SRCINVERT : SRCCOPY;
        if (icon->color) {
            Source color = SourceOfBitmap(*icon->color);
            Transfer(d.d, p.x, p.y, e.x, e.y, &color, 0, 0, icon->width, icon->height, rop, none);
        } else {
            // The XOR image is the lower half of the mask bitmap, which begins at row
            // icon->height.
            Transfer(d.d, p.x, p.y, e.x, e.y, &mask, 0, icon->height, icon->width, icon->height, rop, none);
        }
    }
    if (page.t.pdf) {
        PdfPlacePixels(*page.t.pdf, placed, white.data(), d.d.t.width, d.d.t.height);
        return TRUE;
    }
    FinishTarget(d.d.t);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// Draws a text, bitmap, icon or callback picture. The normal state goes straight to the context.
// The other states draw onto a white bitmap first, turn that into a mask and paint the mask in one
// or two colours.
BOOL DrawStateA(HDC hdc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags) {
    Dc* dc = LookupDc(hdc);
    if (!dc) return FALSE;
    UINT type = flags & 0xF;
    const char* text = reinterpret_cast<const char*>(data);
    int textLen = 0;
    if (type == DST_TEXT || type == DST_PREFIXTEXT) {
        if (!text) return FALSE;
        // A zero wData means that the text ends with a null byte and its length is to be counted.
        textLen = wData ? static_cast<int>(wData) : static_cast<int>(std::strlen(text));
    }
    // Natural size when none is given.
    if (cx <= 0 || cy <= 0) {
        SIZE sz{0, 0};
        if (type == DST_TEXT || type == DST_PREFIXTEXT) {
            GetTextExtentPoint32A(hdc, text, textLen, &sz);
        } else if (type == DST_BITMAP) {
            if (auto b = LookupAs<Bitmap>(reinterpret_cast<void*>(data), Kind::Bitmap)) sz = SIZE{b->width, b->height};
        } else if (type == DST_ICON) {
            if (auto i = LookupAs<Icon>(reinterpret_cast<void*>(data), Kind::Icon)) sz = SIZE{i->width, i->height};
        }
        if (cx <= 0) cx = sz.cx;
        if (cy <= 0) cy = sz.cy;
    }
    // A size still missing here means there is nothing to draw, for example an empty text or a
    // handle of the wrong kind. That is reported as success.
    if (cx <= 0 || cy <= 0) return TRUE;
    // Shared by both routes: called with the caller's context at (x, y), or with the temporary one
    // at (0, 0). It must take its position from ox and oy, not from x and y.
    auto drawInto = [&](HDC target, int ox, int oy) -> BOOL {
        switch (type) {
        case DST_COMPLEX: {
            if (!proc) return FALSE;
            // The callback draws from its own origin, so the viewport is moved for it. Saving and
            // restoring the context undoes the move and whatever else the callback changed in it.
            int saved = SaveDC(target);
            OffsetViewportOrgEx(target, ox, oy, nullptr);
            BOOL r = proc(target, data, wData, cx, cy);
            RestoreDC(target, saved);
            return r;
        }
        case DST_TEXT:
            return TextOutA(target, ox, oy, text, textLen);
        case DST_PREFIXTEXT: {
            RECT rc{ox, oy, ox + cx, oy + cy};
            return DrawTextA(target, text, textLen, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE) != 0;
        }
        case DST_BITMAP: {
            HDC mem = CreateCompatibleDC(target);
            // A null result means the object could not be selected, and the copy is then skipped.
            // The context is deleted in either case, while the bitmap remains the caller's.
            HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(data));
            BOOL r = old ? BitBlt(target, ox, oy, cx, cy, mem, 0, 0, SRCCOPY) : FALSE;
            DeleteDC(mem);
            return r;
        }
        case DST_ICON:
            return DrawIconEx(target, ox, oy, reinterpret_cast<HICON>(data), cx, cy, 0, nullptr, DI_NORMAL);
        default:
            return FALSE;
        }
    };
    if (!(flags & (DSS_DISABLED | DSS_MONO | DSS_UNION))) return drawInto(hdc, x, y);

    // Disabled and mono forms: draw onto white, take every non-white pixel as the image's shape.
    // The disabled form takes only the darker pixels, as a classic disabled picture does: a
    // picture on a light tile keeps its outline and its marks, a dark one its lighter marks,
    // instead of becoming one grey block.
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bmp = CreateCompatibleBitmap(hdc, cx, cy);
    if (!mem || !bmp) {
        DeleteDC(mem);
        DeleteObject(bmp);
        return FALSE;
    }
    SelectObject(mem, bmp);
    RECT all{0, 0, cx, cy};
    // The white ground is what IsShapePixel later takes as "not drawn", so it has to be laid
    // before the picture.
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The caller's font is needed because the text was measured with it. Black on a transparent
    // background makes the letters, and not their boxes, the shape.
    SelectObject(mem, GetCurrentObject(hdc, OBJ_FONT));
    SetTextColor(mem, RGB(0, 0, 0));
    SetBkMode(mem, TRANSPARENT);
    drawInto(mem, 0, 0);
    // The pixels can be read directly: a compatible bitmap has no separate bits to decode, and
    // both its sides are at least 1, so its rows are exactly cx pixels apart.
    auto b = LookupAs<Bitmap>(bmp, Kind::Bitmap);
    DcTarget d(hdc);
    if (d.ok && b) {
        Mask m;
        POINT p = d.S(x, y);
        m.Init(RECT{p.x, p.y, p.x + cx, p.y + cy});
        const bool disabled = (flags & DSS_DISABLED) != 0;
        const uint32_t limit = disabled ? DisabledShapeLimit(b->pixels.get(), size_t(cx) * size_t(cy)) : 0;
        for (int yy = 0; yy < cy; ++yy)
            for (int xx = 0; xx < cx; ++xx)
                if (IsShapePixel(b->pixels[size_t(yy) * cx + xx], disabled, limit)) m.Set(p.x + xx, p.y + yy);
        if (flags & DSS_DISABLED) {
            Mask shifted;
            shifted.Init(RECT{p.x + 1, p.y + 1, p.x + cx + 1, p.y + cy + 1});
            for (int yy = 0; yy < cy; ++yy)
                for (int xx = 0; xx < cx; ++xx)
                    if (m.Get(p.x + xx, p.y + yy)) shifted.Set(p.x + xx + 1, p.y + yy + 1);
            // The order makes the engraved look: the light copy, one pixel to the right and down,
            // goes first, and the shadow-coloured shape then covers all but its lower right edge.
            // The other way round the light copy would eat into the shape.
            Composite(d.d.t, shifted, SolidPaint(GetSysColor(COLOR_3DHILIGHT)), R2_COPYPEN);
            Composite(d.d.t, m, SolidPaint(GetSysColor(COLOR_3DSHADOW)), R2_COPYPEN);
        } else {
            auto br = ResolveBrush(brush);
            // With no usable brush the shape takes the caller's text colour, read from its own
            // context and not from the temporary one, which was set to black.
            Composite(d.d.t, m, br ? BrushPaint(*d.d.dc, d.d.t, br.get()) : SolidPaint(dc->st.textColor), R2_COPYPEN);
        }
        FinishTarget(d.d.t);
    }
    // The context goes first because the bitmap is still selected into it.
    DeleteDC(mem);
    DeleteObject(bmp);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Surfaces and PNG

cairo_surface_t* GdiGetBitmapSurface(HBITMAP bitmap) {
    auto b = LookupAs<Bitmap>(bitmap, Kind::Bitmap);
    if (!b) return nullptr;
    // Separate DIB bits are decoded at this moment: changes the program makes to them later show
    // up after another call. The surface belongs to the bitmap, so the caller must not destroy it
    // or use it after the bitmap is gone.
    PrepareBitmapRead(*b);
    return b->Surface();
}

HBITMAP GdiCreateBitmapFromSurface(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    cairo_format_t f = cairo_image_surface_get_format(surface);
    // Both formats have four bytes a pixel, as the bitmap does, so rows can be copied without
    // conversion.
    if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) return nullptr;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    auto b = NewBitmap(w, h, false);
    if (!b || !data) return nullptr;
    // Copied row by row because the surface's stride is its own and may be larger than four bytes
    // times the width. The top byte comes along, so alpha values are kept, premultiplied as Cairo
    // stores them.
    for (int y = 0; y < h; ++y) std::memcpy(b->pixels.get() + size_t(y) * w, data + size_t(y) * stride, size_t(w) * 4);
    b->MarkDirty();
    return static_cast<HBITMAP>(Register(b));
}

// Returns 0 for success, 1 for a missing surface or path and 2 when Cairo could not write the
// file.
int GdiWriteSurfacePng(cairo_surface_t* surface, const char* path) {
    if (!surface || !path) return 1;
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS ? 0 : 2;
}

// A handle that is not a bitmap gives a null surface and so ends in result 1.
int GdiWriteBitmapPng(HBITMAP bitmap, const char* path) { return GdiWriteSurfacePng(GdiGetBitmapSurface(bitmap), path); }
