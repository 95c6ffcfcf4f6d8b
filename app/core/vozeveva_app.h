// The analyser's application object: start-up, the application commands, the processing state
// machine driven from idle time, the input files of a run, the Format 7 reader, the progress texts
// and the run summary. A run works with or without a window system: what it shows goes to the
// installed run display, and it is stepped either by the framework's idle calls or by RunStep.
//
// In-process use (tests, benchmarks):
//     CVozevevaApp app;                       // no window system needed
//     CRecordingRunDisplay display;
//     app.SetRunDisplay(&display);
//     app.StartFolderRun("/logs");            // LogFolder and command 9009
//     while (app.HasRunWork()) app.RunStep(); // one idle step each
//     std::string summary = app.BuildRunSummary().Format();
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/analysis_data.h"
#include "core/analysis_records.h"
#include "core/input_file.h"
#include "core/record_filters.h"
#include "core/run_display.h"
#include "core/task_status_query.h"
#include "platform/os/file_window.h"
#include "windows/application.h"

class CVozevevaApp;
class CFormWind;

// The steps that later parts of the program provide. Each empty member finishes at once: a reader
// ends its file unread, the writer and the report steps report themselves done, the loader stops.
struct EngineHooks {
    // Reader of an input kind (index 3 to 8; 1 is the Format 7 reader of the engine): called with
    // the current input file, returns its new reader status (1 more to read, 2 finished). A reader
    // that ends a file adds 1 to AnalysisState.FilesDone (and appends its FileAnalysis).
    using ReaderProc = int (*)(CVozevevaApp& app, InputFile& file);
    ReaderProc readers[9] = {};
    // One step of the analysed-data writer (state 11); after its last step it sets the state to 12.
    // Returns the next save step.
    int (*writeAnalysedDataStep)(CVozevevaApp& app, int saveMode) = nullptr;
    // One step of the report writer (state 9) for the "Report" setting (1 HTML, 2 and 3 text);
    // returns the next report step, 19 when the report is finished.
    int (*reportStep)(CVozevevaApp& app, int reportSetting) = nullptr;
    // One step of the saved-analysis loader (state 13; sets 14 after its last step), and the set-up
    // after loading (state 14; sets 7).
    int (*readAnalysedDataStep)(CVozevevaApp& app) = nullptr;
    void (*initAnalysisState)(CVozevevaApp& app) = nullptr;
    // The Speedtally search's end (state 3 for kind 5): the next state.
    int (*buildSpeedtallyReport)(CVozevevaApp& app) = nullptr;
    // What a file is: 0 no saved analysis at all (no 'Verh'), 1 a saved analysis this program does
    // not open (another 'Verh', or a 'Vers' below 1100), 2 one it opens. Read-only, no box.
    int (*checkAnalysedDataFile)(const char* path) = nullptr;
    // The scheduled task's status (0x41300 ready, 0x41301 running, 0x41302 disabled, 0x41303 has
    // not run, 1 no readable task: then "TaskExists" and "TaskScheduler" are cleared); without a
    // hook: 0x41301 in a scheduled run, else 1. On the desktop it is read on a thread of its own
    // while the main window is made: the hook changes no setting and nothing the program shares.
    uint32_t (*getScheduledTaskStatus)(CVozevevaApp& app) = nullptr;
    // The single-instance test of the program's start: true when another instance took the command.
    bool (*handedToOtherInstance)() = nullptr;
    // The commands that later instances sent since the last call (371: bring the windows up).
    std::vector<int> (*pollInstanceCommands)() = nullptr;
    // Opens the Settings window on a tab (commands 16 and 7000, the Settings button).
    void (*openSettingsWindow)(CVozevevaApp& app, int tab) = nullptr;
    // Opens the report windows for an analysis kind after a run (View).
    void (*openReports)(CVozevevaApp& app, int analysisKind) = nullptr;
    // The IP-to-country loader: one step per idle call (after the state's step), and whether it is
    // still loading. While it loads, a run that has read its files waits in state 3, so that its
    // saves and reports never see countries as "Unknown".
    void (*countryLoaderStep)(CVozevevaApp& app) = nullptr;
    bool (*countriesLoading)() = nullptr;
    // Keys that later parts add to the run summary, before "saved" and "report".
    void (*addSummaryKeys)(CVozevevaApp& app, std::vector<std::pair<std::string, std::string>>& items) = nullptr;
    // A run that has read its files saves them and then writes its report: called as the save
    // starts, so that a report may begin on what the finished analysis alone decides.
    void (*reportFollows)(CVozevevaApp& app) = nullptr;
    // Empties the tables that later parts keep per analysis (caches, country counts), whenever the
    // run tables are emptied.
    void (*clearRunTables)() = nullptr;
    // The report windows: command 8000 deletes the replaced windows waiting for it, and a new
    // analysis (a run that starts, a saved analysis that opens, files dropped on the main window)
    // closes every report window first, so that no window shows two analyses.
    void (*disposeParkedWindows)() = nullptr;
    void (*closeReportWindows)() = nullptr;
    // The main window's Speedtally and Live Stats buttons open their windows.
    void (*openSpeedtallyWindow)(CVozevevaApp& app) = nullptr;
    void (*openLiveStatsWindow)(CVozevevaApp& app) = nullptr;
    // The period comparison (states 15 to 17): points the comparison source at the next side's
    // file and gives the next state; one load step of that side; both sides loaded (the Data
    // Comparison form compares them). Without hooks the states pass straight on to 7.
    int (*openSecondDataStore)(CVozevevaApp& app) = nullptr;
    void (*readComparisonStep)(CVozevevaApp& app) = nullptr;
    void (*compareDataSets)(CVozevevaApp& app) = nullptr;
    // The main window's Data Comparison button, and two saved analyses dropped on the main window
    // (the window opens and loads both; false when they are not both saved analyses).
    void (*openDataComparisonWindow)(CVozevevaApp& app) = nullptr;
    bool (*openTwoAnalysisFiles)(const std::vector<std::string>& paths) = nullptr;
};
void SetEngineHooks(const EngineHooks& hooks);
const EngineHooks& GetEngineHooks();

