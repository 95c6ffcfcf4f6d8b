// The Charts window: its button preparation, the all-methods charts and each method's charts.
#include "viewer/charts_window.h"

#include <algorithm>

#include "core/analysis_data.h"
#include "core/preferences.h"
#include "core/record_filters.h"
#include "data/report_controller.h"
#include "data/report_text.h"
#include "output/chart.h"
#include "runtime/services/settings.h"
#include "viewer/report_windows.h"
#include "windows/command_handler.h"
#include "windows/form.h"

using report::kAllFiles;

namespace {

// Cursor ids for DoCommand, which shows the second while it works and puts the first back before
// it hides the window or hands on to CForm.
constexpr int32_t kArrowCursor = 137;
constexpr int32_t kWaitCursor = 4;
// The picture boxes of the charts by hour, by weekday and by month, in that order. The all-methods
// charts and each method's charts use the same three boxes, so drawing one set replaces the other.
constexpr int16_t kDailyBox = 1063, kWeeklyBox = 1012, kMonthlyBox = 1014;
// The service name "All" (item 20 of the charts' service names): the all-methods charts are titled
// with it, as each method's charts are with the method's name.
constexpr int kAllServices = 20;

// Box, command, service, count index, hour block, file block, file slot, marker, filter column.
const ChartsButton kButtons[] = {
    {1002, 113, 1, 0, 0, 0, 0, 1031, kColGui},
    {1008, 103, 3, 1, 2, 2, 2, 1032, kColHttp},
    {1007, 102, 2, 2, 1, 1, 1, 1033, kColVoice},
    {1011, 104, 4, 3, 3, 3, 3, 1034, kColPop},
    {1001, 105, 5, 4, 4, 4, 4, 1035, kColImap},
    {1004, 106, 6, 5, 5, 5, 5, 1036, kColSmtp},
    {1005, 107, 7, 6, 6, 6, 6, 1037, kColNntp},
    {1010, 108, 8, 7, 7, 7, 7, 1038, kColFtp},
    {1046, 110, 17, 9, 9, 10, 11, 1039, kColFinger},
    {1009, 111, 18, 10, 10, 11, 10, 1040, kColLdap},
    {1030, 109, 9, 11, 11, 9, 9, 1041, kColGateway},
    // The CIFS marker stays as the template has it: no filter column stands for CIFS.
    {1081, 114, 19, 8, 8, 8, 8, 0, -1},
};

CFormWind* ChartsWindow() { return GetReportKindWindow(ReportKind::Charts); }

// Draws one chart into a picture box of the window: an image of the box's size, the legend when
// "ImIncData" is 1, the PNG put into the box. False when the box is missing.
template <typename Draw>
bool DrawInto(CFormWind* window, int16_t boxId, Draw draw) {
    // A null window ends here as a missing form does, so callers may pass the result of a failed
    // lookup or cast straight in.
    CForm* form = window ? window->GetForm() : nullptr;
    RECT r{};
    if (!form || !form->FindBox(boxId) || !form->GetBoxBounds(boxId, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    // A box without area gets no image and counts as not drawn.
    if (width <= 0 || height <= 0) return false;
    CChart chart;
    chart.CreateImage(width, height, GetPreferences().GetInt(pref::ImIncData) == 1);
    MemHandle png = draw(chart);
    // Without a handle from the draw call the box keeps what it showed before, yet the result is
    // still true: it tells that the box was usable, not that a picture came out.
    if (png) {
        form->SetBoxTextFromHandle(boxId, png);
        FreeHandle(&png);
    }
    chart.FreeImage();
    return true;
}

}  // namespace

// Finds a method's row by its button command. The pointer is into the static table, so it stays
// valid and must not be freed. Command 112 (all methods) and 101 have no row and give null, which
// DoCommand relies on to tell them apart.
const ChartsButton* ChartsButtonOfCommand(int32_t command) {
    for (const ChartsButton& b : kButtons)
        if (b.command == command) return &b;
    return nullptr;
}

// Copies one 24-hour row of the run's counts. The row must come from hourBlock: the table's index
// columns differ for the same method, as with command 110, which has hour block 9, file block 10
// and file slot 11.
std::array<int32_t, 24> MethodHourlyLogins(const AnalysisDataSet& ds, const ChartsButton& method) {
    std::array<int32_t, 24> out{};
    std::copy(ds.state->HourlyLogins[method.hourBlock], ds.state->HourlyLogins[method.hourBlock] + 24, out.begin());
    return out;
}

// Adds up one method's weekdays over the analysed files. The sums are 64-bit so that adding many
// files cannot wrap before the clamp below.
std::array<int32_t, 7> MethodWeekdayLogins(const AnalysisDataSet& ds, const ChartsButton& method) {
    std::array<int64_t, 7> sums{};
    for (const FileAnalysis& f : *ds.fileAnalyses)
        for (int d = 1; d <= 7; ++d) sums[static_cast<size_t>(d - 1)] += f.WeekdayLogins[method.fileBlock][d];
    std::array<int32_t, 7> out{};
    // A total outside the 32-bit range stops at its limit instead of turning into a number of the
    // wrong sign.
    for (size_t i = 0; i < 7; ++i) out[i] = static_cast<int32_t>(std::clamp<int64_t>(sums[i], INT32_MIN, INT32_MAX));
    return out;
}

std::array<int32_t, 12> MethodMonthLogins(const AnalysisDataSet& ds, const ChartsButton& method) {
    std::array<int64_t, 12> sums{};
    // A file counts whole in the month of its last counted record; a file without one in none.
    for (const FileAnalysis& f : *ds.fileAnalyses) {
        // The month becomes an index below, so anything outside 1 to 12 must be skipped or it
        // would write outside the array. Month 3 adds to sums[2].
        if (f.RecordMonth < 1 || f.RecordMonth > 12) continue;
        sums[static_cast<size_t>(f.RecordMonth - 1)] += f.AccessLogins[method.fileSlot];
    }
    std::array<int32_t, 12> out{};
    for (size_t i = 0; i < 12; ++i) out[i] = static_cast<int32_t>(std::clamp<int64_t>(sums[i], INT32_MIN, INT32_MAX));
    return out;
}

// Takes a fresh data set on each call, so the chart follows the current counts. False also when no
// Charts window is open.
bool ShowChartsHourlyChart() {
    AnalysisDataSet ds = LiveDataSet();
    const std::array<int32_t, 24> hours = CReportController::HourlyLoginTotal(ds);
    return DrawInto(ChartsWindow(), kDailyBox, [&](CChart& c) { return c.DrawDailyLoginsChart(hours.data(), kAllServices); });
}

bool ShowChartsWeekdayChart() {
    AnalysisDataSet ds = LiveDataSet();
    const std::array<int32_t, 7> days = CReportController::WeekdayLoginTotals(ds);
    return DrawInto(ChartsWindow(), kWeeklyBox, [&](CChart& c) { return c.DrawWeeklyLoginsChart(days.data(), kAllServices); });
}

bool ShowChartsMonthlyChart() {
    AnalysisDataSet ds = LiveDataSet();
    const std::array<int32_t, 12> months = CReportController::MonthLoginTotals(ds);
    return DrawInto(ChartsWindow(), kMonthlyBox, [&](CChart& c) { return c.DrawMonthlyLoginsChart(months.data(), kAllServices); });
}

// These three names do not tell the period: they draw the hours, the weekdays and the months, in
// that order. Their callers do not learn whether a box was missing.
void BuildLoginChartSeries() { ShowChartsHourlyChart(); }
void BuildFileChartSeries() { ShowChartsWeekdayChart(); }
void BuildProtocolChartSeries() { ShowChartsMonthlyChart(); }

CForm* CChartsWindow::NewForm() { return new CChartsForm(); }

// Unlike the weekly and monthly calls, this one does not look its counts up: the caller passes 24
// hours that belong to the given service. The result is 1 whether or not a chart was drawn.
int CChartsForm::DrawDailyChart(const int32_t* hours, int32_t service) {
    DrawInto(dynamic_cast<CFormWind*>(GetWindow()), kDailyBox,
             [&](CChart& c) { return c.DrawDailyLoginsChart(hours, static_cast<int>(service)); });
    return 1;
}

// Finds the method by service code, not by command. A code outside the table, such as 20 for all
// methods, leaves the chart as it was and still returns 1.
int CChartsForm::DrawWeeklyChart(int32_t service) {
    const ChartsButton* method = nullptr;
    for (const ChartsButton& b : kButtons)
        if (b.service == service) method = &b;
    if (!method) return 1;
    AnalysisDataSet ds = LiveDataSet();
    const std::array<int32_t, 7> days = MethodWeekdayLogins(ds, *method);
    DrawInto(dynamic_cast<CFormWind*>(GetWindow()), kWeeklyBox,
             [&](CChart& c) { return c.DrawWeeklyLoginsChart(days.data(), static_cast<int>(service)); });
    return 1;
}

// Works as DrawWeeklyChart does, but the counts come from the method's file slot and each file's
// month.
int CChartsForm::DrawMonthlyChart(int32_t service) {
    const ChartsButton* method = nullptr;
    for (const ChartsButton& b : kButtons)
        if (b.service == service) method = &b;
    if (!method) return 1;
    AnalysisDataSet ds = LiveDataSet();
    const std::array<int32_t, 12> months = MethodMonthLogins(ds, *method);
    DrawInto(dynamic_cast<CFormWind*>(GetWindow()), kMonthlyBox,
             [&](CChart& c) { return c.DrawMonthlyLoginsChart(months.data(), static_cast<int>(service)); });
    return 1;
}

// Command 112 redraws the three charts for all methods, a method's command redraws them for that
// method, and the rest go to the shared dispatcher. For example, 103 finds service 3 and reads
// hour block 2.
int CChartsForm::DoCommand(int32_t command) {
    SetCursorById(kWaitCursor);
    if (command == 112) {
        BuildLoginChartSeries();
        BuildFileChartSeries();
        BuildProtocolChartSeries();
    } else if (const ChartsButton* method = ChartsButtonOfCommand(command)) {
        AnalysisDataSet ds = LiveDataSet();
        const std::array<int32_t, 24> hours = MethodHourlyLogins(ds, *method);
        DrawWeeklyChart(method->service);
        DrawMonthlyChart(method->service);
        DrawDailyChart(hours.data(), method->service);
    } else {
        CReportWindows::DispatchReportCommand(command);
    }
    SetCursorById(kArrowCursor);
    // Command 101 has already been through the dispatcher above. It then only hides the window,
    // which is not destroyed here, and does not reach CForm.
    if (command == 101) {
        if (CView* window = GetWindow()) window->Hide();
        return 1;
    }
    CForm::DoCommand(command);
    return 1;
}

// Sets the selected file before the base class handles the click, so that whatever the click
// starts already sees it. With no analysed files the selection stays as it is.
void CChartsForm::MouseDown(int x, int y) {
    // The window covers the whole run: the current file is the one analysed file, or "All Files".
    AnalysisDataSet ds = LiveDataSet();
    const size_t files = ds.fileAnalyses ? ds.fileAnalyses->size() : 0;
    if (files == 1) {
        const FileAnalysis& f = ds.fileAnalyses->front();
        // The name field may fill its array without a closing zero, hence the bounded length. The
        // name found through the index is preferred, and the field itself serves when there is no
        // index or that name is empty.
        const int32_t index = CReportController::FileIndexOf(ds, std::string(f.Name, strnlen(f.Name, sizeof f.Name)));
        std::string name = index >= 0 ? CReportController::FileNameOf(ds, index) : std::string();
        if (name.empty()) name.assign(f.Name, strnlen(f.Name, sizeof f.Name));
        CReportWindows::SetSelectedFile(name);
    } else if (files > 1) {
        CReportWindows::SetSelectedFile(kAllFiles);
    }
    CForm::MouseDown(x, y);
}

int OpenChartsView(CReportWindow* window, const ReportOpenArgs&) {
    CForm* form = window ? window->GetForm() : nullptr;
    if (!form) return 1;
    const AnalysisState& a = GetAnalysisState();
    // Buttons are only hidden here and none is shown again, so the form must come in with its
    // buttons visible.
    for (const ChartsButton& b : kButtons)
        if (a.ProtocolLogins[b.countIndex] == 0) form->HideBoxByID(b.box);
    if (GetPreferences().GetInt(pref::EnableFiltering) == 1) {
        const uint8_t* filters = FilterSettings();
        // The tests on marker and column must come before the array access: the row for box 1081
        // has column -1, which would read in front of the filter settings.
        for (const ChartsButton& b : kButtons)
            if (b.marker != 0 && b.filterColumn >= 0 && filters && filters[b.filterColumn] == 1)
            {
                form->EnableBoxByID(b.marker, true);
                form->ShowBoxByID(b.marker, true);
            }
    }
    // These draw into the window registered for the Charts kind, not into the parameter, so the
    // lookup must already find this window or the boxes stay empty.
    BuildLoginChartSeries();
    BuildFileChartSeries();
    BuildProtocolChartSeries();
    CReportWindows::AttachReportWindow(window);
    window->Show();
    window->BringToFront();
    return 0;
}
