// The chart operations: outputs, titles, the renderer choice, the control chart's data and the
// picture-box frames.
#include <gdfonts.h>

#include "chart_test_support.h"
#include "core/analysis_data.h"
#include "support/test_support.h"

using namespace charttest;

namespace {

// The folder hook is given a plain function, which cannot capture the fixture, so the current
// test's path reaches it through this global.
std::string g_folder;
std::string TestFolder() { return g_folder; }

class ChartCatalogueTest : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        g_folder = dir_.file("Images");
        SetChartImagesFolderHook(TestFolder);
    }
    void TearDown() override {
        // The counts belong to the shared analysis data and outlive the fixture; left in place,
        // they would show up in later control charts.
        Analysis().ActionHourCounts.clear();
        ChartTest::TearDown();
    }
    qntest::TempDir dir_;
};

// Allocates the palette on a scratch image and reads the colour back from there, so the expected
// values follow the chart's own palette. The index wraps after 24: bar 24 has bar 0's colour.
Rgb PaletteBase(int i) {
    CChart chart;
    chart.CreateImage(100, 100, false);
    chart.AllocatePalette(chart.image());
    const int c = chart.palette[i % 24];
    return {gdImageRed(chart.image(), c), gdImageGreen(chart.image(), c), gdImageBlue(chart.image(), c)};
}

}  // namespace

TEST_F(ChartCatalogueTest, ServiceHourlyChartToFileWritesTheTablesName) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    int32_t values[24];
    for (int h = 0; h < 24; ++h) values[h] = h + 1;
    // With false as the last argument the chart goes to a file: the returned handle is 0 and the
    // chart no longer holds an image. With true the call returns the PNG's handle, as the percent
    // axis test uses it.
    EXPECT_EQ(chart.DrawServiceHourlyChart(1, values, false), 0u);
    EXPECT_EQ(chart.image(), nullptr);
    Decoded png(DecodeFile(dir_.file("Images/qnhly.png")));
    ASSERT_TRUE(png);
    EXPECT_EQ(png.width(), 620);
    // Bar 23 starts at 65 + 3 + 23 * 535 / 24 = 580 and is 16 wide, so x 588 is its middle. The
    // plot runs from y 40 to 240, which puts y 140 halfway up, and hour 23 has the largest value.
    EXPECT_EQ(png.at(588, 140), (Rgb{255, 204, 0}));
}

TEST_F(ChartCatalogueTest, DailyLoginsTitleComesFromTheServiceName) {
    int32_t values[24];
    for (int h = 0; h < 24; ++h) values[h] = 24 - h;
    auto draw = [&](auto&& op) {
        CChart chart;
        chart.CreateImage(620, 290, false);
        return std::make_unique<Decoded>(DecodeHandle(op(chart)));
    };
    auto voice = draw([&](CChart& c) { return c.DrawDailyLoginsChart(values, 2); });
    auto titled = draw([&](CChart& c) { return c.DrawTitledDailyChart(values, "Voice Daily Logins Chart"); });
    auto none = draw([&](CChart& c) { return c.DrawDailyLoginsChart(values, 0); });
    auto empty = draw([&](CChart& c) { return c.DrawTitledDailyChart(values, ""); });
    std::string where;
    EXPECT_TRUE(SamePixels(*voice, *titled, &where)) << where;
    EXPECT_TRUE(SamePixels(*none, *empty, &where)) << where;
    // Shows that the title leaves a visible mark; without this, the two equalities above would
    // also hold if no title were ever drawn.
    EXPECT_FALSE(SamePixels(*voice, *none, &where));
    EXPECT_FALSE(none->HasColour(0, 0, 619, 30, {0, 0, 0}));
}

TEST_F(ChartCatalogueTest, TopCountryChartDrawsBarsWhateverTheType) {
    for (int style : {1, 2, 3}) {
        Set(pref::ImChartType, style);
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        Decoded png(DecodeHandle(chart.DrawTopCountryChart("Top", {30, 20, 10}, {"DE", "FR", "UN"}, {})));
        ASSERT_TRUE(png);
        // Bar 0 spans x 91 to 217 at half the plot height (50 %).
        EXPECT_EQ(png.at(150, 200), (Rgb{32, 176, 232})) << style;
        // 30 is half of the total of 60, so the bar's top is at 240 - 100 = 140: y 200 is inside
        // the bar and y 120 shows the wall above it. Measured against the largest value, 30, the
        // bar would cover both points.
        EXPECT_EQ(png.at(150, 120), (Rgb{192, 192, 192})) << style;
    }
}

