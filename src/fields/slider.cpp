// The slider: a classic track bar; a drag stores the value directly, without the value hooks.
#include "fields/slider.h"

#include <algorithm>
#include <cmath>

#include "fields/gauge.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/theme_state.h"
#include "windows/form.h"
#include "windows/pane.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Shows a number as a track bar and lets the mouse drag it. Click polls the mouse until the button
// is released, has SliderValueAt turn each new position into a value, and repaints when that value
// differs. DrawPressed reads the value through GetValue, whereas the drag compares and writes
// value_ itself.
const PropertyTableEntry kSliderTable[] = {
    {"CSlider", propCString, 0, 0, 112},
    QN_BOX_PROPERTY_ROWS(CSlider),
    {"Value", propLong, QN_PROPERTY_OFFSET(CSlider, value_), 0, 11},
    {"Multiplier", propLong, QN_PROPERTY_OFFSET(CSlider, multiplier_), 0, 20},
    {"Min", propLong, QN_PROPERTY_OFFSET(CSlider, min_), 0, 21},
    {"Max", propLong, QN_PROPERTY_OFFSET(CSlider, max_), 0, 22},
    {"Increment", propLong, QN_PROPERTY_OFFSET(CSlider, increment_), 0, 23},
    {"hSprintfFmt", propTextHandle, QN_PROPERTY_OFFSET(CSlider, hSprintfFmt_), 0, 27},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeSlider() { return new CSlider(); }

}  // namespace

// Maps x linearly from the track to the range, drops the fraction, then cuts the result to a
// multiple of increment. On a track of 0 to 200 with a range of 0 to 100 and an increment of 5, x
// = 55 gives 27.5, then 27, then 25.
int32_t SliderValueAt(int32_t x, int32_t left, int32_t right, int32_t min, int32_t max, int32_t increment,
                      int32_t current) {
    if (right <= left) return min;  // no track: no division
    x = std::clamp(x, left, right);
    // Worked out in double because max - min can overflow an int32_t.
    const double step = (static_cast<double>(max) - min) / (static_cast<double>(right) - left);
    double v = static_cast<double>(min) + step * (static_cast<double>(x) - left);
    // min may be greater than max, and std::clamp needs its bounds in order.
    v = std::clamp(v, static_cast<double>(std::min(min, max)), static_cast<double>(std::max(min, max)));
    auto value = static_cast<int32_t>(std::trunc(v));
    // A result equal to the current value is kept even when it is no multiple, so pressing at the
    // present position does not shift it.
    if (value != current && increment != 0) value = value / increment * increment;
    return value;
}

CSlider::CSlider() {
    min_ = 0;
    max_ = 100;
}

const PropertyTableEntry* CSlider::GetPropertyTable() const { return kSliderTable; }
bool CSlider::IsClass(int32_t classId) const { return classId == 112 || CLongField::IsClass(classId); }

StatusCode CSlider::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    if (moreFollows == 0) ApplyScaleFieldReading(this);
    return CLongField::AttachToOwner(owner, moreFollows);
}

void CSlider::UpdateAbsoluteRects() {
    CLongField::UpdateAbsoluteRects();
    if (IsVisualThemeActive()) contentRect_ = absRect_;
}

void CSlider::Draw(int) { DrawPressed(0, 0); }

void CSlider::DrawPressed(int pressed, int hot) {
    if (!BoxRectInClip(this, absRect_)) return;
    int32_t value = 0;
    GetValue(&value);
    int state = kStateNormal;
    // Disabled wins over pressed, and pressed over hot.
    if (attrs_ & kBoxDisabled) state = kStateDisabled;
    else if (pressed) state = kStatePressed;
    else if (hot == 1) state = kStateHot;
    lastState_ = state;
    DrawSlider(this, absRect_, min_, max_, value, state);
}

void CSlider::Click(int, int) {
    const uint32_t saved = attrs_;
    attrs_ |= kButtonHeld;
    RedrawNow(7);
    CBoxFormLink* form = GetForm();
    if (form) {
        POINT p{};
        form->FormMousePosition(&p);
        const int32_t left = absRect_.left, right = absRect_.right;
        // Lies outside any real track, so the first pass computes a value even if the mouse has
        // not moved.
        int32_t previousX = INT32_MIN;
        while (IsMouseDown()) {
            form->FormMousePosition(&p);
            // std::max keeps the bounds valid for clamp when right is less than left.
            const int32_t x = std::clamp<int32_t>(p.x, left, std::max(left, right));
            if (x != previousX) {
                previousX = x;
                const int32_t v = SliderValueAt(x, left, right, min_, max_, increment_, value_);
                if (v != value_) {
                    value_ = v;  // directly: a drag is not a SetValue and runs no form hook
                    // Writing value_ directly means the text made from it must be marked out of
                    // date here.
                    textCurrent_ = false;
                    Invalidate(7);
                    // This loop holds on to control until the button is released, so the window is
                    // painted at once to let the thumb follow the mouse.
                    if (CPane* window = GetWindow()) window->Update();
                    if (auto* realForm = dynamic_cast<CForm*>(form)) realForm->SetFocusBox(this, 0);
                }
            }
        }
    }
    attrs_ = saved;
    RedrawNow(7);
}

void InstallSliderFactory() { InstallFrameworkClassFactory(112, "CSlider", &MakeSlider); }
