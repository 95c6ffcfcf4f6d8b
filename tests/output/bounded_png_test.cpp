// Pictures the charts and the report decode from resources a user may replace: the size a PNG's
// header declares is read first, and a picture larger than its use allows is never decoded.
#include <gtest/gtest.h>

#include <string>

#include "output/gd_library.h"
#include "support/blank_png.h"

namespace {

TEST(BoundedPng, TheHeaderSizeIsReadFromTheFirstChunk) {
    const struct {
        std::string bytes;
        bool read;
        int width, height;
    } cases[] = {
        {qntest::BlankPng(16, 16), true, 16, 16},
        {qntest::BlankPng(20000, 20000), true, 20000, 20000},
        {qntest::BlankPng(25, 15), true, 25, 15},
        {qntest::BlankPng(25, 15).substr(0, 23), false, 0, 0},       // cut inside the header
        {"GIF89a" + qntest::BlankPng(25, 15), false, 0, 0},          // no PNG signature first
        {std::string(), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        int w = 0, h = 0;
        EXPECT_EQ(PngHeaderSize(c.bytes.data(), c.bytes.size(), &w, &h), c.read);
        if (!c.read) continue;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    // A first chunk that is not the header.
    std::string other = qntest::BlankPng(16, 16);
    other.replace(12, 4, "tEXt");
    int w = 0, h = 0;
    EXPECT_FALSE(PngHeaderSize(other.data(), other.size(), &w, &h));
}

TEST(BoundedPng, OnlyPicturesWithinTheBoundAreDecoded) {
    const std::string small = qntest::BlankPng(16, 16);
    gdImagePtr image = DecodeBoundedPng(small.data(), small.size(), 64, 64);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(gdImageSX(image), 16);
    EXPECT_EQ(gdImageSY(image), 16);
    gdImageDestroy(image);
    // A side over the bound, either one, is refused before the library makes the picture.
    for (const auto& [w, h] : {std::pair{65u, 16u}, std::pair{16u, 65u}, std::pair{20000u, 20000u}}) {
        const std::string big = qntest::BlankPng(w, h);
        EXPECT_EQ(DecodeBoundedPng(big.data(), big.size(), 64, 64), nullptr) << w << "x" << h;
    }
    const std::string edge = qntest::BlankPng(64, 64);
    image = DecodeBoundedPng(edge.data(), edge.size(), 64, 64);
    EXPECT_NE(image, nullptr);
    if (image) gdImageDestroy(image);
}

}  // namespace
