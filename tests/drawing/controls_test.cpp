// Classic control drawing: scroll-bar layout and hit tests, sort marks, and the routines that
// stand in for themed parts drawing inside their rectangles.
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_fixture.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/icon_resources.h"

namespace {

// Checks classic controls in two ways: layout functions by the numbers they return, and drawing
// functions by the pixels they leave on a white canvas. The layout tests need no canvas and are
// plain tests; the drawing tests share this fixture and read the result back as a bounding box, a
// colour count or a character map. The bounding box covers whatever has been drawn since the last
// Clear, so a test that needs the extent of one control clears the canvas before drawing it.
class ControlsTest : public DrawingTest {
protected:
    ControlsTest() : DrawingTest(240, 120) {
        SetSystemColor(kColorWindowText, 0);
    }
    // Edges may touch, since right and bottom are exclusive: ink that ends at 160 is inside a
    // rectangle whose right is 160.
    bool Inside(const RECT& ink, const RECT& r) {
        return ink.left >= r.left && ink.top >= r.top && ink.right <= r.right && ink.bottom <= r.bottom;
    }
    RECT Ink() { return canvas().Ink(kWhite); }
};

TEST(ScrollBarLayout, ArrowSizeFollowsTheHeight) {
    // A short bar shrinks its arrows: at height 30 they are 10 pixels each, which leaves 10 for
    // the track, while at 200 they get the full 11.
    EXPECT_EQ(LayoutVScrollBar(100, 0, 100, 0, RECT{0, 0, 11, 30}).arrow, 10);
    EXPECT_EQ(LayoutVScrollBar(100, 0, 100, 0, RECT{0, 0, 11, 200}).arrow, 11);
    EXPECT_EQ(GetVScrollBarWidth(), 11);
}

TEST(ScrollBarLayout, ClassicThumbPosition) {
    // a 100-pixel track between two 11-pixel arrows
    const RECT r{0, 0, 11, 122};
    // The 11-pixel thumb can travel 100 - 11 = 89 pixels, so position 50 of 0 to 100 puts it 44.5
    // pixels down the track.
    VScrollLayout l = LayoutVScrollBar(100, 0, 100, 50, r);
    EXPECT_EQ(l.track.bottom - l.track.top, 100);
    EXPECT_EQ(l.thumb.top - l.track.top, 45) << "44.5 rounds away from zero";
    EXPECT_EQ(l.thumb.bottom - l.thumb.top, 11);
    // Positions outside the range are held at its end, so -5 gives the same thumb as 0.
    EXPECT_EQ(LayoutVScrollBar(100, 0, 100, -5, r).thumb.top, l.track.top);
    EXPECT_EQ(LayoutVScrollBar(100, 0, 100, 100, r).thumb.bottom, l.track.bottom);
    EXPECT_EQ(LayoutVScrollBar(100, 7, 7, 50, r).thumb.top, l.track.top) << "an empty range";
}

TEST(ScrollBarLayout, HitTestAndPositions) {
    const RECT r{100, 0, 111, 122};
    // At position 50 the bar splits at y 11, 56, 67 and 111 into up arrow, page up, thumb, page
    // down and down arrow. The first four cases lie just outside: 111 and 122 are the exclusive
    // right and bottom edges.
    struct Case {
        int x, y, part;
    } cases[] = {{99, 50, kPartNone}, {111, 50, kPartNone}, {105, -1, kPartNone}, {105, 122, kPartNone},
                 {105, 5, kPartUpArrow}, {105, 115, kPartDownArrow}, {105, 20, kPartPageUp},
                 {105, 100, kPartPageDown}, {105, 60, kPartThumb}};
    for (const Case& c : cases) EXPECT_EQ(HitTestVScrollBar(c.x, c.y, 100, 0, 100, 50, r), c.part) << c.x << "," << c.y;
    // the thumb's middle at the track's middle is the middle position
    EXPECT_EQ(ScrollBarPositionAt(nullptr, 11 + 5 + 45, 100, 0, 100, 50, r), 51);
    // The offset is y less the 11-pixel arrow and half the thumb, 5. Above, 61 leaves 45 of the 89
    // pixels of travel, which is 50.6 and rounds to 51; here 16 leaves 0.
    EXPECT_EQ(ScrollBarPositionAt(nullptr, 11 + 5, 100, 0, 100, 50, r), 0);
    // Without any travel the answer is the minimum, 3, and not the current position 50.
    EXPECT_EQ(ScrollBarPositionAt(nullptr, 50, 100, 3, 100, 50, RECT{0, 0, 11, 21}), 3) << "no room";
    EXPECT_EQ(ThumbToPosition(0, 11 + 5 + 45, 100, 0, 100, 50, r), 51);
}

TEST_F(ControlsTest, SortTrianglesAreFiveRows) {
    DrawSortTriangle(RECT{20, 20, 40, 30}, 1);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    RECT ink = Ink();
    EXPECT_EQ(ink.bottom - ink.top, 5);
    // Map gives one text line per pixel row with '#' where the colour matches, so the string shows
    // the shape itself: 1 points down, 0 points up.
    std::string rows = canvas().Map(shadow, ink.left, ink.top, ink.right, ink.bottom);
    EXPECT_EQ(rows, "#########\n.#######.\n..#####..\n...###...\n....#....\n");
    canvas().Clear(kWhite);
    DrawSortTriangle(RECT{20, 20, 40, 30}, 0);
    ink = Ink();
    EXPECT_EQ(canvas().Map(shadow, ink.left, ink.top, ink.right, ink.bottom),
              "....#....\n...###...\n..#####..\n.#######.\n#########\n");
}

TEST_F(ControlsTest, ComboBoxComboButtonProgressAndTabDrawInsideTheirRectangles) {
    Str255 text{};
    StringToPStr("Weekly report", text);
    const RECT frame{10, 10, 160, 31};
    DrawComboBox(nullptr, frame, RECT{141, 12, 158, 29}, RECT{13, 13, 160, 28}, kStateNormal, 1, text);
    RECT ink = Ink();
    EXPECT_TRUE(Inside(ink, frame));
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.right, 160);
    EXPECT_GT(canvas().Count(kBlack), 20) << "text and arrow";

