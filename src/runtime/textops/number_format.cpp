// Counts, sizes, integers, durations, item lists, base64 and the other small text utilities.
#include "runtime/textops/number_format.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/debuglog.h"
#include "runtime/formatter.h"
#include "runtime/memblock.h"
#include "runtime/pstring.h"
#include "runtime/resource_hooks.h"
#include "runtime/services/settings.h"
#include "runtime/time/dates.h"
#include "runtime/time/time_zones.h"

namespace {
// One counter for the whole process, not one for each thread: guards alive on different threads
// add up. Being atomic keeps the count exact when they do.
std::atomic<int> gDepth{0};
void* gShared = nullptr;

// Builds a length-prefixed string: byte 0 holds the length, the text follows without a terminator.
// The length byte can't count past 255, so longer text is cut there, by bytes and not by whole
// characters. p needs room for n + 1 bytes, 256 at most.
void SetP(unsigned char* p, const char* text, size_t n) {
    if (n > 255) n = 255;
    std::memcpy(p + 1, text, n);
    p[0] = static_cast<unsigned char>(n);
}
void SetP(unsigned char* p, const std::string& s) { SetP(p, s.data(), s.size()); }

// A format read from a string list may hold only integer and character conversions (with flags,
// width and precision) and "%%"; anything else (strings, pointers, stars) could read arguments the
// caller never passed.
bool IsIntegerOnlyFormat(const std::string& f, int maxConversions) {
    int conversions = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        ++i;
        // "%%" prints a percent sign and takes no argument, so it doesn't count as a conversion.
        if (i < f.size() && f[i] == '%') continue;
        while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
        while (i < f.size() && (std::isdigit(static_cast<unsigned char>(f[i])) || f[i] == '.')) ++i;
        while (i < f.size() && (f[i] == 'l' || f[i] == 'h')) ++i;
        // A lone '%' at the end of the format fails here too, because the index has then run past
        // the text. For "%5d" the width is skipped and 'd' accepted; for "%*d" the star stops the
        // scan and the format is refused.
        if (i >= f.size() || !std::strchr("diuxXc", f[i])) return false;
        if (++conversions > maxConversions) return false;
    }
    return true;
}

// Shared body of the two FormatList functions. It returns 0 only when the list has no such string;
// a string refused as a format still returns 1, with out left empty. There is no size parameter,
// so out must have room for a text of up to 512 characters.
int FormatListV(char* out, int16_t list, int index, va_list args) {
    out[0] = 0;
    std::string item;
    if (!HookedListString(list, index, &item)) return 0;
    // The cut comes before the format check, so a conversion split by it is seen, and refused, in
    // its cut form.
    if (item.size() > 512) item.resize(512);
    if (!IsIntegerOnlyFormat(item, 8)) {
        DebugPrint("FormatListString: list %d item %d is not a usable format\n", int(list), index);
        return 1;
    }
    FormatTextN(out, 512, item.c_str(), args);
    return 1;
}

// Name of a unit, 0 for weeks to 4 for seconds, in the form ParseDuration compares with: at most 9
// bytes, ASCII letters in upper case. List items count from 1, hence unit + 1. A missing or empty
// item falls back to the English word.
std::string UnitName(int unit) {
    static const char* const kDefaults[5] = {"WEEKS", "DAYS", "HOURS", "MINUTES", "SECONDS"};
    std::string name;
    if (!HookedListString(kDurationUnitNameList, unit + 1, &name) || name.empty()) name = kDefaults[unit];
    if (name.size() > 9) name.resize(9);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Writes value / scale and a letter, with one decimal while value is below limit. The decimal is
// cut, not rounded, and left out when zero: 1290000 with scale 1000000 gives "1.2M", 1050000 gives
// "1M".
void FormatScaled(int32_t value, int32_t scale, int32_t limit, char letter, std::string* out) {
    char buf[32];
    int64_t q = value / scale;
    if (value < limit) {
        // The remainder can be close to 1000000000, and ten times that doesn't fit 32 bits, so the
        // product is formed in 64.
        int64_t tenth = (int64_t(value) % scale) * 10 / scale;
        if (tenth != 0) std::snprintf(buf, sizeof buf, "%lld.%lld", (long long)q, (long long)tenth);
        else std::snprintf(buf, sizeof buf, "%lld", (long long)q);
    } else {
        std::snprintf(buf, sizeof buf, "%lld", (long long)q);
    }
    *out = buf;
    *out += letter;
}
}  // namespace

