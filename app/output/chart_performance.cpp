// The performance charts: one server counter, or several at once, over one hour (60 minute slots)
// or a range of hours, for one analysed file or all of them, drawn as 3D bands or lines.
#include <gd.h>
#include <gdfonts.h>

#include <algorithm>
#include <cmath>

#include "core/code_tables.h"
#include "core/perf_samples.h"
#include "core/preferences.h"
#include "output/chart.h"
#include "output/gd_library.h"

// Turns stored server samples into performance charts. The public chart calls draw title, captions
// and grid, fit the value axis, add labels and data, then encode the image as a PNG and put yMax
// and yDivisions back. Samples reach the drawing as a map from time in hours to height, so points
// come out from left to right. The maxima in this array, one per counter, decide the axis of a
// scaled chart and must be set before it is drawn.
double PerformanceCounterMaxima[14] = {};

namespace {

// Writes the time in hours to t, 9:30 becoming 9.5, even when the answer is false. Both ends
// count: a window of 9 to 10 also takes a sample at exactly 10:00.
bool InWindow(const PerfSample& s, int32_t first, int32_t last, double* t) {
    *t = s.hour + s.minute / 60.0;
    return first <= *t && *t <= last;
}

// Calls fn(time, value) for every sample of the counter in the window, files in index order.
template <typename Fn>
void ForEachSample(int32_t fileIndex, int32_t counter, int32_t first, int32_t last, Fn fn) {
    // The counter indexes s.counters directly, so one out of range ends here and the caller sees
    // no samples.
    if (counter < 0 || counter >= kPerfCounterCount) return;
    for (const auto& [index, samples] : PerfSamples()) {
        if (fileIndex != -1 && index != fileIndex) continue;
        for (const PerfSample& s : samples) {
            double t = 0;
            if (InWindow(s, first, last, &t)) fn(t, s.counters[counter]);
        }
    }
}

double WindowMaximum(int32_t fileIndex, int32_t counter, int32_t first, int32_t last) {
    double m = 0;
    ForEachSample(fileIndex, counter, first, last, [&](double, double v) { m = std::max(m, v); });
    return m;
}

// Heights are the values themselves when raw is set, otherwise percentages of r cut to whole
// numbers: 37 of 80 is 46.25 and gives 46. A divisor of 0 means no division.
std::map<double, double> Points(int32_t fileIndex, int32_t counter, int32_t first, int32_t last, bool raw, double r,
                                double divisor) {
    // Keyed by time, so samples of the same hour and minute, from one file or several, are not
    // summed: the one visited last replaces the others.
    std::map<double, double> points;
    ForEachSample(fileIndex, counter, first, last, [&](double t, double v) {
        // A reference maximum of 0 puts every point at height 0.
        double y = raw ? v : (r > 0 ? std::trunc(v / r * 100) : 0);
        if (divisor > 0) y /= divisor;
        points[t] = y;
    });
    return points;
}

int32_t SettingMax(size_t offset) { return std::max<int32_t>(ChartSetting(offset), 1); }

double KeptMaximum(int32_t counter) {
    return counter >= 0 && counter < 14 ? PerformanceCounterMaxima[counter] : 0;
}

}  // namespace

// Only a window of exactly one hour is split into minutes; any other length gives 24 slots.
int PerformanceSlotCount(int32_t first, int32_t last) { return last - first == 1 ? 60 : 24; }

// Unscaled, counters 0 and 1 take their top from the settings and the others keep the values
// passed in. Scaling overrides both and fits the axis to the kept maximum, not to the samples in
// the window.
PerformanceScale ComputePerformanceScale(int32_t counter, bool scaled, int32_t yMax, int32_t yDivisions) {
    PerformanceScale scale{yMax, yDivisions, 0};
    if (counter == 0) scale = {SettingMax(pref::NetworkConnections), 10, 0};
    if (counter == 1) scale = {SettingMax(pref::SessionLicences), 10, 0};
    if (scaled) {
        scale.yDivisions = 10;
        const double m = KeptMaximum(counter);
        // The unit chosen here has to reach CollectPerformancePoints unchanged, as it divides the
        // values by the matching power of 1024; otherwise points and axis disagree.
        if (counter == 9 || counter == 10) {
            scale.yMax = RoundAxisMaxBytes(m, &scale.unit);
        } else if (counter == 13) {
            scale.yMax = GetAxisScale(m, &scale.unit);
        } else {
            // These counters carry no unit, so the exponent is multiplied back into the top: a
            // fitted 5 with e = 3 gives 5000. The cap at 2e9 keeps the result within int32_t,
            // where converting a larger double would be undefined.
            int32_t e = 0;
            const double fitted = GetAxisScale(m, &e) * std::pow(10.0, e);
            scale.yMax = fitted > 2e9 ? 2000000000 : static_cast<int32_t>(fitted);
            scale.unit = 0;
        }
    }
    return scale;
}

