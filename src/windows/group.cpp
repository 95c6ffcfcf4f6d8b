// CGroup: children, traversal, look-up, hit-testing, growth, relayout and tab order.
#include "windows/group.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/debuglog.h"
#include "runtime/objects/prop_list_stream.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Keeps a container box's children in one ordered vector that it owns; that order decides saving,
// painting and hit-testing. Child rectangles are relative to the group's top left corner, so a
// point is shifted at each level on the way down. Boxes enter through AddChild and leave through
// DeleteChild, which disposes of them, or DetachChild, which does not. Command look-up, collecting
// and focus searches run through ForEachChild, whose opcode picks the boxes and whose callback can
// end the walk. Tab moves go by the boxes' tab positions, arrow keys by their absolute rectangles.
const PropertyTableEntry kGroupTable[] = {
    {"CGroup", propCString, 0, 0, 11},
    QN_BOX_PROPERTY_ROWS(CGroup),
    {"ChildType", propShort, QN_PROPERTY_OFFSET(CGroup, childType_), 0, 4},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// Right and bottom edges count as inside: a box from 0 to 10 takes x = 10, and two boxes that
// share an edge both contain it.
bool Contains(const RECT& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

}  // namespace

CGroup::~CGroup() { DeleteAllChildrenSilently(); }

// Unlike DeleteChild, this does not tell the form about the boxes. Because the swap empties
// children_ first, code that runs during a child's disposal finds no half-deleted list.
void CGroup::DeleteAllChildrenSilently() {
    // Children go in list order, out of the list before any is disposed of.
    std::vector<CBox*> children;
    children.swap(children_);
    for (CBox* child : children) {
        child->SetParentLink(nullptr);
        child->Dispose();
    }
}

const PropertyTableEntry* CGroup::GetPropertyTable() const { return kGroupTable; }

bool CGroup::IsClass(int32_t classId) const { return classId == 11 || CBox::IsClass(classId); }

StatusCode CGroup::WriteProperties(CPropListStream* stream) {
    StatusCode result = CBox::WriteProperties(stream);
    if (!stream) return result;
    stream->BeginGroup();
    for (CBox* child : children_) {
        StatusCode st = child->WriteProperties(stream);
        // The first child that fails ends the writing, but EndGroup still runs so that the group
        // begun above is closed. An error from the box's own properties takes precedence over a
        // child's.
        if (st) {
            if (!result) result = st;
            break;
        }
    }
    stream->EndGroup();
    return result;
}

// Accepts only a CBox that answers to class 10, appends it and lets the group grow around it. The
// caller's pointer is left as it was, so after a refusal the object is still the caller's to deal
// with.
StatusCode CGroup::AddChildObject(CPropertyRoot** child) {
    CBox* box = child && *child ? dynamic_cast<CBox*>(*child) : nullptr;
    if (!box || !box->IsClass(10)) return kErrPropertyType;
    if (!AddChild(box, -1, true)) return kErrPropertyType;
    return 0;
}

// A group is not a stop itself. The 2 for a disabled or hidden group reaches VisitTabStop, which
// hands it to the walk so that the boxes inside are passed over as well.
bool CGroup::IsTabStop(int* skipChildren) {
    if (skipChildren) *skipChildren = IsDisabled() || IsHidden() ? 2 : 0;
    return false;
}

// Children receive the change only along the axes whose follow flag is set. With only
// kBoxFollowRight, a change of (20, 10) reaches them as (20, 0).
bool CGroup::ResizeBy(int dx, int dy) {
    if (!CBox::ResizeBy(dx, dy)) return false;
    const int cdx = (attrs2_ & kBoxFollowRight) ? dx : 0;
    const int cdy = (attrs2_ & kBoxFollowBottom) ? dy : 0;
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->ResizeBy(cdx, cdy);
    return true;
}

// The group's own rectangle is brought up to date before its children's, and nothing happens until
// the box is initialised.
void CGroup::UpdateAbsoluteRects() {
    if (!initialised_) return;
    CBox::UpdateAbsoluteRects();
    for (CBox* child : children_) child->UpdateAbsoluteRects();
}

CBox* CGroup::GetEdgeChild(bool last) const {
    if (children_.empty()) return nullptr;
    return last ? children_.back() : children_.front();
}

// Under a parent of class 82 the parent decides what is adjacent. Otherwise stepping past either
// end gives an index GetChild refuses, so the result is null and the search does not wrap.
CBox* CGroup::GetAdjacentChild(CBox* child, bool previous) {
    if (parent_ && parent_->GetClassId() == 82) return parent_->GetAdjacentChild(child, previous);
    int32_t i = IndexOf(child);
    if (i < 0) return nullptr;
    i += previous ? -1 : 1;
    return GetChild(i);
}

CBox* CGroup::GetChild(int32_t index) const {
    return index >= 0 && index < CountChildren() ? children_[static_cast<size_t>(index)] : nullptr;
}

int32_t CGroup::IndexOf(const CBox* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i] == child) return static_cast<int32_t>(i);
    return -1;
}

