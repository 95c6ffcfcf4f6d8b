// Check boxes, radio buttons and radio groups.
#include "fields/check_box.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "runtime/services/settings.h"
#include "windows/pane.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Implements a check box that cycles through its states, a radio button that turns its siblings
// off, and a group that keeps the chosen button's number. UpdateAbsoluteRects must run first,
// because the drawing methods use the rectangles it leaves behind. A click or the key "2" ends in
// SetValue, which asks the form's hook before storing; afterwards the form is told of the change.
// Both button kinds hold their state in checked_ and read it back through FormValue, so drawing,
// rules and text export work from one value. A radio button's value_ is separate: it is the number
// its group takes over on selection.
const PropertyTableEntry kCheckBoxTable[] = {
    {"CCheckBox", propCString, 0, 0, 27},
    QN_BOX_PROPERTY_ROWS(CCheckBox),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CCheckBox, h_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CCheckBox, maxChars_), 0, 26},
    {"State", propShort, QN_PROPERTY_OFFSET(CCheckBox, checked_), 0, 85},
    {"ResourceID", propShort, QN_PROPERTY_OFFSET(CCheckBox, resourceId_), 0, 12},
    {"NumberOfStates", propShort, QN_PROPERTY_OFFSET(CCheckBox, numberOfStates_), 0, 22},
    {"", 0, 0, 0, 0},
};
// Here property 85 is the on/off state and 81 the number the button stands for. In the group's
// table the chosen number is property 11, so the ids are not interchangeable between the two
// classes.
const PropertyTableEntry kRadioButtonTable[] = {
    {"CRadioButton", propCString, 0, 0, 68},
    QN_BOX_PROPERTY_ROWS(CRadioButton),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CRadioButton, h_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CRadioButton, maxChars_), 0, 26},
    {"State", propShort, QN_PROPERTY_OFFSET(CRadioButton, checked_), 0, 85},
    {"ResourceID", propShort, QN_PROPERTY_OFFSET(CRadioButton, resourceId_), 0, 12},
    {"Value", propLong, QN_PROPERTY_OFFSET(CRadioButton, value_), 0, 81},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kRadioGroupTable[] = {
    {"CRadioGroup", propCString, 0, 0, 67},
    QN_BOX_PROPERTY_ROWS(CRadioGroup),
    {"ChildType", propShort, QN_PROPERTY_OFFSET(CRadioGroup, childType_), 0, 4},
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CRadioGroup, h_), 0, 9},
    {"Value", propLong, QN_PROPERTY_OFFSET(CRadioGroup, value_), 0, 11},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int kCheckImage = 15000, kRadioImage = 15060;
constexpr int kCursorHand = 133, kCursorPlain = 137;
constexpr int kRadioSide = 12;
// 255 is the most that fits behind the single length byte of the Str255 captions built in
// DrawPressed. The export limit of 1000 is shared by ExportText and ExportLength, which have to
// cut at the same place.
constexpr int32_t kLongestCaption = 255, kLongestExported = 1000;

CPropertyRoot* MakeCheckBox() { return new CCheckBox(); }
CPropertyRoot* MakeRadioButton() { return new CRadioButton(); }
CPropertyRoot* MakeRadioGroup() { return new CRadioGroup(); }

// The qualified call reads the raw caption bytes from the base class, whatever a subclass
// overrides. That matters here because both button classes override GetDataLength to count the
// export mark as well. A negative result is treated as an empty caption.
std::string Caption(CVariableDataField* box, int32_t most) {
    std::string text(static_cast<size_t>(most), '\0');
    const int32_t n = box->CVariableDataField::GetData(text.data(), most);
    text.resize(static_cast<size_t>(std::max(0, n)));
    return text;
}

// The mark the text export writes before a caption.
const char* ExportMark(int32_t value) {
    switch (value) {
    case 0: return "[ ] ";
    case 1: return "[x] ";
    case 2: return "[-] ";
    default: return "[?] ";
    }
}

// Writes the mark and the caption without a terminator and returns the bytes written, cut to the
// capacity. A caption "Paid" with value 1 gives "[x] Paid", 8 bytes; with a capacity of 5 only
// "[x] P" is copied.
int32_t ExportText(CVariableDataField* box, int32_t value, void* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return 0;
    std::string text = ExportMark(value) + Caption(box, kLongestExported);
    const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(text.size()));
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    return n;
}

