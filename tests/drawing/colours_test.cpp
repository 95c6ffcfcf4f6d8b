// Colours and pen of the drawing context, the colour chooser and the drawing depth.
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_fixture.h"
#include "graphics/drawing/drawing_shapes.h"
#include "platform/ui/testhooks.h"

namespace {

using ColoursTest = DrawingTest;

TEST_F(ColoursTest, SystemColourSetsTextColourRecordAndPen) {
    SetSystemColor(kColorTeal, 0);
    EXPECT_EQ(GetForeColorRGB(), RGB(0, 160, 160));
    EXPECT_EQ(GetTextColor(canvas().dc()), RGB(0, 160, 160));
    MoveToPoint(10, 10);
    LineToPoint(20, 10);
    // The sample is taken in the middle of the line, because LineTo does not draw the end point.
    EXPECT_EQ(At(15, 10), RGB(0, 160, 160)) << "the pen follows";
    COLORREF fore = GetForeColorRGB();
    SetSystemColor(COLOR_HIGHLIGHT, 1);
    EXPECT_EQ(GetBkColor(canvas().dc()), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetForeColorRGB(), fore) << "the background form leaves the fore colour";
}

TEST_F(ColoursTest, ForeAndBackColoursGiveThePreviousOnes) {
    SetForeColorRGB(RGB(1, 2, 3));
    // The setters return the colour they replace, so the second call reveals what the first one
    // stored.
    EXPECT_EQ(SetForeColorRGB(RGB(4, 5, 6)), RGB(1, 2, 3));
    SetBackColorRGB(RGB(7, 8, 9));
    EXPECT_EQ(SetBackColorRGB(RGB(10, 11, 12)), RGB(7, 8, 9));
    MoveToPoint(10, 20);
    LineToPoint(20, 20);
    // The line is drawn in the window text colour although the fore colour is now (4, 5, 6).
    // SetSystemColor, in contrast, changes the pen too.
    EXPECT_EQ(At(15, 20), GetSysColor(COLOR_WINDOWTEXT)) << "SetForeColorRGB leaves the pen";
}

TEST_F(ColoursTest, SystemColourRecordKeepsItsFourthByte) {
    ColorRecord c{0, 0, 0, 77};
    EXPECT_EQ(GetSystemColorRGB(kColorTeal, &c), 1);
    EXPECT_EQ(c.green, 160);
    EXPECT_EQ(c.blue, 160);
    // Only the three colour bytes are written, so a caller's value in the fourth survives.
    EXPECT_EQ(c.zero, 77);
}

TEST_F(ColoursTest, BackModeTakesOnlyTransparentAndOpaque) {
    SetBackMode(OPAQUE);
    EXPECT_EQ(GetBkMode(canvas().dc()), OPAQUE);
    // A mode other than the two known ones is ignored and the earlier one stays.
    SetBackMode(7);
    EXPECT_EQ(GetBkMode(canvas().dc()), OPAQUE);
    SetBackMode(TRANSPARENT);
    EXPECT_EQ(GetBkMode(canvas().dc()), TRANSPARENT);
}

TEST_F(ColoursTest, DepthAndNearestColour) {
    EXPECT_EQ(GetDrawingDepth(), 32);
    SetPrinting(true);
    // While printing, the depth is reported as 4 whatever the canvas has.
    EXPECT_EQ(GetDrawingDepth(), 4);
    SetPrinting(false);
    // The top byte of the value is cleared and the three colour bytes pass through unchanged.
    EXPECT_EQ(NearestColor(0x02123456), COLORREF(0x00123456));
    SetDimTextColor();
    EXPECT_EQ(GetTextColor(canvas().dc()), RGB(127, 127, 127));
    SetBlackTextColor();
    EXPECT_EQ(GetTextColor(canvas().dc()), RGB(0, 0, 0));
}

TEST_F(ColoursTest, ColourChooserAnswersThroughTheDialogHook) {
    ColorRecord c{10, 20, 30, 0};
    qnui::SetDialogHook(nullptr);
    EXPECT_EQ(ChooseColorDialog(&c), 0) << "no chooser: nothing chosen";
    std::string asked;
    // The hook holds a reference to asked, so it must be replaced before that string goes out of
    // scope.
    qnui::SetDialogHook([&](const std::string& kind, const std::string& request, std::string* answer) {
        asked = kind + ":" + request;
        *answer = "C0FF08";
        return true;
    });
    EXPECT_EQ(ChooseColorDialog(&c), 1);
    // The request carries the current colour as two hex digits each for red, green and blue: 10,
    // 20, 30 becomes 0A141E. The answer is read in the same order.
    EXPECT_EQ(asked, "colour:0A141E");
    EXPECT_EQ(c.red, 0xC0);
    EXPECT_EQ(c.green, 0xFF);
    EXPECT_EQ(c.blue, 0x08);
    qnui::SetDialogHook([](const std::string&, const std::string&, std::string* answer) {
        *answer = "zz";
        return true;
    });
    EXPECT_EQ(ChooseColorDialog(&c), 0) << "an answer that is not a colour";
    // A failed choice leaves the record as the last good one set it.
    EXPECT_EQ(c.red, 0xC0);
    qnui::SetDialogHook([](const std::string&, const std::string&, std::string*) { return false; });
    EXPECT_EQ(ChooseColorDialog(&c), 0) << "cancelled";
    // The hook is shared by the whole process, so it is removed for the tests that follow.
    qnui::SetDialogHook(nullptr);
}

}  // namespace
