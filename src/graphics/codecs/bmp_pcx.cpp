// BMP, PCX and DCX: header parsing with every offset and size checked against the data first, row
// readers and writers, the PCX run-length coder, DCX page location, and the in-place row expanders.
#include "graphics/codecs/bmp_pcx.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qnimg {

namespace {

// A DCX file opens with this value, stored little-endian; CountDCXPages compares it before it
// reads the page table behind it.
constexpr uint32_t kDCXMagic = 0x3ADE68B1u;

// Position of the lowest set bit, which is the right shift that brings a masked colour field down
// to bit 0: 0x03E0 gives 5. The test of mask itself ends the loop for a zero mask, which gives 0.
int32_t LowestBit(uint32_t mask) {
    int32_t n = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Number of set bits, one loop turn per bit, because mask & (mask - 1) clears the lowest one. For
// a colour mask this is the width of the field: 0x7C00 gives 5.
int32_t BitCount(uint32_t mask) {
    int32_t n = 0;
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

}  // namespace

// ---- Row expanders

void Expand1To8(uint8_t* row, int32_t n) {
    // Works in place, so x must run downwards: the packed byte x / 8 is never to the right of x,
    // and going up would overwrite packed pixels before they were read. The row needs room for n
    // bytes. The leftmost pixel is the top bit: for x = 10 the bit comes from byte 1, shifted
    // right by 5.
    for (int32_t x = n - 1; x >= 0; --x) row[x] = (row[x / 8] >> (7 - x % 8)) & 1;
}

// In place from the right, as in Expand1To8, with four pixels to a byte and the leftmost in the
// top two bits. For x = 5 the pixel is in byte 1, shifted right by 4.
void Expand2To8(uint8_t* row, int32_t n) {
    for (int32_t x = n - 1; x >= 0; --x) row[x] = (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
}

// In place from the right as well; even pixels sit in the high half of a byte and odd ones in the
// low half, so the byte 0x3A becomes 3, 10.
void Expand4To8(uint8_t* row, int32_t n) {
    for (int32_t x = n - 1; x >= 0; --x) row[x] = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
}

// Turns 16-bit pixels into blue, green, red, 0 bytes in place. The masks come in the order red,
// green, blue, and the row must have room for 4 * n bytes.
void Expand16To32(uint8_t* row, int32_t n, const uint32_t masks[3]) {
    int32_t shift[3], widen[3];
    for (int c = 0; c < 3; ++c) {
        shift[c] = LowestBit(masks[c]);
        // Left shift that moves a field narrower than 8 bits to the top of its byte; the low bits
        // become zero. With mask 0x7C00, shift is 10 and widen is 3, so a full field of 31 becomes
        // 248; a 6-bit field gets widen 2, and 63 becomes 252.
        widen[c] = 8 - std::min(BitCount(masks[c]), 8);
    }
    // Pixel x is read at 2x and written at 4x, so going from the right leaves the pixels still to
    // be read untouched. The whole value is loaded into v before its place is written, which
    // matters for pixel 0, where source and target overlap.
    for (int32_t x = n - 1; x >= 0; --x) {
        const uint32_t v = ReadLE16(row + x * 2);
        uint8_t* p = row + x * 4;
        const auto r = static_cast<uint8_t>(((v & masks[0]) >> shift[0]) << widen[0]);
        const auto g = static_cast<uint8_t>(((v & masks[1]) >> shift[1]) << widen[1]);
        const auto b = static_cast<uint8_t>(((v & masks[2]) >> shift[2]) << widen[2]);
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 0;
    }
}

// Spreads 3-byte pixels to 4 bytes in place, from the right; the row must have room for 4 * n
// bytes. The fourth byte is set to 0.
void Expand24To32(uint8_t* row, int32_t n) {
    for (int32_t x = n - 1; x >= 0; --x) {
        // All three bytes are taken before any is written, since source and target overlap near
        // the left edge: pixel 1 is read from bytes 3 to 5 and written to 4 to 7, so storing blue
        // first would destroy its green.
        const uint8_t b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
        row[x * 4] = b;
        row[x * 4 + 1] = g;
        row[x * 4 + 2] = r;
        row[x * 4 + 3] = 0;
    }
}

// ---- BMP

int32_t ParseBMPHeader(BMPHeaderView* out, const uint8_t* data, size_t length) {
    // Fills a local view and copies it to out only at the end, so a refused header leaves out
    // untouched; out may be null for a mere check. The view points into data, which must outlive
    // it. The 54 bytes cover the file header (14) and the longer info header (40), so the fixed
    // fields below can be read without further tests.
    if (!data || length < 54) return -1;
    BMPHeaderView v;
    // Data without the BM mark is taken to begin directly with the info header, the form a bitmap
    // has on the clipboard. The two cannot be confused: such data must start with the size 40 or
    // 12.
    const bool fileHeader = data[0] == 'B' && data[1] == 'M';
    const size_t headerAt = fileHeader ? 14 : 0;
    uint64_t pixelOffset = fileHeader ? ReadLE32(data + 10) : 0;
    const uint8_t* h = data + headerAt;
    const uint32_t headerSize = ReadLE32(h);
    int64_t height = 0;
    if (headerSize == 40) {
        v.width = static_cast<int32_t>(ReadLE32(h + 4));
        height = static_cast<int32_t>(ReadLE32(h + 8));
        v.bitsPerPixel = ReadLE16(h + 14);
        v.compression = static_cast<int32_t>(ReadLE32(h + 16));
        // The cap keeps a huge count from turning negative in the cast and keeps the table size
        // computed below small.
        v.coloursUsed = static_cast<int32_t>(std::min<uint32_t>(ReadLE32(h + 32), 0x10000));
        v.paletteEntrySize = 4;
    } else if (headerSize == 12) {
        // The 12-byte header has unsigned 16-bit sides, no compression field and no colour count,
        // and its palette entries are 3 bytes instead of 4.
        v.width = ReadLE16(h + 4);
        height = ReadLE16(h + 6);
        v.bitsPerPixel = ReadLE16(h + 10);
        v.paletteEntrySize = 3;
    } else {
        return -1;
    }
    // A negative height means the rows are stored from the top down. It is negated in 64 bits, so
    // the lowest 32-bit value does not overflow but becomes 0x80000000 and is refused by the range
    // test below.
    if (height < 0) {
        height = -height;
        v.topDown = true;
    }
    if (v.width <= 0 || height <= 0 || height > 0x7FFFFFFF || v.bitsPerPixel <= 0 || v.bitsPerPixel > 32) return -1;
    v.height = static_cast<int32_t>(height);
    // A count of 0 stands for the full table of the depth, 16 entries at 4 bits. Above 8 bits the
    // count is forced to 0, so a table such a file may still carry is not read.
    if (v.coloursUsed == 0 && v.bitsPerPixel <= 8) v.coloursUsed = 1 << v.bitsPerPixel;
    if (v.bitsPerPixel > 8) v.coloursUsed = 0;
    const bool fields = v.compression == 3 && (v.bitsPerPixel == 16 || v.bitsPerPixel == 32);
    const uint64_t headerEnd = headerAt + headerSize;
    // Without a file header nothing states where the pixels start, so they are taken to follow the
    // header and its masks or colour table directly. At 8 bits with a full table that is 40 + 256
    // * 4 = 1064.
    if (!fileHeader)
        pixelOffset = headerSize + (fields ? 12 : 0) + static_cast<uint64_t>(v.coloursUsed) * v.paletteEntrySize;
    if (v.bitsPerPixel <= 8 || v.compression == 3) {
        // The colour table (or the masks) must lie inside the data too.
        const uint64_t tableBytes = fields ? 12 : static_cast<uint64_t>(v.coloursUsed) * v.paletteEntrySize;
        if (headerEnd + tableBytes > length) return -1;
        v.paletteData = data + headerEnd;
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored
    // in 16.
    const uint64_t stride = ((static_cast<uint64_t>(v.bitsPerPixel) * v.width + 7) / 8 + 3) & ~uint64_t(3);
    // The offset is tested first, since length - pixelOffset would otherwise wrap. The product
    // fits 64 bits because width and height stay below 2^31 and the depth is at most 32; raising
    // those limits would need a new test here.
    if (pixelOffset > length || stride * static_cast<uint64_t>(v.height) > length - pixelOffset) return -1;
    // 16-bit pixels have 5 bits per colour unless the file brings masks. A zero mask in the file
    // leaves the default for that colour.
    if (v.bitsPerPixel == 16) {
        v.masks[0] = 0x7C00;
        v.masks[1] = 0x03E0;
        v.masks[2] = 0x001F;
        if (fields) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t m = ReadLE32(v.paletteData + 4 * c) & 0xFFFF;
                if (m) v.masks[c] = m;
            }
        }
    }
    v.header = h;
    v.pixelData = data + pixelOffset;
    if (out) *out = v;
    return 0;
}

// Reads only the header, and info must not be null. The colour count is 0 for images above 8 bits.
// Compression and the exact depth are not tested here as they are in ReadBMP, so success does not
// promise that the pixels can be read.
bool GetBMPInfo(const uint8_t* data, size_t length, ImageInfo* info) {
    BMPHeaderView v;
    if (ParseBMPHeader(&v, data, length) != 0) return false;
    info->width = v.width;
    info->height = v.height;
    info->colours = v.coloursUsed;
    info->pages = 1;
    return v.width > 0 && v.height > 0;
}

// Returns 0 or an image error code. The header is checked before the bitmap is created, but a stop
// in the row loop leaves the bitmap created and only partly filled.
StatusCode ReadBMP(const uint8_t* data, size_t length, CDIBitmap* bitmap) {
    BMPHeaderView v;
    if (!data || length < 26 || !bitmap || ParseBMPHeader(&v, data, length) != 0) return kImgBadImage;
    // Run-length and other codings are not read (as if uncompressed they would give noise).
    if (v.compression != 0 && v.compression != 3) return kImgBadImage;
    const int32_t bits = v.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kImgBadDepth;
    const int32_t kind = bits == 1 ? kDIBMono : (bits <= 8 ? kDIBIndexed : kDIBRGBA);
    if (!bitmap->Create(v.width, v.height, kind)) return kImgNoData;
    if (bits <= 8) {
        if (!v.paletteData) return kImgBadImage;
        // Table entries beyond 256 are skipped; entries are stored blue, green, red, hence the
        // reversed indexes below.
        const int32_t n = std::min(v.coloursUsed, 256);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* e = v.paletteData + static_cast<size_t>(i) * v.paletteEntrySize;
            bitmap->SetPaletteEntry(i, e[2], e[1], e[0]);
        }
    }
    const size_t sourceRow = (static_cast<size_t>(bits) * v.width + 7) / 8;
    const size_t stride = (sourceRow + 3) & ~size_t(3);
    // Bytes a row takes once expanded. A file row is copied to the start of the bitmap's row and
    // expanded there, so the row must hold the expanded size; the packed size is never larger.
    const size_t needed = bits > 8 ? static_cast<size_t>(v.width) * 4
                                   : (bits == 1 ? (static_cast<size_t>(v.width) + 7) / 8 : static_cast<size_t>(v.width));
    if (static_cast<size_t>(bitmap->rowBytes) < needed) return kImgBadImage;
    for (int32_t i = 0; i < v.height; ++i) {
        // Rows are stored from the bottom up unless the height was negative: in a 10-row image,
        // stored row 0 goes to row 9.
        const int32_t y = v.topDown ? i : v.height - 1 - i;
        uint8_t* dst = bitmap->GetRowAddress(y);
        std::memcpy(dst, v.pixelData + static_cast<size_t>(i) * stride, sourceRow);
        // Depths 1, 8 and 32 already have the bitmap's own layout, so the copy is enough.
        switch (bits) {
        case 4: Expand4To8(dst, v.width); break;
        case 16: Expand16To32(dst, v.width, v.masks); break;
        case 24: Expand24To32(dst, v.width); break;
        default: break;
        }
        if (bitmap->TickProgress(i)) return kImgBadImage;
    }
    return 0;
}

// Gives 0 when there is nothing to write, when memory runs out or when the progress call asks to
// stop. The bitmap itself may change: an indexed one has its palette compacted, and a mono one
// without two colours gets black and white.
MemHandle WriteBMP(CDIBitmap* bitmap) {
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 || !bitmap->pixels) return 0;
    CImageWrite out;
    if (!out.Open()) return 0;
    if (bitmap->kind == kDIBIndexed) bitmap->CompactPalette();
    int32_t bits = 24, entries = 0;
    if (bitmap->kind == kDIBMono) {
        bits = 1;
        entries = std::max(bitmap->paletteCount, 2);
        if (bitmap->paletteCount < 2) bitmap->SetBlackWhitePalette();
    } else if (bitmap->kind == kDIBIndexed) {
        entries = bitmap->paletteCount;
        // The depth follows from the colours left after compacting, so this must come after
        // CompactPalette: 2 entries are written with 1 bit, 16 with 4 and 17 with 8.
        bits = entries < 3 ? 1 : (entries <= 16 ? 4 : 8);
    }
    const int32_t w = bitmap->width, h = bitmap->height;
    // Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32
    // * 4 gives 16 bytes.
    const uint32_t rowBytes = static_cast<uint32_t>((static_cast<int64_t>(bits) * w + 31) / 32 * 4);
    // The pixels follow the headers and a table of 4-byte entries: with 16 colours they start at
    // 54 + 64 = 118.
    const uint32_t offset = 54 + 4 * static_cast<uint32_t>(entries);
    uint8_t header[54] = {'B', 'M'};
    PutLE32(header + 2, offset + rowBytes * static_cast<uint32_t>(h));
    PutLE32(header + 10, offset);
    PutLE32(header + 14, 40);
    PutLE32(header + 18, static_cast<uint32_t>(w));
    // The positive height declares rows from the bottom up, which is the order the loop below
    // writes them in.
    PutLE32(header + 22, static_cast<uint32_t>(h));
    PutLE16(header + 26, 1);
    PutLE16(header + 28, static_cast<uint32_t>(bits));
    PutLE32(header + 46, static_cast<uint32_t>(entries));
    if (!out.Append(header, sizeof header)) return 0;
    for (int32_t i = 0; i < entries; ++i) {
        const DIBColour& c = bitmap->palette[i];
        const uint8_t e[4] = {c.blue, c.green, c.red, 0};
        if (!out.Append(e, 4)) return 0;
    }
    std::vector<uint8_t> row(rowBytes);
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* src = bitmap->GetRowAddress(h - 1 - i);
        // Needed for each row: the 1-bit and 4-bit cases only OR bits in, so the previous row
        // would show through, and the padding must be zero.
        std::fill(row.begin(), row.end(), 0);
        if (bitmap->kind == kDIBMono) {
            std::memcpy(row.data(), src, std::min<size_t>(rowBytes, static_cast<size_t>(bitmap->rowBytes)));
        } else if (bits == 1) {
            // With at most two entries the low bit of an index is the whole index; pixel 0 goes to
            // the top bit.
            for (int32_t x = 0; x < w; ++x)
                if (src[x] & 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        } else if (bits == 4) {
            for (int32_t x = 0; x < w; ++x) row[x / 2] |= static_cast<uint8_t>(x % 2 ? src[x] & 0x0F : src[x] << 4);
        } else if (bits == 8) {
            std::memcpy(row.data(), src, static_cast<size_t>(w));
        } else {
            // Keeps blue, green and red and drops the fourth byte.
            for (int32_t x = 0; x < w; ++x) {
                row[x * 3] = src[x * 4];
                row[x * 3 + 1] = src[x * 4 + 1];
                row[x * 3 + 2] = src[x * 4 + 2];
            }
        }
        if (!out.Append(row.data(), rowBytes)) return 0;
        if (bitmap->TickProgress(i)) return 0;
    }
    return out.TakeHandle();
}

