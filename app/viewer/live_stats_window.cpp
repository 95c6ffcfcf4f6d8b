// The Live Stats window: its form's commands and clicks, the processing mode, the hourly pane and
// chart, fitting the window to its content, and the hooks that join it to the live reader.
#include "viewer/live_stats_window.h"

#include <algorithm>
#include <cstring>

#include "core/analysis_records.h"
#include "core/app_windows.h"
#include "core/live_counters.h"
#include "core/main_window.h"
#include "core/preferences.h"
#include "core/reader_tables.h"
#include "core/status_texts.h"
#include "core/vozeveva_app.h"
#include "data/report_controller.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/text_fields.h"
#include "fields/zwt_pane.h"
#include "files/textfile.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/sound_player.h"
#include "output/chart.h"
#include "runtime/debuglog.h"
#include "runtime/memhandle.h"
#include "runtime/services/settings.h"
#include "viewer/control_text.h"
#include "viewer/report_kinds.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/menu_state.h"
#include "windows/pane_box.h"
#include "windows/message_box.h"

namespace {

// Runs a window that follows a growing statistics file and shows its counters as gauges, an hourly
// table and a chart. The form turns commands into a processing mode, which sets the application
// state that the reader works by. Clicks on tabs and method buttons store LiveView and LiveGroup
// in the shared analysis state, so a refresh knows what to draw. The reader reaches the window
// through hooks set by InstallLiveStatsWindow, and these look the window up anew at each call
// because it may be closed. Opening the form clears the current analysis, so the question about
// that has to come first.
constexpr int32_t kAllMethods = 20;
constexpr int16_t kTabGroup = 1014, kHourlyPlace = 1011, kChartBox = 1012, kDetails = 1005;
constexpr int16_t kContinue = 1001, kPause = 1002, kStop = 1003, kDetailsOn = 1500, kDetailsOff = 1501;
constexpr int16_t kPathText = 1080;
// Tabs by box: Summary, Statistics Control, Hourly, Chart, Performance.
constexpr int16_t kTabSummary = 5000, kTabControl = 5001, kTabHourly = 5002, kTabChart = 5003, kTabPerformance = 5004;
constexpr int32_t kStatusCancelled = 4109;

// The third number is the method's code and the other four are box ids that lead to it: 2004,
// 2017, 3004 and 3029 all give 7. The row of zeros ends the search, so new rows go before it.
const LiveMethodRow kMethods[] = {
    {2000, 2013, 1, 3000, 3025},  {2001, 2014, 5, 3001, 3026},  {2002, 2015, 2, 3002, 3027},
    {2003, 2016, 6, 3003, 3028},  {2004, 2017, 7, 3004, 3029},  {2005, 2018, 8, 3005, 3030},
    {2006, 2019, 9, 3006, 3031},  {2007, 2020, 10, 3007, 3032}, {2008, 2021, 13, 3008, 3033},
    {2009, 2022, 11, 3009, 3034}, {2010, 2023, 12, 3010, 3035}, {2011, 2024, 3, 3011, 3036},
    {2012, 2025, kAllMethods, 3012, 3037}, {0, 0, 0, 0, 0},
};

// The gauges in the order of the fills' counts (main, Voice, HTTP, POP3, IMAP4, SMTP, NNTP, FTP,
// Finger, LDAP, Gateway, CIFS), then the total's.
constexpr int16_t kGauges[12] = {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1047, 1052, 1108, 1110};
// Its value and its maximum are both the total, unlike the twelve above, which are measured
// against the common sum.
constexpr int16_t kTotalGauge = 1109;

CLiveStatsWindow* gLiveStatsWindow = nullptr;

// The two ranges are the last two columns of kMethods, 13 ids each, and must follow that table
// when it changes. The ids from 2000 on are known to LiveMethodCodeOf but do not count as buttons
// here.
bool IsMethodButton(int16_t id) { return (id >= 3000 && id <= 3012) || (id >= 3025 && id <= 3037); }

CBox* EnabledBoxAt(CForm* form, int x, int y) { return form ? form->BoxAtPoint(x, y) : nullptr; }

void ErrorSound() {
    if (GetPreferences().IsOn(pref::PlayErrorSound)) PlaySoundOrBeep(5);
}

// The gauges follow the login counts: each one's maximum is the sum of the twelve counts.
void ShowGauges(const LiveGauges& gauges) {
    // The reader can call this when the window is closed; then there is no form and nothing is
    // done.
    CLiveStatsWindow* window = GetLiveStatsWindow();
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    auto set = [form](int16_t id, int32_t value, int32_t maximum) {
        auto* gauge = dynamic_cast<CLongField*>(form->FindBox(id));
        // A box that is missing or of another class is skipped, and the other gauges are still
        // set.
        if (!gauge) return;
        // The maximum goes in before the value, so the value is not set against the range of the
        // previous refresh.
        gauge->max_ = maximum;
        gauge->SetValue(value);
        gauge->Invalidate(7);
    };
    for (size_t i = 0; i < 12; ++i) set(kGauges[i], gauges.values[i], gauges.maximum);
    set(kTotalGauge, gauges.total, gauges.total);
    window->Update();
}

// Serves both BuildHourlyTable and the hook for the live reader, so it can't assume that a window
// or a source exists.
void LoadHourlyRows(const std::string& rows) {
    CLiveStatsWindow* window = GetLiveStatsWindow();
    if (!window || !window->HourlySource()) return;
    MemHandle h = 0;
    if (HandleFromBytes(rows.data(), &h, static_cast<uint32_t>(rows.size())) != 0) return;
    window->HourlySource()->LoadText(&h, '\t');
    // LoadText gets the handle's address and may clear it by taking the handle over; what is still
    // set afterwards is freed here.
    if (h) FreeHandle(&h);
    if (CZwtPane* pane = window->HourlyPane()) {
        pane->SetGroupSortColumn(-1);
        pane->Invalidate();
    }
}

// Goes up only when a picture has reached the chart box, so a failed drawing is not counted.
int gChartsDrawn = 0;

CReportWindow* MakeLiveStatsWindow() { return new CLiveStatsWindow(); }

int OpenLiveStatsView(CReportWindow* window, const ReportOpenArgs&) {
    // The form comes first because the sizing, the hourly pane and the fitting below all work on
    // it. A failure returns 1 before anything else is set up.
    if (window->OpenForm(1005, -1, 0, 0, -1, 0, 0, nullptr) != 0) return 1;
    if (CForm* form = window->GetForm()) form->SetSizing(0, 0);
    CReportWindows::SetupToolBar(window, 11109);
    CReportWindows::SetWindowIcon(window, 23007);
    // The hourly pane is there from the start, hidden until the Hourly tab shows it.
    if (auto* live = dynamic_cast<CLiveStatsWindow*>(window); live && live->LiveForm()) live->LiveForm()->CreateHourlyPane();
    window->UpdateMenus();
    // Fits the window to its content before it is shown, so it does not appear at one size and
    // then jump to another.
    window->Zoom(3);
    window->Show();
    window->BringToFront();
    return 0;
}

// The main window's Live Stats button.
void OpenLiveStatsFromMain(CVozevevaApp&) {
    // Asked before the window is made, since the form's constructor already clears the analysis; a
    // "no" then leaves it untouched.
    if (ConfirmLiveStatsOverAnalysis()) CReportWindows::OpenLiveStatsWindow();
}

}  // namespace

