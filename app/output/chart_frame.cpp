// The frame every chart draws before its data: axis captions, the three walls with their dotted
// grid, the axes, the y and x labels, the flags under the slots, and the axis-scale operations that
// turn a data maximum into a round axis maximum.
#include <gd.h>
#include <gdfontl.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/code_tables.h"
#include "core/preferences.h"
#include "output/chart.h"
#include "output/gd_library.h"
#include "runtime/resource_hooks.h"

namespace {

// The largest country flag picture a chart draws (flags are 25 x 15).
constexpr int kMostFlagSide = 64;

// gd's string calls take a non-const unsigned char pointer but only read the text, so casting the
// const away here changes nothing in the caller's string.
unsigned char* Text(const char* s) { return reinterpret_cast<unsigned char*>(const_cast<char*>(s)); }

int Len(const char* s) { return static_cast<int>(std::strlen(s)); }

// The fill goes first: drawn after the outline it would cover the inner part of the border.
void FillOutline(gdImagePtr im, gdPoint* points, int n, int fill, int outline) {
    FillChartPolygon(im, points, n, fill);
    gdImagePolygon(im, points, n, outline);
}

// Three significant digits, rounded up with a tolerance of 1e-9, for a value of at least 10.
int32_t RoundThreeDigits(double x) {
    // The power of ten at or below x: 1000 for 1234.
    const double b = std::pow(10.0, std::trunc(std::log10(x)));
    // Scales x to three digits before the point and takes the next whole number, unless the excess
    // is within the tolerance: 1234 gives 123.4 and so 124, while 1200 gives 120.999999999 and
    // stays 120.
    const double t = std::trunc(x / b * 100 + 0.999999999);
    // Back to the size of x, 124 becoming 1240. The added half keeps a product that lands just
    // under a whole number from being cut to the one below.
    return static_cast<int32_t>(b * t / 100 + 0.5);
}

// The units are those RoundAxisMaxBytes reports; 0, plain bytes, has no suffix.
const char* UnitSuffix(int unit) {
    switch (unit) {
    case 1: return "KB";
    case 2: return "MB";
    case 3: return "GB";
    default: return "";
    }
}

}  // namespace

// Turns a data maximum into an axis maximum: 7 stays 7, 7.2 gives 8 and 1234 gives 1240. The test
// is written as !(x > 0) so that a NaN takes the same way out as zero and negative values.
int32_t RoundAxisMax(double x) {
    // Nothing to scale still gives a drawable axis of at least 1.
    if (!(x > 0)) return 1;
    if (x < 10) return x == std::trunc(x) ? static_cast<int32_t>(x) : static_cast<int32_t>(x) + 1;
    // The cap comes before any cast, since a double beyond the range of int32_t must not be
    // converted to it.
    if (x >= 2e9) return 2000000000;
    return RoundThreeDigits(x);
}

// Picks the largest 1024-based unit that leaves at least 1, then rounds within that unit, so the
// result means nothing without `unit`: 1572864 bytes is 1.5 MB and returns 2 with unit 2. `unit`
// may be null.
int32_t RoundAxisMaxBytes(double x, int32_t* unit) {
    int32_t u = 0;
    double y = x;
    if (x >= 1073741824.0) { u = 3; y = x / 1073741824.0; }
    else if (x >= 1048576.0) { u = 2; y = x / 1048576.0; }
    else if (x >= 1024.0) { u = 1; y = x / 1024.0; }
    if (unit) *unit = u;
    if (!(y > 0)) return 1;
    // Unlike RoundAxisMax, a whole value below 10 moves up too: exactly 3 MB gives an axis of 4,
    // with room above the data.
    if (y < 10) return static_cast<int32_t>(y) + 1;
    if (y >= 2e9) return 2000000000;
    return RoundThreeDigits(y);
}

