// A 32-bit top-down section filled with one colour and selected into a memory context, made the
// current drawing context for its life when asked: what the drawing tests draw into and read.
#pragma once
#include <algorithm>
#include <cstdint>

#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"

namespace imgtest {

struct Canvas {
    HDC dc = nullptr, previous = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int w, h;
    bool current;
    Canvas(int width, int height, uint32_t fill, bool makeCurrent = false)
        : w(width), h(height), current(makeCurrent) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i) bits[i] = fill;
        if (current) previous = SetCurrentDrawingContext(dc);
    }
    ~Canvas() {
        if (current) SetCurrentDrawingContext(previous);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    uint32_t rgb(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
    // The bounding box of pixels that differ from `background`.
    RECT Painted(uint32_t background) const {
        RECT r{w, h, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rgb(x, y) != background) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

}  // namespace imgtest
