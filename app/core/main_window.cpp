// The main window and its form pane: the buttons' actions and hover pictures, dropped files, the
// fitting of the window to its form, the run's buttons and the compact mode.
#include "core/main_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/app_windows.h"
#include "core/ip_country.h"
#include "core/vozeveva_app.h"
#include "files/folderlist.h"
#include "files/textfile.h"
#include "graphics/drag_drop.h"
#include "graphics/folder_chooser.h"
#include "graphics/sound_player.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "windows/application.h"
#include "windows/bar_form.h"
#include "windows/box.h"
#include "windows/group.h"
#include "windows/pane_box.h"

RunButtonsRecord RunButtonsShown;

namespace {

AppWindowMakers gMakers;

struct ButtonPictures {
    int16_t box;
    int32_t normal;
    int32_t hover;
    int32_t unused;
};
// Ended by a row with box 0.
const ButtonPictures kButtonPictures[] = {
    {1001, 11186, 11198, 0}, {1002, 11225, 11226, 0}, {1003, 11192, 11200, 0}, {1004, 11190, 11197, 0},
    {1024, 11191, 11199, 0}, {2000, 11187, 11194, 0}, {1000, 11188, 11195, 0}, {1039, 11189, 11196, 0},
    {0, 0, 0, 0},
};

bool EndsWithQnl(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && path.compare(dot, std::string::npos, ".qnl") == 0;
}

bool IsHoverButton(int16_t id) {
    return (id >= mainbox::Speedtally && id <= mainbox::Exit) || id == mainbox::OpenFile || id == mainbox::LiveStats ||
           id == mainbox::Comparison;
}

void PlayErrorSound() {
    if (GetPreferences().GetByte(pref::PlayErrorSound) == 1) PlaySoundOrBeep(5);
}

}  // namespace

int32_t MainButtonPicture(int16_t box, bool hover) {
    for (const ButtonPictures* row = kButtonPictures; row->box; ++row) {
        if (row->box == box) return hover ? row->hover : row->normal;
    }
    return -9999;
}

void SetAppWindowMakers(const AppWindowMakers& makers) { gMakers = makers; }
const AppWindowMakers& GetAppWindowMakers() { return gMakers; }

CForm* MainWindowForm() {
    auto* window = dynamic_cast<CFormWind*>(GetMainWindow());
    return window ? window->GetForm() : nullptr;
}

// ---- The main window

CMainWindow::CMainWindow() {
    // Closing the main window ends the program: a stray Escape must not do that.
    closesOnEscape_ = false;
    SetAppWindow(AppWindow::Main, this);
    if (!AnalysisLoadedFromFile) GetAnalysisState() = AnalysisState{};
    // A saved analysis named on the command line waits in state 13 for this window: the loading
    // it scheduled is kept.
    const bool loading = GetProcessingState().State == kStateLoading;
    GetProcessingState() = ProcessingState{};
    if (loading) GetProcessingState().State = kStateLoading;
    if (CountryLoader().Phase == 0) CountryLoader().Enabled = 1;
}

CMainWindow::~CMainWindow() {
    if (GetMainWindow() == this) SetAppWindow(AppWindow::Main, nullptr);
}

void CMainWindow::OnQuit() {
    if (gApplication) gApplication->DoCommand(1);
    SetAppWindow(AppWindow::Main, nullptr);
    CFormWind::Close();
}

void CMainWindow::Zoom(int code) {
    if (!hwnd_) return;
    switch (code) {
        case 0: ShowWindow(hwnd_, SW_SHOWMAXIMIZED); break;
        case 1: ShowWindow(hwnd_, SW_SHOWMINIMIZED); break;
        case 2: ShowWindow(hwnd_, SW_RESTORE); break;
        case 3: FitFormWindow(this); break;
        default: DebugPrint("Undefined Zoom Code\n"); break;
    }
}

