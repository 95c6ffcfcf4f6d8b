// CollapsableGroup: collapsing and expanding (moving the boxes behind the group and back), the
// header with its icon, title and summary, and the click on the icon.
#include "fields/collapsable_group.h"

#include <algorithm>
#include <cstring>

#include "graphics/drawing/icon_resources.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/pane.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Folds a group down to its header and back, making room for or closing up the boxes beyond it.
// AttachToOwner and Init record the expanded size; SetValue flips expanded_ and calls
// ChangeVertically or ChangeHorizontally, which mark the children and shift the neighbours. A
// vertical collapse keeps the shifted boxes in moved_, and the next expansion returns those and
// empties the list. Clicks on the icon and the initial collapse go through SetValue too, while
// Draw asks HeaderText for the title and, when collapsed, the summary.
const PropertyTableEntry kCollapsableTable[] = {
    {"CollapsableGroup", propCString, 0, 0, 100},
    QN_BOX_PROPERTY_ROWS(CollapsableGroup),
    {"ChildType", propShort, QN_PROPERTY_OFFSET(CollapsableGroup, childType_), 0, 4},
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CollapsableGroup, h_), 0, 9},
    {"CollapseDirection", propShort, QN_PROPERTY_OFFSET(CollapsableGroup, collapseDirection_), 0, 39},
    {"AllFields", propShort, QN_PROPERTY_OFFSET(CollapsableGroup, allFields_), 0, 48},
    {"UserCollapsable", propShort, QN_PROPERTY_OFFSET(CollapsableGroup, userCollapsable_), 0, 116},
    {"InitCollapsed", propShort, QN_PROPERTY_OFFSET(CollapsableGroup, initCollapsed_), 0, 120},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeCollapsable() { return new CollapsableGroup(); }

constexpr int kTitleMax = 256;
constexpr int kSummaryMax = 255;

}  // namespace

// The group owns this handle: it starts empty, SetData refills it and the destructor frees it.
CollapsableGroup::CollapsableGroup() { h_ = AllocHandle(0); }

CollapsableGroup::~CollapsableGroup() { FreeHandle(&h_); }

const PropertyTableEntry* CollapsableGroup::GetPropertyTable() const { return kCollapsableTable; }

bool CollapsableGroup::IsClass(int32_t classId) const { return classId == 100 || CGroup::IsClass(classId); }

void CollapsableGroup::TakeExpandedSize() {
    RECT icon{0, 0, 32, 32};
    if (!GetPictureResourceBounds(&icon, kExpandedPicture, 0)) icon = RECT{0, 0, 32, 32};
    const int w = icon.right - icon.left, h = icon.bottom - icon.top;
    // Centres the picture in the header: with a height of 24, a 16-pixel picture gets top 4 and
    // bottom 20.
    const int top = (kCollapsedHeaderHeight - h) / 2;
    iconRect_ = RECT{1, top, 1 + w, top + h};
    // These must be read while the group is expanded, because later collapses and expansions
    // compute their shift from them.
    expandedHeight_ = bounds_.bottom - bounds_.top;
    expandedWidth_ = bounds_.right - bounds_.left;
}

StatusCode CollapsableGroup::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    const StatusCode st = CGroup::AttachToOwner(owner, moreFollows);
    if (moreFollows == 0) TakeExpandedSize();
    return st;
}

StatusCode CollapsableGroup::Init(uint32_t attrs, int16_t id, const RECT& bounds) {
    const StatusCode st = CGroup::Init(attrs, id, bounds);
    TakeExpandedSize();
    return st;
}

bool CollapsableGroup::IsTabStop(int* skipChildren) {
    // The group itself is not a tab stop. The value 2 asks the caller to pass over the children
    // too, so that the focus does not land in a box that is folded away.
    if (skipChildren) *skipChildren = (!expanded_ || IsDisabled() || IsHidden()) ? 2 : 0;
    return false;
}

StatusCode CollapsableGroup::GetValue(int32_t* value) {
    if (value) *value = expanded_ ? 1 : 0;
    return 1;
}

StatusCode CollapsableGroup::SetValue(int32_t value) {
    // Reduced to 0 or 1 so that it can be compared with expanded_: SetValue(5) on an expanded
    // group changes nothing.
    const uint8_t wanted = value ? 1 : 0;
    if (wanted == expanded_) return 1;
    expanded_ = wanted;
    const bool collapse = wanted == 0;
    if (collapseDirection_) ChangeHorizontally(collapse);
    else ChangeVertically(collapse);
    if (collapse)
        if (auto* form = dynamic_cast<CForm*>(GetForm())) {
            // drops the focus from any box inside and re-lays out the parent
            form->SetBoxVisible(this, false);
            form->SetBoxVisible(this, true);
        }
    return 1;
}

void CollapsableGroup::ShiftBox(CBox* box, int dx, int dy) {
    // Invalidated before and after the move, so that both the old and the new place are repainted.
    box->Invalidate(7);
    RECT b = box->Bounds();
    b.left += dx;
    b.right += dx;
    b.top += dy;
    b.bottom += dy;
    box->SetBounds(b);
    box->Invalidate(7);
}

