// The report controller's protocol selection, hourly tables, file choosers, hit summaries, the
// default file, the Charts window's series and the Live Stats fills.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/live_counters.h"
#include "core/run_display.h"
#include "core/vozeveva_app.h"
#include "data/report_controller.h"
#include "data/report_text.h"
#include "platform/os/base_types.h"
#include "runtime/textops/number_format.h"

using report::AppendFormat;
using report::kAllFiles;

namespace {

// Both hooks stay null until their setters run, and the code that calls them tests for null first,
// so tables can be built with no window attached.
ProtocolTableHook gProtocolTableHook = nullptr;
LiveHourlyTableHook gLiveHourlyHook = nullptr;
// One selection shared by the whole process. SelectProtocol fills it, and its Counters refer to
// the data set's own hour block instead of a copy, so the record must not be used after that state
// is gone unless ResetProtocolSelection has cleared it.
ProtocolRecord gSelection{};
// The last hourly counts that BuildLiveHourlyTable copied. They outlive the call, because a later
// call for a protocol without a run-wide block shows them again.
std::array<int32_t, 24> gLiveHourly{};

// Ties a protocol index to its four-character usage code, its key text, its flag bit and its row
// in HourlyLogins. The block does not follow the index: index 3 uses block 11, while index 5 uses
// block 2.
struct SelectionRow {
    int32_t index;
    const char* usage;
    const char* key;
    uint32_t flag;
    int block;  // run-wide hour block
};
// Index 4 has no row, so selecting it changes nothing. A flag here must agree with the bit for the
// same index in ProtocolIndexFromFlags, which lists all of these but CIFS.
constexpr SelectionRow kSelectionRows[] = {
    {1, "Quse", "QUILLANE", 0x2, 0},        {2, "Vuse", "VOICE", 0x4000, 1},
    {3, "Guse", "GATEWAY", 0x400000, 11},   {5, "Huse", "HTTP", 0x10000, 2},
    {6, "Puse", "POP3", 0x20000, 3},        {7, "Iuse", "IMAP", 0x40000, 4},
    {8, "Suse", "SMTP", 0x100000, 5},       {9, "Nuse", "NNTP", 0x200000, 6},
    {10, "Ftus", "FTP", 0x80000, 7},        {11, "Fius", "FINGER", 0x2000000, 9},
    {12, "Luse", "LDAP", 0x4000000, 10},    {13, "Cuse", "CIFS", 0x8000000, 8},
};

// Hourly rows of 24 counts; the total is summed in single precision, as the tables always were.
std::string HourlyRows(const int32_t* counts) {
    // A float holds whole numbers exactly only up to 16,777,216. Above that the sum may round, so
    // a change to double or an integer could alter the printed percentages of large reports.
    float total = 0.0f;
    for (int h = 0; h < 24; ++h) total += static_cast<float>(counts[h]);
    std::string out;
    out.reserve(24 * 20);
    for (int h = 0; h < 24; ++h) {
        // The test for zero keeps an empty day from dividing by zero. Multiplying by 100.0 makes
        // the product a double, so a large count cannot overflow. With counts 3 and 1 and the rest
        // zero, the shares are 75.00 and 25.00.
        const double percent = total == 0.0f ? 0.0 : counts[h] * 100.0 / total;
        // A row is the hour span, the count and the share, parted by tabs and ended by a carriage
        // return. Hour 9 with 3 of 4 hits gives 09:10, 3 and 75.00%; the last row is labelled
        // 23:24.
        AppendFormat(out, "%.2d:%.2d\t%d\t%.02f%c\r", h, h + 1, counts[h], percent, '%');
    }
    return out;
}

// The range test also covers the index -1 that FindCountExtremes leaves when it saw no values;
// that and an hour without a name give empty text.
const char* HourLabel(int hour) {
    return hour >= 0 && hour < 24 && HourLabelTable[hour].name ? HourLabelTable[hour].name : "";
}

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A counter as an integer, truncated; what no integer holds is 0 or the nearest bound.
int64_t Truncated(double v) {
    // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(v)) return 0;
    // The limit lies a little under the largest 64-bit integer, about 9.223e18, so whatever passes
    // both tests fits the cast.
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

bool LiveWindowOpen(const CRunDisplay* display) { return display && display->HasWindow(RunWindow::LiveStats); }

// The Live Stats window's action boxes: the actions in byte order from box 6000.
constexpr const char* kLiveActionBoxes[41] = {
    "AddUser", "Approve", "Attach", "AutoReg", "ChangeUser", "Close", "CommLinkFail", "ConfCreate", "ConfDelete",
    "ConfDelivery", "ConfItemDel", "ConfPermissions", "ConfSubscribe", "Control", "Create", "DeleteUser",
    "Directory", "Download", "EditPermissions", "FoldCreate", "FoldDelete", "GetInfo", "History", "Login",
    "LoginFail", "Logout", "MsgDelete", "MsgDelivery", "MsgForward", "MsgReply", "Open", "OpenDeskTop",
    "Password", "PrivateChat", "PublicChat", "Resume", "SaveAttach", "Search", "Spam", "Upload", "WhosOnline"};

}  // namespace

void SetProtocolTableHook(ProtocolTableHook hook) { gProtocolTableHook = hook; }
void SetLiveHourlyTableHook(LiveHourlyTableHook hook) { gLiveHourlyHook = hook; }

// Hands the live tables their four fill functions. The lambdas capture nothing and ask for the
// live data set and the display at each call, so they hold no pointer that could go stale.
void InstallLiveStatsFills() {
    LiveTableOps ops;
    ops.updateFields = [](CVozevevaApp& app) {
        CReportController::UpdateLiveStatsFields(LiveDataSet(), app.GetRunDisplay());
    };
    ops.fillEventCounts = [](CVozevevaApp& app) {
        CReportController::FillLiveStatsEventCounts(LiveDataSet(), app.GetRunDisplay());
    };
    ops.buildHourlyTable = [](CVozevevaApp& app, int group) {
        // The window is tested here because BuildLiveHourlyTable does not look at the display; the
        // other three fills make the test themselves.
        if (LiveWindowOpen(app.GetRunDisplay())) CReportController::BuildLiveHourlyTable(LiveDataSet(), group, true);
    };
    ops.showServerCounters = [](CVozevevaApp& app) { CReportController::ShowLiveStatsServerCounters(app.GetRunDisplay()); };
    SetLiveTableOps(ops);
}

// --- Default file, notification record, small counting operations

void CReportController::SelectDefaultFile(AnalysisDataSet& ds) {
    AnalysisState& a = *ds.state;
    std::string selected;
    // FileKindCounts must already be filled by CountInputFileKinds. Two or more files in slot 0
    // select the all-files entry, one selects that file by name, and none leaves the selection as
    // it was.
    if (a.FileKindCounts[0] >= 2) {
        selected = kAllFiles;
    } else if (a.FileKindCounts[0] == 1) {
        for (const auto& [name, file] : *ds.inputFiles) {
            if (file.record.Kind == kKindStatsFormat7 || file.record.Kind == kKindStatsFormat8) selected = name;
        }
        // Slot 0 also counts Speedtally files, which the loop does not match. When the single file
        // is one of those, the earlier selection stays.
        if (selected.empty()) return;
    } else {
        return;
    }
    // Clearing the whole field and copying at most its size less one keeps a closing zero after
    // the name; a longer name is cut.
    std::memset(a.SelectedFile, 0, sizeof a.SelectedFile);
    std::memcpy(a.SelectedFile, selected.data(), std::min(selected.size(), sizeof a.SelectedFile - 1));
}

void CReportController::StoreNotifyArgs(AnalysisDataSet& ds, int32_t a, int32_t b, int32_t, int32_t c, int32_t d,
                                        int32_t e, int32_t f) {
    // The stored order differs from the argument order, and the unnamed fourth argument is
    // dropped. Arguments 1, 2, 3, 4, 5, 6, 7 after the data set are kept as 4, 5, 6, 7, 1, 2, with
    // the 3 left out.
    int32_t* n = ds.state->LastNotify;
    n[0] = c;
    n[1] = d;
    n[2] = e;
    n[3] = f;
    n[4] = a;
    n[5] = b;
}

int CReportController::AddHourlyCounts(const int32_t* source, int32_t* target) { return AddCounts(source, target, 24); }

int CReportController::ZeroCounts(int32_t* values, int32_t count) {
    if (values && count > 0) std::fill(values, values + count, 0);
    return 1;
}

int CReportController::AddCounts(const int32_t* source, int32_t* target, int32_t count) {
    if (!source || !target) return 1;
    // The sum is made in 64 bits and then held to the 32-bit range, so a full counter stays at
    // 2147483647 instead of wrapping to a negative number.
    for (int32_t i = 0; i < count; ++i) target[i] = Clamp32(int64_t{target[i]} + source[i]);
    return 1;
}

void CReportController::CopyHourlyCounts(const int32_t* source, int32_t* destination) { CopyCounts(source, destination, 24); }

// A null pointer or a count of zero or less leaves the destination as it was, so a caller with a
// fresh buffer must make sure the source is there.
void CReportController::CopyCounts(const int32_t* source, int32_t* destination, int32_t count) {
    if (source && destination && count > 0) std::copy(source, source + count, destination);
}

// Elements run from 0 to 12, where 0 is the total and the others are protocol indexes as
// ProtocolIndexFromFlags gives them. A user with no record for the file gives 0, just like one
// with no time spent.
int32_t CReportController::GetUserDuration(const AnalysisDataSet& ds, int32_t fileIndex, int32_t userIndex,
                                           int32_t element) {
    if (!ds.userCounts || element < 0 || element > 12) return 0;
    const UserCounts* counts = ds.userCounts->Find(fileIndex, userIndex);
    return counts ? counts->durations[element] : 0;
}

int32_t CReportController::GetUserTotalDuration(const AnalysisDataSet& ds, int32_t fileIndex, int32_t userIndex) {
    return GetUserDuration(ds, fileIndex, userIndex, 0);
}

// The keys of inputFileNames are the file indexes. The sum is 64 bits wide, since many 32-bit
// durations can pass the 32-bit limit together.
int64_t CReportController::SumUserTotalDuration(const AnalysisDataSet& ds, int32_t userIndex) {
    int64_t total = 0;
    for (const auto& entry : *ds.inputFileNames) total += GetUserTotalDuration(ds, entry.first, userIndex);
    return total;
}

// --- Protocol index and selection

int32_t CReportController::ProtocolIndexFromFlags(uint32_t flags) {
    // CIFS is not among the bits tested: a CIFS mask gives 0, the user's total session time.
    static constexpr std::pair<uint32_t, int32_t> kOrder[] = {
        {0x2, 1},       {0x4000, 2},    {0x400000, 3}, {0x10000, 5},    {0x20000, 6},    {0x40000, 7},
        {0x100000, 8},  {0x200000, 9},  {0x80000, 10}, {0x2000000, 11}, {0x4000000, 12},
    };
    // The first match in table order wins, not the lowest bit. Flags 0x410000 give 3, because the
    // gateway bit stands before the HTTP bit in the table.
    for (const auto& [bit, index] : kOrder) {
        if (flags & bit) return index;
    }
    return 0;
}

// An index without a row returns before anything is changed: the old selection stays and the hook
// is not called. The result is 1 either way, so it does not tell the two cases apart.
int CReportController::SelectProtocol(AnalysisDataSet& ds, int32_t protocolIndex) {
    const SelectionRow* row = nullptr;
    for (const SelectionRow& r : kSelectionRows) {
        if (r.index == protocolIndex) row = &r;
    }
    if (!row) return 1;
    gSelection.Usage = MakeFourCC(row->usage[0], row->usage[1], row->usage[2], row->usage[3]);
    // The key is cleared first, or HTTP chosen after QUILLANE would keep the tail of the longer
    // key.
    std::memset(gSelection.Key, 0, sizeof gSelection.Key);
    std::memcpy(gSelection.Key, row->key, std::strlen(row->key));
    gSelection.Flag = row->flag;
    gSelection.Counters = ds.state->HourlyLogins[row->block];
    // The table is built even when no hook is set; with all files selected this also fills the
    // cache that BuildProtocolLoginTable reads.
    TextTable table = BuildProtocolLoginTable(ds, report::SelectedFileOf(ds), row->key, static_cast<int32_t>(row->flag));
    if (gProtocolTableHook) gProtocolTableHook(protocolIndex, table);
    return 1;
}

const ProtocolRecord& CReportController::ProtocolSelection() { return gSelection; }
void CReportController::ResetProtocolSelection() { gSelection = ProtocolRecord{}; }

// Only the all-files table is cached, and by key alone, so a key must always come with the same
// mask. A cached table is returned as it stands, without counting again.
TextTable CReportController::BuildProtocolLoginTable(AnalysisDataSet& ds, const std::string& fileName,
                                                     const std::string& key, int32_t mask) {
    if (fileName != kAllFiles) return BuildFileUserLoginTable(ds, FileIndexOf(ds, fileName), mask);
    auto& cache = ds.side->AllFilesCache;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TextTable table = BuildAllFilesUserLoginTable(ds, mask);
    // A result without a value is not cached, so the next request tries to build the table again.
    if (table) cache[key] = *table;
    return table;
}

std::map<int32_t, ProtocolRecord>& CReportController::ProtocolMap() {
    static std::map<int32_t, ProtocolRecord> map;
    return map;
}

void CReportController::FillProtocolMap() {
    const ProtocolRecord* rows = ProtocolRecordTable();
    for (int i = 0; i < 13; ++i) {
        // The row is stored before its Id is tested, so a closing row with Id 0 also enters the
        // map, under key 0. Without such a row the loop ends after 13.
        ProtocolMap()[rows[i].Id] = rows[i];
        if (rows[i].Id == 0) break;
    }
}

// --- Hourly tables, file choosers, hit summaries

const int32_t* CReportController::RunHourlyBlock(const AnalysisDataSet& ds, int32_t protocolIndex) {
    // A negative slot means the protocol has no run-wide hours, and null passes that on:
    // BuildHourlyTable makes it an empty table and BuildLiveHourlyTable falls back on its buffer.
    // Otherwise the pointer leads into the data set's state.
    const report::ProtocolSlots slots = report::SlotsOf(protocolIndex);
    return slots.runHourBlock < 0 ? nullptr : ds.state->HourlyLogins[slots.runHourBlock];
}

TextTable CReportController::BuildHourlyTable(const int32_t* counts) {
    if (!counts) return std::string();
    return HourlyRows(counts);
}

TextTable CReportController::BuildFileHourlyTable(const AnalysisDataSet& ds, const std::string& fileName,
                                                  int32_t protocolIndex) {
    // No value means that no file has been analysed at all. An unknown file or a protocol without
    // a file block gives an empty string instead, so callers can tell the cases apart.
    if (ds.fileAnalyses->empty()) return std::nullopt;
    const report::ProtocolSlots slots = report::SlotsOf(protocolIndex);
    const FileAnalysis* record = report::FileRecordNamed(ds, fileName);
    if (!record || slots.fileBlock < 0) return std::string();
    int32_t counts[24];
    CopyHourlyCounts(record->HourlyLogins[slots.fileBlock], counts);
    return HourlyRows(counts);
}

TextTable CReportController::BuildSelectedHourlyTable(const AnalysisDataSet& ds, const int32_t* counts,
                                                      int32_t protocolIndex) {
    const std::string selected = report::SelectedFileOf(ds);
    // The counts passed in serve only the all-files selection; for a single file they are ignored
    // and its own record is read.
    if (selected == kAllFiles) return BuildHourlyTable(counts);
    return BuildFileHourlyTable(ds, selected, protocolIndex);
}

// The strict comparisons keep the first of equal values: 4, 9, 9, 0 gives largest 9 at index 1 and
// smallest 0 at index 3. Null or empty input leaves both values 0 and both indexes -1.
int CReportController::FindCountExtremes(const int32_t* values, int32_t count, CountExtremes* out) {
    if (!out) return 1;
    *out = CountExtremes{count, 0, -1, 0, -1};
    // The starting bounds lie outside the 32-bit range, so the first value replaces both.
    double largest = -1e15, smallest = 1e15;
    for (int32_t i = 0; values && i < count; ++i) {
        if (values[i] > largest) {
            largest = values[i];
            out->largest = values[i];
            out->largestIndex = i;
        }
        if (values[i] < smallest) {
            smallest = values[i];
            out->smallest = values[i];
            out->smallestIndex = i;
        }
    }
    return 1;
}

// Builds items of the form name=number; and sets the selection only when the file is listed, so
// the caller must give it a starting value. Outside folder mode 1 the list is empty.
TextTable CReportController::BuildFileChoiceList(const AnalysisDataSet& ds, const std::string& fileName,
                                                 int32_t protocolIndex, int32_t* selection) {
    std::string out;
    if (ds.prefs->GetByte(pref::FolderMode) != 1) return out;
    int32_t n = 0;
    // The all-files entry takes number 0 only when there is more than one analysis. Files without
    // logins for the protocol are skipped and use no number: logins of 5, 0 and 2 give the
    // all-files entry 0, the first file 1 and the third file 2.
    if (ds.fileAnalyses->size() > 1) {
        AppendFormat(out, "%s%s%d%s", kAllFiles, "=", 0, ";");
        n = 1;
    }
    const int slot = report::SlotsOf(protocolIndex).fileSlot;
    if (slot < 0) return out;
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        if (f.AccessLogins[slot] <= 0) continue;
        // The length is bounded by the field, since a name that fills it may have no closing zero.
        const std::string name(f.Name, strnlen(f.Name, sizeof f.Name));
        AppendFormat(out, "%s%s%d%s", name.c_str(), "=", n, ";");
        if (name == fileName && selection) *selection = n;
        ++n;
    }
    return out;
}

