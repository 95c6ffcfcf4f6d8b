// The chart library's calls made by the program itself: a filled rectangle of a palette colour sets
// the same pixels as the library's own call, over rectangles in and out of the image and its
// clipping rectangle, corners in either order, and colour indexes past a byte; the library loaded
// ahead on a thread of its own serves the first chart.
#include <dlfcn.h>
#include <gd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "output/gd_library.h"

namespace {

using FillFunction = void (*)(gdImagePtr, int, int, int, int, int);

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

}  // namespace

TEST(GdLibrary, AFilledRectangleSetsThePixelsTheLibraryWould) {
    void* library = dlopen("libgd.so.3", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto own = reinterpret_cast<FillFunction>(dlsym(library, "gdImageFilledRectangle"));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, &gdImageFilledRectangle);  // the library's, not the program's

    // Clipping rectangles as gdImageSetClip leaves them: inside the image.
    const Clip clips[] = {{0, 0, 36, 22}, {5, 3, 30, 17}, {12, 9, 12, 9}, {0, 0, 0, 0}};
    std::mt19937 random(66);
    for (const Clip& clip : clips) {
        gdImagePtr ours = gdImageCreate(37, 23);
        gdImagePtr theirs = gdImageCreate(37, 23);
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        for (gdImagePtr im : {ours, theirs}) {
            for (int c = 0; c < 6; ++c) gdImageColorAllocate(im, 40 * c, 255 - 40 * c, 7 * c);
            im->cx1 = clip.x1;
            im->cy1 = clip.y1;
            im->cx2 = clip.x2;
            im->cy2 = clip.y2;
        }
        for (int i = 0; i < 400; ++i) {
            const int x1 = static_cast<int>(random() % 60) - 12, y1 = static_cast<int>(random() % 40) - 9;
            // Mostly small rectangles, some a single pixel, some past every edge.
            const int x2 = i % 7 == 0 ? x1 : x1 + static_cast<int>(random() % 50) - 20;
            const int y2 = i % 7 == 0 ? y1 : y1 + static_cast<int>(random() % 30) - 10;
            const int colour = i % 11 == 0 ? 256 + static_cast<int>(random() % 6) : static_cast<int>(random() % 6);
            gdImageFilledRectangle(ours, x1, y1, x2, y2, colour);
            own(theirs, x1, y1, x2, y2, colour);
            ASSERT_TRUE(SamePixels(ours, theirs)) << "rectangle " << i << ": " << x1 << "," << y1 << " to " << x2
                                                  << "," << y2 << " colour " << colour << ", clip " << clip.x1;
        }
        // A special colour is left to the library: a style of the two colours along the rows.
        int style[] = {1, 4};
        gdImageSetStyle(ours, style, 2);
        gdImageSetStyle(theirs, style, 2);
        gdImageFilledRectangle(ours, 2, 2, 30, 20, gdStyled);
        own(theirs, 2, 2, 30, 20, gdStyled);
        EXPECT_TRUE(SamePixels(ours, theirs));
        gdImageDestroy(ours);
        gdImageDestroy(theirs);
    }
    dlclose(library);
}

TEST(GdLibrary, LoadedAheadOnItsOwnThreadTheLibraryServesTheFirstChart) {
    // Each test runs in a process of its own: nothing has drawn a chart here yet.
    auto loaded = [] {
        void* library = dlopen("libgd.so.3", RTLD_NOW | RTLD_NOLOAD);
        if (library) dlclose(library);
        return library != nullptr;
    };
    ASSERT_FALSE(loaded());
    PreloadChartLibrary();
    PreloadChartLibrary();  // once per process: the second call starts nothing
    // The library comes in without any chart call from this thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!loaded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(loaded());
    gdImagePtr chart = gdImageCreate(20, 10);
    ASSERT_NE(chart, nullptr);
    gdImageColorAllocate(chart, 255, 255, 255);
    const int red = gdImageColorAllocate(chart, 255, 0, 0);
    gdImageLine(chart, 0, 0, 19, 9, red);
    EXPECT_EQ(gdImageGetPixel(chart, 19, 9), red);
    EXPECT_EQ(gdImageGetPixel(chart, 19, 0), 0);
    gdImageDestroy(chart);
}
