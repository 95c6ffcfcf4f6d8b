// The Speedtally window itself: its item kinds, opening (with the choice lists kept from a saved
// analysis), the results page's item list and its double click, and the hooks that join the window
// to the search's end and to the main window's button.
#include "viewer/speedtally_window.h"

#include <algorithm>
#include <cstring>

#include "core/analysis_data.h"
#include "core/app_windows.h"
#include "core/main_window.h"
#include "core/preferences.h"
#include "core/vozeveva_app.h"
#include "data/qnl_format.h"
#include "data/qnl_reader.h"
#include "data/report_controller.h"
#include "data/speedtally_report.h"
#include "fields/choice_field.h"
#include "fields/mem_data_source.h"
#include "files/textfile.h"
#include "runtime/debuglog.h"
#include "runtime/memhandle.h"
#include "runtime/services/settings.h"
#include "viewer/control_text.h"
#include "viewer/report_kinds.h"
#include "viewer/report_windows.h"
#include "viewer/summary_navigation.h"
#include "windows/form.h"
#include "windows/menu_state.h"

namespace {

constexpr int32_t kWaitCursor = 4, kArrowCursor = 0;
// A user's lines are of every event: their columns are titled by the layout common to all events.
constexpr int32_t kTableAttrs = 11, kColumnWidth = 130, kCommonLayout = 165;
constexpr int16_t kTablePlace = 11137;
constexpr const char* kAllFiles = "All Files";

// One row for each kind, giving its sidebar icon and caption, its page, its entry list, the boxes
// of an entry and the title of the results column. A 0 means the kind lacks that part: rows 10,
// 11, 17, 18 and 20 have no text box, and row 23 has no entry list at all.
const std::vector<SpeedtallyKindRow> kKinds = {
    {10, 1125, 1130, 1000, 1001, 11003, 1112, 0, 3, 13528, 1591, 1},
    {11, 1124, 1129, 1025, 1026, 11006, 11130, 0, 3, 829, 1591, 2},
    {12, 1126, 1131, 1016, 1017, 11000, 1115, 1114, 4, 14316, 1591, 3},
    {13, 1127, 1132, 1030, 1031, 11001, 1118, 1117, 4, 14306, 1591, 4},
    {14, 1426, 1427, 1034, 1035, 11002, 11121, 11120, 4, 13533, 1591, 5},
    {15, 1431, 1435, 1037, 1041, 11004, 11124, 11123, 4, 13104, 1591, 6},
    {16, 1021, 1022, 1042, 1046, 11005, 11127, 11126, 4, 14320, 1591, 7},
    {17, 1074, 1075, 1078, 1079, 11007, 11152, 0, 2, 14212, 1597, 7},
    {18, 1053, 1052, 1081, 1083, 11008, 11154, 0, 2, 14213, 1597, 1},
    {19, 1047, 1060, 1084, 1085, 11010, 11157, 11158, 4, 14317, 1597, 2},
    {20, 1048, 1061, 1086, 1093, 11009, 11138, 0, 3, 14321, 1597, 3},
    {21, 1070, 1071, 1094, 1095, 11011, 11140, 11142, 4, 14307, 1597, 4},
    {22, 1072, 1073, 1096, 1106, 11012, 11144, 11146, 4, 14333, 1597, 5},
    {23, 1076, 1077, 1108, 0, 0, 0, 0, 0, 23035, 1597, 6},
};

// The boxes of each page and the event each selects. The Attach page's Upload box is 7023, and the
// Conf/Folder boxes 1068, 1064 and 1067 select the events their labels name.
struct EventsOfKind {
    int kind;
    std::vector<SpeedtallyEventBox> boxes;
};
// The names are looked up in the analysis' action names, so their spelling must match or the box
// selects nothing. One event may stand under several kinds with different boxes: ConfDelete is
// 7010 for kind 12 and 1068 for kind 14.
const std::vector<EventsOfKind> kEvents = {
    {12, {{7009, "MsgDelete"}, {7010, "ConfDelete"}, {7011, "ConfItemDel"}, {7014, "FoldDelete"}, {7013, "DeleteUser"}}},
    {13, {{7017, "Attach"}, {7018, "SaveAttach"}, {7019, "Download"}, {7023, "Upload"}}},
    {14, {{1063, "ConfDelivery"}, {1068, "ConfDelete"}, {1065, "ConfCreate"}, {1069, "ConfItemDel"},
          {1064, "ConfPermissions"}, {1067, "ConfSubscribe"}, {1066, "FoldDelete"}, {1004, "FoldCreate"}}},
    {15, {{7001, "Open"}, {7002, "Directory"}, {7003, "Resume"}, {7004, "History"}, {7005, "OpenDeskTop"},
          {7006, "GetInfo"}, {7007, "WhosOnline"}}},
    {19, {{1101, "AutoReg"}, {1104, "Create"}, {1109, "AddUser"}, {1107, "FoldCreate"}, {1105, "ConfCreate"}}},
    {20, {{1133, "PublicChat"}, {1134, "PrivateChat"}}},
    {21, {{1141, "MsgDelivery"}, {1142, "MsgForward"}, {1143, "MsgReply"}, {1144, "MsgDelete"}}},
    {22, {{1151, "AddUser"}, {1152, "Control"}, {1153, "Approve"}, {1157, "Password"}, {1155, "CommLinkFail"},
          {1156, "Search"}, {1154, "Directory"}}},
    {23, {{1136, "AddUser"},      {1145, "Approve"},       {1146, "Attach"},        {1158, "AutoReg"},
          {1159, "ChangeUser"},   {1160, "Close"},         {1162, "CommLinkFail"},  {1163, "ConfCreate"},
          {1164, "ConfDelete"},   {1165, "ConfDelivery"},  {1166, "ConfItemDel"},   {1167, "ConfPermissions"},
          {1168, "ConfSubscribe"}, {1169, "Control"},      {1170, "Create"},        {1171, "DeleteUser"},
          {1172, "Directory"},    {1173, "Download"},      {1174, "EditPermissions"}, {1175, "FoldCreate"},
          {1176, "FoldDelete"},   {1177, "GetInfo"},       {1178, "History"},       {1179, "Login"},
          {1161, "LoginFail"},    {1180, "Logout"},        {1181, "MsgDelete"},     {1195, "MsgDelivery"},
          {1182, "MsgForward"},   {1183, "MsgReply"},      {1184, "Open"},          {1185, "OpenDeskTop"},
          {1186, "Password"},     {1187, "PrivateChat"},   {1188, "PublicChat"},    {1189, "Resume"},
          {1190, "SaveAttach"},   {1191, "Search"},        {1192, "Spam"},          {1193, "Upload"},
          {1194, "WhosOnline"}}},
};

// The current window, or null. The search hooks below may run when no window is open, so they test
// it first.
CSpeedtallyWindow* gSpeedtallyWindow = nullptr;

// The choice lists taken from the saved analysis: user IDs, addresses, units.
struct ChoiceCache {
    // Each list is one block of text, passed whole to SetChoices. An empty one means not loaded
    // yet or nothing found.
    std::string users, addresses, units;
};
ChoiceCache& Cache() {
    static ChoiceCache cache;
    return cache;
}

// Returns a reference so that LoadSpeedtallyChoices can fill the cache through it. All kinds other
// than 17 and 18 share the user list, so loading it for one serves them all.
std::string& CachedListOf(int kind) {
    if (kind == 17) return Cache().addresses;
    if (kind == 18) return Cache().units;
    return Cache().users;
}

// A missing box, or one that is not a choice field, is passed over without a message.
void PutChoices(CForm* form, int16_t box, const std::string& list, int32_t entry = 0) {
    auto* field = dynamic_cast<CFieldWithChoices*>(form ? form->FindBox(box, entry) : nullptr);
    if (field) field->SetChoices(list.data(), static_cast<int32_t>(list.size()));
}

// Must split the kinds just as CachedListOf does; otherwise one sort of list would be kept in the
// place of another and offered on the wrong page.
FourCC ListTypeOf(int kind) { return kind == 17 ? qnl::kQNip : kind == 18 ? qnl::kQNou : qnl::kFUid; }

}  // namespace