// The run summary: key=value lines in a fixed order.
struct RunSummary {
    std::vector<std::pair<std::string, std::string>> items;
    std::string Format() const;  // "key=value\n" per item
    std::string Value(std::string_view key) const;  // "" when absent
};

// Processing states.
enum ProcessingStateCode : int32_t {
    kStateIdle = 0, kStateStartReading = 1, kStateReading = 2, kStateFilesRead = 3, kStateStopped = 4,
    kStatePaused = 5, kStateLiveWait = 6, kStateDone = 7, kStateSearchDone = 8, kStateReport = 9, kStateReportDone = 10,
    kStateSaving = 11, kStateSaved = 12, kStateLoading = 13, kStateLoaded = 14, kStateCompareOpen = 15,
    kStateCompareLoading = 16, kStateCompareLoaded = 17,
};

// What CollectInputFiles and IdentifyInputFile answer.
enum CollectResult : int { kCollectNothing = 0, kCollectAccepted = 1, kCollectDateFiltered = 2, kCollectOddHeader = 3 };

// Fields of a split record line: views of the line's text, a missing field is empty.
constexpr int kMaxRecordFields = 14;
// Room for the ends a splitter writes: it places a block's delimiters four at a time without a
// test, up to 64 + 3 past the last field kept.
constexpr size_t kFieldEndRoom = kMaxRecordFields + 64 + 4;
struct SplitLine {
    // Where each field ends in the text (its delimiter, or the text's end for the last): a field
    // runs from the end before it, plus one, to its own. The splitter writes the ends it finds and
    // nothing more; a field's view is made when it is read, as a reader reads a few of a record's
    // fields, each once or twice, and writing every view cost a store or two per field.
    struct Fields {
        const char* text;
        // ends[0] is "before the text" (all ones, so that plus one is 0); field k ends at ends[k + 1].
        uint32_t ends[kFieldEndRoom + 1];
        std::string_view operator[](size_t k) const {
            const uint32_t from = ends[k] + 1;
            return std::string_view(text + from, ends[k + 1] - from);
        }
    };
    // Every record line makes one, so the ends are left unset until the splitter writes them
    // (only those of the first `count` fields are ever read); zeroing them cost more than
    // splitting a short line.
    SplitLine() {}
    Fields field;
    int count = 0;
    std::string_view operator[](int i) const {
        return i >= 0 && i < count ? field[static_cast<size_t>(i)] : std::string_view();
    }
    // The fields as views.
    std::vector<std::string_view> Views() const {
        std::vector<std::string_view> views;
        views.reserve(static_cast<size_t>(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) views.push_back(field[static_cast<size_t>(i)]);
        return views;
    }
};
// Splits at the delimiter into at most 14 fields: an empty field between two delimiters counts, a
// delimiter at the very end gives a last, empty field, an empty text has no field, text after the
// 14th field is ignored.
void SplitFields(std::string_view line, char delimiter, SplitLine* out);
// The same over a writable buffer; the delimiter after each field becomes a NUL, so that every
// field is also a C string.
void SplitFieldsInPlace(char* text, size_t length, char delimiter, SplitLine* out);

// Length of a byte-order mark at the start of four bytes (UTF-8 3, UTF-16 BE 2, UTF-32 BE 4,
// UTF-7 3; little-endian marks are not recognised).
int GetBomLength(const uint8_t* bytes, size_t available);

// Lines longer than this are skipped as one line.
constexpr int32_t kMaxLineBytes = 65535;
// Per idle call: counted lines, and bytes read.
constexpr int kLinesPerStep = 1500;
constexpr int64_t kBytesPerStep = 1 << 20;
// Identification tries at most this many lines of a file for a kind.
constexpr int kIdentifyLines = 16;

class CVozevevaApp : public CFrameApplication {
public:
    CVozevevaApp();
    ~CVozevevaApp() override;

