// The Settings window: opening on a tab, the controls filled from and stored into the live
// preferences, Apply and OK through the `--set` commit, the form's commands, clicks, hover and
// control changes. The filter lists are in settings_filters.cpp, the schedule page in
// settings_schedule.cpp.
#include "viewer/settings_window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/app_windows.h"
#include "core/code_tables.h"
#include "core/main_window.h"
#include "core/record_filters.h"
#include "core/preferences.h"
#include "core/setting_ranges.h"
#include "core/start_options.h"
#include "core/table_lookups.h"
#include "core/vozeveva_app.h"
#include "data/qnl_reader.h"
#include "data/qnl_source.h"
#include "fields/choice_field.h"
#include "fields/duplication_list.h"
#include "fields/numeric_field.h"
#include "fields/tab_group.h"
#include "files/textfile.h"
#include "files/pathutil.h"
#include "files/resources/resource_chain.h"
#include "graphics/folder_chooser.h"
#include "graphics/sound_player.h"
#include "output/chart.h"
#include "runtime/debuglog.h"
#include "runtime/memhandle.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "viewer/report_kinds.h"
#include "viewer/report_registry.h"
#include "viewer/settings_rules.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows/form.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/message_box.h"

namespace {

constexpr int32_t kMissing = static_cast<int32_t>(0x80000000u);

// The five headers and the nine pages, in the order a switch disables them.
constexpr int16_t kHeaders[] = {1129, 1198, 1208, 1176, 1025};
constexpr int16_t kPages[] = {1337, 1338, 1339, 1342, 1340, 1341, 1450, 1455, 6018};

// Page icon, its caption, its page.
struct PageRow {
    int16_t icon, caption, page;
};
constexpr PageRow kPageTable[] = {{6000, 6001, 1337}, {6002, 6003, 1338}, {6004, 6005, 1339},
                                  {6006, 6007, 1342}, {6008, 6009, 1340}, {6010, 6011, 1341},
                                  {6012, 6013, 1450}, {6014, 6015, 1455}, {6016, 6017, 6018}};
// Page icon and its hover text in list 29985.
constexpr int16_t SettingsHoverTable[][2] = {{6000, 1}, {6002, 2}, {6004, 3}, {6006, 4}, {6008, 5},
                                      {6010, 6}, {6012, 7}, {6014, 8}, {6016, 9}};

constexpr int16_t kLoginTypes[] = {1003, 1004, 1005, 1006, 1007, 1008, 1070, 1072, 1029, 1023, 1055, 1141, 1037};
constexpr int16_t kEnhanced[] = {1009, 1010, 1011, 1145, 1060, 1054, 1142, 1143, 1144, 1029, 1175};
constexpr int16_t kWebAnalysis[] = {1459, 1224, 1460, 1462, 1237, 1465, 1226, 1227, 1228,
                                    1464, 1230, 1229, 1461, 1463, 1466, 1231, 1232};
constexpr int16_t kVoice[] = {1246, 1247, 1248, 1249, 1250, 1251};
constexpr int16_t kReportInfo[] = {1071, 1087, 1138, 1134, 1135, 1074};
// Colour boxes and their settings, as Default Colors sets them.
struct ColourRow {
    int16_t box;
    size_t field;
    uint32_t value;
};
constexpr ColourRow kDefaultColours[] = {
    {1050, pref::ImDataColor, 0x095BA6FFu},   {1066, pref::ImWallsColor, 0xC0C0C0FFu},
    {1056, pref::ImTitleColor, 0x000000FFu},  {1061, pref::ImAxisTextColor, 0x000000FFu},
    {1058, pref::ImLegendColor, 0x000000FFu}, {1075, pref::ImTDataColor, 0x095BA6FFu},
    {1079, pref::ImTWallsColor, 0xC0C0C0FFu}, {1084, pref::ImITitleColor, 0x000000FFu}};

const char* const kDateSamples[] = {"M%sd%syyyy", "M%sd%syy", "MM%sdd%syy", "MM%sdd%syyyy",
                                    "dd%smm%syy", "dd%smm%syyyy", "yy%sMM%sdd", "yyyy%sMM%sdd"};
const char* const kTimeSamples[] = {"hh%smm%sss tt", "hh%smm%sss"};

CReportWindow* gSettings = nullptr;

// A list of box ids with the slot of each id (a repeated id shares its first slot), made once:
// the lists below are fixed, and building the table on every store was a cost of its own. The
// slot is read by the id itself, without hashing: the walk asks it of every box of the form.
struct BoxIdList {
    static constexpr int16_t kNone = -1;
    std::vector<int16_t> ids;
    size_t slotCount = 0;
    std::vector<int16_t> slotOf = std::vector<int16_t>(size_t{1} << 16, kNone);
    explicit BoxIdList(std::vector<int16_t> list) : ids(std::move(list)) {
        for (int16_t id : ids) {
            int16_t& slot = slotOf[static_cast<uint16_t>(id)];
            if (slot == kNone) slot = static_cast<int16_t>(slotCount++);
        }
    }
    int16_t Slot(int16_t id) const { return slotOf[static_cast<uint16_t>(id)]; }
};

// One walk over a form for many box ids. A plain box is what FindBox gives for its id when it is
// the first in the walk's order; an id a group itself carries, or anything inside a duplication
// list (which answers from its items in its own way), is marked for FindBox to answer.
class BoxIdWalk {
public:
    explicit BoxIdWalk(const BoxIdList& list)
        : list_(list), found_(list.slotCount, nullptr), odd_(list.slotCount, 0) {}

