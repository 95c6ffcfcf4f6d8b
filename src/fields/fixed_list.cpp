// The fixed list: rows laid out from the first visible one, the scroll bar and its held steps,
// selection by click and Shift, the always-open combo.
#include "fields/fixed_list.h"

#include <algorithm>
#include <cstring>

#include "fields/text_fields.h"
#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "windows/form.h"
#include "windows/form_template.h"
#include "windows/menu_state.h"
#include "windows/pane.h"
#include "windows/timer_task.h"
#include "windows/view.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Stacks child boxes as rows at a fixed step and shows the run that starts at firstVisible_,
// hiding the others. LayoutRows turns firstVisible_, the row step and the bounds into row
// rectangles, so code that changes one of these or the set of rows has to call it afterwards.
// Mouse presses go through MouseDownAt and Click to TrackScrollBar, which moves firstVisible_
// until the button is released. The combo class reuses all this and puts a separate header field
// above the rows.
const PropertyTableEntry kFixedListTable[] = {
    {"CFixedList", propCString, 0, 0, 37},
    QN_FIXED_LIST_ROWS(CFixedList),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kAlwaysOpenTable[] = {
    {"CAlwaysOpenCombo", propCString, 0, 0, 93},
    QN_FIXED_LIST_ROWS(CAlwaysOpenCombo),
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int32_t kCmdSelectAll = 23, kCmdDeselectAll = 15;
// Both waits are in FrameworkTicks units: the long one comes after the first step of a held scroll
// bar part, the short one between the repeats.
constexpr uint32_t kFirstStepWait = 30, kNextStepWait = 4;
constexpr int kHeaderHeight = 18;

CPropertyRoot* MakeFixedList() { return new CFixedList(); }
CPropertyRoot* MakeAlwaysOpen() { return new CAlwaysOpenCombo(); }

CForm* FormOf(const CBox* box) { return dynamic_cast<CForm*>(box->GetForm()); }

}  // namespace

CFixedList::CFixedList() { attrs2_ = 0; }

CFixedList::~CFixedList() {
    if (hEnums_) FreeHandle(&hEnums_);
    if (hBackText_) FreeHandle(&hBackText_);
}

const PropertyTableEntry* CFixedList::GetPropertyTable() const { return kFixedListTable; }
bool CFixedList::IsClass(int32_t classId) const { return classId == 37 || CGroup::IsClass(classId); }

StatusCode CFixedList::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    StatusCode st = CGroup::SetProperty(id, data, length, sourceType);
    // Properties 40 and 41 are the text and background colours, as CreateChild passes them. Rows
    // hold their own colours, so a change the list accepted is repeated on each of them.
    if (st == 0 && (id == 40 || id == 41))
        for (CBox* row : children_) row->SetProperty(id, data, length, sourceType);
    return st;
}

void CFixedList::ZeroRowIds() {
    // Rows carry no id of their own; GetChildAddress names a row by the list's id and its index.
    for (CBox* row : children_) row->SetID(0);
}

StatusCode CFixedList::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CGroup::AttachToOwner(owner, moreFollows);
    // AddChild does no layout while a form is being read, so the rows get their places here, once
    // the last part has arrived.
    if (moreFollows == 0) {
        ZeroRowIds();
        LayoutRows(0);
    }
    return st;
}

bool CFixedList::IsTabStop(int* skipChildren) {
    if (IsDisabled() || IsHidden() || tabPos_ == 0) {
        if (skipChildren) *skipChildren = 2;
        return false;
    }
    if (skipChildren) *skipChildren = 0;
    return true;
}

CBox* CFixedList::GetEdgeFocusBox(bool last) {
    if (children_.empty()) return nullptr;
    return last ? children_.back() : children_.front();
}

int32_t CFixedList::VisibleRows() const {
    // Keeps the division below from a zero step. A partly fitting row does not count: a height of
    // 100 with a step of 14 gives 7.
    if (vOffset_ <= 0) return 0;
    return (bounds_.bottom - bounds_.top) / vOffset_;
}