// Returns the item's position, which equals its number in a list from BuildFileChoiceList, as
// those run from 0 without gaps. A name not found gives the count of items read, one past the last
// position; an empty list gives 0.
int32_t CReportController::FindChoiceListItem(const TextTable& list, const std::string& name) {
    if (!list || list->empty()) return 0;
    const char* cursor = list->data();
    // This points at the final character, not past it, which is why an empty list has to be turned
    // away first.
    const char* last = list->data() + list->size() - 1;
    unsigned char item[256];
    int32_t number = 0, position = 0;
    while (NextListItem(&cursor, last, item, &number)) {
        // The item comes back with its length in the first byte and the text after it, so 256
        // bytes hold the longest possible item.
        if (std::string_view(reinterpret_cast<const char*>(item + 1), item[0]) == name) return position;
        ++position;
    }
    return position;
}

bool CReportController::GetFileColumnFlags(const AnalysisDataSet& ds, const std::string& name, int32_t* ipFlag,
                                           int32_t* ouLayout) {
    // The all-files entry has no columns of its own. On a false return neither output is written.
    if (name.empty() || name == kAllFiles) return false;
    auto it = ds.inputFiles->find(name);
    if (it == ds.inputFiles->end()) return false;
    if (ipFlag) *ipFlag = it->second.record.HasIpColumn;
    // The layout number is the column flag plus one: 1 without the column, 2 with it.
    if (ouLayout) *ouLayout = it->second.record.HasOuColumn + 1;
    return true;
}

