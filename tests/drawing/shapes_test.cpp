// Shapes, gradients, coloured buttons and bevel frames, checked pixel by pixel.
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_fixture.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/drawing_shapes.h"

namespace {

// Draws shapes, gradients, colour buttons, bevel frames and lines on a small canvas and reads the
// pixels back. Drawing depends on shared state: the fore and back colours, the pen position, the
// clip and the system colours. Several tests therefore check what a call leaves behind as well as
// what it paints. BevelTest replaces four system colours with distinct values, so that a frame can
// be compared as a map of letters, and puts the old ones back afterwards.
class ShapesTest : public DrawingTest {
protected:
    ShapesTest() : DrawingTest(120, 80) {}
};

TEST_F(ShapesTest, PaintFrameEraseAndInvert) {
    SetForeColorRGB(RGB(200, 0, 0));
    PaintRectangle(RECT{10, 10, 20, 20});
    EXPECT_EQ(canvas().Ink(kWhite).left, 10);
    // Right and bottom edges are outside the rectangle: 10 to 20 each way is 10 x 10 = 100 pixels.
    // By the same rule the erased square below has 2 x 2 = 4.
    EXPECT_EQ(canvas().Count(RGB(200, 0, 0)), 100);
    EXPECT_EQ(GetBkColor(canvas().dc()), RGB(255, 255, 255)) << "the background colour comes back";
    SetBackColorRGB(RGB(0, 0, 200));
    EraseRectangle(RECT{12, 12, 14, 14});
    EXPECT_EQ(canvas().Count(RGB(0, 0, 200)), 4);
    InvertRectangle(RECT{30, 30, 32, 31});
    EXPECT_EQ(At(30, 30), kBlack);
    InvertMacRect(40, 50, 42, 51);  // top, left, bottom, right
    // The call above covers x 50 and y 40 to 41, while At takes x first. So (50, 41) is inverted
    // and (51, 41) lies just past the right edge.
    EXPECT_EQ(At(50, 41), kBlack);
    EXPECT_EQ(At(51, 41), kWhite);
}

TEST_F(ShapesTest, ColourWordsDrawByTheirLowThreeBytes) {
    // The top byte 0x55 must not reach the canvas; the pixel reads back as the plain colour.
    SetForeColorRGB(0x55000000 | RGB(10, 20, 30));
    PaintRectangle(RECT{0, 0, 2, 2});
    EXPECT_EQ(At(0, 0), RGB(10, 20, 30));
}

TEST_F(ShapesTest, DottedFrameNeedsThreePixelsEachWay) {
    // The first frame is 30 x 2 and the second 2 x 40: one short side is enough to draw nothing. A
    // blank canvas has an ink right edge of 0.
    DrawDottedFrame(RECT{10, 10, 40, 12});
    DrawDottedFrame(RECT{10, 20, 12, 60});
    EXPECT_EQ(canvas().Ink(kWhite).right, 0);
    DrawDottedFrame(RECT{10, 10, 18, 18});
    // The map shows the top three rows of the 8 x 8 frame. Dots sit where x + y is odd, so the
    // pattern runs on round the corners: (11, 10), (10, 11) and (17, 12) are black.
    EXPECT_EQ(canvas().Map(kBlack, 10, 10, 18, 13), ".#.#.#.#\n#.......\n.......#\n");
}

TEST_F(ShapesTest, TranslucentFillUsesAlpha224ForLightColours) {
    // A colour is light when all three channels are above 128. One channel at 128 is enough to use
    // the opacity instead, cut to a whole number: 0.5 x 255 = 127.5 gives 127, and 0.1 x 255 =
    // 25.5 gives 25.
    EXPECT_EQ(TranslucentAlpha(RGB(255, 255, 255), 0.1), 224);
    EXPECT_EQ(TranslucentAlpha(RGB(129, 129, 129), 0.9), 224);
    EXPECT_EQ(TranslucentAlpha(RGB(128, 255, 255), 0.5), 127);
    EXPECT_EQ(TranslucentAlpha(RGB(0, 0, 0), 0.1), 25);
    // White over the usual white canvas would not show, so the fill goes over black.
    canvas().Clear(kBlack);
    SetForeColorRGB(RGB(255, 255, 255));
    FillTranslucent(RECT{10, 10, 20, 20}, 0.1);
    COLORREF light = At(15, 15);
    canvas().Clear(kBlack);
    SetForeColorRGB(RGB(255, 255, 255));
    FillTranslucent(RECT{10, 10, 20, 20}, 0.9);
    EXPECT_EQ(At(15, 15), light) << "the opacity does not count for light colours";
    EXPECT_GT(GetRValue(light), 0);
    EXPECT_EQ(At(9, 15), kBlack);
}

TEST_F(ShapesTest, GradientWithRadiusFourNarrowsTopAndBottomRows) {
    RECT r{10, 10, 60, 30};
    FillGradient(&r, &r, RGB(0, 0, 0), RGB(0, 0, 190), 4, 0);
    auto left = [&](int y) {
        for (int x = 0; x < 120; ++x)
            if (At(x, y) != kWhite) return x;
        return -1;
    };
    // Answers one past the last painted pixel, like the right edge of a RECT, so a full row gives
    // 60 and not 59. Both helpers answer -1 for a blank row.
    auto right = [&](int y) {
        for (int x = 119; x >= 0; --x)
            if (At(x, y) != kWhite) return x + 1;
        return -1;
    };
    // The ends are not mirror images: the first row is inset by 4, but the last row by just 1.
    const int topInsets[5] = {4, 1, 1, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(left(10 + i), 10 + topInsets[i]) << "top row " << i;
        EXPECT_EQ(right(10 + i), 60 - topInsets[i]) << "top row " << i;
    }
    const int bottomInsets[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(left(29 - i), 10 + bottomInsets[i]) << "bottom row " << i;
    EXPECT_EQ(At(30, 10), RGB(0, 0, 0));
    // Row 20 is 10 of 20 rows down, so blue is 190 x 10 / 20 = 95.
    EXPECT_EQ(At(30, 20), RGB(0, 0, 95));
    canvas().Clear(kWhite);
    // The last argument squares the bottom corners; the top keeps its radius, so row 10 still
    // starts at 14.
    FillGradient(&r, &r, RGB(0, 0, 0), RGB(0, 0, 190), 4, 1);
    EXPECT_EQ(left(29), 10) << "a square bottom keeps its corners";
    EXPECT_EQ(left(10), 14);
}

TEST_F(ShapesTest, GradientOverAnEmptyFullRectangleUsesTheTopColour) {
    // The full rectangle sets the span of the gradient and the fill rectangle the rows to paint.
    // With a full height of 0 there is no span to divide by, so the four rows all take the top
    // colour.
    RECT full{10, 10, 60, 10};
    RECT fill{10, 10, 60, 14};
    FillGradient(&full, &fill, RGB(0, 90, 0), RGB(0, 0, 190), 0, 0);
    EXPECT_EQ(At(30, 13), RGB(0, 90, 0));
    // Without a full rectangle nothing is painted.
    FillGradient(nullptr, &fill, RGB(9, 9, 9), RGB(9, 9, 9), 0, 0);
    EXPECT_EQ(canvas().Count(RGB(9, 9, 9)), 0);
    EXPECT_EQ(GetForeColorRGB(), GetSysColor(COLOR_WINDOWTEXT)) << "the fore colour comes back";
}

TEST_F(ShapesTest, ColourButtonUsesLighterAndDarkerEdges) {
    const COLORREF c = RGB(200, 50, 120);
    // Edges differ from the colour by 100 per channel, held within 0 to 255: 200 + 100 stops at
    // 255, and 50 - 100 stops at 0.
    EXPECT_EQ(ColorButtonLighter(c), RGB(255, 150, 220));
    EXPECT_EQ(ColorButtonDarker(c), RGB(100, 0, 20));
    // Kind 3 has the lighter edge at the top left and the darker at the bottom right; kind 4 below
    // swaps them.
    DrawColorButton(RECT{10, 10, 40, 30}, 3, c, 0);
    EXPECT_EQ(At(10, 10), RGB(255, 150, 220));
    EXPECT_EQ(At(39, 29), RGB(100, 0, 20));
    EXPECT_EQ(At(20, 20), c);
    DrawColorButton(RECT{50, 10, 80, 30}, 4, c, 0);
    EXPECT_EQ(At(50, 10), RGB(100, 0, 20));
    EXPECT_EQ(At(79, 29), RGB(255, 150, 220));
    EXPECT_EQ(At(77, 28), c) << "inner bottom-right in the colour itself";
}

// Each line colour of a bevel gets a letter: H highlight, S shadow, F face, K window text.
class BevelTest : public DrawingTest {
protected:
    BevelTest() : DrawingTest(40, 30) {}
    void SetUp() override {
        DrawingTest::SetUp();
        // The old colours are read before the first change, since they outlive the test and
        // TearDown needs them.
        saved_[0] = GetSysColor(COLOR_BTNHIGHLIGHT);
        saved_[1] = GetSysColor(COLOR_BTNSHADOW);
        saved_[2] = GetSysColor(COLOR_BTNFACE);
        saved_[3] = GetSysColor(COLOR_WINDOWTEXT);
        // The four values differ from each other and from white, so Lines can tell from a pixel
        // which system colour drew it.
        GdiSetSysColor(COLOR_BTNHIGHLIGHT, RGB(250, 0, 0));
        GdiSetSysColor(COLOR_BTNSHADOW, RGB(0, 250, 0));
        GdiSetSysColor(COLOR_BTNFACE, RGB(0, 0, 250));
        GdiSetSysColor(COLOR_WINDOWTEXT, RGB(1, 1, 1));
    }
    void TearDown() override {
        GdiSetSysColor(COLOR_BTNHIGHLIGHT, saved_[0]);
        GdiSetSysColor(COLOR_BTNSHADOW, saved_[1]);
        GdiSetSysColor(COLOR_BTNFACE, saved_[2]);
        GdiSetSysColor(COLOR_WINDOWTEXT, saved_[3]);
        DrawingTest::TearDown();
    }
    // Draws one kind and returns seven rows of nine letters, for x 1 to 9 and y 1 to 7. The frame
    // covers x 2 to 7 and y 2 to 6, so the map has a margin in which strokes outside the rectangle
    // show. A dot is untouched white; a question mark is a colour that is none of the expected
    // ones.
    std::string Lines(int kind) {
        canvas().Clear(kWhite);
        DrawBevelFrame(RECT{2, 2, 8, 7}, kind, 1, 1, 1);  // no fill: only the lines
        std::string s;
        for (int y = 1; y < 8; ++y) {
            for (int x = 1; x < 10; ++x) {
                COLORREF c = At(x, y);
                s += c == RGB(250, 0, 0) ? 'H' : c == RGB(0, 250, 0) ? 'S' : c == RGB(0, 0, 250) ? 'F'
                   : c == RGB(1, 1, 1) ? 'K' : c == kWhite ? '.' : '?';
            }
            s += '\n';
        }
        return s;
    }
    COLORREF saved_[4];
};

TEST_F(BevelTest, EveryKindDrawsItsLines) {
    // The maps fix the corners too. In kind 10 the shadow stops before the top right corner and
    // the highlight starts after the bottom left one, so both stay white, while kind 11 closes
    // them with shadow.
    struct Case {
        int kind;
        const char* map;
    } cases[] = {
        {3, ".........\n.HHHHHH..\n.HHHHHS..\n.HH..SS..\n.HHSSSS..\n.HSSSSS..\n.........\n"},
        {4, ".........\n.SSSSSS..\n.SSSSSH..\n.SS..FH..\n.SSFFFH..\n.SHHHHH..\n.........\n"},
        {8, ".........\n.HHHHHK..\n.H...SK..\n.H...SK..\n.HSSSSK..\n.KKKKKK..\n.........\n"},
        {9, ".........\n.KKKKKK..\n.KSSSSS..\n.KS...S..\n.KS...S..\n.KSSSSS..\n.........\n"},
        {10, ".........\n.SSSSS...\n.S....H..\n.S....H..\n.S....H..\n..HHHHH..\n.........\n"},
        {11, ".........\n.HHHHHS..\n.H....S..\n.H....S..\n.H....S..\n.SSSSSS..\n.........\n"},
        {6, ".........\n.KKKKKK..\n.K....K..\n.K....K..\n.K....K..\n.KKKKKK..\n.........\n"},
        {7, ".........\n.........\n.........\n.........\n.........\n.........\n.........\n"},
        {2, ".........\n.........\n.........\n.........\n.........\n.........\n.........\n"},
    };
    for (const Case& c : cases) {
        if (c.map[0] == 0) continue;
        EXPECT_EQ(Lines(c.kind), c.map) << "kind " << c.kind;
    }
    // Kind 5 is a 5 x 4 shadow outline over the same outline in highlight moved one pixel right
    // and down. Where they cross, at (6, 3) and (3, 5), shadow wins.
    EXPECT_EQ(Lines(5), ".........\n.SSSSS...\n.SHHHSH..\n.SH..SH..\n.SSSSSH..\n..HHHHH..\n.........\n");
}

TEST_F(BevelTest, TabKindsDrawTheirOutline) {
    // the sloped corner at the top left, the shadow and dark columns on the right; kind 0's
    // columns run one row longer and the row under it is erased as the page it joins
    EXPECT_EQ(Lines(1), ".........\n...HHH...\n..H...K..\n.H....SK.\n.H....SK.\n.H....SK.\n.H.......\n");
    // The last K is at (8, 7), beyond both the right and the bottom edge of the rectangle passed
    // in; clipping to that rectangle would lose it.
    EXPECT_EQ(Lines(0), ".........\n...HHH...\n..H...K..\n.H....SK.\n.H....SK.\n.H....SK.\n.H.....K.\n");
}

TEST_F(BevelTest, OldStyleFramesInWindowText) {
    canvas().Clear(kWhite);
    // A 0 as the second flag picks the old style: kind 4 then uses window text instead of shadow
    // and highlight. The 1 after it suppresses the fill, so the middle stays white.
    DrawBevelFrame(RECT{2, 2, 8, 7}, 4, 1, 0, 1);
    EXPECT_EQ(At(2, 2), RGB(1, 1, 1));
    EXPECT_EQ(At(7, 6), RGB(1, 1, 1));
    EXPECT_EQ(At(4, 4), kWhite);
    canvas().Clear(kWhite);
    DrawBevelFrame(RECT{2, 2, 8, 7}, 7, 1, 0, 1);
    EXPECT_EQ(canvas().Count(kWhite), 40 * 30) << "kind 7 draws no lines";
    SetBackColorRGB(RGB(9, 9, 9));
    DrawBevelFrame(RECT{2, 2, 8, 7}, 7, 1, 0, 0);
    EXPECT_EQ(At(4, 4), RGB(9, 9, 9)) << "unless told not to, the old style erases";
}

TEST_F(BevelTest, KindsLeaveTheirColourCurrent) {
    // The fore colour is left at that of one of the kind's lines, window text for 8, highlight for
    // 10 and shadow for 11. Code that draws after a bevel must set its own.
    DrawBevelFrame(RECT{2, 2, 8, 7}, 8, 1, 1, 1);
    EXPECT_EQ(GetForeColorRGB(), RGB(1, 1, 1));
    DrawBevelFrame(RECT{2, 2, 8, 7}, 10, 1, 1, 1);
    EXPECT_EQ(GetForeColorRGB(), RGB(250, 0, 0));
    DrawBevelFrame(RECT{2, 2, 8, 7}, 11, 1, 1, 1);
    EXPECT_EQ(GetForeColorRGB(), RGB(0, 250, 0));
}

TEST_F(BevelTest, EraseFlagFillsWithTheBackgroundElseTheFace) {
    // Kind 7 has no lines, so the pixel shows the fill alone: the back colour with the first flag
    // at 1, the button face with 0.
    SetBackColorRGB(RGB(9, 9, 9));
    DrawBevelFrame(RECT{2, 2, 8, 7}, 7, 1, 1, 0);
    EXPECT_EQ(At(4, 4), RGB(9, 9, 9));
    DrawBevelFrame(RECT{2, 2, 8, 7}, 7, 0, 1, 0);
    EXPECT_EQ(At(4, 4), RGB(0, 0, 250));
}

TEST_F(ShapesTest, RoundRectsAndOvals) {
    // Fixes window text at black, the colour expected of the frame and of the oval without a
    // colour record.
    SetSystemColor(kColorWindowText, 0);
    FrameOval(RECT{10, 10, 30, 30});
    EXPECT_EQ(At(20, 20), kWhite);
    EXPECT_EQ(At(10, 20), kBlack);
    ColorRecord red{200, 0, 0, 0};
    PaintOval(RECT{40, 10, 60, 30}, &red);
    EXPECT_EQ(At(50, 20), RGB(200, 0, 0));
    PaintOval(RECT{70, 10, 90, 30}, nullptr);
    EXPECT_EQ(At(80, 20), kBlack);
    SetForeColorRGB(RGB(0, 0, 200));
    PaintRoundRect(RECT{10, 40, 40, 60}, 6, 6);
    EXPECT_EQ(At(25, 50), RGB(0, 0, 200));
    InvertRoundRect(RECT{10, 40, 40, 60}, 6, 6);
    // Each channel is taken from 255: (0, 0, 200) becomes (255, 255, 55). The raster operation
    // must then return to copying, or later shapes would be combined with what lies under them.
    EXPECT_EQ(At(25, 50), RGB(255, 255, 55));
    EXPECT_EQ(GetROP2(canvas().dc()), R2_COPYPEN);
}

TEST_F(ShapesTest, LinesAndPenMoves) {
    MoveToPoint(10, 10);
    // A relative line carries the pen along, from x 10 to 20; the pen checks below rest on that.
    LineBy(10, 0);
    POINT p;
    GetPenPosition(&p);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 10);
    EXPECT_EQ(At(15, 10), kBlack);
    MoveBy(0, 5);
    GetPenPosition(&p);
    EXPECT_EQ(p.y, 15);
    // This colour word is not laid out like a COLORREF, where the same value would be green: here
    // it comes out blue. Width 3 centred on y 30 covers rows 29 to 31.
    DrawColoredLine(10, 30, 50, 30, 0x0000FF00, 3);
    EXPECT_EQ(At(30, 29), RGB(0, 0, 255));
    EXPECT_EQ(At(30, 31), RGB(0, 0, 255));
    MoveToPoint(60, 60);
    LineToPoint(70, 60);
    EXPECT_EQ(At(65, 60), kBlack) << "the previous pen is back";
}

TEST_F(ShapesTest, RectangleHelpersAndClipping) {
    RECT r;
    // The corners come as x, y, x, y in any order: 30 and 10 are swapped, 5 and 20 stay.
    RectFromPoints(30, 5, 10, 20, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 20);
    RECT points{10, 20, 30, 40};
    PointsToPixels(&points);
    EXPECT_EQ(points.right, 30) << "72 dots per inch: a point is a pixel";
    SetClipRect(&r);
    RECT clip;
    GetClipRect(&clip);
    EXPECT_EQ(clip.left, 10);
    EXPECT_EQ(clip.bottom, 20);
    SetForeColorRGB(RGB(200, 0, 0));
    PaintRectangle(RECT{0, 0, 100, 100});
    // The clip is 20 wide and 15 high, so 300 pixels of the 100 x 100 rectangle get through.
    EXPECT_EQ(canvas().Count(RGB(200, 0, 0)), 20 * 15);
    SetClipRect(nullptr);
    GetClipRect(&clip);
    EXPECT_EQ(clip.right, 120);
    // 89 x 50 / 100 is 44.5, which gives 45, and the negative case gives -45 and not -44.
    EXPECT_EQ(MulDiv(89, 50, 100), 45) << "halves round away from zero";
    EXPECT_EQ(MulDiv(-89, 50, 100), -45);
}

}  // namespace
