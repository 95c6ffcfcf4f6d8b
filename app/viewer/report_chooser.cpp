// The file chooser of the report windows (popup 4444, or text 3333 when the run had one chosen
// file) and the selected file. File names are outside input: a name may hold "=" or ";" (which a
// choice list text cannot carry) and may be longer than the stored records' fields. So the popup
// is filled with names it can show, a choice is mapped to its file by its position, the whole
// name stays in memory, and the stored selection gets the cut name and a log line.
#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/analysis_data.h"
#include "core/preferences.h"
#include "core/vozeveva_app.h"
#include "fields/choice_field.h"
#include "runtime/debuglog.h"
#include "runtime/pstring.h"
#include "data/data_set.h"
#include "data/report_controller.h"
#include "viewer/report_kinds.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/form_wind.h"

namespace {

constexpr const char* kAllFiles = "All Files";
constexpr int16_t kChooserPopup = 4444;
constexpr int16_t kChooserText = 3333;
// The longest name a popup item shows; the file it stands for keeps its whole name.
constexpr size_t kShownNameMax = 200;

// The selected file, whole.
std::string gSelectedFile;

// Each window's choices by its serial, in popup order.
std::map<uint64_t, std::vector<std::string>>& WindowChoices() {
    static std::map<uint64_t, std::vector<std::string>> choices;
    return choices;
}

// The choice each window was filled with: ending an edit of the popup reports it as changed even
// when the user chose nothing new (a click elsewhere ends it), and that must not rebuild the window.
std::map<uint64_t, int32_t>& WindowChosen() {
    static std::map<uint64_t, int32_t> chosen;
    return chosen;
}

// A name as a popup item can show it: "=" and ";" would end the item, so they show as "_".
std::string ShownName(const std::string& name) {
    std::string shown = name.substr(0, kShownNameMax);
    // Never end inside a UTF-8 sequence.
    if (name.size() > kShownNameMax) {
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
        if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0xC0) shown.pop_back();
    }
    std::replace(shown.begin(), shown.end(), '=', '_');
    std::replace(shown.begin(), shown.end(), ';', '_');
    if (shown.empty()) shown = "_";
    return shown;
}

