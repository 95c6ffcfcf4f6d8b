// CBox: properties, attributes, inheritance of fonts, rectangles, invalidation, data items and the
// OtherFields rules.
#include "windows/box.h"

#include <algorithm>
#include <cstring>

#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_hooks.h"
#include "platform/gdi/gdi.h"
#include "runtime/debuglog.h"
#include "runtime/memblock.h"
#include "runtime/services/settings.h"
#include "windows/box_classes.h"
#include "windows/command_handler.h"
#include "windows/group.h"
#include "windows/pane.h"
#include "windows/pane_box.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The last column of the first row is 10, the class number CBox::IsClass answers to; the two must
// agree.
const PropertyTableEntry kBoxTable[] = {
    {"CBox", propCString, 0, 0, 10},
    QN_BOX_PROPERTY_ROWS(CBox),
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// A rectangle with no width or no height, or with swapped edges, counts as empty; Invalidate uses
// this to notice rectangles that have not been worked out yet.
bool EmptyRectangle(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Inflated(const RECT& r, int by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

RECT Offset(const RECT& r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Colour words hold 0xRRGGBB00; the system colours are Windows colour values 0x00BBGGRR.
uint32_t ColourValueToWord(uint32_t value) {
    // The red and blue ends change places and the low byte stays 0: the Windows value 0x00112233
    // (red 0x33, green 0x22, blue 0x11) becomes the word 0x33221100.
    return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value & 0xFF0000) >> 8);
}

}  // namespace

uint32_t WindowTextColourWord() { return ColourValueToWord(GetSysColor(COLOR_WINDOWTEXT)); }
uint32_t WindowColourWord() { return ColourValueToWord(GetSysColor(COLOR_WINDOW)); }
uint32_t SystemColourWord(int index) { return ColourValueToWord(GetSysColor(index)); }

// The drawing layer read `FONTSIZE` with the other font settings at start-up.
int16_t DefaultFontSize() {
    // A size of 0, a negative one or one of 1000 and more is treated as unusable and replaced by
    // 10.
    const int16_t size = GetDefaultTextSize();
    return size > 0 && size < 1000 ? size : 10;
}

CBox::CBox() {
    // The defaults are the system's window colours as Windows colour values.
    foreClr_ = GetSysColor(COLOR_WINDOWTEXT);
    backClr_ = GetSysColor(COLOR_WINDOW);
    // These three start as zero-length handles owned by the box and freed in the destructor;
    // ParseRules and GetToolTipText take length 0 as having no text.
    hScript_ = AllocHandle(0);
    hOtherFields_ = AllocHandle(0);
    hToolTip_ = AllocHandle(0);
}

CBox::~CBox() {
    while (dataItems_) {
        // The link has to be read before the block that holds it is freed.
        BoxDataItem* next = dataItems_->next;
        if (dataItems_->data) FreeHandle(&dataItems_->data);
        FreeBlock(dataItems_);
        dataItems_ = next;
    }
    FreeBlock(rules_);
    if (hScript_) FreeHandle(&hScript_);
    if (hOtherFields_) FreeHandle(&hOtherFields_);
    if (hToolTip_) FreeHandle(&hToolTip_);
}

const PropertyTableEntry* CBox::GetPropertyTable() const { return kBoxTable; }

bool CBox::IsClass(int32_t classId) const { return classId == 10 || CPropertyRoot::IsClass(classId); }

// A plain box takes no children, so whatever is offered is refused.
StatusCode CBox::AddChildObject(CPropertyRoot**) { return kErrRefused; }

StatusCode CBox::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    StatusCode st = CPropertyRoot::SetProperty(id, data, length, sourceType);
    // The parsed rows are derived from hOtherFields_, so they are rebuilt as soon as property 119
    // has been stored; otherwise RunOtherFieldsRules would go on working with the old text.
    if (id == 119) ParseRules();
    if (id == 2) {
        // Stored rectangles hold 16-bit edges; a damaged record must not make the sums overflow.
        for (LONG* edge : {&bounds_.left, &bounds_.top, &bounds_.right, &bounds_.bottom})
            *edge = std::clamp<LONG>(*edge, -32768, 32767);
    }
    return st;
}