// Splits the axis maximum into a whole mantissa and a power of ten: 3200 is 3.2 x 10^3 and gives 4
// with exponent 3, an axis of 4000. The mantissa can reach 10, as 9500 gives 10 with exponent 3.
int32_t GetAxisScale(double x, int32_t* exponent) {
    // Set before the early return, so that a caller with nothing to scale reads an axis of 1 x
    // 10^0.
    if (exponent) *exponent = 0;
    if (!(x > 0)) return 1;
    const int e = static_cast<int>(std::trunc(std::log10(x)));
    const double m = x / std::pow(10.0, e);
    if (exponent) *exponent = e;
    return m == std::trunc(m) ? static_cast<int32_t>(m) : static_cast<int32_t>(m) + 1;
}

bool CChart::DrawAxisCaptions(gdImagePtr im, const char* xText, const char* yText, gdFontPtr font) {
    if (!im) return false;
    const int colour = SettingColour(im, ChartSetting(pref::ImAxisTextColor));
    // Either caption may be null and is then left out.
    if (xText) {
        const int x = ((plotWidth - Len(xText) * font->w) >> 1) + leftMargin;
        gdImageString(im, font, x, height - 20, Text(xText), colour);
    }
    if (yText) {
        const int y = (topMargin + height - Len(yText) * font->w) / 2;
        gdImageStringUp(im, font, 5, y, Text(yText), colour);
    }
    return true;
}

// Paints from back to front: the filled walls, then the dotted grid on them, then the solid axes.
// A wall filled later would wipe out the lines before it.
bool CChart::DrawGrid(gdImagePtr im, int slots) {
    if (!im) return false;
    // (L, B) is the front lower left corner of the plot; adding wx and subtracting wy moves a
    // point to the back wall.
    const int L = plotLeft, B = plotBottom, T = plotTop, W = plotWidth, H = plotHeight;
    const int wx = wallDepthX, wy = wallDepthY;
    const int black = ChartColour(im, 0, 0, 0);
    const uint32_t walls = ChartSetting(pref::ImWallsColor);
    const int wallColour = SettingColour(im, walls);
    // Darkens one colour channel by 64, stopping at 0, so that the floor is a shade deeper than
    // the walls: 192 becomes 128 and 40 becomes 0.
    auto down = [](int v) { return v < 64 ? 0 : v - 64; };
    const int floorColour = ChartColour(im, down(walls >> 24), down((walls >> 16) & 0xFF), down((walls >> 8) & 0xFF));
    const int grid = ChartColour(im, 99, 99, 170);
    // One pixel drawn and one skipped make the dotted line. gd keeps its own copy of the style,
    // which every gdStyled line below uses.
    int style[2] = {grid, gdTransparent};
    gdImageSetStyle(im, style, 2);

    gdPoint left[4] = {{L, B}, {L + wx, B - wy}, {L + wx, B - wy - H}, {L, B - H}};
    FillOutline(im, left, 4, wallColour, black);
    FillChartRectangle(im, L + wx, B - wy - H, L + wx + W, B - wy, wallColour);
    gdImageRectangle(im, L + wx, B - wy - H, L + wx + W, B - wy, black);
    gdPoint floor[4] = {{L + wx + W, B - wy}, {L + wx, B - wy}, {L, B}, {L + W, B}};
    FillOutline(im, floor, 4, floorColour, black);

    if (ChartSetting(pref::Yaxis) != 0 && yDivisions > 0) {
        for (int i = 0; i <= yDivisions; ++i) {
            // Each height is worked out from i rather than by adding a rounded step, so errors
            // don't build up: with B 250, H 200 and 3 divisions the lines fall at 250, 183, 116
            // and 50.
            const int y = static_cast<int>(B - i * static_cast<double>(H) / yDivisions);
            gdImageLine(im, L, y, L + wx, y - wy, gdStyled);
            gdImageLine(im, L + wx, y - wy, L + wx + W, y - wy, gdStyled);
        }
    }
    // Style 1 gives each slot a cell of its own, while the others put points on the lines: 12
    // slots make 12 cells or 11 intervals. A single point leaves n at 0, and the test below then
    // avoids dividing by it.
    const int n = ChartStyle() == 1 ? slots : slots - 1;
    if (ChartSetting(pref::Xaxis) != 0 && n >= 1) {
        for (int j = 0; j <= n; ++j) {
            const int x = static_cast<int>(L + j * static_cast<double>(W) / n);
            gdImageLine(im, x, B, x + wx, B - wy, gdStyled);
            gdImageLine(im, x + wx, B - wy, x + wx, T - wy, gdStyled);
        }
    }
    // The axes come last, as solid lines over the ends of the dotted ones.
    gdImageLine(im, L, B, plotRight, B, black);
    gdImageLine(im, L, T, L, B, black);
    return true;
}

