// The device-independent bitmap: row sizes and caps, palettes, compaction, the pixel reader, copies
// of rectangles, kind changes, colour reduction, the GDI header, fitting, and progress cancels.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/dibitmap.h"
#include "graphics/drawing/drawing_context.h"

namespace {

// Counts the calls of StopAtOnce. It is shared by the whole file, so a test sets it to 0 before
// relying on it.
int32_t gCalls = 0;
// A progress callback that returns something other than 0 asks the running operation to stop.
int32_t StopAtOnce(int32_t) {
    ++gCalls;
    return 1;
}

// Rows are rounded up to a multiple of 4 bytes: 33 mono pixels need 5 bytes and take 8, 5 indexed
// pixels take 8, and 3 RGBA pixels need exactly 12.
TEST(DIBitmap, RowBytesOfEachKindAndTheSizeCaps) {
    struct Case {
        int32_t width, kind, rowBytes;
    } cases[] = {{1, kDIBMono, 4}, {1, kDIBIndexed, 4}, {1, kDIBRGBA, 4}, {33, kDIBMono, 8}, {5, kDIBIndexed, 8},
                 {3, kDIBRGBA, 12}};
    for (const Case& c : cases) {
        CDIBitmap b;
        ASSERT_EQ(b.Create(c.width, 1, c.kind), 1);
        EXPECT_EQ(b.rowBytes, c.rowBytes) << c.width << " " << c.kind;
        // The bitmaps are one row high, so the whole image is as large as its row.
        EXPECT_EQ(b.imageSize, c.rowBytes);
        EXPECT_EQ(b.bitsPerPixel, c.kind == kDIBMono ? 1 : (c.kind == kDIBIndexed ? 8 : 32));
    }
    CDIBitmap b;
    ASSERT_EQ(b.Create(4, 4, kDIBIndexed), 1);
    // Kept to prove that a refused Create neither frees nor replaces the pixel block.
    uint8_t* before = b.pixels;
    // Refused before anything is allocated, and the bitmap stays as it was.
    EXPECT_EQ(b.Create(16385, 1, kDIBIndexed), 0);
    EXPECT_EQ(b.Create(1, 16385, kDIBMono), 0);
    EXPECT_EQ(b.Create(4, 4, 3), 0);
    EXPECT_EQ(b.Create(0, 4, kDIBIndexed), 0);
    EXPECT_EQ(b.pixels, before);
    EXPECT_EQ(b.width, 4);
    // 16384 x 16384 x 4 bytes passes the side cap but not the byte cap.
    EXPECT_FALSE(CDIBitmap::SizeAllowed(16384, 16384, kDIBRGBA));
    EXPECT_TRUE(CDIBitmap::SizeAllowed(16384, 4096, kDIBRGBA));  // exactly 268,435,456 bytes
    // The cap is static and so applies to every bitmap in the program. It is saved here and
    // restored at the end, with only EXPECT checks between, since a failing ASSERT would return
    // early and leave the small cap to later tests.
    const uint64_t saved = CDIBitmap::GetMaxImageBytes();
    CDIBitmap::SetMaxImageBytes(1024);
    // 17 x 16 x 4 = 1088 bytes is over the cap of 1024, while 16 x 16 x 4 = 1024 just fits: the
    // limit itself is allowed.
    EXPECT_EQ(b.Create(17, 16, kDIBRGBA), 0);
    EXPECT_EQ(b.Create(16, 16, kDIBRGBA), 1);
    CDIBitmap::SetMaxImageBytes(saved);
}

TEST(DIBitmap, TheDestructorFreesThePixels) {
    // Under the leak checker a bitmap that kept its pixels would fail the run.
    for (int i = 0; i < 3; ++i) {
        CDIBitmap b(64, 64);
        ASSERT_TRUE(b.HasPixels());
        CDIBitmap copy(b);
        // A copy has a pixel block of its own, so freeing b leaves it intact and both destructors
        // have their own block to release.
        EXPECT_NE(copy.pixels, b.pixels);
        b.FreeBitmap();
        b.FreeBitmap();  // twice is harmless
        EXPECT_FALSE(b.HasPixels());
    }
    // Large pixel blocks (mapped on their own) start zero, copy, swap and free like small ones.
    CDIBitmap large;
    ASSERT_EQ(large.Create(1500, 1000, kDIBRGBA), 1);
    EXPECT_EQ(large.pixels[0], 0);
    EXPECT_EQ(large.pixels[large.imageSize - 1], 0);
    // The very last pixel is written, so a copy that stopped short would be noticed.
    large.SetPixel32(1499, 999, 0x01020304u);
    CDIBitmap copy(large);
    uint32_t v = 0;
    ASSERT_EQ(copy.GetPixel32(1499, 999, &v), 1);
    EXPECT_EQ(v, 0x01020304u);
    CDIBitmap small(2, 2);
    // Swap exchanges sizes together with pixel blocks, so each object still describes the block it
    // holds.
    small.Swap(large);
    EXPECT_EQ(small.width, 1500);
    EXPECT_EQ(large.width, 2);
    ASSERT_EQ(small.Create(2000, 1000, kDIBRGBA), 1);  // the old block goes back
    // Create on a bitmap that already holds pixels must hand out zeroed memory again, and not the
    // old contents.
    EXPECT_EQ(small.pixels[small.imageSize - 1], 0);
}

TEST(DIBitmap, PaletteEntriesRampsAndCube) {
    CDIBitmap b;
    // Setting an entry raises the count to cover it: entry 255 gives 256 entries. Index 256 is
    // past the table and is ignored.
    b.SetPaletteEntry(255, 1, 2, 3);
    EXPECT_EQ(b.paletteCount, 256);
    b.SetPaletteEntry(256, 9, 9, 9);
    EXPECT_EQ(b.paletteCount, 256);
    // The argument is a bit depth: 1 gives the two entries 0 and 255, and 4 gives 16 entries in
    // steps of 255 / 15 = 17. A depth of 12 is held to the table's 256 entries.
    b.SetGreyRamp(1);
    EXPECT_EQ(b.paletteCount, 2);
    EXPECT_EQ(b.palette[1].red, 255);
    b.SetGreyRamp(4);
    ASSERT_EQ(b.paletteCount, 16);
    EXPECT_EQ(b.palette[1].green, 17);
    EXPECT_EQ(b.palette[15].blue, 255);
    b.SetGreyRamp(12);
    EXPECT_EQ(b.paletteCount, 256);
    b.SetColourCube();
    // The cube has 6 levels for each of red, green and blue, 6 * 6 * 6 = 216 entries in steps of
    // 51, and entry 216 is an added grey of 192.
    EXPECT_EQ(b.paletteCount, 217);
    EXPECT_EQ(b.palette[215].red, 255);
    EXPECT_EQ(b.palette[216].green, 192);
    EXPECT_EQ(b.palette[43].red, 51);    // 43 = 1 * 36 + 1 * 6 + 1
    EXPECT_EQ(CDIBitmap::ColourCubeIndex(RGB(51, 51, 51)), 43);
    // Full red is level 5, and 5 * 36 = 180.
    EXPECT_EQ(CDIBitmap::ColourCubeIndex(RGB(255, 0, 0)), 180);
}

// The first value met becomes 0, the next new one 1, and so on: 7, 3, 7, 9 turn into 0, 1, 0, 2.
// The palette is reordered to match, so every pixel keeps its colour.
TEST(DIBitmap, CompactPaletteRenumbersInOrderOfAppearance) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(4, 1, kDIBIndexed), 1);
    const uint8_t values[4] = {7, 3, 7, 9};
    // The row is 4 pixels wide and needs no padding, so the values can be copied in as one block.
    std::memcpy(b.pixels, values, 4);
    // Red is ten times the index, which tells afterwards where an entry came from: 70 was entry 7.
    for (int i = 0; i < 10; ++i) b.SetPaletteEntry(i, static_cast<uint8_t>(i * 10), 0, 0);
    b.transparentIndex = 5;  // a colour that never occurs
    EXPECT_EQ(b.CompactPalette(), 3);
    EXPECT_EQ(b.paletteCount, 3);
    EXPECT_EQ(std::vector<uint8_t>(b.pixels, b.pixels + 4), (std::vector<uint8_t>{0, 1, 0, 2}));
    EXPECT_EQ(b.palette[0].red, 70);
    EXPECT_EQ(b.palette[1].red, 30);
    EXPECT_EQ(b.palette[2].red, 90);
    // The transparent colour was dropped together with the other unused entries, so no index can
    // stand for it any more.
    EXPECT_EQ(b.transparentIndex, -1);
    // An occurring transparent colour follows its colour.
    std::memcpy(b.pixels, values, 4);
    // The first run cut the palette to 3 entries and renumbered the pixels, so both are set up
    // again.
    b.paletteCount = 10;
    for (int i = 0; i < 10; ++i) b.palette[i].red = static_cast<uint8_t>(i * 10);
    b.transparentIndex = 9;
    EXPECT_EQ(b.CompactPalette(), 3);
    EXPECT_EQ(b.transparentIndex, 2);
    // A cancel on the first call stops after progressInterval rows.
    CDIBitmap tall;
    ASSERT_EQ(tall.Create(2, 10, kDIBIndexed), 1);
    // The callback is due every 4 rows, and the bitmap has 10 rows so that this comes before the
    // end. The cancelled call returns 0, as does one on a bitmap without pixels.
    tall.SetProgressProc(&StopAtOnce, 0, 4);
    gCalls = 0;
    EXPECT_EQ(tall.CompactPalette(), 0);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(CDIBitmap().CompactPalette(), 0);
}