// The depth goes up for the lifetime of the object, so each way out of the guarded scope, an
// exception included, brings it down again.
RecursionGuard::RecursionGuard() { ++gDepth; }
RecursionGuard::~RecursionGuard() { --gDepth; }
int RecursionGuard::Depth() { return gDepth.load(); }

// Only stores the address. Nothing here frees it or locks access to it, so its lifetime stays the
// business of the callers.
void SetSharedPointer(void* pointer) { gShared = pointer; }
void* GetSharedPointer() { return gShared; }

// Clearing the variable after the release makes a second call on it harmless. A null block is
// accepted, and the argument is returned as it came.
void** FreeBlockAndClear(void** block) {
    if (block && *block) {
        FreeBlock(*block);
        *block = nullptr;
    }
    return block;
}

int FormatListCString(char* out, int16_t list, int index, ...) {
    if (!out) return 0;
    va_list args;
    va_start(args, index);
    int r = FormatListV(out, list, index, args);
    va_end(args);
    return r;
}

// Formats into a local buffer first, because the length byte is known only afterwards; SetP then
// cuts the text to 255 bytes. When the list has no such string, out becomes an empty string and
// the result is 0.
int FormatListString(unsigned char* out, int16_t list, int index, ...) {
    if (!out) return 0;
    char buf[520];
    va_list args;
    va_start(args, index);
    int r = FormatListV(buf, list, index, args);
    va_end(args);
    SetP(out, buf, std::strlen(buf));
    return r;
}

// With inThousands the value already counts thousands, so each letter moves up one step: 5000
// gives "5K", or "5M" with the flag. The comparisons are strict, so exactly 1000 is still written
// as "1000". Negative values fall to the last branch and are written in full.
void FormatCountWithUnit(int32_t value, bool inThousands, unsigned char* out) {
    std::string text;
    if (value > 1000000000) {
        // The limit is the largest int32_t, so practically the whole range of billions gets a
        // decimal: 1500000000 gives "1.5G".
        FormatScaled(value, 1000000000, 2147483647, inThousands ? 'T' : 'G', &text);
    } else if (value > 1000000) {
        FormatScaled(value, 1000000, 10000000, inThousands ? 'G' : 'M', &text);
    } else if (value > 1000) {
        FormatScaled(value, 1000, 10000, inThousands ? 'M' : 'K', &text);
    } else {
        text = std::to_string(value);
        if (inThousands) text += 'K';
    }
    SetP(out, text);
}

void FormatSizeWithUnit(double x, unsigned char* out, int type, int base) {
    static const char kLetters[7] = {' ', 'K', 'M', 'G', 'T', 'P', 'E'};
    // Returns without touching out, so a caller that may pass such a size has to fill out
    // beforehand.
    if (x > 1e19) return;
    char buf[64];
    // Sizes below one unit are written as a whole number with no letter. A base under 2 also ends
    // here, since dividing by 1 or 0 would never bring the loops below to an end.
    if (base < 2 || x < base) {
        std::snprintf(buf, sizeof buf, "%1.0f", x);
        SetP(out, buf, std::strlen(buf));
        return;
    }
    int index = 1;
    double copy = x;
    // Counts the unit steps and stops while copy is still at least base, one division short of the
    // final x. With base 1000, 1500000 leaves copy at 1500 and index at 2, the 'M'.
    while (copy >= double(base) * base) {
        copy /= base;
        ++index;
    }
    // Type 4 keeps the smaller unit while the number has four digits. With base 1000, 5000000
    // leaves copy at 5000, so index falls from 2 to 1; x becomes 5, is multiplied by 1000 below,
    // and the text is "5000K".
    if (type == 4 && copy < 10.0 * base) --index;
    while (x >= base) x /= base;
    int decimals = 0;
    if (type == 3) {
        // Keeps three significant digits: 1500000 with base 1000 gives "1.50M", 15000000 gives
        // "15.0M" and 150000000 gives "150M".
        decimals = x < 10 ? 2 : (x < 100 ? 1 : 0);
    } else if (x < 10) {
        x *= 1000;
    } else {
        decimals = x < 100 ? 2 : (x < 1000 ? 1 : 0);
    }
    std::snprintf(buf, sizeof buf, decimals == 2 ? "%1.2f" : (decimals == 1 ? "%1.1f" : "%1.0f"), x);
    if (index > 6) index = 6;  // the letters end at E; bases below 1000 could count further
    std::string s = buf;
    s += kLetters[index];
    SetP(out, s);
}

