// Conversions between seconds since 1904, file times and DateRecord, calendar steps, digit forms and
// the time-of-day reader.
#include "runtime/time/dates.h"

#include <cstdio>
#include <cstring>

#include "runtime/services/settings.h"
#include "runtime/time/locale_dates.h"
#include "runtime/time/time_zones.h"

namespace {

// File times count 100-nanosecond ticks from 1601-01-01.
constexpr uint64_t kTicksPerSecond = 10000000ull;
constexpr uint64_t kSecondsPerDay = 86400ull;

// Days from 1601-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFrom1601(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The adjustment for negative years makes the division
    // round down instead of toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year. The month term gives the days before the month: 0 for
    // March, 31 for April, 61 for May, 306 for January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 0000-03-01 to 1970-01-01. For 1601-01-01, era is 4 and doe is
    // 306, so the sum is 584388 + 306 - 719468 = -134774, and the function returns 0.
    const int64_t daysFrom1970 = era * 146097 + static_cast<int64_t>(doe) - 719468;
    return daysFrom1970 + 134774;  // 1601-01-01 lies 134774 days before 1970-01-01
}

// The inverse of DaysFrom1601, using the same March-based years and 400-year eras.
void CivilFrom1601(int64_t days1601, int* y, int* m, int* d) {
    int64_t z = days1601 - 134774 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days gathered so far, so that dividing by 365 gives the
    // year of the era, 0 to 399, even on its last day.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned dd = doy - (153 * mp + 2) / 5 + 1;
    // Month numbers 0 to 9 are March to December, 10 and 11 are January and February; for those
    // two the year below goes up by one.
    const unsigned mm = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int>(yy + (mm <= 2));
    *m = static_cast<int>(mm);
    *d = static_cast<int>(dd);
}