std::string LoadSpeedtallyChoices(int kind) {
    std::string& cached = CachedListOf(kind);
    // Only a list with content counts as loaded. An empty result is not remembered, so the next
    // call tries the saved analysis again.
    if (!cached.empty()) return cached;
    // The saved analysis is outside input: it is read only when the reader's header check takes it;
    // a file that does not open (or is cut short) leaves the list empty.
    const std::string path = GetPreferences().GetText(pref::SavedAnalysisPath);
    if (path.empty() || CheckAnalysedDataFile(path.c_str()) != 2) return cached;
    cached = LoadSavedAnalysis(ListTypeOf(kind)).value_or(std::string());
    return cached;
}

namespace {

CReportWindow* MakeSpeedtallyWindow() { return new CSpeedtallyWindow(); }

// Answers 0 when the window is open and 1 when its form could not be opened; in that case nothing
// is shown. Tool bar, icon, menus and size are settled before Show, so the window appears
// complete.
int OpenSpeedtallyView(CReportWindow* window, const ReportOpenArgs& args) {
    if (window->OpenView(args.fileName) != 0) return 1;
    CReportWindows::SetupToolBar(window, 11109);
    CReportWindows::SetWindowIcon(window, 11002);
    window->UpdateMenus();
    FitFormWindow(window);
    window->Show();
    window->BringToFront();
    return 0;
}

void OpenFromMain(CVozevevaApp&) { CReportWindows::OpenSpeedtallyWindow(); }

// The names passed in are not used, because ShowFileChooser reads them from the live data set.
void ShowChooser(const std::vector<std::string>&) {
    if (gSpeedtallyWindow) gSpeedtallyWindow->ShowFileChooser();
}

// The end of a search leads here. The results page is shown first and then filled, for the kind
// the search passes and not the one in the preferences.
void FillFromSearch(int kind) {
    if (!gSpeedtallyWindow) return;
    if (CSpeedtallyForm* form = gSpeedtallyWindow->SpeedtallyForm()) form->ShowPage(1003);
    gSpeedtallyWindow->FillItemTable(kind);
}

}  // namespace

