// The device-independent bitmap: storage, pixel access, palettes and transparency, kind changes
// and composition. Drawing, fitting and text rendering are in dibitmap_draw.cpp.
#include "graphics/dibitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Stores a raster image as one zero-filled block of 4-byte-aligned rows and gives bounds-checked
// access to its pixels. Create checks the size, allocates and records the geometry, and the pixel
// methods then trust those fields. Cropping and the expanding kind changes build a second bitmap
// row by row, let TickProgress cancel between rows, and exchange the blocks through SwapInPixels
// once the last row is done. Palette, transparency and progress settings live beside the pixels
// and outlast a change of block, so code that changes the kind also updates them where needed. The
// byte cap below is shared by all bitmaps.
uint64_t gMaxImageBytes = kDefaultMaxImageBytes;

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMappedFrom = size_t(4) << 20;

}  // namespace

// The length stored in mappedBytes tells ReleasePixels how the block was obtained, so the pointer
// and that length must stay together. Zero means a heap block, anything else a mapping of that
// many bytes.
uint8_t* CDIBitmap::AllocatePixels(size_t bytes, size_t* mappedBytes) {
    *mappedBytes = 0;
    if (bytes < kMappedFrom) return static_cast<uint8_t*>(std::calloc(bytes, 1));
    // A fresh anonymous mapping is zero; aligned to 2 MB so that the kernel can back it with huge pages.
    const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // mmap promises only page alignment, so one extra huge page is requested to be sure that an
    // aligned run of the full length lies inside. For 5 MB of pixels, length is 6 MB and 8 MB are
    // mapped.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not null, so it is turned into the null that
    // callers test for.
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
    // The unaligned head is given back. If the mapping starts 0.5 MB past a 2 MB boundary, 1.5 MB
    // go here and the remaining 0.5 MB of the spare page go at the tail, leaving exactly length
    // bytes for the later munmap.
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // Only a hint: the result is ignored because the mapping works with ordinary pages too.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    *mappedBytes = length;
    return reinterpret_cast<uint8_t*>(aligned);
}

// Must get the same pair that AllocatePixels produced, since a mapping cannot go to free nor a
// heap block to munmap.
void CDIBitmap::ReleasePixels(uint8_t* block, size_t mappedBytes) {
    if (!block) return;
    if (mappedBytes) munmap(block, mappedBytes);
    else std::free(block);
}

CDIBitmap::CDIBitmap() { Reset(); }

// A constructor cannot return Create's 0, so a refused size or failed allocation shows only as an
// empty bitmap; HasPixels tells.
CDIBitmap::CDIBitmap(int32_t w, int32_t h) {
    Reset();
    Create(w, h, kDIBIndexed);
}

CDIBitmap::CDIBitmap(const CDIBitmap& other) {
    Reset();
    CopyFrom(other);
}

