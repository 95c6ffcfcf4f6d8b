// Performance charts: windows and labels, scales and units, and the points of the samples.
#include <cstring>

#include "chart_test_support.h"
#include "core/perf_samples.h"

using namespace charttest;

namespace {

// Checks performance charts from the bottom up: slot counts and label texts, then the scale chosen
// for a counter, then the points collected from samples, and last the pixels of whole charts.
// Samples and counter maxima are global, so the fixture starts each test with no samples, and
// afterwards clears them again and copies the saved maxima back. Tests feed the sample map through
// Add and set a maximum directly where the scale depends on it.
class ChartPerformanceTest : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        std::memcpy(maxima_, PerformanceCounterMaxima, sizeof maxima_);
        PerfSamples().clear();
    }
    void TearDown() override {
        std::memcpy(PerformanceCounterMaxima, maxima_, sizeof maxima_);
        PerfSamples().clear();
        ChartTest::TearDown();
    }
    static void Add(int file, int hour, int minute, int counter, double value) {
        // The other counters stay 0, and two calls for the same minute make two samples, not one
        // holding both counters.
        PerfSample s{};
        s.hour = static_cast<int16_t>(hour);
        s.minute = static_cast<int16_t>(minute);
        s.counters[counter] = value;
        PerfSamples()[file].push_back(s);
    }
    double maxima_[14];
};

}  // namespace

TEST(ChartPerformanceWindow, OneHourHasMinuteSlots) {
    EXPECT_EQ(PerformanceSlotCount(9, 10), 60);
    EXPECT_EQ(PerformanceSlotCount(0, 24), 24);
    // Only a window of exactly one hour gets minute slots; two hours already fall back to 24.
    EXPECT_EQ(PerformanceSlotCount(3, 5), 24);
    const char* expected[7] = {"09:00", "09:10", "09:20", "09:30", "09:40", "09:50", "10:00"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(MinuteLabelText(9, i), expected[i]);
    // Each step is ten minutes, so step 6 carries into the next hour, and after 23 that reads
    // 24:00 rather than 00:00.
    EXPECT_EQ(MinuteLabelText(23, 6), "24:00");
}

TEST_F(ChartPerformanceTest, ScalesAndUnits) {
    struct Case {
        int counter;
        double kept;
        PerformanceScale scale;
        const char* top;
    };
    // Maxima are rounded up in their unit. For counter 9 unit 2 means 1024 squared: 5000000 /
    // 1048576 = 4.77, so 5. For counter 13 the unit is a power of ten: 37000 is 3.7E4, so 4. A
    // maximum of 0 gives 1, which keeps the scale from being empty.
    const Case cases[] = {
        {9, 5000000, {5, 10, 2}, "5.0MB"},
        {9, 900, {900, 10, 0}, "900"},
        {13, 37000, {4, 10, 4}, "4.0E4"},
        {4, 37, {40, 10, 0}, "40"},
        {10, 0, {1, 10, 0}, "1.0"},
    };
    for (const Case& c : cases) {
        PerformanceCounterMaxima[c.counter] = c.kept;
        const PerformanceScale s = ComputePerformanceScale(c.counter, true, 100, 10);
        EXPECT_EQ(s.yMax, c.scale.yMax) << c.counter << " " << c.kept;
        EXPECT_EQ(s.unit, c.scale.unit) << c.counter << " " << c.kept;
        EXPECT_EQ(s.yDivisions, 10);
        EXPECT_EQ(PerformanceLabelText(c.counter, true, s.unit, s.yMax, s.yDivisions, 0), c.top) << c.counter;
        // Labels count from the top: step 0 is the maximum and step 10 the zero line.
        EXPECT_EQ(PerformanceLabelText(c.counter, true, s.unit, s.yMax, s.yDivisions, 10).substr(0, 1), "0");
    }
    // Five of ten steps down from 5 leaves 5 * (10 - 5) / 10 = 2.5.
    EXPECT_EQ(PerformanceLabelText(9, true, 2, 5, 10, 5), "2.5MB");
    // Counter 0 takes its maximum from the settings; an unscaled counter keeps the chart's.
    Set(pref::NetworkConnections, 15);
    EXPECT_EQ(ComputePerformanceScale(0, false, 100, 11).yMax, 15);
    EXPECT_EQ(ComputePerformanceScale(0, false, 100, 11).yDivisions, 10);
    EXPECT_EQ(ComputePerformanceScale(4, false, 100, 11).yMax, 100);
    EXPECT_EQ(PerformanceLabelText(4, false, 0, 100, 10, 1), "90%");
}

TEST_F(ChartPerformanceTest, LaterSampleAtTheSameMinuteWins) {
    Add(0, 9, 30, 2, 50);
    Add(1, 9, 30, 2, 100);
    Add(1, 9, 45, 2, 20);
    Add(1, 11, 0, 2, 70);  // outside the window
    // File -1 takes the samples of every file. Keys are hours with the minutes as a fraction, so
    // 9:30 is 9.5, and unscaled values become percentages of the last argument.
    auto points = CollectPerformancePoints(-1, 2, 9, 10, false, 0, 200);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[9.5], 50);  // 100 of 200
    EXPECT_EQ(points[9.75], 10);
    // File 0 alone still has its own 50 at 9:30, and 50 of 200 is 25 percent.
    points = CollectPerformancePoints(0, 2, 9, 10, false, 0, 200);
    EXPECT_EQ(points[9.5], 25);
    // A reference maximum of 0 puts the points at 0 instead of dividing by it.
    points = CollectPerformancePoints(-1, 2, 9, 10, false, 0, 0);
    EXPECT_EQ(points[9.5], 0);
}