void LiveHourlyCounts(int32_t code, int32_t* counts) {
    // The caller's array needs room for 24 numbers. They start at zero, so a code without a block
    // gives a row of zeros.
    std::fill(counts, counts + 24, 0);
    const AnalysisState& a = GetAnalysisState();
    if (code == kAllMethods) {
        // Adds the twelve blocks hour by hour: 5 logins in one block and 7 in another at hour 9
        // make counts[9] 12. The saturating sum stops at the limit and does not wrap to a negative
        // count.
        for (int block = 0; block < 12; ++block)
            for (int h = 0; h < 24; ++h) counts[h] = SaturatingAdd(counts[h], a.HourlyLogins[block][h]);
    } else if (const int32_t* block = CReportController::RunHourlyBlock(LiveDataSet(), code)) {
        std::copy(block, block + 24, counts);
    }
}

int32_t LiveMethodCodeOf(int16_t id) {
    for (const LiveMethodRow& row : kMethods) {
        // The closing row has to be caught before the comparison: its ids are zero, and 0 is also
        // the answer for an id that belongs to no method.
        if (row.code == 0) break;
        if (row.icon == id || row.label == id || row.tableButton == id || row.chartButton == id) return row.code;
    }
    return 0;
}

CLiveStatsWindow* GetLiveStatsWindow() { return gLiveStatsWindow; }