namespace {

// Writes y label row i (0 = top) at the system's fixed column.
void YLabel(gdImagePtr im, const CChart& c, gdFontPtr font, int i, const char* text, int colour) {
    // Multiplying before dividing keeps the rows on their grid lines: with a height of 200 and 3
    // divisions, row 2 is at 133 rather than 132. The 7 pixels lift the text by about half its
    // height, to centre it on the line.
    const int y = c.plotTop + i * c.plotHeight / (c.yDivisions > 0 ? c.yDivisions : 1) - 7;
    gdImageString(im, font, 30, y, Text(text), colour);
}

}  // namespace

bool CChart::DrawPercentLabels(gdImagePtr im, int top) {
    if (!im) return false;
    const int black = ChartColour(im, 0, 0, 0);
    char text[32];
    for (int i = 0; i <= yDivisions; ++i) {
        // Each row is 10 less than the one above whatever yDivisions is, so the bottom row reads
        // 0% only with 10 divisions for a top of 100, or 11 for 110.
        std::snprintf(text, sizeof text, "%d%s", top - 10 * i, "%");
        YLabel(im, *this, gdFontGetSmall(), i, text, black);
    }
    return true;
}

bool CChart::DrawPercentLabels100(gdImagePtr im) { return DrawPercentLabels(im, 100); }

bool CChart::DrawPercentLabels110(gdImagePtr im) { return DrawPercentLabels(im, 110); }

bool CChart::DrawValueLabels(gdImagePtr im, int counter) {
    if (!im || yDivisions < 1) return false;
    const int black = ChartColour(im, 0, 0, 0);
    // A whole step: the labels end at 0 only when yMax is a multiple of yDivisions, as 100 over 5
    // gives 100, 80, 60, 40, 20, 0.
    const int step = yMax / yDivisions;
    char text[32];
    for (int i = 0; i <= yDivisions; ++i) {
        const int v = yMax - i * step;
        if (counter == 0 || counter == 1 || counter == 7) std::snprintf(text, sizeof text, "%d", v);
        else std::snprintf(text, sizeof text, "%d%s", v, "%");
        YLabel(im, *this, gdFontGetSmall(), i, text, black);
    }
    return true;
}

