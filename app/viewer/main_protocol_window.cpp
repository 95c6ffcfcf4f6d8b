// The main client protocol's report window: its view, tabs, platform rows and details, the
// still hourly chart, the OS chart and the client versions link.
#include "viewer/main_protocol_window.h"

#include <algorithm>
#include <cstring>

#include "core/analysis_data.h"
#include "core/code_tables.h"
#include "core/preferences.h"
#include "core/record_filters.h"
#include "core/vozeveva_app.h"
#include "data/report_text.h"
#include "fields/duplication_list.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/zwt_pane.h"
#include "output/chart.h"
#include "output/chart_boxes.h"
#include "runtime/memhandle.h"
#include "runtime/services/settings.h"
#include "runtime/textops/number_format.h"
#include "viewer/protocol_panes.h"
#include "viewer/report_kinds.h"
#include "viewer/report_table_window.h"
#include "windows/box.h"
#include "windows/command_handler.h"
#include "windows/form.h"

namespace {

// A selection equal to this exact text means the totals of the whole run; any other text is looked
// up as the name of one analysed file.
constexpr const char* kAllFiles = "All Files";
constexpr int16_t kTabGroup = 1010;
constexpr int16_t kPlatformList = 11021;
constexpr int16_t kPeriodChartBox = 1004;
// This value and kMainChartCode are both 1 but are not interchangeable: this one picks the
// protocol in the protocolpanes calls, the other goes to the chart drawing calls.
constexpr int32_t kMainIndex = 1;
constexpr int32_t kMainChartCode = 1;

// The client platforms in list order: the one-file name, icon, details command, details title
// prefix, login mask and the filter flag byte.
struct PlatformRow {
    const char* name;
    int32_t icon;
    int32_t command;
    const char* prefix;
    int32_t mask;
    int filterByte;
};
// A row's position is also its index into the arrays that PlatformCounts fills, and those come
// straight from the data layer, so reordering rows here would pair counts with the wrong platform.
// The commands skip 1507, which DoCommand handles separately for the client versions report.
constexpr PlatformRow kPlatforms[12] = {
    {"Windows", 11237, 1500, "windows -", 4, kColWindows},  {"Mac", 11236, 1501, "mac -", 8, kColMac},
    {"Unix", 11235, 1502, "unix -", 16, kColUnix},          {"Dos", 9404, 1503, "dos -", 32, kColDos},
    {"Clui", 9407, 1504, "clui -", 64, kColClui},           {"Pda", 9402, 1505, "pda -", 128, kColPda},
    {"Others", 9424, 1506, "others -", 256, kColOthers},    {"Sync", 11238, 1508, "Sync -", 512, 9},
    {"Sync Services", 11239, 1509, "SS -", 1024, 10},       {"iPhone", 11231, 1510, "iPhone -", 2048, 11},
    {"DBAPI", 11233, 1511, "AS -", 4096, 12},               {"Utility", 11232, 1512, "Utility -", 8192, 13},
};
// The chart's order and labels ("Clui" before "Dos"), by list position.
constexpr struct {
    // An index into kPlatforms and the counts array, not a place in the chart: the fourth entry
    // has row 4, so it plots counts[4].
    int row;
    const char* label;
} kChartOrder[12] = {{0, "Windows"}, {1, "Mac"}, {2, "Unix"}, {4, "Clui"}, {3, "Dos"}, {5, "Pda"},
                     {6, "Otheros"}, {7, "iSync"}, {8, "SS"}, {9, "iPhone"}, {10, "AS"}, {11, "Utility"}};

// A missing form or box is passed over silently, so callers can set texts without checking that
// the layout has the box.
void SetText(CForm* form, int16_t id, const std::string& text) {
    if (CBox* box = form ? form->FindBox(id) : nullptr) form->SetBoxText(box, text.data(), static_cast<int32_t>(text.size()));
}

// Gives 0 both for a control whose value is 0 and for one that cannot be read, so callers cannot
// tell the two apart.
int32_t ValueOf(CForm* form, int16_t id) {
    int32_t value = 0;
    return form && form->GetValueByID(id, &value) ? value : 0;
}

// The twelve platform counts of the selection, in list order; false when the named file was not
// analysed.
bool PlatformCounts(const std::string& fileName, int32_t counts[12]) {
    // Cleared first so that every path leaves twelve defined values, including a lookup that fails
    // and a table that ends before twelve rows.
    std::memset(counts, 0, 12 * sizeof(int32_t));
    if (fileName == kAllFiles) {
        const CountRow* rows = PlatformIconTable();
        // An id of 0 ends the table early and the remaining counts stay 0; a row without a counter
        // also counts as 0.
        for (int k = 0; k < 12 && rows[k].id != 0; ++k) counts[k] = rows[k].counter ? *rows[k].counter : 0;
        return true;
    }
    AnalysisDataSet ds = LiveDataSet();
    const FileAnalysis* record = report::FileRecordNamed(ds, fileName);
    if (!record) return false;
    // A raw copy, so it holds only while PlatformLogins has at least twelve 32-bit entries in the
    // order of kPlatforms.
    std::memcpy(counts, record->PlatformLogins, 12 * sizeof(int32_t));
    return true;
}

void ShowPlatformDetails(const PlatformRow& row) {
    // This check comes before any table is built: for an analysis loaded from a file the user gets
    // the same message as for an empty result.
    if (AnalysisLoadedFromFile) {
        CReportWindows::ShowNoDataMessage();
        return;
    }
    const std::string file = CReportWindows::SelectedFile();
    AnalysisDataSet ds = LiveDataSet();
    const TextTable table = CReportController::BuildFileLoginSessions(ds, row.mask, file);
    if (!table || table->empty()) {
        CReportWindows::ShowNoDataMessage();
        return;
    }
    // The table kind is 1 plus 1 when ipFlag is 1 plus 2 when ouLayout is exactly 2. So flags of 1
    // and 2 give kind 4, flags of 1 and 1 give kind 2, and kind stays 1 when the file's flags
    // cannot be read.
    int32_t kind = 1, ipFlag = 0, ouLayout = 0;
    if (CReportController::GetFileColumnFlags(ds, file, &ipFlag, &ouLayout)) {
        if (ipFlag == 1) kind += 1;
        if (ouLayout - 1 == 1) kind += 2;
    }
    const std::string title = std::string(row.prefix) + file;
    ShowReportTable(title.c_str(), *table, kind, file.c_str());
}


// Redraws the chart for the period stored in the form, so a caller that changes the period must
// call SetChartPeriod first, as DoCommand does. Without values for that period the current chart
// is left as it is.
void ShowPeriod(CReportForm* form) {
    int count = 0;
    const int32_t* values = protocolpanes::PeriodCounts(kMainIndex, form->ChartPeriod(), &count);
    if (!values) return;
    ShowPeriodChartFromControls(kMainChartCode, values, count, dynamic_cast<CFormWind*>(form->GetWindow()),
                                kPeriodChartBox, 1500, 1033);
}

// The still hourly chart of the " Chart  " tab.
void ShowStillHourlyChart(CForm* form) {
    RECT r{};
    int count = 0;
    const int32_t* values = protocolpanes::PeriodCounts(kMainIndex, kPeriodHourly, &count);
    // The image is made to the size of the box, so without its bounds nothing is drawn and the box
    // keeps its present content.
    if (!form || !values || !form->GetBoxBounds(kPeriodChartBox, &r)) return;
    CChart chart;
    if (!chart.CreateImage(r.right - r.left, r.bottom - r.top, false)) return;
    MemHandle png = chart.DrawServiceHourlyChart(kMainChartCode, values, true);
    if (!png) return;
    form->SetBoxTextFromHandle(kPeriodChartBox, png);
    form->Update();
    // The picture handle is released here, only after the box has been given it and the form
    // updated; the early returns above are all taken before a handle exists.
    FreeHandle(&png);
}

// Accepts a null pane, so MouseDown can pass each RolePane result straight in even when that pane
// was not set.
void ShowPane(CZwtPane* pane, bool show) {
    if (!pane) return;
    if (show) pane->Unhide();
    else pane->Hide();
}

CReportWindow* MakeMain() { return new CQuillaneReportWindow(); }

// A window that is not a CProtocolReportWindow is ignored without a message.
void OpenDetails(CReportWindow* window, const TextTable& table) {
    if (auto* w = dynamic_cast<CProtocolReportWindow*>(window)) w->OpenLoginDetails(table);
}

// The opener's summary step: the hits summary, then the platform rows.
void ShowMainProtocolSummary(CReportWindow* window, const std::string& fileName) {
    mainprotocol::ShowMainProtocolHitsSummary(window, fileName);
    mainprotocol::BuildClientPlatformTable(window, fileName);
}

}  // namespace

