// Value tables beside a chart's plot: the fixed charts' tables, the label tables of the series
// charts (whole or one page), and the "Host Site Legends" chart that is nothing but such a table.
#include <gd.h>
#include <gdfontmb.h>
#include <gdfonts.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/code_tables.h"
#include "core/preferences.h"
#include "output/chart.h"
#include "output/gd_library.h"

// `x0` and `x1` are the table's left and right edges and `xd` the line between its two columns.
// `labels` and `values` must each hold at least `rows` entries, because `DrawTable` indexes both
// without checking.
struct CChart::TableRows {
    int rows = 0;
    int rowHeight = 0;
    int swatch = 0;
    int x0 = 0, x1 = 0, xd = 0;
    std::string labelHeading;
    std::string valueHeading;
    std::vector<std::string> labels;
    std::vector<std::string> values;
    bool labelsClearOfSwatch = false;
};

namespace {

unsigned char* Text(const char* s) { return reinterpret_cast<unsigned char*>(const_cast<char*>(s)); }

// Counts bytes; multiplied by the fixed font width it gives the pixel width used for centring.
int Len(const std::string& s) { return static_cast<int>(s.size()); }

// Summing in double keeps large 32-bit values from overflowing the total.
double TotalOf(const ChartValues& values) {
    double total = 0;
    for (int32_t v : values) total += v;
    return total;
}

std::string Decimal(int32_t v) {
    // The longest result, "-2147483648", needs 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    return text;
}

std::string Percent(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.02f%%", v);
    return text;
}

}  // namespace

// The extra row in `rows + 1` is the heading. A legend 300 high with 12-pixel rows keeps 12 for 24
// rows, as 300 / 12 is 25. With 5 rows it has room to spare: 300 / 25 gives 12, the small font's
// 13 pixels plus 2 give 15, and 15 is returned.
int ValueTableRowHeight(int legendHeight, int rowHeight, int rows) {
    if (rowHeight < 1) return rowHeight;
    if (legendHeight / rowHeight <= rows + 1) return rowHeight;
    // A table with room to spare takes a twenty-fifth of the legend a row, but never a row lower
    // than its text and the two lines around it, as long as the rows still fit the legend.
    const int readable = std::min(gdFontGetSmall()->h + 2, legendHeight / (rows + 1));
    return std::max(legendHeight / 25, readable);
}

// The 8 + 2 * `depth` is the same allowance `DrawTable` takes off when it centres a label beside
// its swatch. At depth 5, a longest label of 10 characters, 6 pixels each, makes a column of 78
// and a legend of 138, which leaves 60 for the values.
LabelTableGeometry ComputeLabelTableGeometry(const ChartLabels& labels, int depth) {
    size_t longest = 0;
    for (const std::string& l : labels) longest = l.size() > longest ? l.size() : longest;
    const int column = static_cast<int>(longest) * gdFontGetSmall()->w + 8 + 2 * depth;
    return {column + 60, column};
}

// Mode 1 turns values into whole percentages of their sum: 30 and 10 become 75 and 25. A total of
// zero or less gives zeros, and the length stays the same so values still pair with labels.
ChartValues HostSiteLegendValues(const ChartValues& values, int mode) {
    if (mode != 1) return values;
    const double total = TotalOf(values);
    ChartValues out(values.size(), 0);
    if (total > 0)
        for (size_t i = 0; i < values.size(); ++i) out[i] = ToPixel(values[i] / total * 100);
    return out;
}