TEST(DIBitmap, TheReaderWalksRowsThenStartsAgain) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(2, 2, kDIBIndexed), 1);
    b.SetPixel8(0, 0, 1);
    b.SetPixel8(1, 0, 2);
    b.SetPixel8(0, 1, 3);
    b.SetPixel8(1, 1, 4);
    uint8_t v = 0;
    // The reader keeps its place inside the bitmap between calls, going along row 0 and then row
    // 1.
    for (uint8_t want = 1; want <= 4; ++want) {
        ASSERT_EQ(b.ReadNextPixel8(&v), 1);
        EXPECT_EQ(v, want);
    }
    // The end is reported once with 0, and this same call sets the reader back, so the next read
    // gives the first pixel again.
    EXPECT_EQ(b.ReadNextPixel8(&v), 0);
    ASSERT_EQ(b.ReadNextPixel8(&v), 1);
    EXPECT_EQ(v, 1);
    // Accessors refuse the wrong kind and places outside, and leave the out value alone.
    uint32_t word = 77;
    EXPECT_EQ(b.GetPixel32(0, 0, &word), 0);
    EXPECT_EQ(word, 77u);
    EXPECT_EQ(b.SetPixel8(2, 0, 1), 0);
    EXPECT_EQ(b.SetPixel8(0, 2, 1), 0);
}

