// Box arrays in array mode: items laid out in equal cells, inserting and deleting with the array
// growing and shrinking and the boxes behind it moving; the wrapping array's rows and its arrow
// keys. In list mode every operation is the fixed list's.
#include "fields/box_array.h"

#include <algorithm>

#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "runtime/debuglog.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/form_template.h"
#include "windows/pane.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The class number 12 stands here, in IsClass and in the factory installation; the three have to
// agree.
const PropertyTableEntry kBoxArrayTable[] = {
    {"CBoxArray", propCString, 0, 0, 12},
    QN_BOX_ARRAY_ROWS(CBoxArray),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kWrappingTable[] = {
    {"CWrappingBoxArray", propCString, 0, 0, 114},
    QN_BOX_ARRAY_ROWS(CWrappingBoxArray),
    {"WrapChildren", propShort, QN_PROPERTY_OFFSET(CWrappingBoxArray, wrapChildren_), 0, 128},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

CPropertyRoot* MakeBoxArray() { return new CBoxArray(); }
CPropertyRoot* MakeWrappingArray() { return new CWrappingBoxArray(); }

// The width an item takes in a wrapping row: its best width and a pixel, or 101 without data.
int WrappedItemWidth(CBox* item) {
    if (item->GetDataLength() <= 0) return 101;
    RECT best{0, 0, 0, 0};
    item->GetBestSize(&best, 0, 0);
    return (best.right - best.left) + 1;
}

}  // namespace

CBoxArray::CBoxArray() = default;

const PropertyTableEntry* CBoxArray::GetPropertyTable() const { return kBoxArrayTable; }

bool CBoxArray::IsClass(int32_t classId) const { return classId == 12 || CFixedList::IsClass(classId); }

// In array mode this steps past the fixed list's SetBounds to the plain box's, then places the
// items again, since a cell whose offset is 0 takes its size from the bounds.
void CBoxArray::SetBounds(const RECT& rect) {
    if (!InArrayMode()) {
        CFixedList::SetBounds(rect);
        return;
    }
    CBox::SetBounds(rect);
    LayoutRows(0);
    auto* form = dynamic_cast<CForm*>(GetForm());
    const int32_t n = CountChildren();
    // The spacing is changed only on a built form, so bounds set during building leave the stored
    // spacing alone; n > 0 also guards the division below.
    if (IsDesignState() && form && form->IsBuilt() && n > 0) {
        // resizing an array while designing sizes its items
        const int16_t each = static_cast<int16_t>((rect.bottom - rect.top) / n);
        // Four items in a height of 103 get 25 pixels apiece, and the 3 left over stay below the
        // last. AddChild and DeleteChild pass a height of count times vOffset_, so the division
        // gives back the same spacing there.
        vOffset_ = height_ = each;
        hOffset_ = 0;
        LayoutRows(0);
    }
}

void CBoxArray::GetDrawRect(RECT* rect) const {
    if (InArrayMode()) *rect = absRect_;
    else CFixedList::GetDrawRect(rect);
}

// A nonzero v stacks cells of height v across the array's full width; v = 0 makes cells h wide and
// as high as the array. The array's own bounds stay as they were.
void CBoxArray::SetItemSpacing(int16_t h, int16_t v) {
    hOffset_ = h;
    vOffset_ = v;
    height_ = v ? v : static_cast<int16_t>(bounds_.bottom - bounds_.top);
    width_ = v ? static_cast<int16_t>(bounds_.right - bounds_.left) : h;
    LayoutRows(0);
}

void CBoxArray::LayoutRows(int32_t from) {
    if (!InArrayMode()) {
        CFixedList::LayoutRows(from);
        return;
    }
    const int32_t n = CountChildren();
    if (n == 0) return;
    // An index at or past the end becomes n and the loop does nothing, which DeleteChild relies on
    // after removing the last item.
    from = std::clamp(from, 0, n);
    // The first cell is computed straight from the index, in coordinates that start at the array's
    // corner: from 3 with a vOffset_ of 20 gives top 60 and bottom 80.
    RECT cell{from * hOffset_, from * vOffset_, from * hOffset_ + ItemWidth(), from * vOffset_ + ItemHeight()};
    for (int32_t i = from; i < n; ++i) {
        children_[static_cast<size_t>(i)]->SetBounds(cell);
        cell.left += hOffset_;
        cell.right += hOffset_;
        cell.top += vOffset_;
        cell.bottom += vOffset_;
    }
}

bool CBoxArray::AddChild(CBox* child, int32_t where, bool grow) {
    if (!InArrayMode()) return CFixedList::AddChild(child, where, grow);
    if (!child) return false;
    const int32_t count = CountChildren();
    // Negative places count from the end: with 3 items, -1 becomes 3 (append), -4 becomes 0
    // (front), and -5 is still negative and refused.
    if (where < 0) where += count + 1;
    if (where < 0) {
        DebugPrint("InsertChild - where < 0\n\r");
        return false;
    }
    where = std::min(where, count);
    // Sizes not yet set are taken from the array itself, so the first item fills it, and an array
    // 30 high then grows by 30 for another item.
    if (width_ == 0) width_ = static_cast<int16_t>(bounds_.right - bounds_.left);
    if (height_ == 0) height_ = static_cast<int16_t>(bounds_.bottom - bounds_.top);
    if (vOffset_ == 0) vOffset_ = height_;
    child->SetBounds(RECT{where * hOffset_, where * vOffset_, where * hOffset_ + width_, where * vOffset_ + height_});
    child->SetID(0);
    // The group is told to grow whatever the caller passed. On failure the array's bounds are
    // untouched, though the child has already been given its cell and the id 0.
    if (!CGroup::AddChild(child, where, true)) return false;
    LayoutRows(where);
    RECT b = bounds_;
    // The height is worked out afresh from the count before insertion plus one, not added to the
    // old height: a fourth item of 20 pixels gives 80.
    b.bottom = b.top + vOffset_ * (count + 1);
    SetBounds(b);
    // While a form is being read the siblings are not moved and no redraw is asked for here.
    if (gReadingForm) return true;
    CPane* window = GetWindow();
    if (window) Invalidate(7);
    if (!parent_) return true;
    if ((attrs_ & kBoxRelayoutAll) && window) {
        parent_->Relayout(0, 0, 0, 0);
        window->AdjustScrollBars();
    } else {
        // Tells the parent where the array starts and by how much, one cell, the boxes behind it
        // have to move.
        parent_->Relayout(bounds_.left, hOffset_, bounds_.top, vOffset_);
    }
    return true;
}

bool CBoxArray::DeleteChild(CBox* child) {
    if (!InArrayMode()) return CFixedList::DeleteChild(child);
    const int32_t count = CountChildren();
    // The index has to be found before the group lets go of the child, because the items behind it
    // are laid out from that index.
    const int32_t index = IndexOf(child);
    if (index < 0 || index >= count) DebugPrint("SubIndex=%d  NumChildren=%d\n\r", static_cast<int>(index), static_cast<int>(count));
    if (index < 0 || !CGroup::DeleteChild(child)) return false;
    LayoutRows(index);
    if (!(attrs_ & kBoxRelayoutAll) && parent_)
        parent_->Relayout(bounds_.left, -hOffset_, bounds_.top + (count - 1) * vOffset_, -vOffset_);
    // Comes before the bounds shrink, while the array still includes the last cell that has just
    // become vacant.
    Invalidate(7);
    RECT b = bounds_;
    // count is still the number before the deletion, hence the minus one; deleting the only item
    // leaves a height of 0.
    b.bottom = b.top + (count - 1) * vOffset_;
    SetBounds(b);
    return true;
}

void CBoxArray::SetChildCount(int32_t count) {
    if (!InArrayMode()) {
        CFixedList::SetChildCount(count);
        return;
    }
    count = std::clamp(count, 0, kMostRows);
    const int32_t n = CountChildren();
    if (count == n) return;
    // The parent is told first, while bounds_.bottom is still the old bottom edge: going from 2 to
    // 5 items of 20 pixels moves what lies below it by 60.
    if (parent_) {
        if (attrs_ & kBoxRelayoutAll) parent_->Relayout(0, 0, 0, 0);
        else parent_->Relayout(bounds_.left, -hOffset_, bounds_.bottom, (count - n) * vOffset_);
    }
    RECT b = bounds_;
    b.bottom = b.top + count * vOffset_;
    // When shrinking, the items go first, so the SetBounds that follows lays out the remaining
    // ones at their final height.
    if (count <= n) {
        CFixedList::SetChildCount(count);
        SetBounds(b);
    } else {
        SetBounds(b);
        CFixedList::SetChildCount(count);
    }
}

void CBoxArray::Draw(int how) {
    if (!InArrayMode()) {
        CFixedList::Draw(how);
        return;
    }
    if (!BoxRectInClip(this, absRect_)) return;
    // Bit 2 of how asks for the frame and bit 1 for the contents; with only the frame asked for,
    // the items are not touched.
    if (how & 2) DrawFrame(absRect_);
    if (!(how & 1)) return;
    EraseBackground(false);
    RECT clip{};
    GetClipRect(&clip);
    const bool design = IsDesignState();
    for (CBox* item : children_) {
        if (item->IsHidden() && !design) continue;
        const RECT& r = item->AbsoluteRect();
        // Items are kept in order from top to bottom, so the first one below the clip ends the
        // loop. One above it is merely skipped, as later ones may still show.
        if (r.top > clip.bottom) break;
        if (r.bottom <= clip.top) continue;
        if (BoxRectInClip(item, r)) item->Draw(7);
        if (design) {
            HDC dc = GetCurrentDrawingContext();
            if (dc) {
                HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
                ::FrameRect(dc, &r, face);
                DeleteObject(face);
            }
        }
    }
}

// Climbs from the box with the focus, which may lie deep inside an item, to the item itself and
// takes its neighbour. Returning the array itself means there is no neighbour, and PreviewKey
// tests for that.
CBox* CBoxArray::FindNextFocusBox(CBox* current, bool backwards, bool* wrapped, int key) {
    if (!InArrayMode()) return CFixedList::FindNextFocusBox(current, backwards, wrapped, key);
    if (wrapped) *wrapped = false;
    CBox* item = current;
    while (item && item->GetParent() != this) item = item->GetParent();
    if (!item) return this;
    CBox* next = GetAdjacentChild(item, backwards);
    return next ? next : this;
}

// ---------------------------------------------------------------------------------------------
// CWrappingBoxArray

const PropertyTableEntry* CWrappingBoxArray::GetPropertyTable() const { return kWrappingTable; }

bool CWrappingBoxArray::IsClass(int32_t classId) const { return classId == 114 || CBoxArray::IsClass(classId); }

void CWrappingBoxArray::SetBounds(const RECT& rect) {
    if (!InArrayMode()) {
        CBoxArray::SetBounds(rect);
        return;
    }
    // Compared before the bounds are overwritten. Only the width decides where rows break; the
    // height is a result of the layout, so a change of height alone needs no new one.
    const bool widthChanged = (rect.right - rect.left) != (bounds_.right - bounds_.left);
    CBox::SetBounds(rect);
    if (widthChanged) LayoutRows(0);
}

bool CWrappingBoxArray::AddChild(CBox* child, int32_t where, bool grow) {
    if (!InArrayMode()) return CBoxArray::AddChild(child, where, grow);
    if (!child) return false;
    if (where < 0) where += CountChildren() + 1;
    if (where < 0) {
        DebugPrint("CWrappingBoxArray::InsertChild - where < 0\n\r");
        return false;
    }
    if (!CGroup::AddChild(child, where, grow)) return false;
    // The index has no effect in array mode: the wrapping LayoutRows flows all items again from
    // the first.
    LayoutRows(where);
    return true;
}

bool CWrappingBoxArray::DeleteChild(CBox* child) {
    if (!InArrayMode()) return CBoxArray::DeleteChild(child);
    const int32_t count = CountChildren();
    const int32_t index = IndexOf(child);
    if (index < 0 || index >= count) {
        DebugPrint("CWrappingBoxArray::DeleteChild SubIndex=%d  NumChildren=%d\n\r", static_cast<int>(index),
                   static_cast<int>(count));
        return false;
    }
    if (!CGroup::DeleteChild(child)) return false;
    Invalidate(7);
    LayoutRows(index);
    return true;
}

void CWrappingBoxArray::ChildChanged(CBox* child) {
    // a child the array does not hold changes nothing here
    const int32_t index = IndexOf(child);
    // A changed item may have a new best width, which can move it and the items behind it to other
    // rows.
    if (index >= 0) LayoutRows(index);
}

void CWrappingBoxArray::LayoutRows(int32_t) {
    if (!InArrayMode()) {
        CFixedList::LayoutRows(0);
        return;
    }
    // Placing items and calling the parent's Relayout can lead back here, so the flag turns a
    // nested call away. It is cleared only on the last line; a return added in between would block
    // later layouts for good.
    if (layoutRunning_ || !GetForm()) return;
    layoutRunning_ = 1;
    const int W = bounds_.right - bounds_.left, H = bounds_.bottom - bounds_.top;
    const int32_t n = CountChildren();
    int x = 0, top = 0, bottom = n > 0 ? vOffset_ : 0;
    CPane* window = GetWindow();
    auto* form = dynamic_cast<CForm*>(GetForm());
    if (window) window->BeginDraw();
    for (int32_t i = 0; i < n; ++i) {
        CBox* item = children_[static_cast<size_t>(i)];
        const int width = WrappedItemWidth(item);
        int right = x + width;
        // The first item stays in the first row even when it is wider than the array; its right
        // edge is then cut to W below.
        if (i > 0 && right >= W) {
            // Rows lie one pixel apart: with a vOffset_ of 20 they run 0 to 20, 21 to 41, 42 to
            // 62.
            top = bottom + 1;
            bottom = bottom + vOffset_ + 1;
            x = 0;
            right = width + 1;
        }
        // With W = 200 and widths 61, 81 and 71, the first item runs 0 to 66 and the second 67 to
        // 153, both 5 wider than asked. The third would end at 225, so it wraps, and as the last
        // item it stretches to 200.
        if (right + 5 < W) right = i == n - 1 ? W : right + 5;
        else if (right > W) right = W;
        item->SetBounds(RECT{x, top, right, bottom});
        // the box being edited takes its editor along, 15 pixels in from its left edge
        if (form && form->Editor() && form->FocusBox() == item) {
            const RECT& abs = item->AbsoluteRect();
            form->Editor()->SetFrame(RECT{abs.left + 15, abs.top, abs.right, abs.bottom});
        }
        x = right + 1;
    }
    if (window) window->EndDraw();
    // An empty array keeps its present height instead of collapsing to 0.
    const int height = n > 0 ? bottom : H;
    if (height != H) {
        // The bottom edge is set directly, without SetBounds, and the parent then moves what
        // follows by the difference: one row of 20 becoming two gives 41, a shift of 21.
        bounds_.bottom = bounds_.top + height;
        if (initialised_) UpdateAbsoluteRects();
        if (parent_) parent_->Relayout(bounds_.left, 0, bounds_.top, height - H);
        if (window) window->AdjustScrollBars();
    }
    Invalidate(7);
    layoutRunning_ = 0;
}

bool CWrappingBoxArray::PreviewKey(int keyCode) {
    if (!InArrayMode()) return false;
    if (keyCode != 8 && keyCode != 37 && keyCode != 39 && keyCode != 38 && keyCode != 40) return false;
    auto* form = dynamic_cast<CForm*>(GetForm());
    // If the edit cannot be ended the focus stays where it is, yet the key still counts as
    // handled.
    if (!form || !form->EndEdit()) return true;
    CBox* current = form->FocusBox();
    CBox* item = current;
    while (item && item->GetParent() != this) item = item->GetParent();
    // Backspace (8) and Left (37) go back one item, Right (39) goes forward; at either end nothing
    // moves.
    if (keyCode == 8 || keyCode == 37 || keyCode == 39) {
        CBox* next = FindNextFocusBox(current, keyCode != 39, nullptr, keyCode);
        if (next && next != this) form->SetFocusBox(next, 1);
        return true;
    }
    if (!item) return true;
    const bool up = keyCode == 38;
    const RECT& r = item->Bounds();
    const int32_t n = CountChildren();
    // Items of one row share the same top, so comparing tops with the first and last child tells
    // whether the arrow would leave the array.
    const bool firstRow = r.top == children_.front()->Bounds().top;
    const bool lastRow = n > 0 && r.top == children_.back()->Bounds().top;
    if ((up && firstRow) || (!up && lastRow)) {
        bool wrapped = false;
        CBox* next = form->FindNextFocusable(up ? this : children_.back(), up, &wrapped, up ? 38 : 9);
        // The form's search has run past its end and started over: command 110 is posted and the
        // focus is left alone.
        if (wrapped) {
            PostCommand(110, 0);
            return true;
        }
        if (next) form->SetFocusBox(next, 1);
        return true;
    }
    // the box two pixels above or below, searched leftwards from the centre in steps of 8
    const int y = up ? r.top - 2 : r.bottom + 2;
    // From an item spanning 67 to 153 the probes fall at x = 109, 101, 93 and so on. Two pixels
    // beyond the edge clears the one pixel gap between rows. If no probe meets a box, the focus
    // stays.
    for (int x = (r.left + r.right) / 2 - 1; x >= 0; x -= 8) {
        CBox* hit = FindBoxAt(x, y, nullptr, nullptr, 0);
        if (!hit || hit == this) continue;
        form->SetFocusBox(hit, 1);
        break;
    }
    return true;
}

void InstallBoxArrayFactories() {
    InstallFrameworkClassFactory(12, "CBoxArray", &MakeBoxArray);
    InstallFrameworkClassFactory(114, "CWrappingBoxArray", &MakeWrappingArray);
}
