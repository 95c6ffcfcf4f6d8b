// The chart library as the program links it: a filled rectangle or polygon of a palette colour drawn
// by the program sets the same pixels as the library's own call, over shapes in and out of the image
// and its clipping rectangle, corners in either order, and colour indexes past a byte; a chart
// drawn and encoded maps no shared chart library nor any of its image codecs; PNG writers skip the
// library's check of written palette indexes.
#include <gd.h>
#include <gtest/gtest.h>
#include <png.h>
#include <setjmp.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "output/gd_library.h"

namespace {

struct Clip {
    int x1, y1, x2, y2;
};

// Each row's bytes of two palette images of the same size.
bool SamePixels(gdImagePtr a, gdImagePtr b) {
    for (int y = 0; y < a->sy; ++y) {
        if (std::memcmp(a->pixels[y], b->pixels[y], static_cast<size_t>(a->sx)) != 0) return false;
    }
    return true;
}

// Two images alike: six colours, and the clipping rectangle as gdImageSetClip leaves it.
std::pair<gdImagePtr, gdImagePtr> TwinImages(int width, int height, const Clip& clip) {
    const std::pair<gdImagePtr, gdImagePtr> twins{gdImageCreate(width, height), gdImageCreate(width, height)};
    for (gdImagePtr im : {twins.first, twins.second}) {
        if (!im) continue;
        for (int c = 0; c < 6; ++c) gdImageColorAllocate(im, 40 * c, 255 - 40 * c, 7 * c);
        im->cx1 = clip.x1;
        im->cy1 = clip.y1;
        im->cx2 = clip.x2;
        im->cy2 = clip.y2;
    }
    return twins;
}

}  // namespace

TEST(GdLibrary, AFilledRectangleSetsThePixelsTheLibraryWould) {
    // Clipping rectangles as gdImageSetClip leaves them: inside the image.
    const Clip clips[] = {{0, 0, 36, 22}, {5, 3, 30, 17}, {12, 9, 12, 9}, {0, 0, 0, 0}};
    std::mt19937 random(66);
    for (const Clip& clip : clips) {
        auto [ours, theirs] = TwinImages(37, 23, clip);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        for (int i = 0; i < 400; ++i) {
            const int x1 = static_cast<int>(random() % 60) - 12, y1 = static_cast<int>(random() % 40) - 9;
            // Mostly small rectangles, some a single pixel, some past every edge.
            const int x2 = i % 7 == 0 ? x1 : x1 + static_cast<int>(random() % 50) - 20;
            const int y2 = i % 7 == 0 ? y1 : y1 + static_cast<int>(random() % 30) - 10;
            const int colour = i % 11 == 0 ? 256 + static_cast<int>(random() % 6) : static_cast<int>(random() % 6);
            FillChartRectangle(ours, x1, y1, x2, y2, colour);
            gdImageFilledRectangle(theirs, x1, y1, x2, y2, colour);
            ASSERT_TRUE(SamePixels(ours, theirs)) << "rectangle " << i << ": " << x1 << "," << y1 << " to " << x2
                                                  << "," << y2 << " colour " << colour << ", clip " << clip.x1;
        }
        // A special colour is left to the library: a style of the two colours along the rows.
        int style[] = {1, 4};
        gdImageSetStyle(ours, style, 2);
        gdImageSetStyle(theirs, style, 2);
        FillChartRectangle(ours, 2, 2, 30, 20, gdStyled);
        gdImageFilledRectangle(theirs, 2, 2, 30, 20, gdStyled);
        EXPECT_TRUE(SamePixels(ours, theirs));
        gdImageDestroy(ours);
        gdImageDestroy(theirs);
    }
}

TEST(GdLibrary, AFilledPolygonSetsThePixelsTheLibraryWould) {
    const Clip clips[] = {{0, 0, 46, 32}, {5, 3, 40, 27}, {12, 9, 12, 9}};
    std::mt19937 random(67);
    for (const Clip& clip : clips) {
        auto [ours, theirs] = TwinImages(47, 33, clip);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        for (int i = 0; i < 2000; ++i) {
            // One to seven points: bars' parallelograms, flat and single-point polygons, shapes
            // that cross themselves, points past every edge.
            gdPoint points[7];
            const int n = 1 + static_cast<int>(random() % 7);
            const int flat = i % 13 == 0 ? static_cast<int>(random() % 40) - 4 : INT32_MIN;
            for (int k = 0; k < n; ++k) {
                points[k].x = static_cast<int>(random() % 80) - 16;
                points[k].y = flat != INT32_MIN ? flat : static_cast<int>(random() % 56) - 12;
            }
            if (i % 5 == 0 && n >= 4) {
                // A bar's side: two vertical edges, the top and bottom slanted alike.
                const int x = points[0].x, y = points[0].y, w = 1 + i % 9, d = i % 6, h = i % 17;
                points[0] = {x, y};
                points[1] = {x + w, y - d};
                points[2] = {x + w, y - d + h};
                points[3] = {x, y + h};
            }
            const int count = i % 5 == 0 && n >= 4 ? 4 : n;
            const int colour = i % 11 == 0 ? 256 + static_cast<int>(random() % 6) : static_cast<int>(random() % 6);
            FillChartPolygon(ours, points, count, colour);
            gdImageFilledPolygon(theirs, points, count, colour);
            ASSERT_TRUE(SamePixels(ours, theirs)) << "polygon " << i << " of " << count << " points, colour " << colour
                                                  << ", clip " << clip.x1;
        }
        // Thick lines and special colours are left to the library.
        gdPoint triangle[3] = {{3, 3}, {30, 8}, {10, 25}};
        gdImageSetThickness(ours, 3);
        gdImageSetThickness(theirs, 3);
        FillChartPolygon(ours, triangle, 3, 2);
        gdImageFilledPolygon(theirs, triangle, 3, 2);
        EXPECT_TRUE(SamePixels(ours, theirs));
        gdImageSetThickness(ours, 1);
        gdImageSetThickness(theirs, 1);
        int style[] = {1, 4};
        gdImageSetStyle(ours, style, 2);
        gdImageSetStyle(theirs, style, 2);
        FillChartPolygon(ours, triangle, 3, gdStyled);
        gdImageFilledPolygon(theirs, triangle, 3, gdStyled);
        EXPECT_TRUE(SamePixels(ours, theirs));
        gdImageDestroy(ours);
        gdImageDestroy(theirs);
    }
}

