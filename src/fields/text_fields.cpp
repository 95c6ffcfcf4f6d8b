// Text fields and the long field.
#include "fields/text_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "fields/button.h"
#include "fields/path_picker.h"
#include "fields/toolbar_spacer.h"
#include "graphics/controls/edit_pane.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "windows/group.h"
#include "windows/timer_task.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The first row carries the class id that IsClass answers to; the following rows tie a property
// name and id to a member's offset, and the row with the empty name closes the table. A member
// that changes type must still fit the type named in its row.
const PropertyTableEntry kStringFieldTable[] = {
    {"CStringField", propCString, 0, 0, 17},
    QN_BOX_PROPERTY_ROWS(CStringField),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CStringField, h_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CStringField, maxChars_), 0, 26},
    {"", 0, 0, 0, 0},
};
// The string field's own rows again, with offsets taken in the derived class and class id 18.
const PropertyTableEntry kFloatRightTable[] = {
    {"CFloatRightString", propCString, 0, 0, 18},
    QN_BOX_PROPERTY_ROWS(CFloatRightString),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CFloatRightString, h_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CFloatRightString, maxChars_), 0, 26},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kTitledBoxTable[] = {
    {"CTitledBox", propCString, 0, 0, 19},
    QN_BOX_PROPERTY_ROWS(CTitledBox),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CTitledBox, h_), 0, 9},
    {"", 0, 0, 0, 0},
};
// Id 11 of the Value row is also what GetValueProperty reports; the two must change together.
const PropertyTableEntry kLongFieldTable[] = {
    {"CLongField", propCString, 0, 0, 20},
    QN_BOX_PROPERTY_ROWS(CLongField),
    {"Value", propLong, QN_PROPERTY_OFFSET(CLongField, value_), 0, 11},
    {"Multiplier", propLong, QN_PROPERTY_OFFSET(CLongField, multiplier_), 0, 20},
    {"Min", propLong, QN_PROPERTY_OFFSET(CLongField, min_), 0, 21},
    {"Max", propLong, QN_PROPERTY_OFFSET(CLongField, max_), 0, 22},
    {"Increment", propLong, QN_PROPERTY_OFFSET(CLongField, increment_), 0, 23},
    {"hSprintfFmt", propTextHandle, QN_PROPERTY_OFFSET(CLongField, hSprintfFmt_), 0, 27},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int kEditorId = 32000;
// The most bytes of a text that CStringField::Draw reads; what follows is not drawn.
constexpr int32_t kMaxDrawn = 2048;
// Ends the widening in GetBestSize for a text whose wrapped height never comes down to the limit.
constexpr int kWidestWrap = 5000;

// Key filters: the keys an in-place editor hands back to its form.
const uint8_t kKeysInBoxArray[] = {9, 13, 0x91, 27, 38, 40, 37, 39, 8, 0};
// Enter (13) and the up and down arrows (38, 40) are missing here, so they stay with a wrapping
// editor, which needs them to move between lines. The 0 closes the list.
const uint8_t kKeysWrapping[] = {9, 0x91, 27, 0};
const uint8_t kKeysSingleLine[] = {9, 13, 0x91, 27, 38, 40, 0};

CPropertyRoot* MakeStringField() { return new CStringField(); }
CPropertyRoot* MakeFloatRight() { return new CFloatRightString(); }
CPropertyRoot* MakeTitledBox() { return new CTitledBox(); }
CPropertyRoot* MakeLongField() { return new CLongField(); }

// Makes room for the largest answer, then cuts the string to the count GetData returns; a negative
// count gives an empty string. The limit is in bytes and must not be negative, since it becomes
// the size of the string.
std::string ReadText(CBox* box, int32_t most) {
    std::string t(static_cast<size_t>(most), '\0');
    int32_t n = box->GetData(t.data(), most);
    t.resize(static_cast<size_t>(std::max(0, n)));
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CStringField

const PropertyTableEntry* CStringField::GetPropertyTable() const { return kStringFieldTable; }
// Answers for its own id, then asks the base class, so a CFloatRightString also counts as class
// 17.
bool CStringField::IsClass(int32_t classId) const { return classId == 17 || CVariableDataField::IsClass(classId); }

// The base class stores the property first, so the height test sees the new bounds: top 100 and
// bottom 117 become 100 and 118. Setting the stored 18-pixel rectangle again does not make it grow
// further.
StatusCode CStringField::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    StatusCode st = CVariableDataField::SetProperty(id, data, length, sourceType);
    // A 17-pixel field is one pixel short of the edit control's line: it is stored 18 high.
    if (id == 2 && length == 16 && bounds_.bottom - bounds_.top == 17) bounds_.bottom += 1;
    return st;
}

// Key 100 replaces the field's text at once. SetData's result is reduced to a status: negative
// becomes -1, anything else 0. Other keys go to the base class.
StatusCode CStringField::QueueData(int32_t key, const void* bytes, int32_t length) {
    if (key == 100) return SetData(bytes, length) < 0 ? -1 : 0;
    return CVariableDataField::QueueData(key, bytes, length);
}

// Measures the first 255 bytes unwrapped; a wrapping field then searches for a width at which the
// text is low enough. The result is laid out from the rectangle's own left and top, so the caller
// must set these, but an empty text zeroes the whole rectangle.
bool CStringField::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    std::string text = ReadText(this, 255);
    if (text.empty()) {
        *rect = RECT{0, 0, 0, 0};
        return true;
    }
    SelectFont();
    RECT m{};
    MeasureTextBox(text.data(), static_cast<int>(text.size()), &m, 0);
    int width = m.right - m.left, height = m.bottom - m.top;
    if (attrs_ & kBoxWrap) {
        // The limit is never below the unwrapped height, so a box lower than one line does not
        // force the search to its end. With a 16-pixel line and a content height of 30, the limit
        // is 30 and the width grows until one line holds the text.
        const int limit = std::max(height, static_cast<int>(contentRect_.bottom - contentRect_.top));
        // Starts at 1 at least, because a width of 0 is what the unwrapped measurement above
        // passes.
        int w = std::max(1, static_cast<int>(contentRect_.right - contentRect_.left));
        for (;;) {
            RECT wr{};
            MeasureTextBox(text.data(), static_cast<int>(text.size()), &wr, w);
            width = w;
            height = wr.bottom - wr.top;
            // The height belongs to the width just tried, so the pair kept on leaving the loop
            // fits together. The second test also ends the loop after one pass when the box is
            // already wider than the limit.
            if (height <= limit || w >= kWidestWrap) break;
            w = std::min(kWidestWrap, w + 5);
        }
    }
    rect->right = rect->left + width + extraWidth + 5;
    rect->bottom = rect->top + height + extraHeight;
    return true;
}

