// A window's pixels as it is sized: kept where they lie when the pool has room (nothing mapped,
// the same memory), drawn onto a new surface otherwise; either way the window shows what it
// showed, over white, and white where it grew.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/os/pixel_pool.h"
#include "platform/ui/wm_internal.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

class WindowPixelsTest : public UiTest {};

cairo_surface_t* SurfaceOf(HWND h) { return qnui::W(h)->surface; }

// Every pixel a pattern of its place: opaque, half covered and clear ones (premultiplied).
void DrawPattern(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t alpha = (x + y) % 3 == 0 ? 0xFF : (x + y) % 3 == 1 ? 0x80 : 0;
            const uint32_t r = (x * 7) % (alpha + 1), g = (y * 5) % (alpha + 1), b = ((x ^ y) & 0xFF) % (alpha + 1);
            row[x] = alpha << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(surface);
}

// What the window should show at the new size: white, the old pixels drawn over it.
std::vector<uint32_t> Expected(cairo_surface_t* old, int w, int h) {
    cairo_surface_t* want = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(want);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, old, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(want);
    std::vector<uint32_t> pixels;
    const unsigned char* data = cairo_image_surface_get_data(want);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(want))[x]);
    cairo_surface_destroy(want);
    return pixels;
}

std::vector<uint32_t> Pixels(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x]);
    return pixels;
}

// A copy of a surface's pixels, to draw the expected picture from after the window moved them.
cairo_surface_t* CopyOf(cairo_surface_t* surface) {
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

TEST_F(WindowPixelsTest, ASizedWindowShowsWhatItShowedOverWhiteAndWhiteWhereItGrew) {
    struct Case {
        int w, h;       // the new size of a 300 x 200 window
        bool inPlace;  // the pool can give its block the size where it lies
    };
    const Case cases[] = {
        {300, 120, true},  // lower: the room after it goes back
        {180, 200, true},  // narrower: the rows move towards the start
        {180, 90, true},   // both
        {360, 230, true},  // larger, the room after the block free
        {350, 150, true},  // wider but lower, within the block
        {700, 700, false}, // beyond a small block: new pixels, the old ones drawn over white
    };
    for (const Case& c : cases) {
        HWND top = MakeTop(0, 0, 800, 800);
        // A child of the size first, so that the room after it in its chunk is free.
        HWND h = MakeChild(top, 0, 0, 300, 200);
        HDC dc = GetDC(h);  // the window's pixels are made
        ReleaseDC(h, dc);
        ASSERT_NE(SurfaceOf(h), nullptr);
        DrawPattern(SurfaceOf(h));
        cairo_surface_t* before = CopyOf(SurfaceOf(h));
        const unsigned char* data = cairo_image_surface_get_data(SurfaceOf(h));
        const size_t mapped = qnos::GetPixelPoolFigures().mapped;
        SetWindowPos(h, nullptr, 0, 0, c.w, c.h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        cairo_surface_t* after = SurfaceOf(h);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(cairo_image_surface_get_width(after), c.w);
        EXPECT_EQ(cairo_image_surface_get_height(after), c.h);
        EXPECT_EQ(Pixels(after), Expected(before, c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(cairo_image_surface_get_data(after) == data, c.inPlace) << c.w << "x" << c.h;
        if (c.inPlace) {
            EXPECT_EQ(qnos::GetPixelPoolFigures().mapped, mapped) << c.w << "x" << c.h;
        }
        cairo_surface_destroy(before);
        DestroyWindow(top);
    }
}

TEST_F(WindowPixelsTest, AWindowSizedWhileAContextDrawsIntoItGetsNewPixels) {
    HWND top = MakeTop(0, 0, 800, 800);
    HWND h = MakeChild(top, 0, 0, 300, 200);
    HDC dc = GetDC(h);
    DrawPattern(SurfaceOf(h));
    cairo_surface_t* before = CopyOf(SurfaceOf(h));
    const unsigned char* data = cairo_image_surface_get_data(SurfaceOf(h));
    SetWindowPos(h, nullptr, 0, 0, 250, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // The open context keeps the old pixels: the window's new ones lie elsewhere.
    EXPECT_NE(cairo_image_surface_get_data(SurfaceOf(h)), data);
    EXPECT_EQ(Pixels(SurfaceOf(h)), Expected(before, 250, 150));
    RECT r{0, 0, 300, 200};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    ReleaseDC(h, dc);
    EXPECT_EQ(Pixels(SurfaceOf(h)), Expected(before, 250, 150));
    cairo_surface_destroy(before);
}

}  // namespace
