// The series renderers: 3D bars, areas and ribbons over arrays and lists, paged bars, the coloured
// ribbon, the two-data-set ribbons over the static series list and the multi-series ribbons.
#include <gd.h>

#include <algorithm>
#include <cmath>

#include "core/preferences.h"
#include "output/chart.h"
#include "output/gd_library.h"

namespace {

// Paints value lists as 3D bars, areas and ribbons. Values first become heights relative to yMax,
// then pixels measured up from plotBottom; the bar methods meet in DrawBarHeights, while most list
// areas and ribbons go through DrawListBands. The array methods use percentages of the largest
// value, and the single-list ones use SeriesValue, which gives the value itself or its share of
// the total. The layout fields of the chart must be set before any of these calls, and some calls
// change depth or yMax for whatever is drawn next.
void FillOutline(gdImagePtr im, gdPoint* points, int n, int fill, int outline) {
    FillChartPolygon(im, points, n, fill);
    gdImagePolygon(im, points, n, outline);
}

// Whole percentages of the largest value; all 0 when nothing is above 0.
std::vector<int> PercentOfMax(const int32_t* values, int count) {
    // Starting at 0 keeps a list of negative values from becoming the divisor. The values 5, 10
    // and 20 give 25, 50 and 100; a negative value beside a positive one gives a negative
    // percentage.
    int32_t max = 0;
    for (int i = 0; i < count; ++i) max = std::max(max, values[i]);
    // A negative count would turn into a huge size here, so callers check count first.
    std::vector<int> p(static_cast<size_t>(count), 0);
    if (max > 0)
        for (int i = 0; i < count; ++i) p[i] = ToPixel(static_cast<double>(values[i]) / max * 100);
    return p;
}

int SafeYMax(int32_t yMax) { return yMax >= 1 ? yMax : 1; }

}  // namespace

// Each bar gets a gap of 15 percent of its slot on both sides. For 600 pixels and 24 bars the slot
// is 25, the gap 3 (3.75 cut) and the width 19. With 400 bars the slot is 1, so the width is
// raised to 2 and narrowBars is set.
BarGeometry ComputeBarGeometry(int plotWidth, int count) {
    BarGeometry g{0, 0, 0, false};
    if (count < 1) return g;
    g.slot = plotWidth / count;
    g.gap = static_cast<int>(g.slot * 0.15);
    g.width = g.slot - 2 * g.gap;
    if (g.width < 2) {
        g.width = 2;
        g.gap = 0;
        g.narrowBars = true;
    }
    return g;
}

// Lists longer than 25 are spaced as 25 slots, except 60, which keeps its own spacing: 40 gives
// 25, 60 gives 60 and 10 gives 10.
int SeriesSlotCount(int count) { return (count > 25 && count != 60) ? 25 : count; }

// The edge from the first point to the second is the front; the back edge is the same line moved
// right by depth and up by depthY.
bool CChart::DrawBand(gdImagePtr im, int x1, int y1, int x2, int y2, int fill, int outline) {
    gdPoint band[4] = {{x1, y1}, {x2, y2}, {x2 + depth, y2 - depthY}, {x1 + depth, y1 - depthY}};
    FillOutline(im, band, 4, fill, outline);
    return true;
}

namespace {

// One 3D bar: front, top and side faces in the bar's colours.
struct BarColours {
    int front, frontLine, top, topLine, side;
};

// The caller must pass h equal to B - yt, or the side face will not end level with the front. The
// side is outlined in its own fill colour, so it shows no border. With h = 0 the top face is still
// drawn, flat on the baseline.
void DrawOneBar(gdImagePtr im, int x, int yt, int bw, int h, int B, int d, int dy, const BarColours& c) {
    FillChartRectangle(im, x, yt, x + bw, B, c.front);
    gdImageRectangle(im, x, yt, x + bw, B, c.frontLine);
    gdPoint top[4] = {{x + bw, yt}, {x + bw + d, yt - dy}, {x + d, yt - dy}, {x, yt}};
    FillOutline(im, top, 4, c.top, c.topLine);
    gdPoint side[4] = {{x + bw, yt}, {x + bw + d, yt - dy}, {x + bw + d, yt - dy + h}, {x + bw, yt + h}};
    FillOutline(im, side, 4, c.side, c.side);
}

}  // namespace

