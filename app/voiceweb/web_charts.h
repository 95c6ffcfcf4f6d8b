// The web charts as PNG handles of a given size (the size of the picture box that shows them):
// hits per host site, per agent of a kind, and by hour, weekday or month. The caller owns the
// handle; no handle when the size is refused.
#pragma once
#include <cstdint>

#include "runtime/memhandle.h"
#include "voiceweb/web_tables.h"

class CChart;

// Options of the caller: y-scale kind (1 counts, else shares), x-axis kind, value-label flag and
// the first index of the page of bars.
struct WebChartOptions {
    int32_t yScaleKind = 1;
    int32_t xAxisKind = 0;
    int32_t valueLabels = 0;
    int32_t firstIndex = 0;
};

// Given a chart `on`, each chart below is drawn on it and its image kept, for a picture box to take
// its pixels with the PNG instead of decoding the bytes just encoded.
MemHandle ShowHostSiteChart(int32_t host, int32_t width, int32_t height, const WebChartOptions& options,
                            CChart* on = nullptr);
// An empty handle when no agent of the kind was counted (the box shows nothing).
MemHandle ShowWebAgentChart(int32_t host, int32_t kind, int32_t width, int32_t height,
                            const WebChartOptions& options, CChart* on = nullptr);
// Kind 0 hours, 1 weekdays, 2 months of the counters.
MemHandle ShowWebTimeChart(const WebHostStats& stats, int32_t width, int32_t height, int32_t kind,
                           const WebChartOptions& options, CChart* on = nullptr);
// The hourly hits of the host sites, titled "Host Site Hourly Chart".
MemHandle ShowHostSiteHourlyChart(const WebHostStats& stats, int32_t width, int32_t height,
                                  const WebChartOptions& options, CChart* on = nullptr);
MemHandle ShowWebTimeMiniChart(const WebHostStats& stats, int32_t width, int32_t height, int32_t kind);

// The labels and values a time chart of a kind draws (24, 7 or 12; none for another kind).
void WebTimeChartData(const WebHostStats& stats, int32_t kind, std::vector<std::string>* labels,
                      std::vector<int32_t>* values);
