// Axis scales, the frame (walls, floor, grid), bar geometry and the renderers' colours.
#include <gdfonts.h>

#include "chart_test_support.h"
#include "core/code_tables.h"

using namespace charttest;

namespace {

class ChartFrameTest : public ChartTest {};

struct RoundCase {
    double x;
    int32_t result;
};

}  // namespace

// Values round up to a whole number, the larger ones to a multiple of ten: 7.2 gives 8, while 1001
// gives 1010 and 1234.5 gives 1240. Zero and negative input give 1, so the axis never has an empty
// range.
TEST(ChartAxisScale, RoundAxisMax) {
    const RoundCase cases[] = {{7, 7}, {7.2, 8}, {10, 10}, {1001, 1010}, {1234.5, 1240}, {99.999, 100},
                               {57, 57}, {0, 1}, {-5, 1}};
    for (const RoundCase& c : cases) EXPECT_EQ(RoundAxisMax(c.x), c.result) << c.x;
}

// The unit counts how often the value was divided by 1024: 20480 is 20 at unit 1, and 5000000 /
// 1048576 = 4.77 rounds up to 5 at unit 2. An exact 3 goes up to 4, in bytes as well as at unit 3,
// while 5 and 20 stay as they are.
TEST(ChartAxisScale, RoundAxisMaxBytes) {
    struct Case {
        double x;
        int32_t result;
        int32_t unit;
    };
    const Case cases[] = {{20480, 20, 1}, {5000, 5, 1}, {1000, 1000, 0}, {3, 4, 0}, {5000000, 5, 2},
                          {3221225472.0, 4, 3}, {0, 1, 0}};
    for (const Case& c : cases) {
        // Starts at -1 so that a call which never wrote the unit would not pass for unit 0.
        int32_t unit = -1;
        EXPECT_EQ(RoundAxisMaxBytes(c.x, &unit), c.result) << c.x;
        EXPECT_EQ(unit, c.unit) << c.x;
    }
}

// The result is one digit and a power of ten, rounded up: 37 becomes 4 and 1, that is 40, and
// 37000 becomes 4 and 4. Anything at or below 1, zero and negatives included, gives 1 and 0.
TEST(ChartAxisScale, GetAxisScale) {
    struct Case {
        double x;
        int32_t result;
        int32_t exponent;
    };
    const Case cases[] = {{100, 1, 2}, {0.5, 1, 0}, {37, 4, 1}, {0, 1, 0}, {-3, 1, 0}, {37000, 4, 4}, {9, 9, 0}};
    for (const Case& c : cases) {
        int32_t e = -1;
        EXPECT_EQ(GetAxisScale(c.x, &e), c.result) << c.x;
        EXPECT_EQ(e, c.exponent) << c.x;
    }
}

// The largest value sets the maximum: 37 is rounded up to 4 * 10 = 40. Zeros and an empty list
// both give 1, so later divisions by the maximum stay defined.
TEST_F(ChartFrameTest, FitScaleRoundsUpToOneDigitAndNeverBelowOne) {
    CChart chart;
    chart.yScaleKind = 1;
    chart.xAxisKind = 4;
    chart.ComputeLayout();
    chart.FitScaleToValues({3, 37, 12});
    EXPECT_EQ(chart.yMax, 40);
    chart.FitScaleToValues({0, 0, 0});
    EXPECT_EQ(chart.yMax, 1);
    chart.FitScaleToValues({});
    EXPECT_EQ(chart.yMax, 1);
    chart.xAxisKind = 5;  // the recomputed layout resets the maximum
    // No ComputeLayout call comes before this one; the changed axis kind alone makes the call lay
    // the chart out again, and the maximum ends at 100 instead of 40.
    chart.FitScaleToValues({3, 37});
    EXPECT_EQ(chart.yMax, 100);
}

