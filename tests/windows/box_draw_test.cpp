// Drawing of pane boxes and groups: own colours, the version-3 gradient, a missing background
// picture, groups over the window background and hidden groups.
#include <gtest/gtest.h>

#include "box_fixture.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"

namespace qnwtest {
namespace {

class PaintedPane : public FormPane {
public:
    void Draw(const RECT& rect) override {
        root.Draw(7);
        FormPane::Draw(rect);
    }
};

class BoxDrawing : public BoxTest {
protected:
    void SetUp() override {
        BoxTest::SetUp();
        StartDrawingWithDefaults();
        RECT r{0, 0, 400, 300};
        frame_ = new CWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        view_ = new PaintedPane();
        RECT pr{0, 0, 200, 100};
        ASSERT_EQ(view_->CreateWithFlags(1, 0x4000, &pr, frame_, frame_), 0);
        view_->root.AttachToPane(view_, false);
        view_->root.SetBounds({0, 0, 200, 100});
    }
    void TearDown() override {
        frame_->DisposeChildren();
        frame_->Close();
        BoxTest::TearDown();
    }
    COLORREF PixelAfterPaint(int x, int y) {
        view_->Invalidate();
        UpdateWindow(view_->GetHWND());
        view_->BeginDraw();
        const COLORREF c = GetPixel(view_->GetDrawingContext(), x, y);
        view_->EndDraw();
        return c;
    }
    CWin* frame_ = nullptr;
    PaintedPane* view_ = nullptr;
};

TEST_F(BoxDrawing, OwnColoursFillTheRootBelowVersionThree) {
    view_->root.attrs_ |= kBoxOwnColours;
    view_->root.backClr_ = 0x11223300;
    view_->root.formVersion_ = 2;
    EXPECT_EQ(PixelAfterPaint(5, 5), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(PixelAfterPaint(150, 90), RGB(0x11, 0x22, 0x33));
}

TEST_F(BoxDrawing, VersionThreeDrawsTheGradientFromTopToBottom) {
    view_->root.formVersion_ = 3;
    view_->root.attrs2_ = kBoxGradient;
    view_->root.backClr_ = 0xFF000000;
    view_->root.endGradient_ = 0x0000FF00;
    const COLORREF top = PixelAfterPaint(5, 0), bottom = PixelAfterPaint(5, 99);
    EXPECT_GT(GetRValue(top), 240);
    EXPECT_LT(GetBValue(top), 15);
    EXPECT_LT(GetRValue(bottom), 15);
    EXPECT_GT(GetBValue(bottom), 240);
    view_->root.formVersion_ = 2;  // older forms know no gradients
    EXPECT_EQ(PixelAfterPaint(5, 99), GetSysColor(COLOR_WINDOW));
}

TEST_F(BoxDrawing, AMissingBackgroundPictureLeavesThePlainBackground) {
    view_->root.attrs_ |= kBoxOwnColours;
    view_->root.backClr_ = 0x20406000;
    view_->root.drawStyle_ = 2;
    view_->root.paneBoxResID_ = 31000;
    view_->root.paneBoxResType_ = MakeFourCC('P', 'I', 'C', 'T');
    EXPECT_EQ(PixelAfterPaint(50, 50), RGB(0x20, 0x40, 0x60));
}

TEST_F(BoxDrawing, GroupsEraseToTheWindowColourAndHiddenOnesAreNotDrawn) {
    view_->root.attrs_ |= kBoxOwnColours;
    view_->root.backClr_ = 0x11223300;
    auto* shown = AddBox<CGroup>(&view_->root, 1, {10, 10, 50, 50}, kBoxOwnColours);
    shown->backClr_ = 0xFF000000;
    AddBox<CGroup>(&view_->root, 2, {100, 10, 150, 50}, kBoxHidden);
    EXPECT_EQ(PixelAfterPaint(20, 20), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(PixelAfterPaint(120, 20), RGB(0x11, 0x22, 0x33));
    shown->SetAttrs(shown->Attrs() | kBoxTransparent);
    EXPECT_EQ(PixelAfterPaint(20, 20), RGB(0x11, 0x22, 0x33));
}

TEST_F(BoxDrawing, ReReadingWithoutOwnColoursDropsAnEarlierBackColour) {
    // A bar's root is given the button face, then built again from a template without colours
    // of its own: it must not keep the flag with the colour cleared, which filled it black.
    view_->root.formVersion_ = 2;
    view_->root.backClr_ = 0xD4D0C800;
    view_->root.attrs2_ |= kBoxBackSet;
    EXPECT_EQ(PixelAfterPaint(5, 5), RGB(0xD4, 0xD0, 0xC8));
    view_->root.ApplyReadingFixUps();
    EXPECT_EQ(view_->root.Attrs2() & kBoxBackSet, 0u);
    EXPECT_EQ(PixelAfterPaint(5, 5), GetSysColor(COLOR_WINDOW));
    // With colours of its own the colour and the flag stay.
    view_->root.attrs_ |= kBoxOwnColours;
    view_->root.backClr_ = 0x11223300;
    view_->root.ApplyReadingFixUps();
    EXPECT_EQ(PixelAfterPaint(5, 5), RGB(0x11, 0x22, 0x33));
}

}  // namespace
}  // namespace qnwtest
