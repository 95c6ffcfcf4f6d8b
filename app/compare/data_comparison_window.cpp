// The Data Comparison window: its form's commands, clicks, drops and choice boxes, the flow that
// shows a loaded comparison, the sides' list panes, fitting the window, and the hooks that join it
// to the main window and the comparison engine.
#include "compare/data_comparison_window.h"

#include <sys/stat.h>

#include <cstring>

#include "compare/comparison_files.h"
#include "compare/comparison_form_fill.h"
#include "core/app_windows.h"
#include "core/main_window.h"
#include "core/status_texts.h"
#include "core/vozeveva_app.h"
#include "data/qnl_reader.h"
#include "fields/choice_field.h"
#include "fields/mem_data_source.h"
#include "files/textfile.h"
#include "graphics/drag_drop.h"
#include "runtime/debuglog.h"
#include "runtime/memhandle.h"
#include "runtime/services/settings.h"
#include "viewer/control_text.h"
#include "viewer/report_kinds.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows/pane_box.h"

namespace {

// Runs the window that sets two saved analyses side by side. A file comes from a dialog, a drop or
// OpenTwoAnalysisFiles, is opened as a QnlSource and is given to a side. Once both sides have one,
// the engine is asked to load them and reports back through ShowComparedSets, which leads to
// CompareDataSets. That method fills names, choices, rows and list panes, then the navigation
// icons whose codes MouseDown turns into reports. The sides' data live outside the window and
// outlast it; InstallDataComparisonWindow must run first to connect it all.
CDataComparisonWindow* gWindow = nullptr;
// Filled in through SetComparisonReportHooks. A hook may be unset, so the callers below test it
// and do nothing without it.
ComparisonReportHooks gReportHooks;

constexpr int32_t kStatusCancelled = 4109;
// The points inside the path fields that a dialog's file is put at.
constexpr POINT kLeftFieldPoint{266, 22}, kRightFieldPoint{249, 60};

// Boxes that take a drop: every shown one, enabled or not.
bool NotHidden(CBox* box, void*) { return box && !box->IsHidden(); }

// A path that ends in a slash gives an empty name, which Compare takes as nothing to show.
std::string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CReportWindow* MakeWindow() { return new CDataComparisonWindow(); }

int OpenComparisonView(CReportWindow* window, const ReportOpenArgs& args) {
    if (window->OpenView(std::string()) != 0) return 1;
    // An empty rectangle leaves the window where OpenView put it. Otherwise it goes one pixel
    // below the given bottom edge at the same width: a bottom of 100 puts its top at 101.
    if (args.right > args.left)
        SetWindowPos(window->GetHWND(), HWND_TOP, args.left, args.bottom + 1, args.right - args.left, 141, 0);
    CReportWindows::SetWindowIcon(window, 23013);
    window->Show();
    window->Zoom(3);
    window->BringToFront();
    return 0;
}

// Both sides loaded (state 17): the window shows them, made first when it is not open.
void ShowComparedSets(CVozevevaApp&) {
    CDataComparisonWindow* window = gWindow ? gWindow : OpenDataComparisonWindowUnderMain();
    CDataComparisonForm* form = window ? window->ComparisonForm() : nullptr;
    if (!form) return;
    // Clearing comes first so that no value of an earlier comparison remains in a field the new
    // one does not write.
    ClearComparisonFields(form);
    form->CompareDataSets();
}

void OpenFromMain(CVozevevaApp&) { OpenDataComparisonWindowUnderMain(); }

}  // namespace

void SetComparisonReportHooks(const ComparisonReportHooks& hooks) { gReportHooks = hooks; }
const ComparisonReportHooks& GetComparisonReportHooks() { return gReportHooks; }

CDataComparisonWindow* GetDataComparisonWindowObject() { return gWindow; }

// ---- The list pane

CDataComparisonTablePane::CDataComparisonTablePane() = default;

int CDataComparisonTablePane::DoCommand(int32_t) { return 1; }

// ---- The window

CDataComparisonWindow::CDataComparisonWindow() : CReportWindow(nullptr) {
    // The newest window takes over both registrations, which is why the destructor and Dispose
    // compare with this before they clear them.
    gWindow = this;
    SetAppWindow(AppWindow::DataComparison, this);
}

