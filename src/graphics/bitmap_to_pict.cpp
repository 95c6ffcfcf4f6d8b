// BitmapToPICT, BitmapToColorIcon, PICTToBitmap and the PackBits row coder.
#include "graphics/bitmap_to_pict.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/codecs/pict.h"
#include "graphics/device_image.h"
#include "graphics/dibitmap.h"
#include "graphics/drawing/app_palette.h"
#include "graphics/image_cache.h"
#include "graphics/picture_data_item.h"

namespace {

// Big-endian writer over a growing buffer.
struct BEWriter {
    std::vector<uint8_t> bytes;
    void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    // Only the low 16 bits go out, because U8 casts each value to a byte: 0x12345 is written as 23
    // 45. Callers rely on this, or check the range first.
    void U16(uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    // Eight bytes in the order top, left, bottom, right, so the height goes before the width.
    void Rect(int32_t h, int32_t w) {
        U16(0);
        U16(0);
        U16(uint32_t(h));
        U16(uint32_t(w));
    }
    void Append(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
};

// 16.16 fixed point: the high word 0x0048 is 72 and the fraction is zero.
constexpr uint32_t kResolution72 = 0x00480000;

// The bitmap read as a DIB, its colours numbered and its rows flipped and mapped.
struct MappedBitmap {
    int32_t width = 0, height = 0, depth = 0, colours = 0;
    uint32_t rowBytes = 0;
    std::vector<uint8_t> table;  // colours x 8 bytes
    std::vector<uint8_t> rows;   // top row first
};

// Every failure returns before the first write to `out`, so a false result leaves it as it was. On
// success `colours` is at least 1.
bool MapBitmap(HBITMAP bitmap, HPALETTE palette, MappedBitmap* out) {
    BITMAPINFOHEADER* header = nullptr;
    uint32_t rowBytes = 0;
    uint8_t* bits = HBITMAPToDIB(bitmap, palette, &header, &rowBytes);
    if (!bits) return false;
    // Both DIB buffers are freed on each return below. `dibTable` points into the header's buffer,
    // so it must not outlive this function.
    std::unique_ptr<uint8_t, decltype(&std::free)> ownBits(bits, &std::free);
    std::unique_ptr<BITMAPINFOHEADER, decltype(&std::free)> ownHeader(header, &std::free);
    const int32_t depth = header->biBitCount;
    const int32_t width = header->biWidth, height = header->biHeight;
    // the PICT rectangles and row bytes are 16-bit quantities
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF || rowBytes > 0x3FFF) return false;
    uint8_t oldToNew[256] = {}, newToOld[256] = {};
    const int32_t colours = CountUsedColours(oldToNew, newToOld, rowBytes, uint32_t(height), bits, depth, width);
    if (colours <= 0) return false;
    // The colour table follows the header at biSize, not at the size of the struct, since a DIB
    // header may be a longer variant.
    const auto* dibTable = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + header->biSize);
    // old indices beyond the DIB's own table read as black
    RGBQUAD full[256] = {};
    const uint32_t have = DIBColourCount(header);
    std::memcpy(full, dibTable, sizeof(RGBQUAD) * (have < 256 ? have : 256));
    out->width = width;
    out->height = height;
    out->depth = depth;
    out->colours = colours;
    out->rowBytes = rowBytes;
    out->table.assign(size_t(colours) * 8, 0);
    BuildColorSpecTable(full, out->table.data(), colours, newToOld);
    out->rows.assign(size_t(rowBytes) * size_t(height), 0);
    // The rows are renumbered with `oldToNew` while the table above was ordered by `newToOld`;
    // both must come from the same CountUsedColours call or pixels would show the wrong colours.
    CopyRowsFlipped(bits, out->rows.data(), rowBytes, uint32_t(height), oldToNew, depth);
    return true;
}

// The pixel map fields from the row bytes on (46 bytes).
void PixelMap(BEWriter& w, const MappedBitmap& m) {
    // The top bit marks a pixel map rather than a 1-bit bitmap: 40 bytes a row gives 0x8028.
    // MapBitmap's limit on `rowBytes` keeps the size clear of the flag bits.
    w.U16(0x8000 | m.rowBytes);
    w.Rect(m.height, m.width);
    w.U16(0);  // version
    w.U16(0);  // pack type
    w.U32(0);  // pack size
    w.U32(kResolution72);
    w.U32(kResolution72);
    w.U16(0);  // pixel type
    w.U16(uint32_t(m.depth));
    w.U16(1);
    w.U16(uint32_t(m.depth));
    w.U32(0);  // plane bytes
    w.U32(0);  // table
    w.U32(0);  // reserved
}

void ColourTable(BEWriter& w, const MappedBitmap& m) {
    w.U32(0);  // seed
    w.U16(0);  // flags
    // The count is stored less one, so 256 colours give 255. MapBitmap refuses zero colours, which
    // would wrap here to 0xFFFF.
    w.U16(uint32_t(m.colours - 1));
    w.Append(m.table.data(), m.table.size());
}

MemHandle ToHandle(const std::vector<uint8_t>& bytes) {
    MemHandle h = 0;
    if (bytes.size() > UINT32_MAX || HandleFromBytes(bytes.data(), &h, uint32_t(bytes.size())) != 0) return 0;
    return h;
}

// An empty `*handle` simply takes over the new picture. Otherwise the picture's bytes are appended
// to it and the temporary handle is freed, whether or not the append worked.
int32_t AppendAsPICTHook(HBITMAP bitmap, MemHandle* handle) {
    if (!handle) return -1;
    MemHandle made = BitmapToPICT(bitmap, nullptr);
    if (!made) return -1;
    if (!*handle) {
        *handle = made;
        return 0;
    }
    const uint32_t n = GetHandleLength(made);
    StatusCode st = -1;
    {
        // The inner block ends the lock before FreeHandle runs.
        HandleLock lock(made);
        if (lock) st = AppendHandleBytes(lock.data(), *handle, n);
    }
    FreeHandle(&made);
    return st == 0 ? 0 : -1;
}

}  // namespace