CDIBitmap& CDIBitmap::operator=(const CDIBitmap& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

CDIBitmap::~CDIBitmap() { FreeBitmap(); }

// Starts by freeing the old block, so it also works on a bitmap in use. The constructors can call
// it only because the member initialisers have already made pixels null and the mapping length 0.
void CDIBitmap::Reset() {
    FreeBitmap();
    width = height = rowBytes = 0;
    imageSize = 0;
    kind = kDIBIndexed;
    bitsPerPixel = 8;
    paletteCount = 0;
    for (DIBColour& c : palette) c = DIBColour{};
    transparentIndex = -1;
    transparentColour = DIBColour{};
    isGrey = 0;
    alphaBits = 0;
    progressProc = nullptr;
    progressData = 0;
    progressInterval = 250;
    readColumn = readRow = 0;
}

// Works in 64 bits so that rounding up cannot overflow for a width near the int32 limit. A 1-bit
// row of 33 pixels needs 5 bytes and takes 8; an 8-bit row of 5 pixels also takes 8.
int64_t CDIBitmap::RowBytesFor(int32_t w, int32_t k) {
    const int64_t wide = w;
    switch (k) {
    case kDIBMono: return ((wide + 7) / 8 + 3) / 4 * 4;
    case kDIBIndexed: return (wide + 3) / 4 * 4;
    case kDIBRGBA: return wide * 4;
    default: return -1;
    }
}

bool CDIBitmap::SizeAllowed(int32_t w, int32_t h, int32_t k) {
    if (k < kDIBMono || k > kDIBRGBA) return false;
    if (w <= 0 || h <= 0 || w > kMaxDIBSide || h > kMaxDIBSide) return false;
    // The limit is inclusive: at the default cap, 8192 by 8192 pixels of 32 bits come to exactly
    // 268435456 bytes and pass, while 16384 by 16384 are refused although both sides are legal.
    // The side check before this also keeps a row at 65536 bytes or less, so it fits rowBytes.
    return static_cast<uint64_t>(RowBytesFor(w, k)) * static_cast<uint64_t>(h) <= gMaxImageBytes;
}

// Affects later size checks only; bitmaps that already have pixels keep them, and CopyFrom does
// not consult the cap.
void CDIBitmap::SetMaxImageBytes(uint64_t bytes) { gMaxImageBytes = bytes; }
uint64_t CDIBitmap::GetMaxImageBytes() { return gMaxImageBytes; }

// Replaces the pixels and geometry but leaves transparency, alpha bits, palette colours and the
// reading cursor alone. A caller that reuses a bitmap for a new picture sets those itself or calls
// Reset first.
int32_t CDIBitmap::Create(int32_t w, int32_t h, int32_t k) {
    if (!SizeAllowed(w, h, k)) return 0;
    const int64_t rb = RowBytesFor(w, k);
    // Fresh pixels are zero, as a new section's are.
    size_t mapped = 0;
    uint8_t* block = AllocatePixels(static_cast<size_t>(rb * h), &mapped);
    if (!block) return 0;
    // The old block goes only after the new one exists, so a failed allocation leaves the bitmap
    // usable as it was.
    FreeBitmap();
    pixels = block;
    mappedBytes_ = mapped;
    kind = k;
    bitsPerPixel = k == kDIBMono ? 1 : (k == kDIBIndexed ? 8 : 32);
    rowBytes = static_cast<int32_t>(rb);
    imageSize = rb * h;
    width = w;
    height = h;
    if (k == kDIBRGBA) paletteCount = 0;
    return 1;
}

// Width, height, kind and imageSize keep their values, so a non-zero width does not prove that
// there are pixels; test the pointer. A second call does nothing, because the pointer is cleared
// here.
void CDIBitmap::FreeBitmap() {
    ReleasePixels(pixels, mappedBytes_);
    pixels = nullptr;
    mappedBytes_ = 0;
}

int32_t CDIBitmap::CopyFrom(const CDIBitmap& other) {
    // Without this test a self-copy would free the very pixels it is about to read.
    if (this == &other) return 1;
    FreeBitmap();
    width = other.width;
    height = other.height;
    kind = other.kind;
    rowBytes = other.rowBytes;
    imageSize = other.imageSize;
    bitsPerPixel = other.bitsPerPixel;
    paletteCount = other.paletteCount;
    std::memcpy(palette, other.palette, sizeof palette);
    transparentIndex = other.transparentIndex;
    transparentColour = other.transparentColour;
    isGrey = other.isGrey;
    alphaBits = other.alphaBits;
    progressProc = other.progressProc;
    progressData = other.progressData;
    progressInterval = other.progressInterval;
    readColumn = other.readColumn;
    readRow = other.readRow;
    // Copying an empty bitmap succeeds with settings and geometry only, so a result of 1 does not
    // by itself mean that there are pixels.
    if (!other.pixels || imageSize <= 0) return 1;
    pixels = AllocatePixels(static_cast<size_t>(imageSize), &mappedBytes_);
    if (!pixels) return 0;
    std::memcpy(pixels, other.pixels, static_cast<size_t>(imageSize));
    return 1;
}

// Afterwards other holds this bitmap's former block under its own, possibly larger, geometry, so
// its pixels must not be accessed until it is freed or created again. Palette and transparency
// stay with their owners.
void CDIBitmap::TakePixels(CDIBitmap& other) {
    std::swap(pixels, other.pixels);
    // The mapping length travels with the pointer; otherwise each bitmap would release the other's
    // block the wrong way.
    std::swap(mappedBytes_, other.mappedBytes_);
    width = other.width;
    height = other.height;
    kind = other.kind;
    rowBytes = other.rowBytes;
    imageSize = other.imageSize;
    bitsPerPixel = other.bitsPerPixel;
}

// Lists the fields one by one, as CopyFrom and Reset do, so a new field has to be added in all
// three.
void CDIBitmap::Swap(CDIBitmap& other) noexcept {
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(kind, other.kind);
    std::swap(rowBytes, other.rowBytes);
    std::swap(pixels, other.pixels);
    std::swap(mappedBytes_, other.mappedBytes_);
    std::swap(imageSize, other.imageSize);
    std::swap(bitsPerPixel, other.bitsPerPixel);
    std::swap(paletteCount, other.paletteCount);
    std::swap(palette, other.palette);
    std::swap(transparentIndex, other.transparentIndex);
    std::swap(transparentColour, other.transparentColour);
    std::swap(isGrey, other.isGrey);
    std::swap(alphaBits, other.alphaBits);
    std::swap(progressProc, other.progressProc);
    std::swap(progressData, other.progressData);
    std::swap(progressInterval, other.progressInterval);
    std::swap(readColumn, other.readColumn);
    std::swap(readRow, other.readRow);
}

void CDIBitmap::SwapInPixels(CDIBitmap& built) {
    // Only pixels and geometry move; the caller sets the palette, transparency and grey flag that
    // suit the new kind. The old block is freed straight away because built's geometry no longer
    // describes it, and the cursor restarts because it may lie outside the new size.
    TakePixels(built);
    built.FreeBitmap();
    ResetReader();
}

// Checks for missing pixels but not the range of y, which is the caller's duty. Row 0 is the top
// row and lies at the start of the block.
uint8_t* CDIBitmap::GetRowAddress(int32_t y) const {
    return pixels ? pixels + static_cast<int64_t>(y) * rowBytes : nullptr;
}

void CDIBitmap::ClearPixels() {
    if (pixels) std::memset(pixels, 0, static_cast<size_t>(imageSize));
}

// ---- Pixel access

int32_t CDIBitmap::GetBit(int32_t x, int32_t y, int32_t* out) const {
    // On refusal the output is left unwritten, so callers must look at the result before using it.
    // The other getters behave the same way.
    if (!pixels || kind != kDIBMono || x < 0 || y < 0 || x >= width || y >= height) return 0;
    *out = (GetRowAddress(y)[x / 8] & (0x80 >> (x % 8))) ? 1 : 0;
    return 1;
}

int32_t CDIBitmap::SetBit(int32_t x, int32_t y, int32_t on) {
    if (!pixels || kind != kDIBMono || x < 0 || y < 0 || x >= width || y >= height) return 0;
    // The leftmost pixel is the high bit of its byte: x = 10 selects byte 1 and mask 0x20. The
    // neighbouring seven pixels are preserved.
    uint8_t& b = GetRowAddress(y)[x / 8];
    if (on) b |= static_cast<uint8_t>(0x80 >> (x % 8));
    else b &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    return 1;
}

int32_t CDIBitmap::GetPixel8(int32_t x, int32_t y, uint8_t* out) const {
    if (!pixels || kind != kDIBIndexed || x < 0 || y < 0 || x >= width || y >= height) return 0;
    *out = GetRowAddress(y)[x];
    return 1;
}

int32_t CDIBitmap::SetPixel8(int32_t x, int32_t y, uint8_t value) {
    if (!pixels || kind != kDIBIndexed || x < 0 || y < 0 || x >= width || y >= height) return 0;
    GetRowAddress(y)[x] = value;
    return 1;
}

int32_t CDIBitmap::GetPixelRGBA(int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const {
    if (!pixels || kind != kDIBRGBA || x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = GetRowAddress(y) + x * 4;
    *b = p[0];
    *g = p[1];
    *r = p[2];
    *a = p[3];
    return 1;
}

// Bytes are stored blue, green, red, alpha, the order GDI uses for 32-bit pixels, although the
// parameters run from red to alpha.
int32_t CDIBitmap::SetPixelRGBA(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (!pixels || kind != kDIBRGBA || x < 0 || y < 0 || x >= width || y >= height) return 0;
    uint8_t* p = GetRowAddress(y) + x * 4;
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
    return 1;
}

int32_t CDIBitmap::GetPixel32(int32_t x, int32_t y, uint32_t* out) const {
    if (!pixels || kind != kDIBRGBA || x < 0 || y < 0 || x >= width || y >= height) return 0;
    // Copies the four stored bytes untouched, so on a little-endian machine the value reads
    // 0xAARRGGBB. memcpy avoids accessing the byte block through a uint32_t pointer.
    std::memcpy(out, GetRowAddress(y) + x * 4, 4);
    return 1;
}

int32_t CDIBitmap::SetPixel32(int32_t x, int32_t y, uint32_t value) {
    if (!pixels || kind != kDIBRGBA || x < 0 || y < 0 || x >= width || y >= height) return 0;
    std::memcpy(GetRowAddress(y) + x * 4, &value, 4);
    return 1;
}

int32_t CDIBitmap::ReadNextPixel8(uint8_t* out) {
    // After the last pixel readRow equals height, so the next call lands here, reports the end
    // once and rewinds. On a 3 by 2 bitmap six calls return 1, the seventh returns 0 and the
    // eighth yields the first pixel again.
    if (!pixels || kind != kDIBIndexed || readRow >= height || readColumn >= width) {
        ResetReader();
        return 0;
    }
    *out = GetRowAddress(readRow)[readColumn];
    if (++readColumn >= width) {
        readColumn = 0;
        ++readRow;
    }
    return 1;
}

// ---- Palette and colour

void CDIBitmap::SetPaletteEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    if (index < 0 || index > 255) return;
    palette[index] = DIBColour{r, g, b};
    // The count only grows here. Setting entry 9 of an empty palette makes it 10, and entries 0 to
    // 8 count as used with whatever colours they hold.
    if (index >= paletteCount) paletteCount = index + 1;
}

void CDIBitmap::SetGreyRamp(int32_t bits) {
    bits = std::clamp(bits, 1, 8);
    const int32_t n = 1 << bits;
    paletteCount = n;
    for (int32_t i = 0; i < n; ++i) {
        // The step is a whole number, so the last entry is forced to 255 to reach full white. With
        // 3 bits the step is 36, giving 0, 36 and so on to 216, then 255. With 8 bits each index
        // equals its grey value, which the expansions from 1 bit rely on.
        const auto v = static_cast<uint8_t>(i == n - 1 ? 255 : i * (255 / (n - 1)));
        palette[i] = DIBColour{v, v, v};
    }
}

void CDIBitmap::SetColourCube() {
    // The index is red * 36 + green * 6 + blue with levels 0 to 5, each worth 51. ColourCubeIndex
    // computes the same layout, so the two must change together.
    for (int32_t i = 0; i < 216; ++i)
        palette[i] = DIBColour{static_cast<uint8_t>(i / 36 * 51), static_cast<uint8_t>((i / 6) % 6 * 51),
                               static_cast<uint8_t>(i % 6 * 51)};
    palette[216] = DIBColour{192, 192, 192};
    paletteCount = 217;
}

void CDIBitmap::SetBlackWhitePalette() {
    palette[0] = DIBColour{0, 0, 0};
    palette[1] = DIBColour{255, 255, 255};
    paletteCount = 2;
}

int32_t CDIBitmap::ColourCubeIndex(COLORREF colour) {
    const int32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // Adding 26 before dividing rounds to a nearby level instead of down, and 255 still gives 5.
    // For red 200, green 100, blue 30 the levels are 4, 2 and 1, so the index is 157, whose cube
    // colour is 204, 102, 51. The result matches the palette only after SetColourCube.
    return (r + 26) / 51 * 36 + (g + 26) / 51 * 6 + (b + 26) / 51;
}

// Weights are the usual luma ones, so pure red gives about 76 and pure green about 150. An index
// outside the palette gives a middling 125 instead of an error.
double CDIBitmap::PaletteLuminance(int32_t index) const {
    if (index < 0 || index >= paletteCount) return 125;
    const DIBColour& c = palette[index];
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
}

// Renumbers the used colours in order of first appearance and drops the rest, in a single pass
// that rewrites the pixels in place. Pixels 7, 3, 7 become 0, 1, 0, and entries 0 and 1 take the
// old colours 7 and 3. The result is the number of colours kept.
int32_t CDIBitmap::CompactPalette() {
    if (kind != kDIBIndexed || !pixels) return 0;
    int16_t newIndex[256];
    std::fill(std::begin(newIndex), std::end(newIndex), int16_t(-1));
    uint8_t oldOf[256] = {};
    int32_t n = 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = GetRowAddress(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t v = row[x];
            if (newIndex[v] < 0) {
                newIndex[v] = static_cast<int16_t>(n);
                oldOf[n++] = v;
            }
            row[x] = static_cast<uint8_t>(newIndex[v]);
        }
        if (TickProgress(y)) return 0;
    }
    DIBColour old[256];
    // The palette is rebuilt from a copy because a low entry may be overwritten before a later one
    // needs its old colour.
    std::memcpy(old, palette, sizeof old);
    for (int32_t i = 0; i < n; ++i) palette[i] = old[oldOf[i]];
    // If no pixel used the transparent entry, its new index is -1, which means no transparency.
    if (transparentIndex >= 0 && transparentIndex <= 255) transparentIndex = newIndex[transparentIndex];
    paletteCount = n;
    ResetReader();
    return n;
}

int32_t CDIBitmap::GetTransparentColour(DIBColour* out) const {
    // The index doubles as the switch for transparency, even for 32-bit bitmaps, whose colour
    // comes from transparentColour and not from the palette.
    if (transparentIndex == -1) return 0;
    if (kind == kDIBRGBA) {
        *out = transparentColour;
    } else {
        // An index past the palette names no colour: black.
        *out = transparentIndex >= 0 && transparentIndex < paletteCount && transparentIndex < 256
                   ? palette[transparentIndex]
                   : DIBColour{};
    }
    return 1;
}

void CDIBitmap::SetTransparentColour(DIBColour colour) {
    if (kind == kDIBRGBA) {
        transparentColour = colour;
        return;
    }
    if (transparentIndex >= 1 && transparentIndex < paletteCount) {
        palette[transparentIndex] = colour;
        return;
    }
    // A matching entry is reused before a new one is added. With 256 entries and no match nothing
    // changes.
    for (int32_t i = 0; i < paletteCount; ++i) {
        if (palette[i].red == colour.red && palette[i].green == colour.green && palette[i].blue == colour.blue) {
            transparentIndex = i;
            return;
        }
    }
    if (paletteCount < 256) {
        palette[paletteCount] = colour;
        transparentIndex = paletteCount++;
    }
}

int32_t CDIBitmap::MakeAlphaMask() {
    // An existing alpha channel is not overwritten: after a successful call alphaBits is 8, so a
    // second call returns 0.
    if (kind != kDIBRGBA || alphaBits != 0 || !pixels) return 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = GetRowAddress(y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            const bool clear = p[2] == transparentColour.red && p[1] == transparentColour.green &&
                               p[0] == transparentColour.blue;
            p[3] = clear ? 0 : 255;
        }
    }
    alphaBits = 8;
    // The alpha bytes now carry the transparency, so the colour key is switched off.
    transparentIndex = -1;
    return 1;
}

