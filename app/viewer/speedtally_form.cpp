// The Speedtally window's form: choosing the item kind and the input, processing (the search's
// selection taken from the pages), View, the sidebar's hover mark and dropped files.
#include <algorithm>
#include <cstring>

#include "core/analysis_data.h"
#include "core/app_windows.h"
#include "core/main_window.h"
#include "core/preferences.h"
#include "core/speedtally_search.h"
#include "core/status_texts.h"
#include "core/vozeveva_app.h"
#include "data/speedtally_report.h"
#include "fields/choice_field.h"
#include "fields/duplication_list.h"
#include "files/textfile.h"
#include "graphics/drag_drop.h"
#include "graphics/folder_chooser.h"
#include "graphics/sound_player.h"
#include "runtime/debuglog.h"
#include "runtime/services/settings.h"
#include "viewer/control_text.h"
#include "viewer/report_registry.h"
#include "viewer/report_windows.h"
#include "viewer/speedtally_window.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/group.h"

namespace {

constexpr int32_t kArrowCursor = 0;
constexpr int32_t kStatusCancelled = 4109;
// The mode group's value counts from one, 1 for the single file button and 2 for the folder
// button, while the stored preference is 0 or 1. Code that moves the mode between the two has to
// convert it, so folder mode is 2 in the form and 1 in the preferences.
constexpr int16_t kModeGroup = 1023, kSingle = 3001, kMultiple = 3002, kPathText = 1080;
constexpr int16_t kFileMark = 1024, kFolderMark = 1009, kSidebar = 1123, kResultsPage = 1003;
constexpr const char* kAllFiles = "All Files";

// The pages ShowPage hides before it shows one: the results page 1003 and the page of each row in
// the kind table. A page that is added to the table but not here would stay visible under the next
// one.
const int16_t kPages[] = {1003, 1025, 1037, 1042, 1030, 1000, 1034, 1016, 1078, 1081, 1084, 1086, 1094, 1096, 1108};

// A list text, or the program's own wording when the resources have none.
std::string ListText(int list, int item, const char* fallback) {
    const std::string text = RunListText(list, item);
    return text.empty() ? std::string(fallback) : text;
}

// A stored value other than 1 counts as single file mode, so callers can rely on getting 0 or 1.
int InputMode() { return GetPreferences().GetInt(pref::SpeedtallySource) == 1 ? 1 : 0; }

int Kind() { return GetPreferences().GetInt(pref::SpeedtallySelection); }

constexpr int16_t kEntryChoice = 3101;  // 0 the user ID, 1 the item text

// Null when the form is missing, when it has no such group or when the group is not a duplication
// list. The helpers below turn that null into no box, empty text or a count of 0.
CDuplicationList* EntryList(CForm* form, int16_t list) {
    return dynamic_cast<CDuplicationList*>(form ? form->FindGroupByID(list) : nullptr);
}

// A box of one entry of a list; the lists share ids such as 3101, so the look-up stays in the list.
CBox* EntryBox(CForm* form, int16_t list, int16_t id, int32_t entry) {
    // Id 0 marks a box the kind does not have, so it gives null before the list is searched.
    CDuplicationList* entries = EntryList(form, list);
    return entries && id ? entries->GetBoxByIdAndIndex(id, entry, true) : nullptr;
}

std::string EntryText(CForm* form, int16_t list, int16_t id, int32_t entry) {
    CBox* box = EntryBox(form, list, id, entry);
    if (!box) return {};
    // A value box shows its number when nothing was typed or chosen: only its text counts.
    if (auto* field = dynamic_cast<CFieldWithChoices*>(box)) return field->Text();
    char text[256] = {0};
    // At most 255 bytes are read into the 256 byte buffer, and a negative count is taken as empty
    // text.
    const int32_t n = box->GetData(text, 255);
    return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
}

// True when the entry's choice names the item text rather than the user ID.
bool EntryNamesItem(CForm* form, const SpeedtallyKindRow& row, int32_t entry) {
    // Kinds without a text box answer false here, so their entries are read from the value box.
    CBox* choice = row.textBox ? EntryBox(form, row.list, kEntryChoice, entry) : nullptr;
    return choice && form->GetBoxValue(choice) == 1;
}

int32_t EntryCount(CForm* form, int16_t list) {
    CDuplicationList* entries = EntryList(form, list);
    return entries ? entries->CountChildren() : 0;
}

void ShowBox(CForm* form, CBox* box, bool on) {
    if (!box) return;
    box->SetDisabled(!on);
    form->SetBoxVisible(box, on);
    box->Invalidate(7);
}

// Compares the text from the last dot on, in lower case, so "A.QNL" matches. With a dot only in a
// folder name, as in "x.y/file", the compared text is ".y/file", which does not match.
bool HasQnlExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot);
    // The character goes in as unsigned char because tolower is undefined for negative values
    // other than EOF, which bytes above 127 can become as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".qnl";
}

