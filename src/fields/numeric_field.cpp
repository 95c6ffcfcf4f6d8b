// The numeric field.
#include "fields/numeric_field.h"

#include <algorithm>
#include <cstring>

#include "graphics/controls/edit_pane.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/theme_state.h"
#include "windows/form.h"
#include "windows/pane.h"
#include "windows/timer_task.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Keeps a whole number that the user changes by holding spin arrows or by typing in a number-only
// editor. UpdateAbsoluteRects makes room for the arrows, SpinPartAt tells which half is under a
// point, and TrackSpin loops while the mouse is down, asking SpinStepDue when to step and SpinStep
// how far. Click enters that loop with no editor, TrackEditorMouse with the open one. EndEdit
// brings the editor's number back into the field and then rebuilds the stored text from it.
const PropertyTableEntry kNumericTable[] = {
    {"CNumeric", propCString, 0, 0, 21},
    QN_CHOICE_PROPERTY_ROWS(CNumeric),
    {"HideChoices", propShort, QN_PROPERTY_OFFSET(CNumeric, hideChoices_), 0, 92},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int16_t kNumberEditorId = 32001;
// The zero at the end closes the list, because SetKeyFilter is given no length.
const uint8_t kNumberEditorKeys[] = {9, 13, 0x91, 27, 38, 40, 0};

CPropertyRoot* MakeNumeric() { return new CNumeric(); }

// The theme is asked on each call, but spinRect_ keeps its old size until UpdateAbsoluteRects runs
// again.
int SpinWidth() { return IsVisualThemeActive() ? 16 : 11; }
int SpinHeight() { return IsVisualThemeActive() ? 16 : 12; }
int SpinGap() { return IsVisualThemeActive() ? 0 : 2; }

// The number editor's GetText delivers the value as four raw bytes, not as digits. Any other count
// means there is no number to read, and the fallback is returned.
int32_t EditorValue(CInputPane* editor, int32_t fallback) {
    if (!editor) return fallback;
    char bytes[4];
    if (editor->GetText(bytes, 4) != 4) return fallback;
    int32_t v = 0;
    std::memcpy(&v, bytes, 4);
    return v;
}

}  // namespace

const PropertyTableEntry* CNumeric::GetPropertyTable() const { return kNumericTable; }
bool CNumeric::IsClass(int32_t classId) const { return classId == 21 || CFieldWithChoices::IsClass(classId); }

StatusCode CNumeric::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CFieldWithChoices::AttachToOwner(owner, moreFollows);
    if (moreFollows == 0) UpdateTextFromValue();
    return st;
}

bool CNumeric::HasChoices() { return hideChoices_ == 0 && CFieldWithChoices::HasChoices(); }

bool CNumeric::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!CFieldWithChoices::GetBestSize(rect, extraWidth, extraHeight)) return false;
    rect->right += SpinWidth();
    return true;
}

void CNumeric::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 11;
    if (type) *type = propLong;
}

// The base lays out contentRect_ and arrowRect_ first, then both give way to the spin arrows at
// the right. With the classic sizes (11 wide, gap 2) and a content right edge of 100, the content
// ends at 87 and the arrows span 89 to 100. A choice arrow moves left by the same 13. When the
// field is not editable spinRect_ stays empty, which also turns off SpinPartAt and DrawSpin.
void CNumeric::UpdateAbsoluteRects() {
    CFieldWithChoices::UpdateAbsoluteRects();
    spinRect_ = RECT{0, 0, 0, 0};
    if (!(attrs_ & kBoxEditable)) return;
    const int s = SpinWidth(), t = SpinHeight(), g = SpinGap();
    contentRect_.right -= s + g;
    int left = 0;
    if (!RectIsEmpty(arrowRect_)) {
        ShiftRect(&arrowRect_, -(s + g), 0);
        left = arrowRect_.right + g;
    } else {
        left = contentRect_.right + g;
    }
    const int fullHeight = absRect_.bottom - absRect_.top;
    // At least one pixel stays free above and below: a field 10 high gets arrows 8 high, starting
    // 1 below its top. A field under 3 high gets an empty rectangle, so no arrows.
    const int h = std::max(0, std::min(t, fullHeight - 2));
    const int top = absRect_.top + (fullHeight - h) / 2;
    spinRect_ = RECT{left, top, left + s, top + h};
    // Frame and focus follow the narrowed content, so neither is drawn around the arrows.
    frameRect_ = focusRect_ = contentRect_;
}

// The right and bottom edges lie outside. For a rectangle from 10 to 22 the middle is 16, so y 15
// is up and y 16 is down.
int CNumeric::SpinPartAt(int x, int y) const {
    if (RectIsEmpty(spinRect_) || x < spinRect_.left || x >= spinRect_.right || y < spinRect_.top || y >= spinRect_.bottom)
        return kSpinNone;
    return y < (spinRect_.top + spinRect_.bottom) / 2 ? kSpinUp : kSpinDown;
}