// Scales each colour by alpha / 255, rounding down: 200 at alpha 128 becomes 100, and alpha 0
// gives black. Nothing records that it has run, so a second call would darken translucent pixels
// again.
void CDIBitmap::PremultiplyAlpha() {
    if (kind != kDIBRGBA || !pixels) return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = GetRowAddress(y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) continue;
            p[0] = static_cast<uint8_t>(p[0] * a / 255);
            p[1] = static_cast<uint8_t>(p[1] * a / 255);
            p[2] = static_cast<uint8_t>(p[2] * a / 255);
        }
    }
}

// Each table is indexed by a byte and needs 256 entries. An 8-bit bitmap changes through its
// palette alone, leaving the pixels and alphaTable untouched; a 1-bit bitmap does not change.
void CDIBitmap::ApplyChannelTables(const uint8_t* redTable, const uint8_t* greenTable, const uint8_t* blueTable,
                                   const uint8_t* alphaTable) {
    if (kind == kDIBIndexed) {
        for (int32_t i = 0; i < paletteCount; ++i) {
            palette[i].red = redTable[palette[i].red];
            palette[i].green = greenTable[palette[i].green];
            palette[i].blue = blueTable[palette[i].blue];
        }
    } else if (kind == kDIBRGBA && pixels) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* p = GetRowAddress(y);
            for (int32_t x = 0; x < width; ++x, p += 4) {
                p[0] = blueTable[p[0]];
                p[1] = greenTable[p[1]];
                p[2] = redTable[p[2]];
                p[3] = alphaTable[p[3]];
            }
        }
    }
}

