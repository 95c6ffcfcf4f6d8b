// Pixel-exact checks of lines, shapes, fills, clipping, raster operations and block transfers.
#include <gtest/gtest.h>

#include "platform/gdi/gdi_canvas.h"

using qntest::Canvas;
using qntest::MemoryDC;

namespace {

// Draws small figures and compares the result with values worked out by hand: single pixels,
// counts of a colour, the box around what was drawn, or a map with # where a pixel has the colour.
// Each test builds its own contexts and objects, so nothing carries over between them. Drawing
// calls take logical coordinates while the canvas is read in surface coordinates, which differ
// once a canvas has an origin. Created objects that a test selects leave their context, or the
// context is deleted, before they are deleted themselves; stock objects are not deleted.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// A COLORREF holds red in its lowest byte, so this is 0x0000FF, while red in a 32-bit bitmap pixel
// is 0x00FF0000.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Selects an object for the scope and deletes it afterwards.
struct Selected {
    Selected(HDC dc, HGDIOBJ obj) : dc(dc), obj(obj), old(SelectObject(dc, obj)) {}
    // The old object goes back first, because an object should not be deleted while a context
    // holds it. Declare this after the canvas: locals are destroyed in reverse, so the context
    // still exists here. The object is owned from construction on and must not be deleted
    // elsewhere.
    ~Selected() {
        SelectObject(dc, old);
        DeleteObject(obj);
    }
    HDC dc;
    HGDIOBJ obj;
    HGDIOBJ old;
};

TEST(GdiShapes, FilledRectangleCoversExactlyItsPixels) {
    Canvas c(12, 12);
    Selected pen(c.dc(), CreatePen(PS_SOLID, 1, kRed));
    Selected brush(c.dc(), CreateSolidBrush(kBlue));
    ASSERT_TRUE(Rectangle(c.dc(), 1, 2, 6, 7));
    // Right and bottom edges are exclusive: pixels 1..5 by 2..6, the frame in the pen colour.
    EXPECT_EQ(c.Map(kRed, 0, 0, 8, 9),
              "........\n"
              "........\n"
              ".#####..\n"
              ".#...#..\n"
              ".#...#..\n"
              ".#...#..\n"
              ".#####..\n"
              "........\n"
              "........\n");
    // The rectangle is 5 by 5; its frame takes 16 pixels and leaves 3 by 3 to the brush.
    EXPECT_EQ(c.Count(kBlue), 9);
    EXPECT_EQ(c.At(3, 4), kBlue);
    EXPECT_EQ(c.Alpha(3, 4), 0xFFu);
}

TEST(GdiShapes, RectangleOfTenCoversPixelsZeroToNine) {
    Canvas c(12, 12);
    Selected brush(c.dc(), CreateSolidBrush(kBlack));
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    Rectangle(c.dc(), 0, 0, 10, 10);
    RECT ink = c.Ink(kWhite);
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.top, 0);
    EXPECT_EQ(ink.right, 10);
    EXPECT_EQ(ink.bottom, 10);
    EXPECT_EQ(c.Count(kBlack), 100);
}

TEST(GdiShapes, NullPenRectangleIsOnePixelSmaller) {
    Canvas c(12, 12);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc(), 0, 0, 10, 10);
    // Without a pen the last row and column are left out: 9 by 9, ending at pixel 8.
    EXPECT_EQ(c.Count(kBlack), 81);
    EXPECT_EQ(c.At(8, 8), kBlack);
    EXPECT_EQ(c.At(9, 9), kWhite);
}

TEST(GdiShapes, FillRectIsExclusiveAndTakesSystemColourIndexes) {
    Canvas c(10, 10);
    RECT r{2, 3, 5, 4};
    // A brush handle may be a system colour index plus one; the one keeps index 0 from looking
    // like a null handle. The box is 3 pixels wide and 1 high.
    ASSERT_TRUE(FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1)));
    EXPECT_EQ(c.Count(GetSysColor(COLOR_HIGHLIGHT)), 3);
    EXPECT_EQ(c.At(2, 3), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(c.At(5, 3), kWhite);
    EXPECT_EQ(c.At(2, 4), kWhite);
}

TEST(GdiShapes, OnePixelLinesLeaveOutTheirEndPoint) {
    struct Case {
        // Start, end and the pixels set. The last case goes down half a row a column: x = 1 and x
        // = 3 lie exactly between rows and stay on the upper one, giving two pixels a row before
        // the end at (4, 2).
        int x0, y0, x1, y1;
        const char* map;
    } cases[] = {
        {0, 1, 5, 1, "......\n#####.\n......\n......\n"},
        {1, 0, 1, 3, ".#....\n.#....\n.#....\n......\n"},
        {0, 0, 3, 3, "#.....\n.#....\n..#...\n......\n"},
        {5, 0, 0, 0, ".#####\n......\n......\n......\n"},
        {0, 0, 4, 2, "##....\n..##..\n......\n......\n"},
    };
    for (const Case& k : cases) {
        Canvas c(6, 4);
        MoveToEx(c.dc(), k.x0, k.y0, nullptr);
        ASSERT_TRUE(LineTo(c.dc(), k.x1, k.y1));
        EXPECT_EQ(c.Map(kBlack, 0, 0, 6, 4), k.map) << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1;
        POINT p;
        // The position moves to the end point though its pixel stays blank, so a following LineTo
        // begins there and paints it once.
        GetCurrentPositionEx(c.dc(), &p);
        EXPECT_EQ(p.x, k.x1);
        EXPECT_EQ(p.y, k.y1);
    }
}