// ---- PCX

bool DecodePCXRow(const uint8_t* data, size_t length, size_t* at, uint8_t* line, size_t lineBytes) {
    // Decodes one line of lineBytes bytes starting at *at, and moves *at past it only on success.
    // A byte below 192 is a pixel byte itself; from 192 up its low six bits are a count for the
    // byte that follows, so 197, 9 gives five nines. A count of zero uses up two bytes and writes
    // nothing.
    size_t filled = 0, i = *at;
    while (filled < lineBytes) {
        if (i >= length) return false;
        const uint8_t b = data[i++];
        if (b < 192) {
            line[filled++] = b;
            continue;
        }
        if (i >= length) return false;  // a count needs its byte
        const uint8_t value = data[i++];
        // A run never continues into the next line: the rest of it is dropped.
        const size_t count = std::min<size_t>(b & 0x3F, lineBytes - filled);
        std::memset(line + filled, value, count);
        filled += count;
    }
    *at = i;
    return true;
}

// Codes one line on its own, so no run crosses into the next, and returns 1, or 0 if a write
// failed. After a failure ok stays false and nothing more is appended.
int32_t EncodePCXRow(const uint8_t* line, size_t lineBytes, CImageWrite* out) {
    uint8_t buffer[512];
    size_t used = 0;
    bool ok = true;
    // Codes go out two bytes at a time; the buffer is written whenever it cannot take two more.
    auto put = [&](uint8_t first, uint8_t second, bool pair) {
        if (used + 2 > sizeof buffer) {
            ok = ok && out->Append(buffer, used);
            used = 0;
        }
        buffer[used++] = first;
        if (pair) buffer[used++] = second;
    };
    for (size_t i = 0; i < lineBytes;) {
        size_t run = 1;
        while (i + run < lineBytes && line[i + run] == line[i]) ++run;
        const uint8_t b = line[i];
        if (run == 1) {
            // A single byte of 192 or more would be read as a count, so it goes out as a run of
            // one: 200 becomes 193, 200.
            if (b >= 192) put(193, b, true);
            else put(b, 0, false);
        } else {
            // A count has six bits, so long runs are split: 130 sevens become 255, 7, then 255, 7,
            // then 196, 7, for 63 + 63 + 4.
            for (size_t left = run; left > 0;) {
                const size_t piece = std::min<size_t>(left, 63);
                put(static_cast<uint8_t>(192 + piece), b, true);
                left -= piece;
            }
        }
        i += run;
    }
    if (used) ok = ok && out->Append(buffer, used);
    return ok ? 1 : 0;
}