std::map<double, double> CollectPerformancePoints(int32_t fileIndex, int32_t counter, int32_t first, int32_t last,
                                                  bool scaled, int32_t unit, double r) {
    double divisor = 0;
    if (scaled && (counter == 9 || counter == 10)) {
        static const double kUnits[4] = {1, 1024, 1048576, 1073741824};
        // With unit 2, a value of 6291456 is divided by 1048576 and plotted at 6. A unit outside 0
        // to 3 divides by 1.
        divisor = kUnits[unit >= 0 && unit <= 3 ? unit : 0];
    } else if (scaled && counter == 13) {
        divisor = std::pow(10.0, unit);
    }
    return Points(fileIndex, counter, first, last, counter == 0 || counter == 1 || scaled, r, divisor);
}

bool CChart::DrawPerformanceFrame(gdImagePtr im, const char* titleText, const char* yText, int32_t first,
                                  int32_t last) {
    ChartColour(im, 255, 255, 255);
    ChartColour(im, 0, 0, 0);
    DrawTitle(im, titleText ? titleText : "");
    DrawAxisCaptions(im, "Time", yText, gdFontGetSmall());
    if (PerformanceSlotCount(first, last) == 60) {
        DrawGrid(im, 60);
        DrawMinuteLabels(im, first);
    } else {
        DrawGrid(im, 24);
        DrawSlotLabels(im, 24, HourNumberTable);
    }
    return true;
}

namespace {

// Bands between consecutive points of a time window, in one colour with the chart's depth.
void DrawTimeBands(CChart& c, gdImagePtr im, const std::map<double, double>& points, int32_t first, int32_t last,
                   int fill, int outline) {
    // A band needs two points, and a window shorter than one hour would divide by zero or by a
    // negative width.
    if (last - first < 1 || points.size() < 2) return;
    const double s = static_cast<double>(c.plotWidth) / (last - first);
    const int ym = c.yMax >= 1 ? c.yMax : 1;
    bool havePrevious = false;
    gdPoint previous{0, 0};
    for (const auto& [t, v] : points) {
        // On a plot 600 pixels wide with a window of 9 to 10, a sample at 9:30 lands 300 pixels
        // right of plotLeft. Rows count downwards, so heights are subtracted from plotBottom.
        const gdPoint p{ToPixel((t - first) * s + c.plotLeft), ToPixel(c.plotBottom - c.plotHeight * v / ym)};
        if (havePrevious) {
            gdPoint band[4] = {previous, p, {p.x + c.depth, p.y - c.depthY}, {previous.x + c.depth, previous.y - c.depthY}};
            FillChartPolygon(im, band, 4, fill);
            gdImagePolygon(im, band, 4, outline);
        }
        previous = p;
        havePrevious = true;
    }
}

}  // namespace

MemHandle CChart::DrawPerformanceChart(PerformanceRequest request) {
    gdImagePtr im = image();
    if (!im) return 0;
    const int32_t savedMax = yMax, savedDivisions = yDivisions;
    DrawPerformanceFrame(im, request.title, "", request.firstHour, request.lastHour);
    const PerformanceScale scale = ComputePerformanceScale(request.counter, request.scaled, yMax, yDivisions);
    // Set before the ribbon is drawn, because DrawTimeBands reads yMax from the chart and not from
    // the scale.
    yMax = scale.yMax;
    yDivisions = scale.yDivisions;
    request.unit = scale.unit;
    DrawPerformanceLabels(im, request.counter, request.scaled, request.unit);
    DrawScaledPerformanceRibbon(im, request.fileIndex, request.counter, request.firstHour, request.lastHour,
                                request.scaled, request.unit);
    DrawStamp(im);
    const MemHandle handle = EncodePng(im);
    yMax = savedMax;
    yDivisions = savedDivisions;
    return handle;
}

bool CChart::DrawScaledPerformanceRibbon(gdImagePtr im, int32_t fileIndex, int32_t counter, int32_t first,
                                         int32_t last, bool scaled, int32_t unit) {
    if (!im) return false;
    double r = 0;
    if (counter == 0) r = ChartSetting(pref::NetworkConnections);
    if (counter == 1) r = ChartSetting(pref::SessionLicences);
    if (scaled) r = yMax * std::pow(10.0, unit);
    r = std::max(r, WindowMaximum(fileIndex, counter, first, last));
    const auto points = CollectPerformancePoints(fileIndex, counter, first, last, scaled, unit, r);
    const int light = LightShade(im, ChartSetting(pref::ImDataColor));
    DrawTimeBands(*this, im, points, first, last, light, ChartColour(im, 0, 0, 0));
    return true;
}