// Must agree with ExportText: the 4 is the length of each string in ExportMark. An empty caption
// gives 4, and the largest result is 1004.
int32_t ExportLength(CVariableDataField* box) {
    const int32_t caption = std::min<int32_t>(static_cast<int32_t>(GetHandleLength(box->h_)),
                                              kLongestExported);
    return caption + 4;
}

// Id 0 means no picture and returns false before the lookup, leaving `out` as it was. Callers
// supply their own default size when this fails.
bool ImageBounds(int id, RECT* out) { return id != 0 && GetPictureResourceBounds(out, id, 0) != 0; }

// Paints at once instead of waiting for an invalidated area to be redrawn. The font is selected
// after BeginDraw and before DrawPressed, since the check box's DrawPressed does not select one
// for the caption it hands over. Without a window nothing is drawn.
void RedrawInWindow(CBox* box) {
    CPane* window = box->GetWindow();
    if (!window) return;
    window->BeginDraw();
    box->SelectFont();
    box->DrawPressed(0, 0);
    window->EndDraw();
}

// The order of the tests sets the priority: a box that cannot be edited looks disabled even while
// pressed, and pressed wins over hot. Only a `hot` of exactly 1 gives the hot look.
int PainterState(bool editable, int pressed, int hot) {
    if (!editable) return kStateDisabled;
    if (pressed) return kStatePressed;
    if (hot == 1) return kStateHot;
    return kStateNormal;
}

// The focus frame around the caption (cut back to 5 pixels after its text) or around the glyph.
void DrawCaptionFocus(CVariableDataField* box, const RECT& content, const RECT& glyph, bool radio) {
    RECT r = content;
    const std::string caption = Caption(box, kLongestCaption);
    if (!caption.empty()) {
        if (!(box->Attrs() & kBoxOwnColours)) {
            box->SelectFont();
            // With a content rectangle from 20 to 200 and a text 40 pixels wide, the frame ends at
            // 20 + 40 + 5 = 65. The min keeps a long caption's frame inside the content rectangle.
            // Boxes with their own colours skip this and are framed at full width.
            r.right = std::min<LONG>(r.right, r.left + TextWidth(caption.data(), static_cast<int>(caption.size())) + 5);
        }
    } else {
        r = glyph;
        GrowRect(&r, -2, -2);
    }
    if (radio) SetSystemColor(kColorWindowText, 0);
    DrawDottedFrame(r);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CCheckBox

CCheckBox::CCheckBox() = default;

const PropertyTableEntry* CCheckBox::GetPropertyTable() const { return kCheckBoxTable; }
bool CCheckBox::IsClass(int32_t classId) const { return classId == 27 || CStringField::IsClass(classId); }

// GetValueProperty reports 11 as the value's id, but the table lists checked_ under 85. Without
// this mapping, a value written back under the reported id would not find the State row.
StatusCode CCheckBox::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    // The generic value property addresses the state.
    if (id == 11) id = 85;
    return CStringField::SetProperty(id, data, length, sourceType);
}

StatusCode CCheckBox::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    // The state is checked only on the call with moreFollows 0. The max with 1 keeps state 0 valid
    // when no count is set: with numberOfStates_ 0, a stored 1 is reset to 0; with 3, the states 0
    // to 2 are kept.
    StatusCode st = CStringField::AttachToOwner(owner, moreFollows);
    // A stored state the box does not have reads as 0 (templates included).
    if (moreFollows == 0 && (checked_ < 0 || checked_ >= std::max<int16_t>(numberOfStates_, 1))) SetValue(0);
    return st;
}

StatusCode CCheckBox::GetValue(int32_t* value) {
    if (!value) return 0;
    *value = FormValue(this, checked_);
    return 1;
}

