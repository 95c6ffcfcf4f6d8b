// The image layer wired into the drawing layer: colour icons by id, 'PICT' resources, pictures by
// id from the cache, and the tiled background picture.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "graphics/drawing/bitmap_draw.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "graphics/image_cache.h"
#include "graphics/image_dispatch.h"
#include "graphics/image_layer.h"
#include "icon_test_records.h"
#include "canvas.h"
#include "image_test_support.h"

namespace {

// Entries are keyed by type XOR id, so a test must store with the same expression FromMap looks up
// with. The map is static and outlives each test, which is why SetUp clears it.
std::map<int, std::vector<uint8_t>>& Resources() {
    static std::map<int, std::vector<uint8_t>> m;
    return m;
}
// An id without an entry returns false and leaves *out untouched, which is how the tests present a
// missing resource.
bool FromMap(FourCC type, int16_t id, std::vector<uint8_t>* out) {
    auto it = Resources().find(int(type) ^ id);
    if (it == Resources().end()) return false;
    *out = it->second;
    return true;
}

// A black canvas made the current drawing context for the test's life.
struct Target : imgtest::Canvas {
    Target(int width, int height) : Canvas(width, height, 0xFF000000u, true) {}
};

class ImageWiring : public ::testing::Test {
protected:
    void SetUp() override {
        StartDrawingWithDefaults();
        previousHooks_ = SetImageLayerHooks(ImageLayerHooks{});  // each test installs the layer itself
        // The cache is emptied before the source changes, so a picture loaded through the old
        // source cannot answer for the same id here.
        FreeImageCache();
        previousSource_ = SetImageResourceSource(ImageResourceSource{&FromMap, nullptr});
        Resources().clear();
    }
    void TearDown() override {
        SetImageLayerHooks(previousHooks_);
        SetBackgroundImage(nullptr);
        FreeImageCache();
        SetImageResourceSource(previousSource_);
    }
    ImageResourceSource previousSource_;
    ImageLayerHooks previousHooks_;
};

// All 64 pixels (8 x 8) hold index 0 and the single table entry makes index 0 blue, so a drawn
// pixel reads 0x0000FF.
std::vector<uint8_t> BlueIcon() {
    icontest::ColorIcon icon(8, 8, 4);
    icon.table = {{0, 0, 0, 255}};
    icon.pixels.assign(64, 0);
    icon.maskAll(true);
    return icon.record();
}

TEST_F(ImageWiring, DrawIconByIdDrawsAColourIcon) {
    Resources()[int(MakeFourCC("cicn")) ^ 300] = BlueIcon();
    Target t(8, 8);
    EXPECT_EQ(DrawIconById(RECT{0, 0, 8, 8}, 300, 0), 0);  // no image layer: nothing
    EXPECT_EQ(t.rgb(0, 0), 0u);
    InstallImageLayer();
    EXPECT_EQ(DrawIconById(RECT{0, 0, 8, 8}, 300, 0), 1);
    EXPECT_EQ(t.rgb(3, 3), 0x0000FFu);
    RECT size{};
    EXPECT_EQ(GetIconResourceSize(&size, 300, 0), 1);
    EXPECT_EQ(size.right, 8);
    EXPECT_EQ(GetIconResourceSize(&size, 301, 0), 0);
    // An id with no icon returns 0 yet still leaves 32 in the rectangle, so a caller must look at
    // the result and not at the size.
    EXPECT_EQ(size.right, 32);
    // DrawIconResource falls back to the colour icon when no picture has the id
    Target t2(8, 8);
    EXPECT_EQ(DrawIconResource(RECT{0, 0, 8, 8}, 300, 0), 1);
    EXPECT_EQ(t2.rgb(3, 3), 0x0000FFu);
}

TEST_F(ImageWiring, DrawPictureOrBitmapDrawsAPictResource) {
    // a version 1 picture of a 2 x 1 bitmap: red, green
    std::vector<uint8_t> pict = {0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0x11, 0x01, 0x90, 0x80, 0x02, 0, 0, 0, 0, 0, 1, 0, 2};
    const uint8_t pixmap[36] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8};
    pict.insert(pict.end(), pixmap, pixmap + 36);
    const uint8_t table[] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0, 0};
    pict.insert(pict.end(), table, table + sizeof table);
    const uint8_t rects[] = {0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 1, 0xFF};
    pict.insert(pict.end(), rects, rects + sizeof rects);
    // The length goes in last, once all parts are appended: 23 + 36 + 24 + 21 = 104 bytes. Only
    // the low byte is set, so a picture over 255 bytes would need pict[0] as well.
    pict[1] = uint8_t(pict.size());
    Resources()[int(MakeFourCC("PICT")) ^ 128] = pict;
    InstallImageLayer();
    Target t(4, 4);
    // The destination is 2 x 1, the picture's own size, so each source pixel lands on one canvas
    // pixel: red at (1,1), green at (2,1).
    DrawPictureOrBitmap(nullptr, RECT{1, 1, 3, 2}, 128, 0);
    EXPECT_EQ(t.rgb(1, 1), 0xFF0000u);
    EXPECT_EQ(t.rgb(2, 1), 0x00FF00u);
    EXPECT_EQ(t.rgb(0, 0), 0u);
    // the cache renders the same resource into a picture image
    CDeviceImage* image = GetResourceImage(128, MakeFourCC("PICT"), false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 2);
    ReleaseCachedImage(&image);
}

