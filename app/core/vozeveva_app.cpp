// The application object: construction, start-up, the application commands, the idle step, the
// scheduled headless run and its summary.
#include "core/vozeveva_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app_windows.h"
#include "core/main_window.h"
#include "core/reader_tables.h"
#include "core/record_filters.h"
#include "core/start_options.h"
#include "core/status_texts.h"
#include "core/window_run_display.h"
#include "core/display_raise.h"
#include "diagnostics/base/clock.h"
#include "files/folderlist.h"
#include "platform/os/folders.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "runtime/startup.h"
#include "runtime/status_text.h"
#include "runtime/time/locale_dates.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "windows/bar_form.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/menu_state.h"
#include "windows/view.h"

namespace {

CVozevevaApp* gApp = nullptr;
EngineHooks gHooks;
RunOutcome gOutcome;
DesktopLoopProc gDesktopLoop = nullptr;

// Every 250 ms the commands of later starts are taken and posted (371 brings the windows up).
void PollInstances(HWND, UINT, uintptr_t, DWORD) {
    if (!gHooks.pollInstanceCommands) return;
    for (int command : gHooks.pollInstanceCommands()) PostCommand(command, 0);
}

// Status of the scheduled task (the task layer answers these).
constexpr uint32_t kTaskReady = 0x41300, kTaskRunning = 0x41301, kTaskDisabled = 0x41302, kTaskHasNotRun = 0x41303;

}  // namespace

uint8_t AnalysisLoadedFromFile = 0;
uint8_t CompactModeActive = 0;
std::string OpenedAnalysisPath;

void SetEngineHooks(const EngineHooks& hooks) { gHooks = hooks; }
const EngineHooks& GetEngineHooks() { return gHooks; }

std::string RunSummary::Format() const {
    std::string out;
    for (const auto& [key, value] : items) out += key + "=" + value + "\n";
    return out;
}

std::string RunSummary::Value(std::string_view key) const {
    for (const auto& [k, v] : items) {
        if (k == key) return v;
    }
    return {};
}

std::string StripQuotes(std::string_view argument) {
    std::string out;
    size_t i = 0;
    if (!argument.empty() && argument[0] == '"') i = 1;
    for (; i < argument.size() && argument[i] != '"'; ++i) out.push_back(argument[i]);
    return out;
}

CVozevevaApp::CVozevevaApp() {
    if (!gApp) gApp = this;
    DetailsShown = 0;
    FillNameTables();
    // The analyser's windows stand on the desktop of their own, not inside a frame window.
    SetSDI(true);
}

CVozevevaApp::~CVozevevaApp() {
    // A status still being read is waited for: its thread outlives nothing.
    taskStatus_.reset();
    // The run's files close before the tables go.
    current_ = nullptr;
    Analysis().InputFiles.clear();
    Analysis().DiskUseFiles.clear();
    if (gApp == this) gApp = nullptr;
    if (gApplication == this) gApplication = nullptr;
}

CVozevevaApp* CVozevevaApp::Instance() { return gApp; }

StatusCode CVozevevaApp::Startup() {
    StatusCode status = CFrameApplication::Start(false);
    char commandLine[4096] = {};
    const char* given = GetStartupRecord().commandLine;
    if (given && std::strlen(given) < sizeof(commandLine)) GetStartupCommandLine(commandLine);
    if (commandLine[0]) {
        DebugPrint("CmdLine: '%s'\n", commandLine);
        OpenedAnalysisPath = StripQuotes(commandLine);
        if (FileExists(OpenedAnalysisPath.c_str(), false) && gHooks.checkAnalysedDataFile) {
            const int kind = gHooks.checkAnalysedDataFile(OpenedAnalysisPath.c_str());
            if (kind == 2) SetStateRaw(kStateLoading);
            // A file of another version is passed over; one that is no saved analysis at all is
            // said to be invalid, and the program goes on.
            invalidStartFile_ = kind == 0;
        }
    }
    return status;
}

