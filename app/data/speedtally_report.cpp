// The Speedtally search's end: what the matches become (the report of their lines, the lines of one
// address or unit, the login detail of one user, or the window's file choice).
#include "data/speedtally_report.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/analysis_data.h"
#include "core/preferences.h"
#include "core/run_display.h"
#include "core/speedtally_search.h"
#include "core/status_texts.h"
#include "core/vozeveva_app.h"
#include "data/data_set.h"
#include "data/report_controller.h"
#include "graphics/sound_player.h"

namespace {

// Turns a finished Speedtally search into what its window shows. The engine calls
// BuildSpeedtallyReport through the installed hook, and that function picks a table, a login
// detail or the file choice from the number of analysed files, the list kind and the selected
// names and objects. Lines are not kept in memory: the events hold line offsets, and the text is
// read back from the log files by them. Window actions go through gHooks and the run display, and
// both are tested for null, so the code also runs without a window. The selected file name in the
// analysis state is shared by these steps.
constexpr const char* kAllFiles = "All Files";
constexpr const char* kDone = "Done Processing....";
constexpr const char* kNoData = "No Data Found.";
constexpr int kIpKind = 17, kOuKind = 18;

// Starts with all its pointers null and is replaced as a whole, so a caller that wants to change
// one hook must begin from the current set.
SpeedtallyReportHooks gHooks;

// A search's lines are of every event, so their columns are titled by the layout common to all
// events, with the file's address and unit columns where it has them.
constexpr int32_t kCommonLayout = 165;

// One list kind with its results icon and column title. The kinds in the table are distinct, so
// the lookups below can stop at the first match.
struct KindRow {
    int kind;
    int32_t icon;
    const char* title;
};
const KindRow kKinds[] = {
    {10, 13528, "User Info "},         {11, 829, "Login Fails "},   {12, 14316, "Delete Items "},
    {13, 14306, "Attach Items "},      {14, 13533, "Conf/Folder Items "}, {15, 13104, "Viewed Items "},
    {16, 14320, "Spam Items"},         {17, 14212, "IP Info"},      {18, 14213, "OU Info"},
    {19, 14317, "Create Items"},       {20, 14321, "Chat Items"},   {21, 14307, "Message Items"},
    {22, 14333, "Admin Items"},        {23, 23035, "Custom"},
};

int ListKind() { return GetPreferences().GetInt(pref::SpeedtallySelection); }

// Without a run display the text is dropped.
void Status(CVozevevaApp& app, const char* text) {
    if (CRunDisplay* display = app.GetRunDisplay()) display->SetStatusText(RunWindow::Speedtally, 2, text);
}

void Enable(CVozevevaApp& app, int box, bool on) {
    if (CRunDisplay* display = app.GetRunDisplay()) display->EnableBox(RunWindow::Speedtally, box, on);
}

void NoData(CVozevevaApp& app) {
    Status(app, kNoData);
    if (GetPreferences().IsOn(pref::PlaySound)) PlaySoundOrBeep(6);
}

void SetSelected(const std::string& name) {
    AnalysisState& a = GetAnalysisState();
    // The whole buffer is cleared first and at most its size less one is copied, so the name stays
    // null-terminated. A longer name is cut, and an empty one clears the selection.
    std::memset(a.SelectedFile, 0, sizeof a.SelectedFile);
    std::memcpy(a.SelectedFile, name.data(), std::min(name.size(), sizeof a.SelectedFile - 1));
}

std::string SelectedFileName() {
    const AnalysisState& a = GetAnalysisState();
    // strnlen stops at the buffer's size, so the read stays inside it even with no terminator.
    return std::string(a.SelectedFile, strnlen(a.SelectedFile, sizeof a.SelectedFile));
}

// The source file of the n-th record.
std::string FileNameOf(const AnalysisDataSet& ds, size_t n) {
    const FileAnalysis& record = (*ds.fileAnalyses)[n];
    return std::string(record.Name, strnlen(record.Name, sizeof record.Name));
}

// Whether any action of the file holds user events.
bool HasEvents(const AnalysisDataSet& ds, int32_t file) {
    bool any = false;
    // The callback cannot end the walk, so it keeps `any` once it is true instead of letting a
    // later empty list reset it.
    ds.userEvents->ForEachList(file, [&](int32_t, int32_t, const UserEvent*, size_t count) { any = any || count > 0; });
    return any;
}

std::string FirstName() {
    const auto& names = Speedtally().SpeedtallyNames;
    // An empty selection gives an empty string, because begin() of an empty container must not be
    // read.
    return names.empty() ? std::string() : *names.begin();
}

}  // namespace

