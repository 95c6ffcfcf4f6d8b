// The tool-bar separator.
#include "fields/toolbar_spacer.h"

#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "platform/gdi/gdi.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Describes, lays out and draws a separator made of a dark and a light line side by side. The
// property table ties SpacerStyle to the field that Draw reads to choose the direction, and the
// factory registers the class under id 90, the same id that IsClass answers to.
const PropertyTableEntry kSpacerTable[] = {
    {"CToolbarSpacer", propCString, 0, 0, 90},
    QN_BOX_PROPERTY_ROWS(CToolbarSpacer),
    {"SpacerStyle", propShort, QN_PROPERTY_OFFSET(CToolbarSpacer, spacerStyle_), 0, 48},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeSpacer() { return new CToolbarSpacer(); }

}  // namespace

const PropertyTableEntry* CToolbarSpacer::GetPropertyTable() const { return kSpacerTable; }
bool CToolbarSpacer::IsClass(int32_t classId) const { return classId == 90 || CField::IsClass(classId); }

void CToolbarSpacer::UpdateAbsoluteRects() {
    // the whole rectangle is the separator's: no text inset
    CBox::UpdateAbsoluteRects();
    contentRect_ = frameRect_ = focusRect_ = absRect_;
}

void CToolbarSpacer::Draw(int) {
    // neither a background nor a selection of the box's own
    attrs_ |= kBoxTransparent;
    DrawSelectionHighlight();
    const RECT& r = absRect_;
    const uint32_t shadow = SystemColourWord(COLOR_BTNSHADOW), light = SystemColourWord(COLOR_BTNHIGHLIGHT);
    if (spacerStyle_ == 0) {
        // The two lines meet at the middle: from left 10 to right 18, x is 14, with the shadow at
        // 13 and the light line at 14.
        const int x = (r.left + r.right) / 2;
        DrawColoredLine(x - 1, r.top, x - 1, r.bottom, shadow, 1);
        DrawColoredLine(x, r.top, x, r.bottom, light, 1);
    } else {
        const int y = (r.top + r.bottom) / 2;
        DrawColoredLine(r.left, y - 1, r.right, y - 1, shadow, 1);
        DrawColoredLine(r.left, y, r.right, y, light, 1);
    }
}

void InstallToolbarSpacerFactory() { InstallFrameworkClassFactory(90, "CToolbarSpacer", &MakeSpacer); }