void CVozevevaApp::OpenAnalysisFile() {
    GetPreferences().SetInt(pref::SpeedtallySelection, 0);
    const int kind = gHooks.checkAnalysedDataFile ? gHooks.checkAnalysedDataFile(OpenedAnalysisPath.c_str()) : 0;
    if (kind == 0) {
        // The analysis on screen stays: a wrong file is no reason to quit.
        if (questionHook_) {
            questionHook_("Invalid File Format.", "QNLogAnalytics - Warning", kAlertOk);
        } else if (!scheduled_) {
            ShowAlert("Invalid File Format.", "QNLogAnalytics - Warning", kAlertOk);
        }
        ShowStatusString("Invalid File Format.");
        return;
    }
    if (kind != 2) return;
    if (gHooks.closeReportWindows) gHooks.closeReportWindows();
    AnalysisLoadedFromFile = 1;
    GetProcessingState() = ProcessingState{};
    SetState(kStateLoading);
}

void CVozevevaApp::PostAppCommand(int32_t command) { appCommands_.push_back(command); }

void CVozevevaApp::DrainAppCommands() {
    // Only the commands queued before this step run now; what they post waits for the next step.
    size_t count = appCommands_.size();
    while (count-- > 0 && !appCommands_.empty()) {
        const int32_t command = appCommands_.front();
        appCommands_.pop_front();
        DoCommand(command);
    }
}

int CVozevevaApp::Ask(int stringId, int kind) {
    std::string text = RunQuestionText(stringId);
    if (text.size() > 127) text.resize(127);
    if (questionHook_) return questionHook_(text, "Warning", kind);
    return ShowAlert(text.c_str(), "Warning", kind);
}

// The run's buttons on the main and the Compact Mode window: while running, pause (1028) and stop
// (1029); while paused, continue (1027) and stop.
void CVozevevaApp::ShowRunButtons(bool running) {
    for (RunWindow w : {RunWindow::Main, RunWindow::Compact}) {
        if (!display_ || !display_->HasWindow(w)) continue;
        display_->ShowBox(w, running ? 1028 : 1027, true);
        display_->ShowBox(w, 1029, true);
        display_->ShowBox(w, running ? 1027 : 1028, false);
    }
}

