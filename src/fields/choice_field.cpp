// Choice fields: the choice list, the text that follows the value, the arrow and the two editors.
#include "fields/choice_field.h"

#include <algorithm>
#include <cstring>

#include "fields/choice_popup.h"
#include "fields/fixed_list.h"
#include "graphics/controls/edit_pane.h"
#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/form.h"
#include "windows/group.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The id in the first row, 91 here and 28 for CEnum, is the one that IsClass answers to and that
// the factory is installed under, so the three have to change together.
const PropertyTableEntry kChoicesTable[] = {
    {"CFieldWithChoices", propCString, 0, 0, 91},
    QN_CHOICE_PROPERTY_ROWS(CFieldWithChoices),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kEnumTable[] = {
    {"CEnum", propCString, 0, 0, 28},
    QN_CHOICE_PROPERTY_ROWS(CEnum),
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

// The most a length-prefixed string can hold, since its length is the single byte in front of the
// text.
constexpr int32_t kLongestText = 255;
constexpr int32_t kCmdClear = 21;
const uint8_t kTextEditorKeys[] = {9, 13, 0x91, 27, 38, 40, 0};

CPropertyRoot* MakeChoices() { return new CFieldWithChoices(); }
CPropertyRoot* MakeEnum() { return new CEnum(); }

// The right and bottom edges are outside: a rectangle from 10 to 20 contains x 19 but not 20. An
// empty rectangle contains no point, so a field without an arrow cannot be hit there.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Needs 256 bytes at out: the length byte, then up to 255 of text. A text of 300 bytes is cut to
// 255. With length 0 the text pointer is not read.
void SetPString(StringPtr out, const char* text, size_t length) {
    if (!out) return;
    length = std::min<size_t>(length, kLongestText);
    out[0] = static_cast<unsigned char>(length);
    if (length) std::memcpy(out + 1, text, length);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and properties

CFieldWithChoices::CFieldWithChoices() { hText_ = AllocHandle(0); }

CFieldWithChoices::~CFieldWithChoices() {
    // The popup list points back at its field, so the link is cut here; otherwise it would keep a
    // pointer to a destroyed object. The cast is unchecked, so popupList_ must hold nothing but a
    // CChoicesPopupList.
    if (popupList_) static_cast<CChoicesPopupList*>(popupList_)->field_ = nullptr;
    if (hEnums_) FreeHandle(&hEnums_);
    if (hText_) FreeHandle(&hText_);
}

const PropertyTableEntry* CFieldWithChoices::GetPropertyTable() const { return kChoicesTable; }
bool CFieldWithChoices::IsClass(int32_t classId) const { return classId == 91 || CLongField::IsClass(classId); }

// Property 10, the choice list, goes through SetChoices so that the arrow and the shown text
// follow the new list. The height test comes after the base call because it needs the new bounds_:
// top 100 and bottom 117 become 100 and 118.
StatusCode CFieldWithChoices::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    if (id == 10) return SetChoices(data, length) ? 0 : kErrPropertyNoMemory;
    StatusCode st = CLongField::SetProperty(id, data, length, sourceType);
    // A 17-pixel choice field is one pixel short of the edit control's line: it is stored 18 high.
    if (id == 2 && st == 0 && bounds_.bottom - bounds_.top == 17) bounds_.bottom += 1;
    return st;
}

StatusCode CFieldWithChoices::WriteProperties(CPropListStream* stream) {
    if (!IsChoiceOnly()) return CLongField::WriteProperties(stream);
    // The text of a choice-only field follows its value: it is not saved.
    MemHandle text = hText_;
    // With the handle set to 0 the base class finds no text to write. The handle must be put back
    // before every return, or the field loses its text and the destructor no longer frees it.
    hText_ = 0;
    StatusCode st = CLongField::WriteProperties(stream);
    hText_ = text;
    return st;
}

bool CFieldWithChoices::HasWindow() const { return GetWindow() != nullptr; }

void CFieldWithChoices::SetAttrs(uint32_t bits) {
    // Has to be taken before the base call replaces attrs_. The exclusive-or keeps the bits that
    // differ; of those, the editable bit decides whether the arrow takes room, and the disabled
    // bit changes how the field is drawn.
    const uint32_t changed = attrs_ ^ bits;
    CLongField::SetAttrs(bits);
    if (HasWindow() && (changed & (kBoxDisabled | kBoxEditable))) {
        UpdateAbsoluteRects();
        Invalidate(7);
    }
}

// ---------------------------------------------------------------------------------------------
// Value and text

std::string CFieldWithChoices::Text() const {
    std::string text;
    const uint32_t n = GetHandleLength(hText_);
    if (n == 0) return text;
    HandleLock lock(hText_);
    if (lock) text.assign(lock.as<const char>(), n);
    return text;
}

// All text of the field is stored through here. A negative length, or a length without bytes, is
// refused and leaves the old text. The form is asked first only if the value property is a text
// handle, so a CEnum, which reports a long, skips the hook.
void CFieldWithChoices::StoreText(const void* bytes, int32_t length) {
    if (length < 0 || (length > 0 && !bytes)) return;
    int32_t id = 0, type = 0;
    GetValueProperty(&id, &type);
    int answer = 0;
    if (type == propTextHandle) {
        if (CBoxFormLink* form = GetForm()) answer = form->SetDataHook(this, bytes, length);
    }
    // Answer 1 ends the call with no store and no redraw, 0 stores the text here, and any other
    // answer skips the store but still redraws.
    if (answer == 1) return;
    if (answer == 0) {
        if (!hText_) HandleFromBytes(bytes, &hText_, static_cast<uint32_t>(length));
        else SetHandleBytes(bytes, hText_, static_cast<uint32_t>(length));
    }
    Invalidate(7);
}

// Parsed again on each call and not cached, so a change to the list, even to one that belongs to
// the parent, shows up at the next call.
std::vector<ChoiceItem> CFieldWithChoices::ChoiceItems() { return ParseChoiceHandle(GetChoices()); }

// The text is emptied first, so a false result leaves an empty string. With a null text the call
// only tells whether the value has a name in the list.
bool CFieldWithChoices::TextFromValue(StringPtr text) {
    if (text) text[0] = 0;
    int32_t value = 0;
    GetValue(&value);
    std::string name;
    if (!ChoiceNameForValue(ChoiceItems(), value, &name)) return false;
    SetPString(text, name.data(), name.size());
    return true;
}

// A value with a name gives that name and true. Otherwise the text is the value divided by
// multiplier_ and formatted, and the result is false although the text is filled in. With
// multiplier 100, the value 1250 is shown as 12, because integer division drops the rest.
bool CFieldWithChoices::GetValueText(StringPtr text) {
    if (TextFromValue(text)) return true;
    int32_t value = 0;
    GetValue(&value);
    const int32_t divisor = multiplier_ == 0 ? 1 : multiplier_;
    // INT32_MIN / -1 does not fit: it stays as it is.
    const int32_t quotient = (divisor == -1 && value == INT32_MIN) ? value : value / divisor;
    std::string format;
    // The field's own format comes first; the data queued under key 81 is used only when that is
    // empty. If neither has any bytes, an empty format is passed on.
    if (GetHandleLength(hSprintfFmt_) >= 1) {
        HandleLock lock(hSprintfFmt_);
        if (lock) format.assign(lock.as<const char>(), GetHandleLength(hSprintfFmt_));
    } else if (BoxDataItem* item = FindQueuedData(81); item && GetHandleLength(item->data) > 0) {
        HandleLock lock(item->data);
        if (lock) format.assign(lock.as<const char>(), GetHandleLength(item->data));
    }
    if (format.size() > kLongestText) format.resize(kLongestText);
    const std::string shown = FormatChoiceNumber(format.data(), format.size(), quotient);
    SetPString(text, shown.data(), shown.size());
    return false;
}

bool CFieldWithChoices::UpdateTextFromValue() {
    Str255 text;
    const bool named = GetValueText(text);
    // A choice-only field cannot show a bare number, so a value that is not in the list clears the
    // text. A field that can be typed in shows the formatted number instead.
    if (!named && IsChoiceOnly()) {
        StoreText("", 0);
        return false;
    }
    StoreText(text + 1, text[0]);
    int32_t value = 0;
    GetValue(&value);
    // False only for a value of 0 in a field that has no form.
    textCurrent_ = GetForm() != nullptr || value != 0;
    return true;
}

bool CFieldWithChoices::ValueFromText(const char* text, int32_t length, int32_t* value) {
    // Missing text is looked up as an empty name, not rejected. Because kNoChoice reports a failed
    // search, a choice that had this value would count as not found.
    const int32_t found = (text && length > 0) ? ChoiceValueForName(ChoiceItems(), text, static_cast<size_t>(length))
                                               : ChoiceValueForName(ChoiceItems(), "", 0);
    if (value) *value = found;
    return found != kNoChoice;
}

StatusCode CFieldWithChoices::SetValue(int32_t value) {
    // The value has to be stored first, since UpdateTextFromValue reads it back through GetValue.
    // The result is 1 whatever the steps return.
    CLongField::SetValue(value);
    if (hOtherFields_) RunOtherFieldsRules(value);
    UpdateTextFromValue();
    return 1;
}

StatusCode CFieldWithChoices::SetData(const void* bytes, int32_t count) {
    if (count < 0 || (count > 0 && !bytes)) return -1;
    StoreText(bytes, count);
    int32_t value = kNoChoice;
    // Only a choice-only field looks its text up in the list. A field that can be typed in gets
    // kNoChoice, even if the text equals a choice.
    if (IsChoiceOnly()) ValueFromText(static_cast<const char*>(bytes), count, &value);
    // Calls the base version on purpose: this class's SetValue would build the text from the value
    // again and overwrite what was just stored.
    CLongField::SetValue(value);
    Invalidate(1);
    return count;
}

int32_t CFieldWithChoices::GetData(void* buffer, int32_t capacity) {
    if (CBoxFormLink* form = GetForm()) {
        // Goes in as the room in the buffer and comes back as the number of bytes the form
        // supplied. If the hook declines, the stored text is copied below, cut to capacity and
        // without a closing zero.
        int32_t count = capacity;
        if (form->GetDataHook(this, buffer, &count)) return count;
    }
    if (!buffer || capacity <= 0) return 0;
    uint32_t n = std::min(GetHandleLength(hText_), static_cast<uint32_t>(capacity));
    if (n == 0) return 0;
    HandleLock lock(hText_);
    if (!lock) return 0;
    std::memcpy(buffer, lock.data(), n);
    return static_cast<int32_t>(n);
}

int32_t CFieldWithChoices::GetDataLength() {
    // The length is found by fetching the text, so text supplied by the form's hook is measured
    // too. For stored text the result stops at 256.
    char buffer[256];
    return GetData(buffer, sizeof buffer);
}

void CFieldWithChoices::NotifyValueChanged(int flag) {
    if (flag != 0 || !hOtherFields_) return;
    int32_t value = 0;
    GetValue(&value);
    RunOtherFieldsRules(value);
}

void CFieldWithChoices::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 9;
    if (type) *type = propTextHandle;
}

// ---------------------------------------------------------------------------------------------
// The choice list

MemHandle CFieldWithChoices::GetChoices() {
    // The field's own list hides the others; next come the items of a parent with class id 37,
    // then the list queued at the parent under key 80. The handle still belongs to wherever it was
    // found, so callers must not free it.
    if (hEnums_) return hEnums_;
    if (parent_ && parent_->GetClassId() == 37) {
        if (MemHandle items = static_cast<CFixedList*>(parent_)->GetItems()) return items;
    }
    if (parent_) {
        if (BoxDataItem* item = parent_->FindQueuedData(80)) return item->data;
    }
    return 0;
}

bool CFieldWithChoices::HasChoices() { return GetChoices() != 0; }

// Replaces the field's own list, or removes it when there are no bytes. After a removal GetChoices
// can still find a list at the parent. If memory runs out, the call returns false before any text
// or layout is updated.
bool CFieldWithChoices::SetChoices(const void* bytes, int32_t length) {
    if (length > 0 && bytes) {
        const bool had = hEnums_ != 0;
        if (!hEnums_) {
            if (HandleFromBytes(bytes, &hEnums_, static_cast<uint32_t>(length)) != 0) {
                hEnums_ = 0;
                return false;
            }
        } else if (SetHandleBytes(bytes, hEnums_, static_cast<uint32_t>(length)) != 0) {
            return false;
        }
        // The arrow is shown from now on.
        if (!had && HasWindow()) UpdateAbsoluteRects();
    } else if (hEnums_) {
        FreeHandle(&hEnums_);
        // Runs after the list is freed, so the text for 0 is not looked up in the removed names.
        SetValue(0);
        if (HasWindow()) UpdateAbsoluteRects();
    }
    int32_t value = 0;
    GetValue(&value);
    // kNoChoice marks text that did not come from the list. Building the text from the value would
    // replace what the user typed, so it is left alone.
    if (value != kNoChoice) UpdateTextFromValue();
    Invalidate(1);
    return true;
}

bool CFieldWithChoices::AddChoice(const char* text, int32_t length, bool allowDuplicates) {
    if (!text || length < 1) return false;
    // One choice only: a ";" would add several.
    if (std::memchr(text, ';', static_cast<size_t>(length))) return false;
    // The first choice goes through SetChoices, which also lays out the arrow. A list inherited
    // from the parent is not extended: the field starts one of its own, which from then on hides
    // the inherited one.
    if (!hEnums_) return SetChoices(text, length);
    // Case is ignored and at most 255 bytes are compared, so "red" is refused when "Red" is in the
    // list.
    if (!allowDuplicates) {
        const size_t compared = std::min<size_t>(static_cast<size_t>(length), kLongestText);
        for (const ChoiceItem& item : ParseChoiceHandle(hEnums_))
            if (EqualsIgnoringCase(item.name.data(), std::min<size_t>(item.name.size(), kLongestText), text, compared))
                return false;
    }
    // "Red;Green" with "Blue" added becomes "Red;Green;Blue".
    return AppendHandleBytes(";", hEnums_, 1) == 0 && AppendHandleBytes(text, hEnums_, static_cast<uint32_t>(length)) == 0;
}

StatusCode CFieldWithChoices::QueueData(int32_t key, const void* bytes, int32_t length) {
    // Key 80 is the choice list, so it becomes the field's own list through SetChoices and is not
    // passed on to the base class's queue.
    if (key != 80) return CLongField::QueueData(key, bytes, length);
    SetChoices(bytes, length);
    UpdateAbsoluteRects();
    Invalidate(7);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing

void CFieldWithChoices::UpdateAbsoluteRects() {
    CLongField::UpdateAbsoluteRects();
    // Cleared on each layout, so an empty arrowRect_ means there is no arrow. The arrow needs both
    // an editable field and a list.
    arrowRect_ = RECT{0, 0, 0, 0};
    if (!(attrs_ & kBoxEditable) || !HasChoices()) return;
    const RECT& a = absRect_;
    const int w = GetPopupArrowWidth(a), h = GetPopupArrowHeight(a);
    const int inset = GetPopupArrowInset(), margin = GetPopupArrowMargin();
    contentRect_.right -= w + inset / 2;
    if (contentRect_.right > contentRect_.left) {
        // d is the space above and below the arrow together. With an arrow 16 high and a margin of
        // 4, a box 24 high gives d = 8 and a full-size arrow; a box 18 high gives d = 4, and the
        // arrow shrinks to 14 to keep the margin.
        const int d = std::max(static_cast<int>(a.bottom - a.top) - h, margin);
        arrowRect_.top = a.top + d / 2;
        arrowRect_.bottom = a.bottom - d / 2;
        arrowRect_.right = a.right - inset / 2;
        arrowRect_.left = arrowRect_.right - w;
        frameRect_ = focusRect_ = contentRect_;
    } else {
        // The box is too narrow for text beside the arrow, so the arrow takes all of it.
        // contentRect_ has no width then, which Draw tests before it paints a frame or text.
        arrowRect_ = a;
    }
}

void CFieldWithChoices::Draw(int how) {
    if (!BoxRectInClip(this, absRect_)) return;
    const bool editable = (attrs_ & kBoxEditable) != 0;
    const bool arrow = editable && HasChoices();
    char text[kLongestText];
    const int32_t length = GetData(text, kLongestText);
    // With a theme, an editable choice-only field is painted whole by one call, whatever bits are
    // set in how. Otherwise bit 2 asks for the frame and arrow, and bits 1 or 4 ask for the text.
    if (IsVisualThemeActive() && IsChoiceOnly() && editable) {
        Str255 title;
        SetPString(title, text, static_cast<size_t>(std::max(0, length)));
        SelectFont();
        DrawComboBox(this, absRect_, arrowRect_, contentRect_, (attrs_ & kBoxDisabled) ? kStateDisabled : kStateNormal,
                     (state_ & 0x1) ? 1 : 0, title);
        DrawFocus();
        return;
    }
    const bool hasContent = contentRect_.right > contentRect_.left;
    if ((how & 2) && hasContent) {
        // The framed bit is lent to attrs_ only while DrawFrame runs. It must be put back, because
        // attrs_ is the field's lasting state; the dim bit for the text below is handled the same
        // way.
        const uint32_t saved = attrs_;
        if (editable) attrs_ |= kBoxFramed;
        RECT frame = frameRect_;
        GrowRect(&frame, 2, 2);
        DrawFrame(frame);
        attrs_ = saved;
    }
    if ((how & 2) && arrow) DrawPressed(popupOpen_ ? 1 : 0, 0);
    if ((how & 5) && hasContent) {
        DrawSelectionHighlight();
        if (length > 0) {
            const uint32_t saved = attrs_;
            if (editable && (attrs_ & kBoxDisabled)) attrs_ |= kBoxDim;
            DrawBoxText(contentRect_, text, length);
            attrs_ = saved;
        }
    }
    DrawFocus();
    // The drop mark while something is dragged over the field.
    const uint32_t drop = state_ & 0x30;
    if ((state_ & 0x4) && drop) {
        // The mark is 2 pixels wide. In a field whose right edge is 100, it covers 98 to 100 for
        // 0x20, and 100 to 102, just outside, when both bits are set.
        const int x = drop == 0x10 ? absRect_.left + 1 : drop == 0x20 ? absRect_.right - 2 : absRect_.right;
        const COLORREF saved = SetForeColorRGB(RGB(0, 0, 0));
        PaintRectangle(RECT{x, absRect_.top, x + 2, absRect_.bottom});
        SetForeColorRGB(saved);
    }
}

void CFieldWithChoices::DrawPressed(int pressed, int hot) { DrawArrow(pressed, hot); }

void CFieldWithChoices::DrawArrow(int pressed, int hot) {
    // An empty arrow may only mean that no layout has run yet, so one is tried. If it is still
    // empty, the field has no arrow to draw.
    if (RectIsEmpty(arrowRect_)) UpdateAbsoluteRects();
    if (RectIsEmpty(arrowRect_)) return;
    const bool dimmed = !(attrs_ & kBoxEditable) || (attrs_ & kBoxDisabled);
    if (IsVisualThemeActive()) {
        // Disabled wins over pressed, and pressed over hot.
        DrawThemedDropButton(absRect_, arrowRect_,
                             (attrs_ & kBoxDisabled) ? kStateDisabled
                             : pressed              ? kStatePressed
                             : hot == 1             ? kStateHot
                                                    : kStateNormal);
        return;
    }
    RECT r = arrowRect_;
    if (choiceIconId_ != 0) {
        RECT probe{};
        // The icon with the next id serves as the dimmed picture, but only if it exists. For icon
        // 200 a dimmed field shows 201 if that is found, otherwise 200 again.
        const int id = (dimmed && GetPictureResourceBounds(&probe, choiceIconId_ + 1, 0)) ? choiceIconId_ + 1 : choiceIconId_;
        DrawIconResource(r, id, 0);
        return;
    }
    if (GetBackgroundPicture()) {
        DrawBevelFrame(r, pressed ? 4 : 8, 1, 0, 0);
    } else {
        r.top += 1;
        // Leaves a column free for the shadow line: an arrow that ends at 30 gets its frame up to
        // 29 and the shadow from 29 to 30. The shadow is left out when the parent has class id 37.
        r.right -= 1;
        const COLORREF savedBack = SetBackColorRGB(GetSysColorEx(COLOR_BTNFACE));
        EraseRectangle(r);
        SetBackColorRGB(savedBack);
        const COLORREF saved = SetForeColorRGB(RGB(0, 0, 0));
        FrameRectangle(r);
        if (!(parent_ && parent_->GetClassId() == 37)) {
            SetForeColorRGB(GetSysColorEx(COLOR_BTNSHADOW));
            PaintRectangle(RECT{r.left + 1, r.bottom, r.right + 1, r.bottom + 1});
            PaintRectangle(RECT{r.right, r.top + 1, r.right + 1, r.bottom});
        }
        SetForeColorRGB(saved);
    }
    // The glyph keeps its own size, centred in the arrow.
    DrawIconCentred((r.left + r.right) / 2, (r.top + r.bottom) / 2, dimmed ? kIconChoiceArrowDisabled : kIconChoiceArrow,
                    0, 1);
}

bool CFieldWithChoices::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    const std::vector<ChoiceItem> items = ChoiceItems();
    if (GetChoices()) {
        SelectFont();
        int widest = 0, height = 18;
        // 0 means no wrapping, so a wrapping field with no content width uses 1 instead of falling
        // back to unwrapped text.
        const int wrap = (attrs_ & kBoxWrap) ? std::max(1, static_cast<int>(contentRect_.right - contentRect_.left)) : 0;
        for (const ChoiceItem& item : items) {
            // Separators and empty names are not measured. A list of nothing else gives width 0
            // and height 18 before the extras are added.
            if (item.separator || item.name.empty()) continue;
            RECT m{};
            MeasureTextBox(item.name.data(), static_cast<int>(item.name.size()), &m, wrap);
            widest = std::max(widest, static_cast<int>(m.right - m.left));
            height = m.bottom - m.top;
        }
        rect->right = rect->left + widest + extraWidth;
        rect->bottom = rect->top + height + extraHeight;
    } else {
        CLongField::GetBestSize(rect, extraWidth, extraHeight);
        // Drops the width the base class worked out, so without a list only the room for the arrow
        // is added below.
        rect->right = rect->left;
        rect->bottom = rect->top + 18;
    }
    if (attrs_ & kBoxEditable) rect->right += GetPopupArrowWidth(absRect_) + 7;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Editing

void CFieldWithChoices::GetPopupRect(RECT* rect) {
    if (!rect) return;
    // The font has to be selected before its metrics are read, as they give the height of a row.
    SelectFont();
    FontInfo info;
    GetFontMetrics(&info);
    const int line = info.ascent + info.descent;
    const int width = std::max(static_cast<int>(absRect_.right - absRect_.left), GetMinPopupWidth());
    const int rows = std::min<int32_t>(CountChoices(ChoiceItems()), 20);
    *rect = RECT{absRect_.left, absRect_.bottom, absRect_.left + width, absRect_.bottom + rows * line};
}

CInputPane* CFieldWithChoices::CreateTextEditor() {
    CPane* window = GetWindow();
    if (!window) return nullptr;
    auto* editor = new CEditPane();
    editor->SetLineMode(CEditPane::kSingleLine);
    editor->SetPassword(false);
    editor->CInputPane::SetEditable(true);
    RECT r{};
    GetTextRect(&r);
    SelectFont();
    if (editor->CreateControl(kChoiceTextEditorId, attrs_, &r, window, window) != 0) {
        // The caller gets only null, so a control that could not be created has to be deleted
        // here.
        delete editor;
        return nullptr;
    }
    editor->SetSizing(1, 0);
    editor->SetKeyFilter(kTextEditorKeys);
    char text[256];
    const int32_t n = GetData(text, sizeof text);
    if (n > 0) editor->SetText(text, n);
    return editor;
}

CInputPane* CFieldWithChoices::CreateEditor() {
    if (!IsEditable()) return nullptr;
    if (IsChoiceOnly()) {
        if (!HasChoices()) return nullptr;
        CInputPane* popup = CreateChoicesPopup();
        if (popup) {
            // One of the two flags is set and the other cleared whenever an editor opens. EndEdit
            // relies on them to know whether it has a popup or a text editor to read.
            popupOpen_ = true;
            textEditorOpen_ = false;
        }
        return popup;
    }
    const POINT click = clickPoint_;
    // A click counts once. Without this reset, a later opening from the keyboard would be decided
    // by an old mouse position. An x of -1 means no click is known, and the text editor opens.
    clickPoint_ = POINT{-1, -1};
    if (click.x == -1 || (click.x >= contentRect_.left && click.x <= contentRect_.right)) {
        CInputPane* editor = CreateTextEditor();
        if (editor) {
            textEditorOpen_ = true;
            popupOpen_ = false;
            if (state_ & 0x4) editor->Activate();
        }
        return editor;
    }
    if (Inside(arrowRect_, click.x, click.y) && HasChoices()) {
        CInputPane* popup = CreateChoicesPopup();
        if (popup) {
            popupOpen_ = true;
            textEditorOpen_ = false;
        }
        return popup;
    }
    return nullptr;
}

void CFieldWithChoices::Click(int x, int y) {
    // Stored before the base class handles the click, so the point is in place when CreateEditor
    // reads it to choose between text editor and popup.
    clickPoint_ = POINT{x, y};
    CLongField::Click(x, y);
}

int CFieldWithChoices::TrackEditorMouse(CBoxFormLink* link, CBox**, POINT point) {
    if (IsChoiceOnly()) return 0;
    auto* form = dynamic_cast<CForm*>(link);
    if (!form) return 0;
    const bool outside = point.x < contentRect_.left || point.x > contentRect_.right;
    if (outside && Inside(arrowRect_, point.x, point.y) && HasChoices()) {
        // Remembered because both flags are cleared before it is needed. A click on the arrow
        // replaces an open text editor with the popup, while an open popup is only closed, so the
        // arrow works as a switch.
        const bool hadText = textEditorOpen_;
        form->DestroyEditor();
        textEditorOpen_ = popupOpen_ = false;
        if (hadText) {
            clickPoint_ = point;
            form->OpenEditor();
        }
    } else if (!outside && popupOpen_) {
        form->DestroyEditor();
        popupOpen_ = false;
        // Set before OpenEditor so that CreateEditor finds a point within the text and opens the
        // text editor in place of the popup.
        clickPoint_ = point;
        form->OpenEditor();
        if (CInputPane* editor = form->Editor()) editor->DoCommandLocally(23);
    }
    return form->Editor() != nullptr ? 1 : 0;
}

int CFieldWithChoices::EndEdit(CInputPane* editor) {
    if (popupOpen_) {
        // The value is read while the popup is still there; it is set only after the list is
        // hidden and the flag cleared.
        const int32_t value = ValueFromPopup(editor);
        // The popup goes before the value shows.
        if (auto* list = dynamic_cast<CChoicesPopupList*>(editor)) list->HidePopup();
        popupOpen_ = false;
        SetValue(value);
        return 0;
    }
    if (textEditorOpen_) {
        // A missing editor counts as a failed length, so both cases return 6001 and keep the old
        // text. A result of 0 means the edit was stored, and -1 that no editor was open.
        const int32_t length = editor ? editor->GetTextLength() : -1;
        if (length < 0) {
            textEditorOpen_ = false;
            return 6001;
        }
        if (length == 0) {
            SetData("", 0);
        } else {
            char text[kLongestText];
            // Longer input is cut to 255 bytes. The count that comes back is limited to 0 to 255
            // as well, because SetData refuses a negative one.
            const int32_t got = editor->GetText(text, std::min<int32_t>(length, kLongestText));
            SetData(text, std::max<int32_t>(0, std::min<int32_t>(got, kLongestText)));
        }
        textEditorOpen_ = false;
        return 0;
    }
    return -1;
}

int CFieldWithChoices::WantsEditor(int character, int keyCode) {
    const int wants = CLongField::WantsEditor(character, keyCode);
    // In a choice-only field the space bar alone opens the list, and only if the base class
    // agrees.
    if (IsChoiceOnly()) return wants && character == ' ' ? 1 : 0;
    return wants;
}

int CFieldWithChoices::DoCommand(int32_t command) {
    if (command == kCmdClear) {
        // A choice-only field is cleared through its value, and the text follows. A field that can
        // be typed in loses only its text; the value is not touched here.
        if (IsChoiceOnly()) SetValue(0);
        else StoreText("", 0);
        return 0;
    }
    return CLongField::DoCommand(command);
}

void CFieldWithChoices::UpdateMenus() {
    if (!IsChoiceOnly() || !(attrs_ & kBoxEditable)) {
        CLongField::UpdateMenus();
        return;
    }
    // Only Copy applies to a list that cannot be typed in.
    attrs_ &= ~kBoxEditable;
    CLongField::UpdateMenus();
    // The test at the top let only editable fields through, so setting the bit again restores
    // attrs_ exactly.
    attrs_ |= kBoxEditable;
}

// ---------------------------------------------------------------------------------------------
// CEnum

CEnum::CEnum() { choiceAttrs_ = kChoiceOnly; }

const PropertyTableEntry* CEnum::GetPropertyTable() const { return kEnumTable; }
bool CEnum::IsClass(int32_t classId) const { return classId == 28 || CFieldWithChoices::IsClass(classId); }

StatusCode CEnum::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CFieldWithChoices::AttachToOwner(owner, moreFollows);
    // WriteProperties leaves out the text of a choice-only field, so it is built again from the
    // value here, once moreFollows is 0.
    if (moreFollows == 0 && IsChoiceOnly()) UpdateTextFromValue();
    return st;
}

void CEnum::GetValueProperty(int32_t* id, int32_t* type) {
    // Reports a number where the base class reports a text handle, which is why StoreText does not
    // ask the form's data hook for a CEnum.
    if (id) *id = 11;
    if (type) *type = propLong;
}

void CEnum::DoKey(int character, int) {
    if (!IsEditable()) return;
    // Space and key 13 act as a click. The point 0,0 does not matter for a choice-only field,
    // since CreateEditor opens the popup without looking at it.
    if (character == ' ' || character == 13) Click(0, 0);
}

void CEnum::GetDropDownRect(RECT* rect) {
    // The whole field counts as the drop-down area, not just the arrow.
    if (rect) *rect = absRect_;
}

// The two maker functions are private to this source, so this call is what makes them available
// for creating the classes by id.
void InstallChoiceFieldFactories() {
    InstallFrameworkClassFactory(91, "CFieldWithChoices", &MakeChoices);
    InstallFrameworkClassFactory(28, "CEnum", &MakeEnum);
}