void CDIBitmap::ScaleChannels(float redFactor, float greenFactor, float blueFactor, float alphaFactor) {
    uint8_t tables[4][256];
    const float factors[4] = {redFactor, greenFactor, blueFactor, alphaFactor};
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 256; ++i) {
            const float v = static_cast<float>(i) * factors[t];
            // Clamped before the conversion so that large factors saturate instead of wrapping:
            // with 1.5, a value of 100 becomes 150 and 200 becomes 255.
            tables[t][i] = static_cast<uint8_t>(v >= 255.0f ? 255 : (v <= 0.0f ? 0 : static_cast<int>(v)));
        }
    ApplyChannelTables(tables[0], tables[1], tables[2], tables[3]);
}

void CDIBitmap::Desaturate() {
    if (kind == kDIBIndexed) {
        for (int32_t i = 0; i < paletteCount; ++i) {
            // A plain mean, not the weighted luminance: 30, 60 and 91 give 60.
            const auto v = static_cast<uint8_t>((palette[i].red + palette[i].green + palette[i].blue) / 3);
            palette[i] = DIBColour{v, v, v};
        }
    } else if (kind == kDIBRGBA && pixels) {
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* p = GetRowAddress(y);
            for (int32_t x = 0; x < width; ++x, p += 4) p[0] = p[1] = p[2] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
        }
    }
    isGrey = 1;
}