// Returns 0 only when the value is already stored. The other-fields rules run first, so they also
// run for an unchanged value and for one the hook then keeps from being stored here.
StatusCode CCheckBox::SetValue(int32_t value) {
    if (hOtherFields_) RunOtherFieldsRules(value);
    if (CBoxFormLink* form = GetForm()) {
        // An answer of 0 lets the box store the value itself. With 1 nothing more is done here;
        // any other answer leaves checked_ alone but still repaints, because what GetValue returns
        // may come from the form.
        const int answer = form->SetValueHook(this, value);
        if (answer == 1) return 1;
        if (answer != 0) {
            Invalidate(7);
            return 1;
        }
    }
    // The comparison uses the same 16-bit cast as the store, so a value that differs only in its
    // upper bits counts as unchanged: 65537 is taken as 1.
    if (static_cast<int16_t>(value) == checked_) return 0;
    checked_ = static_cast<int16_t>(value);
    Invalidate(7);
    return 1;
}

// Runs the rules for a change that did not come through SetValue. Only flag 0 counts, and the
// value is read through GetValue so that the rules see the form's value rather than the raw field.
void CCheckBox::NotifyValueChanged(int flag) {
    if (flag != 0 || !hOtherFields_) return;
    int32_t value = 0;
    GetValue(&value);
    RunOtherFieldsRules(value);
}

void CCheckBox::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 11;
    if (type) *type = propShort;
}

void CCheckBox::Cycle() {
    int32_t value = 0;
    GetValue(&value);
    // With three states the value goes 0, 1, 2, 0; with two it goes 0, 1, 0. A count of 0 or 1
    // always leads back to 0.
    value = value + 1 >= numberOfStates_ ? 0 : value + 1;
    SetValue(value);
    if (CBoxFormLink* form = GetForm()) {
        // The new state is painted before the form is notified, so the user sees it even if the
        // form's reaction takes long.
        RedrawInWindow(this);
        form->NotifyBoxChanged(this);
    }
}

void CCheckBox::Click(int, int) {
    if (IsEditable() && TrackMouse()) Cycle();
}

void CCheckBox::DoKey(int character, int) {
    // "2" toggles; the space bar does not.
    if (IsEditable() && character == '2') Cycle();
}

void CCheckBox::AdjustCursor() { SetCursorById(IsEditable() ? kCursorHand : kCursorPlain); }

// In queued data key 85 carries the caption's bytes, although 85 is the state's id in SetProperty.
// A negative result of SetData becomes -1 and any other becomes 0, so the byte count is not passed
// on.
StatusCode CCheckBox::QueueData(int32_t key, const void* bytes, int32_t length) {
    if (key == 85) return SetData(bytes, length) < 0 ? -1 : 0;
    return CStringField::QueueData(key, bytes, length);
}

// The caption can be typed into only while the form is being designed; in a running form the null
// result means there is no input pane.
CInputPane* CCheckBox::CreateEditor() { return IsDesignState() ? CStringField::CreateEditor() : nullptr; }