namespace {
// Up to base 36 the digits are 0-9 and then letters in either case. Above 36 the order is that of
// base64, so 'A' is 0 and '0' is 52. The result may be as large as base or larger; ParseCore
// checks for that.
int DigitValue(unsigned char c, int base) {
    if (base <= 36) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
        if (c >= 'a' && c <= 'z') return c - 'a' + 10;
        return -1;
    }
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Common parser behind the Parse...Int64 functions. It returns the magnitude and reports a minus
// sign apart, and end receives the first character not used. There is no overflow check: the value
// wraps modulo 2^64. Leading blanks and a '+' sign aren't skipped.
uint64_t ParseCore(const char* text, int limit, const char** end, int base, bool isSigned, bool* negative) {
    *negative = false;
    if (!text || base < 0 || base > 64 || base == 1) {
        if (end) *end = text;
        return 0;
    }
    const char* p = text;
    // The sign isn't counted in used, so limit applies to the prefix and digits only. For the
    // unsigned functions '-' is no digit: they stop at once with 0 and end at the start of the
    // text.
    if (isSigned && *p == '-') {
        *negative = true;
        ++p;
    }
    int used = 0;
    // A limit of 0 means no limit. With a limit of 1 there is no room for a prefix and a digit, so
    // a leading '0' is then read as an ordinary digit.
    const bool prefixAllowed = limit == 0 || limit > 1;
    if (base == 0) {
        // The prefix uses up two characters of the limit: "0x1F" with base 0 and limit 3 reads
        // only the '1' and gives 1, with limit 4 it gives 31.
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && prefixAllowed) {
            base = 16;
            p += 2;
            used += 2;
        } else if (p[0] == '0' && prefixAllowed) {
            // The '0' is consumed as the octal prefix, so a plain "0" still gives 0, with end
            // behind it.
            base = 8;
            p += 1;
            used += 1;
        } else {
            base = 10;
        }
    } else if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && prefixAllowed) {
        p += 2;
        used += 2;
    }
    uint64_t value = 0;
    while (limit == 0 || used < limit) {
        int d = DigitValue(static_cast<unsigned char>(*p), base);
        if (d < 0 || d >= base) break;
        value = value * uint64_t(base) + uint64_t(d);
        ++p;
        ++used;
    }
    if (end) *end = p;
    return value;
}
}  // namespace

int64_t ParseInt64N(const char* text, int limit, const char** end, int base) {
    bool neg;
    uint64_t v = ParseCore(text, limit, end, base, true, &neg);
    // Negating while unsigned avoids signed overflow, so the text of the smallest int64_t comes
    // out right although its magnitude doesn't fit the signed type.
    return static_cast<int64_t>(neg ? (0 - v) : v);
}
uint64_t ParseUInt64N(const char* text, int limit, const char** end, int base) {
    bool neg;
    return ParseCore(text, limit, end, base, false, &neg);
}
int64_t ParseInt64(const char* text, const char** end, int base) { return ParseInt64N(text, 0, end, base); }
uint64_t ParseUInt64(const char* text, const char** end, int base) { return ParseUInt64N(text, 0, end, base); }
int64_t ParseInt64Alt(const char* text, const char** end, int base) { return ParseInt64N(text, 0, end, base); }
uint64_t ParseUInt64Alt(const char* text, const char** end, int base) { return ParseUInt64N(text, 0, end, base); }

// Joins date, two blanks and time in out, each append held to maximum. The cap at 255 is what the
// length byte can express.
void FormatDateTimePStr(uint32_t time, int dateKind, int timeKind, unsigned char* out, int maximum) {
    if (!out) return;
    if (maximum > 255) maximum = 255;
    unsigned char date[256], tm[256];
    DateToPStr(time, dateKind, date);
    TimeToPStr(time, timeKind, tm);
    static const unsigned char kTwoBlanks[3] = {2, ' ', ' '};
    out[0] = 0;
    PStrAppendMax(out, date, maximum);
    PStrAppendMax(out, kTwoBlanks, maximum);
    PStrAppendMax(out, tm, maximum);
}