namespace {

struct PCXHeader {
    int32_t version = 0, bitsPerPixel = 0, planes = 0, bytesPerLine = 0, width = 0, height = 0;
};

// Accepts only the run-length coded form with a complete 128-byte header and a line size above
// zero. The depth and plane combination is left for ReadPCX to judge.
bool ParsePCXHeader(const uint8_t* data, size_t length, PCXHeader* h) {
    if (!data || length < 128 || data[0] != 10 || data[2] != 1) return false;
    h->version = data[1];
    h->bitsPerPixel = data[3];
    h->planes = data[65];
    h->bytesPerLine = ReadLE16(data + 66);
    if (h->bytesPerLine * h->planes == 0) return false;
    // The header holds first and last coordinates, both inclusive, hence the + 1 below: 0 to 639
    // is 640 wide. A last coordinate before the first wraps in 16 bits, as 5 - 10 gives 65531, and
    // the limit refuses it along with sides above 32767.
    const uint32_t dx = static_cast<uint16_t>(ReadLE16(data + 8) - ReadLE16(data + 4));
    const uint32_t dy = static_cast<uint16_t>(ReadLE16(data + 10) - ReadLE16(data + 6));
    if (dx > 32766 || dy > 32766) return false;
    h->width = static_cast<int32_t>(dx) + 1;
    h->height = static_cast<int32_t>(dy) + 1;
    return true;
}

}  // namespace

