// The "Charts" form of the comparison (1020): the two sides as two series by hour, weekday and
// month, for all logins or one protocol's button, and the buttons of protocols neither side used
// hidden. Each chart goes into the picture box of the window whose form got the command.
#include <algorithm>
#include <memory>

#include "compare/comparison_files.h"
#include "compare/comparison_report_window.h"
#include "data/report_text.h"
#include "output/chart.h"
#include "output/chart_pixels.h"
#include "runtime/memhandle.h"
#include "viewer/report_windows.h"
#include "windows/form.h"

namespace {

// Draws the two sides of a comparison as paired series. A button command is looked up in a table
// giving a chart code and a protocol index. The code goes to the series builders, which turn it
// back into the protocol's storage slots and fill arrays of 24, 7 or 12 counts, and then to the
// drawing helper, which picks the chart routine and picture box by period. Code 20 stands for all
// logins and sums over protocols instead. Hours come from a side's run-wide state, weekdays and
// months from its file analyses. The form has to be open before anything is drawn.
constexpr int32_t kAllLoginsChart = 20;
constexpr int16_t kHourlyChartBox = 1063, kWeekdayChartBox = 1012, kMonthChartBox = 1014;
constexpr int kChartWidth = 518, kChartHeight = 387;

// Chart codes and protocol indexes are separate numberings: command 103 draws chart 3 but reads
// protocol 5. The 0 in the all-logins row selects nothing, because the series builders test the
// chart code before they use any slot.
struct ChartCommandRow {
    int32_t command;
    int32_t chartCode;
    int32_t protocolIndex;
};
// Each button's command, the chart code it draws and the protocol whose counters it reads.
constexpr ChartCommandRow kChartCommands[] = {
    {112, kAllLoginsChart, 0}, {113, 1, 1},  {102, 2, 2},   {103, 3, 5},   {104, 4, 6},
    {105, 5, 7},              {106, 6, 8},  {107, 7, 9},   {108, 8, 10},  {109, 9, 3},
    {110, 17, 11},            {111, 18, 12}, {114, 19, 13},
};

// The button of each protocol hit count of an analysis block (count order).
constexpr int16_t kCountButtons[12] = {1002, 1008, 1007, 1011, 1001, 1004, 1005, 1010, 1081, 1046, 1009, 1030};

// Searches the command table by chart code, so code 17 gives protocol 11. A code that is not in
// the table gives -1.
int32_t ProtocolOfChart(int32_t chartCode) {
    for (const ChartCommandRow& row : kChartCommands)
        if (row.chartCode == chartCode) return row.protocolIndex;
    return -1;
}

enum class Period { Hour, Weekday, Month };

// Both arrays must have the length that the period implies: 24 hours, 7 weekdays or 12 months. The
// box starts as the hourly one, which is why only the other two cases set it.
void DrawInto(CComparisonReportWindow* window, Period period, const int32_t* left, const int32_t* right,
              int32_t chartCode) {
    // The box shows the chart's pixels; its PNG is made only when the box's bytes are asked for.
    const auto chart = ChartForBox();
    chart->CreateImage(kChartWidth, kChartHeight, false);
    MemHandle png = 0;
    int16_t box = kHourlyChartBox;
    switch (period) {
        case Period::Hour: png = chart->DrawDailyComparisonChartTwin(left, right, chartCode); break;
        case Period::Weekday:
            png = chart->DrawWeeklyComparisonChart(left, right, chartCode);
            box = kWeekdayChartBox;
            break;
        case Period::Month:
            png = chart->DrawMonthlyComparisonChart(left, right, chartCode);
            box = kMonthChartBox;
            break;
    }
    // A form without the box receives nothing.
    PutChartPicture(window->GetForm(), box, png, chart);
}

const AnalysisDataSet& Side(int side) { return GetComparisonDataSet(side).Bundle(); }

}  // namespace

// Clears all 24 counts before any early return, so a side without state, or a protocol without an
// hourly block, is drawn as zeros and not as leftover stack values.
void ComparisonHourlySeries(const AnalysisDataSet& side, int32_t chartCode, int32_t out[24]) {
    std::fill(out, out + 24, 0);
    if (!side.state) return;
    const AnalysisState& a = *side.state;
    if (chartCode == kAllLoginsChart) {
        // Adds the same hour across every protocol block: 3 logins at hour 9 in one block and 5 in
        // another make out[9] 8.
        for (int b = 0; b < kProtocolBlocks; ++b)
            for (int h = 0; h < 24; ++h) out[h] += a.HourlyLogins[b][h];
        return;
    }
    const report::ProtocolSlots slots = report::SlotsOf(ProtocolOfChart(chartCode));
    if (slots.runHourBlock < 0 || slots.runHourBlock >= kProtocolBlocks) return;
    std::copy(a.HourlyLogins[slots.runHourBlock], a.HourlyLogins[slots.runHourBlock] + 24, out);
}

// Adds up the side's file analyses, since this series does not read the run-wide state. No
// analyses, or no weekday block for the protocol, leaves seven zeros.
void ComparisonWeekdaySeries(const AnalysisDataSet& side, int32_t chartCode, int32_t out[7]) {
    std::fill(out, out + 7, 0);
    if (!side.fileAnalyses) return;
    const report::ProtocolSlots slots = report::SlotsOf(ProtocolOfChart(chartCode));
    const bool all = chartCode == kAllLoginsChart;
    if (!all && (slots.fileBlock < 0 || slots.fileBlock >= kProtocolBlocks)) return;
    // The stored weekday arrays are read from index 1 to 7, so out[0] takes entry 1 and out[6]
    // takes entry 7; entry 0 is not used.
    for (const FileAnalysis& fa : *side.fileAnalyses)
        for (int d = 0; d < 7; ++d) out[d] += all ? fa.WeekdayTotal[d + 1] : fa.WeekdayLogins[slots.fileBlock][d + 1];
}

