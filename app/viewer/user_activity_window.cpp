// The User Activity window over form 1014: its table as the controller built it, columns by the
// type of the last identified input file, and a user's login lines on a double click (the log read
// back only while it is still the file the run read).
#include "viewer/user_activity_window.h"

#include "core/analysis_data.h"
#include "core/preferences.h"
#include "data/report_text.h"
#include "fields/mem_data_source.h"
#include "graphics/drawing/drawing_context.h"
#include "runtime/memhandle.h"
#include "runtime/services/settings.h"
#include "viewer/activity_detail_table.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "viewer/report_windows.h"
#include "viewer/summary_navigation.h"
#include "viewer/summary_window.h"
#include "windows/form.h"

using report::kAllFiles;

namespace {

constexpr int32_t kArrowCursor = 137;
constexpr int32_t kWaitCursor = 4;
constexpr int32_t kIBeamCursor = 1;
// The form's box with this id gives the table pane its bounds, and the pane then stands over it.
constexpr int16_t kPlaceholder = 1038;
// The line table of a user's logins: 165, +1 with addresses, +2 with units.
constexpr int32_t kLoginLineColumns = 165;

// Null for a null view as well as for a view in another kind of window, so callers must test the
// result before using its members.
CUserActivityWindow* WindowOf(CView* view) {
    return view ? dynamic_cast<CUserActivityWindow*>(view->GetWindow()) : nullptr;
}

}  // namespace

CUserActivityWindow::~CUserActivityWindow() {
    // The window owns every source passed to KeepSource and disposes of each one once, so a source
    // must not be kept twice or deleted elsewhere.
    for (CMemDataSource* source : sources_) source->Dispose();
}

CForm* CUserActivityWindow::NewForm() { return new CUserActivityForm(); }

// Opens the form, puts a table pane over its placeholder, fills it from table_ and adds the
// columns. TakeTable has to come first, because the rows are taken from table_ here. Returns 0 on
// success and 1 when the form, the placeholder or the pane fails.
int CUserActivityWindow::OpenView(const std::string& fileName) {
    fileName_ = fileName;
    allFiles_ = fileName == kAllFiles;
    if (OpenForm(1014, -1, 11106, 758, -1, 0, 0, nullptr) != 0 || !GetForm()) return 1;
    CReportWindows::SetupToolBar(this, 11106);
    CForm* form = GetForm();
    CBox* place = form->FindBox(kPlaceholder);
    RECT bounds{};
    if (place) {
        place->GetAbsoluteBounds(&bounds);
        SetSystemForeColor(21);
    }
    auto* source = new CMemDataSource();
    auto* pane = new CUserActivityTablePane();
    // Without a placeholder the pane is never created, as the bounds are still zero. Up to this
    // point neither object belongs to the window, so both are deleted here; after KeepSource the
    // source must be left to the destructor.
    if (!place || pane->CreateWithDataSource(bounds, form, source, source, 11) != 0) {
        delete pane;
        delete source;
        return 1;
    }
    pane->StandOver(kPlaceholder);
    pane->PutIndentColumn(1);
    SetPane(0, pane);
    KeepSource(source);
    if (CReportForm* f = ReportForm()) f->SetRolePane(0, pane);
    MemHandle text = TakeTextTableHandle(&table_);
    if (text) {
        source->LoadText(&text, '\t');
        // LoadText gets the handle by address, so it is tested again and freed only if it is still
        // set.
        if (text) FreeHandle(&text);
    }
    // "All Files": file and user, 150 wide; one file: the user, 230 wide; the duration column
    // when the last identified input was a Format 8 log, else the plan's columns at 140.
    int count = allFiles_ ? 2 : 1;
    const int first = allFiles_ ? 1 : 2;
    int width = allFiles_ ? 150 : 230;
    // With format 4, all files give 3 columns at 150 and one file gives 2 at 230; with another
    // format it is 2 or 1 columns at 140.
    if (GetPreferences().GetInt(pref::LogFormat) == 4) ++count;
    else width = 140;
    CReportWindows::AddListColumns(pane, count, width, 0, 1589, first);
    CReportWindows::FillFileChooserFromFiles(this, fileName);
    ShowChosenChooser(form);
    if (allFiles_) pane->PutGroupSortColumn(0);
    else pane->SetGroupSortColumn(-1);
    ShowWithTable(pane);
    return 0;
}

void CUserActivityTablePane::MouseDown(int h, int v) {
    CReportWindows::OnFileChooserChanged(WindowOf(this));
    CReportTablePane::MouseDown(h, v);
}

void CUserActivityTablePane::ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                                       int32_t sourceColumn) {
    CZwtPane::ClickCell(h, v, hit, row, column, sourceRow, sourceColumn);
    AnalysisDataSet ds = LiveDataSet();
    CReportController::StoreNotifyArgs(ds, h, v, 0, row, column, sourceRow, sourceColumn);
    CReportWindows::OnFileChooserChanged(WindowOf(this));
}

int32_t CUserActivityTablePane::DblClick(int, int, int32_t, int32_t, int32_t rowId, int32_t) {
    SetCursorById(kWaitCursor);
    CUserActivityWindow* window = WindowOf(this);
    CReportWindows::OnFileChooserChanged(window);
    if (!window || !DataSource()) return 1;
    const bool all = window->AllFiles();
    // With all files the row starts with the file, so the user is in column 1; for one file the
    // user is in column 0 and the file name comes from the window.
    const std::string user = protocolpanes::CellText(this, rowId, all ? 1 : 0);
    const std::string file =
        all ? protocolpanes::CellText(this, rowId, 0) : window->FileName();
    AnalysisDataSet ds = LiveDataSet();
    const int32_t index = CReportController::GetFileIndex(ds, file);
    int32_t ipFlag = 0, ouLayout = 0;
    CReportController::GetFileColumnFlags(ds, file, &ipFlag, &ouLayout);
    // The log has to open before the sessions are built from it; on failure the user gets a
    // message and no table window.
    if (!OpenDetailLog(ds, index)) {
        CReportController::ShowNoDataMessage();
        SetCursorById(kIBeamCursor);
        return 1;
    }
    const TextTable text = CReportController::BuildUserLoginSessions(ds, 0, user, file);
    if (text && !text->empty()) {
        // The layout number is a sum: addresses alone give 166, units alone 167, both 168.
        int32_t columns = kLoginLineColumns;
        if (ipFlag == 1) columns += 1;
        if (ouLayout == 2) columns += 2;
        SetTableText(user + " -" + CReportController::GetFileNameByIndex(ds, index), *text, columns, file);
    }
    SetCursorById(kIBeamCursor);
    return 1;
}

void InstallUserActivityWindow() {
    ReportKindOps ops;
    ops.make = [] { return static_cast<CReportWindow*>(new CUserActivityWindow()); };
    ops.takeTable = [](CReportWindow* window, TextTable&& table) {
        if (auto* w = dynamic_cast<CUserActivityWindow*>(window)) w->TakeTable(std::move(table));
    };
    SetReportKindOps(ReportKind::UserActivity, ops);
}