int CVozevevaApp::DoCommand(int32_t command) {
    Preferences& prefs = GetPreferences();
    AnalysisState& analysis = GetAnalysisState();
    const bool folderMode = prefs.GetByte(pref::FolderMode) == 1;
    // A new main window reads the status again; the Settings window shows what it set.
    if (command == 2 || command == 15 || command == 16 || command == 7000) SettleTaskStatus(true);
    switch (command) {
        case 2:
        case 15:
            CreateMainWindow();
            if (invalidStartFile_) {
                invalidStartFile_ = false;
                OpenAnalysisFile();
            }
            return 1;
        case 10:
            ShowAboutWindow();
            return 1;
        case 16:
        case 7000:
            if (State() != kStateReading && gHooks.openSettingsWindow) gHooks.openSettingsWindow(*this, 0);
            return 1;
        case 17:
            PostAppCommand(folderMode ? 9009 : 8008);
            return 1;
        case 117:
        case 9012:
            ShowCompactMode();
            CompactModeActive = 1;
            return 1;
        case 118:
            if (CWin* compact = GetCompactModeWindow()) compact->DoCommand(9013);
            return 1;
        case 119:
        case 9015:
            SetState(kStateReading);
            ShowRunButtons(true);
            return 1;
        case 120:
        case 9014:
            SetState(kStatePaused);
            ShowRunButtons(false);
            return 1;
        case 121:
        case 9011:
            SetState(kStatePaused);
            PostAppCommand(9016);
            return 1;
        case 267:
            if (gMenuBar) {
                if (!AnalysisLoadedFromFile) gMenuBar->EnableItem(10);
                // the tray menu also switches between the main and the compact window
                gMenuBar->EnableItem(GetCompactModeWindow() ? 118 : 117);
                gMenuBar->EnableItem(1);
            }
            return 1;
        case 268:
            if (gMenuBar) {
                gMenuBar->EnableItem(15);
                gMenuBar->EnableItem(16);
                gMenuBar->EnableItem(1);
            }
            return 1;
        case 371:
            RaiseAppWindows();
            RaiseDisplayWindow();
            return 1;
        case 7007:
            if (State() >= kStateDone) ViewReports();
            return 1;
        case 7080:
            DetailsShown = 1;
            if (display_) {
                display_->EnableBox(RunWindow::Main, 1015, false);
                display_->EnableBox(RunWindow::Main, 1014, true);
            }
            ShowRunning(true);
            if (display_) {
                display_->ShowProgress(RunWindow::Main, false);
                if (State() == kStateReading) display_->SetStatusText(RunWindow::Main, 2, "");
            }
            RemoveTimerMessage();
            return 1;
        case 7081:
            DetailsShown = 0;
            if (display_) {
                if (State() == kStateReading) display_->ShowProgress(RunWindow::Main, true);
                display_->EnableBox(RunWindow::Main, 1014, false);
                display_->EnableBox(RunWindow::Main, 1015, true);
            }
            ShowRunning(false);
            return 1;
        case 7200:
            if (current_ && current_->record.Kind == kKindStatsFormat7) {
                current_->record.ReaderStatus = ReadFormat7Chunk(*current_);
            }
            return 1;
        case 8000:
            analysis.PendingDispose = 0;
            if (gHooks.disposeParkedWindows) gHooks.disposeParkedWindows();
            return 1;
        case 8008:
            return 1;
        case 9009: {
            startAttempted_ = true;
            const std::string folder = prefs.GetText(pref::LogFolder);
            // A missing folder is said, with its name, not passed over in silence.
            if (CheckLogFolder(folder)) ProcessFolder(folder, 0);
            return 1;
        }
        case 9010:
            if ((State() != kStateDone && State() != kStateSearchDone) || !folderMode || analysis.SettingsChanged != 0)
                return 1;
            if (Ask(1, kAlertYesNo) == kAlertResultYes) {
                ResetRun();
                PostAppCommand(9009);
                return 1;
            }
            if (DetailsShown) {
                ShowRunning(false);
                if (display_) {
                    display_->EnableBox(RunWindow::Main, 1014, false);
                    display_->EnableBox(RunWindow::Main, 1015, true);
                }
            }
            for (RunWindow w : {RunWindow::Main, RunWindow::Compact}) {
                if (!display_ || !display_->HasWindow(w)) continue;
                for (int box : {1027, 1028, 1029}) display_->ShowBox(w, box, false);
            }
            return 0;
        case 9016:
            if (Ask(2, kAlertYesNo) == kAlertResultYes) {
                StopRunNow();
            } else {
                SetState(kStateReading);
            }
            return 1;
        case 9017:
            SetState(kStatePaused);
            if (analysis.AnalysisDone != 0 || !folderMode || analysis.SettingsChanged != 0) return 1;
            if (Ask(3, kAlertYesNo) == kAlertResultYes) {
                ResetRun();
                SetState(kStateIdle);
                PostAppCommand(9009);
                return 1;
            }
            SetState(kStateReading);
            return 0;
        default:
            return CFrameApplication::DoCommand(command);
    }
}

void CVozevevaApp::StopRunNow() {
    const bool folderMode = GetPreferences().GetByte(pref::FolderMode) == 1;
    if (display_) display_->ShowProgress(RunWindow::Main, false);
    ResetRun();
    SetState(kStateStopped);
    if (display_) {
        display_->EnableBox(RunWindow::Main, 1002, folderMode);
        display_->EnableBox(RunWindow::Main, 1024, !folderMode);
        for (RunWindow w : {RunWindow::Main, RunWindow::Compact}) {
            if (!display_->HasWindow(w)) continue;
            for (int box : {1027, 1028, 1029}) display_->EnableBox(w, box, false);
            if (w == RunWindow::Main) display_->SetStatusText(w, 2, "");
            else display_->SetTitle(w, "");
        }
    }
    ShowRunning(false);
}

