// Choice list texts and the integer formats of number fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fields/choice_list.h"

namespace {

// Runs choice list texts through the parser and checks the items, the lookups between name, value
// and popup row, and the formatting of numbers. Parsed items feed the lookup functions, which
// count separators when numbering but not when counting rows. The formatting test stands apart and
// needs no list.
std::vector<ChoiceItem> Parse(const std::string& text) { return ParseChoiceList(text.data(), text.size()); }

TEST(ChoiceLists, ItemsTakeTheirNumbers) {
    struct Case {
        // An item without a number takes the previous one plus 1, starting from 0, so "a;b=5;c"
        // gives 0, 5, 6. A minus sign counts even between digits: "1-2" reads as -12 and the next
        // item gets -11. A comma ends the number without starting a new item.
        const char* text;
        std::vector<std::string> names;
        std::vector<int32_t> numbers;
    } cases[] = {
        {"Login=1;Logout= 2", {"Login", "Logout"}, {1, 2}},
        {"a;b=5;c", {"a", "b", "c"}, {0, 5, 6}},
        {"png=2,pict=3;", {"png"}, {2}},
        {"Low=25;Medium=50;High=80;Super Fine=100", {"Low", "Medium", "High", "Super Fine"}, {25, 50, 80, 100}},
        {"x=1-2;y", {"x", "y"}, {-12, -11}},
        {"a;;b", {"a", "", "b"}, {0, 1, 2}},
        {"back\\slash=3", {"back\\slash"}, {3}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<ChoiceItem> items = Parse(c.text);
        std::vector<std::string> names;
        std::vector<int32_t> numbers;
        for (const ChoiceItem& i : items) {
            names.push_back(i.name);
            numbers.push_back(i.number);
        }
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
}

TEST(ChoiceLists, OverlongNameIsEmptyAndHugeNumbersWrapWithoutFault) {
    const std::string longName(256, 'n');
    // A name of 256 bytes is dropped, but its item and number 4 stay, so the next item is 5. A
    // name of 255 bytes is still kept.
    std::vector<ChoiceItem> items = Parse(longName + "=4;ok");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].name.empty());
    EXPECT_EQ(items[1].number, 5);
    items = Parse(std::string(255, 'n'));
    EXPECT_EQ(items[0].name.size(), 255u);
    items = Parse("big=99999999999999999999;next");
    ASSERT_EQ(items.size(), 2u);
    // Added as unsigned because signed overflow is undefined. The test fixes only that the next
    // number follows by one, not what the huge number becomes.
    EXPECT_EQ(items[1].number, static_cast<int32_t>(static_cast<uint32_t>(items[0].number) + 1u));
}

TEST(ChoiceLists, SeparatorsAreNumberedButTakeNoPopupRow) {
    // The numbers are Red 0, separator 1, Blue 2 and Green 10, while the popup rows are Red 0,
    // Blue 1 and Green 2. Row 1 therefore stands for value 2, and row 3 does not exist.
    const std::vector<ChoiceItem> items = Parse("Red;-;Blue;Green=10");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[1].separator);
    EXPECT_EQ(CountChoices(items), 3);
    // value -> name and name -> value count the separator
    std::string name;
    EXPECT_TRUE(ChoiceNameForValue(items, 2, &name));
    EXPECT_EQ(name, "Blue");
    EXPECT_EQ(ChoiceValueForName(items, "BLUE", 4), 2);
    // a popup row's value is its item's number
    int32_t value = -1;
    EXPECT_TRUE(ChoiceValueForRow(items, 1, &value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(ChoiceValueForRow(items, 2, &value));
    EXPECT_EQ(value, 10);
    EXPECT_FALSE(ChoiceValueForRow(items, 3, &value));
    EXPECT_EQ(ChoiceRowForValue(items, 2), 1);
    EXPECT_EQ(ChoiceRowForValue(items, 1), -1);  // the separator
    EXPECT_EQ(ChoiceValueForName(items, "Purple", 6), kNoChoice);
}

TEST(ChoiceLists, OnlyOneIntegerConversionIsUsedAsAFormat) {
    struct Case {
        // Just one integer is passed, so "%s" would take it for a pointer, "%n" would write
        // through it, and "%*d" would need a second argument. Such formats give the plain number,
        // while "%%" does not count as a conversion.
        const char* format;
        // Length modifiers still apply to the 32-bit number: "%hd" keeps the low 16 bits, so 70000
        // - 65536 = 4464.
        int32_t number;
        const char* shown;
    } cases[] = {
        {"%d items", 7, "7 items"},
        {"%s", 7, "7"},
        {"%d %d", 7, "7"},
        {"%n", 7, "7"},
        {"%*d", 7, "7"},
        {"", 7, "7"},
        {"100%% of %u", 3, "100% of 3"},
        {"%04X", 255, "00FF"},
        {"%-5i|", 42, "42   |"},
        {"%.3o", 8, "010"},
        {"%lld calls", -5, "-5 calls"},
        {"%hd", 70000, "4464"},
        {"%ld", -1, "-1"},
        {"%d%%", 50, "50%"},
        {"%", 7, "7"},
        {"%q", 7, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatChoiceNumber(c.format, std::strlen(c.format), c.number), c.shown) << c.format;
    // The format is 402 bytes long. The first 255 hold "%d" and 253 x's, which is why 253 follow
    // the 1.
    const std::string longFormat = "%d" + std::string(400, 'x');
    // at most 255 bytes of the format are used
    EXPECT_EQ(FormatChoiceNumber(longFormat.data(), longFormat.size(), 1), "1" + std::string(253, 'x'));
}

}  // namespace
