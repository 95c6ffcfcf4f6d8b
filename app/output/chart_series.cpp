// The series charts over lists of labels and values: they take their texts and options from the
// record, switch to the requested scale and axis kinds while they draw, and hand back a PNG handle.
#include <gd.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include "core/preferences.h"
#include "output/chart.h"

// The layout is worked out again on each call, so it matches the kinds just stored. `KindSwitch`
// runs this once on entry with the requested kinds and once on exit with the saved ones.
void CChart::SwitchKinds(int yKind, int xKind) {
    yScaleKind = yKind;
    xAxisKind = xKind;
    ComputeLayout();
}

// Null and empty differ here: a null title or two null captions skip their drawing call, while an
// empty string still makes it. An empty `list` leaves the slot labels out.
void CChart::DrawSeriesFrame(gdImagePtr im, const char* xText, const char* yText, const char* titleText,
                             const ChartLabels& list, int slots, const ChartValues& values, bool yLabels) {
    // White is asked for before black because a gd palette image takes the first colour allocated
    // in it as its background.
    ChartColour(im, 255, 255, 255);
    ChartColour(im, 0, 0, 0);
    if (xText || yText) DrawAxisCaptions(im, xText, yText, gdFontGetSmall());
    DrawGrid(im, slots);
    // The fit comes before the Y labels here and before the data the callers draw next, so both
    // use the fitted scale.
    if (yScaleKind == 1) FitScaleToValues(values);
    if (yLabels) DrawSeriesYLabels(im);
    if (titleText) DrawTitle(im, titleText);
    if (!list.empty()) DrawSlotLabelsV(im, list, gdFontGetTiny(), true);
}

bool CChart::DrawListStyleData(gdImagePtr im, const ChartValues& values) {
    switch (ChartStyle()) {
    case 2: return DrawSeriesArea(im, values);
    case 3: return DrawSeriesRibbon(im, values);
    default: return DrawSeriesBars(im, values);
    }
}

namespace {

// Restores the chart's own kinds however the drawing ends.
class KindSwitch {
public:
    // The initialisers copy the chart's kinds before the body changes them. With `yScaleKind` 0
    // and a requested 1, `y_` holds 0, the drawing runs with 1, and the destructor puts 0 back.
    KindSwitch(CChart& chart, int yKind, int xKind, void (CChart::*apply)(int, int))
        : chart_(chart), y_(chart.yScaleKind), x_(chart.xAxisKind), apply_(apply) {
        (chart_.*apply_)(yKind, xKind);
    }
    // A caller's `return EncodePng(im)` is evaluated before this runs, so the picture is drawn and
    // encoded under the requested kinds.
    ~KindSwitch() { (chart_.*apply_)(y_, x_); }
private:
    CChart& chart_;
    int y_, x_;
    void (CChart::*apply_)(int, int);
};

int Count(const ChartValues& values) { return static_cast<int>(values.size()); }

}  // namespace

// With no image it returns 0 before the kinds are touched. The bool results of the drawing steps
// are not looked at, so a table that cannot be drawn still leaves a chart to encode.
MemHandle CChart::DrawSeriesChart(const ChartLabels& list, const ChartValues& values) {
    gdImagePtr im = image();
    if (!im) return 0;
    KindSwitch kinds(*this, requestedYScaleKind, requestedXAxisKind, &CChart::SwitchKinds);
    DrawSeriesFrame(im, xCaption.c_str(), yCaption.c_str(), title.c_str(), list, Count(values), values, true);
    DrawListStyleData(im, values);
    if (valueTableFlag) DrawSeriesValueTable(im, values, list);
    DrawStamp(im);
    return EncodePng(im);
}

// `first` is the index of the first value shown, and the page length comes from the
// `WebNumDataShow` setting. With 10 a page and `first` 20, the value table lists entries 20 to 29.
MemHandle CChart::DrawPercentBarChart(const ChartLabels& list, const ChartValues& values, int first) {
    gdImagePtr im = image();
    if (!im) return 0;
    KindSwitch kinds(*this, requestedYScaleKind, requestedXAxisKind, &CChart::SwitchKinds);
    const int page = ChartSetting(pref::WebNumDataShow);
    // The empty label list keeps the frame from writing slot labels, as the next step writes just
    // the page's own. The frame still gets all the values, so a fitted scale does not change from
    // page to page.
    DrawSeriesFrame(im, xCaption.c_str(), yCaption.c_str(), title.c_str(), ChartLabels(), page, values, true);
    if (page > 0) DrawSlotLabelsPage(im, list, gdFontGetTiny(), first);
    switch (ChartStyle()) {
    case 2: DrawSeriesArea(im, values); break;
    case 3: DrawSeriesRibbon(im, values); break;
    default: DrawSeriesBarsPage(im, values, first); break;
    }
    if (valueTableFlag == 1) DrawSeriesValueTablePage(im, values, list, first);
    DrawStamp(im);
    return EncodePng(im);
}