// The text of a box, at most 255 bytes.
std::string BoxText(CForm* form, int16_t id) {
    unsigned char text[256] = {0};
    form->GetBoxPString(id, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

size_t RegisteredInputFiles() {
    AnalysisDataSet ds = LiveDataSet();
    return ds.inputFileNames ? ds.inputFileNames->size() : 0;
}

std::string SingleFileName() {
    const uint8_t* name = GetAnalysisState().SingleFileName;
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

void ShowSingleFileName(CForm* form) {
    form->EnableBoxByID(kChooserText, true);
    const std::string name = SingleFileName();
    if (CBox* box = form->FindBox(kChooserText)) form->SetBoxText(box, name.data(), static_cast<int32_t>(name.size()));
}

// The chosen file of a window's popup: its item by position; a value outside the list is item 0.
bool ChosenFile(CFormWind* window, CForm* form, CBox* popup, std::string* name, int32_t* value) {
    *value = form->GetBoxValue(popup);
    auto it = WindowChoices().find(window->Serial());
    if (it == WindowChoices().end() || it->second.empty()) {
        *name = BoxText(form, kChooserPopup);
        return !name->empty();
    }
    const std::vector<std::string>& choices = it->second;
    if (*value < 0 || static_cast<size_t>(*value) >= choices.size()) {
        *value = 0;
        form->SetBoxValue(popup, 0);
    }
    *name = choices[static_cast<size_t>(*value)];
    return true;
}

}  // namespace

std::string CReportWindows::SelectedFile() {
    const char* stored = GetAnalysisState().SelectedFile;
    const std::string record(stored, strnlen(stored, sizeof GetAnalysisState().SelectedFile));
    // The whole name while the record still holds its cut form; otherwise someone else chose.
    if (!gSelectedFile.empty() && gSelectedFile.compare(0, record.size(), record) == 0 &&
        (gSelectedFile.size() == record.size() || record.size() == sizeof GetAnalysisState().SelectedFile - 1))
        return gSelectedFile;
    return record;
}

void CReportWindows::SetSelectedFile(const std::string& name) {
    gSelectedFile = name;
    char* stored = GetAnalysisState().SelectedFile;
    const size_t room = sizeof GetAnalysisState().SelectedFile - 1;
    if (name.size() > room) DebugPrint("Selected file name cut to %zu bytes in the analysis record: %s\n", room, name.c_str());
    std::memset(stored, 0, room + 1);
    std::memcpy(stored, name.data(), std::min(name.size(), room));
}

std::vector<std::string> CReportWindows::FileChoices() {
    std::vector<std::string> choices;
    AnalysisDataSet ds = LiveDataSet();
    if (!ds.inputFiles) return choices;
    for (const auto& [name, file] : *ds.inputFiles) {
        if (file.record.Kind == kKindStatsFormat7 || file.record.Kind == kKindStatsFormat8) choices.push_back(name);
    }
    if (choices.size() >= 2) choices.insert(choices.begin(), kAllFiles);
    return choices;
}

void CReportWindows::FillFileChooser(CFormWind* window, const std::vector<std::string>& choices, int32_t selected) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    if (GetPreferences().GetByte(pref::FolderMode) != 1) {
        ShowSingleFileName(form);
        return;
    }
    form->EnableBoxByID(kChooserPopup, true);
    CBox* box = form->FindBox(kChooserPopup);
    if (auto* popup = dynamic_cast<CFieldWithChoices*>(box)) {
        // Numbered by position: the name shown never decides which file it is. The list is handed
        // over whole, as adding the items one by one would give it (an item after the first that
        // holds a ";" is left out, as adding it is refused).
        popup->SetChoices("", 0);
        std::string list;
        for (size_t i = 0; i < choices.size(); ++i) {
            const std::string item = ShownName(choices[i]) + "=" + std::to_string(i);
            if (i == 0) {
                list = item;
            } else if (item.find(';') == std::string::npos) {
                list += ';';
                list += item;
            }
        }
        if (!list.empty()) popup->SetChoices(list.data(), static_cast<int32_t>(list.size()));
        WindowChoices()[window->Serial()] = choices;
        if (selected < 0 || static_cast<size_t>(selected) >= choices.size()) selected = 0;
        form->SetBoxValue(box, selected);
        WindowChosen()[window->Serial()] = selected;
    }
    if (box && RegisteredInputFiles() == 1) {
        form->HideBoxByID(kChooserPopup);
        box->SetAttrs(0x8000);
    }
}

namespace {

// The chooser's items from the analysed files that declare the IP column, in analysis order,
// after "All Files" when asked for; the item of the current file is the selection (0 when none).
std::vector<std::string> AnalysedFileChoices(bool withAllFiles, const std::string& currentFile, int32_t* selected) {
    std::vector<std::string> choices;
    if (withAllFiles) choices.push_back(kAllFiles);
    *selected = 0;
    AnalysisDataSet ds = LiveDataSet();
    if (!ds.fileAnalyses) return choices;
    // Each analysed name's file index, the first in index order as FileIndexOf gives it, looked
    // up once for all records instead of a walk over the names for each.
    std::unordered_map<std::string_view, int32_t> indexOfName;
    if (ds.inputFileNames)
        for (const auto& [index, fileName] : *ds.inputFileNames) indexOfName.emplace(fileName, index);
    for (const FileAnalysis& fa : *ds.fileAnalyses) {
        std::string name(fa.Name, strnlen(fa.Name, sizeof fa.Name));
        // The record keeps a cut name: the whole one is the analysed file's.
        const auto found = indexOfName.find(name);
        const int32_t index = found == indexOfName.end() ? -1 : found->second;
        if (index >= 0) {
            const std::string whole = CReportController::FileNameOf(ds, index);
            if (!whole.empty()) name = whole;
        }
        int32_t ipFlag = 0, ouLayout = 0;
        if (!CReportController::GetFileColumnFlags(ds, name, &ipFlag, &ouLayout) || ipFlag != 1) continue;
        choices.push_back(name);
        if (name == currentFile) *selected = static_cast<int32_t>(choices.size() - 1);
    }
    return choices;
}

}  // namespace

namespace {

// The chooser of the analysed files (after "All Files" when asked for), or the single file's
// name outside folder mode; the form filled, null without one.
CForm* FillAnalysedFileChooser(CFormWind* window, const std::string& currentFile, bool withAllFiles) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return nullptr;
    if (GetPreferences().GetByte(pref::FolderMode) != 1) {
        ShowSingleFileName(form);
        return form;
    }
    int32_t selected = 0;
    const std::vector<std::string> choices = AnalysedFileChoices(withAllFiles, currentFile, &selected);
    CReportWindows::FillFileChooser(window, choices, selected);
    return form;
}

}  // namespace