StatusCode CBox::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CPropertyRoot::AttachToOwner(owner, moreFollows);
    // Only the call with nothing more to follow completes the box; until then SetBounds and
    // SetParent leave the absolute rectangles alone.
    if (moreFollows == 0) {
        initialised_ = true;
        ApplyReadingFixUps();
    }
    return st;
}

// Brings the derived state in line with the properties just read: the back-colour flag, the
// absolute rectangles, the form's tab order and the parsed rules.
void CBox::ApplyReadingFixUps() {
    initialised_ = true;
    if (attrs_ & kBoxOwnColours) {
        if (backClr_ != 0) SetAttrs2(attrs2_ | kBoxBackSet);
        // With both colours 0, text and background would be the same black, so the back colour
        // gets a substitute. It is assigned after the flag test above, so it does not raise
        // kBoxBackSet by itself.
        if (foreClr_ == 0 && backClr_ == 0) backClr_ = 0xa0a000;
    } else {
        // Without colours of its own a box has no back colour to fill with either; a flag left
        // from an earlier build of the same box would fill it black.
        foreClr_ = 0;
        backClr_ = 0;
        attrs2_ &= ~kBoxBackSet;
    }
    UpdateAbsoluteRects();
    if (tabPos_ != 0) {
        // A box directly inside a class 37 parent loses its own tab position. The form is still
        // told to renumber, because the box came in with one.
        if (parent_ && parent_->GetClassId() == 37) tabPos_ = 0;
        if (CBoxFormLink* form = GetForm()) form->ClearRenumberTabOrder();
    }
    // Without a source text there can be no rows; pointer and count are cleared together so that
    // the rule loop runs zero times.
    if (!hOtherFields_) {
        FreeBlock(rules_);
        rules_ = nullptr;
        ruleCount_ = 0;
    }
}

// Sets up a box directly rather than from stored properties. The absolute rectangles are not
// computed here; SetBounds, SetParent or Invalidate, on finding an empty rectangle, does that
// later.
StatusCode CBox::Init(uint32_t attrs, int16_t id, const RECT& bounds) {
    attrs_ = attrs;
    id_ = id;
    bounds_ = bounds;
    font_ = 0;
    initialised_ = true;
    rulesRunning_ = 0;
    return 0;
}

bool CBox::IsTabStop(int* skipChildren) {
    // Written before the answer is worked out, so the caller gets a defined value for a box that
    // is no tab stop too.
    if (skipChildren) *skipChildren = 0;
    return tabPos_ != 0 && !IsDisabled() && !IsHidden();
}

void CBox::SetBounds(const RECT& rect) {
    bounds_ = rect;
    if (initialised_) UpdateAbsoluteRects();
}

// Adapts the box to a change of its surroundings by dx and dy. On each axis stretching wins over
// moving: with left 10, right 60 and dx 5, kBoxFollowRight gives 10 to 65, while kBoxMoveRight
// gives 15 to 65. The result is true only when the box was stretched; one that merely moved
// returns false, although the form is told in both cases.
bool CBox::ResizeBy(int dx, int dy) {
    RECT r = bounds_;
    bool grew = false, moved = false;
    if (dx) {
        if (attrs2_ & kBoxFollowRight) {
            r.right += dx;
            grew = true;
        } else if (attrs2_ & kBoxMoveRight) {
            r.left += dx;
            r.right += dx;
            moved = true;
        }
    }
    if (dy) {
        if (attrs2_ & kBoxFollowBottom) {
            r.bottom += dy;
            grew = true;
        } else if (attrs2_ & kBoxMoveDown) {
            r.top += dy;
            r.bottom += dy;
            moved = true;
        }
    }
    if (!grew && !moved) return false;
    // Invalidated before and after the change, since both the area the box leaves and the one it
    // takes up need painting.
    Invalidate(7);
    SetBounds(r);
    Invalidate(7);
    if (CBoxFormLink* form = GetForm()) form->FormBoxMoved(this);
    return grew;
}