// ---- The window

CLiveStatsWindow::CLiveStatsWindow() : CReportWindow(nullptr) {
    // Registered before the form exists, because the hooks and the drawing functions find the
    // window through these two places.
    gLiveStatsWindow = this;
    SetAppWindow(AppWindow::LiveStats, this);
    // Made with the window so that it is ready when CreateHourlyPane builds a pane on it.
    hourlySource_ = new CMemDataSource();
    Live().LiveSummaryShown = 0;
}

CLiveStatsWindow::~CLiveStatsWindow() {
    // Cleared only when it still points here, so a window that has since taken the place keeps it.
    // Dispose does the same; this covers a window destroyed without it.
    if (gLiveStatsWindow == this) gLiveStatsWindow = nullptr;
    if (GetAppWindow(AppWindow::LiveStats) == this) SetAppWindow(AppWindow::LiveStats, nullptr);
    if (hourlySource_) hourlySource_->Dispose();
}

CForm* CLiveStatsWindow::NewForm() { return new CLiveStatsForm(); }

CLiveStatsForm* CLiveStatsWindow::LiveForm() const { return dynamic_cast<CLiveStatsForm*>(form_); }

void CLiveStatsWindow::Dispose() {
    if (hourlyPane_) {
        CZwtPane* pane = hourlyPane_;
        // The member is cleared before the pane goes, so code that asks for HourlyPane() meanwhile
        // gets null and not a pane half taken down. The source stays until the destructor.
        hourlyPane_ = nullptr;
        pane->Dispose();
    }
    if (gLiveStatsWindow == this) gLiveStatsWindow = nullptr;
    if (GetAppWindow(AppWindow::LiveStats) == this) SetAppWindow(AppWindow::LiveStats, nullptr);
    // A live analysis does not outlive its window.
    GetAnalysisState().AnalysisKind = 4;
    if (CVozevevaApp* app = CVozevevaApp::Instance()) {
        app->ClearAnalysisTables();
        // The reader stops following the file with the window (paused or not), and the main window
        // no longer offers to continue, pause or stop it.
        const int state = app->State();
        // Only the states of waiting, reading, pausing and starting are turned to idle; an
        // application in some other state is left as it is.
        if (state == kStateLiveWait || state == kStateReading || state == kStatePaused || state == kStateStartReading)
            app->SetState(kStateIdle);
        if (CRunDisplay* display = app->GetRunDisplay()) {
            for (RunWindow w : {RunWindow::Main, RunWindow::Compact}) {
                // Either display window may be absent, so each is asked for before its three boxes
                // are disabled and hidden.
                if (!display->HasWindow(w)) continue;
                for (int box : {1027, 1028, 1029}) {
                    display->EnableBox(w, box, false);
                    display->ShowBox(w, box, false);
                }
            }
            display->ShowProgress(RunWindow::Main, false);
        }
        app->ShowStatusText(29970, 16);
    }
    CReportWindow::Dispose();
}

void CLiveStatsWindow::UpdateMenus() {
    if (gMenuBar)
        for (int32_t command : {7108, 276, 4, 1}) gMenuBar->EnableItem(command);
    CTBWind::UpdateMenus();
}

// Codes 0 to 2 map to the Win32 show commands. Code 3 fits the window to its form and is used
// after opening and whenever the details appear or go. Without a window handle nothing happens.
void CLiveStatsWindow::Zoom(int code) {
    if (!GetHWND()) return;
    switch (code) {
        case 0: ShowWindow(GetHWND(), SW_SHOWMAXIMIZED); break;
        case 1: ShowWindow(GetHWND(), SW_SHOWMINIMIZED); break;
        case 2: ShowWindow(GetHWND(), SW_RESTORE); break;
        case 3: FitFormWindow(this); break;
        default: DebugPrint("Undefined Zoom Code\n"); break;
    }
}

// ---- The form

CLiveStatsForm::CLiveStatsForm() {
    // A new live analysis starts from empty counters.
    ClearAnalysisState(GetAnalysisState(), GetProcessingState());
    ClearLiveData();
    // The form owns this file object; Browse chooses a file through it, and a stop replaces it
    // with a new one.
    file_.reset(NewTextFile());
}