// Colours are given roughly, from bits per pixel over all planes: 2 or 256 for palette images, and
// 0 for true colour as in GetBMPInfo.
bool GetPCXInfo(const uint8_t* data, size_t length, ImageInfo* info) {
    PCXHeader h;
    if (!ParsePCXHeader(data, length, &h)) return false;
    const int32_t bits = h.bitsPerPixel * h.planes;
    info->width = h.width;
    info->height = h.height;
    info->colours = bits <= 2 ? 2 : (bits <= 8 ? 256 : 0);
    info->pages = 1;
    return true;
}

// Decodes a line of all planes into a buffer, then unpacks it into the bitmap's row. An error or a
// stop in the loop leaves the bitmap created, with the rows done so far.
StatusCode ReadPCX(const uint8_t* data, size_t length, CDIBitmap* bitmap) {
    PCXHeader h;
    if (!bitmap || !ParsePCXHeader(data, length, &h)) return -1;
    int32_t bits = h.bitsPerPixel * h.planes;
    if (bits == 3) bits = 4;
    const int32_t bpp = h.bitsPerPixel, planes = h.planes;
    // The layouts PCX files use: one plane of 1, 2, 4 or 8 bits, bit planes (1 bit x 3 or 4), and
    // colour planes (8 bits x 3, or 4 with the last ignored).
    const bool onePlane = planes == 1 && (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8);
    const bool bitPlanes = bpp == 1 && (planes == 3 || planes == 4);
    const bool colourPlanes = bpp == 8 && (planes == 3 || planes == 4);
    if (!onePlane && !bitPlanes && !colourPlanes) return -1;
    const int32_t kind = bits == 1 ? kDIBMono : (bits <= 8 ? kDIBIndexed : kDIBRGBA);
    const size_t lineBytes = static_cast<size_t>(h.bytesPerLine) * planes;
    // Tested ahead of the length test so that a size the bitmap class refuses is reported as such;
    // Create comes only after both.
    if (!CDIBitmap::SizeAllowed(h.width, h.height, kind)) return kImgNoData;
    // Two bytes of data give at most 63 bytes of a line, so a file too short for the rows its header
    // declares fails in decoding anyway: refused before a bitmap of that size is made.
    if (static_cast<uint64_t>(length - 128) * 63 < static_cast<uint64_t>(lineBytes) * static_cast<uint64_t>(h.height) * 2)
        return -1;
    // Fresh pixels are zero already: writing zeros again would commit every page of a large bitmap.
    if (!bitmap->Create(h.width, h.height, kind)) return kImgNoData;
    std::vector<uint8_t> line(lineBytes);
    const size_t perPlane = static_cast<size_t>(h.bytesPerLine);
    const int32_t w = h.width;
    // The coded lines start right after the header, and at runs on from line to line, so the lines
    // can only be decoded in order.
    size_t at = 128;
    for (int32_t y = 0; y < h.height; ++y) {
        if (bitmap->TickProgress(y)) return -1;
        if (!DecodePCXRow(data, length, &at, line.data(), lineBytes)) return -1;
        uint8_t* dst = bitmap->GetRowAddress(y);
        if (onePlane && (bpp == 1 || bpp == 8)) {
            // The file's line may be longer or shorter than the bitmap's row, so the shorter
            // length is copied; the other branches limit x by perPlane for the same reason.
            std::memcpy(dst, line.data(), std::min(perPlane, static_cast<size_t>(bitmap->rowBytes)));
        } else if (onePlane && bpp == 2) {
            for (int32_t x = 0; x < w && static_cast<size_t>(x / 4) < perPlane; ++x)
                dst[x] = (line[x / 4] >> (6 - 2 * (x % 4))) & 3;
        } else if (onePlane) {
            for (int32_t x = 0; x < w && static_cast<size_t>(x / 2) < perPlane; ++x)
                dst[x] = x % 2 ? line[x / 2] & 0x0F : line[x / 2] >> 4;
        } else if (colourPlanes) {
            // The planes lie one after the other in the line, red, green, blue, while the bitmap
            // wants blue first. The fourth byte stays zero, even with a fourth plane.
            for (int32_t x = 0; x < w && static_cast<size_t>(x) < perPlane; ++x) {
                dst[x * 4 + 2] = line[x];
                dst[x * 4 + 1] = line[perPlane + x];
                dst[x * 4] = line[2 * perPlane + x];
            }
        } else {
            // Plane p supplies bit p of the index: a pixel set in planes 0 and 2 gets index 5. The
            // OR relies on the new bitmap's pixels being zero.
            for (int32_t p = 0; p < planes; ++p) {
                const uint8_t* plane = line.data() + p * perPlane;
                for (int32_t x = 0; x < w && static_cast<size_t>(x / 8) < perPlane; ++x)
                    if (plane[x / 8] & (0x80 >> (x % 8))) dst[x] |= static_cast<uint8_t>(1 << p);
            }
        }
    }
    if (bits < 16) {
        // The header has room for 16 colours, 48 bytes from offset 16. They are set first and then
        // replaced when the file ends with a 256-colour table or has version 3.
        const int32_t n = bits == 1 ? 2 : 16;
        for (int32_t i = 0; i < n; ++i) bitmap->SetPaletteEntry(i, data[16 + i * 3], data[17 + i * 3], data[18 + i * 3]);
        // The large table is the last 768 bytes, announced by a 12 just before them. It is found
        // from the end, so length must be the exact length of the image; for a DCX page that is
        // the length LocateDCXPage works out.
        if (h.version == 5 && length >= 769 && data[length - 769] == 12) {
            const uint8_t* p = data + length - 768;
            for (int32_t i = 0; i < 256; ++i) bitmap->SetPaletteEntry(i, p[i * 3], p[i * 3 + 1], p[i * 3 + 2]);
        } else if (h.version == 3) {
            // No palette in the file.
            if (bits == 1) bitmap->SetGreyRamp(1);
            else bitmap->SetColourCube();
        }
    }
    return 0;
}

