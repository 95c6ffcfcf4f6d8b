// The Performance window, the counter report windows and the Multi Performance chart over a run of
// two statistics files with Performance records (tests/fixtures/performance/perf): the counter
// summary per file and for all files, the statistics of skipped and empty samples, the hourly and
// sample panes, the drill-down to an hour and back, one window per key, and the chart's series
// kept in the preferences store across windows.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "core/perf_samples.h"
#include "core/preferences.h"
#include "fields/blob_field.h"
#include "fields/check_box.h"
#include "fields/image_ops.h"
#include "fields/mem_data_source.h"
#include "fields/tab_group.h"
#include "fields/zwt_column.h"
#include "files/resources/resource_file.h"
#include "output/chart.h"
#include "viewer/performance_charts.h"
#include "viewer/performance_report_window.h"
#include "viewer/performance_stats.h"
#include "viewer/performance_window.h"
#include "viewer/protocol_panes.h"
#include "windows/form.h"
#include "windows/group.h"
#include "windows/pane_box.h"

namespace {

using controllertest::ControllerTest;

CResourceFile* Store() { return controllertest::OwnPreferencesStore(); }

class PerformanceTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        controllertest::UseOwnPreferencesStore(tmp_.file("store.rez"));
        ASSERT_NE(Store(), nullptr);
        InstallPerformanceAndDiskUseWindows();
    }
    void TearDown() override {
        for (int32_t key : {0, 1, 9, 99})
            if (CPerformanceReportWindow* w = GetPerformanceReportWindow(key)) w->Dispose();
        if (CPerformanceWindow* w = GetPerformanceWindow()) w->Dispose();
        ControllerTest::TearDown();
        controllertest::DropOwnPreferencesStore();
        PerfSamples().clear();
    }
    void Run() { RunFolder(qntest::FixturePath("performance/perf"), {"Performance=1", "FolderMode=1"}); }
    CPerformanceWindow* OpenFor(const std::string& file) {
        CReportWindows::SetSelectedFile(file);
        CReportWindows::OpenPerformanceReport(file);
        return GetPerformanceWindow();
    }
    static POINT Centre(CForm* form, int16_t id) {
        form->FormRootBox()->UpdateAbsoluteRects();
        RECT r{};
        form->FindBox(id)->GetAbsoluteBounds(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A form point over the middle of hour `hour`'s slot of a chart picture.
    static POINT OverHour(CForm* form, int16_t picture, int hour) {
        form->FormRootBox()->UpdateAbsoluteRects();
        RECT r{};
        form->FindBox(picture)->GetAbsoluteBounds(&r);
        CChart chart;
        EXPECT_TRUE(chart.CreateImage(r.right - r.left, r.bottom - r.top, false));
        const double slot = static_cast<double>(chart.plotRight - chart.plotLeft) / 24;
        return POINT{r.left + chart.plotLeft + static_cast<int>((hour + 0.5) * slot), r.top + (chart.plotTop + chart.plotBottom) / 2};
    }
    qntest::TempDir tmp_;
};

using PerformanceWindow = PerformanceTest;
using PerformanceReportWindow = PerformanceTest;
using MultiPerformanceChart = PerformanceTest;

// The minimum and maximum boxes of every counter but 0 and 9, which the fixture sets.
std::vector<int16_t> OtherValueBoxes() {
    std::vector<int16_t> boxes;
    for (int k = 0; k < 14; ++k) {
        if (k == 0 || k == 9) continue;
        boxes.push_back(PerformanceMinimumBox(k));
        boxes.push_back(PerformanceMaximumBox(k));
    }
    return boxes;
}

TEST_F(PerformanceWindow, OneFileShowsItsLowestAverageAndHighestValues) {
    Run();
    CPerformanceWindow* window = OpenFor("a.log");
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    EXPECT_EQ(Text(form, 1900), "5");
    EXPECT_EQ(Text(form, 1901), "12");  // 12.9 truncated
    // Available Memory: the average and the highest in megabytes.
    EXPECT_EQ(Text(form, 1916), "2048");
    EXPECT_EQ(Text(form, 1917), "3072");
    for (int16_t id : OtherValueBoxes()) EXPECT_EQ(Text(form, id), "0") << id;
    EXPECT_EQ(Text(form, 1002), "6.0");
    EXPECT_EQ(Text(form, 1003), "1234");
    EXPECT_FALSE(IsReportWindowRegistered(window));
}

TEST_F(PerformanceWindow, AnotherFileAndAllFilesRewriteEveryValue) {
    Run();
    CPerformanceWindow* window = OpenFor("a.log");
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    window->ShowCounterSummary("b.log");
    for (int k = 0; k < 14; ++k) {
        // b.log's one sample holds 1 everywhere; memory and space that small are no byte counts
        // and are shown as recorded.
        const std::string one = "1";
        EXPECT_EQ(Text(form, PerformanceMinimumBox(k)), one) << k;
        EXPECT_EQ(Text(form, PerformanceMaximumBox(k)), one) << k;
    }
    EXPECT_EQ(Text(form, 1002), "7.0");
    // A name no analysed file has gives the values of all files, and the last file's version.
    window->ShowCounterSummary("none.log");
    EXPECT_EQ(Text(form, 1900), "1");
    EXPECT_EQ(Text(form, 1901), "12");
    EXPECT_EQ(Text(form, 1916), "1536");  // (1 + 1 Gi + 3 Gi + 2 Gi) / 4 bytes
    EXPECT_EQ(Text(form, 1002), "7.0");
}

TEST_F(PerformanceWindow, StatisticsSkipBadHoursAndEmptyCountersEndAtZero) {
    PerfSamples().clear();
    PerfSample bad{};
    bad.hour = 99;
    for (double& v : bad.counters) v = 500;
    PerfSample negative{};
    negative.hour = 3;
    for (double& v : negative.counters) v = -4;
    PerfSamples()[0] = {bad, negative};
    ComputePerformanceStatistics(0, -1);
    const PerformanceStatistics& s = PerformanceStats();
    // The hour-99 sample counts nowhere; a negative value never raises a maximum above 0.
    EXPECT_EQ(s.overallMax[0], 0);
    EXPECT_EQ(s.overallMin[0], -4);
    EXPECT_EQ(s.hourlyMin[0][5], 0);  // an hour without samples: its minimum ends at 0
    EXPECT_EQ(s.overallAverage[9], -4);
    EXPECT_EQ(PerformanceCounterMaxima[0], 0);
    // No samples at all: zeros.
    ComputePerformanceStatistics(7, -1);
    EXPECT_EQ(s.overallMin[0], 0);
    EXPECT_EQ(s.overallAverage[9], 0);
}

// The window's overall pass gives exactly the overall arrays of the whole computation: per file
// and for all files, with skipped hours, negative values, a file without samples and no file.
TEST_F(PerformanceWindow, OverallValuesEqualTheWholeStatistics) {
    PerfSamples().clear();
    auto sample = [](int hour, double base) {
        PerfSample s{};
        s.hour = static_cast<int16_t>(hour);
        for (int k = 0; k < kPerfCounterCount; ++k) s.counters[k] = base * (k + 1) + 0.1 * k;
        return s;
    };
    PerfSamples()[0] = {sample(9, 5), sample(9, 12.9), sample(14, 7), sample(99, 500), sample(-1, 3)};
    PerfSamples()[1] = {sample(3, -4), sample(23, 0.3), sample(0, 1e12)};
    PerfSamples()[2] = {};
    for (int32_t file : {-1, 0, 1, 2, 5}) {
        const PerformanceOverallValues o = ComputeOverallPerformanceValues(file);
        double maxima[kPerfCounterCount];
        std::copy(PerformanceCounterMaxima, PerformanceCounterMaxima + kPerfCounterCount, maxima);
        ComputePerformanceStatistics(file, -1);
        const PerformanceStatistics& s = PerformanceStats();
        for (int k = 0; k < kPerfCounterCount; ++k) {
            const int32_t flags = PerformanceCounterFlags(k);
            // Bit-equal: the same values folded in the same order.
            EXPECT_EQ(o.max[k], s.overallMax[k]) << file << " " << k;
            EXPECT_EQ(maxima[k], s.overallMax[k]) << file << " " << k;
            if (flags & kPerfKeepsMinimum) {
                EXPECT_EQ(o.min[k], s.overallMin[k]) << file << " " << k;
            }
            if (flags & kPerfAveraged) {
                EXPECT_EQ(o.average[k], s.overallAverage[k]) << file << " " << k;
            }
        }
    }
    // A value no counter of file 0 reaches without its hour-99 sample.
    EXPECT_LT(ComputeOverallPerformanceValues(0).max[0], 500);
}

// The same for values a damaged log can give: not-a-number, infinities and both zeros, bit for
// bit (a zero keeps its sign); a not-a-number equals nothing, not even itself, and its sign bit is
// the processor's choice, so both sides only have to be one (the window shows it as 0).
TEST_F(PerformanceWindow, OverallValuesMatchTheWholeStatisticsBitForBitOnOddValues) {
    PerfSamples().clear();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double odd[] = {nan, -0.0, 0.0, inf, -inf, -3.5, 2.25, nan, 0.0, -0.0};
    std::vector<PerfSample> samples;
    for (int i = 0; i < 10; ++i) {
        PerfSample s{};
        s.hour = static_cast<int16_t>(i * 2);
        // Each counter sees the odd values in another order.
        for (int k = 0; k < kPerfCounterCount; ++k) s.counters[k] = odd[(i + 3 * k) % 10];
        samples.push_back(s);
    }
    PerfSamples()[0] = samples;
    PerfSamples()[1] = {samples[1], samples[2]};
    auto bits = [](double v) { return v != v ? uint64_t{1} : std::bit_cast<uint64_t>(v); };
    for (int32_t file : {-1, 0, 1}) {
        const PerformanceOverallValues o = ComputeOverallPerformanceValues(file);
        ComputePerformanceStatistics(file, -1);
        const PerformanceStatistics& s = PerformanceStats();
        for (int k = 0; k < kPerfCounterCount; ++k) {
            const int32_t flags = PerformanceCounterFlags(k);
            EXPECT_EQ(bits(o.max[k]), bits(s.overallMax[k])) << file << " " << k;
            if (flags & kPerfKeepsMinimum) {
                EXPECT_EQ(bits(o.min[k]), bits(s.overallMin[k])) << file << " " << k;
            }
            if (flags & kPerfAveraged) {
                EXPECT_EQ(bits(o.average[k]), bits(s.overallAverage[k])) << file << " " << k;
            }
        }
    }
}

TEST_F(PerformanceWindow, CounterIconsOpenReportsAndTheBannerTheChart) {
    Run();
    CPerformanceWindow* window = OpenFor("a.log");
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    const POINT icon = Centre(form, 2010);
    form->MouseDown(icon.x, icon.y);
    ASSERT_NE(GetPerformanceReportWindow(0), nullptr);
    const POINT label = Centre(form, 2108);  // "Available Memory"
    form->MouseDown(label.x, label.y);
    ASSERT_NE(GetPerformanceReportWindow(9), nullptr);
    const POINT banner = Centre(form, 1008);
    form->MouseDown(banner.x, banner.y);
    EXPECT_NE(GetPerformanceReportWindow(kMultiChartKey), nullptr);
    // Hovering lights one icon at a time.
    auto* perf = dynamic_cast<CPerformanceForm*>(form);
    perf->AdjustCursor(icon.x, icon.y);
    EXPECT_TRUE(form->FindBox(2010)->Attrs() & 0x8000);
    perf->AdjustCursor(banner.x, banner.y);
    EXPECT_FALSE(form->FindBox(2010)->Attrs() & 0x8000);
    EXPECT_TRUE(form->FindBox(1008)->Attrs() & 0x8000);
}

TEST_F(PerformanceReportWindow, CounterZeroTitlesAndPanes) {
    Run();
    CReportWindows::SetSelectedFile("a.log");
    ASSERT_EQ(OpenPerformanceCounterReport(0), 1);
    CPerformanceReportWindow* window = GetPerformanceReportWindow(0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CurrentPerformanceReportWindow(), window);
    CForm* form = window->GetForm();
    EXPECT_TRUE(form->FindGroupByID(1500)->IsDisabled());
    const std::string hourly = Rows(window->Pane(1), 3);
    EXPECT_NE(hourly.find("09:10\t5\t13\n"), std::string::npos) << hourly;
    EXPECT_NE(hourly.find("00:01\t0\t0\n"), std::string::npos) << hourly;
    EXPECT_EQ(Rows(window->Pane(0), 3), "09\t09:05\t5\n09\t09:30\t12\n14\t14:00\t7\n");
    EXPECT_FALSE(IsReportWindowRegistered(window));
}

// The titles of a pane's titled columns, joined with "/".
std::string ColumnTitles(CZwtPane* pane) {
    std::string titles;
    for (int32_t i = 0; pane && i < pane->GetColumnCount(); ++i) {
        unsigned char title[256] = {0};
        pane->GetColumn(i)->GetTitle(title);
        if (title[0] == 0) continue;
        if (!titles.empty()) titles += '/';
        titles.append(reinterpret_cast<char*>(title + 1), title[0]);
    }
    return titles;
}

// The Detail list's titles name the cells below them, and one view of the chart is on from the
// start (the one the form chooses); a change to the other keeps just that one on.
TEST_F(PerformanceReportWindow, DetailTitlesNameTheirCellsAndOneViewIsChosen) {
    Run();
    CReportWindows::SetSelectedFile("a.log");
    for (int32_t counter : {0, 2, 9}) {
        SCOPED_TRACE(counter);
        ASSERT_EQ(OpenPerformanceCounterReport(counter), 1);
        CPerformanceReportWindow* window = GetPerformanceReportWindow(counter);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ColumnTitles(window->Pane(0)), "Hour/Time/Value");
        CForm* form = window->GetForm();
        auto* actual = dynamic_cast<CRadioButton*>(form->FindBox(1011));
        auto* percent = dynamic_cast<CRadioButton*>(form->FindBox(1010));
        ASSERT_TRUE(actual && percent);
        EXPECT_EQ(actual->checked_, 1);
        EXPECT_EQ(percent->checked_, 0);
        EXPECT_EQ(form->GetValueByID(1500), 1);
    }
    EXPECT_EQ(Rows(GetPerformanceReportWindow(9)->Pane(0), 3),
              "09\t09:05\t1073741824\n09\t09:30\t2147483647\n14\t14:00\t2147483647\n");
}

