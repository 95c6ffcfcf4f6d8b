// The 'cicn' and icon-pair codecs: palettes, transparency through the mask and the given-up colour,
// the unique silver of entry 0, and records whose areas do not lie inside them.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/codecs/mac_icons.h"
#include "graphics/image_dispatch.h"
#include "icon_test_records.h"

namespace {

using namespace qnimg;
using icontest::ColorIcon;

// Builds small icon records in memory, decodes them and reads back palette entries and pixel
// indexes. ColorIcon::record() lays out header, mask, one-bit image, colour table and pixel rows,
// and a test may change the mask or the finished bytes before the decoder sees them. Palette entry
// 0 stands for transparency, so the colours kept from an icon's table start at index 1. The icon
// pair needs no builder, being plain bytes of image followed by mask.
TEST(IconCodecs, FewerThan256EntriesKeepThemAllFromIndexOne) {
    ColorIcon icon(4, 2, 8);
    // Pixels refer to the value field, not to the position in the table. Value 7 stands first and
    // becomes index 1, value 3 stands second and becomes index 2; sorting by value would swap
    // them.
    icon.table = {{7, 255, 0, 0}, {3, 0, 255, 0}};
    icon.pixels = {7, 3, 7, 3, 3, 3, 7, 7};
    icon.maskAll(true);
    const std::vector<uint8_t> rec = icon.record();
    CDIBitmap b;
    ASSERT_EQ(DecodeImage(rec.data(), rec.size(), kFormatColourIcon, &b), 0);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.transparentIndex, 0);
    EXPECT_EQ(b.paletteCount, 3);
    EXPECT_EQ(b.palette[1].red, 255);
    EXPECT_EQ(b.palette[2].green, 255);
    uint8_t v = 9;
    b.GetPixel8(0, 0, &v);
    EXPECT_EQ(v, 1);
    b.GetPixel8(1, 0, &v);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(b.palette[0].red, 192);
    EXPECT_EQ(b.palette[0].blue, 192);
}

// A table of 256 colours plus the transparent entry makes 257, one more than an 8-bit index can
// address, so one colour has to go.
TEST(IconCodecs, AFullTableLosesItsLeastUsedColour) {
    ColorIcon icon(16, 16, 8);
    for (int v = 0; v < 256; ++v) icon.table.push_back({v, uint8_t(v), uint8_t(255 - v), 9});
    for (int i = 0; i < 256; ++i) icon.pixels.push_back(uint8_t(i));
    icon.pixels[200] = 5;  // value 200 is never used; 5 twice
    icon.maskAll(true);
    const std::vector<uint8_t> rec = icon.record();
    CDIBitmap b;
    ASSERT_EQ(ReadColorIcon(rec.data(), rec.size(), &b), 0);
    EXPECT_EQ(b.paletteCount, 256);
    // value 0 is used once like most others: the least used is 200, the lowest with no use
    uint8_t v = 0;
    b.GetPixel8(0, 0, &v);
    EXPECT_EQ(v, 1);
    // Value 201 lies at x = 9, y = 12. With entry 0 reserved it would be index 202, but the loss
    // of 200 before it brings it back to 201.
    b.GetPixel8(201 % 16, 201 / 16, &v);
    EXPECT_EQ(v, 201);  // values after 200 move down by one
    EXPECT_EQ(b.palette[201].red, 201);
}