// Writes mono and indexed bitmaps as one plane; 32-bit ones are refused with 0. The bitmap's
// pixels and palette are only read.
MemHandle WritePCX(CDIBitmap* bitmap) {
    if (!bitmap || !bitmap->pixels || bitmap->kind == kDIBRGBA) return 0;
    CImageWrite out;
    if (!out.Open()) return 0;
    const bool eight = bitmap->kind == kDIBIndexed;
    const int32_t w = bitmap->width, h = bitmap->height;
    const size_t natural = eight ? static_cast<size_t>(w) : (static_cast<size_t>(w) + 7) / 8;
    // Rows are padded to a multiple of 4 bytes, and the padded size goes into the header and is
    // coded too, so a reader must take the line size from there: 10 pixels of 8 bits give lines of
    // 12 bytes.
    const size_t lineBytes = (natural + 3) & ~size_t(3);
    uint8_t header[128] = {};
    header[0] = 10;
    // Version 5 goes with the palette at the end of the file. A mono bitmap gets version 3, which
    // ReadPCX answers with a grey ramp, so its own palette is not stored.
    header[1] = eight ? 5 : 3;
    header[2] = 1;
    header[3] = eight ? 8 : 1;
    PutLE16(header + 8, static_cast<uint32_t>(w - 1));
    PutLE16(header + 10, static_cast<uint32_t>(h - 1));
    if (eight && bitmap->paletteCount <= 16) {
        for (int32_t i = 0; i < bitmap->paletteCount; ++i) {
            header[16 + i * 3] = bitmap->palette[i].red;
            header[17 + i * 3] = bitmap->palette[i].green;
            header[18 + i * 3] = bitmap->palette[i].blue;
        }
    }
    header[65] = 1;
    PutLE16(header + 66, static_cast<uint32_t>(lineBytes));
    PutLE16(header + 68, 1);
    if (!out.Append(header, sizeof header)) return 0;
    std::vector<uint8_t> line(lineBytes);
    for (int32_t y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), 0);
        std::memcpy(line.data(), bitmap->GetRowAddress(y), natural);
        if (!EncodePCXRow(line.data(), lineBytes, &out)) return 0;
        if (bitmap->TickProgress(y)) return 0;
    }
    // Every 8-bit file ends with the 256-colour palette: readers of 8-bit PCX look for it there,
    // whatever the header holds.
    if (eight) {
        // The 12 marks the table, and entries beyond the bitmap's palette stay black. The full 769
        // bytes are written even for a few colours, because ReadPCX looks for the mark at that
        // distance from the end.
        uint8_t trailer[769] = {12};
        for (int32_t i = 0; i < bitmap->paletteCount && i < 256; ++i) {
            trailer[1 + i * 3] = bitmap->palette[i].red;
            trailer[2 + i * 3] = bitmap->palette[i].green;
            trailer[3 + i * 3] = bitmap->palette[i].blue;
        }
        if (!out.Append(trailer, sizeof trailer)) return 0;
    }
    return out.TakeHandle();
}

