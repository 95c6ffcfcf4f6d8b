// The analysis data of the application: the name tables that turn the words of a log line into
// numbers, the run-wide tables several readers fill, the registration maps of input files, and the
// small shared operations of the readers (counter helpers, date checks, the tokenizer).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_records.h"
#include "core/client_versions.h"
#include "core/input_file.h"
#include "core/keyed_table.h"
#include "core/preferences.h"
#include "core/user_event_log.h"
#include "runtime/time/dates.h"

// Counts of one key by hour, weekday (Sunday to Saturday) and month.
struct HitCounts {
    int32_t hours[24];
    int32_t weekdays[7];
    int32_t months[12];
};
static_assert(sizeof(HitCounts) == 172);

struct AnalysisData {
    // Name tables filled once by FillNameTables.
    CKeyedTable ActionNames;
    std::set<std::string> OuActionNames;
    CKeyedTable AccessMethodNames;
    CKeyedTable PlatformNames;
    CKeyedTable ContainerKindNames;
    CKeyedTable CallDirectionNames;
    CKeyedTable CallKindNames;
    std::map<int32_t, int32_t> CallKindByBit;
    CKeyedTable PerfDefinitions{CKeyedTable::KeyKind::Integer, 28};
    CKeyedTable CountryCodes;
    CKeyedTable CountryNames;
    CKeyedTable CountryRecords{CKeyedTable::KeyKind::Text, 60};
    CKeyedTable WebReportNames;

    // Run-wide tables, cleared at the start of every run.
    CKeyedTable RunActionTable;
    CKeyedTable UserIdTable;
    CKeyedTable IpAddressTable;
    CKeyedTable OrgUnitTable;
    CKeyedTable ContainerNameTables[3];
    CKeyedTable VoiceUserTable;
    CKeyedTable VoiceNumbers;
    CKeyedTable CallTable{CKeyedTable::KeyKind::Text, 144};
    std::map<int32_t, CKeyedTable> FileCallTables;
    std::map<int32_t, std::map<int32_t, int32_t>> ActionCountsByFile;
    std::map<int32_t, std::map<int32_t, std::array<int32_t, 24>>> ActionHourCounts;
    CUserEventLog ActionUserEvents;
    // Each (user, version, file) of the main protocol's logins; users are UserIdTable indexes.
    CClientVersionStore ClientVersions;
    std::map<std::string, int32_t> ClientVersionCounts;
    std::map<int32_t, std::map<int32_t, int32_t>> FileClientVersionCounts;

    // Tables of the HTML report's country pages, kept across runs.
    CKeyedTable CountryFlagTable{CKeyedTable::KeyKind::Text, 60};
    CKeyedTable CountriesSeen;

    // Registration maps of the run's input files: by name, and the names by index.
    std::map<std::string, InputFile> InputFiles;
    std::map<int16_t, std::string> InputFileNames;
    std::map<std::string, InputFile> DiskUseFiles;
    std::map<int16_t, std::string> DiskUseFileNames;
};

// Made on first use; inline, as the readers ask for it with every record.
inline AnalysisData& Analysis() {
    static AnalysisData data;
    return data;
}

// Fills the name tables (once, when the application object is built).
void FillNameTables(AnalysisData& data);
// Empties the run-scoped tables at the start of a run, and the run fields of the preferences that
// belong to one run (the dated report folder).
void ClearAnalysisTables(AnalysisData& data, Preferences& prefs);

// Reader helpers.
int AddCounts(const int32_t* source, int32_t* target, int n);
int ZeroHourCounts(int32_t* counts);
// Through seconds and back, so that an overflowing day or month rolls over; the day of week.
int NormalizeDate(DateRecord* date);
// Cuts a text that begins with a digit at its first ':' (an address with its port).
char* CutAtColon(char* text);

// Checks a date text against the date order of the preferences; the three numbers stay available.
class DateTriple {
public:
    bool Parse(const char* text, const Preferences& prefs);
    int number(int i) const { return i >= 0 && i < 3 ? numbers_[i] : 0; }
private:
    int numbers_[3] = {0, 0, 0};
};
bool ParseDateTriple(const char* text, const Preferences& prefs);
const DateTriple& LastDateTriple();

bool IsEightDigitDate(const char* text);
bool IsSixDigitDate(const char* text);

// A tokenizer over a private copy: adjacent delimiters give empty tokens and a delimiter at the very
// end gives a last, empty token. Each caller may keep its own.
class TokenScanner {
public:
    // Starts over a copy of the text (null goes on in the current copy).
    const char* Next(const char* text, const char* delimiters);
private:
    std::string copy_;
    size_t position_ = 0;
    bool active_ = false;
};
// The process-wide form of the tokenizer.
const char* NextToken(const char* text, const char* delimiters);

// Look-ups between an analysed file's name and its index, and the digit parsers of the statistics
// files' fixed-width dates and times.
// The index of the file of that name in a registration map, -1 when none has it.
int FileIndexIn(const std::map<std::string, InputFile>& files, std::string_view name);
int GetFileIndex(const char* name);
int GetDiskUseFileIndex(const char* name);
const char* GetFileNameByIndex(int index);
std::optional<DateRecord> ParseDateDigits(const char* text);
DateRecord* ParseTimeDigits(DateRecord* record, const char* text);
int ParseTwoDigits(const char* text);