TEST(IconCodecs, TheGivenUpColourBecomesTransparent) {
    // every value used once: the lowest, 0, is given up and its pixel becomes transparent
    ColorIcon icon(16, 16, 8);
    for (int v = 0; v < 256; ++v) icon.table.push_back({v, uint8_t(v), 0, 0});
    for (int i = 0; i < 256; ++i) icon.pixels.push_back(uint8_t(i));
    icon.maskAll(true);
    const std::vector<uint8_t> rec = icon.record();
    CDIBitmap b;
    ASSERT_EQ(ReadColorIcon(rec.data(), rec.size(), &b), 0);
    uint8_t v = 9;
    b.GetPixel8(0, 0, &v);
    EXPECT_EQ(v, 0);
    // The two shifts cancel out: up by one for the transparent entry, down by one for the lost
    // value 0. Each remaining value v therefore sits at index v.
    b.GetPixel8(1, 0, &v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(b.palette[1].red, 1);
    EXPECT_EQ(b.palette[255].red, 255);
}

// Entry 0 must differ from the icon's own colours. Both 192, 192, 192 and the next candidate with
// blue 193 are in the table, so the search ends at blue 194.
TEST(IconCodecs, SilverInTheTableMovesEntryZero) {
    ColorIcon icon(2, 1, 8);
    icon.table = {{0, 192, 192, 192}, {1, 192, 192, 193}};
    icon.pixels = {0, 1};
    icon.maskAll(true);
    const std::vector<uint8_t> rec = icon.record();
    CDIBitmap b;
    ASSERT_EQ(ReadColorIcon(rec.data(), rec.size(), &b), 0);
    EXPECT_EQ(b.palette[0].red, 192);
    EXPECT_EQ(b.palette[0].green, 192);
    EXPECT_EQ(b.palette[0].blue, 194);  // 193 is taken as well
}

TEST(IconCodecs, MaskClearsPixelsAndSmallDepthsWiden) {
    ColorIcon icon(8, 2, 1);
    icon.table = {{0, 255, 255, 255}, {1, 0, 0, 0}};
    icon.pixels = {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0};
    icon.maskAll(true);
    // A row of 8 pixels has one mask byte with its high bit leftmost, so 0x0F clears x = 0 to 3.
    // Row 1 has its own byte, still 0xFF, and stays opaque.
    icon.mask[0] = 0x0F;  // left half of row 0 transparent
    const std::vector<uint8_t> rec = icon.record();
    CDIBitmap b;
    ASSERT_EQ(ReadColorIcon(rec.data(), rec.size(), &b), 0);
    uint8_t v = 9;
    b.GetPixel8(0, 0, &v);
    EXPECT_EQ(v, 0);
    b.GetPixel8(4, 0, &v);
    EXPECT_EQ(v, 2);  // value 1 is entry 2
    b.GetPixel8(5, 0, &v);
    EXPECT_EQ(v, 1);
    b.GetPixel8(0, 1, &v);
    EXPECT_EQ(v, 2);
}

TEST(IconCodecs, IconPairWithoutMaskIsTransparent) {
    std::vector<uint8_t> pair(64, 0);
    // A 16 x 16 one-bit plane takes 32 bytes: bytes 0 to 31 are the image, here all black, and
    // bytes 32 to 63 are the mask, here all clear.
    for (int i = 0; i < 32; ++i) pair[size_t(i)] = 0xFF;
    CDIBitmap b;
    ASSERT_EQ(DecodeImage(pair.data(), pair.size(), kFormatIconPair, &b), 0);
    EXPECT_EQ(b.width, 16);
    EXPECT_EQ(b.transparentIndex, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t v = 9;
            b.GetPixel8(x, y, &v);
            ASSERT_EQ(v, 0);
        }
    pair[32] = 0x80;  // one mask bit: one black pixel
    ASSERT_EQ(ReadIconPair(pair.data(), pair.size(), &b), 0);
    uint8_t v = 0;
    b.GetPixel8(0, 0, &v);
    EXPECT_EQ(v, 1);
    ImageInfo info;
    EXPECT_TRUE(GetIconPairInfo(pair.data(), pair.size(), &info));
    EXPECT_EQ(info.width, 16);
}

struct BadIcon {
    const char* what;
    void (*spoil)(std::vector<uint8_t>& rec);
};

TEST(IconCodecs, BadRecordsAre4203) {
    // The offsets hold for the 4 x 2 icon at 8 bits below. Its header takes 82 bytes, then come 2
    // mask and 2 image bytes, so the colour table starts at 86 and its size field is at 92. That
    // field holds the count less one, so 256 claims 257 entries.
    const BadIcon cases[] = {
        {"rows pass the record", [](std::vector<uint8_t>& r) { r[12] = 0x40; }},  // width 16384
        {"table size 256", [](std::vector<uint8_t>& r) { r[82 + 4 + 6] = 1, r[82 + 4 + 7] = 0; }},
        {"short pixel rows", [](std::vector<uint8_t>& r) { r.resize(r.size() - 1); }},
        {"mask rows pass the record", [](std::vector<uint8_t>& r) { r[60] = 0x7F; }},
        {"pixel size 3", [](std::vector<uint8_t>& r) { r[33] = 3; }},
        {"row bytes too small", [](std::vector<uint8_t>& r) { r[5] = 1; }},
        {"empty bounds", [](std::vector<uint8_t>& r) { r[10] = 0, r[11] = 0; }},
        {"header cut", [](std::vector<uint8_t>& r) { r.resize(40); }},
    };
    ColorIcon icon(4, 2, 8);
    icon.table = {{0, 1, 2, 3}};
    icon.pixels.assign(8, 0);
    icon.maskAll(true);
    for (const BadIcon& c : cases) {
        std::vector<uint8_t> rec = icon.record();
        c.spoil(rec);
        // Shrinking a vector keeps its old capacity. The copy is allocated for the present size,
        // so a read past the end leaves the buffer and a memory checker can notice it.
        std::vector<uint8_t> exact(rec);
        CDIBitmap b;
        EXPECT_EQ(ReadColorIcon(exact.data(), exact.size(), &b), kImgBadImage) << c.what;
    }
    // One byte short of the 64 that image and mask need.
    std::vector<uint8_t> shortPair(63, 0xFF);
    CDIBitmap b;
    EXPECT_EQ(ReadIconPair(shortPair.data(), shortPair.size(), &b), kImgBadImage);
}

}  // namespace