// Finds a weekday in a month by going to a fixed day and stepping whole days from there, which
// keeps the time of day. Week 1 is the first such weekday, 0 or less the last. weekday must use
// the numbering of DayOfWeek. 0xFFFFFFFF reports failure.
uint32_t NthWeekdayOfMonth(int year, int month, int week, int weekday, int hour, int minute, int second) {
    DateRecord r{static_cast<int16_t>(year), static_cast<int16_t>(month), 1, static_cast<int16_t>(hour),
                 static_cast<int16_t>(minute), static_cast<int16_t>(second), 0};
    uint32_t t = 0;
    if (week <= 0) {
        int dim = DaysInMonth(month, year);
        if (dim == 0) return 0xFFFFFFFFu;
        r.day = static_cast<int16_t>(dim);
        if (!DateRecordToSeconds(&r, &t)) return 0xFFFFFFFFu;
        // Days back from the last of the month. In C++ the remainder of a negative number is
        // negative, so 7 is added: last day 2, wanted 5 gives -3, then 4, and four days before
        // weekday 2 is weekday 5.
        int back = ((DayOfWeek(t) - weekday) % 7 + 7) % 7;
        uint64_t step = uint64_t(back) * 86400u;
        return step > t ? 0xFFFFFFFFu : static_cast<uint32_t>(t - step);
    }
    // Week n can't begin its search before day 7n - 6: days 1, 8, 15 and so on. If the month
    // starts on weekday 3, week 2 starts at day 8, also weekday 3; wanted weekday 1 lies 5 days
    // on, at day 13.
    r.day = static_cast<int16_t>(week * 7 - 6);
    if (!DateRecordToSeconds(&r, &t)) return 0xFFFFFFFFu;
    int forward = ((weekday - DayOfWeek(t)) % 7 + 7) % 7;
    uint64_t v = uint64_t(t) + uint64_t(forward) * 86400u;
    // The sum is made in 64 bits so that it can't wrap, and a sum equal to the failure value
    // counts as failure too.
    return v >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

int FormatIso8601Utc(uint32_t time, int32_t zone, char* out, int size) {
    if (!out || size <= 0) return 0;
    // The conversion must come before the split into fields, because the text ends in a fixed 'Z',
    // which declares the time to be UTC.
    uint32_t utc = ConvertZoneTime(time, zone, kZoneUtc);
    DateRecord r;
    SecondsToDateRecord(utc, &r);
    return FormatTextNArgs(out, size - 1, "%04d-%02d-%02dT%02d:%02d:%02dZ", int(r.year), int(r.month), int(r.day),
                           int(r.hour), int(r.minute), int(r.second));
}

// Splits seconds into the units chosen by flags (bit 0 weeks to bit 4 seconds) and joins their
// texts. It returns the length and writes no terminator. For 0 seconds it returns 0 and leaves out
// untouched.
int FormatDuration(uint32_t seconds, char* out, int maximum, int type, int flags, DurationTextProc callback) {
    if (seconds == 0 || !out || maximum <= 0) return 0;
    static const uint32_t kUnitSeconds[4] = {604800u, 86400u, 3600u, 60u};
    static const char* const kUnitWords[5] = {"weeks", "days", "hours", "minutes", "seconds"};
    uint32_t counts[5] = {0, 0, 0, 0, 0};
    uint32_t rest = seconds;
    // A unit that isn't chosen leaves its share to the smaller ones. 90000 seconds become 1 day
    // and 1 hour with days and hours chosen, but 25 hours with hours alone. What is left after the
    // smallest chosen unit is dropped.
    for (int u = 0; u < 4; ++u) {
        if (flags & (1 << u)) {
            counts[u] = rest / kUnitSeconds[u];
            rest %= kUnitSeconds[u];
        }
    }
    counts[4] = (flags & 16) ? rest : 0;
    if (type == 3) {
        char buf[520];
        // Items 1 to 15 of the list are the five units in three styles, so the clock form with all
        // three numbers follows as item 16.
        FormatListCString(buf, kDurationPluralList, 16, int(counts[2]), int(counts[3]), int(counts[4]));
        int n = static_cast<int>(std::strlen(buf));
        if (n > maximum) n = maximum;
        std::memcpy(out, buf, size_t(n));
        return n;
    }
    const int style = type == 1 ? 0 : (type == 0 ? 1 : 2);
    std::string joined;
    for (int u = 0; u < 5; ++u) {
        // Style 2 also shows hours, minutes and seconds that are zero, if chosen: 3605 seconds
        // with those three give 1, 0 and 5. Weeks and days of zero stay hidden in every style.
        bool show = counts[u] != 0 || (u >= 2 && style == 2 && (flags & (1 << u)));
        if (!show) continue;
        // Only a count of exactly 1 takes the singular; a zero shown by style 2 takes the plural.
        const int16_t list = counts[u] == 1 ? kDurationSingularList : kDurationPluralList;
        char unitText[20] = {0};
        if (callback) {
            // The callback gets no buffer size: it has 20 bytes to write to. The last one is set
            // to zero afterwards so that the text ends inside the buffer.
            callback(unitText, list, style + 1, 0, kUnitWords[u], int32_t(counts[u]));
            unitText[19] = 0;
        } else {
            unsigned char p[256];
            // Three items for each unit, one per style, counted from 1: minutes (u = 3) in style 1
            // are item 1 + 1 + 9 = 11.
            FormatListString(p, list, style + 1 + u * 3, int(counts[u]));
            int n = p[0] > 19 ? 19 : p[0];
            std::memcpy(unitText, p + 1, size_t(n));
            unitText[n] = 0;
        }
        joined += unitText;
    }
    if (joined.size() > 255) joined.resize(255);
    // Nothing is put between the units here, so a separating blank has to come with the unit text
    // itself. In front of the first unit it isn't wanted.
    if (!joined.empty() && joined[0] == ' ') joined.erase(0, 1);
    int n = static_cast<int>(joined.size());
    if (n > maximum) n = maximum;
    std::memcpy(out, joined.data(), size_t(n));
    return n;
}

int FormatDurationP(uint32_t seconds, unsigned char* out, int maximum, int type, int flags, DurationTextProc callback) {
    if (!out) return 0;
    if (maximum > 255) maximum = 255;
    // The text goes behind the length byte, so out needs maximum + 1 bytes. A result of 0 leaves a
    // valid empty string.
    int n = FormatDuration(seconds, reinterpret_cast<char*>(out + 1), maximum, type, flags, callback);
    out[0] = static_cast<unsigned char>(n);
    return n;
}

// Reads up to three numbers parted by ':' or '.', from the left: "1:30" is 1 hour 30 minutes, not
// minutes and seconds. Missing parts are 0, and any other character ends the scan. The ranges
// aren't checked, so "1:90" gives 90 minutes.
void ParseClockTime(const unsigned char* p, int32_t* hours, int32_t* minutes, int32_t* seconds) {
    int32_t v[3] = {0, 0, 0};
    int len = p ? p[0] : 0;
    int i = 1, field = 0;
    while (field < 3) {
        while (i <= len && IsDigit(static_cast<char>(p[i]))) {
            // Further digits are ignored once the value has nine, so it stays at or below
            // 999999999 and can't overflow.
            if (v[field] < 100000000) v[field] = v[field] * 10 + (p[i] - '0');
            ++i;
        }
        if (i <= len && (p[i] == ':' || p[i] == '.') && field < 2) {
            ++i;
            ++field;
        } else {
            break;
        }
    }
    if (hours) *hours = v[0];
    if (minutes) *minutes = v[1];
    if (seconds) *seconds = v[2];
}

// Reads a clock time, numbers with unit names, or both, as in "2 days 1:30". The clock part is
// taken out first and the rest is read word by word. Empty input gives 0; text that can't be
// understood, or a too large count, gives 0xFFFFFFFF.
uint32_t ParseDuration(const char* text, int length) {
    constexpr uint32_t kBad = 0xFFFFFFFFu;
    if (!text || length <= 0) return 0;
    std::string s(text, size_t(length > 255 ? 255 : length));
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    std::string names[5];
    for (int u = 0; u < 5; ++u) names[u] = UnitName(u);
    int64_t counts[5] = {0, 0, 0, 0, 0};
    size_t colon = s.find(':');
    if (colon != std::string::npos) {
        size_t b = colon;
        while (b > 0 && (IsDigit(s[b - 1]) || s[b - 1] == ':')) --b;
        size_t e = colon + 1;
        while (e < s.size() && (IsDigit(s[e]) || s[e] == ':')) ++e;
        if (e < s.size()) ++e;  // the character that stopped the scan belongs to the part
        unsigned char part[256];
        SetP(part, s.data() + b, e - b);
        int32_t h, m, sec;
        ParseClockTime(part, &h, &m, &sec);
        // Nothing but a clock time: "1:30:00" gives 5400 at once. Otherwise its three values
        // become starting counts, and a later word for the same unit replaces its value rather
        // than adding to it.
        if (b == 0 && e == s.size()) {
            uint64_t total = uint64_t(h) * 3600u + uint64_t(m) * 60u + uint64_t(sec);
            return total > 0xFFFFFFFFull ? kBad : static_cast<uint32_t>(total);
        }
        counts[2] = h;
        counts[3] = m;
        counts[4] = sec;
        s.erase(b, e - b);
    }
    size_t i = 0;
    bool digitSeen = false;
    int previous = -1;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        int64_t number = 0;
        bool haveNumber = false;
        while (i < s.size() && IsDigit(s[i])) {
            // The cap keeps the number far from overflowing 64 bits while still leaving it above
            // the limits checked at the end, so a huge input is refused and doesn't wrap into a
            // plausible one.
            if (number < 1000000000000ll) number = number * 10 + (s[i] - '0');
            haveNumber = digitSeen = true;
            ++i;
        }
        // Words before the first number are refused. A clock time taken out above doesn't count as
        // a number here.
        if (!haveNumber && !digitSeen) return kBad;
        while (i < s.size() && s[i] == ' ') ++i;
        size_t w = i;
        while (i < s.size() && s[i] != ' ' && !IsDigit(s[i])) {
            // step by whole characters
            unsigned char c = static_cast<unsigned char>(s[i]);
            size_t step = c < 0x80 ? 1 : (c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : (c >= 0xC0 ? 2 : 1)));
            i += step;
        }
        // A multi-byte character cut off at the end, for instance by the 255-byte limit, makes the
        // step land behind the string.
        if (i > s.size()) i = s.size();
        std::string word = s.substr(w, i - w);
        int unit;
        if (!word.empty()) {
            unit = -1;
            for (int u = 0; u < 5; ++u) {
                // A word matches each name it begins, so "D" is enough for DAYS. If it begins two
                // names it is ambiguous and the text is refused.
                if (names[u].compare(0, word.size(), word) == 0 && word.size() <= names[u].size()) {
                    if (unit != -1) return kBad;
                    unit = u;
                }
            }
            if (unit == -1) return kBad;
        } else {
            // A number without a word takes the next smaller unit: "2 D 5" is 2 days 5 hours,
            // 172800 + 18000 = 190800 seconds. This needs an earlier unit that isn't seconds.
            if (previous < 0 || previous >= 4) return kBad;
            unit = previous + 1;
        }
        counts[unit] = number;
        previous = unit;
    }
    // The largest count of each unit whose seconds still fit 32 bits, such as 4294967295 / 604800
    // = 7101 weeks. The multiplication in the loop below relies on this check.
    static const int64_t kLimits[4] = {7101, 49710, 1193046, 71582788};
    for (int u = 0; u < 4; ++u)
        if (counts[u] > kLimits[u]) return kBad;
    if (counts[4] > 0xFFFFFFFFll) return kBad;
    static const uint32_t kUnitSeconds[5] = {604800u, 86400u, 3600u, 60u, 1u};
    uint32_t total = 0;
    for (int u = 0; u < 5; ++u) total = AddSecondsClamped(total, uint32_t(counts[u]) * kUnitSeconds[u], true);
    return total;
}