void CNumeric::DrawSpin(int part, int state) {
    if (RectIsEmpty(spinRect_)) return;
    DrawCheckBoxGlyph(this, part, state, spinRect_, kIconSpinArrows);
}

void CNumeric::Draw(int how) {
    if (!textCurrent_) UpdateTextFromValue();
    CFieldWithChoices::Draw(how);
    if (!(attrs_ & kBoxEditable) || !(how & 2)) return;
    if (RectIsEmpty(spinRect_)) UpdateAbsoluteRects();
    DrawSpin(kSpinNone, kStateNormal);
}

// hoverPart_ remembers the part last drawn, so the arrows are redrawn only when the mouse crosses
// from one part to another. While the mouse is over an arrow the base is told 0 for hot or is not
// called, which keeps the rest of the field from lighting up too.
void CNumeric::DrawPressed(int pressed, int hot) {
    if (GetWindow() && pressed == 0) {
        POINT p{-1, -1};
        if (CBoxFormLink* form = GetForm()) form->FormMousePosition(&p);
        const int part = IsEditable() ? SpinPartAt(p.x, p.y) : kSpinNone;
        if (part != hoverPart_) {
            DrawSpin(part, (hot == 1 && part != kSpinNone) ? kStateHot : kStateNormal);
            hoverPart_ = part;
            if (hot == 1) {
                CFieldWithChoices::DrawPressed(0, part == kSpinNone ? 1 : 0);
                return;
            }
        } else if (hot == 1 && part != kSpinNone) {
            return;
        }
    }
    CFieldWithChoices::DrawPressed(pressed, hot);
}

// The sum is made in 64 bits, so passing the 32-bit range is seen rather than wrapped. A step that
// would pass a limit is refused, not shortened: with multiplier 5, increment 2 and a maximum of
// 100, going up from 95 fails. Up tests just the maximum and down just the minimum, so a value
// outside the range can still be stepped back towards it. A negative step is refused by the
// comparison with value.
bool CNumeric::SpinStep(int32_t value, int part, int32_t* next) const {
    const int64_t step = static_cast<int64_t>(multiplier_ == 0 ? 1 : multiplier_) * (increment_ == 0 ? 1 : increment_);
    const bool limited = !(min_ == 0 && max_ == 0);
    int64_t n = 0;
    if (part == kSpinUp) {
        n = static_cast<int64_t>(value) + step;
        if (n <= value || n > INT32_MAX || (limited && n > max_)) return false;
    } else if (part == kSpinDown) {
        n = static_cast<int64_t>(value) - step;
        if (n >= value || n < INT32_MIN || (limited && n < min_)) return false;
    } else {
        return false;
    }
    if (next) *next = static_cast<int32_t>(n);
    return true;
}

void CNumeric::StartSpinSteps(uint32_t now) {
    nextStep_ = now;
    stepWait_ = kFirstSpinWait;
}

bool CNumeric::SpinStepDue(uint32_t now) {
    // The signed difference keeps working when the tick counter wraps: for a step due at
    // 0xFFFFFFF0 and a now of 5 it is 21, so the step is due.
    if (static_cast<int32_t>(now - nextStep_) < 0) return false;
    // Counted from now and not from the missed time, so a slow redraw is not followed by a burst
    // of steps.
    nextStep_ = now + stepWait_;
    if (stepWait_ > 1) --stepWait_;
    return true;
}

void CNumeric::TrackSpin(CInputPane* editor) {
    CBoxFormLink* form = GetForm();
    int32_t value = 0;
    GetValue(&value);
    // An open editor may hold a number not yet stored in the field, so its value is the one to
    // step from.
    value = EditorValue(editor, value);
    const uint32_t savedState = state_ & 0x1;
    state_ &= ~0x1u;
    int part = kSpinNone;
    bool pressedAny = false;
    do {
        POINT p{-1, -1};
        if (form) form->FormMousePosition(&p);
        const int now = SpinPartAt(p.x, p.y);
        // Moving to the other arrow, or off and back on, starts again with an immediate step and
        // the long wait. Off the arrows nothing steps, but the loop goes on until the button is
        // released.
        if (now != part) {
            part = now;
            if (part != kSpinNone) pressedAny = true;
            DrawSpin(part, kStatePressed);
            StartSpinSteps(FrameworkTicks());
        }
        int32_t next = 0;
        // The order matters: SpinStepDue uses up the turn even when SpinStep then refuses, so an
        // arrow held at a limit keeps the same rhythm.
        if (part != kSpinNone && SpinStepDue(FrameworkTicks()) && SpinStep(value, part, &next)) {
            if (editor) {
                auto* number = dynamic_cast<CNumberEditPane*>(editor);
                if (number) {
                    number->SetValue(next);
                    // Read back so that the field stores the number the editor really holds after
                    // SetValue.
                    next = number->GetValue();
                }
            }
            SetValue(next);
            RedrawNow(1);
            value = next;
        }
        // Checked after each pass, since the form may have lost its window or this field
        // meanwhile; then there is no redraw and no command.
        if (form && (!form->FormHasWindow() || !form->FormContainsBox(this))) return;
    } while (IsMouseDown());
    state_ |= savedState;
    DrawSpin(kSpinNone, kStateNormal);
    // With an editor open the edit is still going on, so the command and the final invalidation
    // are left out.
    if (!form || editor) return;
    if (auto* handler = dynamic_cast<CCommandHandler*>(form)) handler->DoCommand(251);
    state_ |= 0x1;
    Invalidate(pressedAny ? 7 : 2);
}

