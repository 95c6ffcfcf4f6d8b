// The Organizational Unit window: its table, its chooser of the files with the unit column, and the
// drill-downs of its rows.
#include "viewer/org_unit_window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "core/analysis_data.h"
#include "core/preferences.h"
#include "data/report_text.h"
#include "fields/mem_data_source.h"
#include "fields/zwt_column.h"
#include "graphics/drawing/drawing_context.h"
#include "runtime/debuglog.h"
#include "viewer/report_kinds.h"
#include "runtime/services/settings.h"
#include "viewer/report_windows.h"
#include "viewer/summary_window.h"
#include "viewer/summary_navigation.h"
#include "windows/command_handler.h"
#include "windows/form.h"

using report::kAllFiles;

namespace {

// Builds the distinct unit and user pairs of login events as tab-separated text and shows them in
// a table pane, whose double click opens a second text table. The table has to be handed over with
// TakeTable before OpenView runs, because OpenView moves it into the pane's data source. The
// chosen file is read through CReportWindows::SelectedFile, so the handlers pass their own
// window's chooser on before they ask for it. Choosing another file does not refill this window:
// BoxChanged builds the new file's table and opens a report for it.
constexpr int32_t kArrowCursor = 137;
constexpr int32_t kWaitCursor = 4;
constexpr int16_t kPlaceholder = 1038;
constexpr int32_t kTableAttrs = 27;
constexpr const char* kCacheKey = "OU";

// The rows of one file: each (unit, user) of its logins once, unit and user by ascending index.
void GatherRows(const AnalysisDataSet& ds, int32_t file, const std::string* fileName, std::vector<std::string>* rows) {
    // A user who logged in five times under one unit gives one row, because each unit collects its
    // users in a set. Without a "Login" action or user events nothing is added. The unit and user
    // lists must be present; BuildOrgUnitTable tests them before it calls this.
    const int login = ds.runActions ? ds.runActions->Find("Login") : -1;
    if (login < 0 || !ds.userEvents) return;
    std::map<int32_t, std::set<int32_t>> units;
    ds.userEvents->ForEachEventOf(file, login, [&](int32_t user, const UserEvent& e) {
        // Both indexes are later passed to KeyAt, so an event outside either list, such as one
        // with unit index -1, is left out here.
        if (e.ouIndex >= 0 && e.ouIndex < ds.orgUnits->GetCount() && user >= 0 && user < ds.userIds->GetCount())
            units[e.ouIndex].insert(user);
    });
    for (const auto& [unit, users] : units) {
        for (int32_t user : users) {
            std::string row;
            // With a file name the row is "a.log\tSales\tAnn\r", without one "Sales\tAnn\r".
            // DblClick reads its cells by these positions, so a change of the column order must be
            // made in both places.
            if (fileName) row = *fileName + "\t";
            row += ds.orgUnits->KeyAt(unit) + "\t" + ds.userIds->KeyAt(user) + "\r";
            rows->push_back(std::move(row));
        }
    }
}

std::string Cell(CMemDataSource* source, int32_t row, int32_t column) {
    const char* text = nullptr;
    int32_t length = 0;
    // A missing source, a failed read and an empty cell all give an empty string; longer text is
    // cut to 255 bytes.
    if (!source || !source->CellBytes(row, column, &text, &length) || !text || length <= 0) return {};
    return std::string(text, static_cast<size_t>(std::min<int32_t>(length, 255)));
}

}  // namespace

TextTable COrgUnitWindow::BuildOrgUnitTable(const AnalysisDataSet& ds, const std::string& fileName) {
    std::string out;
    if (!ds.inputFileNames || !ds.orgUnits || !ds.userIds) return out;
    if (fileName == kAllFiles) {
        if (ds.side) {
            auto it = ds.side->AllFilesCache.find(kCacheKey);
            if (it != ds.side->AllFilesCache.end()) return it->second;
        }
        std::vector<std::string> rows;
        for (const auto& [index, name] : *ds.inputFileNames) GatherRows(ds, index, &name, &rows);
        // The rows arrive by file, unit and user index, which says nothing about their spelling,
        // so they are put into text order here.
        std::sort(rows.begin(), rows.end());
        for (const std::string& row : rows) out += row;
        // An empty result is kept too, so a run without unit rows is gathered only once. Without
        // side data the table is built again at each call.
        if (ds.side) ds.side->AllFilesCache[kCacheKey] = out;
        return out;
    }
    const int32_t file = CReportController::FileIndexOf(ds, fileName);
    // A file that is not found gives an empty table rather than an error.
    if (file < 0) return out;
    std::vector<std::string> rows;
    GatherRows(ds, file, nullptr, &rows);
    std::sort(rows.begin(), rows.end());
    for (const std::string& row : rows) out += row;
    return out;
}