// A run is coded as 1 - count and the byte, a literal as count - 1 and its bytes. The row 5 5 5 5
// 7 8 becomes FD 05 01 07 08.
size_t PackBitsRow(const uint8_t* row, uint8_t* output, size_t length) {
    if (!row || !output) return 0;
    size_t in = 0, out = 0;
    auto runAt = [&](size_t at) {
        size_t k = 1;
        while (at + k < length && k < 127 && row[at + k] == row[at]) ++k;
        return k;
    };
    while (in < length) {
        const size_t run = runAt(in);
        // A run of two would take two bytes, no fewer than inside a literal, and could split that
        // literal and cost another count byte.
        if (run >= 3) {
            output[out++] = uint8_t(1 - int(run));
            output[out++] = row[in];
            in += run;
            continue;
        }
        // a literal run: up to where a run of three begins, 127 bytes, or the end
        const size_t start = in;
        while (in < length && in - start < 127 && runAt(in) < 3) ++in;
        // Never zero: the run at the literal's first byte is already known to be shorter than
        // three, so the loop moves at least once and n - 1 lies in 0 to 126.
        const size_t n = in - start;
        output[out++] = uint8_t(n - 1);
        std::memcpy(output + out, row + start, n);
        out += n;
    }
    return out;
}

MemHandle BitmapToPICT(HBITMAP bitmap, HPALETTE palette) {
    MappedBitmap m;
    if (!MapBitmap(bitmap, palette, &m)) return 0;
    BEWriter w;
    w.bytes.reserve(size_t(m.rowBytes) * size_t(m.height) + 256 + m.table.size());
    w.U16(0);  // the size, filled in at the end
    w.Rect(m.height, m.width);
    w.U16(0x0011);
    w.U16(0x02FF);
    w.U16(0x0C00);
    w.U16(0xFFFE);
    w.U16(0);
    w.U32(kResolution72);
    w.U32(kResolution72);
    w.Rect(m.height, m.width);
    w.U32(0);
    w.U16(0x0001);  // clip region
    // The region's length counts this word too: 2 + 8 bytes of rectangle, with no further region
    // data.
    w.U16(10);
    w.Rect(m.height, m.width);
    // The opcode and the row coding below must agree, so both follow this one flag; rows under 8
    // bytes are stored raw.
    const bool packed = m.rowBytes >= 8;
    w.U16(packed ? 0x0098 : 0x0090);
    PixelMap(w, m);
    ColourTable(w, m);
    // Source and destination rectangles are equal, so the picture draws unscaled.
    w.Rect(m.height, m.width);
    w.Rect(m.height, m.width);
    w.U16(0);  // transfer mode
    if (packed) {
        // Room for the worst case, a row without runs, which needs one count byte per 127: 300
        // bytes may code to 303. The buffer is reused for each row.
        std::vector<uint8_t> coded(m.rowBytes + (m.rowBytes + 126) / 127 + 2);
        for (int32_t y = 0; y < m.height; ++y) {
            const size_t n = PackBitsRow(m.rows.data() + size_t(y) * m.rowBytes, coded.data(), m.rowBytes);
            // The width of the count depends on `rowBytes`, not on n. At 250 bytes the worst row
            // codes to 252, which still fits one byte.
            if (m.rowBytes > 250) w.U16(uint32_t(n));
            else w.U8(uint32_t(n));
            w.Append(coded.data(), n);
        }
    } else {
        w.Append(m.rows.data(), m.rows.size());
    }
    // Packed rows can leave an odd length, and opcodes in a version 2 picture start at even
    // offsets.
    if (w.bytes.size() & 1) w.U8(0);
    w.U16(0x00FF);
    // Taken after the end opcode so that it counts everything. Only the low 16 bits fit the field:
    // 70000 (0x11170) is stored as 0x1170.
    const size_t total = w.bytes.size();
    w.bytes[0] = uint8_t(total >> 8);
    w.bytes[1] = uint8_t(total);
    return ToHandle(w.bytes);
}

