// A small scene of text and shapes compared pixel for pixel with its golden image.
// QN_UPDATE_GOLDENS=1 rewrites the golden (only on purpose, with the reason in the commit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gdi/gdi_canvas.h"
#include "support/test_support.h"

using qntest::Canvas;

namespace {

// Paints a fixed 160 by 96 scene through GDI calls and checks that its pixels match a stored PNG,
// then that a second drawing matches the first. The scene puts a sunken panel under shapes, a
// dashed line, wrapped text and a focus rectangle, so a change in one of these shows up as
// differing pixels. A second test writes a surface and a bitmap as PNG files and reads the surface
// back.
void DrawScene(HDC dc) {
    RECT all{0, 0, 160, 96};
    FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
    RECT panel{4, 4, 156, 92};
    DrawEdge(dc, &panel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // BF_ADJUST has shrunk panel to the inside of the edge, so this fill leaves the edge visible.
    FillRect(dc, &panel, GetSysColorBrush(COLOR_WINDOW));

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
    HBRUSH brush = CreateSolidBrush(RGB(255, 200, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 10, 10, 40, 30);
    Ellipse(dc, 46, 10, 76, 30);
    RoundRect(dc, 82, 10, 112, 30, 8, 8);
    const POINT tri[3] = {{120, 30}, {135, 10}, {150, 30}};
    Polygon(dc, tri, 3);
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(200, 0, 0));
    SelectObject(dc, dashed);
    // Keeps the gaps of the dashed line unpainted, and the mode stays on for the text below.
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 10, 36, nullptr);
    LineTo(dc, 150, 36);
    // The first pen and brush go back before the deletes, since a selected object must not be
    // deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(dashed);

    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    HFONT bold = CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Times New Roman");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT text{10, 40, 150, 70};
    // The ampersand is a prefix here: it underlines the p of "peak" and is not drawn itself.
    DrawTextW(dc, u"Messages per hour, &peak at 14:00 on the gateway", -1, &text, DT_WORDBREAK | DT_CENTER);
    SelectObject(dc, bold);
    SetTextColor(dc, RGB(0, 0, 160));
    RECT title{10, 70, 150, 88};
    DrawTextW(dc, u"Quillane report", -1, &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    RECT focus{8, 69, 152, 89};
    DrawFocusRect(dc, &focus);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteObject(bold);
}

TEST(GdiGolden, TextAndShapesSceneMatchesGoldenImage) {
    Canvas c(160, 96);
    DrawScene(c.dc());
    const std::string golden = qntest::FixturePath("gdi/scene.png");
    const char* update = std::getenv("QN_UPDATE_GOLDENS");
    // Only the exact value 1 rewrites the image. The comparison still runs afterwards, against the
    // file just written.
    if (update && std::string(update) == "1") {
        ASSERT_EQ(GdiWriteSurfacePng(c.surface(), golden.c_str()), 0);
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(golden.c_str());
    // Cairo reports a file that is missing or unreadable through the status of the surface, not
    // through a null pointer.
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << golden;
    ASSERT_EQ(cairo_image_surface_get_width(expected), 160);
    ASSERT_EQ(cairo_image_surface_get_height(expected), 96);
    cairo_surface_flush(expected);
    auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(expected));
    int stride = cairo_image_surface_get_stride(expected) / 4;
    int differing = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 160; ++x) {
            uint32_t px = data[y * stride + x];
            COLORREF want = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
            // The counter grows for each differing pixel, but only the first five are named: with
            // 12 differences there are five pixel messages and a final count of 12.
            if (c.At(x, y) != want && differing++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(differing, 0);
    cairo_surface_destroy(expected);

    // Drawing the same scene again gives the same pixels.
    Canvas again(160, 96);
    DrawScene(again.dc());
    cairo_surface_flush(again.surface());
    // Compares whole rows in memory, alpha included, which the golden comparison above leaves out.
    // Equal sizes and format give both surfaces the same stride.
    EXPECT_EQ(0, memcmp(cairo_image_surface_get_data(again.surface()), cairo_image_surface_get_data(c.surface()),
                        size_t(cairo_image_surface_get_stride(c.surface())) * 96));
}

TEST(GdiGolden, SurfacesAndBitmapsWriteAsPng) {
    qntest::TempDir dir;
    Canvas c(7, 5);
    SetPixel(c.dc(), 3, 2, RGB(10, 200, 30));
    const std::string path = dir.file("canvas.png");
    ASSERT_EQ(GdiWriteSurfacePng(c.surface(), path.c_str()), 0);
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(back);
    auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(back));
    // Index of pixel (3, 2): two full rows plus 3. The mask leaves the colour, where 10, 200 and
    // 30 are 0A, C8 and 1E.
    EXPECT_EQ(px[2 * (cairo_image_surface_get_stride(back) / 4) + 3] & 0xFFFFFF, 0x0AC81Eu);
    cairo_surface_destroy(back);

    HBITMAP bmp = CreateBitmap(3, 3, 1, 32, nullptr);
    EXPECT_EQ(GdiWriteBitmapPng(bmp, dir.file("bitmap.png").c_str()), 0);
    EXPECT_TRUE(qntest::FileExists(dir.file("bitmap.png")));
    DeleteObject(bmp);
    // The folder "missing" is not created, so the write has to report failure with a nonzero
    // result.
    EXPECT_NE(GdiWriteSurfacePng(c.surface(), (dir.path() + "/missing/x.png").c_str()), 0);
}

}  // namespace
