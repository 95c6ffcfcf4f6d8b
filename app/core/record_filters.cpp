// Record filters and the date and time parsers they and the readers use.
#include "core/record_filters.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Decides record by record whether a record is dropped, and turns date and time texts into date
// records or seconds. BuildFilterPatterns and the two range builders come first: they fill the
// flag bytes and pattern map here and the ranges inside the preferences. IsRecordFilteredOut then
// tests date ranges, time ranges and text patterns in that order, and the first hit drops the
// record. The flags, the map and the shared date record are plain global state without a lock.
uint8_t gFilterSettings[kFilterColumnCount];
// Written only when a date-time parse succeeds, so a failed parse leaves the previous result in
// place.
DateRecord gSharedDate;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits at any of the delimiters; runs of delimiters count as one and empty pieces are dropped,
// as the standard tokenizer does.
std::vector<std::string_view> SplitRuns(std::string_view text, std::string_view delimiters) {
    // The pieces are views into the text and must not outlive it. With no delimiters at all the
    // whole text is one piece.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && delimiters.find(text[i]) != std::string_view::npos) ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && delimiters.find(text[j]) == std::string_view::npos) ++j;
        out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// The leading decimal number of a piece (as "%d" reads it), saturated to keep it in range.
int LeadingNumber(std::string_view piece) {
    long value = 0;
    size_t i = 0;
    while (i < piece.size() && IsDigit(piece[i])) {
        value = value * 10 + (piece[i] - '0');
        // The cap keeps the next step at 10000009 at most, far from overflow however many digits
        // follow. A piece without a leading digit gives 0.
        if (value > 1000000) value = 1000000;
        ++i;
    }
    return static_cast<int>(value);
}

// Reads `count` characters at `offset` as a decimal number; characters past the end of the text
// count as absent, so a short text never reads beyond its terminator.
int FixedDigits(const char* text, size_t offset, size_t count) {
    // The bounded length stops at offset + count, so a long text is not scanned to its end.
    const size_t length = strnlen(text, offset + count);
    if (length <= offset) return 0;
    // The zero fill supplies the terminator atoi needs, so count must stay at 7 or less. For
    // "2024031" at offset 6 with count 2, only the one character left is copied and the result is
    // 1.
    char buf[8] = {};
    std::memcpy(buf, text + offset, std::min(count, length - offset));
    return std::atoi(buf);
}

// The view is one character inside the preferences, or empty when that byte is zero. An empty
// separator leaves a date text unsplit, so DateNumbers finds one number at most.
std::string_view SeparatorOf(const Preferences& prefs, size_t offset) {
    const char* s = reinterpret_cast<const char*>(prefs.bytes + offset);
    return std::string_view(s, s[0] ? 1 : 0);
}

// Assigns three numbers as month/day/year, day/month/year or year/month/day by the date format.
void AssignByDateFormat(int format, const int n[3], DateRecord* d) {
    // A format outside 0 to 7 leaves all three at zero. The numbers 5, 4, 24 become month 5, day 4
    // under format 0, but day 5, month 4 under format 4; the year is still the raw 24 here.
    d->year = d->month = d->day = 0;
    if (format >= 0 && format <= 3) {
        d->month = static_cast<int16_t>(n[0]);
        d->day = static_cast<int16_t>(n[1]);
        d->year = static_cast<int16_t>(n[2]);
    } else if (format == 4 || format == 5) {
        d->day = static_cast<int16_t>(n[0]);
        d->month = static_cast<int16_t>(n[1]);
        d->year = static_cast<int16_t>(n[2]);
    } else if (format == 6 || format == 7) {
        d->year = static_cast<int16_t>(n[0]);
        d->month = static_cast<int16_t>(n[1]);
        d->day = static_cast<int16_t>(n[2]);
    }
}

// Up to three leading numbers of a date text split at the date separator.
int DateNumbers(const char* text, const Preferences& prefs, int n[3]) {
    int count = 0;
    if (!text) return 0;
    for (std::string_view piece : SplitRuns(text, SeparatorOf(prefs, pref::DateSeparator))) {
        // Reading piece[0] relies on SplitRuns dropping empty pieces. With '/' as separator
        // "3/15/24 10:00" gives 3, 15 and 24, as the last piece is read only up to its first
        // non-digit.
        if (count == 3 || !IsDigit(piece[0])) break;
        n[count++] = LeadingNumber(piece);
    }
    return count;
}

// Turns a 12-hour clock hour into a 24-hour one. Twelve is the special case: 12 PM stays 12 and 12
// AM becomes 0, while 1 PM becomes 13.
int Afternoon(int hour, bool pm) {
    if (pm) return hour % 12 == 0 ? 12 : hour + 12;
    return hour % 12 == 0 ? 0 : hour;
}

// The time of a date-time text in the user's time format.
void ParseTimePart(const char* timeText, const Preferences& prefs, DateRecord* d) {
    // Zeroed first, so each early return below leaves midnight.
    d->hour = d->minute = d->second = 0;
    if (!timeText) return;
    const int format = prefs.GetInt(pref::TimeFormat);
    std::string delimiters(SeparatorOf(prefs, pref::TimeSeparator));
    // In the 12-hour format the marker follows a space, so the space must split too or "PM" would
    // stay attached to the seconds.
    if (format == 0) delimiters += ' ';
    const auto tokens = SplitRuns(timeText, delimiters);
    int numbers[3] = {0, 0, 0};
    size_t taken = 0;
    while (taken < tokens.size() && taken < 3 && IsDigit(tokens[taken][0])) {
        numbers[taken] = LeadingNumber(tokens[taken]);
        ++taken;
    }
    // All three numbers are required; a text with hour and minute alone leaves the time at
    // midnight.
    if (taken < 3) return;
    int hour = numbers[0];
    // An hour of 13 or more is already in 24-hour form and is left alone. "1:05:09 PM" splits into
    // four tokens, the fourth being the marker, and gives hour 13.
    if (format == 0 && hour < 13) {
        const bool pm = tokens.size() > 3 && tokens[3] == "PM";
        hour = Afternoon(hour, pm);
    }
    d->hour = static_cast<int16_t>(hour);
    d->minute = static_cast<int16_t>(numbers[1]);
    d->second = static_cast<int16_t>(numbers[2]);
}

// The common end of both date-time parsers. It works on a local record and copies to the shared
// one only at the end; a null time text means midnight.
DateRecord* FinishDateTime(const int n[3], const char* timeText, const Preferences& prefs, bool* impossibleTime) {
    DateRecord d{};
    AssignByDateFormat(prefs.GetInt(pref::DateFormat), n, &d);
    d.year = static_cast<int16_t>(FixTwoDigitYear(d.year));
    // This refusal comes before the time is read, so it does not set impossibleTime; that flag
    // stands for a bad time alone.
    if (d.year > 2050) return nullptr;
    ParseTimePart(timeText, prefs, &d);
    // The conversion below would roll "25:00:00" into the next day: a time no clock shows is no
    // time at all.
    if (d.hour > 23 || d.minute > 59 || d.second > 59) {
        if (impossibleTime) *impossibleTime = true;
        return nullptr;
    }
    // Through seconds and back, so that the day of week is filled and overflowing days roll over.
    uint32_t seconds = 0;
    if (!DateRecordToSeconds(&d, &seconds)) return nullptr;
    SecondsToDateRecord(seconds, &gSharedDate);
    return &gSharedDate;
}

// The range check comes first, so a column number outside the table reads as off.
bool ColumnOn(int column) { return column >= 0 && column < kFilterColumnCount && gFilterSettings[column] != 0; }

std::string_view FieldAt(const RecordFields& fields, int index) {
    return index >= 0 && static_cast<size_t>(index) < fields.size() ? fields[static_cast<size_t>(index)]
                                                                     : std::string_view();
}

// Field positions for a record without the optional IP and OU columns. MatchesFilters adds one for
// each optional column that sits before the field. Platform and protocol share a position, as what
// that field holds depends on the kind of record.
struct FieldLayout {
    int user, action, platform, ip, access, protocol, ou;
};

bool MatchesFilters(const RecordFields& fields, const InputFileRecord& input, const Preferences& prefs,
                    const FieldLayout& base) {
    if (!prefs.IsOn(pref::EnableFiltering)) return false;
    const int ip = input.HasIpColumn ? 1 : 0, ou = input.HasOuColumn ? 1 : 0;
    const std::string_view action = FieldAt(fields, base.action);
    // The criteria are joined by "or": one match drops the record. Their numbers are the codes in
    // FilterCriterionNames; codes 6 and 7, time and date, are tested as ranges instead.
    for (int criterion = 0; criterion <= 5; ++criterion) {
        std::string_view value;
        switch (criterion) {
            case 0:
                if (ColumnOn(kColUserId)) value = FieldAt(fields, base.user);
                break;
            case 1:
                if (ColumnOn(kColOs) && action == "Login") value = FieldAt(fields, base.platform + ip + ou);
                break;
            case 2:
                if (ColumnOn(kColIp) && input.HasIpColumn) value = FieldAt(fields, base.ip);
                break;
            case 3:
                if (ColumnOn(kColAccessMethod)) {
                    const std::string_view access = FieldAt(fields, base.access + ip + ou);
                    if (ColumnOn(kColGui) || ColumnOn(kColVoice)) value = access;
                    // This comes second on purpose: for "Internet" the protocol replaces the
                    // access method as the tested text, whether or not GUI or Voice is on.
                    if (access == "Internet") value = FieldAt(fields, base.protocol + ip + ou);
                }
                break;
            case 4:
                if (ColumnOn(kColStatisticsControl)) value = action;
                break;
            case 5:
                if (ColumnOn(kColOrganizationalUnit)) value = FieldAt(fields, base.ou + ip);
                break;
        }
        // An empty value means the column is off, does not apply or is missing. It has to be
        // skipped, because an empty pattern in mode 1 or 2 would match it.
        if (value.empty()) continue;
        // Looked up with find, since the index operator would add an empty entry for each
        // criterion without patterns.
        auto found = FilterPatternsMap().find(criterion);
        if (found == FilterPatternsMap().end()) continue;
        for (const auto& [pattern, mode] : found->second) {
            if (MatchFilterText(value, pattern, mode)) return true;
        }
    }
    return false;
}

bool InRanges(uint32_t value, const Preferences& prefs, size_t rangesOffset, size_t countOffset) {
    int count = prefs.GetInt(countOffset);
    // The record holds eight ranges, so a larger stored count would read past them; zero or a
    // negative count matches nothing.
    if (count > 8) count = 8;
    for (int i = 0; i < count; ++i) {
        // Each range is two 4-byte numbers, from and to, in an 8-byte step. Both ends belong to
        // the range.
        const uint32_t from = prefs.GetUInt(rangesOffset + 8 * static_cast<size_t>(i));
        const uint32_t to = prefs.GetUInt(rangesOffset + 8 * static_cast<size_t>(i) + 4);
        if (from <= value && value <= to) return true;
    }
    return false;
}

}  // namespace