void CNumeric::Click(int x, int y) {
    CFieldWithChoices::Click(x, y);
    if (!IsEditable() || SpinPartAt(x, y) == kSpinNone) return;
    TrackSpin(nullptr);
}

int CNumeric::TrackEditorMouse(CBoxFormLink* form, CBox** editorBox, POINT point) {
    if (SpinPartAt(point.x, point.y) == kSpinNone) return CFieldWithChoices::TrackEditorMouse(form, editorBox, point);
    auto* f = dynamic_cast<CForm*>(form);
    attachedEditor_ = f ? f->Editor() : nullptr;
    TrackSpin(attachedEditor_);
    attachedEditor_ = nullptr;
    return 1;
}

CInputPane* CNumeric::CreateEditor() {
    // A click on an arrow has been used for stepping and must not open an editor. The point is
    // then reset, so that a later request without a new click is not taken for an arrow click.
    if (SpinPartAt(clickPoint_.x, clickPoint_.y) != kSpinNone) {
        clickPoint_ = POINT{-1, -1};
        return nullptr;
    }
    return CFieldWithChoices::CreateEditor();
}

CInputPane* CNumeric::CreateTextEditor() {
    CPane* window = GetWindow();
    if (!window) return nullptr;
    auto* editor = new CNumberEditPane();
    RECT r{};
    GetTextRect(&r);
    SelectFont();
    if (editor->CreateNumberControl(kNumberEditorId, nullptr, attrs_, &r, window, window) != 0) {
        delete editor;
        return nullptr;
    }
    if (!(min_ == 0 && max_ == 0)) editor->SetRange(min_, max_);
    // Zero counts as 1 for both factors, as in SpinStep, so the editor and the field's own arrows
    // step alike.
    editor->SetMultiplier(multiplier_ == 0 ? 1 : multiplier_, increment_ == 0 ? 1 : increment_);
    int32_t value = 0;
    GetValue(&value);
    editor->SetValue(value);
    editor->SetKeyFilter(kNumberEditorKeys);
    return editor;
}

// Returns -1 without an editor, 6001 when the value has no text, and 0 otherwise. The value is
// stored first because GetValueText derives the text from the field; it therefore stays changed
// even when 6001 is returned.
int CNumeric::EndEdit(CInputPane* editor) {
    if (popupOpen_) return CFieldWithChoices::EndEdit(editor);
    textEditorOpen_ = false;
    if (!editor) return -1;
    SetValue(EditorValue(editor, value_));
    Str255 text;
    GetValueText(text);
    if (text[0] == 0) return 6001;
    if (!hText_) HandleFromBytes(text + 1, &hText_, text[0]);
    else SetHandleBytes(text + 1, hText_, text[0]);
    return 0;
}

// Succeeds for any text: leading spaces and one sign are skipped and reading stops at the first
// other character, so "-12abc" gives -12 and "abc" gives 0.
bool CNumeric::ValueFromText(const char* text, int32_t length, int32_t* value) {
    if (CFieldWithChoices::ValueFromText(text, length, value)) return true;
    // Not a choice: the text as a decimal number (0 when it is none).
    int64_t n = 0;
    bool negative = false;
    int32_t i = 0;
    const int32_t end = std::min<int32_t>(std::max(length, 0), 255);
    while (i < end && text[i] == ' ') ++i;
    if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Capping at 2 to the 32nd after each digit keeps the next multiplication by ten well inside
    // 64 bits. The cap is still beyond the 32-bit range, so "99999999999" ends as INT32_MAX in the
    // clamp below.
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (text[i] - '0'), INT64_C(1) << 32);
    if (negative) n = -n;
    if (value) *value = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    return true;
}

void InstallNumericFactory() { InstallFrameworkClassFactory(21, "CNumeric", &MakeNumeric); }
