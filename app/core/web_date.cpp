// The web log's date and time parser.
#include "core/web_date.h"

#include <cstring>

#include "core/preferences.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A scanner with the rules of the C library's formatted input: a number skips blanks before it,
// a literal must match, the first failure ends the scan. Numbers are held within a range that
// cannot overflow.
class Scan {
public:
    explicit Scan(const char* text) : p_(text) {}
    bool Literal(char c) {
        if (failed_ || *p_ != c) return fail();
        ++p_;
        return true;
    }
    bool Number(int* out) {
        if (failed_) return false;
        while (IsBlank(*p_)) ++p_;
        const char* q = p_;
        bool negative = false;
        if (*q == '-' || *q == '+') negative = *q++ == '-';
        if (*q < '0' || *q > '9') return fail();
        long value = 0;
        for (; *q >= '0' && *q <= '9'; ++q) {
            if (value < 100000000) value = value * 10 + (*q - '0');
        }
        *out = static_cast<int>(negative ? -value : value);
        p_ = q;
        return true;
    }
    bool Word(char* out, size_t size) {
        if (failed_) return false;
        while (IsBlank(*p_)) ++p_;
        if (!*p_) return fail();
        size_t n = 0;
        for (; *p_ && !IsBlank(*p_); ++p_) {
            if (n + 1 < size) out[n++] = *p_;
        }
        out[n] = '\0';
        return true;
    }

private:
    bool fail() {
        failed_ = true;
        return false;
    }
    const char* p_;
    bool failed_ = false;
};

// The stamp as the logs write it, "[nn/nn/nnnn nn:nn:nn AM]": two, two and four digits, a blank,
// the time's three pairs and a blank before the marker, read at fixed places (what the scan above
// reads from it, with "AM" or "PM" then a blank, a closing bracket or the end): most lines pay no
// scan. Any other text is left to the scan: false.
bool FixedStamp(const char* text, int n[3], int* hour, int* minute, int* second, bool* afternoon) {
    if (!text) return false;
    // The layout's bytes in order (a NUL fails the first test it meets, so nothing past the text's
    // end is read); the scan reads the same numbers, and any marker that starts with "PM" as PM.
    auto digit = [&](int i) { return static_cast<unsigned>(static_cast<uint8_t>(text[i]) - '0') <= 9; };
    auto two = [&](int i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
    if (text[0] != '[' || !digit(1) || !digit(2) || text[3] != '/' || !digit(4) || !digit(5) || text[6] != '/' ||
        !digit(7) || !digit(8) || !digit(9) || !digit(10) || text[11] != ' ' || !digit(12) || !digit(13) ||
        text[14] != ':' || !digit(15) || !digit(16) || text[17] != ':' || !digit(18) || !digit(19) ||
        text[20] != ' ' || (text[21] != 'A' && text[21] != 'P') || text[22] != 'M') {
        return false;
    }
    const char after = text[23];
    if (after != '\0' && after != ']' && !IsBlank(after)) return false;
    n[0] = two(1);
    n[1] = two(4);
    n[2] = two(7) * 100 + two(9);
    *hour = two(12);
    *minute = two(15);
    *second = two(18);
    *afternoon = text[21] == 'P';
    return true;
}

}  // namespace

DateRecord* ParseWebLogDateTime(const char* text, int dateFormat, int timeFormat) {
    static DateRecord record;
    record = DateRecord{};
    int n[3] = {0, 0, 0}, hour = 0, minute = 0, second = 0;
    char marker[8] = {};
    bool afternoon = false;
    if (!FixedStamp(text, n, &hour, &minute, &second, &afternoon)) {
        Scan s(text ? text : "");
        s.Literal('[') && s.Number(&n[0]) && s.Literal('/') && s.Number(&n[1]) && s.Literal('/') &&
            s.Number(&n[2]) && s.Number(&hour) && s.Literal(':') && s.Number(&minute) && s.Literal(':') &&
            s.Number(&second) && s.Word(marker, sizeof marker);
        marker[2] = '\0';
        afternoon = std::strcmp(marker, "PM") == 0;
    }
    int year = 0, month = 0, day = 0;
    if (dateFormat >= 0 && dateFormat <= 3) {
        month = n[0], day = n[1], year = n[2];
    } else if (dateFormat == 4 || dateFormat == 5) {
        day = n[0], month = n[1], year = n[2];
    } else if (dateFormat == 6 || dateFormat == 7) {
        year = n[0], month = n[1], day = n[2];
    }
    if (year >= 0 && year <= 80) {
        year += 2000;
    } else if (year >= 81 && year <= 99) {
        year += 1900;
    }
    // A negative year is no date either (it would not even fit the record).
    if (year > 2050 || year < 0) return nullptr;
    auto clamp16 = [](int v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    record.year = static_cast<int16_t>(year);
    record.month = clamp16(month);
    record.day = clamp16(day);
    // The date normalised through seconds (time 0), which gives its weekday: the requests of a log
    // mostly repeat the day before, whose result is kept.
    static DateRecord lastDay{}, lastNormalised{};
    static bool haveLast = false;
    if (haveLast && lastDay.year == record.year && lastDay.month == record.month && lastDay.day == record.day) {
        record = lastNormalised;
    } else {
        lastDay = record;
        uint32_t seconds = 0;
        if (DateRecordToSeconds(&record, &seconds)) SecondsToDateRecord(seconds, &record);
        lastNormalised = record;
        haveLast = true;
    }
    if (timeFormat == 0) {
        if (hour >= 0 && hour <= 12) {
            if (hour == 0 || hour == 12) {
                hour = afternoon ? 12 : 0;
            } else if (afternoon) {
                hour += 12;
            }
        }
    } else if (timeFormat != 1) {
        hour = minute = second = 0;
    }
    record.hour = clamp16(hour);
    record.minute = clamp16(minute);
    record.second = clamp16(second);
    return &record;
}

DateRecord* ParseWebLogDateTime(const char* text) {
    const Preferences& prefs = GetPreferences();
    return ParseWebLogDateTime(text, prefs.GetInt(pref::WebDateFormat), prefs.GetInt(pref::WebTimeFormat));
}
