// Text fields and the long field: stored heights, titled boxes, best sizes, the hover-help rule,
// values and their redraw flag.
#include <gtest/gtest.h>

#include <string>

#include "fields/text_fields.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_text.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace {

// Builds string, titled and long fields directly on the stack, with no window behind them, and
// checks what their calls return or store. A memory device context is made current around each
// test so that text can be measured, and expected widths come from the same text functions, not
// from fixed numbers. String fields that are measured or drawn are placed first, which settles
// their rectangles. The clipping test swaps in a context with its own colour bitmap, because it
// reads pixels back.
class TextFields : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SetCurrentDrawingContext(dc_);
    }
    void TearDown() override {
        // The former context goes back before the deletion, so the current one never names a
        // deleted context.
        SetCurrentDrawingContext(previous_);
        DeleteDC(dc_);
        ShutdownWindowSystem();
    }
    static void Place(CBox* box, uint32_t attrs, const RECT& r) {
        box->Init(attrs, 1, r);
        box->UpdateAbsoluteRects();
    }
    HDC dc_ = nullptr;
    HDC previous_ = nullptr;
};

TEST_F(TextFields, SeventeenHighBoundsAreStoredEighteenHigh) {
    struct Case {
        RECT in;
        // Only a height of exactly 17 is changed, wherever the box starts: 10..27 is 17 high and
        // its bottom becomes 28, while heights 16 and 18 stay.
        LONG bottom;
    } cases[] = {{{0, 0, 100, 17}, 18}, {{5, 10, 100, 27}, 28}, {{0, 0, 100, 16}, 16}, {{0, 0, 100, 18}, 18}};
    for (const Case& c : cases) {
        CStringField f;
        ASSERT_EQ(f.SetProperty(2, &c.in, 16, propRect), 0);
        EXPECT_EQ(f.Bounds().bottom, c.bottom) << c.in.top << ".." << c.in.bottom;
    }
}

TEST_F(TextFields, TitledBoxIsNeverEditableNorATabStop) {
    CTitledBox t;
    const int32_t attrs = static_cast<int32_t>(kBoxFramed | kBoxEditable);
    t.SetProperty(3, &attrs, 4, propLong);
    const int16_t tab = 3;
    t.SetProperty(102, &tab, 2, propShort);
    // Both bits were just set through property 3, yet neither may survive; the disabled bit is
    // there instead.
    EXPECT_EQ(t.Attrs() & (kBoxFramed | kBoxEditable), 0u);
    EXPECT_NE(t.Attrs() & kBoxDisabled, 0u);
    EXPECT_FALSE(t.IsEditable());
    EXPECT_FALSE(t.IsTabStop(nullptr));
    EXPECT_TRUE(t.IsClass(19));
    EXPECT_TRUE(t.IsClass(15));
    EXPECT_FALSE(t.IsClass(17));
}

TEST_F(TextFields, EmptyTextHasAnEmptyBestSize) {
    CStringField f;
    Place(&f, 0, RECT{10, 10, 110, 28});
    // Starts with non-zero edges, so the zeros expected below can only have been written by the
    // call.
    RECT r{10, 10, 110, 28};
    EXPECT_TRUE(f.GetBestSize(&r, 4, 2));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    f.SetData("abc", 3);
    r = RECT{10, 10, 110, 28};
    EXPECT_TRUE(f.GetBestSize(&r, 4, 2));
    // The 4 is the extra width passed in; the 5 is added by the field itself for text that is not
    // empty.
    EXPECT_EQ(r.right - r.left, TextWidth("abc", 3) + 4 + 5);
}

TEST_F(TextFields, WrappingFieldWidensInStepsOfFiveUntilItFits) {
    CStringField f;
    Place(&f, kBoxWrap, RECT{0, 0, 44, 24});  // content 40 x 20
    const std::string text = "one two three four five six seven eight nine ten";
    f.SetData(text.data(), static_cast<int32_t>(text.size()));
    RECT r{0, 0, 44, 24};
    ASSERT_TRUE(f.GetBestSize(&r, 0, 0));
    // Takes off the 5 pixels the field adds, leaving the width the text was wrapped to, one of 45,
    // 50, 55 and so on.
    const int width = r.right - 5;
    EXPECT_EQ((width - 40) % 5, 0);
    EXPECT_GT(width, 40);
    RECT fits{}, narrower{};
    MeasureTextBox(text.data(), static_cast<int>(text.size()), &fits, width);
    MeasureTextBox(text.data(), static_cast<int>(text.size()), &narrower, width - 5);
    RECT one{};
    MeasureTextBox(text.data(), static_cast<int>(text.size()), &one, 0);
    // The allowed height is the content's 20 pixels, or the height measured with width 0 if that
    // is larger.
    const int limit = std::max(20, static_cast<int>(one.bottom - one.top));
    EXPECT_LE(fits.bottom - fits.top, limit);
    // One step narrower must still be too tall, which proves that the search stopped at the first
    // width that fits.
    EXPECT_GT(narrower.bottom - narrower.top, limit);
    // a text that never fits stops at 5000
    CStringField tall;
    Place(&tall, kBoxWrap, RECT{0, 0, 44, 4});
    std::string many(400, 'x');
    // A space after every five letters gives the text places to wrap.
    for (size_t i = 5; i < many.size(); i += 6) many[i] = ' ';
    tall.SetData(many.data(), static_cast<int32_t>(many.size()));
    RECT big{0, 0, 44, 4};
    ASSERT_TRUE(tall.GetBestSize(&big, 0, 0));
    EXPECT_LE(big.right, 5000 + 5);
}

