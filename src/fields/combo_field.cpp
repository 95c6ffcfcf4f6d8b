// Combo and list fields over an open list (a list pane owned by the field).
#include "fields/combo_field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/controls/list_pane.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/theme_state.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "windows/form.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Keeps a list pane open inside a field and carries the choice between the two. The list is made
// when the field is attached or, failing that, when it is drawn, and FillNativeList copies the
// choice items into it. A click or an arrow key in the list leads through Choose to the field's
// SelectText, and Tab leads to TabOut. The field reads list_ only through NativeList, which checks
// the handler reference first, so a list that has gone reads as null.
const PropertyTableEntry kComboTable[] = {
    {"CComboBoxField", propCString, 0, 0, 61},
    QN_COMBO_PROPERTY_ROWS(CComboBoxField),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kListBoxTable[] = {
    {"CListBoxField", propCString, 0, 0, 84},
    QN_COMBO_PROPERTY_ROWS(CListBoxField),
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int16_t kNativeListId = 32002;

CPropertyRoot* MakeCombo() { return new CComboBoxField(); }
CPropertyRoot* MakeListBox() { return new CListBoxField(); }

}  // namespace

// The open list of a combo field: a choice by click or by Up and Down gives the field its text,
// Tab gives the keyboard back.
class CComboList : public CListPane {
public:
    // The base class handles the key or click first, and the index before and after tells whether
    // the choice moved. Up and Down count only if it did, while a click counts even on the row
    // already chosen.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_KEYDOWN && wParam == VK_TAB && field_) {
            CComboBoxField* field = field_;
            field->TabOut();
            return 0;
        }
        if (message != WM_KEYDOWN && message != WM_LBUTTONDOWN) return CListPane::WindowProc(message, wParam, lParam);
        const int32_t before = CurrentIndex();
        HandlerRef self = MakeHandlerRef(this);
        const LRESULT r = CListPane::WindowProc(message, wParam, lParam);
        // Handling the message may end the list or part it from its field, so both are checked
        // before the index is read.
        if (!ResolveHandlerRef(self) || !field_) return r;
        // Clicks on the scroll bar strip are no choice: with a list 120 wide and a bar of 17, only
        // x below 103 counts.
        const bool chose = (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) ||
                           (message == WM_LBUTTONDOWN && GET_X_LPARAM(lParam) < ListWidth() - GetVScrollBarWidth());
        if (chose && CurrentIndex() >= 0 && (CurrentIndex() != before || message == WM_LBUTTONDOWN)) Choose();
        return r;
    }
    void Choose() {
        char text[256];
        // Asks for at most 255 bytes, one less than the buffer holds; a negative result leaves the
        // field unchanged.
        const int32_t n = GetItem(CurrentIndex(), 0, text, 255);
        if (n >= 0 && field_) field_->SelectText(text, n);
    }
    int ListWidth() {
        RECT r{};
        if (hwnd_) GetClientRect(hwnd_, &r);
        return r.right;
    }
    CComboBoxField* field_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// CComboBoxField

CComboBoxField::CComboBoxField() { choiceAttrs_ = 0; }

// The list points back at this field, so it must be parted from it before the field goes.
CComboBoxField::~CComboBoxField() { DeleteNativeList(); }

const PropertyTableEntry* CComboBoxField::GetPropertyTable() const { return kComboTable; }
bool CComboBoxField::IsClass(int32_t classId) const { return classId == 61 || CEnum::IsClass(classId); }

CComboList* CComboBoxField::NativeList() const { return ResolveHandlerRef(listRef_) ? list_ : nullptr; }

StatusCode CComboBoxField::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    // The base class runs first, so the checks below see the state after the change.
    StatusCode st = CEnum::SetProperty(id, data, length, sourceType);
    if (id == 73 && comboType_ == kDropDown) DeleteNativeList();
    if (id == 10 && NativeList()) FillNativeList();
    return st;
}

