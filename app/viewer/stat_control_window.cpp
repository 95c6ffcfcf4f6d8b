// The Statistics Control window: its table of event counts, the event buttons of one file, and the
// ways to an event's details. The "All Files" form's "Detail" button and the pane's command 6 open
// the event of the row last clicked in this window, never an event another window chose.
#include "viewer/stat_control_window.h"

#include <algorithm>
#include <cstring>

#include "core/analysis_data.h"
#include "core/preferences.h"
#include "data/report_text.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "runtime/debuglog.h"
#include "runtime/memhandle.h"
#include "runtime/services/settings.h"
#include "viewer/activity_detail_table.h"
#include "viewer/drill_down_setup.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "viewer/report_windows.h"
#include "viewer/summary_navigation.h"
#include "viewer/summary_window.h"
#include "windows/command_handler.h"
#include "windows/menu_state.h"
#include "windows/form.h"
#include "windows/pane_box.h"

using report::kAllFiles;

namespace {

constexpr int32_t kArrowCursor = 137;
constexpr int32_t kWaitCursor = 4;
constexpr int32_t kIBeamCursor = 1;
// Both forms must have this box: its bounds give the table pane its place, and OpenView fails
// without it.
constexpr int16_t kPlaceholder = 1038;
constexpr int16_t kButtonTabs = 1031;
// Button i is icon 2010 + i with caption 2100 + i. MouseDown tells the two apart by number alone,
// so kActionButtonCount must stay at 90 or below, or icon numbers would run into caption numbers.
constexpr int16_t kFirstIcon = 2010;
constexpr int16_t kFirstCaption = 2100;
constexpr int16_t kDetailButton = 1001;

CStatControlWindow* WindowOf(CView* view) {
    return view ? dynamic_cast<CStatControlWindow*>(view->GetWindow()) : nullptr;
}

}  // namespace

// buttons.codes is read at the same index as buttons.names, so it must be at least as long.
// Nothing happens without a window or a form.
void ShowControlActionButtons(CFormWind* window, const ControlActionButtons& buttons) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    const size_t shown = std::min(buttons.names.size(), static_cast<size_t>(kActionButtonCount));
    if (buttons.names.size() > shown)
        DebugPrint("Statistics Control: %zu events, the buttons show the first %zu\n", buttons.names.size(), shown);
    auto* tabs = dynamic_cast<CMainTabGroup*>(form->FindBox(kButtonTabs));
    if (tabs) {
        for (int i = 0; i < 3; ++i) {
            CSingleTabGroup* tab = tabs->TabAt(i);
            if (!tab) continue;
            // A tab without a caption is hidden, and with no events all three are hidden even if
            // captions were passed.
            if (static_cast<size_t>(i) < buttons.tabCaptions.size() && shown > 0) {
                const std::string& caption = buttons.tabCaptions[static_cast<size_t>(i)];
                tab->SetData(caption.data(), static_cast<int32_t>(caption.size()));
            } else {
                tabs->HideTab(i, false);
            }
        }
    }
    for (size_t i = 0; i < static_cast<size_t>(kActionButtonCount); ++i) {
        const auto icon = static_cast<int16_t>(kFirstIcon + i);
        const auto caption = static_cast<int16_t>(kFirstCaption + i);
        if (i < shown) {
            // The icon keeps the activity code as its value, and CStatControlForm::MouseDown reads
            // it back from there, so no second list of codes is needed.
            form->SetValueByID(icon, ActivityCodeOfEvent(buttons.codes[i]));
            if (CBox* box = form->FindBox(caption))
                form->SetBoxText(box, buttons.names[i].data(), static_cast<int32_t>(buttons.names[i].size()));
        } else {
            form->ShowBoxByID(icon, false);
            form->EnableBoxByID(icon, false);
            form->ShowBoxByID(caption, false);
            form->EnableBoxByID(caption, false);
        }
    }
    // Without events there are no buttons at all.
    if (shown == 0 && form->FindBox(kButtonTabs)) {
        form->ShowBoxByID(kButtonTabs, false, 0x8000);
        form->EnableBoxByID(kButtonTabs, false, 0x8000);
    }
}

// ---- The window

CStatControlWindow::~CStatControlWindow() {
    for (CMemDataSource* source : sources_) source->Dispose();
}

CForm* CStatControlWindow::NewForm() { return new CStatControlForm(); }