// The slot is the whole part of plot width over count: 535 / 24 gives 22, less a gap of 3 on
// either side leaves a bar of 16. Bars are at least 2 wide, so 200 values still fit their slot of
// 2, while 300 have a slot of 1 and count as narrow. A count of 0 gives width 0 with no division.
TEST(ChartGeometry, BarSlotsGapsAndWidths) {
    const BarGeometry hourly = ComputeBarGeometry(535, 24);
    EXPECT_EQ(hourly.slot, 22);
    EXPECT_EQ(hourly.gap, 3);
    EXPECT_EQ(hourly.width, 16);
    EXPECT_FALSE(hourly.narrowBars);
    const BarGeometry many = ComputeBarGeometry(535, 300);
    EXPECT_EQ(many.slot, 1);
    EXPECT_EQ(many.width, 2);
    EXPECT_EQ(many.gap, 0);
    EXPECT_TRUE(many.narrowBars);
    const BarGeometry two = ComputeBarGeometry(535, 200);
    EXPECT_EQ(two.width, 2);
    EXPECT_FALSE(two.narrowBars);
    EXPECT_EQ(ComputeBarGeometry(535, 0).width, 0);
    EXPECT_EQ(SeriesSlotCount(60), 60);
    // 60 is a case of its own and not the top of a range that passes through: 26 already falls to
    // 25, as 61 does.
    EXPECT_EQ(SeriesSlotCount(61), 25);
    EXPECT_EQ(SeriesSlotCount(25), 25);
    EXPECT_EQ(SeriesSlotCount(26), 25);
}

// DrawBars changes the chart's depth itself, so each count gets a new chart. 300 values have a
// slot of 1 and drop the depth to 1; 200 have a slot of 2 and keep 10.
TEST_F(ChartFrameTest, NarrowBarsFlattenTheDepth) {
    std::vector<int32_t> values(300, 5);
    for (int count : {300, 200}) {
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        EXPECT_TRUE(chart.DrawBars(chart.image(), values.data(), count));
        EXPECT_EQ(chart.depth, count == 300 ? 1 : 10);
        chart.FreeImage();
    }
}

TEST_F(ChartFrameTest, BarFacesTakePaletteOrDataColours) {
    struct Case {
        int multiColour;
        Rgb front, top, side;
    };
    const Case cases[] = {{1, {0, 112, 208}, {48, 160, 255}, {0, 76, 139}},  // bar 5's palette colours
                          {0, {9, 91, 166}, {73, 155, 230}, {5, 61, 111}}};  // the data colour and its shades
    for (const Case& c : cases) {
        Set(pref::MultiColor, c.multiColour);
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        gdImagePtr im = chart.image();
        ChartColour(im, 255, 255, 255);
        int32_t values[24];
        for (int i = 0; i < 24; ++i) values[i] = 100;
        ASSERT_TRUE(chart.DrawBars(im, values, 24));
        Decoded png(DecodeHandle(chart.EncodePng(im)));
        // Bar 5: x = 65 + 3 + 5 * 535 / 24 = 179, 16 wide, from 40 to 240; top face above, side at the right.
        EXPECT_EQ(png.at(187, 140), c.front) << c.multiColour;
        // The depth runs up and to the right. This point is 3 pixels above the front's top edge at
        // y 40, and the side's point at x 200 is 5 pixels past the front's right edge at 195,
        // within the depth of 10.
        EXPECT_EQ(png.at(190, 37), c.top) << c.multiColour;
        EXPECT_EQ(png.at(200, 140), c.side) << c.multiColour;
    }
}

// Each channel loses 64 and stops at 0: 0xC0 is 192 and gives 128, while 0x3F is 63 and would go
// below zero, so it gives 0. The two cases cover the plain subtraction and the clamp.
TEST_F(ChartFrameTest, FloorIsTheWallsColourDarkened) {
    struct Case {
        uint32_t walls;
        Rgb floor;
    };
    for (const Case& c : {Case{0x3F3F3FFF, {0, 0, 0}}, Case{0xC0C0C0FF, {128, 128, 128}}}) {
        Set(pref::ImWallsColor, static_cast<int32_t>(c.walls));
        Set(pref::Xaxis, 0);
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        ChartColour(chart.image(), 255, 255, 255);
        chart.DrawGrid(chart.image(), 24);
        Decoded png(DecodeHandle(chart.EncodePng(chart.image())));
        EXPECT_EQ(png.at(300, 237), c.floor);                          // inside the floor
        EXPECT_EQ(png.at(300, 100), (Rgb{static_cast<int>(c.walls >> 24), static_cast<int>((c.walls >> 16) & 255),
                                         static_cast<int>((c.walls >> 8) & 255)}));  // back wall
        chart.FreeImage();
    }
}