const std::vector<SpeedtallyKindRow>& SpeedtallyKindTable() { return kKinds; }

// The pointer leads into the constant table, so it stays valid and must not be freed. Unknown
// kinds give null, among them the 0 that Dispose stores as the selection.
const SpeedtallyKindRow* SpeedtallyKindOf(int kind) {
    for (const SpeedtallyKindRow& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

// Gives a copy, empty for kinds without event boxes, so callers can loop over it without a test.
std::vector<SpeedtallyEventBox> SpeedtallyEventBoxes(int kind) {
    for (const EventsOfKind& e : kEvents)
        if (e.kind == kind) return e.boxes;
    return {};
}

CSpeedtallyWindow* GetSpeedtallyWindowObject() { return gSpeedtallyWindow; }

// Does not load anything: the answer is empty until LoadSpeedtallyChoices has filled the list.
std::string SpeedtallyCachedChoices(int kind) { return CachedListOf(kind); }

// A filled list is not read again by itself, so the cache has to be cleared before choices from
// another saved analysis can appear.
void ClearSpeedtallyChoiceCache() { Cache() = ChoiceCache{}; }

// ---- The window

CSpeedtallyWindow::CSpeedtallyWindow() : CReportWindow(nullptr) {
    gSpeedtallyWindow = this;
    SetAppWindow(AppWindow::Speedtally, this);
}

CSpeedtallyWindow::~CSpeedtallyWindow() {
    // Each registration is removed only if it still names this window, so one that a newer window
    // has made stays in place. After Dispose these tests find nothing left to do.
    if (gSpeedtallyWindow == this) gSpeedtallyWindow = nullptr;
    if (GetAppWindow(AppWindow::Speedtally) == this) SetAppWindow(AppWindow::Speedtally, nullptr);
    if (itemSource_) itemSource_->Dispose();
}

CForm* CSpeedtallyWindow::NewForm() { return new CSpeedtallyForm(); }

CSpeedtallyForm* CSpeedtallyWindow::SpeedtallyForm() const { return dynamic_cast<CSpeedtallyForm*>(form_); }

// The pane goes before the source it draws its rows from. The member and the form's role are
// cleared before the pane is disposed of, so neither still leads to it by then. With nothing to
// drop it does nothing, so it can be called repeatedly.
void CSpeedtallyWindow::DisposeItemPane() {
    if (itemPane_) {
        CSpeedtallyTablePane* pane = itemPane_;
        itemPane_ = nullptr;
        if (CReportForm* form = ReportForm()) form->SetRolePane(0, nullptr);
        pane->Dispose();
    }
    if (itemSource_) {
        itemSource_->Dispose();
        itemSource_ = nullptr;
    }
}

void CSpeedtallyWindow::Dispose() {
    // Comes before the base class's Dispose, because dropping the pane still needs the form to
    // clear its role.
    DisposeItemPane();
    if (gSpeedtallyWindow == this) gSpeedtallyWindow = nullptr;
    if (GetAppWindow(AppWindow::Speedtally) == this) SetAppWindow(AppWindow::Speedtally, nullptr);
    // Without a stored selection, the next OpenView starts again at kind 10.
    GetPreferences().SetInt(pref::SpeedtallySelection, 0);
    GetAnalysisState().AnalysisKind = 4;
    CReportWindow::Dispose();
}

void CSpeedtallyWindow::UpdateMenus() {
    if (gMenuBar)
        for (int32_t command : {7108, 276, 4, 1}) gMenuBar->EnableItem(command);
    CTBWind::UpdateMenus();
}

int CSpeedtallyWindow::DoCommand(int32_t command) {
    // The form's answer is dropped: the window reports every command as handled.
    CFormWind::DoCommand(command);
    SetCursorById(kArrowCursor);
    return 1;
}

// Answers 0 on success and 1 when form 1032 does not open; the file name is not used. The
// selection is settled before the form's pages are shown, since the page to show is found from it.
int CSpeedtallyWindow::OpenView(const std::string&) {
    if (OpenForm(1032, -1, 0, 0, -1, 0, 0, nullptr) != 0 || !GetForm()) return 1;
    if (CForm* form = GetForm()) form->SetSizing(0, 0);
    GetAnalysisState().AnalysisKind = kKindSpeedtally;
    Preferences& p = GetPreferences();
    if (p.GetInt(pref::SpeedtallySelection) == 0) p.SetInt(pref::SpeedtallySelection, 10);
    CForm* form = GetForm();
    if (!p.GetText(pref::SavedAnalysisPath).empty() && p.GetInt(pref::LoadAnalyzedData) == 1) {
        // One value box for each of the three cached lists: users, addresses and units. This fills
        // entry 0 of kinds 10, 17 and 18; entries added later get theirs from FillNewEntryChoices.
        const std::pair<int16_t, int> boxes[] = {{1112, 10}, {11152, 17}, {11154, 18}};
        for (const auto& [box, kind] : boxes) {
            const std::string list = LoadSpeedtallyChoices(kind);
            if (!list.empty()) PutChoices(form, box, list);
        }
    }
    if (CSpeedtallyForm* f = SpeedtallyForm()) {
        f->ShowInputMode();
        f->ShowEntryChoices();
        if (const SpeedtallyKindRow* row = SpeedtallyKindOf(p.GetInt(pref::SpeedtallySelection))) f->ShowPage(row->page);
    }
    return 0;
}

// Shows either the fixed name in box 3333 or the chooser in box 4444, and sets the selected file
// to match. One input file gives the fixed name. Three files give a chooser of four lines with
// "All Files" at position 0, and no files leave just that line.
void CSpeedtallyWindow::ShowFileChooser() {
    CForm* form = GetForm();
    if (!form) return;
    AnalysisDataSet ds = LiveDataSet();
    std::vector<std::string> names;
    for (const auto& [index, name] : *ds.inputFileNames) names.push_back(name);
    const bool one = names.size() == 1;
    form->EnableBoxByID(3333, one);
    form->ShowBoxByID(3333, one);
    form->EnableBoxByID(4444, !one);
    form->ShowBoxByID(4444, !one);
    if (one) {
        SetControlPString(this, 3333, names[0]);
        CReportWindows::SetSelectedFile(names[0]);
        return;
    }
    // A search's files are chosen by position, "All Files" first, as the report windows do.
    names.insert(names.begin(), kAllFiles);
    const uint8_t folderMode = GetPreferences().GetByte(pref::FolderMode);
    // FolderMode is 1 just while the chooser is filled. The user's own value is put back straight
    // after, so the preference does not change.
    GetPreferences().SetByte(pref::FolderMode, 1);
    CReportWindows::FillFileChooser(this, names, 0);
    GetPreferences().SetByte(pref::FolderMode, folderMode);
    form->ShowBoxByID(4444, true);
    CReportWindows::SetSelectedFile(kAllFiles);
}

// Builds the list afresh on each call and puts it in the place of box 11137. It reads the selected
// file, so the chooser has to be set up before. If the box is missing, the old list is still gone
// and no new one appears.
void CSpeedtallyWindow::FillItemTable(int kind) {
    DisposeItemPane();
    CForm* form = GetForm();
    CBox* place = form ? form->FindBox(kTablePlace) : nullptr;
    if (!place) return;
    RECT bounds{};
    place->GetAbsoluteBounds(&bounds);
    auto* source = new CMemDataSource();
    auto* pane = new CSpeedtallyTablePane();
    if (pane->CreateWithDataSource(bounds, form, source, source, kTableAttrs) != 0) {
        // The members are not set yet, so DisposeItemPane would not reach these two; they have to
        // be disposed of here.
        pane->Dispose();
        source->Dispose();
        return;
    }
    pane->StandOver(kTablePlace);
    itemPane_ = pane;
    itemSource_ = source;
    if (CReportForm* reportForm = ReportForm()) reportForm->SetRolePane(0, pane);
    AnalysisDataSet ds = LiveDataSet();
    const std::string current = CReportWindows::SelectedFile();
    TextTable text;
    // Addresses and units are listed for the selected file. The user list takes no file, so it
    // covers the whole data set whichever file is chosen.
    if (kind == 17) text = CReportController::BuildSpeedtallyIpList(ds, current);
    else if (kind == 18) text = CReportController::BuildSpeedtallyOuList(ds, current);
    else text = CReportController::BuildUserIdList(ds);
    // A builder that gives no table is replaced by an empty text, so the source is loaded with no
    // rows instead of being skipped.
    if (MemHandle h = TextTableToHandle(text ? text : TextTable(std::string()))) {
        source->LoadText(&h, '\t');
        // LoadText gets the handle's address and may clear it; it is freed here only if it is
        // still set.
        if (h) FreeHandle(&h);
    }
    const SpeedtallyKindRow* row = SpeedtallyKindOf(kind);
    // A kind without a row falls back to title 1 of list 1591.
    CReportWindows::AddListColumns(pane, 1, kColumnWidth, 0, row ? row->titleList : 1591, row ? row->titleItem : 1);
    // Ungrouping already lays the rows out and sorts them: sorting again would rank every row twice more.
    if (current == kAllFiles) {
        // With all files selected, the rows are grouped by the first column; then they are sorted
        // and the pane is matched to the new order.
        pane->PutGroupSortColumn(0);
        pane->Resort();
        pane->SyncWithSource();
    } else {
        pane->SetGroupSortColumn(-1);
    }
    pane->AdjustScrollBars();
    pane->Unhide();
}

// ---- The item list

CSpeedtallyTablePane::CSpeedtallyTablePane() { rowTitleWidth_ = 20; }

// Opens the detail behind a row and answers 1, or 0 when the row has no item. What opens depends
// on the kind: lines for an address (17), users or sessions for a unit (18), and login detail for
// a user in the other kinds.
int32_t CSpeedtallyTablePane::DblClick(int, int, int32_t, int32_t, int32_t sourceRow, int32_t) {
    SetCursorById(kWaitCursor);
    auto* window = dynamic_cast<CFormWind*>(GetWindow());
    // Done first so that SelectedFile below agrees with what the chooser shows now.
    CReportWindows::OnFileChooserChanged(window);
    const std::string item = CellText(sourceRow, 0);
    if (item.empty()) {
        SetCursorById(kArrowCursor);
        return 0;
    }
    AnalysisDataSet ds = LiveDataSet();
    const std::string file = CReportWindows::SelectedFile();
    const size_t files = ds.inputFileNames->size();
    const int kind = GetPreferences().GetInt(pref::SpeedtallySelection);
    if (kind == 17) {
        const int32_t layout = SpeedtallyLineLayout(ds, file);
        const TextTable lines = CReportController::BuildSpeedtallyDetailTable(ds, file, item);
        SetTableText(item + " - " + file, lines.value_or(std::string()), layout, file);
    } else if (kind == 18) {
        TextTable lines;
        // With one input file, the table is built from the positions of the file and the unit.
        // Otherwise the sessions are looked up by the unit's name and the selected file.
        if (files == 1) {
            lines = CReportController::BuildSpeedtallyUserTable(ds, CReportController::GetFileIndex(ds, file),
                                                               ds.orgUnits->Find(item));
        } else {
            lines = CReportController::BuildUserLoginSessions(ds, 0, item, file);
        }
        SetTableText(item + " -" + file, lines.value_or(std::string()), SpeedtallyLineLayout(ds, file), file);
    } else if (files == 1 && !file.empty() && file != kAllFiles) {
        CReportWindows::ShowUserLoginDetail(file, item, 0, kCommonLayout);
    } else if (files > 1 && file == kAllFiles) {
        CReportWindows::ShowAllFilesLoginDetail(item, 0, kCommonLayout);
    }
    SetCursorById(kArrowCursor);
    return 1;
}

// ---- Start-up

void InstallSpeedtallyWindow() {
    ReportKindOps ops;
    ops.make = &MakeSpeedtallyWindow;
    ops.openView = &OpenSpeedtallyView;
    SetReportKindOps(ReportKind::Speedtally, ops);

    // The present hooks are fetched, changed and put back as a whole. Setting a fresh structure
    // instead would wipe the hooks that others have installed.
    SpeedtallyReportHooks hooks = GetSpeedtallyReportHooks();
    hooks.showFileChooser = &ShowChooser;
    hooks.fillItemTable = &FillFromSearch;
    SetSpeedtallyReportHooks(hooks);

    // The same again for the engine's hooks: just the opener of this window is replaced, and the
    // others stay as they were.
    EngineHooks engine = GetEngineHooks();
    engine.openSpeedtallyWindow = &OpenFromMain;
    SetEngineHooks(engine);
}