MemHandle BitmapToColorIcon(HBITMAP bitmap, HPALETTE palette, const uint8_t* maskBits) {
    MappedBitmap m;
    if (!MapBitmap(bitmap, palette, &m) || m.rowBytes > 0x0FFF) return 0;
    // Mask rows are padded to whole bytes in the record but to 4 bytes in the DIB: a width of 33
    // gives 5 and 8.
    const uint32_t maskRow = uint32_t((m.width + 7) / 8);
    const uint32_t dibMaskRow = uint32_t(((m.width + 31) / 32) * 4);
    std::vector<uint8_t> mask(size_t(maskRow) * size_t(m.height), 0xFF);
    if (maskBits) {
        for (int32_t y = 0; y < m.height; ++y) {
            // The DIB's last row is the top one, hence the reversed row index. The bits are
            // inverted because a set bit in the record's mask means opaque.
            const uint8_t* src = maskBits + size_t(m.height - 1 - y) * dibMaskRow;
            for (uint32_t i = 0; i < maskRow; ++i) mask[size_t(y) * maskRow + i] = uint8_t(~src[i]);
        }
        // bits past the width stay clear
        if (const int32_t extra = int32_t(maskRow) * 8 - m.width; extra > 0)
            for (int32_t y = 0; y < m.height; ++y) mask[size_t(y) * maskRow + maskRow - 1] &= uint8_t(0xFF << extra);
    }
    BEWriter w;
    w.U32(0);  // base address
    PixelMap(w, m);
    for (int i = 0; i < 2; ++i) {  // the mask and the icon bitmaps
        w.U32(0);
        w.U16(maskRow);
        w.Rect(m.height, m.width);
    }
    w.U32(0);  // icon data
    // The data follows in the order of the headers: mask, then 1-bit icon, then colour table and
    // pixels. The icon reuses the mask, so it is a solid silhouette.
    w.Append(mask.data(), mask.size());
    w.Append(mask.data(), mask.size());
    ColourTable(w, m);
    w.Append(m.rows.data(), m.rows.size());
    return ToHandle(w.bytes);
}

HBITMAP PICTToBitmap(MemHandle pict) {
    const uint32_t length = GetHandleLength(pict);
    HandleLock lock(pict);
    if (!lock || length == 0) return nullptr;
    const uint8_t* data = lock.as<uint8_t>();
    size_t base = 0;
    if (!IsPICTData(data, length)) {
        // The length test comes first, as length - 512 would wrap round for shorter data.
        if (length <= 512 || !IsPICTData(data + 512, length - 512)) return nullptr;
        base = 512;
    }
    RECT frame{};
    if (!GetPICTFrame(data + base, length - base, &frame)) return nullptr;
    const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    if (w <= 0 || h <= 0 || !CDIBitmap::SizeAllowed(w, h, kDIBRGBA)) return nullptr;
    // a fresh memory context is compatible with the screen: its bitmaps are 32-bit colour
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = mem ? CreateCompatibleBitmap(mem, w, h) : nullptr;
    if (!bitmap) {
        if (mem) DeleteDC(mem);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    HPALETTE palette = GetAppPalette();
    HPALETTE oldPalette = palette ? SelectPalette(mem, palette, FALSE) : nullptr;
    if (palette) RealizePalette(mem);
    const RECT all{0, 0, w, h};
    // A new bitmap's contents are undefined, and a picture need not paint its whole frame.
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // DrawPICT's result is true on failure.
    const bool failed = qnimg::DrawPICT(mem, data + base, length - base, all, all, false);
    if (palette) SelectPalette(mem, oldPalette, FALSE);
    // The bitmap must be out of the context before it is deleted or handed to the caller, who then
    // owns it.
    SelectObject(mem, old);
    DeleteDC(mem);
    if (failed) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

void InstallBitmapToPICT() { SetBitmapToPictHook(&AppendAsPICTHook); }