CDataComparisonWindow::~CDataComparisonWindow() {
    if (gWindow == this) gWindow = nullptr;
    if (GetAppWindow(AppWindow::DataComparison) == this) SetAppWindow(AppWindow::DataComparison, nullptr);
    // The list sources are kept until here, because CreateListPane uses them again for the next
    // pane in the same slot. The panes that read from them are let go earlier, in Dispose.
    for (CMemDataSource*& source : listSources_)
        if (source) {
            source->Dispose();
            source = nullptr;
        }
}

CForm* CDataComparisonWindow::NewForm() { return new CDataComparisonForm(); }

// Null when there is no form yet or it is of another type, so callers test the result.
CDataComparisonForm* CDataComparisonWindow::ComparisonForm() const { return dynamic_cast<CDataComparisonForm*>(form_); }

void CDataComparisonWindow::Dispose() {
    for (CZwtPane*& pane : listPanes_)
        if (pane) {
            // The slot is emptied before the pane is disposed, so code that runs during the
            // disposal finds no pane there.
            CZwtPane* p = pane;
            pane = nullptr;
            p->Dispose();
        }
    // The sides' data stay for the next window.
    if (gWindow == this) gWindow = nullptr;
    if (GetAppWindow(AppWindow::DataComparison) == this) SetAppWindow(AppWindow::DataComparison, nullptr);
    // The base call comes last, so no member of this window is touched after it.
    CReportWindow::Dispose();
}

void CDataComparisonWindow::UpdateMenus() {
    if (gMenuBar)
        for (int32_t command : {7108, 276, 4, 1}) gMenuBar->EnableItem(command);
    CTBWind::UpdateMenus();
}

// The base result is dropped: the answer is 1 for any command, and the cursor is back to the arrow
// afterwards.
int CDataComparisonWindow::DoCommand(int32_t command) {
    CFormWind::DoCommand(command);
    SetCursorById(kCursorArrow);
    return 1;
}

void CDataComparisonWindow::Zoom(int code) {
    if (!GetHWND()) return;
    switch (code) {
        case 0: ShowWindow(GetHWND(), SW_SHOWMAXIMIZED); break;
        case 1: ShowWindow(GetHWND(), SW_SHOWMINIMIZED); break;
        case 2: ShowWindow(GetHWND(), SW_RESTORE); break;
        // The form asks for this after it turns its comparison area on or off, so that the window
        // fits what is now shown.
        case 3: FitFormWindow(this); break;
        default: DebugPrint("Undefined Zoom Code\n"); break;
    }
}

int CDataComparisonWindow::OpenView(const std::string&) {
    if (OpenForm(kDataComparisonForm, -1, 0, 0, -1, 0, 0, nullptr) != 0) return 1;
    if (CForm* form = GetForm()) form->SetSizing(0, 0);
    CReportWindows::SetupToolBar(this, 11109);
    CReportWindows::SetWindowIcon(this, 11002);
    UpdateMenus();
    Show();
    BringToFront();
    // What the sides already hold shows in the new window.
    if (CDataComparisonForm* form = ComparisonForm()) {
        // The paths are held per side outside the window, so a window opened after another was
        // closed shows the same files again.
        form->ShowNameFields();
        SetControlPString(this, kLeftPathBox, GetComparisonFile(kLeftSide).path);
        SetControlPString(this, kRightPathBox, GetComparisonFile(kRightSide).path);
    }
    return 0;
}

// Both panes read the file named in their path field, so the fields must be up to date before this
// is called.
void CDataComparisonWindow::RebuildListPanes() {
    CreateListPane(1100, kLeftPathBox, MakeFourCC("Quse"), 0);
    CreateListPane(1018, kRightPathBox, MakeFourCC("Quse"), 1);
}