// Sets only the link upwards; entering the box among the parent's children is not done here. With
// a null parent the absolute rectangles keep their last values.
void CBox::SetParent(CGroup* parent) {
    if (parent == parent_) return;
    parent_ = parent;
    if (parent_ && initialised_) UpdateAbsoluteRects();
}

int32_t CBox::GetToolTipText(char* buffer, int32_t capacity) {
    if (!buffer) return 0;
    uint32_t n = hToolTip_ ? GetHandleLength(hToolTip_) : 0;
    if (capacity <= 0) return 0;
    // An empty tip still leaves a zero byte in the buffer. For a longer text no terminator is
    // added, so callers must go by the returned count.
    if (n == 0) {
        buffer[0] = 0;
        return 0;
    }
    uint32_t count = std::min<uint32_t>(n, static_cast<uint32_t>(capacity));
    CopyHandleBytes(hToolTip_, buffer, &count);
    return static_cast<int32_t>(count);
}

// Stores the bytes in a new handle under the key. The list owns item and handle until the
// destructor frees them; a negative length is stored as no bytes.
StatusCode CBox::QueueData(int32_t key, const void* bytes, int32_t length) {
    auto* item = static_cast<BoxDataItem*>(AllocBlock(sizeof(BoxDataItem)));
    if (!item) return 0;
    item->key = key;
    item->data = 0;
    StatusCode st = HandleFromBytes(bytes, &item->data, length > 0 ? static_cast<uint32_t>(length) : 0);
    // New items go to the front and existing ones with the same key stay, so FindQueuedData
    // returns the newest.
    item->next = dataItems_;
    dataItems_ = item;
    return st;
}

int32_t CBox::GetDisplayText(void* buffer, int32_t capacity) {
    if (!(attrs_ & kBoxPassword)) return GetData(buffer, capacity);
    if (!buffer || capacity <= 0) return 0;
    // At most 10 asterisks are given, so a 25-character password and a 10-character one look the
    // same. The text itself is not copied, and no terminator is written.
    const int32_t n = std::min({GetDataLength(), capacity, static_cast<int32_t>(10)});
    if (n <= 0) return 0;
    std::memset(buffer, '*', static_cast<size_t>(n));
    return n;
}

BoxDataItem* CBox::FindQueuedData(int32_t key) const {
    for (BoxDataItem* item = dataItems_; item; item = item->next)
        if (item->key == key) return item;
    return nullptr;
}

// Climbs from the box to the root: each level needs kBoxEditable, until one with
// kBoxAlwaysEditable settles the answer as true. That flag is tested first, so it also outweighs a
// missing kBoxEditable on its own level and everything above.
bool CBox::IsEditable() const {
    for (const CBox* b = this; b; b = b->parent_) {
        if (b->attrs2_ & kBoxAlwaysEditable) return true;
        if (!(b->attrs_ & kBoxEditable)) return false;
    }
    return true;
}

bool CBox::IsDisabled() const {
    if (attrs_ & kBoxDisabled) return true;
    for (const CGroup* p = parent_; p; p = p->GetParent()) {
        // A class 13 ancestor ends the climb before its own flag is read, so disabling it or
        // anything above it does not disable the boxes inside.
        if (p->IsClass(13)) return false;
        if (p->Attrs() & kBoxDisabled) return true;
    }
    return false;
}

void CBox::SetSelected(bool on) {
    uint32_t before = attrs_;
    attrs_ = on ? attrs_ | kBoxSelected : attrs_ & ~kBoxSelected;
    // Paints at once, but only if the flag really changed, so setting the same state again causes
    // no flicker.
    if (before != attrs_) RedrawNow(7);
}

// Changes only the flag, as SetDisabled does; a caller that wants the new look on screen has to
// invalidate the box, as RunOtherFieldsRules does.
void CBox::SetEditable(bool on) { attrs_ = on ? attrs_ | kBoxEditable : attrs_ & ~kBoxEditable; }

void CBox::SetDisabled(bool on) { attrs_ = on ? attrs_ | kBoxDisabled : attrs_ & ~kBoxDisabled; }