// Returns 0 once the table is shown and 1 when the form, the placeholder or the pane cannot be
// had. TakeTable has to come first, since the rows are loaded from table_.
int CStatControlWindow::OpenView(const std::string& fileName) {
    fileName_ = fileName;
    allFiles_ = fileName == kAllFiles;
    if (OpenForm(allFiles_ ? 1013 : 1029, -1, 11106, 758, -1, 0, 0, nullptr) != 0 || !GetForm()) return 1;
    CReportWindows::SetupToolBar(this, 11106);
    CForm* form = GetForm();
    CBox* place = form->FindBox(kPlaceholder);
    // The source belongs to this method until KeepSource hands it to the window, whose destructor
    // disposes of it. The failure path below lies before that point and deletes it directly, so it
    // is released once either way.
    auto* source = new CMemDataSource();
    auto* pane = new CStatControlTablePane();
    RECT bounds{};
    if (place) place->GetAbsoluteBounds(&bounds);
    if (!place || pane->CreateWithDataSource(bounds, form, source, source, 27) != 0) {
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
        // LoadText gets the address of the handle and can take it over; what it leaves behind is
        // freed here.
        source->LoadText(&text, '\t');
        if (text) FreeHandle(&text);
    }
    // Counts are right-aligned, as in every other count column.
    if (allFiles_) AddTitledColumns(pane, {1, 4, 5}, {200, 175, 50}, {false, false, true});
    else AddTitledColumns(pane, {4, 5}, {200, 175}, {false, true});
    CReportWindows::FillFileChooserFromFiles(this, fileName);
    ShowChosenChooser(form);
    if (allFiles_) {
        // With all files the rows are grouped by file and sorted by event. With one file there is
        // no grouping, and the event is column 0.
        pane->PutGroupSortColumn(0);
        pane->SetSortColumn(1, false, 0);
        form->EnableBoxByID(kDetailButton, true);
    } else {
        pane->SetGroupSortColumn(-1);
        pane->SetSortColumn(0, false, 0);
        AnalysisDataSet ds = LiveDataSet();
        ShowControlActionButtons(this, CReportController::BuildControlActionButtons(ds, fileName));
    }
    pane->FitColumnsToContent();
    ShowWithTable(pane);
    return 0;
}

// The row is one of the data source, not a position on the screen; the two can differ once the
// table is sorted.
std::string CStatControlWindow::EventOfRow(int32_t row) const {
    return row < 0 ? std::string() : protocolpanes::CellText(TablePane(), row, allFiles_ ? 1 : 0);
}

std::string CStatControlWindow::FileOfRow(int32_t row) const {
    if (!allFiles_) return fileName_;
    return row < 0 ? std::string() : protocolpanes::CellText(TablePane(), row, 0);
}

// The event comes from the notified row but the file from the chooser, which is read again just
// before SelectedFile is asked. Code 0 means the event has no activity window, and nothing opens.
void CStatControlWindow::OpenNotifiedEvent() {
    const int32_t code = ActivityCodeOfEvent(EventNumberOfName(EventOfRow(notifiedRow_)));
    if (code == 0) return;
    CReportWindows::OnFileChooserChanged(this);
    CReportWindows::OpenActivityDetailWindow(CReportWindows::SelectedFile(), code);
}

// ---- The form

int CStatControlForm::DoCommand(int32_t command) {
    if (command == 252) {
        SetCursorById(kWaitCursor);
        if (CStatControlWindow* window = WindowOf(this)) window->OpenNotifiedEvent();
        SetCursorById(kArrowCursor);
        return 1;
    }
    return CReportForm::DoCommand(command);
}

void CStatControlForm::MouseDown(int x, int y) {
    // The base handler may destroy the form or its boxes. The box is therefore found before the
    // call, and used after it only if the form still resolves and still contains the box.
    HandlerRef self = MakeHandlerRef(this);
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    CForm::MouseDown(x, y);
    if (!ResolveHandlerRef(self) || !box || !ContainsBox(box)) return;
    const int16_t id = box->ID();
    int32_t code = 0;
    if (id >= kFirstIcon && id < kFirstIcon + kActionButtonCount) {
        box->GetValue(&code);
        // A value outside the activity codes counts as no event, so the click ends at the test for
        // 0 below.
        if (code < kFirstActivityCode || code > kLastActivityCode) code = 0;
    } else if (id >= kFirstCaption && id < kFirstCaption + kActionButtonCount) {
        // A caption holds only the event's name, so the code is found again through the event
        // number. Reading at most 255 bytes leaves the last one of the buffer zero.
        char text[256] = {};
        const int32_t n = box->GetData(text, 255);
        if (n > 0) code = ActivityCodeOfEvent(EventNumberOfName(std::string(text, static_cast<size_t>(n))));
    }
    if (code == 0) return;
    SetCursorById(kWaitCursor);
    CReportWindows::OnFileChooserChanged(WindowOf(this));
    CReportWindows::OpenActivityDetailWindow(CReportWindows::SelectedFile(), code);
    SetCursorById(kArrowCursor);
}

