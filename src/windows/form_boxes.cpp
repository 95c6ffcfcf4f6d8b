// The box-tree walks the form's files share.
#include "windows/form_boxes.h"

#include "windows/group.h"

namespace formboxes {

namespace {

// Flattens a group's tree into a vector through a ForEachChild callback, and tests containment by
// climbing parent links.
struct BoxList {
    std::vector<CBox*> boxes;
};

int Collect(CBox* box, void* data) {
    static_cast<BoxList*>(data)->boxes.push_back(box);
    return 0;
}

}  // namespace

std::vector<CBox*> AllBoxes(CGroup* group) {
    BoxList list;
    if (group) group->ForEachChild(-1, 1, &Collect, &list);
    return std::move(list.boxes);
}

bool Within(const CBox* box, const CGroup* group) {
    // Starts at the parent, so a group is not within itself.
    for (const CGroup* p = box ? box->GetParent() : nullptr; p; p = p->GetParent())
        if (p == group) return true;
    return false;
}

}  // namespace formboxes
