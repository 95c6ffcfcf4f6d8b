// What every report window shares once its view is open: its title and bars, its list columns,
// the switching between its tabs, the period chart and the user-logins pane of a protocol window,
// the login-detail tables, and its attachment to the analysis.
#include <algorithm>
#include <cstring>

#include "core/app_windows.h"
#include "core/preferences.h"
#include "core/vozeveva_app.h"
#include "data/qnl_format.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/toolbar_form.h"
#include "fields/zwt_column.h"
#include "fields/zwt_pane.h"
#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_context.h"
#include "output/chart_boxes.h"
#include "runtime/debuglog.h"
#include "runtime/pstring.h"
#include "runtime/services/settings.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "viewer/report_registry.h"
#include "viewer/report_table_window.h"
#include "viewer/report_window.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/form_wind.h"

namespace {

constexpr const char* kAllFiles = "All Files";
// The id of the tab group in a report form. The toggle handlers compare it with the box they are
// given, so a click in another tab group moves no pane.
constexpr int16_t kTabGroup = 1010;
// The role under which a protocol form keeps its user-logins pane.
constexpr int kLoginsPaneRole = 1;

// The length of a window title is kept in one byte, so at most 255 bytes are copied; the array has
// one byte more for the length itself.
void SetTitleText(CWind* window, const std::string& text) {
    unsigned char title[256];
    BytesToPStrMax(title, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
    window->SetTitle(title);
}

// A form without the box is left as it is, so a caller can offer a text without first asking
// whether this kind of form has a place for it.
void SetFormText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form->FindBox(id)) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

// A missing item gives an empty text, which leaves a column or box blank instead of stopping the
// setup.
std::string ListText(int32_t list, int item) {
    std::string text;
    if (!GetListText(list, item, &text)) return {};
    return text.size() > 256 ? text.substr(0, 256) : text;
}

// Every missing link gives null: no window, no form, no box 1010, or a box 1010 of another class.
// Callers therefore test only the answer.
CMainTabGroup* TabGroupOf(CFormWind* window) {
    CForm* form = window ? window->GetForm() : nullptr;
    return form ? dynamic_cast<CMainTabGroup*>(form->FindBox(kTabGroup)) : nullptr;
}

// The tab that holds the Login UserID list (its placeholder 1100): tab 1 of the protocol windows,
// tab 2 of the Quillane Report, whose tab 1 holds its platforms and the Client Versions button.
int LoginUserIdTab(CFormWind* window) {
    constexpr int16_t kLoginUserIdPlace = 1100;
    CMainTabGroup* tabs = TabGroupOf(window);
    for (int i = 0; tabs && i < tabs->HeaderCount(); ++i)
        if (CSingleTabGroup* tab = tabs->TabAt(i); tab && tab->GetBoxByIdAndIndex(kLoginUserIdPlace, 0, true))
            return i;
    // Reached without a tab group or when no tab holds the placeholder; the place used by the
    // protocol windows is then assumed.
    return 1;
}

// Null is accepted because the toggle handlers pass on whatever panes their window has, and some
// may not exist.
void ShowView(CView* view, bool show) {
    if (!view) return;
    if (show) {
        view->Unhide();
    } else {
        view->Hide();
    }
}

// The report window of a period chart's index, its hour block and its weekday/month block.
struct PeriodChartRow {
    int32_t chartIndex;
    AppWindow window;
    // Used only for the hours of the all-files totals; the hours of a single file are found with
    // fileBlock.
    int hourBlock;
    // Used for weekdays and months in the totals, and for hours, weekdays and months in the record
    // of one file.
    int fileBlock;
};
// Rows are found by chartIndex, not by position, since the indexes jump from 9 to 17. An index
// without a row here draws nothing, so a new protocol needs its row before its chart can appear.
const PeriodChartRow kPeriodCharts[] = {
    {2, AppWindow::Voice, kHbVoice, kFbVoice},       {3, AppWindow::Http, kHbHttp, kFbHttp},
    {4, AppWindow::Pop3, kHbPop3, kFbPop3},          {5, AppWindow::Imap4, kHbImap4, kFbImap4},
    {6, AppWindow::Smtp, kHbSmtp, kFbSmtp},          {7, AppWindow::Nntp, kHbNntp, kFbNntp},
    {8, AppWindow::Ftp, kHbFtp, kFbFtp},             {9, AppWindow::Gateway, kHbGateway, kFbGateway},
    {17, AppWindow::Finger, kHbFinger, kFbFinger},   {18, AppWindow::Ldap, kHbLdap, kFbLdap},
    {19, AppWindow::Cifs, kHbCifs, kFbCifs},
};

// The input kind of a file ("All Files" counts as a Format 8 file); 0 when not analysed.
int32_t InputKindOf(const std::string& name) {
    if (name == kAllFiles) return kKindStatsFormat8;
    AnalysisDataSet ds = LiveDataSet();
    if (!ds.inputFiles) return 0;
    auto it = ds.inputFiles->find(name);
    // The 0 matches neither format in SetupProtocolReportWindow, so the pane of such a file gets
    // no columns there.
    return it == ds.inputFiles->end() ? 0 : it->second.record.Kind;
}

}  // namespace

