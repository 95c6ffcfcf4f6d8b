// Flips and turns, the fast scaler, the Lanczos resampler, the mono dither and MakeScaledImage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "files/resources/handle_file.h"
#include "graphics/bitmap_transforms.h"
#include "graphics/image_dispatch.h"
#include "runtime/memhandle.h"

namespace {

// Builds small bitmaps whose pixel values reveal where they came from or whose result can be
// worked out by hand, runs transforms on them and compares pixels. Flips, turns, Scale and
// DitherToMono change the bitmap in place, ResampleLanczos fills a target whose size sets the
// scale, and MakeScaledImage hands back a new bitmap or encoded data in a handle. PlainLanczos is
// a slow reference: two tests require the resampler to match it byte for byte on pictures with
// repeated rows, dots and noise.
uint32_t Px(const CDIBitmap& b, int x, int y) {
    uint32_t v = 0;
    b.GetPixel32(x, y, &v);
    return v;
}

// A 32-bit bitmap whose pixel (x, y) is x + 1000 y (with opaque alpha), so positions can be traced.
CDIBitmap Traced(int w, int h) {
    CDIBitmap b;
    b.Create(w, h, kDIBRGBA);
    // Values are unique while the width is at most 1000: (2, 1) in a 3 x 2 bitmap holds 1002.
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
    // Both flips together equal a half turn, so they undo Rotate180 and the original comes back.
    ASSERT_EQ(FlipVertical(b), 1);
    ASSERT_EQ(FlipHorizontal(b), 1);
    EXPECT_EQ(Px(b, 0, 0), Px(original, 0, 0));
    EXPECT_EQ(Px(b, 2, 1), Px(original, 2, 1));

    CDIBitmap mono;
    // Nine pixels need a second byte in the row, and the set bit at the top-left must land at the
    // top-right of the 2 x 9 result.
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
    // 200 x 100 fitted into 100 x 100 becomes 100 x 50, leaving 25 empty rows above and below:
    // rows 25 to 74 hold the picture.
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
        // Target pixel (1, 0) covers 20, 30, 120 and 130: grey gives their mean 75, while colour
        // takes the first, 20, because palette indices cannot be averaged.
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
    // Making a bitmap 9001 wide works; it is the resampler that refuses it and has to leave the
    // target as it was, the marked pixel as well as the zeros.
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

// The resampler written plainly: every made byte summed from all its taps, in tap order.
std::vector<uint8_t> PlainLanczos(const CDIBitmap& src, int W, int H) {
    // For each output position, lists the source positions it draws on with their weights; the
    // list order matters because sums of doubles depend on it.
    const auto weights = [](int in, int out) {
        std::vector<std::vector<std::pair<int, double>>> taps(static_cast<size_t>(out));
        const double s = double(out) / double(in);
        for (int x = 0; x < out; ++x) {
            // c is the position in source units. When shrinking, the reach of 3 widens by 1 / s:
            // halving the size gives s = 0.5 and a reach of 6, so no source pixel is skipped.
            const double c = x / s, r = s < 1 ? 3.0 / s : 3.0;
            for (int64_t j = int64_t(std::ceil(c - r)); j <= int64_t(std::floor(c + r)); ++j) {
                // Shrinking takes in more taps, so each weight is multiplied by s to keep the sum
                // near 1.
                const double w = s < 1 ? Lanczos3((c - double(j)) * s) * s : Lanczos3(c - double(j));
                // Positions outside are mirrored: -2 becomes 2, and with 10 pixels 10 becomes 9
                // and 11 becomes 8.
                int64_t k = j < 0 ? -j : j;
                if (k >= in) k = 2 * int64_t(in) - k - 1;
                // One mirroring may not be enough for a tiny source: with one pixel, 3 becomes -2,
                // which falls back to 0.
                if (k < 0 || k >= in) k = 0;
                taps[size_t(x)].push_back({int(k), w});
            }
        }
        return taps;
    };
    const auto clamp = [](double v) { return v <= 0 ? uint8_t(0) : v >= 255 ? uint8_t(255) : uint8_t(v); };
    const auto across = weights(src.width, W), down = weights(src.height, H);
    std::vector<uint8_t> temp(size_t(W) * 4 * size_t(src.height)), out(size_t(W) * 4 * size_t(H));
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (const auto& [k, w] : across[size_t(x)]) sum += src.GetRowAddress(y)[size_t(k) * 4 + size_t(c)] * w;
                // The first pass is stored as clamped bytes, not as doubles; the fractions lost
                // between the passes and the order across, then down, are part of the result.
                temp[(size_t(y) * size_t(W) + size_t(x)) * 4 + size_t(c)] = clamp(sum);
            }
    for (int y = 0; y < H; ++y)
        for (size_t i = 0; i < size_t(W) * 4; ++i) {
            double sum = 0;
            for (const auto& [k, w] : down[size_t(y)]) sum += temp[size_t(k) * size_t(W) * 4 + i] * w;
            out[size_t(y) * size_t(W) * 4 + i] = clamp(sum);
        }
    return out;
}

TEST(BitmapTransforms, LanczosOfRepeatedRowsAndColumnsEqualsThePlainSum) {
    // A chart-like picture: a white ground, grid lines, bars of several heights, a noisy band (a
    // caption) and single changed pixels; and pure noise.
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    CDIBitmap chart;
    ASSERT_EQ(chart.Create(97, 61, kDIBRGBA), 1);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x) {
            uint32_t v = 0xFFFFFFFFu;
            if (y % 15 == 0) v = 0xFFC0C0C0u;
            // Bars are 5 wide every 9 pixels and grow by 4: the first covers rows 54 to 60 and the
            // next starts at 50.
            if (x % 9 < 5 && y > 61 - 4 * (x / 9 + 2)) v = 0xFF2040A0u + uint32_t(x / 9);
            if (y >= 3 && y < 8) v = next() | 0xFF000000u;
            chart.SetPixel32(x, y, v);
        }
    chart.SetPixel32(50, 40, 0x80123456u);
    chart.SetPixel32(0, 60, 0x00000000u);
    CDIBitmap noise;
    ASSERT_EQ(noise.Create(23, 17, kDIBRGBA), 1);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) noise.SetPixel32(x, y, next());
    // A slight shrink, a strong one and an enlargement: the chart goes from 97 x 61 to 94 x 59, 48
    // x 20 and 104 x 122.
    for (const CDIBitmap* src : {&chart, &noise})
        for (const auto& [w, h] : {std::pair{src->width - 3, src->height - 2}, std::pair{src->width / 2, src->height / 3},
                                   std::pair{src->width + 7, src->height * 2}}) {
            CDIBitmap made;
            ASSERT_EQ(made.Create(w, h, kDIBRGBA), 1);
            ASSERT_EQ(ResampleLanczos(const_cast<CDIBitmap&>(*src), made), 1);
            const std::vector<uint8_t> plain = PlainLanczos(*src, w, h);
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(made.GetRowAddress(y), plain.data() + size_t(y) * size_t(w) * 4, size_t(w) * 4), 0)
                    << "row " << y << " of " << w << "x" << h;
        }
}

