// Laying premultiplied pictures on white paper for the printer.
#include "graphics/paper_pixels.h"

#include <algorithm>
#include <vector>

uint32_t OverWhitePaper(uint32_t p) {
    const uint32_t clear = 255 - (p >> 24);
    // A pixel whose channel exceeds its alpha (not truly premultiplied) stays within a byte.
    const auto over = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift) & 0xFF) + clear) << shift; };
    return 0xFF000000u | over(16) | over(8) | over(0);
}

void StretchOnWhitePaper(HDC dc, const RECT& dest, const uint32_t* pixels, int width, int height) {
    if (!dc || !pixels || width <= 0 || height <= 0) return;
    std::vector<uint32_t> onWhite(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    for (uint32_t& p : onWhite) p = OverWhitePaper(p);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0, width, height,
                  onWhite.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}