void FixWindowSize(CFormWind* window) {
    HWND hwnd = window ? window->GetHWND() : nullptr;
    if (!hwnd) return;
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MAXIMIZEBOX));
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void FitFormWindow(CFormWind* window, int margin) {
    CForm* form = window ? window->GetForm() : nullptr;
    HWND hwnd = window ? window->GetHWND() : nullptr;
    CPaneBox* root = form ? form->FormRootBox() : nullptr;
    if (!root || !hwnd) return;
    // The content: every shown box of the form, with the form's margin right and below.
    RECT content{0, 0, 0, 0};
    bool any = false;
    for (int32_t i = 0; i < root->CountChildren(); ++i) {
        CBox* box = root->GetChild(i);
        if (!box || box->IsHidden()) continue;
        const RECT& b = box->Bounds();
        content.right = std::max<LONG>(content.right, b.right);
        content.bottom = std::max<LONG>(content.bottom, b.bottom);
        any = true;
    }
    if (!any) return;
    const int wantW = std::max<int>(80, content.right + margin), wantH = std::max<int>(20, content.bottom + margin);
    for (int i = 0; i < 10; ++i) {
        RECT pane{};
        form->GetFrame(&pane);
        const int dw = wantW - (pane.right - pane.left), dh = wantH - (pane.bottom - pane.top);
        if (dw == 0 && dh == 0) break;
        RECT frame{};
        GetWindowRect(hwnd, &frame);
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        int width = frame.right - frame.left + dw, height = frame.bottom - frame.top + dh;
        int left = frame.left, top = frame.top;
        // A window pushed past the screen's edge by its growth comes back inside it.
        if (left + width > area.right) left = std::max<int>(area.left, area.right - width);
        if (top + height > area.bottom) top = std::max<int>(area.top, area.bottom - height);
        MoveWindow(hwnd, left, top, width, height, TRUE);
    }
    // The form's own bounds follow, so that it has nothing to scroll.
    RECT pane{};
    form->GetFrame(&pane);
    form->SetContentBounds(RECT{0, 0, pane.right - pane.left, pane.bottom - pane.top});
    // A scroll bar shown while the form was larger narrows the pane it is measured against: it
    // goes first, and comes back only if the form still does not fit.
    if (HWND paneHwnd = form->GetHWND()) ShowScrollBar(paneHwnd, SB_BOTH, FALSE);
    form->AdjustScrollBars();
    InvalidateRect(hwnd, nullptr, TRUE);
}

// ---- The form pane

CBox* CMainPane::EnabledBoxAt(int x, int y) { return BoxAtPoint(x, y); }

void CMainPane::Light(int16_t id, bool hover) {
    const int32_t picture = MainButtonPicture(id, hover);
    if (picture == -9999) return;
    SetValueByID(id, picture);
    if (hover) lit_.insert(id);
    else lit_.erase(id);
}

void CMainPane::UnlightAll() {
    const std::set<int16_t> lit = lit_;
    for (int16_t id : lit) Light(id, false);
}

void CMainPane::HighlightControl(int x, int y) {
    CBox* box = EnabledBoxAt(x, y);
    const int16_t id = box ? box->ID() : 0;
    if (IsHoverButton(id)) {
        if (id != highlighted_) {
            highlighted_ = id;
            Light(id, true);
        }
    } else if (id == mainbox::Background) {
        // Every button lit on the way here goes back to its normal picture.
        UnlightAll();
        highlighted_ = id;
    }
    SetCursorById(kCursorArrow);
}

void CMainPane::OnMouseOver() {
    UnlightAll();
    highlighted_ = 0;
}