void CVozevevaApp::ResetForNewInput() {
    // A run in progress is stopped as the stop question's Yes stops it, so that no reader is left
    // on records that were cleared under it.
    const int state = State();
    if (state >= 1 && state <= 6) StopRunNow();
    else ResetRun();
}

void CVozevevaApp::CreateMainWindow() {
    // The headless run display stands in for the main window of a scheduled run.
    if (!display_ && scheduled_) {
        ownDisplay_ = std::make_unique<CHeadlessRunDisplay>();
        display_ = ownDisplay_.get();
    }
    // On the desktop: the main window on form 1000 with its status bar, fitted to its form.
    CMainWindow* window = nullptr;
    if (!scheduled_) {
        if (CWin* old = GetMainWindow()) old->Dispose();
        window = new CMainWindow();
        if (window->OpenForm(1000, -1, 0, 11107, -1, 0, 0, nullptr) != 0) {
            window->Dispose();
            window = nullptr;
        } else {
            window->OpenBar(nullptr, false, false, 11107, kBarStatus, nullptr, 0, 0);
            window->Zoom(3);
            window->Show();
        }
        if (!display_ || display_ == ownDisplay_.get()) {
            ownDisplay_ = std::make_unique<CWindowRunDisplay>();
            display_ = ownDisplay_.get();
        }
    }
    Preferences& prefs = GetPreferences();
    if (window && window->GetForm()) {
        if (!AnalysisLoadedFromFile) LoadPreferences(prefs, GetPreferencesStore(), WebFilterPatterns());
        BuildFilterPatterns(prefs);
        window->GetForm()->Invalidate();
        EnableProcessButtons();
        UpdateStartHint(true);
        window->SetIconFromResource(32500);
    } else if (scheduled_) {
        if (!AnalysisLoadedFromFile) LoadPreferences(prefs, GetPreferencesStore(), WebFilterPatterns());
        BuildFilterPatterns(prefs);
        EnableProcessButtons();
    }
    CompactModeActive = 0;
    if (!gHooks.getScheduledTaskStatus) {
        ApplyTaskStatus(scheduled_ ? kTaskRunning : 1, false);
    } else if (scheduled_) {
        ApplyTaskStatus(gHooks.getScheduledTaskStatus(*this), true);
    } else {
        // The crontab program answers in tens of milliseconds: the window is drawn meanwhile.
        const auto read = gHooks.getScheduledTaskStatus;
        taskStatus_ = std::make_unique<CTaskStatusQuery>([this, read] { return read(*this); });
    }
}

void CVozevevaApp::ApplyTaskStatus(uint32_t status, bool read) {
    Preferences& prefs = GetPreferences();
    if (read && status == 1) {
        prefs.SetByte(pref::TaskExists, 0);
        prefs.SetInt(pref::TaskScheduler, 0);
    }
    if (status == kTaskReady || status == kTaskHasNotRun) prefs.SetInt(pref::TaskScheduler, 1);
    if (status == kTaskDisabled) prefs.SetInt(pref::TaskScheduler, 0);
    if (status == kTaskRunning) {
        prefs.SetByte(pref::StartedByTask, 1);
        prefs.SetInt(pref::TaskScheduler, 1);
        PostAppCommand(9009);
    }
}

void CVozevevaApp::SettleTaskStatus(bool wait) {
    if (!taskStatus_ || (!wait && !taskStatus_->Answered())) return;
    const uint32_t status = taskStatus_->Take();
    taskStatus_.reset();
    ApplyTaskStatus(status, true);
}

void CVozevevaApp::ShowAboutWindow() {
    // An About window already open stays on screen; the new one is the one the getter gives.
    SetAppWindow(AppWindow::About, nullptr);
    if (!GetAppWindowMakers().about) return;
    CFormWind* about = GetAppWindowMakers().about();
    if (!about) return;
    SetAppWindow(AppWindow::About, about);
    if (about->Open(1018) != 0 || !about->GetForm()) return;
    const char* version = "11.000 Build-8";
    unsigned char p[64];
    p[0] = static_cast<unsigned char>(std::strlen(version));
    std::memcpy(p + 1, version, p[0]);
    about->GetForm()->SetBoxPString(1001, p);
    // A fixed size, the picture's: no sizing border, no maximising.
    FixWindowSize(about);
    FitFormWindow(about, 0);
    about->SetIconFromResource(32500);
}