void SetGroupShown(CForm* form, int16_t id, bool on) {
    // The group look-up comes first because a plain look-up by a group's id can answer a child of
    // the group; then only that child would be shown or hidden instead of the whole page.
    CGroup* group = form->FindGroupByID(id);
    CBox* box = group ? static_cast<CBox*>(group) : form->FindBox(id);
    if (!box) return;
    box->SetDisabled(!on);
    form->SetBoxVisible(box, on);
    box->Invalidate(7);
}

}  // namespace

CSpeedtallyForm::CSpeedtallyForm() { file_.reset(NewTextFile()); }

CSpeedtallyForm::~CSpeedtallyForm() = default;

CSpeedtallyWindow* CSpeedtallyForm::Window() { return dynamic_cast<CSpeedtallyWindow*>(GetWindow()); }

// The application's run display takes the text when there is one; otherwise the window's own
// status line does. With neither, the text is dropped.
void CSpeedtallyForm::SetStatus(const std::string& text) {
    CVozevevaApp* app = CVozevevaApp::Instance();
    if (CRunDisplay* display = app ? app->GetRunDisplay() : nullptr) {
        display->SetStatusText(RunWindow::Speedtally, 2, text);
    } else if (CSpeedtallyWindow* window = Window()) {
        Str255 p{};
        CToPStr(p, text.c_str());
        window->SetStatusMessage(p);
    }
}

void CSpeedtallyForm::ErrorSound() {
    if (GetPreferences().IsOn(pref::PlayErrorSound)) PlaySoundOrBeep(5);
}

// Copies the stored mode and path into the controls, overwriting the mode group. A caller that has
// a new mode must therefore store it in the preferences first, as BoxChanged, MouseDown and
// DropItems do.
void CSpeedtallyForm::ShowInputMode() {
    const int mode = InputMode();
    SetValueByID(kModeGroup, mode == 1 ? 2 : 1);
    const std::string path = GetPreferences().GetText(mode == 1 ? pref::SpeedtallyPath1 : pref::SpeedtallyPath0);
    SetControlPString(Window(), kPathText, path);
    // An empty path is not passed on, so file_ keeps the path it had before.
    if (file_ && !path.empty()) file_->SetPathC(path.c_str());
    EnableBoxByID(kFileMark, mode == 0);
    ShowBoxByID(kFileMark, mode == 0);
    EnableBoxByID(kFolderMark, mode == 1);
    ShowBoxByID(kFolderMark, mode == 1);
}

// The mode is read from the buttons, but the path comes from the preferences: the path box is
// written here and not read. A new path has to be in the preferences before this runs.
void CSpeedtallyForm::StoreFileChoice() {
    Preferences& p = GetPreferences();
    // This must come before the next line, where InputMode reads the stored mode to choose which
    // of the two paths to show.
    p.SetInt(pref::SpeedtallySource, GetValueByID(kModeGroup) == 2 ? 1 : 0);
    SetControlPString(Window(), kPathText, p.GetText(InputMode() == 1 ? pref::SpeedtallyPath1 : pref::SpeedtallyPath0));
    // Kept at once: the next start shows the same file or folder and mode, whether or not the
    // Settings window's OK is ever pressed.
    if (!SavePreferences(p, GetPreferencesStore(), WebFilterPatterns()))
        LogPrintf("The Speedtally window's file choice could not be saved\n");
}

