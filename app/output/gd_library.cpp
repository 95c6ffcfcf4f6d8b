// The chart library's filled rectangle done a row at a time, and PNG writers made without a second
// read of every written pixel. The chart library itself is linked from its
// static archive: only its drawing, font and PNG parts come in, with libpng and zlib that the
// program loads anyway; its shared build would bring the image codecs it depends on (HEIF, AVIF,
// WebP, TIFF and their encoders: some forty libraries, a tenth of a second to load) into every
// run that draws a chart.
#include "output/gd_library.h"

#include <png.h>

#include <algorithm>
#include <cstring>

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