// ---- Titles and bars

void CReportWindows::SetupToolBar(CTBWind* window, int32_t barId) {
    if (!window) return;
    // The tool bar is opened before its form is asked for, because the button settings below act
    // on that form. If the form is of another class the settings are skipped and the status bar is
    // still opened.
    window->OpenBar(nullptr, false, false, barId, kBarTool, nullptr, 0, 0);
    if (auto* bar = dynamic_cast<ToolBarForm*>(window->GetBarForm(kBarTool))) {
        bar->SetButtonSizeMode(1);
        bar->SetButtonLabels(true);
        bar->LayoutButtons(-1);
    }
    window->OpenBar(nullptr, false, false, 758, kBarStatus, nullptr, 0, 0);
}

// The range is checked before the cast to 16 bits: 70000 would otherwise wrap to 4464 and pick
// another resource. Zero and negative numbers leave the window's icon alone.
void CReportWindows::SetWindowIcon(CFormWind* window, int32_t icon) {
    if (window && icon > 0 && icon <= 32767) window->SetIconFromResource(static_cast<int16_t>(icon));
}

// Answers 0 only when the window or its form is missing. Kinds 0, 1 and 2 take items 3, 4 and 5 of
// list 1590 for box 1004; with another kind the title, bars and icon are still set, but boxes 1009
// and 1004 keep their text.
int CReportWindows::SetReportTitle(CFormWind* window, const std::string& title, int32_t icon, int kind) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return 0;
    form->SetSizing(0, 0);
    SetupToolBar(window, 11106);
    SetTitleText(window, title + " Report - " + SelectedFile());
    SetWindowIcon(window, icon);
    if (kind < 0 || kind > 2) return 1;
    SetFormText(form, 1009, title);
    SetFormText(form, 1004, ListText(1590, 3 + kind));
    return 1;
}

// Unlike SetReportTitle this opens no bars and fills no form boxes: it shows the window, brings it
// to the front and names the first tab after the protocol. A window without the tab group still
// gets its title and icon, and the answer is still 1.
int CReportWindows::SetProtocolReportTitle(CFormWind* window, const std::string& protocolName, int32_t icon) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return 0;
    form->SetSizing(0, 0);
    SetTitleText(window, protocolName + " Report - " + SelectedFile());
    window->Show();
    window->BringToFront();
    SetWindowIcon(window, icon);
    if (CMainTabGroup* tabs = TabGroupOf(window)) {
        if (CSingleTabGroup* first = tabs->TabAt(0)) {
            const std::string label = "  " + protocolName + " Summary ";
            first->SetData(label.data(), static_cast<int32_t>(label.size()));
            // The tab's value is the icon number, the same one the window gets; it is set without
            // the range check of SetWindowIcon.
            first->SetValue(icon);
            first->Invalidate(7);
        }
    }
    return 1;
}

// Looks up its window itself, so it can be called when none is open; it then answers 0 and changes
// nothing.
int CReportWindows::SetDiskUseReportTitle() {
    auto* window = dynamic_cast<CFormWind*>(GetDiskUseWindow());
    if (!window || !window->GetForm()) return 0;
    window->GetForm()->SetSizing(0, 0);
    // A run of the disk-use list alone keeps the DiskUse tool bar its window opened with.
    const AnalysisState& a = GetAnalysisState();
    // Both counts must be above zero for the common bar: 3 disk-use files and 2 others give 11106,
    // 3 disk-use files alone give 11103.
    const int32_t bar = a.DiskUseFileCount > 0 && a.OtherFileCount > 0 ? 11106 : 11103;
    window->OpenBar(nullptr, false, false, bar, kBarTool, nullptr, 0, 0);
    window->OpenBar(nullptr, false, false, 758, kBarStatus, nullptr, 0, 0);
    // A run of the disk-use list alone has no chosen file: the title names the list instead.
    std::string name = SelectedFile();
    // SingleFileName carries its length in byte 0 and its characters from byte 1, so it is copied
    // by that count and not up to a closing zero.
    if (name.empty()) name.assign(reinterpret_cast<const char*>(a.SingleFileName + 1), a.SingleFileName[0]);
    SetTitleText(window, "DiskUse Report - " + name);
    window->Show();
    window->BringToFront();
    SetWindowIcon(window, 9462);
    return 1;
}