// Drawing goes from back to front: background, lines, texts, then swatches. A later step covers an
// earlier one, so the order matters.
bool CChart::DrawTable(gdImagePtr im, const TableRows& t) {
    if (!im || t.rowHeight < 1) return false;
    AllocatePalette(im);
    const int rowColour = SettingColour(im, ChartSetting(pref::ImTDataColor));
    const int background = SettingColour(im, ChartSetting(pref::ImTWallsColor));
    const int headingColour = SettingColour(im, ChartSetting(pref::ImITitleColor));
    const int black = ChartColour(im, 0, 0, 0);
    const int r = ValueTableRowHeight(legendHeight, t.rowHeight, t.rows);
    if (r < 1) return false;
    const int lines = t.rows + 1;
    // Centres the table on the legend's height. With the legend at 40 and 300 high, 5 rows and a
    // heading at 15 pixels take 90, so the top is 40 + 150 - 45 = 145.
    const int top = static_cast<int>(legendTop + legendHeight / 2.0 - r * lines / 2.0);
    const int bottom = top + r * lines;
    const int x0 = t.x0, x1 = t.x1, xd = t.xd;

    gdPoint box[4] = {{x0, top}, {x1, top}, {x1, bottom}, {x0, bottom}};
    FillChartPolygon(im, box, 4, background);
    gdImageLine(im, x0, top, x0, bottom, black);
    gdImageLine(im, x1, top, x1, bottom, black);
    gdImageLine(im, xd, top, xd, bottom, black);
    for (int j = 0; j <= lines; ++j) gdImageLine(im, x0, top + j * r, x1, top + j * r, black);

    gdFontPtr small = gdFontGetSmall();
    const int fw = small->w, fh = small->h;
    const int headY = top + (r - fh) / 2;
    gdImageString(im, gdFontGetMediumBold(), x0 + (xd - x0 - Len(t.labelHeading) * fw) / 2, headY,
                  Text(t.labelHeading.c_str()), headingColour);
    gdImageString(im, gdFontGetMediumBold(), xd + (x1 - xd - 5 * fw) / 2, headY, Text(t.valueHeading.c_str()),
                  headingColour);
    const bool multi = ChartSetting(pref::MultiColor) != 0;
    for (int k = 0; k < t.rows; ++k) {
        const int y = top + (k + 1) * r + (r - fh) / 2;
        const std::string& label = t.labels[k];
        // In a column sized by `ComputeLabelTableGeometry` the longest label has no slack and
        // starts at `x0 + 8 + depth`; shorter ones are centred in what remains.
        const int lx = t.labelsClearOfSwatch
                           ? x0 + 8 + depth + (xd - x0 - Len(label) * fw - 8 - 2 * depth) / 2
                           : x0 + (xd - x0 - Len(label) * fw) / 2;
        gdImageString(im, small, lx, y, Text(label.c_str()), rowColour);
        const std::string& value = t.values[k];
        gdImageString(im, small, xd + (x1 - xd - Len(value) * fw) / 2, y, Text(value.c_str()), rowColour);
        if (multi) {
            const int q = t.swatch;
            // `c` is the swatch's lower edge: the middle of the row plus half the swatch. The 1.5
            // skips the heading row and goes half a row down.
            const int c = static_cast<int>(top + (k + 1.5) * r + q / 2.0);
            gdPoint sw[4] = {{x0 + 4, c}, {x0 + 4 + q, c}, {x0 + 4 + q, c - q}, {x0 + 4, c - q}};
            // The colours repeat after 24 rows, so row 24 looks like row 0.
            FillChartPolygon(im, sw, 4, palette[k % 24]);
            gdImagePolygon(im, sw, 4, black);
        }
    }
    return true;
}

// The slot count alone picks the heading and row height. With the heading row, the three shapes
// come to 280, 286 and 300 pixels.
bool CChart::DrawValueTable(gdImagePtr im, const int32_t* values, int count, const NameCodeRow* table) {
    TableRows t;
    switch (count) {
    case 7: t.labelHeading = "Weekly"; t.rowHeight = 35; t.swatch = 10; break;
    case 12: t.labelHeading = "Monthly"; t.rowHeight = 22; t.swatch = 10; break;
    case 24: t.labelHeading = "Hourly"; t.rowHeight = 12; t.swatch = 8; break;
    default: return false;  // no table shape for other slot counts
    }
    if (!im || !values || !table) return false;
    t.valueHeading = "Count";
    t.rows = count;
    t.x0 = legendLeft;
    t.x1 = legendLeft + legendWidth;
    t.xd = legendLeft + 2 * legendWidth / 3;
    for (int i = 0; i < count; ++i) {
        t.labels.push_back(table[i].name ? table[i].name : "");
        // A null name ends the table early. Its empty label is already in the list by then, so the
        // row count is taken from `values` and the `resize` below drops the extra label.
        if (!table[i].name) break;
        t.values.push_back(Decimal(values[i]));
    }
    t.rows = static_cast<int>(t.values.size());
    t.labels.resize(t.values.size());
    return DrawTable(im, t);
}

namespace {

// The rows of a label table from `first`, at most `limit` of them.
void LabelRows(const ChartValues& values, const ChartLabels& labels, size_t first, size_t limit,
               std::vector<std::string>* outLabels, std::vector<size_t>* indexes) {
    // Stops at the end of the shorter list or after `limit` rows. From 20 with a limit of 10,
    // lists of 25 give rows 20 to 24; a `first` past the end gives none.
    for (size_t i = first; i < values.size() && i < labels.size() && i - first < limit; ++i) {
        outLabels->push_back(labels[i]);
        indexes->push_back(i);
    }
}

}  // namespace

