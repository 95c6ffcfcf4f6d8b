// qn-script's player: the run of the lines and what each line does. Each line runs once the
// messages of the one before are handled and the run has taken one idle step, so that pausing and
// stopping a run can be scripted. (The answers are in script_answers.cpp, the window queries and
// output in script_windows.cpp, the sweep lines in script_sweep_lines.cpp.)
#include "script_desktop.h"
#include "script_desktop_parts.h"

#include <cairo.h>
#include <stdint.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <deque>
#include <memory>
#include <string>

#include "core/app_windows.h"
#include "data/data_set.h"
#include "data/report_controller.h"
#include "core/vozeveva_app.h"
#include "core/window_run_display.h"
#include "fields/button.h"
#include "fields/zwt_pane.h"
#include "files/folderlist.h"
#include "files/zwfile.h"
#include "graphics/controls/print_job.h"
#include "graphics/controls/text_writer.h"
#include "files/resources/resource_chain.h"
#include "platform/gdi/gdi.h"
#include "platform/os/sound_device.h"
#include "platform/ui/automation.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "script_boxes.h"
#include "script_player.h"
#include "script_customising.h"
#include "script_dialogs.h"
#include "script_drop.h"
#include "script_protocol.h"
#include "script_sweep.h"
#include "script_tables.h"
#include "viewer/report_table_window.h"
#include "viewer/report_windows.h"
#include "windows/bar_form.h"
#include "windows/box.h"
#include "windows/group.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/menu_state.h"
#include "windows/print_pages.h"
#include "windows/window_table.h"