void CSpeedtallyForm::ShowPage(int16_t page) {
    for (int16_t id : kPages) SetGroupShown(this, id, false);
    SetGroupShown(this, page, true);
}

// Makes a kind current: stores it, drops the results list and swaps the page. It also undoes what
// View left behind, enabling the mode group and button 1002 again. An unknown kind or a missing
// window changes nothing.
void CSpeedtallyForm::SelectKind(int kind) {
    const SpeedtallyKindRow* row = SpeedtallyKindOf(kind);
    CSpeedtallyWindow* window = Window();
    if (!row || !window) return;
    GetPreferences().SetInt(pref::SpeedtallySelection, kind);
    // The list was built for the kind chosen before, so it goes before the new kind's page
    // appears.
    window->DisposeItemPane();
    EnableBoxByID(kModeGroup, true);
    SetGroupShown(this, kResultsPage, false);
    EnableBoxByID(1005, false);
    EnableBoxByID(1002, true);
    ShowPage(row->page);
    // Takes what is already cached and does not read the saved analysis, so a click on an icon
    // costs no file access.
    const std::string list = SpeedtallyCachedChoices(kind);
    // For most kinds an empty cache leaves the fields' present choices alone. Kind 17 hands over
    // even an empty list.
    if (row->valueBox && (!list.empty() || kind == 17)) {
        // Entry 0 is tried even when the list is missing or counts no children; FindBox then
        // decides whether there is a field to fill.
        for (int32_t entry = 0; entry < std::max<int32_t>(1, EntryCount(this, row->list)); ++entry) {
            auto* field = dynamic_cast<CFieldWithChoices*>(FindBox(row->valueBox, entry));
            if (!field) continue;
            // New choices keep what was typed (the field would otherwise show its number).
            const std::string typed = field->Text();
            field->SetChoices(list.data(), static_cast<int32_t>(list.size()));
            field->StoreText(typed.data(), static_cast<int32_t>(typed.size()));
        }
    }
}

// Gives the entry just added its choices, taking the last one as the new one: with three entries
// that is index 2. It works only while the preference to load analysed data is 1, and may read the
// saved analysis if the cache is still empty.
void CSpeedtallyForm::FillNewEntryChoices() {
    const int kind = Kind();
    const SpeedtallyKindRow* row = SpeedtallyKindOf(kind);
    if (!row || !row->valueBox || GetPreferences().GetInt(pref::LoadAnalyzedData) != 1) return;
    const std::string list = LoadSpeedtallyChoices(kind);
    const int32_t last = EntryCount(this, row->list) - 1;
    // With no entries the index is -1, which must not reach FindBox.
    auto* field = last >= 0 ? dynamic_cast<CFieldWithChoices*>(FindBox(row->valueBox, last)) : nullptr;
    if (field && !list.empty()) field->SetChoices(list.data(), static_cast<int32_t>(list.size()));
}

// Goes through the lists of all kinds and not just the current one, so a page that is shown later
// already has the right box of each pair visible.
void CSpeedtallyForm::ShowEntryChoices() {
    for (const SpeedtallyKindRow& row : SpeedtallyKindTable()) {
        if (!row.textBox) continue;
        for (int32_t entry = 0; entry < EntryCount(this, row.list); ++entry) {
            const bool item = EntryNamesItem(this, row, entry);
            ShowBox(this, EntryBox(this, row.list, row.valueBox, entry), !item);
            ShowBox(this, EntryBox(this, row.list, row.textBox, entry), item);
        }
    }
}