    void Walk(CGroup* group) {
        for (int32_t i = 0, n = group->CountChildren(); i < n; ++i) {
            CBox* child = group->GetChild(i);
            if (!child) continue;
            const int16_t slot = list_.Slot(child->ID());
            if (child->IsGroup()) {
                if (slot != BoxIdList::kNone) odd_[static_cast<size_t>(slot)] = 1;
                auto* inner = static_cast<CGroup*>(child);
                if (dynamic_cast<CDuplicationList*>(inner)) MarkAll(inner);
                else Walk(inner);
            } else if (slot != BoxIdList::kNone && !found_[static_cast<size_t>(slot)]) {
                found_[static_cast<size_t>(slot)] = child;
            }
        }
    }
    void MarkAll(CGroup* group) {
        for (int32_t i = 0, n = group->CountChildren(); i < n; ++i) {
            CBox* child = group->GetChild(i);
            if (!child) continue;
            MarkOdd(child->ID());
            if (child->IsGroup()) MarkAll(static_cast<CGroup*>(child));
        }
    }
    void MarkOdd(int16_t id) {
        const int16_t slot = list_.Slot(id);
        if (slot != BoxIdList::kNone) odd_[static_cast<size_t>(slot)] = 1;
    }
    // The box for `id`: the walk's, or FindBox's where the walk cannot tell.
    CBox* Box(CForm* form, int16_t id) const {
        const auto slot = static_cast<size_t>(list_.Slot(id));
        return odd_[slot] ? form->FindBox(id) : found_[slot];
    }

private:
    const BoxIdList& list_;
    std::vector<CBox*> found_;
    std::vector<char> odd_;
};

// For each id the box FindBox gives (null where the form lacks one), found in one walk over the
// form, not one per id: looking each row's box up alone was most of storing and filling the
// controls.
std::vector<CBox*> BoxesOf(CForm* form, const BoxIdList& list) {
    std::vector<CBox*> boxes(list.ids.size(), nullptr);
    CPaneBox* root = form ? form->FormRootBox() : nullptr;
    if (!root) return boxes;
    BoxIdWalk walk(list);
    walk.MarkOdd(root->ID());
    walk.Walk(root);
    for (size_t i = 0; i < list.ids.size(); ++i) boxes[i] = walk.Box(form, list.ids[i]);
    return boxes;
}

// The control of every settings-table row, in the table's order.
const BoxIdList& RowBoxIds() {
    static const BoxIdList list([] {
        std::vector<int16_t> v;
        for (size_t i = 0; SettingsKeyTable[i].key; ++i) v.push_back(static_cast<int16_t>(SettingsKeyTable[i].control));
        return v;
    }());
    return list;
}

// What the store reads: the rows' controls, then the log folder, the report folder, the folder
// mode and the date and time layouts.
const BoxIdList& StoredBoxIds() {
    static const BoxIdList list([] {
        std::vector<int16_t> v = RowBoxIds().ids;
        v.insert(v.end(), {1080, 10102, 1078, 1086, 1088});
        return v;
    }());
    return list;
}

Preferences& Prefs() { return GetPreferences(); }

// A number field whose setting has a range takes that range as its bounds, the one --set checks:
// the form template carries none for it, so the window and the command line cannot disagree.
void BoundByRange(CBox* box, size_t field) {
    auto* number = dynamic_cast<CNumeric*>(box);
    const SettingRange* range = SettingRangeOf(field);
    if (!number || !range) return;
    number->min_ = range->minimum;
    number->max_ = range->maximum;
}

CForm* Form() {
    CSettingsWindow* window = TheSettingsWindow();
    return window ? window->GetForm() : nullptr;
}

void SetId(int16_t id, int32_t value) {
    if (CForm* form = Form()) form->SetValueByID(id, value);
}
int32_t GetId(int16_t id) {
    CForm* form = Form();
    return form ? form->GetValueByID(id) : kMissing;
}
void ShowId(int16_t id, bool shown) {
    if (CForm* form = Form()) ShowGroupOrBox(form, id, shown);
}

std::string TextOf(int16_t id) {
    CForm* form = Form();
    CBox* box = form ? form->FindBox(id) : nullptr;
    return SettingsBoxText(box);  // the box looked up once
}
void PutText(int16_t id, const std::string& text) {
    CForm* form = Form();
    if (!form) return;
    unsigned char p[256];
    BytesToPStrMax(p, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
    form->SetBoxPString(id, p);
}

// Whether the window's status line may be written: only while the main window exists.
void SetWindowStatus(const std::string& text) {
    CSettingsWindow* window = TheSettingsWindow();
    if (!window || !GetMainWindow()) return;
    unsigned char p[256];
    BytesToPStrMax(p, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
    window->SetStatusMessage(p);
}

// The fields the window edits, as (offset, bytes): every control's setting and the fields it
// reads and writes itself.
std::vector<std::pair<size_t, size_t>> EditedFields() {
    std::vector<std::pair<size_t, size_t>> fields;
    for (size_t i = 0; SettingsKeyTable[i].key; ++i) fields.emplace_back(SettingsKeyTable[i].offset, 4);
    for (size_t text : {pref::LogFolder, pref::PreviousLogFolder, pref::ReportFolder, pref::SavedAnalysisPath,
                        pref::VoiceText1, pref::VoiceText2})
        fields.emplace_back(text, pref::kPStringSize);
    for (size_t value : {pref::DateFormat, pref::DateSeparatorCode, pref::TimeFormat, pref::TimeSeparatorCode,
                         pref::WebDateFormat, pref::WebDateSeparatorCode, pref::WebTimeFormat,
                         pref::WebTimeSeparatorCode})
        fields.emplace_back(value, 4);
    fields.emplace_back(pref::FolderMode, 1);
    return fields;
}

// An item of list 29970 in the main window's status line; the text shown.
std::string ShowMainStatusItem(int item, const char* fallback) {
    std::string text;
    if (!GetListText(29970, item, &text) || text.empty()) text = fallback;
    if (CVozevevaApp* app = CVozevevaApp::Instance()) app->ShowStatusString(text);
    if (auto* main = dynamic_cast<CTBWind*>(GetMainWindow())) {
        unsigned char message[256];
        BytesToPStrMax(message, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
        main->SetStatusMessage(message);
    }
    return text;
}

// A new folder for the run: what the stop question's Yes does, so that no reader is left on
// records that are gone; then the start buttons follow the folder mode.
void ResetAnalysisForNewFolder() {
    if (CVozevevaApp* app = CVozevevaApp::Instance()) {
        app->ResetForNewInput();
        app->EnableProcessButtons();
    }
}

}  // namespace

CSettingsWindow* TheSettingsWindow() {
    return static_cast<CSettingsWindow*>(GetReportKindWindow(ReportKind::Settings));
}

void ShowGroupOrBox(CForm* form, int16_t id, bool shown) {
    if (!form) return;
    form->ShowBoxByID(id, shown, form->FindGroupByID(id) ? 0x8000 : 0);
}

void EnableGroupOrBox(CForm* form, int16_t id, bool on) {
    if (!form) return;
    form->EnableBoxByID(id, on, form->FindGroupByID(id) ? 0x8000 : 0);
}

bool SettingsFormHasBox(int16_t id) {
    CForm* form = Form();
    return form && form->FindBox(id) != nullptr;
}

bool StoreChosenFolder(const std::string& folder, int16_t boxId, size_t field) {
    if (folder.size() > 255) {
        ShowAlertBox(("The folder \"" + folder.substr(0, 60) +
                      "...\" is longer than the 255 bytes the settings keep; choose a shorter path.")
                         .c_str(),
                     "Settings", kAlertOk);
        return false;
    }
    Prefs().SetText(field, folder);
    PutText(boxId, folder);
    return true;
}

// ---- CSettingsWindow

CSettingsWindow::CSettingsWindow() : CReportWindow(&gSettings) {
    Prefs().SetInt(pref::DateRangeCount, 0);
    Prefs().SetInt(pref::TimeRangeCount, 0);
}

CForm* CSettingsWindow::NewForm() { return new CSettingsForm(); }

CSettingsForm* CSettingsWindow::SettingsForm() const { return dynamic_cast<CSettingsForm*>(GetForm()); }

void CSettingsWindow::Dispose() {
    UnregisterReportWindow(this);
    if (GetSettingsWindow() == this) SetAppWindow(AppWindow::Settings, nullptr);
    CReportWindow::Dispose();
}

void CSettingsWindow::UpdateMenus() {
    if (gMenuBar) {
        gMenuBar->EnableItem(7004);
        gMenuBar->EnableItem(4);
        gMenuBar->EnableItem(1);
    }
    CTBWind::UpdateMenus();
}

int CSettingsWindow::DoCommand(int32_t command) {
    // Apply, Close and Exit of the tool bar reach the window; the form has the rest.
    if (command == 7004 || command == 4) {
        if (CSettingsForm* form = SettingsForm()) form->DoCommand(command);
        return 1;
    }
    CReportWindows::DispatchReportCommand(command);
    CFormWind::DoCommand(command);
    return 1;
}

int CSettingsWindow::OpenView(const std::string&) {
    CForm* form = GetForm();
    if (!form) return 1;
    Preferences& p = Prefs();
    // Every control a settings key binds (a box the form lacks is skipped).
    const std::vector<CBox*> boxes = SettingsBoxes();
    for (size_t i = 0; SettingsKeyTable[i].key; ++i) {
        const SettingsKeyRow* row = &SettingsKeyTable[i];
        if (row->control == 1042) continue;  // the preview picture, not a value
        if (CBox* box = boxes[i]) {
            BoundByRange(box, row->offset);
            form->SetBoxValue(box, p.GetInt(row->offset));
        }
    }
    ShowId(1027, p.GetInt(pref::Top10List) != 0);
    form->SetValueByID(1078, p.GetByte(pref::FolderMode));
    PutText(1080, p.GetText(pref::LogFolder));
    form->SetValueByID(1086, p.GetInt(pref::DateFormat));
    form->SetValueByID(1044, p.GetInt(pref::DateSeparatorCode));
    form->SetValueByID(1088, p.GetInt(pref::TimeFormat));
    form->SetValueByID(1041, p.GetInt(pref::TimeSeparatorCode));
    if (CSettingsForm* f = SettingsForm()) {
        f->FillDateFormats(0);
        f->FillTimeFormats(0);
    }
    UpdateAddFilterButton();
    form->SetValueByID(4053, p.GetInt(pref::WebDateFormat));
    form->SetValueByID(4055, p.GetInt(pref::WebDateSeparatorCode));
    form->SetValueByID(4059, p.GetInt(pref::WebTimeFormat));
    form->SetValueByID(4061, p.GetInt(pref::WebTimeSeparatorCode));
    PutText(1453, p.GetText(pref::SavedAnalysisPath));
    // The analysed-data folder is never left empty.
    if (p.GetText(pref::AnalysedDataFolder).empty()) {
        std::string documents;
        if (GetDocumentsFolder(&documents))
            p.SetText(pref::AnalysedDataFolder, documents + "/Quillane/ZuzIdavuzor/AnalyzedData");
    }
    ShowSchedulePage();
    PutText(10102, p.GetText(pref::ReportFolder));
    ShowId(1047, p.GetInt(pref::Report) == 1);
    PutText(1252, p.GetText(pref::VoiceText1));
    PutText(1257, p.GetText(pref::VoiceText2));
    DrawChartPreview(p.GetInt(pref::ImChartType));
    // Each switch greys or hides the groups that do not apply while it is off.
    RunSettingsRules(form);
    KeepShownSettings();
    form->Update();
    return 0;
}

void CSettingsWindow::StoreControls() {
    CForm* form = GetForm();
    if (!form) return;
    // A text still being typed counts: the open editor gives its text to its box first.
    form->EndEdit();
    Preferences& p = Prefs();
    // The rows' boxes and the five direct fields' boxes in one walk over the form.
    const std::vector<CBox*> boxes = BoxesOf(form, StoredBoxIds());
    size_t rows = 0;
    for (; SettingsKeyTable[rows].key; ++rows) {
        const SettingsKeyRow* row = &SettingsKeyTable[rows];
        // A box the form lacks, and the preview picture, hold no setting: the stored value stays.
        // Each key names one row (a test holds the table to that), so the row's own field is
        // the one the key names.
        if (row->control == 1042) continue;
        if (CBox* box = boxes[rows]) p.SetInt(row->offset, form->GetBoxValue(box));
    }
    CBox* const* direct = boxes.data() + rows;
    p.SetText(pref::LogFolder, SettingsBoxText(direct[0]));
    p.SetText(pref::ReportFolder, SettingsBoxText(direct[1]));
    p.SetByte(pref::FolderMode, form->GetBoxValue(direct[2]) != 0 ? 1 : 0);
    p.SetInt(pref::DateFormat, form->GetBoxValue(direct[3]));
    p.SetInt(pref::TimeFormat, form->GetBoxValue(direct[4]));
}

std::vector<CBox*> CSettingsWindow::SettingsBoxes() { return BoxesOf(GetForm(), RowBoxIds()); }

bool CSettingsWindow::Apply() {
    StoreControls();
    Preferences& p = Prefs();
    std::memset(FilterSettings(), 0, kFilterColumnCount);
    p.SetInt(pref::DateRangeCount, 0);
    p.SetInt(pref::TimeRangeCount, 0);
    if (p.IsOn(pref::EnableFiltering)) StoreFilterList();
    if (p.IsOn(pref::TaskScheduler)) ApplySchedule();
    if (p.IsOn(pref::WebFilter)) StoreWebFilterList();
    // The same commit as --set: saved, the ranges and the filter patterns rebuilt.
    const bool saved = CommitSettingChanges(p);
    KeepShownSettings();
    return saved;
}

void CSettingsWindow::KeepShownSettings() {
    const Preferences& p = Prefs();
    shownSettings_.assign(p.bytes, p.bytes + kPreferencesSize);
}

void CSettingsWindow::RestoreShownSettings() {
    if (shownSettings_.size() != kPreferencesSize) return;
    Preferences& p = Prefs();
    const uint8_t folderMode = p.GetByte(pref::FolderMode);
    for (const auto& [offset, size] : EditedFields())
        if (offset + size <= kPreferencesSize) std::memcpy(p.bytes + offset, shownSettings_.data() + offset, size);
    // The start buttons follow the folder mode put back.
    if (folderMode != p.GetByte(pref::FolderMode))
        if (CVozevevaApp* app = CVozevevaApp::Instance()) app->EnableProcessButtons();
}

void CSettingsWindow::ShowOnlyPage(int16_t pageId) {
    CForm* form = GetForm();
    if (!form) return;
    for (int16_t page : kPages) {
        EnableGroupOrBox(form, page, false);
        ShowGroupOrBox(form, page, false);
    }
    EnableGroupOrBox(form, pageId, true);
    ShowGroupOrBox(form, pageId, true);
    NameShownPage(pageId);
    if (HWND hwnd = form->GetHWND()) InvalidateWindowTree(hwnd);
}

void CSettingsWindow::NameShownPage(int16_t pageId) {
    // The status line names the page now shown, whichever way it was reached (a header button
    // may leave no icon under the pointer, the opener picks a tab), so it never keeps the name of
    // a page that is gone.
    if (CSettingsForm* settings = SettingsForm()) settings->DropHighlight();
    for (size_t i = 0; i < std::size(kPageTable); ++i) {
        if (kPageTable[i].page != pageId) continue;
        for (const auto& row : SettingsHoverTable) {
            std::string text;
            if (row[0] == kPageTable[i].icon && GetListText(29985, row[1], &text)) SetWindowStatus(text);
        }
    }
}

void CSettingsWindow::SelectPage(int16_t headerId, int16_t pageId) {
    CForm* form = GetForm();
    if (!form) return;
    for (int16_t header : kHeaders) {
        EnableGroupOrBox(form, header, false);
        ShowGroupOrBox(form, header, false);
    }
    ShowOnlyPage(pageId);
    EnableGroupOrBox(form, headerId, true);
    ShowGroupOrBox(form, headerId, true);
}

bool CSettingsWindow::DrawChartPreview(int32_t chartType) {
    CForm* form = GetForm();
    CBox* box = form ? form->FindBox(1042) : nullptr;
    if (!box) return false;
    const RECT& r = box->Bounds();
    CChart chart;
    chart.topMargin = 5;
    chart.leftMargin = 2;
    chart.bottomMargin = 2;
    if (!chart.CreateImage(r.right - r.left, r.bottom - r.top, false)) return false;
    MemHandle png = chart.DrawStylePreview(chartType);
    if (png) {
        form->SetBoxPictureData(box, LockHandle(png), static_cast<int32_t>(GetHandleLength(png)));
        UnlockHandle(png);
        FreeHandle(&png);
    }
    chart.FreeImage();
    return png != 0;
}

void CSettingsWindow::LoadVoiceChartOptions() {
    const size_t fields[] = {pref::VoiceInBoundCalls,     pref::VoiceOutBoundCalls, pref::VoiceInBoundChannels,
                             pref::VoiceOutBoundChannels, pref::VoiceUserDetails,   pref::VoiceUserDNs};
    for (size_t i = 0; i < 6; ++i) SetId(kVoice[i], Prefs().GetInt(fields[i]));
}

// ---- CSettingsForm

void CSettingsForm::TickBoxes(const int16_t* ids, size_t count, int32_t value) {
    CForm* form = Form();
    if (!form) return;
    for (size_t i = 0; i < count; ++i) form->SetValueByID(ids[i], value);
}

void CSettingsForm::ClearControls() {
    CForm* form = Form();
    if (!form) return;
    for (const SettingsKeyRow* row = SettingsKeyTable; row->key; ++row)
        if (row->control != 1042) form->SetValueByID(static_cast<int16_t>(row->control), 0);
    PutText(10102, std::string());
    PutText(1080, std::string());
}

void CSettingsForm::FillDateFormats(int web) {
    const int16_t choice = web ? 4053 : 1086, sample = web ? 4052 : 1094, delimiter = web ? 4055 : 1044;
    Preferences& p = Prefs();
    const int32_t format = GetId(choice);
    if (format == kMissing) return;
    p.SetInt(web ? pref::WebDateFormat : pref::DateFormat, format);
    const int32_t code = GetId(delimiter);
    if (code != kMissing) p.SetInt(web ? pref::WebDateSeparatorCode : pref::DateSeparatorCode, code);
    if (format < 0 || format > 7) {
        PutText(sample, TextOf(choice));
        return;
    }
    const char c = FindSeparatorByCode(code, SeparatorTable);
    const std::string d(1, c ? c : '/');
    std::string text = kDateSamples[format];
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s"))
        text.replace(at, 2, d);
    PutText(sample, text);
}

void CSettingsForm::FillTimeFormats(int web) {
    const int16_t choice = web ? 4059 : 1088, sample = web ? 4058 : 1095, delimiter = web ? 4061 : 1041;
    Preferences& p = Prefs();
    const int32_t format = GetId(choice);
    if (format == kMissing) return;
    p.SetInt(web ? pref::WebTimeFormat : pref::TimeFormat, format);
    const int32_t code = GetId(delimiter);
    if (code != kMissing) p.SetInt(web ? pref::WebTimeSeparatorCode : pref::TimeSeparatorCode, code);
    if (format < 0 || format > 1) {
        PutText(sample, TextOf(choice));
        return;
    }
    const char c = FindSeparatorByCode(code, SeparatorTable);
    const std::string d(1, c ? c : ':');
    std::string text = kTimeSamples[format];
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s"))
        text.replace(at, 2, d);
    PutText(sample, text);
}

int CSettingsForm::DoCommand(int32_t command) {
    CSettingsWindow* window = TheSettingsWindow();
    if (!window) return CReportForm::DoCommand(command);
    Preferences& p = Prefs();
    switch (command) {
        case 8012: window->SelectPage(1025, 1340); return 1;
        case 8011: window->SelectPage(1176, 1341); return 1;
        case 8009:
            window->SelectPage(1198, 1455);
            SetId(4053, p.GetInt(pref::WebDateFormat));
            SetId(4055, p.GetInt(pref::WebDateSeparatorCode));
            SetId(4059, p.GetInt(pref::WebTimeFormat));
            SetId(4061, p.GetInt(pref::WebTimeSeparatorCode));
            FillDateFormats(1);
            FillTimeFormats(1);
            return 1;
        case 8013: window->SelectPage(1129, 1337); return 1;
        case 8010:
            window->SelectPage(1208, 1342);
            window->DrawChartPreview(p.GetInt(pref::ImChartType));
            return 1;
        case 7001: TickBoxes(kLoginTypes, std::size(kLoginTypes), 1); return 1;
        case 7002:
            // The report folder text stays: clearing the boxes must not empty it for the next OK.
            TickBoxes(kLoginTypes, std::size(kLoginTypes), 0);
            return 1;
        case 8001: TickBoxes(kEnhanced, std::size(kEnhanced), 1); return 1;
        case 8002: TickBoxes(kEnhanced, std::size(kEnhanced), 0); return 1;
        case 8006: TickBoxes(kWebAnalysis, std::size(kWebAnalysis), 1); return 1;
        case 8007: TickBoxes(kWebAnalysis, std::size(kWebAnalysis), 0); return 1;
        case 7103: TickBoxes(kVoice, std::size(kVoice), 1); return 1;
        case 7104: TickBoxes(kVoice, std::size(kVoice), 0); return 1;
        case 379: TickBoxes(kReportInfo, std::size(kReportInfo), 1); return 1;
        case 380: TickBoxes(kReportInfo, std::size(kReportInfo), 0); return 1;
        case 8020:
            SetId(1086, 3);
            SetId(1044, 6);
            FillDateFormats(0);
            SetId(1088, 0);
            SetId(1041, 3);
            FillTimeFormats(0);
            return 1;
        case 8021:
            SetId(4053, 5);
            SetId(4055, 6);
            FillDateFormats(1);
            SetId(4059, 0);
            SetId(4061, 3);
            FillTimeFormats(1);
            return 1;
        case 7016:
            for (const ColourRow& row : kDefaultColours) {
                p.SetUInt(row.field, row.value);
                SetId(row.box, static_cast<int32_t>(row.value));
            }
            window->DrawChartPreview(p.GetInt(pref::ImChartType));
            return 1;
        case 7004: window->Apply(); return 1;
        case 7008:
            window->Apply();
            window->Hide();
            return 1;
        case 7009:
        case 4:
            window->RestoreShownSettings();
            window->Hide();
            return 1;
        case 111:
        case 112:
            CReportWindows::DispatchReportCommand(command);
            CForm::DoCommand(command);
            window->UpdateAddFilterButton();
            return 1;
        case 5050: ChooseReportFolder(); return 1;
        case 7070: ChooseInputFolder(); return 1;
        case 7080: ChooseAnalysedData(); return 1;
        default: return CReportForm::DoCommand(command);
    }
}

void CSettingsForm::ChooseReportFolder() {
    const std::string current = TextOf(10102);
    if (current.empty()) return;
    std::unique_ptr<CTextFile> file(NewTextFile());
    // A report folder that is not made yet starts the chooser in its nearest existing parent.
    if (!file || !SetChooserStart(file.get(), current)) return;
    if (BrowseForFolder(file.get(), nullptr) != 1) return;
    StoreChosenFolder(file->FullPath(), 10102, pref::ReportFolder);
}

void CSettingsForm::ChooseInputFolder() {
    if (Prefs().GetByte(pref::FolderMode) != 1) return;
    std::unique_ptr<CTextFile> file(NewTextFile());
    if (!file) return;
    // The chooser starts at the folder the field names (else the one stored), or the nearest
    // existing parent of it; with neither, where a folder was chosen last.
    std::string start = TextOf(1080);
    if (start.empty()) start = Prefs().GetText(pref::LogFolder);
    SetChooserStart(file.get(), start);
    if (BrowseForFolder(file.get(), "Choose a Folder Contain Log Files") != 1) return;
    if (!StoreChosenFolder(file->FullPath(), 1080, pref::LogFolder)) return;
    if (CForm* form = Form()) RequestFocus(form->FindBox(1080));
}

void CSettingsForm::ChooseAnalysedData() {
    if (!Prefs().IsOn(pref::LoadAnalyzedData)) return;
    std::unique_ptr<CTextFile> file(NewTextFile());
    if (!file) return;
    const StatusCode status = file->ChooseFileFromList(0, 0, 29991);
    if (status != 0) {
        ShowMainStatusItem(5, "Click Process to Select File...");
        return;
    }
    // Only a saved analysis of this version is taken: a resource file without the header, or one
    // of another version, would give the Speedtally window nothing it can read.
    const std::string path = file->FullPath();
    const size_t dot = path.rfind('.');
    QnlSource source;
    if (path.size() > 254 || dot == std::string::npos || path.compare(dot, std::string::npos, ".qnl") != 0 ||
        source.OpenFile(path) != 0 || CheckVersionHeader(source) != 2) {
        LogPrintf("Analysed data refused for Speedtally: %s\n", path.c_str());
        // Said where the user looks: this window's status line too.
        SetWindowStatus(ShowMainStatusItem(14, "Wrong File Format..."));
        return;
    }
    Prefs().SetText(pref::SavedAnalysisPath, path);
    PutText(1453, path);
}

void CSettingsForm::ChooseIpFile(bool v6) {
    std::unique_ptr<CTextFile> file(NewTextFile());
    if (!file) return;
    const std::string prompt = v6 ? "IP6 Data File" : "IP4 Data File";
    unsigned char p[64];
    BytesToPStrMax(p, prompt.data(), static_cast<int>(prompt.size()), 63);
    if (file->ChooseFile(0, 0, 9, p) != 0) return;
    const std::string path = file->FullPath();
    const size_t dot = path.rfind('.');
    if (path.size() > 255 || dot == std::string::npos || path.compare(dot, std::string::npos, ".csv") != 0) return;
    Prefs().SetText(v6 ? pref::VoiceText2 : pref::VoiceText1, path);
    PutText(v6 ? 1257 : 1252, path);
}

void CSettingsForm::MouseDown(int x, int y) {
    CReportForm::MouseDown(x, y);
    CForm* form = Form();
    if (!form) return;
    CBox* box = form->BoxAtPoint(x, y);
    // A click on a tab's header shows the tab: the first field of the tab takes the focus, but a
    // drop-down list there opens only when it is clicked itself.
    if (dynamic_cast<CMainTabGroup*>(box) || dynamic_cast<CSingleTabGroup*>(box)) {
        auto* choices = dynamic_cast<CFieldWithChoices*>(form->FocusBox());
        if (choices && choices != box && choices->PopupOpen()) form->EndEdit();
    }
    if (box) Clicked(box);
    // After every click the folder mode and folder follow the controls.
    Preferences& p = Prefs();
    p.SetByte(pref::FolderMode, GetId(1078) == 1 ? 1 : 0);
    const std::string folder = TextOf(1080);
    if (p.GetByte(pref::FolderMode) == 1 && !folder.empty() && folder.size() <= 255) {
        p.SetText(pref::LogFolder, folder);
        p.SetText(pref::PreviousLogFolder, folder);
    }
}

void CSettingsForm::Clicked(CBox* box) {
    CSettingsWindow* window = TheSettingsWindow();
    if (!window) return;
    Preferences& p = Prefs();
    const int16_t id = box->ID();
    for (const PageRow& row : kPageTable) {
        if (id == row.icon || id == row.caption) {
            window->ShowOnlyPage(row.page);
            break;
        }
    }
    switch (id) {
        case 1220: case 1212: case 1205: case 1132: case 1125: case 6014:
            FillDateFormats(1);
            FillTimeFormats(1);
            break;
        case 1031:
            FillDateFormats(0);
            FillTimeFormats(0);
            break;
        case 1503:
            p.SetInt(pref::MultiColor, GetId(1503));
            window->DrawChartPreview(GetId(1150));
            break;
        case 6006: window->DrawChartPreview(p.GetInt(pref::ImChartType)); break;
        case 1019: case 1021: case 1022:
            p.SetInt(pref::Report, id == 1019 ? 1 : id == 1021 ? 2 : 3);
            ShowId(1047, id == 1019);
            break;
        case 1048: case 1049: case 1053:
            p.SetInt(pref::ImChartType, id == 1048 ? 1 : id == 1049 ? 2 : 3);
            window->DrawChartPreview(p.GetInt(pref::ImChartType));
            break;
        case 1039: PlaySoundOrBeep(1); break;
        case 1171: PlaySoundOrBeep(5); break;
        case 1105: window->ScheduleKindChanged(false); break;
        case 6004: case 1131: window->RefreshSchedulePage(); break;
        case 1253: ChooseIpFile(false); break;
        case 1258: ChooseIpFile(true); break;
        default: break;
    }
}

void CSettingsForm::DropHighlight() {
    CForm* form = Form();
    if (!form || highlighted_ == 0) return;
    if (CBox* old = form->FindBox(highlighted_)) {
        old->SetAttrs((old->Attrs() & ~kBoxFramed) | kBoxTransparent);
        old->Invalidate(0);
    }
    highlighted_ = 0;
}

void CSettingsForm::AdjustCursor(int x, int y) {
    CReportForm::AdjustCursor(x, y);
    CForm* form = Form();
    if (!form) return;
    CBox* box = form->BoxAtPoint(x, y);
    const int16_t id = box ? box->ID() : 0;
    for (const auto& row : SettingsHoverTable) {
        if (row[0] != id || id == highlighted_) continue;
        if (highlighted_ != 0) {
            if (CBox* old = form->FindBox(highlighted_)) {
                old->SetAttrs((old->Attrs() & ~kBoxFramed) | kBoxTransparent);
                old->Invalidate(0);
            }
            SetWindowStatus(std::string());
        }
        box->SetAttrs(box->Attrs() | kBoxFramed);
        box->Invalidate(0);
        highlighted_ = id;
        std::string text;
        if (GetListText(29985, row[1], &text)) SetWindowStatus(text);
        break;
    }
}

void CSettingsForm::FolderTextChanged() {
    Preferences& p = Prefs();
    const std::string text = TextOf(1080);
    if (!text.empty()) {
        p.SetText(pref::LogFolder, text);
        PutText(1080, p.GetText(pref::LogFolder));
    } else {
        PutText(1080, p.GetText(pref::PreviousLogFolder));
    }
    if (p.GetText(pref::PreviousLogFolder) != p.GetText(pref::LogFolder)) ResetAnalysisForNewFolder();
    p.SetText(pref::PreviousLogFolder, p.GetText(pref::LogFolder));
}

void CSettingsForm::FolderModeChanged() {
    Preferences& p = Prefs();
    p.SetByte(pref::FolderMode, GetId(1078) == 1 ? 1 : 0);
    bool fresh = false;
    if (p.GetByte(pref::FolderMode) == 1) {
        const std::string text = TextOf(1080);
        if (text != p.GetText(pref::PreviousLogFolder)) fresh = true;
    }
    if (fresh) ResetAnalysisForNewFolder();
    else if (CVozevevaApp* app = CVozevevaApp::Instance()) app->EnableProcessButtons();
}

int CSettingsForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    RequestFocus(box);
    return result;
}

int CSettingsForm::RequestFocus(CBox* box) {
    // The arrow in every case: a chooser or a long rebuild below may have shown another cursor.
    struct ArrowAtEnd {
        ~ArrowAtEnd() { SetCursorById(kCursorArrow); }
    } arrow;
    CSettingsWindow* window = TheSettingsWindow();
    if (!window || !box) return 1;
    Preferences& p = Prefs();
    const int16_t id = box->ID();
    if (IsSettingsRuleBox(id)) RunBoxScript(Form(), box);
    switch (id) {
        case 1451: p.SetInt(pref::LoadAnalyzedData, GetId(1451)); break;
        case 1093:
            p.SetInt(pref::Top10List, GetId(1093));
            ShowId(1027, GetId(1093) >= 1);
            break;
        case 1044: case 1086: FillDateFormats(0); break;
        case 1041: case 1088: FillTimeFormats(0); break;
        case 4053: case 4055: FillDateFormats(1); break;
        case 4059: case 4061: FillTimeFormats(1); break;
        case 1050: case 1066: case 1501: case 1502: case 1503: {
            p.SetInt(pref::ImChartType, GetId(1150));
            const size_t field = id == 1050   ? pref::ImDataColor
                                 : id == 1066 ? pref::ImWallsColor
                                 : id == 1501 ? pref::Xaxis
                                 : id == 1502 ? pref::Yaxis
                                              : pref::MultiColor;
            p.SetInt(field, GetId(id));
            window->DrawChartPreview(p.GetInt(pref::ImChartType));
            break;
        }
        case 1150:
            p.SetInt(pref::ImChartType, GetId(1150));
            window->DrawChartPreview(p.GetInt(pref::ImChartType));
            break;
        case 1078: FolderModeChanged(); break;
        case 1080: FolderTextChanged(); break;
        case 1105: window->ScheduleEnabledChanged(); break;
        case 1106: window->ScheduleKindChanged(true); break;
        case 1111: {
            // The entry's index in list 1100: the kind switch rebuilds it in place.
            int16_t boxId = 0;
            int32_t index = 0;
            GetFocusInfo(&boxId, &index, box);
            window->ReplaceFilterEntry(GetBoxValue(box), index);
            break;
        }
        case 4025: {
            int16_t boxId = 0;
            int32_t index = 0;
            GetFocusInfo(&boxId, &index, box);
            window->ReplaceWebFilterEntry(GetBoxValue(box), index);
            break;
        }
        default: break;
    }
    return 1;
}

// ---- The opener's half

namespace {

CReportWindow* MakeSettingsWindow() { return new CSettingsWindow(); }

int OpenSettingsView(CReportWindow* base, const ReportOpenArgs& args) {
    auto* window = dynamic_cast<CSettingsWindow*>(base);
    if (!window) return 1;
    window->Show();
    window->OpenView(std::string());
    if (Prefs().GetShort(pref::FilterCount) != 0) window->LoadFilterList();
    if (Prefs().IsOn(pref::WebFilter)) window->LoadWebFilterList();
    if (args.tab == 1) {
        if (CSettingsForm* form = window->SettingsForm()) {
            form->FillDateFormats(1);
            form->FillTimeFormats(1);
        }
    } else if (args.tab == 2) {
        window->LoadVoiceChartOptions();
    }
    return 0;
}

}  // namespace

void InstallSettingsWindow() {
    ReportKindOps ops;
    ops.make = &MakeSettingsWindow;
    ops.openView = &OpenSettingsView;
    ops.pageShown = [](CReportWindow* base, int16_t pageId) {
        if (auto* window = dynamic_cast<CSettingsWindow*>(base)) window->NameShownPage(pageId);
    };
    SetReportKindOps(ReportKind::Settings, ops);
}
