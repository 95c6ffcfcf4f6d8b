// Text drawing: alignment codes, boxes, measuring, masked passwords, conversion and capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/drawing_fixture.h"
#include "graphics/drawing/drawing_hooks.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"

namespace {

// Checks text drawing by the ink it leaves, the widths it reports and the pen position afterwards.
// Aligned passes a string with its byte length to DrawTextAligned, and Ink gives the box of
// non-white pixels, so most position checks allow a few pixels for the shape of the glyphs. The
// Utf8ToWide tests need no canvas. CaptureTest installs hooks that take over the text, records the
// drawing state at each call and restores the previous hooks at the end.
class TextTest : public DrawingTest {
protected:
    RECT Ink() { return canvas().Ink(kWhite); }
    int Aligned(const RECT& r, int offset, const std::string& s, int code) {
        return DrawTextAligned(r, offset, s.data(), int(s.size()), code);
    }
};

TEST_F(TextTest, UnknownAlignmentCodeDrawsNothingAndAnswersCodePlusOne) {
    // The answer is the code plus one, 4 giving 5 and -2 giving -1, whereas the known codes answer
    // 0.
    EXPECT_EQ(Aligned(RECT{10, 10, 200, 40}, 12, "Quillane", 4), 5);
    EXPECT_EQ(Aligned(RECT{10, 10, 200, 40}, 12, "Quillane", -2), -1);
    EXPECT_EQ(canvas().Count(kWhite), canvas().width() * canvas().height());
}

TEST_F(TextTest, CodeZeroSitsOnTheBaselineAndOtherCodesFillFromTheTop) {
    FontInfo f;
    GetFontMetrics(&f);
    const RECT r{10, 20, 200, 60};
    EXPECT_EQ(Aligned(r, 30, "Hxy", 0), 0);
    RECT ink = Ink();
    // descenders reach below the baseline at top + 30, capitals end on it
    EXPECT_GT(ink.bottom, 50);
    EXPECT_LE(ink.bottom, 50 + f.descent + 1);
    EXPECT_GE(ink.top, 50 - f.ascent);
    // These codes ignore the offset of 30: the ink must lie within one line from the rectangle's
    // top, not around the baseline at 50.
    for (int code : {1, 2, 3, -1}) {
        canvas().Clear(kWhite);
        EXPECT_EQ(Aligned(r, 30, "Hxy", code), 0);
        ink = Ink();
        EXPECT_GE(ink.top, r.top) << code;
        EXPECT_LT(ink.bottom, r.top + f.height + 2) << code;
    }
}

TEST_F(TextTest, CodesPlaceTheLineLeftCentredAndRight) {
    const RECT r{10, 10, 230, 40};
    Aligned(r, 0, "Mid", 1);
    RECT centred = Ink();
    // The middle of 10 to 230 is 120. The tolerance covers the blank space at the sides of the
    // glyphs.
    EXPECT_NEAR((centred.left + centred.right) / 2, 120, 3);
    canvas().Clear(kWhite);
    Aligned(r, 0, "Right", -1);
    EXPECT_NEAR(Ink().right, 230, 2);
    canvas().Clear(kWhite);
    Aligned(r, 0, "Left", 2);
    EXPECT_NEAR(Ink().left, 10, 2);
}

TEST_F(TextTest, TheStandingAlignmentComesBackAfterTopAlignedCodes) {
    Aligned(RECT{10, 10, 200, 40}, 0, "Text", 1);
    // Text runs rely on baseline alignment and on the pen moving with the text. A top-aligned call
    // that left its own setting would shift whatever is drawn next.
    EXPECT_EQ(GetTextAlign(canvas().dc()), UINT(TA_BASELINE | TA_UPDATECP));
    DrawTextBox("Box", 3, RECT{10, 50, 200, 90}, 0);
    EXPECT_EQ(GetTextAlign(canvas().dc()), UINT(TA_BASELINE | TA_UPDATECP));
}

TEST_F(TextTest, TextBoxJustificationsAndUnknownOnes) {
    const std::string s = "Left";
    const RECT r{10, 10, 230, 60};
    DrawTextBox(s.data(), int(s.size()), r, 3);
    DrawTextBox(s.data(), int(s.size()), r, 7);
    // One check covers both calls above, 3 and 7, as a blank canvas has an ink right edge of 0.
    EXPECT_EQ(Ink().right, 0) << "justification 3 draws nothing";
    // Justification 2 must start in the same column as 0, which is left.
    DrawTextBox(s.data(), int(s.size()), r, 2);
    RECT two = Ink();
    canvas().Clear(kWhite);
    DrawTextBox(s.data(), int(s.size()), r, 0);
    RECT zero = Ink();
    EXPECT_EQ(two.left, zero.left);
    EXPECT_NEAR(zero.left, 10, 2);
    canvas().Clear(kWhite);
    DrawTextBox(s.data(), int(s.size()), r, 0xFF);  // -1 as a signed byte: right
    EXPECT_NEAR(Ink().right, 231, 2);
}

TEST_F(TextTest, MeasureTextBoxWithWidthZeroMeasuresAgainst32767) {
    std::string longText;
    // 60 times 5 bytes is 300 bytes ending in a space. That last space does not count in the
    // measured width, hence the length minus one below.
    for (int i = 0; i < 60; ++i) longText += "word ";
    FontInfo f;
    GetFontMetrics(&f);
    RECT out;
    MeasureTextBox(longText.data(), int(longText.size()), &out, 0);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.bottom, f.height) << "one line when nothing wraps";
    EXPECT_EQ(out.right, TextWidth(longText.data(), int(longText.size()) - 1));
    MeasureTextBox(longText.data(), int(longText.size()), &out, 100);
    EXPECT_GT(out.bottom, 5 * f.height);
    EXPECT_LE(out.right, 100);
}