void CVozevevaApp::EnableProcessButtons() {
    if (!display_) return;
    const bool folderMode = GetPreferences().GetByte(pref::FolderMode) == 1;
    display_->EnableBox(RunWindow::Main, 1002, folderMode);
    display_->EnableBox(RunWindow::Main, 1024, !folderMode);
    if (!scheduled_) UpdateStartHint(false);
}

void CVozevevaApp::ViewReports() {
    if (display_) display_->SetWorking(true);
    if (State() >= kStateDone) {
        const AnalysisState& analysis = GetAnalysisState();
        if (analysis.OtherFileCount > 0) {
            if (gHooks.openReports) gHooks.openReports(*this, analysis.AnalysisKind);
        } else if (analysis.DiskUseFileCount > 0) {
            if (gHooks.openReports) gHooks.openReports(*this, kKindDiskUse);
        }
    }
    if (display_) display_->SetWorking(false);
}

int CVozevevaApp::Idle() {
    RunStep();
    return CFrameApplication::Idle();
}

bool CVozevevaApp::HasPendingWork() { return CFrameApplication::HasPendingWork() || HasRunWork(); }

int CVozevevaApp::RunStep() {
    if (taskStatus_) {
        // The status changes settings that a saved analysis holds and a loaded one replaces: it is
        // in place before a run goes past reading its files, and before a load.
        const int state = State();
        const bool reading = state == kStateIdle || state == kStateStartReading || state == kStateReading ||
                             state == kStateStopped || state == kStatePaused || state == kStateLiveWait;
        SettleTaskStatus(!reading);
    }
    DrainAppCommands();
    IdleStep();
    CountryLoaderStep();
    // What the window display held back while reading is drawn once reading stops.
    if (display_) display_->DrawPending(State() != kStateReading);
    if (scheduled_ && !runEnded_ && RunEnded()) EndRunHeadless();
    return State();
}

bool CVozevevaApp::HasRunWork() const {
    if (!appCommands_.empty()) return true;
    if (GetEngineHooks().countriesLoading && GetEngineHooks().countriesLoading()) return true;
    if (!display_) return false;
    switch (State()) {
        case kStateStartReading: case kStateFilesRead: case kStateStopped: case kStateReport:
        case kStateSaving: case kStateSaved: case kStateLoading: case kStateLoaded: case kStateCompareOpen:
        case kStateCompareLoading: case kStateCompareLoaded:
            return true;
        case kStateReading:
            return current_ && (current_->record.ReaderStatus == 1 || current_->record.ReaderStatus == 2);
        default:
            return false;
    }
}

bool CVozevevaApp::RunEnded() const {
    if (!startAttempted_ || !appCommands_.empty()) return false;
    if (State() == kStateDone || State() == kStateIdle) return true;
    // A state with nothing left to do that is not waiting for the user or the clock would keep an
    // unattended run waiting for ever (a reader that gave an unknown status, for one).
    return !HasRunWork() && State() != kStatePaused && State() != kStateLiveWait;
}

int CVozevevaApp::RunExitStatus() const {
    if (!outputFailures_.empty()) return 4;
    if (State() == kStateDone && GetAnalysisState().FilesDone > 0) return 0;
    return 1;
}

int CVozevevaApp::State() const { return GetProcessingState().State; }

void CVozevevaApp::SetStateRaw(int state) { GetProcessingState().State = state; }

void CVozevevaApp::SetState(int state) {
    SetStateRaw(state);
    if (tracing_ && (stateTrace_.empty() || stateTrace_.back() != state)) stateTrace_.push_back(state);
}

void CVozevevaApp::StartFolderRun(const std::string& folder) {
    GetPreferences().SetText(pref::LogFolder, folder);
    PostAppCommand(9009);
}

