// Value tables and the host-site legend.
#include "chart_test_support.h"
#include "core/code_tables.h"

using namespace charttest;

namespace {

class ChartTableTest : public ChartTest {};

}  // namespace

TEST(ChartTableGeometry, RowHeights) {
    EXPECT_EQ(ValueTableRowHeight(200, 12, 24), 12);  // 16 is not above 25 rows: the table is clipped
    EXPECT_EQ(ValueTableRowHeight(200, 35, 7), 35);
    EXPECT_EQ(ValueTableRowHeight(200, 22, 12), 22);
    // A roomy table's rows are as high as the Small font's 13 pixels and their two lines.
    EXPECT_EQ(ValueTableRowHeight(200, 12, 5), 15);
    EXPECT_EQ(ValueTableRowHeight(200, 12, 7), 15);  // the OS chart's seven platforms
    EXPECT_EQ(ValueTableRowHeight(200, 12, 15), 12);  // sixteen lines of 15 would not fit 200
    EXPECT_EQ(ValueTableRowHeight(500, 12, 5), 20);  // a tall legend: a twenty-fifth of it
}

TEST(ChartTableGeometry, LabelTableWidthFollowsTheLongestLabel) {
    const LabelTableGeometry g = ComputeLabelTableGeometry({"abc", "abcdef", ""}, 10);
    EXPECT_EQ(g.legendWidth, 124);
    EXPECT_EQ(g.labelColumn, 64);
    EXPECT_EQ(ComputeLabelTableGeometry({}, 1).legendWidth, 70);
}

TEST(ChartTableGeometry, HostSiteValues) {
    EXPECT_EQ(HostSiteLegendValues({1, 3}, 1), (ChartValues{25, 75}));
    EXPECT_EQ(HostSiteLegendValues({1, 3}, 0), (ChartValues{1, 3}));
    EXPECT_EQ(HostSiteLegendValues({0, 0}, 1), (ChartValues{0, 0}));
}

TEST_F(ChartTableTest, HostSiteLegendTitlesAndRenamesTheValueHeading) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    std::string heading = "Hits";
    Decoded png(DecodeHandle(chart.DrawHostSiteLegend({1, 3}, {"a.org", "b.org"}, "Host Site", &heading, 1)));
    ASSERT_TRUE(png);
    EXPECT_EQ(heading, "Percent");
    EXPECT_EQ(png.at(0, 0), (Rgb{255, 255, 255}));
    EXPECT_TRUE(png.HasColour(200, 8, 420, 25, {0, 0, 0}));  // the title
    EXPECT_EQ(chart.legendWidth, 125);                       // given back after the drawing
    std::string kept = "Hits";
    Decoded other(DecodeHandle(chart.DrawHostSiteLegend({1, 3}, {"a.org", "b.org"}, "Host Site", &kept, 2)));
    EXPECT_TRUE(other);
    EXPECT_EQ(kept, "Hits");
}

TEST_F(ChartTableTest, FixedTableOnlyForWeeksMonthsAndDays) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, true));
    int32_t values[24] = {};
    for (int count : {0, 5, 23, 25}) EXPECT_FALSE(chart.DrawValueTable(chart.image(), values, count, HourNumberTable));
    EXPECT_EQ(gdImageColorsTotal(chart.image()), 0);  // nothing was drawn, not even a colour
    for (int count : {7, 12, 24}) EXPECT_TRUE(chart.DrawValueTable(chart.image(), values, count, HourNumberTable));
}

TEST_F(ChartTableTest, DailyChartDrawsItsTableBesideTheNarrowedPlot) {
    Set(pref::ImIncData, 1);
    Set(pref::ImTWallsColor, static_cast<int32_t>(0xFFEE00FFu));
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, true));
    EXPECT_EQ(chart.plotWidth, 395);
    int32_t values[24];
    for (int i = 0; i < 24; ++i) values[i] = i;
    Decoded png(DecodeHandle(chart.DrawDailyLoginsChart(values, 0)));
    ASSERT_TRUE(png);
    // Legend from x 475 to 600; 25 rows of 12 from y -20, so row 5's swatch spans y 54 to 62.
    EXPECT_EQ(png.at(520, 103), (Rgb{255, 238, 0}));
    EXPECT_EQ(png.at(483, 58), (Rgb{0, 112, 208}));
    EXPECT_EQ(png.at(475, 100), (Rgb{0, 0, 0}));
}

TEST_F(ChartTableTest, WithoutTheSettingNoTable) {
    Set(pref::ImTWallsColor, static_cast<int32_t>(0xFFEE00FFu));
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, true));
    int32_t values[24] = {1};
    Decoded png(DecodeHandle(chart.DrawDailyLoginsChart(values, 0)));
    ASSERT_TRUE(png);
    EXPECT_FALSE(png.HasColour(470, 0, 619, 289, {255, 238, 0}));
}