// Returns whether the box was visible before, so that a caller can restore it. Only the box's own
// flag counts here, not that of its parents.
bool CBox::SetVisible(bool on) {
    const bool wasVisible = !IsHidden();
    if (wasVisible == on) return wasVisible;
    if (on) {
        attrs_ &= ~kBoxHidden;
        Invalidate(7);
    } else {
        // Invalidate ignores hidden boxes outside the design state, so the area must be
        // invalidated before the flag is set. For the same reason showing clears the flag first.
        Invalidate(7);
        attrs_ |= kBoxHidden;
        if (CBoxFormLink* form = GetForm(); form && form->FormFocusBox() == this) form->DropFormFocus();
    }
    if (parent_) parent_->Relayout(0, 0, 0, 0);
    return wasVisible;
}

// Climbs parent by parent. Where this ends in null, as for a box without a parent, GetForm and
// GetFormRoot give null too and callers have to allow for it.
CPane* CBox::GetWindow() const { return parent_ ? parent_->GetWindow() : nullptr; }

void CBoxFormLink::FormBoxDeleted(CBox* box) {
    // Climbs from the focus box, so that deleting a group also drops the focus from a box nested
    // anywhere in it. The parent links must still be intact when this is called.
    for (CBox* b = FormFocusBox(); b; b = b->GetParent())
        if (b == box) {
            DropFormFocus();
            return;
        }
}

CBoxFormLink* CBox::GetForm() const {
    CPane* pane = GetWindow();
    return pane ? pane->FormLink() : nullptr;
}

CPaneBox* CBox::GetFormRoot() const {
    CBoxFormLink* form = GetForm();
    return form ? form->FormRootBox() : nullptr;
}

int32_t CBox::GetFormVersion() const {
    CPaneBox* root = GetFormRoot();
    return root ? root->FormVersion() : 0;
}

bool CBox::IsDesignState() const {
    CBoxFormLink* form = GetForm();
    return form && form->FormState() == 2;
}

bool CBox::IsHiddenInChain() const {
    for (const CBox* b = this; b; b = b->parent_)
        if (b->attrs_ & kBoxHidden) return true;
    return false;
}

bool CBox::IsVisibleInChain() const { return !IsHiddenInChain(); }

// Compares the exact class number, not IsClass, so an ancestor of a derived class does not count;
// the box itself is not tested.
bool CBox::HasAncestorOfKind(int32_t classId) const {
    for (const CGroup* p = parent_; p; p = p->GetParent())
        if (p->GetClassId() == classId) return true;
    return false;
}

void CBox::GetAbsoluteBounds(RECT* rect) const {
    RECT r = bounds_;
    // Each level's bounds are relative to its parent, so the left and top of all ancestors are
    // added: left 10 in a group at 20 in a root at 5 gives 35. Width and height stay as they are.
    for (const CGroup* p = parent_; p; p = p->GetParent()) r = Offset(r, p->Bounds().left, p->Bounds().top);
    *rect = r;
}

void CBox::UpdateAbsoluteRects() {
    GetAbsoluteBounds(&absRect_);
    contentRect_ = frameRect_ = focusRect_ = absRect_;
    if (IsVisibleInChain()) frameRect_ = focusRect_;
}

// Finds font and size separately, each at the nearest level that sets one. Font 0 means inherit, a
// negative font resolves to 0, and the root falls back to 1. Size 0 inherits as well, while -1
// stops the climb and asks for the default size. Either output pointer may be null.
void CBox::ResolveFont(int16_t* fontOut, int16_t* sizeOut) const {
    bool fontDone = false, sizeDone = false;
    int16_t font = 1, size = 0;
    bool sizeDefault = false;
    for (const CBox* b = this; b && (!fontDone || !sizeDone); b = b->parent_) {
        const bool root = b->parent_ == nullptr;
        if (!fontDone) {
            if (b->font_ < 0) font = 0, fontDone = true;
            else if (b->font_ > 0) font = b->font_, fontDone = true;
            else if (root) font = 1, fontDone = true;
        }
        if (!sizeDone) {
            if (b->fontSize_ > 0) size = b->fontSize_, sizeDone = true;
            else if (b->fontSize_ == -1 || root) sizeDefault = true, sizeDone = true;
        }
    }
    // The default size depends on the resolved font, which may be found further up than the size,
    // so it can only be chosen after the loop.
    if (sizeDefault || !sizeDone) size = font == 0 ? 10 : DefaultFontSize();
    if (fontOut) *fontOut = font;
    if (sizeOut) *sizeOut = size;
}