TEST(BitmapTransforms, LanczosOfDottedGridsEqualsThePlainSumAgain) {
    // Dotted lines both ways, so that rows repeat two apart rather than next to each other, and
    // stretches of one colour broken every few pixels; made twice at each size (the second time
    // with the weights already made).
    CDIBitmap grid;
    ASSERT_EQ(grid.Create(131, 83, kDIBRGBA), 1);
    for (int y = 0; y < 83; ++y)
        for (int x = 0; x < 131; ++x) {
            uint32_t v = 0xFFC0C0C0u;
            // The dot falls on even rows, so outside the other patterns row y equals row y + 2,
            // not y + 1.
            if (x % 16 == 5 && y % 2 == 0) v = 0xFF000080u;
            if (y % 20 == 9 && x % 3 != 0) v = 0xFF000080u;
            // Columns 41 to 50 share one colour and column 51 differs slightly, so a shortcut for
            // equal pixels has to stop in time.
            if (x > 40 && x < 52 && y > 30) v = 0xFF00A000u + uint32_t(x == 51 ? 0x40 : 0);
            if (y < 6) v = (x * 37 + y * 11) % 5 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
            grid.SetPixel32(x, y, v);
        }
    for (const auto& [w, h] : {std::pair{127, 79}, std::pair{125, 80}, std::pair{131, 83}, std::pair{140, 90}})
        for (int pass = 0; pass < 2; ++pass) {
            CDIBitmap made;
            ASSERT_EQ(made.Create(w, h, kDIBRGBA), 1);
            ASSERT_EQ(ResampleLanczos(grid, made), 1);
            const std::vector<uint8_t> plain = PlainLanczos(grid, w, h);
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(made.GetRowAddress(y), plain.data() + size_t(y) * size_t(w) * 4, size_t(w) * 4), 0)
                    << "row " << y << " of " << w << "x" << h << ", pass " << pass;
        }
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
    // 100 / 255 is about 0.392, or some 1606 white pixels of 4096; 0.02 allows about 82 either
    // way.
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
        // The 400-wide fit case has a box of 150, so 300 * 150 / 400 = 112.5 is cut to 112; the
        // others use 100.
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
    // The crop covers source columns 50 to 149; both edges are sampled, where a shift by one pixel
    // would bring in red.
    for (int x : {0, 50, 99}) {
        uint8_t r, g, b, a;
        out->GetPixelRGBA(x, 50, &r, &g, &b, &a);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, 255);
    }
}

TEST(BitmapTransforms, ByteLimitNoSizeMeetsGivesNothing) {
    CDIBitmap src = Traced(120, 90);
    // Both results start as non-null junk so that the test sees them being cleared, not merely
    // left alone.
    CDIBitmap* out = reinterpret_cast<CDIBitmap*>(1);
    MemHandle handle = 1;
    // No JPEG fits in 10 bytes, yet the call still returns 0: callers have to look at the results,
    // not just at the return value.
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
    // Growing the handle keeps the PNG header in front, so the size is the reason for refusal, not
    // the format.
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
