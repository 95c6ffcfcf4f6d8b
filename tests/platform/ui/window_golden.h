// Golden pictures of windows drawn by the window system: a window's part of a screen picture, the
// pixels two pictures differ in, and the comparison (or rewrite) of a window with its golden.
#pragma once
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/screen.h"
#include "support/test_support.h"

namespace uigolden {

inline uint32_t Pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0x00FFFFFFu;
}

// The rectangle's part of a screen picture, as a new RGB surface.
inline cairo_surface_t* Crop(cairo_surface_t* screen, const RECT& r) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.right - r.left, r.bottom - r.top);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, screen, -r.left, -r.top);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

// Counts the pixels whose colours differ (−1 for other sizes) and describes the first one.
inline long Differences(cairo_surface_t* a, cairo_surface_t* b, std::string* first) {
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) {
        *first = "sizes differ";
        return -1;
    }
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y) && n++ == 0)
                *first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return n;
}

// Compares the window's part of `screen` with the golden fixture. With QN_UPDATE_GOLDENS=1 and
// `mayRewrite`, the golden is written instead and the answer is true (the caller skips).
inline bool CompareWindowWithGolden(cairo_surface_t* screen, HWND window, const std::string& golden,
                                    bool mayRewrite) {
    RECT r{};
    GetWindowRect(window, &r);
    cairo_surface_t* picture = Crop(screen, r);
    const std::string path = qntest::FixturePath(golden);
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    if (mayRewrite && update && std::string(update) == "1") {
        EXPECT_EQ(cairo_surface_write_to_png(picture, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(picture);
        return true;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "missing golden " << path;
    if (cairo_surface_status(expected) == CAIRO_STATUS_SUCCESS) {
        std::string first;
        EXPECT_EQ(Differences(picture, expected, &first), 0) << golden << ": " << first;
    }
    cairo_surface_destroy(expected);
    cairo_surface_destroy(picture);
    return false;
}

}  // namespace uigolden
