// Counts and sizes with units, integer parsing, durations, item lists and base64.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/textops/number_format.h"
#include "runtime/time/dates.h"
#include "runtime/time/time_zones.h"
#include "runtime/textops/fake_resources.h"

namespace {

// Exercises the conversions between numbers and text in both directions, together with item lists,
// base64 and a few date helpers. Many of the functions write strings whose first byte is the
// length, and this helper turns those into std::string for comparison; Count and Size wrap the two
// unit formatters the same way. The duration tests need a FakeResources object alive during the
// calls, since the unit texts come from its lists. Other results come back as a buffer and a
// length, and are compared by that length.
std::string P(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string Count(int32_t v, bool thousands) {
    unsigned char out[256];
    FormatCountWithUnit(v, thousands, out);
    return P(out);
}

std::string Size(double v, int type, int base) {
    // The zero length byte makes the result an empty string if the formatter writes nothing.
    unsigned char out[256] = {0};
    FormatSizeWithUnit(v, out, type, base);
    return P(out);
}

TEST(NumberText, CountWithUnit) {
    // Fractions are cut, not rounded: 1999999 gives 1.9M. Exactly 1000 stays in plain digits and
    // 1001 is the first value to become 1K. With k set, the value already counts thousands, so
    // 1500 means 1.5M.
    const struct { int32_t v; bool k; const char* text; } cases[] = {
        {1500, false, "1.5K"},   {999, false, "999"},  {1000, false, "1000"}, {1001, false, "1K"},
        {15000, false, "15K"},   {1999999, false, "1.9M"}, {25000000, false, "25M"},
        {2147483647, false, "2G"}, {1500000000, false, "1.5G"}, {500, true, "500K"}, {1500, true, "1.5M"}, {-5, false, "-5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Count(c.v, c.k), c.text) << c.v;
}

TEST(NumberText, SizeWithUnit) {
    // Type 3 keeps three digits in scaled values: 1536 / 1024 gives 1.50, 15360 / 1024 gives 15.0
    // and 153600 / 1024 gives 150.
    EXPECT_EQ(Size(1536, 3, 1024), "1.50K");
    EXPECT_EQ(Size(512, 3, 1024), "512");
    EXPECT_EQ(Size(15360, 3, 1024), "15.0K");
    EXPECT_EQ(Size(153600, 3, 1024), "150K");
    // Type 4 keeps four digits, so 1500 is not scaled yet; a blank stands where the unit letter
    // would be.
    EXPECT_EQ(Size(1500, 4, 1000), "1500 ");
    EXPECT_EQ(Size(15000, 4, 1000), "15.00K");
    EXPECT_EQ(Size(3.5 * 1024 * 1024, 3, 1024), "3.50M");
    // Too large: nothing written.
    unsigned char out[256] = {3, 'a', 'b', 'c'};
    // The old contents must survive, so a caller cannot tell this case from the buffer unless it
    // sets the buffer first.
    FormatSizeWithUnit(2e19, out, 3, 1024);
    EXPECT_EQ(P(out), "abc");
    // A tiny base never runs past the last letter.
    EXPECT_FALSE(Size(1e18, 3, 2).empty());
}

TEST(NumberText, ParseIntegers) {
    const char* end = nullptr;
    EXPECT_EQ(ParseInt64("-0x1F", &end, 0), -31);
    // Base 0 takes the base from the prefix: a leading zero means octal, and 7 * 64 + 5 * 8 + 5 =
    // 493.
    EXPECT_EQ(ParseInt64("0755", &end, 0), 493);
    EXPECT_EQ(ParseInt64("z", &end, 36), 35);
    // In base 64 the digits follow the base64 alphabet, whose last character, the slash, is worth
    // 63.
    EXPECT_EQ(ParseInt64("/", &end, 64), 63);
    const char* text = "12ab";
    EXPECT_EQ(ParseInt64(text, &end, 10), 12);
    // The end pointer stops at the first character that is not a digit of the base.
    EXPECT_EQ(end, text + 2);
    EXPECT_EQ(ParseInt64("0x1F", &end, 16), 31);
    EXPECT_EQ(ParseUInt64("18446744073709551615", &end, 10), 18446744073709551615ull);
    EXPECT_EQ(ParseInt64("+5", &end, 10), 0);  // "+" is not special
    EXPECT_EQ(ParseInt64("123456", &end, 10), 123456);
    EXPECT_EQ(ParseInt64N("123456", 3, &end, 10), 123);
    EXPECT_EQ(ParseInt64N("0x12", 1, &end, 0), 0);  // a limit of 1 sees no prefix: "0" in base 10
    // 64 is the largest base; a larger one gives 0, as does null text.
    EXPECT_EQ(ParseInt64("5", &end, 65), 0);
    EXPECT_EQ(ParseInt64(nullptr, &end, 10), 0);
}

TEST(NumberText, DurationsFormat) {
    qntest::FakeResources res;
    res.AddUnitTexts();
    char out[64];
    // 93784 = 86400 + 2 * 3600 + 3 * 60 + 4. The mask has one bit per unit, from weeks = 1 to
    // seconds = 16, so 31 allows all five. Weeks are left out here because their count is zero.
    int n = FormatDuration(93784, out, sizeof out, 0, 31, nullptr);
    EXPECT_EQ(std::string(out, size_t(n)), "1 day 2 hrs 3 mins 4 secs");
    n = FormatDuration(93784, out, sizeof out, 1, 6, nullptr);
    EXPECT_EQ(std::string(out, size_t(n)), "1 day 2 hours");
    // 28 is 4 + 8 + 16, hours to seconds. Without the day bit the day is folded into the hours: 24
    // + 2 = 26.
    n = FormatDuration(93784, out, sizeof out, 3, 28, nullptr);
    EXPECT_EQ(std::string(out, size_t(n)), "26:03:04");
    // Zero units are dropped before the first non-zero one but kept after it.
    n = FormatDuration(3600, out, sizeof out, 2, 31, nullptr);
    EXPECT_EQ(std::string(out, size_t(n)), "1h 0m 0s");
    EXPECT_EQ(FormatDuration(0, out, sizeof out, 0, 31, nullptr), 0);
    n = FormatDuration(93784, out, 5, 0, 31, nullptr);
    // The returned length equals the buffer size, which leaves no room for a terminator. Callers
    // must go by the length, as the comparisons above do.
    EXPECT_EQ(n, 5);
}

TEST(NumberText, DurationFormatRejectsUnsafeListText) {
    qntest::FakeResources res;
    res.AddUnitTexts();
    res.SetList(143, {" %s weeks", " %s", " %s", " %n days"});
    char out[64];
    // Three weeks is a plural count, so its text comes from the replaced list 143 and not from
    // 147.
    int n = FormatDuration(3 * 604800, out, sizeof out, 1, 31, nullptr);
    EXPECT_EQ(n, 0);  // the item is refused as a format; nothing is read from missing arguments
}

TEST(NumberText, DurationsParse) {
    qntest::FakeResources res;
    res.AddUnitTexts();
    auto parse = [](const char* t) { return ParseDuration(t, static_cast<int>(std::strlen(t))); };
    EXPECT_EQ(parse("1:30"), 5400u);
    // A clock part is hours and minutes and adds to the units before it: 172800 + 5400 = 178200.
    EXPECT_EQ(parse("2 days 1:30"), 178200u);
    // A bare number takes the next smaller unit after the last one named, here hours after days.
    // With no unit before it, as in "5", there is nothing to step down from and parsing fails.
    EXPECT_EQ(parse("2 d 3"), 2u * 86400 + 3 * 3600);
    EXPECT_EQ(parse("5"), 0xFFFFFFFFu);
    EXPECT_EQ(parse("3 x"), 0xFFFFFFFFu);
    // 7102 * 604800 is 4295289600, above the 32-bit limit of 4294967295; 7101 weeks is 4294684800
    // and fits. Failure is reported as the highest 32-bit value, while empty text is a valid 0.
    EXPECT_EQ(parse("7102 weeks"), 0xFFFFFFFFu);
    EXPECT_EQ(parse("7101 weeks"), 7101u * 604800);
    EXPECT_EQ(parse("1 w 2 d 3 h 4 m 5 s"), 604800u + 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(parse("2 hours 30"), 2u * 3600 + 30 * 60);
    EXPECT_EQ(parse("4 s 5"), 0xFFFFFFFFu);  // nothing follows seconds
    EXPECT_EQ(ParseDuration("", 0), 0u);
}

TEST(NumberText, ItemLists) {
    const char* text = "Red=2;Blue;Green=-1";
    const char* cursor = text;
    // The end is inclusive: it points at the last character, not one past it.
    const char* last = text + std::strlen(text) - 1;
    unsigned char name[256];
    int32_t number = 0;
    ASSERT_TRUE(NextListItem(&cursor, last, name, &number));
    EXPECT_EQ(P(name), "Red");
    EXPECT_EQ(number, 2);
    ASSERT_TRUE(NextListItem(&cursor, last, name, &number));
    EXPECT_EQ(P(name), "Blue");
    // Blue has no number of its own, and the variable still reads 2 after the call. A caller that
    // wants running numbers has to count for itself.
    EXPECT_EQ(number, 2);
    ASSERT_TRUE(NextListItem(&cursor, last, name, &number));
    EXPECT_EQ(P(name), "Green");
    EXPECT_EQ(number, -1);
    EXPECT_FALSE(NextListItem(&cursor, last, name, &number));

    const int len = static_cast<int>(std::strlen(text));
    unsigned char blue[] = {4, 'b', 'l', 'u', 'e'};
    EXPECT_EQ(FindListItem(text, len, blue, &number), 1);
    // Here the missing number is filled in as one more than that of the item before: Red is 2, so
    // Blue is 3. The name matches regardless of case.
    EXPECT_EQ(number, 3);
    int16_t position = -1;
    EXPECT_EQ(GetListItem(3, text, len, name, &position), 1);
    EXPECT_EQ(P(name), "Blue");
    EXPECT_EQ(position, 1);
    EXPECT_EQ(GetListItem(99, text, len, name, &position), 0);

    EXPECT_EQ(CountListItems("A;-;B", 5, nullptr), 2);
    EXPECT_EQ(FindListItemNumber(1, "A;-;B", 5, &number, nullptr), 1);
    EXPECT_EQ(number, 1);  // the separator takes no number

    // An over-long item never overruns the name.
    std::string longItem(400, 'x');
    longItem += ";Y";
    // A length-prefixed name holds at most 255 characters, so the 400 characters count as two
    // items, 255 and 145, and Y is the third.
    EXPECT_EQ(CountListItems(longItem.data(), static_cast<int>(longItem.size()), nullptr), 3);
}

TEST(NumberText, Base64) {
    char out[64];
    // The three lengths leave 0, 2 and 1 bytes in the last group, which covers no padding, one
    // sign and two.
    const struct { const char* in; const char* out; } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}};
    for (const auto& c : cases) {
        int n = Base64Encode(reinterpret_cast<const unsigned char*>(c.in), static_cast<int>(std::strlen(c.in)), out, "\r\n");
        EXPECT_EQ(std::string(out, size_t(n)), c.out);
        unsigned char back[8];
        int m = Base64Decode(c.out, static_cast<int>(std::strlen(c.out)), back);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size_t(m)), c.in);
        // A null output only measures, and must agree with the real decode.
        EXPECT_EQ(Base64Decode(c.out, static_cast<int>(std::strlen(c.out)), nullptr), m);
    }
    unsigned char back[16];
    // The 10 characters include the line break, which the decoder skips.
    int m = Base64Decode("YWJj\r\nYWI=", 10, back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size_t(m)), "abcab");
    // Every 16 groups a separator.
    std::string data(51, 'z');
    std::string enc(200, 0);
    // 51 bytes make 17 groups or 68 characters, so exactly one separator is due, after 16 * 4 = 64
    // of them.
    int n = Base64Encode(reinterpret_cast<const unsigned char*>(data.data()), 51, enc.data(), "|");
    enc.resize(size_t(n));
    EXPECT_EQ(enc.find('|'), 64u);
    // With null buffers the encoder gives a size to allocate. It may exceed the final length but
    // never fall below it.
    EXPECT_LE(n, Base64Encode(nullptr, 51, nullptr, "|"));
}

