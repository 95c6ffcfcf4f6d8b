// The drawing half of the picture-box charts: a quick succession of random bar charts, one bar more
// each time, and then the real chart, each frame handed over as a PNG.
#include <cstdlib>

#include "core/code_tables.h"
#include "core/table_lookups.h"
#include "diagnostics/base/clock.h"
#include "output/chart.h"

namespace {

// The frames of one box: build-up charts of 1 to count random values (1 to 10), then the values.
void DrawFrames(CChart chart, const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable,
                int width, int height, const std::string& title, bool setTexts, const ChartFrameSink& sink) {
    std::srand(TickCount());
    ChartValues buildUp;
    auto frame = [&](const ChartValues& shown) {
        chart.CreateImage(width, height, false);
        if (setTexts) {
            chart.title = title;
            chart.yCaption = "Hits";
        }
        chart.valueHeading = yKind == 1 ? "Count" : "Per";
        chart.requestedYScaleKind = yKind;
        chart.requestedXAxisKind = 4;
        chart.valueTableFlag = valueTable;
        const MemHandle handle = chart.DrawSeriesChart(labels, shown);
        if (sink) sink(handle);
        else if (handle) {
            MemHandle h = handle;
            FreeHandle(&h);
        }
    };
    for (size_t k = 0; k < values.size(); ++k) {
        buildUp.push_back(std::rand() % 10 + 1);
        frame(buildUp);
    }
    frame(values);
    chart.FreeImage();
}

}  // namespace

void ShowPeriodChart(int32_t code, const int32_t* values, int count, int yKind, int valueTable, int width,
                     int height, const ChartFrameSink& sink) {
    const NameCodeRow* table = nullptr;
    const ChartTitleRow* titles = nullptr;
    switch (count) {
    case 7: table = WeekdayNameTable; titles = WeeklyChartTitleTable; break;
    case 12: table = MonthNameTable; titles = MonthlyChartTitleTable; break;
    case 24: table = HourNumberTable; titles = ChartTitleTable; break;
    default: break;
    }
    ChartLabels labels;
    for (int i = 0; table && i < count && table[i].name; ++i) labels.emplace_back(table[i].name);
    const char* title = titles ? FindChartNameByCode(code, titles, 0) : nullptr;
    ChartValues list;
    if (values && count > 0) list.assign(values, values + count);
    DrawFrames(CChart(), labels, list, yKind, valueTable, width, height, title ? title : "", true, sink);
}

void ShowOsChart(const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable, int width,
                 int height, const ChartFrameSink& sink) {
    DrawFrames(CChart(), labels, values, yKind, valueTable, width, height, "OS Chart", true, sink);
}

void ShowCountChart(CChart chart, const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable,
                    int width, int height, const ChartFrameSink& sink) {
    DrawFrames(chart, labels, values, yKind, valueTable, width, height, std::string(), false, sink);
}