// Reads one "name=number" item and moves cursor behind its ';'. last points at the final
// character, not behind it, and name needs 256 bytes. number is also an input: without a '=' it
// keeps the caller's value, which WalkItems uses to number items.
bool NextListItem(const char** cursor, const char* last, unsigned char* name, int32_t* number) {
    name[0] = 0;
    const char* p = *cursor;
    bool inNumber = false, negative = false, numberDone = false;
    int64_t value = number ? *number : 0;
    while (p <= last) {
        char c = *p;
        if (c == ';') {
            ++p;
            break;
        }
        if (!inNumber) {
            // The framework's text is UTF-8, a multi-byte code page: a backslash is an ordinary byte.
            if (c == '=') {
                inNumber = true;
                value = 0;
                ++p;
                continue;
            }
            if (name[0] == 255) {
                name[0] = 0;  // an over-long item: stop here, the next call goes on
                break;
            }
            name[++name[0]] = static_cast<unsigned char>(c);
            ++p;
            continue;
        }
        ++p;
        // Once a foreign character has ended the number, the rest up to ';' is consumed but
        // ignored. Blanks don't end it, and a '-' counts even after digits.
        if (numberDone) continue;
        if (IsDigit(c)) {
            if (value < 100000000000ll) value = value * 10 + (c - '0');
        } else if (c == '-') {
            negative = true;
        } else if (c != ' ') {
            numberDone = true;
        }
    }
    *cursor = p;
    if (inNumber && number) {
        // Limiting the magnitude before the sign is applied keeps both results inside int32_t; the
        // lowest is -2147483647.
        if (value > 0x7FFFFFFFll) value = 0x7FFFFFFFll;
        *number = static_cast<int32_t>(negative ? -value : value);
    }
    return p <= last || name[0] != 0;
}

