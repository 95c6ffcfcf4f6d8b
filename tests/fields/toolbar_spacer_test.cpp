// The tool-bar separator: an etched line through the middle, vertical for style 0, horizontal
// otherwise, over the whole rectangle.
#include <gtest/gtest.h>

#include "fields/toolbar_spacer.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace {

// Draws a separator into a 40 by 40 colour bitmap and reads single pixels back to tell which way
// its line runs. The bitmap is selected into a memory context that is made current for drawing,
// and teardown undoes these steps in reverse, as a bitmap still selected cannot be deleted.
class Spacers : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, 40, 40);  // a colour bitmap, like the screen's
        ReleaseDC(nullptr, screen);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, 40, 40};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        previous_ = SetCurrentDrawingContext(dc_);
    }
    void TearDown() override {
        SetCurrentDrawingContext(previous_);
        SelectObject(dc_, oldBitmap_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        ShutdownWindowSystem();
    }
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HDC previous_ = nullptr;
};

TEST_F(Spacers, StyleZeroIsVerticalOtherStylesHorizontal) {
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // If both system colours were equal, the pixel checks could not tell the dark line from the
    // light one.
    ASSERT_NE(shadow, light);
    struct Case {
        int16_t style;
        // In a 20 by 20 box the dark line lies at 9 and the light one at 10: across x for style 0,
        // across y for style 1.
        POINT dark, bright;
    } cases[] = {{0, {9, 15}, {10, 15}}, {1, {15, 9}, {15, 10}}};
    for (const Case& c : cases) {
        RECT all{0, 0, 40, 40};
        // Wipes the line drawn for the previous style.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        CToolbarSpacer s;
        s.Init(0, 1, RECT{0, 0, 20, 20});
        s.SetSpacerStyle(c.style);
        s.UpdateAbsoluteRects();
        EXPECT_EQ(s.ContentRect().right, 20);  // no inset
        s.Draw(3);
        EXPECT_EQ(GetPixel(dc_, c.dark.x, c.dark.y), shadow) << "style " << c.style;
        EXPECT_EQ(GetPixel(dc_, c.bright.x, c.bright.y), light) << "style " << c.style;
        // Init was given no attributes, so the spacer sets this bit itself.
        EXPECT_NE(s.Attrs() & kBoxTransparent, 0u);
    }
}

}  // namespace
