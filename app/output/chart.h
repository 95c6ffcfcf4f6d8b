// The chart record: one GD palette image, the geometry of the plot inside it, the texts around it,
// the data of multi-series charts and a palette of 72 series colours, with the frame pieces, the
// renderers, the value tables and every chart operation of the program.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gd.h>

#include "runtime/memhandle.h"

struct NameCodeRow;
struct Preferences;

using ChartValues = std::vector<int32_t>;
using ChartLabels = std::vector<std::string>;

// Largest image a chart accepts on either side.
constexpr int kMaxChartSide = 8192;
// The program's stamp icon and the first country flag picture ('PNGf').
constexpr int16_t kStampIconId = 29150;

// Geometry of the bars of one chart (slot width, gap, bar width); narrowBars when the bars had
// to be widened to 2 pixels, which also flattens the chart's depth to 1.
struct BarGeometry {
    int slot;
    int gap;
    int width;
    bool narrowBars;
};
BarGeometry ComputeBarGeometry(int plotWidth, int count);
// Slots the list renderers give a list: more than 25 values, other than exactly 60, share 25.
int SeriesSlotCount(int count);
// Row height of a value table of `rows` rows in a legend area of `legendHeight` pixels.
int ValueTableRowHeight(int legendHeight, int rowHeight, int rows);