// Rebuilds the two sets the search selects by. Item texts go to SpeedtallyObjects and the rest to
// SpeedtallyNames, which is also where the addresses of kind 17 end up, since that kind has no
// text box.
void CSpeedtallyForm::CollectTrackedItems() {
    SpeedtallySelectionSets& sets = Speedtally();
    // Both sets are emptied before the early return, so a kind without a list, such as 23, does
    // not inherit the items of an earlier search.
    sets.SpeedtallyNames.clear();
    sets.SpeedtallyObjects.clear();
    const SpeedtallyKindRow* row = SpeedtallyKindOf(Kind());
    if (!row || !row->list) return;
    const int32_t entries = EntryCount(this, row->list);
    for (int32_t entry = 0; entry < entries; ++entry) {
        // The entry's choice shows either its user ID or its item text; only the shown one counts.
        const bool item = EntryNamesItem(this, *row, entry);
        std::string value = EntryText(this, row->list, item ? row->textBox : row->valueBox, entry);
        // A plain box gives at most 255 bytes, so this cut can affect only the text of a choice
        // field: 310 bytes become 299.
        if (value.size() > 299) value.resize(299);
        // Blank entries are skipped, so a list of nothing but blanks leaves the set empty and
        // Process can ask for an entry.
        if (value.empty()) continue;
        if (item) sets.SpeedtallyObjects.insert(value);
        else sets.SpeedtallyNames.insert(value);
    }
}

// Turns the ticked boxes of the current kind into indexes of the analysis' action names. A name
// the table does not hold is left out. Kinds 10, 17 and 18 have no event boxes and leave the set
// empty.
void CSpeedtallyForm::StoreTrackedEvents() {
    SpeedtallySelectionSets& sets = Speedtally();
    sets.SpeedtallyActions.clear();
    const int kind = Kind();
    const auto add = [&sets](const char* event) {
        const int32_t index = Analysis().ActionNames.Find(std::string_view(event));
        if (index >= 0) sets.SpeedtallyActions.insert(index);
    };
    // Kinds 11 and 16 stand for one fixed event each and have no boxes in the event table, so
    // their event is added directly.
    if (kind == 11) add("LoginFail");
    if (kind == 16) add("Spam");
    for (const SpeedtallyEventBox& box : SpeedtallyEventBoxes(kind))
        if (FindBox(box.box) && GetValueByID(box.box) == 1) add(box.event);
}

// Checks the input before it touches the application: a missing path, or a missing entry for kinds
// 10 and 17, sounds the error, sets a status text and returns with no search started. The event
// and item sets must be filled before the process calls, because the search takes its selection
// from them.
void CSpeedtallyForm::Process() {
    StoreFileChoice();
    SetStatus(std::string());
    const Preferences& p = GetPreferences();
    const int mode = InputMode();
    const std::string path = p.GetText(mode == 1 ? pref::SpeedtallyPath1 : pref::SpeedtallyPath0);
    if (path.empty()) {
        ErrorSound();
        SetStatus(mode == 1 ? ListText(29984, 3, "Please Select the Folder......")
                            : ListText(29984, 2, "Please Select the File......"));
        return;
    }
    const int kind = Kind();
    if (kind == 10 || kind == 17) {
        // Collected here just to test for an empty entry. The call further down clears the sets
        // and fills them again, so nothing is counted twice.
        CollectTrackedItems();
        if (Speedtally().SpeedtallyNames.empty()) {
            ErrorSound();
            SetStatus(kind == 17 ? ListText(1591, 15, "Please Enter the IP Address")
                                 : ListText(1591, 8, "Please Enter the UserID."));
            return;
        }
    }
    StoreTrackedEvents();
    CollectTrackedItems();
    CVozevevaApp* app = CVozevevaApp::Instance();
    if (!app) return;
    app->SetState(kStateIdle);
    if (file_) file_->SetPathC(path.c_str());
    if (mode == 0) {
        app->ProcessChosenFiles(path, kKindSpeedtally);
    } else {
        app->ProcessFolder(path, kKindSpeedtally);
        CReportWindows::SetSelectedFile(kAllFiles);
    }
    EnableBoxByID(1100, true);
    GetAnalysisState().AnalysisKind = kKindSpeedtally;
}