uint8_t* FilterSettings() { return gFilterSettings; }

const FlagRow* FilterFlagTable() {
    // The rows point straight at the flag bytes, so setting a flag by name changes what ColumnOn
    // sees. Slots 9 to 13 and 26 have no name here; the null row closes the table.
    static const FlagRow rows[28] = {
        {"UserID", &gFilterSettings[kColUserId]},
        {"OS", &gFilterSettings[kColOs]},
        {"Windows", &gFilterSettings[kColWindows]},
        {"Mac", &gFilterSettings[kColMac]},
        {"UNIX", &gFilterSettings[kColUnix]},
        {"DOS", &gFilterSettings[kColDos]},
        {"CLUI", &gFilterSettings[kColClui]},
        {"PDA", &gFilterSettings[kColPda]},
        {"Others", &gFilterSettings[kColOthers]},
        {"IP", &gFilterSettings[kColIp]},
        {"Access Method", &gFilterSettings[kColAccessMethod]},
        {"GUI", &gFilterSettings[kColGui]},
        {"Voice", &gFilterSettings[kColVoice]},
        {"Gateway", &gFilterSettings[kColGateway]},
        {"Internet", &gFilterSettings[kColInternet]},
        {"HTTP", &gFilterSettings[kColHttp]},
        {"POP", &gFilterSettings[kColPop]},
        {"IMAP", &gFilterSettings[kColImap]},
        {"SMTP", &gFilterSettings[kColSmtp]},
        {"NNTP", &gFilterSettings[kColNntp]},
        {"FTP", &gFilterSettings[kColFtp]},
        {"LDAP", &gFilterSettings[kColLdap]},
        {"Finger", &gFilterSettings[kColFinger]},
        {"Statistics Control", &gFilterSettings[kColStatisticsControl]},
        {"Organizational Unit", &gFilterSettings[kColOrganizationalUnit]},
        {"Time", &gFilterSettings[kColTime]},
        {"Date", &gFilterSettings[kColDate]},
        {nullptr, nullptr},
    };
    return rows;
}