TEST_F(TextTest, ConvertedAndDirectTextsMeasureAlike) {
    // The direct measurement below uses the font selected in the device context, so the current
    // font has to be put there first.
    RealizeCurrentFont();
    for (std::string s : {"Plain", "M\xC3\xBCller", "stray \x80\xC3 bytes", "\xF0\x9F\x98\x80 wide"}) {
        WCHAR buffer[64];
        int length = int(s.size());
        // Utf8ToWide answers in bytes, and a WCHAR here takes two, so half of it is the number of
        // units.
        int units = Utf8ToWide(s.data(), &length, buffer, sizeof buffer) / 2;
        SIZE size{};
        GetTextExtentPoint32W(canvas().dc(), buffer, units, &size);
        EXPECT_EQ(TextWidth(s.data(), int(s.size())), size.cx) << s;
    }
}

TEST_F(TextTest, MaskedPasswordShowsOneBulletPerByte) {
    // 0x95 cannot start a UTF-8 character, so it is read as Windows-1252, where it is the bullet.
    // The second drawing uses the UTF-8 form of the same bullet, and the two pictures must match
    // dot for dot.
    const std::string masked(5, char(0x95));
    Aligned(RECT{10, 10, 200, 40}, 0, masked, 2);
    std::string painted = canvas().Map(kBlack, 0, 0, 240, 60);
    canvas().Clear(kWhite);
    Aligned(RECT{10, 10, 200, 40}, 0, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2", 2);
    EXPECT_EQ(painted, canvas().Map(kBlack, 0, 0, 240, 60));
    // Two blank pictures would also be equal, so some ink is required.
    EXPECT_GT(canvas().Count(kBlack), 5);
}

TEST(Utf8ToWide, ConvertsAndTakesStrayBytesAsWindows1252) {
    WCHAR buffer[16];
    int length = 6;
    // One, two and three input bytes make three units, so the answer of 6 bytes equals the input
    // length by chance.
    EXPECT_EQ(Utf8ToWide("a\xC3\xA9\xE2\x82\xAC", &length, buffer, sizeof buffer), 6);
    EXPECT_EQ(buffer[0], u'a');
    EXPECT_EQ(buffer[1], 0xE9);
    EXPECT_EQ(buffer[2], 0x20AC);
    length = 3;
    // 0xC3 needs a continuation byte and x is none, so it stands alone as one character and x is
    // still read as itself.
    EXPECT_EQ(Utf8ToWide("\xC3x\xFF", &length, buffer, sizeof buffer), 6);
    EXPECT_EQ(buffer[0], 0xC3);
    EXPECT_EQ(buffer[1], u'x');
    EXPECT_EQ(buffer[2], 0xFF);
    length = 3;
    // 0x80 is the euro sign in Windows-1252 and 0x81 has no character there. 0xED would open a
    // three-byte sequence, but the input ends, so it stands for itself.
    EXPECT_EQ(Utf8ToWide("\x80\x81\xED", &length, buffer, sizeof buffer), 6);
    EXPECT_EQ(buffer[0], 0x20AC);
    EXPECT_EQ(buffer[1], 0xFFFD) << "no character there";
    EXPECT_EQ(buffer[2], 0xED);
    length = 4;
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80", &length, buffer, sizeof buffer), 4) << "a surrogate pair";
}

TEST(Utf8ToWide, TooLongInputIsCutUntilItFitsInBoundedRounds) {
    std::string text(1000, 'x');
    WCHAR buffer[10];
    int length = int(text.size());
    // The buffer holds 10 units, so 20 bytes are written. The length is passed by address and
    // comes back as the input bytes used, cut from 1000 to 10.
    EXPECT_EQ(Utf8ToWide(text.data(), &length, buffer, sizeof buffer), 20);
    EXPECT_EQ(length, 10);
    // four-byte characters: each needs two units, cuts land inside characters
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xF0\x9F\x98\x80";
    length = int(wide.size());
    int written = Utf8ToWide(wide.data(), &length, buffer, sizeof buffer);
    // Just the bounds are checked: a cut inside a character leaves stray bytes, which convert to
    // units of their own.
    EXPECT_LE(written, int(sizeof buffer));
    EXPECT_LT(length, int(wide.size()));
    length = 5;
    EXPECT_EQ(Utf8ToWide("abc", &length, nullptr, 0), 0);
}

// One text as handed to the capture hook. The hook is given bytes and a length; the other fields
// are read from the drawing state at that moment.
struct Captured {
    std::string text;
    POINT pen;
    int32_t font;
    int size, style;
    COLORREF colour;
};
// The hook lambdas capture nothing, so they reach the test through this list and the flag below.
std::vector<Captured> gCaptured;
bool gCaptureOn = false;

class CaptureTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // The list is shared by the capture tests, so entries of an earlier one must go first.
        gCaptured.clear();
        gCaptureOn = true;
        DrawingHooks hooks;
        // The flag is read when the hook is asked, so a test can switch capture off without
        // installing hooks again.
        hooks.isTextCaptureOn = [] { return gCaptureOn; };
        hooks.drawTextAtPen = [](const char* text, int length) {
            Captured c;
            // The length decides where the text ends, not a terminating zero.
            c.text.assign(text, size_t(length));
            GetPenPosition(&c.pen);
            c.font = GetCurrentFontNumber();
            c.size = GetTextSize();
            c.style = GetTextStyle();
            c.colour = GetForeColorRGB();
            gCaptured.push_back(c);
        };
        // The returned hooks are kept for TearDown; without them, later tests would go on
        // capturing.
        previous_ = SetDrawingHooks(hooks);
    }
    void TearDown() override {
        SetDrawingHooks(previous_);
        gCaptureOn = false;
        TextTest::TearDown();
    }
    DrawingHooks previous_;
};

