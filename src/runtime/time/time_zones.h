// Time zones: zone codes (0 none, 0x0ACE00nn fixed quarter-hour offsets, else zone ids), zone data
// read from 'ZWtz' resources (98 header, 99 zone list, 100 rule text in the tz source format), the
// rule-text parser, the transitions built from it, and conversions between zones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/memhandle.h"

constexpr int32_t kZoneNone = 0;
constexpr int32_t kZoneUtc = 0x0ACE0000;
constexpr uint32_t kZoneDataMagic = 0xBAADF00Du;
constexpr int16_t kZoneHeaderId = 98, kZoneListId = 99, kZoneRulesId = 100, kZoneDisplayNamesId = 131;

// A day within a month: kind 0 a fixed day; kind 1 the n-th (week 1-5) or last (week 0) weekday;
// kind 2 the last weekday on or before `day`; kind 3 the first weekday on or after `day`.
struct DayRelative {
    int16_t kind = 0;
    int16_t day = 1;
    int16_t week = 0;
    int16_t weekday = 1;  // 1 = Sunday ... 7 = Saturday
};

enum TimeOption : int16_t { kTimeWall = 0, kTimeUniversal = 1, kTimeStandard = 2 };

struct ZoneRule {
    std::string name;
    int16_t fromYear = 0;  // 0 for "min"
    int16_t toYear = 0;    // 0 for "max"
    int16_t month = 1;
    DayRelative on;
    int16_t atHour = 0, atMinute = 0;
    int16_t atOption = kTimeWall;
    int16_t saveHours = 0, saveMinutes = 0;
    std::string letters;
    int32_t SaveSeconds() const;
};

struct ZoneLine {
    std::string zoneName;
    int32_t gmtOffset = 0;
    bool hasRule = false;
    std::string ruleName;
    int32_t fixedSave = 0;
    std::string format;
    int16_t untilYear = 0;  // 0: no until
    int16_t untilMonth = 1;
    DayRelative untilDay;
    int16_t untilHour = 0, untilMinute = 0, untilSecond = 0;
    int16_t untilOption = kTimeWall;
};

struct ZoneTransition {
    uint32_t time = 0;  // local wall-clock time in force just before the change
    int32_t gmtOffset = 0;
    int32_t save = 0;
    const ZoneLine* line = nullptr;
    const ZoneRule* rule = nullptr;
};

struct ZoneEntry {
    bool primary = false;
    int32_t id = 0;
    std::string name;
    std::vector<ZoneTransition> transitions;
    bool built = false;
    bool building = false;
};

// The rules and zone lines read from the rule text.
struct ZoneRecordStore {
    std::vector<ZoneRule> rules;
    std::vector<ZoneLine> lines;
    void AddRule(const ZoneRule& rule);
    void AddLine(const ZoneLine& line);
    void Clear();
};

// Reads rule text. A line that cannot be read is reported ("TZDataParser: ...") and skipped; the
// lines before and after it are kept.
class TZDataParser {
public:
    enum Symbol : int {
        kEnd = 0, kComment = 1, kRule = 2, kNumber = 3, kColon = 4, kWord = 5, kMonth = 6, kWeekday = 7,
        kFirst = 8, kLast = 9, kCompare = 10, kZone = 11, kLink = 12, kLineEnd = 13, kMin = 14, kMax = 15,
        kOnly = 16
    };
    struct Token {
        int type = kEnd;
        int32_t value = 0;
        std::string text;
    };

    void Init(ZoneRecordStore* store);
    void Attach(MemHandle text);
    bool ParseText(MemHandle text);
    bool ParseBytes(const char* text, size_t length);
    void Abort();

    bool NextToken();
    bool Accept(int type);
    bool Expect(int type);
    bool ParseHMS(int32_t* seconds);
    bool ParseDayRelative(DayRelative* day);
    bool ExpectDayRelative(DayRelative* day);
    bool ParseTimeOption(int16_t* option);
    bool ParseRuleLine();
    bool ParseZoneLines();
    bool ParseLinkNames();
    void SkipLineEnd();

    const Token& Current() const { return token_; }
    int ErrorCount() const { return errors_; }

private:
    void Fail(const std::string& message);
    void SkipToNextLine();
    bool ParseOneZoneLine(const std::string& name);

    ZoneRecordStore* store_ = nullptr;
    MemHandle handle_ = 0;
    const char* text_ = nullptr;
    size_t length_ = 0;
    size_t pos_ = 0;
    Token token_;
    bool failed_ = false;  // the current line is bad
    bool lastHadUntil_ = false;
    int errors_ = 0;
};

// Conversions.
uint32_t ConvertZoneTime(uint32_t time, int32_t fromZone, int32_t toZone);
bool GetZoneOffsetAt(uint32_t time, bool isUniversal, int32_t zone, int32_t* total, int32_t* gmt, int32_t* save);
bool GetZoneTransition(int32_t zone, uint32_t time, bool isUniversal, ZoneTransition* out, int* index);
bool FindTransition(ZoneEntry* entry, uint32_t time, bool isUniversal, int* index);
int32_t GetZoneUtcOffset(uint32_t localTime, int32_t zone);
bool IsKnownZone(int32_t code);
// The name the forms use: 0, a fixed-offset zone or a zone of the table.
inline bool IsKnownTimeZone(int32_t code) { return IsKnownZone(code); }
bool IsFixedOffsetZone(int32_t code);
ZoneEntry* FindZone(int32_t id);
int32_t FindZoneIdByName(const unsigned char* name);
int FormatZoneOffset(int32_t seconds, unsigned char* out, int size);
int GetZoneName(int textLength, const char* text, int32_t zone, bool offsetForm, unsigned char* out, int size);
MemHandle GetZoneNameHandle(int32_t zone, bool offsetForm, const char* text, int textLength);
int GetZoneNameOrOffset(int32_t zone, bool offsetForm, unsigned char* out, int size, const char* text, int textLength);

// The time of one rule occurrence as local wall-clock seconds; 0xFFFFFFFF when there is none.
uint32_t RuleTime(int month, const DayRelative& day, int year, int hour, int minute, int second, int option,
                  int32_t gmtOffset, int32_t save);
void BuildTransitions(ZoneEntry* entry);

// Zone data life.
void LoadZoneData();
void ReloadZoneData();
void UnloadZoneData();
uint32_t GetZoneDataStamp();
// The record store and zone table of the loaded data (for inspection).
const ZoneRecordStore& LoadedZoneRecords();
const std::vector<ZoneEntry>& LoadedZoneTable();