// These names must be spelled as in FilterFlagTable, because BuildFilterPatterns uses them to find
// the flag. The closing row repeats code 0, so only its null name marks the end.
const CodeTextRow FilterCriterionNames[9] = {
    {0, "UserID"}, {1, "OS"}, {2, "IP"}, {3, "Access Method"}, {4, "Statistics Control"},
    {5, "Organizational Unit"}, {6, "Time"}, {7, "Date"}, {0, nullptr},
};

FilterPatternMap& FilterPatternsMap() {
    // Created at the first call and shared by builder and tests from then on.
    static FilterPatternMap patterns;
    return patterns;
}

void BuildFilterPatterns(const Preferences& prefs) {
    int count = prefs.GetShort(pref::FilterCount);
    // Returns before the flags are cleared, so without filters they stay as they were.
    if (count < 1) return;
    if (count > 8) count = 8;  // the record holds eight filters
    std::memset(gFilterSettings, 0, sizeof gFilterSettings);
    for (int i = 0; i < count; ++i) {
        const std::string text = prefs.GetText(pref::FilterPatterns + 256 * static_cast<size_t>(i));
        // The pattern text is tried as a column name as well. This is how a pattern "GUI" or
        // "Voice" sets the flag that MatchesFilters asks for under criterion 3.
        SetFlagByName(text.c_str(), 1, FilterFlagTable());
        const int32_t criterion = prefs.GetInt(pref::FilterCriteria + 4 * static_cast<size_t>(i));
        // Patterns are keyed by text, so the same text given twice for one criterion keeps the
        // later mode.
        FilterPatternsMap()[criterion][text] = prefs.GetShort(pref::FilterModes + 2 * static_cast<size_t>(i));
        // The criterion's own column goes on too: 3 gives "Access Method", and 6 and 7 give the
        // Time and Date flags that IsRecordFilteredOut checks.
        if (const char* column = FindTextByCode(criterion, FilterCriterionNames)) {
            SetFlagByName(column, 1, FilterFlagTable());
        }
    }
}