TEST_F(TextFields, HoverHelpOnlyForTextWiderThanContentPlusOne) {
    const std::string text = "Hover help text";
    const int w = TextWidth(text.data(), static_cast<int>(text.size()));
    CStringField fits, over;
    Place(&fits, 0, RECT{0, 0, (w - 1) + 4, 22});  // content width w - 1: text is width + 1
    Place(&over, 0, RECT{0, 0, (w - 2) + 4, 22});  // one pixel more
    // Guards the sums above: the box must lose exactly 4 pixels of width to its inset. With w = 80
    // the contents are 79 and 78 wide, and only the second is overflowed by more than one pixel.
    ASSERT_EQ(fits.ContentRect().right - fits.ContentRect().left, w - 1);
    EXPECT_FALSE(fits.TextOverflows(text.data(), static_cast<int32_t>(text.size())));
    EXPECT_TRUE(over.TextOverflows(text.data(), static_cast<int32_t>(text.size())));
}

TEST_F(TextFields, TextWiderThanTheFieldStaysInsideItsBoxAndTheClipComesBack) {
    StartDrawingWithDefaults();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context, since a new memory context holds a monochrome bitmap and
    // would yield another one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 30);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HDC previous = SetCurrentDrawingContext(dc);
    const RECT all{0, 0, 200, 30};
    const COLORREF white = RGB(255, 255, 255);
    // Without a clip region, and with one of two rectangles (an update region) that must stay.
    HRGN two = CreateRectRgn(0, 0, 100, 30);
    HRGN right = CreateRectRgn(120, 0, 200, 30);
    CombineRgn(two, two, right, RGN_OR);
    for (HRGN before : {static_cast<HRGN>(nullptr), two}) {
        SelectClipRgn(dc, nullptr);
        HBRUSH brush = CreateSolidBrush(white);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // The context takes a copy of the region, so the test still owns it and can compare with
        // it and delete it later.
        SelectClipRgn(dc, before);
        CStringField f;
        Place(&f, 0, RECT{10, 5, 60, 23});
        const std::string path = "/a/very/long/path/to/a/saved/analysis/Monday.qnl";
        f.SetData(path.data(), static_cast<int32_t>(path.size()));
        f.Draw(1);
        HRGN after = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn gives 0 when no clip is set and 1 when it has filled the region passed in,
        // which must already exist.
        EXPECT_EQ(GetClipRgn(dc, after), before ? 1 : 0);
        if (before) {
            EXPECT_TRUE(EqualRgn(after, before));
        }
        DeleteObject(after);
        // GetPixel returns CLR_INVALID outside the clip, which would count as a pixel that is not
        // white.
        SelectClipRgn(dc, nullptr);  // every pixel readable
        int inside = 0, outside = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x)
                if (GetPixel(dc, x, y) != white) ++(x >= 10 && x < 60 && y >= 5 && y < 23 ? inside : outside);
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0);
    }
    DeleteObject(right);
    DeleteObject(two);
    SetCurrentDrawingContext(previous);
    // The bitmap has to leave the context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(TextFields, QueuedTextOfKindHundredIsSetAtOnce) {
    CStringField f;
    EXPECT_EQ(f.QueueData(100, "now", 3), 0);
    char buf[8] = {0};
    // Read straight after queueing, with no messages handled in between.
    EXPECT_EQ(f.GetData(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "now");
}

TEST_F(TextFields, LongFieldValueRedrawsOnlyOnChange) {
    CLongField f;
    int32_t v = -1;
    f.SetValue(5);
    f.GetValue(&v);
    EXPECT_EQ(v, 5);
    // Set by hand, as if the text had just been brought up to date: setting 5 again must leave it,
    // setting 6 must clear it.
    f.textCurrent_ = true;
    f.SetValue(5);
    EXPECT_TRUE(f.textCurrent_);
    f.SetValue(6);
    EXPECT_FALSE(f.textCurrent_);
    int32_t id = 0, type = 0;
    f.GetValueProperty(&id, &type);
    EXPECT_EQ(id, 11);
    EXPECT_EQ(type, propLong);
    EXPECT_TRUE(f.IsClass(20));
}

TEST_F(TextFields, LongFieldBestSize) {
    CLongField f;
    RECT r{10, 10, 20, 20};
    ASSERT_TRUE(f.GetBestSize(&r, 3, 2));
    // With no limits set, 40 by 18 is added to the right and bottom edges passed in, besides the
    // extra 3 and 2.
    EXPECT_EQ(r.right, 20 + 3 + 40);
    EXPECT_EQ(r.bottom, 20 + 2 + 18);
    f.min_ = -5;
    f.max_ = 12345;
    r = RECT{10, 10, 20, 20};
    ASSERT_TRUE(f.GetBestSize(&r, 3, 2));
    // With limits the width is counted from the left edge, and follows the wider limit text,
    // "12345" rather than "-5".
    EXPECT_EQ(r.right, 10 + TextWidth("12345", 5) + 3);
}

}  // namespace