// Each false return comes before the first write to the summary, so a failed call leaves the
// caller's old one whole.
bool CReportController::ProtocolHitsSummary(const AnalysisDataSet& ds, const std::string& fileName,
                                            int32_t protocolIndex, HitsSummary* out) {
    const report::ProtocolSlots slots = report::SlotsOf(protocolIndex);
    if (slots.runHourBlock < 0 || !out) return false;
    const int32_t* counts = nullptr;
    if (fileName == kAllFiles) {
        out->total = ds.state->ProtocolLogins[slots.countSlot];
        counts = ds.state->HourlyLogins[slots.runHourBlock];
    } else {
        const FileAnalysis* record = report::FileRecordNamed(ds, fileName);
        if (!record) return false;
        out->total = record->AccessLogins[slots.fileSlot];
        counts = record->HourlyLogins[slots.fileBlock];
    }
    out->fileName = fileName;
    CountExtremes e{};
    FindCountExtremes(counts, 24, &e);
    // AppendFormat adds to what is there, so a summary used twice would otherwise keep its earlier
    // text in front.
    out->busiest.clear();
    out->quietest.clear();
    AppendFormat(out->busiest, "%d%s%s", e.largest, " Hits - ", HourLabel(e.largestIndex));
    AppendFormat(out->quietest, "%d%s%s", e.smallest, " Hits - ", HourLabel(e.smallestIndex));
    return true;
}