// With the daily activity preference on, the Login UserID tab stays and the answer is 0. Otherwise
// that tab is looked up by its content, since its index differs between windows, and hidden; the
// answer is then 1 even if there was no form.
int CReportWindows::FinishReportLayout(CFormWind* window) {
    if (GetPreferences().GetInt(pref::UsersDailyActivity) != 0) return 0;
    if (CForm* form = window ? window->GetForm() : nullptr) form->HideTab(kTabGroup, LoginUserIdTab(window), true);
    return 1;
}

// ---- List panes and tabs

void CReportWindows::AddListColumns(CZwtPane* pane, int count, int width, int16_t format, int32_t list, int first) {
    // A negative count would become a huge size, so it is raised to 0 and no column is added.
    // Count 3, width 120 and first 1 give the widths 120, 120, 120 and the items 1, 2, 3.
    std::vector<int32_t> widths(static_cast<size_t>(std::max(count, 0)), width), items;
    for (int i = 0; i < count; ++i) items.push_back(first + i);
    AddListColumnsEx(pane, count, widths.data(), format, list, items.data());
}

// Both widths and items must hold at least count entries. Call it once for a pane: each call
// inserts a full set, group column included.
void CReportWindows::AddListColumnsEx(CZwtPane* pane, int count, const int32_t* widths, int16_t format, int32_t list,
                                      const int32_t* items) {
    if (!pane) return;
    // The group column first: the rows' expand marks, untitled.
    CZwtColumn* group = new CZwtColumn(-3, 12, nullptr, 0, 1, 0, 0, 0, 0);
    pane->InsertColumn(&group, 0);
    for (int i = 0; i < count; ++i) {
        unsigned char title[257];
        const std::string text = ListText(list, items[i]);
        BytesToPStrMax(title, text.data(), static_cast<int>(std::min<size_t>(text.size(), 255)), 255);
        // Column i reads source column i but stands at position i + 1, because the group column
        // holds position 0.
        CZwtColumn* column = new CZwtColumn(i, widths[i], title, format, 8, 0, 0, 0, 0);
        pane->InsertColumn(&column, i + 1);
    }
}

// At most one of the three panes is visible at a time: tab 5000 shows c, 5001 shows b, 5002 shows
// a, and 5003 hides them all. An unknown tab leaves the panes as they were.
void CReportWindows::HandleListToggles(CBox* box, CView* a, CView* b, CView* c) {
    auto* tabs = dynamic_cast<CMainTabGroup*>(box);
    if (!tabs || box->ID() != kTabGroup || !tabs->GetCurrentTab()) return;
    switch (tabs->GetCurrentTab()->ID()) {
        case 5000: ShowView(c, true); ShowView(a, false); ShowView(b, false); break;
        case 5001: ShowView(c, false); ShowView(a, false); ShowView(b, true); break;
        case 5002: ShowView(c, false); ShowView(a, true); ShowView(b, false); break;
        case 5003: ShowView(c, false); ShowView(a, false); ShowView(b, false); break;
        default: break;
    }
}

// The form of HandleListToggles for windows with two panes: tab 5000 shows neither, and tab 5003
// also draws the protocol's chart.
void CReportWindows::HandleListTogglesEx(CBox* box, CView* a, CView* b, int32_t chartIndex) {
    auto* tabs = dynamic_cast<CMainTabGroup*>(box);
    if (!tabs || box->ID() != kTabGroup || !tabs->GetCurrentTab()) return;
    switch (tabs->GetCurrentTab()->ID()) {
        case 5000: ShowView(a, false); ShowView(b, false); break;
        case 5001: ShowView(a, false); ShowView(b, true); break;
        case 5002: ShowView(a, true); ShowView(b, false); break;
        case 5003:
            ShowView(a, false);
            ShowView(b, false);
            // The chart tab opens with the 24 hours. Both views are hidden again afterwards, so
            // they end hidden whatever drawing the chart did to them.
            ShowProtocolPeriodChart(chartIndex, 24);
            ShowView(a, false);
            ShowView(b, false);
            break;
        default: break;
    }
}

