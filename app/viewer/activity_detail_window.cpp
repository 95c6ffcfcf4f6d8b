// The Activity Detail window in its two modes: an event of the statistics log (opened with an
// activity code) and a container of one file (opened by the container windows). The window keeps
// its own event, name and hour counts: a later window of another event or container changes
// nothing here, and its chooser reopens the same event for the chosen file.
#include "viewer/activity_detail_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/analysis_data.h"
#include "core/code_tables.h"
#include "core/preferences.h"
#include "data/report_controller.h"
#include "data/report_text.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/zwt_column.h"
#include "graphics/drawing/drawing_context.h"
#include "output/chart.h"
#include "output/chart_boxes.h"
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
#include "windows/timer_task.h"
#include "windows/pane_box.h"

using report::kAllFiles;

namespace {

constexpr int32_t kArrowCursor = 137;
constexpr int32_t kWaitCursor = 4;
// These two boxes serve as place holders: MakePane puts the item table and the hourly table over
// their bounds.
constexpr int16_t kItemPlace = 1100;
constexpr int16_t kHourlyPlace = 1200;
constexpr int16_t kTabs = 1010;
constexpr int16_t kChart = 1001;
constexpr int16_t kDetail = 1002;
constexpr int16_t kSource = 1008;
constexpr int16_t kNameBox = 1009;
// One box with two uses: DrawChart reads its value as the chart's scale, and a container window
// puts the container's name in its text.
constexpr int16_t kScale = 1005;
constexpr int kFirstHourBox = 2000;  // boxes 2000 to 2023: one an hour
constexpr int16_t kLegend = 1012;
// The column list of an event line table whose event has no layout of its own.
constexpr int32_t kPlainLineColumns = 13;
// Indexed by the window's kind, so a kind must be checked to be 0 to 2 before it is used here.
const char* const kKindTexts[3] = {"Conference", "Folder", "Document"};

// Holds the user counts between SetPendingObjectCounts and the opening of the next container
// window, which takes them out and leaves the map empty.
std::map<int32_t, int32_t>& PendingCounts() {
    static std::map<int32_t, int32_t> counts;
    return counts;
}

// A null form or a form without the box is passed over silently, so callers need not test for
// either.
void SetText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form ? form->FindBox(id) : nullptr) {
        form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
        box->Invalidate(7);
    }
}

// A text table into a data source; the source owns the text when it took it.
void LoadRows(CMemDataSource* source, const std::string& rows) {
    MemHandle text = TextTableToHandle(rows);
    if (!text) return;
    source->LoadText(&text, '\t');
    if (text) FreeHandle(&text);
}

// A table pane of the window over a box's bounds, or null when the box or the pane is missing.
CActivityDetailTablePane* MakePane(CForm* form, int16_t place, int32_t attrs, CMemDataSource** sourceOut) {
    // The same source is passed twice when the pane is created. On failure both objects are
    // deleted here, the pane before the source it was given, and `sourceOut` is left untouched. On
    // success the caller must hand the source to KeepSource, whose list the window's destructor
    // disposes.
    CBox* box = form ? form->FindBox(place) : nullptr;
    if (!box) return nullptr;
    RECT bounds{};
    box->GetAbsoluteBounds(&bounds);
    auto* source = new CMemDataSource();
    auto* pane = new CActivityDetailTablePane();
    if (pane->CreateWithDataSource(bounds, form, source, source, attrs) != 0) {
        delete pane;
        delete source;
        return nullptr;
    }
    pane->StandOver(place);
    pane->PutIndentColumn(1);
    *sourceOut = source;
    return pane;
}

// Null when the form is missing or sits in another kind of window, so the form's handlers must
// test the result.
CActivityDetailWindow* WindowOfForm(CForm* form) {
    return form ? dynamic_cast<CActivityDetailWindow*>(form->GetWindow()) : nullptr;
}

}  // namespace

void SetPendingObjectCounts(const std::map<int32_t, int32_t>& userCounts) { PendingCounts() = userCounts; }

CActivityDetailWindow::~CActivityDetailWindow() {
    for (CMemDataSource* source : sources_) source->Dispose();
}

CForm* CActivityDetailWindow::NewForm() { return new CActivityDetailForm(); }

