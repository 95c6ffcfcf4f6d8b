// Record filters: the run-time filter forms built from the stored filter settings (column flags, a
// pattern map, date and time ranges), the date and time text parsers in the user's formats, and
// the tests that decide, record by record, whether a record is dropped. Every test answers true
// when the record is to be dropped, and only while filtering is switched on.
#pragma once
#include <cstdint>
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
// return it (null when the text is not a date); a later call overwrites it.
DateRecord* ParseDateTimeText(const char* dateText, const char* timeText, const Preferences& prefs);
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
bool IsRecordFilteredOut(const RecordFields& fields, const InputFileRecord& input, const Preferences& prefs);