void SetSpeedtallyReportHooks(const SpeedtallyReportHooks& hooks) { gHooks = hooks; }

const SpeedtallyReportHooks& GetSpeedtallyReportHooks() { return gHooks; }

int32_t SpeedtallyLineLayout(const AnalysisDataSet& ds, const std::string& file) {
    // For "All Files" the first record stands for the whole set, so the columns follow that file's
    // flags. With no records the given name is looked up as it is.
    const std::string name = file == kAllFiles && !ds.fileAnalyses->empty() ? FileNameOf(ds, 0) : file;
    int32_t ipFlag = 0, ouFlag = 0;
    CReportController::GetFileColumnFlags(ds, name, &ipFlag, &ouFlag);
    // The two columns add up independently: neither gives 165, the address alone 166, the unit
    // alone 167 and both 168.
    return kCommonLayout + (ipFlag == 1 ? 1 : 0) + (ouFlag == 2 ? 2 : 0);
}

int32_t SpeedtallyResultsIcon(int listKind) {
    for (const KindRow& row : kKinds)
        if (row.kind == listKind) return row.icon;
    return 0;
}

std::string SpeedtallyColumnTitle(int listKind) {
    for (const KindRow& row : kKinds)
        if (row.kind == listKind) return row.title;
    return {};
}

std::string BuildSpeedtallyIpLines(int32_t fileIndex, int32_t ipIndex) {
    AnalysisDataSet ds = LiveDataSet();
    std::string out;
    std::vector<int32_t> offsets = CReportController::AddressLineOffsets(ds, fileIndex, ipIndex);
    // With no offsets the log file is not opened at all. A file that cannot be opened gives the
    // same empty text, so the caller cannot tell the two cases apart.
    if (offsets.empty()) return out;
    if (std::unique_ptr<ReportLogFile> log = CReportController::OpenLogFileByIndex(ds, fileIndex)) log->AppendLines(offsets, out);
    return out;
}

void ShowSpeedtallyFileChoice(CVozevevaApp& app) {
    AnalysisDataSet ds = LiveDataSet();
    std::vector<std::string> files;
    for (const auto& [index, name] : *ds.inputFileNames) files.push_back(name);
    CRunDisplay* display = app.GetRunDisplay();
    // A single file needs no choosing: its name goes into box 3333 and box 4444 is turned off. For
    // none or several files the two are enabled the other way round.
    if (files.size() == 1) {
        Enable(app, 3333, true);
        Enable(app, 4444, false);
        SetSelected(files[0]);
        if (display) display->SetBoxText(RunWindow::Speedtally, 3333, files[0]);
    } else {
        Enable(app, 3333, false);
        Enable(app, 4444, true);
    }
    if (gHooks.showFileChooser) gHooks.showFileChooser(files);
    Enable(app, 1003, true);
    for (int box : {1000, 1023, 1016}) Enable(app, box, false);
    if (gHooks.fillItemTable) gHooks.fillItemTable(ListKind());
    SetSelected("");
    Enable(app, 1005, false);
    Enable(app, 1002, false);
    if (display) {
        // A list kind outside 10 to 23 gives icon 0 and an empty title here.
        display->SetBoxPicture(RunWindow::Speedtally, 1018, SpeedtallyResultsIcon(ListKind()));
        display->SetBoxText(RunWindow::Speedtally, 2101, SpeedtallyColumnTitle(ListKind()));
    }
}

// Gathers the offsets of a file's events over all its actions, then has the log file append those
// lines to one text shared by all files.
int BuildSpeedtallyFileReport(CVozevevaApp& app) {
    AnalysisDataSet ds = LiveDataSet();
    if (ds.fileAnalyses->empty()) return 0;
    std::string result;
    std::vector<int32_t> offsets;
    bool seen = false;
    const bool several = ds.fileAnalyses->size() > 1;
    for (size_t n = 0; n < ds.fileAnalyses->size(); ++n) {
        const std::string name = FileNameOf(ds, n);
        // Events are keyed by the file's index, which is looked up by name and not taken from the
        // record's position n.
        const int32_t file = CReportController::GetFileIndex(ds, name);
        // One unknown file or one without events ends the whole report with 0, whatever the files
        // before it gave.
        if (file < 0 || !HasEvents(ds, file)) return 0;
        // Offsets are positions within one file, so they must not be carried into the next;
        // `result` is kept and goes on growing.
        offsets.clear();
        // For the address kind no offsets are gathered here; the lines of an address come from
        // BuildSpeedtallyIpLines.
        if (ListKind() != kIpKind) {
            ds.userEvents->ForEachList(file, [&](int32_t, int32_t, const UserEvent* events, size_t count) {
                for (size_t i = 0; i < count; ++i) offsets.push_back(events[i].lineOffset);
            });
        }
        // Stays true once a file has given offsets, so the no-data message depends on all the
        // files so far and not on the current one alone.
        seen = seen || !offsets.empty();
        // AppendLines sorts the offsets and skips a line that cannot be read.
        if (std::unique_ptr<ReportLogFile> log = CReportController::OpenLogFileByIndex(ds, file)) log->AppendLines(offsets, result);
        if (!seen) {
            NoData(app);
        } else if (!several) {
            if (gHooks.showTable) gHooks.showTable("Speedtally Report", result, SpeedtallyLineLayout(ds, SelectedFileName()),
                                                SelectedFileName());
        } else if (gHooks.showFileTable) {
            gHooks.showFileTable("Speedtally Report", result, SpeedtallyLineLayout(ds, kAllFiles), kAllFiles);
        }
    }
    return 1;
}