uint64_t gEpoch1904 = 0;
bool gEpochReady = false;

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Accepts only fields that form a real date and time; out is left untouched on failure. The month
// is tested before DaysInMonth is asked about the day.
bool SystemFieldsToFileTime(int year, int month, int day, int hour, int minute, int second, uint64_t* out) {
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    int64_t days = DaysFrom1601(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    uint64_t secs = static_cast<uint64_t>(days) * kSecondsPerDay + uint64_t(hour) * 3600 + uint64_t(minute) * 60 +
                    uint64_t(second);
    *out = secs * kTicksPerSecond;
    return true;
}

void FileTimeToFields(uint64_t fileTime, DateRecord* r) {
    // Fractions of a second are dropped.
    uint64_t secs = fileTime / kTicksPerSecond;
    int64_t days = static_cast<int64_t>(secs / kSecondsPerDay);
    uint64_t rest = secs % kSecondsPerDay;
    int y, m, d;
    CivilFrom1601(days, &y, &m, &d);
    r->year = static_cast<int16_t>(y);
    r->month = static_cast<int16_t>(m);
    r->day = static_cast<int16_t>(d);
    r->hour = static_cast<int16_t>(rest / 3600);
    r->minute = static_cast<int16_t>((rest % 3600) / 60);
    r->second = static_cast<int16_t>(rest % 60);
    // 1601-01-01 was a Monday; the platform counts 0 = Sunday.
    r->dayOfWeek = static_cast<int16_t>((days + 1) % 7 + 1);
}

// Works out the 1904 epoch once and keeps it. Epoch1904FileTime calls this itself, so no caller
// has to initialise first.
void InitEpoch1904() {
    if (gEpochReady) return;
    uint64_t ft = 0;
    if (!SystemFieldsToFileTime(1904, 1, 1, 0, 0, 0, &ft)) ft = 0;
    gEpoch1904 = ft;
    gEpochReady = true;
}

uint64_t Epoch1904FileTime() {
    InitEpoch1904();
    return gEpoch1904;
}

// Drops the range status: times before 1904 give 0 and times past the 32-bit range give
// 0xFFFFFFFF.
uint32_t FileTimeToSeconds1904(uint64_t fileTime) {
    uint32_t out = 0;
    FileTimeToSeconds1904Checked(fileTime, &out);
    return out;
}

bool FileTimeToSeconds1904Checked(uint64_t fileTime, uint32_t* out) {
    uint64_t epoch = Epoch1904FileTime();
    if (fileTime < epoch) {
        *out = 0;
        return false;
    }
    uint64_t q = (fileTime - epoch) / kTicksPerSecond;
    // The last second that fits is 2040-02-06 06:28:15; later times are pinned to the maximum and
    // reported as false.
    if (q > 0xFFFFFFFFull) {
        *out = 0xFFFFFFFFu;
        return false;
    }
    *out = static_cast<uint32_t>(q);
    return true;
}

void Seconds1904ToFileTime(uint32_t seconds, uint64_t* out) {
    *out = Epoch1904FileTime() + uint64_t(seconds) * kTicksPerSecond;
}

void SecondsToDateRecord(uint32_t seconds, DateRecord* record) {
    uint64_t ft;
    Seconds1904ToFileTime(seconds, &ft);
    FileTimeToFields(ft, record);
}

// Accepts fields that run over their range, such as a month of 13 after a calendar step. Zero or
// negative days and months and negative times are not carried and end in false with *out set to 0.
bool DateRecordToSeconds(const DateRecord* record, uint32_t* out) {
    int y = record->year, mo = record->month, d = record->day;
    int h = record->hour, mi = record->minute, s = record->second;
    uint64_t ft = 0;
    if (!SystemFieldsToFileTime(y, mo, d, h, mi, s, &ft)) {
        // Normalise once: carry overflowing fields upward, then retry.
        if (s >= 60) { mi += s / 60; s %= 60; }
        // Seconds, minutes and hours are carried in this order because each carry can push the
        // next field over. 2023-12-31 23:59:60 becomes minute 60, hour 24, day 32, and finally
        // 2024-01-01 00:00:00.
        if (mi >= 60) { h += mi / 60; mi %= 60; }
        if (h > 23) { d += h / 24; h %= 24; }
        // The month must be in range before the day is looked at, since the month's length depends
        // on both month and year.
        if (mo > 12) { y += (mo - 1) / 12; mo = (mo - 1) % 12 + 1; }
        if (mo >= 1 && mo <= 12) {
            int dim = DaysInMonth(mo, y);
            // Only one month's worth of days is carried: 40 January becomes 9 February, while 75
            // January becomes 44 February and is refused by the retry.
            if (d > dim) {
                d -= dim;
                ++mo;
                if (mo > 12) { y += (mo - 1) / 12; mo = (mo - 1) % 12 + 1; }
            }
        }
        if (!SystemFieldsToFileTime(y, mo, d, h, mi, s, &ft)) {
            *out = 0;
            return false;
        }
    }
    // A valid date before 1904 or after the 32-bit range still fails here, with *out pinned to the
    // nearer end.
    return FileTimeToSeconds1904Checked(ft, out);
}

uint32_t ZeroSeconds() { return 0; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Returns 0 for a month outside 1 to 12; ClampDayToMonth relies on that to leave such records
// alone.
int DaysInMonth(int month, int year) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDays[month - 1];
}

// Changes month and year only. 31 January turns into 31 February, which the caller has to clamp
// with ClampDayToMonth or let DateRecordToSeconds carry.
bool NextMonth(DateRecord* r) {
    r->month = static_cast<int16_t>(r->month + 1);
    if (r->month > 12) {
        r->month = 1;
        if (r->year > 2038) return false;
        r->year = static_cast<int16_t>(r->year + 1);
    }
    return true;
}

bool PrevMonth(DateRecord* r) {
    r->month = static_cast<int16_t>(r->month - 1);
    if (r->month < 1) {
        r->month = 12;
        if (r->year <= 1904) return false;
        r->year = static_cast<int16_t>(r->year - 1);
    }
    return true;
}

bool NextYear(DateRecord* r) {
    // 2039 is the last year a step can reach. Every date in it still fits 32-bit seconds, which
    // run out in February 2040.
    if (r->year > 2038) return false;
    r->year = static_cast<int16_t>(r->year + 1);
    return true;
}

bool PrevYear(DateRecord* r) {
    if (r->year <= 1904) return false;
    r->year = static_cast<int16_t>(r->year - 1);
    return true;
}

void ClampDayToMonth(DateRecord* r) {
    int dim = DaysInMonth(r->month, r->year);
    if (dim > 0 && r->day > dim) r->day = static_cast<int16_t>(dim);
}

namespace {
// Shared body of the four seconds-based steps: unpack, step the record, pack again.
bool StepSeconds(uint32_t* seconds, bool (*step)(DateRecord*)) {
    DateRecord r;
    SecondsToDateRecord(*seconds, &r);
    bool stepped = step(&r);
    uint32_t out = 0;
    // The day is not clamped first, so an overlong day is carried: 31 January 2023 plus a month is
    // 31 February, which becomes 3 March.
    DateRecordToSeconds(&r, &out);
    *seconds = out;
    return stepped;
}
}  // namespace

bool NextMonthSeconds(uint32_t* s) { return StepSeconds(s, NextMonth); }
bool PrevMonthSeconds(uint32_t* s) { return StepSeconds(s, PrevMonth); }
bool NextYearSeconds(uint32_t* s) { return StepSeconds(s, NextYear); }
bool PrevYearSeconds(uint32_t* s) { return StepSeconds(s, PrevYear); }

// Second 0 is a midnight, so the remainder by 86400 is the time of day.
uint32_t StartOfDay(uint32_t seconds) { return seconds - seconds % 86400u; }

uint32_t StartOfMonth(uint32_t seconds) {
    DateRecord r;
    SecondsToDateRecord(seconds, &r);
    uint32_t dayStart = StartOfDay(seconds);
    // Cannot go below zero, because the count starts on the first day of a month.
    return dayStart - uint32_t(r.day - 1) * 86400u;
}

// firstDayOfWeek uses the numbering of DayOfWeek, 1 for Sunday to 7 for Saturday.
uint32_t StartOfWeek(uint32_t seconds, int firstDayOfWeek) {
    int dow = DayOfWeek(seconds);
    // Adding 7 lifts a negative remainder: on a Wednesday (4) with weeks starting on Saturday (7),
    // -3 becomes 4 days back.
    int back = ((dow - firstDayOfWeek) % 7 + 7) % 7;
    uint64_t dayStart = StartOfDay(seconds);
    uint64_t step = uint64_t(back) * 86400u;
    // The first week may begin before 1904-01-01; the answer is then 0 instead of a wrapped value.
    return step > dayStart ? 0u : static_cast<uint32_t>(dayStart - step);
}

// Ranges from 1 to 86400; exactly at midnight a whole day remains.
uint32_t SecondsToEndOfDay(uint32_t seconds) { return 86400u - seconds % 86400u; }

int CompareDays(uint32_t a, uint32_t b) {
    uint32_t da = a / 86400u, db = b / 86400u;
    return da < db ? -1 : (da > db ? 1 : 0);
}

int DayOfWeek(uint32_t seconds) {
    // 1904-01-01 was a Friday (6).
    return static_cast<int>((seconds / 86400u + 5) % 7) + 1;
}

// Weeks start on Monday, and week 1 is the one holding the year's first Thursday.
int WeekOfYear(uint32_t seconds) {
    DateRecord r;
    SecondsToDateRecord(seconds, &r);
    DateRecord jan1{r.year, 1, 1, 0, 0, 0, 0};
    uint32_t j = 0;
    DateRecordToSeconds(&jan1, &j);
    int d = DayOfWeek(j);
    int64_t n = (int64_t(seconds) - int64_t(j)) / 86400 + 1;
    // k is the offset of 1 January from the Monday of week 1: 0 for a Monday, 3 for a Thursday,
    // but -3, -2 and -1 for Friday, Saturday and Sunday, whose week still belongs to the old year.
    int k = (d == 6 || d == 7) ? d - 9 : d - 2;
    int64_t v = n + k - 1;
    // In 2021, 1 January was a Friday: day 1 gives v = -3 and the answer 52, while Monday 4
    // January gives v = 0 and week 1.
    if (v < 0) return 52;
    return static_cast<int>(v / 7 + 1);
}

// Saturates at 0 and 0xFFFFFFFF instead of wrapping.
uint32_t AddSecondsClamped(uint32_t value, uint32_t delta, bool add) {
    if (add) {
        uint64_t s = uint64_t(value) + delta;
        return s > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(s);
    }
    return delta > value ? 0u : value - delta;
}

// The sum is formed in otherZone's time and the result converted back to zone.
uint32_t AddSecondsInZone(uint32_t seconds, uint32_t delta, int32_t zone, int32_t otherZone, bool add) {
    uint32_t t = ConvertZoneTime(seconds, zone, otherZone);
    t = AddSecondsClamped(t, delta, add);
    return ConvertZoneTime(t, otherZone, zone);
}

uint32_t DiffSecondsInZone(uint32_t a, uint32_t b, int32_t zone, int32_t otherZone) {
    uint32_t ca = ConvertZoneTime(a, zone, otherZone);
    uint32_t cb = ConvertZoneTime(b, zone, otherZone);
    // The distance is unsigned, so the order of a and b does not matter.
    return ca > cb ? ca - cb : cb - ca;
}

uint32_t AddSecondsLocal(uint32_t seconds, uint32_t delta, int32_t zone, bool add) {
    return AddSecondsInZone(seconds, delta, zone, kZoneUtc, add);
}

uint32_t DiffSecondsLocal(uint32_t a, uint32_t b, int32_t zone) { return DiffSecondsInZone(a, b, zone, kZoneUtc); }

void AppendFourDigits(int value, unsigned char* p) {
    // Four more characters must keep the length byte within 255; otherwise nothing is appended.
    // The caller provides the room in the buffer.
    if (p[0] > 251) return;
    // Clamping keeps the width fixed: a negative value prints as 0000, a larger one as 9999.
    value = Clamp(value, 0, 9999);
    int len = p[0];
    p[++len] = static_cast<unsigned char>('0' + value / 1000);
    p[++len] = static_cast<unsigned char>('0' + value / 100 % 10);
    p[++len] = static_cast<unsigned char>('0' + value / 10 % 10);
    p[++len] = static_cast<unsigned char>('0' + value % 10);
    p[0] = static_cast<unsigned char>(len);
}

void AppendTwoDigits(int value, unsigned char* p) {
    if (p[0] > 253) return;
    value = Clamp(value, 0, 99);
    int len = p[0];
    p[++len] = static_cast<unsigned char>('0' + value / 10);
    p[++len] = static_cast<unsigned char>('0' + value % 10);
    p[0] = static_cast<unsigned char>(len);
}

// Starts the string afresh, and the two longer forms build on it: 8 digits here, 12 with hour and
// minute, 14 with seconds. 5 March 2024 gives 20240305.
void DateToDigits(const DateRecord* r, unsigned char* out) {
    out[0] = 0;
    AppendFourDigits(r->year, out);
    AppendTwoDigits(r->month, out);
    AppendTwoDigits(r->day, out);
}

void DateTimeToDigits(const DateRecord* r, unsigned char* out) {
    DateToDigits(r, out);
    AppendTwoDigits(r->hour, out);
    AppendTwoDigits(r->minute, out);
}

void DateTimeSecondsToDigits(const DateRecord* r, unsigned char* out) {
    DateTimeToDigits(r, out);
    AppendTwoDigits(r->second, out);
}

namespace {
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips anything before the first digit, then needs exactly count digits in a row. Both "20240305"
// and "2024-03-05" can therefore be read field by field, but "2024-3-05" fails at the month. On
// failure out holds the digits read so far.
const char* ScanDigits(const char* text, int count, int* out) {
    if (!text) return nullptr;
    while (*text && !IsDigit(*text)) ++text;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        // The terminating zero is no digit either, so a short text stops here before anything past
        // its end is read.
        if (!IsDigit(text[i])) {
            *out = v;
            return nullptr;
        }
        v = v * 10 + (text[i] - '0');
    }
    *out = v;
    return text + count;
}

bool OnlyNonDigitsLeft(const char* p) {
    while (*p && !IsDigit(*p)) ++p;
    return *p == 0;
}

// Reads the first `fields` values in the order year to second. The record is written only on
// success, and ranges are not checked: month 99 passes here and is refused later by
// DateRecordToSeconds.
bool ParseDigitsWith(const char* text, DateRecord* r, int fields, bool optionalTime) {
    if (!text || !r) return false;
    int v[6] = {0, 0, 0, 0, 0, 0};
    const char* p = ScanFourDigits(text, &v[0]);
    if (!p) return false;
    for (int i = 1; i < fields; ++i) {
        // An optional time may be missing entirely (before the hour) or lack its seconds, but an
        // hour without minutes is refused. Missing fields stay 0.
        if (optionalTime && (i == 3 || i == 5) && OnlyNonDigitsLeft(p)) break;
        p = ScanTwoDigits(p, &v[i]);
        if (!p) return false;
    }
    r->year = static_cast<int16_t>(v[0]);
    r->month = static_cast<int16_t>(v[1]);
    r->day = static_cast<int16_t>(v[2]);
    r->hour = static_cast<int16_t>(v[3]);
    r->minute = static_cast<int16_t>(v[4]);
    r->second = static_cast<int16_t>(v[5]);
    r->dayOfWeek = 0;
    return true;
}

// Cuts the text to 39 characters to fit the callers' 40-byte buffers. A null string becomes empty,
// which the scanners then refuse.
void PToC39(const unsigned char* p, char* buf) {
    int n = p ? p[0] : 0;
    if (n > 39) n = 39;
    if (n) std::memcpy(buf, p + 1, size_t(n));
    buf[n] = 0;
}
}  // namespace

