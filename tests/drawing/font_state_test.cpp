// Font settings, font state and the font table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drawing/drawing_fixture.h"
#include "graphics/drawing/font_table.h"

namespace {

using FontStateTest = DrawingTest;

// Covers the current font state, which is set by number, size and style and turned into a real
// font on demand, and the font table, which maps face names to numbers. The state tests run on the
// shared canvas fixture, since realising a font needs a drawing context; each table test builds
// its own CFontTable. Several table tests depend on faces the system supplies, such as Times New
// Roman, Verdana and a Liberation family.
TEST_F(FontStateTest, DefaultSizeTenGivesHeightMinusElevenAndArialRealisesAsOne) {
    SetTextFont(1);
    SetTextSize(10);
    EXPECT_EQ(GetLogicalFont().lfHeight, -11);
    EXPECT_STREQ(GetLogicalFont().lfFaceName, "Arial");
    EXPECT_EQ(RealizeCurrentFont(), 1);
    SetTextSize(12);
    EXPECT_EQ(RealizeCurrentFont(), 0);
}

TEST_F(FontStateTest, SizeZeroIsTheDefaultOnScreenAndNineWhilePrinting) {
    SetDefaultTextSize(14);
    SetTextSize(0);
    // The height is the size plus 1, negated: the default 14 gives -15, and the 9 used while
    // printing gives -10. GetTextSize still reports the 0 that was asked for.
    EXPECT_EQ(GetLogicalFont().lfHeight, -15);
    EXPECT_EQ(GetTextSize(), 0);
    SetPrinting(true);
    // Size 0 is set again after the printing switch so that it is resolved under the new mode.
    SetTextSize(0);
    EXPECT_EQ(GetLogicalFont().lfHeight, -10);
    SetPrinting(false);
}

TEST_F(FontStateTest, StyleBitsSetWeightItalicAndUnderline) {
    // Bit 1 is bold and bit 8 a light weight of 100; with both set, as in 9 and 15, bold wins.
    // Bits 2 and 4 together give italic and underline.
    struct Case {
        int bits;
        LONG weight;
        BYTE italic, underline;
    } cases[] = {{0, 400, 0, 0}, {1, 700, 0, 0}, {8, 100, 0, 0}, {9, 700, 0, 0}, {6, 400, 1, 1}, {15, 700, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(SetTextStyle(c.bits), c.bits);
        EXPECT_EQ(GetLogicalFont().lfWeight, c.weight) << c.bits;
        EXPECT_EQ(GetLogicalFont().lfItalic, c.italic) << c.bits;
        EXPECT_EQ(GetLogicalFont().lfUnderline, c.underline) << c.bits;
        EXPECT_EQ(GetTextStyle(), c.bits);
    }
}

TEST_F(FontStateTest, FontIsCreatedOnlyWhenTheLogicalFontChanged) {
    RealizeCurrentFont();
    // The count runs on across tests, so only the difference from here has a meaning.
    int before = GetRealizedFontCount();
    RealizeCurrentFont();
    SetTextSize(0);  // same height
    SetTextStyle(0);
    SetTextFont(1);  // same number
    RealizeCurrentFont();
    EXPECT_EQ(GetRealizedFontCount(), before);
    // Bold changes the weight in the logical font, so the next realisation must create one more
    // font.
    SetTextStyle(1);
    RealizeCurrentFont();
    EXPECT_EQ(GetRealizedFontCount(), before + 1);
}

TEST_F(FontStateTest, UnknownFontNumberFallsBackToFontOne) {
    SetTextFont(9999);
    EXPECT_STREQ(GetLogicalFont().lfFaceName, "Arial");
    // Only the face falls back; the number that was asked for is kept.
    EXPECT_EQ(GetCurrentFontNumber(), 9999);
}

TEST_F(FontStateTest, MetricsComeFromTheRealisedFont) {
    FontInfo info;
    GetFontMetrics(&info);
    EXPECT_GT(info.ascent, 0);
    EXPECT_GT(info.descent, 0);
    EXPECT_EQ(info.height, info.ascent + info.descent);
    EXPECT_GT(info.widMax, 0);
}

TEST(FontTable, SystemAndApplicationFontsAreZeroAndOneAndEnumeratedFacesStartAtThree) {
    CFontTable table;
    ASSERT_EQ(table.LoadSystemFonts(), 1);
    table.Sort();
    Str255 name{};
    // The first argument picks the number to search by: 1 is the entry's own number, 2 its
    // alternative number.
    ASSERT_EQ(table.GetFontInfo(1, 0, name, nullptr, nullptr), 1);
    EXPECT_EQ(PStrToString(name), "MS Sans Serif");
    ASSERT_EQ(table.GetFontInfo(1, 1, name, nullptr, nullptr), 1);
    EXPECT_EQ(PStrToString(name), "Arial");
    // Number 2 is left unused, between the two fixed fonts and the enumerated faces from 3 up.
    EXPECT_EQ(table.IndexOf(1, 2), -1);
    int arial = 0, lowest = 1000;
    for (int i = 0; i < table.Count(); ++i) {
        const FontEntry* e = table.EntryAt(i);
        if (PStrToString(e->name) == "Arial") ++arial;
        if (e->number > 1) {
            lowest = std::min(lowest, int(e->number));
            EXPECT_EQ(e->altNumber, -1);
        }
        if (i > 0) {
            EXPECT_LE(PStrCompareNoCase(table.EntryAt(i - 1)->name, e->name), 0);
        }
    }
    EXPECT_EQ(arial, 1) << "the application font's family is not listed twice";
    EXPECT_EQ(lowest, 3);
}

TEST(FontTable, NamesAreFoundByCuttingWordsFromTheEnd) {
    CFontTable table;
    ASSERT_EQ(table.LoadSystemFonts(), 1);
    Str255 face{};
    StringToPStr("Times New Roman Italic", face);
    // The full name has no entry, so "Italic" is dropped and "Times New Roman" matches.
    int32_t number = table.GetFontNumber(1, face);
    ASSERT_GE(number, 3);
    Str255 name{};
    table.GetFontInfo(1, number, name, nullptr, nullptr);
    EXPECT_EQ(PStrToString(name), "Times New Roman");
    StringToPStr("Liberation", face);  // no entry is exactly that: entries are cut instead
    int index = table.FindFontByName(face);
    ASSERT_GE(index, 0);
    EXPECT_EQ(PStrToString(table.EntryAt(index)->name).rfind("Liberation ", 0), 0u);
    // Cutting words down to "Nothing" still finds no face, and the answer is -1.
    StringToPStr("Nothing Like It", face);
    EXPECT_EQ(table.GetFontNumber(1, face), -1);
}

TEST(FontTable, SetFontEntryChangesAPresentFaceInPlaceAndAddsANewOne) {
    CFontTable table;
    ASSERT_EQ(table.LoadSystemFonts(), 1);
    int count = table.Count();
    Str255 face{};
    // The lower-case name must find the Verdana entry that is already loaded; otherwise the count
    // would grow by one.
    StringToPStr("verdana", face);
    ASSERT_EQ(table.SetFontEntry(face, 17, 40, 0, 0x22, 5), 1);
    EXPECT_EQ(table.Count(), count);
    EXPECT_EQ(table.MapAlternativeNumber(17), 40);
    EXPECT_EQ(table.GetFontNumber(1, face), 40);
    EXPECT_EQ(table.GetFontNumber(2, face), 17);
    StringToPStr("Quillane Grotesk", face);
    ASSERT_EQ(table.SetFontEntry(face, 18, 41, 0, 0, 0), 1);
    EXPECT_EQ(table.Count(), count + 1);
    // A new entry is appended, not sorted in, so its index is the old count.
    EXPECT_EQ(table.IndexOf(2, 18), count);
    EXPECT_EQ(table.GetCharSet(1, 12345), 0);
    EXPECT_EQ(table.MapAlternativeNumber(-77), -1);
}

// The table starts with room for 75, so the 76th entry triggers the one growth step, to 100.
TEST(FontTable, AddingBeyondTheCapacityGrowsByTwentyFive) {
    CFontTable table;
    EXPECT_EQ(table.Capacity(), 75);
    Str255 face{};
    for (int i = 0; i < 80; ++i) {
        StringToPStr("Face " + std::to_string(i), face);
        ASSERT_EQ(table.AddEntry(face, 100 + i, i, 0), 1);
    }
    EXPECT_EQ(table.Count(), 80);
    EXPECT_EQ(table.Capacity(), 100);
    int seen = 0;
    table.ForEachFont([](FontEntry*, int32_t number, int32_t, uint8_t, int32_t, void* user) {
        ++*static_cast<int*>(user);
        // A non-zero answer stops the walk. Numbers start at 100, so 109 is the tenth entry and
        // the callback has run 10 times.
        return number == 109 ? 1 : 0;
    }, &seen);
    EXPECT_EQ(seen, 10);
}

TEST(FontTable, LongNamesAreCutTo63Bytes) {
    CFontTable table;
    Str255 face{};
    StringToPStr(std::string(100, 'x'), face);
    ASSERT_EQ(table.AddEntry(face, 5, 5, 0), 1);
    // The first byte of a Pascal string is its length.
    EXPECT_EQ(table.EntryAt(0)->name[0], 63);
}

}  // namespace