// The meaning of `unit` depends on the counter: a byte unit for 9 and 10, a printed exponent for
// 13, and for the others a power of ten applied to labels with a decimal.
std::string PerformanceLabelText(int32_t counter, bool scaled, int32_t unit, int32_t yMax, int32_t yDivisions,
                                 int row) {
    if (yDivisions < 1) return std::string();
    const double step = static_cast<double>(yMax) / yDivisions;
    const double v = yMax - row * step;
    // True from a yMax of 10 upwards: 10 gives 100 / 10, while 9 gives 90 / 10. Smaller axes need
    // a decimal, or neighbouring rows would show the same number. The multiplication is in double
    // and can't overflow.
    const bool whole = RoundAxisMax(yMax * 10.0) / 10 >= 10;
    // The bottom row is 0 itself, not the smallest round axis maximum.
    auto round = [](double x) { return x > 0 ? RoundAxisMax(x) : 0; };
    char text[64];
    if (counter != 0 && counter != 1 && !scaled) {
        std::snprintf(text, sizeof text, "%d%s", static_cast<int>(v), "%");
    } else if (whole) {
        const int h = round(v);
        if (counter == 9 || counter == 10) std::snprintf(text, sizeof text, "%d%s", h, UnitSuffix(unit));
        else if (counter == 13) std::snprintf(text, sizeof text, "%dE%d", h, unit);
        else std::snprintf(text, sizeof text, "%d", h);
    } else {
        // Rounds in tenths: with yMax 5 and 4 divisions, row 3 is 1.25, which becomes 12.5, then
        // 13, and reads 1.3.
        const double l = round(v * 10) / 10.0;
        if (counter == 9 || counter == 10) std::snprintf(text, sizeof text, "%3.1f%s", l, UnitSuffix(unit));
        else if (counter == 13) std::snprintf(text, sizeof text, "%3.1fE%d", l, unit);
        else std::snprintf(text, sizeof text, "%3.1f", l * std::pow(10.0, unit));
    }
    return text;
}

bool CChart::DrawPerformanceLabels(gdImagePtr im, int counter, bool scaled, int unit) {
    if (!im) return false;
    const int black = ChartColour(im, 0, 0, 0);
    // Labels start at a fixed column, so those of five digits or more, or with a suffix or
    // exponent, take the narrower font.
    gdFontPtr font =
        (yMax > 9999 || counter == 9 || counter == 10 || counter == 13) ? gdFontGetTiny() : gdFontGetSmall();
    for (int i = 0; i <= yDivisions; ++i) {
        const std::string text = PerformanceLabelText(counter, scaled, unit, yMax, yDivisions, i);
        YLabel(im, *this, font, i, text.c_str(), black);
    }
    return true;
}

bool CChart::DrawSeriesYLabels(gdImagePtr im) {
    if (!im || yDivisions < 1) return false;
    const int black = ChartColour(im, 0, 0, 0);
    const double step = static_cast<double>(yMax) / yDivisions;
    char text[64];
    for (int i = 0; i <= yDivisions; ++i) {
        double v = yMax - i * step;
        // Rounding in the subtraction can leave a tiny remainder on the bottom row, which would
        // print as "-0.0" when negative.
        if (std::fabs(v) < 0.001) v = 0;
        // Scale kind 1 shows plain numbers, with one decimal up to a yMax of 9, so that 5 over 10
        // divisions reads 5.0, 4.5, 4.0; other kinds are percentages.
        if (yScaleKind != 1) std::snprintf(text, sizeof text, "%d%%", static_cast<int>(v));
        else if (yMax > 9) std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
        else std::snprintf(text, sizeof text, "%.01f", v);
        YLabel(im, *this, gdFontGetSmall(), i, text, black);
    }
    return true;
}

bool CChart::DrawXLabel(gdImagePtr im, gdFontPtr font, const char* text, int index, double slot, bool centred,
                        bool few, int colour) {
    // Neighbouring labels alternate between two depths so that long ones don't run into each
    // other; when there are few, they share one line.
    const int d = few ? 10 : (index % 2 == 0 ? 5 : 15);
    const int half = Len(text) * (font->w / 2);
    // The middle of the text: with plotLeft 50 and slots of 40, index 2 is at 130, or at 150 when
    // centred in its slot.
    const double at = plotLeft + index * slot + (centred ? slot / 2 : 0);
    gdImageString(im, font, static_cast<int>(at) - half, plotBottom + d, Text(text), colour);
    return true;
}

namespace {

// Slot width of the x labels: a bar slot, or the interval between two points.
double LabelSlot(const CChart& c, int count, bool* centred) {
    *centred = ChartStyle() == 1;
    const int n = *centred ? count : count - 1;
    // 0 means there is no slot to label, and the callers stop on it: an empty list, or a single
    // point.
    return n >= 1 ? static_cast<double>(c.plotWidth) / n : 0;
}

}  // namespace