StatusCode CComboBoxField::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    // Waits until nothing more follows for this field. If there is no window yet, creation fails
    // quietly and Draw tries again.
    if (moreFollows == 0 && comboType_ == kOpenList && !NativeList()) CreateNativeList(true);
    return CEnum::AttachToOwner(owner, moreFollows);
}

void CComboBoxField::SetBounds(const RECT& rect) {
    CEnum::SetBounds(rect);
    MoveNativeList();
}

void CComboBoxField::MoveNativeList() {
    CComboList* list = NativeList();
    if (!list) return;
    // Leaves 18 pixels above the list for the line with the chosen text. Content 0, 0, 200, 100
    // puts the list at 10, 18, 198, 100.
    RECT r = contentRect_;
    r.left += 10;
    r.top += 18;
    r.right -= 2;
    list->SetFrame(r);
}

StatusCode CComboBoxField::QueueData(int32_t key, const void* bytes, int32_t length) {
    StatusCode st = CEnum::QueueData(key, bytes, length);
    // Data under key 80 refills an open list, so that its rows keep up with the field.
    if (key == 80 && NativeList()) FillNativeList();
    return st;
}

void CComboBoxField::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 9;
    if (type) *type = propTextHandle;
}

// Returns false and leaves the field without a list if there is no window, no room or the control
// cannot be made. titleOffset moves the top down by 19 for a field that draws its text above the
// list.
bool CComboBoxField::CreateNativeList(bool titleOffset) {
    CPane* window = GetWindow();
    if (!window || !window->GetHWND()) return false;
    RECT r{};
    GetDropDownRect(&r);
    r.left += 10;
    r.right -= 2;
    if (titleOffset) r.top += 19;
    if (r.right <= r.left || r.bottom <= r.top) return false;
    auto* list = new CComboList();
    if (list->CreateControl(kNativeListId, CListPane::kTexts | CListPane::kBorder, &r, window, window, nullptr) != 0) {
        list->Dispose();
        return false;
    }
    // Linked only after the control exists, so a list that failed to open never has a field to
    // call.
    list->field_ = this;
    list_ = list;
    listRef_ = MakeHandlerRef(list);
    FillNativeList();
    return true;
}

void CComboBoxField::DeleteNativeList() {
    if (CComboList* list = NativeList()) {
        // Cut before disposal, so that messages arriving while the list closes no longer reach the
        // field.
        list->field_ = nullptr;
        list->Dispose();
    }
    list_ = nullptr;
    listRef_ = HandlerRef{};
}

void CComboBoxField::FillNativeList() {
    CComboList* list = NativeList();
    if (!list) return;
    // Emptied first, or a refill would add the items a second time. Separators are left out, so
    // rows do not match positions in ChoiceItems: for A, separator, B the text B is the second
    // row.
    list->ResetContent();
    for (const ChoiceItem& item : ChoiceItems())
        if (!item.separator) list->AddText(item.name.c_str());
    // The field's text picks its item by the list's own prefix search.
    list->SelectText(Text().c_str());
    list->Invalidate();
}

void CComboBoxField::Draw(int how) {
    if (CComboList* list = NativeList()) {
        const uintptr_t background = reinterpret_cast<uintptr_t>(GetBackgroundPicture());
        // The picture's pointer serves only to notice a change; the list is a pane of its own and
        // must be told to repaint over the new background.
        if (background != lastBackground_) {
            lastBackground_ = background;
            list->Invalidate();
        }
    } else if (comboType_ == kOpenList) {
        // A field read before its window existed makes its list when it is first drawn.
        CreateNativeList(true);
    }
    // An open list bypasses the drawing of the base class, which is used for the other combo
    // types.
    if (comboType_ == kOpenList) {
        DrawOpenList(how, true);
        return;
    }
    CEnum::Draw(how);
}