TEST_F(ImageWiring, PicturesByIdComeFromTheCache) {
    // a 10 x 10 yellow 'PNGi' of id 55
    SetImageResourceSource(ImageResourceSource{[](FourCC type, int16_t id, std::vector<uint8_t>* out) {
        if (type != MakeFourCC("PNGi") || id != 55) return false;
        CDIBitmap y;
        y.Create(10, 10, kDIBRGBA);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) y.SetPixelRGBA(c, r, 255, 255, 0, 255);
        MemHandle m = 0;
        qnimg::EncodeImage(&y, &m, qnimg::kFormatPNG, 0);
        *out = imgtest::TakeBytes(m);
        return true;
    }, nullptr});
    InstallImageLayer();
    RECT bounds{};
    EXPECT_EQ(GetPictureResourceBounds(&bounds, 55, 0), 1);
    EXPECT_EQ(bounds.right, 10);
    Target t(12, 12);
    EXPECT_EQ(DrawIconResource(RECT{1, 1, 11, 11}, 55, 0), 1);
    EXPECT_EQ(t.rgb(1, 1), 0xFFFF00u);
    EXPECT_EQ(t.rgb(0, 0), 0u);
    int32_t count = 0;
    GetImageCacheTotals(nullptr, &count);
    // The bounds query and the drawing both needed picture 55, yet the cache holds one image.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(DrawIconResource(RECT{1, 1, 11, 11}, 56, 0), 0);
}

TEST_F(ImageWiring, TheBackgroundPictureTiles) {
    CDIBitmap b;
    b.Create(2, 2, kDIBRGBA);
    b.SetPixelRGBA(0, 0, 255, 0, 0, 255);
    b.SetPixelRGBA(1, 0, 0, 255, 0, 255);
    b.SetPixelRGBA(0, 1, 0, 255, 0, 255);
    b.SetPixelRGBA(1, 1, 255, 0, 0, 255);
    auto* image = new CDeviceImage();
    ASSERT_EQ(image->LoadFromDIBitmap(b), 0);
    SetBackgroundImage(image);
    Target t(7, 5);
    PaintBackground(RECT{0, 0, 7, 5}, 0, 0);
    // 7 x 5 is no multiple of the 2 x 2 tile, so the cut tiles at the right and bottom edges are
    // checked too. Pixel (6,4) sums to 10, even, hence red; (6,3) sums to 9, hence green.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(t.rgb(x, y), (x + y) % 2 ? 0x00FF00u : 0xFF0000u) << x << "," << y;
}

}  // namespace