int FixTwoDigitYear(int year) {
    // Years from 100 up pass unchanged, so a second call does no harm: 24 becomes 2024 and stays
    // 2024.
    if (year <= 80) return year + 2000;
    if (year < 100) return year + 1900;
    return year;
}

DateRecord* ParseDateTimeText(const char* dateText, const char* timeText, const Preferences& prefs,
                              bool* impossibleTime) {
    // Cleared before the first return, so the caller never reads a leftover value.
    if (impossibleTime) *impossibleTime = false;
    if (!dateText && !timeText) return nullptr;
    int n[3] = {0, 0, 0};
    // A null date text yields no numbers and ends here, even when a time is given.
    if (DateNumbers(dateText, prefs, n) < 3) return nullptr;
    return FinishDateTime(n, timeText, prefs, impossibleTime);
}

DateRecord* ParseSplitDateTime(const char* first, const char* second, const char* third, const char* timeText,
                               const Preferences& prefs) {
    if (!first || !second || !third) return nullptr;
    // The three texts are taken in the order of the user's date format, not as fixed month, day
    // and year. Unlike LeadingNumber, atoi also accepts leading spaces and a sign.
    const int n[3] = {std::atoi(first), std::atoi(second), std::atoi(third)};
    return FinishDateTime(n, timeText, prefs, nullptr);
}

DateRecord* ParseDateText(DateRecord* out, const char* text, const Preferences& prefs) {
    *out = DateRecord{};
    int n[3] = {0, 0, 0};
    // A text without three numbers gives an all-zero record, not null. Unlike the date-time
    // parsers this one fills the caller's record, checks no year limit and does not work out the
    // day of week.
    if (DateNumbers(text, prefs, n) < 3) return out;
    AssignByDateFormat(prefs.GetInt(pref::DateFormat), n, out);
    out->year = static_cast<int16_t>(FixTwoDigitYear(out->year));
    return out;
}

