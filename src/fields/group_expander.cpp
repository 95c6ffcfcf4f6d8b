// CGroupExpander: grid navigation across its columns and children that never make it grow.
#include "fields/group_expander.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry kExpanderTable[] = {
    {"CGroupExpander", propCString, 0, 0, 82},
    QN_BOX_PROPERTY_ROWS(CGroupExpander),
    {"ChildType", propShort, QN_PROPERTY_OFFSET(CGroupExpander, childType_), 0, 4},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeExpander() { return new CGroupExpander(); }

}  // namespace

const PropertyTableEntry* CGroupExpander::GetPropertyTable() const { return kExpanderTable; }

bool CGroupExpander::IsClass(int32_t classId) const { return classId == 82 || CGroup::IsClass(classId); }

CBox* CGroupExpander::GetAdjacentChild(CBox* cell, bool previous) {
    CGroup* column = cell ? cell->GetParent() : nullptr;
    const int32_t d = column ? IndexOf(column) : -1;
    if (d < 0 || !column->IsGroup()) return CGroup::GetAdjacentChild(cell, previous);
    const int32_t c = column->IndexOf(cell);
    const int32_t n = CountChildren();
    if (previous) {
        if (d >= 1) return static_cast<CGroup*>(GetChild(d - 1))->GetChild(c);
        // From the very first cell the box before the expander comes next, as forwards from the
        // very last cell the box after it does.
        if (c == 0) return parent_ ? parent_->GetAdjacentChild(this, true) : nullptr;
        CBox* last = GetChild(n - 1);
        return last && last->IsGroup() ? static_cast<CGroup*>(last)->GetChild(c - 1) : nullptr;
    }
    if (d < n - 1) {
        CBox* next = GetChild(d + 1);
        return next && next->IsGroup() ? static_cast<CGroup*>(next)->GetChild(c) : nullptr;
    }
    CBox* first = GetChild(0);
    if (CBox* below = first && first->IsGroup() ? static_cast<CGroup*>(first)->GetChild(c + 1) : nullptr) return below;
    return parent_ ? parent_->GetAdjacentChild(this, false) : nullptr;
}

bool CGroupExpander::AddChild(CBox* child, int32_t where, bool) {
    // Marked hidden for the call, the expander does not grow to fit the child (outside the
    // design state, where a group always grows).
    const uint32_t saved = attrs_;
    attrs_ |= kBoxHidden;
    const bool added = CGroup::AddChild(child, where, true);
    attrs_ = saved;
    return added;
}

void InstallGroupExpanderFactory() { InstallFrameworkClassFactory(82, "CGroupExpander", &MakeExpander); }
