// qn-script's player. Each line runs once the messages of the one before are handled and the run
// has taken one idle step, so that pausing and stopping a run can be scripted. A message box that
// opens takes the answer of the `answer` lines that follow the line which opened it.
#include "script_desktop.h"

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
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/menu_state.h"
#include "windows/print_pages.h"
#include "windows/window_table.h"

namespace {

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

struct Player {
    ScriptPlayerOptions options;
    CVozevevaApp* app = nullptr;
    bool started = false;
    bool quit = false;
    int status = 0;
    std::vector<bool> done;      // lines already taken (answers armed ahead)
    std::deque<int> answers;     // armed `answer` lines, in order
    std::vector<int> choices;    // `choose` lines handed to the file dialogs, in order
    std::deque<int> picks;       // armed `pick` lines: the next popup menus' choices, in order
    int badPick = -1;            // a `pick` line whose item the menu did not hold enabled
    CResourceFile* rez = nullptr;
    std::unique_ptr<CRecordingWrapper> recorder;
    long steps = 0;
    double longestStep = 0;     // seconds, by the real clock
    double longestStepCpu = 0;  // seconds of this thread's processor time
    // --record-effects: the program's own hooks, wrapped, and what they and the sounds did.
    EngineHooks hooks;
    std::vector<std::string> effects;
    SoundRecording sound;
    bool handedOver = false;  // a second start's commands arrived
    PrintHooks printHooks;    // the program's own, put back at the end
    size_t mark = SIZE_MAX;   // the last `mark` line: the lines after it open the window a sweep sweeps
    HWND markFront = nullptr; // the front window at that line (a sweep's window is another)
    std::vector<HWND> markWindows;  // the windows open at that line
    std::string dialogStart;        // the kind and start folder of the last file or folder dialog
} P;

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

// The buttons of a message box kind, and its default answer.
int DefaultAnswer(UINT type) {
    static const int kButtons[6][3] = {{IDOK, 0, 0}, {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
                                       {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0}};
    const UINT kind = type & 0xF;
    if (kind > 5) return IDOK;
    UINT index = (type >> 8) & 0xF;
    while (index > 0 && kButtons[kind][index] == 0) --index;
    return kButtons[kind][index > 2 ? 0 : index];
}

int AnswerBox(const qnui::BoxRequest& request, unsigned* afterMs) {
    *afterMs = 0;
    std::printf("box %s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stdout);
    if (P.answers.empty()) return DefaultAnswer(request.type);
    const int line = P.answers.front();
    P.answers.pop_front();
    return static_cast<int>(Lines()[static_cast<size_t>(line)].number);
}

// The command's item in a menu or its submenus, depth first: its state, or false when absent.
bool FindMenuCommand(HMENU menu, UINT command, UINT* state, int depth = 0) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 10; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (FindMenuCommand(sub, command, state, depth + 1)) return true;
            continue;
        }
        if (GetMenuItemID(menu, i) == command) {
            *state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            return true;
        }
    }
    return false;
}

// A popup menu as a user chooses in it: the armed `pick` line's command when the menu holds it
// enabled; otherwise the menu is left with nothing chosen and the line fails.
bool AnswerPopup(HMENU menu, UINT* command) {
    if (P.picks.empty()) return false;
    const int line = P.picks.front();
    P.picks.pop_front();
    const UINT wanted = static_cast<UINT>(Lines()[static_cast<size_t>(line)].number);
    UINT state = 0;
    if (FindMenuCommand(menu, wanted, &state) && !(state & (MF_GRAYED | MF_DISABLED))) {
        *command = wanted;
        std::printf("pick=%u\n", wanted);
    } else {
        *command = 0;
        if (P.badPick < 0) P.badPick = line;
    }
    return true;
}

void ArmChoice(size_t j) {
    qnui::AnswerNextFileDialog(Lines()[j].text);
    P.choices.push_back(static_cast<int>(j));
}

// The `answer` and `choose` lines right after line i wait for the boxes and dialogs its actions
// open.
void ArmAnswersAfter(size_t i) {
    for (size_t j = i + 1; j < Lines().size() && !P.done[j]; ++j) {
        if (Lines()[j].kind == ScriptLine::kAnswer) P.answers.push_back(static_cast<int>(j));
        else if (Lines()[j].kind == ScriptLine::kChoose) ArmChoice(j);
        else if (Lines()[j].kind == ScriptLine::kPrint) qnui::AnswerNextPrintDialog(Lines()[j].text);
        else if (Lines()[j].kind == ScriptLine::kPick) P.picks.push_back(static_cast<int>(j));
        else break;
        P.done[j] = true;
    }
}

// The program's visible top-level windows, front first.
std::vector<CWin*> AppWindows() {
    std::vector<CWin*> list;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h)) continue;
        CWin* window = FindWindowObject(h);
        if (!window || (!dynamic_cast<CFormWind*>(window) && !dynamic_cast<CReportTableWindow*>(window))) continue;
        list.push_back(window);
    }
    return list;
}