// Bars of heights already in pixels, one per slot of `slots`.
static bool DrawBarHeights(CChart& c, gdImagePtr im, const std::vector<int>& heights, int slots) {
    if (!im || slots < 1 || heights.empty()) return false;
    c.AllocatePalette(im);
    const uint32_t data = ChartSetting(pref::ImDataColor);
    const int dataColour = SettingColour(im, data), light = LightShade(im, data), dark = DarkShade(im, data);
    const BarGeometry g = ComputeBarGeometry(c.plotWidth, slots);
    // Bars this thin would be hidden behind their neighbours' side faces at full depth. The new
    // depth stays on the chart after the call.
    if (g.narrowBars) c.depth = 1;
    // Positions use the exact slot width, not the whole number in g.slot, so the remainder is
    // spread out: for 620 pixels and 24 slots the last bar starts near 594 and not at 575.
    const double s = static_cast<double>(c.plotWidth) / slots;
    const bool multi = ChartSetting(pref::MultiColor) != 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        const int x = ToPixel(c.plotLeft + g.gap + i * s);
        const int h = heights[i];
        const int yt = c.plotBottom - h;
        // The palette is read as three runs of 24: front, then top, then side shades. Bar index 25
        // gives k = 1 and uses entries 1, 25 and 49; index 24 starts again at the first colour.
        const int k = static_cast<int>(i % 24);
        BarColours colours = multi ? BarColours{c.palette[k], c.palette[24 + k], c.palette[24 + k], c.palette[48 + k],
                                                c.palette[48 + k]}
                                   : BarColours{dataColour, light, light, dark, dark};
        DrawOneBar(im, x, yt, g.width, h, c.plotBottom, c.depth, c.depthY, colours);
    }
    return true;
}

bool CChart::DrawBars(gdImagePtr im, const int32_t* values, int count) {
    if (!values || count < 1) return false;
    const std::vector<int> p = PercentOfMax(values, count);
    std::vector<int> heights(p.size());
    // Percents of the largest value, on the chart's scale as its areas and ribbons are.
    const int ym = SafeYMax(yMax);
    for (size_t i = 0; i < p.size(); ++i) heights[i] = ToPixel(static_cast<double>(p[i]) * plotHeight / ym);
    return DrawBarHeights(*this, im, heights, count);
}

// The order of painting matters: the bands go first, then the cap at the right end, and the front
// face last, so that it covers the parts of the bands that lie behind it.
bool CChart::DrawArea(gdImagePtr im, const int32_t* values, int count) {
    if (!im || !values || count < 2) return false;
    AllocatePalette(im);
    const uint32_t data = ChartSetting(pref::ImDataColor);
    const int dataColour = SettingColour(im, data), light = LightShade(im, data);
    const int black = ChartColour(im, 0, 0, 0);
    int32_t max = 0;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        max = std::max(max, values[i]);
        total += values[i];
    }
    std::vector<int> p(static_cast<size_t>(count), 0);
    // Compared as it is: the largest value over a small total (counts of both signs) passes an int.
    if (total > 0 && max / total * 100 >= 1) p = PercentOfMax(values, count);
    // A whole step keeps the points evenly spaced but may stop short of the right edge: 600 pixels
    // and 24 values give 26, so the last point is at 598.
    const int st = plotWidth / (count - 1);
    const int ym = SafeYMax(yMax);
    std::vector<gdPoint> pts(static_cast<size_t>(count) + 2);
    for (int i = 0; i < count; ++i) pts[i] = {plotLeft + i * st, plotBottom - ToPixel(static_cast<double>(p[i]) * plotHeight / ym)};
    for (int i = 0; i + 1 < count; ++i) DrawBand(im, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, light, black);
    const int xl = pts[count - 1].x, yl = pts[count - 1].y;
    gdPoint end[4] = {{xl, plotBottom}, {xl, yl}, {xl + depth, yl - depthY}, {xl + depth, plotBottom - depthY}};
    FillOutline(im, end, 4, light, black);
    pts[count] = {xl, plotBottom};
    pts[count + 1] = {plotLeft, plotBottom};
    FillOutline(im, pts.data(), count + 2, dataColour, black);
    return true;
}

// Scaled to the largest value like DrawArea, but without its 1 percent test, and with no front
// face or end cap.
bool CChart::DrawRibbon(gdImagePtr im, const int32_t* values, int count) {
    if (!im || !values || count < 2) return false;
    AllocatePalette(im);
    const int light = LightShade(im, ChartSetting(pref::ImDataColor));
    const int black = ChartColour(im, 0, 0, 0);
    const std::vector<int> p = PercentOfMax(values, count);
    const int st = plotWidth / (count - 1);
    const int ym = SafeYMax(yMax);
    for (int i = 0; i + 1 < count; ++i)
        DrawBand(im, plotLeft + i * st, plotBottom - ToPixel(static_cast<double>(p[i]) * plotHeight / ym),
                 plotLeft + (i + 1) * st, plotBottom - ToPixel(static_cast<double>(p[i + 1]) * plotHeight / ym),
                 light, black);
    return true;
}