// Places picture, caption and focus frame from the field's rectangle. It must be repeated when the
// caption, font, picture or size changes, because the choice between one line and wrapping is made
// here and kept in attrs_ as kBoxWrap.
void CCheckBox::UpdateAbsoluteRects() {
    CStringField::UpdateAbsoluteRects();
    RECT image{};
    const int picture = resourceId_ + (GetBackgroundPicture() ? 20 : 0);
    int side = 0, boxHeight = 0;
    if (resourceId_ != 0 && ImageBounds(picture, &image)) {
        side = image.right - image.left;
        boxHeight = image.bottom - image.top;
    } else {
        // A picture that cannot be found is forgotten for good, so Draw and DrawPressed also fall
        // back to the standard glyph. Its side follows the content height up to 15: a height of 22
        // gives 15, a height of 10 gives 10, and a negative height gives 0.
        resourceId_ = 0;
        side = boxHeight = std::min(static_cast<int>(contentRect_.bottom - contentRect_.top), 15);
        if (contentRect_.bottom - contentRect_.top > 14) side = boxHeight = 15;
        side = std::max(side, 0);
        boxHeight = std::max(boxHeight, 0);
    }
    const std::string caption = Caption(this, kLongestCaption);
    RECT measured{};
    int captionWidth = 0, captionHeight = 0;
    if (!caption.empty()) {
        // The caption is measured in the window's drawing context; without one nothing is known
        // of it, and the box is laid out as if it had none.
        CPane* window = GetWindow();
        if (window && window->GetHWND()) window->BeginDraw();
        SelectFont();
        MeasureTextBox(caption.data(), static_cast<int>(caption.size()), &measured, 0);
        if (window && window->GetHWND()) window->EndDraw();
        if (measured.bottom > measured.top) {
            captionWidth = measured.right - measured.left;
            captionHeight = measured.bottom - measured.top;
        }
    }
    const RECT& a = absRect_;
    // The 3 is the gap between box and caption. A caption of 90 beside a box of 15 needs 108
    // pixels, so a field 100 wide wraps. The box then stays at the top, moved down by half the
    // difference if the caption is taller: 19 against 15 moves it by 2.
    if ((a.right - a.left) < captionWidth + side + 3) {
        attrs_ |= kBoxWrap;
        int top = a.top;
        if (captionHeight > boxHeight) top += (captionHeight - boxHeight) / 2;
        boxRect_ = RECT{a.left, top, a.left + side, top + boxHeight};
    } else {
        attrs_ &= ~kBoxWrap;
        // The added 1 rounds an odd remainder downwards on the screen: for a field from 10 to 30
        // and a box of 15, (40 - 15 + 1) / 2 gives a top of 13.
        const int top = (a.top + a.bottom - boxHeight + 1) / 2;
        boxRect_ = RECT{a.left, top, a.left + side, top + boxHeight};
    }
    if (resourceId_ != 0) {
        imageRect_ = boxRect_;
    } else {
        RECT glyph{0, 0, side, boxHeight};
        if (ImageBounds(kCheckImage, &glyph)) {
            const int w = glyph.right - glyph.left, h = glyph.bottom - glyph.top;
            // Centres the standard glyph within the box at its own size; a glyph 13 wide in a box
            // of 15 starts 1 pixel in.
            imageRect_ = RECT{boxRect_.left + (side - w) / 2, boxRect_.top + (boxHeight - h) / 2, 0, 0};
            imageRect_.right = imageRect_.left + w;
            imageRect_.bottom = imageRect_.top + h;
        } else {
            imageRect_ = boxRect_;
        }
    }
    // Replaces the content rectangle the base class worked out. This has to come after the glyph's
    // side is chosen, since that still reads the base class's height.
    contentRect_ = absRect_;
    contentRect_.left = a.left + side + 3;
    // A one-line label is centred on the box's middle, as the box is centred on the field's.
    if (!(attrs_ & kBoxWrap) && captionHeight > 0 && captionHeight < a.bottom - a.top)
        contentRect_.top = (a.top + a.bottom - captionHeight + 1) / 2;
    focusRect_ = imageRect_;
    if (IsVisualThemeActive()) ShiftRect(&focusRect_, 1, -1);
    frameRect_ = absRect_;
}

// Each of the three branches prepares the background and caption in its own way, and DrawPressed
// then adds the glyph and focus. A box with its own picture does not take the themed branch, even
// when a theme is active.
void CCheckBox::Draw(int how) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (IsVisualThemeActive() && resourceId_ == 0) {
        SelectFont();
    } else if (attrs_ & kBoxOwnColours) {
        if (!(attrs_ & kBoxTransparent)) {
            const COLORREF saved = SetForeColorRGB(PackedToRGB(backClr_));
            PaintRectangle(absRect_);
            SetForeColorRGB(saved);
        }
        const std::string caption = Caption(this, 2048);
        DrawBoxText(contentRect_, caption.data(), static_cast<int32_t>(caption.size()));
    } else {
        if (!(attrs_ & kBoxTransparent)) DrawBevelFrame(absRect_, 7, 0, 1, 0);
        const uint32_t saved = attrs_;
        // The editable bit is cleared just for the base class's drawing of an unframed box. The
        // saved attributes must be restored before DrawPressed, which would otherwise find the box
        // not editable and paint it disabled.
        if (!(attrs_ & kBoxFramed)) attrs_ &= ~kBoxEditable;
        CStringField::Draw(how);
        attrs_ = saved;
    }
    DrawPressed(0, 0);
}

void CCheckBox::DrawPressed(int pressed, int hot) {
    const int state = PainterState(IsEditable(), pressed, hot);
    int32_t value = 0;
    GetValue(&value);
    Str255 caption{0};
    // The caption is built and passed only for the resting look. Pressed and hot repaints pass
    // null, so they change the glyph without writing the text again.
    if (!pressed && !hot) {
        const std::string text = Caption(this, kLongestCaption);
        caption[0] = static_cast<unsigned char>(text.size());
        std::memcpy(caption + 1, text.data(), text.size());
    }
    IconRecord icon;
    icon.rect = imageRect_;
    icon.id = resourceId_;
    DrawCheckBox(GetWindow(), absRect_, boxRect_, state, (CBox::state_ & 0x1) ? 1 : 0, attrs_, value,
                 (!pressed && !hot) ? caption : nullptr, &icon);
    DrawFocus();
}