void CollapsableGroup::ChangeVertically(bool collapse) {
    CGroup* parent = GetParent();
    if (!parent) return;
    // The walk below compares against this copy of the bounds from before the resize.
    saved_ = bounds_;
    // The header keeps its 24 pixels whatever the size of its picture.
    const int header = userCollapsable_ ? kCollapsedHeaderHeight : 0;
    // With an expanded height of 100 and a header of 24, collapsing shifts by -76 and expanding by
    // 76. Without userCollapsable_ the header is 0 and the shift is the full 100.
    shift_ = collapse ? header - expandedHeight_ : expandedHeight_ - header;
    for (CBox* child : children_) child->SetAttrs2(collapse ? child->Attrs2() | kBoxCollapsedAway : child->Attrs2() & ~kBoxCollapsedAway);
    if (collapse) {
        moved_.clear();
        struct Walk {
            CollapsableGroup* self;
            bool all;
        } walk{this, allFields_ == 1};
        parent->ForEachChild(-1, 5,
                             [](CBox* box, void* data) -> int {
                                 auto* w = static_cast<Walk*>(data);
                                 CollapsableGroup* g = w->self;
                                 const RECT& b = box->Bounds();
                                 // Only boxes that start below the group's old bottom edge move;
                                 // one whose top is exactly on the edge stays.
                                 if (box == g || b.top <= g->saved_.bottom) return 0;
                                 // Unless allFields_ is 1, a box must lie wholly between the
                                 // group's left and right edges to move.
                                 if (!w->all && (b.left < g->saved_.left || b.right > g->saved_.right)) return 0;
                                 ShiftBox(box, 0, g->shift_);
                                 g->moved_.push_back(box);
                                 // Returns 1 to end the walk once kCollapseMaxMoved boxes are
                                 // recorded, so moved_ stays bounded.
                                 return static_cast<int>(g->moved_.size()) >= kCollapseMaxMoved ? 1 : 0;
                             },
                             &walk);
        const RECT r{bounds_.left, bounds_.top, bounds_.right,
                     bounds_.top + (userCollapsable_ ? kCollapsedHeaderHeight : 0)};
        // Invalidated before shrinking, while the bounds still cover the area being given up. The
        // expansion below does it after growing, for the same reason.
        Invalidate(7);
        SetBounds(r);
    } else {
        // The shift is relative, so a box that was moved while the group was collapsed returns by
        // the same distance from where it is now.
        for (auto it = moved_.rbegin(); it != moved_.rend(); ++it)
            // a box deleted since the collapse is no longer there to move back
            if (parent->IndexOf(*it) >= 0) ShiftBox(*it, 0, shift_);
        moved_.clear();
        moved_.shrink_to_fit();
        // Measured from the present top, so a group that was moved while collapsed expands in its
        // new place.
        SetBounds(RECT{bounds_.left, bounds_.top, bounds_.right, bounds_.top + expandedHeight_});
        Invalidate(7);
    }
    parent->Relayout(0, 0, 0, 0);
    // The event carries the signed shift, negative for a collapse, so the window can tell the
    // direction and the distance. Inside an ancestor of kind 66 it is not posted.
    if (CPane* window = GetWindow(); window && !HasAncestorOfKind(66))
        PostEvent(window, kCollapseShiftCommand, static_cast<intptr_t>(shift_));
}

void CollapsableGroup::ChangeHorizontally(bool collapse) {
    CGroup* parent = GetParent();
    if (!parent) return;
    saved_ = bounds_;
    // Unlike the vertical case, the shift is the whole width, the group's own bounds stay as they
    // are and no list of moved boxes is kept: each call chooses the boxes by their present
    // position.
    shift_ = collapse ? -expandedWidth_ : expandedWidth_;
    for (CBox* child : children_) child->SetAttrs2(collapse ? child->Attrs2() | kBoxCollapsedAway : child->Attrs2() & ~kBoxCollapsedAway);
    const bool all = allFields_ == 1;
    for (int32_t i = 0; i < parent->CountChildren(); ++i) {
        CBox* box = parent->GetChild(i);
        if (!box || box == this) continue;
        const RECT& b = box->Bounds();
        if (b.left <= saved_.left) continue;
        // Unless allFields_ is 1, only boxes wholly between the group's top and bottom edges move.
        if (!all && (b.top < saved_.top || b.bottom > saved_.bottom)) continue;
        ShiftBox(box, shift_, 0);
    }
}

StatusCode CollapsableGroup::SetData(const void* bytes, int32_t length) {
    // Null bytes are accepted only with length 0, which empties the title.
    if (length < 0 || (length > 0 && !bytes)) return -1;
    const uint32_t had = GetHandleLength(h_);
    if (had == static_cast<uint32_t>(length)) {
        const void* p = LockHandle(h_);
        const bool same = length == 0 || (p && std::memcmp(p, bytes, static_cast<size_t>(length)) == 0);
        UnlockHandle(h_);
        // An unchanged title returns here, which saves the rewrite and the repaint.
        if (same) return length;
    }
    if (!h_) h_ = AllocHandle(0);
    if (!h_ || SetHandleBytes(bytes, h_, static_cast<uint32_t>(length)) != 0) return -1;
    Invalidate(1);
    return length;
}

