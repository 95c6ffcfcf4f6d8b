// The fixed charts of the program over arrays of counts: hourly, weekly and monthly charts of the
// services, the OS and access-method charts, the comparison charts, the labelled chart and the
// Settings window's style preview. Each draws the common frame, its data and the stamp, and hands
// the PNG back in a handle or writes it into the images folder.
#include <gd.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "core/analysis_data.h"
#include "core/analysis_records.h"
#include "core/code_tables.h"
#include "core/preferences.h"
#include "core/table_lookups.h"
#include "output/chart.h"
#include "runtime/resource_hooks.h"

namespace {

// Draws the fixed charts in three moves: a public method fills a FixedChart, mostly through
// PeriodChart and TwoSets, DrawFixedChart paints it step by step, and FinishToHandle or
// FinishToFile turns the image into a PNG. Charts go either onto the chart's own image(), which
// has to exist beforehand, or onto a fresh one from BeginOwnImage. A null image runs through the
// whole path and comes out as 0 or false. DrawLabelledChart calls the drawing steps itself
// instead.
constexpr int16_t kServiceNameList = 1592;

// Weekday names of the weekly charts' axis when the value table lists the long names.
const NameCodeRow kShortWeekdayTable[8] = {{"Sun", 0, 0, 0}, {"Mon", 0, 0, 0},  {"Tues", 0, 0, 0},
                                           {"Wed", 0, 0, 0}, {"Thur", 0, 0, 0}, {"Fri", 0, 0, 0},
                                           {"Sat", 0, 0, 0}, {nullptr, 0, 0, 0}};

enum class Data { Style, Area, TwoSets, ColouredPair, None };

// The callers pass wantFile 0 for the title and 1 for the file name. A null result is allowed for:
// OrEmpty turns it into no title, and FinishToFile into no file.
const char* ChartName(int32_t code, const ChartTitleRow* table, int16_t wantFile) {
    return FindChartNameByCode(code, table, wantFile);
}

// The first eleven protocol names, as a label table.
const NameCodeRow* ProtocolLabelTable() {
    // Static, because the chart keeps a pointer to the rows until it is drawn; every call fills
    // the same twelve again.
    static NameCodeRow rows[12];
    const CountRow* table = ProtocolSummaryTable();
    for (int i = 0; i < 11; ++i) rows[i] = {table[i].name, table[i].id, 0, 0};
    rows[11] = {nullptr, 0, 0, 0};
    return rows;
}

}  // namespace

// One chart's description, read by DrawFixedChart. Its pointers are borrowed, so the arrays behind
// them must live until that call returns; the hours in DrawHoursChart, for one, are a local array.
struct CChart::FixedChart {
    gdImagePtr im = nullptr;
    const char* xCaption = nullptr;
    const char* yCaption = nullptr;
    bool grid = true;
    // Both the number of places along the x axis and the number of values read from values and
    // second.
    int slots = 0;
    const NameCodeRow* slotLabels = nullptr;
    int yLabels = 100;  // 100 or 110; 0 for none
    std::string title;
    bool titleFirst = false;
    const int32_t* values = nullptr;
    const int32_t* second = nullptr;
    Data data = Data::Style;
    bool valueTable = false;
    const NameCodeRow* tableLabels = nullptr;
    bool totalLogins = false;
    bool stamp = true;
    int style = 0;  // 0: the stored chart type
};

// Builds a title from the service's name in the string list; the suffix brings its own leading
// space. Service 0 or a missing name gives an empty string, with which DrawFixedChart leaves the
// title out.
std::string CChart::ServiceTitle(int service, const char* suffix) const {
    std::string name;
    if (service == 0 || !HookedListString(kServiceNameList, service, &name)) return std::string();
    return name + suffix;
}

gdImagePtr CChart::BeginOwnImage(int w, int h) { return gdImageCreate(w, h); }

// Any style but 2 and 3 gives bars, so 1 needs no case of its own.
bool CChart::DrawStyleData(gdImagePtr im, const int32_t* values, int count, int style) {
    switch (style) {
    case 2: return DrawArea(im, values, count);
    case 3: return DrawRibbon(im, values, count);
    default: return DrawBars(im, values, count);
    }
}