TEST(NumberText, OccurrencesAndWeekdays) {
    // Matches do not overlap: the search goes on after each hit, otherwise this would be 3.
    EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);
    EXPECT_EQ(CountOccurrences("abc", ""), 0);
    // Last Sunday of March 2024 is the 31st; second Sunday of March 2024 the 10th.
    DateRecord r;
    // The third argument picks the occurrence, with 0 for the last one, and the fourth is the
    // weekday with Sunday as 1.
    SecondsToDateRecord(NthWeekdayOfMonth(2024, 3, 0, 1, 1, 0, 0), &r);
    EXPECT_EQ(r.day, 31);
    EXPECT_EQ(r.hour, 1);
    SecondsToDateRecord(NthWeekdayOfMonth(2024, 3, 2, 1, 0, 0, 0), &r);
    EXPECT_EQ(r.day, 10);
    EXPECT_EQ(NthWeekdayOfMonth(2024, 13, 0, 1, 0, 0, 0), 0xFFFFFFFFu);
    // The seconds count ends in February 2040, so a later year has no value to return.
    EXPECT_EQ(NthWeekdayOfMonth(2041, 1, 1, 1, 0, 0, 0), 0xFFFFFFFFu);
}

TEST(NumberText, Iso8601) {
    DateRecord r{2024, 3, 15, 12, 30, 45, 0};
    uint32_t s = 0;
    ASSERT_TRUE(DateRecordToSeconds(&r, &s));
    char out[32];
    FormatIso8601Utc(s, kZoneUtc, out, sizeof out);
    EXPECT_STREQ(out, "2024-03-15T12:30:45Z");
    // One zone step is a quarter of an hour. The seconds are local time, so an eastern offset is
    // subtracted to reach UTC.
    FormatIso8601Utc(s, kZoneUtc + 4, out, sizeof out);  // one hour east of UTC
    EXPECT_STREQ(out, "2024-03-15T11:30:45Z");
}

}  // namespace