const char* ScanFourDigits(const char* text, int* out) { return ScanDigits(text, 4, out); }
const char* ScanTwoDigits(const char* text, int* out) { return ScanDigits(text, 2, out); }

bool ParseYmdDigits(const char* text, DateRecord* r) { return ParseDigitsWith(text, r, 3, false); }
bool ParseDateTimeDigits(const char* text, DateRecord* r) { return ParseDigitsWith(text, r, 5, false); }
bool ParseDateTimeSecondsDigits(const char* text, DateRecord* r, bool optionalTime) {
    return ParseDigitsWith(text, r, 6, optionalTime);
}

bool ParseYmdDigitsP(const unsigned char* p, DateRecord* r) {
    if (!r) return false;
    char buf[40];
    PToC39(p, buf);
    return ParseYmdDigits(buf, r);
}
bool ParseDateTimeDigitsP(const unsigned char* p, DateRecord* r) {
    if (!r) return false;
    char buf[40];
    PToC39(p, buf);
    return ParseDateTimeDigits(buf, r);
}
bool ParseDateTimeSecondsDigitsP(const unsigned char* p, DateRecord* r, bool optionalTime) {
    if (!r) return false;
    char buf[40];
    PToC39(p, buf);
    return ParseDateTimeSecondsDigits(buf, r, optionalTime);
}