// The descriptor is built on the first call and lives until the program ends, so callers may keep
// the reference.
const ProtocolMember& MainProtocolMember() {
    static const ProtocolMember member{ReportKind::Quillane, "Quillane", kMainIndex, 0x2,
                                       MakeFourCC('Q', 't', 'e', 'n'), 237, 11237, kMainChartCode, 1};
    return member;
}

// ---- The window

CForm* CQuillaneReportWindow::NewForm() { return new CQuillaneReportForm(); }

// Returns 1 when the form cannot be opened, otherwise the status of building the activity pane.
// That status does not stop the opening: the window is still attached and its frequent users pane
// still set up.
int CQuillaneReportWindow::OpenView(const std::string& fileName) {
    auto* activity = new TablePane();
    SetPane(kActivityPane, activity);
    if (OpenForm(1003, -1, 0, 0, -1, 0, 0, nullptr) != 0) return 1;
    // Possible only after OpenForm, since the form that records the pane does not exist before it.
    // MouseDown later finds the pane through this role.
    if (CReportForm* form = ReportForm()) form->SetRolePane(kActivityPane, activity);
    const int status = protocolpanes::BuildActivityPane(fileName, activity, this, 1038, kMainIndex);
    CReportWindows::AttachReportWindow(this);
    auto* frequent = new TablePane();
    SetPane(kFrequentPane, frequent);
    CReportWindows::SetupProtocolReportWindow(0x2, this, frequent, kMainIndex, MainProtocolMember().frequentUsers);
    return status;
}