int32_t CStringField::GetDisplayText(void* buffer, int32_t capacity) {
    // A password shows as the box's stars, never as its text.
    if (attrs_ & kBoxPassword) return CBox::GetDisplayText(buffer, capacity);
    return CVariableDataField::GetDisplayText(buffer, capacity);
}

// Bit 2 of how asks for the frame and bit 1 for the text; highlight and focus are drawn for
// either. The order matters: the highlight lies under the text and the focus comes last.
void CStringField::Draw(int how) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (how & 2) DrawFrame(absRect_);
    DrawSelectionHighlight();
    if (how & 1) {
        std::string text = ReadText(this, kMaxDrawn);
        if (!text.empty()) {
            // A text wider than the box (a long path) stays inside it, off the boxes beside it;
            // the clip region it had (an update region may be several rectangles) comes back whole.
            HDC dc = GetCurrentDrawingContext();
            // GetClipRgn copies into a region that must already exist, hence the empty one. It
            // answers 1 when there was a clip region, 0 when there was none and -1 on failure.
            HRGN saved = dc ? CreateRectRgn(0, 0, 0, 0) : nullptr;
            const int hadClip = saved ? GetClipRgn(dc, saved) : -1;
            if (hadClip >= 0) IntersectClipRect(dc, absRect_.left, absRect_.top, absRect_.right, absRect_.bottom);
            DrawBoxText(contentRect_, text.data(), static_cast<int32_t>(text.size()));
            // With no earlier clip region (0), a null region takes the box's clip away again;
            // without this, later drawing would stay confined to this box. SelectClipRgn works on
            // a copy, so the saved region can be deleted next.
            if (hadClip >= 0) SelectClipRgn(dc, hadClip == 1 ? saved : nullptr);
            if (saved) DeleteObject(saved);
        }
    }
    DrawFocus();
}

