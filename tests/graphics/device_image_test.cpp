// The device image: BMP export read back by bmptopnm, pixel hit tests, constant-alpha blending,
// drawing into the image, tiling from an origin past the rectangle, transitions drawn at once.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/device_image.h"
#include "graphics/drawing/drawing_context.h"
#include "canvas.h"
#include "image_test_support.h"
#include "platform/gdi/gdi.h"
#include "support/test_support.h"

namespace {

// A canvas made the current drawing context for the test's life.
struct Target : imgtest::Canvas {
    // The fill has its alpha in the top byte, so 0xFF000000 is opaque black. The tests read back
    // through rgb(), which leaves the alpha out, and an untouched pixel therefore reads 0.
    Target(int width, int height, uint32_t fill) : Canvas(width, height, fill, true) {}
};

// The alpha a is stored in each pixel, while alphaBits tells whether the bitmap has an alpha
// channel: callers here pass 8 for one and 0 for a plain opaque image.
CDIBitmap Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int alphaBits) {
    CDIBitmap d;
    d.Create(w, h, kDIBRGBA);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.SetPixelRGBA(x, y, r, g, b, a);
    d.alphaBits = alphaBits;
    return d;
}

TEST(DeviceImage, WriteBMPOfAnEightBitImageReadsBackInBmptopnm) {
    CDIBitmap dib;
    ASSERT_EQ(dib.Create(5, 3, kDIBIndexed), 1);
    dib.SetPaletteEntry(0, 10, 20, 30);
    dib.SetPaletteEntry(1, 200, 100, 50);
    dib.SetPaletteEntry(2, 0, 255, 0);
    // The diagonal pattern makes neighbouring rows differ (0 1 2 0 1, then 1 2 0 1 2), so rows
    // written upside down or shifted by the padding would show in the comparison.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) dib.SetPixel8(x, y, uint8_t((x + y) % 3));
    CDeviceImage image;
    ASSERT_EQ(image.LoadFromDIBitmap(dib), 0);
    MemHandle bmp = 0;
    ASSERT_EQ(image.WriteBMP(&bmp), 0);
    const std::vector<uint8_t> bytes = imgtest::TakeBytes(bmp);
    // Checked with ASSERT because the lines below index into the header bytes.
    ASSERT_GT(bytes.size(), 1078u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[10] | (bytes[11] << 8), 1078);  // 54 + a 1024-byte table
    EXPECT_EQ(bytes[28], 8);
    // Each row of 5 pixels is padded to a multiple of 4, so it takes 8 bytes, three times.
    EXPECT_EQ(bytes.size(), 1078u + 8 * 3);
    // The header checks above need no outside program; just the comparison with netpbm's reading
    // is skipped.
    if (!imgtest::Have("bmptopnm")) GTEST_SKIP() << "netpbm missing";
    qntest::TempDir dir;
    qntest::WriteFileBytes(dir.file("a.bmp"), std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(imgtest::Run("bmptopnm " + dir.file("a.bmp") + " > " + dir.file("a.ppm") + " 2>/dev/null"));
    const imgtest::Pnm theirs = imgtest::AsRgb(imgtest::ParsePnm(qntest::ReadFileBytes(dir.file("a.ppm"))));
    EXPECT_TRUE(theirs.samples == imgtest::ToRgb(dib).samples);
}

TEST(DeviceImage, HitTestFollowsAlpha) {
    CDIBitmap dib = Solid(4, 4, 255, 0, 0, 255, 8);
    dib.SetPixelRGBA(1, 1, 0, 0, 0, 0);
    dib.PremultiplyAlpha();
    CDeviceImage image;
    ASSERT_EQ(image.LoadFromDIBitmap(dib), 0);
    // The rectangle places pixel (0, 0) at (10, 10), so the point (11, 11) falls on the
    // transparent pixel (1, 1). The right edge 14 is already outside.
    const RECT at{10, 10, 14, 14};
    EXPECT_TRUE(image.HitTest(10, 10, at));
    EXPECT_FALSE(image.HitTest(11, 11, at));  // fully transparent
    EXPECT_FALSE(image.HitTest(9, 10, at));
    EXPECT_FALSE(image.HitTest(14, 12, at));
}

TEST(DeviceImage, TranslucentFlagBlendsAt200) {
    CDeviceImage image;
    CDIBitmap white = Solid(3, 3, 255, 255, 255, 255, 0);
    ASSERT_EQ(image.LoadFromDIBitmap(white), 0);
    Target t(6, 6, 0xFF000000u);
    const RECT all{0, 0, 6, 6};
    const RECT dest{1, 1, 4, 4};
    image.Draw(all, &dest, kImageTranslucent);
    // White at alpha 200 over black gives 255 * 200 / 255 = 200, which is 0xC8 in each channel.
    // Without the flag the same image then covers the pixel fully.
    EXPECT_EQ(t.rgb(2, 2), 0xC8C8C8u);
    EXPECT_EQ(t.rgb(5, 5), 0u);
    image.Draw(all, &dest, 0);
    EXPECT_EQ(t.rgb(2, 2), 0xFFFFFFu);
}

TEST(DeviceImage, TransitionsDrawTheirFinalFrameAtOnce) {
    // no clock, no message loop: the transition flags give the plain image in one call
    for (int flags : {4, 5, 10}) {
        CDeviceImage image;
        CDIBitmap blue = Solid(4, 4, 0, 0, 255, 255, 0);
        ASSERT_EQ(image.LoadFromDIBitmap(blue), 0);
        Target t(8, 8, 0xFF000000u);
        const RECT all{0, 0, 8, 8};
        const RECT dest{2, 2, 6, 6};
        image.Draw(all, &dest, flags);
        EXPECT_EQ(t.rgb(2, 2), 0x0000FFu) << flags;
        EXPECT_EQ(t.rgb(5, 5), 0x0000FFu) << flags;
        // The destination runs from 2 up to but not including 6: (5, 5) is its last pixel and (1,
        // 1) lies just outside.
        EXPECT_EQ(t.rgb(1, 1), 0u) << flags;
    }
}

TEST(DeviceImage, TextDrawnIntoTheImageIsOpaque) {
    CDeviceImage image;
    ASSERT_EQ(image.CreateSection(RECT{0, 0, 40, 20}), 0);
    EXPECT_TRUE(image.HasAlpha());
    image.BeginDrawInto();
    // The image's own context is the current one only between BeginDrawInto and EndDrawInto, so it
    // is fetched and used inside that pair.
    HDC dc = GetCurrentDrawingContext();
    ASSERT_NE(dc, nullptr);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 2, 2, "Hg", 2);
    image.EndDrawInto();
    // drawn over black, the text shows: its pixels were made opaque
    Target t(40, 20, 0xFF000000u);
    image.Draw(RECT{0, 0, 40, 20}, nullptr, 0);
    // Counts the pixels that are not black instead of comparing shapes, so the check does not hang
    // on the font in use.
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) lit += t.rgb(x, y) != 0;
    EXPECT_GT(lit, 10);
    // The caller owns the bitmap that ToDIBitmap returns.
    std::unique_ptr<CDIBitmap> back(image.ToDIBitmap());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 40);
}

