// The stored records of an analysis: their start values, whole-record transfer and the counting
// that moves a finished file's counts into the run-wide record.
#include "core/analysis_records.h"

#include <bit>
#include <cstring>

// Every offset of the stored layouts, checked against the file format.
static_assert(offsetof(AnalysisState, TotalLogins) == 48);
static_assert(offsetof(AnalysisState, PlatformLogins) == 52);
static_assert(offsetof(AnalysisState, AnalysisDone) == 100);
static_assert(offsetof(AnalysisState, ReportWritten) == 104);
static_assert(offsetof(AnalysisState, FileChoiceList) == 108);
static_assert(offsetof(AnalysisState, SelectedFile) == 112);
static_assert(offsetof(AnalysisState, TotalBytes) == 212);
static_assert(offsetof(AnalysisState, FilesOpened) == 236);
static_assert(offsetof(AnalysisState, SettingsChanged) == 240);
static_assert(offsetof(AnalysisState, SingleFileName) == 241);
static_assert(offsetof(AnalysisState, HourlyLogins) == 756);
static_assert(offsetof(AnalysisState, WeekdayLogins) == 1908);
static_assert(offsetof(AnalysisState, MonthlyLogins) == 2292);
static_assert(offsetof(AnalysisState, HourlyLoginTotal) == 2916);
static_assert(offsetof(AnalysisState, PendingDispose) == 3012);
static_assert(offsetof(AnalysisState, StartTick) == 3016);
static_assert(offsetof(AnalysisState, RemainingSeconds) == 3024);
static_assert(offsetof(AnalysisState, CurrentInput) == 3032);
static_assert(offsetof(AnalysisState, FileKindCounts) == 3036);
static_assert(offsetof(AnalysisState, NextInput) == 3052);
static_assert(offsetof(AnalysisState, InputStarted) == 3056);
static_assert(offsetof(AnalysisState, FilesDone) == 3060);
static_assert(offsetof(AnalysisState, LastNotify) == 3064);
static_assert(offsetof(AnalysisState, SelectedEvent) == 3088);
static_assert(offsetof(AnalysisState, DiskUseDone) == 3090);
static_assert(offsetof(AnalysisState, FilesFromList) == 3093);
static_assert(offsetof(AnalysisState, RunMode) == 3096);
static_assert(offsetof(AnalysisState, DetailHours) == 3100);
static_assert(offsetof(AnalysisState, DetailName) == 3196);
static_assert(offsetof(AnalysisState, LiveView) == 3296);
static_assert(offsetof(AnalysisState, LiveGroup) == 3300);
static_assert(offsetof(AnalysisState, InboundByHour) == 3304);
static_assert(offsetof(AnalysisState, OutboundByHour) == 3400);
static_assert(offsetof(AnalysisState, CallsByHour) == 3496);
static_assert(offsetof(AnalysisState, CallsByWeekday) == 3592);
static_assert(offsetof(AnalysisState, CallsByMonth) == 3624);
static_assert(offsetof(AnalysisState, InboundCalls) == 3676);
static_assert(offsetof(AnalysisState, AnalysisKind) == 3684);
static_assert(offsetof(AnalysisState, SecondSetOpen) == 3688);
static_assert(offsetof(AnalysisState, NestedMapsBuilt) == 3692);
static_assert(offsetof(AnalysisState, SaveMode) == 3696);
static_assert(offsetof(AnalysisState, WebTablesReady) == 3700);
static_assert(offsetof(AnalysisState, CategoryCount) == 3704);
static_assert(offsetof(AnalysisState, SummaryView) == 3708);

static_assert(offsetof(FileAnalysis, Path) == 4);
static_assert(offsetof(FileAnalysis, Name) == 260);
static_assert(offsetof(FileAnalysis, AccessLogins) == 324);
static_assert(offsetof(FileAnalysis, PlatformLogins) == 372);
static_assert(offsetof(FileAnalysis, WeekdayTotal) == 420);
static_assert(offsetof(FileAnalysis, HourlyLogins) == 452);
static_assert(offsetof(FileAnalysis, WeekdayLogins) == 1604);
static_assert(offsetof(FileAnalysis, MonthlyLogins) == 1988);
static_assert(offsetof(FileAnalysis, RecordHour) == 2612);
static_assert(offsetof(FileAnalysis, RecordWeekday) == 2614);
static_assert(offsetof(FileAnalysis, RecordMonth) == 2616);
static_assert(offsetof(FileAnalysis, HasOuColumn) == 2618);
static_assert(offsetof(FileAnalysis, HasIpColumn) == 2620);
static_assert(offsetof(FileAnalysis, PerfValue1) == 2624);
static_assert(offsetof(FileAnalysis, PerfValue2) == 2628);
static_assert(offsetof(FileAnalysis, FileIndex) == 2632);

