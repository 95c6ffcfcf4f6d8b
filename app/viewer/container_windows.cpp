// The container windows (one family over form 1013): their tables, their choosers and the way to
// a container's openers. A double click in "All Files" reads the row's own file.
#include "viewer/container_windows.h"

#include "core/analysis_data.h"
#include "data/report_text.h"
#include "fields/mem_data_source.h"
#include "runtime/memhandle.h"
#include "runtime/services/settings.h"
#include "viewer/activity_detail_window.h"
#include "viewer/drill_down_setup.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "viewer/report_windows.h"
#include "viewer/summary_window.h"
#include "windows/form.h"

using report::kAllFiles;

namespace {

// Opens a window that lists how often conferences, folders or documents were opened, one kind per
// window, and leads from a row to its openers. The rows have to come in through TakeTable before
// OpenView runs, which moves them into a data source, puts a pane over the form's placeholder and
// chooses the columns. The kind number indexes kMembers throughout and picks the titles, the
// attributes and the report kind. A change of the file chooser goes through OpenKind to a new
// report, while a double click builds the detail lines and opens the activity window.
constexpr int32_t kArrowCursor = 137;
constexpr int32_t kWaitCursor = 4;
constexpr int16_t kPlaceholder = 1038;

struct Member {
    ReportKind kind;
    int32_t columnItem;  // string list 1575
    int32_t attrs;
    const char* kindText;
};
// The index is the window's kind, 0 to 2, so the order must match OpenKind and the makers in
// InstallContainerWindows.
const Member kMembers[3] = {
    {ReportKind::Conference, 8, 11, "Conference"},
    {ReportKind::Folder, 9, 27, "Folder"},
    {ReportKind::Document, 10, 27, "Document"},
};

CContainerWindow* WindowOf(CView* view) { return view ? dynamic_cast<CContainerWindow*>(view->GetWindow()) : nullptr; }

}  // namespace

CContainerWindow::~CContainerWindow() {
    for (CMemDataSource* source : sources_) source->Dispose();
}

CForm* CContainerWindow::NewForm() { return new CContainerForm(); }

int CContainerWindow::OpenKind(int kind, const std::string& fileName) {
    switch (kind) {
        case 0: return CReportWindows::OpenConferenceReport(fileName);
        case 1: return CReportWindows::OpenFolderReport(fileName);
        case 2: return CReportWindows::OpenDocumentReport(fileName);
        default: return 1;
    }
}

// Returns 0 once the window is shown, and 1 when the kind is out of range or the form or pane
// cannot be made.
int CContainerWindow::OpenView(const std::string& fileName) {
    if (kind_ < 0 || kind_ > 2) return 1;
    const Member& m = kMembers[kind_];
    fileName_ = fileName;
    allFiles_ = fileName == kAllFiles;
    if (OpenForm(1013, -1, 11106, 758, -1, 0, 0, nullptr) != 0 || !GetForm()) return 1;
    CReportWindows::SetupToolBar(this, 11106);
    CForm* form = GetForm();
    CBox* place = form->FindBox(kPlaceholder);
    auto* source = new CMemDataSource();
    auto* pane = new CContainerTablePane();
    RECT bounds{};
    if (place) place->GetAbsoluteBounds(&bounds);
    // Until SetPane and KeepSource take them, the pane and the source belong to this method, so a
    // failure deletes both here.
    if (!place || pane->CreateWithDataSource(bounds, form, source, source, m.attrs) != 0) {
        delete pane;
        delete source;
        return 1;
    }
    pane->StandOver(kPlaceholder);
    pane->PutIndentColumn(1);
    // The conference pane rebuilds its drawing bitmap at its first drawing.
    if (kind_ == 0) pane->Invalidate();
    SetPane(0, pane);
    KeepSource(source);
    if (CReportForm* f = ReportForm()) f->SetRolePane(0, pane);
    // The rows are taken out of table_ as one handle; whatever LoadText leaves in it is freed.
    MemHandle text = TakeTextTableHandle(&table_);
    if (text) {
        source->LoadText(&text, '\t');
        if (text) FreeHandle(&text);
    }
    // With all files a row starts with its file, so the name moves from column 0 to column 1 and
    // the file gets a column of its own.
    if (allFiles_) AddTitledColumns(pane, {1, m.columnItem, 5}, {200, 175, 50}, {false, false, true});
    else AddTitledColumns(pane, {m.columnItem, 5}, {200, 175});
    CReportWindows::FillFileChooserFromFiles(this, fileName);
    ShowChosenChooser(form);
    if (allFiles_) pane->PutGroupSortColumn(0);
    else pane->SetGroupSortColumn(-1);
    ShowWithTable(pane);
    return 0;
}

