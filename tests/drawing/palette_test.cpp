// The application palette, its nearest-entry cache and the extended system colours.
#include <gtest/gtest.h>

#include "graphics/drawing/app_palette.h"

namespace {

// Checks the contents of the application palette and the cache that remembers the nearest entry
// for a colour. Palette and cache are shared by the whole process, so SetUp destroys and rebuilds
// them, and each test begins with an empty cache. System colours are copied into the palette, so a
// change to one shows there only after a refresh, which also empties the cache.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        DestroyAppPalette();
        CreateAppPalette();
    }
};

TEST_F(PaletteTest, HoldsGreysCubeAndSystemColours) {
    HPALETTE palette = GetAppPalette();
    ASSERT_NE(palette, nullptr);
    // Two spare slots are asked for as well; getting back only kAppPaletteEntries proves the
    // palette's size.
    PALETTEENTRY entries[kAppPaletteEntries + 2] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 0, kAppPaletteEntries + 2, entries), UINT(kAppPaletteEntries));
    EXPECT_EQ(entries[1].peRed, 17);
    EXPECT_EQ(entries[15].peBlue, 255);
    // Entries 0 to 15 are greys in steps of 17. The colour cube follows in steps of 51 with blue
    // changing fastest; black and white are already among the greys, so it runs from 0, 0, 51 to
    // 255, 255, 204.
    EXPECT_EQ(entries[16].peRed, 0);
    EXPECT_EQ(entries[16].peGreen, 0);
    EXPECT_EQ(entries[16].peBlue, 51);
    EXPECT_EQ(entries[229].peRed, 255);
    EXPECT_EQ(entries[229].peGreen, 255);
    EXPECT_EQ(entries[229].peBlue, 204);
    EXPECT_EQ(entries[230].peGreen, 160) << "the fixed teal comes first of the system colours";
    COLORREF window = GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_EQ(RGB(entries[237].peRed, entries[237].peGreen, entries[237].peBlue), window);
}

TEST_F(PaletteTest, ExtendedIndexes) {
    // The high byte 2 marks a palette-relative colour; below it come blue 160, green 160 and red
    // 0.
    EXPECT_EQ(GetSysColorEx(32), COLORREF(0x02A0A000));
    EXPECT_EQ(GetSysColorEx(30), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetSysColorEx(31), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(GetSysColorEx(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
}

TEST_F(PaletteTest, ColoursInOneCellShareOneAnswerComputedOnce) {
    int before = GetPaletteLookupCount();
    EXPECT_FALSE(IsPaletteCellCached(RGB(0x30, 0x60, 0x90)));
    int first = NearestAppPaletteIndex(RGB(0x30, 0x60, 0x90));
    // A cell is picked by the upper four bits of each part, so 0x30 and 0x3F fall together and the
    // second query needs no new search.
    EXPECT_TRUE(IsPaletteCellCached(RGB(0x3F, 0x6F, 0x9F)));
    EXPECT_EQ(NearestAppPaletteIndex(RGB(0x3F, 0x6F, 0x9F)), first);
    EXPECT_EQ(GetPaletteLookupCount(), before + 1);
    EXPECT_EQ(NearestAppPaletteIndex(RGB(0, 0, 51)), 16);
    EXPECT_EQ(NearestAppPaletteIndex(RGB(255, 255, 255)), 15);
}

TEST_F(PaletteTest, RefreshEmptiesTheCacheAndFollowsSystemColours) {
    NearestAppPaletteIndex(RGB(10, 10, 10));
    ASSERT_TRUE(IsPaletteCellCached(RGB(10, 10, 10)));
    COLORREF saved = GetSysColor(COLOR_HIGHLIGHT);
    GdiSetSysColor(COLOR_HIGHLIGHT, RGB(1, 2, 3));
    RefreshAppPalette();
    EXPECT_FALSE(IsPaletteCellCached(RGB(10, 10, 10)));
    PALETTEENTRY e{};
    GetPaletteEntries(GetAppPalette(), 234, 1, &e);
    EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), RGB(1, 2, 3));
    // The system colour is global, so it is put back and the palette refreshed again for the tests
    // that follow.
    GdiSetSysColor(COLOR_HIGHLIGHT, saved);
    RefreshAppPalette();
}

TEST_F(PaletteTest, WithoutTheCacheTheAnswerIsZero) {
    DestroyAppPalette();
    EXPECT_EQ(GetAppPalette(), nullptr);
    // 0 is also the index of a real entry, so callers cannot tell this answer from a match.
    EXPECT_EQ(NearestAppPaletteIndex(RGB(200, 100, 0)), 0);
    RefreshAppPalette();  // nothing to refresh
    CreateAppPalette();
}

}  // namespace