    // The one instance (null when none exists).
    static CVozevevaApp* Instance();

    // --- Start-up and commands
    StatusCode Startup();
    int DoCommand(int32_t command) override;
    // The idle step: one step of the state, then the framework's idle work.
    int Idle() override;
    bool HasPendingWork() override;
    void CreateMainWindow();
    void ViewReports();
    void ShowAboutWindow();
    // The Compact Mode window stands in for the main window.
    void ShowCompactMode();
    // Keeps whether the run buttons 1027-1029 of a window are shown (RunButtonsShown).
    void ReadViewChoices(CFormWind* window);
    // A run starts: its pause and stop buttons.
    void EnableViewChoices();
    // Tests the saved analysis named by OpenedAnalysisPath and, when it is one, schedules its
    // loading (state 13). A file without 'Verh' is said to be invalid; the program goes on.
    void OpenAnalysisFile();
    // Enables the start button of the folder mode (1002 Process) or of the file mode (1024).
    void EnableProcessButtons();
    // The input changed (another log folder): the analysis is cleared, and a run in progress is
    // stopped first, as the stop question's Yes stops it.
    void ResetForNewInput();

    // --- Run display
    void SetRunDisplay(CRunDisplay* display) { display_ = display; }
    CRunDisplay* GetRunDisplay() const { return display_; }
    // A scheduled run: headless, started by its task, sounds silent, "ShowReport" ignored, and the
    // message loop ends when the run has no more work.
    void SetScheduledRun(bool on) { scheduled_ = on; }
    bool IsScheduledRun() const { return scheduled_; }
    // Plays a sound of the run (1 done, 5 error, 6 no data), or beeps; a scheduled run is silent.
    void PlayRunSound(int32_t id);

    // --- Driving a run in-process
    // Sets the log folder and handles command 9009.
    void StartFolderRun(const std::string& folder);
    // One step of the state machine (and of the commands the run posted); returns the state after it.
    int RunStep();
    // True while the state has work to do or commands wait.
    bool HasRunWork() const;
    // True when the run has ended: done (7), or idle after a start that found nothing.
    bool RunEnded() const;
    // True once a scheduled run has ended and its outcome is kept.
    bool RunHasEnded() const { return runEnded_; }
    RunSummary BuildRunSummary();
    // The exit status of a finished headless run: 0 done, 1 nothing processed, 4 a save or report
    // asked for failed.
    int RunExitStatus() const;
    // Status texts shown during the run, in order (without empty ones).
    const std::vector<std::string>& StatusHistory() const { return statusHistory_; }
    const std::string& LastStatus() const { return lastStatus_; }

    // --- State
    int State() const;
    // Every change of ProcessingState.State goes through here; from BeginProcessing on, the values
    // are kept (repeats collapsed) for the summary.
    void SetState(int state);
    const std::vector<int>& StateTrace() const { return stateTrace_; }
    // Queues a command for the application; it runs at the next step.
    void PostAppCommand(int32_t command);
    // The answer to a question (Yes/No box); a hook replaces the alert (tests).
    using QuestionHook = int (*)(const std::string& text, const std::string& caption, int kind);
    void SetQuestionHook(QuestionHook hook) { questionHook_ = hook; }