// ---- Kind changes and composition

int32_t CDIBitmap::CopyRect(const CDIBitmap& source, const RECT& rect, int32_t expandMono) {
    // The rectangle must lie wholly inside the source and be non-empty; right and bottom are
    // exclusive. It is not clipped to fit.
    if (!source.pixels || rect.left < 0 || rect.top < 0 || rect.right > source.width || rect.bottom > source.height ||
        rect.right <= rect.left || rect.bottom <= rect.top)
        return 0;
    const int32_t newKind = source.kind == kDIBMono && expandMono ? kDIBIndexed : source.kind;
    CDIBitmap built;
    if (!built.Create(rect.right - rect.left, rect.bottom - rect.top, newKind)) return 0;
    const int32_t w = built.width;
    for (int32_t i = 0; i < built.height; ++i) {
        const uint8_t* src = source.GetRowAddress(rect.top + i);
        uint8_t* dst = built.GetRowAddress(i);
        if (source.kind == kDIBIndexed) {
            std::memcpy(dst, src + rect.left, static_cast<size_t>(w));
        } else if (source.kind == kDIBRGBA) {
            std::memcpy(dst, src + static_cast<size_t>(rect.left) * 4, static_cast<size_t>(w) * 4);
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const int32_t sx = rect.left + x;
                const bool on = src[sx / 8] & (0x80 >> (sx % 8));
                if (expandMono) dst[x] = on ? 254 : 0;
                else if (on) dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        // The callback is this bitmap's own, not the source's. Stopping here discards built and
        // leaves this bitmap unchanged.
        if (TickProgress(i)) return 0;
    }
    if (newKind == source.kind) {
        paletteCount = source.paletteCount;
        std::memcpy(palette, source.palette, sizeof palette);
        transparentIndex = source.transparentIndex;
        alphaBits = source.alphaBits;
        if (source.kind == kDIBIndexed) isGrey = source.isGrey;
    } else {
        SetGreyRamp(8);
        isGrey = 1;
    }
    SwapInPixels(built);
    return 1;
}

int32_t CDIBitmap::ExpandToGrey() {
    if (kind != kDIBMono || !pixels) return 0;
    CDIBitmap built;
    if (!built.Create(width, height, kDIBIndexed)) return 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = GetRowAddress(y);
        uint8_t* dst = built.GetRowAddress(y);
        for (int32_t x = 0; x < width; ++x) dst[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 254 : 0;
        if (TickProgress(y)) return 0;
    }
    SwapInPixels(built);
    // Makes index 254, used above for set bits, show as grey 254, and index 0 as black.
    SetGreyRamp(8);
    isGrey = 1;
    return 1;
}

int32_t CDIBitmap::ExpandToRGB() {
    if (kind != kDIBIndexed || !pixels) return 0;
    CDIBitmap built;
    if (!built.Create(width, height, kDIBRGBA)) return 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = GetRowAddress(y);
        uint8_t* dst = built.GetRowAddress(y);
        for (int32_t x = 0; x < width; ++x, dst += 4) {
            const DIBColour& c = palette[src[x]];
            dst[0] = c.blue;
            dst[1] = c.green;
            dst[2] = c.red;
            dst[3] = 0;
        }
        if (TickProgress(y)) return 0;
    }
    // Must read the palette entry as the key colour, since 32-bit pixels no longer carry an index.
    // transparentIndex itself stays set, so GetTransparentColour goes on reporting a colour.
    if (transparentIndex >= 0 && transparentIndex < 256) transparentColour = palette[transparentIndex];
    SwapInPixels(built);
    return 1;
}

