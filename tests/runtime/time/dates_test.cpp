// Seconds since 1904, date records, calendar steps, digit forms and the time-of-day reader.
#include <gtest/gtest.h>

#include <string>

#include "runtime/time/dates.h"

namespace {

// Checks dates held as unsigned 32-bit seconds since the start of 1904, a range that ends on 6
// February 2040. This helper turns calendar fields into such a count, so expected values can be
// written as dates, and it fails the running test if the conversion is refused. The tests lean on
// the edges: both ends of the range, fields that overflow into the next unit, and input that must
// be rejected. The time-of-day tests also set a global 12 or 24 hour override and have to undo it.
uint32_t Sec(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    DateRecord r{int16_t(y), int16_t(mo), int16_t(d), int16_t(h), int16_t(mi), int16_t(s), 0};
    uint32_t out = 0;
    EXPECT_TRUE(DateRecordToSeconds(&r, &out)) << y << "-" << mo << "-" << d;
    return out;
}

std::string P(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Writes a length byte and the characters without a terminator. The text must be at most 255 long
// and fit the buffer.
void SetP(unsigned char* p, const std::string& s) {
    p[0] = static_cast<unsigned char>(s.size());
    s.copy(reinterpret_cast<char*>(p + 1), s.size());
}

TEST(Dates, EpochAndRecord) {
    DateRecord r;
    SecondsToDateRecord(0, &r);
    EXPECT_EQ(r.year, 1904);
    EXPECT_EQ(r.month, 1);
    EXPECT_EQ(r.day, 1);
    EXPECT_EQ(r.hour, 0);
    EXPECT_EQ(r.minute, 0);
    EXPECT_EQ(r.second, 0);
    // Weekdays count from Sunday as 1, and 1 January 1904 was a Friday.
    EXPECT_EQ(r.dayOfWeek, 6);
    SecondsToDateRecord(0xFFFFFFFFu, &r);
    EXPECT_EQ(r.year, 2040);
    EXPECT_EQ(r.month, 2);
    EXPECT_EQ(r.day, 6);
    EXPECT_EQ(r.hour, 6);
    EXPECT_EQ(r.minute, 28);
    EXPECT_EQ(r.second, 15);
}

TEST(Dates, FileTimeLimits) {
    uint64_t ft = 0;
    ASSERT_TRUE(SystemFieldsToFileTime(1903, 12, 31, 23, 59, 59, &ft));
    // Starting from 7 shows that the failing call does write the limit.
    uint32_t out = 7;
    // One second before the epoch is clamped to 0. The unchecked form gives no sign of this.
    EXPECT_EQ(FileTimeToSeconds1904(ft), 0u);
    EXPECT_FALSE(FileTimeToSeconds1904Checked(ft, &out));
    EXPECT_EQ(out, 0u);
    ASSERT_TRUE(SystemFieldsToFileTime(2040, 2, 6, 6, 28, 16, &ft));
    EXPECT_EQ(FileTimeToSeconds1904(ft), 0xFFFFFFFFu);
    EXPECT_FALSE(FileTimeToSeconds1904Checked(ft, &out));
    EXPECT_EQ(out, 0xFFFFFFFFu);
    ASSERT_TRUE(SystemFieldsToFileTime(2040, 2, 6, 6, 28, 15, &ft));
    // The highest count is a valid time as well as the clamped value, so only the return value of
    // the checked form tells the two apart.
    EXPECT_TRUE(FileTimeToSeconds1904Checked(ft, &out));
    EXPECT_EQ(out, 0xFFFFFFFFu);
    uint64_t back = 0;
    Seconds1904ToFileTime(0xFFFFFFFFu, &back);
    EXPECT_EQ(back, ft);  // computed in 64 bits: no wrap at the top of the range
}

TEST(Dates, Normalisation) {
    DateRecord r{2023, 2, 29, 10, 0, 0, 0};
    uint32_t s = 0;
    // 2023 has no 29 February, so the surplus day carries into March instead of failing.
    ASSERT_TRUE(DateRecordToSeconds(&r, &s));
    DateRecord back;
    SecondsToDateRecord(s, &back);
    EXPECT_EQ(back.year, 2023);
    EXPECT_EQ(back.month, 3);
    EXPECT_EQ(back.day, 1);
    EXPECT_EQ(back.hour, 10);
    // Second 60 carries through minute, hour, day and month into the new year.
    DateRecord r2{2023, 12, 31, 23, 59, 60, 0};
    ASSERT_TRUE(DateRecordToSeconds(&r2, &s));
    EXPECT_EQ(s, Sec(2024, 1, 1));
    DateRecord bad{2023, 0, 5, 0, 0, 0, 0};
    // Month 0 is not normalised. Failures still set the output: 0 here, and the highest value for
    // a date past the end of the range.
    EXPECT_FALSE(DateRecordToSeconds(&bad, &s));
    EXPECT_EQ(s, 0u);
    DateRecord late{2041, 1, 1, 0, 0, 0, 0};
    EXPECT_FALSE(DateRecordToSeconds(&late, &s));
    EXPECT_EQ(s, 0xFFFFFFFFu);
}

TEST(Dates, WeekOfYear) {
    EXPECT_EQ(WeekOfYear(Sec(2021, 1, 1)), 52);
    EXPECT_EQ(WeekOfYear(Sec(2021, 1, 3)), 52);
    EXPECT_EQ(WeekOfYear(Sec(2021, 1, 4)), 1);
    // This is not ISO 8601 numbering, which puts this Monday in week 1 of 2025 and 1 January 2021
    // in week 53.
    EXPECT_EQ(WeekOfYear(Sec(2024, 12, 30)), 53);
    EXPECT_EQ(WeekOfYear(Sec(2026, 1, 1)), 1);
}

TEST(Dates, CalendarSteps) {
    DateRecord r{2039, 12, 15, 0, 0, 0, 0};
    // The step out of the range is refused, but the month has already wrapped to 1 while the year
    // stayed. After a false result the record no longer holds the old date.
    EXPECT_FALSE(NextMonth(&r));
    EXPECT_EQ(r.year, 2039);
    EXPECT_EQ(r.month, 1);
    DateRecord q{1904, 1, 15, 0, 0, 0, 0};
    EXPECT_FALSE(PrevMonth(&q));
    EXPECT_EQ(q.month, 12);
    uint32_t s = Sec(2023, 1, 31);
    EXPECT_TRUE(NextMonthSeconds(&s));
    // The day number is kept and then normalised: 31 February is 3 days past the 28th, so 3 March.
    // In the leap year 2024 it is 2 days past the 29th, so 2 March.
    EXPECT_EQ(s, Sec(2023, 3, 3));
    s = Sec(2024, 1, 31);
    EXPECT_TRUE(NextMonthSeconds(&s));
    EXPECT_EQ(s, Sec(2024, 3, 2));
    EXPECT_EQ(StartOfMonth(Sec(2024, 3, 15, 13, 5)), Sec(2024, 3, 1));
    EXPECT_EQ(StartOfDay(Sec(2024, 3, 15, 13, 5)), Sec(2024, 3, 15));
    // The second argument is the first day of the week, 2 for Monday. From a Friday that is four
    // days back.
    EXPECT_EQ(StartOfWeek(Sec(2024, 3, 15, 13, 5), 2), Sec(2024, 3, 11));  // Friday -> Monday
    EXPECT_EQ(StartOfWeek(Sec(2024, 3, 11, 1), 2), Sec(2024, 3, 11));
    EXPECT_EQ(StartOfWeek(100, 1), 0u);  // never below the epoch
    EXPECT_EQ(SecondsToEndOfDay(Sec(2024, 3, 15, 23, 0)), 3600u);
    EXPECT_EQ(CompareDays(Sec(2024, 3, 15, 1), Sec(2024, 3, 15, 23)), 0);
    EXPECT_EQ(CompareDays(Sec(2024, 3, 14), Sec(2024, 3, 15)), -1);
    // In 32 bits the sum would wrap round to 84. The last argument chooses between adding and
    // subtracting, and each direction stops at its own end of the range.
    EXPECT_EQ(AddSecondsClamped(0xFFFFFFF0u, 100, true), 0xFFFFFFFFu);
    EXPECT_EQ(AddSecondsClamped(5, 100, false), 0u);
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    // Century years are leap years only when 400 divides them. An impossible month has 0 days.
    EXPECT_EQ(DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DaysInMonth(13, 2000), 0);
}

TEST(Dates, DigitForms) {
    DateRecord r{2024, 3, 5, 7, 8, 9, 0};
    unsigned char out[256];
    DateTimeSecondsToDigits(&r, out);
    EXPECT_EQ(P(out), "20240305070809");
    DateToDigits(&r, out);
    EXPECT_EQ(P(out), "20240305");
    DateRecord p{};
    EXPECT_TRUE(ParseYmdDigits("20240315", &p));
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 15);
    EXPECT_TRUE(ParseYmdDigits("2024-03-15", &p));
    // Dashes may separate the fields, but the month and day need two digits each.
    EXPECT_FALSE(ParseYmdDigits("2024/3/15", &p));
    EXPECT_FALSE(ParseYmdDigits("2024/03/5", &p));
    // An hour without minutes is refused. The flag allows the time to be absent altogether, and
    // then sets it to zero.
    EXPECT_FALSE(ParseDateTimeSecondsDigits("2024031512", &p, true));
    EXPECT_TRUE(ParseDateTimeSecondsDigits("20240315", &p, true));
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(p.minute, 0);
    EXPECT_EQ(p.second, 0);
    EXPECT_TRUE(ParseDateTimeSecondsDigits("202403151230", &p, true));
    EXPECT_EQ(p.minute, 30);
    EXPECT_FALSE(ParseDateTimeSecondsDigits("20240315", &p, false));
    unsigned char ps[64];
    SetP(ps, "2024-03-15 10:20");
    EXPECT_TRUE(ParseDateTimeDigitsP(ps, &p));
    EXPECT_EQ(p.hour, 10);
    EXPECT_FALSE(ParseYmdDigitsP(ps, nullptr));
}

TEST(Dates, TimeOfDayTwelveHour) {
    // The override is global and outlives the test, so each test that sets it ends by passing -1.
    SetTimeConventionOverride(0);
    // pmBelow decides hours given without am or pm: with 7, "3" becomes 15 while "9" stays 9.
    // Result 2 means the text was rewritten, 3 that it already had the final form, and 0 that it
    // was refused. Hour 0 is accepted only with a marker, as in "0:15 am".
    const struct { const char* in; int pmBelow; int result; const char* out; int hour; } cases[] = {
        {"1:30 pm", 7, 2, "1:30 PM", 13},
        {"0:15 am", 7, 2, "12:15 AM", 0},
        {"13:05 am", 7, 0, nullptr, -1},
        {"0:00", 7, 0, nullptr, -1},
        {"12", 7, 2, "12:00 PM", 12},
        {"3", 7, 2, "3:00 PM", 15},
        {"9", 7, 2, "9:00 AM", 9},
        {"10:45 AM", 7, 3, "10:45 AM", 10},
        {"10:45 AMX", 7, 0, nullptr, -1},
        {"", 7, 0, nullptr, -1},
    };
    for (const auto& c : cases) {
        unsigned char text[256];
        SetP(text, c.in);
        int h = -1, m = -1;
        EXPECT_EQ(ParseTimeOfDay(text, &h, &m, true, -1, c.pmBelow), c.result) << c.in;
        // Refused rows have no expected text, so only their result is checked.
        if (c.out) {
            EXPECT_EQ(P(text), c.out) << c.in;
            EXPECT_EQ(h, c.hour) << c.in;
        }
    }
    EXPECT_EQ(ParseTimeOfDay(nullptr, nullptr, nullptr, true, -1, 7), 1);
    unsigned char text[256] = {0};
    int h = 0, m = 0;
    // Empty text takes the default time in seconds, 13 * 3600 + 5 * 60, which is five past one in
    // the afternoon. The -1 in the other calls means no default, and empty text is then refused.
    EXPECT_EQ(ParseTimeOfDay(text, &h, &m, true, 13 * 3600 + 5 * 60, 7), 2);
    EXPECT_EQ(P(text), "1:05 PM");
    SetTimeConventionOverride(-1);
}

TEST(Dates, TimeOfDayTwentyFourHour) {
    SetTimeConventionOverride(1);
    unsigned char text[256];
    SetP(text, "3 pm");
    int h = -1, m = -1;
    // The pm marker is still understood under the 24-hour convention: 3 + 12 = 15. Hours end at
    // 23, so "24:00" fails.
    int r = ParseTimeOfDay(text, &h, &m, true, -1, 7);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(h, 15);
    EXPECT_EQ(m, 0);
    SetP(text, "24:00");
    EXPECT_EQ(ParseTimeOfDay(text, &h, &m, true, -1, 7), 0);
    SetTimeConventionOverride(-1);
}

TEST(Dates, ExtractTimeOfDay) {
    SetTimeConventionOverride(0);
    unsigned char text[256];
    SetP(text, "10:30 pm rest");
    int h = 0, m = 0;
    // Text after the time is allowed here, and the result points behind the part that was read.
    // The time has to come first, so "x10:30" gives null.
    const unsigned char* after = ExtractTimeOfDay(text, &h, &m, 7);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(h, 22);
    EXPECT_EQ(m, 30);
    SetP(text, "x10:30");
    EXPECT_EQ(ExtractTimeOfDay(text, &h, &m, 7), nullptr);
    SetTimeConventionOverride(-1);
}

}  // namespace