CFormWind* FrontWindow() {
    const std::vector<CWin*> windows = AppWindows();
    return windows.empty() ? nullptr : dynamic_cast<CFormWind*>(windows.front());
}

// The table pane shown over placeholder box `id` of the front window; #0 is a table window's own
// pane. Null when none is shown there: the panes of a tab group's other tabs stand over their own
// boxes, often at the same place, hidden, and none of them is the one meant.
CZwtPane* PaneOver(int id) {
    const std::vector<CWin*> windows = AppWindows();
    if (windows.empty()) return nullptr;
    if (auto* table = dynamic_cast<CReportTableWindow*>(windows.front())) return id == 0 ? table->Pane() : nullptr;
    auto* front = dynamic_cast<CFormWind*>(windows.front());
    CForm* form = front ? front->GetForm() : nullptr;
    if (!form || id < 0) return nullptr;
    // The panes are children of the form or of the window.
    for (CView* parent : {static_cast<CView*>(form), static_cast<CView*>(front)}) {
        for (CView* child = parent->FirstChild(); child; child = child->NextSibling()) {
            auto* pane = dynamic_cast<CZwtPane*>(child);
            if (pane && pane->BoxOver() == id && pane->IsVisible()) return pane;
        }
    }
    return nullptr;
}

// The pane's rows as Save as text writes them (the byte-order mark, then each cell and a tab,
// each row and CR LF).
bool ExportPane(CZwtPane* pane, const std::string& path) {
    ZWFile* file = ZWFile::New();
    if (!file) return false;
    if (file->SetPathC(path.c_str()) != 0) {
        file->Dispose();
        return false;
    }
    StatusCode status = 0;
    CFileTextWriter writer(file, nullptr, &status);
    if (status != 0) return false;
    status = pane->ExportText(&writer);
    const StatusCode closed = writer.Close();
    return status == 0 && closed == 0;
}

// The program's menu bar as it stands over a window that shows none of its own (the desktop's
// windows show none yet): made once, on the first `menu` line, and kept to the end.
std::unique_ptr<CMenuBar> gScriptMenuBar;

