// The picture-box charts: a quick succession of random bar charts, one bar more each time, and
// then the real chart, each frame handed over as a PNG (the drawing half) and shown in a picture
// box of a form window, sized to the box (the window half).
#include "output/chart_boxes.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "core/code_tables.h"
#include "core/table_lookups.h"
#include "diagnostics/base/clock.h"
#include "output/chart.h"
#include "windows/form.h"
#include "windows/form_wind.h"

namespace {

// The y-scale kind of the last frame, given the kind of the build-up (none: the same).
using LastKindProc = std::function<int(int)>;

// The frames of one box: build-up charts of 1 to count random values (1 to 10), then the values.
void DrawFrames(CChart chart, const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable,
                int width, int height, const std::string& title, bool setTexts, const ChartFrameSink& sink,
                const LastKindProc& lastKind = nullptr) {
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
    if (lastKind) yKind = lastKind(yKind);
    frame(values);
    chart.FreeImage();
}

// The labels and title of a period chart by its count (7 days, 12 months, 24 hours; others have none).
void PeriodLabels(int32_t code, int count, ChartLabels* labels, std::string* title) {
    const NameCodeRow* table = nullptr;
    const ChartTitleRow* titles = nullptr;
    switch (count) {
    case 7: table = WeekdayNameTable; titles = WeeklyChartTitleTable; break;
    case 12: table = MonthNameTable; titles = MonthlyChartTitleTable; break;
    case 24: table = HourNumberTable; titles = ChartTitleTable; break;
    default: break;
    }
    for (int i = 0; table && i < count && table[i].name; ++i) labels->emplace_back(table[i].name);
    const char* name = titles ? FindChartNameByCode(code, titles, 0) : nullptr;
    *title = name ? name : "";
}

ChartValues PeriodValues(const int32_t* values, int count) {
    ChartValues list;
    if (values && count > 0) list.assign(values, values + count);
    return list;
}

void DrawPeriodFrames(int32_t code, const int32_t* values, int count, int yKind, int valueTable, int width,
                      int height, const ChartFrameSink& sink, const LastKindProc& lastKind) {
    ChartLabels labels;
    std::string title;
    PeriodLabels(code, count, &labels, &title);
    DrawFrames(CChart(), labels, PeriodValues(values, count), yKind, valueTable, width, height, title, true, sink,
               lastKind);
}

// The form of the window and the size of its picture box; false without either.
bool PictureBox(CFormWind* window, int16_t boxId, CForm** form, int* width, int* height) {
    *form = window ? window->GetForm() : nullptr;
    RECT r{};
    if (!*form || !(*form)->GetBoxBounds(boxId, &r)) return false;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return *width > 0 && *height > 0;
}

// Each frame goes into the picture box, is shown at once and is freed.
ChartFrameSink BoxSink(CForm* form, int16_t boxId) {
    return [form, boxId](MemHandle handle) {
        if (!handle) return;
        form->SetBoxTextFromHandle(boxId, handle);
        form->Update();
        FreeHandle(&handle);
    };
}

// A control's value, 0 when the form has no such control.
int ControlValue(CForm* form, int16_t id) {
    int32_t value = 0;
    return form->GetValueByID(id, &value) ? value : 0;
}

}  // namespace

void ShowPeriodChart(int32_t code, const int32_t* values, int count, int yKind, int valueTable, int width,
                     int height, const ChartFrameSink& sink) {
    DrawPeriodFrames(code, values, count, yKind, valueTable, width, height, sink, nullptr);
}

void ShowOsChart(const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable, int width,
                 int height, const ChartFrameSink& sink) {
    DrawFrames(CChart(), labels, values, yKind, valueTable, width, height, "OS Chart", true, sink);
}

void ShowCountChart(CChart chart, const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable,
                    int width, int height, const ChartFrameSink& sink) {
    DrawFrames(chart, labels, values, yKind, valueTable, width, height, std::string(), false, sink);
}

// ---------------------------------------------------------------------------------------------
// The window half

void ShowPeriodChart(int32_t code, const int32_t* values, int count, CFormWind* window, int16_t boxId, int yKind,
                     int valueTable) {
    CForm* form = nullptr;
    int width = 0, height = 0;
    if (!PictureBox(window, boxId, &form, &width, &height)) return;
    DrawPeriodFrames(code, values, count, yKind, valueTable, width, height, BoxSink(form, boxId), nullptr);
}

void ShowPeriodChartFromControls(int32_t code, const int32_t* values, int count, CFormWind* window, int16_t boxId,
                                 int16_t kindControl, int16_t tableControl) {
    CForm* form = nullptr;
    int width = 0, height = 0;
    if (!PictureBox(window, boxId, &form, &width, &height)) return;
    const int yKind = ControlValue(form, kindControl);
    const int valueTable = ControlValue(form, tableControl);
    // The kind may change while the build-up runs: the real chart takes the control's value then.
    DrawPeriodFrames(code, values, count, yKind, valueTable, width, height, BoxSink(form, boxId),
                     [form, kindControl](int) { return ControlValue(form, kindControl); });
}

void ShowOsChart(const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable, CFormWind* window,
                 int16_t boxId) {
    CForm* form = nullptr;
    int width = 0, height = 0;
    if (!PictureBox(window, boxId, &form, &width, &height)) return;
    ShowOsChart(labels, values, yKind, valueTable, width, height, BoxSink(form, boxId));
}

void ShowCountChart(CChart chart, const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable,
                    CFormWind* window, int16_t boxId) {
    CForm* form = nullptr;
    int width = 0, height = 0;
    if (!PictureBox(window, boxId, &form, &width, &height)) return;
    ShowCountChart(std::move(chart), labels, values, yKind, valueTable, width, height, BoxSink(form, boxId));
}
