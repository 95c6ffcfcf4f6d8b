// The series charts: kinds switched and put back, pages of bars, several series, coloured ribbons.
#include "chart_test_support.h"

using namespace charttest;

namespace {

// Draws the series charts directly through CChart. Each test creates the image first, then hands
// the returned PNG handle to DecodeHandle, which also frees it, and looks for colours in the
// decoded picture. Several tests read the chart's public fields afterwards, because one CChart can
// draw more than once and a drawing must not leave its own kinds or divisions to the next.
class ChartSeriesTest : public ChartTest {};

}  // namespace

TEST_F(ChartSeriesTest, KindsArePutBackAfterTheDrawing) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    // The requests 1 and 4 differ from the 0 and 5 expected after the drawing, so a request left
    // in force would be noticed.
    chart.requestedYScaleKind = 1;
    chart.requestedXAxisKind = 4;
    Decoded png(DecodeHandle(chart.DrawSeriesChart({"a", "b"}, {3, 37})));
    ASSERT_TRUE(png);
    EXPECT_EQ(chart.yScaleKind, 0);
    EXPECT_EQ(chart.xAxisKind, 5);
    EXPECT_EQ(chart.yMax, 100);
    Decoded web(DecodeHandle(chart.DrawWebTimeChart("W", "x", "y", {"a"}, {4}, 2, 3, true, "Site", "Hits")));
    ASSERT_TRUE(web);
    EXPECT_EQ(chart.yScaleKind, 0);
    EXPECT_EQ(chart.xDivisions, 10);
}

TEST_F(ChartSeriesTest, PercentBarChartDrawsOnePage) {
    Set(pref::WebNumDataShow, 2);
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    // With two values a page, page 2 holds c and d, the entries 2 and 3. The five values total
    // 100, so each of the two is 40 %.
    Decoded png(DecodeHandle(chart.DrawPercentBarChart({"a", "b", "c", "d", "e"}, {10, 10, 40, 40, 0}, 2)));
    ASSERT_TRUE(png);
    // Two slots of 267: the page's bars (40 % of the total each) take the first two palette colours.
    EXPECT_EQ(png.at(150, 230), (Rgb{32, 176, 232}));
    EXPECT_EQ(png.at(420, 230), (Rgb{48, 200, 96}));
    EXPECT_NE(png.at(150, 100), (Rgb{32, 176, 232}));  // 40 % of 200 pixels stays below y 160
}

TEST_F(ChartSeriesTest, PlainSeriesChartKeepsItsSmallMargins) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(300, 200, false));
    Decoded png(DecodeHandle(chart.DrawPlainSeriesChart({"a", "b"}, {1, 2})));
    ASSERT_TRUE(png);
    EXPECT_EQ(chart.topMargin, 10);
    EXPECT_EQ(chart.bottomMargin, 25);
    EXPECT_EQ(chart.leftMargin, 5);
    EXPECT_EQ(chart.plotLeft, 5);
    EXPECT_FALSE(png.HasColour(0, 150, 299, 199, {203, 201, 201}));
}

TEST_F(ChartSeriesTest, VoiceTimeChartDrawsEverySeriesInItsColour) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    chart.series[0] = {5, 10, 15, 10};
    chart.series[1] = {1, 2, 3, 4};
    // The colours are packed with red in the top byte and alpha in the lowest: 0xDD0000FF is the
    // (221, 0, 0) looked for below.
    chart.seriesColours[0] = 0xDD0000FFu;
    chart.seriesColours[1] = 0x00AA00FFu;
    Decoded png(DecodeHandle(chart.DrawVoiceTimeChart({"1", "2", "3", "4"}, {6, 12, 18, 14})));
    ASSERT_TRUE(png);
    EXPECT_TRUE(png.HasColour(65, 30, 620, 240, {221, 0, 0}));
    EXPECT_TRUE(png.HasColour(65, 30, 620, 240, {0, 170, 0}));
}

TEST_F(ChartSeriesTest, TwoSeriesHourlyChartUsesBlueAndRedShades) {
    int32_t first[24], second[24];
    for (int h = 0; h < 24; ++h) {
        // One series rises from 1 to 24 while the other falls from 24 to 1, so each is the taller
        // one in half of the hours and neither can hide the other throughout.
        first[h] = h + 1;
        second[h] = 24 - h;
    }
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    Decoded png(DecodeHandle(chart.DrawTwoSeriesHourlyChart(first, second, "Two")));
    ASSERT_TRUE(png);
    EXPECT_TRUE(png.HasColour(65, 30, 620, 240, {73, 155, 230}));
    EXPECT_TRUE(png.HasColour(65, 30, 620, 240, {255, 64, 64}));
}

TEST_F(ChartSeriesTest, ColouredSeriesAndFlagAndLabelledCharts) {
    CChart chart;
    ASSERT_TRUE(chart.CreateImage(620, 290, false));
    Decoded coloured(DecodeHandle(chart.DrawColouredSeriesChart({"a", "b", "c"}, {1, 5, 2}, 0x00AA00FFu)));
    ASSERT_TRUE(coloured);
    EXPECT_TRUE(coloured.HasColour(65, 30, 620, 240, {64, 234, 64}));  // the light shade of (0, 170, 0)
    const int32_t values[3] = {5, 10, 20};
    const char* labels[3] = {"x", "y", "z"};
    Decoded flags(DecodeHandle(chart.DrawFlagChart("F", values, 3, labels, {29393, 29393, 29393})));
    ASSERT_TRUE(flags);
    EXPECT_TRUE(flags.HasColour(0, 258, 619, 273, {160, 160, 160}));  // flags at height - 32
    Decoded labelled(DecodeHandle(chart.DrawLabelledChart("L", values, 3, labels)));
    ASSERT_TRUE(labelled);
    EXPECT_TRUE(labelled.HasColour(65, 30, 620, 240, {192, 0, 0}));  // the third bar
}