namespace {
const unsigned char kSeparatorName[2] = {1, '-'};

bool SameName(const unsigned char* a, const unsigned char* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// Walks the items, numbering those without a number as previous + 1 (from 0).
template <typename Visit>
void WalkItems(const char* text, int length, Visit visit) {
    if (!text || length <= 0) return;
    const char* cursor = text;
    const char* last = text + length - 1;
    int32_t next = 0;
    unsigned char name[256];
    while (cursor <= last) {
        int32_t number = next;
        const char* before = cursor;
        NextListItem(&cursor, last, name, &number);
        if (cursor == before) break;
        if (!visit(name, number, &next)) return;
    }
}
}  // namespace

// name is the item to leave out, not the one to count; null leaves out the separators named "-".
// The comparison is exact, including case.
int CountListItems(const char* text, int length, const unsigned char* name) {
    const unsigned char* skip = name ? name : kSeparatorName;
    int count = 0;
    WalkItems(text, length, [&](const unsigned char* n, int32_t number, int32_t* next) {
        if (!SameName(n, skip)) ++count;
        *next = number + 1;
        return true;
    });
    return count;
}

int CountHandleListItems(MemHandle handle, const unsigned char* name) {
    if (!handle) return 0;
    // The lock must last until the counting is done, since the text is read in place; the
    // destructor releases it on return.
    HandleLock lock(handle);
    if (!lock) return 0;
    return CountListItems(lock.as<const char>(), static_cast<int>(GetHandleLength(handle)), name);
}

// Gives the number of the item at a zero-based index among those not skipped. In "A;-;B" index 1
// is B, with number 1, because the separator leaves next alone. If there is no such item, number
// isn't changed.
int FindListItemNumber(int index, const char* text, int length, int32_t* number, const unsigned char* name) {
    const unsigned char* skip = name ? name : kSeparatorName;
    int position = 0, found = 0;
    WalkItems(text, length, [&](const unsigned char* n, int32_t num, int32_t* next) {
        if (SameName(n, skip)) return true;  // skipped items take no position and no number
        *next = num + 1;
        if (position++ == index) {
            if (number) *number = num;
            found = 1;
            return false;
        }
        return true;
    });
    return found;
}

// Looks an item up by number; the first match wins. Here separators count like other items: in
// "A;-;B" number 1 is the "-" and B has number 2 and position 2. name needs up to 256 bytes, and
// without a match the outputs stay as they were.
int GetListItem(int32_t number, const char* text, int length, unsigned char* name, int16_t* position) {
    int pos = 0, found = 0;
    WalkItems(text, length, [&](const unsigned char* n, int32_t num, int32_t* next) {
        *next = num + 1;
        if (num == number) {
            if (name) std::memcpy(name, n, size_t(n[0]) + 1);
            if (position) *position = static_cast<int16_t>(pos);
            found = 1;
            return false;
        }
        ++pos;
        return true;
    });
    return found;
}

// The reverse lookup, from name to number. Case is ignored here, unlike in the skipping of
// separators, and the first match wins.
int FindListItem(const char* text, int length, const unsigned char* name, int32_t* number) {
    int found = 0;
    if (!name) return 0;
    WalkItems(text, length, [&](const unsigned char* n, int32_t num, int32_t* next) {
        *next = num + 1;
        if (PStrCompareNoCase(n, name) == 0) {
            if (number) *number = num;
            found = 1;
            return false;
        }
        return true;
    });
    return found;
}

int CountOccurrences(const char* text, const char* pattern) {
    if (!text || !pattern || !*pattern) return 0;
    const size_t n = std::strlen(pattern);
    int count = 0;
    const char* p = text;
    while ((p = std::strstr(p, pattern)) != nullptr) {
        // Only matches that begin a character count: never inside a UTF-8 sequence.
        if ((static_cast<unsigned char>(*p) & 0xC0) == 0x80 && p != text) {
            ++p;
            continue;
        }
        ++count;
        // Going on behind the match means that matches don't overlap: "aa" occurs twice in "aaaa".
        p += n;
    }
    return count;
}

namespace {
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Padding gets a value outside 0-63, so the decoder can tell it from 'A', which is 0.
    if (c == '=') return 64;
    return -1;
}
}  // namespace