    // --- The processing steps
    void ProcessFolder(const std::string& folder, int kindHint);
    int ProcessChosenFiles(const std::string& path, int kindHint);
    int ProcessFileList(const std::vector<std::string>& paths);
    void BeginProcessing(int collectResult);
    void ClearAnalysisTables();
    int FinishProcessing();
    int OpenSecondDataStore() {
        return GetEngineHooks().openSecondDataStore ? GetEngineHooks().openSecondDataStore(*this) : kStateCompareLoading;
    }

    // --- Input files
    int CollectInputFiles(const std::string& path, int kindHint);
    int IdentifyInputFile(InputFile& file, int kindHint);
    // Sets the kind and delimiter from a first line; the expected field count of a header (or 1, 0).
    int DetectFileType(InputFile& file, std::string_view line, int kindHint);
    // Parses a statistics header line already split; updates the current input file.
    int ParseHeaderKeys(int layoutKind, const SplitLine& fields);
    [[gnu::cold]] int ParseHeaderKeysOf(InputFile& file, int layoutKind, const SplitLine& fields);
    int RegisterInputFile(InputFile&& file);
    void InitRunTables();
    int OpenNextInputFile();
    InputFile* CurrentInput() const { return current_; }
    // The reader of a kind, called once per step.
    int CallReader(InputFile& file);

    // --- Format 7
    int ReadFormat7Chunk(InputFile& file);
    // One line of a Format 7 file (NUL-terminated in a writable buffer, split in place); returns
    // true when it was counted as a record.
    bool HandleFormat7Line(InputFile& file, char* line, size_t length, int64_t offset, int fileIndex);
    // The same for a line already split (not empty, its first byte no NUL).
    bool HandleFormat7Fields(InputFile& file, const SplitLine& f, int64_t offset, int fileIndex);

    // --- Counting (current FileAnalysis / AnalysisState)
    uint16_t ProtocolFlagOfType(int16_t platformKind);
    uint32_t CountProtocolHit(uint32_t accessKind);
    void CountProtocolDay(uint32_t accessKind, int32_t hour);
    void CopyProtocolHourCounts();
    // One performance counter (0 to 13) of one file as text: "%.02d:%.02d\t%lf\r" per sample, in
    // sample order; a new handle the caller owns (empty for a file or counter without samples).
    MemHandle WriteTimeSeries(int32_t fileIndex, int32_t counter);
    void CountClientVersion(std::string_view versionText, std::string_view userId, int user, int fileIndex);

    // --- The readers' shared helpers, as operations of the application
    char* CutAtColon(char* text) { return ::CutAtColon(text); }
    bool IsDottedQuad(std::string_view text) const { return ::IsDottedQuad(text); }
    int AddCounts(const int32_t* source, int32_t* target, int n) { return ::AddCounts(source, target, n); }
    int ZeroHourCounts(int32_t* counts) { return ::ZeroHourCounts(counts); }
    int NormalizeDate(DateRecord* date) { return ::NormalizeDate(date); }
    bool ParseDateTriple(const char* text) { return ::ParseDateTriple(text, GetPreferences()); }
    bool IsEightDigitDate(const char* text) const { return ::IsEightDigitDate(text); }
    bool IsSixDigitDate(const char* text) const { return ::IsSixDigitDate(text); }
    bool MatchFilterText(std::string_view value, std::string_view pattern, int mode) const {
        return ::MatchFilterText(value, pattern, mode);
    }
    bool MatchesFiltersFormat7(const SplitLine& fields, const InputFile& file) const;
    bool MatchesFiltersFormat8(const SplitLine& fields, const InputFile& file) const;
    bool IsDateInFilterRanges(const char* dateText, const InputFile& file) const {
        return ::IsDateInFilterRanges(dateText, file.record, GetPreferences());
    }
    bool IsTimeInFilterRanges(const char* timeText, const InputFile& file) const {
        return ::IsTimeInFilterRanges(timeText, file.record, GetPreferences());
    }
    void FillNameTables() { ::FillNameTables(Analysis()); }