// ---- The form

int CQuillaneReportForm::DoCommand(int32_t command) {
    // The command number is itself the period value, so the period constants must stay one
    // unbroken range with hourly lowest and monthly highest.
    if (command >= kPeriodHourly && command <= kPeriodMonthly) {
        SetChartPeriod(command);
        ShowPeriod(this);
        return 1;
    }
    for (const PlatformRow& row : kPlatforms) {
        if (row.command == command) {
            ShowPlatformDetails(row);
            return 1;
        }
    }
    if (command == 1507) {
        CReportWindows::OpenClientVersionsReport(CReportWindows::SelectedFile(), 1);
        return 1;
    }
    // Reported as handled without any action, so neither RouteReportCommand nor CForm::DoCommand
    // sees it.
    if (command == 268) return 1;
    // Every other command takes the common path. 101 is not this form's: unlike the other report
    // windows this one is not hidden by it, and the framework's own meaning of 101 (closing the
    // window) must not take its place.
    RouteReportCommand(this, command);
    if (command == 101) return 0;
    return CForm::DoCommand(command);
}

void CQuillaneReportForm::MouseDown(int x, int y) {
    // The reference is taken before the base class handles the press, because that handling can
    // end with this form destroyed. If it no longer resolves, no member may be touched and the
    // method must return at once.
    HandlerRef self = MakeHandlerRef(this);
    CForm::MouseDown(x, y);
    if (!ResolveHandlerRef(self)) return;
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, true);
    if (!box) return;
    auto* window = dynamic_cast<CFormWind*>(GetWindow());
    if (box->ID() != kTabGroup) return;
    auto* tabs = dynamic_cast<CMainTabGroup*>(box);
    // Falls to 0 when the group has no current tab; 0 matches none of the ids below, so all three
    // panes are then hidden.
    const int32_t tab = tabs && tabs->GetCurrentTab() ? tabs->GetCurrentTab()->ID() : 0;
    // The three calls run on every press in the tab group, so at most one pane is visible. On the
    // chart tabs 5003 and 5004 none matches, which keeps the panes from covering the charts.
    ShowPane(RolePane(kActivityPane), tab == 5002);
    ShowPane(RolePane(kUserIdPane), tab == 5001);
    ShowPane(RolePane(kFrequentPane), tab == 5005);
    if (tab == 5003) {
        // The stored period is put back to hourly to agree with the still chart drawn next;
        // otherwise a later ShowPeriod would return to the period chosen before the tab was left.
        SetChartPeriod(kPeriodHourly);
        ShowStillHourlyChart(this);
    } else if (tab == 5004) {
        mainprotocol::BuildClientPlatformChart(window, CReportWindows::SelectedFile(), ValueOf(this, 1005),
                                               ValueOf(this, 1012));
    }
}