// Paints in a fixed order, in which later steps can cover earlier ones, and returns the image it
// was given.
gdImagePtr CChart::DrawFixedChart(const FixedChart& f) {
    gdImagePtr im = f.im;
    if (!im) return nullptr;
    // The grid, the percent labels and the data share one scale: a chart labelled up to 110 %
    // has eleven rows of 10 % with 0 % at its floor and its largest value at 100 %.
    struct Scale {
        CChart& c;
        int32_t top, rows;
        // Puts the scale back on leaving, so that the percent scale set below does not carry over
        // to the next chart drawn with this object.
        ~Scale() { c.yMax = top, c.yDivisions = rows; }
    } kept{*this, yMax, yDivisions};
    // A yLabels of 100 gives ten rows and 110 gives eleven; with 0 the chart's stored scale stays
    // in force.
    if (f.yLabels == 100 || f.yLabels == 110) {
        yMax = f.yLabels;
        yDivisions = f.yLabels / 10;
    }
    // In a gd palette image the first colour allocated becomes the background, so white has to
    // come before black.
    ChartColour(im, 255, 255, 255);
    ChartColour(im, 0, 0, 0);
    const bool hasTitle = !f.title.empty();
    if (hasTitle && f.titleFirst) DrawTitle(im, f.title.c_str());
    if (f.xCaption || f.yCaption) DrawAxisCaptions(im, f.xCaption, f.yCaption, gdFontGetSmall());
    if (f.grid) DrawGrid(im, f.slots);
    if (f.slotLabels) DrawSlotLabels(im, f.slots, f.slotLabels);
    if (f.yLabels == 100) DrawPercentLabels100(im);
    if (f.yLabels == 110) DrawPercentLabels110(im);
    if (f.totalLogins && f.values) {
        // Summed in 64 bits and then limited, because large counts can pass the 32-bit range: two
        // of 2,000,000,000 make 4,000,000,000 and are drawn as 2,147,483,647. In a two-set chart
        // the first set alone counts.
        const int64_t total = std::accumulate(f.values, f.values + f.slots, int64_t{0});
        DrawTotalLogins(im, static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)));
    }
    // The chart must ask for the table, and the ImIncData setting must be on as well.
    if (f.valueTable && f.values && ChartSetting(pref::ImIncData) != 0)
        DrawValueTable(im, f.values, f.slots, f.tableLabels ? f.tableLabels : f.slotLabels);
    switch (f.data) {
    case Data::Style: DrawStyleData(im, f.values, f.slots, f.style ? f.style : ChartStyle()); break;
    case Data::Area: DrawArea(im, f.values, f.slots); break;
    case Data::TwoSets:
        // Cleared before the check, so that with either array missing no series of an earlier
        // chart is drawn again. The two sets stay in the list afterwards.
        ChartSeriesList().clear();
        if (f.values && f.second) {
            ChartSeriesList().emplace_back(f.values, f.values + f.slots);
            ChartSeriesList().emplace_back(f.second, f.second + f.slots);
        }
        DrawSeriesRibbons(im);
        break;
    case Data::ColouredPair:
        // The sets are drawn one after the other, the second over the first, and a null one is
        // passed over.
        if (f.values) DrawColouredRibbon(im, ChartValues(f.values, f.values + f.slots), 0x095BA6FFu);
        if (f.second) DrawColouredRibbon(im, ChartValues(f.second, f.second + f.slots), 0xDD0000FFu);
        break;
    case Data::None: break;
    }
    if (hasTitle && !f.titleFirst) DrawTitle(im, f.title.c_str());
    if (f.stamp) DrawStamp(im);
    return im;
}

MemHandle CChart::FinishToHandle(gdImagePtr im) { return im ? EncodePng(im) : 0; }

bool CChart::FinishToFile(gdImagePtr im, const char* fileName) {
    if (!im) return false;
    if (!fileName) {
        // Nothing will be saved, so an image from BeginOwnImage has to be freed here or it would
        // leak; the chart's own image stays, as it belongs to the chart.
        if (im != image()) gdImageDestroy(im);
        return false;
    }
    return SavePng(im, fileName);
}

