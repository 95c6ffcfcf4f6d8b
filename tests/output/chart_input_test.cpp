// Charts over hostile input: extreme counts and samples, damaged flag and icon pictures, the
// projected chart's matrices.
#include <cmath>
#include <climits>
#include <cstring>

#include "chart_test_support.h"
#include "core/perf_samples.h"
#include "output/chart_3d.h"
#include "runtime/resource_hooks.h"

using namespace charttest;

namespace {

// Draws charts from counts, samples and pictures at the edge of what can be held or read, and asks
// that each result still decodes. The sample map, the counter maxima and the resource hooks are
// shared by the whole process, so a test that replaces them puts the old ones back after drawing.
// The last test draws nothing and checks the 3D matrices against sines and cosines computed on the
// spot.
class ChartInputTest : public ChartTest {};

// Every picture is a few bytes that are not a PNG.
bool DamagedPicture(FourCC, int16_t, std::vector<uint8_t>* out) {
    *out = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    // Reports success, so the damage can only be noticed when the bytes are decoded, not when the
    // picture is looked up.
    return true;
}

}  // namespace

TEST_F(ChartInputTest, ExtremeCountsStayDrawable) {
    // The spread from INT32_MIN to INT32_MAX is 4294967295, which does not fit an int32_t.
    const int32_t extremes[7] = {INT32_MAX, INT32_MIN, 0, INT32_MAX, -1, 5, INT32_MIN};
    for (int style : {1, 2, 3}) {
        Set(pref::ImChartType, style);
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        Decoded weekly(DecodeHandle(chart.DrawWeeklyLoginsChart(extremes, 1)));
        EXPECT_TRUE(weekly) << style;
        chart.requestedYScaleKind = 1;
        Decoded series(DecodeHandle(chart.DrawSeriesChart({"a", "b", "c"}, {INT32_MAX, INT32_MIN, INT32_MAX})));
        EXPECT_TRUE(series) << style;
        // The same chart object draws the next pieces, so the scale kind asked for the series goes
        // back to 0 first.
        chart.requestedYScaleKind = 0;
        Decoded top(DecodeHandle(chart.DrawTopCountryChart("t", {INT32_MAX, INT32_MIN, 1}, {"a", "b", "c"}, {})));
        EXPECT_TRUE(top) << style;
        std::string heading;
        Decoded legend(DecodeHandle(chart.DrawHostSiteLegend({INT32_MAX, INT32_MIN, 1}, {"a", "b", "c"}, "h", &heading, 1)));
        EXPECT_TRUE(legend) << style;
    }
}

TEST_F(ChartInputTest, ExtremeSamplesStayDrawable) {
    PerfSampleMap saved = PerfSamples();
    PerfSamples().clear();
    PerfSample s{};
    s.hour = 9;
    s.counters[9] = 1e300;
    s.counters[13] = -1e300;
    PerfSamples()[0].push_back(s);
    s.minute = 30;
    // s is reused, so counter 13 still holds -1e300 in this second sample while counter 9 becomes
    // NaN.
    s.counters[9] = std::nan("");
    PerfSamples()[0].push_back(s);
    const double kept = PerformanceCounterMaxima[13];
    PerformanceCounterMaxima[13] = 1e300;
    for (int counter : {9, 13}) {
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        CChart::PerformanceRequest request;
        request.counter = counter;
        request.firstHour = 9;
        request.lastHour = 10;
        // Counter 13 is drawn against its maximum of 1e300 and counter 9 unscaled, so the loop
        // covers both paths.
        request.scaled = counter == 13;
        Decoded png(DecodeHandle(chart.DrawPerformanceChart(request)));
        EXPECT_TRUE(png) << counter;
    }
    PerformanceCounterMaxima[13] = kept;
    PerfSamples() = saved;
}

TEST_F(ChartInputTest, DamagedPicturesLeaveTheirPlacesEmpty) {
    ResourceHooks damaged;
    damaged.getResource = DamagedPicture;
    const ResourceHooks previous = SetResourceHooks(damaged);
    // A picture that is not a PNG: no stamp, but the operation goes on.
    CChart stamped;
    ASSERT_TRUE(stamped.CreateImage(620, 290, false));
    EXPECT_TRUE(stamped.DrawStamp(stamped.image()));
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(625, 450, false));
    Decoded png(DecodeHandle(chart.DrawTopCountryChart("Top", {30, 20}, {"DE", "FR"}, {29166, 29223})));
    SetResourceHooks(previous);
    ASSERT_TRUE(png);
    // The stamp's name lies 20 to 4 rows above the lower edge: 450 - 20 = 430 and 450 - 4 = 446.
    EXPECT_FALSE(png.HasColour(22, 430, 126, 446, {203, 201, 201}));
    for (int y = 428; y < 443; ++y)
        for (int x = 0; x < 625; ++x) ASSERT_EQ(png.at(x, y), (Rgb{255, 255, 255})) << x << "," << y;
}

TEST(Chart3D, MatricesAndProjection) {
    CChart3D chart;
    EXPECT_EQ(chart.angleX, 15);
    EXPECT_EQ(chart.angleZ, 30);
    EXPECT_FLOAT_EQ(chart.a[1][0], 0);
    EXPECT_NEAR(chart.a[1][1], std::cos(15 * M_PI / 180), 1e-5);
    EXPECT_NEAR(chart.a[1][2], std::sin(15 * M_PI / 180), 1e-5);
    EXPECT_NEAR(chart.b[0][0], std::cos(30 * M_PI / 180), 1e-5);
    EXPECT_NEAR(chart.b[0][1], 0.5, 1e-5);
    EXPECT_FLOAT_EQ(chart.b[0][2], 0);
    // Starts at 9 so that the zeros expected below must have been written by ProjectPoint.
    int32_t out[3] = {9, 9, 9};
    chart.ProjectPoint(out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    chart.point[0] = 100;
    chart.ProjectPoint(out);
    // 100 * cos 30° is 86.6 and -100 * sin 30° * cos 15° is -48.3; the fraction is cut off, as
    // rounding would give 87.
    EXPECT_EQ(out[0], 86);
    EXPECT_EQ(out[1], -48);
    float before[3][3];
    std::memcpy(before, chart.a, sizeof before);
    chart.SetAngleX(15);
    EXPECT_EQ(std::memcmp(before, chart.a, sizeof before), 0);
    // A new angle rewrites its matrix; the projection waits for UpdateProjection.
    chart.SetAngleZ(0);
    EXPECT_FLOAT_EQ(chart.b[0][1], 0);
    // Still 100 * cos 30° from the projection built earlier; once updated, 100 * cos 0° gives the
    // full 100.
    chart.ProjectPoint(out);
    EXPECT_EQ(out[0], 86);
    chart.UpdateProjection();
    chart.ProjectPoint(out);
    EXPECT_EQ(out[0], 100);
}
