// The table pane fitted to its content and its place: the row numbers of the number column, the
// columns widened to what their titles and values need while the pane has room, and the boxes of
// its form that frame it following its size.
#include <algorithm>
#include <string>
#include <vector>

#include "fields/zwt_pane.h"
#include "graphics/drawing/drawing_text.h"
#include "windows/form.h"
#include "windows/group.h"
#include "windows/pane_box.h"

namespace {

// Rows measured for a column's values: enough to see the kind of values a column holds without
// measuring every row of a long table.
constexpr int32_t kMeasuredRows = 500;
// A title's room for the sort mark and its gap to the divider.
constexpr int32_t kSortMarkRoom = 15;

}  // namespace

std::string CZwtPane::RowNumberText(int32_t row) {
    if (!numberedRows_ || groupSortKeyDSCol_ >= 0 || row < 0 || row >= RowCount()) return std::string();
    return std::to_string(row + 1);
}

void CZwtPane::FitColumnsToContent() {
    if (columns_.empty()) return;
    BeginDraw();
    int32_t room = PaneWidth() - rowTitleWidth_;
    for (CZwtColumn* c : columns_) room -= c->width_;
    // The number column first: it is as wide as the largest number (and 3 pixels each side).
    const int32_t group = GroupColumnIndex();
    if (numberedRows_ && group >= 0) {
        const std::string largest = std::to_string(std::max<int32_t>(RowCount(), 1));
        CZwtColumn* c = columns_[static_cast<size_t>(group)];
        const int32_t need = TextWidth(largest.data(), static_cast<int>(largest.size())) + 7;
        // The numbers are never cut, room or not.
        if (need > c->width_) {
            room -= need - c->width_;
            c->width_ = need;
        }
    }
    const int32_t rows = std::min(RowCount(), kMeasuredRows);
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        CZwtColumn* c = columns_[static_cast<size_t>(i)];
        if (c->dataSourceColumn_ < 0 || !c->IsTextFormat()) continue;
        unsigned char title[256] = {0};
        c->GetTitle(title);
        if (!title[0] && DataSource()) DataSource()->GetColumnName(c->dataSourceColumn_, title, 255);
        // A title is never cut, room or not: the table scrolls sideways instead.
        const int32_t titleNeed = title[0] ? TextWidth(reinterpret_cast<const char*>(title + 1), title[0]) + 5 + kSortMarkRoom : 0;
        int32_t need = titleNeed;
        for (int32_t row = 0; room > 0 && row < rows; ++row) {
            const std::string text = CellText(rows_.GetRowId(row), c->dataSourceColumn_);
            if (text.empty()) continue;
            // Indented rows (grouped members) start 4 pixels further in per level.
            const int32_t indent = 4 * rows_.RowLevel(row, 0, false);
            need = std::max<int32_t>(need, TextWidth(text.data(), static_cast<int>(std::min<size_t>(text.size(), 1000))) +
                                               5 + indent);
        }
        // Values widen a column only while the pane has room.
        const int32_t grow = std::max(titleNeed - c->width_, std::min(need - c->width_, std::max<int32_t>(room, 0)));
        if (grow <= 0) continue;
        c->width_ += grow;
        room -= grow;
    }
    EndDraw();
    AdjustScrollBars();
    Invalidate();
}

namespace {

// Whether the form's own resizing (the boxes' Attrs2 rules, from the root down) already makes a
// box follow the window across (`across`) or down: the box has a rule for that direction
// and every group above it passes the change on, which a group does only when it stretches.
bool FollowsByItsRules(const CBox* box, const CBox* root, bool across) {
    const uint32_t own = across ? (kBoxFollowRight | kBoxMoveRight) : (kBoxFollowBottom | kBoxMoveDown);
    if (!(box->Attrs2() & own)) return false;
    const uint32_t passes = across ? kBoxFollowRight : kBoxFollowBottom;
    for (const CBox* group = box->GetParent(); group && group != root; group = group->GetParent())
        if (!(group->Attrs2() & passes)) return false;
    return true;
}

void ChangeBoxWithPane(CBox* box, const CBox* root, int dw, int dh) {
    if (FollowsByItsRules(box, root, true)) dw = 0;
    if (FollowsByItsRules(box, root, false)) dh = 0;
    if (!dw && !dh) return;
    RECT r = box->Bounds();
    r.right += dw;
    r.bottom += dh;
    box->Invalidate(7);
    box->SetBounds(r);
    box->Invalidate(7);
    if (CBoxFormLink* form = box->GetForm()) form->FormBoxMoved(box);
}

}  // namespace

void CZwtPane::KeepPlaceWithPane(int dw, int dh) {
    if (!dw && !dh) return;
    auto* form = boxOver_ >= 0 ? dynamic_cast<CForm*>(GetParent()) : nullptr;
    CBox* place = form ? form->FindBox(boxOver_) : nullptr;
    const CBox* root = form ? form->FormRootBox() : nullptr;
    if (!place || !root) return;
    // Panes on different tabs may stand over one place: the first of them keeps it, once.
    for (CView* v = form->FirstChild(); v; v = v->NextSibling())
        if (auto* pane = dynamic_cast<CZwtPane*>(v); pane && pane->BoxOver() == boxOver_) {
            if (pane != this) return;
            break;
        }
    RECT placeRect{};
    place->GetAbsoluteBounds(&placeRect);
    auto encloses = [&](CBox* box) {
        RECT r{};
        box->GetAbsoluteBounds(&r);
        return r.left <= placeRect.left && r.top <= placeRect.top && r.right >= placeRect.right &&
               r.bottom >= placeRect.bottom;
    };
    // Up from the place: the box on the way and the boxes beside it drawn around the place (a
    // titled box next to the place rather than holding it), then the group that holds them while
    // it holds nothing else; a group with other content (buttons beside the table) keeps its size.
    for (CBox* box = place; box && box != root;) {
        CGroup* group = box->GetParent();
        const int32_t count = group ? group->CountChildren() : 0;
        std::vector<CBox*> framing{box};
        bool onlyFrames = true;
        for (int32_t i = 0; i < count; ++i) {
            CBox* other = group->GetChild(i);
            if (!other || other == box) continue;
            if (encloses(other)) framing.push_back(other);
            else onlyFrames = false;
        }
        for (CBox* b : framing) ChangeBoxWithPane(b, root, dw, dh);
        if (!onlyFrames) break;
        box = group;
    }
}