// The period is the number of values drawn: 24 hours, 7 weekdays or 12 months; another number is
// ignored. Nothing is drawn either when the protocol's window is not open.
void CReportWindows::ShowProtocolPeriodChart(int32_t chartIndex, int period) {
    if (period != 24 && period != 7 && period != 12) return;
    const PeriodChartRow* row = nullptr;
    for (const PeriodChartRow& r : kPeriodCharts)
        if (r.chartIndex == chartIndex) row = &r;
    if (!row) return;
    auto* window = dynamic_cast<CFormWind*>(GetAppWindow(row->window));
    if (!window) return;
    // Weekdays and months are counted from element 1 (element 0 stays zero): the chart shows
    // Sunday to Saturday and January to December.
    auto draw = [&](const int32_t* values) {
        ShowPeriodChartFromControls(chartIndex, values, period, window, 1001, 1500, 1033);
    };
    // The choice of files decides the source of the numbers: the totals in the analysis state for
    // all files, or the record whose name equals the selected one.
    const std::string selected = SelectedFile();
    if (selected == kAllFiles) {
        const AnalysisState& a = GetAnalysisState();
        if (period == 24) draw(a.HourlyLogins[row->hourBlock]);
        else if (period == 7) draw(a.WeekdayLogins[row->fileBlock] + 1);
        else draw(a.MonthlyLogins[row->fileBlock] + 1);
        return;
    }
    AnalysisDataSet ds = LiveDataSet();
    if (!ds.fileAnalyses) return;
    for (const FileAnalysis& fa : *ds.fileAnalyses) {
        // The name is a fixed array that may be filled to its last byte, so its length is bounded
        // by the array and not only by a closing zero.
        if (std::string(fa.Name, strnlen(fa.Name, sizeof fa.Name)) != selected) continue;
        if (period == 24) draw(fa.HourlyLogins[row->fileBlock]);
        else if (period == 7) draw(fa.WeekdayLogins[row->fileBlock] + 1);
        else draw(fa.MonthlyLogins[row->fileBlock] + 1);
    }
}

// Builds the user-logins table, creates the pane over placeholder 3500, then adds the columns and
// fills in the rows. It answers 1 on every path, also when the form or the pane is missing or the
// pane cannot be created.
int CReportWindows::SetupProtocolReportWindow(uint32_t protocolFlag, CFormWind* window, CZwtPane* pane,
                                              int32_t protocolIndex, FourCC resourceCode) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form || !pane) return 1;
    auto* source = new CMemDataSource();
    const std::string selected = SelectedFile();
    TextTable table;
    // A loaded analysis brings its tables with it, found by resource code; for a live one the
    // table is built now from the data set, by protocol flag and index.
    if (AnalysisLoadedFromFile) {
        table = protocolpanes::SavedTable(resourceCode, selected);
    } else {
        AnalysisDataSet ds = LiveDataSet();
        table = CReportController::BuildUserLoginsTable(ds, selected, static_cast<int32_t>(protocolFlag), protocolIndex);
    }
    // The protocol's form keeps the pane as its user-logins pane.
    static const uint32_t kProtocolFlags[] = {0x2,      0x4000,   0x10000,  0x20000,   0x40000,   0x100000,
                                              0x200000, 0x80000,  0x2000000, 0x4000000, 0x400000, 0x8000000};
    if (auto* reportWindow = dynamic_cast<CReportWindow*>(window)) {
        if (CReportForm* reportForm = reportWindow->ReportForm()) {
            // A flag outside this list still gets its pane, but the form does not keep that pane
            // under the role.
            if (std::find(std::begin(kProtocolFlags), std::end(kProtocolFlags), protocolFlag) != std::end(kProtocolFlags))
                reportForm->SetRolePane(kLoginsPaneRole, pane);
        }
    }
    RECT bounds{};
    // The pane stands over the form: the placeholder's place in the whole form, not in its tab.
    if (CBox* place = form->FindBox(3500)) place->GetAbsoluteBounds(&bounds);
    SetSystemForeColor(32);
    if (pane->CreateWithDataSource(bounds, form, nullptr, source, 9) != 0) {
        delete source;
        return 1;
    }
    pane->StandOver(3500);
    const int width = bounds.right - bounds.left;
    // The columns share the width of the placeholder: 600 gives two columns of 300 for Format 7 or
    // three of 200 for Format 8, titled from item 1 of list 1586 on.
    switch (InputKindOf(selected)) {
        case kKindStatsFormat7: AddListColumns(pane, 2, width / 2, 0, 1586, 1); break;
        case kKindStatsFormat8: AddListColumns(pane, 3, width / 3, 0, 1586, 1); break;
        default: break;
    }
    pane->Unhide();
    protocolpanes::FillTablePane(pane, source, table, -1);
    // Done last, when the pane has its columns and rows and the extent to scroll over is known.
    pane->AdjustScrollBars();
    return 1;
}