// The caller sums the list once and passes the total in. With yScaleKind other than 1, the values
// 1 and 3 give 25 and 75, shares of the total and not of the largest value; a total of 0 or less
// gives 0.
double CChart::SeriesValue(const ChartValues& values, size_t i, double total) const {
    if (yScaleKind == 1) return values[i];
    return total > 0 ? values[i] / total * 100 : 0;
}

namespace {

// Summed as a double, since several large int32_t values could overflow an integer total.
double TotalOf(const ChartValues& values) {
    double total = 0;
    for (int32_t v : values) total += v;
    return total;
}

}  // namespace

bool CChart::DrawSeriesBars(gdImagePtr im, const ChartValues& values) {
    if (values.empty()) return false;
    const double total = TotalOf(values);
    const int ym = SafeYMax(yMax);
    std::vector<int> heights(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        heights[i] = ToPixel(SeriesValue(values, i, total) * plotHeight / ym);
    return DrawBarHeights(*this, im, heights, SeriesSlotCount(static_cast<int>(values.size())));
}

// Shares are taken from the total of the whole list, so bars can be compared from page to page.
// Slots follow the page size, not the bars left: 23 values in pages of 10 leave 3 bars on the last
// page, as wide as on the others.
bool CChart::DrawSeriesBarsPage(gdImagePtr im, const ChartValues& values, int first) {
    const int page = ChartSetting(pref::WebNumDataShow);
    if (page < 1 || first < 0 || static_cast<size_t>(first) >= values.size()) return false;
    const double total = TotalOf(values);
    const int ym = SafeYMax(yMax);
    std::vector<int> heights;
    for (size_t i = first; i < values.size() && i < static_cast<size_t>(first) + page; ++i)
        heights.push_back(ToPixel(SeriesValue(values, i, total) * plotHeight / ym));
    return DrawBarHeights(*this, im, heights, SeriesSlotCount(page));
}

// Bands between consecutive points of a list at an integer step, as the area and ribbon draw them.
static bool DrawListBands(CChart& c, gdImagePtr im, const std::vector<double>& v, int intervals, int fill,
                          int outline, bool area, int areaColour) {
    if (intervals < 1 || v.size() < 2) return false;
    const int st = c.plotWidth / intervals;
    const int ym = c.yMax >= 1 ? c.yMax : 1;
    // The two spare places are for the baseline corners that close the front face of an area.
    std::vector<gdPoint> pts(v.size() + 2);
    for (size_t i = 0; i < v.size(); ++i)
        pts[i] = {c.plotLeft + static_cast<int>(i) * st, c.plotBottom - ToPixel(v[i] * c.plotHeight / ym)};
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        gdPoint band[4] = {pts[i], pts[i + 1], {pts[i + 1].x + c.depth, pts[i + 1].y - c.depthY},
                           {pts[i].x + c.depth, pts[i].y - c.depthY}};
        FillOutline(im, band, 4, fill, outline);
    }
    if (area) {
        const size_t n = v.size();
        const int xl = pts[n - 1].x, yl = pts[n - 1].y;
        gdPoint end[4] = {{xl, c.plotBottom}, {xl, yl}, {xl + c.depth, yl - c.depthY},
                          {xl + c.depth, c.plotBottom - c.depthY}};
        FillOutline(im, end, 4, fill, outline);
        pts[n] = {xl, c.plotBottom};
        pts[n + 1] = {c.plotLeft, c.plotBottom};
        FillOutline(im, pts.data(), static_cast<int>(n) + 2, areaColour, outline);
    }
    return true;
}

bool CChart::DrawSeriesArea(gdImagePtr im, const ChartValues& values) {
    if (!im || values.size() < 2) return false;
    AllocatePalette(im);
    const uint32_t data = ChartSetting(pref::ImDataColor);
    const int dataColour = SettingColour(im, data), light = LightShade(im, data);
    const int black = ChartColour(im, 0, 0, 0);
    const double total = TotalOf(values);
    std::vector<double> v(values.size());
    for (size_t i = 0; i < values.size(); ++i) v[i] = SeriesValue(values, i, total);
    int n = static_cast<int>(values.size()) - 1;
    // 24 intervals are the 25 slots of SeriesSlotCount, with the same exception for 60, so an area
    // lines up with bars of the same list.
    if (values.size() != 60 && n > 24) n = 24;
    return DrawListBands(*this, im, v, n, light, black, true, dataColour);
}

bool CChart::DrawSeriesRibbon(gdImagePtr im, const ChartValues& values) {
    if (!im || values.size() < 2) return false;
    AllocatePalette(im);
    const int light = LightShade(im, ChartSetting(pref::ImDataColor));
    const int black = ChartColour(im, 0, 0, 0);
    const double total = TotalOf(values);
    std::vector<double> v(values.size());
    // Shares are cut to whole percentages here, 33.9 becoming 33, whereas DrawColouredRibbon keeps
    // the fraction.
    for (size_t i = 0; i < values.size(); ++i)
        v[i] = yScaleKind == 1 ? values[i] : std::trunc(SeriesValue(values, i, total));
    return DrawListBands(*this, im, v, static_cast<int>(values.size()) - 1, light, black, false, 0);
}