namespace scriptplay {

// Passes every call on to the window display and keeps it as the recording display does.
class CRecordingWrapper : public CRecordingRunDisplay {
public:
    explicit CRecordingWrapper(CRunDisplay* inner) : inner_(inner) {}
    void SetStatusText(RunWindow w, int part, const std::string& text) override {
        CRecordingRunDisplay::SetStatusText(w, part, text);
        inner_->SetStatusText(w, part, text);
    }
    void SetTitle(RunWindow w, const std::string& text) override {
        CRecordingRunDisplay::SetTitle(w, text);
        inner_->SetTitle(w, text);
    }
    void ShowProgress(RunWindow w, bool on) override {
        CRecordingRunDisplay::ShowProgress(w, on);
        inner_->ShowProgress(w, on);
    }
    void SetProgress(RunWindow w, int value, int maximum) override {
        CRecordingRunDisplay::SetProgress(w, value, maximum);
        inner_->SetProgress(w, value, maximum);
    }
    void SetBoxText(RunWindow w, int box, const std::string& text) override {
        CRecordingRunDisplay::SetBoxText(w, box, text);
        inner_->SetBoxText(w, box, text);
    }
    void SetBoxPicture(RunWindow w, int box, int picture) override {
        CRecordingRunDisplay::SetBoxPicture(w, box, picture);
        inner_->SetBoxPicture(w, box, picture);
    }
    void EnableBox(RunWindow w, int box, bool on) override {
        CRecordingRunDisplay::EnableBox(w, box, on);
        inner_->EnableBox(w, box, on);
    }
    void ShowBox(RunWindow w, int box, bool shown) override {
        CRecordingRunDisplay::ShowBox(w, box, shown);
        inner_->ShowBox(w, box, shown);
    }
    void SetWorking(bool on) override {
        CRecordingRunDisplay::SetWorking(on);
        inner_->SetWorking(on);
    }
    bool HasWindow(RunWindow w) const override { return inner_->HasWindow(w); }
    void DrawPending(bool all) override { inner_->DrawPending(all); }

private:
    CRunDisplay* inner_;
};

Player P;

// A print job that says how many pages its counting pass found ("print-pages=N") when it ends,
// printed or not.
class CCountedPrintJob : public CPrintJob {
public:
    ~CCountedPrintJob() override {
        std::printf("print-pages=%d\n", PageCount());
        std::fflush(stdout);
    }
};

void PrintCounted(CView* object, int modifier, int withDialog) {
    auto* job = new CCountedPrintJob();
    job->Print(object, modifier, withDialog);
}

void RecordSettings(CVozevevaApp& app, int tab) {
    P.effects.push_back("settings " + std::to_string(tab));
    if (P.hooks.openSettingsWindow) P.hooks.openSettingsWindow(app, tab);
}

void RecordReports(CVozevevaApp& app, int kind) {
    P.effects.push_back("reports " + std::to_string(kind));
    if (P.hooks.openReports) P.hooks.openReports(app, kind);
}

std::vector<int> WatchInstanceCommands() {
    std::vector<int> commands = P.hooks.pollInstanceCommands ? P.hooks.pollInstanceCommands() : std::vector<int>();
    if (!commands.empty()) P.handedOver = true;
    return commands;
}

// Puts the recording hooks between the program and its windows and sound device.
void WrapHooks() {
    P.hooks = GetEngineHooks();
    EngineHooks hooks = P.hooks;
    hooks.pollInstanceCommands = &WatchInstanceCommands;
    if (!P.options.effectsPath.empty()) {
        hooks.openSettingsWindow = &RecordSettings;
        hooks.openReports = &RecordReports;
        SetSoundDeviceFactory([] { return std::make_unique<RecordingSoundDevice>(&P.sound); });
    }
    SetEngineHooks(hooks);
    P.printHooks = GetPrintHooks();
    if (P.printHooks.print) {
        PrintHooks counted = P.printHooks;
        counted.print = &PrintCounted;
        SetPrintHooks(counted);
    }
}

void UnwrapHooks() {
    SetEngineHooks(P.hooks);
    SetPrintHooks(P.printHooks);
    if (P.options.effectsPath.empty()) return;
    SetSoundDeviceFactory(nullptr);
    std::string text;
    for (const std::string& e : P.effects) text += e + "\n";
    for (const std::string& call : P.sound.calls) text += "sound " + call + "\n";
    text += "sound bytes " + std::to_string(P.sound.bytes.size()) + "\n";
    FILE* out = std::fopen(P.options.effectsPath.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        std::fprintf(stderr, "qn-script: cannot write %s\n", P.options.effectsPath.c_str());
        if (P.status == 0) P.status = 1;
    }
    if (out) std::fclose(out);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One idle step of the program, timed by the real clock (the program's own runs on the fake one),
// and by the processor time it took (on a busy machine the clock also counts other programs' turns).
void IdleStep() {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = P.options.stepTimes ? ThreadCpuSeconds() : 0;
    P.app->Idle();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > P.longestStep) P.longestStep = seconds;
    if (P.options.stepTimes) P.longestStepCpu = std::max(P.longestStepCpu, ThreadCpuSeconds() - cpuStart);
    ++P.steps;
}

const std::vector<ScriptLine>& Lines() { return *P.options.lines; }

// Handles every message waiting now; WM_QUIT ends the script.
void Pump() {
    MSG msg;
    for (int guard = 0; guard < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        if (msg.message == WM_QUIT) {
            P.quit = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The messages waiting and the commands they posted.
void Handle() {
    Pump();
    if (P.quit) return;
    DrainEventQueue();
    Pump();
}

// What a line caused, one idle step of the program, and what that step caused.
void Settle() {
    Handle();
    if (P.quit) return;
    IdleStep();
    Handle();
}

// Runs idle steps until the run has no work and no message or queued command waits.
bool Idle() {
    MSG msg;
    for (long step = 0; step <= P.options.idleBound; ++step) {
        Pump();
        if (P.quit) return true;
        const bool waiting = PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) || !IsEventQueueEmpty();
        if (!waiting && !P.app->HasRunWork()) return true;
        IdleStep();
    }
    return false;
}

// Lets the fake clock run, so that the instance timer polls, until a second start has handed its
// commands over and they are handled, or the real clock passes the bound.
void AwaitSecondStart() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(P.options.awaitSecondStartMs);
    while (!P.handedOver && !P.quit && std::chrono::steady_clock::now() < end) {
        qnui::AdvanceFakeTime(50);
        Settle();
        if (!P.handedOver) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!P.handedOver) {
        std::fprintf(stderr, "qn-script: no second start handed over within %lld ms\n", (long long)P.options.awaitSecondStartMs);
        P.status = 1;
        return;
    }
    Settle();
}

// Carries out one line; false when it cannot be.
bool RunLine(size_t i) {
    const ScriptLine& line = Lines()[i];
    CFormWind* front = FrontWindow();
    switch (line.kind) {
        case ScriptLine::kWindows:
            for (CWin* w : AppWindows()) std::printf("window=%s\n", TitleOf(w).c_str());
            return true;
        case ScriptLine::kFront:
            for (CWin* w : AppWindows()) {
                if (TitleOf(w) == line.text) {
                    SetWindowPos(w->GetHWND(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                    SetActiveWindow(w->GetHWND());
                    return true;
                }
            }
            return false;
        case ScriptLine::kAnswer:
            // An answer with nothing before it waits for the next box.
            P.answers.push_back(static_cast<int>(i));
            return true;
        case ScriptLine::kPick:
            // A pick with nothing before it waits for the next popup menu.
            P.picks.push_back(static_cast<int>(i));
            return true;
        case ScriptLine::kChoose:
            // A choice with nothing before it waits for the next dialog.
            ArmChoice(i);
            return true;
        case ScriptLine::kPrint:
            // The destination and range of the next print dialog.
            qnui::AnswerNextPrintDialog(line.text);
            return true;
        case ScriptLine::kMenu:
            return ChooseMenuItem(static_cast<int32_t>(line.number));
        case ScriptLine::kIdle:
            return Idle();
        case ScriptLine::kState:
            std::printf("state=%d\n", P.app->State());
            return true;
        case ScriptLine::kDialogStart:
            std::printf("dialog-start=%s\n", P.dialogStart.empty() ? "none" : P.dialogStart.c_str());
            return true;
        case ScriptLine::kStatus:
            if (!front) return false;
            std::printf("status=%s\n", StatusOf(front).c_str());
            return true;
        case ScriptLine::kText: {
            std::string text;
            if (!front || !BoxText(front->GetForm(), line.a.boxId, &text)) return false;
            std::printf("#%d=%s\n", line.a.boxId, text.c_str());
            return true;
        }
        case ScriptLine::kRows: {
            std::string rows;
            if (!front || !BoxRows(front->GetForm(), line.a.boxId, &rows)) return false;
            std::fputs(rows.c_str(), stdout);
            return true;
        }
        case ScriptLine::kPicture: {
            std::string why;
            if (!front || !WriteBoxPicture(front->GetForm(), line.a.boxId, line.text, &why)) {
                std::fprintf(stderr, "qn-script: %s\n", why.empty() ? "no front window" : why.c_str());
                P.status = 1;
            }
            return true;
        }
        case ScriptLine::kExport: {
            CZwtPane* pane = PaneOver(line.a.boxId);
            if (!pane) return false;
            if (!ExportPane(pane, line.text)) {
                std::fprintf(stderr, "qn-script: cannot write %s\n", line.text.c_str());
                P.status = 1;
            }
            return true;
        }
        case ScriptLine::kLoginDetail:
            if (line.text == "All Files")
                CReportWindows::ShowAllFilesLoginDetail(line.user, static_cast<int32_t>(line.number),
                                                        static_cast<int32_t>(line.value));
            else
                CReportWindows::ShowUserLoginDetail(line.text, line.user, static_cast<int32_t>(line.number),
                                                    static_cast<int32_t>(line.value));
            return true;
        case ScriptLine::kActivityTable: {
            // The run's user activity of a file (or "All Files") in a table window, grouped by file.
            AnalysisDataSet ds = LiveDataSet();
            const TextTable table = CReportController::BuildUserActivityTable(ds, line.text);
            if (!table) return false;
            const std::string title = "User Activity - " + line.text;
            return ShowFileReportTable(title.c_str(), *table, 0, line.text.c_str()) == 0;
        }
        case ScriptLine::kIconChooser:
            return front && OpenIconChooserOfBox(front->GetForm(), line.a.boxId);
        case ScriptLine::kHover:
            std::printf("hover=%s\n", ShownHoverText().c_str());
            return true;
        case ScriptLine::kDrop:
            return DropFilesByScript(MakeScriptTarget(front), line, &Handle);
        case ScriptLine::kSize: {
            const std::vector<CWin*> windows = AppWindows();
            if (windows.empty()) return false;
            SetWindowPos(windows.front()->GetHWND(), nullptr, 0, 0, static_cast<int>(line.number),
                         static_cast<int>(line.value), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            Settle();
            return true;
        }
        case ScriptLine::kFrame: {
            CForm* form = front ? front->GetForm() : nullptr;
            CBox* box = form ? form->FindBox(static_cast<int16_t>(line.a.boxId)) : nullptr;
            if (!box) return false;
            RECT b{}, p{};
            box->GetAbsoluteBounds(&b);
            std::printf("#%d=box %d %d %d %d", line.a.boxId, static_cast<int>(b.left), static_cast<int>(b.top),
                        static_cast<int>(b.right), static_cast<int>(b.bottom));
            if (CZwtPane* pane = PaneOver(line.a.boxId, true)) {
                pane->GetFrame(&p);
                std::printf(" pane %d %d %d %d", static_cast<int>(p.left), static_cast<int>(p.top), static_cast<int>(p.right),
                            static_cast<int>(p.bottom));
                // What a user sees at a placeholder is its pane, and the placeholder itself is often
                // hidden under it by design: the pane is unseen when it is hidden, or when a group
                // that holds its box (a tab not in front) is.
                const CBox* group = box->GetParent();
                if (!pane->IsVisible() || (group && group->IsHiddenInChain())) std::printf(" unseen");
            }
            if (box->IsHiddenInChain()) std::printf(" hidden");
            if (box->IsDisabled()) std::printf(" disabled");
            std::printf("\n");
            return true;
        }
        case ScriptLine::kLaunches:
            // From here on, what would go to the desktop's handler (a link, a document) is
            // printed instead of started.
            SetLaunchHook(&PrintLaunch, nullptr);
            return true;
        case ScriptLine::kDoubleClickRow: {
            CZwtPane* pane = PaneOver(line.a.boxId);
            if (!pane || !pane->DataSource() || line.number >= pane->DataSource()->GetRowCount()) return false;
            pane->DblClick(0, 0, 0, 1, static_cast<int32_t>(line.number), 0);
            Settle();
            return true;
        }
        case ScriptLine::kReport:
            OpenReportByCommand(static_cast<int32_t>(line.number));
            return true;
        case ScriptLine::kWhere: {
            POINT p{};
            if (!ScriptScreenPoint(MakeScriptTarget(front), line.a, &p)) return false;
            if (line.a.place == ScriptPoint::kTray) std::printf("tray=at %d %d\n", static_cast<int>(p.x), static_cast<int>(p.y));
            else if (line.a.place == ScriptPoint::kCorner)
                std::printf("corner=at %d %d\n", static_cast<int>(p.x), static_cast<int>(p.y));
            else if (line.a.entry >= 0)
                std::printf("#%d:%d=at %d %d\n", line.a.boxId, line.a.entry, static_cast<int>(p.x),
                            static_cast<int>(p.y));
            else std::printf("#%d=at %d %d\n", line.a.boxId, static_cast<int>(p.x), static_cast<int>(p.y));
            return true;
        }
        case ScriptLine::kWhereDialog:
            return PrintDialogPoints(line.text, front ? front->GetHWND() : nullptr);
        case ScriptLine::kWhereItem:
            return PrintChoicePoint(front ? front->GetForm() : nullptr, line.a, line.number);
        case ScriptLine::kWhereRow: {
            CZwtPane* pane = PaneOver(line.a.boxId);
            RECT r{};
            if (!pane || !pane->GetRowRect(static_cast<int32_t>(line.number), -2, &r, true)) return false;
            // Inside the row's first cells, where its text is.
            POINT p{r.left + std::min<int>(40, (r.right - r.left) / 2), (r.top + r.bottom) / 2};
            pane->LocalToScreen(&p);
            std::printf("#%d row %lld=at %d %d\n", line.a.boxId, static_cast<long long>(line.number),
                        static_cast<int>(p.x), static_cast<int>(p.y));
            return true;
        }
        case ScriptLine::kMark: {
            P.mark = i;
            const std::vector<CWin*> windows = AppWindows();
            P.markFront = windows.empty() ? nullptr : windows.front()->GetHWND();
            P.markWindows.clear();
            for (CWin* w : windows) P.markWindows.push_back(w->GetHWND());
            return true;
        }
        case ScriptLine::kTab: {
            ScriptLine click = line;
            click.kind = ScriptLine::kClick;
            POINT p{};
            if (!TabHeaderClientPoint(front, line.a.boxId, static_cast<int>(line.number), &p)) return false;
            click.a = ScriptPoint{static_cast<int>(p.x), static_cast<int>(p.y)};
            return RunInputLine(click, MakeScriptTarget(front), &Handle);
        }
        case ScriptLine::kSweep:
        case ScriptLine::kSweepMain:
            return SweepFront(i, line.kind == ScriptLine::kSweepMain);
        case ScriptLine::kGrab:
            if (!Grab(line.text, nullptr)) {
                std::fprintf(stderr, "qn-script: cannot write %s\n", line.text.c_str());
                P.status = 1;
            }
            return true;
        case ScriptLine::kGrabWindow: {
            // The front window, a table window too.
            const std::vector<CWin*> windows = AppWindows();
            CWin* top = windows.empty() ? nullptr : windows.front();
            RECT r{};
            if (!top || !GetWindowRect(top->GetHWND(), &r)) return false;
            if (!Grab(line.text, &r)) {
                std::fprintf(stderr, "qn-script: cannot write %s\n", line.text.c_str());
                P.status = 1;
            }
            return true;
        }
        default:
            return RunInputLine(line, MakeScriptTarget(front), &Handle);
    }
}

}  // namespace scriptplay

using namespace scriptplay;

void PrepareScriptPlayer(const ScriptPlayerOptions& options) { P.options = options; }

bool ScriptStarted() { return P.started; }
int ScriptStatus() { return P.status; }

void PlayScript(CVozevevaApp& app) {
    P.app = &app;
    P.started = true;
    static const std::vector<ScriptLine> kNone;
    if (!P.options.lines) P.options.lines = &kNone;
    P.done.assign(Lines().size(), false);
    if (!P.options.rezPath.empty()) {
        P.rez = OpenResourceFile(P.options.rezPath.c_str());
        if (!P.rez) {
            std::fprintf(stderr, "qn-script: %s is not a readable resource file\n", P.options.rezPath.c_str());
            P.status = 1;
            return;
        }
        SetResourceLink(kLinkSpare, P.rez);
    }
    // The script answers where the program would wait for a user.
    qnui::Automation automation;
    automation.answerBox = &AnswerBox;
    automation.answerPopup = &AnswerPopup;
    automation.dialogStarted = [](const std::string& kind, const std::string& folder) { P.dialogStart = kind + " " + folder; };
    qnui::SetAutomation(std::move(automation));
    WrapHooks();
    // Start-up: command 2 and what the main window set going.
    Idle();
    if (P.options.awaitSecondStartMs > 0) AwaitSecondStart();
    // The steps timed are the script's: start-up (the main window made by command 2) is no step
    // of a run.
    P.steps = 0;
    P.longestStep = 0;
    P.longestStepCpu = 0;
    CRunDisplay* display = app.GetRunDisplay();
    if (!P.options.recordPath.empty() && display) {
        P.recorder = std::make_unique<CRecordingWrapper>(display);
        app.SetRunDisplay(P.recorder.get());
    }
    for (size_t i = 0; i < Lines().size() && !P.quit && P.status == 0; ++i) {
        if (P.done[i]) continue;
        P.done[i] = true;
        // A line sees the windows as they are: what the display held back is drawn first.
        if (CRunDisplay* shown = app.GetRunDisplay()) shown->DrawPending(true);
        ArmAnswersAfter(i);
        if (!RunLine(i)) {
            // A line that opens a window for a sweep and cannot be carried out skips that sweep.
            const size_t sweep = P.mark != SIZE_MAX && P.mark < i ? SweepAfter(i) : Lines().size();
            if (sweep < Lines().size()) {
                std::printf("sweep-skip %s: line %d cannot be carried out: %s\n", Lines()[sweep].text.c_str(),
                            Lines()[i].lineNumber, WhyNotCarriedOut(Lines()[i]).c_str());
                for (size_t j = i + 1; j <= sweep; ++j) P.done[j] = true;
                P.mark = SIZE_MAX;
                continue;
            }
            // The lines on a table pane say why: the pane meant is not the one shown.
            const ScriptLine::Kind kind = Lines()[i].kind;
            const bool onPane = kind == ScriptLine::kExport || kind == ScriptLine::kDoubleClickRow || kind == ScriptLine::kWhereRow;
            std::fprintf(stderr, "qn-script: line %d cannot be carried out%s\n", Lines()[i].lineNumber,
                         onPane ? (": " + WhyNotCarriedOut(Lines()[i])).c_str() : "");
            P.status = 2;
            break;
        }
        std::fflush(stdout);
        Settle();
        if (P.badPick >= 0) {
            std::fprintf(stderr, "qn-script: line %d: the menu holds no enabled item %lld\n",
                         Lines()[static_cast<size_t>(P.badPick)].lineNumber, static_cast<long long>(Lines()[static_cast<size_t>(P.badPick)].number));
            P.status = 2;
            break;
        }
        // Answers armed for this line wait for their boxes while the program has work.
        MSG msg;
        for (int k = 0; k < 100000 && !P.answers.empty() && !P.quit; ++k) {
            const bool waiting = PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) || !IsEventQueueEmpty();
            if (!waiting && !app.HasRunWork()) break;
            Settle();
        }
    }
    if (P.status == 0 && !P.picks.empty()) {
        std::fprintf(stderr, "qn-script: line %d: no menu opened to pick in\n",
                     Lines()[static_cast<size_t>(P.picks.front())].lineNumber);
        P.status = 2;
    }
    if (P.status == 0 && !P.answers.empty()) {
        std::fprintf(stderr, "qn-script: line %d: no message box opened to answer\n",
                     Lines()[static_cast<size_t>(P.answers.front())].lineNumber);
        P.status = 2;
    }
    if (P.status == 0 && qnui::PendingPrintDialogAnswers() > 0) {
        std::fprintf(stderr, "qn-script: no print dialog opened to answer\n");
        P.status = 2;
    }
    const size_t unused = qnui::PendingFileDialogAnswers();
    if (P.status == 0 && unused > 0 && unused <= P.choices.size()) {
        std::fprintf(stderr, "qn-script: line %d: no file dialog opened to choose in\n",
                     Lines()[static_cast<size_t>(P.choices[P.choices.size() - unused])].lineNumber);
        P.status = 2;
    }
    qnui::ClearFileDialogAnswers();
    if (P.options.stepTimes)
        std::printf("steps=%lld\nlongest_step_ms=%.3f\nlongest_step_cpu_ms=%.3f\n", static_cast<long long>(P.steps),
                    P.longestStep * 1e3, P.longestStepCpu * 1e3);
    std::fflush(stdout);
    qnui::SetAutomation({});
    P.picks.clear();
    UnwrapHooks();
    ForgetScriptMenuBar();
    if (P.recorder) {
        app.SetRunDisplay(display);
        std::string calls;
        for (const std::string& call : P.recorder->calls) calls += call + "\n";
        FILE* out = std::fopen(P.options.recordPath.c_str(), "wb");
        if (!out || std::fwrite(calls.data(), 1, calls.size(), out) != calls.size()) {
            std::fprintf(stderr, "qn-script: cannot write %s\n", P.options.recordPath.c_str());
            if (P.status == 0) P.status = 1;
        }
        if (out) std::fclose(out);
        P.recorder.reset();
    }
    if (P.rez) {
        SetResourceLink(kLinkSpare, nullptr);
        P.rez->Dispose();
        P.rez = nullptr;
    }
}