    canvas().Clear(kWhite);
    const RECT button{20, 20, 37, 41};
    DrawComboButton(nullptr, nullptr, button, kStatePressed);
    EXPECT_TRUE(Inside(Ink(), button));
    EXPECT_EQ(Ink().right, 37);

    canvas().Clear(kWhite);
    // The bar is 104 wide with a 2-pixel edge on each side, so the fill starts at x 12 and its
    // first half ends at 61. The map below starts at x 0, which makes a string index equal to the
    // x coordinate.
    const RECT bar{10, 10, 114, 24};
    DrawProgressBar(nullptr, bar, 0, 100, 50);
    EXPECT_TRUE(Inside(Ink(), bar));
    const COLORREF teal = RGB(0, 160, 160);
    std::string row = canvas().Map(teal, 0, 16, 120, 17);
    EXPECT_EQ(row.find('#'), 12u);
    EXPECT_EQ(row.rfind('#'), 12u + 50 - 1) << "half of the 100-pixel inner width";
    canvas().Clear(kWhite);
    DrawProgressBar(nullptr, bar, 0, 100, 0);
    EXPECT_EQ(canvas().Count(teal), 0);
    // A range with equal ends draws no fill, whatever the value.
    DrawProgressBar(nullptr, bar, 100, 100, 50);
    EXPECT_EQ(canvas().Count(teal), 0);
    DrawProgressBar(nullptr, bar, 0, 100, 500);
    EXPECT_EQ(canvas().Map(teal, 0, 16, 120, 17).rfind('#'), 111u) << "kept inside the bar";

    canvas().Clear(kWhite);
    Str255 title{};
    StringToPStr("Hours", title);
    for (int flags : {kTabSelected | kTabFirst, 0, kTabDisabled, kTabLast}) {
        canvas().Clear(kWhite);
        const RECT tab{30, 30, 90, 50};
        DrawTabItem(nullptr, tab, flags, title);
        ink = Ink();
        // A tab may reach one pixel past its right and bottom edges, hence 91 and 51 rather than
        // 90 and 50.
        EXPECT_TRUE(Inside(ink, RECT{30, 30, 91, 51})) << flags;
        EXPECT_GT(ink.right, ink.left) << flags;
    }
}

TEST_F(ControlsTest, SliderThumbFollowsTheValue) {
    const RECT r{10, 10, 124, 32};
    // The 17-pixel thumb starts 3 pixels left of the rectangle and ends flush with its right edge,
    // 107 + 17 = 124, so the range 0 to 100 moves it one pixel per unit.
    EXPECT_EQ(SliderThumbRect(r, 0, 100, 0).left, 7);
    EXPECT_EQ(SliderThumbRect(r, 0, 100, 100).left, 107);
    EXPECT_EQ(SliderThumbRect(r, 0, 100, 50).right - SliderThumbRect(r, 0, 100, 50).left, 17);
    EXPECT_EQ(SliderThumbRect(r, 5, 5, 5).left, 7) << "an empty range keeps the thumb at the start";
}

TEST_F(ControlsTest, CheckBoxesDrawTheirGlyphs) {
    const RECT box{20, 20, 33, 33};
    IconRecord icon;
    icon.rect = RECT{22, 22, 31, 31};
    DrawCheckBox(nullptr, box, box, kStateNormal, 0, 0, 0, nullptr, &icon);
    int plain = canvas().Count(kBlack);
    // Drawn over the first box without clearing, so the black pixels gained come from the mark.
    DrawCheckBox(nullptr, box, box, kStateNormal, 0, 0, 1, nullptr, &icon);
    EXPECT_GT(canvas().Count(kBlack), plain + 5) << "the check mark image";
    EXPECT_TRUE(Inside(Ink(), box));
}

TEST_F(ControlsTest, ClassicButtonFramesAndFocus) {
    Str255 text{};
    StringToPStr("OK", text);
    CaptionRecord caption;
    caption.text = text;
    caption.textRect = RECT{20, 20, 80, 34};
    const RECT r{10, 15, 90, 39};
    DrawPushButton(nullptr, r, kStateNormal, 0, 1, kButtonDefault, 0, &caption, nullptr, 0);
    EXPECT_TRUE(Inside(Ink(), r));
    EXPECT_EQ(At(10, 15), kBlack) << "the default frame";
    EXPECT_EQ(At(50, 27) == kWhite, false);
    // The text colour has to be back at the window text colour after the call, as later drawing
    // relies on it.
    EXPECT_EQ(GetForeColorRGB(), GetSysColor(COLOR_WINDOWTEXT));
}

}  // namespace