bool CChart::DrawColouredRibbon(gdImagePtr im, const ChartValues& values, uint32_t colour) {
    if (!im || values.size() < 2) return false;
    const int light = LightShade(im, colour);
    const int black = ChartColour(im, 0, 0, 0);
    const double total = TotalOf(values);
    std::vector<double> v(values.size());
    for (size_t i = 0; i < values.size(); ++i) v[i] = SeriesValue(values, i, total);
    return DrawListBands(*this, im, v, static_cast<int>(values.size()) - 1, light, black, false, 0);
}

bool CChart::DrawSeriesRibbons(gdImagePtr im) {
    if (!im) return false;
    AllocatePalette(im);
    const std::vector<ChartValues>& list = ChartSeriesList();
    if (list.empty() || list.front().size() < 2) return false;
    // One maximum for all the lists, so that the ribbons can be compared by height.
    int32_t m = 0;
    for (const ChartValues& s : list)
        for (int32_t v : s) m = std::max(m, v);
    const size_t n = list.front().size();
    const double s = static_cast<double>(plotWidth) / (n - 1);
    const int gap = static_cast<int>(s * 0.15);
    if (static_cast<int>(s - 2 * gap) < 2) depth = 1;
    const int colours[2] = {LightShade(im, ChartSetting(pref::ImDataColor)), ChartColour(im, 255, 0, 0)};
    const int black = ChartColour(im, 0, 0, 0);
    const int ym = SafeYMax(yMax);
    for (size_t k = 0; k < list.size() && k < 2; ++k) {
        const ChartValues& values = list[k];
        // The second ribbon is moved 3 pixels right and 3 up to stay visible where both have equal
        // values. In the height, p is multiplied by plotHeight before dividing by ym; dividing
        // first in whole numbers would lose nearly all of it.
        auto point = [&](size_t r) {
            const int p = m > 0 ? ToPixel(static_cast<double>(values[r]) / m * 100) : 0;
            return gdPoint{static_cast<int>(plotLeft + r * s) + 3 * static_cast<int>(k),
                           plotBottom - p * plotHeight / ym - 3 * static_cast<int>(k)};
        };
        // The first list sets the spacing: a longer second list is cut at its length, a shorter
        // one ends early.
        for (size_t r = 0; r + 1 < n && r + 1 < values.size(); ++r) {
            const gdPoint a = point(r), b = point(r + 1);
            DrawBand(im, a.x, a.y, b.x, b.y, colours[k], black);
        }
    }
    return true;
}

bool CChart::DrawMultiSeriesRibbons(gdImagePtr im) {
    if (!im) return false;
    int32_t largest = 0;
    double total = 0;
    for (const auto& [key, values] : series)
        for (int32_t v : values) {
            largest = std::max(largest, v);
            total += v;
        }
    if (yScaleKind == 1) {
        int32_t e = 0;
        const double fitted = GetAxisScale(largest, &e) * std::pow(10.0, e);
        yMax = fitted > 2e9 ? 2000000000 : static_cast<int32_t>(fitted);
        // Run again because yMax has just changed, and before the points below read the plot
        // fields. The new yMax stays on the chart.
        ComputeLayout();
    }
    const int black = ChartColour(im, 0, 0, 0);
    const int ym = SafeYMax(yMax);
    for (const auto& entry : series) {
        const ChartValues& values = entry.second;  // named, so that the point lambda can use it
        if (values.size() < 2) continue;
        const auto found = seriesColours.find(entry.first);
        const int colour = SettingColour(im, found != seriesColours.end() ? found->second : 0);
        // Each series has its own step, so series of different lengths all span the full plot
        // width.
        const double s = static_cast<double>(plotWidth) / (values.size() - 1);
        auto point = [&](size_t j) {
            double v = values[j];
            // The share is of the total over all series, not of this one: 30 out of 400 is 7.5 and
            // is drawn at 7.
            if (requestedYScaleKind == 0) v = total > 0 ? std::trunc(values[j] / total * 100) : 0;
            return gdPoint{ToPixel(j * s + plotLeft), ToPixel(plotBottom - v * plotHeight / ym)};
        };
        for (size_t j = 0; j + 1 < values.size(); ++j) {
            const gdPoint a = point(j), b = point(j + 1);
            DrawBand(im, a.x, a.y, b.x, b.y, colour, black);
        }
    }
    return true;
}
