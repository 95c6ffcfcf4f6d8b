// The processing state machine: one step per idle call, the operations that start a run, the reset
// of the run tables and the end of the reading phase.
#include <algorithm>
#include <cstring>

#include "core/reader_tables.h"
#include "core/status_texts.h"
#include "core/vozeveva_app.h"
#include "diagnostics/base/clock.h"
#include "graphics/sound_player.h"
#include "files/folderlist.h"
#include "runtime/services/settings.h"

namespace {

// The live-statistics file is re-read 180 seconds after the previous chunk ended (in 1/60-second
// ticks, the unit of TickCount).
constexpr uint32_t kLiveWaitTicks = 180 * 60;

bool IsStatisticsKind(int kind) { return kind == kKindStatsFormat7 || kind == kKindStatsFormat8; }

}  // namespace

void CountInputFileKinds() {
    AnalysisState& a = GetAnalysisState();
    for (const auto& entry : Analysis().InputFiles) {
        switch (entry.second.record.Kind) {
            case kKindStatsFormat7: case kKindStatsFormat8: case kKindSpeedtally: ++a.FileKindCounts[0]; break;
            case kKindDiskUse: ++a.FileKindCounts[1]; break;
            case kKindVoice: ++a.FileKindCounts[2]; break;
            case kKindWebLog: ++a.FileKindCounts[3]; break;
            default: break;
        }
    }
}

void CVozevevaApp::IdleStep() {
    // Without a run display no state step runs (a saved analysis named at start waits for it).
    if (!display_) return;
    AnalysisState& a = GetAnalysisState();
    ProcessingState& ps = GetProcessingState();
    const Preferences& prefs = GetPreferences();
    switch (ps.State) {
        case kStateStartReading:
            if (a.AnalysisKind == kKindSpeedtally && prefs.GetInt(pref::SpeedtallySelection) > 0) {
                // The Speedtally window shows its own progress.
            } else if (a.AnalysisKind == kKindLiveCounters) {
                liveDeadlineStart_ = TickCount();
                display_->ShowProgress(RunWindow::Main, false);
            } else {
                display_->ShowProgress(RunWindow::Main, true);
                display_->EnableBox(RunWindow::Main, 1015, true);
            }
            InitRunTables();
            a.StartTick = TickCount();
            SetState(OpenNextInputFile());
            break;
        case kStateReading: {
            if (!current_) break;
            const int status = current_->record.ReaderStatus;
            if (status == 1) {
                current_->record.ReaderStatus = CallReader(*current_);
            } else if (status == 2) {
                if (a.FileCount > a.FilesDone) {
                    SetState(OpenNextInputFile());
                } else {
                    SetState(kStateFilesRead);
                }
            }
            break;
        }
        case kStateFilesRead: {
            if (GetEngineHooks().countriesLoading && GetEngineHooks().countriesLoading()) break;
            const int kind = current_ ? current_->record.Kind : 0;
            if (kind == kKindSpeedtally) {
                SetState(GetEngineHooks().buildSpeedtallyReport ? GetEngineHooks().buildSpeedtallyReport(*this)
                                                                : kStateDone);
                // The search is over: the main window offers no run to pause or stop, and its
                // status says what its buttons can start.
                ShowRunOver();
                if (display_) display_->ShowProgress(RunWindow::Main, false);
                ShowStatusText(29970, 16);
            } else {
                // A statistics run stays one when a disk-use file (always read last) or another kind
                // ends it: the last statistics file read decides.
                a.AnalysisKind = lastStatsKind_ ? lastStatsKind_ : kind;
                SetState(FinishProcessing());
            }
            break;
        }
        case kStateStopped:
            SetState(kStateIdle);
            break;
        case kStateLiveWait:
            if (TickCount() - liveDeadlineStart_ >= kLiveWaitTicks) {
                SetState(kStateReading);
                liveDeadlineStart_ = TickCount();
            }
            break;
        case kStateReport:
            // A disk-use file read last does not end a statistics run's report before it is written.
            if (ps.ReportStep == 19 || (a.DiskUseDone && !IsStatisticsKind(a.AnalysisKind))) {
                SetState(kStateReportDone);
                MarkReportDone();
            } else if (IsStatisticsKind(a.AnalysisKind)) {
                if (GetEngineHooks().reportStep) {
                    ps.ReportStep = GetEngineHooks().reportStep(*this, ReportKindOf(prefs));
                } else {
                    ps.ReportStep = 19;
                }
            } else {
                ps.ReportStep = 19;
            }
            break;
        case kStateSaving:
            if (GetEngineHooks().writeAnalysedDataStep) {
                ps.SaveStep = GetEngineHooks().writeAnalysedDataStep(*this, a.SaveMode);
            } else {
                SetState(kStateSaved);
            }
            break;
        case kStateSaved:
            if (prefs.IsOn(pref::CreateReport)) {
                SetState(kStateReport);
            } else {
                SetState(kStateDone);
                MarkDone();
            }
            break;
        case kStateLoading:
            if (GetEngineHooks().readAnalysedDataStep) {
                ps.LoadStep = GetEngineHooks().readAnalysedDataStep(*this);
            } else {
                SetState(kStateLoaded);
            }
            break;
        case kStateLoaded:
            if (GetEngineHooks().initAnalysisState) {
                GetEngineHooks().initAnalysisState(*this);
            } else {
                SetState(kStateDone);
            }
            break;
        case kStateCompareOpen:
            SetState(OpenSecondDataStore());
            break;
        case kStateCompareLoading:
            // The loader sets the next state: 15 after the right side, 17 after the left.
            if (GetEngineHooks().readComparisonStep) GetEngineHooks().readComparisonStep(*this);
            else SetState(kStateCompareLoaded);
            break;
        case kStateCompareLoaded:
            if (GetEngineHooks().compareDataSets) GetEngineHooks().compareDataSets(*this);
            SetState(kStateDone);
            break;
        default:
            break;
    }
}