// Builds the edit control over the text rectangle and fills it with the field's text. Null means
// there is no window or the control could not be made; EndEdit is the way back from editor to
// field.
CInputPane* CStringField::CreateEditor() {
    CPane* window = GetWindow();
    if (!window) return nullptr;
    auto* editor = new CEditPane();
    editor->SetLineMode((attrs_ & kBoxWrap) ? CEditPane::kWrapped : CEditPane::kSingleLine);
    editor->SetPassword((attrs_ & kBoxPassword) != 0);
    // The qualified name calls CInputPane's own version, even where CEditPane overrides it.
    editor->CInputPane::SetEditable(IsEditable());
    RECT r{};
    GetTextRect(&r);
    SelectFont();
    // A result other than 0 is a failure; the editor is deleted here, so the caller has nothing to
    // free.
    if (editor->CreateControl(kEditorId, attrs_, &r, window, window) != 0) {
        delete editor;
        return nullptr;
    }
    editor->SetSizing(1, 3);
    // A MaxChars of 0 or less sets no limit.
    if (maxChars_ > 0) editor->SetTextLimit(maxChars_);
    // Reads the full length, not the 255 or 2048 bytes used for measuring and drawing: EndEdit
    // stores the editor's whole text back, so a shortened copy would lose the rest of the data.
    const int32_t length = GetDataLength();
    if (length > 0) {
        std::string text = ReadText(this, length);
        editor->SetText(text.data(), static_cast<int32_t>(text.size()));
    }
    // A parent of class 114 is tested first, so its longer key list, with left, right and
    // backspace, applies even to a wrapping field.
    if (parent_ && parent_->GetClassId() == 114) editor->SetKeyFilter(kKeysInBoxArray);
    else if (attrs_ & kBoxWrap) editor->SetKeyFilter(kKeysWrapping);
    else editor->SetKeyFilter(kKeysSingleLine);
    return editor;
}

// Stores the editor's text in the field. A negative length returns 6001 and leaves the field as it
// was; an emptied editor stores an empty text; without an editor there is nothing to do and the
// answer is 0.
int CStringField::EndEdit(CInputPane* editor) {
    if (!editor) return 0;
    const int32_t length = editor->GetTextLength();
    if (length < 0) return 6001;
    std::string text(static_cast<size_t>(length), '\0');
    int32_t got = length > 0 ? editor->GetText(text.data(), length) : 0;
    text.resize(static_cast<size_t>(std::max(0, got)));
    SetData(text.data(), static_cast<int32_t>(text.size()));
    return 0;
}

// Measures with the font now selected, so the caller must select the field's font first, as
// AdjustCursor does. A single line may be one pixel too wide: at a content width of 100, 101 still
// fits and 102 does not. A wrapping field compares heights instead.
bool CStringField::TextOverflows(const char* text, int32_t length) {
    if (length <= 0) return false;
    const int width = contentRect_.right - contentRect_.left;
    if (!(attrs_ & kBoxWrap)) return TextWidth(text, length) > width + 1;
    RECT wr{};
    MeasureTextBox(text, length, &wr, std::max(1, width));
    return wr.bottom - wr.top > contentRect_.bottom - contentRect_.top;
}

