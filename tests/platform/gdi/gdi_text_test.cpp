// Fonts and text: stable measuring, face resolution, metrics, DrawText wrapping, alignment,
// prefixes and ellipses, text alignment and the current position.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi_canvas.h"

using qntest::Canvas;

namespace {

// Exercises font selection, text measuring and text drawing on small canvases. A test usually
// makes a Canvas, selects a font through FontIn and then either measures or draws. Most expected
// values come from Width or the text metrics of the same font, so few pixel numbers are fixed.
// Drawing tests look at the ink or count colours over the whole canvas, so they clear it between
// outputs that are checked separately.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Keeps a font selected for the life of the object. Declare it after its Canvas, so that it is
// destroyed while the DC still exists. Several in one scope nest: the later one is destroyed first
// and puts back the font of the earlier one.
struct FontIn {
    FontIn(HDC dc, int height, const char16_t* face, int weight = FW_NORMAL)
        : dc(dc), font(CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face)),
          old(SelectObject(dc, font)) {}
    ~FontIn() {
        // The old font goes back in first, because a font should not be deleted while it is
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    // Members are initialised in this order, and selecting into old needs font to exist already.
    HDC dc;
    HFONT font;
    HGDIOBJ old;
};

// The length -1 makes the call measure up to the terminating null. A failed call is recorded but
// does not stop the test.
int Width(HDC dc, const char* utf8) {
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPointUtf8(dc, utf8, -1, &s));
    return s.cx;
}

TEST(GdiText, FaceNamesResolveToPinnedFamilies) {
    EXPECT_STREQ(GdiResolveFaceName("Arial", 0), "Liberation Sans");
    // Known names match whatever their case. An unknown name falls back by its family or pitch
    // bits, and an empty one gives the sans face.
    EXPECT_STREQ(GdiResolveFaceName("times new roman", 0), "Liberation Serif");
    EXPECT_STREQ(GdiResolveFaceName("Courier New", 0), "Liberation Mono");
    EXPECT_STREQ(GdiResolveFaceName("No Such Face", FF_ROMAN), "DejaVu Serif");
    EXPECT_STREQ(GdiResolveFaceName("No Such Face", FIXED_PITCH), "DejaVu Sans Mono");
    EXPECT_STREQ(GdiResolveFaceName("", 0), "Liberation Sans");
    Canvas c(4, 4);
    FontIn f(c.dc(), 0, u"Arial");
    WCHAR face[64];
    int n = GetTextFaceW(c.dc(), 64, face);
    EXPECT_EQ(std::u16string(face, static_cast<size_t>(n)), u"Arial");
    FontIn g(c.dc(), 0, u"Wingdings");
    n = GetTextFaceW(c.dc(), 64, face);
    EXPECT_EQ(std::u16string(face, static_cast<size_t>(n)), u"DejaVu Sans");
}

TEST(GdiText, MetricsFollowTheCellModel) {
    Canvas c(4, 4);
    FontIn f(c.dc(), -11, u"Arial");
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // With the ascent and descent pinned below, the height is 10 + 2 = 12, so the internal leading
    // is 1.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);  // negative height: the character height
    // The metric-compatible face keeps the classic cell: ascent 10, descent 2 at 11 pixels.
    EXPECT_EQ(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmDescent, 2);
    EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    // A positive height is the cell height.
    FontIn g(c.dc(), 24, u"Arial");
    GetTextMetricsW(c.dc(), &tm);
    EXPECT_NEAR(tm.tmHeight, 24, 1);
    TEXTMETRICA tma;
    ASSERT_TRUE(GetTextMetricsA(c.dc(), &tma));
    // Compared before the bold font is selected, since tm is overwritten after that.
    EXPECT_EQ(tma.tmAscent, tm.tmAscent);
    FontIn bold(c.dc(), -11, u"Arial", FW_BOLD);
    GetTextMetricsW(c.dc(), &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
}

TEST(GdiText, MeasuringIsStableAndAdditiveForSimpleRuns) {
    Canvas c(4, 4);
    FontIn f(c.dc(), -11, u"Arial");
    int w1 = Width(c.dc(), "Quillane log analyser");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Width(c.dc(), "Quillane log analyser"), w1);
    // Pinned fonts and hinting give the same width on every machine.
    EXPECT_EQ(w1, 101);
    EXPECT_EQ(Width(c.dc(), ""), 0);
    EXPECT_LT(Width(c.dc(), "ii"), Width(c.dc(), "WW"));
    SIZE s16{};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), u"Quillane log analyser", 21, &s16));
    EXPECT_EQ(s16.cx, w1);
    int widths[3];
    // The range includes both ends, so 'a' to 'c' fills all three widths.
    ASSERT_TRUE(GetCharWidth32W(c.dc(), 'a', 'c', widths));
    EXPECT_EQ(widths[0], Width(c.dc(), "a"));
    EXPECT_EQ(widths[2], Width(c.dc(), "c"));
    int fit = 0;
    int extents[4];
    // The limit is exactly the width of "ab", so a text that just fits counts as fitting. The
    // extents are running totals and are filled past the fit: the last one is the width of all
    // four characters.
    ASSERT_TRUE(GetTextExtentExPointW(c.dc(), u"abcd", 4, Width(c.dc(), "ab"), &fit, extents, &s16));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(extents[3], Width(c.dc(), "abcd"));
    // Bytes that are not UTF-8 measure as Windows-1252 characters, never as nothing.
    EXPECT_EQ(Width(c.dc(), "\xE9"), Width(c.dc(), "\xC3\xA9"));
    // Byte 0x95 is the bullet in Windows-1252, which is E2 80 A2 in UTF-8.
    EXPECT_EQ(Width(c.dc(), "\x95\x95"), Width(c.dc(), "\xE2\x80\xA2\xE2\x80\xA2"));
    EXPECT_GT(Width(c.dc(), "\x95"), 0);
    // Plain measuring gives a tab and a control character no width; tabs count only when DrawText
    // expands them.
    EXPECT_EQ(Width(c.dc(), "a\tb\x01"), Width(c.dc(), "ab"));
}

