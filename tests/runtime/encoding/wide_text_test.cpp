// Wide-text helpers: scratch buffer, case tables, searching, word-break classes, conversions.
#include "runtime/encoding/wide_text.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "encoding_test_util.h"
#include "runtime/encoding/unicode_tables.h"

namespace {

// Checks the wide-text helpers on short UTF-16 arrays: buffer reuse, one-to-one case mapping,
// searching, measuring, word-break classes and conversion to and from UTF-8. Case mapping and
// word-break classes rest on ordered tables, so their order is tested along with sample lookups.
// The scratch buffer and the locale name keep state between calls, which makes the order of calls
// in those tests matter. The conversion tests run under the EncodingTest fixture; the others need
// no set-up.
TEST(WideTextTest, ScratchBufferGrowsWithSlack) {
    CScratchBlock* b = GetWideScratchBuffer(100);
    ASSERT_NE(b, nullptr);
    // The first request yields 256 + 20 although only 100 were asked for. Later ones yield the
    // request plus 20: 300 gives 320, and after the zero request 10 gives 30.
    EXPECT_EQ(b->Capacity(), 276u);
    b = GetWideScratchBuffer(300);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Capacity(), 320u);
    EXPECT_EQ(GetWideScratchBuffer(0), nullptr);
    b = GetWideScratchBuffer(10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Capacity(), 30u);
}

TEST(WideTextTest, CaseTablesHaveTheirCounts) {
    EXPECT_EQ(kUpperCasePairCount, 604u);
    EXPECT_EQ(kLowerCasePairCount, 613u);
    EXPECT_EQ(kUpperCasePairs[0][0], 0x0101);
    EXPECT_EQ(kUpperCasePairs[kUpperCasePairCount - 1][0], 0xFF5A);
    // The key is column 0 in the upper-case table and column 1 in the lower-case table. A strict
    // rise also means that no key occurs twice.
    for (size_t i = 1; i < kUpperCasePairCount; ++i) ASSERT_LT(kUpperCasePairs[i - 1][0], kUpperCasePairs[i][0]);
    for (size_t i = 1; i < kLowerCasePairCount; ++i) ASSERT_LT(kLowerCasePairs[i - 1][1], kLowerCasePairs[i][1]);
}

TEST(WideTextTest, CaseMapping) {
    EXPECT_EQ(ToUpperWideChar(0x0101), 0x0100);
    // The capitals of U+00FF and U+00B5 lie outside Latin-1 (U+0178 and U+039C), and both
    // characters are left unchanged.
    EXPECT_EQ(ToUpperWideChar(0x00FF), 0x00FF);
    EXPECT_EQ(ToUpperWideChar(0x00B5), 0x00B5);
    EXPECT_EQ(ToUpperWideChar(0x0131), 0x0131);  // dotless i has no one-to-one pair
    EXPECT_EQ(ToLowerWideChar(0x0130), 0x0069);
    // Mapping down and up again need not return the start: the ohm sign becomes the ordinary small
    // omega.
    EXPECT_EQ(ToLowerWideChar(0x2126), 0x03C9);
    EXPECT_EQ(ToLowerWideChar(0x01C5), 0x01C6);
    EXPECT_EQ(ToUpperWideChar(0x24D0), 0x24B6);
    // Starts as true so that the false below can only come from the call.
    bool changed = true;
    ToUpperWideChar('1', &changed);
    EXPECT_FALSE(changed);
    uint16_t w[] = {'a', 0x0451, 0xFF41};
    ToUpperWide(w, 3);
    EXPECT_EQ(w[1], 0x0401);
    EXPECT_EQ(w[2], 0xFF21);
}

TEST(WideTextTest, Searching) {
    const uint16_t cafe[] = {'C', 'A', 'F', 0xC9}, cafeLower[] = {'c', 'a', 'f', 0xE9};
    const uint16_t e1[] = {0xE9}, E1[] = {0xC9}, e[] = {'e'}, E[] = {'E'}, A1[] = {0xC0}, a[] = {'a'};
    // The needle comes first, then the text, and the result is an index in units.
    EXPECT_EQ(FindWideNoCase(e1, 1, cafe, 4), 3);
    EXPECT_EQ(FindWideNoCase(E1, 1, cafeLower, 4), 3);
    EXPECT_EQ(FindWideNoCase(e, 1, E, 1), 0);
    // Folding ignores case but not accents, so À does not match a.
    EXPECT_EQ(FindWideNoCase(A1, 1, a, 1), -1);
    EXPECT_EQ(FindWide(e, 0, cafe, 4), 0);
    EXPECT_EQ(FindWide(e1, 1, cafeLower, 4), 3);
    EXPECT_EQ(FindWide(e1, 1, cafe, 0), -1);
}