CLiveStatsForm::~CLiveStatsForm() = default;

CLiveStatsWindow* CLiveStatsForm::LiveWindow() { return dynamic_cast<CLiveStatsWindow*>(GetWindow()); }

int CLiveStatsForm::DoCommand(int32_t command) {
    switch (command) {
        case 7070: Browse(); break;
        // The commands 2027 to 2029 stand for the modes 1 to 3: run, pause and stop.
        case 2027: SetProcessingMode(1); break;
        case 2028: SetProcessingMode(2); break;
        case 2029: SetProcessingMode(3); break;
        case 7108:
            if (CWin* main = GetMainWindow()) main->BringToFront();
            break;
        case 276: CReportWindows::OpenSettingsWindow(0); break;
        default: break;
    }
    // Commands handled above still go on to the base form, as do the ones not known here.
    return CForm::DoCommand(command);
}

void CLiveStatsForm::Browse() {
    CVozevevaApp* app = CVozevevaApp::Instance();
    if (!file_) file_.reset(NewTextFile());
    if (!app || !file_) return;
    Str255 prompt{};
    CToPStr(prompt, " Open Quillane Statistics File");
    const StatusCode status = file_->ChooseFile(0, 0, 9, prompt);
    // A cancelled choice and a failed one end alike: a status text is shown, and a file already
    // being followed goes on.
    if (status == kStatusCancelled || status != 0) {
        app->ShowStatusText(29970, 5);
        return;
    }
    std::string path = file_->FullPath();
    if (path.size() > 254) path.resize(254);
    SetControlPString(LiveWindow(), kPathText, path);
    const int result = app->ProcessChosenFiles(path, kKindLiveCounters);
    if (result == kCollectAccepted) {
        processingMode_ = 1;
        // All three are enabled first; SetProcessingMode(1) then hides and disables Continue and
        // leaves Pause and Stop showing.
        for (int16_t id : {kContinue, kPause, kStop}) EnableBoxByID(id, true);
        SetProcessingMode(1);
        GetAnalysisState().AnalysisKind = 6;
    } else if (result == kCollectOddHeader) {
        // The file was refused after the choice, so the state goes back to idle and the reader has
        // nothing to follow.
        app->SetState(kStateIdle);
        ShowStatus(RunListText(29970, 15));
        ErrorSound();
    } else if (result == kCollectNothing) {
        // A file of another format (Format 7 among them) would be followed counting nothing.
        ShowStatus(RunListText(29970, 14) + " Live Stats follows Format 8 statistics files.");
        ErrorSound();
    }
}

void CLiveStatsForm::ShowStatus(const std::string& text) {
    // Through the run display, as the reader says what became of the followed file.
    CVozevevaApp* app = CVozevevaApp::Instance();
    if (CRunDisplay* display = app ? app->GetRunDisplay() : nullptr) display->SetStatusText(RunWindow::LiveStats, 2, text);
}

// Running asks for (false, true, true), paused for (true, false, true) and stopped for none of
// them.
void CLiveStatsForm::ShowButtons(bool cont, bool pause, bool stop) {
    // The form keeps the three buttons hidden until a file is followed: each is shown (and can be
    // pressed) exactly while it means something.
    const std::pair<int16_t, bool> states[] = {{kContinue, cont}, {kPause, pause}, {kStop, stop}};
    for (const auto& [id, on] : states) {
        if (CBox* box = FindBox(id)) {
            box->SetDisabled(!on);
            SetBoxVisible(box, on);
            box->Invalidate(7);
        }
    }
}