// ---- Login details

int CReportWindows::ShowUserLoginDetail(const std::string& fileName, const std::string& userId, int32_t mask,
                                        int32_t columns) {
    AnalysisDataSet ds = LiveDataSet();
    TextTable table = CReportController::BuildUserLoginSessions(ds, mask, userId, fileName);
    // A user or file without login lines has nothing to show.
    if (!table || table->empty()) {
        ShowNoDataMessage();
    } else {
        if (ds.inputFiles) {
            auto it = ds.inputFiles->find(fileName);
            if (it != ds.inputFiles->end()) {
                // The number passed in is the first of four title lists: an address column adds 1
                // and a unit column adds 2, so a base of 100 becomes 101, 102 or, with both, 103.
                if (it->second.record.HasIpColumn == 1) columns += 1;
                if (it->second.record.HasOuColumn == 1) columns += 2;
            }
        }
        // A window title holds 255 bytes: a long user id is cut on a whole character.
        const std::string title = protocolpanes::CutOnCharacter(userId + " -" + fileName, 255);
        ShowReportTable(title.c_str(), *table, columns, fileName.c_str());
    }
    SetCursorById(137);
    return 1;
}

// Answers 0 only for a saved analysis; a user without sessions gets the message and the answer 1.
int CReportWindows::ShowAllFilesLoginDetail(const std::string& userId, int32_t mask, int32_t columns) {
    // A saved analysis keeps no log lines to read the sessions from.
    if (AnalysisLoadedFromFile) {
        ShowNoDataMessage();
        return 0;
    }
    AnalysisDataSet ds = LiveDataSet();
    TextTable table = CReportController::BuildAllFilesUserLoginSessions(ds, mask, userId);
    if (!table || table->empty()) {
        ShowNoDataMessage();
    } else {
        // The lines' address and unit columns are titled as one file's are: by the first file's.
        if (ds.inputFiles && !ds.fileAnalyses->empty()) {
            const FileAnalysis& first = ds.fileAnalyses->front();
            auto it = ds.inputFiles->find(std::string(first.Name, strnlen(first.Name, sizeof first.Name)));
            if (it != ds.inputFiles->end()) {
                if (it->second.record.HasIpColumn == 1) columns += 1;
                if (it->second.record.HasOuColumn == 1) columns += 2;
            }
        }
        const std::string title = userId + " -" + kAllFiles;
        // The file variant is needed here: it recognises the name "All Files" and gives it an
        // input kind of its own, where ShowReportTable would look it up among the analysed files.
        ShowFileReportTable(title.c_str(), *table, columns, kAllFiles);
    }
    SetCursorById(137);
    return 1;
}

// ---- Attaching a window to the analysis

void CReportWindows::AttachReportWindow(CFormWind* window) {
    if (!window) return;
    if (CForm* form = window->GetForm()) {
        // The picture tells a loaded analysis (28023) from a live one (28022); forms without box
        // 5555 are attached all the same.
        if (CBox* picture = form->FindBox(5555)) form->SetBoxValue(picture, AnalysisLoadedFromFile ? 28023 : 28022);
    }
    RegisterReportWindow(window);
}

// Box first + i is moved step * i to the right of atZero. A missing box is skipped but keeps its
// slot, so the boxes after it do not move up.
void CReportWindows::PlaceChartsBoxes(int16_t first, int count, int step, const RECT& atZero) {
    CReportWindow* window = GetReportKindWindow(ReportKind::Charts);
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return;
    for (int i = 0; i < count; ++i) {
        CBox* box = form->FindBox(static_cast<int16_t>(first + i));
        if (!box) continue;
        const RECT r{atZero.left + step * i, atZero.top, atZero.right + step * i, atZero.bottom};
        box->SetBounds(r);
        box->Invalidate(0);
    }
}

void CReportWindows::LayoutChartsColumns() {
    // Boxes 2100 to 2111 are 35 wide at a step of 40, which leaves gaps of 5; box 2103, for
    // example, runs from 149 to 184. Boxes 1600 to 1611 are 40 wide, so each begins where the one
    // before it ends.
    PlaceChartsBoxes(2100, 12, 40, RECT{29, 343, 64, 344});
    PlaceChartsBoxes(1600, 12, 40, RECT{26, 318, 66, 335});
}