void CBox::Invalidate(int how) {
    CPane* window = GetWindow();
    if (!window || !window->GetHWND()) return;
    // In the design state hidden boxes are drawn as well, so they still need invalidating there.
    if (IsHiddenInChain() && !IsDesignState()) return;
    RECT r{};
    if (how == 1) r = contentRect_;
    else GetDrawRect(&r);
    // An empty rectangle may just mean that none was computed yet, as after Init, so it is worked
    // out once and read again.
    if (EmptyRectangle(r)) {
        UpdateAbsoluteRects();
        if (how == 1) r = contentRect_;
        else GetDrawRect(&r);
    }
    window->InvalidateRect(r);
}

void CBox::RedrawNow(int how) {
    CPane* window = GetWindow();
    if (!window || !window->GetHWND()) return;
    // Repeats the tests of Invalidate, so that a box which would not be invalidated does not force
    // a window update either.
    if (IsHiddenInChain() && !IsDesignState()) return;
    Invalidate(how);
    window->Update();
}

void CBox::MoveAndResize(int dx, int dy, int dw, int dh) {
    // The offset moves both edges and the growth only the far one: left 10, right 50 with dx 5 and
    // dw 20 gives 15 and 75. Unlike ResizeBy, this does not report the move to the form.
    RECT r{bounds_.left + dx, bounds_.top + dy, bounds_.right + dx + dw, bounds_.bottom + dy + dh};
    Invalidate(7);
    SetBounds(r);
    Invalidate(7);
}

void CBox::SetPressed(bool on) {
    attrs2_ = on ? attrs2_ | kBoxPressed : attrs2_ & ~kBoxPressed;
    Invalidate(7);
}

namespace {
// One count for all boxes, not one per box.
int64_t gFocusFrameChanges = 0;
}

int64_t CBox::FocusFrameChanges() { return gFocusFrameChanges; }

// The frame state is bit 0 of state_. A call that asks for the present state returns before the
// count is raised, so FocusFrameChanges counts real changes only.
void CBox::SetFocusFrame(bool on, bool redraw) {
    CPane* window = GetWindow();
    if (!window || IsDesignState() || ((state_ & 0x1) != 0) == on) return;
    state_ = on ? state_ | 0x1 : state_ & ~0x1u;
    ++gFocusFrameChanges;
    if (!parent_) return;
    if (redraw) RedrawNow(6);
    else if (window->GetHWND()) window->InvalidateRect(frameRect_);
}

void CBox::AdjustCursor() { SetCursorById(kCursorArrow); }

int CBox::TrackMouse() {
    CBoxFormLink* form = GetForm();
    if (!form) return 0;
    // The button may already be up again after a quick click; that counts as a release inside.
    if (!IsMouseDown()) return 1;
    POINT p{};
    form->FormMousePosition(&p);
    // Bit 3 marks the box as being tracked; every return from here on has to clear it.
    state_ |= 0x8;
    bool inside = false, wasInside = false;
    do {
        inside = p.x >= absRect_.left && p.x <= absRect_.right && p.y >= absRect_.top && p.y <= absRect_.bottom;
        // Drawn only when the pointer crosses the edge, not on each pass; wasInside starts false,
        // so a press inside the box draws it pressed on the first pass.
        if (inside && !wasInside) DrawPressed(1, 0);
        else if (!inside && wasInside) DrawPressed(0, 0);
        wasInside = inside;
        TrackStep();
        if (!form->FormHasWindow() || !form->FormContainsBox(this)) {
            state_ &= ~0x8u;
            return 0;
        }
        TrackResult(inside);
        form->FormMousePosition(&p);
    } while (IsMouseDown());
    // The second argument is 0 while the button is held; at the end it is 1 for a release inside
    // and 2 for one outside.
    DrawPressed(0, inside ? 1 : 2);
    state_ &= ~0x8u;
    return inside ? 1 : 0;
}