void CCheckBox::DrawFocus() {
    if (!(CBox::state_ & 0x1)) return;
    DrawCaptionFocus(this, contentRect_, boxRect_, false);
}

// Changes only the right and bottom edges, keeping the caller's top left corner. A caption of 60
// by 13 with a picture of 15 by 15 and no extras gives 60 + 15 + 3 = 78 by 15.
bool CCheckBox::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    RECT caption = *rect;
    CStringField::GetBestSize(&caption, 0, 0);
    RECT image{0, 0, 15, 15};
    if (!ImageBounds(resourceId_ ? resourceId_ : kCheckImage, &image)) image = RECT{0, 0, 15, 15};
    const int width = (caption.right - caption.left) + (image.right - image.left) + extraWidth + 3;
    const int height = std::max(caption.bottom - caption.top, image.bottom - image.top) + extraHeight;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return true;
}

int32_t CCheckBox::GetDataLength() { return ExportLength(this); }

int32_t CCheckBox::GetDisplayText(void* buffer, int32_t capacity) {
    int32_t value = 0;
    GetValue(&value);
    return ExportText(this, value, buffer, capacity);
}

// ---------------------------------------------------------------------------------------------
// CRadioButton

CRadioButton::CRadioButton() = default;

const PropertyTableEntry* CRadioButton::GetPropertyTable() const { return kRadioButtonTable; }
bool CRadioButton::IsClass(int32_t classId) const { return classId == 68 || CStringField::IsClass(classId); }

StatusCode CRadioButton::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    // Property 11 switches the button through SetValue, so the form's hook is asked and the button
    // repainted, which a plain table write would not do. Two bytes are read for a short, otherwise
    // four; data too short for either counts as 0. Null data goes to the base class.
    if (id == 11 && data) {
        int32_t v = 0;
        if (sourceType == propShort && length >= 2) {
            int16_t s = 0;
            std::memcpy(&s, data, 2);
            v = s;
        } else if (length >= 4) {
            std::memcpy(&v, data, 4);
        }
        SetValue(v);
        return 0;
    }
    return CStringField::SetProperty(id, data, length, sourceType);
}

StatusCode CRadioButton::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CStringField::AttachToOwner(owner, moreFollows);
    // A button that still has no number when loading ends gets its own id in forms of version 0 or
    // below, and 0 in later ones. Buttons numbered earlier, for example by CRadioGroup::AddChild,
    // are left alone.
    if (moreFollows == 0 && value_ == kRadioValueUnset) value_ = GetFormVersion() <= 0 ? id_ : 0;
    return st;
}

StatusCode CRadioButton::GetValue(int32_t* value) {
    if (!value) return 0;
    *value = FormValue(this, checked_);
    return 1;
}

// Unlike the check box, this returns 1 for an unchanged value too and does not run the
// other-fields rules. A hook answer other than 0 or 1 skips the store but still redraws.
StatusCode CRadioButton::SetValue(int32_t value) {
    int answer = 0;
    if (CBoxFormLink* form = GetForm()) {
        answer = form->SetValueHook(this, value);
        if (answer == 1) return 1;
    }
    if (answer == 0) {
        if (static_cast<int16_t>(value) == checked_) return 1;
        checked_ = static_cast<int16_t>(value);
    }
    RedrawInWindow(this);
    return 1;
}

void CRadioButton::NotifyValueChanged(int flag) {
    if (flag != 0 || !hOtherFields_) return;
    int32_t value = 0;
    GetValue(&value);
    RunOtherFieldsRules(value);
}

void CRadioButton::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 85;
    if (type) *type = propLong;
}

