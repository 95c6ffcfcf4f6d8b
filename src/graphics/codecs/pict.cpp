// The PICT renderer. All numbers are big-endian; a rectangle is top, left, bottom, right. Every
// read is checked against the data's length: an opcode or a row running past the end ends the
// picture. Rows are drawn one at a time, unscaled: as 32-bit device-independent rows on colour
// devices and printers; indexed rows on palette displays, as indexes of the application palette
// (DIB_PAL_COLORS) or, on sixteen-colour displays, as 4-bit rows of the sixteen standard colours.
#include "graphics/codecs/pict.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/debuglog.h"
#include "graphics/codecs/pict_info.h"
#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi_section_over.h"

namespace qnimg {

namespace {

// Walks a picture's opcode stream and paints its bitmaps onto a device context, stepping over
// other opcodes by their lengths. DrawPICT picks the version and the frame, then Run reads opcode
// after opcode and hands bitmaps to DrawPICTBits (indexed) or DrawPICTDirectBits (direct colour),
// which unpack, convert and draw row by row. They share the read position in `in`, the row buffer
// row32 and the flag `ended`, so a handler has to leave the position just behind its data.
// ReadPICT runs the same code over a memory bitmap. Run and DrawPICT report failure as true.
constexpr int kPatternLength = 0xFFFF;  // a pixel pattern that is not type 2 ends the picture
// Data lengths of opcodes 0x00-0x23 (-1: a pixel pattern).
constexpr int kFixedLengths[0x24] = {0, 0, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4, 8, 1,
                                     -1, -1, -1, 2, 2, 0, 0, 0, 6, 6, 0, 3, 0, 1, 8, 4, 6, 2};

// The sixteen standard colours of a sixteen-colour display, as the 4-bit rows' colour table.
constexpr uint8_t kStandardColours[16][3] = {
    {0, 0, 0},       {255, 255, 255}, {192, 192, 192}, {128, 128, 128}, {128, 0, 0},   {0, 128, 0},
    {0, 0, 128},     {128, 128, 0},   {128, 0, 128},   {0, 128, 128},   {255, 0, 0},   {0, 255, 0},
    {0, 0, 255},     {255, 255, 0},   {255, 0, 255},   {0, 255, 255}};

// Nearest standard colour by squared distance; an exact match ends the search, ties keep the first.
int NearestStandardColour(uint32_t quad) {
    const int r = int((quad >> 16) & 0xFF), g = int((quad >> 8) & 0xFF), b = int(quad & 0xFF);
    int best = 0, bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const int dr = r - kStandardColours[i][0], dg = g - kStandardColours[i][1], db = b - kStandardColours[i][2];
        // The largest sum is 3 * 255 * 255 = 195075, well within an int. Grey 200,200,200 is 192
        // away from silver but 9075 from white, so it becomes index 2.
        const int d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

// How indexed rows reach the device.
enum class RowMode { kColour, kPalette, kSixteen };

// A one-row DIB header with room for 256 colour-table entries (RGB quads or 16-bit indexes).
struct RowInfo {
    // The table must follow the header directly, because DrawIndexedRow passes the whole struct to
    // GDI as a BITMAPINFO.
    BITMAPINFOHEADER header;
    uint32_t table[256];
};

// A cursor over the data. Only Has checks bounds; the number readers trust the caller to have
// asked first, and they take absolute offsets without moving pos.
struct Reader {
    const uint8_t* data;
    size_t length;
    size_t pos;
    // Comparing n with what is left, instead of adding it to pos, cannot overflow for a huge n.
    // The first test is needed because aligning an opcode can push pos one past the end, where the
    // subtraction would wrap.
    bool Has(size_t n) const { return pos <= length && n <= length - pos; }
    uint32_t U16(size_t at) const { return (uint32_t(data[at]) << 8) | data[at + 1]; }
    int32_t S16(size_t at) const { return int16_t(U16(at)); }
    uint32_t U32(size_t at) const { return (U16(at) << 16) | U16(at + 2); }
    // The data holds top, left, bottom, right; RECT wants left, top, right, bottom, hence the
    // crossed offsets.
    RECT Rect(size_t at) const { return RECT{S16(at + 2), S16(at), S16(at + 6), S16(at + 4)}; }
};

// The state of one drawing run. A bitmap handler sizes row32 to its width before the first
// DrawRow, which reads the pixels from there.
struct Renderer {
    HDC dc;
    Reader in;
    RECT frame;
    RECT dest;
    RECT clip;
    bool substitute = false;
    uint32_t substituteQuad = 0;  // blue, green, red as a little-endian word
    bool ended = false;           // the data ended inside a bitmap opcode
    std::vector<uint32_t> row32;

    // Where the bitmap's top-left corner lands on the device.
    POINT Place(const RECT& r) const {
        const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
        const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
        // The product is taken in 64 bits and an empty frame gives 0 instead of a division by
        // zero. With a frame 100 wide and a destination 50 wide, a bitmap 40 from the frame's left
        // lands 20 from the destination's left. Only the corner is scaled, not the bitmap.
        auto mul = [](int a, int b, int c) { return c == 0 ? 0 : int(int64_t(a) * b / c); };
        return POINT{dest.left + mul(r.left - frame.left, dw, fw), dest.top + mul(r.top - frame.top, dh, fh)};
    }

    // One row of 32-bit pixels at (x, y), cut to the clip rectangle.
    void DrawRow(int x, int y, int width) {
        if (y < clip.top || y >= clip.bottom || width <= 0) return;
        // The visible part is [first, last) in row pixels. With x = 4, clip.left = 10 and width
        // 20, first is 6, so drawing starts at device column 10 with source pixel 6.
        int first = std::max(0, clip.left - x);
        int last = std::min(width, clip.right - x);
        if (last <= first) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = 1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biXPelsPerMeter = info.bmiHeader.biYPelsPerMeter = 2400;
        if (StretchDIBits(dc, x + first, y, last - first, 1, first, 0, last - first, 1, row32.data(), &info,
                          DIB_RGB_COLORS, SRCCOPY) == 0)
            DebugPrint("StretchDIBits returns 0\n");
    }

    // The colour mode of an indexed bitmap of that pixel size on this device.
    RowMode ModeFor(int pixelSize) const {
        if (IsPrinting()) return RowMode::kColour;
        const int colours = GetDeviceCaps(dc, NUMCOLORS);
        // NUMCOLORS is -1 on devices deeper than 8 bits per pixel, so the test for a positive
        // count keeps them out. Smaller pixel sizes on a sixteen-colour display fall through to
        // the palette mode.
        if (pixelSize == 8 && colours > 0 && colours <= 16) return RowMode::kSixteen;
        if (GetDeviceCaps(dc, BITSPIXEL) < 9) return RowMode::kPalette;
        return RowMode::kColour;
    }

    // One indexed row at (x, y), cut to the clip rectangle.
    void DrawIndexedRow(int x, int y, int width, const uint8_t* bits, const RowInfo& info, UINT usage) {
        if (y < clip.top || y >= clip.bottom || width <= 0) return;
        int first = std::max(0, clip.left - x);
        int last = std::min(width, clip.right - x);
        if (last <= first) return;
        if (StretchDIBits(dc, x + first, y, last - first, 1, first, 0, last - first, 1, bits,
                          reinterpret_cast<const BITMAPINFO*>(&info), usage, SRCCOPY) == 0)
            DebugPrint("StretchDIBits returns 0\n");
    }

    // Skips a region by its own size word; false past the end.
    bool SkipRegion() {
        if (!in.Has(2)) return false;
        const uint32_t size = in.U16(in.pos);
        // The size word counts itself, so anything below 2 is malformed. On success the position
        // moves by the size alone, with nothing added for the word.
        if (size < 2 || !in.Has(size)) return false;
        in.pos += size;
        return true;
    }

    // Unpacks one PackBits row (bytes, or 16-bit words when `words`) from src into out.
    static void UnpackBits(const uint8_t* src, size_t n, uint8_t* out, size_t outLength, bool words) {
        // A control byte below 128 announces that many plus one literal units; a higher one
        // repeats the next unit 257 - c times. So 02 11 22 33 copies three bytes and FE AA writes
        // AA three times, or with words FE 12 34 writes 12 34 three times. Both ends are bounded:
        // a short source or a full output stops the work, and bytes of `out` that were not reached
        // keep their old contents.
        const size_t unit = words ? 2 : 1;
        size_t i = 0, o = 0;
        while (i < n && o < outLength) {
            const uint8_t c = src[i++];
            if (c < 128) {
                size_t count = (size_t(c) + 1) * unit;
                for (size_t k = 0; k < count && i < n && o < outLength; ++k) out[o++] = src[i++];
            } else {
                const size_t times = 257 - c;
                if (i + unit > n) break;
                for (size_t t = 0; t < times; ++t)
                    for (size_t k = 0; k < unit && o < outLength; ++k) out[o++] = src[i + k];
                i += unit;
            }
        }
    }

    // Reads a row's byte count and data; nullptr (and `ended`) when it runs past the end.
    const uint8_t* RowData(bool wordCount, size_t* n) {
        // The count is one byte, or two for wide rows; callers choose the word when rowBytes is
        // above 250. The position ends behind the row, ready for the next count.
        const size_t countBytes = wordCount ? 2 : 1;
        if (!in.Has(countBytes)) {
            ended = true;
            return nullptr;
        }
        *n = wordCount ? in.U16(in.pos) : in.data[in.pos];
        in.pos += countBytes;
        if (!in.Has(*n)) {
            ended = true;
            return nullptr;
        }
        const uint8_t* p = in.data + in.pos;
        in.pos += *n;
        return p;
    }

    uint32_t Quad(uint8_t r, uint8_t g, uint8_t b) const {
        // Only pure white is replaced, so a picture drawn on a dialog can blend with the button
        // face while near-whites stay as they are.
        if (substitute && r == 255 && g == 255 && b == 255) return substituteQuad;
        return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }

    // Opcodes 0x90, 0x91, 0x98, 0x99: bytes used, 0 for a failure.
    size_t DrawPICTBits(uint32_t opcode) {
        const size_t start = in.pos;
        const bool packed = opcode == 0x98 || opcode == 0x99;
        const bool masked = opcode == 0x91 || opcode == 0x99;
        if (!in.Has(10)) return 0;
        const uint32_t rb = in.U16(in.pos);
        // The top bit of the row word tells a pixel map, with depth and colour table, from a plain
        // one-bit bitmap, which has neither.
        const bool pixMap = rb & 0x8000;
        const size_t rowBytes = rb & 0x7FFF;
        const RECT bounds = in.Rect(in.pos + 2);
        in.pos += 10;
        int pixelSize = 1;
        uint32_t colours[256];
        // Pixel values beyond the end of a short colour table come out black.
        for (uint32_t& c : colours) c = 0xFF000000u;
        if (pixMap) {
            if (!in.Has(36 + 8)) return 0;
            // Ten bytes of the pixel map header are already consumed, so its pixel size, at offset
            // 28, is read at 18.
            pixelSize = int(in.U16(in.pos + 18));
            in.pos += 36;
            // The field holds the last entry's number. Widened to 32 bits, FFFF becomes 65536 and
            // is refused by the limit below instead of wrapping to 0.
            const uint32_t entries = in.U16(in.pos + 6) + 1;
            in.pos += 8;
            if (entries > 256 || !in.Has(size_t(entries) * 8)) return 0;
            for (uint32_t i = 0; i < entries; ++i) {
                const size_t at = in.pos + i * 8;
                // Colours go by position in the table; the value word of an entry is not looked
                // at. Components are 16 bits wide and only the high byte of each is kept.
                colours[i] = Quad(in.data[at + 2], in.data[at + 4], in.data[at + 6]);
            }
            in.pos += size_t(entries) * 8;
        } else {
            colours[0] = 0xFFFFFFFFu;  // one-bit bitmaps keep their white
        }
        if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8) return 0;
        if (!in.Has(18)) return 0;
        // Of these 18 bytes only the destination rectangle is used. The source rectangle before it
        // and the transfer mode after it have no effect on the drawing.
        const RECT destRect = in.Rect(in.pos + 8);
        in.pos += 18;
        if (masked && !SkipRegion()) return 0;
        const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
        // This lets the pixel loops read the row buffer unchecked: the last pixel's bits lie
        // within rowBytes. The side limits above also keep x * pixelSize far inside an int.
        if (uint64_t(width) * uint64_t(pixelSize) > uint64_t(rowBytes) * 8) return 0;
        std::vector<uint8_t> buffer(rowBytes + 1000, 0x55);
        std::fill_n(buffer.begin(), rowBytes, uint8_t(0));
        row32.assign(size_t(width), 0);
        const POINT at = Place(destRect);
        const int mask = (1 << pixelSize) - 1;
        const RowMode mode = ModeFor(pixelSize);
        RowInfo info{};
        std::vector<uint8_t> indexed;
        uint8_t standard[256] = {};
        if (mode != RowMode::kColour) {
            info.header.biSize = 40;
            info.header.biWidth = width;
            info.header.biHeight = 1;
            info.header.biPlanes = 1;
            info.header.biXPelsPerMeter = info.header.biYPelsPerMeter = 2400;
            const int entries = 1 << pixelSize;
            if (mode == RowMode::kPalette) {
                // 2-bit pixels are widened to 4 bits; the table holds application palette indexes
                info.header.biBitCount = WORD(pixelSize == 2 ? 4 : pixelSize);
                // DIB_PAL_COLORS makes GDI read the colour table as 16-bit palette indexes, not as
                // RGB quads, so the same memory is filled as words here.
                auto* indexes = reinterpret_cast<uint16_t*>(info.table);
                for (int v = 0; v < entries; ++v) {
                    const uint32_t q = colours[v];
                    indexes[v] = uint16_t(NearestAppPaletteIndex(RGB((q >> 16) & 0xFF, (q >> 8) & 0xFF, q & 0xFF)));
                }
                info.header.biClrUsed = DWORD(pixelSize == 2 ? 16 : entries);
                // GDI takes DIB rows as padded to four bytes, and the 4 extra bytes cover that
                // padding. Five 4-bit pixels need 3 bytes, GDI may read 4, and 7 are there.
                indexed.assign(pixelSize == 2 ? (size_t(width) + 1) / 2 + 4 : rowBytes + 4, 0);
            } else {
                info.header.biBitCount = 4;
                info.header.biClrUsed = 16;
                for (int i = 0; i < 16; ++i)
                    info.table[i] = (uint32_t(kStandardColours[i][0]) << 16) | (uint32_t(kStandardColours[i][1]) << 8) |
                                    kStandardColours[i][2];
                // Each possible pixel value is matched once here, so the row loop only looks up a
                // nibble.
                for (int v = 0; v < entries; ++v) standard[v] = uint8_t(NearestStandardColour(colours[v]));
                indexed.assign((size_t(width) + 1) / 2 + 4, 0);
            }
        }
        for (int y = 0; y < height; ++y) {
            if (packed) {
                size_t n = 0;
                const uint8_t* src = RowData(rowBytes > 250, &n);
                // The rows drawn so far stay on the device. The result is not 0 because the
                // headers were consumed, so Run sees `ended` and finishes the picture without
                // reporting a failure.
                if (!src) return in.pos - start;
                UnpackBits(src, n, buffer.data(), buffer.size(), false);
            } else {
                if (!in.Has(rowBytes)) {
                    ended = true;
                    return in.pos - start;
                }
                std::memcpy(buffer.data(), in.data + in.pos, rowBytes);
                in.pos += rowBytes;
            }
            if (mode == RowMode::kColour) {
                for (int x = 0; x < width; ++x) {
                    const int bit = x * pixelSize;
                    const int v = (buffer[size_t(bit >> 3)] >> (8 - pixelSize - (bit & 7))) & mask;
                    row32[size_t(x)] = colours[v];
                }
                DrawRow(at.x, at.y + y, width);
                continue;
            }
            if (mode == RowMode::kPalette && pixelSize != 2) {
                // 1, 4 and 8-bit rows have the same bit order in a DIB, so they are copied as they
                // are.
                std::memcpy(indexed.data(), buffer.data(), rowBytes);
            } else {
                // two pixels a byte, the first in the high nibble
                std::fill(indexed.begin(), indexed.end(), uint8_t(0));
                for (int x = 0; x < width; ++x) {
                    const int bit = x * pixelSize;
                    const int v = (buffer[size_t(bit >> 3)] >> (8 - pixelSize - (bit & 7))) & mask;
                    const int nibble = mode == RowMode::kSixteen ? standard[v] : v;
                    // Values 3 and 1 at x = 2 and 3 make byte 1 of the row 0x31. The bits are ORed
                    // in, which is why the row is cleared first.
                    indexed[size_t(x) / 2] |= uint8_t((x & 1) ? nibble : nibble << 4);
                }
            }
            DrawIndexedRow(at.x, at.y + y, width, indexed.data(), info,
                           mode == RowMode::kPalette ? DIB_PAL_COLORS : DIB_RGB_COLORS);
        }
        return in.pos - start;
    }

    // Opcodes 0x9A, 0x9B (after the base address): bytes used, 0 for a failure.
    size_t DrawPICTDirectBits(uint32_t opcode) {
        const size_t start = in.pos;
        // One check covers the 46 header bytes and the 18 that follow them, so the fixed fields
        // below need none of their own.
        if (!in.Has(46 + 18)) return 0;
        const size_t rowBytes = in.U16(in.pos) & 0x7FFF;
        const RECT bounds = in.Rect(in.pos + 2);
        const uint32_t packType = in.U16(in.pos + 12);
        const uint32_t components = in.U16(in.pos + 30);
        in.pos += 46;
        const RECT destRect = in.Rect(in.pos + 8);
        in.pos += 18;
        if (opcode == 0x9B && !SkipRegion()) return 0;
        const int height = bounds.bottom - bounds.top;
        if (components != 3 && components != 4) return 0;
        if (height <= 0 || height > 16384) return 0;
        if (packType == 1) {
            // unpacked rows are skipped, not drawn
            const uint64_t skip = uint64_t(rowBytes) * uint64_t(height);
            if (!in.Has(skip)) {
                ended = true;
                return in.pos - start;
            }
            in.pos += size_t(skip);
            return in.pos - start;
        }
        if (packType != 3 && packType != 4) return 0;
        // The width comes from the row size, not from the bounds: two bytes a pixel for type 3,
        // four for type 4. A rowBytes of 400 gives 200 or 100 pixels.
        const int width = int(packType == 3 ? rowBytes / 2 : rowBytes / 4);
        if (width <= 0 || width > 16384) return 0;
        const size_t unpacked = packType == 3 ? size_t(width) * 2 : size_t(width) * components;
        std::vector<uint8_t> buffer(unpacked);
        row32.assign(size_t(width), 0);
        const POINT at = Place(destRect);
        for (int y = 0; y < height; ++y) {
            size_t n = 0;
            const uint8_t* src = RowData(rowBytes > 250, &n);
            if (!src) {
                // Unlike type 3, a type 4 picture cut off inside its rows counts as a failure: Run
                // tests for 0 before it looks at `ended`.
                if (packType == 4) return 0;
                return in.pos - start;
            }
            // Clearing first makes the pixels of a row that unpacks short black instead of leaving
            // the row above in them.
            std::fill(buffer.begin(), buffer.end(), uint8_t(0));
            UnpackBits(src, n, buffer.data(), buffer.size(), packType == 3);
            for (int x = 0; x < width; ++x) {
                uint8_t r, g, b;
                if (packType == 3) {
                    const uint32_t v = (uint32_t(buffer[size_t(x) * 2]) << 8) | buffer[size_t(x) * 2 + 1];
                    // Repeating the top bits in the low ones spreads 5 bits over the full range:
                    // 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
                    auto widen = [](uint32_t c) { return uint8_t((c << 3) | (c >> 2)); };
                    r = widen((v >> 10) & 31);
                    g = widen((v >> 5) & 31);
                    b = widen(v & 31);
                } else {
                    // Type 4 rows hold whole planes one after another, red, green, blue. With four
                    // components another plane comes first; it is stepped over and never drawn.
                    const size_t plane = components == 4 ? size_t(width) : 0;
                    r = buffer[plane + size_t(x)];
                    g = buffer[plane + size_t(width) + size_t(x)];
                    b = buffer[plane + 2 * size_t(width) + size_t(x)];
                }
                row32[size_t(x)] = Quad(r, g, b);
            }
            DrawRow(at.x, at.y + y, width);
        }
        return in.pos - start;
    }

    // The data length of a skipped opcode (after the opcode); SIZE_MAX past the end.
    size_t GetPICTOpcodeLength(uint32_t op) const {
        auto word = [this](size_t at) -> size_t { return in.Has(at + 2) ? in.U16(in.pos + at) : SIZE_MAX; };
        if (op <= 0x23) {
            const int n = kFixedLengths[op];
            if (n >= 0) return size_t(n);
            const size_t type = word(0);
            return type == 2 ? 16 : size_t(kPatternLength);
        }
        if (op <= 0x2F) {
            const size_t w = word(0);
            return w == SIZE_MAX ? w : 2 + w;
        }
        // In these ranges bit 3 marks the opcodes that reuse an earlier shape and so carry less
        // data: 0x30 has an 8-byte rectangle, 0x38 nothing.
        if (op <= 0x5F) return (op & 8) ? 0 : 8;
        if (op <= 0x6F) return (op & 8) ? 4 : 12;
        // Polygons and regions start with a size that includes its own word, so unlike the other
        // counted opcodes nothing is added.
        if (op <= 0x87) return (op & 8) ? 0 : word(0);
        if (op <= 0x8F) return 0;
        if (op <= 0xAF) {
            const size_t w = word(0);
            return w == SIZE_MAX ? w : 2 + w;
        }
        if (op <= 0xCF) return 0;
        if (op <= 0xFE || op >= 0x8100) {
            if (!in.Has(4)) return SIZE_MAX;
            return 4 + size_t(in.U32(in.pos));
        }
        if (op >= 0x8000) return 0;
        // For 0x0100 to 0x7FFF the length is twice the high byte: 0x0C00 >> 7 is 24.
        return op >> 7;
    }

    // The opcode loop; false when drawn to the end, true for a failure.
    bool Run(bool version2) {
        for (;;) {
            // Version 2 opcodes begin at even offsets from the picture's start, so a pad byte
            // follows data of odd length. The data pointer must therefore be the start of the
            // picture.
            if (version2 && (in.pos & 1)) ++in.pos;
            uint32_t op;
            if (version2) {
                if (!in.Has(2)) return false;
                op = in.U16(in.pos);
                in.pos += 2;
            } else {
                if (!in.Has(1)) return false;
                op = in.data[in.pos++];
            }
            size_t skip = 0;
            // Cases here come before the table in GetPICTOpcodeLength. Those that `continue` have
            // already moved the position; those that `break` leave a length in `skip`, which is
            // checked and applied after the switch.
            switch (op) {
            case 0x00FF: return false;
            case 0x0001:
                if (!SkipRegion()) return false;
                continue;
            case 0x001E: continue;
            case 0x001F: skip = 6; break;
            // Text opcodes carry a byte count after their position bytes: here four and the count,
            // so 5 plus the text. A count of 3 skips 8 bytes.
            case 0x0028: skip = in.Has(5) ? 5 + size_t(in.data[in.pos + 4]) : SIZE_MAX; break;
            case 0x0029:
            case 0x002A: skip = in.Has(2) ? 2 + size_t(in.data[in.pos + 1]) : SIZE_MAX; break;
            case 0x002B: skip = in.Has(3) ? 3 + size_t(in.data[in.pos + 2]) : SIZE_MAX; break;
            case 0x0090:
            case 0x0091:
            case 0x0098:
            case 0x0099:
            case 0x009B:
            case 0x009A: {
                if (op == 0x9A || op == 0x9B) {
                    if (!in.Has(4)) return false;
                    // A direct bitmap opens with a base address of 0x000000FF. For 0x9A any other
                    // value means the block is skipped by its leading length word instead of being
                    // drawn.
                    if (op == 0x9A && in.U32(in.pos) != 0x000000FF) {
                        skip = GetPICTOpcodeLength(op);
                        break;
                    }
                    in.pos += 4;
                }
                const size_t used = (op == 0x9A || op == 0x9B) ? DrawPICTDirectBits(op) : DrawPICTBits(op);
                if (used == 0) return true;
                if (ended) return false;
                continue;
            }
            case 0x00A0: skip = 2; break;
            case 0x00A1:
                if (!in.Has(2)) return false;
                // The two-byte comment kind is passed first so that the length helper finds the
                // size word at the position. A size of 10 moves on by 2 + 2 + 10 bytes in all.
                in.pos += 2;
                skip = GetPICTOpcodeLength(op);
                break;
            default: skip = GetPICTOpcodeLength(op); break;
            }
            if (skip == SIZE_MAX || !in.Has(skip)) return false;
            in.pos += skip;
        }
    }
};

}  // namespace

// Returns true for a failure: bad arguments, an unknown version or a bitmap that cannot be drawn.
// Data that simply stops between opcodes counts as drawn. `dest` maps the picture's frame, while
// `clip` limits the pixels that are written.
bool DrawPICT(HDC dc, const uint8_t* data, size_t length, const RECT& dest, const RECT& clip, bool substituteWhite) {
    if (!dc || !data || length < 12) return true;
    Renderer r{dc, Reader{data, length, 0}, {}, dest, clip, false, 0, false, {}};
    if (substituteWhite) {
        // The nearest colour the device can really show is used, so the replaced white matches a
        // face painted by the same device.
        const COLORREF face = GetNearestColor(dc, GetSysColor(COLOR_BTNFACE));
        r.substitute = true;
        r.substituteQuad = 0xFF000000u | (uint32_t(GetRValue(face)) << 16) | (uint32_t(GetGValue(face)) << 8) |
                           GetBValue(face);
    }
    r.frame = r.in.Rect(2);
    bool version2 = false;
    if (data[10] == 0x11 && data[11] == 0x01) {
        r.in.pos = 12;
    } else if (length >= 14 && data[10] == 0x00 && data[11] == 0x11 && data[12] == 0x02 && data[13] == 0xFF) {
        version2 = true;
        r.in.pos = 14;
        // the header opcode: an extended header places bitmaps by its own source rectangle
        if (r.in.Has(2 + 24) && r.in.U16(14) == 0x0C00) {
            if (r.in.U16(16) == 0xFFFE) r.frame = r.in.Rect(16 + 12);
            // The header's opcode word and 24 data bytes are passed here, so Run starts at offset
            // 40. Without such a header it starts at 14.
            r.in.pos = 14 + 2 + 24;
        }
    } else {
        return true;
    }
    return r.Run(version2);
}

StatusCode ReadPICT(const uint8_t* data, size_t length, CDIBitmap* bitmap) {
    if (!data || !bitmap) return -1;
    size_t base = 0;
    // The version opcode belongs at offset 10, as 11 or 00 11. If it is not there, the picture is
    // taken to start after a 512-byte file header.
    if (length < 12 || (data[10] != 0x11 && !(data[10] == 0x00 && data[11] == 0x11))) base = 512;
    ImageInfo info;
    if (!GetPICTInfo(data, length, &info) || length <= base + 12) return -1;
    if (info.width <= 0 || info.height <= 0 || !CDIBitmap::SizeAllowed(info.width, info.height, kDIBRGBA)) return -1;
    CDIBitmap made;
    if (!made.Create(info.width, info.height, kDIBRGBA)) return -1;
    // The picture is drawn straight into the new bitmap's pixels (32-bit rows of width x 4 bytes,
    // top-down, as a section's): a frame of the largest size takes one block of pixels, not two.
    BITMAPINFO header{};
    header.bmiHeader.biSize = 40;
    header.bmiHeader.biWidth = info.width;
    header.bmiHeader.biHeight = -info.height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP section = mem ? GdiCreateDIBSectionOver(&header, made.pixels) : nullptr;
    if (!section) {
        if (mem) DeleteDC(mem);
        return -1;
    }
    HGDIOBJ old = SelectObject(mem, section);
    const RECT all{0, 0, info.width, info.height};
    const bool failed = DrawPICT(mem, data + base, length - base, all, all, false);
    // A bitmap still selected into a context cannot be deleted, so the old one goes back in first.
    SelectObject(mem, old);
    DeleteDC(mem);
    // The section goes before its memory is read or freed.
    DeleteObject(section);
    if (failed) return -1;
    for (int32_t y = 0; y < info.height; ++y) {
        uint8_t* row = made.GetRowAddress(y);
        // GDI keeps no meaningful fourth byte in 32-bit pixels, and places no bitmap covered were
        // never given one, so all are made opaque here.
        for (int32_t x = 0; x < info.width; ++x) row[x * 4 + 3] = 255;
    }
    made.alphaBits = 0;
    // The caller's bitmap changes only at this point; on every failure above it keeps its former
    // contents.
    bitmap->Swap(made);
    return 0;
}

}  // namespace qnimg
