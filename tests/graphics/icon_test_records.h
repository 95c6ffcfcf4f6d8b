// 'cicn' records written byte by byte for the icon tests.
#pragma once
#include <cstdint>
#include <vector>

namespace icontest {

struct Entry {
    int value;
    uint8_t red, green, blue;
};

// A colour icon of w x h pixels of the given depth: pixel values one per element, a mask of
// rows of (w + 7) / 8 bytes, a one-bit icon image of the same layout, and its colour table.
struct ColorIcon {
    int w, h, depth;
    std::vector<uint8_t> pixels, mask, bits;
    std::vector<Entry> table;
    ColorIcon(int width, int height, int pixelSize) : w(width), h(height), depth(pixelSize) {
        mask.assign(size_t((w + 7) / 8 * h), 0);
        bits.assign(mask.size(), 0);
    }
    void maskAll(bool on) { std::fill(mask.begin(), mask.end(), uint8_t(on ? 0xFF : 0)); }
    int rowBytes() const { return ((w * depth + 15) / 16) * 2; }
    std::vector<uint8_t> record() const {
        std::vector<uint8_t> r;
        auto u16 = [&r](int v) {
            r.push_back(uint8_t(v >> 8));
            r.push_back(uint8_t(v));
        };
        auto u32 = [&](uint32_t v) {
            u16(int(v >> 16));
            u16(int(v & 0xFFFF));
        };
        auto rect = [&](int width, int height) { u16(0), u16(0), u16(height), u16(width); };
        const int mb = (w + 7) / 8;
        u32(0);
        u16(0x8000 | rowBytes());
        rect(w, h);
        u16(0), u16(0), u32(0), u32(0x480000), u32(0x480000), u16(0);
        u16(depth), u16(1), u16(depth), u32(0), u32(0), u32(0);
        u32(0), u16(mb), rect(w, h);
        u32(0), u16(mb), rect(w, h);
        u32(0);
        r.insert(r.end(), mask.begin(), mask.end());
        r.insert(r.end(), bits.begin(), bits.end());
        u32(0), u16(0), u16(int(table.size()) - 1);
        for (const Entry& e : table) u16(e.value), u16(e.red * 257), u16(e.green * 257), u16(e.blue * 257);
        for (int y = 0; y < h; ++y) {
            std::vector<uint8_t> row(size_t(rowBytes()), 0);
            for (int x = 0; x < w; ++x) {
                const int bit = x * depth;
                row[size_t(bit / 8)] |= uint8_t(pixels[size_t(y * w + x)] << (8 - depth - bit % 8));
            }
            r.insert(r.end(), row.begin(), row.end());
        }
        return r;
    }
};

}  // namespace icontest
