// Record filters and the date and time parsers in the user's formats.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/record_filters.h"

namespace {

// Checks the record filters and the parsers that turn date and time texts into numbers. Zeroed,
// defaulted preferences hold the settings; the fixture writes filter rows into them, a build call
// turns those rows into run-time state, and the match calls read that state along with the
// preferences. The run-time state is global, so the fixture empties it before each of its tests,
// and a build call must come after the preferences it reads are written. The last tests hold the
// fast dotted-quad and colon searches against plain ones over random bytes.
Preferences Defaults() {
    Preferences p;
    // Zeroed first, so that a byte InitPreferences leaves alone has a fixed value instead of
    // whatever the stack held.
    std::memset(p.bytes, 0, sizeof p.bytes);
    InitPreferences(p, 0);
    return p;
}

// Clears the run-time filter forms that the tests build.
struct FilterFixture : ::testing::Test {
    // GoogleTest makes a new fixture object for each test, so changes to these preferences never
    // carry over; the global filter state would, which is why SetUp clears it.
    Preferences prefs = Defaults();
    InputFileRecord input{};
    void SetUp() override {
        // The column count is passed as a byte count, so this clears every flag only while a flag
        // is one byte wide.
        std::memset(FilterSettings(), 0, kFilterColumnCount);
        FilterPatternsMap().clear();
        InitInputFileRecord(input);
    }
    // Row i is spread over parallel arrays with strides of 4, 256 and 2 bytes: row 1's pattern
    // starts 256 bytes after row 0's. The count is set to i + 1, not raised by one, so rows must
    // be added in rising order from 0; adding row 0 last would leave a count of 1 and hide row 1.
    void AddFilter(int i, int criterion, const char* pattern, int mode) {
        prefs.SetInt(pref::FilterCriteria + 4 * i, criterion);
        prefs.SetText(pref::FilterPatterns + 256 * i, pattern);
        prefs.SetShort(pref::FilterModes + 2 * i, static_cast<int16_t>(mode));
        prefs.SetShort(pref::FilterCount, static_cast<int16_t>(i + 1));
    }
};

}  // namespace

TEST(DateTexts, DateFormatsAndYears) {
    Preferences p = Defaults();
    // Format 4 reads the day first, format 0 the month first and format 7 the year first.
    // Two-digit years land in either century: 04 becomes 2004 and 99 becomes 1999.
    p.SetInt(pref::DateFormat, 4);
    DateRecord* d = ParseDateTimeText("31/12/04", nullptr, p);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->year, 2004);
    EXPECT_EQ(d->month, 12);
    EXPECT_EQ(d->day, 31);
    // Days count from Sunday as 1, which makes Friday 6.
    EXPECT_EQ(d->dayOfWeek, 6);  // a Friday
    p.SetInt(pref::DateFormat, 0);
    d = ParseDateTimeText("12/31/99", nullptr, p);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->year, 1999);
    // A refused text gives a null pointer, not a partly filled record: here a year of 2051, a date
    // of two parts and a null text.
    EXPECT_EQ(ParseDateTimeText("1/1/2051", nullptr, p), nullptr);
    EXPECT_EQ(ParseDateTimeText("1/1", nullptr, p), nullptr);
    EXPECT_EQ(ParseDateTimeText(nullptr, nullptr, p), nullptr);
    p.SetInt(pref::DateFormat, 7);
    d = ParseDateTimeText("2021/01/04", nullptr, p);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->month, 1);
    EXPECT_EQ(d->day, 4);
}

TEST(DateTexts, TwelveAndTwentyFourHourTimes) {
    Preferences p = Defaults();
    // With AM or PM, hour 12 is the special case: 12:15 AM becomes hour 0, 12:15 PM stays 12, and
    // 1:05:07 PM becomes 13. The last row has no seconds, so its time falls back to 0:00:00 while
    // the date still yields a record.
    struct Case { int format; const char* text; int h, m, s; } cases[] = {
        {0, "12:15:00 AM", 0, 15, 0}, {0, "12:15:00 PM", 12, 15, 0}, {0, "1:05:07 PM", 13, 5, 7},
        {0, "9:00:00", 9, 0, 0}, {1, "13:45:10", 13, 45, 10}, {1, "12:15", 0, 0, 0},
    };
    for (const Case& c : cases) {
        p.SetInt(pref::TimeFormat, c.format);
        DateRecord* d = ParseDateTimeText("1/2/2020", c.text, p);
        ASSERT_NE(d, nullptr) << c.text;
        EXPECT_EQ(d->hour, c.h) << c.text;
        EXPECT_EQ(d->minute, c.m) << c.text;
        EXPECT_EQ(d->second, c.s) << c.text;
    }
}

