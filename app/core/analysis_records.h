// The stored records of an analysis: the run-wide record, the per-file record, the input-file
// record and the processing state. Their byte layouts are a file format (saved analyses keep them
// whole), so each is a plain structure whose every offset is checked at compile time; slots that
// hold a pointer or handle in memory are 32-bit placeholders that are written as 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/os/base_types.h"

// Number of protocol blocks of the hourly, weekday and monthly counters.
constexpr int kProtocolBlocks = 12;
constexpr int kHours = 24;
constexpr int kWeekdaySlots = 8;  // 1 to 7, 1 = Sunday; element 0 stays zero
constexpr int kMonthSlots = 13;   // 1 to 12; element 0 stays zero

// Run-wide analysis record, stored whole as resource 'QNla' id 0.
struct AnalysisState {
    int32_t ProtocolLogins[12];    // count order
    int32_t TotalLogins;
    int32_t PlatformLogins[12];    // platform field order
    uint8_t AnalysisDone;
    uint8_t ReportFolderMade;
    uint8_t unused102[2];
    uint8_t ReportWritten;
    uint8_t unused105[3];
    uint32_t FileChoiceList;       // MemHandle of the file choice list
    char SelectedFile[100];
    uint32_t TotalBytes;
    uint32_t BytesRead;
    int32_t LinesRead;
    int32_t FileCount;
    int32_t OtherFileCount;
    int32_t DiskUseFileCount;
    int32_t FilesOpened;
    uint8_t SettingsChanged;
    uint8_t SingleFileName[256];   // length-prefixed
    uint8_t unused497[259];
    int32_t HourlyLogins[kProtocolBlocks][kHours];         // hour block order
    int32_t WeekdayLogins[kProtocolBlocks][kWeekdaySlots];  // file block order
    int32_t MonthlyLogins[kProtocolBlocks][kMonthSlots];    // file block order
    int32_t HourlyLoginTotal[kHours];
    uint32_t PendingDispose;       // pointer slot: the object itself is kept beside the record
    uint32_t StartTick;
    uint8_t unused3020[4];
    double RemainingSeconds;
    uint32_t CurrentInput;         // pointer slot
    int32_t FileKindCounts[4];
    uint32_t NextInput;            // map-position slot
    uint8_t InputStarted;
    uint8_t unused3057[3];
    int32_t FilesDone;
    int32_t LastNotify[6];
    int16_t SelectedEvent;
    uint8_t DiskUseDone;
    uint8_t HasIpColumn;
    uint8_t HasOuColumn;
    uint8_t FilesFromList;
    uint8_t unused3094[2];
    int32_t RunMode;
    int32_t DetailHours[kHours];
    char DetailName[100];
    int16_t LiveView;
    uint8_t unused3298[2];
    int32_t LiveGroup;
    int32_t InboundByHour[kHours];
    int32_t OutboundByHour[kHours];
    int32_t CallsByHour[kHours];
    int32_t CallsByWeekday[kWeekdaySlots];
    int32_t CallsByMonth[kMonthSlots];
    int32_t InboundCalls;
    int32_t OutboundCalls;
    int32_t AnalysisKind;
    uint8_t SecondSetOpen;
    uint8_t unused3689[3];
    int32_t NestedMapsBuilt;
    int32_t SaveMode;
    uint8_t WebTablesReady;
    uint8_t unused3701[3];
    int32_t CategoryCount;
    int32_t SummaryView;
};
constexpr size_t kAnalysisStateSize = 3712;

// Per-file analysis record, stored back to back as resource 'QNdt' id 0.
struct FileAnalysis {
    uint32_t Source;               // pointer slot
    char Path[256];
    char Name[64];
    int32_t AccessLogins[12];      // file count order
    int32_t PlatformLogins[12];    // platform kind order
    int32_t WeekdayTotal[kWeekdaySlots];
    int32_t HourlyLogins[kProtocolBlocks][kHours];          // file block order
    int32_t WeekdayLogins[kProtocolBlocks][kWeekdaySlots];
    int32_t MonthlyLogins[kProtocolBlocks][kMonthSlots];
    int16_t RecordHour;
    int16_t RecordWeekday;
    int16_t RecordMonth;
    int16_t HasOuColumn;
    int16_t HasIpColumn;
    uint8_t unused2622[2];
    int32_t PerfValue1;
    int32_t PerfValue2;
    int32_t FileIndex;
};
constexpr size_t kFileAnalysisSize = 2636;