// Label tables take the width their longest label needs for the drawing, then give it back.
bool CChart::DrawLabelTable(gdImagePtr im, const ChartLabels& allLabels, TableRows& t) {
    CChart& c = *this;
    // Callers pass their whole label list, so a paged table has the same width on each page.
    const LabelTableGeometry g = ComputeLabelTableGeometry(allLabels, c.depth);
    const int saved = c.legendWidth;
    c.legendWidth = g.legendWidth;
    // `legendLeft` is read only after this, as the new width can move it.
    c.ComputeLayout();
    t.x0 = c.legendLeft;
    t.x1 = c.legendLeft + c.legendWidth;
    t.xd = c.legendLeft + g.labelColumn;
    t.rowHeight = 12;
    t.swatch = 8;
    t.labelsClearOfSwatch = true;
    t.rows = static_cast<int>(t.values.size());
    const bool drawn = DrawTable(im, t);
    // Runs whether or not the table was drawn, so the title and stamp that callers add next use
    // the chart's own layout.
    c.legendWidth = saved;
    c.ComputeLayout();
    return drawn;
}

bool CChart::DrawLabelValueTable(gdImagePtr im, const ChartValues& values, const ChartLabels& list,
                                 const std::string& labelHeadingText, const std::string& valueHeadingText) {
    if (!im) return false;
    TableRows t;
    t.labelHeading = labelHeadingText;
    t.valueHeading = valueHeadingText;
    std::vector<size_t> idx;
    LabelRows(values, list, 0, values.size(), &t.labels, &idx);
    for (size_t i : idx) t.values.push_back(Decimal(values[i]));
    return DrawLabelTable(im, list, t);
}

// Counts are printed for scale kind 1 and percentages otherwise. The chart methods call this while
// `KindSwitch` is in force, so the kind tested is the requested one.
bool CChart::DrawSeriesValueTable(gdImagePtr im, const ChartValues& values, const ChartLabels& list) {
    if (!im) return false;
    TableRows t;
    t.labelHeading = labelHeading;
    t.valueHeading = valueHeading;
    // The total covers values that have no label too, so the percentages shown can add up to less
    // than 100.
    const double total = TotalOf(values);
    std::vector<size_t> idx;
    LabelRows(values, list, 0, values.size(), &t.labels, &idx);
    for (size_t i : idx)
        t.values.push_back(yScaleKind == 1 ? Decimal(values[i]) : Percent(total > 0 ? values[i] / total * 100 : 0));
    return DrawLabelTable(im, list, t);
}

bool CChart::DrawSeriesValueTablePage(gdImagePtr im, const ChartValues& values, const ChartLabels& list,
                                      int first) {
    const int page = ChartSetting(pref::WebNumDataShow);
    // A negative `first` has to be refused here, since the cast to `size_t` below would turn it
    // into a huge index.
    if (!im || page < 1 || first < 0) return false;
    TableRows t;
    t.labelHeading = labelHeading;
    t.valueHeading = valueHeading;
    // Percentages are of the whole list, not of the page.
    const double total = TotalOf(values);
    std::vector<size_t> idx;
    LabelRows(values, list, static_cast<size_t>(first), static_cast<size_t>(page), &t.labels, &idx);
    for (size_t i : idx)
        t.values.push_back(yScaleKind == 1 ? Decimal(values[i]) : Percent(total > 0 ? values[i] / total * 100 : 0));
    return DrawLabelTable(im, list, t);
}

MemHandle CChart::DrawHostSiteLegend(const ChartValues& values, const ChartLabels& list,
                                     const std::string& labelHeadingText, std::string* valueHeadingText,
                                     int mode) {
    gdImagePtr im = image();
    if (!im) return 0;
    ChartColour(im, 255, 255, 255);
    ChartColour(im, 0, 0, 0);
    // Writes into the caller's string, and must come before the table is drawn, because the
    // heading is read from that same string.
    if (mode == 1 && valueHeadingText) *valueHeadingText = "Percent";
    const ChartValues shown = HostSiteLegendValues(values, mode);
    DrawLabelValueTable(im, shown, list, labelHeadingText, valueHeadingText ? *valueHeadingText : std::string());
    DrawTitle(im, "Host Site Legends");
    DrawStamp(im);
    return EncodePng(im);
}