static_assert(offsetof(InputFileRecord, Name) == 4);
static_assert(offsetof(InputFileRecord, HasOuColumn) == 68);
static_assert(offsetof(InputFileRecord, HasIpColumn) == 69);
static_assert(offsetof(InputFileRecord, MonthlyPeriod) == 72);
static_assert(offsetof(InputFileRecord, Index) == 74);
static_assert(offsetof(InputFileRecord, Delimiter) == 76);
static_assert(offsetof(InputFileRecord, DatesVariable) == 78);
static_assert(offsetof(InputFileRecord, Size) == 80);
static_assert(offsetof(InputFileRecord, TimeMode) == 84);
static_assert(offsetof(InputFileRecord, Kind) == 88);
static_assert(offsetof(InputFileRecord, FileDate) == 92);
static_assert(offsetof(InputFileRecord, ReaderStatus) == 96);
static_assert(offsetof(InputFileRecord, reserved100) == 100);
static_assert(offsetof(InputFileRecord, reserved104) == 104);

// The records are stored as they lie in memory: this layout is little-endian only.
static_assert(std::endian::native == std::endian::little);

namespace {

template <typename T>
std::vector<uint8_t> BytesOf(const T& record) {
    std::vector<uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &record, sizeof(T));
    return out;
}

template <typename T>
void CopyAtMost(T& record, const uint8_t* data, size_t length) {
    if (!data) return;
    std::memcpy(&record, data, length < sizeof(T) ? length : sizeof(T));
}

void PutZero32(std::vector<uint8_t>& bytes, size_t offset) {
    std::memset(bytes.data() + offset, 0, 4);
}

// Access-method kind (index) to its slot in the file count order and the file block order.
// Kind 4 (Internet) has no protocol of its own.
constexpr int kFileCountSlot[14] = {-1, 0, 1, 9, -1, 2, 3, 4, 5, 6, 7, 11, 10, 8};
constexpr int kFileBlock[14] = {-1, 0, 1, 9, -1, 2, 3, 4, 5, 6, 7, 10, 11, 8};

// File count order slot -> ProtocolLogins element (count order).
constexpr int kFileCountToRunCount[12] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 11, 10, 9};
// File platform kind order -> run-wide platform field order.
constexpr int kFilePlatformToRun[12] = {0, 1, 3, 6, 5, 2, 4, 7, 8, 9, 10, 11};
// File block -> run-wide hourly block (hour block order).
constexpr int kFileBlockToHourBlock[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 9, 10};

ProcessingState gProcessingState{};

}  // namespace

AnalysisState gAnalysisState{};
FileAnalysis gCurrentFileAnalysis{};

namespace {

struct AnalysisStateInit {
    AnalysisStateInit() { InitAnalysisStateFields(gAnalysisState); }
} gAnalysisStateInit;

}  // namespace

void InitAnalysisStateFields(AnalysisState& s) {
    std::memset(s.FileKindCounts, 0, sizeof s.FileKindCounts);
    s.NextInput = 0;
    s.StartTick = 0;
    s.DiskUseDone = 0;
    s.FilesFromList = 0;
    s.TotalBytes = 0;
    s.RunMode = -1;
    s.LiveView = 0;
    s.LiveGroup = -1;
    s.InboundCalls = 0;
    s.OutboundCalls = 0;
    s.AnalysisKind = 4;
    s.SecondSetOpen = 0;
    s.NestedMapsBuilt = 0;
    s.WebTablesReady = 0;
    s.ReportWritten = 0;
    s.CategoryCount = 0;
    s.SummaryView = 0;
}

void ClearAnalysisState(AnalysisState& state, ProcessingState& processing) {
    std::memset(&state, 0, sizeof state);
    std::memset(&processing, 0, sizeof processing);
}

void InitInputFileRecord(InputFileRecord& r) {
    std::memset(&r, 0, sizeof r);
    r.HasOuColumn = 0;
    r.HasIpColumn = 0;
    r.MonthlyPeriod = -1;
    r.Index = -1;
    r.DatesVariable = -1;
    r.Size = 0;
    r.TimeMode = 0;
    r.Kind = 0;
    r.reserved100 = 0;
}