// A field whose list stays open is its list and, above it, the chosen text: no drop-down
// button and no number of its own behind the list.
void CComboBoxField::DrawOpenList(int how, bool header) {
    if (!(how & 1) || !GetWindow()) return;
    if (!(attrs_ & kBoxTransparent)) DrawBevelFrame(absRect_, 7, 0, 1, 0);
    if (header) {
        // Only a text that names one of the items is a choice; a number left in the text by the
        // choice field's value is not shown.
        std::string text = Text();
        // With items Red and Blue, a leftover text of 7 matches neither and the line stays empty.
        bool named = false;
        for (const ChoiceItem& item : ChoiceItems())
            if (!item.separator && item.name == text) named = true;
        if (!named) text.clear();
        // The 18-pixel height is the same as the top offset in MoveNativeList; change both
        // together or text and list will overlap or drift apart.
        RECT line{contentRect_.left + 10, contentRect_.top, contentRect_.right - 2, contentRect_.top + 18};
        SelectFont();
        if (!text.empty() && line.right > line.left)
            DrawBoxText(line, text.data(), static_cast<int32_t>(text.size()));
    }
    DrawFocus();
}

// Key 40 is Down: it moves the keyboard focus from the field into its open list. Other keys, and
// fields without a list, give false.
bool CComboBoxField::PreviewKey(int keyCode) {
    if (keyCode != 40 || comboType_ != kOpenList) return false;
    CComboList* list = NativeList();
    if (!list) return false;
    if (list->GetHWND()) SetFocus(list->GetHWND());
    return true;
}

// Only a drop-down field gets an editor; for the other types the result is null.
CInputPane* CComboBoxField::CreateEditor() { return comboType_ == kDropDown ? CEnum::CreateEditor() : nullptr; }

// The order matters: the number is reset and any open editor removed before the text is stored, so
// neither step can overwrite the new choice. A negative length stores an empty text.
void CComboBoxField::SelectText(const char* text, int32_t length) {
    SetValue(-1);
    if (auto* form = dynamic_cast<CForm*>(GetForm())) form->DestroyEditor();
    StoreText(text, std::max<int32_t>(0, length));
    Invalidate(7);
}

void CComboBoxField::TabOut() {
    auto* form = dynamic_cast<CForm*>(GetForm());
    if (!form) return;
    // The form takes the focus back from the list before it gets the Tab key, so that it moves on
    // from there as if Tab had been typed in the field.
    if (form->GetHWND()) SetFocus(form->GetHWND());
    form->DoKey(9, 9);
}

// ---------------------------------------------------------------------------------------------
// CListBoxField

CListBoxField::CListBoxField() { comboType_ = kOpenList; }

const PropertyTableEntry* CListBoxField::GetPropertyTable() const { return kListBoxTable; }
bool CListBoxField::IsClass(int32_t classId) const { return classId == 84 || CComboBoxField::IsClass(classId); }

// Goes past CComboBoxField to CEnum, so MoveNativeList, which leaves room for a header line, does
// not run for this class.
void CListBoxField::SetBounds(const RECT& rect) { CEnum::SetBounds(rect); }

void CListBoxField::Draw(int how) {
    // Created without the title offset, because this class draws no text line above its list. A
    // failed attempt is repeated at the next draw.
    if (!NativeList()) CreateNativeList(false);
    if (CComboList* list = NativeList()) {
        const uintptr_t background = reinterpret_cast<uintptr_t>(GetBackgroundPicture());
        if (background != lastBackground_) {
            lastBackground_ = background;
            list->Invalidate();
        }
    }
    DrawOpenList(how, false);
}

// The numbers must agree with those in the property tables and in IsClass: 61 for the combo field
// and 84 for the list box field.
void InstallComboFieldFactories() {
    InstallFrameworkClassFactory(61, "CComboBoxField", &MakeCombo);
    InstallFrameworkClassFactory(84, "CListBoxField", &MakeListBox);
}