void CMainPane::OnControlHit(int x, int y) {
    CVozevevaApp* app = CVozevevaApp::Instance();
    CBox* box = EnabledBoxAt(x, y);
    const int16_t id = box ? box->ID() : 0;
    if (!app || !box) {
        CForm::MouseDown(x, y);
        return;
    }
    const bool reading = app->State() == kStateReading;
    switch (id) {
        case mainbox::Speedtally:
            if (!reading && GetEngineHooks().openSpeedtallyWindow) GetEngineHooks().openSpeedtallyWindow(*app);
            break;
        case mainbox::LiveStats:
            if (!reading && GetEngineHooks().openLiveStatsWindow) GetEngineHooks().openLiveStatsWindow(*app);
            break;
        case mainbox::Comparison:
            if (!reading && GetEngineHooks().openDataComparisonWindow) GetEngineHooks().openDataComparisonWindow(*app);
            break;
        case mainbox::Settings:
            if (!reading) app->DoCommand(16);
            break;
        case mainbox::Process: {
            const std::string folder = GetPreferences().GetText(pref::LogFolder);
            if (app->CheckLogFolder(folder)) app->ProcessFolder(folder, 0);
            break;
        }
        case mainbox::View:
            if (app->State() >= kStateDone) {
                app->ViewReports();
            } else {
                app->ShowStatusText(29984, 4);
                PlayErrorSound();
            }
            break;
        case mainbox::Exit:
            app->DoCommand(1);
            break;
        case mainbox::OpenFile:
            ChooseAndRunFile(*app);
            break;
        default:
            CForm::MouseDown(x, y);
            break;
    }
}

void CMainPane::ChooseAndRunFile(CVozevevaApp& app) {
    GetPreferences().SetInt(pref::SpeedtallySelection, 0);
    std::unique_ptr<CTextFile> file(NewTextFile());
    if (!file) return;
    // The dialog starts where a dialog chose last in this run; before the first choice, in the
    // log folder, where the logs to open are.
    const std::string logFolder = GetPreferences().GetText(pref::LogFolder);
    if (qnui::LastFileDialogFolder().empty() && !logFolder.empty()) SetChooserStart(file.get(), logFolder);
    const std::string prompt = " Open Quillane Statistics File";
    unsigned char p[256];
    p[0] = static_cast<unsigned char>(prompt.size());
    std::memcpy(p + 1, prompt.data(), prompt.size());
    // An open dialog (mode 0) for a file that must exist (kinds 9).
    const StatusCode status = file->ChooseFile(0, 0, 9, p);
    if (status != 0) {
        // Cancelled (or no dialog to ask with).
        app.ShowStatusText(29970, 5);
        return;
    }
    const std::string path = file->FullPath();
    file.reset();
    if (EndsWithQnl(path)) {
        OpenedAnalysisPath = path;
        app.OpenAnalysisFile();
    } else {
        app.ProcessChosenFiles(path, 0);
    }
}

int CMainPane::OnFilesDropped(int dropKind, const CDroppedItems& items) {
    if (dropKind != 3) return 1;
    CVozevevaApp* app = CVozevevaApp::Instance();
    const int count = items.Count();
    if (!app || count <= 0) return 1;
    // What was on screen belongs to the analysis the drop replaces.
    if (GetEngineHooks().closeReportWindows) GetEngineHooks().closeReportWindows();
    AnalysisState& analysis = GetAnalysisState();
    analysis.FilesFromList = 1;
    const std::string first = items.Path(0);
    if (items.IsFolder(0)) {
        app->ProcessFolder(first, 0);
    } else if (count == 1 && EndsWithQnl(first)) {
        analysis.RunMode = 3;
        OpenedAnalysisPath = first;
        app->OpenAnalysisFile();
    } else if (count == 1) {
        AnalysisLoadedFromFile = 0;
        app->ProcessChosenFiles(first, 0);
    } else if (count == 2 && EndsWithQnl(first) && EndsWithQnl(items.Path(1))) {
        // Two saved analyses are compared in the Data Comparison window.
        std::vector<std::string> paths{first, items.Path(1)};
        if (GetEngineHooks().openTwoAnalysisFiles) GetEngineHooks().openTwoAnalysisFiles(paths);
        else DebugPrint("Two saved analyses dropped: no comparison window\n");
    } else {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) paths.push_back(items.Path(i));
        app->ProcessFileList(paths);
    }
    app->EnableProcessButtons();
    return 1;
}