TEST(DIBitmap, CopyRectChecksTheRectangleAndExpandsMono) {
    CDIBitmap source;
    ASSERT_EQ(source.Create(10, 4, kDIBMono), 1);
    source.SetBit(3, 1, 1);
    source.SetBit(5, 2, 1);
    CDIBitmap target;
    ASSERT_EQ(target.Create(2, 2, kDIBIndexed), 1);
    uint8_t* before = target.pixels;
    // The copy is refused before the target is touched: its pixels, size and kind must all
    // survive.
    EXPECT_EQ(target.CopyRect(source, RECT{0, 0, 11, 4}, 0), 0);  // one column past the source
    EXPECT_EQ(target.pixels, before);
    EXPECT_EQ(target.width, 2);
    EXPECT_EQ(target.kind, kDIBIndexed);
    // Bits are shifted so that the rectangle's left bit comes first.
    ASSERT_EQ(target.CopyRect(source, RECT{3, 1, 9, 3}, 0), 1);
    EXPECT_EQ(target.kind, kDIBMono);
    EXPECT_EQ(target.width, 6);
    int32_t bit = 0;
    target.GetBit(0, 0, &bit);
    EXPECT_EQ(bit, 1);
    target.GetBit(2, 1, &bit);
    EXPECT_EQ(bit, 1);
    target.GetBit(1, 0, &bit);
    EXPECT_EQ(bit, 0);
    // With 1 as the last argument the mono source is expanded to a grey indexed bitmap, where a
    // set bit becomes 254 and a clear one 0.
    ASSERT_EQ(target.CopyRect(source, RECT{3, 1, 9, 3}, 1), 1);
    EXPECT_EQ(target.kind, kDIBIndexed);
    EXPECT_EQ(target.isGrey, 1);
    uint8_t v = 0;
    target.GetPixel8(0, 0, &v);
    EXPECT_EQ(v, 254);
    target.GetPixel8(1, 0, &v);
    EXPECT_EQ(v, 0);
}