// Shifts a box that lies beyond a given point, each axis on its own. The comparison is strict:
// with y 40 and dy 12 a box whose top is 40 stays, and one at 41 moves to 53.
bool CBox::MoveIfAfter(int x, int dx, int y, int dy) {
    RECT r = bounds_;
    bool moved = false;
    if (dy && y < r.top) {
        r.top += dy;
        r.bottom += dy;
        moved = true;
    }
    if (dx && x < r.left) {
        r.left += dx;
        r.right += dx;
        moved = true;
    }
    if (moved) {
        Invalidate(7);
        SetBounds(r);
        Invalidate(7);
    }
    return moved;
}

void CBox::Click(int, int) {
    if (!(attrs_ & kBoxSelectable)) return;
    // With Control held a click toggles; without it a click can only select, so clicking a
    // selected box leaves it selected.
    SetSelected(gControlDown ? !IsSelected() : true);
}

void CBox::DoKey(int character, int) {
    if (!(attrs_ & kBoxSelectable)) return;
    if (character == ' ') SetSelected(!IsSelected());
    else if (character == '0') SetSelected(false);
    else if (character == '1') SetSelected(true);
}

void CBox::HandleMouseEvent(int kind, int x, int y, int character, int keyCode) {
    CBoxFormLink* form = GetForm();
    if (!form) return;
    // The modifier field adds 2 for Control and 1 for Shift, so both together give 3.
    FormEvent event{kind, x, y, character, keyCode, (gControlDown ? 2 : 0) | (gShiftDown ? 1 : 0), gEventTicks};
    form->OnBoxEvent(this, event);
}

// Converts bounds to the present layout by class number. The shifts add up if it is run twice, so
// it must be applied once per box.
void CBox::AdjustOldBounds() {
    RECT r = bounds_;
    switch (GetClassId()) {
    case 12:
    case 28:
    case 37:
        r = Offset(r, 0, -1);
        break;
    case 17:
    case 20:
    case 21:
        if (parent_ && parent_->GetClassId() == 37) break;
        if (attrs_ & kBoxFramed) r = Inflated(r, 1);
        else if (!(attrs_ & kBoxEditable)) r = Inflated(r, 2);
        break;
    case 27:
        // Moving down by 2 and then growing by 3 leaves the top 1 higher and the bottom 5 lower,
        // with 3 more on each side.
        r = Inflated(Offset(r, 0, 2), 3);
        break;
    case 29:
        r = Inflated(r, 3);
        break;
    default:
        return;
    }
    SetBounds(r);
}

int32_t CBox::PasswordBulletCount(int32_t length) { return std::clamp(length, 0, 85); }

// ---------------------------------------------------------------------------------------------
// OtherFields rules

bool RuleMatches(const BoxRule& rule, int32_t value) {
    // Both ends of the range belong to it; a rule for one value has first equal to last.
    if (rule.first <= value && value <= rule.last) return true;
    // A row that would have held the "any value" trigger fires for every value.
    return rule.first <= kRuleAnyValue && kRuleAnyValue <= rule.last;
}

namespace {

int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct RuleParser {
    BoxRule* rows = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    bool outOfMemory = false;

    bool Emit(int64_t first, int64_t last, int64_t target, int64_t action) {
        // After one failed allocation further rows are refused, so the list ends at the failure
        // instead of having a gap in it.
        if (outOfMemory) return false;
        if (count == capacity) {
            int32_t grown = capacity + 100;
            auto* bigger = static_cast<BoxRule*>(AllocBlock(sizeof(BoxRule) * static_cast<size_t>(grown)));
            if (!bigger) {
                outOfMemory = true;
                return false;
            }
            // Only count rows are filled in; they must be copied before the old block is freed.
            if (rows) std::memcpy(bigger, rows, sizeof(BoxRule) * static_cast<size_t>(count));
            FreeBlock(rows);
            rows = bigger;
            capacity = grown;
        }
        // Numbers up to 0xFFFFFFFF are accepted and keep their bit pattern, so 0xFFFFFFFF is
        // stored as -1.
        auto narrow = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
        rows[count++] = BoxRule{narrow(first), narrow(last), narrow(target), narrow(action)};
        return true;
    }
};

}  // namespace