TEST_F(CaptureTest, CapturedTextsAreNotDrawnAndCarryPenFontSizeStyleAndColour) {
    SetTextFont(3);
    SetTextSize(12);
    SetTextStyle(kStyleBold);
    SetForeColorRGB(RGB(10, 20, 30));
    Aligned(RECT{20, 30, 200, 60}, 11, "First", 0);
    Aligned(RECT{20, 30, 200, 60}, 11, "Second", -1);
    MoveToPoint(5, 90);
    DrawTextRun("Run", 3);
    DrawTextBox("Box", 3, RECT{10, 10, 100, 40}, 1);
    // Captured text must leave no ink at all, whichever of the three drawing functions it came
    // through.
    EXPECT_EQ(canvas().Count(kWhite), canvas().width() * canvas().height());
    // Stops the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(gCaptured.size(), 4u);
    EXPECT_EQ(gCaptured[0].text, "First");
    EXPECT_EQ(gCaptured[0].pen.x, 20);
    // The baseline is the top plus the offset, 30 + 11 = 41.
    EXPECT_EQ(gCaptured[0].pen.y, 41);
    EXPECT_EQ(gCaptured[0].font, 3);
    EXPECT_EQ(gCaptured[0].size, 12);
    EXPECT_EQ(gCaptured[0].style, kStyleBold);
    EXPECT_EQ(gCaptured[0].colour, RGB(10, 20, 30));
    EXPECT_EQ(gCaptured[1].pen.x, 200) << "right-aligned text starts at the right edge";
    EXPECT_EQ(gCaptured[2].text, "Run");
    EXPECT_EQ(gCaptured[2].pen.y, 90);
    EXPECT_EQ(gCaptured[3].text, "Box");
}

