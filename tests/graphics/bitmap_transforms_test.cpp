// Flips and turns, the fast scaler, the Lanczos resampler, the mono dither and MakeScaledImage.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "files/resources/handle_file.h"
#include "graphics/bitmap_transforms.h"
#include "graphics/image_dispatch.h"
#include "runtime/memhandle.h"

namespace {

uint32_t Px(const CDIBitmap& b, int x, int y) {
    uint32_t v = 0;
    b.GetPixel32(x, y, &v);
    return v;
}

// A 32-bit bitmap whose pixel (x, y) is x + 1000 y (with opaque alpha), so positions can be traced.
CDIBitmap Traced(int w, int h) {
    CDIBitmap b;
    b.Create(w, h, kDIBRGBA);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel32(x, y, 0xFF000000u | uint32_t(x + 1000 * y));
    return b;
}

TEST(BitmapTransforms, QuarterTurnsAndFlipsMovePixels) {
    CDIBitmap b = Traced(3, 2);
    ASSERT_EQ(RotateRight(b), 1);
    EXPECT_EQ(b.width, 2);
    EXPECT_EQ(b.height, 3);
    EXPECT_EQ(Px(b, 1, 0), Px(Traced(3, 2), 0, 0));  // top-right is the source's top-left
    ASSERT_EQ(RotateLeft(b), 1);
    CDIBitmap original = Traced(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(b, x, y), Px(original, x, y));
    ASSERT_EQ(Rotate180(b), 1);
    EXPECT_EQ(Px(b, 0, 0), Px(original, 2, 1));
    ASSERT_EQ(FlipVertical(b), 1);
    ASSERT_EQ(FlipHorizontal(b), 1);
    EXPECT_EQ(Px(b, 0, 0), Px(original, 0, 0));
    EXPECT_EQ(Px(b, 2, 1), Px(original, 2, 1));

    CDIBitmap mono;
    mono.Create(9, 2, kDIBMono);
    mono.SetBit(0, 0, 1);
    ASSERT_EQ(RotateRight(mono), 1);
    int32_t bit = 0;
    mono.GetBit(1, 0, &bit);
    EXPECT_EQ(bit, 1);
}

TEST(BitmapTransforms, ScaleFitLeavesTheBandsZero) {
    CDIBitmap b;
    b.Create(200, 100, kDIBIndexed);
    for (int y = 0; y < 100; ++y) std::fill_n(b.GetRowAddress(y), 200, uint8_t(9));
    ASSERT_EQ(Scale(b, 100, 100, 1), 1);
    ASSERT_EQ(b.width, 100);
    for (int y = 0; y < 100; ++y) {
        uint8_t v = 0;
        b.GetPixel8(50, y, &v);
        EXPECT_EQ(v, (y >= 25 && y <= 74) ? 9 : 0) << "row " << y;
    }
}

TEST(BitmapTransforms, HalfSizeSamplesAveragesOrCounts) {
    // colour 8-bit: every second pixel; grey: the 2 x 2 mean
    for (int grey : {0, 1}) {
        CDIBitmap b;
        b.Create(4, 4, kDIBIndexed);
        b.isGrey = grey;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) b.SetPixel8(x, y, uint8_t(10 * x + 100 * (y % 2)));
        ASSERT_EQ(Scale(b, 2, 2, 0), 1);
        uint8_t v = 0;
        b.GetPixel8(1, 0, &v);
        EXPECT_EQ(v, grey ? (20 + 30 + 120 + 130) / 4 : 20) << "grey " << grey;
    }
    // 1-bit: a target bit is set when at least two of its four are
    CDIBitmap m;
    m.Create(6, 2, kDIBMono);
    m.SetBit(0, 0, 1);                    // one of four: clear
    m.SetBit(2, 0, 1), m.SetBit(3, 1, 1);  // two of four: set
    m.SetBit(4, 0, 1), m.SetBit(5, 0, 1), m.SetBit(4, 1, 1);
    ASSERT_EQ(Scale(m, 3, 1, 0), 1);
    int32_t bits[3];
    for (int x = 0; x < 3; ++x) m.GetBit(x, 0, &bits[x]);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 1);
    EXPECT_EQ(bits[2], 1);
}

TEST(BitmapTransforms, LanczosRefusesHugeSidesAndClamps) {
    CDIBitmap src;
    src.Create(1, 1, kDIBRGBA);
    src.SetPixel32(0, 0, 0xFFFFFFFFu);
    CDIBitmap huge;
    ASSERT_EQ(huge.Create(9001, 1, kDIBRGBA), 1);
    huge.SetPixel32(5, 0, 0x12345678u);
    EXPECT_EQ(ResampleLanczos(src, huge), 0);
    EXPECT_EQ(Px(huge, 5, 0), 0x12345678u);
    EXPECT_EQ(Px(huge, 0, 0), 0u);

    CDIBitmap three;
    three.Create(3, 3, kDIBRGBA);
    ASSERT_EQ(ResampleLanczos(src, three), 1);
    // the weights are not normalised: sums near 1 give nearly white, never a wrapped-round value
    EXPECT_EQ(Px(three, 0, 0), 0xFFFFFFFFu);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t r, g, b, a;
            three.GetPixelRGBA(x, y, &r, &g, &b, &a);
            EXPECT_GE(r, 245);
            EXPECT_EQ(r, a);
        }
    EXPECT_DOUBLE_EQ(Lanczos3(0), 1.0);
    EXPECT_DOUBLE_EQ(Lanczos3(3.0), 0.0);
    EXPECT_NEAR(Sinc(0.5), 2 / 3.141592, 1e-6);
}

