// The chart library's filled rectangle done a row at a time. The library itself is linked from its
// static archive: only its drawing, font and PNG parts come in, with libpng and zlib that the
// program loads anyway; its shared build would bring the image codecs it depends on (HEIF, AVIF,
// WebP, TIFF and their encoders: some forty libraries, a tenth of a second to load) into every
// run that draws a chart.
#include "output/gd_library.h"

#include <algorithm>
#include <cstring>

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