TEST_F(CaptureTest, CaptureOffDrawsAgain) {
    // The hooks stay installed; their answer alone sends the text back to the canvas.
    gCaptureOn = false;
    Aligned(RECT{20, 30, 200, 60}, 11, "Shown", 0);
    EXPECT_TRUE(gCaptured.empty());
    RECT ink = Ink();
    EXPECT_GE(ink.left, 20);
    EXPECT_GT(ink.right, ink.left);
}

}  // namespace

namespace {

// Tabs move the pen to the stops at multiples of the tab width from the origin; the runs between
// them are drawn where the pen stands.
TEST_F(TextTest, TabbedTextRunsStartAtTheTabStops) {
    // The expected end positions are built from measured widths, so the font is made current
    // before the table.
    RealizeCurrentFont();
    const int a = TextWidth("a", 1), wide = TextWidth("wwwwwwww", 8);
    // Stops lie at the origin plus multiples of the width, and a tab goes to the next one strictly
    // to the right. With origin 10 and width 40 they are at -70, -30, 10, 50 and 90, so a tab at
    // -45 goes to -30 and a tab at 10 goes to 50.
    struct Case {
        std::string text;
        int width, origin, startX;
        int endX;  // where the pen stands afterwards
    } const cases[] = {
        {"a\tb", 40, 10, 10, 50 + TextWidth("b", 1)},
        {"a\t\tb", 40, 10, 10, 90 + TextWidth("b", 1)},     // two tabs, two stops
        {"\tb", 40, 10, 10, 50 + TextWidth("b", 1)},        // a tab at a stop goes to the next
        {"wwwwwwww\tb", 20, 0, 0, ((wide / 20) + 1) * 20 + TextWidth("b", 1)},
        {"\t", 40, 10, 5, 10},                               // the stops count from the origin
        {"\t", 40, 10, -45, -30},                            // also left of it
        {"a\tb", 0, 10, 10, 10 + a + TextWidth("b", 1)},    // no stops: the tab is skipped
        {"plain", 40, 10, 10, 10 + TextWidth("plain", 5)},
    };
    for (const Case& c : cases) {
        MoveToPoint(c.startX, 40);
        DrawTabbedText(c.text.data(), int(c.text.size()), c.width, c.origin);
        POINT pen{};
        GetPenPosition(&pen);
        EXPECT_EQ(pen.x, c.endX) << c.text << " width " << c.width;
        EXPECT_EQ(pen.y, 40) << c.text;
    }
    // The run after a tab is drawn at its stop.
    canvas().Clear(kWhite);
    MoveToPoint(10, 40);
    DrawTabbedText("\tX", 2, 100, 10);
    // The stop is at 10 + 100 = 110, and no ink may lie left of it.
    EXPECT_GE(Ink().left, 110);
}

}  // namespace
