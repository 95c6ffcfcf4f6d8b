// Device-independent bitmap data: what a header says about its rows, its palette, and its rows
// decoded into 32-bit pixels or encoded from them.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace qn::gdi::dib {

// The largest bitmap this layer makes or reads: sides up to 32,767 pixels, 2^26 pixels in all
// (256 MB of 32-bit pixels).
constexpr int kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(1) << 26;
inline bool SizeOk(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }

// What a DIB header says about its rows; false for headers this layer does not take.
struct DibLayout {
    int width = 0, height = 0;
    bool topDown = false;
    int bpp = 0;
    size_t stride = 0;
    int paletteCount = 0;
    DWORD masks[3] = {0, 0, 0};
    const uint8_t* colors = nullptr;  // colour table (RGBQUAD entries) or null
};

bool ReadLayout(const BITMAPINFOHEADER* h, const void* infoBase, DibLayout* out);
// The colours of a layout's palette (or of the selected palette for DIB_PAL_COLORS).
std::vector<uint32_t> LayoutPalette(const DibLayout& L, UINT usage, const Palette* selected = nullptr);
// One row of the layout's bits as 32-bit pixels.
void DecodeRow(const DibLayout& L, const std::vector<uint32_t>& pal, const uint8_t* row, uint32_t* out);
// One row of 32-bit pixels in `bpp` bits, palette entries chosen as the nearest colour (kept in
// `cache` across rows).
void EncodeRow(int bpp, const std::vector<uint32_t>& pal, const uint32_t* in, int width, uint8_t* row,
               std::unordered_map<uint32_t, unsigned>& cache);
// The palette a bitmap of `bpp` bits gets when none is given.
std::vector<uint32_t> DefaultPalette(int bpp);
// The scans [startScan, startScan + lines) of a DIB decoded into `out` (the whole image's pixels,
// top row first); false for a header this layer does not take.
bool Decode(const BITMAPINFO* info, const void* bits, UINT usage, DibLayout* L, std::vector<uint32_t>* out,
            UINT startScan = 0, UINT lines = UINT(-1), const Palette* selected = nullptr);

}  // namespace qn::gdi::dib
