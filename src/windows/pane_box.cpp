// CPaneBox: the root box of a form, holding its pane.
#include "windows/pane_box.h"

#include "windows/pane.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry kPaneBoxTable[] = {
    {"CPaneBox", propCString, 0, 0, 13},
    QN_BOX_PROPERTY_ROWS(CPaneBox),
    {"ChildType", propShort, QN_PROPERTY_OFFSET(CPaneBox, childType_), 0, 4},
    {"FormVersion", propShort, QN_PROPERTY_OFFSET(CPaneBox, formVersion_), 0, 89},
    {"PaneBoxResID", propLong, QN_PROPERTY_OFFSET(CPaneBox, paneBoxResID_), 0, 130},
    {"PaneBoxResType", propLong, QN_PROPERTY_OFFSET(CPaneBox, paneBoxResType_), 0, 131},
    {"DrawStyle", propShort, QN_PROPERTY_OFFSET(CPaneBox, drawStyle_), 0, 132},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

}  // namespace

// With these flags a new box passes the test in ResizeBy, so its children follow the pane's size
// from the start.
CPaneBox::CPaneBox() { attrs2_ = kBoxFollowRight | kBoxFollowBottom; }

const PropertyTableEntry* CPaneBox::GetPropertyTable() const { return kPaneBoxTable; }

bool CPaneBox::IsClass(int32_t classId) const { return classId == 13 || CGroup::IsClass(classId); }

StatusCode CPaneBox::WriteProperties(CPropListStream* stream) {
    // Set before the base class writes, so the FormVersion row yields 3 whatever version was read.
    formVersion_ = 3;
    return CGroup::WriteProperties(stream);
}

// Without any of the four flags the children stay untouched and the answer is false. Otherwise
// each child gets the full change and decides for itself what to do with it; their answers are
// ignored, and an empty box also gives true.
bool CPaneBox::ResizeBy(int dx, int dy) {
    if (!(attrs2_ & (kBoxFollowRight | kBoxMoveRight | kBoxFollowBottom | kBoxMoveDown))) return false;
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->ResizeBy(dx, dy);
    return true;
}

void CPaneBox::AttachToPane(CPane* pane, bool editable) {
    // Stored first, so that GetWindow already gives the pane during Init and SetEditable.
    pane_ = pane;
    Init(kBoxDisabled, 0, RECT{0, 0, 0, 0});
    SetEditable(editable);
}

CBox* CPaneBox::FindNextFocusBox(CBox* current, bool backwards, bool* wrapped, int key) {
    return SearchFocusBox(current, backwards, wrapped, key);
}

// The boxes are moved before the pane hears of its new extent. A box without a pane stops there.
// Scroll bars are adjusted only when dx or dy is not zero, after the drawing bracket is closed.
void CPaneBox::Relayout(int x, int dx, int y, int dy) {
    CGroup::Relayout(x, dx, y, dy);
    if (!pane_) return;
    pane_->BeginDraw();
    pane_->ContentExtentChanged();
    pane_->EndDraw();
    if (dx || dy) pane_->AdjustScrollBars();
}