void CVozevevaApp::CountryLoaderStep() {
    if (GetEngineHooks().countryLoaderStep) GetEngineHooks().countryLoaderStep(*this);
}

int CVozevevaApp::CallReader(InputFile& file) {
    int status = 2;
    const int kind = file.record.Kind;
    if (kind == kKindStatsFormat7) {
        status = ReadFormat7Chunk(file);
    } else if (kind >= 3 && kind <= 8 && GetEngineHooks().readers[kind]) {
        status = GetEngineHooks().readers[kind](*this, file);
    } else {
        // No reader for this kind yet: the file ends unread.
        file.Close();
        file.record.ReaderStatus = 2;
        ++GetAnalysisState().FilesDone;
        if (kind == kKindDiskUse) GetAnalysisState().DiskUseDone = 1;
    }
    if (IsStatisticsKind(kind) && status == 2) lastStatsKind_ = kind;
    // The live file is read again a while after its last chunk ended.
    if (kind == kKindLiveCounters) liveDeadlineStart_ = TickCount();
    return status;
}

void CVozevevaApp::ResetRun() {
    ClearAnalysisState(GetAnalysisState(), GetProcessingState());
    ClearAnalysisTables();
}

void CVozevevaApp::ClearAnalysisTables() {
    current_ = nullptr;
    cursorInDiskUse_ = false;
    cursorIndex_ = -1;
    lastStatsKind_ = 0;
    totalBytes_ = bytesRead_ = 0;
    fileDetails_ = FileDetailsTexts{};
    skippedLines_ = 0;
    rejectedFiles_ = 0;
    noFilesFound_ = false;
    filesOverLimit_ = false;
    unreadable_.clear();
    outputFailures_.clear();
    savedPath_.clear();
    reportPath_.clear();
    skippingLongLine_ = false;
    currentEvent_ = UserEvent{-1, -1, 0, 0};
    slots_ = Format7Slots{};
    runActionOf_ = RunActionsUnset();
    lastVersionOfUser_.clear();
    lastIpOfUser_.clear();
    lastOuOfUser_.clear();
    versionCounts_.clear();
    HeaderKeys.clear();
    FileChoiceList.clear();
    ::ClearAnalysisTables(Analysis(), GetPreferences());
    ClearReaderTables();
    if (GetEngineHooks().clearRunTables) GetEngineHooks().clearRunTables();
    GetAnalysisState().InputStarted = 0;
}

void CVozevevaApp::ProcessFolder(const std::string& folder, int kindHint) {
    // The Speedtally window's searches leave the main window's stored choice as the user set it.
    if (kindHint != kKindSpeedtally) GetPreferences().SetByte(pref::FolderMode, 1);
    switch (State()) {
        case kStateIdle: {
            StartTrace();
            ResetRun();
            const int result = CollectInputFiles(folder, kindHint);
            GetAnalysisState().RunMode = 0;
            BeginProcessing(result);
            break;
        }
        case kStateDone:
        case kStateSearchDone:
            PostAppCommand(9010);
            break;
        case kStateReading:
        case kStatePaused:
            PostAppCommand(9017);
            break;
        default:
            break;
    }
}

int CVozevevaApp::ProcessChosenFiles(const std::string& path, int kindHint) {
    // A file followed by Live Stats or searched by Speedtally is no choice of the main window's:
    // its stored choice between the folder and one file stays as the user set it.
    if (kindHint != kKindSpeedtally && kindHint != kKindLiveCounters) GetPreferences().SetByte(pref::FolderMode, 0);
    StartTrace();
    ResetRun();
    GetAnalysisState().RunMode = 2;
    const int result = CollectInputFiles(path, kindHint);
    BeginProcessing(result);
    return result;
}

int CVozevevaApp::ProcessFileList(const std::vector<std::string>& paths) {
    AnalysisState& a = GetAnalysisState();
    StartTrace();
    ResetRun();
    a.FilesFromList = 1;
    GetPreferences().SetByte(pref::FolderMode, 1);
    a.RunMode = 1;
    for (const std::string& path : paths) {
        const int result = CollectInputFiles(path, 0);
        BeginProcessing(result);
        if (filesOverLimit_) {
            // A list read in part would be shown as if it were whole: none of it is read.
            SetState(kStateIdle);
            break;
        }
    }
    return static_cast<int>(paths.size());
}

