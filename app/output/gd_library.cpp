// The chart library's filled rectangle done a row at a time, and PNG writers made without a second
// read of every written pixel. The chart library itself is linked from its
// static archive: only its drawing, font and PNG parts come in, with libpng and zlib that the
// program loads anyway; its shared build would bring the image codecs it depends on (HEIF, AVIF,
// WebP, TIFF and their encoders: some forty libraries, a tenth of a second to load) into every
// run that draws a chart.
#include "output/gd_library.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/codecs/jpeg_png.h"

// Every PNG writer of the program is made here (the link sends png_create_write_struct through
// this function): the library's check that each written palette index lies inside the palette is
// turned off. It reads every pixel of every row again (a thirtieth of a run that writes an HTML
// report's charts) to warn, after the image is written, of an index that the chart library, which
// sizes the palette to the colours it hands out, never writes. The bytes written are the same.
extern "C" {
png_structp __real_png_create_write_struct(png_const_charp version, png_voidp errorData, png_error_ptr errorFn,
                                           png_error_ptr warnFn);
png_structp __wrap_png_create_write_struct(png_const_charp version, png_voidp errorData, png_error_ptr errorFn,
                                           png_error_ptr warnFn) {
    png_structp png = __real_png_create_write_struct(version, errorData, errorFn, warnFn);
    if (png) png_set_check_for_invalid_index(png, 0);
    return png;
}
}

// The library sets a filled rectangle's pixels one call at a time (most of a report's drawing time
// went there, in the charts' walls and bars); the same pixels are written here a row at a time:
// those inside the image and inside its clipping rectangle, the index cut to a byte as the library
// stores it.
void FillChartRectangle(gdImagePtr im, int x1, int y1, int x2, int y2, int color) {
    if (im && !im->trueColor && color >= 0 && im->pixels) {
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        const int left = std::max({x1, 0, im->cx1}), right = std::min({x2, im->sx - 1, im->cx2});
        const int top = std::max({y1, 0, im->cy1}), bottom = std::min({y2, im->sy - 1, im->cy2});
        for (int y = top; y <= bottom && left <= right; ++y) {
            std::memset(im->pixels[y] + left, static_cast<unsigned char>(color), static_cast<size_t>(right - left + 1));
        }
        return;
    }
    gdImageFilledRectangle(im, x1, y1, x2, y2, color);
}

// The library fills a polygon one scan line at a time, each line through its line drawing, which
// sets the pixels one call at a time (a sixth of a whole run's instructions went to the charts'
// bars). The same lines are filled here a row at a time: the crossings of each line with the
// edges (a vertex counted once, the lowest line closed), worked out in the library's single
// precision and rounding, sorted and paired.
void FillChartPolygon(gdImagePtr im, const gdPoint* p, int n, int color) {
    if (!im || im->trueColor || color < 0 || im->thick > 1 || !im->pixels || !p || n <= 0) {
        gdImageFilledPolygon(im, const_cast<gdPointPtr>(p), n, color);
        return;
    }
    int miny = p[0].y, maxy = p[0].y;
    for (int i = 1; i < n; ++i) {
        miny = std::min(miny, p[i].y);
        maxy = std::max(maxy, p[i].y);
    }
    if (n > 1 && miny == maxy) {
        // A flat polygon is the line between its leftmost and rightmost points (the library
        // finds them with the same else-if).
        int x1 = p[0].x, x2 = p[0].x;
        for (int i = 1; i < n; ++i) {
            if (p[i].x < x1) x1 = p[i].x;
            else if (p[i].x > x2) x2 = p[i].x;
        }
        FillChartRectangle(im, x1, miny, x2, miny, color);
        return;
    }
    const int lowest = maxy;
    miny = std::max(miny, im->cy1);
    maxy = std::min(maxy, im->cy2);
    std::vector<int> crossings(static_cast<size_t>(n));
    for (int y = miny; y <= maxy; ++y) {
        int count = 0;
        for (int i = 0; i < n; ++i) {
            const int a = i == 0 ? n - 1 : i - 1, b = i;
            int x1, y1, x2, y2;
            if (p[a].y < p[b].y) {
                x1 = p[a].x, y1 = p[a].y, x2 = p[b].x, y2 = p[b].y;
            } else if (p[a].y > p[b].y) {
                x1 = p[b].x, y1 = p[b].y, x2 = p[a].x, y2 = p[a].y;
            } else {
                continue;
            }
            if (y >= y1 && y < y2) {
                crossings[static_cast<size_t>(count++)] =
                    static_cast<int>(static_cast<float>((y - y1) * (x2 - x1)) / static_cast<float>(y2 - y1) + 0.5 + x1);
            } else if (y == lowest && y == y2) {
                crossings[static_cast<size_t>(count++)] = x2;
            }
        }
        std::sort(crossings.begin(), crossings.begin() + count);
        for (int i = 0; i + 1 < count; i += 2) FillChartRectangle(im, crossings[size_t(i)], y, crossings[size_t(i) + 1], y, color);
    }
}

bool PngHeaderSize(const void* bytes, size_t size, int* width, int* height) {
    uint32_t w = 0, h = 0;
    if (!qnimg::PeekPngHeader(static_cast<const uint8_t*>(bytes), size, &w, &h)) return false;
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

gdImagePtr DecodeBoundedPng(const void* bytes, size_t size, int maxWidth, int maxHeight) {
    int width = 0, height = 0;
    if (!PngHeaderSize(bytes, size, &width, &height) || width > maxWidth || height > maxHeight || size > 0x7FFFFFFF) {
        return nullptr;
    }
    return gdImageCreateFromPngPtr(static_cast<int>(size), const_cast<void*>(bytes));
}