RunSummary CVozevevaApp::BuildRunSummary() {
    const AnalysisState& a = GetAnalysisState();
    AnalysisData& d = Analysis();
    RunSummary s;
    auto add = [&s](const char* key, auto value) {
        if constexpr (std::is_same_v<decltype(value), std::string>) {
            s.items.emplace_back(key, value);
        } else {
            s.items.emplace_back(key, std::to_string(value));
        }
    };
    add("state", State());
    std::string states;
    for (size_t i = 0; i < stateTrace_.size(); ++i) {
        if (i) states += ",";
        states += std::to_string(stateTrace_[i]);
    }
    add("states", states);
    add("status", lastStatus_);
    int kinds[9] = {};
    for (const auto* map : {&d.InputFiles, &d.DiskUseFiles}) {
        for (const auto& entry : *map) {
            const int kind = entry.second.record.Kind;
            if (kind >= 0 && kind < 9) ++kinds[kind];
        }
    }
    add("files", static_cast<int>(d.InputFiles.size() + d.DiskUseFiles.size()));
    add("files.format7", kinds[kKindStatsFormat7]);
    add("files.format8", kinds[kKindStatsFormat8] + kinds[kKindSpeedtally] + kinds[kKindLiveCounters]);
    add("files.diskuse", kinds[kKindDiskUse]);
    add("files.voice", kinds[kKindVoice]);
    add("files.web", kinds[kKindWebLog]);
    add("files.rejected", rejectedFiles_);
    add("lines", a.LinesRead);
    add("lines.skipped", skippedLines_);
    add("bytes", bytesRead_);
    int64_t records = 0;
    for (const auto& file : d.ActionCountsByFile) {
        for (const auto& action : file.second) records += action.second;
    }
    add("records", records);
    int64_t logins = 0;
    for (int32_t count : a.ProtocolLogins) logins += count;
    add("logins", logins);
    static const char* const kProtocols[12] = {"quillane", "http", "voice", "pop3", "imap4", "smtp",
                                               "nntp", "ftp", "cifs", "finger", "ldap", "gateway"};
    for (int i = 0; i < 12; ++i) add((std::string("logins.") + kProtocols[i]).c_str(), a.ProtocolLogins[i]);
    add("users", d.UserIdTable.GetCount());
    add("addresses", d.IpAddressTable.GetCount());
    add("orgunits", d.OrgUnitTable.GetCount());
    add("actions", d.RunActionTable.GetCount());
    if (gHooks.addSummaryKeys) gHooks.addSummaryKeys(*this, s.items);
    add("saved", savedPath_.empty() ? std::string("none") : savedPath_);
    add("report", reportPath_.empty() ? std::string("none") : reportPath_);
    return s;
}

void CVozevevaApp::EndRunHeadless() {
    runEnded_ = true;
    gOutcome.exitStatus = RunExitStatus();
    gOutcome.output = BuildRunSummary().Format();
    if (!outputFailures_.empty()) {
        for (const std::string& failure : outputFailures_) gOutcome.errors.push_back(failure);
    } else if (gOutcome.exitStatus != 0) {
        gOutcome.errors.push_back(lastStatus_.empty() ? std::string("nothing was processed") : lastStatus_);
    }
    running_ = false;
}

const RunOutcome& GetRunOutcome() { return gOutcome; }

void SetDesktopLoop(DesktopLoopProc loop) { gDesktopLoop = loop; }