// A server that records memory and space in larger units than bytes (values below a megabyte's
// worth of bytes) is shown as it records them; the version and build of all files are the last
// recorded ones, and the samples' counters sit under their own names.
TEST_F(PerformanceWindow, RecordedUnitsAndTheLastVersionShowForAllFiles) {
    const std::string folder = tmp_.file("logs");
    std::filesystem::create_directories(folder);
    const std::string header = "20261204\t000000\t0\tStatsFormat\tQNSERV1\t\t\tFormat=8\tDelimiter=9\tDates=Fixed\tPeriod=Daily\tIP=N\tOU=N\t\n";
    qntest::WriteFileBytes(folder + "/a.log", header +
        "20261204\t165606\t0\tPerformance\tSYSTEM\t\t\t2=3,3=3,2102=453,2106=2135,2005=1231,2012=2879,2022=1082,1400=1852,"
        "2111=3328,2301=4438,2302=740,9002=4084,9006=1340,2011=3314,2021=1242,2030=4073\n"
        "20261204\t223231\t0\tPerformance\tSYSTEM\t\t\t2=3,3=2,2102=4873,2106=4431,2005=2034,2012=4547,2022=798,1400=1672,"
        "2111=4464,2301=1423,2302=2409,9002=3016,9006=4977,2011=3976,2021=1440,2030=2404\n");
    qntest::WriteFileBytes(folder + "/b.log", header + "20261204\t101500\t2\tLogin\tanna\tGUI\tWindows\n");
    RunFolder(folder, {"Performance=1", "FolderMode=1"});
    CPerformanceWindow* window = OpenFor("All Files");
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    const struct {
        int16_t box;
        const char* text;
    } cases[] = {
        {1916, "2930"}, {1917, "4438"},  // Available Memory: average and highest
        {1918, "1574"}, {1919, "2409"},  // Available Space
        {1912, "3016"}, {1913, "4084"},  // Messages Delivered: lowest and highest
        {1914, "1340"}, {1915, "4977"},  // Messages Awaiting
        {1900, "453"},  {1901, "4873"},  // Network Connections
        {1002, "3.0"},  {1003, "2"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(form, c.box), c.text) << c.box;
    // A file without Performance records: zeros, not empty boxes.
    window->ShowCounterSummary("b.log");
    EXPECT_EQ(Text(form, 1002), "0.0");
    EXPECT_EQ(Text(form, 1003), "0");
    // The version and build are read-only texts.
    EXPECT_FALSE(form->FindBox(1002)->Attrs() & kBoxEditable);
    EXPECT_FALSE(form->FindBox(1003)->Attrs() & kBoxEditable);
}

TEST_F(PerformanceReportWindow, AveragedCountersShowAverageAndMaximum) {
    Run();
    CReportWindows::SetSelectedFile("a.log");
    OpenPerformanceCounterReport(9);
    CPerformanceReportWindow* window = GetPerformanceReportWindow(9);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->GetForm()->FindGroupByID(1500)->IsDisabled());
    const std::string hourly = Rows(window->Pane(1), 3);
    EXPECT_NE(hourly.find("09:10\t2147483648.00\t3221225472.00\n"), std::string::npos) << hourly;
    EXPECT_NE(hourly.find("14:15\t2147483648.00\t2147483648.00\n"), std::string::npos) << hourly;
}

