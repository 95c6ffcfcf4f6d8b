// The performance windows' list pane and charts: each chart is drawn through CChart at the size of
// its box and handed to the box as PNG bytes; the list pane shows the counter's samples.
#include "viewer/performance_charts.h"

#include <string>

#include "data/data_set.h"
#include "data/report_controller.h"
#include "fields/mem_data_source.h"
#include "fields/zwt_pane.h"
#include "output/chart.h"
#include "viewer/performance_stats.h"
#include "viewer/report_windows.h"
#include "windows/form.h"

namespace {

constexpr int16_t kListPlace = 1050, kViewChart = 1500;
constexpr int16_t kCounterChart = 1000, kWeekChart = 1005, kMultiChart = 2500;
constexpr const char* kMultiTitle = "Performance Chart";

// Puts the PNG into the box when there is one, and frees it in any case.
bool PutPicture(CForm* form, int16_t box, MemHandle png) {
    bool put = false;
    if (png && form && form->FindBox(box)) put = form->SetBoxTextFromHandle(box, png);
    if (png) FreeHandle(&png);
    return put;
}

bool Scaled(CForm* form) { return form && form->FindBox(kViewChart) && form->GetValueByID(kViewChart) == 1; }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

MemHandle RenderSeries(const int32_t* enabled, const uint32_t* colours, const RECT& bounds, int32_t first,
                       int32_t last) {
    CChart chart;
    if (!chart.CreateImage(Width(bounds), Height(bounds), false)) return 0;
    const MemHandle png =
        chart.DrawPerformanceSeriesChart(kMultiTitle, SelectedPerformanceFile(), enabled, colours, first, last);
    chart.FreeImage();
    return png;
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
    pane->PutIndentColumn(1);
    CReportWindows::AddListColumns(pane, 3, 185, 0, 29972, 1);
    AnalysisDataSet ds = LiveDataSet();
    const TextTable table = CReportController::BuildPerformanceSeriesTable(ds, SelectedPerformanceFile(), counter);
    MemHandle text = TextTableToHandle(table ? table : TextTable(std::string()));
    if (text) {
        source->LoadText(&text, '\t');
        if (text) FreeHandle(&text);
    }
    pane->SetGroupSortColumn(-1);
    pane->SyncWithSource();
    pane->AdjustScrollBars();
    pane->Unhide();
    pane->Invalidate();
    return true;
}

MemHandle RenderPerformanceChart(int32_t fileIndex, int32_t counter, int width, int height, int32_t first,
                                 int32_t last, bool scaled) {
    CChart chart;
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
    const MemHandle png = chart.DrawPerformanceChart(request);
    chart.FreeImage();
    return png;
}

bool DrawPerformanceChart(CForm* form, int32_t counter, const RECT& bounds) {
    return PutPicture(form, kCounterChart, RenderPerformanceChart(SelectedPerformanceFile(), counter, Width(bounds),
                                                                  Height(bounds), 0, 24, Scaled(form)));
}

bool DrawPerformanceHourChart(CForm* form, int32_t counter, const RECT& bounds, int32_t hour) {
    return PutPicture(form, kCounterChart, RenderPerformanceChart(SelectedPerformanceFile(), counter, Width(bounds),
                                                                  Height(bounds), hour, hour + 1, Scaled(form)));
}

bool DrawSevenDayPerformanceChart(CForm* form, int32_t counter, const RECT& bounds) {
    CChart chart;
    MemHandle png = 0;
    if (chart.CreateImage(Width(bounds), Height(bounds), false)) {
        const std::string title = PerformanceCounterTitle(counter);
        png = chart.DrawSevenDayChart(title.c_str(), SelectedPerformanceFile(), counter, 0, 7);
        chart.FreeImage();
    }
    return PutPicture(form, kWeekChart, png);
}

bool DrawMultiPerformanceChart(CForm* form, const RECT& bounds, const int32_t* enabled, const uint32_t* colours) {
    return PutPicture(form, kMultiChart, RenderSeries(enabled, colours, bounds, 0, 24));
}

bool DrawMultiPerformanceHourChart(CForm* form, const int32_t* enabled, const uint32_t* colours, const RECT& bounds,
                                   int32_t hour) {
    return PutPicture(form, kMultiChart, RenderSeries(enabled, colours, bounds, hour, hour + 1));
}