TEST(DIBitmap, KindChanges) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(3, 2, kDIBMono), 1);
    b.SetBit(1, 0, 1);
    // Mono does not go to RGBA in one step. The refusal leaves the kind alone, and the way there
    // leads through the indexed kind, as below.
    EXPECT_EQ(b.ConvertToKind(kDIBRGBA), 0);
    EXPECT_EQ(b.kind, kDIBMono);
    EXPECT_EQ(b.ConvertToKind(kDIBIndexed), 1);
    EXPECT_EQ(b.kind, kDIBIndexed);
    EXPECT_EQ(b.ConvertToKind(kDIBRGBA), 1);
    ASSERT_EQ(b.kind, kDIBRGBA);
    uint8_t r, g, bl, a;
    b.GetPixelRGBA(1, 0, &r, &g, &bl, &a);
    // The set bit keeps its grey of 254 through both steps, and the alpha byte is left at 0.
    EXPECT_EQ(r, 254);
    EXPECT_EQ(a, 0);
    b.GetPixelRGBA(0, 0, &r, &g, &bl, &a);
    EXPECT_EQ(r, 0);
    // Back to a palette through the colour reduction.
    EXPECT_EQ(b.ConvertToKind(kDIBIndexed), 1);
    EXPECT_EQ(b.kind, kDIBIndexed);
    // Just two colours are in use, the grey 254 and black.
    EXPECT_EQ(b.paletteCount, 2);
}

TEST(DIBitmap, ReduceToPaletteKeepsAtMost256ColoursAndMarksTransparency) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(30, 10, kDIBRGBA), 1);
    // Red differs for each of the 30 columns and green for each of the 10 rows, so all 300 pixels
    // have different colours, more than a palette can hold.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            b.SetPixelRGBA(x, y, static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 25), static_cast<uint8_t>(x + y),
                           255);
    EXPECT_EQ(b.CountColours(1000), 300);
    // The argument is a limit: counting stops there, and 50 comes back although there are more
    // colours.
    EXPECT_EQ(b.CountColours(50), 50);
    // Copied before the reduction, since ReduceToPalette changes the bitmap in place.
    CDIBitmap withAlpha(b);
    ASSERT_EQ(b.ReduceToPalette(), 1);
    EXPECT_EQ(b.kind, kDIBIndexed);
    EXPECT_LE(b.paletteCount, 256);
    // The reduction should use most of the table; a far smaller palette would also meet the limit
    // of 256 but lose colours needlessly.
    EXPECT_GT(b.paletteCount, 200);
    EXPECT_EQ(b.transparentIndex, -1);
    // With an alpha channel declared, the fully transparent pixel (0, 0) makes the reduction set
    // aside entry 0 as the transparent colour.
    withAlpha.alphaBits = 8;
    withAlpha.SetPixelRGBA(0, 0, 1, 2, 3, 0);
    withAlpha.SetPixelRGBA(5, 5, 1, 2, 3, 100);
    ASSERT_EQ(withAlpha.ReduceToPalette(), 1);
    EXPECT_LE(withAlpha.paletteCount, 256);
    EXPECT_EQ(withAlpha.transparentIndex, 0);
    EXPECT_EQ(withAlpha.palette[0].red, 255);
    uint8_t v = 9;
    withAlpha.GetPixel8(0, 0, &v);
    EXPECT_EQ(v, 0);
    withAlpha.GetPixel8(6, 5, &v);
    // An opaque pixel must not be given the transparent entry.
    EXPECT_NE(v, 0);
    // Few colours come back exactly.
    CDIBitmap few;
    ASSERT_EQ(few.Create(4, 1, kDIBRGBA), 1);
    // Pixels 0 and 3 stay at zero, so with this colour there are two colours in all, and neither
    // may be altered.
    few.SetPixelRGBA(1, 0, 200, 100, 50, 255);
    few.SetPixelRGBA(2, 0, 200, 100, 50, 255);
    ASSERT_EQ(few.ReduceToPalette(), 1);
    ASSERT_EQ(few.paletteCount, 2);
    few.GetPixel8(2, 0, &v);
    EXPECT_EQ(few.palette[v].red, 200);
    EXPECT_EQ(few.palette[v].blue, 50);
    EXPECT_EQ(CDIBitmap(2, 2).ReduceToPalette(), 0);
}