// A computed coordinate or percentage as an int: truncated, and held within a range GD clips
// safely, so that extreme counts from a log never overflow the conversion.
inline int ToPixel(double v) {
    if (!(v == v)) return 0;
    constexpr double kLimit = 1 << 24;
    return static_cast<int>(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
}

// Colours: exact match first, so that no colour takes a second palette entry.
int ChartColour(gdImagePtr im, int r, int g, int b);
// A colour setting (red in the top byte) and its two shades.
int SettingColour(gdImagePtr im, uint32_t setting);
int LightShade(gdImagePtr im, uint32_t setting);
int DarkShade(gdImagePtr im, uint32_t setting);
// The chart settings: the program's, or on this thread those set (none: the program's again).
int32_t ChartSetting(size_t offset);
void SetChartSettings(const Preferences* settings);
// The renderer style 1 to 3; anything else draws as 1.
int ChartStyle();

// The folder charts are saved into (the report folder's "Images" until the report writer points
// it at its run folder). A hook replaces the default.
using ChartFolderHook = std::string (*)();
void SetChartImagesFolderHook(ChartFolderHook hook);
std::string ChartImagesFolder();
// Letters, digits, blank, '.', '-' and '_' stay; any other byte becomes '_'.
std::string SafeChartFileName(const std::string& name);

// Reads the stamp's picture from the resources, decoded for every chart until they give other
// bytes; false when they have none. The stamp drawn on a chart worker is this picture.
bool PrepareChartStamp();

// The static series list of the two-data-set charts.
std::vector<ChartValues>& ChartSeriesList();

class CChart {
public:
    CChart();
    ~CChart();

    // Life cycle and the two ways out.
    void ComputeLayout();
    bool CreateImage(int32_t width, int32_t height, bool legendFlag);
    bool FreeImage();
    // With pngLater set (by a window whose picture box takes the image's pixels and wants the
    // bytes only when asked), an empty handle: the bytes are made later by EncodePng without it.
    MemHandle EncodePng(gdImagePtr im);
    bool pngLater = false;
    bool SavePng(gdImagePtr im, const char* fileName);
    bool DrawTitle(gdImagePtr im, const char* text);
    bool DrawStamp(gdImagePtr im);
    bool DrawPlainStamp(gdImagePtr im);
    bool AllocatePalette(gdImagePtr im);
    gdImagePtr image() const { return image_.p; }

    // Frame pieces.
    bool DrawAxisCaptions(gdImagePtr im, const char* xCaption, const char* yCaption, gdFontPtr font);
    bool DrawGrid(gdImagePtr im, int slots);
    bool DrawPercentLabels100(gdImagePtr im);
    bool DrawPercentLabels110(gdImagePtr im);
    bool DrawValueLabels(gdImagePtr im, int counter);
    bool DrawPerformanceLabels(gdImagePtr im, int counter, bool scaled, int unit);
    bool DrawSeriesYLabels(gdImagePtr im);
    bool DrawSlotLabels(gdImagePtr im, int count, const NameCodeRow* table);
    bool DrawSlotLabelsP(gdImagePtr im, int count, const char* const* labels, gdFontPtr font);
    bool DrawSlotLabelsV(gdImagePtr im, const ChartLabels& labels, gdFontPtr font, bool draw);
    bool DrawSlotLabelsPage(gdImagePtr im, const ChartLabels& labels, gdFontPtr font, int first);
    bool DrawSampledLabels(gdImagePtr im, const ChartLabels& labels, gdFontPtr font);
    bool DrawMinuteLabels(gdImagePtr im, int hour);
    bool DrawTotalLogins(gdImagePtr im, int32_t total);
    bool DrawFlagsBelow(gdImagePtr im, const std::vector<int32_t>& ids);
    bool DrawFlagsBelowAt(gdImagePtr im, const std::vector<int32_t>& ids, bool low);
    bool FitScaleToValues(const ChartValues& values);

    // Renderers.
    bool DrawBars(gdImagePtr im, const int32_t* values, int count);
    bool DrawArea(gdImagePtr im, const int32_t* values, int count);
    bool DrawRibbon(gdImagePtr im, const int32_t* values, int count);
    bool DrawSeriesBars(gdImagePtr im, const ChartValues& values);
    bool DrawSeriesArea(gdImagePtr im, const ChartValues& values);
    bool DrawSeriesRibbon(gdImagePtr im, const ChartValues& values);
    bool DrawSeriesBarsPage(gdImagePtr im, const ChartValues& values, int first);
    bool DrawColouredRibbon(gdImagePtr im, const ChartValues& values, uint32_t colour);
    bool DrawSeriesRibbons(gdImagePtr im);
    bool DrawMultiSeriesRibbons(gdImagePtr im);

    // Value tables.
    bool DrawValueTable(gdImagePtr im, const int32_t* values, int count, const NameCodeRow* table);
    bool DrawLabelValueTable(gdImagePtr im, const ChartValues& values, const ChartLabels& labels,
                             const std::string& labelHeading, const std::string& valueHeading);
    bool DrawSeriesValueTable(gdImagePtr im, const ChartValues& values, const ChartLabels& labels);
    bool DrawSeriesValueTablePage(gdImagePtr im, const ChartValues& values, const ChartLabels& labels,
                                  int first);
    MemHandle DrawHostSiteLegend(const ChartValues& values, const ChartLabels& labels,
                                 const std::string& labelHeading, std::string* valueHeading, int mode);

    // Fixed charts over arrays.
    MemHandle DrawLiveHourlyChart(int32_t protocol, const int32_t* values);
    MemHandle DrawServiceHourlyChart(int32_t code, const int32_t* values, bool toMemory);
    bool DrawServiceWeeklyChart(int32_t code, const int32_t* values);
    bool DrawServiceMonthlyChart(int32_t code, const int32_t* values);
    bool DrawControlHourlyChart(int32_t eventCode);
    // The same chart of the action named `name` from its 24 hourly counts, and those counts and
    // the name as the chart of an event code shows them.
    bool DrawControlHourlyChart(const std::string& name, const int32_t* totals);
    static void ControlHourlyData(int32_t eventCode, int32_t* totals, std::string* name);
    MemHandle DrawOsChart(const int32_t* values, bool toMemory);
    bool DrawAccessMethodChart(const int32_t* values);
    bool DrawHoursChart();
    MemHandle DrawDailyLoginsChart(const int32_t* values, int service);
    MemHandle DrawTitledDailyChart(const int32_t* values, const char* title);
    MemHandle DrawActivityHourlyChart(const int32_t* values, const char* title);
    MemHandle DrawWeeklyLoginsChart(const int32_t* values, int service);
    MemHandle DrawMonthlyLoginsChart(const int32_t* values, int service);
    MemHandle DrawTitledWeeklyChart(const char* title, const int32_t* values);
    MemHandle DrawTitledMonthlyChart(const char* title, const int32_t* values);
    MemHandle DrawHourlyChartPlain(const char* title, const int32_t* values);
    MemHandle DrawTitledHourlyChart(const char* title, const int32_t* values);
    MemHandle DrawDailyComparisonChart(const int32_t* first, const int32_t* second, int service);
    MemHandle DrawDailyComparisonChartTwin(const int32_t* first, const int32_t* second, int service);
    MemHandle DrawTitledComparisonChart(const int32_t* first, const int32_t* second, const char* title);
    MemHandle DrawWeeklyComparisonChart(const int32_t* first, const int32_t* second, int service);
    MemHandle DrawMonthlyComparisonChart(const int32_t* first, const int32_t* second, int service);
    MemHandle DrawTwoSeriesHourlyChart(const int32_t* first, const int32_t* second, const char* title);
    MemHandle DrawSevenDayChart(const char* title, int32_t fileIndex, int32_t counter, int32_t firstDay,
                                int32_t lastDay);
    MemHandle DrawLabelledChart(const char* title, const int32_t* values, int count,
                                const char* const* labels);
    MemHandle DrawStylePreview(int style);

    // Series charts over lists.
    MemHandle DrawSeriesChart(const ChartLabels& labels, const ChartValues& values);
    MemHandle DrawPercentBarChart(const ChartLabels& labels, const ChartValues& values, int first);
    MemHandle DrawWebTimeChart(const char* title, const char* xCaption, const char* yCaption,
                               const ChartLabels& labels, const ChartValues& values, int yKind, int xKind,
                               bool valueTable, const std::string& labelHeadingText,
                               const std::string& valueHeadingText);
    MemHandle DrawPlainSeriesChart(const ChartLabels& labels, const ChartValues& values);
    MemHandle DrawColouredSeriesChart(const ChartLabels& labels, const ChartValues& values, uint32_t colour);
    MemHandle DrawVoiceTimeChart(const ChartLabels& labels, const ChartValues& values);
    MemHandle DrawTopCountryChart(const char* titleText, const ChartValues& values, const ChartLabels& labels,
                                  const std::vector<int32_t>& flagIds);
    MemHandle DrawFlagChart(const char* titleText, const int32_t* values, int count, const char* const* labels,
                            const std::vector<int32_t>& flagIds);

    // Performance charts.
    struct PerformanceRequest {
        const char* title = "";
        int32_t fileIndex = -1;
        int32_t counter = 0;
        int32_t firstHour = 0;
        int32_t lastHour = 24;
        bool scaled = false;
        int32_t unit = 0;
    };
    MemHandle DrawPerformanceChart(PerformanceRequest request);
    MemHandle DrawPerformanceChartPlain(const char* title, int32_t fileIndex, int32_t counter, int32_t first,
                                        int32_t last);
    MemHandle DrawPerformanceSeriesChart(const char* title, int32_t fileIndex, const int32_t* enabled,
                                         const uint32_t* colours, int32_t first, int32_t last);
    bool DrawScaledPerformanceRibbon(gdImagePtr im, int32_t fileIndex, int32_t counter, int32_t first,
                                     int32_t last, bool scaled, int32_t unit);
    bool DrawPerformanceRibbon(gdImagePtr im, int32_t fileIndex, int32_t counter, int32_t first, int32_t last);
    bool DrawPerformanceLines(gdImagePtr im, int32_t fileIndex, const int32_t* enabled, const uint32_t* colours,
                              int32_t first, int32_t last);

    // The record's fields, in the order the system describes them.
    int32_t pngSize = 0;
    int32_t depth = 10;
    int32_t topMargin = 40;
    int32_t leftMargin = 65;
    int32_t bottomMargin = 50;
    int32_t height = 290;
    int32_t width = 620;
    int32_t plotLeft = 0;
    int32_t plotRight = 0;
    int32_t plotBottom = 0;
    int32_t plotTop = 0;
    int32_t yMax = 100;
    int32_t yDivisions = 10;
    int32_t xDivisions = 10;
    int32_t yScaleKind = 0;
    int32_t xAxisKind = 5;
    std::string title;
    std::string xCaption;
    std::string yCaption;
    std::string labelHeading;
    std::string valueHeading;
    int32_t valueTableFlag = 0;
    int32_t requestedYScaleKind = 0;
    int32_t requestedXAxisKind = 0;
    ChartLabels labels;
    std::map<int32_t, ChartValues> series;
    std::map<int32_t, uint32_t> seriesColours;
    int32_t plotWidth = 0;
    int32_t plotHeight = 0;
    int32_t xAxisY1 = 0, xAxisY2 = 0, yAxisX1 = 0, yAxisX2 = 0;
    int32_t legendLeft = 0;
    int32_t legendTop = 0;
    int32_t legendHeight = 0;
    int32_t legendWidth = 125;
    int32_t legendGap = 5;
    int32_t depthY = 0;
    int32_t wallDepthX = 0;
    int32_t wallDepthY = 0;
    bool legendFlag = false;
    int palette[72] = {};

    // Descriptions of one fixed chart and of one value table.
    struct FixedChart;
    struct TableRows;

private:
    gdImagePtr DrawFixedChart(const FixedChart& fixed);
    MemHandle FinishToHandle(gdImagePtr im);
    bool FinishToFile(gdImagePtr im, const char* fileName);
    bool DrawStyleData(gdImagePtr im, const int32_t* values, int count, int style);
    bool DrawListStyleData(gdImagePtr im, const ChartValues& values);
    bool DrawPercentLabels(gdImagePtr im, int top);
    bool DrawTable(gdImagePtr im, const TableRows& rows);
    bool DrawLabelTable(gdImagePtr im, const ChartLabels& allLabels, TableRows& rows);
    bool DrawXLabel(gdImagePtr im, gdFontPtr font, const char* text, int index, double slot, bool centred,
                    bool few, int colour);
    bool DrawBand(gdImagePtr im, int x1, int y1, int x2, int y2, int fill, int outline);
    gdImagePtr BeginOwnImage(int w, int h);
    std::string ServiceTitle(int service, const char* suffix) const;
    void SwitchKinds(int yKind, int xKind);
    void DrawSeriesFrame(gdImagePtr im, const char* xText, const char* yText, const char* titleText,
                         const ChartLabels& labels, int slots, const ChartValues& values, bool yLabels);
    bool DrawPerformanceFrame(gdImagePtr im, const char* titleText, const char* yCaption, int32_t first,
                              int32_t last);
    double SeriesValue(const ChartValues& values, size_t i, double total) const;

    // A copied record starts without an image: an image has one owner.
    struct ImageSlot {
        gdImagePtr p = nullptr;
        ImageSlot() = default;
        ImageSlot(const ImageSlot&) {}
        ImageSlot& operator=(const ImageSlot&) { return *this; }
    };
    ImageSlot image_;
};

// Axis scales (one static object in spirit; it holds no state).
int32_t RoundAxisMax(double x);
int32_t RoundAxisMaxBytes(double x, int32_t* unit);
int32_t GetAxisScale(double x, int32_t* exponent);

// The largest value of each performance counter, kept by the Performance report window.
extern double PerformanceCounterMaxima[14];

// Scale of a performance chart: y max, divisions and unit for a counter and its kept maximum.
struct PerformanceScale {
    int32_t yMax;
    int32_t yDivisions;
    int32_t unit;
};
PerformanceScale ComputePerformanceScale(int32_t counter, bool scaled, int32_t yMax, int32_t yDivisions);
// Text of y label `row` (0 = top) of a performance chart.
std::string PerformanceLabelText(int32_t counter, bool scaled, int32_t unit, int32_t yMax, int32_t yDivisions,
                                 int row);
// The points of one counter in a time window, keyed by time (hour + minute / 60); a later sample at
// the same time replaces the earlier one. `r` is the reference maximum of unscaled percentages.
std::map<double, double> CollectPerformancePoints(int32_t fileIndex, int32_t counter, int32_t first,
                                                  int32_t last, bool scaled, int32_t unit, double r);

// Slots of a performance chart's window (60 minutes for one hour, else 24 hours) and the text of
// minute label i (0 to 6) of an hour.
int PerformanceSlotCount(int32_t first, int32_t last);
std::string MinuteLabelText(int hour, int i);

// Host-site legend values: percentages of the total (mode 1, truncated) or the values themselves.
ChartValues HostSiteLegendValues(const ChartValues& values, int mode);
// Label-table geometry: legend width for the drawing and the label column's width.
struct LabelTableGeometry {
    int legendWidth;
    int labelColumn;
};
LabelTableGeometry ComputeLabelTableGeometry(const ChartLabels& labels, int depth);

// Picture-box charts, drawing half: every frame's PNG goes to the sink, which owns the handle.
using ChartFrameSink = std::function<void(MemHandle)>;
void ShowPeriodChart(int32_t code, const int32_t* values, int count, int yKind, int valueTable, int width,
                     int height, const ChartFrameSink& sink);
void ShowOsChart(const ChartLabels& labels, const ChartValues& values, int yKind, int valueTable, int width,
                 int height, const ChartFrameSink& sink);
void ShowCountChart(CChart chart, const ChartLabels& labels, const ChartValues& values, int yKind,
                    int valueTable, int width, int height, const ChartFrameSink& sink);