TEST(DateTexts, TimeOfDayAndDigitTimes) {
    // A one-digit hour gives 0, the same number midnight has, so a caller cannot tell the two
    // apart by the result.
    EXPECT_EQ(ParseTimeOfDay("9:30", 3), 0u);
    // 9:30 PM is 21 * 3600 + 30 * 60 = 77400 seconds after midnight.
    EXPECT_EQ(ParseTimeOfDay("09:30 PM", 3), 77400u);
    EXPECT_EQ(ParseTimeOfDay("12:30 PM", 3), 12u * 3600 + 30 * 60);
    // The seconds are dropped: 59 of them leave the result at 10:45:00.
    EXPECT_EQ(ParseTimeOfDay("10:45:59", 3), 10u * 3600 + 45 * 60);
    EXPECT_EQ(ParseHhmmss("093000"), 34200u);
    // Four digits and seven digits both give 0; the accepted text above has exactly six.
    EXPECT_EQ(ParseHhmmss("9300"), 0u);
    EXPECT_EQ(ParseHhmmss("0930000"), 0u);
    DateRecord d;
    ParseYyyymmdd(&d, "20240302");
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 2);
    ParseYyyymmdd(&d, "2024");  // a short text reads no further than its end
    EXPECT_EQ(d.year, 2024);
    // d still held month 3 from the text before, so 0 shows that a missing part is overwritten and
    // not left stale.
    EXPECT_EQ(d.month, 0);
}

TEST_F(FilterFixture, PatternSetUpSetsColumnFlags) {
    AddFilter(0, 1, "Windows", 1);
    BuildFilterPatterns(prefs);
    // One pattern under criterion 1 raises two flags, its own platform's and the general one,
    // while an unrelated column stays 0.
    EXPECT_EQ(FilterSettings()[kColWindows], 1);
    EXPECT_EQ(FilterSettings()[kColOs], 1);
    EXPECT_EQ(FilterSettings()[kColUserId], 0);
    // The map is keyed by criterion, then by pattern text. A missing entry would be created as 0
    // by the lookup and fail the check.
    EXPECT_EQ(FilterPatternsMap()[1]["Windows"], 1);
}

TEST(RecordFilters, MatchModes) {
    // Mode 1 wants equal texts and mode 2 a contained one. Modes 3 and 4 are looser than a prefix
    // or suffix test: "madm" passes mode 3, where "xadm" fails, and "xyzabz" passes mode 4 by
    // ending in the pattern's last letter. Modes 0 and 5 refuse even equal texts.
    struct Case { const char* value; const char* pattern; int mode; bool match; } cases[] = {
        {"adm", "adm", 1, true},     {"sysadmin", "adm", 1, false}, {"sysadmin", "adm", 2, true},
        {"abxyz", "xyz", 4, true},   {"xyzabz", "xyz", 4, true},    {"xyzab", "xyz", 4, false},
        {"admin", "adm", 3, true},   {"madm", "adm", 3, true},      {"xadm", "adm", 3, false},
        {"adm", "adm", 5, false},    {"adm", "adm", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchFilterText(c.value, c.pattern, c.mode), c.match) << c.value << " " << c.pattern << " " << c.mode;
    }
    // The pattern starts at byte 2000 and is missed, so a contains search covers just a leading
    // part of a long value.
    const std::string far = std::string(2000, 'a') + "adm";
    EXPECT_FALSE(MatchFilterText(far, "adm", 2));
}

TEST_F(FilterFixture, ContainsPatternDropsARecordOnlyWhileFilteringIsOn) {
    // Format 7: action, user, date, time, access method, ...
    AddFilter(0, 0, "adm", 2);
    BuildFilterPatterns(prefs);
    input.Kind = kKindStatsFormat7;
    const RecordFields sysadmin = {"Login", "sysadmin", "20240302", "093000", "GUI", "Windows"};
    const RecordFields alice = {"Login", "alice", "20240302", "093000", "GUI", "Windows"};
    EXPECT_FALSE(IsRecordFilteredOut(sysadmin, input, prefs));  // filtering off
    prefs.SetInt(pref::EnableFiltering, 1);
    EXPECT_TRUE(IsRecordFilteredOut(sysadmin, input, prefs));
    EXPECT_FALSE(IsRecordFilteredOut(alice, input, prefs));
    prefs.SetInt(pref::EnableFiltering, 2);  // only exactly 1 switches it on
    EXPECT_FALSE(IsRecordFilteredOut(sysadmin, input, prefs));
}