DateRecord* ParseYyyymmdd(DateRecord* out, const char* text) {
    *out = DateRecord{};
    if (!text) return out;
    // Fixed positions, no separator: "20240315" gives 2024, 3 and 15. A part past the end of a
    // short text reads as 0.
    out->year = static_cast<int16_t>(FixedDigits(text, 0, 4));
    out->month = static_cast<int16_t>(FixedDigits(text, 4, 2));
    out->day = static_cast<int16_t>(FixedDigits(text, 6, 2));
    return out;
}

int ParseYmdDigits(DateRecord* out, const char* text) {
    // The result is 1 whatever the text holds, so it tells nothing about success.
    ParseYyyymmdd(out, text);
    return 1;
}

uint32_t ParseTimeOfDay(const char* text, int parts) {
    // Shorter texts than "HH:MM" count as midnight: "9:30" has four characters and gives 0.
    if (!text || std::strlen(text) < 5) return 0;
    const auto tokens = SplitRuns(text, ": ");
    int hour = tokens.size() > 0 ? LeadingNumber(tokens[0]) : 0;
    const int minute = tokens.size() > 1 ? LeadingNumber(tokens[1]) : 0;
    // The tokens are counted from 1: with three parts the third token may be the PM marker.
    if (parts >= 1 && tokens.size() >= static_cast<size_t>(parts) && tokens[static_cast<size_t>(parts) - 1] == "PM") {
        hour = Afternoon(hour, true);
    }
    // Seconds in the text are ignored. "01:30 PM" with three parts gives 13 * 3600 + 30 * 60 =
    // 48600.
    return static_cast<uint32_t>(hour) * 3600u + static_cast<uint32_t>(minute) * 60u;
}

uint32_t ParseHhmmss(const char* text) {
    // Exactly six digits are required, and anything else gives 0, the same as midnight. "093015"
    // gives 32400 + 1800 + 15 = 34215.
    if (!text || std::strlen(text) != 6) return 0;
    for (int i = 0; i < 6; ++i) {
        if (!IsDigit(text[i])) return 0;
    }
    return static_cast<uint32_t>(FixedDigits(text, 0, 2) * 3600 + FixedDigits(text, 2, 2) * 60 + FixedDigits(text, 4, 2));
}

DateRecord* ParseTimeText(DateRecord* out, const char* text, const Preferences& prefs) {
    *out = DateRecord{};
    if (!text) return out;
    // Splits at colons and spaces whatever separator the user has set. Unlike ParseTimePart,
    // missing parts count as zero, so "9:30" is half past nine.
    const auto tokens = SplitRuns(text, ": ");
    int hour = tokens.size() > 0 ? LeadingNumber(tokens[0]) : 0;
    out->minute = static_cast<int16_t>(tokens.size() > 1 ? LeadingNumber(tokens[1]) : 0);
    out->second = static_cast<int16_t>(tokens.size() > 2 ? LeadingNumber(tokens[2]) : 0);
    if (prefs.GetInt(pref::TimeFormat) == 0) hour = Afternoon(hour, tokens.size() > 3 && tokens[3] == "PM");
    out->hour = static_cast<int16_t>(hour);
    return out;
}

void BuildDateFilterRanges(Preferences& prefs) {
    for (size_t i = 0; i < 8; ++i) {
        // Each text range takes 512 bytes, 256 for each end; the numbers made from it go to the
        // 8-byte slot of the same index.
        const std::string from = prefs.GetText(pref::DateRangeTexts + 512 * i);
        const std::string to = prefs.GetText(pref::DateRangeTexts + 256 + 512 * i);
        // A range with an end missing is skipped, and its number slot keeps what it held.
        if (from.empty() || to.empty()) continue;
        DateRecord d{};
        uint32_t secondsFrom = 0, secondsTo = 0;
        ParseDateText(&d, from.c_str(), prefs);
        // No time is set, so each end is the midnight that starts its day. Record dates are
        // converted the same way, which makes the last day part of the range.
        if (!DateRecordToSeconds(&d, &secondsFrom)) secondsFrom = 0;
        ParseDateText(&d, to.c_str(), prefs);
        if (!DateRecordToSeconds(&d, &secondsTo)) secondsTo = 0;
        prefs.SetUInt(pref::DateRanges + 8 * i, secondsFrom);
        prefs.SetUInt(pref::DateRanges + 8 * i + 4, secondsTo);
    }
}