int CQuillaneReportForm::BoxChanged(CBox* box) {
    // The same guard as in MouseDown: the base class call may destroy the form, and only its
    // result, held in a local, may be used after that.
    HandlerRef self = MakeHandlerRef(this);
    const int result = CReportForm::BoxChanged(box);
    if (!ResolveHandlerRef(self) || !box) return result;
    // Drawn from the controls' new values: on a press the "Actual" and "Percent" buttons have not
    // changed yet, and a chart drawn then showed the kind just left.
    // (A radio button's change is its group's: 1500 for the period chart, 1005 for the OS chart.)
    switch (box->ID()) {
    case 1500:
    // Both ids are also the controls that ShowPeriod passes to ShowPeriodChartFromControls, so a
    // change in either redraws the period chart.
    case 1033: ShowPeriod(this); break;
    case 1005:
    case 1012:
        mainprotocol::BuildClientPlatformChart(dynamic_cast<CFormWind*>(GetWindow()), CReportWindows::SelectedFile(),
                                               ValueOf(this, 1005), ValueOf(this, 1012));
        break;
    default: break;
    }
    return result;
}

void CQuillaneReportForm::AdjustCursor(int x, int y) {
    CForm::AdjustCursor(x, y);
    CBox* box = protocolpanes::BoxUnderPoint(this, x, y, false);
    protocolpanes::ShowHourHits(box, dynamic_cast<CFormWind*>(GetWindow()), kPeriodChartBox, x, y, kMainIndex);
}

// ---- Summary, platform rows and chart