namespace {

const char* OrEmpty(const char* s) { return s ? s : ""; }

}  // namespace

namespace {

enum class Period { Hours, Weekdays, Months };
// Bits to be joined with |: DrawWeeklyLoginsChart passes 1 + 2 + 4 = 7 and so turns on all three.
enum : unsigned { kTitleFirst = 1, kValueTable = 2, kTotalLogins = 4 };

// The frame of the hourly, weekly and monthly charts over the chart's own image.
CChart::FixedChart PeriodChart(Period period, gdImagePtr im, const int32_t* values, int yLabels, std::string title,
                               unsigned options) {
    // Whatever is not set here keeps its default: grid and stamp on, one data set, drawn in the
    // stored chart type. Callers change single fields of the returned copy before drawing.
    CChart::FixedChart f;
    f.im = im;
    f.yCaption = "Hits";
    switch (period) {
    case Period::Hours:
        f.xCaption = "Time";
        f.slots = 24;
        f.slotLabels = HourNumberTable;
        break;
    case Period::Weekdays:
        // The slots are the days of the week, and the caption names them so.
        f.xCaption = "Day";
        f.slots = 7;
        // The value table lists the long names; the axis then makes do with short ones.
        f.slotLabels = ChartSetting(pref::ImIncData) != 0 ? kShortWeekdayTable : WeekdayNameTable;
        // Set whichever names the axis took. Callers that draw no value table put the long names
        // back on the axis themselves.
        f.tableLabels = WeekdayNameTable;
        break;
    case Period::Months:
        f.xCaption = "Months";
        f.slots = 12;
        f.slotLabels = MonthAbbrevTable;
        break;
    }
    f.yLabels = yLabels;
    f.values = values;
    f.title = std::move(title);
    f.titleFirst = options & kTitleFirst;
    f.valueTable = options & kValueTable;
    f.totalLogins = options & kTotalLogins;
    return f;
}

// The same frame over two data sets.
CChart::FixedChart TwoSets(CChart::FixedChart f, const int32_t* second, Data data = Data::TwoSets) {
    // The first set stays in values; this one is read to the same number of slots and so needs as
    // many entries.
    f.second = second;
    f.data = data;
    return f;
}

}  // namespace

MemHandle CChart::DrawLiveHourlyChart(int32_t protocol, const int32_t* values) {
    FixedChart f = PeriodChart(Period::Hours, image(), values, 110, OrEmpty(ChartName(protocol, ChartTitleByProtocol, 0)), 0);
    f.stamp = false;
    return FinishToHandle(DrawFixedChart(f));
}

// With toMemory the result is the PNG's handle; otherwise the PNG goes to the file named in the
// table and the result is 0, whether or not the saving worked.
MemHandle CChart::DrawServiceHourlyChart(int32_t code, const int32_t* values, bool toMemory) {
    gdImagePtr im = DrawFixedChart(
        PeriodChart(Period::Hours, image(), values, 100, OrEmpty(ChartName(code, ChartTitleTable, 0)), 0));
    if (toMemory) return FinishToHandle(im);
    FinishToFile(im, ChartName(code, ChartTitleTable, 1));
    return 0;
}

bool CChart::DrawServiceWeeklyChart(int32_t code, const int32_t* values) {
    FixedChart f = PeriodChart(Period::Weekdays, BeginOwnImage(600, 290), values, 110,
                               OrEmpty(ChartName(code, WeeklyChartTitleTable, 0)), 0);
    // There is no value table here, so the axis can keep the long names whatever the setting says.
    f.slotLabels = WeekdayNameTable;
    // When the table yields no file name, the chart is drawn, then discarded, and the result is
    // false.
    return FinishToFile(DrawFixedChart(f), ChartName(code, WeeklyChartTitleTable, 1));
}