// When this group has the id, the index picks the answer: -1 the last child, 0x8000 in the low 16
// bits the group itself, other non-zero values a zero-based child index, so 1 is the second child.
// Index 0 means the first child, or the group itself for classes 63, 67 and 100. A null found here
// is final for this group; its children are not searched.
CBox* CGroup::GetBoxByIdAndIndex(int16_t id, int32_t index, bool deep) {
    if (id_ == id) {
        if (index == -1) return GetEdgeChild(true);
        if ((index & 0xFFFF) == 0x8000) return this;
        if (index != 0) return GetChild(index);
        const int32_t cls = GetClassId();
        if (cls == 63 || cls == 67 || cls == 100) return this;
        return GetEdgeChild(false);
    }
    for (CBox* child : children_) {
        // Without deep, child groups are passed over even if their own id matches. Plain boxes can
        // be reached only with index 0.
        if (child->IsGroup()) {
            if (!deep) continue;
            if (CBox* found = static_cast<CGroup*>(child)->GetBoxByIdAndIndex(id, index, deep)) return found;
        } else if (index == 0 && child->ID() == id) {
            return child;
        }
    }
    return nullptr;
}

// Depth first: a group's descendants are searched before its next sibling. The group the call is
// made on is not tested itself.
CGroup* CGroup::FindGroupByID(int16_t id, bool deep) {
    for (CBox* child : children_) {
        if (!child->IsGroup()) continue;
        auto* group = static_cast<CGroup*>(child);
        if (group->ID() == id) return group;
        if (deep)
            if (CGroup* found = group->FindGroupByID(id, deep)) return found;
    }
    return nullptr;
}

// The new box takes the group's attributes and an empty rectangle, and is not yet in the list; the
// caller must add it or dispose of it.
CBox* CGroup::CreateChild() {
    CBox* child = CreateBoxByClassId(childType_);
    if (child) child->Init(attrs_, 0, RECT{0, 0, 0, 0});
    return child;
}

CBox* CGroup::CreateChildAt(int32_t index, bool grow) {
    CBox* child = CreateChild();
    if (!child) return nullptr;
    if (!AddChild(child, index, grow)) {
        // A box the list refused has no owner, so it is disposed of here.
        child->Dispose();
        return nullptr;
    }
    return child;
}

// A negative position counts from the end: with 3 children, -1 becomes 3 and appends, -2 becomes 2
// and inserts before the last, and -5 becomes -1 and is refused.
bool CGroup::AddChild(CBox* child, int32_t where, bool grow) {
    if (!child) return false;
    const int32_t count = CountChildren();
    if (where < 0) where = where + count + 1;
    if (where < 0 || where > count) return false;
    children_.insert(children_.begin() + where, child);
    child->SetParent(this);
    // Growing moves only the right and bottom edges outward, never inward. With the group's left
    // at 10 and right at 50, a child whose right is 60 reaches 70, so the group's right becomes
    // 70. A hidden group keeps its size except in the design state.
    if (grow && (!IsHidden() || IsDesignState())) {
        const RECT& c = child->Bounds();
        RECT r = bounds_;
        const int right = c.right + bounds_.left, bottom = c.bottom + bounds_.top;
        bool moved = false;
        if (right > r.right) r.right = right, moved = true;
        if (bottom > r.bottom) r.bottom = bottom, moved = true;
        if (moved) SetBounds(r);
    }
    return true;
}