// Each file analysis counts wholly towards its one record month, so the series shows how logins
// spread over files by month.
void ComparisonMonthSeries(const AnalysisDataSet& side, int32_t chartCode, int32_t out[12]) {
    std::fill(out, out + 12, 0);
    if (!side.fileAnalyses) return;
    const report::ProtocolSlots slots = report::SlotsOf(ProtocolOfChart(chartCode));
    const bool all = chartCode == kAllLoginsChart;
    // Months index by the protocol's file slot, not by the file block that the weekday series
    // uses, so the limit here is 12 and not kProtocolBlocks.
    if (!all && (slots.fileSlot < 0 || slots.fileSlot >= 12)) return;
    for (const FileAnalysis& fa : *side.fileAnalyses) {
        // A record without its month (0) or with a month out of range adds to no month.
        if (fa.RecordMonth < 1 || fa.RecordMonth > 12) continue;
        int32_t total = 0;
        if (all) {
            for (int32_t count : fa.AccessLogins) total += count;
        } else {
            total = fa.AccessLogins[slots.fileSlot];
        }
        // Month 3 goes to out[2]. Files with the same month number add together, whatever year
        // they come from.
        out[fa.RecordMonth - 1] += total;
    }
}

int CComparisonReportWindow::DrawAllLoginsHourlyChart() {
    int32_t left[24], right[24];
    ComparisonHourlySeries(Side(kLeftSide), kAllLoginsChart, left);
    ComparisonHourlySeries(Side(kRightSide), kAllLoginsChart, right);
    DrawInto(this, Period::Hour, left, right, kAllLoginsChart);
    return 1;
}

// The weekday and month builders recognise the all-logins code themselves, so these two wrappers
// only pass it on.
int CComparisonReportWindow::DrawAllLoginsWeekdayChart() { return DrawProtocolWeekdayChart(kAllLoginsChart); }

int CComparisonReportWindow::DrawAllLoginsMonthChart() { return DrawProtocolMonthChart(kAllLoginsChart); }

int CComparisonReportWindow::DrawProtocolWeekdayChart(int32_t chartCode) {
    int32_t left[7], right[7];
    ComparisonWeekdaySeries(Side(kLeftSide), chartCode, left);
    ComparisonWeekdaySeries(Side(kRightSide), chartCode, right);
    DrawInto(this, Period::Weekday, left, right, chartCode);
    return 1;
}

int CComparisonReportWindow::DrawProtocolMonthChart(int32_t chartCode) {
    int32_t left[12], right[12];
    ComparisonMonthSeries(Side(kLeftSide), chartCode, left);
    ComparisonMonthSeries(Side(kRightSide), chartCode, right);
    DrawInto(this, Period::Month, left, right, chartCode);
    return 1;
}

// Takes finished series of 24 counts from the caller, unlike the weekday and month methods, which
// build their own from the chart code.
int CComparisonReportWindow::DrawProtocolHourlyChart(const int32_t* left, const int32_t* right, int32_t chartCode) {
    DrawInto(this, Period::Hour, left, right, chartCode);
    return 1;
}

// Returns true once a table row matches and its three charts are drawn, and false for a command
// that is no chart button. Command 104, for example, draws chart 4 from the counters of protocol
// 6.
bool CComparisonReportWindow::DoChartCommand(int32_t command) {
    for (const ChartCommandRow& row : kChartCommands) {
        if (row.command != command) continue;
        if (row.chartCode == kAllLoginsChart) {
            DrawAllLoginsHourlyChart();
            DrawAllLoginsWeekdayChart();
            DrawAllLoginsMonthChart();
            return true;
        }
        DrawProtocolWeekdayChart(row.chartCode);
        DrawProtocolMonthChart(row.chartCode);
        int32_t left[24], right[24];
        ComparisonHourlySeries(Side(kLeftSide), row.chartCode, left);
        ComparisonHourlySeries(Side(kRightSide), row.chartCode, right);
        DrawProtocolHourlyChart(left, right, row.chartCode);
        return true;
    }
    return false;
}

// Hides a button only when both sides count zero, so a protocol used on one side keeps its button.
// If either side has no state there is nothing to judge by and the buttons stay as they are.
// Nothing here shows a hidden button again.
void CComparisonReportWindow::HideEmptyChartButtons() {
    CForm* form = GetForm();
    const AnalysisDataSet &left = Side(kLeftSide), &right = Side(kRightSide);
    if (!form || !left.state || !right.state) return;
    // The same index picks the count and its button, so kCountButtons must keep the order of
    // ProtocolLogins: two zeros at index 0 hide box 1002.
    for (int i = 0; i < 12; ++i)
        if (left.state->ProtocolLogins[i] == 0 && right.state->ProtocolLogins[i] == 0)
            form->HideBoxByID(kCountButtons[i]);
}

// OpenForm has to come before the draw calls, because each chart is placed through the window's
// form. The window opens on the all-logins charts.
int OpenComparisonChartsWindow() {
    auto* window = new CComparisonReportWindow();
    SetCurrentComparisonReportWindow(window);
    window->OpenForm(kComparisonChartsForm, -1, 0, 0, -1, 0, 0, nullptr);
    CReportWindows::SetupToolBar(window, kComparisonToolBar);
    CReportWindows::SetWindowIcon(window, 11002);
    window->Show();
    window->BringToFront();
    window->DrawAllLoginsHourlyChart();
    window->DrawAllLoginsWeekdayChart();
    window->DrawAllLoginsMonthChart();
    window->HideEmptyChartButtons();
    return 1;
}