// Chooses command N from the front window's menu bar as a user does: the opening menu lets the
// window bring its items' states up to date (every item disabled, then the focused handler's chain
// enables its own), and only an enabled item sends its command to the window, which dispatches it
// as every menu choice. False when there is no front window, the bar has no such item, or the item
// is grayed.
bool ChooseMenuItem(int32_t command) {
    const std::vector<CWin*> windows = AppWindows();
    HWND owner = windows.empty() ? nullptr : windows.front()->GetHWND();
    if (!owner || command <= 0 || command > 0xFFFF) return false;
    CMenuBar* saved = gMenuBar;
    HMENU menu = GetMenu(owner);
    if (!menu) {
        if (!gScriptMenuBar) {
            gScriptMenuBar = std::make_unique<CMenuBar>();
            gScriptMenuBar->LoadMenuBar();
        }
        gMenuBar = gScriptMenuBar.get();
        menu = gScriptMenuBar->GetMenu();
    }
    bool chosen = false;
    HMENU holder = nullptr;
    const int16_t position = menu ? CMenuBar::FindMenuItem(menu, command, &holder) : -1;
    if (position >= 0 && holder) {
        SendMessageW(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        const UINT state = GetMenuState(holder, static_cast<UINT>(position), MF_BYPOSITION);
        chosen = state != 0xFFFFFFFFu && !(state & (MF_GRAYED | MF_DISABLED));
        if (chosen && IsWindow(owner)) SendMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    }
    if (gMenuBar == gScriptMenuBar.get()) gMenuBar = saved;
    return chosen;
}

std::string TitleOf(CWin* window) { return window && window->GetHWND() ? GetWindowTextUtf8(window->GetHWND()) : ""; }

std::string StatusOf(CFormWind* window) {
    CBarForm* bar = window ? window->GetBarForm(kBarStatus) : nullptr;
    std::string text;
    if (bar) BoxText(bar, 1000, &text);
    return text;
}

bool WritePng(cairo_surface_t* surface, const RECT* crop, const std::string& path) {
    if (!surface) return false;
    if (!crop) return GdiWriteSurfacePng(surface, path.c_str()) == 0;
    const int w = crop->right - crop->left, h = crop->bottom - crop->top;
    if (w <= 0 || h <= 0) return false;
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(part);
    cairo_set_source_surface(cr, surface, -crop->left, -crop->top);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = GdiWriteSurfacePng(part, path.c_str()) == 0;
    cairo_surface_destroy(part);
    return ok;
}

// The screen as the display shows it (X11) or as the window system composed it (headless).
bool Grab(const std::string& path, const RECT* crop) {
    if (GetBackendKind() == BackendKind::X11) {
        PresentScreen();
        cairo_surface_t* grabbed = GrabDisplayedScreen();
        const bool ok = WritePng(grabbed, crop, path);
        if (grabbed) cairo_surface_destroy(grabbed);
        return ok;
    }
    if (!crop) return WriteScreenPng(path.c_str()) == 0;
    return WritePng(GetComposedScreen(), crop, path);
}

StatusCode PrintLaunch(const std::vector<std::string>& argv, void*) {
    std::printf("launch=%s\n", argv.empty() ? "" : argv.back().c_str());
    return 0;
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

bool RunLine(size_t i);

// Sweeps the front window; a step that closes it has the lines between the last `mark` and the
// sweep opened it again.
bool SweepFront(size_t i, bool main) {
    const std::vector<CWin*> windows = AppWindows();
    auto* window = windows.empty() ? nullptr : dynamic_cast<CWind*>(windows.front());
    if (!window) return false;
    if (!main && P.mark != SIZE_MAX && window->GetHWND() == P.markFront) {
        // The lines after the mark opened nothing: there is no window of that kind to sweep.
        std::printf("sweep-skip %s: the window did not open: \"%s\" is still in front\n", Lines()[i].text.c_str(),
                    TitleOf(window).c_str());
        return true;
    }
    SweepDriver driver;
    driver.settle = [] { Settle(); };
    driver.clicks = !main;
    driver.close = !main;
    if (!main && P.mark != SIZE_MAX) driver.keep = P.markWindows;
    if (!main && P.mark != SIZE_MAX && P.mark < i) {
        driver.reopen = [i]() -> CWind* {
            // The lines start from the window they started from the first time (a drill-down's
            // report may have come in front of it meanwhile).
            if (P.markFront && IsWindow(P.markFront)) {
                SetWindowPos(P.markFront, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                SetActiveWindow(P.markFront);
                Settle();
            }
            for (size_t j = P.mark + 1; j < i && !P.quit; ++j) {
                if (!RunLine(j)) return nullptr;
                Settle();
            }
            Idle();
            // The window the lines opened is at the front; the one they started from is no sweep's.
            const std::vector<CWin*> now = AppWindows();
            if (now.empty() || now.front()->GetHWND() == P.markFront) return nullptr;
            return dynamic_cast<CWind*>(now.front());
        };
    }
    SweepWindow(window, Lines()[i].text, driver);
    // What the lines after the mark opened on the way (a report a drill-down starts from) goes too.
    for (int round = 0; round < 4 && !main && !P.quit; ++round) {
        bool any = false;
        for (CWin* w : AppWindows()) {
            if (std::find(P.markWindows.begin(), P.markWindows.end(), w->GetHWND()) != P.markWindows.end()) continue;
            w->Close();
            any = true;
        }
        if (!any) break;
        Settle();
    }
    return true;
}

// Why a line that opens a window for a sweep could not be carried out, in a user's words: the box
// it aims at is not shown, the pane has no such row, no window is there.
std::string WhyNotCarriedOut(const ScriptLine& line) {
    CFormWind* front = FrontWindow();
    const std::vector<CWin*> windows = AppWindows();
    const std::string title = windows.empty() ? std::string() : "\"" + TitleOf(windows.front()) + "\"";
    if (windows.empty()) return "no window is open";
    const int id = line.a.boxId;
    if (line.kind == ScriptLine::kDoubleClickRow || line.kind == ScriptLine::kWhereRow || line.kind == ScriptLine::kExport) {
        CZwtPane* pane = PaneOver(id);
        if (!pane || !pane->DataSource()) return title + " shows no table over box #" + std::to_string(id);
        return title + "'s table has " + std::to_string(pane->DataSource()->GetRowCount()) + " rows, no row " +
               std::to_string(line.number);
    }
    if (id >= 0) {
        CForm* form = front ? front->GetForm() : nullptr;
        CBox* box = form ? form->FindBox(static_cast<int16_t>(id)) : nullptr;
        if (!box) return title + " has no box #" + std::to_string(id);
        if (box->IsHiddenInChain()) return title + " does not show box #" + std::to_string(id);
        if (box->IsDisabled()) return title + " has box #" + std::to_string(id) + " disabled";
    }
    if (line.kind == ScriptLine::kActivityTable) return "the run has no user activity of " + line.text;
    return "the front window " + title + " does not take it";
}

// The sweep line after line i, before the next mark; Lines().size() when there is none.
size_t SweepAfter(size_t i) {
    for (size_t j = i + 1; j < Lines().size(); ++j) {
        if (Lines()[j].kind == ScriptLine::kMark) break;
        if (Lines()[j].kind == ScriptLine::kSweep) return j;
    }
    return Lines().size();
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
            if (CZwtPane* pane = PaneOver(line.a.boxId)) {
                pane->GetFrame(&p);
                std::printf(" pane %d %d %d %d", static_cast<int>(p.left), static_cast<int>(p.top), static_cast<int>(p.right),
                            static_cast<int>(p.bottom));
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
            else std::printf("#%d=at %d %d\n", line.a.boxId, static_cast<int>(p.x), static_cast<int>(p.y));
            return true;
        }
        case ScriptLine::kWhereDialog:
            return PrintDialogPoints(line.text, front ? front->GetHWND() : nullptr);
        case ScriptLine::kWhereItem:
            return PrintChoicePoint(front ? front->GetForm() : nullptr, line.a.boxId, line.number);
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

}  // namespace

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
    gScriptMenuBar.reset();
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
