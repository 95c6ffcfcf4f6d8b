// Small text utilities: messages from string lists, counts and sizes with unit letters, integers in
// bases 2-64, durations, the n-th weekday of a month, ISO 8601 stamps, ";" item lists, base64.
#pragma once
#include <cstdint>

#include "runtime/memhandle.h"

// Duration and unit string lists.
constexpr int16_t kDurationPluralList = 143;
constexpr int16_t kDurationSingularList = 147;
constexpr int16_t kDurationUnitNameList = 609;

// Depth counter raised while a guard lives.
class RecursionGuard {
public:
    RecursionGuard();
    ~RecursionGuard();
    RecursionGuard(const RecursionGuard&) = delete;
    RecursionGuard& operator=(const RecursionGuard&) = delete;
    static int Depth();
};

void SetSharedPointer(void* pointer);
void* GetSharedPointer();
void** FreeBlockAndClear(void** block);

// Item `index` of list `list` used as a format for the remaining arguments. The item's conversions
// are checked against the arguments' kinds first: a text from resources never drives the formatter
// blindly. Returns 1 when the item exists; `out` is empty otherwise.
int FormatListCString(char* out, int16_t list, int index, ...);
int FormatListString(unsigned char* out, int16_t list, int index, ...);

void FormatCountWithUnit(int32_t value, bool inThousands, unsigned char* out);
void FormatSizeWithUnit(double value, unsigned char* out, int type, int base);

int64_t ParseInt64N(const char* text, int limit, const char** end, int base);
uint64_t ParseUInt64N(const char* text, int limit, const char** end, int base);
int64_t ParseInt64(const char* text, const char** end, int base);
uint64_t ParseUInt64(const char* text, const char** end, int base);
int64_t ParseInt64Alt(const char* text, const char** end, int base);
uint64_t ParseUInt64Alt(const char* text, const char** end, int base);

void FormatDateTimePStr(uint32_t time, int dateKind, int timeKind, unsigned char* out, int maximum);
// Seconds since 1904, or 0xFFFFFFFF when the date cannot be had.
uint32_t NthWeekdayOfMonth(int year, int month, int week, int weekday, int hour, int minute, int second);
int FormatIso8601Utc(uint32_t time, int32_t zone, char* out, int size);

// Callback for unit texts: (unit buffer of 20 bytes, list id, item, 0, unit word, count).
using DurationTextProc = void (*)(char* out, int16_t list, int item, int reserved, const char* unitWord, int32_t count);
int FormatDuration(uint32_t seconds, char* out, int maximum, int type, int unitFlags, DurationTextProc callback);
int FormatDurationP(uint32_t seconds, unsigned char* out, int maximum, int type, int unitFlags, DurationTextProc callback);
uint32_t ParseDuration(const char* text, int length);
void ParseClockTime(const unsigned char* pString, int32_t* hours, int32_t* minutes, int32_t* seconds);

// Item lists "name=number;name;..." given as a cursor and the address of their last byte.
bool NextListItem(const char** cursor, const char* last, unsigned char* name, int32_t* number);
int CountListItems(const char* text, int length, const unsigned char* name);
int CountHandleListItems(MemHandle handle, const unsigned char* name);
int FindListItemNumber(int index, const char* text, int length, int32_t* number, const unsigned char* name);
int GetListItem(int32_t number, const char* text, int length, unsigned char* name, int16_t* position);
int FindListItem(const char* text, int length, const unsigned char* name, int32_t* number);

int CountOccurrences(const char* text, const char* pattern);
int Base64Decode(const char* text, int length, unsigned char* out);
int Base64Encode(const unsigned char* data, int length, char* out, const char* separator);