TEST(DIBitmap, TransparencyAndAlpha) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(2, 1, kDIBRGBA), 1);
    b.SetPixelRGBA(0, 0, 10, 20, 30, 7);
    b.SetPixelRGBA(1, 0, 200, 100, 50, 7);
    DIBColour c;
    EXPECT_EQ(b.GetTransparentColour(&c), 0);
    b.SetTransparentColour(DIBColour{10, 20, 30});
    // On this RGBA bitmap the test sets the index by hand; GetTransparentColour then reports the
    // colour given above.
    b.transparentIndex = 0;
    ASSERT_EQ(b.GetTransparentColour(&c), 1);
    EXPECT_EQ(c.green, 20);
    // The stored alpha of 7 is replaced everywhere: 0 where the pixel has the transparent colour,
    // 255 elsewhere. The mask takes the place of the transparent index, which becomes -1, so a
    // second call finds nothing to do and returns 0.
    EXPECT_EQ(b.MakeAlphaMask(), 1);
    uint8_t r, g, bl, a;
    b.GetPixelRGBA(0, 0, &r, &g, &bl, &a);
    EXPECT_EQ(a, 0);
    b.GetPixelRGBA(1, 0, &r, &g, &bl, &a);
    EXPECT_EQ(a, 255);
    EXPECT_EQ(b.alphaBits, 8);
    EXPECT_EQ(b.transparentIndex, -1);
    EXPECT_EQ(b.MakeAlphaMask(), 0);
    b.SetPixelRGBA(1, 0, 200, 100, 50, 128);
    // Each channel is scaled by 128 / 255: 200 becomes 100, 100 becomes 50 and 50 becomes 25.
    b.PremultiplyAlpha();
    b.GetPixelRGBA(1, 0, &r, &g, &bl, &a);
    EXPECT_EQ(r, 100);
    EXPECT_EQ(g, 50);
    EXPECT_EQ(bl, 25);
    // A palette bitmap takes a new transparent colour as an entry of its own.
    CDIBitmap p;
    p.SetPaletteEntry(0, 1, 1, 1);
    p.SetPaletteEntry(1, 2, 2, 2);
    // The colour is already entry 1, so that entry is used and none is added. The colour 9, 9, 9
    // below is new and goes to the end as entry 2.
    p.SetTransparentColour(DIBColour{2, 2, 2});
    EXPECT_EQ(p.transparentIndex, 1);
    p.transparentIndex = -1;
    p.SetTransparentColour(DIBColour{9, 9, 9});
    EXPECT_EQ(p.transparentIndex, 2);
    EXPECT_EQ(p.paletteCount, 3);
}