bool CChart::DrawServiceMonthlyChart(int32_t code, const int32_t* values) {
    const FixedChart f = PeriodChart(Period::Months, BeginOwnImage(600, 290), values, 110,
                                     OrEmpty(ChartName(code, MonthlyChartTitleTable, 0)), 0);
    return FinishToFile(DrawFixedChart(f), ChartName(code, MonthlyChartTitleTable, 1));
}

// Adds up the event's counts hour by hour over the entries of ActionHourCounts and finds its name.
// The caller's totals must have room for 24 numbers. An event without counts gives zeros and one
// without a name an empty string.
void CChart::ControlHourlyData(int32_t eventCode, int32_t* totals, std::string* name) {
    std::fill(totals, totals + 24, 0);
    // The hourly action counts know the 43 event codes only; any other code has nothing to show.
    if (eventCode >= 0 && eventCode < 43) {
        for (const auto& [file, actions] : Analysis().ActionHourCounts) {
            const auto found = actions.find(eventCode);
            if (found == actions.end()) continue;
            for (int h = 0; h < 24; ++h) totals[h] += found->second[h];
        }
    }
    name->clear();
    const CKeyedTable& runActions = Analysis().RunActionTable;
    // The code serves as a position in RunActionTable first; codes outside it are looked up in
    // EventNameTable. That loop runs on to the null name, so of several rows with the same code
    // the last one gives the name.
    if (eventCode >= 0 && eventCode < runActions.GetCount()) *name = runActions.KeyAt(eventCode);
    else
        for (const NameCodeRow* row = EventNameTable; row->name; ++row)
            if (row->code == eventCode) *name = row->name;
}

bool CChart::DrawControlHourlyChart(int32_t eventCode) {
    int32_t totals[24];
    std::string name;
    ControlHourlyData(eventCode, totals, &name);
    return DrawControlHourlyChart(name, totals);
}

bool CChart::DrawControlHourlyChart(const std::string& name, const int32_t* totals) {
    FixedChart f = PeriodChart(Period::Hours, BeginOwnImage(600, 290), totals, 110, name + " Hourly Chart", 0);
    f.xCaption = "Hour";
    // The file name alone goes through SafeChartFileName; the title shows the name as it is.
    const std::string file = SafeChartFileName(name) + " Hourly Chart.png";
    return FinishToFile(DrawFixedChart(f), file.c_str());
}

MemHandle CChart::DrawOsChart(const int32_t* values, bool toMemory) {
    FixedChart f;
    f.im = image();
    f.xCaption = "OS";
    f.yCaption = "Hits";
    f.slots = 7;
    f.slotLabels = PlatformTable;
    f.title = "OS Chart";
    f.titleFirst = true;
    f.values = values;
    gdImagePtr im = DrawFixedChart(f);
    if (toMemory) return FinishToHandle(im);
    FinishToFile(im, "oschart.png");
    return 0;
}

bool CChart::DrawAccessMethodChart(const int32_t* values) {
    FixedChart f;
    f.im = image();
    f.xCaption = "AccessMethod";
    f.yCaption = "Hits";
    f.slots = 11;
    f.slotLabels = ProtocolLabelTable();
    f.yLabels = 110;
    f.title = "AccessMethod Chart";
    f.titleFirst = true;
    f.values = values;
    return FinishToFile(DrawFixedChart(f), "access.png");
}