namespace {

// Vertical grid lines on the back wall, counted along one row between the walls' ends.
int CountGridColumns(const Decoded& png, int y) {
    // A pixel counts when it has the grid colour and the pixels to its left and below do not. A
    // line two pixels wide is thus counted once, and a solid vertical stroke is not taken for a
    // dotted line.
    int n = 0;
    for (int x = 77; x <= 612; ++x)
        if (png.at(x, y) == Rgb{99, 99, 170} && png.at(x, y + 1) != Rgb{99, 99, 170} &&
            png.at(x - 1, y) != Rgb{99, 99, 170})
            ++n;
    return n;
}

}  // namespace

TEST_F(ChartFrameTest, GridIntervalsFollowTheChartType) {
    Set(pref::Yaxis, 0);
    for (int style : {1, 2, 3, 9}) {
        Set(pref::ImChartType, style);
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        ChartColour(chart.image(), 255, 255, 255);
        chart.DrawGrid(chart.image(), 24);
        Decoded png(DecodeHandle(chart.EncodePng(chart.image())));
        // 24 intervals have 25 lines, 23 have 24 (a type outside 1 to 3 draws as 1). Dots fall on every
        // other pixel, so two neighbouring rows together show every line.
        const int lines = std::max(CountGridColumns(png, 120), CountGridColumns(png, 121));
        // Bars stand between lines, so 24 slots need 25 of them. Areas and ribbons put their
        // points on the lines, so 24 points need 24.
        EXPECT_EQ(lines, (style == 2 || style == 3) ? 24 : 25) << style;
        chart.FreeImage();
    }
}

// An area or ribbon needs two points to span, a bar chart a single value. The paged calls refuse a
// page size of 0 even though they have values.
TEST_F(ChartFrameTest, TooFewValuesDrawNothing) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    int32_t one = 5;
    EXPECT_FALSE(chart.DrawArea(chart.image(), &one, 1));
    EXPECT_FALSE(chart.DrawRibbon(chart.image(), &one, 1));
    EXPECT_FALSE(chart.DrawBars(chart.image(), &one, 0));
    EXPECT_FALSE(chart.DrawSeriesBars(chart.image(), {}));
    EXPECT_FALSE(chart.DrawSeriesArea(chart.image(), {4}));
    Set(pref::WebNumDataShow, 0);
    EXPECT_FALSE(chart.DrawSeriesBarsPage(chart.image(), {1, 2, 3}, 0));
    EXPECT_FALSE(chart.DrawSlotLabelsPage(chart.image(), {"a", "b"}, gdFontGetSmall(), 0));
    // Reads the shared series list, which has to be empty here; the tests that fill it clear it at
    // their end.
    EXPECT_FALSE(chart.DrawSeriesRibbons(chart.image()));
    Set(pref::ImChartType, 2);
    EXPECT_FALSE(chart.DrawSlotLabels(chart.image(), 1, HourNumberTable));
    chart.FreeImage();
}

// With nothing but zeros, neither the total nor the largest value can serve as a divisor, yet each
// type still has to return a picture.
TEST_F(ChartFrameTest, AllZeroSeriesDrawAtHeightZero) {
    int32_t zeros[24] = {};
    for (int style : {1, 2, 3}) {
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        ChartColour(chart.image(), 255, 255, 255);
        Set(pref::ImChartType, style);
        Decoded png(DecodeHandle(chart.DrawTitledHourlyChart("z", zeros)));
        ASSERT_TRUE(png) << style;
        // Nothing of the data colours rises into the plot.
        EXPECT_FALSE(png.HasColour(70, 60, 600, 220, {9, 91, 166})) << style;
        // The second colour is the one hour 23's bar has in the hourly charts; the area searched
        // stays clear of the floor.
        EXPECT_FALSE(png.HasColour(70, 60, 600, 220, {255, 204, 0})) << style;
        chart.FreeImage();
    }
}