// Siblings are switched off before this button goes on, so two are not left on together. The
// group's number is set before the form is notified, so a handler that asks the group already gets
// the new choice. Without a parent nothing happens.
void CRadioButton::Select() {
    CGroup* parent = GetParent();
    if (!parent) return;
    for (int32_t i = 0; i < parent->CountChildren(); ++i) {
        CBox* child = parent->GetChild(i);
        if (child == this || !child || child->GetClassId() != 68) continue;
        int32_t on = 0;
        child->GetValue(&on);
        if (on == 0) continue;
        child->SetValue(0);
        child->Invalidate(7);
    }
    SetValue(1);
    // SetGroupValue only stores the number and runs the rules; the group's SetValue would go
    // through the buttons a second time. In a plain group the buttons still exclude each other,
    // but no number is kept.
    if (parent->GetClassId() == 67) static_cast<CRadioGroup*>(parent)->SetGroupValue(value_);
    if (CBoxFormLink* form = GetForm()) form->NotifyBoxChanged(this);
    Invalidate(7);
}

void CRadioButton::Click(int, int) {
    if (!IsEditable() || !TrackMouse()) return;
    int32_t on = 0;
    GetValue(&on);
    if (on == 1) return;  // a button that is on stays on
    Select();
}

void CRadioButton::DoKey(int character, int) {
    if (IsEditable() && character == '2') Select();
}

void CRadioButton::AdjustCursor() { SetCursorById(IsEditable() ? kCursorHand : kCursorPlain); }

StatusCode CRadioButton::QueueData(int32_t key, const void* bytes, int32_t length) {
    if (key == 85) return SetData(bytes, length) < 0 ? -1 : 0;
    return CStringField::QueueData(key, bytes, length);
}

CInputPane* CRadioButton::CreateEditor() { return IsDesignState() ? CStringField::CreateEditor() : nullptr; }

void CRadioButton::UpdateAbsoluteRects() {
    CStringField::UpdateAbsoluteRects();
    RECT image{0, 0, kRadioSide, kRadioSide};
    if (!ImageBounds(resourceId_, &image)) image = RECT{0, 0, kRadioSide, kRadioSide};
    const int w = image.right - image.left, h = image.bottom - image.top;
    const RECT& a = absRect_;
    // This class only reads kBoxWrap and does not decide it. A wrapped caption puts the circle 2
    // pixels below the top, beside the first line; otherwise it is centred: a field from 0 to 21
    // and a circle of 12 give a top of 5.
    const int top = (attrs_ & kBoxWrap) ? a.top + 2 : (a.top + a.bottom - h + 1) / 2;
    imageBox_ = RECT{a.left, top, a.left + w, top + h};
    // Unlike the check box, this keeps the base class's content rectangle and only moves its left
    // edge past the circle and a gap of 3, by 15 pixels for the default size.
    contentRect_.left += w + 3;
    focusRect_ = imageBox_;
    if (IsVisualThemeActive()) ShiftRect(&focusRect_, 1, -1);
    frameRect_ = absRect_;
}

void CRadioButton::Draw(int how) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (IsVisualThemeActive()) {
        SelectFont();
    } else {
        const uint32_t saved = attrs_;
        // As in the check box, the bit is hidden from the base class only; DrawPressed needs the
        // real attributes to tell enabled from disabled.
        if (!(attrs_ & kBoxFramed)) attrs_ &= ~kBoxEditable;
        CStringField::Draw(how);
        attrs_ = saved;
    }
    DrawPressed(0, 0);
}

void CRadioButton::DrawPressed(int pressed, int hot) {
    SelectFont();
    const int state = PainterState(IsEditable(), pressed, hot);
    int32_t value = 0;
    GetValue(&value);
    Str255 caption{0};
    const std::string text = Caption(this, kLongestCaption);
    caption[0] = static_cast<unsigned char>(text.size());
    std::memcpy(caption + 1, text.data(), text.size());
    IconRecord icon;
    icon.rect = imageBox_;
    icon.id = resourceId_;
    DrawRadioButton(GetWindow(), absRect_, state, (CBox::state_ & 0x1) ? 1 : 0, attrs_, value,
                    (!pressed && !hot) ? caption : nullptr, &icon);
    DrawFocus();
}

void CRadioButton::DrawFocus() {
    if (!(CBox::state_ & 0x1)) return;
    DrawCaptionFocus(this, contentRect_, imageBox_, true);
}