namespace mainprotocol {

void ShowMainProtocolHitsSummary(CFormWind* window, const std::string& fileName) {
    static const int16_t kBoxes[4] = {1079, 1081, 1084, 1085};
    protocolpanes::ShowProtocolHitsSummary(window, fileName, kMainIndex, kBoxes);
}

int FillPlatformRows(CForm* form, int32_t rowIndex, int32_t iconId, const std::string& name, int32_t count,
                     int32_t total, float percent, bool filterMark, int32_t rowTag) {
    // The row is appended first and its cells are then found by id and rowIndex, so rowIndex must
    // equal the number of rows already in the list. Returns 0 when no row could be added; a cell
    // absent from the layout is skipped.
    if (!form || form->AddDuplicateRow(kPlatformList, -1) < 0) return 0;
    if (CBox* icon = form->FindBoxByID(6666, rowIndex, true)) {
        icon->SetValue(iconId);
        // The narrowing is harmless for the tags in use, which are 0 or the details commands 1500
        // to 1512.
        icon->SetTabPos(static_cast<int16_t>(rowTag));
        // The button posts its row's details command (none for "All Files").
        const int32_t command = rowTag;
        icon->SetProperty(14, &command, 4, 3);
    }
    if (CBox* cell = form->FindBoxByID(6667, rowIndex, true)) form->SetBoxText(cell, name.data(), static_cast<int32_t>(name.size()));
    if (CBox* cell = form->FindBoxByID(6668, rowIndex, true)) {
        const std::string text = std::to_string(count);
        form->SetBoxText(cell, text.data(), static_cast<int32_t>(text.size()));
    }
    if (CBox* cell = form->FindBoxByID(6669, rowIndex, true)) cell->SetDisabled(!filterMark);
    if (CBox* gauge = form->FindBoxByID(6670, rowIndex, true)) {
        // The gauge's full scale is the total of all platforms and is set before the value, so the
        // bar shows this platform's share.
        gauge->SetProperty(22, &total, 4, 3);
        form->SetBoxValue(gauge, count);
    }
    if (CBox* cell = form->FindBoxByID(6673, rowIndex, true)) {
        char text[64];
        // The percent sign is passed as an argument, so it needs no escaping in the format; 37.5
        // becomes "37.50 %".
        std::snprintf(text, sizeof text, "%.02f%s", static_cast<double>(percent), " %");
        form->SetBoxText(cell, text, static_cast<int32_t>(std::strlen(text)));
    }
    return 1;
}

// Every path returns 1, so the result does not tell a caller whether rows were shown.
int BuildClientPlatformTable(CFormWind* window, const std::string& fileName) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return 1;
    if (GetPreferences().GetInt(pref::CliVer) == 0)
        for (int16_t id : {1041, 2061, 1073, 1161}) form->EnableBoxByID(id, false);
    // Empties the list so that row indexes start again from 0. Without it, a second call would
    // append new rows but write its cells into the old ones.
    if (auto* list = dynamic_cast<CDuplicationList*>(form->FindGroupByID(kPlatformList))) list->TrimItems(0);
    AnalysisDataSet ds = LiveDataSet();
    const AnalysisData& d = Analysis();
    size_t versions = 0;
    if (fileName == kAllFiles) {
        versions = d.ClientVersionCounts.size();
    } else if (auto it = d.FileClientVersionCounts.find(CReportController::GetFileIndex(ds, fileName));
               it != d.FileClientVersionCounts.end()) {
        versions = it->second.size();
    }
    int32_t counts[12];
    // A file that was not analysed leaves the list empty, since the old rows are already gone, and
    // the texts of 1073 and 1039 untouched.
    if (!PlatformCounts(fileName, counts)) return 1;
    SetText(form, 1073, std::to_string(versions));
    // Added in 64 bits and capped at the largest 32-bit value, so twelve large counts cannot wrap
    // to a negative total.
    int64_t sum = 0;
    for (int32_t c : counts) sum += c > 0 ? c : 0;
    const int32_t total = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    const uint8_t* filters = FilterSettings();
    const bool filtering = GetPreferences().GetInt(pref::EnableFiltering) == 1;
    const CountRow* names = PlatformIconTable();
    int32_t n = 0;
    for (int k = 0; k < 12; ++k) {
        // Platforms without logins get no row, and n advances only for rows that are added. With
        // Windows 5, Mac 0 and Unix 3, Unix is k 2 but goes into row 1.
        if (counts[k] <= 0) continue;
        // The total cannot be 0 here, because this positive count is part of it. Counts of 30 and
        // 10 give 75 and 25 percent.
        const float percent = static_cast<float>(counts[k]) / static_cast<float>(total) * 100.0f;
        if (fileName == kAllFiles) {
            // Reading names[k] is within the table: a positive count means PlatformCounts reached
            // this row before any closing id of 0. The tag 0 leaves the row's button without a
            // details command, since details are built for one file.
            FillPlatformRows(form, n++, names[k].id, names[k].name ? names[k].name : "", counts[k], total, percent, false, 0);
        } else {
            const PlatformRow& row = kPlatforms[k];
            // The mark needs three things: filtering switched on in the preferences, filter
            // settings present, and this platform's byte equal to exactly 1.
            const bool mark = filtering && filters && filters[row.filterByte] == 1;
            FillPlatformRows(form, n++, row.icon, row.name, counts[k], total, percent, mark, row.command);
        }
    }
    SetText(form, 1039, std::to_string(total));
    return 1;
}

int BuildClientPlatformChart(CFormWind* window, const std::string& fileName, int yScaleKind, int valueTableFlag) {
    int32_t counts[12];
    ChartLabels labels;
    ChartValues values;
    // For a file that was not analysed both lists stay empty and ShowOsChart is still called with
    // them. Otherwise each label is added together with its value, so the two lists keep the same
    // length and order.
    if (PlatformCounts(fileName, counts)) {
        for (const auto& c : kChartOrder) {
            if (counts[c.row] <= 0) continue;
            labels.push_back(c.label);
            values.push_back(counts[c.row]);
        }
    }
    ShowOsChart(labels, values, yScaleKind, valueTableFlag, window, kOsChartBox);
    return 1;
}

// Only the first seven of the twelve platforms are given, so logins from Sync onwards are in none
// of these counts. On failure the caller still gets seven zeros along with false.
bool ClassicPlatformCounts(const std::string& fileName, int32_t counts[7]) {
    int32_t all[12];
    if (!PlatformCounts(fileName, all)) {
        std::memset(counts, 0, 7 * sizeof(int32_t));
        return false;
    }
    // Windows, Mac, Unix, Dos, Clui, Pda, Others: the order of the OS chart's own labels.
    std::memcpy(counts, all, 7 * sizeof(int32_t));
    return true;
}