// Takes the hourly logins of the selected file, added up over its protocol blocks. Without a
// matching file the frame is still drawn and saved, with no data in it.
bool CChart::DrawHoursChart() {
    const char* current = GetAnalysisState().SelectedFile;
    const FileAnalysis* match = nullptr;
    for (const FileAnalysis& file : GetFileAnalyses())
        if (std::strncmp(file.Name, current, sizeof file.Name) == 0) {
            match = &file;
            break;
        }
    int32_t hours[24] = {};
    if (match)
        for (int b = 0; b < kProtocolBlocks; ++b)
            for (int h = 0; h < 24; ++h) hours[h] += match->HourlyLogins[b][h];
    FixedChart f;
    f.im = BeginOwnImage(600, 290);
    f.xCaption = "Hours";
    f.yCaption = "Hits";
    // The field slotLabels stays null, so DrawFixedChart adds no labels to the ones drawn below.
    f.slots = 24;
    f.yLabels = 110;
    f.title = "Hours Chart";
    f.titleFirst = true;
    f.values = hours;
    f.data = match ? Data::Area : Data::None;
    gdImagePtr im = f.im;
    // White is asked for here already, as this text is drawn before DrawFixedChart runs and its
    // colour could otherwise be the first in the palette and become the background.
    if (im) {
        // Its own hour numbers in two rows, drawn before the data as the other x labels are.
        ChartColour(im, 255, 255, 255);
        const int colour = SettingColour(im, ChartSetting(pref::ImLegendColor));
        char text[16];
        // Even hours stand in the upper row and odd ones 17 pixels to the right and 10 lower. For
        // i = 3, the 6 goes to x 195, y 245 and the 7 to x 212, y 255.
        for (int i = 0; i < 12; ++i) {
            std::snprintf(text, sizeof text, "%d", 2 * i);
            gdImageString(im, gdFontGetSmall(), 75 + 40 * i, 245, reinterpret_cast<unsigned char*>(text), colour);
            std::snprintf(text, sizeof text, "%d", 2 * i + 1);
            gdImageString(im, gdFontGetSmall(), 92 + 40 * i, 255, reinterpret_cast<unsigned char*>(text), colour);
        }
    }
    return FinishToFile(DrawFixedChart(f), "hourlygraph.png");
}

MemHandle CChart::DrawDailyLoginsChart(const int32_t* values, int service) {
    return FinishToHandle(DrawFixedChart(PeriodChart(Period::Hours, image(), values, 100,
                                                     ServiceTitle(service, " Daily Logins Chart"),
                                                     kTitleFirst | kValueTable)));
}

MemHandle CChart::DrawTitledDailyChart(const int32_t* values, const char* titleText) {
    return FinishToHandle(DrawFixedChart(PeriodChart(Period::Hours, image(), values, 100, OrEmpty(titleText), kValueTable)));
}

// Differs from DrawTitledDailyChart in its scale: eleven rows up to 110 instead of ten up to 100.
MemHandle CChart::DrawActivityHourlyChart(const int32_t* values, const char* titleText) {
    return FinishToHandle(DrawFixedChart(PeriodChart(Period::Hours, image(), values, 110, OrEmpty(titleText), kValueTable)));
}

MemHandle CChart::DrawHourlyChartPlain(const char* titleText, const int32_t* values) {
    return FinishToHandle(DrawFixedChart(PeriodChart(Period::Hours, image(), values, 110, OrEmpty(titleText), 0)));
}

MemHandle CChart::DrawTitledHourlyChart(const char* titleText, const int32_t* values) {
    return FinishToHandle(DrawFixedChart(PeriodChart(Period::Hours, image(), values, 100, OrEmpty(titleText), 0)));
}

MemHandle CChart::DrawWeeklyLoginsChart(const int32_t* values, int service) {
    return FinishToHandle(DrawFixedChart(PeriodChart(Period::Weekdays, image(), values, 100,
                                                     ServiceTitle(service, " Weekly Logins Chart"),
                                                     kTitleFirst | kValueTable | kTotalLogins)));
}

MemHandle CChart::DrawMonthlyLoginsChart(const int32_t* values, int service) {
    return FinishToHandle(DrawFixedChart(PeriodChart(Period::Months, image(), values, 100,
                                                     ServiceTitle(service, " Monthly Logins Chart"),
                                                     kTitleFirst | kValueTable)));
}

MemHandle CChart::DrawTitledWeeklyChart(const char* titleText, const int32_t* values) {
    return FinishToHandle(DrawFixedChart(PeriodChart(Period::Weekdays, image(), values, 110, OrEmpty(titleText), kValueTable)));
}

MemHandle CChart::DrawTitledMonthlyChart(const char* titleText, const int32_t* values) {
    return FinishToHandle(DrawFixedChart(PeriodChart(Period::Months, image(), values, 110, OrEmpty(titleText), kValueTable)));
}