std::vector<std::string> COrgUnitWindow::OrgUnitFiles(const AnalysisDataSet& ds) {
    std::vector<std::string> files;
    if (!ds.inputFiles) return files;
    for (const auto& [name, input] : *ds.inputFiles) {
        const int32_t kind = input.record.Kind;
        if ((kind == kKindStatsFormat7 || kind == kKindStatsFormat8) && input.record.HasOuColumn == 1)
            files.push_back(name);
    }
    return files;
}

CForm* COrgUnitWindow::NewForm() { return new COrgUnitForm(); }

int COrgUnitWindow::OpenView(const std::string& fileName) {
    if (OpenForm(1017, -1, 11106, 758, -1, 0, 0, nullptr) != 0 || !GetForm()) return 1;
    CReportWindows::SetupToolBar(this, 11106);
    CForm* form = GetForm();
    CBox* place = form->FindBox(kPlaceholder);
    CMemDataSource* source = NewSource();  // the window disposes of it
    auto* pane = new COrgUnitTablePane();
    RECT bounds{};
    if (place) place->GetAbsoluteBounds(&bounds);
    // The pane is created only when the placeholder box exists, so the zeroed bounds are never
    // used.
    if (!place || pane->CreateWithDataSource(bounds, form, source, source, kTableAttrs) != 0) {
        delete pane;
        return 1;
    }
    pane->StandOver(kPlaceholder);
    pane->PutIndentColumn(1);
    SetPane(0, pane);
    if (CReportForm* reportForm = ReportForm()) reportForm->SetRolePane(0, pane);
    // This empties table_ into a memory handle. The handle is freed after loading only if LoadText
    // left it set.
    MemHandle text = TakeTextTableHandle(&table_);
    if (text) {
        source->LoadText(&text, '\t');
        if (text) FreeHandle(&text);
    }
    const bool all = fileName == kAllFiles;
    if (all) {
        // The columns follow the row layout: file, unit and user here, unit and user for one file.
        // Title items 6 and 3 therefore appear in both lists, and item 1 is added for the file
        // column.
        const int32_t widths[3] = {150, 165, 135};
        const int32_t items[3] = {1, 6, 3};
        CReportWindows::AddListColumnsEx(pane, 3, widths, 0, 1575, items);
    } else {
        const int32_t widths[2] = {215, 215};
        const int32_t items[2] = {6, 3};
        CReportWindows::AddListColumnsEx(pane, 2, widths, 0, 1575, items);
    }
    // The chooser offers the files with the unit column; with one such file its name stands alone.
    AnalysisDataSet ds = LiveDataSet();
    if (GetPreferences().GetByte(pref::FolderMode) == 1) {
        const std::vector<std::string> files = OrgUnitFiles(ds);
        if (files.size() == 1) {
            form->EnableBoxByID(3333, true);
            form->ShowBoxByID(3333, true);
            if (CBox* box = form->FindBox(3333))
                form->SetBoxText(box, files[0].data(), static_cast<int32_t>(files[0].size()));
        } else {
            std::vector<std::string> choices;
            // "All Files" is offered only with two or more files. With files a and b the choices
            // are "All Files", a, b, so opening for b selects entry 2; a name that is not among
            // them selects entry 0.
            if (files.size() > 1) choices.push_back(kAllFiles);
            choices.insert(choices.end(), files.begin(), files.end());
            int32_t chosen = 0;
            for (size_t i = 0; i < choices.size(); ++i)
                if (choices[i] == fileName) chosen = static_cast<int32_t>(i);
            CReportWindows::FillFileChooser(this, choices, chosen);
        }
    } else {
        CReportWindows::FillFileChooser(this, {}, 0);
    }
    ShowChosenChooser(GetForm());
    // "All Files" rows group by file as they come; a file's rows group by unit.
    if (all) pane->PutGroupSortColumn(0);
    else pane->SetGroupSortColumn(0);
    CReportWindows::AttachReportWindow(this);
    pane->Resort();
    pane->SyncWithSource();
    pane->AdjustScrollBars();
    pane->Unhide();
    Show();
    // Showing comes last, when the rows, columns and chooser are already in place.
    BringToFront();
    return 0;
}

