// Device-independent bitmap data: headers, palettes, and rows decoded and encoded.
#include "platform/gdi/gdi_dib.h"

#include <algorithm>
#include <cstring>

namespace qn::gdi::dib {

// Turns DIB rows into 32-bit pixels with red in bits 16 to 23 and blue lowest, and packs such
// pixels back into rows. ReadLayout checks the header first, and LayoutPalette and DecodeRow then
// trust the DibLayout it filled; Decode chains the three for a range of scans. EncodeRow goes the
// other way, finding palette entries by nearest colour through a cache its caller keeps. No buffer
// lengths are passed, so callers must supply colour tables and rows as large as the header
// implies.
bool ReadLayout(const BITMAPINFOHEADER* h, const void* infoBase, DibLayout* out) {
    if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > 1024) return false;
    int64_t w = h->biWidth, ht = h->biHeight;
    // This height has no positive 32-bit counterpart, so it cannot stand for a top-down image.
    if (ht == INT32_MIN) return false;
    bool topDown = ht < 0;
    if (topDown) ht = -ht;
    if (!SizeOk(w, ht)) return false;
    int bpp = h->biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (h->biCompression != BI_RGB && !(h->biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return false;
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(ht);
    out->topDown = topDown;
    out->bpp = bpp;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32
    // * 4 gives 16 bytes.
    out->stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    // The colour table or the masks follow the header at its declared size, which may be larger
    // than the basic struct.
    const uint8_t* after = static_cast<const uint8_t*>(infoBase) + h->biSize;
    if (bpp <= 8) {
        int full = 1 << bpp;
        // Zero means a full table, and larger counts are cut to what the depth can index, so 300
        // at 8 bits becomes 256.
        int used = h->biClrUsed == 0 ? full : static_cast<int>(std::min<DWORD>(h->biClrUsed, DWORD(full)));
        out->paletteCount = used;
        out->colors = after;
    }
    if (h->biCompression == BI_BITFIELDS) {
        std::memcpy(out->masks, after, sizeof(out->masks));
    } else if (bpp == 16) {
        // Without explicit masks 16-bit pixels hold five bits a channel, with the top bit unused.
        out->masks[0] = 0x7C00;
        out->masks[1] = 0x03E0;
        out->masks[2] = 0x001F;
    } else if (bpp == 32) {
        out->masks[0] = 0xFF0000;
        out->masks[1] = 0xFF00;
        out->masks[2] = 0xFF;
    }
    return true;
}

namespace {

// Extracts one channel and stretches it to 0..255. With mask 0x7C00, a field of 31 gives (31 * 255
// + 15) / 31 = 255 and a field of 16 gives 132.
uint32_t FromMask(uint32_t v, DWORD mask) {
    // The search for the lowest set bit would never end on an empty mask.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t bits = mask >> shift;
    uint32_t x = (v & mask) >> shift;
    int width = 0;
    while ((bits >> width) & 1) ++width;
    // Wide channels keep their top eight bits, so 1023 in ten bits becomes 255.
    if (width >= 8) return x >> (width - 8);
    return width ? (x * 255 + (bits / 2)) / bits : 0;
}

}  // namespace

// Returns one colour for each table entry, and so an empty list above 8 bits a pixel, where
// paletteCount stays 0.
std::vector<uint32_t> LayoutPalette(const DibLayout& L, UINT usage, const Palette* selected) {
    std::vector<uint32_t> pal;
    for (int i = 0; i < L.paletteCount; ++i) {
        if (usage == DIB_PAL_COLORS && selected) {
            // 16-bit indexes into the context's selected palette (past its end: black)
            const uint8_t* q = L.colors + 2 * i;
            // The index is stored low byte first: bytes 2 and 1 give 258.
            const size_t index = size_t(q[0]) | (size_t(q[1]) << 8);
            uint32_t c = 0;
            if (index < selected->entries.size()) {
                const PALETTEENTRY& e = selected->entries[index];
                c = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
            }
            pal.push_back(c);
        } else if (usage == DIB_PAL_COLORS) {
            // Palette indexes have no meaning on a true-colour device: shades of grey keep contrast.
            unsigned g = L.paletteCount > 1 ? unsigned(i * 255 / (L.paletteCount - 1)) : 0;
            // The greys spread evenly over the table: entry 5 of 16 gives 5 * 255 / 15 = 85, and
            // two entries give black and white.
            pal.push_back((g << 16) | (g << 8) | g);
        } else {
            // Table entries are four bytes, blue first, and the fourth is ignored.
            const uint8_t* q = L.colors + 4 * i;
            pal.push_back((uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0]);
        }
    }
    return pal;
}

// `out` needs room for L.width pixels. Padding at the end of the row is never read.
void DecodeRow(const DibLayout& L, const std::vector<uint32_t>& pal, const uint8_t* row, uint32_t* out) {
    // A pixel may index past a table shortened by biClrUsed; it comes out black.
    auto palAt = [&](unsigned idx) -> uint32_t { return idx < pal.size() ? pal[idx] : 0; };
    for (int x = 0; x < L.width; ++x) {
        uint32_t v = 0;
        switch (L.bpp) {
        // The leftmost pixel sits in the highest bit of its byte, and at 4 bits a pixel in the
        // high half.
        case 1: v = palAt((row[x >> 3] >> (7 - (x & 7))) & 1); break;
        case 4: v = palAt((x & 1) ? (row[x >> 1] & 0xF) : (row[x >> 1] >> 4)); break;
        case 8: v = palAt(row[x]); break;
        case 16: {
            uint32_t p = row[2 * x] | (uint32_t(row[2 * x + 1]) << 8);
            v = (FromMask(p, L.masks[0]) << 16) | (FromMask(p, L.masks[1]) << 8) | FromMask(p, L.masks[2]);
            break;
        }
        case 24: v = (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x]; break;
        case 32: {
            uint32_t p;
            // Copying avoids a misaligned read, as the row may start at any address.
            std::memcpy(&p, row + 4 * x, 4);
            if (L.masks[0] == 0xFF0000 && L.masks[1] == 0xFF00 && L.masks[2] == 0xFF)
                v = p;  // keeps the alpha byte for blending
            else
                v = (FromMask(p, L.masks[0]) << 16) | (FromMask(p, L.masks[1]) << 8) | FromMask(p, L.masks[2]);
            break;
        }
        }
        out[x] = v;
    }
}

namespace {

// Picks the entry with the smallest squared distance, the lowest index winning a tie. The cache
// stores indexes into one palette, so it must not be reused with another. An empty palette gives
// 0.
unsigned Nearest(const std::vector<uint32_t>& pal, uint32_t px, std::unordered_map<uint32_t, unsigned>& cache) {
    // Dropping the top byte lets pixels that differ only in alpha share one cache entry.
    px &= 0xFFFFFF;
    auto it = cache.find(px);
    if (it != cache.end()) return it->second;
    unsigned best = 0;
    long bestD = -1;
    for (unsigned i = 0; i < pal.size(); ++i) {
        long dr = long((pal[i] >> 16) & 0xFF) - long((px >> 16) & 0xFF);
        long dg = long((pal[i] >> 8) & 0xFF) - long((px >> 8) & 0xFF);
        long db = long(pal[i] & 0xFF) - long(px & 0xFF);
        long dd = dr * dr + dg * dg + db * db;
        if (bestD < 0 || dd < bestD) {
            bestD = dd;
            best = i;
        }
    }
    cache[px] = best;
    return best;
}

}  // namespace

// Writes only the bytes that hold pixels; any padding up to the stride is the caller's to set.
void EncodeRow(int bpp, const std::vector<uint32_t>& pal, const uint32_t* in, int width, uint8_t* row,
               std::unordered_map<uint32_t, unsigned>& cache) {
    switch (bpp) {
    case 1:
    case 4:
    case 8: {
        size_t bytes = (size_t(width) * bpp + 7) / 8;
        // The packed depths OR their bits into place, so old contents have to be cleared first.
        // Ten pixels of 1 bit need (10 + 7) / 8 = 2 bytes.
        std::memset(row, 0, bytes);
        for (int x = 0; x < width; ++x) {
            unsigned idx = Nearest(pal, in[x], cache);
            if (bpp == 1) row[x >> 3] |= uint8_t((idx & 1) << (7 - (x & 7)));
            else if (bpp == 4) row[x >> 1] |= uint8_t((x & 1) ? (idx & 0xF) : ((idx & 0xF) << 4));
            else row[x] = uint8_t(idx);
        }
        break;
    }
    case 16:
        for (int x = 0; x < width; ++x) {
            uint32_t v = in[x];
            // Keeps the top five bits of each channel: 0xFF8040 gives 31, 16 and 8, packed as
            // 0x7E08.
            uint16_t p = uint16_t((((v >> 19) & 0x1F) << 10) | (((v >> 11) & 0x1F) << 5) | ((v >> 3) & 0x1F));
            row[2 * x] = uint8_t(p & 0xFF);
            row[2 * x + 1] = uint8_t(p >> 8);
        }
        break;
    case 24:
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(in[x] & 0xFF);
            row[3 * x + 1] = uint8_t((in[x] >> 8) & 0xFF);
            row[3 * x + 2] = uint8_t((in[x] >> 16) & 0xFF);
        }
        break;
    case 32:
        std::memcpy(row, in, size_t(width) * 4);
        break;
    }
}

std::vector<uint32_t> DefaultPalette(int bpp) {
    std::vector<uint32_t> pal;
    if (bpp == 1) return {0x000000, 0xFFFFFF};
    if (bpp == 4) {
        static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        return std::vector<uint32_t>(vga, vga + 16);
    }
    // 8 bits: a 6x6x6 colour cube followed by a ramp of greys.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) pal.push_back(uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51));
    // The cube takes 216 entries, and the 40 left run from grey 8 to grey 8 + 39 * 6 = 242.
    for (int i = 0; pal.size() < 256; ++i) {
        uint32_t v = uint32_t(std::min(255, 8 + i * 6));
        pal.push_back(v << 16 | v << 8 | v);
    }
    return pal;
}

bool Decode(const BITMAPINFO* info, const void* bits, UINT usage, DibLayout* L, std::vector<uint32_t>* out,
            UINT startScan, UINT lines, const Palette* selected) {
    if (!info || !bits || !ReadLayout(&info->bmiHeader, info, L)) return false;
    auto pal = LayoutPalette(*L, usage, selected);
    // Rows outside the requested scans stay zero, so a partial decode still yields a full-size
    // image.
    out->assign(size_t(L->width) * L->height, 0);
    const uint8_t* b = static_cast<const uint8_t*>(bits);
    // Capping `lines` first keeps the default of UINT(-1) from overflowing the sum. With height
    // 10, start 4 and 3 lines, scans 4 to 6 are decoded.
    UINT end = std::min<UINT>(UINT(L->height), startScan + std::min<UINT>(lines, UINT(L->height)));
    for (UINT scan = startScan; scan < end; ++scan) {
        // Scan 0 is the bottom row unless the image is top-down, so at height 10 it lands in
        // output row 9.
        int y = L->topDown ? int(scan) : L->height - 1 - int(scan);
        // The bits begin with the row of startScan, not with scan 0.
        DecodeRow(*L, pal, b + size_t(scan - startScan) * L->stride, out->data() + size_t(y) * L->width);
    }
    return true;
}

}  // namespace qn::gdi::dib