TEST(WideTextTest, Measuring) {
    const uint16_t t[] = {0x61, 0xE9, 0x20AC, 0};
    // A length of -1 measures up to the terminator without counting it: 1 + 2 + 3 = 6 bytes.
    EXPECT_EQ(MeasureWideInCodePage(t, -1, 65001), 6);
    EXPECT_EQ(MeasureWideInCodePage(t, 3, 1252), 3);
    const uint16_t pair[] = {0xD83D, 0xDE00};
    // Each surrogate counts three bytes by itself, so the pair measures 6 rather than the 4 bytes
    // of the joined character.
    EXPECT_EQ(MeasureWideInCodePage(pair, 2, 65001), 6);
}

TEST(WideTextTest, WordBreakClasses) {
    struct Case {
        uint16_t unit;
        int cls;
    } cases[] = {{0x27, 4}, {0x2C, 5}, {0x2E, 5}, {0x30, 6}, {0x39, 6}, {0x3A, 4}, {0x3B, 5}, {0x41, 3},
                 {0x5A, 3}, {0x5F, 7}, {0xAD, 0}, {0xB7, 4}, {0x2019, 4}, {0xFEFF, 0}, {0x3042, 2},
                 {0x4E00, 2}, {0x30A2, 1}, {0x20, 8}, {0x21, 8}};
    for (const auto& c : cases) EXPECT_EQ(GetWordBreakClass(c.unit), c.cls) << std::hex << c.unit;
    EXPECT_TRUE(IsWordChar('a'));
    EXPECT_FALSE(IsWordChar(','));
    // A comma belongs to numbers but not to words, so the two tests must stay separate.
    EXPECT_TRUE(IsNumberPartChar(','));
    // Ranges must rise without overlapping, so a unit falls into one range at most.
    for (size_t i = 1; i < kWordBreakRangeCount; ++i) ASSERT_GT(kWordBreakRanges[i].first, kWordBreakRanges[i - 1].last);
}

TEST(WideTextTest, LocaleNameIsComputedOnce) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    char name[16];
    // Compared with the second call and not with de_DE, because an earlier call in the same
    // process may already have fixed the name.
    GetUserLocaleName(name, sizeof name);
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    char again[16];
    GetUserLocaleName(again, sizeof again);
    unsetenv("LC_ALL");
    EXPECT_STREQ(name, again);
    // Room for two characters and the terminator: a longer name is cut, not refused.
    char tiny[3];
    GetUserLocaleName(tiny, sizeof tiny);
    EXPECT_EQ(strlen(tiny), 2u);
}

using WideConversionTest = EncodingTest;

TEST_F(WideConversionTest, Utf8AndUtf16) {
    uint16_t wide[8];
    EXPECT_EQ(Utf8ToWideZ("a\xc3\xa9", wide, sizeof wide), 4);
    EXPECT_EQ(wide[0], 'a');
    EXPECT_EQ(wide[1], 0xE9);
    EXPECT_EQ(wide[2], 0);
    char narrow[8];
    WideToUtf8(wide, narrow, sizeof narrow);
    EXPECT_STREQ(narrow, "a\xc3\xa9");
    const uint16_t euro[] = {0x20AC, 0x20AC, 0};
    WideToUtf8(euro, narrow, 5);  // room for one euro sign and the terminator only
    EXPECT_STREQ(narrow, "\xe2\x82\xac");
}

TEST_F(WideConversionTest, Utf8CaseMapping) {
    char out[32];
    int64_t n = ToUpperUtf8("\xc3\xa9t\xc3\xa9\n", 6, out, sizeof out);
    // The line feed is written as CR LF, so six bytes in give seven out.
    EXPECT_EQ(std::string(out, size_t(n)), "\xc3\x89T\xc3\x89\r\n");
    n = ToLowerUtf8("\xd0\x96", 2, out, sizeof out);
    EXPECT_EQ(std::string(out, size_t(n)), "\xd0\xb6");
    int len = 0;
    EXPECT_EQ(GetWideCharAtUtf8("a\xe2\x82\xac", 1, 4, &len), 0x20AC);
    EXPECT_EQ(len, 3);
    // With a text length of 3 the euro sign is incomplete, which gives 0, as does the offset past
    // the end below.
    EXPECT_EQ(GetWideCharAtUtf8("a\xe2\x82\xac", 1, 3, &len), 0);
    EXPECT_EQ(GetWideCharAtUtf8("a", 5, 1, &len), 0);
}

}  // namespace