// Collects four digits at a time and turns them into up to three bytes. Characters outside the
// alphabet, such as line breaks, are skipped, and an incomplete last group is dropped. With a null
// out it only returns the length.
int Base64Decode(const char* text, int length, unsigned char* out) {
    if (!text || length <= 0) return 0;
    int written = 0, have = 0;
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < length; ++i) {
        int x = Base64Value(static_cast<unsigned char>(text[i]));
        if (x < 0) continue;
        v[have++] = x;
        if (have < 4) continue;
        have = 0;
        int a = v[0] & 63, b = v[1] & 63, c = v[2] & 63, d = v[3] & 63;
        // The padding tells how many bytes are real. "TWE=" has the values 19, 22, 4 and 64, so
        // two bytes count: 19 * 4 + 22 / 16 = 77 and 6 * 16 + 4 / 4 = 97, which is "Ma".
        int bytes = v[2] == 64 ? 1 : (v[3] == 64 ? 2 : 3);
        unsigned char triple[3] = {static_cast<unsigned char>(a * 4 + b / 16),
                                   static_cast<unsigned char>((b % 16) * 16 + (v[2] == 64 ? 0 : c) / 4),
                                   static_cast<unsigned char>((c % 4) * 64 + (v[3] == 64 ? 0 : d))};
        if (out) std::memcpy(out + written, triple, size_t(bytes));
        written += bytes;
    }
    return written;
}