int32_t CDIBitmap::ConvertToKind(int32_t target) {
    if (kind == target) return 1;
    if (kind == kDIBMono && target == kDIBIndexed) return ExpandToGrey();
    if (kind == kDIBRGBA) return ReduceToPalette();
    // Going from 1 bit to 32 bits takes two calls, first to kDIBIndexed and then to kDIBRGBA.
    return ExpandToRGB();  // fails for a 1-bit bitmap
}

// Composes in 32 bits, then reduces the result to a palette again. The start point must lie inside
// this bitmap, while whatever runs over the right or bottom edge is cut off. An 8-bit source is
// itself expanded and stays 32-bit afterwards, so pass a copy if its kind matters.
int32_t CDIBitmap::Overlay(int32_t x, int32_t y, CDIBitmap& source) {
    if (kind == kDIBMono || !pixels || x < 0 || y < 0 || x >= width || y >= height) return 0;
    if (kind == kDIBIndexed && !ExpandToRGB()) return 0;
    if (source.kind == kDIBIndexed && !source.ExpandToRGB()) return 0;
    if (source.kind != kDIBRGBA) return 0;
    // Read after the expansion above, because ExpandToRGB is what fills in this colour from the
    // source's palette.
    const DIBColour t = source.transparentColour;
    for (int32_t i = 0; i < source.height && y + i < height; ++i) {
        const uint8_t* src = source.GetRowAddress(i);
        uint8_t* dst = GetRowAddress(y + i);
        for (int32_t j = 0; j < source.width && x + j < width; ++j) {
            const uint8_t* s = src + j * 4;
            if (s[2] == t.red && s[1] == t.green && s[0] == t.blue) continue;
            uint8_t* d = dst + (x + j) * 4;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 0;
        }
        if (TickProgress(i)) return 0;
    }
    return ReduceToPalette();
}

