// The colour field.
#include "fields/colour_field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fields/colour_popup.h"
#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/theme_state.h"
#include "platform/ui/window.h"
#include "windows/form.h"
#include "windows/window_utils.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Paints a colour word as a swatch and lets the user replace it from a popup of swatches.
// UpdateAbsoluteRects divides the field into swatch and arrow, and Draw and GetBestSize work from
// those rectangles. CreateChoicesPopup swaps the value into the platform's byte order for the
// popup, and EndEdit swaps the popup's colour back before it goes through SetValue.
const PropertyTableEntry kColourTable[] = {
    {"CColourField", propCString, 0, 0, 58},
    QN_CHOICE_PROPERTY_ROWS(CColourField),
    {"FormResID", propShort, QN_PROPERTY_OFFSET(CColourField, formResId_), 0, 12},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int32_t kFormStrings = 1710;

CPropertyRoot* MakeColourField() { return new CColourField(); }

}  // namespace

CColourField::CColourField() { choiceAttrs_ = kChoiceOnly; }

const PropertyTableEntry* CColourField::GetPropertyTable() const { return kColourTable; }
bool CColourField::IsClass(int32_t classId) const { return classId == 58 || CFieldWithChoices::IsClass(classId); }

// Names CLongField directly, so any handling of values in the choice class is bypassed and the
// word goes in as a plain number.
StatusCode CColourField::SetValue(int32_t value) { return CLongField::SetValue(value); }

int32_t CColourField::GetToolTipText(char* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return 0;
    std::string text;
    if (!GetListText(kFormStrings, 3, &text)) return CFieldWithChoices::GetToolTipText(buffer, capacity);
    // Copies no terminator, so the caller must rely on the returned length: a 10-byte text with
    // capacity 4 copies 4 bytes and returns 4.
    const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(text.size()));
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    return n;
}

void CColourField::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 11;
    if (type) *type = propLong;
}

void CColourField::UpdateAbsoluteRects() {
    CField::UpdateAbsoluteRects();
    // Taken before the arrow is cut off, so that frame and focus enclose swatch and arrow
    // together.
    const RECT inset = contentRect_;
    arrowRect_ = RECT{0, 0, 0, 0};
    if (attrs_ & kBoxEditable) {
        // With content from 0 to 100 and an arrow 16 wide, the swatch keeps 0 to 84 and the arrow
        // gets 84 to 100. A field that is not editable keeps the full width and an empty arrow.
        const int w = GetPopupArrowWidth(absRect_);
        arrowRect_ = RECT{contentRect_.right - w, contentRect_.top, contentRect_.right, contentRect_.bottom};
        contentRect_.right -= w;
    }
    frameRect_ = focusRect_ = inset;
}

void CColourField::Draw(int how) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (how & 2) DrawFrame(absRect_);
    DrawSelectionHighlight();
    if (contentRect_.right > contentRect_.left && contentRect_.bottom > contentRect_.top) {
        int32_t value = 0;
        GetValue(&value);
        // The swatch draws the word's red, green and blue, whatever its low byte holds.
        const COLORREF saved = SetForeColorRGB(PackedToRGB(static_cast<uint32_t>(value)));
        PaintRectangle(contentRect_);
        SetForeColorRGB(saved);
    }
    if ((how & 2) && (attrs_ & kBoxEditable)) {
        // The one-pixel trim holds for this drawing only. Without putting the saved rectangle
        // back, each draw would shrink the arrow further.
        const RECT arrow = arrowRect_;
        if (!GetBackgroundPicture()) {
            arrowRect_.top += 1;
            arrowRect_.bottom -= 1;
        }
        DrawPressed(0, 0);
        arrowRect_ = arrow;
    }
    DrawFocus();
}

bool CColourField::GetBestSize(RECT* rect, int, int) {
    if (!rect) return false;
    const int contentW = contentRect_.right - contentRect_.left, contentH = contentRect_.bottom - contentRect_.top;
    const int arrowW = arrowRect_.right - arrowRect_.left, arrowH = arrowRect_.bottom - arrowRect_.top;
    // A swatch at most 3 wide asks for more room: content 2 and arrow 16 give 16 + 7 - 2 = 21.
    // Otherwise the present width is kept; the height works alike with 5 and 9.
    const int width = contentW > 3 ? bounds_.right - bounds_.left : arrowW + 7 - contentW;
    const int height = contentH > 5 ? bounds_.bottom - bounds_.top : arrowH + 9 - contentH;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return true;
}

CInputPane* CColourField::CreateChoicesPopup() {
    CPane* window = GetWindow();
    if (!window) return nullptr;
    int32_t value = 0;
    GetValue(&value);
    CColourPopupForm* popup = nullptr;
    if (CColourPopupForm::Open(absRect_.left, absRect_.bottom, SwapColourBytes(static_cast<uint32_t>(value)), formResId_,
                               window, this, &popup) != 0)
        return nullptr;
    // A button still pressed goes on into the popup.
    if (IsMouseDown() && popup->GetHWND()) PostMessageW(popup->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 6));
    return popup;
}

int CColourField::EndEdit(CInputPane* editor) {
    if (!popupOpen_) return CFieldWithChoices::EndEdit(editor);
    // Cleared before the popup is examined, so a repeated call takes the base path above.
    popupOpen_ = false;
    auto* popup = dynamic_cast<CColourPopupForm*>(editor);
    if (!popup) return 0;
    uint32_t colour = 0;
    if (popup->GetData(&colour, 4) != 4) return 0;
    // The colour is already in a local variable, so the popup is not needed again once it is
    // hidden.
    popup->HidePopup();
    SetValue(static_cast<int32_t>(SwapColourBytes(colour)));
    return 0;
}

void InstallColourFieldFactory() { InstallFrameworkClassFactory(58, "CColourField", &MakeColourField); }