// The first set goes through PeriodChart like a single one, and TwoSets then adds the second and
// changes the data step. If either is null, no series reach the ribbons.
MemHandle CChart::DrawDailyComparisonChart(const int32_t* first, const int32_t* second, int service) {
    return FinishToHandle(DrawFixedChart(TwoSets(
        PeriodChart(Period::Hours, image(), first, 110, ServiceTitle(service, " Daily Logins Chart"), kTitleFirst),
        second)));
}

MemHandle CChart::DrawDailyComparisonChartTwin(const int32_t* first, const int32_t* second, int service) {
    return DrawDailyComparisonChart(first, second, service);
}

MemHandle CChart::DrawTitledComparisonChart(const int32_t* first, const int32_t* second, const char* titleText) {
    return FinishToHandle(
        DrawFixedChart(TwoSets(PeriodChart(Period::Hours, image(), first, 110, OrEmpty(titleText), 0), second)));
}

MemHandle CChart::DrawWeeklyComparisonChart(const int32_t* first, const int32_t* second, int service) {
    FixedChart f = TwoSets(PeriodChart(Period::Weekdays, image(), first, 110,
                                       ServiceTitle(service, " Weekly Logins Chart"), kTitleFirst | kTotalLogins),
                           second);
    f.slotLabels = WeekdayNameTable;
    return FinishToHandle(DrawFixedChart(f));
}

MemHandle CChart::DrawMonthlyComparisonChart(const int32_t* first, const int32_t* second, int service) {
    return FinishToHandle(DrawFixedChart(TwoSets(
        PeriodChart(Period::Months, image(), first, 110, ServiceTitle(service, " Monthly Logins Chart"), kTitleFirst),
        second)));
}

// Either set may be null here, unlike in the other comparison charts, which need both.
MemHandle CChart::DrawTwoSeriesHourlyChart(const int32_t* first, const int32_t* second, const char* titleText) {
    return FinishToHandle(DrawFixedChart(
        TwoSets(PeriodChart(Period::Hours, image(), first, 100, OrEmpty(titleText), 0), second, Data::ColouredPair)));
}

MemHandle CChart::DrawSevenDayChart(const char* titleText, int32_t, int32_t, int32_t, int32_t) {
    // The week of a counter has no data step: title, weekday labels, percent labels and stamp.
    FixedChart f;
    f.im = image();
    // With no values and no captions set either, DrawFixedChart skips those steps too; slots still
    // serves the weekday labels.
    f.grid = false;
    f.slots = 7;
    f.slotLabels = WeekdayNameTable;
    f.yLabels = 110;
    f.title = OrEmpty(titleText);
    f.data = Data::None;
    return FinishToHandle(DrawFixedChart(f));
}

MemHandle CChart::DrawLabelledChart(const char* titleText, const int32_t* values, int count,
                                    const char* const* labelTexts) {
    // Does the steps of DrawFixedChart by hand, because the labels come as plain strings and not
    // as the NameCodeRow table a FixedChart holds.
    gdImagePtr im = image();
    // Stops before the first drawing step; a count of 0 is let through.
    if (!im || count < 0) return 0;
    ChartColour(im, 255, 255, 255);
    ChartColour(im, 0, 0, 0);
    DrawGrid(im, count);
    DrawSlotLabelsP(im, count, labelTexts, gdFontGetTiny());
    DrawPercentLabels100(im);
    DrawStyleData(im, values, count, ChartStyle());
    DrawTitle(im, OrEmpty(titleText));
    DrawStamp(im);
    return FinishToHandle(im);
}

MemHandle CChart::DrawStylePreview(int style) {
    static const int32_t kSample[7] = {5, 7, 3, 14, 17, 9, 10};
    FixedChart f;
    f.im = image();
    f.slots = 7;
    f.yLabels = 0;
    f.values = kSample;
    // A style outside 1 to 3 becomes 1. It must not stay 0, which would show the stored chart type
    // instead of the one being previewed.
    f.style = style >= 1 && style <= 3 ? style : 1;
    f.stamp = false;
    return FinishToHandle(DrawFixedChart(f));
}