bool ParseOtherFieldsRules(const char* text, uint32_t length, BoxRule** outRows, int32_t* outCount) {
    // State 0 reads the trigger, 1 the end of a range, 2 the target id and 3 the action.
    // "1-3/20:P;" sets first to 1 at the dash, last to 3 at the slash, target to 20 and the action
    // to kRuleDisable, and the semicolon emits that row.
    RuleParser p;
    int state = 0;
    bool hex = false, tooBig = false, strayLogged = false;
    int64_t trigger = 0, first = 0, last = 0, target = 0, action = 0;
    int32_t ruleStart = 0;
    auto emit = [&] {
        if (!tooBig) p.Emit(first, last, target, action);
    };
    auto addDigit = [&](int64_t* value, int digit, int base) {
        *value = *value * base + digit;
        // Tested after every digit, so the 64-bit value cannot overflow: at most 0xFFFFFFFF is
        // multiplied by 16 before the next test.
        if (*value > 0xFFFFFFFFll) {
            *value = 0;
            if (!tooBig) DebugPrint("OtherFields rule dropped: a number beyond 32 bits\n");
            tooBig = true;
            p.count = ruleStart;  // rows the rule emitted already go with it
        }
    };
    for (uint32_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == ' ' || c == '\n' || c == '\t') continue;
        if (c == '-') {
            if (state == 0) {
                // The range's end is counted afresh (else "1-3" would end at 13).
                first = trigger;
                trigger = 0;
                state = 1;
            } else {
                // After the trigger part a dash starts another target for the same range:
                // "5/10:S-11:H;" gives one row that shows 10 and one that hides 11, both for value
                // 5.
                emit();
                state = 2;
                target = action = 0;
            }
            hex = false;
        } else if (c == '/') {
            last = trigger;
            // Without a dash the trigger is a single value, so it serves as both ends of the
            // range.
            if (state != 1) first = trigger;
            state = 2;
            target = 0;
        } else if (c == ':') {
            if (state == 3) {
                // A further colon adds an action for the same target: "5/10:S:U;" emits a show row
                // here and an enable row at the semicolon.
                emit();
                action = 0;
            } else {
                state = 3;
            }
            hex = false;
        } else if (c == ';') {
            if (state != 0) emit();
            state = 0;
            target = action = trigger = 0;
            hex = false;
            tooBig = false;
            // Marks where the next rule's rows begin, so that an oversized number removes only the
            // rows of its own rule.
            ruleStart = p.count;
        } else if (c == '=' && state == 3) {
            action = kRuleCopy;
        } else if (c == '=' && (state == 0 || state == 1)) {
            trigger = kRuleAnyValue;
        } else if (state == 3 && hex && HexDigit(c) >= 0) {
            // Tested before the action letters because D and E are both: after an x they are
            // digits, so "x1F" gives 31.
            addDigit(&action, HexDigit(c), 16);
        } else if (state == 3 && std::strchr("UPDESH", c) && c) {
            static const int32_t kActions[] = {kRuleEnable, kRuleDisable, kRuleReadOnly,
                                               kRuleEditable, kRuleShow, kRuleHide};
            // The position of the letter in "UPDESH" picks the entry, so the string and kActions
            // must keep the same order.
            action = kActions[std::strchr("UPDESH", c) - "UPDESH"];
        } else if (state == 3 && c == 'x') {
            hex = true;
        } else if (c >= '0' && c <= '9') {
            int64_t* value = state <= 1 ? &trigger : state == 2 ? &target : &action;
            addDigit(value, c - '0', 10);
        } else if (!strayLogged) {
            DebugPrint("OtherFields rules: bytes outside the rule syntax skipped in \"%.*s\"\n",
                       static_cast<int>(std::min<uint32_t>(length, 200)), text);
            strayLogged = true;
        }
    }
    // The last rule may lack its semicolon. A lone trigger is still in state 0 and yields no row.
    if (state != 0) emit();
    *outRows = p.rows;
    *outCount = p.count;
    // The rows go to the caller, who frees them with FreeBlock, even when the result is false;
    // they then hold what was parsed before memory ran out.
    return !p.outOfMemory;
}

