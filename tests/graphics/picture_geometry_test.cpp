// The picture window's bitmap geometry: quarter turns, decoding a picture's data and handing a
// bitmap to a window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/image_dispatch.h"
#include "graphics/picture_geometry.h"

namespace {

// A 3 x 2 8-bit bitmap whose pixel (x, y) holds 10 * y + x.
CDIBitmap Numbered() {
    CDIBitmap b;
    b.Create(3, 2, kDIBIndexed);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) b.SetPixel8(x, y, uint8_t(10 * y + x));
    return b;
}

int At(const CDIBitmap& b, int x, int y) {
    uint8_t v = 0;
    return b.GetPixel8(x, y, &v) ? v : -1;
}

TEST(PictureGeometry, RotateBitmapTurnsClockwiseByRightAnglesOnly) {
    struct Case {
        int angle, width, height;
        int topLeft, topRight, bottomLeft;  // pixel values after the turn
    };
    const Case cases[] = {
        {90, 2, 3, 10, 0, 12},   // the source's bottom-left comes to the top-left
        {180, 3, 2, 12, 10, 2},
        {270, 2, 3, 2, 12, 0},
        {0, 3, 2, 0, 2, 10},     // other angles leave the bitmap
        {45, 3, 2, 0, 2, 10},
        {-90, 3, 2, 0, 2, 10},
    };
    for (const Case& c : cases) {
        CDIBitmap b = Numbered();
        EXPECT_EQ(RotateBitmap(b, c.angle), 1) << c.angle;
        EXPECT_EQ(b.width, c.width) << c.angle;
        EXPECT_EQ(b.height, c.height) << c.angle;
        EXPECT_EQ(At(b, 0, 0), c.topLeft) << c.angle;
        EXPECT_EQ(At(b, c.width - 1, 0), c.topRight) << c.angle;
        EXPECT_EQ(At(b, 0, c.height - 1), c.bottomLeft) << c.angle;
    }
}

TEST(PictureGeometry, DecodePictureDataReadsTheHandleInItsFormat) {
    CDIBitmap source;
    source.Create(4, 3, kDIBRGBA);
    source.SetPixelRGBA(1, 2, 200, 30, 40, 255);
    MemHandle png = 0;
    ASSERT_EQ(qnimg::EncodeImage(&source, &png, qnimg::kFormatPNG, 0), 0);
    CDIBitmap out;
    EXPECT_EQ(DecodePictureData(png, qnimg::kFormatPNG, &out), 0);
    EXPECT_EQ(out.width, 4);
    EXPECT_EQ(out.height, 3);
    uint8_t r = 0, g = 0, b = 0, a = 0;
    ASSERT_EQ(out.GetPixelRGBA(1, 2, &r, &g, &b, &a), 1);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 30);
    // the wrong format answers the codec's failure and leaves the bitmap as it was
    EXPECT_NE(DecodePictureData(png, qnimg::kFormatBMP, &out), 0);
    EXPECT_EQ(out.width, 4);
    FreeHandle(&png);

    // no data: -1
    EXPECT_EQ(DecodePictureData(0, qnimg::kFormatPNG, &out), -1);
    MemHandle empty = 0;
    ASSERT_EQ(HandleFromBytes("", &empty, 0), 0);
    EXPECT_EQ(DecodePictureData(empty, qnimg::kFormatPNG, &out), -1);
    FreeHandle(&empty);
    EXPECT_EQ(out.width, 4);
}

// A picture window that records what it is asked.
class RecordingWindow : public CPictureWindow {
public:
    void TakePicture(std::unique_ptr<CDIBitmap> picture) override { picture_ = std::move(picture); }
    void SetPictureFlag(int32_t flag) override { flag_ = flag; }
    void RedrawPicture() override { ++redraws_; }
    std::unique_ptr<CDIBitmap> picture_;
    int32_t flag_ = -1;
    int redraws_ = 0;
};

TEST(PictureGeometry, SetPictureHandsTheBitmapOverAndStoresTheFlag) {
    RecordingWindow window;
    auto mono = std::make_unique<CDIBitmap>();
    ASSERT_EQ(mono->Create(9, 2, kDIBMono), 1);
    mono->SetBit(8, 1, 1);
    SetPicture(&window, &mono, 3);
    EXPECT_EQ(mono, nullptr) << "the holder gives its bitmap away";
    ASSERT_NE(window.picture_, nullptr);
    EXPECT_EQ(window.picture_->kind, kDIBIndexed) << "one-bit pictures are widened to grey";
    EXPECT_EQ(window.picture_->width, 9);
    EXPECT_NE(At(*window.picture_, 8, 1), At(*window.picture_, 0, 0));
    EXPECT_EQ(window.flag_, 3);
    EXPECT_EQ(window.redraws_, 1);

    // a colour picture replaces it as it is
    auto colour = std::make_unique<CDIBitmap>();
    colour->Create(5, 5, kDIBRGBA);
    const CDIBitmap* given = colour.get();
    SetPicture(&window, &colour, 0);
    EXPECT_EQ(window.picture_.get(), given);
    EXPECT_EQ(window.picture_->kind, kDIBRGBA);
    EXPECT_EQ(window.redraws_, 2);

    // without a picture only the flag changes
    std::unique_ptr<CDIBitmap> none;
    SetPicture(&window, &none, 7);
    SetPicture(&window, nullptr, 8);
    EXPECT_EQ(window.flag_, 8);
    EXPECT_EQ(window.picture_.get(), given);
    EXPECT_EQ(window.redraws_, 2);
    SetPicture(nullptr, &colour, 1);  // no window: nothing
}

}  // namespace