// Both views build their window through this. The source is kept before the rows are loaded, so
// the window already owns it at that point. A false result means the form or the item pane could
// not be made, and both openers then return 1.
bool CActivityDetailWindow::MakeForm(const std::string& rows, int32_t attrs) {
    if (OpenForm(1028, -1, 11106, 758, -1, 0, 0, nullptr) != 0 || !GetForm()) return false;
    CReportWindows::SetupToolBar(this, 11106);
    CMemDataSource* source = nullptr;
    CActivityDetailTablePane* pane = MakePane(GetForm(), kItemPlace, attrs, &source);
    if (!pane) return false;
    SetPane(0, pane);
    KeepSource(source);
    if (CReportForm* form = ReportForm()) form->SetRolePane(0, pane);
    LoadRows(source, rows);
    return true;
}

// Reads the event's table before any form is made, so a missing log shows the message and returns
// 1 without building anything. Only then are the hours and name stored, in the window for its own
// chart and in the run's record, and the panes filled.
int CActivityDetailWindow::OpenEventView(const std::string& fileName, int32_t activityCode) {
    AnalysisDataSet ds = LiveDataSet();
    code_ = activityCode;
    file_ = fileName;
    const int32_t number = EventNumberOfCode(activityCode);
    name_ = EventKeyOf(number);
    const bool all = fileName == kAllFiles;
    // "All Files" adds up every file's users and hours, so that its hourly table and chart show
    // the event as its rows do.
    const EventDetailTable table = BuildEventDetail(ds, fileName, number);
    if (!table.opened) {
        CReportController::ShowNoDataMessage();
        return 1;
    }
    hours_ = table.hours;
    // The run's record gets a copy because the opener of container windows takes its hours from
    // there; this window goes on using its own.
    std::copy(hours_.begin(), hours_.end(), ds.state->DetailHours);
    StoreDetailName(*ds.state, name_);
    if (!MakeForm(table.rows, 27)) return 1;
    CZwtPane* pane = ItemPane();
    // The rows name who caused the event: "UserID" (an event's own name heads its window).
    if (all) AddTitledColumns(pane, {1, 3, 5}, {212, 212, 212});
    else AddTitledColumns(pane, {3, 5}, {212, 212});
    BuildHourlyTable(212);
    CReportWindows::AttachReportWindow(this);
    CReportWindows::FillFileChooserFromFiles(this, fileName);
    ShowChosenChooser(GetForm());
    // -1 stands for an event in this box: ShowDetailLines reads it back and then fetches the
    // event's lines from the log. Container windows put their kind, 0 to 2, here.
    GetForm()->SetValueByID(kSource, -1);
    SetText(GetForm(), kNameBox, name_);
    // Ungrouping already lays the rows out and sorts them: sorting again would rank every row twice more.
    if (all) {
        // With all files the rows begin with the file's name, so they are grouped by column 0.
        // This path needs the explicit sort that the ungrouped one doesn't.
        pane->PutGroupSortColumn(0);
        pane->Resort();
        pane->SyncWithSource();
    } else {
        pane->SetGroupSortColumn(-1);
    }
    pane->AdjustScrollBars();
    pane->Unhide();
    Show();
    BringToFront();
    return 0;
}