// Texts, kinds, headings and the table switch come from the arguments instead of the chart's own
// fields. Its table prints plain numbers whatever the scale kind, unlike `DrawSeriesValueTable`.
MemHandle CChart::DrawWebTimeChart(const char* titleText, const char* xText, const char* yText,
                                   const ChartLabels& list, const ChartValues& values, int yKind, int xKind,
                                   bool valueTable, const std::string& labelHeadingText,
                                   const std::string& valueHeadingText) {
    gdImagePtr im = image();
    if (!im) return 0;
    KindSwitch kinds(*this, yKind, xKind, &CChart::SwitchKinds);
    DrawSeriesFrame(im, xText ? xText : "", yText ? yText : "", titleText ? titleText : "", list, Count(values),
                    values, true);
    DrawListStyleData(im, values);
    if (valueTable) DrawLabelValueTable(im, values, list, labelHeadingText, valueHeadingText);
    DrawStamp(im);
    return EncodePng(im);
}

// Title, Y labels, value table and stamp are left out. `KindSwitch` gives back the kinds but not
// the margins, so later drawings with this chart start from the margins set here.
MemHandle CChart::DrawPlainSeriesChart(const ChartLabels& list, const ChartValues& values) {
    gdImagePtr im = image();
    if (!im) return 0;
    // The small margins stay in the record; the kind switch below puts them into the layout.
    topMargin = 10;
    bottomMargin = 25;
    leftMargin = 5;
    KindSwitch kinds(*this, requestedYScaleKind, requestedXAxisKind, &CChart::SwitchKinds);
    DrawSeriesFrame(im, xCaption.c_str(), yCaption.c_str(), nullptr, list, Count(values), values, false);
    DrawListStyleData(im, values);
    return EncodePng(im);
}

// The ribbon is drawn in `colour` whatever `ChartStyle()` says.
MemHandle CChart::DrawColouredSeriesChart(const ChartLabels& list, const ChartValues& values, uint32_t colour) {
    gdImagePtr im = image();
    if (!im) return 0;
    KindSwitch kinds(*this, requestedYScaleKind, requestedXAxisKind, &CChart::SwitchKinds);
    DrawSeriesFrame(im, xCaption.c_str(), yCaption.c_str(), title.c_str(), list, Count(values), values, true);
    DrawColouredRibbon(im, values, colour);
    if (valueTableFlag) DrawSeriesValueTable(im, values, list);
    DrawStamp(im);
    return EncodePng(im);
}

// `values` sets the number of slots, the fitted scale and the value table. The ribbons are drawn
// from the chart's own state, since `DrawMultiSeriesRibbons` is handed nothing but the image.
MemHandle CChart::DrawVoiceTimeChart(const ChartLabels& list, const ChartValues& values) {
    gdImagePtr im = image();
    if (!im) return 0;
    KindSwitch kinds(*this, requestedYScaleKind, requestedXAxisKind, &CChart::SwitchKinds);
    DrawSeriesFrame(im, xCaption.c_str(), yCaption.c_str(), title.c_str(), list, Count(values), values, true);
    DrawMultiSeriesRibbons(im);
    if (valueTableFlag) DrawSeriesValueTable(im, values, list);
    DrawStamp(im);
    return EncodePng(im);
}

// The frame is built here instead of through `DrawSeriesFrame`, so there are no axis captions and
// the scale is not fitted to `values`, even for scale kind 1.
MemHandle CChart::DrawTopCountryChart(const char* titleText, const ChartValues& values, const ChartLabels& list,
                                      const std::vector<int32_t>& flagIds) {
    gdImagePtr im = image();
    if (!im) return 0;
    KindSwitch kinds(*this, requestedYScaleKind, requestedXAxisKind, &CChart::SwitchKinds);
    ChartColour(im, 255, 255, 255);
    ChartColour(im, 0, 0, 0);
    DrawGrid(im, Count(values));
    if (!list.empty()) DrawSlotLabelsV(im, list, gdFontGetTiny(), true);
    DrawSeriesYLabels(im);
    DrawTitle(im, titleText ? titleText : "");
    // Country bars are bars whatever the chart type says.
    DrawSeriesBars(im, values);
    DrawStamp(im);
    DrawFlagsBelowAt(im, flagIds, true);
    return EncodePng(im);
}

// `values` must hold at least `count` entries, and so must `texts` unless it is null, which leaves
// the slot labels out.
MemHandle CChart::DrawFlagChart(const char* titleText, const int32_t* values, int count, const char* const* texts,
                                const std::vector<int32_t>& flagIds) {
    gdImagePtr im = image();
    // Bad input is turned away before `KindSwitch` is made, so a refused call does not touch the
    // layout.
    if (!im || !values || count < 0) return 0;
    KindSwitch kinds(*this, requestedYScaleKind, requestedXAxisKind, &CChart::SwitchKinds);
    ChartColour(im, 255, 255, 255);
    ChartColour(im, 0, 0, 0);
    DrawGrid(im, count);
    if (texts) DrawSlotLabelsP(im, count, texts, gdFontGetTiny());
    DrawSeriesYLabels(im);
    DrawTitle(im, titleText ? titleText : "");
    switch (ChartStyle()) {
    case 2: DrawArea(im, values, count); break;
    case 3: DrawRibbon(im, values, count); break;
    // The bars take a `ChartValues`, so the raw array is copied into one for this call.
    default: DrawSeriesBars(im, ChartValues(values, values + count)); break;
    }
    DrawStamp(im);
    DrawFlagsBelow(im, flagIds);
    return EncodePng(im);
}