int COrgUnitForm::BoxChanged(CBox* box) {
    const int result = CForm::BoxChanged(box);
    if (!box) return result;
    auto* window = dynamic_cast<COrgUnitWindow*>(GetWindow());
    if (box->ID() == 4444 && window) {
        // The new file's table in a new window; this one goes at the next idle step.
        SetCursorById(kWaitCursor);
        // The chooser has to be read first, so that SelectedFile answers the new choice and the
        // table is built for that file.
        CReportWindows::ReadFileChooser(window);
        const int32_t value = GetBoxValue(box);
        const std::string file = CReportWindows::SelectedFile();
        AnalysisDataSet ds = LiveDataSet();
        CReportWindows::OpenOrgUnitReport(file, 1, COrgUnitWindow::BuildOrgUnitTable(ds, file));
        // The popup value is carried over to the window now registered for this report kind, but
        // only if that is a different window from this one.
        if (CReportWindow* fresh = GetReportKindWindow(ReportKind::OrgUnit); fresh && fresh != window)
            if (CForm* form = fresh->GetForm())
                if (CBox* popup = form->FindBox(4444)) form->SetBoxValue(popup, value);
        SetCursorById(kArrowCursor);
    } else if (box->ID() == 3333 && window) {
        CReportWindows::ReadFileChooser(window);
    }
    return result;
}

void COrgUnitTablePane::MouseDown(int h, int v) {
    CReportWindows::OnFileChooserChanged(dynamic_cast<CFormWind*>(GetWindow()));
    CReportTablePane::MouseDown(h, v);
}

// A row of "All Files" names its own file in cell 0, while a one-file row takes the file from the
// chooser. Every path puts the arrow cursor back and answers 1.
int32_t COrgUnitTablePane::DblClick(int, int, int32_t, int32_t column, int32_t rowId, int32_t) {
    SetCursorById(kWaitCursor);
    CReportWindows::OnFileChooserChanged(dynamic_cast<CFormWind*>(GetWindow()));
    auto* source = dynamic_cast<CMemDataSource*>(DataSource());
    if (!source) {
        SetCursorById(kArrowCursor);
        return 1;
    }
    AnalysisDataSet ds = LiveDataSet();
    const std::string current = CReportWindows::SelectedFile();
    const bool all = current == kAllFiles;
    std::string user, fileName, unit;
    if (all) {
        fileName = Cell(source, rowId, 0);
        user = Cell(source, rowId, 2);
    } else {
        fileName = current;
        unit = Cell(source, rowId, 0);
        user = Cell(source, rowId, 1);
    }
    const int32_t index = CReportController::GetFileIndex(ds, fileName);
    int32_t ipFlag = 0, ouLayout = 0;
    CReportController::GetFileColumnFlags(ds, fileName, &ipFlag, &ouLayout);
    // The log is opened only to learn whether it can be; it is closed again before the tables are
    // built. If it cannot be opened, a message is shown instead of a table.
    std::unique_ptr<ReportLogFile> log = CReportController::OpenLogFileByIndex(ds, index);
    if (!log) {
        CReportWindows::ShowNoDataMessage();
        SetCursorById(kArrowCursor);
        return 1;
    }
    log.reset();
    TextTable text;
    // The unit column of a one-file row is data column 0, shown as column 1 after the group column.
    if (!all && column == 1) text = CReportController::BuildSpeedtallyUserTable(ds, index, ds.orgUnits->Find(unit));
    else text = CReportController::BuildUserLoginSessions(ds, 0, user, fileName);
    // The column count depends on the file's layout: 165, one more with the IP flag and two more
    // with unit layout 2, so a file with both gets 168.
    int32_t columns = 165;
    if (ipFlag == 1) columns += 1;
    if (ouLayout == 2) columns += 2;
    const std::string title = user + " -" + CReportController::GetFileNameByIndex(ds, index);
    SetTableText(title, text.value_or(std::string()), columns, fileName);
    SetCursorById(kArrowCursor);
    return 1;
}