TEST_F(ChartPerformanceTest, ScaledBytesAreDividedByTheirUnit) {
    Add(0, 9, 0, 9, 2097152);
    Add(0, 9, 1, 13, 37000);
    // Scaled values are divided by their unit and not by the reference maximum, so passing 0 for
    // it does no harm: 2097152 / 1048576 = 2.
    EXPECT_EQ(CollectPerformancePoints(-1, 9, 9, 10, true, 2, 0)[9.0], 2);
    // The key must equal the stored double exactly, hence the same hour plus minute / 60.0.
    EXPECT_DOUBLE_EQ(CollectPerformancePoints(-1, 13, 9, 10, true, 4, 0)[9 + 1 / 60.0], 3.7);
    EXPECT_TRUE(CollectPerformancePoints(-1, 14, 9, 10, true, 0, 0).empty());  // no such counter
}

TEST_F(ChartPerformanceTest, ChartRestoresItsScale) {
    for (int m = 0; m < 60; ++m) Add(0, 9, m, 9, 1000000 + m * 50000);
    PerformanceCounterMaxima[9] = 5000000;
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    CChart::PerformanceRequest request;
    request.counter = 9;
    request.firstHour = 9;
    request.lastHour = 10;
    request.scaled = true;
    Decoded png(DecodeHandle(chart.DrawPerformanceChart(request)));
    ASSERT_TRUE(png);
    // The drawing used a maximum of 5 in megabytes; the chart's own 100 must be back for whatever
    // it draws next.
    EXPECT_EQ(chart.yMax, 100);
    EXPECT_EQ(chart.yDivisions, 10);
    // The band's light data colour climbs from about a fifth of the plot to near its top.
    EXPECT_TRUE(png.HasColour(66, 190, 75, 205, {73, 155, 230}));
    // The last sample is 1000000 + 59 * 50000 = 3950000, or 3.77 of 5, about 75 percent; 150 rows
    // above the plot's bottom at 240 is row 90.
    EXPECT_TRUE(png.HasColour(585, 80, 605, 100, {73, 155, 230}));
}

TEST_F(ChartPerformanceTest, MultiCounterChartOverADayDrawsOnlyLines) {
    for (int h = 0; h < 24; ++h) {
        Add(0, h, 0, 2, h);
        Add(0, h, 0, 3, 24 - h);
    }
    int32_t enabled[14] = {0, 0, 1, 0};
    // Red is the top byte: 0xDD is the 221 counted below. Counter 3 has a colour but is not
    // enabled, so any green would mean the flags were ignored.
    uint32_t colours[14] = {0, 0, 0xDD0000FFu, 0x00AA00FFu};
    int counted[2] = {};
    for (int window : {0, 1}) {
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        Decoded png(DecodeHandle(chart.DrawPerformanceSeriesChart("P", -1, enabled, colours, window ? 9 : 0,
                                                                  window ? 10 : 24)));
        ASSERT_TRUE(png);
        for (int y = 0; y < 290; ++y)
            for (int x = 0; x < 620; ++x) counted[window] += png.at(x, y) == Rgb{221, 0, 0};
        EXPECT_FALSE(png.HasColour(0, 0, 619, 289, {0, 170, 0}));  // a counter not enabled
    }
    // Over the day a line about the plot's width; over one hour a filled band as well.
    EXPECT_GT(counted[0], 500);
    // The upper bound rules out a fill, which would add many rows of pixels under a line some 535
    // wide.
    EXPECT_LT(counted[0], 1200);
    EXPECT_GT(counted[1], 2 * counted[0]);
}