TEST(GdiShapes, DottedPenAlternatesRunsAndFillsGapsWhenOpaque) {
    Canvas c(12, 2);
    // At width 1 a dot is three pixels on and three off, so 12 pixels hold two periods.
    Selected pen(c.dc(), CreatePen(PS_DOT, 1, kBlack));
    SetBkColor(c.dc(), kRed);
    SetBkMode(c.dc(), TRANSPARENT);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 12, 0);
    EXPECT_EQ(c.Map(kBlack, 0, 0, 12, 1), "###...###...\n");
    SetBkMode(c.dc(), OPAQUE);
    MoveToEx(c.dc(), 0, 1, nullptr);
    LineTo(c.dc(), 12, 1);
    EXPECT_EQ(c.Map(kRed, 0, 1, 12, 2), "...###...###\n");
}

TEST(GdiShapes, XorPenDrawnTwiceRestoresThePixels) {
    Canvas c(10, 10);
    RECT r{0, 0, 5, 10};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(c.dc(), &r, blue);
    DeleteObject(blue);
    Selected pen(c.dc(), CreatePen(PS_SOLID, 1, RGB(255, 255, 0)));
    SetROP2(c.dc(), R2_XORPEN);
    MoveToEx(c.dc(), 0, 5, nullptr);
    LineTo(c.dc(), 10, 5);
    EXPECT_EQ(c.At(2, 5), RGB(255, 255, 255));  // blue XOR yellow
    EXPECT_EQ(c.At(7, 5), RGB(0, 0, 255));      // white XOR yellow
    // LineTo moved the position to the right end, so the same line needs a new start. The second
    // XOR with yellow turns white back to blue at x = 2 and blue back to white at x = 7.
    MoveToEx(c.dc(), 0, 5, nullptr);
    LineTo(c.dc(), 10, 5);
    EXPECT_EQ(c.At(2, 5), kBlue);
    EXPECT_EQ(c.At(7, 5), kWhite);
}

TEST(GdiShapes, NotRasterOperationInvertsUnderTheShape) {
    Canvas c(8, 8);
    SetROP2(c.dc(), R2_NOT);
    // R2_NOT reads just the pixels below, so the brush's colour has no effect. A pixel covered by
    // both frame and inside would be inverted twice and come out white, lowering the count of 9.
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc(), 1, 1, 4, 4);
    EXPECT_EQ(c.Count(kBlack), 9);  // white became black, brush and frame alike, each pixel once
    Rectangle(c.dc(), 1, 1, 4, 4);
    EXPECT_EQ(c.Count(kBlack), 0);
}

TEST(GdiShapes, InvertRectAndFocusRectUndoThemselves) {
    Canvas c(10, 10);
    c.Clear(RGB(10, 20, 30));
    RECT r{2, 2, 8, 8};
    InvertRect(c.dc(), &r);
    EXPECT_EQ(c.At(2, 2), RGB(245, 235, 225));
    EXPECT_EQ(c.At(8, 8), RGB(10, 20, 30));
    InvertRect(c.dc(), &r);
    EXPECT_EQ(c.Count(RGB(10, 20, 30)), 100);
    DrawFocusRect(c.dc(), &r);
    EXPECT_EQ(c.At(2, 2), RGB(245, 235, 225));
    EXPECT_EQ(c.At(3, 2), RGB(10, 20, 30));  // dotted: every other pixel
    EXPECT_EQ(c.At(4, 4), RGB(10, 20, 30));  // inside untouched
    DrawFocusRect(c.dc(), &r);
    EXPECT_EQ(c.Count(RGB(10, 20, 30)), 100);
}

TEST(GdiShapes, PatBltRasterOperations) {
    struct Case {
        DWORD rop;
        // Brush colour, pixel before and pixel after. PATINVERT is an XOR: yellow with blue gives
        // white. DSTINVERT, BLACKNESS and WHITENESS take nothing from the brush.
        COLORREF brush, before, after;
    } cases[] = {
        {PATCOPY, kRed, kBlue, kRed},
        {PATINVERT, RGB(255, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)},
        {DSTINVERT, kRed, RGB(0, 255, 0), RGB(255, 0, 255)},
        {BLACKNESS, kRed, kBlue, kBlack},
        {WHITENESS, kRed, kBlue, kWhite},
    };
    for (const Case& k : cases) {
        Canvas c(4, 4);
        c.Clear(k.before);
        Selected brush(c.dc(), CreateSolidBrush(k.brush));
        ASSERT_TRUE(PatBlt(c.dc(), 1, 1, 2, 2, k.rop));
        EXPECT_EQ(c.At(1, 1), k.after) << std::hex << k.rop;
        EXPECT_EQ(c.At(2, 2), k.after) << std::hex << k.rop;
        EXPECT_EQ(c.At(3, 3), k.before) << std::hex << k.rop;
    }
}