// A new run's state values are kept from its BeginProcessing on.
void CVozevevaApp::StartTrace() {
    stateTrace_.clear();
    tracing_ = false;
}

void CVozevevaApp::PlayRunSound(int32_t id) {
    if (!scheduled_) PlaySoundOrBeep(id);
}

void CVozevevaApp::BeginProcessing(int collectResult) {
    tracing_ = true;
    switch (collectResult) {
        case kCollectNothing:
            // An empty folder has said so already, with its sound.
            if (noFilesFound_) break;
            if (GetPreferences().IsOn(pref::PlayErrorSound)) PlayRunSound(5);
            // A file that could not be read is no file of the wrong format: the reason is said.
            if (!unreadable_.empty()) {
                ShowStatusString(unreadable_);
                break;
            }
            if (GetPreferences().GetInt(pref::SpeedtallySelection) < 1) {
                ShowStatusText(29970, 13);
            } else if (display_) {
                // A search reads Format 8 files only: the window the user searched from says why
                // nothing came of it.
                display_->SetStatusText(RunWindow::Speedtally, 2, RunListText(29970, 14));
            }
            break;
        case kCollectAccepted:
        case kCollectOddHeader:
            if (GetEngineHooks().closeReportWindows) GetEngineHooks().closeReportWindows();
            SetState(kStateStartReading);
            EnableViewChoices();
            break;
        case kCollectDateFiltered:
            ShowStatusText(29979, 6);
            break;
        default:
            break;
    }
}

void CVozevevaApp::ShowRunOver() {
    ShowRunning(false);
    if (display_) {
        display_->EnableBox(RunWindow::Main, 1015, false);
        display_->EnableBox(RunWindow::Main, 1014, false);
    }
    EnableProcessButtons();
    DetailsShown = 0;
    for (RunWindow w : {RunWindow::Main, RunWindow::Compact}) {
        if (!display_ || !display_->HasWindow(w)) continue;
        for (int box : {1027, 1028, 1029}) display_->EnableBox(w, box, false);
    }
}

int CVozevevaApp::FinishProcessing() {
    AnalysisState& a = GetAnalysisState();
    const Preferences& prefs = GetPreferences();
    a.AnalysisDone = 1;
    if (display_ && display_->HasWindow(RunWindow::Compact) && CompactModeActive) {
        display_->SetTitle(RunWindow::Compact, "QN Log Vazozaza");
    }
    CountInputFileKinds();
    if (prefs.IsOn(pref::PlaySound)) PlayRunSound(1);
    if (a.AnalysisKind == kKindSpeedtally && prefs.GetInt(pref::SpeedtallySelection) > 0) {
        if (GetEngineHooks().buildSpeedtallyReport) GetEngineHooks().buildSpeedtallyReport(*this);
    } else if (display_) {
        display_->ShowProgress(RunWindow::Main, false);
    }
    // A scheduled run opens no window.
    if (prefs.IsOn(pref::ShowReport) && !scheduled_) PostAppCommand(7007);
    ShowRunOver();
    BuildFileChoiceList();
    if (prefs.IsOn(pref::SaveData) && IsStatisticsKind(a.AnalysisKind)) {
        a.SaveMode = 1;
        SetState(kStateSaving);
        if (prefs.IsOn(pref::CreateReport) && GetEngineHooks().reportFollows) GetEngineHooks().reportFollows(*this);
        return kStateSaving;
    }
    if (IsStatisticsKind(a.AnalysisKind) && prefs.IsOn(pref::CreateReport)) return kStateReport;
    ShowStatusText(29970, 2);
    return kStateDone;
}

void CVozevevaApp::MarkReportDone() {
    GetAnalysisState().ReportWritten = 1;
    ShowRunEnd();
    SetState(kStateDone);
}

void CVozevevaApp::MarkDone() { ShowRunEnd(); }

void CVozevevaApp::NoteOutputFailed(const std::string& statusText) {
    const std::string text = statusText.empty() ? "failed" : statusText;
    // A save and a report that both failed are both said.
    if (std::find(outputFailures_.begin(), outputFailures_.end(), text) == outputFailures_.end())
        outputFailures_.push_back(text);
}

void CVozevevaApp::ShowRunEnd() {
    if (outputFailures_.empty()) {
        ShowStatusText(29970, 2);
        return;
    }
    // A failed save or report is no success: the status keeps what failed, and the desktop says
    // it in a box (a scheduled run says it on the standard error).
    std::string status, box;
    for (const std::string& failure : outputFailures_) {
        status += (status.empty() ? "" : " ") + failure;
        box += (box.empty() ? "" : "\n") + failure;
    }
    ShowStatusString(status);
    if (GetPreferences().IsOn(pref::PlayErrorSound)) PlayRunSound(5);
    if (scheduled_) return;
    if (questionHook_) questionHook_(box, "Warning", kAlertOk);
    else ShowAlert(box.c_str(), "Warning", kAlertOk);
}