void CFixedList::SetBounds(const RECT& rect) {
    CGroup::SetBounds(rect);
    const int32_t n = CountChildren(), v = VisibleRows();
    // A taller list could leave blank space under the last row. With 10 rows, first row 6 and room
    // for 7, only 4 would show, so the first row becomes 3.
    if (n - firstVisible_ < v) firstVisible_ = std::max(0, n - v);
    LayoutRows(0);
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

void CFixedList::LayoutRows(int32_t from) {
    // Rows before the starting index are left as they are, so a caller may pass a later start only
    // when those rows still have the right place.
    const int32_t n = CountChildren();
    if (n == 0 || vOffset_ <= 0) return;
    from = std::clamp(from, 0, n);
    const int height = bounds_.bottom - bounds_.top;
    const int32_t v = height / vOffset_;
    // The rows give up the scroll bar's width as soon as they do not all fit, so crossing that
    // limit changes every visible row and not just the new ones.
    const int width = (bounds_.right - bounds_.left) - (n > v ? GetVScrollBarWidth() : 0);
    // With first visible row 2, a step of 14 and a start at row 5, the top is 42. A start at or
    // above the first visible row begins at 0.
    const int top = from > firstVisible_ ? (from - firstVisible_) * vOffset_ : 0;
    RECT r{0, top, width, top + vOffset_};
    for (int32_t i = from; i < n; ++i) {
        CBox* row = children_[static_cast<size_t>(i)];
        // A skipped row does not advance the rectangle. That puts the first visible row at the
        // top, and once one row falls below the bottom edge the later ones do too.
        if (i < firstVisible_ || r.bottom > height) {
            row->SetBounds(RECT{0, 0, 0, 0});
            row->SetAttrs(row->Attrs() | kBoxHidden);
            continue;
        }
        row->SetAttrs(row->Attrs() & ~kBoxHidden);
        row->SetBounds(r);
        // A non-zero hOffset_ moves each row sideways from the one before it, as in a staircase.
        ShiftRect(&r, hOffset_, vOffset_);
    }
}

// Takes the row number as given, with no range check; the scrolling methods here bring it into
// range before they call.
void CFixedList::SetFirstVisible(int32_t first, bool redraw) {
    const int32_t old = firstVisible_;
    firstVisible_ = first;
    // Rows above both the old and the new first row stay hidden, so layout can start at the
    // smaller of the two.
    LayoutRows(std::min(old, first));
    if (redraw) Invalidate(7);
}

// Scrolls as little as needed to bring the row into view and returns 1 if anything moved. With 20
// rows, 5 visible and the first at 0, row 12 makes row 8 the first. Negative numbers count from
// the end, so -1 is the last row, and a number past the end shows the last page.
int CFixedList::ScrollToRow(int32_t index) {
    const int32_t n = CountChildren();
    if (n == 0 || vOffset_ <= 0) return 0;
    const int32_t v = std::max(1, VisibleRows());
    if (index < 0) index = std::max(0, n + index);
    int32_t first = firstVisible_;
    if (index >= n) first = std::max(0, n - v);
    else if (index < firstVisible_) first = index;
    else if (index > firstVisible_ + v - 1) first = index - v + 1;
    if (first == firstVisible_) return 0;
    SetFirstVisible(first, true);
    return 1;
}

int CFixedList::ScrollToChild(CBox* row) {
    const int32_t i = IndexOf(row);
    return i < 0 ? 0 : ScrollToRow(i);
}

void CFixedList::SetOffsets(int16_t h, int16_t v) {
    hOffset_ = h;
    vOffset_ = v;
    LayoutRows(0);
}

// The first step is due at once and the long wait applies only after it. Started at tick 100 and
// polled steadily, steps fall due at 100, 130, 134 and 138.
void CFixedList::StartScrollSteps(uint32_t now) {
    nextStep_ = now;
    stepWait_ = kFirstStepWait;
}

bool CFixedList::ScrollStepDue(uint32_t now) {
    // The signed difference stays right when the tick counter wraps: a step set for 0xFFFFFFFE is
    // 7 ticks overdue at tick 5.
    if (static_cast<int32_t>(now - nextStep_) < 0) return false;
    // The next time is counted from now and not from the missed time, so a slow redraw does not
    // cause a burst of steps to catch up.
    nextStep_ = now + stepWait_;
    stepWait_ = kNextStepWait;
    return true;
}

bool CFixedList::StepScrollPart(int part) {
    const int32_t n = CountChildren(), v = VisibleRows();
    // A page is one row less than fits, so one row of the old page stays in view; 7 visible rows
    // move by 6.
    const int32_t page = v > 1 ? v - 1 : 1;
    int32_t first = firstVisible_;
    switch (part) {
    case kPartUpArrow: first -= 1; break;
    case kPartDownArrow: first += 1; break;
    case kPartPageUp: first -= page; break;
    case kPartPageDown: first += page; break;
    default: return false;
    }
    first = std::clamp(first, 0, std::max(0, n - v));
    // At either end nothing moves, and false spares the caller a repaint.
    if (first == firstVisible_) return false;
    SetFirstVisible(first, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rows

CBox* CFixedList::CreateChild() {
    CBox* child = CreateBoxByClassId(childType_);
    if (!child) return nullptr;
    // A new row takes over the list's attributes, but not its hidden state: LayoutRows decides
    // that for each row.
    child->Init(attrs_ & ~kBoxHidden, 0, RECT{0, 0, 0, 0});
    if (attrs_ & kBoxOwnColours) {
        child->SetProperty(40, &foreClr_, 4, propLong);
        child->SetProperty(41, &backClr_, 4, propLong);
    }
    return child;
}

bool CFixedList::AddChild(CBox* child, int32_t where, bool grow) {
    if (!child) return false;
    const int32_t n = CountChildren();
    if (n >= kMostRows) return false;
    // Negative places count from the end, after the new row is included: with 5 rows, -1 becomes 5
    // and appends.
    if (where < 0) where = std::max(0, where + n + 1);
    if (where > n) where = n;
    // LayoutRows does nothing with a zero step, so the first row added supplies a usable one.
    if (vOffset_ == 0) vOffset_ = 14;
    child->SetID(0);
    if (!CGroup::AddChild(child, where, grow)) return false;
    if (gReadingForm) return true;
    const int32_t v = VisibleRows();
    bool hidden = false;
    if (where >= firstVisible_ + v || (where <= firstVisible_ && n >= v)) {
        child->SetBounds(RECT{0, 0, 0, 0});
        child->SetAttrs(child->Attrs() | kBoxHidden);
        hidden = true;
    }
    // The count was taken before the addition, so equality means the list has just overflowed: the
    // eighth row where 7 fit. The scroll bar appears and the visible rows must be narrowed.
    if (n == v) {
        LayoutRows(firstVisible_);
        Invalidate(7);
    } else if (hidden) {
        if (CPane* window = GetWindow())
            window->InvalidateRect(RECT{absRect_.right - 10, absRect_.top, absRect_.right, absRect_.bottom});
    } else {
        LayoutRows(where);
        Invalidate(7);
    }
    return true;
}

bool CFixedList::DeleteChild(CBox* child) {
    const int32_t index = IndexOf(child);
    if (index < 0) return false;
    if (!CGroup::DeleteChild(child)) return true;
    const int32_t n = CountChildren(), v = VisibleRows();
    // One removed row can leave one empty slot at the bottom, so moving back by one is enough:
    // with 9 rows left, 5 visible and the first at 5, the first becomes 4.
    if (firstVisible_ > 0 && firstVisible_ + v > n) --firstVisible_;
    // Here the count is the one after removal, so equality means the scroll bar is no longer
    // needed and the rows get its width back.
    if (n == v) {
        LayoutRows(0);
        Invalidate(7);
    } else if (index < firstVisible_ + v) {
        LayoutRows(index);
        Invalidate(7);
    }
    return true;
}

bool CFixedList::DetachChild(CBox* child) {
    const bool done = CGroup::DetachChild(child);
    LayoutRows(0);
    Invalidate(7);
    return done;
}

// Uses the group's own add and delete, so layout and redraw happen once at the end and not for
// each row. If a row cannot be made or added, the list stays shorter than asked.
void CFixedList::SetChildCount(int32_t count) {
    count = std::clamp(count, 0, kMostRows);
    while (CountChildren() > count) CGroup::DeleteChild(children_.back());
    const int32_t v = VisibleRows();
    if (CountChildren() - firstVisible_ < v) firstVisible_ = std::max(0, CountChildren() - v);
    while (CountChildren() < count) {
        CBox* child = CreateChild();
        if (!child) break;
        child->SetID(0);
        if (!CGroup::AddChild(child, -1, false)) {
            // The list did not take this box, so it is still owned here.
            child->Dispose();
            break;
        }
    }
    LayoutRows(0);
    Invalidate(7);
}

void CFixedList::GetChildAddress(CBox* child, int16_t* id, int32_t* index) {
    if (id) *id = id_;
    if (index) *index = IndexOf(child);
}

int16_t CFixedList::SuggestTabPos(CBox* box, int32_t* count) {
    const int32_t n = CountChildren();
    if (count) *count = n;
    const int32_t i = IndexOf(box);
    // The first row, or a box that is not a row, follows the list's own tab position; a later row
    // follows the row before it, so 13 comes after 12.
    if (i <= 0 || n == 1) return static_cast<int16_t>(tabPos_ + 1);
    return static_cast<int16_t>(children_[static_cast<size_t>(i - 1)]->TabPos() + 1);
}

// Finding a box also scrolls its row fully into view. The box found may lie deep inside a row, so
// the parents are climbed to the row itself, but the deep box is what is returned.
CBox* CFixedList::FindBoxAt(int x, int y, BoxFilterProc filter, void* userData, int flags) {
    CBox* found = CGroup::FindBoxAt(x, y, filter, userData, flags);
    if (found && found != this) {
        CBox* row = found;
        while (row && row->GetParent() != this) row = row->GetParent();
        if (row) ScrollToChild(row);
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Data, commands, selection

StatusCode CFixedList::SetData(const void* bytes, int32_t count) {
    if (count < 0 || (count > 0 && !bytes)) return -1;
    // Setting the same bytes again returns early and so causes no redraw. The lock lasts for this
    // block only and is released before the handle is rewritten.
    const uint32_t n = GetHandleLength(hBackText_);
    if (hBackText_ && n == static_cast<uint32_t>(count)) {
        HandleLock lock(hBackText_);
        if (count == 0 || (lock && std::memcmp(lock.data(), bytes, static_cast<size_t>(count)) == 0)) return count;
    }
    if (!hBackText_) {
        if (HandleFromBytes(bytes, &hBackText_, static_cast<uint32_t>(count)) != 0) return -1;
    } else if (SetHandleBytes(bytes, hBackText_, static_cast<uint32_t>(count)) != 0) {
        return -1;
    }
    Invalidate(7);
    return count;
}

int32_t CFixedList::GetData(void* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return 0;
    const uint32_t n = std::min(GetHandleLength(hBackText_), static_cast<uint32_t>(capacity));
    if (n == 0) return 0;
    HandleLock lock(hBackText_);
    if (!lock) return 0;
    // No terminating zero is added, so the returned length must travel with the bytes.
    std::memcpy(buffer, lock.data(), n);
    return static_cast<int32_t>(n);
}

int32_t CFixedList::GetDataLength() { return static_cast<int32_t>(GetHandleLength(hBackText_)); }

int CFixedList::DoCommand(int32_t command) {
    if (command == kCmdSelectAll || command == kCmdDeselectAll) {
        for (CBox* row : children_) {
            const uint32_t a = row->Attrs();
            // The attribute bits are set directly, and the single redraw below covers all rows.
            row->SetAttrs(command == kCmdSelectAll ? a | kBoxSelected : a & ~kBoxSelected);
        }
        Invalidate(7);
        return 1;
    }
    return CGroup::DoCommand(command);
}

void CFixedList::UpdateMenus() {
    if (IsDesignState() || children_.empty() || !gMenuBar) return;
    gMenuBar->EnableItem(kCmdSelectAll);
}

void CFixedList::ExtendSelection(CBox* row) {
    const int32_t index = IndexOf(row);
    if (index < 0) return;
    // A click without Shift, or the first one, only records where a later range starts; no row is
    // selected or deselected here.
    if (!gShiftDown || anchor_ < 0) {
        anchor_ = extent_ = index;
        return;
    }
    const int32_t lo = std::min(anchor_, index), hi = std::max(anchor_, index);
    auto setRow = [&](int32_t i, bool on) {
        CBox* r = children_[static_cast<size_t>(i)];
        if (r->Attrs() & kBoxSelectable) r->SetSelected(on);
    };
    const int32_t oldLo = std::min(anchor_, extent_), oldHi = std::max(anchor_, extent_);
    // Only rows that drop out of the old range are deselected. With the anchor at 3 and the extent
    // at 7, Shift on row 5 clears 6 and 7 and selects 3 to 5. The count is tested because rows may
    // have been deleted since the extent was noted.
    for (int32_t i = oldLo; i <= oldHi && i < CountChildren(); ++i)
        if (i < lo || i > hi) setRow(i, false);
    for (int32_t i = lo; i <= hi; ++i) setRow(i, true);
    extent_ = index;
}

// ---------------------------------------------------------------------------------------------
// Drawing and the mouse

void CFixedList::UpdateAbsoluteRects() {
    CGroup::UpdateAbsoluteRects();
    // The base call computes this rectangle anew each time, so the change has to follow it.
    GrowRect(&contentRect_, 2, 2);
}

// Bit 2 of the argument asks for the frame and bit 1 for the background, text and rows; 7 draws
// both.
void CFixedList::Draw(int how) {
    if (!BoxRectInClip(this, contentRect_)) return;
    if (how & 2) DrawFrame(absRect_);
    if (!(how & 1)) return;
    EraseBackground(IsEditable() && GetClassId() != 94);
    const uint32_t textLength = GetHandleLength(hBackText_);
    if (textLength > 0) {
        // DrawBoxText is given no size or colour, so the box's own settings are swapped for the
        // background text and put back before the rows are drawn.
        const uint32_t savedAttrs = attrs_;
        const int16_t savedSize = fontSize_;
        const uint32_t savedFore = foreClr_;
        attrs_ |= 0x1820001;
        fontSize_ = backgroundFontSize_;
        foreClr_ = backgroundTextClr_;
        {
            HandleLock lock(hBackText_);
            if (lock) DrawBoxText(contentRect_, lock.as<const char>(), static_cast<int32_t>(std::min<uint32_t>(textLength, 2048)));
        }
        attrs_ = savedAttrs;
        fontSize_ = savedSize;
        foreClr_ = savedFore;
    }
    CBoxFormLink* form = GetForm();
    const bool design = !form || IsDesignState();
    for (size_t i = static_cast<size_t>(std::max(0, firstVisible_)); i < children_.size(); ++i) {
        CBox* row = children_[i];
        if (row->IsHidden() && !design) continue;
        const RECT& r = row->AbsoluteRect();
        // Rows run downwards, so the first one below the list ends the loop. An empty rectangle
        // says nothing about position, because LayoutRows gives it to hidden rows, and must not
        // end it.
        if (r.top >= absRect_.bottom && !RectIsEmpty(r)) break;
        if (!BoxRectInClip(row, r)) continue;
        row->Draw(how);
        if (design) {
            const COLORREF saved = SetForeColorRGB(GetSysColorEx(COLOR_BTNFACE));
            FrameRectangle(r);
            SetForeColorRGB(saved);
        }
    }
    if (!IsPrinting() && NeedsScrollBar()) {
        const int32_t n = CountChildren();
        // The bar's upper limit is the largest first row: 20 rows with 7 visible give 0 to 13.
        DrawVScrollBar(this, n, 0, n - VisibleRows(), firstVisible_, ScrollBarRect(), scrollPart_, 0);
    }
}

// Holds control until the mouse button is released. The loop body runs at least once, so even a
// very short click on an arrow makes its step.
void CFixedList::TrackScrollBar(int part) {
    CBoxFormLink* form = GetForm();
    CPane* window = GetWindow();
    if (!form || !window) return;
    // No background erase while the rows move under the pointer.
    window->SetEraseBackground(false);
    const int32_t n = CountChildren(), v = VisibleRows();
    StartScrollSteps(FrameworkTicks());
    scrollPart_ = part;
    do {
        POINT p{};
        form->FormMousePosition(&p);
        if (part == kPartThumb) {
            const int32_t position = ScrollBarPositionAt(this, p.y, n, 0, n - v, firstVisible_, ScrollBarRect());
            const int32_t first = std::clamp(position, 0, std::max(0, n - v));
            if (first != firstVisible_) {
                SetFirstVisible(first, true);
                // Paints at once, so that the rows follow the thumb while the loop is still
                // running.
                window->Update();
            }
        } else {
            const int over = HitTestVScrollBar(p.x, p.y, n, 0, n - v, firstVisible_, ScrollBarRect());
            // Sliding off the pressed part shows it released and pauses the steps; sliding back
            // resumes them.
            scrollPart_ = over == part ? part : kPartNone;
            if (over == part && ScrollStepDue(FrameworkTicks()) && StepScrollPart(part)) window->Update();
        }
        // The list may leave the form while the button is held, and then its members are not
        // touched again.
        if (!form->FormHasWindow() || !form->FormContainsBox(this)) return;
    } while (IsMouseDown());
    scrollPart_ = kPartNone;
    window->SetEraseBackground(true);
    Invalidate(7);
}

void CFixedList::Click(int x, int y) {
    if (gRightClick || vOffset_ < 1 || !GetWindow()) return;
    // The scroll bar is tested first, so a press on it does not also change focus or selection.
    if (NeedsScrollBar()) {
        const int32_t n = CountChildren();
        const int part = HitTestVScrollBar(x, y, n, 0, n - VisibleRows(), firstVisible_, ScrollBarRect());
        if (part != kPartNone) {
            TrackScrollBar(part);
            return;
        }
    }
    if (children_.empty()) return;
    CForm* form = FormOf(this);
    CBox* last = children_.back();
    if (form) {
        // Clearing comes before the last row is selected, otherwise it would undo that selection.
        // Shift and Control keep what was selected.
        if ((attrs_ & kBoxSelectable) && !gShiftDown && !gControlDown) form->DeselectAll();
        form->SetFocusBox(last, 1);
    }
    if (attrs_ & kBoxSelectable) last->SetSelected(true);
}

int CFixedList::MouseDownAt(int x, int y) {
    if (x <= contentRect_.right) Click(x, y);
    return 1;
}

void CFixedList::HandleMouseEvent(int kind, int x, int y, int character, int keyCode) {
    // Over the scroll bar these two kinds stop here, so the group does not act on them.
    if ((kind == 5 || kind == 6) && NeedsScrollBar()) {
        const int32_t n = CountChildren();
        if (HitTestVScrollBar(x, y, n, 0, n - VisibleRows(), firstVisible_, ScrollBarRect()) != kPartNone) return;
    }
    CGroup::HandleMouseEvent(kind, x, y, character, keyCode);
}

void CFixedList::DrawPressed(int pressed, int hot) {
    if (pressed != 0 || !NeedsScrollBar()) return;
    CBoxFormLink* form = GetForm();
    if (!form) return;
    POINT p{};
    form->FormMousePosition(&p);
    const int32_t n = CountChildren();
    const int part = HitTestVScrollBar(p.x, p.y, n, 0, n - VisibleRows(), firstVisible_, ScrollBarRect());
    // Redraws only when the pointer has moved to another part. scrollPart_ is shared with Draw and
    // TrackScrollBar, so it has to match what is on the screen.
    if (part == scrollPart_) return;
    scrollPart_ = part;
    DrawVScrollBar(this, n, 0, n - VisibleRows(), firstVisible_, ScrollBarRect(), part, hot == 1 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// CAlwaysOpenCombo

CAlwaysOpenCombo::~CAlwaysOpenCombo() {
    // The header is not added to the child list, so the combo has to dispose of it itself.
    if (header_) header_->Dispose();
}

const PropertyTableEntry* CAlwaysOpenCombo::GetPropertyTable() const { return kAlwaysOpenTable; }
bool CAlwaysOpenCombo::IsClass(int32_t classId) const { return classId == 93 || CFixedList::IsClass(classId); }

void CAlwaysOpenCombo::UpdateAbsoluteRects() {
    CFixedList::UpdateAbsoluteRects();
    headerRect_ = contentRect_;
    // A content area from 10 to 100 gives a header from 10 to 28 and a list from 28 to 100. In a
    // combo lower than the header, the list part is empty.
    headerRect_.bottom = std::min(contentRect_.bottom, contentRect_.top + kHeaderHeight);
    listRect_ = contentRect_;
    listRect_.top = headerRect_.bottom;
    // Created when the rectangles are first computed, which is why Draw and Click test for a
    // missing header.
    if (!header_) {
        header_ = new CStringField();
        header_->Init(kBoxEditable, id_, RECT{0, 0, 0, 0});
    }
    // The header lives beside the combo, in its parent's coordinates.
    RECT local = headerRect_;
    if (CGroup* parent = GetParent()) {
        RECT origin{};
        parent->GetAbsoluteBounds(&origin);
        ShiftRect(&local, -origin.left, -origin.top);
    }
    header_->SetBounds(local);
}

void CAlwaysOpenCombo::Draw(int how) {
    if (header_) {
        // As the header is no child, the group does not keep it up to date; its parent link and
        // rectangles are refreshed before each drawing.
        header_->SetParentLink(GetParent());
        header_->SetInitialised(true);
        header_->UpdateAbsoluteRects();
        header_->Draw(7);
    }
    const RECT saved = bounds_;
    RECT list = bounds_;
    list.top += kHeaderHeight;
    // VisibleRows works from bounds_, so the header's height is taken off while the base class
    // draws: 116 high with a step of 14 counts 7 rows and not 8. The full bounds are restored
    // afterwards.
    bounds_ = list;
    CFixedList::Draw(how);
    bounds_ = saved;
}

void CAlwaysOpenCombo::Click(int x, int y) {
    // Clicks on the header strip are not for the rows and end here.
    if (x < listRect_.left || x >= listRect_.right || y < listRect_.top || y >= listRect_.bottom) return;
    CFixedList::Click(x, y);
    if (!header_) return;
    char text[256];
    // Copies at most 256 bytes of the list's background text, unterminated, so the count is passed
    // on to the header.
    const int32_t n = GetData(text, sizeof text);
    header_->SetData(text, std::max(0, n));
}

// These ids have to agree with the ones in the property tables and in IsClass.
void InstallFixedListFactories() {
    InstallFrameworkClassFactory(37, "CFixedList", &MakeFixedList);
    InstallFrameworkClassFactory(93, "CAlwaysOpenCombo", &MakeAlwaysOpen);
}