// ---- time of day ----

namespace {
// Negative means follow the locale; 0 forces the 12-hour clock and any positive value the 24-hour
// one.
int gTimeConvention = -1;

void SetPText(unsigned char* p, const char* text) {
    size_t n = std::strlen(text);
    if (n > 255) n = 255;
    std::memcpy(p + 1, text, n);
    p[0] = static_cast<unsigned char>(n);
}
}  // namespace

void SetTimeConventionOverride(int twentyFour) { gTimeConvention = twentyFour; }

bool LocaleUses24Hour() {
    if (gTimeConvention >= 0) return gTimeConvention != 0;
    // In a Windows time picture, capital H stands for 24-hour hours and small h for 12-hour ones.
    return CurrentTimePicture().find('H') != std::string::npos;
}

void FormatTimeOfDayLocale(unsigned char* out, int hour, int minute) {
    // The date is an arbitrary valid one, needed only to get a seconds value for the formatter.
    DateRecord r{2000, 1, 1, static_cast<int16_t>(Clamp(hour, 0, 23)), static_cast<int16_t>(Clamp(minute, 0, 59)), 0, 0};
    uint32_t s = 0;
    DateRecordToSeconds(&r, &s);
    TimeToPStr(s, 0, out);
}

// Returns 0 when the text is not a time, 1 when text is null, and 2 or 3 on success. On the
// 12-hour clock 2 means the text was rewritten; on the 24-hour clock it is rewritten either way
// and 2 only echoes reformat. The hour handed out is 0 to 23 when read from text.
int ParseTimeOfDay(unsigned char* text, int* hourOut, int* minuteOut, bool reformat, int32_t seconds, int pmBelow) {
    if (!text) return 1;
    int hour = 0, minute = 0;
    bool pm = false, rewrite = false;
    const bool h24 = LocaleUses24Hour();
    // Any value but -1 replaces the text as the source; text then serves only as output.
    if (seconds != -1) {
        uint32_t us = static_cast<uint32_t>(seconds);
        hour = static_cast<int>(us / 3600);
        minute = static_cast<int>((us % 3600) / 60);
        if (h24) {
            if (hourOut) *hourOut = hour;
            if (minuteOut) *minuteOut = minute;
            FormatTimeOfDayLocale(text, hour, minute);
            return reformat ? 2 : 3;
        }
        pm = hour >= 12;
        rewrite = true;
    } else {
        int len = text[0];
        if (len == 0) return 0;
        // The marker search below knows capitals only, so a small "a" or "p" after the 19th
        // character is not recognised.
        int upTo = len < 19 ? len : 19;
        for (int i = 1; i <= upTo; ++i) {
            unsigned char c = text[i];
            if (c >= 'a' && c <= 'z') {
                text[i] = static_cast<unsigned char>(c - 32);
                rewrite = true;
            }
        }
        // Accumulation stops once the hour reaches 1000, which prevents overflow; the remaining
        // digits are skipped and the range test then refuses the value.
        int i = 1;
        while (i <= len && IsDigit(static_cast<char>(text[i])) && hour < 1000) hour = hour * 10 + (text[i++] - '0');
        while (i <= len && IsDigit(static_cast<char>(text[i]))) ++i;
        if (i <= len && (text[i] == ':' || text[i] == '.')) {
            ++i;
            while (i <= len && IsDigit(static_cast<char>(text[i])) && minute < 1000)
                minute = minute * 10 + (text[i++] - '0');
        }
        // On the 12-hour clock 0:00 is refused, which also catches text without any digits;
        // midnight has to be written as 12 AM.
        if ((hour == 0 && minute == 0 && !h24) || hour > 23 || minute > 59) return 0;
        while (i <= len && text[i] != 'A' && text[i] != 'P') ++i;
        const bool marker = i <= len;
        const unsigned char letter = marker ? text[i] : 0;
        if (h24) {
            // A marker still counts on the 24-hour clock: "3 PM" is 15 and "12 AM" is 0.
            if (letter == 'P' && hour < 12) hour += 12;
            if (letter == 'A' && hour == 12) hour = 0;
            if (hourOut) *hourOut = hour;
            if (minuteOut) *minuteOut = minute;
            FormatTimeOfDayLocale(text, hour, minute);
            return reformat ? 2 : 3;
        }
        if (!marker) {
            // Without a marker, small hours are taken as afternoon: with pmBelow 8, "7:30" means
            // 19:30 and "9" means 9 AM. A pmBelow of 0 turns this off.
            pm = hour >= 12 || (hour != 0 && hour < pmBelow);
            rewrite = true;
        } else if (i == len) {
            pm = letter == 'P';
            rewrite = true;
        } else if (i + 1 == len && text[i + 1] == 'M') {
            // A full AM or PM at the very end counts as finished text, so it is not rewritten,
            // except for hour 0, where "0:30 AM" becomes "12:30 AM". Anything after the marker
            // makes the text invalid.
            pm = letter == 'P';
            if (hour == 0) rewrite = true;
        } else {
            return 0;
        }
        if (hour > 12) {
            // "15:00 PM" is accepted and stays 15, while "15:00 AM" contradicts itself.
            if (!pm) return 0;
            rewrite = true;
        } else if (hour == 12) {
            // 12 AM is hour 0; 12 PM already has the right value and needs no change.
            if (!pm) hour = 0;
        } else if (pm) {
            hour += 12;
        }
    }
    if (hourOut) *hourOut = hour;
    if (minuteOut) *minuteOut = minute;
    // The hour is in 24-hour form by now and is turned back into clock form: 0:05 gives "12:05
    // AM", 15:05 gives "3:05 PM". The text can grow, as "3p" becomes "3:00 PM", so the caller's
    // buffer needs room for it.
    if (reformat && rewrite) {
        char buf[64];
        if (!pm && hour == 0) std::snprintf(buf, sizeof buf, "12:%02d AM", minute);
        else if (!pm) std::snprintf(buf, sizeof buf, "%d:%02d AM", hour, minute);
        else if (hour == 12) std::snprintf(buf, sizeof buf, "12:%02d PM", minute);
        else std::snprintf(buf, sizeof buf, "%d:%02d PM", hour - 12, minute);
        SetPText(text, buf);
        return 2;
    }
    return 3;
}