void BuildTimeFilterRanges(Preferences& prefs) {
    for (size_t i = 0; i < 8; ++i) {
        const std::string from = prefs.GetText(pref::TimeRangeTexts + 512 * i);
        const std::string to = prefs.GetText(pref::TimeRangeTexts + 256 + 512 * i);
        if (from.empty() || to.empty()) continue;
        // Three parts, so that the token after hour and minute can be the PM marker. Ends fall on
        // whole minutes: "17:30" gives 63000, and a record one second later is outside.
        prefs.SetUInt(pref::TimeRanges + 8 * i, ParseTimeOfDay(from.c_str(), 3));
        prefs.SetUInt(pref::TimeRanges + 8 * i + 4, ParseTimeOfDay(to.c_str(), 3));
    }
}

// Mode 1 wants equality and mode 2 the pattern anywhere in the value. Modes 3 and 4 also want the
// value's first or last character to occur somewhere in the pattern: in mode 3 "Mac" matches "Mac
// OS" but not "iMac", as 'i' is not in it.
bool MatchFilterText(std::string_view value, std::string_view pattern, int mode) {
    if (mode < 1 || mode > 4) return false;
    if (mode == 1) return value == pattern;
    const size_t at = value.find(pattern);
    if (at == std::string_view::npos || at >= 2000) return false;
    if (mode == 2) return true;
    // An empty pattern is found even in an empty value, which has no first or last character to
    // read.
    if (value.empty()) return false;
    const char probe = mode == 3 ? value.front() : value.back();
    return pattern.find(probe) != std::string_view::npos;
}

bool MatchesFiltersFormat7(const RecordFields& fields, const InputFileRecord& input, const Preferences& prefs) {
    // With both optional columns present, IP is field 4, OU 5, access method 6, and platform or
    // protocol 7.
    return MatchesFilters(fields, input, prefs, FieldLayout{1, 0, 5, 4, 4, 5, 4});
}

bool MatchesFiltersFormat8(const RecordFields& fields, const InputFileRecord& input, const Preferences& prefs) {
    // With both optional columns present, IP is field 5, OU 6, access method 7, and platform or
    // protocol 8.
    return MatchesFilters(fields, input, prefs, FieldLayout{4, 3, 6, 5, 5, 6, 5});
}

bool IsDateInFilterRanges(const char* dateText, const InputFileRecord& input, const Preferences& prefs) {
    DateRecord d{};
    // The input file says which form its dates have: the user's format, or eight plain digits.
    if (input.DatesVariable == 1) ParseDateText(&d, dateText, prefs);
    else ParseYyyymmdd(&d, dateText);
    uint32_t seconds = 0;
    // A failed conversion is tested as second 0.
    if (!DateRecordToSeconds(&d, &seconds)) seconds = 0;
    return InRanges(seconds, prefs, pref::DateRanges, pref::DateRangeCount);
}

bool IsTimeInFilterRanges(const char* timeText, const InputFileRecord& input, const Preferences& prefs) {
    uint32_t seconds = 0;
    if (input.DatesVariable == 1) {
        DateRecord d{};
        ParseTimePart(timeText, prefs, &d);
        // Seconds since midnight, the unit in which BuildTimeFilterRanges stores its ends.
        seconds = static_cast<uint32_t>(d.hour * 3600 + d.minute * 60 + d.second);
    } else {
        seconds = ParseHhmmss(timeText);
    }
    return InRanges(seconds, prefs, pref::TimeRanges, pref::TimeRangeCount);
}

bool IsDottedQuadPlain(std::string_view text) {
    // The pieces between runs of points, counted from the start while each begins with a digit.
    int count = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == '.') ++i;
        if (i >= text.size()) break;
        if (!IsDigit(text[i])) break;
        // A fifth piece that starts with a digit settles the answer, while one that does not
        // merely ends the count: "1.2.3.4.x" still has four.
        if (++count > 4) return false;
        while (i < text.size() && text[i] != '.') ++i;
    }
    return count == 4;
}