TEST(DIBitmap, TheHeaderGDIReceives) {
    CDIBitmap b;
    ASSERT_EQ(b.Create(5, 3, kDIBIndexed), 1);
    b.SetPaletteEntry(1, 10, 20, 30);
    const std::vector<uint8_t> info = b.BuildBitmapInfo();
    // 40 bytes of header, 256 entries of 4 bytes, and 4 bytes more. The RGBA bitmap below has no
    // colour table and needs 40 + 4 = 44.
    ASSERT_EQ(info.size(), 1068u);
    BITMAPINFOHEADER h;
    std::memcpy(&h, info.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 5);
    // A negative height tells GDI that the rows run from top to bottom.
    EXPECT_EQ(h.biHeight, -3);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biXPelsPerMeter, 2400);
    // The table starts at byte 40, so entry 1 begins at 44.
    EXPECT_EQ(info[44], 30);  // entry 1: blue, green, red, 0
    EXPECT_EQ(info[46], 10);
    CDIBitmap rgba;
    ASSERT_EQ(rgba.Create(1, 1, kDIBRGBA), 1);
    EXPECT_EQ(rgba.BuildBitmapInfo().size(), 44u);
}

TEST(DIBitmap, FittingImagesIntoRectangles) {
    // An image that fits is centred and never enlarged: 100 x 50 in 200 x 200 leaves margins of 50
    // and 75. One that is too large in a direction is cut there and not shrunk: 300 columns in 100
    // start at (300 - 100) / 2 = 100. An empty destination comes back unchanged with an empty
    // source.
    struct Case {
        RECT dest;
        int32_t w, h;
        RECT source, adjusted;
    } cases[] = {
        {{0, 0, 200, 200}, 100, 50, {0, 0, 100, 50}, {50, 75, 150, 125}},
        {{10, 10, 210, 210}, 100, 50, {0, 0, 100, 50}, {60, 85, 160, 135}},
        // wider than the rectangle only: the middle columns at the natural height
        {{0, 0, 100, 200}, 300, 50, {100, 0, 200, 50}, {0, 75, 100, 125}},
        // taller than the rectangle only: the middle rows at the natural width
        {{0, 0, 200, 100}, 50, 300, {0, 100, 50, 200}, {75, 0, 125, 100}},
        {{0, 0, 100, 0}, 10, 10, {0, 0, 0, 0}, {0, 0, 100, 0}},
    };
    for (const Case& c : cases) {
        RECT d = c.dest, s{};
        // The height is passed before the width. The destination is both input and output, so each
        // case works on a copy.
        FitImageInRect(&d, &s, c.h, c.w);
        EXPECT_EQ((std::vector<LONG>{s.left, s.top, s.right, s.bottom}),
                  (std::vector<LONG>{c.source.left, c.source.top, c.source.right, c.source.bottom}))
            << c.w << "x" << c.h;
        EXPECT_EQ((std::vector<LONG>{d.left, d.top, d.right, d.bottom}),
                  (std::vector<LONG>{c.adjusted.left, c.adjusted.top, c.adjusted.right, c.adjusted.bottom}))
            << c.w << "x" << c.h;
    }
    RECT out{};
    // Gives the largest centred rectangle of the asked shape, with height before width again: 1, 1
    // in 200 x 100 is a square of 100 from column 50, and 1, 2 in 100 x 200 is 100 wide and 50
    // high.
    FitRectToAspect(RECT{0, 0, 200, 100}, &out, 1, 1);
    EXPECT_EQ((std::vector<LONG>{out.left, out.top, out.right, out.bottom}), (std::vector<LONG>{50, 0, 150, 100}));
    FitRectToAspect(RECT{0, 0, 100, 200}, &out, 1, 2);
    EXPECT_EQ((std::vector<LONG>{out.left, out.top, out.right, out.bottom}), (std::vector<LONG>{0, 75, 100, 125}));
}