TEST_F(ChartCatalogueTest, TopCountryFlagsSitUnderTheBars) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(625, 450, false));
    // The expected slot is a third of the 540-pixel plot, matching the three flag ids and not the
    // single bar. That makes x = 65 + 90 - 13 = 142, and the white point lies 12 right and 7 down
    // from there.
    Decoded png(DecodeHandle(chart.DrawTopCountryChart("Top", {30}, {"UN"}, {29393, 0, 70000})));
    ASSERT_TRUE(png);
    // One flag of the unknown country: grey field, dark square, white centre, at y 428.
    const int x = 65 + static_cast<int>(540 / 3.0 / 2) - 13;
    EXPECT_EQ(png.at(x, 428), (Rgb{160, 160, 160}));
    EXPECT_EQ(png.at(x + 12, 428 + 7), (Rgb{255, 255, 255}));
}

TEST_F(ChartCatalogueTest, ControlHourlyChartShowsHour23InTheLastBar) {
    Analysis().ActionHourCounts[0][5][23] = 10;
    Analysis().ActionHourCounts[3][5][23] = 4;
    Analysis().ActionHourCounts[3][6][0] = 99;  // another event
    // No CreateImage call here: the operation makes its own image, 600 wide, and the same chart
    // object can be used again for the next event.
    CChart chart;
    EXPECT_TRUE(chart.DrawControlHourlyChart(5));
    Decoded png(DecodeFile(dir_.file("Images/Close Hourly Chart.png")));
    ASSERT_TRUE(png);
    EXPECT_EQ(png.width(), 600);
    EXPECT_EQ(png.at(588, 140), (Rgb{255, 204, 0}));
    // This point is where hour 0's bar would stand. Event 5 has no count at that hour, so a bar
    // here would mean that event 6's 99 had been mixed in.
    EXPECT_NE(png.at(76, 200), (Rgb{32, 176, 232}));
    // Codes beyond the 43 events draw zeros.
    Analysis().ActionHourCounts[0][43][23] = 10;
    // A count is stored under 43 on purpose, so a tall last bar would show that it had been read.
    // The chart is still written, with an empty event name, hence the file name that starts with a
    // space.
    EXPECT_TRUE(chart.DrawControlHourlyChart(43));
    Decoded drawn(DecodeFile(dir_.file("Images/ Hourly Chart.png")));  // no event has that code
    ASSERT_TRUE(drawn);
    EXPECT_NE(drawn.at(588, 140), (Rgb{255, 204, 0}));
}

TEST_F(ChartCatalogueTest, PeriodChartBuildsUpOneBarAtATime) {
    int32_t values[24];
    for (int i = 0; i < 24; ++i) values[i] = 5;
    std::vector<MemHandle> frames;
    ShowPeriodChart(1, values, 24, 1, 0, 620, 290, [&](MemHandle h) { frames.push_back(h); });
    ASSERT_EQ(frames.size(), 25u);
    for (size_t k = 1; k <= frames.size(); ++k) {
        Decoded png(DecodeHandle(frames[k - 1]));
        ASSERT_TRUE(png) << k;
        const int bars = k <= 24 ? static_cast<int>(k) : 24;
        // The slots are laid out afresh for the number of bars in the frame. In frame 24, bar 5
        // starts at 65 + 3 + 5 * 535 / 24 = 179 and is probed at 179 + 8 = 187. The probe at y 237
        // is 3 pixels above the plot's bottom, so low random bars reach it too.
        const BarGeometry g = ComputeBarGeometry(535, bars);
        for (int i = 0; i < bars; ++i) {
            const int x = static_cast<int>(65 + g.gap + i * 535.0 / bars) + g.width / 2;
            EXPECT_EQ(png.at(x, 237), PaletteBase(i)) << "frame " << k << " bar " << i;
        }
    }
    std::vector<MemHandle> none;
    ShowPeriodChart(1, values, 5, 1, 0, 620, 290, [&](MemHandle h) { none.push_back(h); });
    // Five build-up frames and the real chart: the count follows the number of values, not the 24
    // hours.
    EXPECT_EQ(none.size(), 6u);
    for (MemHandle h : none) {
        Decoded frame(DecodeHandle(h));
        EXPECT_TRUE(frame);
    }
}

TEST_F(ChartCatalogueTest, StylePreviewHasNoLabelsTitleOrStamp) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    Decoded png(DecodeHandle(chart.DrawStylePreview(2)));
    ASSERT_TRUE(png);
    EXPECT_TRUE(png.HasColour(70, 60, 600, 238, {9, 91, 166}));  // the area
    // The three bands checked are where ink would appear: below the plot for labels, the top rows
    // for a title, and the bottom left corner for the stamp's grey.
    EXPECT_FALSE(png.HasColour(0, 245, 619, 289, {0, 0, 0}));
    EXPECT_FALSE(png.HasColour(0, 0, 619, 30, {0, 0, 0}));
    EXPECT_FALSE(png.HasColour(0, 250, 200, 289, {203, 201, 201}));
}

