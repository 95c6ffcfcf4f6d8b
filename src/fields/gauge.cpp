// The progress gauge.
#include "fields/gauge.h"

#include <algorithm>
#include <limits>

#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/theme_state.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Draws a numeric field as a bar. With a visual theme active, Draw hands the rectangle, range and
// value to the themed drawing; otherwise it draws the frame, gets the filled columns from
// ComputeGaugeBar and paints the background around them before the fill. ComputeGaugeBar works on
// plain numbers and changes no field, so Draw itself stores an adjusted Max. AttachToOwner applies
// the scale rules before the base class attaches the box.
const PropertyTableEntry kGaugeTable[] = {
    {"CGauge", propCString, 0, 0, 22},
    QN_BOX_PROPERTY_ROWS(CGauge),
    {"Value", propLong, QN_PROPERTY_OFFSET(CGauge, value_), 0, 11},
    {"Multiplier", propLong, QN_PROPERTY_OFFSET(CGauge, multiplier_), 0, 20},
    {"Min", propLong, QN_PROPERTY_OFFSET(CGauge, min_), 0, 21},
    {"Max", propLong, QN_PROPERTY_OFFSET(CGauge, max_), 0, 22},
    {"Increment", propLong, QN_PROPERTY_OFFSET(CGauge, increment_), 0, 23},
    {"hSprintfFmt", propTextHandle, QN_PROPERTY_OFFSET(CGauge, hSprintfFmt_), 0, 27},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int32_t kBlockWidth = 8;

CPropertyRoot* MakeGauge() { return new CGauge(); }

void FillWithBackOrErase(CBox* box, const RECT& rect) {
    if (RectIsEmpty(rect)) return;
    // A back colour of 0 counts as not set, even with the own-colours bit on, and then the bevel
    // drawing fills the rectangle.
    if ((box->Attrs() & kBoxOwnColours) && box->GetBackClr()) {
        const COLORREF saved = SetForeColorRGB(PackedToRGB(box->GetBackClr()));
        PaintRectangle(rect);
        SetForeColorRGB(saved);
    } else {
        DrawBevelFrame(rect, 7, 1, 1, 0);
    }
}

}  // namespace

GaugeBar ComputeGaugeBar(int32_t left, int32_t right, int32_t min, int32_t max, int32_t value) {
    GaugeBar bar;
    if (max != 0) {
        if (min >= max) {
            // Done in 64 bits: Min near the top of the range saturates instead of wrapping.
            const int64_t wanted = static_cast<int64_t>(min) + 100;
            max = static_cast<int32_t>(std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max()));
        }
        bar.max = max;
        if (value <= min || min >= max) return bar;
        // A value above Max is cut to Max, so the bar never passes the right edge.
        const int32_t shown = std::min(value, max);
        if (shown <= 0) return bar;
        const double width = static_cast<double>(right) - left;
        // The product is formed in floating point, as two 32-bit numbers multiplied could
        // overflow. Columns 0 to 200 with Min 0, Max 100 and value 25 give 25 * 200 / 100 = 50, so
        // [0, 50) is filled.
        const double fill = (static_cast<double>(shown) - min) * width / (static_cast<double>(max) - min);
        bar.empty = false;
        bar.fillLeft = left;
        bar.fillRight = left + static_cast<int32_t>(fill);
        return bar;
    }
    bar.max = 0;
    const int64_t width = static_cast<int64_t>(right) - left;
    // A width of exactly 8 would make the span 0 and the remainder below a division by zero.
    if (width == kBlockWidth || width <= 0) return bar;
    const uint32_t span = static_cast<uint32_t>(width - kBlockWidth);
    // Each step of the value moves the block 8 pixels, wrapping at the span. In a width of 108 the
    // span is 100, so value 13 gives 104 % 100 = 4 and the block covers [4, 12). Unsigned
    // arithmetic keeps a large value's overflow well defined.
    const uint32_t b = static_cast<uint32_t>(value) * 8u % span;
    if (b == 0) return bar;
    bar.empty = false;
    bar.fillLeft = left + static_cast<int32_t>(b);
    bar.fillRight = bar.fillLeft + kBlockWidth;
    return bar;
}

void ApplyScaleFieldReading(CLongField* field) {
    field->attrs_ = (field->attrs_ & ~kBoxEditable) | kBoxFramed;
    if (field->min_ == 0 && field->max_ == 0x7FFFFFFF) field->max_ = 100;
}

CGauge::CGauge() {
    min_ = 0;
    max_ = 100;
}

const PropertyTableEntry* CGauge::GetPropertyTable() const { return kGaugeTable; }
bool CGauge::IsClass(int32_t classId) const { return classId == 22 || CLongField::IsClass(classId); }

StatusCode CGauge::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    // The rules are applied just for the call that says nothing more follows, so they see the
    // range as it stands then.
    if (moreFollows == 0) ApplyScaleFieldReading(this);
    return CLongField::AttachToOwner(owner, moreFollows);
}

void CGauge::UpdateAbsoluteRects() {
    CLongField::UpdateAbsoluteRects();
    if (IsVisualThemeActive()) contentRect_ = absRect_;
}

void CGauge::Draw(int) {
    if (!BoxRectInClip(this, absRect_)) return;
    int32_t value = 0;
    GetValue(&value);
    if (IsVisualThemeActive()) {
        DrawThemedProgress(absRect_, min_, max_, value);
        return;
    }
    const uint32_t saved = attrs_;
    // The disabled bit is on for the frame drawing alone; the field's real state comes back right
    // after it.
    attrs_ |= kBoxDisabled;
    DrawFrame(absRect_);
    attrs_ = saved;

    const RECT content = contentRect_;
    const GaugeBar bar = ComputeGaugeBar(content.left, content.right, min_, max_, value);
    if (max_ != 0) max_ = bar.max;  // an empty range keeps Min + 100 from now on
    if (bar.empty) {
        FillWithBackOrErase(this, content);
        return;
    }
    FillWithBackOrErase(this, RECT{bar.fillRight, content.top, content.right, content.bottom});
    // Only the moving block can start right of the content edge; a proportional bar begins at it
    // and leaves nothing to clear here.
    if (bar.fillLeft > content.left)
        FillWithBackOrErase(this, RECT{content.left, content.top, bar.fillLeft, content.bottom});
    RECT fill{bar.fillLeft, content.top, bar.fillRight, content.bottom};
    if (GetBackgroundPicture()) {
        DrawBevelFrame(fill, 8, 0, 1, 1);
        // The fill shrinks by one pixel on each side to leave the bevel visible. A bar one or two
        // pixels wide has nothing left after this, hence the empty test that follows.
        GrowRect(&fill, -1, -1);
    }
    if (RectIsEmpty(fill)) return;
    if ((attrs_ & kBoxOwnColours) && foreClr_) {
        const COLORREF previous = SetForeColorRGB(PackedToRGB(foreClr_));
        PaintRectangle(fill);
        SetForeColorRGB(previous);
    } else {
        SetSystemColor(kColorTeal, 0);
        PaintRectangle(fill);
        SetSystemColor(kColorWindowText, 0);
    }
}

void InstallGaugeFactory() { InstallFrameworkClassFactory(22, "CGauge", &MakeGauge); }