void CLiveStatsForm::SetProcessingMode(int mode) {
    CVozevevaApp* app = CVozevevaApp::Instance();
    // Remembered because a refused stop has to return to the mode it interrupted, and
    // processingMode_ is overwritten on the next line.
    const int before = processingMode_;
    processingMode_ = mode;
    switch (mode) {
        case 1:
            // A file that is just being started keeps its starting state; setting it to reading
            // here would skip that step.
            if (app && app->State() != kStateStartReading) app->SetState(kStateReading);
            ShowButtons(false, true, true);
            break;
        case 2:
            if (app) app->SetState(kStatePaused);
            ShowButtons(true, false, true);
            break;
        case 3: {
            const std::string question = RunQuestionText(2);
            // Up to the answer only processingMode_ has changed, so the reader's state stays as it
            // was while the question is open.
            if (ShowAlertBox(question.c_str(), "Warning", kAlertYesNo) == kAlertResultYes) {
                ClearAnalysisState(GetAnalysisState(), GetProcessingState());
                ClearLiveData();
                if (app) {
                    app->SetState(kStateStopped);
                    app->ClearAnalysisTables();
                }
                // Replacing the object lets go of the file that was followed.
                file_.reset(NewTextFile());
                // Comes after the counters are cleared, so the open tab shows the emptied figures
                // and not the last ones read.
                RefreshCurrentTab();
                // Nothing is followed any more: a new file is chosen with Browse.
                ShowButtons(false, false, false);
                // Mode 0 means that no file is followed, neither running nor paused.
                processingMode_ = 0;
            } else {
                // The following goes on as it was, running or paused.
                processingMode_ = before;
                ShowButtons(before == 2, before != 2, true);
            }
            break;
        }
        default: break;
    }
    if (CLiveStatsWindow* window = LiveWindow()) window->Update();
}

void CLiveStatsForm::RefreshCurrentTab() {
    CVozevevaApp* app = CVozevevaApp::Instance();
    AnalysisDataSet ds = LiveDataSet();
    const AnalysisState& a = GetAnalysisState();
    CRunDisplay* display = app ? app->GetRunDisplay() : nullptr;
    // LiveView is the number TabChosen stored. View 4, the performance tab, has no case here; its
    // counters are shown by TabChosen and by the reader's hook.
    switch (a.LiveView) {
        case 0: ShowGauges(CReportController::UpdateLiveStatsFields(ds, display)); break;
        case 1: CReportController::FillLiveStatsEventCounts(ds, display); break;
        case 2: BuildHourlyTable(a.LiveGroup, true); break;
        case 3: DrawLiveStatsChart(a.LiveGroup); break;
        default: break;
    }
}

// Gives the rows as text in both cases; with `load` false the pane on screen is left alone. A
// table that could not be built gives an empty string.
std::string CLiveStatsForm::BuildHourlyTable(int32_t code, bool load) {
    int32_t counts[24];
    LiveHourlyCounts(code, counts);
    const TextTable rows = CReportController::BuildHourlyTable(counts);
    const std::string text = rows ? *rows : std::string();
    if (load) LoadHourlyRows(text);
    return text;
}

void CLiveStatsForm::CreateHourlyPane() {
    CLiveStatsWindow* window = LiveWindow();
    // Makes repeated calls harmless: opening the window, a method button and the Hourly tab all
    // call this. The flag is set only at the end, so a failed attempt is repeated at the next
    // call.
    if (paneMade_ || !window) return;
    CBox* place = FindBox(kHourlyPlace);
    if (!place) return;
    RECT bounds{};
    place->GetAbsoluteBounds(&bounds);
    auto* pane = new TablePane();
    // The pane takes the current text colour when it is made.
    SetSystemForeColor(32);
    if (pane->CreateWithDataSource(bounds, this, nullptr, window->HourlySource(), 27) != 0) {
        // The window has not been given the pane yet, so this method is the one that must dispose
        // of it.
        pane->Dispose();
        return;
    }
    pane->StandOver(kHourlyPlace);
    pane->PutIndentColumn(1);
    CReportWindows::AddListColumns(pane, 3, 120, 0, 29972, 1);
    // Stays hidden until TabChosen shows it, since it stands over the form and would cover the
    // other tabs.
    pane->Hide();
    window->SetHourlyPane(pane);
    paneMade_ = true;
}