// Switches from the kind's page to the results. ShowFileChooser has to run before FillItemTable,
// because it sets the selected file that the table is built for.
void CSpeedtallyForm::View() {
    CSpeedtallyWindow* window = Window();
    if (!window) return;
    window->ShowFileChooser();
    ShowPage(kResultsPage);
    // The input cannot be switched while results are shown; SelectKind enables the group again.
    EnableBoxByID(kModeGroup, false);
    const int kind = Kind();
    window->FillItemTable(kind);
    if (file_) file_->SetPathC(CReportWindows::SelectedFile().c_str());
    EnableBoxByID(1005, false);
    EnableBoxByID(1002, false);
    SetValueByID(1018, SpeedtallyResultsIcon(kind));
    SetControlPString(window, 2101, SpeedtallyColumnTitle(kind));
}

void CSpeedtallyForm::Browse() {
    CVozevevaApp* app = CVozevevaApp::Instance();
    if (!file_) file_.reset(NewTextFile());
    if (!file_) return;
    Preferences& p = GetPreferences();
    // Stored first, because InputMode below reads the preference and not the buttons.
    p.SetInt(pref::SpeedtallySource, GetValueByID(kModeGroup) == 2 ? 1 : 0);
    if (InputMode() == 1) {
        // Any answer but 1 ends here with the folder path unchanged, though the mode stored above
        // stays.
        if (BrowseForFolder(file_.get(), "Choose a Folder Contain Log Files") != 1) return;
        std::string folder = file_->FullPath();
        if (folder.size() > 255) folder.resize(255);
        p.SetText(pref::SpeedtallyPath1, folder);
        SetControlPString(Window(), kPathText, folder);
        p.SetByte(pref::FolderMode, 1);
        return;
    }
    Str255 prompt{};
    CToPStr(prompt, " Open Quillane Statistics File");
    const StatusCode status = file_->ChooseFile(0, 0, 9, prompt);
    if (status == 0) {
        std::string path = file_->FullPath();
        if (path.size() > 254) path.resize(254);
        p.SetText(pref::SpeedtallyPath0, path);
        SetControlPString(Window(), kPathText, path);
    }
    // The status text is set after a choice and after a cancel alike; other status codes leave it
    // as it is.
    if ((status == 0 || status == kStatusCancelled) && app) app->ShowStatusText(29970, 5);
}

int CSpeedtallyForm::DoCommand(int32_t command) {
    switch (command) {
        case 121: Process(); return 1;
        case 122: View(); return 1;
        case 7070: Browse(); return 1;
        // Commands 100 and 101 both hide the window without disposing of it. The difference is
        // that 100 first saves the mode and path.
        case 100:
            StoreFileChoice();
            if (CSpeedtallyWindow* window = Window()) window->Hide();
            return 1;
        case 101:
            if (CSpeedtallyWindow* window = Window()) window->Hide();
            return 1;
        case 276: CReportWindows::OpenSettingsWindow(3); return 1;
        case 7108:
            if (CWin* main = GetMainWindow()) main->BringToFront();
            return 1;
        case 111: {
            // The base class goes first, since the two calls after it work on the list with its
            // new last entry: one fills the choices, the other shows the right box of each pair.
            const int result = CForm::DoCommand(command);
            FillNewEntryChoices();
            ShowEntryChoices();
            return result;
        }
        default: return CForm::DoCommand(command);
    }
}

int CSpeedtallyForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    if (!box) return result;
    // The change can arrive under the id of the group or of either button, and all three are
    // handled alike by reading the group's value.
    if (box->ID() == kSingle || box->ID() == kMultiple || box->ID() == kModeGroup) {
        GetPreferences().SetInt(pref::SpeedtallySource, GetValueByID(kModeGroup) == 2 ? 1 : 0);
        ShowInputMode();
    } else if (box->ID() == kEntryChoice) {
        ShowEntryChoices();
    } else if (box->ID() == 4444) {
        // Another file: its items.
        CReportWindows::OnFileChooserChanged(Window());
        // Refilled only when a list is already up, so that a change of file does not build one
        // over a kind's page.
        if (CSpeedtallyWindow* window = Window(); window && window->ItemPane()) window->FillItemTable(Kind());
    }
    return result;
}