TEST(GdiShapes, ClippingByRectanglesRegionsAndSurfaceClip) {
    Canvas c(10, 10);
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    IntersectClipRect(c.dc(), 2, 2, 8, 8);
    ExcludeClipRect(c.dc(), 4, 4, 6, 6);
    RECT all{0, 0, 10, 10};
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.Count(kBlack), 36 - 4);
    EXPECT_EQ(c.At(1, 1), kWhite);
    EXPECT_EQ(c.At(4, 4), kWhite);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 8);

    // A region replaces the clip; null removes it.
    HRGN rgn = CreateRectRgn(0, 0, 1, 10);
    EXPECT_EQ(SelectClipRgn(c.dc(), rgn), SIMPLEREGION);
    // The context keeps a copy, so the region can go at once and the clip still holds for the next
    // fill.
    DeleteObject(rgn);
    // Clear works on the whole canvas whatever the clip; otherwise the 32 black pixels from before
    // would still be counted.
    c.Clear(kWhite);
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.Count(kBlack), 10);
    SelectClipRgn(c.dc(), nullptr);
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.Count(kBlack), 100);

    // A surface context draws only inside its clip, relative to its origin.
    RECT surfaceClip{3, 3, 6, 6};
    // Origin (2, 2) with a clip given in surface coordinates. The clip box comes back in logical
    // ones: 3 - 2 = 1 and 6 - 2 = 4.
    Canvas w(10, 10, 2, 2, &surfaceClip);
    FillRect(w.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(w.Ink(kWhite).left, 3);
    EXPECT_EQ(w.Ink(kWhite).right, 6);
    EXPECT_EQ(w.Count(kBlack), 9);
    EXPECT_EQ(GetClipBox(w.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);  // logical units
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 4);
}

TEST(GdiShapes, OriginsMoveLogicalCoordinates) {
    Canvas c(10, 10, 1, 1);
    SetViewportOrgEx(c.dc(), 2, 0, nullptr);
    SetWindowOrgEx(c.dc(), 0, -3, nullptr);
    EXPECT_EQ(SetPixel(c.dc(), 0, 0, kRed), kRed);
    // x is 0 + 2 from the viewport + 1 from the canvas; y is 0 + 3 from the window origin of -3 +
    // 1 from the canvas.
    EXPECT_EQ(c.At(3, 4), kRed);
    EXPECT_EQ(GetPixel(c.dc(), 0, 0), kRed);
    OffsetViewportOrgEx(c.dc(), 1, 1, nullptr);
    // The origin moved by one both ways, so logical (-1, -1) names the same pixel.
    EXPECT_EQ(GetPixel(c.dc(), -1, -1), kRed);
    EXPECT_EQ(GetPixel(c.dc(), 100, 100), CLR_INVALID);
}

TEST(GdiShapes, SaveAndRestoreBringBackObjectsColoursClipAndOrigin) {
    Canvas c(10, 10);
    HGDIOBJ pen0 = GetCurrentObject(c.dc(), OBJ_PEN);
    int level = SaveDC(c.dc());
    EXPECT_EQ(level, 1);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(c.dc(), red);
    SetTextColor(c.dc(), kBlue);
    SetViewportOrgEx(c.dc(), 5, 5, nullptr);
    IntersectClipRect(c.dc(), 0, 0, 1, 1);
    EXPECT_EQ(SaveDC(c.dc()), 2);
    // -1 drops the newest saved state, taken with the red pen already selected, so red stays. The
    // positive level below goes back to that numbered state, from before red was selected.
    ASSERT_TRUE(RestoreDC(c.dc(), -1));
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), static_cast<HGDIOBJ>(red));
    ASSERT_TRUE(RestoreDC(c.dc(), level));
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), pen0);
    EXPECT_EQ(GetTextColor(c.dc()), kBlack);
    POINT org;
    GetViewportOrgEx(c.dc(), &org);
    EXPECT_EQ(org.x, 0);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    // Restoring level 1 removed it from the stack, so it cannot be restored again.
    EXPECT_FALSE(RestoreDC(c.dc(), 1));
    DeleteObject(red);
}