void CStringField::AdjustCursor() {
    CVariableDataField::AdjustCursor();
    // Compares the exact class id rather than asking IsClass, which keeps derived classes out. A
    // password field stops here too, as the hover help would show its text.
    if (GetClassId() != 17 || (attrs_ & kBoxPassword)) return;
    CPane* window = GetWindow();
    if (!window) return;
    std::string text = ReadText(this, 255);
    // The measuring is done between BeginDraw and EndDraw, and the early return comes after
    // EndDraw so that the two stay paired.
    window->BeginDraw();
    SelectFont();
    bool overflows = TextOverflows(text.data(), static_cast<int32_t>(text.size()));
    window->EndDraw();
    if (!overflows) return;
    POINT p{};
    if (CBoxFormLink* form = GetForm()) form->FormMousePosition(&p);
    // The form's mouse position is in window coordinates, while the help is placed on the screen.
    // Without a form the point stays 0,0, the window's origin.
    window->LocalToScreen(&p);
    ShowHoverHelp(window, &contentRect_, text.data(), static_cast<int>(text.size()), p.x, p.y, true, nullptr);
}

// ---------------------------------------------------------------------------------------------
// CFloatRightString

const PropertyTableEntry* CFloatRightString::GetPropertyTable() const { return kFloatRightTable; }
bool CFloatRightString::IsClass(int32_t classId) const { return classId == 18 || CStringField::IsClass(classId); }

// Follows the same order as the string field's Draw, but sets one unwrapped line of at most 255
// bytes without narrowing the clip region to the box.
void CFloatRightString::Draw(int how) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (how & 2) DrawFrame(absRect_);
    DrawSelectionHighlight();
    if (how & 1) {
        std::string text = ReadText(this, 255);
        if (!text.empty()) {
            SelectFont();
            FontInfo info;
            GetFontMetrics(&info);
            // A content right edge of 200 and a text width of 260 start the text at -60. The font
            // must be selected before this, since both the width and the ascent depend on it.
            const int width = TextWidth(text.data(), static_cast<int>(text.size()));
            // flush right, free to run past the left edge
            MoveToPoint(contentRect_.right - width, contentRect_.top + info.ascent);
            DrawTextRun(text.data(), static_cast<int>(text.size()));
        }
    }
    DrawFocus();
}

// ---------------------------------------------------------------------------------------------
// CTitledBox

const PropertyTableEntry* CTitledBox::GetPropertyTable() const { return kTitledBoxTable; }
bool CTitledBox::IsClass(int32_t classId) const { return classId == 19 || CVariableDataField::IsClass(classId); }

// Clears the framed and editable bits and sets the disabled one; the other attributes stay.
void CTitledBox::NeverEditable() { attrs_ = (attrs_ & ~(kBoxFramed | kBoxEditable)) | kBoxDisabled; }

StatusCode CTitledBox::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    StatusCode st = CVariableDataField::SetProperty(id, data, length, sourceType);
    // Applied after the base class has handled property 3, so that a value arriving that way
    // cannot make the box editable or framed.
    if (id == 3) NeverEditable();
    return st;
}

StatusCode CTitledBox::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    // Covers a box that never received property 3; done before the base class attaches it, which
    // then finds the final attributes.
    NeverEditable();
    return CVariableDataField::AttachToOwner(owner, moreFollows);
}

// Goes straight to CBox, past anything the classes in between do at this step.
void CTitledBox::UpdateAbsoluteRects() { CBox::UpdateAbsoluteRects(); }

// Ignores how and draws everything: the frame first, then the title's plate over its top edge,
// then the title itself.
void CTitledBox::Draw(int) {
    if (!BoxRectInClip(this, absRect_)) return;
    SelectFont();
    FontInfo info;
    GetFontMetrics(&info);
    const int line = info.ascent + info.descent;
    RECT frame = absRect_;
    // Lowers the top edge by half a line so that it runs behind the middle of the title: with a
    // 16-pixel line, 8 pixels down.
    frame.top += line / 2;
    if (frame.right > frame.left && frame.bottom > frame.top) DrawBevelFrame(frame, 5, 0, 0, 1);
    std::string title = ReadText(this, 255);
    if (title.empty()) return;
    const int width = TextWidth(title.data(), static_cast<int>(title.size()));
    // A box at left 10 with a title 60 wide gets a plate from 15 to 80; the text starts one pixel
    // inside it, which leaves 4 pixels on the right.
    RECT tr{absRect_.left + 5, absRect_.top, absRect_.left + 5 + width + 5, absRect_.top + line};
    DrawBevelFrame(tr, 7, 1, 0, 0);
    RECT text = tr;
    text.left += 1;
    DrawBoxText(text, title.data(), static_cast<int32_t>(title.size()));
}