bool CDroppedFileItems::IsFolder(int index) const {
    struct stat st {};
    return stat(Path(index).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CMainPane::DragMessage(int message, int, int, int, CDragItem* data) {
    auto* drop = dynamic_cast<CDropData*>(data);
    if (!drop || drop->HasKind(1) == 0) return 0;
    if (message == 0 || message == 1) return 1;
    if (message != 3) return 0;
    OnFilesDropped(3, CDroppedFileItems(drop->Files()));
    return 1;
}

// ---- The run's buttons and the compact mode

void EnableProcessButtonsOf(CFormWind* window) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    const bool folderMode = GetPreferences().GetByte(pref::FolderMode) == 1;
    form->EnableBoxByID(mainbox::Process, folderMode);
    form->EnableBoxByID(mainbox::OpenFile, !folderMode);
}

// The run's buttons when a run starts: pause and stop. The Compact Mode window shows them too,
// so that a run started from it can be paused there.
void CVozevevaApp::EnableViewChoices() {
    if (!display_) return;
    for (RunWindow w : {RunWindow::Main, RunWindow::Compact}) {
        if (!display_->HasWindow(w)) continue;
        for (int box : {1027, 1028, 1029}) display_->EnableBox(w, box, true);
        display_->ShowBox(w, 1027, false);
        display_->ShowBox(w, 1028, true);
        display_->ShowBox(w, 1029, true);
    }
}

void CVozevevaApp::ReadViewChoices(CFormWind* window) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    const int16_t ids[3] = {mainbox::Continue, mainbox::Pause, mainbox::Stop};
    for (int i = 0; i < 3; ++i) {
        CBox* box = form->FindBox(ids[i]);
        RunButtonsShown.shown[i] = box && !box->IsHidden() ? 1 : 0;
        RunButtonsShown.enabled[i] = box && !box->IsDisabled() ? 1 : 0;
    }
}

void CVozevevaApp::ShowCompactMode() {
    auto* main = dynamic_cast<CFormWind*>(GetMainWindow());
    if (main) main->Hide();
    ReadViewChoices(main);
    if (CWin* old = GetCompactModeWindow()) old->Dispose();
    SetAppWindow(AppWindow::CompactMode, nullptr);
    if (!gMakers.compactMode) return;
    CFormWind* compact = gMakers.compactMode();
    if (!compact) return;
    SetAppWindow(AppWindow::CompactMode, compact);
    if (compact->OpenForm(1024, -1, 0, 11107, -1, 0, 0, nullptr) != 0 || !compact->GetForm()) return;
    CForm* form = compact->GetForm();
    // The run's progress shows in the compact window's status bar.
    compact->OpenBar(nullptr, false, false, 11107, kBarStatus, nullptr, 0, 0);
    EnableProcessButtonsOf(compact);
    FixWindowSize(compact);
    FitFormWindow(compact);
    compact->SetIconFromResource(32500);
    const std::string title = "QN Log Vazozaza";
    unsigned char p[256];
    p[0] = static_cast<unsigned char>(title.size());
    std::memcpy(p + 1, title.data(), title.size());
    compact->SetTitle(p);
    const int16_t ids[3] = {mainbox::Continue, mainbox::Pause, mainbox::Stop};
    // The strip's run buttons are the main window's: shown and enabled as they are there, so that
    // Pause, Stop and Continue answer only while a run can be paused, stopped or continued.
    for (int i = 0; i < 3; ++i) {
        form->ShowBoxByID(ids[i], State() != kStateIdle && RunButtonsShown.shown[i] != 0);
        form->EnableBoxByID(ids[i], RunButtonsShown.enabled[i] != 0);
    }
    compact->Invalidate();
}
