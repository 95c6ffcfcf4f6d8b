// The rectangle field.
#include "fields/rect_field.h"

#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/theme_state.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Draws a rectangle as a frame along its bounds with the background painted inside. Draw and
// InnerRect both ask Bevelled, so the frame style and the inset it needs change together; altering
// one without the other would leave a gap or paint over the frame.
const PropertyTableEntry kRectFieldTable[] = {
    {"CRectField", propCString, 0, 0, 24},
    QN_BOX_PROPERTY_ROWS(CRectField),
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeRectField() { return new CRectField(); }

bool Bevelled(uint32_t attrs) { return GetBackgroundPicture() && (attrs & kBoxFramed); }

}  // namespace

const PropertyTableEntry* CRectField::GetPropertyTable() const { return kRectFieldTable; }
bool CRectField::IsClass(int32_t classId) const { return classId == 24 || CField::IsClass(classId); }

void CRectField::UpdateAbsoluteRects() {
    // The shape fills its bounds: no text inset.
    CBox::UpdateAbsoluteRects();
    focusRect_ = contentRect_;
}

RECT CRectField::InnerRect() const {
    RECT inner = absRect_;
    // Negative growth shrinks the rectangle: bounds of 0, 0, 100, 50 give 1, 1, 99, 49, or 2, 2,
    // 98, 48 with a bevel.
    const int in = Bevelled(attrs_) ? 2 : 1;
    GrowRect(&inner, -in, -in);
    return inner;
}

void CRectField::Draw(int) {
    if (!BoxRectInClip(this, absRect_)) return;
    DrawBevelFrame(absRect_, Bevelled(attrs_) ? 4 : 6, 0, 0, 1);
    const RECT inner = InnerRect();
    // Bounds of 2 by 2 pixels, for example, have no inside left.
    if (RectIsEmpty(inner)) return;
    DrawBackground(inner, inner);
    if (attrs_ & kBoxSelected) FrameRectangle(inner);
}

void InstallRectFieldFactory() { InstallFrameworkClassFactory(24, "CRectField", &MakeRectField); }