TEST_F(ChartCatalogueTest, ChartTypeOutsideTheRangeDrawsBars) {
    int32_t values[24];
    for (int h = 0; h < 24; ++h) values[h] = h + 1;
    Set(pref::ImChartType, 7);
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    Decoded png(DecodeHandle(chart.DrawTitledHourlyChart("t", values)));
    // The same point as in the service hourly test, the middle of hour 23's bar, so type 7 has to
    // give the same bar as type 1.
    EXPECT_EQ(png.at(588, 140), (Rgb{255, 204, 0}));
}

TEST_F(ChartCatalogueTest, OwnImageChartsAreSixHundredWide) {
    CChart chart;
    int32_t months[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_TRUE(chart.DrawServiceMonthlyChart(2, months));
    Decoded png(DecodeFile(dir_.file("Images/voiceMtly.png")));
    ASSERT_TRUE(png);
    EXPECT_EQ(png.width(), 600);
    EXPECT_EQ(png.height(), 290);
    EXPECT_TRUE(chart.DrawHoursChart());
    EXPECT_TRUE(qntest::FileExists(dir_.file("Images/hourlygraph.png")));
}

// The weekly charts' slots are days: their x caption names the day, not the hours of the daily chart.
TEST_F(ChartCatalogueTest, WeeklyChartsCaptionTheirAxisWithTheDay) {
    const int32_t values[7] = {5, 9, 2, 7, 3, 8, 1};
    const int32_t second[7] = {1, 2, 3, 4, 5, 6, 7};
    using Draw = MemHandle (*)(CChart&, const int32_t*, const int32_t*);
    // Lambdas without captures convert to plain function pointers, so three operations with
    // different parameters fit one table. The first two ignore the second series.
    const Draw draws[] = {
        [](CChart& c, const int32_t* v, const int32_t*) { return c.DrawWeeklyLoginsChart(v, 1); },
        [](CChart& c, const int32_t* v, const int32_t*) { return c.DrawTitledWeeklyChart("Weekly", v); },
        [](CChart& c, const int32_t* v, const int32_t* w) { return c.DrawWeeklyComparisonChart(v, w, 1); },
    };
    for (Draw draw : draws) {
        auto drawn = [&] {
            CChart chart;
            chart.CreateImage(620, 290, false);
            return std::make_unique<Decoded>(DecodeHandle(draw(chart, values, second)));
        };
        // A caption written again over the chart changes no pixel when the chart already has it.
        auto captioned = [&](const char* caption) {
            auto png = drawn();
            CChart chart;
            chart.CreateImage(620, 290, false);
            // The second chart lends its layout to place the caption; the text itself is drawn on
            // the decoded picture.
            chart.DrawAxisCaptions(png->get(), caption, nullptr, gdFontGetSmall());
            return png;
        };
        auto plain = drawn();
        std::string where;
        EXPECT_TRUE(SamePixels(*plain, *captioned("Day"), &where)) << where;
        // The counter-check: a different caption has to change pixels, otherwise the equality
        // above would prove nothing.
        EXPECT_FALSE(SamePixels(*plain, *captioned("Hours"), &where));
    }
    // The comparison chart leaves its two series in the shared list: no later test sees them.
    ChartSeriesList().clear();
}

// "Total Logins = " stands clear of the stamp in the bottom left corner.
TEST_F(ChartCatalogueTest, TotalLoginsLineLeavesTheStampClear) {
    // A colour that nothing else in the picture is expected to use, so each pixel found in it is
    // legend text. The preference packs red, green and blue from the top byte down: 0x01020300 is
    // 1, 2, 3.
    const Rgb legend{1, 2, 3};
    Set(pref::ImLegendColor, 0x01020300);
    Set(pref::ImIncData, 0);
    const int32_t values[7] = {10, 10, 10, 10, 10, 10, 10};
    CChart chart;
    chart.CreateImage(620, 290, false);
    Decoded png(DecodeHandle(chart.DrawWeeklyLoginsChart(values, 1)));
    ASSERT_TRUE(png);
    // The stamp: a 16-pixel picture at x 2 and "QNZuzIdavuzor" in the large font after it.
    EXPECT_FALSE(png.HasColour(0, 290 - 20, 22 + 13 * 8, 289, legend));
    // The line is there all the same, under the plot.
    EXPECT_TRUE(png.HasColour(0, 290 - 20, 619, 289, legend));
}