std::string CReportController::HourHitsText(const AnalysisDataSet& ds, int32_t hour, int32_t protocolIndex) {
    // Only a bad hour gives empty text. An unknown file or a protocol without hours still gives a
    // line with count 0; hour 23 with 5 hits reads 23:24 - 5 Hits.
    if (hour < 0 || hour > 23) return std::string();
    const report::ProtocolSlots slots = report::SlotsOf(protocolIndex);
    int32_t count = 0;
    const std::string selected = report::SelectedFileOf(ds);
    if (selected == kAllFiles) {
        if (slots.runHourBlock >= 0) count = ds.state->HourlyLogins[slots.runHourBlock][hour];
    } else if (const FileAnalysis* record = report::FileRecordNamed(ds, selected); record && slots.fileBlock >= 0) {
        count = record->HourlyLogins[slots.fileBlock][hour];
    }
    std::string text;
    AppendFormat(text, "%.2d:%.2d - %d%s", hour, hour + 1, count, " Hits");
    return text;
}

// --- Charts window series, input kinds

std::array<int32_t, 24> CReportController::HourlyLoginTotal(AnalysisDataSet& ds) {
    std::array<int32_t, 24> total{};
    for (int h = 0; h < 24; ++h) {
        int64_t sum = 0;
        for (int b = 0; b < kProtocolBlocks; ++b) sum += ds.state->HourlyLogins[b][h];
        total[static_cast<size_t>(h)] = Clamp32(sum);
        // The total is also kept in the state, which is why this method, unlike the weekday and
        // month ones, needs a data set it may change.
        ds.state->HourlyLoginTotal[h] = total[static_cast<size_t>(h)];
    }
    return total;
}