// One input file found for a run, stored whole as resource 'QNfn'.
struct InputFileRecord {
    uint32_t File;                 // reference slot: the text-file object is kept beside the record
    char Name[64];
    uint8_t HasOuColumn;
    uint8_t HasIpColumn;
    uint8_t unused70[2];
    int16_t MonthlyPeriod;
    int16_t Index;
    char Delimiter[2];
    int16_t DatesVariable;
    uint32_t Size;
    int32_t TimeMode;
    int32_t Kind;
    uint32_t FileDate;             // reference slot
    int32_t ReaderStatus;
    uint8_t reserved100;
    uint8_t unused101[3];
    uint8_t reserved104[4];
};
constexpr size_t kInputFileSize = 108;

// The run's state-machine record.
struct ProcessingState {
    int32_t SaveStep;
    int32_t LoadStep;
    int32_t CompareStep;
    int32_t State;
    int32_t ReportStep;
};
constexpr size_t kProcessingStateSize = 20;

static_assert(sizeof(AnalysisState) == kAnalysisStateSize);
static_assert(sizeof(FileAnalysis) == kFileAnalysisSize);
static_assert(sizeof(InputFileRecord) == kInputFileSize);
static_assert(sizeof(ProcessingState) == kProcessingStateSize);

// Input kinds.
enum InputKind : int32_t {
    kKindUnknown = 0,
    kKindStatsFormat7 = 1,
    kKindWebBeforeRetag = 2,
    kKindDiskUse = 3,
    kKindStatsFormat8 = 4,
    kKindSpeedtally = 5,
    kKindLiveCounters = 6,
    kKindVoice = 7,
    kKindWebLog = 8,
};

// Protocol orders. Count order: ProtocolLogins and ProtocolSummaryTable. Hour block order:
// AnalysisState.HourlyLogins. File block order: the weekday and monthly blocks, and all blocks of
// FileAnalysis.
enum CountOrder { kCntQuillane, kCntHttp, kCntVoice, kCntPop3, kCntImap4, kCntSmtp, kCntNntp, kCntFtp,
                  kCntCifs, kCntFinger, kCntLdap, kCntGateway };
enum HourBlockOrder { kHbQuillane, kHbVoice, kHbHttp, kHbPop3, kHbImap4, kHbSmtp, kHbNntp, kHbFtp,
                      kHbCifs, kHbFinger, kHbLdap, kHbGateway };
enum FileBlockOrder { kFbQuillane, kFbVoice, kFbHttp, kFbPop3, kFbImap4, kFbSmtp, kFbNntp, kFbFtp,
                      kFbCifs, kFbGateway, kFbFinger, kFbLdap };

// Sets the fields whose start value is not zero and clears the run flags.
void InitAnalysisStateFields(AnalysisState& state);
// A run's start: every byte of the record and of the processing state to zero.
void ClearAnalysisState(AnalysisState& state, ProcessingState& processing);
// The constructor values of an input-file record.
void InitInputFileRecord(InputFileRecord& record);

// Whole-record transfer. Serialising writes 0 into every pointer, handle and reference slot, so the
// same content always gives the same bytes. Loading copies at most the record's size; a shorter
// source leaves the tail as it was.
std::vector<uint8_t> SerializeAnalysisState(const AnalysisState& state);
void LoadAnalysisState(AnalysisState& state, const uint8_t* data, size_t length);
std::vector<uint8_t> SerializeFileAnalysis(const FileAnalysis& record);
// Loads into a zeroed record, as opening a saved analysis does.
void LoadFileAnalysis(FileAnalysis& record, const uint8_t* data, size_t length);
std::vector<uint8_t> SerializeInputFile(const InputFileRecord& record);
void LoadInputFile(InputFileRecord& record, const uint8_t* data, size_t length);

// Adds a finished file's counts into the run-wide record, each block in its own order.
void AddFileIntoAnalysisState(const FileAnalysis& file, AnalysisState& state);

// Counting into the current file record at its RecordHour, RecordWeekday and RecordMonth. The
// access-method kind (1 to 13) selects the slot and block; out-of-range kinds or date parts are
// skipped, never written. Returns true when something was counted.
bool CountFileLogin(FileAnalysis& record, int accessKind, bool countBlocks = true);
bool CountFilePlatform(FileAnalysis& record, int platformKind);
// Slot of an access-method kind in AccessLogins (file count order) and in the file blocks; -1 for
// kinds without a slot (0, 4 = Internet, out of range).
int FileCountSlotOfKind(int accessKind);
int FileBlockOfKind(int accessKind);

// The global records of the application. The readers ask for them with every record: the two
// they ask for most answer inline.
extern AnalysisState gAnalysisState;
extern FileAnalysis gCurrentFileAnalysis;
inline AnalysisState& GetAnalysisState() { return gAnalysisState; }
ProcessingState& GetProcessingState();
inline FileAnalysis& GetCurrentFileAnalysis() { return gCurrentFileAnalysis; }
std::vector<FileAnalysis>& GetFileAnalyses();
