// A white ARGB32 canvas with a device context on it, and pixel helpers for the drawing tests.
#pragma once
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"

namespace qntest {

// Gives drawing tests a surface to paint on and ways to read back what was painted. Canvas fills
// its cairo surface with white, then makes a device context on it; a test draws through that
// context and asks about the surface pixels, with Map, Ink and Count all going through At. The
// readers use surface coordinates, whatever origin the context was given. MemoryDC covers the
// other case, a context whose pixels live in a selected bitmap.
class Canvas {
public:
    Canvas(int width, int height, int originX = 0, int originY = 0, const RECT* clip = nullptr)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
        Clear(RGB(255, 255, 255));
        dc_ = GdiCreateSurfaceDC(surface_, originX, originY, clip);
    }
    ~Canvas() {
        // The context goes first because it was made on the surface.
        GdiDeleteSurfaceDC(dc_);
        cairo_surface_destroy(surface_);
    }
    // Both handles are released in the destructor, so a copy would release them a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }

    // Writes the pixels directly, so neither the origin nor the clip of the context limits it.
    // RGB(10, 200, 30) becomes 0xFF0AC81E, fully opaque.
    void Clear(COLORREF c) {
        cairo_surface_flush(surface_);
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_));
        // The stride is in bytes; divided by 4 it counts 32-bit pixels, as the index below needs.
        int stride = cairo_image_surface_get_stride(surface_) / 4;
        uint32_t px = 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) data[y * stride + x] = px;
        // Cairo has to be told that the pixels changed behind its back.
        cairo_surface_mark_dirty(surface_);
    }
    // The colour at a surface pixel.
    COLORREF At(int x, int y) const {
        // Finishes pending drawing before the memory is read. The alpha byte is dropped, and x and
        // y must lie inside the surface.
        cairo_surface_flush(surface_);
        auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_));
        uint32_t px = data[y * (cairo_image_surface_get_stride(surface_) / 4) + x];
        return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
    }
    uint32_t Alpha(int x, int y) const {
        auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_));
        return data[y * (cairo_image_surface_get_stride(surface_) / 4) + x] >> 24;
    }
    // Rows of the canvas as text: '#' where the colour is c, '.' elsewhere.
    std::string Map(COLORREF c, int x0, int y0, int x1, int y1) const {
        std::string s;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) s += At(x, y) == c ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    // Box of the pixels that are not the background colour; empty when none.
    RECT Ink(COLORREF background) const {
        // Starts inside out so that the first differing pixel sets all four sides. Right and
        // bottom are exclusive: a lone pixel at (3, 2) gives {3, 2, 4, 3}.
        RECT r{width(), height(), 0, 0};
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (At(x, y) != background) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.left >= r.right) return RECT{0, 0, 0, 0};
        return r;
    }
    int Count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) n += At(x, y) == c;
        return n;
    }

private:
    cairo_surface_t* surface_;
    HDC dc_ = nullptr;
};

// A memory context with a 32-bit bitmap of its own, freed at the end.
class MemoryDC {
public:
    MemoryDC(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
        dc_ = CreateCompatibleDC(nullptr);
        HDC screen = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(width, height, 1, 32, nullptr);
        DeleteDC(screen);
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, width, height};
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    ~MemoryDC() {
        // The bitmap must leave the context before it is deleted, so the object selected at the
        // start goes back in.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace qntest