// ---- DCX

int32_t CountDCXPages(const uint8_t* data, size_t length) {
    // The table behind the mark is a list of 4-byte page offsets that ends with a zero. An offset
    // outside the data also ends the count, as does the end of the data.
    if (!data || length < 8 || ReadLE32(data) != kDCXMagic) return 0;
    int32_t count = 0;
    for (size_t at = 4; at + 4 <= length; at += 4) {
        const uint32_t offset = ReadLE32(data + at);
        if (offset == 0 || offset >= length) break;
        ++count;
    }
    return count;
}

// A page runs from its own offset to the next one in the table, or to the end of the data when the
// next is zero or there is no room for one. Pages must therefore lie in ascending order: with
// offsets 500 and 300 page 0 is refused. The outputs are set only on success.
bool LocateDCXPage(const uint8_t* data, size_t length, int32_t page, size_t* offset, size_t* pageLength) {
    if (page < 0 || page >= CountDCXPages(data, length)) return false;
    const uint64_t at = 4 + 4 * static_cast<uint64_t>(page);
    if (at + 4 > length) return false;
    const uint64_t start = ReadLE32(data + at);
    const uint64_t next = at + 8 <= length ? ReadLE32(data + at + 4) : 0;
    const uint64_t end = next == 0 ? length : next;
    if (start == 0 || start >= end || end > length) return false;
    *offset = static_cast<size_t>(start);
    *pageLength = static_cast<size_t>(end - start);
    return true;
}

