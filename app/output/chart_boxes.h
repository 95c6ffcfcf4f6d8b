// The picture-box charts in a form window: each frame sized to the picture box, put into it and
// shown at once. A null window or a missing box draws nothing. (The drawing half is in chart.h.)
#pragma once
#include <cstdint>

#include "output/chart.h"

class CFormWind;

// The picture box of the activity-type detail window and of the main client protocol's report.
constexpr int16_t kCountChartBox = 1001;
constexpr int16_t kOsChartBox = 1006;

void ShowPeriodChart(int32_t code, const int32_t* values, int count, CFormWind* window, int16_t boxId, int yKind,
                     int valueTable);
// The y-scale kind and the value-table flag come from two controls of the window's form; the kind
// is read again for the last frame.
void ShowPeriodChartFromControls(int32_t code, const int32_t* values, int count, CFormWind* window, int16_t boxId,
                                 int16_t kindControl, int16_t tableControl);
void ShowOsChart(const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable, CFormWind* window,
                 int16_t boxId = kOsChartBox);
void ShowCountChart(CChart chart, const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable,
                    CFormWind* window, int16_t boxId = kCountChartBox);