int32_t CDIBitmap::DrawTextInto(int32_t x, int32_t y, const char* text, int32_t length) {
    TextBits bits;
    if (!RenderTextBits(text, length, &bits)) return 0;
    CDIBitmap ink;
    if (!ink.Create(bits.width, bits.height, kDIBIndexed)) return 0;
    for (int32_t r = 0; r < bits.height; ++r) {
        // The text rows have their own stride, which differs from the 4-byte-aligned rows of ink,
        // so each side is addressed by its own row length.
        const uint8_t* src = bits.bits.data() + static_cast<size_t>(r) * bits.rowBytes;
        uint8_t* dst = ink.GetRowAddress(r);
        for (int32_t c = 0; c < bits.width; ++c) dst[c] = (src[c / 8] & (0x80 >> (c % 8))) ? 0 : 1;
    }
    ink.SetPaletteEntry(0, 125, 125, 125);
    ink.SetPaletteEntry(1, 0, 255, 255);
    // Set bits became index 0, so they are skipped and the clear bits are drawn in cyan. Overlay
    // expands ink, which turns this index into the key colour 125, 125, 125.
    ink.transparentIndex = 0;
    return Overlay(x, y, ink);
}

// ---- Progress

void CDIBitmap::SetProgressProc(DIBProgressProc proc, int32_t data, uint32_t interval) {
    progressProc = proc;
    progressData = data;
    progressInterval = interval;
}