// Takes a time off the front of a longer text and returns the address just after it, or null when
// there is none. The text must start with a digit, and hour and minute are set only on success.
const unsigned char* ExtractTimeOfDay(const unsigned char* text, int* hour, int* minute, int pmBelow) {
    if (!text || text[0] == 0 || !IsDigit(static_cast<char>(text[1]))) return nullptr;
    const int len = text[0];
    int end = len;          // characters of the time (1-based count)
    int markerAt = 0;       // position of the marker letter, 0 when none
    bool markerDone = false;
    bool dropSpace = false;
    int i = 1;
    for (; i <= len; ++i) {
        unsigned char c = text[i];
        if (markerDone) {
            if (c == ' ') { end = i; break; }       // the marker ends the time; include it, not the blank
            // The letters belong to a word, so only what precedes them is tried: "3:00 PMX" is
            // read as "3:00 ", and the returned address points at the P.
            end = markerAt - 1;                      // glued to more text: the marker is not taken
            break;
        }
        if (markerAt) {
            if (c == 'M' || c == 'm') { markerDone = true; continue; }
            if (c == ' ') { end = i; break; }
            // A word that merely starts with a or p is no marker either: "11 apples" yields 11,
            // with the rest starting at "apples".
            end = markerAt - 1;
            break;
        }
        // Blanks are let through because one may stand between the digits and the marker.
        if (IsDigit(static_cast<char>(c)) || c == ':' || c == '.' || c == ' ') continue;
        if (c == 'A' || c == 'a' || c == 'P' || c == 'p') { markerAt = i; continue; }
        end = i - 1;
        dropSpace = true;
        break;
    }
    if (i > len) { end = len; dropSpace = true; }
    if (markerDone && i > len) dropSpace = false;
    if (end > 0 && end > len) end = len;
    // A completed marker followed by a blank: the time is everything before the blank.
    if (markerDone && i <= len && text[i] == ' ') end = i - 1;
    else if (markerAt && !markerDone && i <= len && text[i] == ' ') end = i - 1;
    // Gives back one blank between the time and the following word: "10:30 lunch" stops at end 6,
    // which drops to 5, and the returned address points at the blank.
    if (dropSpace && end > 0 && text[end] == ' ') --end;
    if (end <= 0) return nullptr;
    // ParseTimeOfDay capitalises its text and may reformat it, so it works on a copy and the
    // caller's text stays unchanged. 256 bytes hold any length-prefixed string.
    unsigned char copy[256];
    copy[0] = static_cast<unsigned char>(end);
    std::memcpy(copy + 1, text + 1, size_t(end));
    int h = 0, m = 0;
    int result = ParseTimeOfDay(copy, &h, &m, false, -1, pmBelow);
    if (result != 2 && result != 3) return nullptr;
    if (hour) *hour = h;
    if (minute) *minute = m;
    return text + 1 + end;
}