TEST(GdiShapes, PatternBrushTilesFromTheBrushOrigin) {
    // A checkerboard: rows 0xAA and 0x55, words per row as monochrome bitmaps keep them.
    const uint8_t bits[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
    ASSERT_NE(pattern, nullptr);
    HBRUSH brush = CreatePatternBrush(pattern);
    ASSERT_NE(brush, nullptr);
    Canvas c(16, 4);
    SetTextColor(c.dc(), kBlack);  // 0 bits
    SetBkColor(c.dc(), kRed);      // 1 bits
    RECT r{0, 0, 16, 2};
    FillRect(c.dc(), &r, brush);
    // The highest bit is the leftmost pixel: 0xAA is 10101010, so the first row starts with a set
    // bit, drawn in the background colour, and 0x55 starts with a clear one.
    EXPECT_EQ(c.Map(kRed, 0, 0, 16, 2), "#.#.#.#.#.#.#.#.\n.#.#.#.#.#.#.#.#\n");
    EXPECT_EQ(c.At(1, 0), kBlack);
    SetBrushOrgEx(c.dc(), 1, 0, nullptr);
    RECT r2{0, 2, 16, 3};
    FillRect(c.dc(), &r2, brush);
    // Row 2 uses 0xAA again. With the origin at 1 the pattern shifts right by one, so column 0
    // shows pattern column 7, a clear bit.
    EXPECT_EQ(c.Map(kRed, 0, 2, 16, 3), ".#.#.#.#.#.#.#.#\n");
    DeleteObject(brush);
    DeleteObject(pattern);
}

TEST(GdiShapes, HatchBrushDrawsLinesAndHonoursTransparentBackground) {
    Canvas c(8, 8);
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kBlue);
    SetBkColor(c.dc(), kRed);
    SetBkMode(c.dc(), TRANSPARENT);
    RECT r{0, 0, 8, 8};
    FillRect(c.dc(), &r, hatch);
    // One line in 8 rows gives 8 pixels; the other 56 are gaps, left alone in transparent mode and
    // painted in opaque mode.
    EXPECT_EQ(c.Count(kBlue), 8);
    EXPECT_EQ(c.Count(kRed), 0);
    SetBkMode(c.dc(), OPAQUE);
    FillRect(c.dc(), &r, hatch);
    EXPECT_EQ(c.Count(kRed), 56);
    DeleteObject(hatch);
}

TEST(GdiShapes, BitBltBetweenMemoryContextsWithRasterOperations) {
    MemoryDC src(4, 4, RGB(0xF0, 0x0F, 0x33));
    struct Case {
        DWORD rop;
        // The source's channels differ, so a swap of red and blue would show. SRCAND, for example:
        // F0 & 3C = 30, 0F & FF = 0F, 33 & 0F = 03.
        COLORREF dst, expected;
    } cases[] = {
        {SRCCOPY, RGB(1, 2, 3), RGB(0xF0, 0x0F, 0x33)},
        {SRCAND, RGB(0x3C, 0xFF, 0x0F), RGB(0x30, 0x0F, 0x03)},
        {SRCPAINT, RGB(0x0F, 0x00, 0xC0), RGB(0xFF, 0x0F, 0xF3)},
        {SRCINVERT, RGB(0xFF, 0xFF, 0xFF), RGB(0x0F, 0xF0, 0xCC)},
    };
    for (const Case& k : cases) {
        MemoryDC dst(6, 6, k.dst);
        ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, k.rop));
        EXPECT_EQ(GetPixel(dst.dc(), 1, 1), k.expected) << std::hex << k.rop;
        EXPECT_EQ(GetPixel(dst.dc(), 2, 2), k.expected) << std::hex << k.rop;
        EXPECT_EQ(GetPixel(dst.dc(), 3, 3), k.dst) << std::hex << k.rop;
        EXPECT_EQ(GetPixel(dst.dc(), 0, 0), k.dst) << std::hex << k.rop;
    }
}