void CLiveStatsForm::MouseDown(int x, int y) {
    // Found before the click is handled, because handling it may switch the tab and put another
    // box under the same point.
    CBox* before = EnabledBoxAt(this, x, y);
    const int16_t id = before ? before->ID() : 0;
    CForm::MouseDown(x, y);
    CLiveStatsWindow* window = LiveWindow();
    if (!window || id == 0) return;
    AnalysisState& a = GetAnalysisState();
    if (IsMethodButton(id)) {
        // Kept in the analysis state, so later refreshes by the reader use the chosen method as
        // well. The table and chart buttons of a method both end here, and both reload the table.
        a.LiveGroup = LiveMethodCodeOf(id);
        CreateHourlyPane();
        BuildHourlyTable(a.LiveGroup, true);
        // On the Chart tab the chosen method's chart is drawn at once, not at the next read.
        if (a.LiveView == 3 && DrawLiveStatsChart(a.LiveGroup)) lastChartCode_ = a.LiveGroup;
        return;
    }
    // The two buttons act as one switch: pressing either hides it and shows the other.
    if (id == kDetailsOn || id == kDetailsOff) {
        const bool on = id == kDetailsOn;
        Live().LiveSummaryShown = on ? 1 : 0;
        // "<< Details" and the progress group start hidden in the form: they are shown with the
        // details, and the progress shows the followed file's figures at once.
        EnableBoxByID(kDetailsOn, !on);
        ShowBoxByID(kDetailsOn, !on);
        EnableBoxByID(kDetailsOff, on);
        ShowBoxByID(kDetailsOff, on);
        if (CBox* details = DetailsGroup()) {
            details->SetDisabled(!on);
            SetBoxVisible(details, on);
            details->Invalidate(7);
        }
        CVozevevaApp* app = CVozevevaApp::Instance();
        // A start time of 0 means there is no followed file to sum up, so the group opens without
        // new figures.
        if (on && app && Live().LiveStartSeconds != 0) ShowLiveSummary(*app, LocalSecondsNow());
        window->Invalidate();
        RemoveTimerMessage();
        // Fitted last, once the group's visibility has changed, since that decides how large the
        // window must be.
        window->Zoom(3);
        return;
    }
    // A click on the tab headers (or inside the tab group) after the pane exists.
    CBox* tabs = FindBox(kTabGroup);
    if (!tabs || !paneMade_) return;
    // Climbs through the parents, so a click on something inside a tab counts as well as one on a
    // header. TabChosen then reads the tab that is current after the click.
    for (CBox* b = before; b; b = b->GetParent()) {
        if (b == tabs) {
            TabChosen();
            break;
        }
    }
}

CBox* CLiveStatsForm::DetailsGroup() {
    // The progress group is one of the form's own boxes; a search by id through the whole form
    // could meet a box of the same id inside the tabs first.
    CPaneBox* root = FormRootBox();
    // Looks at the direct children only; null when the form has no root or none of them has the
    // id.
    for (int32_t i = 0; root && i < root->CountChildren(); ++i)
        if (CBox* box = root->GetChild(i); box && box->ID() == kDetails) return box;
    return nullptr;
}

void CLiveStatsForm::TabChosen() {
    auto* tabs = dynamic_cast<CMainTabGroup*>(FindBox(kTabGroup));
    CLiveStatsWindow* window = LiveWindow();
    CSingleTabGroup* tab = tabs ? tabs->GetCurrentTab() : nullptr;
    if (!tab || !window) return;
    CVozevevaApp* app = CVozevevaApp::Instance();
    CRunDisplay* display = app ? app->GetRunDisplay() : nullptr;
    AnalysisDataSet ds = LiveDataSet();
    AnalysisState& a = GetAnalysisState();
    CZwtPane* pane = window->HourlyPane();
    auto hidePane = [pane] {
        if (pane) pane->Hide();
    };
    switch (tab->ID()) {
        case kTabSummary:
            // Stored for the refreshes that follow, which update just the view named here.
            a.LiveView = 0;
            ShowGauges(CReportController::UpdateLiveStatsFields(ds, display));
            hidePane();
            break;
        case kTabControl:
            a.LiveView = 1;
            CReportController::FillLiveStatsEventCounts(ds, display);
            hidePane();
            break;
        case kTabHourly:
            CreateHourlyPane();
            // With no method chosen yet the first one, code 1, is taken, so the table has
            // something to show. The chart and performance tabs do the same.
            if (a.LiveGroup == 0) a.LiveGroup = 1;
            BuildHourlyTable(a.LiveGroup, true);
            a.LiveView = 2;
            // Asked for again and not taken from `pane`, which was read before CreateHourlyPane
            // and is null if the pane was only made just now.
            if (window->HourlyPane()) window->HourlyPane()->Show();
            break;
        case kTabChart:
            a.LiveView = 3;
            hidePane();
            if (a.LiveGroup == 0) a.LiveGroup = 1;
            if (a.LiveGroup > 0) {
                // Returning to the tab with the same method keeps the picture already in the box;
                // a different method is drawn anew and remembered.
                if (a.LiveGroup != lastChartCode_) {
                    DrawLiveStatsChart(a.LiveGroup);
                    lastChartCode_ = a.LiveGroup;
                } else {
                    CReportController::BuildLiveHourlyTable(ds, a.LiveGroup, false);
                }
            }
            break;
        case kTabPerformance:
            a.LiveView = 4;
            hidePane();
            if (a.LiveGroup == 0) a.LiveGroup = 1;
            CReportController::ShowLiveStatsServerCounters(display);
            break;
        default: break;
    }
    tabs->Invalidate(7);
}

