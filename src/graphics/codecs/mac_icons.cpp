// 'cicn' colour icons and one-bit icon pairs decoded into 8-bit bitmaps whose index 0 is a silver
// made unique and transparent. Every area of a record is checked to lie inside it first.
#include "graphics/codecs/mac_icons.h"

#include <cstring>
#include <vector>

namespace qnimg {

namespace {

// Turns big-endian icon records into 8-bit indexed bitmaps. ParseColorIcon works out where each
// part of a colour record lies and refuses a bad one before a pixel is touched; ReadColorIcon
// relies on that layout, so its loops index the data without further checks. It works in two
// passes: raw pixel values go into the bitmap first, then, once the palette and the value-to-index
// map stand, the rows are rewritten in place through map and mask. The icon pair reader has a
// fixed size and needs only a length check.
uint32_t U16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
// The cast through int16_t keeps the sign, so rectangle corners may be negative: FF F0 reads as
// -16.
int32_t S16(const uint8_t* p) { return int16_t(U16(p)); }

}  // namespace

StatusCode ParseColorIcon(const uint8_t* data, size_t length, ColorIconLayout* out) {
    if (!data || !out || length < kColorIconHeaderBytes) return kImgBadImage;
    ColorIconLayout l;
    l.rowBytes = U16(data + 4) & 0x0FFF;
    l.width = S16(data + 12) - S16(data + 8);
    l.height = S16(data + 10) - S16(data + 6);
    l.pixelSize = int32_t(U16(data + 32));
    l.maskRowBytes = U16(data + 54);
    l.maskHeight = S16(data + 60) - S16(data + 56);
    l.iconRowBytes = U16(data + 68);
    l.iconHeight = S16(data + 74) - S16(data + 70);
    if (l.width <= 0 || l.height <= 0 || l.maskHeight < 0 || l.iconHeight < 0) return kImgBadImage;
    if (l.pixelSize != 1 && l.pixelSize != 2 && l.pixelSize != 4 && l.pixelSize != 8) return kImgBadImage;
    // every row holds its pixels, and the mask covers the image
    if (uint64_t(l.rowBytes) * 8 < uint64_t(l.width) * uint64_t(l.pixelSize)) return kImgBadImage;
    if (uint64_t(l.maskRowBytes) * 8 < uint64_t(l.width) || l.maskHeight < l.height) return kImgBadImage;
    // Offsets are summed in 64 bits, so big row sizes and heights cannot wrap before they are
    // compared with the length.
    uint64_t at = kColorIconHeaderBytes;
    l.maskAt = size_t(at);
    at += uint64_t(l.maskRowBytes) * uint64_t(l.maskHeight);
    l.iconAt = size_t(at);
    at += uint64_t(l.iconRowBytes) * uint64_t(l.iconHeight);
    // The eight bytes of the table's header must be there before its size field, at offset 6, is
    // read.
    if (at + 8 > length) return kImgBadImage;
    l.tableAt = size_t(at);
    l.tableSize = U16(data + at + 6);
    // The field is one less than the entry count, so 255 is the limit: 256 entries fill the
    // 256-slot arrays in ReadColorIcon.
    if (l.tableSize >= 256) return kImgBadImage;
    at += 8 + uint64_t(l.tableSize + 1) * 8;
    l.pixelsAt = size_t(at);
    at += uint64_t(l.rowBytes) * uint64_t(l.height);
    if (at > length) return kImgBadImage;
    *out = l;
    return 0;
}

// The bounds rectangle ends at byte 14, so no more is needed here. The rest is not examined, and
// true does not promise that ReadColorIcon will accept the record.
bool GetColorIconInfo(const uint8_t* data, size_t length, ImageInfo* info) {
    if (!data || length < 14) return false;
    if (info) {
        info->width = S16(data + 12) - S16(data + 8);
        info->height = S16(data + 10) - S16(data + 6);
        info->colours = 0;
        info->pages = 1;
    }
    return true;
}

StatusCode ReadColorIcon(const uint8_t* data, size_t length, CDIBitmap* bitmap) {
    if (!bitmap) return kImgNoData;
    ColorIconLayout l;
    if (const StatusCode st = ParseColorIcon(data, length, &l); st != 0) return st;
    if (!bitmap->Create(l.width, l.height, kDIBIndexed)) return kImgNoData;
    const uint32_t entries = l.tableSize + 1;
    const bool full = entries == 256;
    uint32_t uses[256] = {};
    // pixel values, one byte each
    for (int32_t y = 0; y < l.height; ++y) {
        const uint8_t* src = data + l.pixelsAt + size_t(y) * l.rowBytes;
        uint8_t* dst = bitmap->GetRowAddress(y);
        const int mask = (1 << l.pixelSize) - 1;
        for (int32_t x = 0; x < l.width; ++x) {
            const int bit = x * l.pixelSize;
            // Pixels are packed from the high bits down. With 4-bit pixels, x = 5 gives bit 20:
            // byte 2, shift 8 - 4 - 4 = 0, the low nibble.
            dst[x] = uint8_t((src[bit >> 3] >> (8 - l.pixelSize - (bit & 7))) & mask);
            if (full) ++uses[dst[x]];
        }
    }
    uint8_t map[256] = {};  // pixel value -> palette index; 0 (transparent) for values not in the table
    bitmap->SetPaletteEntry(0, 192, 192, 192);
    int32_t givenUp = -1;
    if (full) {
        // Index 0 is reserved, so 256 entries compete for 255 slots. The least used value, the
        // lowest on a tie, gets no slot and stays mapped to 0.
        givenUp = 0;
        for (int32_t v = 1; v < 256; ++v)
            if (uses[v] < uses[givenUp]) givenUp = v;
    }
    int32_t k = 1;
    for (uint32_t i = 0; i < entries && k < 256; ++i) {
        const uint8_t* e = data + l.tableAt + 8 + size_t(i) * 8;
        // Entries are matched by their own value word, not by position. If a value occurs twice,
        // the later entry wins the map.
        const uint32_t value = U16(e);
        if (value > 255 || int32_t(value) == givenUp) continue;
        bitmap->SetPaletteEntry(k, e[2], e[4], e[6]);
        map[value] = uint8_t(k);
        ++k;
    }
    bitmap->paletteCount = k;
    // entry 0 must differ from every colour of the icon
    for (bool clash = true; clash;) {
        clash = false;
        const DIBColour& zero = bitmap->palette[0];
        for (int32_t i = 1; i < k; ++i) {
            const DIBColour& c = bitmap->palette[i];
            if (c.red == zero.red && c.green == zero.green && c.blue == zero.blue) {
                // Stopping at 255 keeps the byte from wrapping and the loop finite. With
                // 192,192,192 and 192,192,193 both in the icon, entry 0 ends at blue 194.
                if (bitmap->palette[0].blue == 255) break;
                ++bitmap->palette[0].blue;
                clash = true;
                break;
            }
        }
    }
    for (int32_t y = 0; y < l.height; ++y) {
        const uint8_t* maskRow = data + l.maskAt + size_t(y) * l.maskRowBytes;
        uint8_t* row = bitmap->GetRowAddress(y);
        for (int32_t x = 0; x < l.width; ++x) {
            const bool opaque = (maskRow[x >> 3] >> (7 - (x & 7))) & 1;
            // Masked-out pixels take index 0 whatever their value was.
            row[x] = opaque ? map[row[x]] : 0;
        }
    }
    bitmap->transparentIndex = 0;
    bitmap->ResetReader();
    return 0;
}

bool GetIconPairInfo(const uint8_t*, size_t, ImageInfo* info) {
    if (info) {
        info->width = 16;
        info->height = 16;
        info->colours = 2;
        info->pages = 1;
    }
    return true;
}

StatusCode ReadIconPair(const uint8_t* data, size_t length, CDIBitmap* bitmap) {
    if (!bitmap) return kImgNoData;
    if (!data || length < 64) return kImgBadImage;
    if (!bitmap->Create(16, 16, kDIBIndexed)) return kImgNoData;
    bitmap->SetPaletteEntry(0, 192, 192, 192);
    bitmap->SetPaletteEntry(1, 0, 0, 0);
    bitmap->paletteCount = 2;
    bitmap->transparentIndex = 0;
    for (int y = 0; y < 16; ++y) {
        // The first 32 bytes are the icon's rows, the next 32 the mask's, two bytes a row. A pixel
        // becomes 1 only where both bits are set.
        const uint32_t icon = U16(data + y * 2), mask = U16(data + 32 + y * 2);
        uint8_t* row = bitmap->GetRowAddress(y);
        for (int x = 0; x < 16; ++x) row[x] = ((icon & mask) >> (15 - x)) & 1;
    }
    bitmap->ResetReader();
    return 0;
}

}  // namespace qnimg