CZwtPane* CDataComparisonWindow::CreateListPane(int16_t box, int16_t pathField, FourCC type, int slot) {
    CForm* form = GetForm();
    if (!form || slot < 0 || slot > 1) return nullptr;
    // The old pane goes before a new one is made over the same box. If a later step fails, the
    // slot stays null.
    if (listPanes_[slot]) {
        CZwtPane* old = listPanes_[slot];
        listPanes_[slot] = nullptr;
        old->Dispose();
    }
    if (!listSources_[slot]) listSources_[slot] = new CMemDataSource();
    RECT bounds{};
    form->GetBoxBounds(box, &bounds);  // no such box: an empty rectangle
    auto* pane = new CDataComparisonTablePane();
    if (pane->CreateWithDataSource(bounds, form, nullptr, listSources_[slot], 11) != 0) {
        // The source stays in its slot after a failure and serves the next attempt.
        pane->Dispose();
        return nullptr;
    }
    pane->StandOver(box);
    CReportWindows::AddListColumns(pane, 1, 130, 0, 1589, 2);
    // The side's own file, as its path field names it.
    const std::string path = ComparisonBoxText(form, pathField);
    QnlSource source;
    std::string table;
    // Each test runs only if the one before it passed. An empty path, a file that does not open or
    // an absent table skips the loading, and the pane is still shown.
    if (!path.empty() && source.OpenFile(path) == 0 && source.Get(type, 0, &table) && !table.empty()) {
        MemHandle h = 0;
        if (HandleFromBytes(table.data(), &h, static_cast<uint32_t>(table.size())) == 0) {
            listSources_[slot]->LoadText(&h, '\t');
            // LoadText gets the handle by address, so it is freed here only if it is still set
            // after the call.
            if (h) FreeHandle(&h);
        }
    }
    pane->SetGroupSortColumn(-1);
    pane->Show();
    listPanes_[slot] = pane;
    return pane;
}

void CDataComparisonWindow::OpenHourlyComparisonReport() {
    if (gReportHooks.openHourlyReport) gReportHooks.openHourlyReport();
}

// ---- The form

CDataComparisonWindow* CDataComparisonForm::ComparisonWindow() { return dynamic_cast<CDataComparisonWindow*>(GetWindow()); }

int CDataComparisonForm::DoCommand(int32_t command) {
    switch (command) {
        case 101:
            // The window is hidden, not disposed, so its form and panes stay as they are.
            if (CDataComparisonWindow* window = ComparisonWindow()) window->Hide();
            return 1;
        case 276: CReportWindows::OpenSettingsWindow(0); return 1;
        case 7080: ChooseComparisonFile(true); return 1;
        case 7081: ChooseComparisonFile(false); return 1;
        case 7082: Compare(); return 1;
        case 7083: ResetComparison(); return 1;
        case 7086:
        case 7087:
        case 7088:
        case 7089: SelectCategory(command); return 1;
        case 7108:
            if (CWin* main = GetMainWindow()) main->BringToFront();
            return 1;
        default: break;
    }
    // The result is not looked at: the base form gets the command as well, whether or not a report
    // took it.
    CReportWindows::DispatchReportCommand(command);
    return CForm::DoCommand(command);
}

void CDataComparisonForm::ShowWrongFormat() {
    if (CDataComparisonWindow* window = ComparisonWindow()) {
        Str255 text{};
        CToPStr(text, RunListText(29970, 14).c_str());
        window->SetStatusMessage(text);
    }
}

void CDataComparisonForm::ClearStatus() {
    if (CDataComparisonWindow* window = ComparisonWindow()) {
        // A Pascal string keeps its length in the first byte, so an all-zero buffer is an empty
        // text.
        Str255 empty{};
        window->SetStatusMessage(empty);
    }
}

void CDataComparisonForm::ChooseComparisonFile(bool left) {
    std::unique_ptr<CTextFile> file(NewTextFile());
    if (!file) return;
    Str255 prompt{};
    CToPStr(prompt, left ? "Open Left Data File" : "Open Right data File");
    const StatusCode status = file->ChooseFile(0, 0, 9, prompt);
    if (status == kStatusCancelled || status != 0) return;
    const std::string path = file->FullPath();
    // The path has been copied, so the chooser's file object can go before OpenComparisonFile
    // opens the same path.
    file.reset();
    // A null source means the file was refused. The method then returns before any side is
    // changed.
    std::unique_ptr<QnlSource> source = OpenComparisonFile(path);
    if (!source) {
        ShowWrongFormat();
        return;
    }
    // The side is not passed on as such: AssignComparisonFile finds it from the box under this
    // point. If the path fields move in the form, the two points must move with them.
    const POINT at = left ? kLeftFieldPoint : kRightFieldPoint;
    AssignComparisonFile(std::move(source), path, at.x, at.y);
    if (left) {
        // With a right file already there the two are shown again; else its dialog comes next.
        PostEvent(this, ComparisonBoxText(this, kRightPathBox).empty() ? 7081 : 7082, 0);
        return;
    }
    SetControlPString(ComparisonWindow(), kRightPathBox, GetComparisonFile(kRightSide).path);
    // The right file completes the pair, so the load is requested at once instead of through a
    // posted command.
    if (CVozevevaApp* app = CVozevevaApp::Instance()) StartComparisonLoad(*app);
}

