// Lines, round rectangles and ovals.
#include "fields/shape_fields.h"

#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/theme_state.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Draws lines, round rectangles and ovals from geometry that UpdateAbsoluteRects prepares
// beforehand; Draw skips a shape whose absRect_ lies outside the clip. A line keeps its end points
// separately, because its absRect_ is enlarged to cover the pen. Round rectangles and ovals are
// outlines unless kBoxOwnColours is set, and then they are filled with the background colour.
const PropertyTableEntry kLineTable[] = {
    {"CLineField", propCString, 0, 0, 23},
    QN_BOX_PROPERTY_ROWS(CLineField),
    {"LineWidth", propShort, QN_PROPERTY_OFFSET(CLineField, lineWidth_), 0, 5},
    {"LineDirection", propShort, QN_PROPERTY_OFFSET(CLineField, lineDirection_), 0, 39},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kRoundRectTable[] = {
    {"CRoundRectField", propCString, 0, 0, 25},
    QN_BOX_PROPERTY_ROWS(CRoundRectField),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kOvalTable[] = {
    {"COvalField", propCString, 0, 0, 26},
    QN_BOX_PROPERTY_ROWS(COvalField),
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int kCorner = 16;

CPropertyRoot* MakeLine() { return new CLineField(); }
CPropertyRoot* MakeRoundRect() { return new CRoundRectField(); }
CPropertyRoot* MakeOval() { return new COvalField(); }


}  // namespace

// ---------------------------------------------------------------------------------------------
// CLineField

CLineField::CLineField() = default;

const PropertyTableEntry* CLineField::GetPropertyTable() const { return kLineTable; }
bool CLineField::IsClass(int32_t classId) const { return classId == 23 || CField::IsClass(classId); }

// The base class stores the value, so the direction is read before and compared after. Only a real
// change of property 39 recomputes the end points, which depend on it.
StatusCode CLineField::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    const int16_t direction = lineDirection_;
    const StatusCode st = CField::SetProperty(id, data, length, sourceType);
    if (id == 39 && st == 0 && direction != lineDirection_) UpdateAbsoluteRects();
    return st;
}

StatusCode CLineField::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    // Once moreFollows is 0, a width of zero or less is replaced by 1 before the base class
    // attaches the field.
    if (moreFollows == 0 && lineWidth_ <= 0) lineWidth_ = 1;
    return CField::AttachToOwner(owner, moreFollows);
}

void CLineField::UpdateAbsoluteRects() {
    CField::UpdateAbsoluteRects();
    const int width = lineWidth_ <= 0 ? 1 : lineWidth_;
    // The end points are taken before absRect_ is enlarged below; taken afterwards, they would
    // move outwards with it.
    start_.y = absRect_.top;
    end_.y = absRect_.bottom;
    // Direction 1 runs from top right to bottom left, and any other value from top left to bottom
    // right. Bounds of 10, 20, 110, 60 with direction 1 give (110, 20) to (10, 60).
    if (lineDirection_ == 1) {
        start_.x = absRect_.right;
        end_.x = absRect_.left;
    } else {
        start_.x = absRect_.left;
        end_.x = absRect_.right;
    }
    // The area redrawn covers the pen's width.
    if (width > 1) {
        // The halving drops the remainder: a width of 5 adds 2 pixels on each side. At width 1, an
        // exactly vertical or horizontal line has a rectangle without area, so it is given 2
        // columns or 3 rows; the rows also hold the second line that Draw may add one pixel lower.
        GrowRect(&absRect_, width / 2, width / 2);
    } else if (absRect_.left == absRect_.right) {
        absRect_.right += 2;
    } else if (absRect_.top == absRect_.bottom) {
        absRect_.bottom += 3;
    }
}

void CLineField::Draw(int) {
    if (!BoxRectInClip(this, absRect_)) return;
    const int width = lineWidth_ <= 0 ? 1 : lineWidth_;
    // Over a background picture, a thin line without its own colours is drawn as a grey line with
    // a white one just below it, for an engraved look.
    if (GetBackgroundPicture() && width == 1 && !(attrs_ & kBoxOwnColours)) {
        DrawColoredLine(start_.x, start_.y, end_.x, end_.y, 0x7F7F7F00, 1);
        DrawColoredLine(start_.x, start_.y + 1, end_.x, end_.y + 1, 0xFFFFFF00, 1);
        return;
    }
    DrawColoredLine(start_.x, start_.y, end_.x, end_.y, foreClr_, width);
}

// ---------------------------------------------------------------------------------------------
// CRoundRectField

const PropertyTableEntry* CRoundRectField::GetPropertyTable() const { return kRoundRectTable; }
bool CRoundRectField::IsClass(int32_t classId) const { return classId == 25 || CField::IsClass(classId); }
// A shape fills its bounds: the box's layout without the field's inset.
void CRoundRectField::UpdateAbsoluteRects() {
    CBox::UpdateAbsoluteRects();
    focusRect_ = contentRect_;
}

void CRoundRectField::Draw(int) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (!(attrs_ & kBoxOwnColours)) {
        FrameRoundRect(absRect_, kCorner, kCorner);
        return;
    }
    // Both the form version and the attribute must allow a gradient; otherwise the shape gets the
    // plain fill below.
    if (GetFormVersion() > 2 && (attrs2_ & kBoxGradient)) {
        FillGradient(&absRect_, &absRect_, PackedToRGB(backClr_), PackedToRGB(endGradient_), kCorner / 2, 0);
        return;
    }
    // The fill is painted in the foreground colour, so backClr_ is put there for this call and the
    // previous colour restored.
    const COLORREF saved = SetForeColorRGB(PackedToRGB(backClr_));
    PaintRoundRect(absRect_, kCorner, kCorner);
    SetForeColorRGB(saved);
}

// ---------------------------------------------------------------------------------------------
// COvalField

const PropertyTableEntry* COvalField::GetPropertyTable() const { return kOvalTable; }
bool COvalField::IsClass(int32_t classId) const { return classId == 26 || CField::IsClass(classId); }
void COvalField::UpdateAbsoluteRects() {
    CBox::UpdateAbsoluteRects();
    focusRect_ = contentRect_;
}

void COvalField::Draw(int) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (!(attrs_ & kBoxOwnColours)) {
        FrameOval(absRect_);
        return;
    }
    ColorRecord colour;
    // Red is in the top byte, then green, then blue, and the low byte is ignored: 0x33669900 gives
    // 0x33, 0x66 and 0x99.
    colour.red = static_cast<uint8_t>(backClr_ >> 24);
    colour.green = static_cast<uint8_t>(backClr_ >> 16);
    colour.blue = static_cast<uint8_t>(backClr_ >> 8);
    PaintOval(absRect_, &colour);
}

void InstallShapeFieldFactories() {
    InstallFrameworkClassFactory(23, "CLineField", &MakeLine);
    InstallFrameworkClassFactory(25, "CRoundRectField", &MakeRoundRect);
    InstallFrameworkClassFactory(26, "COvalField", &MakeOval);
}