TEST_F(PerformanceReportWindow, DrillDownToAnHourAndBack) {
    Run();
    CReportWindows::SetSelectedFile("a.log");
    OpenPerformanceCounterReport(0);
    CPerformanceReportWindow* window = GetPerformanceReportWindow(0);
    ASSERT_NE(window, nullptr);
    auto* form = dynamic_cast<CPerformanceReportForm*>(window->GetForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetValueByID(1004), -1);
    // Outside the plot: nothing.
    RECT chart{};
    form->FindBox(1000)->GetAbsoluteBounds(&chart);
    form->MouseDown(chart.left + 2, chart.top + 2);
    EXPECT_EQ(form->GetValueByID(1004), -1);
    const POINT p = OverHour(form, 1000, 14);
    form->MouseDown(p.x, p.y);
    EXPECT_EQ(form->GetValueByID(1004), 14);
    EXPECT_FALSE(form->FindBox(1002)->IsDisabled());
    EXPECT_FALSE(form->FindBox(1003)->IsDisabled());
    // The picture is the hour chart's PNG.
    RECT r{};
    form->GetBoxBounds(1000, &r);
    MemHandle png = RenderPerformanceChart(0, 0, r.right - r.left, r.bottom - r.top, 14, 15, true);
    ASSERT_NE(png, 0u);
    const auto* bytes = static_cast<const uint8_t*>(LockHandle(png));
    const std::vector<uint8_t> expected(bytes, bytes + GetHandleLength(png));
    UnlockHandle(png);
    FreeHandle(&png);
    std::vector<uint8_t> shown(1 << 20);
    const int32_t n = form->GetBoxPictureData(form->FindBox(1000), shown.data(), static_cast<int32_t>(shown.size()));
    ASSERT_GT(n, 0);
    shown.resize(static_cast<size_t>(n));
    EXPECT_EQ(shown, expected);
    // The box shows what those bytes decode to (it is handed the chart's pixels with them).
    auto* field = dynamic_cast<CBlobField*>(form->FindBox(1000));
    ASSERT_NE(field, nullptr);
    DecodedImage decoded;
    ASSERT_EQ(DecodeImage(shown.data(), shown.size(), DetectImageFormat(shown.data(), shown.size()), &decoded), 0);
    EXPECT_EQ(field->Picture().width, decoded.width);
    EXPECT_TRUE(field->Picture().pixels == decoded.pixels);
    const POINT previous = Centre(form, 1003);
    for (int i = 0; i < 14; ++i) form->MouseDown(previous.x, previous.y);
    EXPECT_EQ(form->GetValueByID(1004), 0);
    EXPECT_TRUE(form->FindBox(1003)->IsDisabled());
    EXPECT_FALSE(form->FindBox(1002)->IsDisabled());
    form->MouseDown(p.x, p.y);
    EXPECT_EQ(form->GetValueByID(1004), -1);
    EXPECT_TRUE(form->FindBox(1002)->IsDisabled());
    EXPECT_TRUE(form->FindBox(1003)->IsDisabled());
}