bool CRadioButton::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    RECT caption = *rect;
    CStringField::GetBestSize(&caption, 0, 0);
    RECT image{0, 0, kRadioSide, kRadioSide};
    if (!ImageBounds(resourceId_ ? resourceId_ : kRadioImage, &image)) image = RECT{0, 0, kRadioSide, kRadioSide};
    rect->right = rect->left + (caption.right - caption.left) + (image.right - image.left) + extraWidth;
    rect->bottom = rect->top + std::max(caption.bottom - caption.top, image.bottom - image.top) + extraHeight;
    return true;
}

int32_t CRadioButton::GetDataLength() { return ExportLength(this); }

int32_t CRadioButton::GetDisplayText(void* buffer, int32_t capacity) {
    int32_t value = 0;
    GetValue(&value);
    return ExportText(this, value, buffer, capacity);
}

// ---------------------------------------------------------------------------------------------
// CRadioGroup

CRadioGroup::~CRadioGroup() {
    // The group owns its caption handle, which SetData creates on first use and reuses afterwards.
    if (h_) FreeHandle(&h_);
}

const PropertyTableEntry* CRadioGroup::GetPropertyTable() const { return kRadioGroupTable; }
bool CRadioGroup::IsClass(int32_t classId) const { return classId == 67 || CGroup::IsClass(classId); }

// Returns the bytes stored, or 0 on failure. Storing an empty caption also returns 0, so that
// result alone does not prove an error. Null bytes are accepted only with a count of 0.
StatusCode CRadioGroup::SetData(const void* bytes, int32_t count) {
    if (count < 0 || (count > 0 && !bytes)) return 0;
    if (!h_) {
        if (HandleFromBytes(bytes, &h_, static_cast<uint32_t>(count)) != 0) return 0;
    } else if (SetHandleBytes(bytes, h_, static_cast<uint32_t>(count)) != 0) {
        return 0;
    }
    // A height of -1 makes the next Draw measure the font again.
    captionHeight_ = -1;
    Invalidate(7);
    return count;
}

int32_t CRadioGroup::GetData(void* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return 0;
    const uint32_t n = std::min(GetHandleLength(h_), static_cast<uint32_t>(capacity));
    if (n == 0) return 0;
    HandleLock lock(h_);
    if (!lock) return 0;
    std::memcpy(buffer, lock.data(), n);
    return static_cast<int32_t>(n);
}

int32_t CRadioGroup::GetDataLength() { return static_cast<int32_t>(GetHandleLength(h_)); }

StatusCode CRadioGroup::GetValue(int32_t* value) {
    // 0x7FFFFFFF marks a group without a value: the result is 0 and `value` is not written.
    // Otherwise a null pointer is allowed, so a caller can just ask whether there is a value.
    if (value_ == 0x7FFFFFFF) return 0;
    if (value) *value = value_;
    return 1;
}

// With buttons numbered 1, 2 and 3, a value of 2 turns the second on and the others off. A number
// that no button has turns them off, yet it is still stored as the group's value. The rules run
// once, after the buttons have been set.
StatusCode CRadioGroup::SetValue(int32_t value) {
    for (int32_t i = CountChildren() - 1; i >= 0; --i) {
        CBox* child = GetChild(i);
        if (!child || child->GetClassId() != 68) continue;
        child->SetValue(static_cast<CRadioButton*>(child)->ButtonValue() == value ? 1 : 0);
    }
    SetGroupValue(value);
    Invalidate(1);
    return 1;
}

void CRadioGroup::SetGroupValue(int32_t value) {
    value_ = value;
    if (hOtherFields_) RunOtherFieldsRules(value);
}

void CRadioGroup::NotifyValueChanged(int flag) {
    if (flag != 0 || !hOtherFields_) return;
    RunOtherFieldsRules(value_);
}

void CRadioGroup::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 11;
    if (type) *type = propLong;
}