bool CGroup::DeleteChild(CBox* child) {
    const int32_t i = IndexOf(child);
    if (i < 0) {
        DebugPrint("DeleteChild - index < 0\n\r");
        return false;
    }
    // The form hears of the deletion while the child is still alive and in the list; only then is
    // it unlinked and disposed of.
    if (CBoxFormLink* form = GetForm()) form->FormBoxDeleted(child);
    children_.erase(children_.begin() + i);
    child->SetParentLink(nullptr);
    child->Dispose();
    return true;
}

// The box survives with no parent, so its ownership passes to the caller.
bool CGroup::DetachChild(CBox* child) {
    const int32_t i = IndexOf(child);
    if (i < 0) {
        DebugPrint("DetachChild - index < 0\n\r");
        return false;
    }
    children_.erase(children_.begin() + i);
    child->SetParent(nullptr);
    return true;
}

// The new box takes over the old one's place in the list and its tab position, so neither order
// changes. The old box is not disposed of; the caller is left with it.
bool CGroup::ReplaceChild(CBox* oldChild, CBox* newChild) {
    const int32_t i = IndexOf(oldChild);
    if (i < 0 || !newChild) return false;
    children_[static_cast<size_t>(i)] = newChild;
    newChild->SetTabPos(oldChild->TabPos());
    oldChild->SetParent(nullptr);
    newChild->SetParent(this);
    return true;
}

// Goes through DeleteChild one box at a time, so the form is told of each. The loop ends because
// every successful deletion shortens the list.
void CGroup::DeleteAllChildren() {
    while (CBox* first = GetEdgeChild(false)) DeleteChild(first);
}

// Moves the children first, then fits the group to the shown ones, and repeats this in the parents
// up to the top. Unlike the growth in AddChild this can also shrink the group.
void CGroup::Relayout(int x, int dx, int y, int dy) {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->MoveIfAfter(x, dx, y, dy);
    const bool design = IsDesignState();
    RECT extent{0, 0, 0, 0};
    bool any = false;
    for (CBox* child : children_) {
        if (child->IsHidden() && !design) continue;
        const RECT& c = child->Bounds();
        if (!any) {
            extent = c;
            any = true;
        } else {
            extent.left = std::min(extent.left, c.left);
            extent.top = std::min(extent.top, c.top);
            extent.right = std::max(extent.right, c.right);
            extent.bottom = std::max(extent.bottom, c.bottom);
        }
    }
    const RECT old = bounds_;
    // The left and top edges stay; the extent's right and bottom become the size. A group at (10,
    // 20) whose children reach (100, 40) ends at (110, 60), and one without shown children
    // collapses to zero size.
    SetBounds(RECT{old.left, old.top, old.left + extent.right, old.top + extent.bottom});
    // The parent is given the edges from before the resize, which is why they were saved in old.
    if (parent_) parent_->Relayout(old.right, dx, old.top + 1, dy);
}

CBox* CGroup::FindChildByCmd(int32_t cmd, bool deep) {
    struct Search {
        int32_t cmd;
        CBox* found;
    } search{cmd, nullptr};
    // Opcodes 1 and 5 both accept every box, but 5 stays among the direct children. The callback's
    // 1 ends the walk, so the first match in traversal order wins.
    ForEachChild(-1, deep ? 1 : 5,
                 [](CBox* box, void* data) {
                     auto* s = static_cast<Search*>(data);
                     if (box->Cmd() != s->cmd) return 0;
                     s->found = box;
                     return 1;
                 },
                 &search);
    return search.found;
}