TEST_F(FilterFixture, DateAndTimeRangesAreInclusive) {
    prefs.SetInt(pref::EnableFiltering, 1);
    prefs.SetText(pref::DateRangeTexts, "03/01/2024");        // from, in date format 3
    prefs.SetText(pref::DateRangeTexts + 256, "03/02/2024");  // to
    // A count of 1 stands for one pair of from and to texts, stored 256 bytes apart.
    prefs.SetInt(pref::DateRangeCount, 1);
    BuildDateFilterRanges(prefs);
    // No filter row is added here, so the column's flag is set by hand.
    FilterSettings()[kColDate] = 1;
    input.Kind = kKindStatsFormat8;
    input.DatesVariable = 0;
    auto record = [](const char* date) { return RecordFields{date, "120000", "x", "Login", "bob"}; };
    EXPECT_TRUE(IsRecordFilteredOut(record("20240301"), input, prefs));
    EXPECT_TRUE(IsRecordFilteredOut(record("20240302"), input, prefs));
    EXPECT_FALSE(IsRecordFilteredOut(record("20240303"), input, prefs));
    EXPECT_FALSE(IsRecordFilteredOut(record("20240229"), input, prefs));

    // The timed records below are dated 20240301, inside the date range, so with this flag still
    // up they could match by date and hide the result of the time test.
    FilterSettings()[kColDate] = 0;
    FilterSettings()[kColTime] = 1;
    prefs.SetText(pref::TimeRangeTexts, "09:00 AM");
    prefs.SetText(pref::TimeRangeTexts + 256, "10:00 AM");
    prefs.SetInt(pref::TimeRangeCount, 1);
    BuildTimeFilterRanges(prefs);
    auto timed = [](const char* time) { return RecordFields{"20240301", time, "x", "Login", "bob"}; };
    EXPECT_TRUE(IsRecordFilteredOut(timed("090000"), input, prefs));
    EXPECT_TRUE(IsRecordFilteredOut(timed("100000"), input, prefs));
    // One second past the upper end is already outside.
    EXPECT_FALSE(IsRecordFilteredOut(timed("100001"), input, prefs));
}

TEST_F(FilterFixture, PlatformAndAccessMethodCriteria) {
    prefs.SetInt(pref::EnableFiltering, 1);
    AddFilter(0, 1, "Mac", 1);
    AddFilter(1, 3, "POP", 1);
    BuildFilterPatterns(prefs);
    // Format 8: date, time, session, action, user, access method, platform or protocol.
    input.Kind = kKindStatsFormat8;
    EXPECT_TRUE(MatchesFiltersFormat8({"d", "t", "s", "Login", "u", "GUI", "Mac"}, input, prefs));
    // The same platform text counts on a Login record but not on a Logout.
    EXPECT_FALSE(MatchesFiltersFormat8({"d", "t", "s", "Logout", "u", "GUI", "Mac"}, input, prefs));
    // Neither "GUI" nor "Voice" is a filter column: only Internet records are tested, by protocol.
    EXPECT_TRUE(MatchesFiltersFormat8({"d", "t", "s", "Open", "u", "Internet", "POP"}, input, prefs));
    EXPECT_FALSE(MatchesFiltersFormat8({"d", "t", "s", "Open", "u", "POP", "x"}, input, prefs));
    // Missing fields read as empty.
    EXPECT_FALSE(MatchesFiltersFormat8({"d", "t"}, input, prefs));
}

TEST(RecordFilters, DottedQuads) {
    // Empty parts are skipped: "1..2.3.4" still has the four parts 1, 2, 3 and 4, while
    // "1.2.3.4.5" has five. A port after the address does no harm.
    struct Case { const char* text; bool quad; } cases[] = {
        {"10.1.2.3", true}, {"10.1.2.3:80", true}, {"10.1.2", false}, {"fe80::1", false},
        {"1.2.3.4.5", false}, {"1.2.x.4", false}, {"1..2.3.4", true}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDottedQuad(c.text), c.quad) << c.text;
        EXPECT_EQ(IsDottedQuadPlain(c.text), c.quad) << c.text;
    }
}

TEST(RecordFilters, DottedQuadsAgreeWithTheByteWiseTest) {
    std::mt19937 random(13);
    // '/' and ':' are the neighbours of the digits in ASCII, and 0xB5 is '5' with its top bit set;
    // a digit test that works on several bytes at once could take them for digits. The dot is
    // listed twice to make dotted texts likelier.
    const char alphabet[] = {'1', '2', '0', '9', '.', '.', ':', 'a', '\0', '/', static_cast<char>(0xB5)};
    for (int n = 0; n < 20000; ++n) {
        std::string text(random() % 40, '1');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        ASSERT_EQ(IsDottedQuad(text), IsDottedQuadPlain(text)) << text;
    }
}

// The word-at-a-time colon search finds what find(':') finds, and a port's colon is the first
// colon of a dotted quad only, over every length the words are used for and around it.
TEST(RecordFilters, PortColonsAreTheFirstColonsOfDottedQuads) {
    std::mt19937 random(29);
    // 0xBA is ':' with its top bit set, which must not be found as a colon.
    const char alphabet[] = {'1', '9', '0', '.', '.', ':', ':', 'a', static_cast<char>(0xBA), '\0'};
    for (int n = 0; n < 40000; ++n) {
        std::string text(random() % 30, '1');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        const size_t colon = text.find(':');
        ASSERT_EQ(ColonAt(text), colon) << text;
        ASSERT_EQ(PortColonAt(text), colon != std::string::npos && IsDottedQuadPlain(text) ? colon : std::string::npos)
            << text;
    }
    EXPECT_EQ(PortColonAt("198.51.100.19:49388"), 13u);
    EXPECT_EQ(PortColonAt("fe80::1"), std::string::npos);
    EXPECT_EQ(PortColonAt("192.0.2.1"), std::string::npos);
}