// ---------------------------------------------------------------------------------------------
// CLongField

CLongField::~CLongField() {
    // The field owns the handle of its format text, which is 0 when none was set.
    if (hSprintfFmt_) FreeHandle(&hSprintfFmt_);
}

const PropertyTableEntry* CLongField::GetPropertyTable() const { return kLongFieldTable; }
bool CLongField::IsClass(int32_t classId) const { return classId == 20 || CField::IsClass(classId); }

// Asks the form first, so a stored value may be out of date while a hook supplies the value. A
// null box or a box without a form gives the stored value.
int32_t FormValue(CBox* box, int32_t stored) {
    if (CBoxFormLink* form = box ? box->GetForm() : nullptr) {
        int32_t v = 0;
        if (form->GetValueHook(box, &v)) return v;
    }
    return stored;
}

int FormTakesValue(CBox* box, int32_t value) {
    CBoxFormLink* form = box ? box->GetForm() : nullptr;
    if (!form) return 0;
    const int answer = form->SetValueHook(box, value);
    // Any answer other than 0 or 1 becomes 2, so callers have three cases to handle; -1, for
    // instance, means drawing again.
    return answer == 0 ? 0 : answer == 1 ? 1 : 2;
}

StatusCode CLongField::GetValue(int32_t* value) {
    if (!value) return 0;
    *value = FormValue(this, value_);
    return 1;
}

// With no hook taking the value, setting 5 over 5 does nothing, and 8 over 5 is stored and
// redrawn. When the form takes the value, value_ is left alone, and answer 2 redraws even if the
// number equals value_.
StatusCode CLongField::SetValue(int32_t value) {
    const int taken = FormTakesValue(this, value);
    if (taken == 1) return 1;
    if (taken == 2 || value != value_) {
        if (taken == 0) value_ = value;
        textCurrent_ = false;
        Invalidate(1);
    }
    return 1;
}

bool CLongField::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    // Equal limits, as in a new field where both are 0, give no range to measure, so a fixed size
    // is added to the right and bottom the caller passed in.
    if (min_ == max_) {
        rect->right += extraWidth + 40;
        rect->bottom += extraHeight + 18;
        return true;
    }
    // 16 bytes are enough for the longest 32-bit value, -2147483648, which takes 11 characters and
    // the closing zero.
    char lo[16], hi[16];
    std::snprintf(lo, sizeof lo, "%d", static_cast<int>(min_));
    std::snprintf(hi, sizeof hi, "%d", static_cast<int>(max_));
    RECT a{}, b{};
    MeasureTextBox(lo, static_cast<int>(std::strlen(lo)), &a, 0);
    MeasureTextBox(hi, static_cast<int>(std::strlen(hi)), &b, 0);
    // Either limit can be the wider one: from -100 to 99 the minimum decides.
    rect->right = rect->left + std::max(a.right - a.left, b.right - b.left) + extraWidth;
    rect->bottom = rect->top + (b.bottom - b.top) + extraHeight;
    return true;
}

void CLongField::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 11;
    if (type) *type = propLong;
}

// One call covers this file's four classes and the button, spacer and path picker ones. The ids
// must agree with IsClass and with the first rows of the property tables.
void InstallTextFieldFactories() {
    InstallButtonFactories();
    InstallToolbarSpacerFactory();
    InstallPathPickerFactories();
    InstallFrameworkClassFactory(17, "CStringField", &MakeStringField);
    InstallFrameworkClassFactory(18, "CFloatRightString", &MakeFloatRight);
    InstallFrameworkClassFactory(19, "CTitledBox", &MakeTitledBox);
    InstallFrameworkClassFactory(20, "CLongField", &MakeLongField);
}