// ---- The chart and the hooks

MemHandle DrawLiveStatsChartPicture(int32_t code) {
    // The all-methods code has no block of its own: its sum is drawn, as its table shows it.
    int32_t counts[24];
    LiveHourlyCounts(code, counts);
    CChart chart;
    if (!chart.CreateImage(400, 300, false)) return 0;
    // The picture comes back as a handle of its own, which the caller frees; the drawing image is
    // released here. 0 means that nothing could be drawn.
    MemHandle png = chart.DrawLiveHourlyChart(code, counts);
    chart.FreeImage();
    return png;
}

bool DrawLiveStatsChart(int32_t code) {
    CLiveStatsWindow* window = GetLiveStatsWindow();
    CForm* form = window ? window->GetForm() : nullptr;
    // Checked before drawing, so no picture is made without a box to hold it. The result is true
    // only when the picture was put in place, and MouseDown remembers the method on that
    // condition.
    if (!form || !form->FindBox(kChartBox)) return false;
    MemHandle png = DrawLiveStatsChartPicture(code);
    if (!png) return false;
    form->SetBoxTextFromHandle(kChartBox, png);
    FreeHandle(&png);
    ++gChartsDrawn;
    if (CBox* tabs = form->FindBox(kTabGroup)) tabs->Invalidate(7);
    return true;
}

int LiveStatsChartsDrawn() { return gChartsDrawn; }

bool ConfirmLiveStatsOverAnalysis() {
    const int state = GetProcessingState().State;
    // Lets the window open without a question only when three things hold: the state is not done,
    // it is not 8, and no analysis was loaded from a file. A loaded analysis therefore brings up
    // the question even in the idle state.
    if (state != kStateDone && state != 8 && AnalysisLoadedFromFile == 0) return true;
    return ShowAlertBox("Opening Live Stats clears the current analysis. Continue?", "Warning", kAlertYesNo) ==
           kAlertResultYes;
}

void InstallLiveStatsWindow() {
    ReportKindOps ops;
    ops.make = &MakeLiveStatsWindow;
    ops.openView = &OpenLiveStatsView;
    SetReportKindOps(ReportKind::LiveStats, ops);

    LiveTableOps live;
    live.updateFields = [](CVozevevaApp& app) {
        ShowGauges(CReportController::UpdateLiveStatsFields(LiveDataSet(), app.GetRunDisplay()));
    };
    live.fillEventCounts = [](CVozevevaApp& app) {
        CReportController::FillLiveStatsEventCounts(LiveDataSet(), app.GetRunDisplay());
    };
    live.buildHourlyTable = [](CVozevevaApp&, int group) {
        // The form is checked as well as the window, since the window registers itself before its
        // form is made.
        if (CLiveStatsWindow* window = GetLiveStatsWindow(); window && window->LiveForm())
            window->LiveForm()->BuildHourlyTable(group, true);
    };
    live.drawChart = [](CVozevevaApp&, int group) { DrawLiveStatsChart(group); };
    live.showServerCounters = [](CVozevevaApp& app) {
        CReportController::ShowLiveStatsServerCounters(app.GetRunDisplay());
    };
    SetLiveTableOps(live);
    SetLiveHourlyTableHook(&LoadHourlyRows);

    // The current hooks are read, one is changed and the set is put back, so hooks installed by
    // others are kept.
    EngineHooks hooks = GetEngineHooks();
    hooks.openLiveStatsWindow = &OpenLiveStatsFromMain;
    SetEngineHooks(hooks);
}