TEST_F(PerformanceReportWindow, OneWindowPerKeyAndTheCurrentOneGoesWithIt) {
    Run();
    OpenPerformanceCounterReport(3);
    CPerformanceReportWindow* first = GetPerformanceReportWindow(3);
    ASSERT_NE(first, nullptr);
    HandlerRef ref = MakeHandlerRef(first);
    OpenPerformanceCounterReport(3);
    EXPECT_EQ(ResolveHandlerRef(ref), nullptr);
    CPerformanceReportWindow* second = GetPerformanceReportWindow(3);
    ASSERT_NE(second, nullptr);
    second->Dispose();
    EXPECT_EQ(GetPerformanceReportWindow(3), nullptr);
    EXPECT_EQ(CurrentPerformanceReportWindow(), nullptr);
    EXPECT_EQ(OpenPerformanceCounterReport(14), 0);
}

// The 14 check flags of the chart window, in series order.
std::vector<int32_t> Checks(CForm* form) {
    std::vector<int32_t> out;
    for (int s = 0; s < kMultiSeries; ++s) out.push_back(form->GetValueByID(MultiSeriesCheckBox(s)));
    return out;
}

TEST_F(MultiPerformanceChart, SeriesChoiceSurvivesClosingAndTheStoreIsTheOnlyPlace) {
    Run();
    ASSERT_EQ(OpenMultiPerformanceChart(), 1);
    CPerformanceReportWindow* window = GetPerformanceReportWindow(kMultiChartKey);
    ASSERT_NE(window, nullptr);
    CForm* form = window->GetForm();
    for (int16_t id = 3000; id <= 3026; id += 2) EXPECT_EQ(form->GetValueByID(id), id <= 3010 ? 1 : 0) << id;
    std::vector<uint8_t> picture(1 << 20);
    EXPECT_GT(form->GetBoxPictureData(form->FindBox(2500), picture.data(), static_cast<int32_t>(picture.size())), 0);
    form->DoCommand(7073);
    EXPECT_EQ(Checks(form), std::vector<int32_t>(14, 0));
    window->Dispose();
    ASSERT_EQ(Store()->GetResourceSize(MakeFourCC("QNpf"), 0), 116);
    OpenMultiPerformanceChart();
    form = GetPerformanceReportWindow(kMultiChartKey)->GetForm();
    EXPECT_EQ(Checks(form), std::vector<int32_t>(14, 0));
    form->DoCommand(7075);
    for (int16_t id = 3000; id <= 3026; id += 2) EXPECT_EQ(form->GetValueByID(id), id <= 3010 ? 1 : 0) << id;
    form->DoCommand(7072);
    EXPECT_EQ(Checks(form), std::vector<int32_t>(14, 1));
}