// The plain group addresses a child by its id alone, with index 0. A null child gives id -1.
void CGroup::GetChildAddress(CBox* child, int16_t* id, int32_t* index) {
    if (id) *id = child ? child->ID() : -1;
    if (index) *index = 0;
}

bool GetBoxAddress(CBox* box, int16_t* id, int32_t* index) {
    CGroup* parent = box ? box->GetParent() : nullptr;
    if (!parent) {
        if (id) *id = -1;
        if (index) *index = -1;
        return false;
    }
    parent->GetChildAddress(box, id, index);
    return true;
}

namespace {

// Opcodes 1, 3 and 5, and numbers outside the range, accept every box. 4 and 6 make the same test;
// they differ in whether ForEachChildAt descends.
bool PassesOpcode(CBox* child, int opcode) {
    switch (opcode) {
    case 0: return child->IsSelected();
    case 2: return child->GetDataLength() != 0 || child->GetPictureDataLength() != 0;
    case 4:
    case 6: return (child->Attrs() & kBoxMarked) != 0;
    case 7: return !child->IsHidden();
    default: return true;
    }
}

}  // namespace

int32_t CGroup::ForEachChild(int32_t idFilter, int opcode, BoxProc callback, void* userData) {
    if (opcode < 0 || opcode > 7) DebugPrint("ForEachChild - Invalid ForEachChild opcode\n\r");
    bool stop = false;
    return ForEachChildAt(idFilter, opcode, callback, userData, &stop);
}

int32_t CGroup::ForEachChildAt(int32_t idFilter, int opcode, BoxProc callback, void* userData, bool* stop) {
    int32_t count = 0;
    int last = 0;
    // Only the low 16 bits are compared, as a signed number. -1 stays negative and so matches any
    // id, as does any other value with bit 15 set.
    const int16_t wanted = static_cast<int16_t>(idFilter & 0xFFFF);
    // By index: a callback may add children behind the current one.
    for (size_t i = 0; i < children_.size(); ++i) {
        CBox* child = children_[i];
        if ((wanted < 0 || wanted == child->ID()) && PassesOpcode(child, opcode)) {
            // The box that stops the walk is counted too, and so are boxes met when there is no
            // callback.
            ++count;
            if (callback) {
                last = callback(child, userData);
                if (last == 1) {
                    *stop = true;
                    return count;
                }
            }
        }
        // Opcodes 5 and 6 stay on this level. For the others a group that failed the test is still
        // entered, so a selected box inside an unselected group is found; only opcode 7 keeps out
        // of hidden groups.
        if (opcode == 5 || opcode == 6 || !child->IsGroup() || last == 2) continue;
        if (opcode == 7 && child->IsHidden()) continue;
        // The nested count is added before the stop flag is tested, so a stop deep in the tree
        // still returns the full count.
        count += static_cast<CGroup*>(child)->ForEachChildAt(idFilter, opcode, callback, userData, stop);
        if (*stop) return count;
    }
    return count;
}

// Searches from the last child back because DrawChildren paints in list order, which puts later
// boxes on top. A filter that refuses a group rules out its contents too. Once a group contains
// the point its answer is final, even if that is the group itself, and boxes beneath it are not
// tried.
CBox* CGroup::FindBoxAt(int x, int y, BoxFilterProc filter, void* userData, int flags) {
    for (size_t i = children_.size(); i-- > 0;) {
        CBox* child = children_[i];
        if (!Contains(child->Bounds(), x, y)) continue;
        if (filter && !filter(child, userData)) continue;
        // The point is made relative to the child group: (30, 40) in a group at (10, 5) becomes
        // (20, 35).
        if (child->IsGroup())
            return static_cast<CGroup*>(child)->FindBoxAt(x - child->Bounds().left, y - child->Bounds().top, filter,
                                                          userData, flags);
        return child;
    }
    return this;
}

// ---------------------------------------------------------------------------------------------
// Tab order

