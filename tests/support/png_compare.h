// Pixel comparison of two PNG files for the golden-image tests (the alpha channel is ignored, so a
// headless ARGB page and an RGB read-back of the display compare equal).
#pragma once
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace qntest {

// The number of differing pixels, -1 when a file cannot be read or the sizes differ; `first`
// describes the first difference or the failure.
inline long PngDifferences(const std::string& a, const std::string& b, std::string* first) {
    cairo_surface_t* sa = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* sb = cairo_image_surface_create_from_png(b.c_str());
    long n = -1;
    if (cairo_surface_status(sa) != CAIRO_STATUS_SUCCESS || cairo_surface_status(sb) != CAIRO_STATUS_SUCCESS) {
        *first = "a picture cannot be read";
    } else if (cairo_image_surface_get_width(sa) != cairo_image_surface_get_width(sb) ||
               cairo_image_surface_get_height(sa) != cairo_image_surface_get_height(sb)) {
        *first = "sizes differ";
    } else {
        n = 0;
        const int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto px = [&](cairo_surface_t* s) {
                    return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                              y * cairo_image_surface_get_stride(s) + x * 4) &
                           0xFFFFFFu;
                };
                if (px(sa) != px(sb) && n++ == 0) {
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "first at (%d, %d): %06x vs %06x", x, y, px(sa), px(sb));
                    *first = buf;
                }
            }
    }
    cairo_surface_destroy(sa);
    cairo_surface_destroy(sb);
    return n;
}

// PngDifferences of a drawn picture against its golden. With QN_UPDATE_GOLDENS=1 the golden is first
// rewritten from the picture (only on purpose; `mayUpdate` false for grabs that must only compare).
inline long GoldenDifferences(const std::string& picture, const std::string& golden, std::string* first,
                              bool mayUpdate = true) {
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    if (mayUpdate && update && *update == '1') WriteFileBytes(golden, ReadFileBytes(picture));
    return PngDifferences(picture, golden, first);
}

}  // namespace qntest