std::array<int32_t, 7> CReportController::WeekdayLoginTotals(const AnalysisDataSet& ds) {
    std::array<int64_t, 7> sums{};
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        // Weekdays are numbered 1 to 7 in the file record and 0 to 6 in the result, so
        // WeekdayTotal[1] goes to the first element and entry 0 is not read.
        for (int d = 1; d <= 7; ++d) sums[static_cast<size_t>(d - 1)] += f.WeekdayTotal[d];
    }
    std::array<int32_t, 7> out{};
    for (size_t i = 0; i < 7; ++i) out[i] = Clamp32(sums[i]);
    return out;
}

std::array<int32_t, 12> CReportController::MonthLoginTotals(const AnalysisDataSet& ds) {
    std::array<int64_t, 12> sums{};
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        // A month outside 1 to 12 would index past the sums, so such a file is left out. Any other
        // file counts wholly towards its one RecordMonth.
        if (f.RecordMonth < 1 || f.RecordMonth > 12) continue;
        for (int32_t logins : f.AccessLogins) sums[static_cast<size_t>(f.RecordMonth - 1)] += logins;
    }
    std::array<int32_t, 12> out{};
    for (size_t i = 0; i < 12; ++i) out[i] = Clamp32(sums[i]);
    return out;
}

// Adds to the counts as they stand, so they must be zero beforehand or files are counted again.
// SelectDefaultFile relies on slot 0, which three kinds share.
void CReportController::CountInputFileKinds(AnalysisDataSet& ds) {
    int32_t* counts = ds.state->FileKindCounts;
    for (const auto& entry : *ds.inputFiles) {
        switch (entry.second.record.Kind) {
            case kKindStatsFormat7: case kKindStatsFormat8: case kKindSpeedtally: ++counts[0]; break;
            case kKindDiskUse: ++counts[1]; break;
            case kKindVoice: ++counts[2]; break;
            case kKindWebLog: ++counts[3]; break;
            default: break;
        }
    }
}

