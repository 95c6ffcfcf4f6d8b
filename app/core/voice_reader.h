// The reader of the voice service's call statistics: calls and durations per user, channel use
// by hour, the calls of each user per file and direction, and one summary per voice file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "core/input_file.h"

class CVozevevaApp;

constexpr int kVoiceLinesPerStep = 100;
constexpr int kVoiceMaxFields = 17;

// One user's calls, kept by user key in CallTable (all files) and FileCallTables (per file).
struct CallRecord {
    int32_t fileIndex = -2;  // the file of the user's first call
    int32_t userId = -1;
    char name[100] = {};
    char dn[16] = {};
    int16_t spare = -1;
    int32_t inboundCalls = 0;
    int32_t outboundCalls = 0;
    int32_t inboundSeconds = 0;
    int32_t outboundSeconds = 0;
};
static_assert(sizeof(CallRecord) == 144);

// One channel's calls by hour and the directions it carried (bit 1 inbound, bit 2 outbound).
struct ChannelRecord {
    int32_t inbound[24];
    int32_t outbound[24];
    int32_t mask;
};
static_assert(sizeof(ChannelRecord) == 196);

// One call: parties are indexes in VoiceNumbers; bit i of the type is entry i of CallKindNames,
// bit 31 a type text the list lacks.
struct VoiceCall {
    int32_t lineOffset;
    int32_t duration;
    int32_t party1;
    int32_t party2;
    int32_t typeBits;
};

struct CallSeries {
    int32_t count = 0;
    int32_t seconds = 0;
    std::vector<VoiceCall> calls;
};

// One voice file's summary.
struct VoiceFileAnalysis {
    uint32_t file;  // reference slot, 0 when stored
    int32_t fileIndex;
    char name[104];
    int32_t inboundSeconds;
    int32_t outboundSeconds;
    int32_t inboundByHour[24];
    int32_t inboundByWeekday[8];
    int32_t inboundByMonth[13];
    int32_t outboundByHour[24];
    int32_t outboundByWeekday[8];
    int32_t outboundByMonth[13];
};
static_assert(sizeof(VoiceFileAnalysis) == 480);

struct VoiceData {
    std::vector<VoiceFileAnalysis> VoiceFiles;
    // File index, direction (0 inbound, 1 outbound), VoiceUserTable index.
    std::map<int32_t, std::map<int32_t, std::map<int32_t, CallSeries>>> CallSeriesByUser;
    // File index, channel number.
    std::map<int32_t, std::map<int32_t, ChannelRecord>> VoiceChannelsByFile;
};

VoiceData& Voice();
void ClearVoiceTables();

// One call of the reader: 1 more to read, 2 the file has ended (and is closed).
int ReadVoiceStatChunk(CVozevevaApp& app, InputFile& file);
// One line (writable, NUL-terminated) into the tables and the current file summary; true when
// it was counted as a call.
bool HandleVoiceLine(char* line, size_t length, int64_t offset, int fileIndex, char delimiter);
// Adds the current file summary's calls into AnalysisState's voice fields.
void CopyHourSeries();
VoiceFileAnalysis& CurrentVoiceFile();