TEST(DIBitmap, DrawnThroughGdiAndReadBack) {
    CDIBitmap source;
    ASSERT_EQ(source.Create(3, 2, kDIBIndexed), 1);
    source.SetPaletteEntry(0, 255, 0, 0);
    source.SetPaletteEntry(1, 0, 255, 0);
    source.SetPaletteEntry(2, 0, 0, 255);
    // The second row is the first one reversed, so an image flipped either way would be noticed.
    for (int x = 0; x < 3; ++x) {
        source.SetPixel8(x, 0, static_cast<uint8_t>(x));
        source.SetPixel8(x, 1, static_cast<uint8_t>(2 - x));
    }
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP target = CreateBitmap(6, 4, 1, 32, nullptr);
    ASSERT_NE(target, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    DrawDIBitmapToDC(dc, 0, 0, source);
    CDIBitmap once;
    // The bitmap is taken out of the DC before its pixels are read, as GDI asks when a bitmap's
    // bits are fetched.
    SelectObject(dc, old);
    ASSERT_EQ(FromHBITMAP(target, nullptr, &once), 1);
    ASSERT_EQ(once.kind, kDIBRGBA);
    uint8_t r, g, b, a;
    once.GetPixelRGBA(1, 0, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 255, 0}));
    once.GetPixelRGBA(0, 1, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 255}));
    // Stretched on the current drawing context: each pixel becomes a 2 x 2 block.
    SelectObject(dc, target);
    // StretchDIBitmap takes no DC and draws on the current context, so this one is put in place
    // for the call and the previous one restored after it.
    const HDC previous = SetCurrentDrawingContext(dc);
    StretchDIBitmap(source, nullptr, RECT{0, 0, 6, 4});
    SetCurrentDrawingContext(previous);
    SelectObject(dc, old);
    CDIBitmap twice;
    ASSERT_EQ(FromHBITMAP(target, nullptr, &twice), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            uint8_t index = 0;
            // Halving the target position gives the source pixel: (5, 3) comes from (2, 1), which
            // is red.
            source.GetPixel8(x / 2, y / 2, &index);
            twice.GetPixelRGBA(x, y, &r, &g, &b, &a);
            EXPECT_EQ((std::vector<int>{r, g, b}),
                      (std::vector<int>{source.palette[index].red, source.palette[index].green, source.palette[index].blue}))
                << x << "," << y;
        }
    // A bitmap cannot be deleted while it is selected, and it was deselected above.
    DeleteObject(target);
    DeleteDC(dc);
}

TEST(DIBitmap, OverlayLeavesTheTransparentColourOut) {
    CDIBitmap base;
    ASSERT_EQ(base.Create(4, 4, kDIBIndexed), 1);
    base.SetPaletteEntry(0, 100, 100, 100);
    CDIBitmap mark;
    ASSERT_EQ(mark.Create(2, 2, kDIBIndexed), 1);
    mark.SetPaletteEntry(0, 1, 2, 3);
    mark.SetPaletteEntry(1, 250, 0, 0);
    // Only the corner of the mark has a visible colour; its other three pixels keep index 0, which
    // is made transparent below.
    mark.SetPixel8(0, 0, 1);
    mark.transparentIndex = 0;
    ASSERT_EQ(base.Overlay(1, 1, mark), 1);
    ASSERT_EQ(base.kind, kDIBIndexed);
    uint8_t v = 0;
    base.GetPixel8(1, 1, &v);
    // Colours are compared through the palette and not by index, so the test does not depend on
    // where Overlay puts the mark's colours.
    EXPECT_EQ(base.palette[v].red, 250);
    // This pixel lies under the mark's transparent pixel (1, 0), so the base shows through.
    base.GetPixel8(2, 1, &v);
    EXPECT_EQ(base.palette[v].red, 100);
    base.GetPixel8(3, 3, &v);
    EXPECT_EQ(base.palette[v].red, 100);
    CDIBitmap mono;
    ASSERT_EQ(mono.Create(4, 4, kDIBMono), 1);
    EXPECT_EQ(mono.Overlay(0, 0, mark), 0);
    // Column 4 is just past the base, so no part of the mark would land on it, and the call
    // reports 0.
    EXPECT_EQ(base.Overlay(4, 0, mark), 0);
}

}  // namespace