// Shows who opened one container and at which hours. The caller supplies the counts and hours, so
// the log is not read here. A null `hours` leaves the window's own hours as they were.
int CActivityDetailWindow::OpenObjectView(const std::string& fileName, const std::string& objectName, int kind,
                                          const std::map<int32_t, int32_t>& userCounts, const int32_t* hours) {
    AnalysisDataSet ds = LiveDataSet();
    file_ = fileName;
    name_ = objectName;
    kind_ = kind;
    code_ = 0;
    if (hours) std::copy(hours, hours + 24, hours_.begin());
    StoreDetailName(*ds.state, name_);
    // Openers by count, largest first; equal counts by user.
    std::vector<std::pair<int32_t, int32_t>> users;
    // The counts are keyed by index into the run's user IDs; an index outside that list has no
    // name to show and is dropped.
    for (const auto& [user, count] : userCounts) {
        if (user >= 0 && user < ds.userIds->GetCount()) users.emplace_back(user, count);
    }
    // The map runs by ascending user index and the stable sort keeps that order among equals:
    // counts of 2, 5 and 2 for users 1, 4 and 7 come out as 4, 1, 7.
    std::stable_sort(users.begin(), users.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string rows;
    for (const auto& [user, count] : users) report::AppendFormat(rows, "%s\t%d\r", ds.userIds->KeyAt(user).c_str(), count);
    if (!MakeForm(rows, 11)) return 1;
    CZwtPane* pane = ItemPane();
    CReportWindows::AttachReportWindow(this);
    AddTitledColumns(pane, {3, 5}, {180, 180});
    CForm* form = GetForm();
    if (CBox* group = form->FindBox(kScale)) {
        form->SetBoxText(group, objectName.data(), static_cast<int32_t>(objectName.size()));
    }
    // A container belongs to one file, so its name is shown as text in box 3333 and the chooser,
    // box 4444, is hidden. BoxChanged reopens the window on a change of box 4444.
    form->EnableBoxByID(3333, true);
    form->ShowBoxByID(3333, true);
    form->ShowBoxByID(4444, false);
    SetText(form, 3333, fileName);
    form->SetValueByID(kSource, kind >= 0 && kind <= 2 ? kind : -1);
    pane->SetGroupSortColumn(-1);  // lays the rows out and sorts them
    pane->AdjustScrollBars();
    pane->Unhide();
    BuildHourlyTable(180);
    Show();
    BringToFront();
    return 0;
}

// Needs the form made and `hours_` filled in, so both openers call it after MakeForm. If the pane
// can't be made the window simply goes without an hourly table, and the handler of the tabs allows
// for a null pane.
void CActivityDetailWindow::BuildHourlyTable(int width) {
    CForm* form = GetForm();
    CMemDataSource* source = nullptr;
    SetSystemForeColor(32);
    CActivityDetailTablePane* pane = MakePane(form, kHourlyPlace, 11, &source);
    if (!pane) return;
    SetPane(1, pane);
    KeepSource(source);
    if (CReportForm* f = ReportForm()) f->SetRolePane(1, pane);
    LoadRows(source, EventHourlyRows(hours_));
    // Text columns: the hours, counts and percents are words to read, not pictures.
    CReportWindows::AddListColumns(pane, 3, width, 0, 29972, 1);
    // The hourly table starts hidden behind the item table; choosing tab 5002 shows it.
    pane->Hide();
    pane->SetGroupSortColumn(-1);  // lays the rows out and sorts them
    pane->AdjustScrollBars();
}

// Gives 24 labels and 24 values in the same order, so that label and count match by position. The
// window's chart and the picture both take their series from here.
void CActivityDetailWindow::ChartSeries(const std::array<int32_t, 24>& hours, ChartLabels* labels, ChartValues* values) {
    labels->clear();
    for (int h = 0; h < 24; ++h) labels->push_back(HourNumberTable[h].name);
    values->assign(hours.begin(), hours.end());
}

namespace {

CChart EventChart(const std::string& name) {
    CChart chart;
    chart.title = name;
    chart.yCaption = "Hits";
    return chart;
}

}  // namespace

// Draws from the window's own hours and name. A form without the chart's box is left alone.
void CActivityDetailWindow::DrawChart() {
    CForm* form = GetForm();
    if (!form || !form->FindBox(kChart)) return;
    ChartLabels labels;
    ChartValues values;
    ChartSeries(hours_, &labels, &values);
    // These values stand if a box is missing. A scale of 1 is passed on as 1 and anything else as
    // 2, while any legend value but 0 becomes 1.
    int32_t scale = 1, legend = 0;
    form->GetValueByID(kScale, &scale);
    form->GetValueByID(kLegend, &legend);
    ShowCountChart(EventChart(name_), labels, values, scale == 1 ? 1 : 2, legend != 0 ? 1 : 0, this, kChart);
}

// Draws the same chart without a window, from the values passed in. The caller owns the returned
// handle and must free it; it is 0 if no frame was delivered.
MemHandle CActivityDetailWindow::DrawChartPicture(const std::string& name, const std::array<int32_t, 24>& hours,
                                                  int32_t scale, int32_t legend, int width, int height) {
    ChartLabels labels;
    ChartValues values;
    ChartSeries(hours, &labels, &values);
    MemHandle last = 0;
    ShowCountChart(EventChart(name), labels, values, scale == 1 ? 1 : 2, legend != 0 ? 1 : 0, width, height,
                   [&last](MemHandle frame) {
                       // Frames arrive one after another and each replaces the one before, which
                       // must be freed here or it would leak. The last one is left for the caller.
                       if (last) FreeHandle(&last);
                       last = frame;
                   });
    return last;
}

// Works in three steps: find which file is meant, fetch the lines by the source box's value, then
// choose the column layout and show the table. For an event, unreadable lines bring up the
// message; for a container, lines that aren't kept give an empty table.
void CActivityDetailWindow::ShowDetailLines() {
    CForm* form = GetForm();
    if (!form) return;
    // -2 is neither an event nor a container kind, so a form without the source box shows an empty
    // table.
    int32_t source = -2;
    if (form->FindBox(kSource)) form->GetValueByID(kSource, &source);
    std::string file = CReportWindows::SelectedFile();
    if (CBox* text = form->FindBox(3333); text && !(text->Attrs() & 0x100)) {
        char bytes[256] = {};
        const int32_t n = text->GetData(bytes, 255);
        if (n > 0) file.assign(bytes, static_cast<size_t>(n));
    }
    // The file chosen or shown on the form counts only in an event window opened for all files. A
    // container window or one opened for a single file stays with its own file, whatever was
    // selected elsewhere since.
    if (kind_ >= 0 || file_ != kAllFiles) file = file_;
    AnalysisDataSet ds = LiveDataSet();
    int32_t ipFlag = 0, ouLayout = 0;
    // Without the file's record ("All Files") there are no lines to show.
    if (!CReportController::GetFileColumnFlags(ds, file, &ipFlag, &ouLayout)) return;
    const int32_t index = CReportController::FileIndexOf(ds, file);
    TextTable text;
    if (source == -1) {
        text = EventLinesOfFile(ds, index, name_);
        if (!text) {
            CReportController::ShowNoDataMessage();
            return;
        }
    } else if (source >= 0 && source <= 2) {
        text = CachedContainerLines(ds, index, name_);
    }
    // The optional columns raise the layout number: an event without its own layout starts at 13,
    // becomes 14 with the address column, and 16 when the unit layout is 2 as well.
    int32_t columns = DetailKindOf(name_);
    if (columns == -9999) columns = kPlainLineColumns;
    if (ipFlag == 1) columns += 1;
    if (ouLayout == 2) columns += 2;
    SetTableText(name_, text.value_or(std::string()), columns, file);
}

// Opens the same event or container again for another file. The selection is changed first, so it
// stays changed even when the container's lines can't be built and nothing is opened.
void CActivityDetailWindow::Reopen(const std::string& fileName) {
    CReportWindows::SetSelectedFile(fileName);
    if (kind_ >= 0 && kind_ <= 2) {
        AnalysisDataSet ds = LiveDataSet();
        ContainerOpenDetail detail;
        if (!CReportController::BuildContainerOpenLines(ds, fileName, kKindTexts[kind_], name_, &detail)) return;
        // The counts must be handed over before the window is opened, because the opener takes
        // them from there. Name and kind are copied so that the arguments don't depend on this
        // window's members during the call.
        SetPendingObjectCounts(detail.userCounts);
        const std::string name = name_;
        const int kind = kind_;
        CReportWindows::OpenObjectActivityWindow(fileName, name, kind);
        return;
    }
    CReportWindows::OpenActivityDetailWindow(fileName, code_);
}

// ---- The form

void CActivityDetailForm::AdjustCursor(int x, int y) {
    // Over one of the 24 hour boxes the hover help shows that hour's count: box 2009 with 7 events
    // gives "09:10 - 7 Hits". The box's own bounds are passed along in form coordinates, the
    // pointer in screen coordinates.
    CForm::AdjustCursor(x, y);
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    CActivityDetailWindow* window = WindowOfForm(this);
    const int hour = box ? box->ID() - kFirstHourBox : -1;
    if (!window || hour < 0 || hour > 23) return;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.2d:%.2d - %d%s", hour, hour + 1,
                                window->Hours()[static_cast<size_t>(hour)], " Hits");
    RECT r{};
    if (n <= 0 || !GetBoxBounds(box->ID(), &r)) return;
    POINT screen{x, y};
    LocalToScreen(&screen);
    ShowHoverHelp(this, &r, text, n, screen.x, screen.y, false, nullptr);
}