namespace {

// Collects in a single walk both the nearest stop beyond the current position and the far end to
// wrap to.
struct TabSearch {
    CBox* current;
    int32_t currentPos;
    bool backwards;
    CBox* next;
    CBox* edge;  // smallest (forwards) or greatest (backwards) of all
};

// Comparisons are strict, so of boxes with equal positions the first one visited is kept, and one
// sharing the current position is never the next. With stops at 10, 20 and 30, going forwards from
// 20 gives 30; from 30 there is no next and the edge is 10.
int VisitTabStop(CBox* box, void* data) {
    auto* s = static_cast<TabSearch*>(data);
    int skip = 0;
    if (!box->IsTabStop(&skip)) return skip == 2 ? 2 : 0;
    const int32_t pos = box->TabPos();
    if (!s->backwards) {
        if (pos > s->currentPos && (!s->next || pos < s->next->TabPos())) s->next = box;
        if (!s->edge || pos < s->edge->TabPos()) s->edge = box;
    } else {
        if (pos < s->currentPos && (!s->next || pos > s->next->TabPos())) s->next = box;
        if (!s->edge || pos > s->edge->TabPos()) s->edge = box;
    }
    return skip == 2 ? 2 : 0;
}

struct ArrowSearch {
    CBox* current;
    RECT from;
    int key;
    CBox* best;
    int64_t weight;
};

// Compares top left corners and weights distance across the key's direction four times. For key
// 39, a box 100 to the right and 10 down weighs 140 and beats one 60 to the right and 30 down,
// which weighs 180. Groups are not candidates, but the 0 lets the walk enter them.
int VisitArrow(CBox* box, void* data) {
    auto* s = static_cast<ArrowSearch*>(data);
    if (box == s->current || box->IsGroup() || box->IsHiddenInChain() || (box->Attrs2() & kBoxCollapsedAway) ||
        box->IsDisabled())
        return 0;
    RECT r{};
    box->GetAbsoluteBounds(&r);
    const int64_t dx = r.left - s->from.left, dy = r.top - s->from.top;
    bool inDirection = false;
    int64_t weight = 0;
    switch (s->key) {
    case 37: inDirection = dx < 0; weight = std::llabs(dx) + 4 * std::llabs(dy); break;
    case 39: inDirection = dx > 0; weight = std::llabs(dx) + 4 * std::llabs(dy); break;
    case 38: inDirection = dy < 0; weight = 4 * std::llabs(dx) + std::llabs(dy); break;
    case 40: inDirection = dy > 0; weight = 4 * std::llabs(dx) + std::llabs(dy); break;
    default: break;
    }
    if (inDirection && (!s->best || weight < s->weight)) {
        s->best = box;
        s->weight = weight;
    }
    return 0;
}

}  // namespace

CBox* CGroup::SearchFocusBox(CBox* current, bool backwards, bool* wrapped, int key) {
    if (wrapped) *wrapped = false;
    if (key >= 37 && key <= 40) {
        // An arrow move needs a starting box and does not wrap: with nothing in that direction the
        // result is null.
        if (!current) return nullptr;
        ArrowSearch s{current, {}, key, nullptr, 0};
        current->GetAbsoluteBounds(&s.from);
        ForEachChild(-1, 7, &VisitArrow, &s);
        return s.best;
    }
    // Without a current box the start lies beyond one end, 0 going forwards and the largest
    // integer going backwards.
    TabSearch s{current, current ? current->TabPos() : (backwards ? 0x7FFFFFFF : 0), backwards, nullptr, nullptr};
    ForEachChild(-1, 7, &VisitTabStop, &s);
    CBox* found = s.next;
    if (!found) {
        found = s.edge;
        // Falling back to the edge counts as wrapping only if there was a box to start from.
        if (found && current && wrapped) *wrapped = true;
    }
    if (!found) return nullptr;
    // The stop found may hold a focus box of its own; if so, that one is returned instead.
    CBox* inner = found->GetEdgeFocusBox(backwards);
    return inner ? inner : found;
}

