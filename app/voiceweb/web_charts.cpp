// The web charts: the counts of the web tables handed to the chart record with their texts.
#include "voiceweb/web_charts.h"

#include "output/chart.h"
#include "voiceweb/agent_tables.h"

namespace {

// Turns web counts into charts and hands each back as a PNG handle. The Show functions gather
// labels and values as two parallel vectors, create the image on a chart, set its texts, copy the
// caller's options with ApplyOptions and draw. A chart passed in by the caller is drawn on and
// keeps its image; without one a local chart is used, and Finish frees its image once the PNG
// exists. The time charts share StartTimeChart, which fetches the slots of a kind through
// WebTimeChartData and refuses a bad kind or size before a title is set.
struct AgentChartTexts {
    int32_t kind;
    const char* title;
    const char* xCaption;
    const char* labelHeading;
};
// ShowWebAgentChart searches these rows by kind. The kAgentUnknown row has empty texts, so that
// kind still gets a chart, just without titles, while a kind with no row here ends in an empty
// handle.
constexpr AgentChartTexts kAgentTexts[] = {
    {kAgentBrowser, "Browsers Chart", "Browsers", "Browsers"},
    {kAgentOs, "OS Chart", "OS", "OS"},
    {kAgentRobot, "Robots Chart", "Robots", "Robots"},
    {kAgentPda, "PDA Browsers Chart", "PDA Browsers", "PDA"},
    {kAgentUnknown, "", "", ""},
};

struct TimeChartTexts {
    const char* title;
    const char* caption;
};
// Indexed directly by the time kind, so the order must stay hours, weekdays, months as in
// WebTimeChartData. StartTimeChart has to accept the kind before this table is read.
constexpr TimeChartTexts kTimeTexts[3] = {{"Daily Chart", "Hour"}, {"Weekly Chart", "Week"}, {"Monthly Chart", "Month"}};

void ApplyOptions(CChart& chart, const WebChartOptions& options) {
    chart.requestedYScaleKind = options.yScaleKind;
    chart.requestedXAxisKind = options.xAxisKind;
    chart.valueTableFlag = options.valueLabels;
}

// A caller's chart keeps its image (a picture box takes its pixels with the PNG); a chart of our
// own lets it go.
MemHandle Finish(CChart& chart, MemHandle png, bool keep = false) {
    if (!keep) chart.FreeImage();
    return png;
}

}  // namespace

MemHandle ShowHostSiteChart(int32_t host, int32_t width, int32_t height, const WebChartOptions& options,
                            CChart* on) {
    ChartLabels labels;
    ChartValues values;
    for (const WebCountRow& row : CountWebHostHits(host)) {
        labels.push_back(row.text);
        values.push_back(row.count);
    }
    CChart own;
    CChart& chart = on ? *on : own;
    // A refused size gives 0, before a text or option of a caller's chart has been changed.
    if (!chart.CreateImage(width, height, false)) return 0;
    chart.title = "Host Site Chart";
    chart.xCaption = "Host Sites";
    chart.yCaption = "Hits";
    chart.labelHeading = "Host Names";
    chart.valueHeading = "Count";
    ApplyOptions(chart, options);
    return Finish(chart, chart.DrawPercentBarChart(labels, values, options.firstIndex), on != nullptr);
}

MemHandle ShowWebAgentChart(int32_t host, int32_t kind, int32_t width, int32_t height,
                            const WebChartOptions& options, CChart* on) {
    std::vector<WebCountRow> rows = CountWebAgents(host, kind, true);
    // Whole rows are sorted before they are split into labels and values, so each count stays with
    // its text, and firstIndex then counts from the largest count down.
    SortCountsDescending(rows);
    // Nothing counted is answered with an empty handle and not with 0, which below stands for a
    // refused size.
    if (rows.empty()) return AllocHandle(0);
    ChartLabels labels;
    ChartValues values;
    for (const WebCountRow& row : rows) {
        labels.push_back(row.text);
        values.push_back(row.count);
    }
    const AgentChartTexts* texts = nullptr;
    for (const AgentChartTexts& t : kAgentTexts) {
        if (t.kind == kind) texts = &t;
    }
    if (!texts) return AllocHandle(0);
    CChart own;
    CChart& chart = on ? *on : own;
    if (!chart.CreateImage(width, height, false)) return 0;
    chart.title = texts->title;
    chart.xCaption = texts->xCaption;
    chart.yCaption = "Hits";
    chart.labelHeading = texts->labelHeading;
    chart.valueHeading = options.yScaleKind == 1 ? "Count" : "Per";
    ApplyOptions(chart, options);
    return Finish(chart, chart.DrawPercentBarChart(labels, values, options.firstIndex), on != nullptr);
}

