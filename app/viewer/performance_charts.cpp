// The performance windows' list pane and charts: each chart is drawn through CChart at the size of
// its box and handed to the box as its pixels (the PNG made when asked for); the list pane shows
// the counter's samples.
#include "viewer/performance_charts.h"

#include <memory>
#include <string>
#include <utility>

#include "data/data_set.h"
#include "data/report_controller.h"
#include "fields/mem_data_source.h"
#include "fields/zwt_column.h"
#include "fields/zwt_pane.h"
#include "fields/blob_field.h"
#include "output/chart.h"
#include "output/chart_pixels.h"
#include "platform/ui/window.h"
#include "runtime/pstring.h"
#include "viewer/performance_report_window.h"
#include "viewer/performance_stats.h"
#include "viewer/report_windows.h"
#include "windows/box.h"
#include "windows/form.h"
#include "windows/pane.h"

namespace {

constexpr int16_t kListPlace = 1050, kViewChart = 1500;
constexpr int16_t kCounterChart = 1000, kWeekChart = 1005, kMultiChart = 2500;
constexpr const char* kMultiTitle = "Performance Chart";

// Puts the chart into the box when there is one and draws it, and frees the PNG in any case. A
// picture field takes the pixels of the chart's image, its bytes made only when asked for.
bool PutPicture(CForm* form, int16_t id, MemHandle png, const std::shared_ptr<CChart>& chart) {
    bool put = false;
    CBox* box = png && form ? form->FindBox(id) : nullptr;
    if (box && dynamic_cast<CBlobField*>(box)) {
        put = PutChartIntoPictureBox(box, &png, chart);
        // A shown window shows the new chart at once (a click on an hour, a series switched); a
        // window still being filled by its opening paints it with everything else, once.
        CPane* window = box->GetWindow();
        const auto* frame = dynamic_cast<const CPerformanceReportWindow*>(form->GetWindow());
        if (window && window->GetHWND() && IsWindowVisible(window->GetHWND()) && !(frame && frame->Filling()))
            box->RedrawNow(7);
        else
            box->Invalidate(7);
    } else if (box) {
        MakeChartBytesNow(&png, *chart);
        put = form->SetBoxTextFromHandle(id, png);
    }
    if (png) FreeHandle(&png);
    return put;
}

bool Scaled(CForm* form) { return form && form->FindBox(kViewChart) && form->GetValueByID(kViewChart) == 1; }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The chart of the series into its box (the chart keeps its image until it goes).
bool PutSeries(CForm* form, const int32_t* enabled, const uint32_t* colours, const RECT& bounds, int32_t first,
               int32_t last) {
    const auto chart = ChartForBox();
    MemHandle png = 0;
    if (chart->CreateImage(Width(bounds), Height(bounds), false))
        png = chart->DrawPerformanceSeriesChart(kMultiTitle, SelectedPerformanceFile(), enabled, colours, first, last);
    return PutPicture(form, kMultiChart, png, chart);
}

// One counter's chart from hour `first` to `last` on `chart`, which keeps the image.
MemHandle DrawCounterChart(CChart& chart, int32_t fileIndex, int32_t counter, int width, int height, int32_t first,
                           int32_t last, bool scaled) {
    if (!chart.CreateImage(width, height, false)) return 0;
    const std::string title = PerformanceCounterTitle(counter);
    CChart::PerformanceRequest request;
    request.title = title.c_str();
    request.fileIndex = fileIndex;
    request.counter = counter;
    request.firstHour = first;
    request.lastHour = last;
    request.scaled = scaled;
    request.unit = 0;
    return chart.DrawPerformanceChart(request);
}

bool PutCounterChart(CForm* form, int32_t counter, const RECT& bounds, int32_t first, int32_t last) {
    const auto chart = ChartForBox();
    const MemHandle png = DrawCounterChart(*chart, SelectedPerformanceFile(), counter, Width(bounds), Height(bounds),
                                           first, last, Scaled(form));
    return PutPicture(form, kCounterChart, png, chart);
}

}  // namespace

int32_t SelectedPerformanceFile() {
    AnalysisDataSet ds = LiveDataSet();
    return CReportController::GetFileIndex(ds, CReportWindows::SelectedFile());
}

bool SetupPerformanceList(CZwtPane* pane, CMemDataSource* source, CForm* form, int32_t counter) {
    RECT bounds{};
    if (!pane || !source || !form || !form->GetBoxBounds(kListPlace, &bounds) ||
        pane->CreateWithDataSource(bounds, form, nullptr, source, 27) != 0) {
        delete source;
        delete pane;
        return false;
    }
    pane->StandOver(kListPlace);
    pane->PutIndentColumn(1);
    // Each sample's row holds its hour, its clock time and the counter's value: the titles name
    // those (the titles of the login tables, "Time / Count / Percent", would stand over the wrong
    // cells).
    CZwtColumn* group = new CZwtColumn(-3, 12, nullptr, 0, 1, 0, 0, 0, 0);
    pane->InsertColumn(&group, 0);
    const char* const titles[] = {"Hour", "Time", "Value"};
    for (int i = 0; i < 3; ++i) {
        unsigned char title[257];
        CToPStr(title, titles[i]);
        CZwtColumn* column = new CZwtColumn(i, 185, title, 0, 8, 0, 0, 0, 0);
        pane->InsertColumn(&column, i + 1);
    }
    AnalysisDataSet ds = LiveDataSet();
    TextTable table = CReportController::BuildPerformanceSeriesTable(ds, SelectedPerformanceFile(), counter);
    // The source keeps the built text: a large sample table is not copied again.
    source->LoadText(table ? std::move(*table) : std::string(), '\t');
    // Ungrouping takes the loaded rows in and selects the first (once is enough: a second pass
    // over the same text changes nothing).
    pane->SetGroupSortColumn(-1);
    pane->AdjustScrollBars();
    pane->Unhide();
    pane->Invalidate();
    return true;
}

MemHandle RenderPerformanceChart(int32_t fileIndex, int32_t counter, int width, int height, int32_t first,
                                 int32_t last, bool scaled) {
    CChart chart;
    return DrawCounterChart(chart, fileIndex, counter, width, height, first, last, scaled);
}

bool DrawPerformanceChart(CForm* form, int32_t counter, const RECT& bounds) {
    return PutCounterChart(form, counter, bounds, 0, 24);
}

bool DrawPerformanceHourChart(CForm* form, int32_t counter, const RECT& bounds, int32_t hour) {
    return PutCounterChart(form, counter, bounds, hour, hour + 1);
}

bool DrawSevenDayPerformanceChart(CForm* form, int32_t counter, const RECT& bounds) {
    const auto chart = ChartForBox();
    MemHandle png = 0;
    if (chart->CreateImage(Width(bounds), Height(bounds), false)) {
        const std::string title = PerformanceCounterTitle(counter);
        png = chart->DrawSevenDayChart(title.c_str(), SelectedPerformanceFile(), counter, 0, 7);
    }
    return PutPicture(form, kWeekChart, png, chart);
}

bool DrawMultiPerformanceChart(CForm* form, const RECT& bounds, const int32_t* enabled, const uint32_t* colours) {
    return PutSeries(form, enabled, colours, bounds, 0, 24);
}

bool DrawMultiPerformanceHourChart(CForm* form, const int32_t* enabled, const uint32_t* colours, const RECT& bounds,
                                   int32_t hour) {
    return PutSeries(form, enabled, colours, bounds, hour, hour + 1);
}