TEST(DeviceImage, TilingFromAnOriginPastTheRectangleCoversIt) {
    CDeviceImage image;
    CDIBitmap green = Solid(3, 2, 0, 255, 0, 255, 0);
    ASSERT_EQ(image.LoadFromDIBitmap(green), 0);
    Target t(20, 20, 0xFF000000u);
    const RECT rect{1, 2, 17, 19};
    // The tile's place lies wholly right of and below the rectangle, so the tiling has to step
    // back first. From 30 in steps of 3 it reaches 0, the last column start not past the left edge
    // 1; from 40 in steps of 2 it reaches 2, the top edge. The tile at column 0 must then be cut
    // at 1.
    image.DrawTiled(rect, RECT{30, 40, 33, 42});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 1 && x < 17 && y >= 2 && y < 19;
            ASSERT_EQ(t.rgb(x, y), inside ? 0x00FF00u : 0u) << x << "," << y;
        }
}

TEST(DeviceImage, SetBitmapOfNothingLeavesNoImage) {
    CDeviceImage image;
    EXPECT_EQ(image.CreateFromMetafile(nullptr), -1);
    ASSERT_EQ(image.CreateSection(RECT{0, 0, 4, 4}), 0);
    // 4 x 4 pixels of 4 bytes each.
    EXPECT_EQ(image.GetByteSize(), 64u);
    // A null bitmap reports -1 and also lets go of the bitmap held until now. The exports below
    // then fail with -1 as well, having nothing to write.
    EXPECT_EQ(image.SetBitmap(nullptr), -1);
    EXPECT_EQ(image.GetBitmap(), nullptr);
    MemHandle none = 0;
    EXPECT_EQ(image.WriteBMP(&none), -1);
    EXPECT_EQ(image.AppendAsPICT(&none), -1);
    Target t(4, 4, 0xFF000000u);
    image.Draw(RECT{0, 0, 4, 4}, nullptr, 0);  // draws nothing, and does not fail
    EXPECT_EQ(t.rgb(0, 0), 0u);
}

}  // namespace