int32_t CollapsableGroup::GetData(void* buffer, int32_t capacity) {
    const uint32_t length = GetHandleLength(h_);
    if (!buffer || capacity <= 0 || length == 0) return 0;
    // A title longer than the buffer is cut, and no terminating zero is added, so callers must go
    // by the returned count.
    const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(capacity));
    const void* p = LockHandle(h_);
    if (!p) return 0;
    std::memcpy(buffer, p, n);
    UnlockHandle(h_);
    return static_cast<int32_t>(n);
}

int32_t CollapsableGroup::GetDataLength() { return static_cast<int32_t>(GetHandleLength(h_)); }

void CollapsableGroup::NotifyValueChanged(int initial) {
    (void)initial;
    // Collapsing shifts neighbouring boxes, so it waits until the form reports that it is built.
    if (auto* form = dynamic_cast<CForm*>(GetForm()); form && !form->IsBuilt()) return;
    if (initCollapsed_ == 1) SetValue(0);
}

std::string CollapsableGroup::HeaderText() {
    char title[kTitleMax];
    // GetData fills the buffer while the arguments are evaluated, before the string copies from
    // it, so only the bytes just written are read.
    std::string line(title, static_cast<size_t>(std::max(0, GetData(title, kTitleMax))));
    if (expanded_) return line;
    std::string summary;
    ForEachChild(-1, 1,
                 [](CBox* box, void* data) -> int {
                     auto* out = static_cast<std::string*>(data);
                     if (!(box->Attrs2() & kBoxSummary)) return 0;
                     // A box of class 27 with value 0 adds nothing, not even a comma.
                     if (box->GetClassId() == 27) {
                         int32_t v = 0;
                         box->GetValue(&v);
                         if (v == 0) return 0;
                     }
                     char text[kSummaryMax];
                     const int32_t n = std::clamp(box->GetData(text, kSummaryMax), 0, kSummaryMax);
                     out->append(text, static_cast<size_t>(n));
                     out->append(", ");
                     // Cutting after each box keeps the summary within 255 bytes however many
                     // children there are.
                     if (out->size() > kSummaryMax) out->resize(kSummaryMax);
                     return 0;
                 },
                 &summary);
    // Drops the trailing ", ": texts "Red" and "Big" under the title "Style" give "Style - Red,
    // Big". A single box with an empty text leaves just the two bytes, and no summary is added.
    if (summary.size() > 2) {
        summary.resize(summary.size() - 2);
        line += " - ";
        line += summary;
        if (line.size() > kTitleMax) line.resize(kTitleMax);
    }
    return line;
}

void CollapsableGroup::Draw(int how) {
    // When collapsed, the base drawing is skipped and only the header below appears.
    if (expanded_) CGroup::Draw(how);
    RECT line{absRect_.left, absRect_.top, absRect_.right, absRect_.top + kCollapsedHeaderHeight};
    if (userCollapsable_) {
        const RECT icon{absRect_.left + iconRect_.left, absRect_.top + iconRect_.top, absRect_.left + iconRect_.right,
                        absRect_.top + iconRect_.bottom};
        DrawIconResource(icon, expanded_ ? kExpandedPicture : kCollapsedPicture, 0);
        // The text starts 5 pixels right of the icon; without an icon it uses the full width.
        line.left = icon.right + 5;
    }
    const std::string text = HeaderText();
    DrawBoxText(line, text.data(), static_cast<int32_t>(text.size()));
}

void CollapsableGroup::Click(int x, int y) {
    CBox::Click(x, y);
    if (!userCollapsable_) return;
    const RECT icon{absRect_.left + iconRect_.left, absRect_.top + iconRect_.top, absRect_.left + iconRect_.right,
                    absRect_.top + iconRect_.bottom};
    // The icon's right and bottom edges are outside, and the rectangle is computed as in Draw, so
    // the two must change together.
    if (x >= icon.left && x < icon.right && y >= icon.top && y < icon.bottom) SetValue(expanded_ ? 0 : 1);
}

void CollapsableGroup::Relayout(int x, int dx, int y, int dy) {
    if (IsDesignState() || (!x && !dx && !y && !dy)) return;
    const int oldRight = bounds_.right;
    // Only the height follows the change inside; the width stays, and dx is just handed on to the
    // parent together with dy.
    bounds_.bottom += dy;
    if (initialised_) UpdateAbsoluteRects();
    if (CGroup* parent = GetParent()) parent->Relayout(oldRight, dx, bounds_.top + 1, dy);
}

// The number 100 must agree with IsClass and with the first row of kCollapsableTable.
void InstallCollapsableGroupFactory() { InstallFrameworkClassFactory(100, "CollapsableGroup", &MakeCollapsable); }