int DrawPlatformChart(CFormWind* window) {
    CForm* form = window ? window->GetForm() : nullptr;
    CBox* box = form ? form->FindBox(kOsChartBox) : nullptr;
    if (!box) return 1;
    int32_t counts[7];
    // The result can be ignored because a failed lookup fills the array with zeros, and the chart
    // is then drawn from those.
    ClassicPlatformCounts(CReportWindows::SelectedFile(), counts);
    const RECT& r = box->Bounds();
    CChart chart;
    if (!chart.CreateImage(r.right - r.left, r.bottom - r.top, false)) return 1;
    MemHandle png = chart.DrawOsChart(counts, true);
    if (png) {
        // The box takes a plain pointer and length, so the handle must stay locked during the
        // call; it is unlocked and freed only afterwards.
        form->SetBoxPictureData(box, LockHandle(png), static_cast<int32_t>(GetHandleLength(png)));
        UnlockHandle(png);
        FreeHandle(&png);
    }
    chart.FreeImage();
    return 1;
}

// Works out the gauges without touching a window. For all files the values are raw counts, for one
// file they are percentages; an unknown file gives an empty box list, which ShowPlatformGauges
// takes as nothing to show.
PlatformGauges PlatformGaugeValues(const std::string& fileName) {
    PlatformGauges g;
    if (fileName == kAllFiles) {
        // The run's counts; the largest of the first six is every gauge's full scale.
        const CountRow* rows = PlatformChartTable();
        for (int k = 0; k < 7 && rows[k].id != 0; ++k) {
            g.boxes.push_back(static_cast<int16_t>(rows[k].id));
            g.values.push_back(rows[k].counter ? *rows[k].counter : 0);
        }
        // The seventh row gets a gauge but is left out of both the maximum and the total.
        for (size_t k = 0; k < g.values.size() && k < 6; ++k) {
            g.maximum = std::max(g.maximum, g.values[k]);
            g.total += g.values[k];
        }
        return g;
    }
    int32_t counts[7];
    if (!ClassicPlatformCounts(fileName, counts)) return g;
    int64_t sum = 0;
    for (int32_t c : counts) sum += c;
    g.total = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    // For one file the values are whole percentages, so the scale is a fixed 100 rather than the
    // largest count.
    g.maximum = 100;
    g.moveUp = true;
    for (int k = 0; k < 7; ++k) {
        g.boxes.push_back(static_cast<int16_t>(1120 + k));
        // Multiplied in 64 bits because a count above about 21 million times 100 would overflow
        // 32. The division drops the fraction, so three equal counts give 33 each and the gauges
        // may add up to less than 100. A sum of 0 gives 0 instead of a division by zero.
        g.values.push_back(sum > 0 ? static_cast<int32_t>(static_cast<int64_t>(counts[k]) * 100 / sum) : 0);
    }
    return g;
}

int ShowPlatformGauges(CFormWind* window, const std::string& fileName) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return 1;
    const PlatformGauges g = PlatformGaugeValues(fileName);
    for (size_t k = 0; k < g.boxes.size(); ++k) {
        CBox* gauge = form->FindBox(g.boxes[k]);
        if (!gauge) continue;
        // A local copy, because SetProperty is given the address of a 4-byte value and g is const.
        int32_t maximum = g.maximum;
        gauge->SetProperty(22, &maximum, 4, 3);
        form->SetBoxValue(gauge, g.values[k]);
    }
    // Without gauges the total in 1039 keeps its former text instead of turning to 0.
    if (g.boxes.empty()) return 1;
    SetText(form, 1039, std::to_string(g.total));
    if (CBox* box = g.moveUp ? form->FindBox(1061) : nullptr) {
        RECT r = box->Bounds();
        r.top -= 200;
        r.bottom -= 200;
        box->SetBounds(r);
        box->Invalidate(0);
    }
    return 1;
}

}  // namespace mainprotocol

// Registers the functions through which this report kind is made, given its login details and
// summarised, so it must run before a window of the kind is opened.
void InstallMainProtocolWindow() {
    ReportKindOps ops;
    ops.make = &MakeMain;
    ops.openLoginDetails = &OpenDetails;
    ops.showHitsSummary = &ShowMainProtocolSummary;
    SetReportKindOps(ReportKind::Quillane, ops);
}