// Gives a new radio button a number of its own before it joins. One that is unset or already taken
// becomes the largest plus 1: beside 1 and 5 it gets 6, and the first button gets 1. A free number
// is kept, and a button already attached is not renumbered.
bool CRadioGroup::AddChild(CBox* child, int32_t where, bool grow) {
    if (child && child->GetClassId() == 68 && !child->IsAttached()) {
        auto* button = static_cast<CRadioButton*>(child);
        int32_t largest = INT32_MIN;
        bool clash = button->value_ == kRadioValueUnset;
        for (int32_t i = 0; i < CountChildren(); ++i) {
            CBox* other = GetChild(i);
            if (!other || other->GetClassId() != 68) continue;
            const int32_t v = static_cast<CRadioButton*>(other)->ButtonValue();
            largest = std::max(largest, v);
            if (v == button->value_) clash = true;
        }
        if (clash) button->value_ = largest == INT32_MIN ? 1 : largest + 1;
    }
    return CGroup::AddChild(child, where, grow);
}

void CRadioGroup::UpdateAbsoluteRects() {
    CGroup::UpdateAbsoluteRects();
    GrowRect(&contentRect_, -2, -2);
}

void CRadioGroup::Draw(int how) {
    // Measured here rather than during layout, and before the test for `how` 4, so that such a
    // call still leaves the height and the content's top edge up to date.
    if (captionHeight_ < 0) {
        SelectFont();
        FontInfo info;
        GetFontMetrics(&info);
        captionHeight_ = info.ascent + info.descent;
        contentRect_.top += captionHeight_ / 2;
    }
    if (how == 4) return;
    const bool transparent = (attrs_ & kBoxTransparent) != 0;
    const int32_t length = GetDataLength();
    // The frame starts half a caption down so that a caption sits across its top line; a group
    // without a caption has its frame at the top, with no empty strip above it.
    const int half = length > 0 ? captionHeight_ / 2 : 0;
    if (!transparent && half > 0) DrawBevelFrame(RECT{absRect_.left, absRect_.top, absRect_.right, absRect_.top + half}, 7, 0, 1, 0);
    const RECT frame{absRect_.left, absRect_.top + half, absRect_.right, absRect_.bottom};
    if (!RectIsEmpty(frame)) DrawBevelFrame(frame, 5, ((how & 1) && !transparent) ? 1 : 0, 1, ((how & 1) && !transparent) ? 0 : 1);
    // Bit 1 of `how` asks for the inside as well: the fill here and the children at the end.
    // Without it only the frame and caption are renewed.
    if ((how & 1) && (attrs_ & kBoxOwnColours)) {
        RECT inside = frame;
        GrowRect(&inside, -2, -2);
        const COLORREF saved = SetForeColorRGB(PackedToRGB(backClr_));
        PaintRectangle(inside);
        SetForeColorRGB(saved);
    }
    if (length > 0) {
        std::string caption(static_cast<size_t>(std::min<int32_t>(length, 255)), '\0');
        caption.resize(static_cast<size_t>(GetData(caption.data(), static_cast<int32_t>(caption.size()))));
        SelectFont();
        const int width = TextWidth(caption.data(), static_cast<int>(caption.size()));
        // The strip starts 5 pixels in and stops at least 5 before the right edge, so the frame's
        // corners stay visible. For a left edge of 0 and a text 40 wide it runs from 5 to 50. It
        // is drawn after the frame so that it covers the line behind the caption.
        RECT strip{absRect_.left + 5, absRect_.top, std::min<LONG>(absRect_.left + 10 + width, absRect_.right - 5),
                   absRect_.top + captionHeight_};
        DrawBevelFrame(strip, 7, 0, 1, 0);
        // The dim bit is set or cleared on each drawing of the caption and must be settled before
        // DrawBoxText. It stays in attrs_ afterwards, unlike the temporary changes in the buttons'
        // Draw.
        if (!IsEditable() || IsDisabled()) attrs_ |= kBoxDim;
        else attrs_ &= ~kBoxDim;
        RECT text = strip;
        text.left += 1;
        DrawBoxText(text, caption.data(), static_cast<int32_t>(caption.size()));
    }
    // Children come last, otherwise the group's own fill would cover them.
    if (how & 1) DrawChildren();
}

// The ids must match those in IsClass and in the first row of each table. Select and AddChild
// compare class ids with 67 and 68 and then cast, so an id registered for another class would make
// those casts wrong.
void InstallCheckBoxFactories() {
    InstallFrameworkClassFactory(27, "CCheckBox", &MakeCheckBox);
    InstallFrameworkClassFactory(68, "CRadioButton", &MakeRadioButton);
    InstallFrameworkClassFactory(67, "CRadioGroup", &MakeRadioGroup);
}