    // --- Progress and status
    void ShowPercentRead();
    void ShowProcessingFile(const InputFile& file);
    void ShowProgressText(const InputFile& file);
    void ShowByteProgress();
    void ShowElapsedTimeAt();
    void ShowRunning(bool on);
    using CFrameApplication::ShowStatusText;  // the status-part form stays reachable beside this one
    void ShowStatusText(int listId, int item);
    void ShowStatusString(const std::string& text);
    bool IsOptionSet() const;
    // The log folder a folder run is to read: true when it names a folder. Otherwise the user is
    // told in the status bar what is wrong, naming the folder (none chosen, missing, or no
    // folder); on the desktop a missing folder is said in a message box too; the error sound
    // plays when the settings ask for it.
    bool CheckLogFolder(const std::string& folder);
    // The status text of a start that can run nothing yet (no log folder chosen, or the Process
    // button greyed because folder runs are off): where to choose a folder or a file. Later calls
    // (`atStart` false) replace that hint once a log folder and folder runs are set.
    void UpdateStartHint(bool atStart);
    // That hint: "Choose a log folder in Settings, or a log file with Open File."
    static const char* StartHintText();
    void BuildFileChoiceList();
    // TotalLogins: the sum of the twelve protocol logins.
    int32_t ShowRunTotals();
    void MarkReportDone();
    void MarkDone();
    // 64-bit byte counters of the run (the stored ones saturate).
    int64_t TotalBytes() const { return totalBytes_; }
    int64_t BytesRead() const { return bytesRead_; }
    // Called for every line a reader takes: kept inline.
    void AddBytesRead(int64_t count) {
        bytesRead_ += count;
        GetAnalysisState().BytesRead = bytesRead_ > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytesRead_);
    }
    int64_t SkippedLines() const { return skippedLines_; }
    [[gnu::cold]] void CountSkippedLine() { ++skippedLines_; }
    int RejectedFiles() const { return rejectedFiles_; }
    // What the save and the report wrote, for the summary ("none" while empty).
    void SetSavedPath(const std::string& path) { savedPath_ = path; }
    void SetReportPath(const std::string& path) { reportPath_ = path; }
    // A save or report the settings asked for failed: the run ends with exit status 4 and each
    // such text on stderr; on the desktop the run's end keeps them in the status and shows them in
    // a message box.
    void NoteOutputFailed(const std::string& statusText);
    const std::vector<std::string>& OutputFailures() const { return outputFailures_; }

    // The file choice list of the report windows ("All Files=0;a.txt=1;").
    std::string FileChoiceList;
    // Header keys of the statistics file being identified or read.
    std::map<std::string, std::string> HeaderKeys;
    // 1 while the details panel is shown during a run.
    uint8_t DetailsShown = 0;

private:
    void SetStateRaw(int state);
    void IdleStep();
    void CountryLoaderStep();
    void DrainAppCommands();
    int Ask(int stringId, int kind);
    void ResetRun();
    void StopRunNow();
    void StartTrace();
    void ShowRunButtons(bool running);
    void EndRunHeadless();
    // The main window's run controls once a run's reading is over: no run to pause, stop or
    // detail, and the start buttons by the folder mode.
    void ShowRunOver();
    // The end of a run's output: "Done....Click View to see Report.", or what failed.
    void ShowRunEnd();
    // The scheduled task's status put into the settings (and a run started for a running task).
    void ApplyTaskStatus(uint32_t status, bool read);
    // The status read since the main window was made, put to use once it has come; with `wait`,
    // waited for (before what reads or replaces the settings it changes).
    void SettleTaskStatus(bool wait);
    void NoteStatus(const std::string& text);
    bool OpenFile(InputFile& file);
    // Keeps "The log file PATH cannot be read: REASON." for the run's status.
    void NoteUnreadable(const InputFile& file, int error);
    // Drops the files registered so far and keeps the reason the run is refused.
    void RefuseOverLimit(const std::string& reason);

    CRunDisplay* display_ = nullptr;
    std::unique_ptr<CRunDisplay> ownDisplay_;
    bool scheduled_ = false;
    bool startAttempted_ = false;
    // The file named on the command line holds no saved analysis: said once the main window is up.
    bool invalidStartFile_ = false;
    bool noFilesFound_ = false;
    // A file was refused because the run already holds the most files an analysis can take.
    bool filesOverLimit_ = false;
    // What said the last log file or folder of the run could not be read, or was refused as one
    // file too many ("" when none): said in place of "Wrong File Format..." when nothing could be
    // taken.
    std::string unreadable_;
    std::string savedPath_;
    std::string reportPath_;
    std::vector<std::string> outputFailures_;
    bool tracing_ = false;
    bool runEnded_ = false;
    std::vector<int> stateTrace_;
    std::deque<int32_t> appCommands_;
    std::unique_ptr<CTaskStatusQuery> taskStatus_;
    QuestionHook questionHook_ = nullptr;
    std::vector<std::string> statusHistory_;
    std::string lastStatus_;