std::vector<uint8_t> SerializeAnalysisState(const AnalysisState& state) {
    std::vector<uint8_t> out = BytesOf(state);
    PutZero32(out, offsetof(AnalysisState, FileChoiceList));
    PutZero32(out, offsetof(AnalysisState, PendingDispose));
    PutZero32(out, offsetof(AnalysisState, CurrentInput));
    PutZero32(out, offsetof(AnalysisState, NextInput));
    return out;
}

void LoadAnalysisState(AnalysisState& state, const uint8_t* data, size_t length) {
    // The slots that only mean something in the running program keep their live values.
    const uint32_t choice = state.FileChoiceList, pending = state.PendingDispose,
                   current = state.CurrentInput, next = state.NextInput;
    CopyAtMost(state, data, length);
    state.FileChoiceList = choice;
    state.PendingDispose = pending;
    state.CurrentInput = current;
    state.NextInput = next;
}

std::vector<uint8_t> SerializeFileAnalysis(const FileAnalysis& record) {
    std::vector<uint8_t> out = BytesOf(record);
    PutZero32(out, offsetof(FileAnalysis, Source));
    return out;
}

void LoadFileAnalysis(FileAnalysis& record, const uint8_t* data, size_t length) {
    std::memset(&record, 0, sizeof record);
    CopyAtMost(record, data, length);
    record.Source = 0;
    // Texts read from a file are kept terminated whatever the file holds.
    record.Path[sizeof record.Path - 1] = '\0';
    record.Name[sizeof record.Name - 1] = '\0';
}

std::vector<uint8_t> SerializeInputFile(const InputFileRecord& record) {
    std::vector<uint8_t> out = BytesOf(record);
    PutZero32(out, offsetof(InputFileRecord, File));
    PutZero32(out, offsetof(InputFileRecord, FileDate));
    return out;
}

void LoadInputFile(InputFileRecord& record, const uint8_t* data, size_t length) {
    CopyAtMost(record, data, length);
    record.File = 0;
    record.FileDate = 0;
    record.Name[sizeof record.Name - 1] = '\0';
    record.Delimiter[1] = '\0';
}

void AddFileIntoAnalysisState(const FileAnalysis& file, AnalysisState& state) {
    for (int i = 0; i < 12; ++i) {
        state.ProtocolLogins[kFileCountToRunCount[i]] += file.AccessLogins[i];
        state.PlatformLogins[kFilePlatformToRun[i]] += file.PlatformLogins[i];
    }
    for (int block = 0; block < kProtocolBlocks; ++block) {
        int32_t* hours = state.HourlyLogins[kFileBlockToHourBlock[block]];
        for (int h = 0; h < kHours; ++h) hours[h] += file.HourlyLogins[block][h];
        for (int d = 0; d < kWeekdaySlots; ++d) state.WeekdayLogins[block][d] += file.WeekdayLogins[block][d];
        for (int m = 0; m < kMonthSlots; ++m) state.MonthlyLogins[block][m] += file.MonthlyLogins[block][m];
    }
}

int FileCountSlotOfKind(int accessKind) {
    return accessKind >= 0 && accessKind < 14 ? kFileCountSlot[accessKind] : -1;
}

int FileBlockOfKind(int accessKind) {
    return accessKind >= 0 && accessKind < 14 ? kFileBlock[accessKind] : -1;
}

bool CountFileLogin(FileAnalysis& r, int accessKind, bool countBlocks) {
    const int slot = FileCountSlotOfKind(accessKind);
    const int block = FileBlockOfKind(accessKind);
    const int hour = r.RecordHour, weekday = r.RecordWeekday, month = r.RecordMonth;
    if (slot < 0 || block < 0) return false;
    if (hour < 0 || hour >= kHours || weekday < 1 || weekday > 7 || month < 1 || month > 12) return false;
    ++r.WeekdayTotal[weekday];
    if (!countBlocks) return true;
    ++r.AccessLogins[slot];
    ++r.HourlyLogins[block][hour];
    ++r.WeekdayLogins[block][weekday];
    ++r.MonthlyLogins[block][month];
    return true;
}

bool CountFilePlatform(FileAnalysis& r, int platformKind) {
    if (platformKind < 1 || platformKind > 12) return false;
    ++r.PlatformLogins[platformKind - 1];
    return true;
}

ProcessingState& GetProcessingState() { return gProcessingState; }

std::vector<FileAnalysis>& GetFileAnalyses() {
    static std::vector<FileAnalysis> analyses;
    return analyses;
}