void CDIBitmap::GetProgressProc(DIBProgressProc* proc, int32_t* data, uint32_t* interval) const {
    if (proc) *proc = progressProc;
    if (data) *data = progressData;
    if (interval) *interval = progressInterval;
}

int32_t CDIBitmap::TickProgress(int32_t row) const {
    // An interval of 0 turns the callback off and keeps the remainder below from dividing by zero.
    if (!progressProc || progressInterval == 0) return 0;
    // With an interval of 250 the callback runs after rows 249, 499 and so on, so an image of
    // fewer than 250 rows never calls it.
    if ((static_cast<uint32_t>(row) + 1) % progressInterval != 0) return 0;
    return progressProc(progressData);
}

std::vector<uint8_t> CDIBitmap::BuildBitmapInfo() const {
    if (kind < kDIBMono || kind > kDIBRGBA) return {};
    std::vector<uint8_t> block(kind == kDIBRGBA ? 44 : 40 + 257 * 4, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    // A negative height tells GDI that the first row in memory is the top one; a positive one
    // would show the picture upside down.
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(kind == kDIBMono ? 1 : (kind == kDIBIndexed ? 8 : 32));
    h.biCompression = BI_RGB;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 2400;
    std::memcpy(block.data(), &h, sizeof h);
    if (kind != kDIBRGBA) {
        for (int32_t i = 0; i < paletteCount && i < 256; ++i) {
            // Entries follow the 40-byte header as blue, green, red and a zero byte. Those past
            // paletteCount stay black from the zeroed vector.
            uint8_t* q = block.data() + 40 + i * 4;
            q[0] = palette[i].blue;
            q[1] = palette[i].green;
            q[2] = palette[i].red;
        }
    }
    return block;
}