// Writes no terminator and returns the number of characters. separator may be null.
int Base64Encode(const unsigned char* data, int length, char* out, const char* separator) {
    const int sepLen = separator ? static_cast<int>(std::strlen(separator)) : 0;
    if (length < 0) length = 0;
    // Size to reserve, an upper bound: 48 bytes make 16 groups and one separator is counted,
    // though none is written until a 17th group follows.
    if (!out) return ((length + 2) / 48) * sepLen + ((length + 2) / 3) * 4;
    int written = 0;
    for (int i = 0, group = 0; i < length; i += 3, ++group) {
        // Sixteen groups are 64 characters. The separator goes in front of the next group, so the
        // text never ends with one.
        if (group > 0 && group % 16 == 0 && sepLen) {
            std::memcpy(out + written, separator, size_t(sepLen));
            written += sepLen;
        }
        // Bytes present in this group; the last may have one or two. The missing ones count as
        // zero bits, and their characters become '='.
        int n = length - i < 3 ? length - i : 3;
        uint32_t bits = uint32_t(data[i]) << 16;
        if (n > 1) bits |= uint32_t(data[i + 1]) << 8;
        if (n > 2) bits |= data[i + 2];
        out[written++] = kBase64[(bits >> 18) & 63];
        out[written++] = kBase64[(bits >> 12) & 63];
        out[written++] = n > 1 ? kBase64[(bits >> 6) & 63] : '=';
        out[written++] = n > 2 ? kBase64[bits & 63] : '=';
    }
    return written;
}