// Shows again what the two sides hold; it does not start a load itself.
void CDataComparisonForm::Compare() {
    if (!IsComparisonSideChosen(kLeftSide) || !IsComparisonSideChosen(kRightSide)) return;
    const std::string left = FileName(GetComparisonFile(kLeftSide).path);
    const std::string right = FileName(GetComparisonFile(kRightSide).path);
    if (left.empty() || right.empty()) return;
    ClearComparisonFields(this);
    CompareDataSets();
}

void CDataComparisonForm::ShowNameFields() {
    // The plain numbers are wrapped as int16_t because a braced list in a range loop needs one
    // element type.
    for (int16_t id : {kLeftPathBox, kRightPathBox, int16_t{1082}, int16_t{1001}}) EnableBoxByID(id, true);
    for (int16_t id : {int16_t{2500}, int16_t{2501}}) EnableBoxByID(id, false);
}

void CDataComparisonForm::ShowBothPaths() {
    SetControlPString(ComparisonWindow(), kLeftPathBox, GetComparisonFile(kLeftSide).path);
    SetControlPString(ComparisonWindow(), kRightPathBox, GetComparisonFile(kRightSide).path);
}

bool CDataComparisonForm::AssignComparisonFile(std::unique_ptr<QnlSource> source, const std::string& path, int x,
                                               int y) {
    // A file taken answers an earlier refusal: "Wrong File Format..." is about a file no side holds.
    ClearStatus();
    ShowNameFields();
    ShowBothPaths();
    CBox* box = BoxAtPoint(x, y, &NotHidden);
    // A point that meets no box is passed on as id 0, and ComparisonSideForBox then settles the
    // side.
    const int side = ComparisonSideForBox(box ? box->ID() : 0);
    AssignComparisonSide(side, std::move(source), path);
    // ShowBothPaths ran before the side was assigned and wrote the earlier path, so this side's
    // field is written once more.
    SetControlPString(ComparisonWindow(), side == kLeftSide ? kLeftPathBox : kRightPathBox, path);
    return true;
}

int CDataComparisonForm::OpenDroppedFiles(const std::vector<std::string>& paths, int x, int y) {
    CVozevevaApp* app = CVozevevaApp::Instance();
    // At most two paths are taken, and both use the same drop point.
    for (size_t i = 0; i < paths.size() && i < 2; ++i) {
        std::unique_ptr<QnlSource> source = OpenComparisonFile(paths[i]);
        if (source) AssignComparisonFile(std::move(source), paths[i], x, y);
        // Tested after each path, so one dropped file is enough to request a load when the other
        // side was chosen before.
        if (app && IsComparisonSideChosen(kLeftSide) && IsComparisonSideChosen(kRightSide)) StartComparisonLoad(*app);
    }
    return 0;
}

int CDataComparisonForm::DragMessage(int message, int, int x, int y, CDragItem* data) {
    auto* drop = dynamic_cast<CDropData*>(data);
    // The cast gives null for a missing item as well as for another kind of drag, and both are
    // refused with 0.
    if (!drop || drop->HasKind(1) == 0) return 0;
    // Other messages just answer that the drop would be accepted; the files are opened on message
    // 3.
    if (message != 3) return 1;
    OpenDroppedFiles(drop->Files().paths, x, y);
    return 1;
}

void CDataComparisonForm::ResetComparison() {
    ResetComparisonSets();
    for (int16_t id : {kComparisonArea, kCreatedGroup}) EnableBoxByID(id, false, 0x8000);
    for (int16_t id : {kLeftChoiceBox, kRightChoiceBox}) EnableBoxByID(id, false);
    ShowNameFields();
    // Fitting comes after the comparison area is turned off, so the window is measured without it.
    if (CDataComparisonWindow* window = ComparisonWindow()) window->Zoom(3);
    ClearSummaryRows(this);
    // Nothing of the files let go stays: their paths, names and dates.
    for (int16_t id : {kLeftPathBox, kRightPathBox, kLeftCreatedBox, kRightCreatedBox})
        SetControlPString(ComparisonWindow(), id, std::string());
    for (int16_t group : {kLeftDataGroup, kRightDataGroup}) SetGroupTitle(this, group, std::string());
    ClearStatus();
}

void CDataComparisonForm::ShowSideNames() {
    SetGroupTitle(this, kLeftDataGroup, ComparisonSideName(kLeftSide));
    ShowDateLine(GetComparisonFile(kLeftSide).path, kLeftCreatedBox);
    SetGroupTitle(this, kRightDataGroup, ComparisonSideName(kRightSide));
    ShowDateLine(GetComparisonFile(kRightSide).path, kRightCreatedBox);
}