MemHandle CChart::DrawPerformanceChartPlain(const char* titleText, int32_t fileIndex, int32_t counter, int32_t first,
                                            int32_t last) {
    gdImagePtr im = image();
    if (!im) return 0;
    const int32_t savedMax = yMax, savedDivisions = yDivisions;
    DrawPerformanceFrame(im, titleText, "Hits", first, last);
    const PerformanceScale scale = ComputePerformanceScale(counter, false, yMax, yDivisions);
    yMax = scale.yMax;
    yDivisions = scale.yDivisions;
    DrawValueLabels(im, counter);
    DrawPerformanceRibbon(im, fileIndex, counter, first, last);
    DrawStamp(im);
    const MemHandle handle = EncodePng(im);
    yMax = savedMax;
    yDivisions = savedDivisions;
    return handle;
}

bool CChart::DrawPerformanceRibbon(gdImagePtr im, int32_t fileIndex, int32_t counter, int32_t first, int32_t last) {
    if (!im) return false;
    double r = 0;
    if (counter == 0) r = ChartSetting(pref::NetworkConnections);
    if (counter == 1) r = ChartSetting(pref::SessionLicences);
    if (counter == 7) r = 32000;
    r = std::max(r, WindowMaximum(fileIndex, counter, first, last));
    // These three are plotted as values against yMax. For the others r is the window maximum, so
    // their largest sample reaches 100 and the rest are whole percentages of it.
    const bool raw = counter == 0 || counter == 1 || counter == 7;
    const auto points = Points(fileIndex, counter, first, last, raw, r, 0);
    const int light = LightShade(im, ChartSetting(pref::ImDataColor));
    DrawTimeBands(*this, im, points, first, last, light, ChartColour(im, 0, 0, 0));
    return true;
}

// Each enabled counter is measured against its own maximum in the window, so counters of different
// sizes share one axis, but equal heights do not mean equal values.
MemHandle CChart::DrawPerformanceSeriesChart(const char* titleText, int32_t fileIndex, const int32_t* enabled,
                                             const uint32_t* colours, int32_t first, int32_t last) {
    gdImagePtr im = image();
    if (!im) return 0;
    const int32_t savedMax = yMax, savedDivisions = yDivisions;
    DrawPerformanceFrame(im, titleText, "Hits", first, last);
    DrawPercentLabels100(im);
    DrawPerformanceLines(im, fileIndex, enabled, colours, first, last);
    DrawStamp(im);
    const MemHandle handle = EncodePng(im);
    yMax = savedMax;
    yDivisions = savedDivisions;
    return handle;
}

// Both arrays are read up to kPerfCounterCount and must hold that many entries. Later counters are
// painted over earlier ones.
bool CChart::DrawPerformanceLines(gdImagePtr im, int32_t fileIndex, const int32_t* enabled, const uint32_t* colours,
                                  int32_t first, int32_t last) {
    if (!im || !enabled || !colours || last - first < 1) return false;
    const int black = ChartColour(im, 0, 0, 0);
    const double s = static_cast<double>(plotWidth) / (last - first);
    const bool oneHour = last - first == 1;
    // For one hour the points stay in the front plane and DrawBand adds the depth. Other windows
    // get plain lines, moved here to the back plane.
    const int sx = oneHour ? 0 : depth, sy = oneHour ? 0 : depthY;
    const int ym = yMax >= 1 ? yMax : 1;
    for (int k = 0; k < kPerfCounterCount; ++k) {
        if (!enabled[k]) continue;
        const double m = WindowMaximum(fileIndex, k, first, last);
        const auto points = Points(fileIndex, k, first, last, false, m, 0);
        const int colour = SettingColour(im, colours[k]);
        bool havePrevious = false;
        gdPoint previous{0, 0};
        for (const auto& [t, v] : points) {
            const gdPoint p{ToPixel((t - first) * s + plotLeft + sx), ToPixel(plotBottom - plotHeight * v / ym - sy)};
            if (havePrevious) {
                if (oneHour) DrawBand(im, previous.x, previous.y, p.x, p.y, colour, black);
                // Drawn after the band, so its front edge shows the counter's colour and not the
                // black outline.
                gdImageLine(im, previous.x, previous.y, p.x, p.y, colour);
            }
            previous = p;
            havePrevious = true;
        }
    }
    return true;
}
