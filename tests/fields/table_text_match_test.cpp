// Filter containment and type-ahead matching of table panes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/table_text_match.h"

namespace {
// Lengths are passed explicitly, so an empty filter arrives as length 0.
bool Contains(const std::string& cell, const std::string& filter) {
    return CellContainsFilter(cell.data(), static_cast<int32_t>(cell.size()), filter.data(),
                              static_cast<int32_t>(filter.size()));
}
// The result is graded: 0 for no match, 1 when the typed characters only begin the cell, 2 when
// they are the whole cell.
int Match(const std::string& cell, const CTypeAheadBuffer& b) {
    return TypeAheadMatch(cell.data(), static_cast<int32_t>(cell.size()), b.Units(), b.Length());
}
}  // namespace

TEST(TableTextMatch, FilterContainmentIgnoresCaseOfTheFilter) {
    struct Case {
        const char* cell;
        const char* filter;
        bool contains;
    } cases[] = {
        {"xABy", "ab", true},
        {"xaby", "AB", true},
        {"xaby", "ac", false},
        {"", "a", false},
        {"abc", "", true},
        {"caf\xc3\x89!", "\xc3\xa9", true},         // é finds É
        {"\xd0\x9f\xd1\x80\xd0\xb8", "\xd0\xbf", true},  // Cyrillic п finds П
        {"a\xff" "b", "\xff", true},                // an invalid byte stands for itself
        {"bc", "abc", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Contains(c.cell, c.filter), c.contains) << c.cell << " / " << c.filter;
    // only the first 255 bytes of a cell are searched
    EXPECT_TRUE(Contains(std::string(250, 'x') + "ab", "ab"));
    // With 254 bytes ahead, a is byte 255 and b is byte 256, so the pair is cut; with 250 ahead it
    // ends at byte 252.
    EXPECT_FALSE(Contains(std::string(254, 'x') + "ab", "ab"));
}

// The second argument of Add is a time and the third the pause limit: e comes 10 after b and joins
// it, while x comes 90 after e, over the limit of 30, and replaces both.
TEST(TableTextMatch, TypeAheadPrefixExactPauseAndLimit) {
    CTypeAheadBuffer buffer;
    buffer.Add('b', 100, 30, true);
    buffer.Add('e', 110, 30, false);
    ASSERT_EQ(buffer.Length(), 2);
    EXPECT_EQ(Match("Bell", buffer), 1);
    EXPECT_EQ(Match("be", buffer), 2);
    EXPECT_EQ(Match("b", buffer), 0);
    EXPECT_EQ(Match("abe", buffer), 0);
    // after a pause a new search starts
    buffer.Add('x', 200, 30, false);
    ASSERT_EQ(buffer.Length(), 1);
    EXPECT_EQ(buffer.Units()[0], 'x');
    // a 40th character is not added
    for (int i = 0; i < 45; ++i) buffer.Add('a', 201 + i, 30, false);
    // Each a comes one tick after the last, so no pause clears the buffer: x and 38 of them fill
    // it to 39, and the other 7 are dropped.
    EXPECT_EQ(buffer.Length(), 39);
}

// Each case goes through the byte search and the general one, and both must give the same answer.
TEST(TableTextMatch, AsciiFiltersOnBytesAnswerAsOnCodeUnits) {
    const std::string beyond = std::string(254, 'x') + "ab";  // the match starts past 255 bytes' reach
    // Here the match ends exactly at byte 255, the last one searched: 253 + 2.
    const std::string within = std::string(253, 'x') + "ab";
    struct Case {
        std::string cell, filter;
        bool contains;
    } cases[] = {
        {"xABy", "ab", true},     {"xaby", "AB", true},     {"caf\xc3\xa9 ab", "ab", true},
        {"\xff" "ab", "AB", true}, {"\xff" "AB", "ab", true}, {"", "a", false},
        {"a[b", "[", true},       {"ab", "abc", false},       {beyond, "ab", false},     {within, "ab", true},
        {"Zebra", "z", true},     {"zebra", "Z", true},     {"12-34", "2-3", true},
    };
    for (const Case& c : cases) {
        uint16_t units[kMatchUnits];
        const int n = Utf8ToUnits(c.filter.data(), static_cast<int32_t>(c.filter.size()), units);
        AsciiFilter filter;
        PrepareAsciiFilter(units, n, &filter);
        ASSERT_TRUE(filter.usable) << c.filter;
        const int32_t length = static_cast<int32_t>(c.cell.size());
        EXPECT_EQ(AsciiContains(c.cell.data(), length, filter), c.contains) << c.cell << " / " << c.filter;
        EXPECT_EQ(CellContainsFilter(c.cell.data(), length, c.filter.data(), static_cast<int32_t>(c.filter.size())),
                  c.contains)
            << c.cell << " / " << c.filter;
    }
    uint16_t units[kMatchUnits];
    // The two bytes of é form one unit beyond ASCII, so the byte search must decline this filter.
    const int n = Utf8ToUnits("\xc3\xa9", 2, units);
    AsciiFilter accented;
    PrepareAsciiFilter(units, n, &accented);
    EXPECT_FALSE(accented.usable);
}