TEST(GdiText, DrawTextWrapsAtWordBoundaries) {
    Canvas c(4, 4);
    FontIn f(c.dc(), -11, u"Arial");
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc(), &tm);
    const char* text = "alpha beta gamma delta";
    int limit = std::max(Width(c.dc(), "alpha beta"), Width(c.dc(), "gamma delta")) + 2;
    // Makes sure the third word cannot fit on the first line, so the text must break into exactly
    // two lines.
    ASSERT_GT(Width(c.dc(), "alpha beta gamma"), limit);
    RECT r{10, 20, 10 + limit, 20};
    int h = DrawTextUtf8(c.dc(), text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(h, 2 * tm.tmHeight);
    EXPECT_EQ(r.bottom, 20 + 2 * tm.tmHeight);
    EXPECT_EQ(r.left, 10);
    // The right edge shrinks to the widest line, without the space at the break or the 2 spare
    // pixels in limit.
    EXPECT_EQ(r.right, 10 + std::max(Width(c.dc(), "alpha beta"), Width(c.dc(), "gamma delta")));
    // Narrower than any two words: one word per line; a long word stays whole.
    RECT n{0, 0, Width(c.dc(), "gamma"), 0};
    EXPECT_EQ(DrawTextUtf8(c.dc(), text, -1, &n, DT_CALCRECT | DT_WORDBREAK), 4 * tm.tmHeight);
    RECT tiny{0, 0, 3, 0};
    EXPECT_EQ(DrawTextUtf8(c.dc(), "unbreakable", -1, &tiny, DT_CALCRECT | DT_WORDBREAK), tm.tmHeight);
    // The rectangle grows from 3 to the width of the word, as there is no place to break it.
    EXPECT_EQ(tiny.right, Width(c.dc(), "unbreakable"));
    // Line ends always break; a single line ignores them.
    RECT lines{0, 0, 500, 0};
    // A carriage return with its line feed is one break, so this gives three lines and not four.
    EXPECT_EQ(DrawTextUtf8(c.dc(), "one\r\ntwo\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
    RECT single{0, 0, 500, 0};
    EXPECT_EQ(DrawTextUtf8(c.dc(), "one\r\ntwo", -1, &single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(single.right, Width(c.dc(), "onetwo"));
    RECT empty{5, 5, 50, 50};
    EXPECT_EQ(DrawTextUtf8(c.dc(), "", 0, &empty, DT_CALCRECT), 0);
    // Empty text collapses the rectangle: right moves from 50 back to left.
    EXPECT_EQ(empty.right, 5);
}

TEST(GdiText, PrefixesEllipsesAndTabs) {
    Canvas c(4, 4);
    FontIn f(c.dc(), -11, u"Arial");
    RECT r{0, 0, 500, 0};
    DrawTextW(c.dc(), u"&File", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, Width(c.dc(), "File"));
    r = RECT{0, 0, 500, 0};
    DrawTextW(c.dc(), u"A&&B", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, Width(c.dc(), "A&B"));
    r = RECT{0, 0, 500, 0};
    DrawTextW(c.dc(), u"&File", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.right, Width(c.dc(), "&File"));
    int limit = Width(c.dc(), "Statistics...") ;
    r = RECT{0, 0, limit, 0};
    DrawTextW(c.dc(), u"Statistics of the mail server", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(r.right, limit);
    // Some of the title must remain in front of the dots.
    EXPECT_GT(r.right, Width(c.dc(), "..."));
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc(), &tm);
    r = RECT{0, 0, 500, 0};
    DrawTextW(c.dc(), u"a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    // The tab moves to a stop 8 average widths from the start, so the width of "a" does not appear
    // in the sum.
    EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + Width(c.dc(), "b"));
}

TEST(GdiText, DrawTextCentresAndAlignsInItsRectangle) {
    Canvas c(200, 40);
    FontIn f(c.dc(), -16, u"Arial");
    SetBkMode(c.dc(), TRANSPARENT);
    RECT box{0, 0, 200, 40};
    DrawTextW(c.dc(), u"HHHH", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = c.Ink(kWhite);
    ASSERT_LT(ink.left, ink.right);
    EXPECT_NEAR(ink.left, 200 - ink.right, 2);
    // Looser than the horizontal check, because the whole cell is centred and capitals leave its
    // descent empty.
    EXPECT_NEAR(ink.top, 40 - ink.bottom, 4);
    c.Clear(kWhite);
    DrawTextW(c.dc(), u"HHHH", -1, &box, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    ink = c.Ink(kWhite);
    EXPECT_GE(ink.left, 200 - Width(c.dc(), "HHHH"));
    EXPECT_GE(ink.right, 195);
    EXPECT_LE(ink.right, 200);
    EXPECT_GE(ink.bottom, 30);
    // Clipped to the rectangle unless told otherwise.
    c.Clear(kWhite);
    RECT small{0, 0, 10, 40};
    DrawTextW(c.dc(), u"HHHHHHHH", -1, &small, DT_LEFT | DT_SINGLELINE);
    EXPECT_LE(c.Ink(kWhite).right, 10);
}

TEST(GdiText, TextAlignmentBaselineAndCurrentPosition) {
    Canvas c(200, 60);
    FontIn f(c.dc(), -20, u"Arial");
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc(), &tm);
    SetBkMode(c.dc(), TRANSPARENT);
    SetTextAlign(c.dc(), TA_BASELINE | TA_UPDATECP);
    MoveToEx(c.dc(), 10, 40, nullptr);
    // With TA_UPDATECP the 0, 0 passed here is ignored and the text starts at the current
    // position, (10, 40).
    ASSERT_TRUE(TextOutW(c.dc(), 0, 0, u"H", 1));
    RECT ink = c.Ink(kWhite);
    // The ink's bottom is exclusive, so the last inked row is 39.
    EXPECT_EQ(ink.bottom, 40);  // "H" stands on the baseline
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.left, 12);
    POINT p;
    GetCurrentPositionEx(c.dc(), &p);
    EXPECT_EQ(p.x, 10 + Width(c.dc(), "H"));
    EXPECT_EQ(p.y, 40);
    TextOutW(c.dc(), 0, 0, u"H", 1);
    GetCurrentPositionEx(c.dc(), &p);
    EXPECT_EQ(p.x, 10 + 2 * Width(c.dc(), "H"));

    // Top alignment puts the cell top at y; opaque mode fills the cell with the background.
    c.Clear(kWhite);
    // Also drops TA_UPDATECP, so the coordinates passed to TextOutW count again.
    SetTextAlign(c.dc(), TA_TOP | TA_LEFT);
    SetBkMode(c.dc(), OPAQUE);
    SetBkColor(c.dc(), RGB(0, 255, 0));
    TextOutW(c.dc(), 5, 5, u"H", 1);
    RECT cell = c.Ink(kWhite);
    EXPECT_EQ(cell.left, 5);
    EXPECT_EQ(cell.top, 5);
    EXPECT_EQ(cell.bottom, 5 + tm.tmHeight);
    EXPECT_EQ(cell.right, 5 + Width(c.dc(), "H"));

    // Right alignment ends the text at x.
    c.Clear(kWhite);
    SetBkMode(c.dc(), TRANSPARENT);
    SetTextAlign(c.dc(), TA_RIGHT | TA_TOP);
    TextOutW(c.dc(), 100, 5, u"HH", 2);
    EXPECT_LE(c.Ink(kWhite).right, 100);
    EXPECT_GE(c.Ink(kWhite).right, 97);
}

TEST(GdiText, MnemonicIsUnderlinedBelowTheBaseline) {
    Canvas c(80, 30);
    FontIn f(c.dc(), -16, u"Arial");
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc(), &tm);
    SetBkMode(c.dc(), TRANSPARENT);
    RECT r{0, 0, 80, 30};
    DrawTextW(c.dc(), u"&File", -1, &r, DT_SINGLELINE | DT_LEFT | DT_TOP);
    // The cell starts at row 0, so row tmAscent is the first below the baseline and the underline
    // lies one further down. No letter of "File" descends to it, so black pixels there belong to
    // the underline.
    int underlineRow = tm.tmAscent + 1;
    int inked = 0;
    for (int x = 0; x < 80; ++x) inked += c.At(x, underlineRow) == RGB(0, 0, 0);
    EXPECT_GE(inked, Width(c.dc(), "F") - 1);
    EXPECT_LE(inked, Width(c.dc(), "F"));
    c.Clear(kWhite);
    DrawTextW(c.dc(), u"&File", -1, &r, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_HIDEPREFIX);
    inked = 0;
    for (int x = 0; x < 80; ++x) inked += c.At(x, underlineRow) == RGB(0, 0, 0);
    EXPECT_EQ(inked, 0);
}

TEST(GdiText, DisabledStateIsEmbossedInSystemColours) {
    Canvas c(80, 30);
    // The face colour as background keeps the shadow and highlight counts down to the text alone.
    c.Clear(GetSysColor(COLOR_3DFACE));
    FontIn f(c.dc(), -16, u"Arial");
    const char* text = "Save";
    ASSERT_TRUE(DrawStateA(c.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 4, 4, 0, 0, DST_TEXT | DSS_DISABLED));
    EXPECT_GT(c.Count(GetSysColor(COLOR_3DSHADOW)), 10);
    EXPECT_GT(c.Count(GetSysColor(COLOR_3DHILIGHT)), 5);
    EXPECT_EQ(c.Count(RGB(0, 0, 0)), 0);
}

TEST(GdiText, ExtTextOutOpaqueRectangleAndClipping) {
    Canvas c(60, 30);
    FontIn f(c.dc(), -14, u"Arial");
    SetBkColor(c.dc(), RGB(0, 0, 255));
    SetBkMode(c.dc(), TRANSPARENT);
    RECT r{10, 5, 30, 25};
    // An empty opaque output fills the rectangle, whatever the background mode.
    ASSERT_TRUE(ExtTextOutW(c.dc(), 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
    // The rectangle is 20 by 20 pixels, with right and bottom exclusive.
    EXPECT_EQ(c.Count(RGB(0, 0, 255)), 400);
    c.Clear(kWhite);
    // The text starts at x = 5, left of the rectangle, and runs past its right edge, so both sides
    // are clipped.
    ExtTextOutW(c.dc(), 5, 5, ETO_CLIPPED, &r, u"WWWWWWWW", 8, nullptr);
    RECT ink = c.Ink(kWhite);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);
}

}  // namespace

// A title shortened with an ellipsis only when its rectangle is narrower than the whole title.
TEST(GdiText, EndEllipsisShortensOnlyATitleWiderThanItsRectangle) {
    Canvas c(400, 40);
    FontIn f(c.dc(), -11, u"Arial");
    const char16_t title[] = u"Quillane Log Vazozaza - Daily Summary";
    RECT whole{0, 0, 1000, 0};
    DrawTextW(c.dc(), title, -1, &whole, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const int w = whole.right;
    ASSERT_GT(w, 40);
    struct Case {
        int width;
        bool shortened;
    };
    // The boundary is the exact width: if w were 180, widths 280, 181 and 180 would keep the title
    // whole, while 179 and 90 would shorten it.
    const Case cases[] = {{w + 100, false}, {w + 1, false}, {w, false}, {w - 1, true}, {w / 2, true}};
    for (const Case& k : cases) {
        RECT r{0, 0, k.width, 0};
        DrawTextW(c.dc(), title, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (k.shortened) {
            EXPECT_LE(r.right, k.width) << k.width;
            EXPECT_LT(r.right, w) << k.width;
        } else {
            // The result is the width of the text, not of the rectangle, so even w + 100 comes
            // back as w.
            EXPECT_EQ(r.right, w) << k.width;
        }
    }
}