TEST(GdLibrary, AChartDrawnAndEncodedMapsNoSharedChartLibraryNorItsCodecs) {
    gdImagePtr chart = gdImageCreate(20, 10);
    ASSERT_NE(chart, nullptr);
    gdImageColorAllocate(chart, 255, 255, 255);
    const int red = gdImageColorAllocate(chart, 255, 0, 0);
    gdImageLine(chart, 0, 0, 19, 9, red);
    FillChartRectangle(chart, 15, 0, 19, 3, red);
    EXPECT_EQ(gdImageGetPixel(chart, 19, 9), red);
    EXPECT_EQ(gdImageGetPixel(chart, 0, 9), 0);
    EXPECT_EQ(gdImageGetPixel(chart, 17, 2), red);
    int size = 0;
    void* png = gdImagePngPtr(chart, &size);
    ASSERT_NE(png, nullptr);
    ASSERT_GT(size, 8);
    EXPECT_EQ(std::memcmp(png, "\x89PNG\r\n\x1a\n", 8), 0);
    // The encoded chart reads back with the same pixels.
    gdImagePtr back = gdImageCreateFromPngPtr(size, png);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(gdImageGetPixel(back, 19, 9), gdImageColorExact(back, 255, 0, 0));
    gdImageDestroy(back);
    gdFree(png);
    gdImageDestroy(chart);

    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    ASSERT_NE(text.str().find("libc.so"), std::string::npos);
    for (const char* library : {"libgd.so", "libheif", "libavif", "libwebp", "libtiff", "libXpm"}) {
        EXPECT_EQ(text.str().find(library), std::string::npos) << library << " is mapped:\n" << text.str();
    }
}

namespace {

// Writes a 4 x 1 image of a two-colour palette, its second pixel `index`, with a writer made as the
// program makes them; `check` > 0 turns the library's index check on again. Gives the warnings and
// errors the library reported.
int WritePaletteImage(int check, png_byte index, std::string* bytes) {
    struct Sink {
        std::string* bytes;
        int messages = 0;
    } sink{bytes};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink,
                                              [](png_structp p, png_const_charp) {
                                                  ++static_cast<Sink*>(png_get_error_ptr(p))->messages;
                                                  png_longjmp(p, 1);
                                              },
                                              [](png_structp p, png_const_charp) {
                                                  ++static_cast<Sink*>(png_get_error_ptr(p))->messages;
                                              });
    if (!png) return -1;
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return sink.messages;
    }
    if (check > 0) png_set_check_for_invalid_index(png, check);
    png_set_write_fn(
        png, &sink,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<Sink*>(png_get_io_ptr(p))->bytes->append(reinterpret_cast<const char*>(data), size);
        },
        nullptr);
    png_set_IHDR(png, info, 4, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    png_byte row[4] = {0, index, 1, 0};
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return sink.messages;
}

}  // namespace

// PNG writers are made without the library's second read of every written palette index: an
// image of the palette's own indexes comes out in the same bytes, and an index past the palette,
// which the check refuses, is not looked for.
TEST(GdLibrary, PngWritersAreMadeWithoutThePaletteIndexCheck) {
    std::string unchecked, checked, ignored;
    EXPECT_EQ(WritePaletteImage(0, 1, &unchecked), 0);
    EXPECT_EQ(WritePaletteImage(1, 1, &checked), 0);
    ASSERT_GT(unchecked.size(), 8u);
    EXPECT_EQ(unchecked.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    EXPECT_EQ(unchecked, checked);
    EXPECT_EQ(WritePaletteImage(0, 3, &ignored), 0);
    // The check, turned on again, reports that index: the case above is one it sees.
    std::string refused;
    EXPECT_GE(WritePaletteImage(1, 3, &refused), 1);
}