void CActivityDetailForm::MouseDown(int x, int y) {
    // The base class's handling may do away with this form, so a reference is taken before the
    // call and tested after it; no member may be touched in between.
    HandlerRef self = MakeHandlerRef(this);
    CForm::MouseDown(x, y);
    if (!ResolveHandlerRef(self)) return;
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    CActivityDetailWindow* window = WindowOfForm(this);
    if (!box || !window) return;
    switch (box->ID()) {
        case kTabs: {
            auto* tabs = dynamic_cast<CMainTabGroup*>(box);
            // 0 matches none of the tabs below, so a click that leaves no current tab changes
            // nothing.
            const int16_t tab = tabs && tabs->GetCurrentTab() ? tabs->GetCurrentTab()->ID() : 0;
            CZwtPane* item = window->ItemPane();
            CZwtPane* hourly = window->HourlyPane();
            if (tab == 5001) {
                if (item) item->Unhide();
                if (hourly) hourly->Hide();
            } else if (tab == 5002) {
                if (item) item->Hide();
                if (hourly) hourly->Unhide();
            } else if (tab == 5003) {
                // Both tables must be hidden before the chart is drawn, as the third tab shows
                // neither of them.
                if (item) item->Hide();
                if (hourly) hourly->Hide();
                window->DrawChart();
            }
            break;
        }
        // A click on any of these three boxes draws the chart again with the values they then
        // hold.
        case 1011:
        case 1012:
        case 1013: window->DrawChart(); break;
        case kDetail: window->ShowDetailLines(); break;
        default: break;
    }
}