TEST(GdiShapes, BitBltCopiesPositionsAndOverlapsSafely) {
    MemoryDC m(6, 1);
    for (int x = 0; x < 6; ++x) SetPixel(m.dc(), x, 0, RGB(x * 10, 0, 0));
    // Shifting right within one bitmap reads the source before it is overwritten.
    ASSERT_TRUE(BitBlt(m.dc(), 1, 0, 5, 1, m.dc(), 0, 0, SRCCOPY));
    // The row now reads 0, 0, 10, 20, 30, 40 in red; copying left to right in place would have
    // smeared the first value over all of them.
    for (int x = 1; x < 6; ++x) EXPECT_EQ(GetPixel(m.dc(), x, 0), RGB((x - 1) * 10, 0, 0));
    // Copy to a window surface through its origin.
    Canvas c(8, 3, 2, 1);
    BitBlt(c.dc(), 0, 0, 6, 1, m.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(c.At(2, 1), RGB(0, 0, 0));
    EXPECT_EQ(c.At(4, 1), RGB(10, 0, 0));
    EXPECT_EQ(c.At(7, 1), RGB(40, 0, 0));
}

TEST(GdiShapes, MonochromeConversionsUseTextAndBackgroundColours) {
    HDC mono = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateCompatibleBitmap(mono, 4, 1);  // monochrome, like its context
    BITMAP bm;
    ASSERT_EQ(GetObjectW(mask, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    SelectObject(mono, mask);
    MemoryDC colour(4, 1, kBlue);
    SetPixel(colour.dc(), 1, 0, kRed);
    SetPixel(colour.dc(), 3, 0, kRed);
    // Colour to monochrome: pixels of the source's background colour become white.
    SetBkColor(colour.dc(), kRed);
    // In both directions the colours come from the colour context, not the monochrome one. With
    // red as the background the source pixels blue, red, blue, red become bits 0, 1, 0, 1.
    BitBlt(mono, 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mono, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(mono, 1, 0), kWhite);
    // Monochrome to colour: white takes the destination's background, black its text colour.
    MemoryDC out(4, 1);
    SetTextColor(out.dc(), RGB(1, 2, 3));
    SetBkColor(out.dc(), RGB(7, 8, 9));
    BitBlt(out.dc(), 0, 0, 4, 1, mono, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(out.dc(), 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(out.dc(), 1, 0), RGB(7, 8, 9));
    DeleteDC(mono);
    DeleteObject(mask);
}

TEST(GdiShapes, StretchBltScalesByNearestPixel) {
    MemoryDC src(2, 1);
    SetPixel(src.dc(), 0, 0, kRed);
    SetPixel(src.dc(), 1, 0, kBlue);
    MemoryDC dst(4, 2);
    // Each source column covers two target columns: 0 and 1 take red, 2 and 3 take blue.
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc(), 0, 1), kRed);
    EXPECT_EQ(GetPixel(dst.dc(), 1, 0), kRed);
    EXPECT_EQ(GetPixel(dst.dc(), 2, 1), kBlue);
    EXPECT_EQ(GetPixel(dst.dc(), 3, 0), kBlue);
    // A negative width mirrors.
    StretchBlt(dst.dc(), 3, 0, -4, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.dc(), 0, 0), kBlue);
    EXPECT_EQ(GetPixel(dst.dc(), 3, 0), kRed);
}

TEST(GdiShapes, DibSectionBitsAreThePixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = -2;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    px[0] = 0x00FF0000;  // blue, green, red, alpha bytes: red
    // Rows of 32-bit pixels have no padding, so (2, 1) is index 1 * 3 + 2 = 5.
    px[5] = 0x000000FF;  // blue, last pixel of the second row
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, section);
    EXPECT_EQ(GetPixel(mem, 0, 0), kRed);
    EXPECT_EQ(GetPixel(mem, 2, 1), kBlue);
    SetPixel(mem, 1, 0, RGB(0, 255, 0));
    EXPECT_EQ(px[1] & 0xFFFFFF, 0x0000FF00u);
    DIBSECTION ds;
    // GetObjectW hands out the section's own memory and not a copy, with the height still negative
    // for top-down rows.
    ASSERT_EQ(GetObjectW(section, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
    DeleteDC(mem);
    // The pixel memory goes with the section; bits and px must not be used after this.
    DeleteObject(section);
}

TEST(GdiShapes, GetDIBitsWritesBottomUpRowsAndColourTable) {
    MemoryDC m(2, 2);
    SetPixel(m.dc(), 0, 0, kRed);   // top-left
    SetPixel(m.dc(), 1, 1, kBlue);  // bottom-right
    struct {
        BITMAPINFOHEADER h;
        // BITMAPINFO has room for one colour; GetDIBits may write a whole table behind the header.
        RGBQUAD colors[256];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    // Without a buffer the call fills in the header alone. The zero bit count asks for the
    // bitmap's own format: 2 * 2 pixels of 4 bytes make 16.
    ASSERT_EQ(GetDIBits(m.dc(), m.bitmap(), 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.h.biBitCount, 32);
    EXPECT_EQ(info.h.biHeight, 2);
    EXPECT_EQ(info.h.biSizeImage, 16u);
    // Six bytes a row at 24 bits are padded to 8, so two rows again fit the 16 bytes.
    info.h.biBitCount = 24;
    uint8_t bits[16] = {};
    ASSERT_EQ(GetDIBits(m.dc(), m.bitmap(), 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
    // First row stored is the bottom one: white, blue (B, G, R order), then padding to 8 bytes.
    const uint8_t expected[16] = {255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    EXPECT_EQ(0, memcmp(bits, expected, 16));

    // The same bytes drawn back give the same picture.
    MemoryDC back(2, 2, kBlack);
    ASSERT_EQ(SetDIBitsToDevice(back.dc(), 0, 0, 2, 2, 0, 0, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetPixel(back.dc(), 0, 0), kRed);
    EXPECT_EQ(GetPixel(back.dc(), 1, 1), kBlue);
    EXPECT_EQ(GetPixel(back.dc(), 1, 0), kWhite);
}

TEST(GdiShapes, BandedDibTransferDrawsOnlyTheGivenLines) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 4;  // bottom-up: scan 0 is the bottom row
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const uint32_t band[2] = {0x00FF0000, 0x00FF0000};  // scans 1 and 2, red
    MemoryDC m(1, 4, kBlue);
    // The buffer starts at scan 1 and not at scan 0. Counted from the bottom of 4 rows, scan 1 is
    // row 2 and scan 2 is row 1; rows 0 and 3 stay blue.
    EXPECT_EQ(SetDIBitsToDevice(m.dc(), 0, 0, 1, 4, 0, 0, 1, 2, band, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(GetPixel(m.dc(), 0, 0), kBlue);
    EXPECT_EQ(GetPixel(m.dc(), 0, 1), kRed);
    EXPECT_EQ(GetPixel(m.dc(), 0, 2), kRed);
    EXPECT_EQ(GetPixel(m.dc(), 0, 3), kBlue);
}

TEST(GdiShapes, EightBitSectionsKeepPaletteIndexes) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = 4;
    info.h.biHeight = -2;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 2;
    // RGBQUAD is ordered blue, green, red, so entry 0 is white and entry 1 red. biClrUsed has to
    // be set, since 0 would mean a full table of 256.
    info.colors[0] = RGBQUAD{255, 255, 255, 0};
    info.colors[1] = RGBQUAD{0, 0, 255, 0};  // red
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    auto* idx = static_cast<uint8_t*>(bits);
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, section);
    HBRUSH red = CreateSolidBrush(RGB(250, 10, 0));
    RECT r{1, 0, 3, 1};
    // The brush colour is in no entry; (250, 10, 0) is far nearer to red than to white, so index 1
    // is stored.
    FillRect(mem, &r, red);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 1);  // nearest entry
    EXPECT_EQ(idx[2], 1);
    // Four one-byte pixels need no padding, so the second row begins at index 4 and (3, 1) is
    // index 7.
    EXPECT_EQ(idx[4], 0);  // second row untouched
    idx[7] = 1;            // written by hand, seen by drawing
    EXPECT_EQ(GetPixel(mem, 3, 1), kRed);
    DeleteObject(red);
    DeleteDC(mem);
    DeleteObject(section);
}

TEST(GdiShapes, StretchDibitsDecodesEightBitRowsWithPalette) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = 2;
    info.h.biHeight = 2;  // bottom-up
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 2;
    info.colors[0] = RGBQUAD{0, 0, 255, 0};  // red
    info.colors[1] = RGBQUAD{255, 0, 0, 0};  // blue
    // Rows are padded to 4 bytes, so each holds two indexes and two fill bytes.
    const uint8_t bits[8] = {1, 0, 0, 0, 0, 1, 0, 0};  // bottom row first
    MemoryDC m(4, 4);
    ASSERT_EQ(StretchDIBits(m.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetPixel(m.dc(), 0, 0), kRed);   // top row: 0, 1
    EXPECT_EQ(GetPixel(m.dc(), 3, 0), kBlue);
    EXPECT_EQ(GetPixel(m.dc(), 0, 3), kBlue);  // bottom row: 1, 0
    EXPECT_EQ(GetPixel(m.dc(), 3, 3), kRed);
    // A header this layer cannot read draws nothing.
    info.h.biBitCount = 7;
    EXPECT_EQ(StretchDIBits(m.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY), 0);
    info.h.biBitCount = 8;
    // A width of 100000 is refused too; its rows would run far past the 8 bytes given.
    info.h.biWidth = 100000;
    EXPECT_EQ(StretchDIBits(m.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GdiShapes, AlphaBlendWithConstantAndPerPixelAlpha) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    px[0] = 0x80800000;  // half-transparent red, premultiplied
    px[1] = 0xFF0000FF;  // opaque blue
    HDC src = CreateCompatibleDC(nullptr);
    SelectObject(src, section);
    MemoryDC dst(2, 1);
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 2, 1, src, 0, 0, 2, 1, perPixel));
    // Premultiplied source plus target * (255 - 128) / 255: red 128 + 127 = 255, green and blue 0
    // + 127.
    EXPECT_EQ(GetPixel(dst.dc(), 0, 0), RGB(255, 127, 127));
    EXPECT_EQ(GetPixel(dst.dc(), 1, 0), kBlue);
    MemoryDC dst2(2, 1, kBlack);
    // Without AC_SRC_ALPHA the pixel's own alpha is ignored and 128 applies throughout: 255 * 128
    // / 255 = 128 of blue over black.
    BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dst2.dc(), 0, 0, 2, 1, src, 0, 0, 2, 1, constant));
    EXPECT_EQ(GetPixel(dst2.dc(), 1, 0), RGB(0, 0, 128));
    DeleteDC(src);
    DeleteObject(section);
}

TEST(GdiShapes, IconsMaskThenImage) {
    const uint8_t maskBits[4] = {0x40, 0, 0x40, 0};  // 2x2: second column transparent (1)
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
    HBITMAP colour = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, colour);
    RECT all{0, 0, 2, 2};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(mem, &all, red);
    // The image is XORed where the mask lets the background through, so these pixels have to be
    // black to leave it unchanged.
    RECT right{1, 0, 2, 2};
    FillRect(mem, &right, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Deleting the context frees the colour bitmap for use in the icon.
    DeleteDC(mem);
    ICONINFO ii{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    Canvas c(4, 2);
    c.Clear(kBlue);
    // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, 2 by 2, placed at
    // columns 1 and 2.
    ASSERT_TRUE(DrawIconEx(c.dc(), 1, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(c.At(1, 0), kRed);
    EXPECT_EQ(c.At(2, 1), kBlue);  // transparent pixel keeps the background
    EXPECT_EQ(c.At(0, 0), kBlue);
    DestroyIcon(icon);
    DeleteObject(red);
    // CreateIconIndirect copies both bitmaps, so they remain the caller's to delete.
    DeleteObject(mask);
    DeleteObject(colour);
}

TEST(GdiShapes, DrawEdgeUsesClassicColoursAndAdjusts) {
    Canvas c(6, 6);
    RECT r{0, 0, 6, 6};
    // Two rings, each one pixel wide: the outer light and dark shadow, the inner highlight and
    // shadow. BF_MIDDLE fills the rest and BF_ADJUST shrinks r to it, 2 to 4.
    ASSERT_TRUE(DrawEdge(c.dc(), &r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(c.At(5, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.At(5, 0), GetSysColor(COLOR_3DDKSHADOW));  // bottom-right owns the shared corner
    EXPECT_EQ(c.At(1, 1), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(c.At(4, 4), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(c.At(2, 2), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 4);
}

TEST(GdiShapes, EllipseAndPolygonStayInsideTheirBoxes) {
    Canvas c(20, 20);
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc(), 2, 3, 12, 17);
    RECT ink = c.Ink(kWhite);
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.top, 3);
    EXPECT_EQ(ink.right, 12);
    EXPECT_EQ(ink.bottom, 17);
    EXPECT_EQ(c.At(7, 10), kBlack);
    EXPECT_EQ(c.At(2, 3), kWhite);  // corners are outside the ellipse

    Canvas p(20, 20);
    SelectObject(p.dc(), GetStockObject(BLACK_BRUSH));
    SelectObject(p.dc(), GetStockObject(NULL_PEN));
    const POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    ASSERT_TRUE(Polygon(p.dc(), tri, 3));
    EXPECT_EQ(p.Ink(kWhite).right, 10);
    EXPECT_EQ(p.At(0, 0), kBlack);
    EXPECT_EQ(p.At(9, 9), kWhite);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetDeviceCaps(p.dc(), LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(p.dc(), BITSPIXEL), 32);
}

TEST(GdiShapes, PieRunsCounterClockwiseFromStartToEnd) {
    Canvas c(20, 20);
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    // The radials go from the centre (10, 10) through (20, 10) and (10, 0), so just the upper
    // right quarter is filled.
    ASSERT_TRUE(Pie(c.dc(), 0, 0, 20, 20, 20, 10, 10, 0));  // from the right to the top
    EXPECT_EQ(c.At(14, 5), kBlack);
    EXPECT_EQ(c.At(5, 5), kWhite);
    EXPECT_EQ(c.At(5, 14), kWhite);
    EXPECT_EQ(c.At(14, 14), kWhite);
    RECT ink = c.Ink(kWhite);
    EXPECT_GE(ink.left, 9);
    EXPECT_LE(ink.bottom, 12);
}

TEST(GdiShapes, HugeCoordinatesAreClippedWithoutOverflow) {
    Canvas c(10, 10);
    // The span of 4000000000 does not fit in 32 bits, so the line's slope and clipping need wider
    // arithmetic. The visible part must still be the exact diagonal, 10 pixels.
    MoveToEx(c.dc(), -2000000000, -2000000000, nullptr);
    ASSERT_TRUE(LineTo(c.dc(), 2000000000, 2000000000));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.At(i, i), kBlack) << i;
    EXPECT_EQ(c.Count(kBlack), 10);
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Rectangle(c.dc(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    EXPECT_EQ(c.Count(kBlack), 100);
    OffsetViewportOrgEx(c.dc(), INT32_MAX, INT32_MAX, nullptr);
    // Two offsets of INT32_MAX add up past 32 bits; a pixel there is refused and no wrapped
    // coordinate lands on the canvas.
    OffsetViewportOrgEx(c.dc(), INT32_MAX, INT32_MAX, nullptr);
    EXPECT_EQ(SetPixel(c.dc(), INT32_MAX, 0, kRed), CLR_INVALID);
    HRGN r = CreateRectRgn(0, 0, 5, 5);
    EXPECT_EQ(OffsetRgn(r, INT32_MAX, INT32_MAX), NULLREGION);  // pushed past the coordinate range
    DeleteObject(r);
}

TEST(GdiShapes, PalettesKeepEntriesAndAnswerNearest) {
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } lp{0x300, 3, {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 51, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetObjectType(pal), OBJ_PAL);
    // The squared distance to red is 55 * 55 + 10 * 10 + 10 * 10 = 3225, against 40200 to black
    // and more to the dark blue.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 10, 10)), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 0, 60)), 2u);
    PALETTEENTRY yellow{255, 255, 0, 0};
    // Five are asked for from entry 2 of 3, so one is written and one read; the source holds no
    // more than that.
    EXPECT_EQ(SetPaletteEntries(pal, 2, 5, &yellow), 1u);  // only as many as there are
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(250, 250, 10)), 2u);
    PALETTEENTRY out[3];
    EXPECT_EQ(GetPaletteEntries(pal, 0, 3, out), 3u);
    EXPECT_EQ(out[2].peGreen, 255);
    EXPECT_EQ(SetPaletteEntries(pal, 3, 1, &yellow), 0u);
    DeleteObject(pal);
    EXPECT_EQ(GetNearestPaletteIndex(pal, 0), CLR_INVALID);
}

TEST(GdiShapes, UnknownHandlesAreRefusedNotFollowed) {
    int bogus = 0;
    // The pointer leads to an int, so a call that read it as a context would run past it. Handles
    // have to be checked against known ones first.
    HDC bad = reinterpret_cast<HDC>(&bogus);
    EXPECT_FALSE(LineTo(bad, 1, 1));
    EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_FALSE(DeleteObject(&bogus));
    Canvas c(2, 2);
    EXPECT_EQ(SelectObject(c.dc(), &bogus), nullptr);
    EXPECT_EQ(CreateBitmap(100000, 2, 1, 32, nullptr), nullptr);
}

// A picture on a light tile drawn disabled: the tile's face stays the background, its dark edge
// and its dark mark come out embossed (shadow, with the highlight one pixel lower right); drawn
// as a mono shape the whole tile is the shape.
BOOL DrawTileWithMark(HDC dc, LPARAM, WPARAM, int, int) {
    HBRUSH face = CreateSolidBrush(RGB(226, 232, 240)), edge = CreateSolidBrush(RGB(150, 156, 166)),
           mark = CreateSolidBrush(RGB(40, 52, 70));
    RECT r{0, 0, 20, 20};
    // The edge colour fills the whole tile and the face then covers all but a one-pixel rim.
    // Coordinates start at 0; DrawStateA places the picture.
    FillRect(dc, &r, edge);
    r = RECT{1, 1, 19, 19};
    FillRect(dc, &r, face);
    r = RECT{8, 5, 12, 15};
    FillRect(dc, &r, mark);
    DeleteObject(face);
    DeleteObject(edge);
    DeleteObject(mark);
    return TRUE;
}

TEST(GdiShapes, DisabledPictureEmbossesOnlyItsDarkPixels) {
    const COLORREF back = GetSysColor(COLOR_3DFACE), shadow = GetSysColor(COLOR_3DSHADOW),
                   light = GetSysColor(COLOR_3DHILIGHT);
    Canvas c(30, 30);
    c.Clear(back);
    ASSERT_TRUE(DrawStateA(c.dc(), nullptr, &DrawTileWithMark, 0, 0, 2, 2, 20, 20, DST_COMPLEX | DSS_DISABLED));
    EXPECT_EQ(c.At(2 + 9, 2 + 7), shadow);   // the mark
    EXPECT_EQ(c.At(2 + 0, 2 + 7), shadow);   // the tile's edge
    EXPECT_EQ(c.At(2 + 4, 2 + 4), back);     // the tile's face
    EXPECT_EQ(c.At(2 + 12, 2 + 15), light);  // below right of the mark
    // The rim has 4 * 20 - 4 = 76 pixels and the mark 4 * 10 = 40. All 116 remain shadow, so the
    // highlight lies beneath the shadow.
    EXPECT_EQ(c.Count(shadow), 20 * 4 - 4 + 4 * 10);
    c.Clear(back);
    ASSERT_TRUE(DrawStateA(c.dc(), nullptr, &DrawTileWithMark, 0, 0, 2, 2, 20, 20, DST_COMPLEX | DSS_MONO));
    EXPECT_EQ(c.Count(GetSysColor(COLOR_3DFACE)), 30 * 30 - 20 * 20);
}

// A dark picture drawn disabled (a dark tile with a lighter mark, both darker than the light grey
// a light picture's shape is cut at): its shape is what is darker than the picture's own mean, so
// the tile comes out embossed and the mark stays a legible hole in it, not one grey block.
BOOL DrawDarkTileWithMark(HDC dc, LPARAM, WPARAM, int, int) {
    // With 40 of 400 pixels in the mark, the mean is (60, 70, 80): the tile lies below it and the
    // mark above.
    HBRUSH tile = CreateSolidBrush(RGB(50, 60, 70)), mark = CreateSolidBrush(RGB(150, 160, 170));
    RECT r{0, 0, 20, 20};
    FillRect(dc, &r, tile);
    r = RECT{8, 5, 12, 15};
    FillRect(dc, &r, mark);
    DeleteObject(tile);
    DeleteObject(mark);
    return TRUE;
}

TEST(GdiShapes, DisabledDarkPictureKeepsItsLighterMarks) {
    const COLORREF back = GetSysColor(COLOR_3DFACE), shadow = GetSysColor(COLOR_3DSHADOW),
                   light = GetSysColor(COLOR_3DHILIGHT);
    Canvas c(30, 30);
    c.Clear(back);
    ASSERT_TRUE(DrawStateA(c.dc(), nullptr, &DrawDarkTileWithMark, 0, 0, 2, 2, 20, 20, DST_COMPLEX | DSS_DISABLED));
    EXPECT_EQ(c.At(2 + 4, 2 + 4), shadow);   // the tile
    // Its upper left neighbour belongs to the mark as well, so no highlight falls here.
    EXPECT_EQ(c.At(2 + 10, 2 + 9), back);    // inside the mark
    EXPECT_EQ(c.At(2 + 8, 2 + 5), light);    // the mark's top left corner, lit by the tile above it
    EXPECT_EQ(c.Count(shadow), 20 * 20 - 4 * 10);
}

}  // namespace