void WebTimeChartData(const WebHostStats& stats, int32_t kind, std::vector<std::string>* labels,
                      std::vector<int32_t>* values) {
    labels->clear();
    values->clear();
    const char* const* names = kind == 0 ? WebHourLabels : (kind == 1 ? WebWeekdayLabels : WebMonthShortNames);
    const int32_t* slots = kind == 0 ? stats.hours : (kind == 1 ? stats.weekdays : stats.months);
    // For an unknown kind the lines above fall through to the month arrays, and the count of 0
    // keeps them from being read: kind 5 leaves both vectors empty, kind 1 copies 7 slots.
    const int count = kind == 0 ? 24 : (kind == 1 ? 7 : (kind == 2 ? 12 : 0));
    for (int i = 0; i < count; ++i) {
        labels->emplace_back(names[i]);
        values->push_back(slots[i]);
    }
}

namespace {

// The slots of a time chart of a kind and its image; false for another kind or a refused size.
bool StartTimeChart(CChart& chart, const WebHostStats& stats, int32_t width, int32_t height, int32_t kind,
                    ChartLabels* labels, ChartValues* values) {
    // ShowWebTimeChart indexes kTimeTexts with the kind after this call, so the range check here
    // also guards that lookup.
    if (kind < 0 || kind > 2) return false;
    WebTimeChartData(stats, kind, labels, values);
    return chart.CreateImage(width, height, false);
}

}  // namespace

MemHandle ShowWebTimeChart(const WebHostStats& stats, int32_t width, int32_t height, int32_t kind,
                           const WebChartOptions& options, CChart* on) {
    CChart own;
    CChart& chart = on ? *on : own;
    ChartLabels labels;
    ChartValues values;
    if (!StartTimeChart(chart, stats, width, height, kind, &labels, &values)) return 0;
    chart.title = kTimeTexts[kind].title;
    chart.xCaption = kTimeTexts[kind].caption;
    chart.yCaption = "Hits";
    chart.labelHeading = kTimeTexts[kind].caption;
    chart.valueHeading = options.yScaleKind == 1 ? "Count" : "Per";
    ApplyOptions(chart, options);
    return Finish(chart, chart.DrawSeriesChart(labels, values), on != nullptr);
}

MemHandle ShowWebTimeMiniChart(const WebHostStats& stats, int32_t width, int32_t height, int32_t kind) {
    CChart chart;
    ChartLabels labels;
    ChartValues values;
    if (!StartTimeChart(chart, stats, width, height, kind, &labels, &values)) return 0;
    // The small chart takes no options from its caller: counts on the y-axis, x-axis kind 4 and no
    // value labels. No title is set either.
    WebChartOptions options;
    options.yScaleKind = 1;
    options.xAxisKind = 4;
    options.valueLabels = 0;
    ApplyOptions(chart, options);
    return Finish(chart, chart.DrawPlainSeriesChart(labels, values));
}

MemHandle ShowHostSiteHourlyChart(const WebHostStats& stats, int32_t width, int32_t height,
                                  const WebChartOptions& options, CChart* on) {
    CChart own;
    CChart& chart = on ? *on : own;
    ChartLabels labels;
    ChartValues values;
    // Kind 0 is fixed here, so the chart reads stats.hours, whatever else the counters hold.
    if (!StartTimeChart(chart, stats, width, height, 0, &labels, &values)) return 0;
    chart.title = "Host Site Hourly Chart";
    chart.xCaption = "Time";
    chart.yCaption = "Hits";
    chart.labelHeading = "Time";
    chart.valueHeading = "Counts";
    ApplyOptions(chart, options);
    return Finish(chart, chart.DrawSeriesChart(labels, values), on != nullptr);
}