void CDataComparisonForm::ShowSideChoices() {
    // A side that covers several files offers them one by one, "All Files" first; a side of one
    // file has nothing to choose and its box stays greyed.
    for (int side : {kLeftSide, kRightSide}) {
        const int16_t box = side == kLeftSide ? kLeftChoiceBox : kRightChoiceBox;
        AnalysisDataSet& ds = GetComparisonDataSet(side).Bundle();
        const bool several = ds.inputFileNames && ds.inputFileNames->size() > 1;
        // With a single file the list still holds "All Files", so the greyed box has a text to
        // show.
        const std::string list = several ? BuildPerFileChoiceList(ds) : std::string("All Files =0;");
        MemHandle h = 0;
        if (HandleFromBytes(list.data(), &h, static_cast<uint32_t>(list.size())) == 0) {
            SetBoxTextFromHandle(box, h);
            FreeHandle(&h);
        }
        // Value 0 is "All Files", which matches the totals that CompareDataSets and
        // SwapComparisonSides show next.
        SetValueByID(box, 0);
        EnableBoxByID(box, several);
    }
}

void CDataComparisonForm::SwapComparisonSides() {
    // The names, analyses and file records move; each side's open file and other tables stay.
    SwapComparisonSets();
    // Must come before RebuildListPanes, which opens the files that the path fields name.
    ShowBothPaths();
    ShowSideNames();
    ShowSideChoices();
    AnalysisDataSet& left = GetComparisonDataSet(kLeftSide).Bundle();
    AnalysisDataSet& right = GetComparisonDataSet(kRightSide).Bundle();
    ShowSummaryRows(this, AnalysisRowCounts(*left.state), AnalysisRowCounts(*right.state), *left.prefs, *right.prefs);
    if (CDataComparisonWindow* window = ComparisonWindow()) window->RebuildListPanes();
}

int CDataComparisonForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    if (!box || (box->ID() != kLeftChoiceBox && box->ID() != kRightChoiceBox)) return result;
    auto* choices = dynamic_cast<CFieldWithChoices*>(box);
    unsigned char text[256] = {0};
    if (choices) choices->TextFromValue(text);
    // The text is a Pascal string: its length is in text[0] and its characters start at text + 1.
    const std::string chosen(reinterpret_cast<char*>(text + 1), text[0]);
    AnalysisDataSet& left = GetComparisonDataSet(kLeftSide).Bundle();
    AnalysisDataSet& right = GetComparisonDataSet(kRightSide).Bundle();
    // The trailing space belongs to the name: the choice list is built as "All Files =0;", and the
    // part before the equals sign is compared here.
    if (chosen != "All Files ") {
        ShowFileValues(this, chosen, box->ID() == kLeftChoiceBox);
        // The rows are worked out again from the fields, so the side that did not change keeps the
        // values it shows.
        ShowSummaryRowsFromFields(this, *left.prefs, *right.prefs);
    } else {
        ShowSummaryRows(this, AnalysisRowCounts(*left.state), AnalysisRowCounts(*right.state), *left.prefs, *right.prefs);
    }
    return 1;
}

void CDataComparisonForm::ShowDateLine(const std::string& path, int16_t field) {
    struct stat st {};
    // If the file cannot be read, the date field keeps its earlier text.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    SetControlPString(ComparisonWindow(), field, ComparisonDateLine(static_cast<int64_t>(st.st_mtime)));
}

void CDataComparisonForm::CompareDataSets() {
    ShowSideNames();
    ShowSideChoices();
    EnableBoxByID(kComparisonArea, true, 0x8000);
    EnableBoxByID(kCreatedGroup, true, 0x8000);
    CDataComparisonWindow* window = ComparisonWindow();
    if (window) window->Zoom(3);
    AnalysisDataSet& left = GetComparisonDataSet(kLeftSide).Bundle();
    AnalysisDataSet& right = GetComparisonDataSet(kRightSide).Bundle();
    // State and preferences are dereferenced without a test, so both sides must be loaded before
    // this method is called.
    ShowSummaryRows(this, AnalysisRowCounts(*left.state), AnalysisRowCounts(*right.state), *left.prefs, *right.prefs);
    if (window) window->RebuildListPanes();
    if (CVozevevaApp* app = CVozevevaApp::Instance()) app->SetState(kStateDone);
    if (window) window->Activate();
    // Fills nav_, which the next line needs to pick the first category; the two must stay in this
    // order.
    EnableCategories();
    SelectCategory(FirstCategoryCommand(nav_));
}

