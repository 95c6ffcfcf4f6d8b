// The analyser's fixed vocabularies: events and their codes, access methods, client platforms,
// protocols with their flag bits and counters, countries, separators, hour/day/month labels, chart
// titles and files, and the server performance counters. Every table ends with an all-zero row.
// Rows whose counters point into the run-wide record are built on first use.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"

// {name, code, 0, 0}: events, access methods, platforms, labels.
struct NameCodeRow {
    const char* name;
    int32_t code;
    int32_t a;
    int32_t b;
};

// {variant name, variant id, column numbers ending at the first 0}.
struct EventColumnRow {
    const char* name;
    int32_t id;
    int32_t column[15];
};

// {name, number, counter, 0}: tables whose rows count something in the run-wide record.
struct CountRow {
    const char* name;
    int32_t id;
    int32_t* counter;
    int32_t zero;
};

struct ProtocolRecord {
    int16_t Id;
    FourCC Usage;
    char Key[32];
    uint32_t Flag;
    int32_t* Counters;  // the protocol's 24 hourly counters in the run-wide record
};

struct StatIdPairRow {
    int32_t firstId;
    int32_t secondId;
    int32_t protocolId;
    int32_t* counter;
};

struct ComparisonProtocolRow {
    int32_t code;
    FourCC usage;
    FourCC tableCode;
    int16_t protocolId;
    const char* name;
};

struct CountryNameRow {
    const char* code;
    const char* name;
};

// The 60-byte country record kept in the country keyed tables.
struct CountryRecord {
    char code[3];
    char name[53];
    int32_t pictureId;
};
static_assert(sizeof(CountryRecord) == 60);

struct SeparatorRow {
    const char* name;
    int32_t code;
    int32_t character;
};

struct ChartTitleRow {
    int32_t code;
    const char* title;
    const char* file;
};

struct IndexNameRow {
    int32_t index;
    const char* name;
};

// {name index, server statistic code, two control numbers, two display settings, group}.
struct PerformanceRow {
    int32_t nameIndex;
    int32_t statCode;
    int32_t control1;
    int32_t control2;
    int32_t display1;
    int32_t display2;
    int32_t group;
};
static_assert(sizeof(PerformanceRow) == 28);

extern const NameCodeRow EventNameTable[44];
extern const NameCodeRow EventIndexTable[43];
extern const NameCodeRow AccessMethodTable[14];
extern const NameCodeRow PlatformTable[13];
extern const SeparatorRow SeparatorTable[11];
extern const NameCodeRow HourLabelTable[25];
extern const NameCodeRow HourNumberTable[27];
extern const NameCodeRow WeekdayNameTable[8];
extern const NameCodeRow MonthNameTable[13];
extern const NameCodeRow MonthAbbrevTable[13];
extern const ChartTitleRow ChartTitleTable[14];
extern const ChartTitleRow ChartTitleByProtocol[14];
extern const ChartTitleRow WeeklyChartTitleTable[14];
extern const ChartTitleRow MonthlyChartTitleTable[14];
extern const IndexNameRow PerformanceCounterNames[16];
extern const PerformanceRow PerformanceTable[15];
extern const ComparisonProtocolRow ComparisonProtocolTable[13];
extern const CountryNameRow CountryTable[233];
extern const CountryRecord CountryPictureRows[246];
extern const CountryRecord CountryFlagRows[246];

// Event column layouts of the generic report table window (173 and 174 rows with the end row).
const EventColumnRow* EventColumnTable();
const EventColumnRow* EventColumnTable2();

// Tables whose rows point at counters of the run-wide record.
const CountRow* ProtocolSummaryTable();
const CountRow* PlatformIconTable();
const CountRow* PlatformTitleTable();
const CountRow* PlatformChartTable();
const CountRow* PlatformPageTable();
const ProtocolRecord* ProtocolRecordTable();
const StatIdPairRow* StatIdPairTable();
