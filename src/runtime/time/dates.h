// Framework dates: unsigned 32-bit seconds since 1904-01-01 00:00:00 local wall-clock time, the
// seven-field DateRecord, file-time conversions, calendar steps, digit forms and time-of-day texts.
#pragma once
#include <cstdint>

// 100-nanosecond units since 1601-01-01 00:00:00, carrying wall-clock time (no UTC shift).
struct FILETIME_Q {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

struct DateRecord {
    int16_t year;
    int16_t month;      // 1-12
    int16_t day;        // 1-31
    int16_t hour;       // 0-23
    int16_t minute;     // 0-59
    int16_t second;     // 0-59
    int16_t dayOfWeek;  // 1 = Sunday ... 7 = Saturday
};
static_assert(sizeof(DateRecord) == 14);

constexpr uint32_t kMaxSeconds1904 = 0xFFFFFFFFu;  // 2040-02-06 06:28:15

// Conversions.
void InitEpoch1904();
uint64_t Epoch1904FileTime();
uint32_t FileTimeToSeconds1904(uint64_t fileTime);
bool FileTimeToSeconds1904Checked(uint64_t fileTime, uint32_t* out);
void Seconds1904ToFileTime(uint32_t seconds, uint64_t* out);
void SecondsToDateRecord(uint32_t seconds, DateRecord* record);
bool DateRecordToSeconds(const DateRecord* record, uint32_t* out);
uint32_t ZeroSeconds();

// The platform-shaped conversions under the above: proleptic Gregorian, 1601 to 30827, milliseconds 0.
bool SystemFieldsToFileTime(int year, int month, int day, int hour, int minute, int second, uint64_t* out);
void FileTimeToFields(uint64_t fileTime, DateRecord* record);

// Calendar steps on a record; each returns true when it stepped.
bool NextMonth(DateRecord* record);
bool PrevMonth(DateRecord* record);
bool NextYear(DateRecord* record);
bool PrevYear(DateRecord* record);
void ClampDayToMonth(DateRecord* record);
bool IsLeapYear(int year);
int DaysInMonth(int month, int year);  // 0 for a month outside 1-12

// Calendar operations on seconds.
bool NextMonthSeconds(uint32_t* seconds);
bool PrevMonthSeconds(uint32_t* seconds);
bool NextYearSeconds(uint32_t* seconds);
bool PrevYearSeconds(uint32_t* seconds);
uint32_t StartOfDay(uint32_t seconds);
uint32_t StartOfMonth(uint32_t seconds);
uint32_t StartOfWeek(uint32_t seconds, int firstDayOfWeek);
uint32_t SecondsToEndOfDay(uint32_t seconds);
int CompareDays(uint32_t a, uint32_t b);
int DayOfWeek(uint32_t seconds);
// Weeks begin on Monday; week 1 holds the year's first Thursday; earlier January days are week 52.
int WeekOfYear(uint32_t seconds);
uint32_t AddSecondsClamped(uint32_t value, uint32_t delta, bool add);
uint32_t AddSecondsInZone(uint32_t seconds, uint32_t delta, int32_t zone, int32_t otherZone, bool add);
uint32_t DiffSecondsInZone(uint32_t a, uint32_t b, int32_t zone, int32_t otherZone);
uint32_t AddSecondsLocal(uint32_t seconds, uint32_t delta, int32_t zone, bool add);
uint32_t DiffSecondsLocal(uint32_t a, uint32_t b, int32_t zone);

// Digit forms, written into length-prefixed strings (byte 0 = length).
void AppendFourDigits(int value, unsigned char* pString);
void AppendTwoDigits(int value, unsigned char* pString);
void DateToDigits(const DateRecord* record, unsigned char* out);
void DateTimeToDigits(const DateRecord* record, unsigned char* out);
void DateTimeSecondsToDigits(const DateRecord* record, unsigned char* out);
const char* ScanFourDigits(const char* text, int* out);
const char* ScanTwoDigits(const char* text, int* out);
bool ParseYmdDigits(const char* text, DateRecord* record);
bool ParseDateTimeDigits(const char* text, DateRecord* record);
bool ParseDateTimeSecondsDigits(const char* text, DateRecord* record, bool optionalTime);
bool ParseYmdDigitsP(const unsigned char* pString, DateRecord* record);
bool ParseDateTimeDigitsP(const unsigned char* pString, DateRecord* record);
bool ParseDateTimeSecondsDigitsP(const unsigned char* pString, DateRecord* record, bool optionalTime);

// Time of day in the user's 12- or 24-hour convention.
bool LocaleUses24Hour();
// Tests and settings may pin the convention: 1 = 24-hour, 0 = 12-hour, -1 = ask the locale again.
void SetTimeConventionOverride(int twentyFour);
void FormatTimeOfDayLocale(unsigned char* out, int hour, int minute);
// 0 invalid, 1 no text, 2 valid and rewritten, 3 valid and unchanged. `text` is a 256-byte PString.
int ParseTimeOfDay(unsigned char* text, int* hour, int* minute, bool reformat, int32_t seconds, int pmBelow);
const unsigned char* ExtractTimeOfDay(const unsigned char* text, int* hour, int* minute, int pmBelow);