void CReportWindows::FillFileChooserFromFiles(CFormWind* window, const std::string& currentFile) {
    FillAnalysedFileChooser(window, currentFile, true);
}

void CReportWindows::FillFileChooserWithoutAllFiles(CFormWind* window, const std::string& currentFile) {
    CForm* form = FillAnalysedFileChooser(window, currentFile, false);
    // A saved analysis has no file of its own to choose among: the chooser is put away.
    if (form && AnalysisLoadedFromFile) {
        if (CBox* popup = form->FindBox(kChooserPopup); popup && !popup->IsHidden()) {
            form->HideBoxByID(kChooserPopup);
            popup->Invalidate(0);
        }
    }
}

bool CReportWindows::IsBoxShown(CBox* box) { return box && !(box->Attrs() & kBoxHidden); }

void CReportWindows::OnFileChooserChanged(CFormWind* window) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    CBox* popup = form->FindBox(kChooserPopup);
    if (IsBoxShown(popup)) {
        std::string name;
        int32_t value = 0;
        if (ChosenFile(window, form, popup, &name, &value)) SetSelectedFile(name);
    }
    CBox* text = form->FindBox(kChooserText);
    if (IsBoxShown(text)) {
        const std::string name = BoxText(form, kChooserText);
        if (!name.empty()) SetSelectedFile(name);
    }
}

int32_t CReportWindows::ReadFileChooser(CFormWind* window) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return 0;
    const bool popupChooser =
        GetPreferences().GetByte(pref::FolderMode) == 1 && GetAnalysisState().OtherFileCount > 1;
    CBox* box = form->FindBox(popupChooser ? kChooserPopup : kChooserText);
    if (!box) return 0;
    if (popupChooser) {
        std::string name;
        int32_t value = 0;
        if (ChosenFile(window, form, box, &name, &value)) SetSelectedFile(name);
        return value;
    }
    const std::string name = BoxText(form, kChooserText);
    if (!name.empty()) SetSelectedFile(name);
    return form->GetBoxValue(box);
}

void CReportWindows::FileChosen(CReportWindow* window, int16_t boxId) {
    if (!window || (boxId != kChooserPopup && boxId != kChooserText)) return;
    const int32_t value = ReadFileChooser(window);
    if (boxId != kChooserPopup) return;
    if (auto it = WindowChosen().find(window->Serial()); it != WindowChosen().end() && it->second == value) return;
    // Opening the new window fills its chooser; that is no choice of the user's.
    static bool reopening = false;
    if (reopening) return;
    struct Guard {
        Guard() { reopening = true; }
        ~Guard() { reopening = false; }
    } guard;
    ReportKind kind = ReportKind::Count;
    for (int k = 0; k < static_cast<int>(ReportKind::Count); ++k)
        if (GetReportKindWindow(static_cast<ReportKind>(k)) == window) kind = static_cast<ReportKind>(k);
    if (kind == ReportKind::Count) return;
    const std::string f = SelectedFile();
    AnalysisDataSet ds = LiveDataSet();
    switch (kind) {
        case ReportKind::Statistics: OpenStatisticsReport(f, 1, CReportController::BuildStatisticsTable(ds, f)); break;
        case ReportKind::HourlyLogins: OpenHourlyLoginsReport(f, 1); break;
        case ReportKind::UserActivity: OpenUserActivityReport(f, 1, CReportController::BuildUserActivityTable(ds, f)); break;
        case ReportKind::IpActivity: OpenIpActivityReport(f, 1, CReportController::BuildIpActivityTable(ds, f)); break;
        case ReportKind::ClientVersions: OpenClientVersionsReport(f, 1); break;
        default:
            // The protocol windows; the other kinds' choosers only change the selection.
            if (const int32_t protocol = ReportOpenerOf(kind).protocolIndex; protocol != 0)
                OpenProtocolReport(protocol, f, 1);
            break;
    }
}