void CBox::ParseRules() {
    // The old rows go first, so an empty text or a failed lock leaves the box without rules rather
    // than with outdated ones.
    FreeBlock(rules_);
    rules_ = nullptr;
    ruleCount_ = 0;
    if (!hOtherFields_) return;
    uint32_t n = GetHandleLength(hOtherFields_);
    if (n == 0) return;
    // The parser reads the handle's bytes directly, so the lock has to last until it returns.
    HandleLock lock(hOtherFields_);
    if (!lock) return;
    ParseOtherFieldsRules(lock.as<const char>(), n, &rules_, &ruleCount_);
}

void CBox::RunOtherFieldsRules(int32_t value) {
    // Setting a target or notifying the form can lead back to this box; the flag stops such a
    // circle of rules from recursing.
    if (rulesRunning_) return;
    CBoxFormLink* form = GetForm();
    if (!form || form->FormState() == 2 || form->FormDefersRules()) return;
    rulesRunning_ = 1;
    for (int32_t i = 0; i < ruleCount_; ++i) {
        const BoxRule rule = rules_[i];
        if (!RuleMatches(rule, value)) continue;
        // Ids are 16 bits wide, so a larger number in the rule loses its upper part: 65546 looks
        // for 10.
        const int16_t id = static_cast<int16_t>(rule.target);
        CBox* target = nullptr;
        if (parent_) {
            // The box's own surroundings are searched before the whole form, so where an id occurs
            // twice the nearer one wins; at each step a group is preferred to a box.
            target = parent_->FindGroupByID(id, true);
            if (!target) target = parent_->GetBoxByIdAndIndex(id, 0, false);
        }
        if (!target) {
            if (CPaneBox* root = form->FormRootBox()) {
                target = root->FindGroupByID(id, true);
                if (!target) target = root->GetBoxByIdAndIndex(id, 0, true);
            }
        }
        if (!target) continue;
        switch (rule.action) {
        case kRuleEnable: target->SetDisabled(false); break;
        case kRuleDisable: target->SetDisabled(true); break;
        case kRuleReadOnly: target->SetEditable(false); break;
        case kRuleEditable: target->SetEditable(true); break;
        case kRuleShow: target->SetVisible(true); break;
        case kRuleHide: target->SetVisible(false); break;
        default: {
            // An action that is none of the codes above is itself the value to set; kRuleCopy
            // passes on the value that triggered the rule.
            const int32_t wanted = rule.action == kRuleCopy ? value : rule.action;
            int32_t current = 0;
            target->GetValue(&current);
            // An unchanged target is neither set nor reported, which keeps rules of other boxes
            // from being set off for nothing.
            if (current != wanted) {
                target->SetValue(wanted);
                if (form->FormState() == 0) form->NotifyBoxChanged(target);
            }
            break;
        }
        }
        // SetDisabled and SetEditable change only flags, so this is what brings the new look to
        // the screen.
        target->Invalidate(7);
    }
    rulesRunning_ = 0;
}

CBox* CreateBoxByClassId(int32_t classId) {
    // The factories have to be in place before an object can be made by its number.
    InstallBoxClassFactories();
    CPropertyRoot* object = CreateObjectById(classId);
    if (!object) return nullptr;
    if (CBox* box = dynamic_cast<CBox*>(object); box && box->IsClass(10)) return box;
    // The number may belong to an object that is not a box; it is disposed of here, since the
    // caller only gets null and could not release it.
    object->Dispose();
    return nullptr;
}

bool BoxRectInClip(const CBox* box, const RECT& rect) {
    // While texts are captured every box counts as shown; the pixels are clipped away.
    if (IsTextCaptureOn()) return true;
    CPane* window = box ? box->GetWindow() : nullptr;
    HDC dc = window ? window->GetDrawingContext() : nullptr;
    // Without a window or a drawing context there is no clip to test, so the rectangle counts as
    // visible.
    return !dc || RectVisible(dc, &rect);
}