bool CChart::DrawSlotLabels(gdImagePtr im, int count, const NameCodeRow* table) {
    if (!im || !table) return false;
    bool centred = true;
    const double s = LabelSlot(*this, count, &centred);
    if (s <= 0) return false;
    const int colour = SettingColour(im, ChartSetting(pref::ImLegendColor));
    // The table may end before `count`, at a row with a null name.
    for (int i = 0; i < count && table[i].name; ++i)
        DrawXLabel(im, gdFontGetSmall(), table[i].name, i, s, centred, count < 8, colour);
    return true;
}

bool CChart::DrawSlotLabelsP(gdImagePtr im, int count, const char* const* labels, gdFontPtr font) {
    if (!im || !labels) return false;
    bool centred = true;
    const double s = LabelSlot(*this, count, &centred);
    if (s <= 0) return false;
    const int colour = SettingColour(im, ChartSetting(pref::ImLegendColor));
    // A null label leaves its slot blank, and the others keep their places.
    for (int i = 0; i < count; ++i)
        if (labels[i]) DrawXLabel(im, font, labels[i], i, s, centred, count < 11, colour);
    return true;
}

bool CChart::DrawSlotLabelsV(gdImagePtr im, const ChartLabels& list, gdFontPtr font, bool draw) {
    if (!im || !draw) return false;
    const int count = static_cast<int>(list.size());
    bool centred = true;
    const double s = LabelSlot(*this, count, &centred);
    if (s <= 0) return false;
    const int colour = SettingColour(im, ChartSetting(pref::ImLegendColor));
    for (int i = 0; i < count; ++i) DrawXLabel(im, font, list[i].c_str(), i, s, centred, count < 11, colour);
    return true;
}

bool CChart::DrawSlotLabelsPage(gdImagePtr im, const ChartLabels& list, gdFontPtr font, int first) {
    const int page = ChartSetting(pref::WebNumDataShow);
    if (!im || page < 1 || first < 0) return false;
    bool centred = true;
    // The slot width comes from the page size, not from the labels left, so a short last page
    // keeps its spacing and leaves the right side empty.
    const double s = LabelSlot(*this, page, &centred);
    if (s <= 0) return false;
    const int colour = SettingColour(im, ChartSetting(pref::ImLegendColor));
    const int count = static_cast<int>(list.size());
    // With pages of 12, first 24 and 30 labels, six are drawn.
    for (int i = 0; i < page && first + i < count; ++i)
        DrawXLabel(im, font, list[first + i].c_str(), i, s, centred, count < 3, colour);
    return true;
}

bool CChart::DrawSampledLabels(gdImagePtr im, const ChartLabels& list, gdFontPtr font) {
    if (!im) return false;
    const int count = static_cast<int>(list.size());
    bool centred = true;
    const double s = LabelSlot(*this, count, &centred);
    if (s <= 0) return false;
    const int colour = SettingColour(im, ChartSetting(pref::ImLegendColor));
    const bool few = count < 6;
    if ((xAxisKind == 4 || xAxisKind == 5) && xDivisions > 0) {
        // Labels every k-th entry: 31 labels over 6 divisions give k = 5 and entries 0, 5, 10, 15,
        // 20 and 25. Each is placed by its index in the full list, so it stays under its own data.
        const int k = count / xDivisions;
        // Without the k > 0 test, a list shorter than xDivisions would draw its first label over
        // itself again and again.
        for (int j = 0; j < xDivisions && k > 0 && j * k < count; ++j)
            DrawXLabel(im, font, list[j * k].c_str(), j * k, s, centred, few, colour);
    } else {
        for (int i = 0; i < count; ++i) DrawXLabel(im, font, list[i].c_str(), i, s, centred, few, colour);
    }
    return true;
}