TEST(BitmapTransforms, DitherOfGrey100IsAboutTwoFifthsWhite) {
    CDIBitmap b;
    b.Create(64, 64, kDIBIndexed);
    b.SetGreyRamp(8);
    b.isGrey = 1;
    for (int y = 0; y < 64; ++y) std::fill_n(b.GetRowAddress(y), 64, uint8_t(100));
    ASSERT_EQ(DitherToMono(b), 1);
    ASSERT_EQ(b.kind, kDIBMono);
    int white = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int32_t bit = 0;
            b.GetBit(x, y, &bit);
            white += bit;
        }
    EXPECT_NEAR(white / 4096.0, 100.0 / 255.0, 0.02);
}

struct ScaleCase {
    int srcW, srcH, mode, outW, outH;
};

TEST(BitmapTransforms, MakeScaledImageSizes) {
    const ScaleCase cases[] = {
        {200, 100, kScaleFit, 100, 50},        // fits inside, keeping proportions
        {400, 300, kScaleFit, 150, 112},       // 400 x 300 into 150 x 150
        {200, 100, kScaleCentreCrop, 100, 100},
        {50, 50, kScaleCornerCrop, 100, 100},  // too small to crop: the whole source
    };
    for (const ScaleCase& c : cases) {
        CDIBitmap src = Traced(c.srcW, c.srcH);
        CDIBitmap* out = nullptr;
        const int box = c.mode == kScaleFit && c.srcW == 400 ? 150 : 100;
        ASSERT_EQ(MakeScaledImage(src, box, box, c.mode, &out, nullptr, 0, 0), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->width, c.outW) << c.srcW << " mode " << c.mode;
        EXPECT_EQ(out->height, c.outH) << c.srcW << " mode " << c.mode;
        delete out;
    }
}

TEST(BitmapTransforms, CentreCropTakesTheMiddle) {
    // left and right quarters red, the middle half green: the centre crop is all green
    CDIBitmap src;
    src.Create(200, 100, kDIBRGBA);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) src.SetPixelRGBA(x, y, x < 50 || x >= 150 ? 255 : 0, x < 50 || x >= 150 ? 0 : 255, 0, 255);
    CDIBitmap* out = nullptr;
    ASSERT_EQ(MakeScaledImage(src, 100, 100, kScaleCentreCrop, &out, nullptr, 0, 0), 0);
    std::unique_ptr<CDIBitmap> hold(out);
    for (int x : {0, 50, 99}) {
        uint8_t r, g, b, a;
        out->GetPixelRGBA(x, 50, &r, &g, &b, &a);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, 255);
    }
}

TEST(BitmapTransforms, ByteLimitNoSizeMeetsGivesNothing) {
    CDIBitmap src = Traced(120, 90);
    CDIBitmap* out = reinterpret_cast<CDIBitmap*>(1);
    MemHandle handle = 1;
    EXPECT_EQ(MakeScaledImage(src, 120, 90, kScaleFit, &out, &handle, 10, 50), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(handle, 0u);
    // a generous limit gives JPEG data
    ASSERT_EQ(MakeScaledImage(src, 60, 45, kScaleFit, nullptr, &handle, 1000000, 50), 0);
    ASSERT_NE(handle, 0u);
    qnimg::ImageInfo info;
    EXPECT_EQ(qnimg::DetectImageHandle(handle, &info, 0, 0), qnimg::kFormatJPEG);
    EXPECT_EQ(info.width, 60);
    FreeHandle(&handle);
}

TEST(BitmapTransforms, PreviewOfAnOversizedFileIsNothing) {
    EXPECT_EQ(MakeJPEGPreviewFile(64, 64, 0, nullptr, 0), 0u);
    // a file of 20,000,000 bytes (a PNG header in front) is not read
    CDIBitmap small = Traced(8, 8);
    MemHandle png = 0;
    ASSERT_EQ(qnimg::EncodeImage(&small, &png, qnimg::kFormatPNG, 0), 0);
    CHandleFile file;
    MemHandle big = png;
    ASSERT_EQ(SetHandleLength(big, 20000000), 0);
    ASSERT_EQ(file.TakeHandle(&big), 0);
    EXPECT_EQ(MakeJPEGPreviewFile(64, 64, 0, &file, 0), 0u);
    // the picture itself, given as data, makes a preview resource file
    MemHandle again = 0;
    ASSERT_EQ(qnimg::EncodeImage(&small, &again, qnimg::kFormatPNG, 0), 0);
    MemHandle preview = MakeJPEGPreviewFile(16, 16, again, nullptr, 0);
    EXPECT_NE(preview, 0u);
    EXPECT_GT(GetHandleLength(preview), 100u);
    FreeHandle(&preview);
    FreeHandle(&again);
}

}  // namespace
