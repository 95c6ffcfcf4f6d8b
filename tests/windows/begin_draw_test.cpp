// BeginDraw and EndDraw: the window's context becomes the current drawing context with the
// standing paint state, and nested drawing puts back the context, logical font and font number.
#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/theme_state.h"
#include "platform/gdi/gdi.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// Opens a drawing on one window, changes its font, then opens and closes a second window's drawing
// inside it. The inner BeginDraw must start from the defaults rather than from the outer font, and
// its EndDraw must hand back the outer context and font. The pairs therefore close in reverse
// order of opening, and the last EndDraw leaves whatever context was current before the test.
class BeginDrawTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        StartDrawingWithDefaults();
    }
};

TEST_F(BeginDrawTest, DrawingStartsFromTheStandingStateAndNestingRestoresTheFont) {
    auto* outer = new RecordingWin();
    auto* inner = new RecordingWin();
    ASSERT_EQ(outer->Create(nullptr, 1, 0x0100, nullptr, nullptr, false), 0);
    ASSERT_EQ(inner->Create(nullptr, 2, 0x0100, nullptr, nullptr, false), 0);
    HDC before = GetCurrentDrawingContext();

    outer->BeginDraw();
    HDC outerDc = outer->GetDrawingContext();
    ASSERT_NE(outerDc, nullptr);
    EXPECT_EQ(GetCurrentDrawingContext(), outerDc);
    EXPECT_EQ(GetTextAlign(outerDc), UINT(TA_BASELINE | TA_UPDATECP));
    EXPECT_EQ(GetBkMode(outerDc), TRANSPARENT);
    EXPECT_EQ(GetCurrentFontNumber(), 1);
    // In GDI a negative lfHeight asks for a character height, not a cell height; a default text
    // size of 12 would give -13.
    EXPECT_EQ(GetLogicalFont().lfHeight, -(GetDefaultTextSize() + 1));
    EXPECT_EQ(GetForeColorRGB(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_TRUE(IsFontChanged());
    SetTextFont(3);
    SetTextStyle(kStyleBold);
    LOGFONTA outerFont = GetLogicalFont();

    inner->BeginDraw();
    EXPECT_EQ(GetCurrentDrawingContext(), inner->GetDrawingContext());
    EXPECT_EQ(GetCurrentFontNumber(), 1);
    EXPECT_EQ(GetLogicalFont().lfWeight, FW_NORMAL);
    RealizeCurrentFont();
    inner->EndDraw();
    EXPECT_EQ(inner->GetDrawingContext(), nullptr) << "the context is released at the last EndDraw";

    EXPECT_EQ(GetCurrentDrawingContext(), outerDc);
    EXPECT_EQ(GetCurrentFontNumber(), 3);
    EXPECT_EQ(GetLogicalFont().lfWeight, outerFont.lfWeight);
    EXPECT_STREQ(GetLogicalFont().lfFaceName, outerFont.lfFaceName);
    // The font must count as changed after the restore, although the inner window realized its own
    // in between.
    EXPECT_TRUE(IsFontChanged());
    outer->EndDraw();
    EXPECT_EQ(GetCurrentDrawingContext(), before);
    inner->Dispose();
    outer->Dispose();
}

}  // namespace