namespace {

// The nearest ancestors of a and b that share a parent (a and b themselves when siblings).
void SiblingAncestors(CBox** a, CBox** b) {
    // Two boxes without a parent count as siblings, so the search ends at the roots at the latest.
    // If one box contains the other, both results are the same box.
    for (CBox* x = *a; x; x = x->GetParent())
        for (CBox* y = *b; y; y = y->GetParent())
            if (x->GetParent() == y->GetParent()) {
                *a = x;
                *b = y;
                return;
            }
}

bool SortsBefore(CBox* a, CBox* b) {
    CBox* x = a;
    CBox* y = b;
    SiblingAncestors(&x, &y);
    CGroup* shared = x->GetParent();
    // Children of a class 63 group follow its list order, whatever their places on screen. The x
    // != y test leaves out a box compared with its own container.
    if (shared && shared->GetClassId() == 63 && x != y) return shared->IndexOf(x) < shared->IndexOf(y);
    RECT ra{}, rb{};
    a->GetAbsoluteBounds(&ra);
    b->GetAbsoluteBounds(&rb);
    // Tops less than 5 apart count as one row: 100 and 104 are ordered by their left edges, 100
    // and 105 by their tops.
    if (std::abs(ra.top - rb.top) >= 5) return ra.top < rb.top;
    return ra.left < rb.left;
}

bool IsTabPositioned(CBox* box, void*) { return box->TabPos() != 0; }

}  // namespace

// The filter is called with null user data. The sort is stable, so boxes that compare equal keep
// their traversal order.
std::vector<CBox*> CGroup::CollectChildren(int opcode, BoxFilterProc filter, BoxCompareProc compare) {
    struct Collect {
        BoxFilterProc filter;
        std::vector<CBox*> boxes;
    } collect{filter, {}};
    ForEachChild(-1, opcode,
                 [](CBox* box, void* data) {
                     auto* c = static_cast<Collect*>(data);
                     if (!c->filter || c->filter(box, nullptr)) c->boxes.push_back(box);
                     return 0;
                 },
                 &collect);
    if (compare) std::stable_sort(collect.boxes.begin(), collect.boxes.end(), compare);
    return collect.boxes;
}

// Places the box among the positioned stops by where it lies on screen. After a stop at 3 it gets
// 4; ahead of a first stop at 3 it gets 3. The other stops are not renumbered here.
int16_t CGroup::SuggestTabPos(CBox* box, int32_t* count) {
    if (!box) return 1;
    // The provisional position is not zero, so IsTabPositioned accepts the box. It stays on the
    // box after the return; the result is only a suggestion for the caller to store.
    box->SetTabPos(32767);
    std::vector<CBox*> stops;
    // Widens the scope one parent at a time until there are two stops to compare, or the top is
    // reached.
    for (CGroup* scope = this; scope; scope = scope->GetParent()) {
        stops = scope->CollectChildren(1, &IsTabPositioned, nullptr);
        if (stops.size() >= 2) break;
    }
    // The box may lie outside the scope that was walked, yet it must be in the list to be placed.
    if (std::find(stops.begin(), stops.end(), box) == stops.end()) stops.push_back(box);
    std::stable_sort(stops.begin(), stops.end(), SortsBefore);
    if (count) *count = static_cast<int32_t>(stops.size());
    const size_t at = static_cast<size_t>(std::find(stops.begin(), stops.end(), box) - stops.begin());
    if (stops.size() < 2) return 1;
    if (at > 0) return static_cast<int16_t>(stops[at - 1]->TabPos() + 1);
    return stops[1]->TabPos();
}

void CGroup::DrawChildren() {
    const bool design = IsDesignState();
    for (size_t i = 0; i < children_.size(); ++i) {
        CBox* child = children_[i];
        if (child->IsHidden() && !design) continue;
        // State bit 1 selects the focus rectangle for the clip test instead of the frame
        // rectangle. A child whose rectangle is empty is not drawn.
        const RECT& r = (child->StateFlags() & 1) ? child->FocusRect() : child->FrameRect();
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (!BoxRectInClip(this, r)) continue;
        child->Draw(7);
    }
}
