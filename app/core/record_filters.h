// Record filters: the run-time filter forms built from the stored filter settings (column flags, a
// pattern map, date and time ranges), the date and time text parsers in the user's formats, and
// the tests that decide, record by record, whether a record is dropped. Every test answers true
// when the record is to be dropped, and only while filtering is switched on.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_records.h"
#include "core/preferences.h"
#include "core/table_lookups.h"
#include "runtime/time/dates.h"

// One flag byte per filter column.
constexpr int kFilterColumnCount = 33;
enum FilterColumn {
    kColUserId = 0, kColOs = 1, kColWindows = 2, kColMac = 3, kColUnix = 4, kColDos = 5, kColClui = 6,
    kColPda = 7, kColOthers = 8, kColIp = 14, kColAccessMethod = 15, kColGui = 16, kColVoice = 17,
    kColGateway = 18, kColInternet = 19, kColHttp = 20, kColPop = 21, kColImap = 22, kColSmtp = 23,
    kColNntp = 24, kColFtp = 25, kColLdap = 27, kColFinger = 28, kColStatisticsControl = 29,
    kColOrganizationalUnit = 30, kColTime = 31, kColDate = 32,
};

uint8_t* FilterSettings();              // 33 bytes
const FlagRow* FilterFlagTable();       // column name -> its flag byte
extern const CodeTextRow FilterCriterionNames[9];

// Criterion -> pattern text -> match mode.
using FilterPatternMap = std::map<int32_t, std::map<std::string, int16_t>>;
FilterPatternMap& FilterPatternsMap();

void BuildFilterPatterns(const Preferences& prefs);
void BuildDateFilterRanges(Preferences& prefs);
void BuildTimeFilterRanges(Preferences& prefs);

// Date and time parsers in the user's formats. The two date-time parsers fill one shared record and
// return it (null when the text is not a date); a later call overwrites it. A time past 23:59:59
// gives null too, and sets *impossibleTime when asked for, so that a reader can skip its record.
DateRecord* ParseDateTimeText(const char* dateText, const char* timeText, const Preferences& prefs,
                              bool* impossibleTime = nullptr);
DateRecord* ParseSplitDateTime(const char* first, const char* second, const char* third, const char* timeText,
                               const Preferences& prefs);
DateRecord* ParseDateText(DateRecord* out, const char* text, const Preferences& prefs);
DateRecord* ParseYyyymmdd(DateRecord* out, const char* text);
int ParseYmdDigits(DateRecord* out, const char* text);
uint32_t ParseTimeOfDay(const char* text, int parts);
uint32_t ParseHhmmss(const char* text);
// Fills hour, minute and second of the record (12-hour form with the AM/PM token for time format 0).
DateRecord* ParseTimeText(DateRecord* out, const char* text, const Preferences& prefs);

// The year fix of two-digit years: up to 80 from 2000, 81 to 99 from 1900.
int FixTwoDigitYear(int year);

// The fields of one record as a reader has split them; a missing field reads as empty.
using RecordFields = std::vector<std::string_view>;

bool MatchFilterText(std::string_view value, std::string_view pattern, int mode);
bool MatchesFiltersFormat7(const RecordFields& fields, const InputFileRecord& input, const Preferences& prefs);
bool MatchesFiltersFormat8(const RecordFields& fields, const InputFileRecord& input, const Preferences& prefs);
bool IsDateInFilterRanges(const char* dateText, const InputFileRecord& input, const Preferences& prefs);
bool IsTimeInFilterRanges(const char* timeText, const InputFileRecord& input, const Preferences& prefs);
// Whether an address is four dotted pieces, each starting with a digit (what follows the fourth,
// a port, does not count). IsDottedQuadPlain is the same, a byte at a time.
bool IsDottedQuad(std::string_view text);
bool IsDottedQuadPlain(std::string_view text);
// The place of the first colon in a text, npos when none. Every record with an address asks, so
// an address of 8 to 24 bytes (most are) is searched a word at a time, the words overlapping where
// its length is no multiple of eight. In each word (x86-64 order: its lowest byte first) the lowest
// byte the test marks is exactly the first colon; a byte above it can be marked only through a
// borrow from a colon below.
[[gnu::always_inline]] inline size_t ColonAt(std::string_view text) {
    const size_t n = text.size();
    if (n < 8 || n > 24) return text.find(':');
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull, kColons = 0x3a3a3a3a3a3a3a3aull;
    auto colonIn = [&](size_t at) {
        uint64_t x;
        std::memcpy(&x, text.data() + at, sizeof x);
        x ^= kColons;
        const uint64_t marks = (x - kOnes) & ~x & kHighs;
        return marks == 0 ? std::string_view::npos : at + static_cast<size_t>(__builtin_ctzll(marks)) / 8;
    };
    size_t at = colonIn(0);
    if (at == std::string_view::npos && n > 16) at = colonIn(8);
    if (at == std::string_view::npos) at = colonIn(n - 8);
    return at;
}
// The colon before the port of a dotted address ("192.0.2.1:443", cut there): the text's first
// colon when the text is a dotted quad as IsDottedQuad counts it, npos otherwise.
[[gnu::always_inline]] inline size_t PortColonAt(std::string_view address) {
    const size_t colon = ColonAt(address);
    return colon != std::string_view::npos && IsDottedQuad(address) ? colon : std::string_view::npos;
}
bool IsRecordFilteredOut(const RecordFields& fields, const InputFileRecord& input, const Preferences& prefs);