// Marks 0 to 5 are the tens of minutes and 6 is the start of the next hour: hour 9 runs from 09:00
// to 09:50, then 10:00. Hour 23 ends at 24:00.
std::string MinuteLabelText(int hour, int i) {
    char text[32];
    if (i < 6) std::snprintf(text, sizeof text, "%.02d:%.02d", hour, 10 * i);
    else std::snprintf(text, sizeof text, "%.02d:%.02d", hour + 1, 0);
    return text;
}

bool CChart::DrawMinuteLabels(gdImagePtr im, int hour) {
    if (!im) return false;
    const int colour = SettingColour(im, ChartSetting(pref::ImLegendColor));
    gdFontPtr font = gdFontGetSmall();
    // Seven labels bound six intervals, so they sit on the marks themselves whatever the chart
    // style.
    for (int i = 0; i <= 6; ++i) {
        const std::string text = MinuteLabelText(hour, i);
        const int x = static_cast<int>(plotLeft + i * static_cast<double>(plotWidth) / 6) - Len(text.c_str()) * (font->w / 2);
        gdImageString(im, font, x, plotBottom + 5, Text(text.c_str()), colour);
    }
    return true;
}

bool CChart::DrawTotalLogins(gdImagePtr im, int32_t total) {
    if (!im) return false;
    const int colour = SettingColour(im, ChartSetting(pref::ImLegendColor));
    char text[64];
    std::snprintf(text, sizeof text, "%s%d", "Total Logins = ", total);
    // On the caption line at the plot's right end: the stamp holds the left end of that line.
    gdFontPtr font = gdFontGetSmall();
    gdImageString(im, font, plotLeft + plotWidth - Len(text) * font->w, height - 20, Text(text), colour);
    return true;
}

bool CChart::DrawFlagsBelow(gdImagePtr im, const std::vector<int32_t>& ids) { return DrawFlagsBelowAt(im, ids, false); }

bool CChart::DrawFlagsBelowAt(gdImagePtr im, const std::vector<int32_t>& ids, bool low) {
    // An empty list must stop here, since the slot width divides by its size.
    if (!im || ids.empty()) return false;
    const double s = static_cast<double>(plotWidth) / ids.size();
    const int y = height - (low ? 22 : 32);
    for (size_t i = 0; i < ids.size(); ++i) {
        // Ids beyond the resource numbers, and pictures that are missing or not PNGs, leave a gap.
        if (ids[i] <= 0 || ids[i] > 32767) continue;
        std::vector<uint8_t> bytes;
        // The range check above makes the cast to int16_t lossless.
        if (!HookedResource(MakeFourCC("PNGf"), static_cast<int16_t>(ids[i]), &bytes) || bytes.empty()) continue;
        // A flag is 25 x 15; a picture much larger is not one (and would be made whole to copy a corner).
        gdImagePtr flag = DecodeBoundedPng(bytes.data(), bytes.size(), kMostFlagSide, kMostFlagSide);
        if (!flag) continue;
        // 13 is half a flag's width, rounded up, which centres the flag in its slot.
        const int x = static_cast<int>(plotLeft + i * s + s / 2 - 13);
        gdImageCopy(im, flag, x, y, 0, 0, 25, 15);
        gdImageDestroy(flag);
    }
    return true;
}

// Fits yMax to the largest value through GetAxisScale: a maximum of 3200 gives 4000. Values below
// 0 don't count, and an empty list gives an axis of 1.
bool CChart::FitScaleToValues(const ChartValues& values) {
    if (yScaleKind != 1) return false;
    int32_t m = 0;
    for (int32_t v : values) m = v > m ? v : m;
    int32_t e = 0;
    const int32_t mantissa = GetAxisScale(m, &e);
    const double fitted = mantissa * std::pow(10.0, e);
    // A maximum above 2000000000 has mantissa 3 and exponent 9, and 3e9 doesn't fit in int32_t, so
    // the axis is held at 2000000000.
    yMax = fitted > 2e9 ? 2000000000 : static_cast<int32_t>(fitted);
    ComputeLayout();
    return true;
}