TEST_F(ChartFrameTest, CountAxisPutsValuesAtTheirShareOfTheMaximum) {
    for (int style : {1, 2, 3}) {
        Set(pref::ImChartType, style);
        Set(pref::MultiColor, 0);
        CChart chart;
        ASSERT_TRUE(chart.CreateImage(620, 290, false));
        chart.yScaleKind = 1;
        chart.xAxisKind = 4;
        // The order matters: the kinds first, then the layout, then the maximum, because a layout
        // computed later would reset yMax.
        chart.ComputeLayout();
        chart.yMax = 30;
        ChartColour(chart.image(), 255, 255, 255);
        ASSERT_TRUE(style == 1 ? chart.DrawSeriesBars(chart.image(), {10, 20, 30})
                               : style == 2 ? chart.DrawSeriesArea(chart.image(), {10, 20, 30})
                                            : chart.DrawSeriesRibbon(chart.image(), {10, 20, 30}));
        Decoded png(DecodeHandle(chart.EncodePng(chart.image())));
        // 10 of 30 reaches a third of the 200-pixel plot: 240 - 66 = 174 at the first point.
        const int x = style == 1 ? 100 : 66;
        // Bars are recognised by the lighter top face, which lies just above the front's edge, the
        // other two types by their black outline. Bar 0 of three starts at x 91, so x 100 is
        // inside it.
        const Rgb line = style == 1 ? Rgb{73, 155, 230} : Rgb{0, 0, 0};
        EXPECT_TRUE(png.HasColour(x, 172, x + 1, 175, line)) << style;
        // Nothing of that colour higher up: a value scaled against something smaller than 30 would
        // end in these rows.
        EXPECT_FALSE(png.HasColour(x, 150, x + 1, 168, line)) << style;
        chart.FreeImage();
    }
}

TEST_F(ChartFrameTest, SecondSeriesRibbonIsShiftedUpAndRight) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    ChartColour(chart.image(), 255, 255, 255);
    // DrawSeriesRibbons takes its data from this shared list and not from an argument. All values
    // are equal to the maximum, so both bands run flat along the top of the plot.
    ChartSeriesList() = {ChartValues(24, 50), ChartValues(24, 50)};
    ASSERT_TRUE(chart.DrawSeriesRibbons(chart.image()));
    Decoded png(DecodeHandle(chart.EncodePng(chart.image())));
    // Both at 100 %: the first band's front edge at y 40, the second's 3 pixels higher.
    EXPECT_EQ(png.at(300, 40), (Rgb{0, 0, 0}));
    EXPECT_EQ(png.at(303, 37), (Rgb{0, 0, 0}));
    EXPECT_TRUE(png.HasColour(300, 30, 320, 36, {255, 0, 0}));
    ChartSeriesList().clear();
    chart.FreeImage();
}

namespace {

// Horizontal grid lines on the back wall, counted down one column (dots fall on every other
// pixel, so two neighbouring columns together show every line).
int CountGridRows(const Decoded& png, int x) {
    // A row counts where the grid colour begins, so a line several pixels thick counts once. The
    // scan starts at y 1 because each step looks at the row above.
    int n = 0;
    for (int y = 1; y < png.height(); ++y) {
        const bool here = png.at(x, y) == Rgb{99, 99, 170} || png.at(x + 1, y) == Rgb{99, 99, 170};
        const bool above = png.at(x, y - 1) == Rgb{99, 99, 170} || png.at(x + 1, y - 1) == Rgb{99, 99, 170};
        if (here && !above) ++n;
    }
    return n;
}

}  // namespace

// A chart labelled up to 110 % has a grid row per 10 % down to 0 % at its floor, one row more than
// one labelled up to 100 %, in every chart type (the labels are the rows' own).
TEST_F(ChartFrameTest, PercentAxisUpTo110HasARowPerTenPercentDownToZero) {
    Set(pref::Yaxis, 1);
    Set(pref::Xaxis, 0);
    int32_t hours[24] = {};
    // One busy hour, far to the right: bar 20 starts at 65 + 3 + 445 = 513, so the column at x 120
    // shows the bare grid in all three types.
    hours[20] = 7;
    for (int style : {1, 2, 3}) {
        Set(pref::ImChartType, style);
        int rows[2] = {};
        for (int labels : {100, 110}) {
            CChart chart;
            ASSERT_TRUE(chart.CreateImage(620, 290, false));
            Decoded png(DecodeHandle(labels == 110 ? chart.DrawLiveHourlyChart(1, hours)
                                                   : chart.DrawServiceHourlyChart(1, hours, true)));
            ASSERT_TRUE(png) << style;
            // The comparison serves as the index: 0 for the chart labelled up to 100 and 1 for the
            // one up to 110.
            rows[labels == 110] = CountGridRows(png, 120);
            chart.FreeImage();
            // The chart's own scale is as it was.
            EXPECT_EQ(chart.yMax, 100);
            EXPECT_EQ(chart.yDivisions, 10);
        }
        // Makes sure that the grid was found at all; otherwise counts of 0 and 1 would satisfy the
        // next check.
        EXPECT_GE(rows[0], 10) << style;
        EXPECT_EQ(rows[1], rows[0] + 1) << style;
    }
}