// ---- The table pane

int CStatControlTablePane::DoCommand(int32_t command) {
    switch (command) {
        case 268:
            if (gMenuBar) {
                gMenuBar->EnableItem(3);
                gMenuBar->EnableItem(6);
                if (RowCount() > 0) gMenuBar->EnableItem(23);
            }
            return 1;
        case 3:
            // Each selected row, from the last up, becomes the notified row as it is shown.
            for (int32_t row = RowCount() - 1; row >= 0; --row) {
                if (!RowIndex()->RowSelected(row, 0, false)) continue;
                // The selection is asked by shown position, but the window and DblClick need the
                // data-source row, which GetRowId supplies.
                const int32_t id = RowIndex()->GetRowId(row);
                // The last row handled stays the notified one. With shown rows 2 and 5 selected, 5
                // is opened first, then 2, and a later command 6 uses row 2.
                if (CStatControlWindow* window = WindowOf(this)) window->SetNotifiedRow(id);
                DblClick(0, 0, row, 0, id, 0);
            }
            return 1;
        case 6:
            if (CStatControlWindow* window = WindowOf(this)) window->OpenNotifiedEvent();
            return 1;
        default: return CReportTablePane::DoCommand(command);
    }
}

void CStatControlTablePane::MouseDown(int h, int v) {
    CReportWindows::OnFileChooserChanged(dynamic_cast<CFormWind*>(GetWindow()));
    CReportTablePane::MouseDown(h, v);
}

void CStatControlTablePane::ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                                      int32_t sourceColumn) {
    SetCursorById(kWaitCursor);
    CZwtPane::ClickCell(h, v, hit, row, column, sourceRow, sourceColumn);
    AnalysisDataSet ds = LiveDataSet();
    // These arguments go into the shared data set. The window keeps its own row as well, so that
    // OpenNotifiedEvent does not depend on them.
    CReportController::StoreNotifyArgs(ds, h, v, 0, row, column, sourceRow, sourceColumn);
    if (CStatControlWindow* window = WindowOf(this)) {
        window->SetNotifiedRow(sourceRow);
        CReportWindows::OnFileChooserChanged(window);
    }
    SetCursorById(kArrowCursor);
}

// Only rowId is used, which lets command 3 pass zeros for the mouse position. The result is 1 on
// every path, and each early return first puts the arrow cursor back.
int32_t CStatControlTablePane::DblClick(int, int, int32_t, int32_t, int32_t rowId, int32_t) {
    SetCursorById(kWaitCursor);
    CStatControlWindow* window = WindowOf(this);
    CReportWindows::OnFileChooserChanged(window);
    if (!window || !DataSource()) {
        SetCursorById(kArrowCursor);
        return 1;
    }
    const std::string event = window->EventOfRow(rowId);
    const std::string file = window->FileOfRow(rowId);
    if (event.empty()) {
        SetCursorById(kArrowCursor);
        return 1;
    }
    AnalysisDataSet ds = LiveDataSet();
    // Here the file is the row's own, not the chooser's, so in the all-files table each row leads
    // to the lines of its file.
    const int32_t index = CReportController::FileIndexOf(ds, file);
    const TextTable lines = EventLinesOfFile(ds, index, event);
    if (!lines) {
        CReportController::ShowNoDataMessage();
        SetCursorById(kArrowCursor);
        return 1;
    }
    int32_t ipFlag = 0, ouLayout = 0;
    CReportController::GetFileColumnFlags(ds, file, &ipFlag, &ouLayout);
    int32_t kind = DetailKindOf(event);
    // The layout number is the event's base kind plus 1 for the IP column and plus 2 for the unit
    // layout. A base of 40 with both would give 43, so four consecutive numbers belong to a base.
    if (ipFlag == 1) kind += 1;
    if (ouLayout == 2) kind += 2;
    SetTableText(event + " -" + file, *lines, kind, file);
    SetCursorById(kIBeamCursor);
    return 1;
}

void InstallStatControlWindow() {
    ReportKindOps ops;
    ops.make = [] { return static_cast<CReportWindow*>(new CStatControlWindow()); };
    ops.takeTable = [](CReportWindow* window, TextTable&& table) {
        if (auto* w = dynamic_cast<CStatControlWindow*>(window)) w->TakeTable(std::move(table));
    };
    SetReportKindOps(ReportKind::Statistics, ops);
}