bool IsDottedQuad(std::string_view text) {
#ifdef __SSE2__
    // Every record with an address and a colon asks, so an address of up to 32 bytes is looked at
    // whole: a piece starts at a byte that is no point after a point (or at the start); the
    // pieces that count are those before the first piece that does not start with a digit.
    const size_t n = text.size();
    // The masks below hold one bit per byte in 32 bits, so longer texts take the byte loop.
    if (n > 32) return IsDottedQuadPlain(text);
    // Four pieces and the three points between them take seven bytes at least.
    if (n < 7) return false;
    // The text is read as two pieces of 16, 8 or 4 bytes from its start and its end, overlapping
    // where they must, each compared in a register of its own; the masks are joined by a shift.
    // (Copying the pieces out to one block and reading that back made each call wait for the
    // copies to land in memory.)
    const char* p = text.data();
    const size_t width = n >= 16 ? 16 : n >= 8 ? 8 : 4;
    auto load = [width](const char* at) {
        if (width == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (width == 8) {
            uint64_t v;
            std::memcpy(&v, at, 8);
            return _mm_cvtsi64_si128(static_cast<long long>(v));
        }
        uint32_t v;
        std::memcpy(&v, at, 4);
        return _mm_cvtsi32_si128(static_cast<int>(v));
    };
    // Since n is at most twice the width, the two loads cover every byte. Bytes read twice set the
    // same bit in both masks, which the join merges.
    const __m128i first = load(p), last = load(p + n - width);
    const unsigned shift = static_cast<unsigned>(n - width);
    const __m128i point = _mm_set1_epi8('.'), belowZero = _mm_set1_epi8('0' - 1), aboveNine = _mm_set1_epi8('9' + 1);
    // The lanes past a short piece hold zeros: neither points nor digits.
    auto join = [shift](__m128i a, __m128i b) {
        return static_cast<uint32_t>(_mm_movemask_epi8(a)) | static_cast<uint32_t>(_mm_movemask_epi8(b)) << shift;
    };
    // Bytes of 0x80 and above compare as negative: never digits.
    auto digit = [&](__m128i v) { return _mm_and_si128(_mm_cmpgt_epi8(v, belowZero), _mm_cmplt_epi8(v, aboveNine)); };
    const uint32_t points = join(_mm_cmpeq_epi8(first, point), _mm_cmpeq_epi8(last, point));
    const uint32_t digits = join(digit(first), digit(last));
    // Shifted in 64 bits because n can be 32, a shift a 32-bit value does not allow.
    const uint32_t inText = static_cast<uint32_t>((uint64_t{1} << n) - 1);
    const uint32_t starts = ~points & inText & ((points << 1) | 1u);
    const uint32_t bad = starts & ~digits;
    // The lowest bad bit minus one is a mask of all bits below it, so only starts before the first
    // bad piece remain.
    uint32_t counted = bad ? starts & ((bad & (0u - bad)) - 1) : starts;
    // Exactly four pieces: three lowest bits cleared leave exactly one.
    counted &= counted - 1;
    counted &= counted - 1;
    counted &= counted - 1;
    return counted != 0 && (counted & (counted - 1)) == 0;
#else
    return IsDottedQuadPlain(text);
#endif
}

bool IsRecordFilteredOut(const RecordFields& fields, const InputFileRecord& input, const Preferences& prefs) {
    if (!prefs.IsOn(pref::EnableFiltering)) return false;
    const bool format7 = input.Kind == kKindStatsFormat7;
    // Copied into strings because the parsers need a terminator, which a view into the record does
    // not promise. Format 7 has action and user first, so date and time are fields 2 and 3.
    const std::string date(FieldAt(fields, format7 ? 2 : 0));
    const std::string time(FieldAt(fields, format7 ? 3 : 1));
    if (gFilterSettings[kColDate] == 1 && IsDateInFilterRanges(date.c_str(), input, prefs)) return true;
    if (gFilterSettings[kColTime] == 1 && IsTimeInFilterRanges(time.c_str(), input, prefs)) return true;
    if (input.Kind == kKindStatsFormat8) return MatchesFiltersFormat8(fields, input, prefs);
    if (format7) return MatchesFiltersFormat7(fields, input, prefs);
    // Records of other kinds have no known field layout and can be dropped by date or time alone.
    return false;
}