int CActivityDetailForm::BoxChanged(CBox* box) {
    const int result = CReportForm::BoxChanged(box);
    CActivityDetailWindow* window = WindowOfForm(this);
    if (!box || !window || box->ID() != 4444) return result;
    // Shared by all windows of this kind. It stays set until the new window's chooser has its
    // value, so a change of box 4444 reported in the meantime does not start another reopening.
    static bool reopening = false;
    if (reopening) return result;
    reopening = true;
    SetCursorById(kWaitCursor);
    CReportWindows::ReadFileChooser(window);
    // Read before reopening, since the box belongs to the window that may be replaced. Afterwards
    // `window` is only compared with the new one and not used.
    const int32_t value = GetBoxValue(box);
    window->Reopen(CReportWindows::SelectedFile());
    if (CReportWindow* fresh = GetReportKindWindow(ReportKind::ActivityDetail); fresh && fresh != window)
        if (CForm* form = fresh->GetForm())
            if (CBox* popup = form->FindBox(4444)) form->SetBoxValue(popup, value);
    SetCursorById(kArrowCursor);
    reopening = false;
    return result;
}

// ---- The table panes

int CActivityDetailTablePane::DoCommand(int32_t command) {
    // Command 268 is answered here by enabling menu item 3, if there is a menu bar, and is not
    // passed on to the base class.
    if (command == 268) {
        if (gMenuBar) gMenuBar->EnableItem(3);
        return 1;
    }
    return CReportTablePane::DoCommand(command);
}

void CActivityDetailTablePane::ClickCell(int h, int v, int32_t hit, int32_t row, int32_t column, int32_t sourceRow,
                                         int32_t sourceColumn) {
    // Calls CZwtPane's handling directly, passing over CReportTablePane's. The click's row and
    // column are then stored before the chooser's handler runs, so that it finds this click and
    // not an earlier one.
    CZwtPane::ClickCell(h, v, hit, row, column, sourceRow, sourceColumn);
    AnalysisDataSet ds = LiveDataSet();
    CReportController::StoreNotifyArgs(ds, h, v, 0, row, column, sourceRow, sourceColumn);
    CReportWindows::OnFileChooserChanged(dynamic_cast<CFormWind*>(GetWindow()));
}

// ---- The kinds

void InstallActivityDetailWindow() {
    ReportKindOps detail;
    detail.make = [] { return static_cast<CReportWindow*>(new CActivityDetailWindow()); };
    detail.openView = [](CReportWindow* window, const ReportOpenArgs& args) {
        auto* w = dynamic_cast<CActivityDetailWindow*>(window);
        if (!w) return 1;
        const int opened = w->OpenEventView(args.fileName, args.eventCode);
        // Nothing to show: no window stays.
        if (opened != 0) w->Dispose();
        return opened;
    };
    SetReportKindOps(ReportKind::ActivityDetail, detail);

    ReportKindOps object;
    // Both kinds make the same window class; what differs is the view that is opened in it.
    object.make = detail.make;
    object.openView = [](CReportWindow* window, const ReportOpenArgs& args) {
        auto* w = dynamic_cast<CActivityDetailWindow*>(window);
        if (!w) return 1;
        AnalysisDataSet ds = LiveDataSet();
        // Moving out and then clearing makes sure the counts serve one window only: a later
        // container opened without new counts gets an empty list and not these.
        const std::map<int32_t, int32_t> counts = std::move(PendingCounts());
        PendingCounts().clear();
        // The hours are whatever the run's record holds at this moment, so they must be stored
        // there before the window is opened. OpenObjectView copies them into the window.
        return w->OpenObjectView(args.fileName, args.title, args.kind, counts, ds.state->DetailHours);
    };
    SetReportKindOps(ReportKind::ObjectActivity, object);
}