// --- Live Stats fills

LiveGauges CReportController::UpdateLiveStatsFields(const AnalysisDataSet& ds, CRunDisplay* display) {
    LiveGauges gauges;
    // With the window closed the gauges come back at their defaults, without reading the counters.
    if (!LiveWindowOpen(display)) return gauges;
    static constexpr std::pair<int, int> kBoxes[12] = {
        {kCntQuillane, 1039}, {kCntVoice, 1040}, {kCntHttp, 1041}, {kCntPop3, 1042}, {kCntImap4, 1043},
        {kCntSmtp, 1071},     {kCntNntp, 1073},  {kCntFtp, 1075},  {kCntFinger, 1045}, {kCntLdap, 1050},
        {kCntGateway, 1069},  {kCntCifs, 1078},
    };
    int64_t total = 0;
    for (size_t i = 0; i < 12; ++i) {
        const int32_t count = ds.state->ProtocolLogins[kBoxes[i].first];
        // The gauge values follow the order of kBoxes, not the order of the counters, so moving a
        // row there moves its gauge too.
        gauges.values[i] = count;
        total += count;
        display->SetBoxText(RunWindow::LiveStats, kBoxes[i].second, std::to_string(count));
    }
    gauges.total = Clamp32(total);
    // The maximum is the total itself, so each protocol's gauge is measured as its share of all
    // logins.
    gauges.maximum = gauges.total;
    display->SetBoxText(RunWindow::LiveStats, 1077, std::to_string(gauges.total));
    return gauges;
}