    InputFile* current_ = nullptr;
    bool cursorInDiskUse_ = false;
    int cursorIndex_ = -1;
    int lastStatsKind_ = 0;
    int64_t totalBytes_ = 0;
    int64_t bytesRead_ = 0;
    int64_t skippedLines_ = 0;
    int rejectedFiles_ = 0;
    uint32_t liveDeadlineStart_ = 0;
    int liveFrameIndex_ = 0;
    // The details panel's texts of the file being read, made when its first chunk is shown: a
    // reader gives them again with every chunk, and only the picture changes between chunks.
    struct FileDetailsTexts {
        int filesOpened = -1, fileCount = -1, item = -1;
        int64_t size = -1;
        std::string name;
        std::string kindText, nameText, sizeText;
    };
    FileDetailsTexts fileDetails_;

    // Reader scratch: the line buffer, the long line being skipped, and the view of the Format 7
    // file that lines are taken from (unmapped at the file's start and end).
    std::vector<char> lineBuffer_;
    bool skippingLongLine_ = false;
    CFileWindow format7View_;
    // Format 7's current user event.
    UserEvent currentEvent_{-1, -1, 0, 0};
    // Every record looks up its event name, a login its access method and platform.
    CSmallTableIndex actionNameIndex_, accessMethodIndex_, platformNameIndex_;
    // Pointers into the run tables for the file being read, so that a record costs no walk down
    // the nested maps (their nodes never move). Made again when the file changes and when the
    // tables are cleared.
    struct Format7Slots {
        int fileIndex = -2;
        std::vector<int32_t*> counts;                              // by action index
        std::vector<std::array<int32_t, 24>*> hours;               // by action index
    } slots_;
    // Each user's last (user, version, file), which mostly answers without the store's index, and
    // each version's counter.
    struct VersionKey {
        int32_t user, version, file;
        bool operator==(const VersionKey&) const = default;
    };
    std::vector<VersionKey> lastVersionOfUser_;  // by user index
    // Each user's last address and unit index.
    std::vector<int32_t> lastIpOfUser_;
    std::vector<int32_t> lastOuOfUser_;
    struct VersionCounters {
        int32_t* total = nullptr;   // ClientVersionCounts
        int32_t* inFile = nullptr;  // FileClientVersionCounts of `file`
        int file = -1;
    };
    std::unordered_map<int32_t, VersionCounters> versionCounts_;
    // The weekdays of the fixed dates met (yyyymmdd), and the run's action index of each event name.
    std::unordered_map<int32_t, int> weekdayOfDate_;
    struct LastDate {
        int32_t key = -1;
        int weekday = 0;
        uint64_t text = 0;  // the date's eight bytes as written
        int16_t month = 0;
    } lastDate_;
    std::array<int, 64> runActionOf_ = RunActionsUnset();
    static constexpr std::array<int, 64> RunActionsUnset() {
        std::array<int, 64> a{};
        for (int& v : a) v = -1;
        return a;
    }
};

// The command-line argument without its double quotes (the whole path, never cut).
std::string StripQuotes(std::string_view argument);
// 1 while the analysis on screen came from a saved analysis; 1 after the compact mode was
// switched on; the saved analysis to open.
extern uint8_t AnalysisLoadedFromFile;
extern uint8_t CompactModeActive;
extern std::string OpenedAnalysisPath;

// A size as the details panel shows it: "%.02f MB" above one MiB, else "%.02f KB".
std::string SizeText(int64_t size);
// The details panel's bytes read: "%.02f MB of %.02f MB" when the total is above one MiB, else the
// same in KB.
std::string ByteProgressText(int64_t read, int64_t total);
// Adds the run's input files (not the disk-use file) to AnalysisState.FileKindCounts.
void CountInputFileKinds();

// The application entry that the framework start-up calls.
int RunVozevevaApp();
// Who runs the desktop program's loop: by default the framework's message loop on the X display;
// qn-script plays its script instead, on the screen it made (headless or not).
using DesktopLoopProc = void (*)(CVozevevaApp& app);
void SetDesktopLoop(DesktopLoopProc loop);
// What the start-up did, for the program's entry: the text for stdout (the run summary, or the
// settings applied), the exit status (0 done, 1 nothing processed or not saved, 4 a save or report
// asked for failed) and the lines for stderr.
struct RunOutcome {
    bool handled = false;  // the start-up reached the application main
    int exitStatus = 0;
    std::string output;
    std::vector<std::string> errors;
};
const RunOutcome& GetRunOutcome();