int CContainerForm::BoxChanged(CBox* box) {
    const int result = CReportForm::BoxChanged(box);
    CContainerWindow* window = WindowOf(this);
    if (!box || !window || box->ID() != 4444) return result;
    // SetBoxValue below can bring control back here through the new window's chooser; the flag,
    // shared by all forms of this class, stops that from opening yet another report.
    static bool reopening = false;
    if (reopening) return result;
    reopening = true;
    SetCursorById(kWaitCursor);
    CReportWindows::ReadFileChooser(window);
    // Value and kind are copied before the opener runs, so nothing after it has to read the old
    // window, which is then only compared as a pointer.
    const int32_t value = GetBoxValue(box);
    const int kind = window->Kind();
    CContainerWindow::OpenKind(kind, CReportWindows::SelectedFile());
    // Only a different window gets the chosen value; when no new one opened, there is nothing to
    // carry over.
    if (CReportWindow* fresh = GetReportKindWindow(kMembers[kind].kind); fresh && fresh != window)
        if (CForm* form = fresh->GetForm())
            if (CBox* popup = form->FindBox(4444)) form->SetBoxValue(popup, value);
    SetCursorById(kArrowCursor);
    reopening = false;
    return result;
}

void CContainerTablePane::MouseDown(int h, int v) {
    CReportWindows::OnFileChooserChanged(WindowOf(this));
    CReportTablePane::MouseDown(h, v);
}

void CContainerTablePane::ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                                    int32_t sourceColumn) {
    SetCursorById(kWaitCursor);
    CZwtPane::ClickCell(h, v, hit, row, column, sourceRow, sourceColumn);
    AnalysisDataSet ds = LiveDataSet();
    CReportController::StoreNotifyArgs(ds, h, v, 0, row, column, sourceRow, sourceColumn);
    CReportWindows::OnFileChooserChanged(WindowOf(this));
    SetCursorById(kArrowCursor);
}

int32_t CContainerTablePane::DblClick(int, int, int32_t, int32_t, int32_t rowId, int32_t) {
    SetCursorById(kWaitCursor);
    CContainerWindow* window = WindowOf(this);
    CReportWindows::OnFileChooserChanged(window);
    if (!window || !DataSource()) return 1;
    const bool all = window->AllFiles();
    // For a single file the name sits in cell 0 and the file is the window's own; if either is
    // empty, nothing opens.
    const std::string name = protocolpanes::CellText(this, rowId, all ? 1 : 0);
    const std::string file =
        all ? protocolpanes::CellText(this, rowId, 0) : window->FileName();
    if (name.empty() || file.empty()) return 1;
    const int kind = window->Kind();
    AnalysisDataSet ds = LiveDataSet();
    ContainerOpenDetail detail;
    // The log gone: the no-data box was shown, nothing opens.
    if (!CReportController::BuildContainerOpenLines(ds, file, kMembers[kind].kindText, name, &detail)) return 1;
    // The user counts and the selected file are both set before the activity window opens.
    SetPendingObjectCounts(detail.userCounts);
    // The activity window names the file its lines come from.
    CReportWindows::SetSelectedFile(file);
    CReportWindows::OpenObjectActivityWindow(file, name, kind);
    return 1;
}

void InstallContainerWindows() {
    for (int kind = 0; kind < 3; ++kind) {
        ReportKindOps ops;
        switch (kind) {
            case 0: ops.make = [] { return static_cast<CReportWindow*>(new CContainerWindow(0)); }; break;
            case 1: ops.make = [] { return static_cast<CReportWindow*>(new CContainerWindow(1)); }; break;
            default: ops.make = [] { return static_cast<CReportWindow*>(new CContainerWindow(2)); }; break;
        }
        ops.takeTable = [](CReportWindow* window, TextTable&& table) {
            // For a window of another class nothing happens and the table is not moved from.
            if (auto* w = dynamic_cast<CContainerWindow*>(window)) w->TakeTable(std::move(table));
        };
        SetReportKindOps(kMembers[kind].kind, ops);
    }
}