TextTable CReportController::BuildLiveHourlyTable(const AnalysisDataSet& ds, int32_t protocolIndex, bool showInTable) {
    const int32_t* block = RunHourlyBlock(ds, protocolIndex);
    std::string rows;
    if (block) {
        // The counts are copied to the shared buffer before formatting, so LiveHourlyBuffer
        // returns the same numbers as the rows.
        CopyHourlyCounts(block, gLiveHourly.data());
        rows = HourlyRows(gLiveHourly.data());
    } else {
        // The buffer stays; its counts are shown with no total to share.
        for (int h = 0; h < 24; ++h) {
            AppendFormat(rows, "%.2d:%.2d\t%d\t%.02f%c\r", h, h + 1, gLiveHourly[static_cast<size_t>(h)], 0.0, '%');
        }
    }
    if (showInTable && gLiveHourlyHook) gLiveHourlyHook(rows);
    return rows;
}

const std::array<int32_t, 24>& CReportController::LiveHourlyBuffer() { return gLiveHourly; }

void CReportController::FillLiveStatsEventCounts(const AnalysisDataSet& ds, CRunDisplay* display) {
    if (!LiveWindowOpen(display)) return;
    // Only actions with a live count are visited; the box of any other action keeps the text it
    // had.
    for (const auto& [action, count] : Live().LiveActionCounts) {
        const std::string& name = report::KeyText(ds.runActions, action);
        const auto* end = std::end(kLiveActionBoxes);
        // The binary search needs the names in byte order, and the position found sets the box:
        // AddUser is 6000, Approve 6001 and WhosOnline 6040. A name added in the middle shifts the
        // box of each one after it.
        const auto* it = std::lower_bound(std::begin(kLiveActionBoxes), end, name,
                                          [](const char* a, const std::string& b) { return a < std::string_view(b); });
        // The search gives the first name not less than the action, which may be another one, so
        // equality is tested too; actions without a box are skipped.
        if (it == end || name != *it) continue;
        display->SetBoxText(RunWindow::LiveStats, 6000 + static_cast<int>(it - std::begin(kLiveActionBoxes)),
                            std::to_string(count));
    }
}

void CReportController::ShowLiveStatsServerCounters(CRunDisplay* display) {
    if (!LiveWindowOpen(display)) return;
    // Box i shows LiveCounters[i], so the order here must follow the counters. The box numbers
    // have gaps and cannot be worked out from the index.
    static constexpr int kBoxes[16] = {1037, 1038, 1049, 1132, 1076, 1085, 1087, 1089,
                                       1091, 1093, 1095, 1097, 1099, 1112, 1115, 1116};
    for (size_t i = 0; i < 16; ++i) {
        // Counters are held as floating point, and Truncated drops the fraction: 12.9 is shown as
        // 12.
        display->SetBoxText(RunWindow::LiveStats, kBoxes[i], std::to_string(Truncated(Live().LiveCounters[i])));
    }
}