namespace {

// The desktop program needs a display to show its windows on; without one it would wait with no
// window to quit from.
bool DesktopDisplayMissing() {
    if (gDesktopLoop) return false;
    const char* headless = std::getenv("QN_HEADLESS");
    const char* display = std::getenv("DISPLAY");
    if ((headless && std::strcmp(headless, "1") == 0) || !display || !*display) return true;
    InitWindowSystem();
    return GetBackendKind() != BackendKind::X11;
}

// The interactive program: the application object, its start-up, command 2 (the main window), the
// message loop until the program quits, and the object's end.
void RunDesktop() {
    CVozevevaApp* app = new CVozevevaApp();
    const StatusCode status = app->Startup();
    if (status != 0) {
        ReportStatus(status, 0, 0, "%s", "");
        gOutcome.exitStatus = 1;
        gOutcome.errors.push_back("the program could not start (status " + std::to_string(status) + ")");
        delete app;
        return;
    }
    // The framework's frame stays as single-document mode leaves it: a minimised window on the
    // desktop beside the notification icon, both opening the application's menu.
    PostCommand(2, 0);
    const uintptr_t timer = SetTimer(nullptr, 0, 250, &PollInstances);
    if (gDesktopLoop) gDesktopLoop(*app);
    else app->Run();
    if (timer) KillTimer(nullptr, timer);
    for (AppWindow kind : {AppWindow::About, AppWindow::CompactMode, AppWindow::Main}) {
        if (CWin* window = GetAppWindow(kind)) {
            SetAppWindow(kind, nullptr);
            window->Dispose();
        }
    }
    app->SetRunDisplay(nullptr);
    delete app;
}

}  // namespace

int RunVozevevaApp() {
    // Date and time texts follow the user's locale once the resources are up.
    InstallLocaleDatePictures();
    const StartOptions& options = GetStartOptions();
    gOutcome = RunOutcome{};
    gOutcome.handled = true;
    // The readers of every log kind and the country loader, for every kind of start.
    InstallReaderHooks();
    if (!options.changes.empty()) {
        // The Settings window's OK: the stored settings, changed, saved and put to use.
        Preferences& prefs = GetPreferences();
        LoadPreferences(prefs, GetPreferencesStore(), WebFilterPatterns());
        ApplySettingChanges(options.changes, prefs);
        if (!CommitSettingChanges(prefs)) {
            gOutcome.exitStatus = 1;
            gOutcome.errors.push_back("the settings could not be saved in " + GetSettingsFolder());
            return 0;
        }
        if (!options.scheduled && !gDesktopLoop) {
            for (const SettingChange& change : options.changes) gOutcome.output += SettingChangeText(change) + "\n";
            return 0;
        }
    }
    if (!options.scheduled) {
        // One interactive instance: a second start hands command 371 to the first and ends. A
        // scheduled run never gives way; it runs headless beside an open instance.
        if (GetEngineHooks().handedToOtherInstance && GetEngineHooks().handedToOtherInstance()) return 0;
        if (DesktopDisplayMissing()) {
            // What the start-up used is still said, so that a start without windows shows where
            // the settings and the log are.
            gOutcome.output = "Quillane Log Vazozaza: start-up and shut-down ran (settings folder " + GetSettingsFolder() +
                              ", debug level " + std::to_string(DebugLevel) +
                              (IsDebugLogOpen() ? ", debug log in " + GetDebugLogPath() : std::string()) + ").\n";
            gOutcome.exitStatus = 1;
            gOutcome.errors.push_back(
                "the desktop program needs an X display; --scheduled runs the stored settings without one");
            DebugPrint("RunVozevevaApp: no X display (DebugLevel %d).\n", DebugLevel);
            return 0;
        }
        RunDesktop();
        return 0;
    }
    CVozevevaApp* app = new CVozevevaApp();
    if (!app) {
        gOutcome.exitStatus = 1;
        gOutcome.errors.push_back("out of memory");
        return 0;
    }
    app->SetScheduledRun(true);
    const StatusCode status = app->Startup();
    if (status != 0) {
        gOutcome.exitStatus = 1;
        gOutcome.errors.push_back("the program could not start (status " + std::to_string(status) + ")");
    } else {
        app->PostAppCommand(2);
        app->Run();
        if (!app->RunHasEnded()) {
            // The loop ended before the run did (the program was asked to quit).
            gOutcome.exitStatus = 1;
            gOutcome.output = app->BuildRunSummary().Format();
            gOutcome.errors.push_back("the run was ended before it finished");
        }
    }
    delete app;
    return 0;
}