// Page numbers start at 0; the description is that of the PCX image within the page.
bool GetDCXInfo(const uint8_t* data, size_t length, int32_t page, ImageInfo* info) {
    size_t offset = 0, pageLength = 0;
    if (!LocateDCXPage(data, length, page, &offset, &pageLength)) return false;
    if (!GetPCXInfo(data + offset, pageLength, info)) return false;
    // Must come after GetPCXInfo, which sets the page count to 1.
    info->pages = CountDCXPages(data, length);
    return true;
}

// A page is a complete PCX image, so ReadPCX gets just its bytes and cannot run on into the next
// page.
StatusCode ReadDCXPage(const uint8_t* data, size_t length, int32_t page, CDIBitmap* bitmap) {
    size_t offset = 0, pageLength = 0;
    if (page < 0 || !bitmap || !LocateDCXPage(data, length, page, &offset, &pageLength)) return -1;
    return ReadPCX(data + offset, pageLength, bitmap);
}

// Gives 0 for a null handle or a failed lock, the same answer as for data that is not DCX. The
// lock is held until the count is done.
int32_t CountDCXPagesInHandle(MemHandle handle) {
    if (!handle) return 0;
    HandleLock lock(handle);
    if (!lock) return 0;
    return CountDCXPages(lock.as<const uint8_t>(), GetHandleLength(handle));
}

}  // namespace qnimg