void CDataComparisonForm::EnableCategories() {
    nav_ = EnableComparisonCategories(GetComparisonDataSet(kLeftSide).Bundle(), GetComparisonDataSet(kRightSide).Bundle());
}

// Also fills codes_, the report code of each navigation slot, which MouseDown looks up when an
// icon is clicked.
void CDataComparisonForm::SelectCategory(int32_t command) { SelectComparisonCategory(this, nav_, command, &codes_); }

void CDataComparisonForm::MouseDown(int x, int y) {
    // The box is found before the base class handles the click, so a change made there does not
    // alter which box was meant.
    CBox* box = BoxAtPoint(x, y);
    CForm::MouseDown(x, y);
    if (!box) return;
    const int16_t id = box->ID();
    // Twelve ids, as many as there are protocol rows. The hook gets the box id itself, not a row
    // number.
    if (id >= 1900 && id <= 1911) {
        OpenComparisonReport(id);
        return;
    }
    if (id == kSwapIcon) {
        SwapComparisonSides();
        return;
    }
    // Stays 0 when the click met no navigation icon, and the switch then does nothing.
    int32_t code = 0;
    for (int p = 0; p < kNavigationSlots; ++p)
        if (id == NavigationIconBox(p)) code = codes_[static_cast<size_t>(p)];
    switch (code) {
        case 14208: if (CDataComparisonWindow* window = ComparisonWindow()) window->OpenHourlyComparisonReport(); break;
        // These are the seven codes for which BuildComparisonListTable has a table.
        case 13500:
        case 13501:
        case 14209:
        case 14212:
        case 14213:
        case 23024:
        case 24051: OpenComparisonReportFor(code); break;
        case 14211: if (gReportHooks.openChartsWindow) gReportHooks.openChartsWindow(); break;
        case 23062: if (gReportHooks.openPerformanceWindow) gReportHooks.openPerformanceWindow(); break;
        default: break;
    }
}

void CDataComparisonForm::OpenComparisonReport(int16_t id) {
    if (gReportHooks.openReport) gReportHooks.openReport(id);
}

void CDataComparisonForm::OpenComparisonReportFor(int32_t code) {
    if (gReportHooks.openReportFor) gReportHooks.openReportFor(code);
}

// ---- Openers and start-up

CDataComparisonWindow* OpenDataComparisonWindowUnderMain() {
    RECT main{};
    CWin* mainWindow = GetMainWindow();
    // Without a usable main window the rectangle is reset to empty, so no half-filled values are
    // passed on.
    if (!mainWindow || !mainWindow->GetHWND() || !GetWindowRect(mainWindow->GetHWND(), &main)) main = RECT{};
    CReportWindows::OpenDataComparisonWindow(main.left, main.top, main.right, main.bottom);
    // The constructor has set gWindow if a window was made, so no result has to be handed back by
    // the opener.
    return gWindow;
}

bool OpenTwoAnalysisFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return false;
    // The last file's verdict decides, as the files are tested in turn.
    bool ok = false;
    // All files are tested, not just the two that OpenDroppedFiles will take. Verdicts of 2 and
    // then 1 refuse the whole list.
    for (const std::string& path : paths) ok = CheckAnalysedDataFile(path.c_str()) == 2;
    if (!ok) return false;
    CDataComparisonWindow* window = OpenDataComparisonWindowUnderMain();
    CDataComparisonForm* form = window ? window->ComparisonForm() : nullptr;
    if (!form) return false;
    // There is no drop position here, so -1, -1 is given, and the side is settled as for a point
    // that meets no box.
    form->OpenDroppedFiles(paths, -1, -1);
    return true;
}

void InstallDataComparisonWindow() {
    ReportKindOps ops;
    ops.make = &MakeWindow;
    ops.openView = &OpenComparisonView;
    SetReportKindOps(ReportKind::DataComparison, ops);
    InstallComparisonEngine(&ShowComparedSets);
    // The present hooks are read, two are changed and the whole set is written back, so hooks
    // installed by others are kept.
    EngineHooks hooks = GetEngineHooks();
    hooks.openDataComparisonWindow = &OpenFromMain;
    hooks.openTwoAnalysisFiles = &OpenTwoAnalysisFiles;
    SetEngineHooks(hooks);
}