TEST_F(MultiPerformanceChart, SeriesBindToTheirBoxesAndAShortRecordIsIgnored) {
    EXPECT_EQ(MultiSeriesCheckBox(0), 3000);
    EXPECT_EQ(MultiSeriesCheckBox(6), 3012);
    EXPECT_EQ(MultiSeriesCheckBox(7), 3018);
    EXPECT_EQ(MultiSeriesCheckBox(8), 3020);
    EXPECT_EQ(MultiSeriesCheckBox(9), 3014);
    EXPECT_EQ(MultiSeriesCheckBox(10), 3016);
    EXPECT_EQ(MultiSeriesCheckBox(13), 3026);
    EXPECT_EQ(MultiSeriesColourBox(9), 3015);
    // Series 9 (Available Memory) keeps the colour of its box 3015.
    EXPECT_EQ(static_cast<uint32_t>(DefaultMultiChartSettings().values[14 + 9]), 0x70C800FFu);
    Run();
    MemHandle shortRecord = 0;
    const int32_t four = 7;
    ASSERT_EQ(HandleFromBytes(&four, &shortRecord, 4), kNoErr);
    ASSERT_EQ(Store()->AddResource(shortRecord, MakeFourCC("QNpf"), 0, nullptr), kNoErr);
    ASSERT_EQ(Store()->UpdateFile(), kNoErr);
    OpenMultiPerformanceChart();
    CForm* form = GetPerformanceReportWindow(kMultiChartKey)->GetForm();
    for (int16_t id = 3000; id <= 3026; id += 2) EXPECT_EQ(form->GetValueByID(id), id <= 3010 ? 1 : 0) << id;
    EXPECT_EQ(static_cast<uint32_t>(form->GetValueByID(3001)), 0x20B0E8FFu);
    // Closing replaces the short record, never adds a second.
    GetPerformanceReportWindow(kMultiChartKey)->Dispose();
    EXPECT_EQ(Store()->GetResourceSize(MakeFourCC("QNpf"), 0), 116);
}

TEST_F(MultiPerformanceChart, ClicksDrillIntoAnHourWithTheChosenSeries) {
    Run();
    OpenMultiPerformanceChart();
    auto* form = dynamic_cast<CPerformanceReportForm*>(GetPerformanceReportWindow(kMultiChartKey)->GetForm());
    ASSERT_NE(form, nullptr);
    const POINT p = OverHour(form, 2500, 9);
    form->MouseDown(p.x, p.y);
    EXPECT_EQ(form->GetValueByID(1004), 9);
    EXPECT_FALSE(form->FindBox(2502)->IsDisabled());
    EXPECT_FALSE(form->FindBox(2503)->IsDisabled());
    form->MouseDown(p.x, p.y);
    EXPECT_EQ(form->GetValueByID(1004), -1);
    EXPECT_TRUE(form->FindBox(2502)->IsDisabled());
}

}  // namespace