void CSpeedtallyForm::MouseDown(int x, int y) {
    SetStatus(std::string());
    CBox* box = BoxAtPoint(x, y);
    // The id is taken before the base class handles the press and is all that is used afterwards,
    // so the box itself is not touched again.
    const int16_t id = box ? box->ID() : 0;
    CReportForm::MouseDown(x, y);
    if (id == 0) return;
    for (const SpeedtallyKindRow& row : SpeedtallyKindTable()) {
        if (row.icon == id || row.caption == id) {
            SelectKind(row.kind);
            return;
        }
    }
    if (id == kSingle || id == kMultiple) {
        // The mode comes from the button that was hit and not from the group's value;
        // ShowInputMode then brings the group into line.
        GetPreferences().SetInt(pref::SpeedtallySource, id == kMultiple ? 1 : 0);
        ShowInputMode();
    }
}

void CSpeedtallyForm::AdjustCursor(int x, int y) {
    CReportForm::AdjustCursor(x, y);
    CBox* box = BoxAtPoint(x, y);
    const int16_t id = box ? box->ID() : 0;
    bool icon = false;
    for (const SpeedtallyKindRow& row : SpeedtallyKindTable()) icon = icon || row.icon == id;
    // The highlight moves when the pointer reaches another icon and goes when it reaches the bare
    // sidebar. Over any other box it stays: going from icon 1125 to a page keeps 1125 framed, and
    // going on to 1124 moves the frame there.
    if ((icon && id != highlighted_) || (id == kSidebar && highlighted_ != 0)) {
        if (CBox* old = highlighted_ ? FindBox(highlighted_) : nullptr) {
            old->SetAttrs(old->Attrs() & ~kBoxFramed);
            old->Invalidate(0);
        }
        highlighted_ = 0;
        if (icon) {
            box->SetAttrs(box->Attrs() | kBoxFramed);
            box->Invalidate(0);
            highlighted_ = id;
        }
    }
    SetCursorById(kArrowCursor);
}

// Answers 1 when the drop was taken and 0 when it was refused. The first item decides: if it is a
// folder, that folder alone is processed. Otherwise a single .qnl file is opened as a saved
// analysis, another single file is searched, and several files are processed as a list.
int CSpeedtallyForm::DropItems(int kind, const CDroppedItems& items) {
    CVozevevaApp* app = CVozevevaApp::Instance();
    if (kind != 3 || !app || items.Count() <= 0) return 0;
    AnalysisState& analysis = GetAnalysisState();
    analysis.FilesFromList = 1;
    const std::string first = items.Path(0);
    if (file_) file_->SetPathC(first.c_str());
    CloseAllReportWindows();
    if (items.IsFolder(0)) {
        app->ProcessFolder(first, kKindSpeedtally);
    } else if (items.Count() == 1 && HasQnlExtension(first)) {
        analysis.RunMode = 3;
        // OpenAnalysisFile takes no argument, so the run mode and the path have to be set before
        // the call.
        OpenedAnalysisPath = first;
        app->OpenAnalysisFile();
    } else if (items.Count() == 1) {
        GetPreferences().SetInt(pref::SpeedtallySource, 0);
        GetPreferences().SetText(pref::SpeedtallyPath0, first);
        // Must run before Process, which stores the mode from the buttons again. Without it, a
        // window in folder mode would put the source back to 1 and search the stored folder
        // instead of the dropped file.
        ShowInputMode();
        Process();
    } else {
        std::vector<std::string> paths;
        for (int i = 0; i < items.Count(); ++i) paths.push_back(items.Path(i));
        app->ProcessFileList(paths);
    }
    app->EnableProcessButtons();
    return 1;
}

int CSpeedtallyForm::DragMessage(int message, int, int, int, CDragItem* data) {
    auto* drop = dynamic_cast<CDropData*>(data);
    // Drags that are not dropped data or hold no item of kind 1 are refused with 0. For the others
    // message 3 is the drop itself, and every other message just answers 1 to accept.
    if (!drop || drop->HasKind(1) == 0) return 0;
    if (message != 3) return 1;
    return DropItems(3, CDroppedFileItems(drop->Files()));
}