int BuildSpeedtallyReport(CVozevevaApp& app) {
    AnalysisDataSet ds = LiveDataSet();
    if (GetPreferences().IsOn(pref::PlaySound)) PlaySoundOrBeep(1);
    CReportController::CountInputFileKinds(ds);
    Status(app, kDone);
    if (CRunDisplay* display = app.GetRunDisplay()) display->ShowProgress(RunWindow::Speedtally, false);
    // The status, the progress bar and this box are settled before the cases part, so the early
    // return for a file without matches leaves them in the finished state too.
    Enable(app, 1100, false);
    const size_t n = ds.fileAnalyses->size();
    const SpeedtallySelectionSets& sets = Speedtally();
    if (n == 1) {
        const std::string name = FileNameOf(ds, 0);
        SetSelected(name);
        const int32_t file = CReportController::GetFileIndex(ds, name);
        if (file < 0 || !HasEvents(ds, file)) {
            NoData(app);
            return 0;
        }
        const int32_t layout = SpeedtallyLineLayout(ds, name);
        if (ListKind() == kIpKind && ds.ipAddresses->GetCount() == 1) {
            // The one address's lines are shown before the file choice, not built and dropped.
            const std::string address = FirstName();
            // The address is the first selected name, and Find turns it into the index that the
            // events carry.
            const std::string lines = BuildSpeedtallyIpLines(file, ds.ipAddresses->Find(address));
            if (gHooks.showTable) gHooks.showTable(address + " - " + name, lines, layout, name);
        }
        if (ListKind() == kOuKind) {
            if (ds.orgUnits->GetCount() == 1) {
                // The unit count is 1 here, so index 0 is the only unit there is.
                const TextTable lines = CReportController::BuildOrgUnitLogLines(ds, file, 0);
                // A search keeps the unit's lines, not its login sessions: without sessions the
                // lines it found are the report, never an empty table.
                if (lines && !lines->empty()) {
                    if (gHooks.showTable) gHooks.showTable(FirstName(), *lines, layout, name);
                } else {
                    BuildSpeedtallyFileReport(app);
                }
            } else {
                Enable(app, 1005, true);
                ShowSpeedtallyFileChoice(app);
            }
        }
        // With neither names nor objects selected there is nothing to choose between, so the full
        // report is shown at once.
        if (sets.SpeedtallyNames.empty() && sets.SpeedtallyObjects.empty()) {
            BuildSpeedtallyFileReport(app);
        } else {
            Enable(app, 1005, true);
            ShowSpeedtallyFileChoice(app);
        }
        if (sets.SpeedtallyObjects.size() == 1) BuildSpeedtallyFileReport(app);
    } else if (n > 1) {
        // Both counts must be one for the login detail. Three selected names with a user id count
        // of one match neither this test nor the next, and end in the report over all files.
        if (sets.SpeedtallyNames.size() == 1 && ds.userIds->GetCount() == 1) {
            if (gHooks.showAllFilesLoginDetail) gHooks.showAllFilesLoginDetail(FirstName(), 0, kCommonLayout);
        } else if (sets.SpeedtallyNames.size() > 1 && ds.userIds->GetCount() > 1) {
            ShowSpeedtallyFileChoice(app);
        } else {
            BuildSpeedtallyFileReport(app);
        }
    }
    return kStateSpeedtallyDone;
}

void InstallSpeedtallyReport() {
    // The current hooks are read, one is changed and the set is written back, so hooks installed
    // earlier by others survive.
    EngineHooks hooks = GetEngineHooks();
    hooks.buildSpeedtallyReport = &BuildSpeedtallyReport;
    SetEngineHooks(hooks);
}
