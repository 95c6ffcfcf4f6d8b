// The path picker and the owner-drawn field.
#include "fields/path_picker.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/diskfile.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/drawing_text.h"
#include "platform/gdi/gdi.h"
#include "runtime/resource_hooks.h"
#include "windows/file_dialogs.h"
#include "windows/form.h"
#include "windows/group.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Provides a path field with a browse button and a field whose inside is painted by its form. The
// picker cuts the button from the right of the text area in UpdateAbsoluteRects, Click remembers
// where the mouse went down, and CreateEditor uses that point to choose between text editor and
// file dialog. The owner-drawn field keeps its bytes in the inherited store but gives access to
// them through the picture methods alone.
const PropertyTableEntry kPathPickerTable[] = {
    {"CPathPicker", propCString, 0, 0, 62},
    QN_BOX_PROPERTY_ROWS(CPathPicker),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CPathPicker, h_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CPathPicker, maxChars_), 0, 26},
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kOwnerDrawTable[] = {
    {"COwnerDraw", propCString, 0, 0, 16},
    QN_BOX_PROPERTY_ROWS(COwnerDraw),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(COwnerDraw, h_), 0, 9},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int kButtonWidth = 15;
constexpr uint32_t kChooseFileFlags = 14;
// The longest path stored, in bytes; a longer one from the dialog is cut off at this length.
constexpr int32_t kMostPathBytes = 255;

CPropertyRoot* MakePathPicker() { return new CPathPicker(); }
CPropertyRoot* MakeOwnerDraw() { return new COwnerDraw(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CPathPicker

const PropertyTableEntry* CPathPicker::GetPropertyTable() const { return kPathPickerTable; }
bool CPathPicker::IsClass(int32_t classId) const { return classId == 62 || CStringField::IsClass(classId); }

StatusCode CPathPicker::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    // A path picker always has the edit frame.
    attrs_ |= kBoxFramed;
    return CStringField::AttachToOwner(owner, moreFollows);
}

void CPathPicker::UpdateAbsoluteRects() {
    CStringField::UpdateAbsoluteRects();
    buttonRect_ = contentRect_;
    // A content area from 0 to 100 gives a button from 85 to 100 and leaves the text 0 to 85. In a
    // field narrower than 15 the button takes the whole area and the text gets none.
    buttonRect_.left = std::max(contentRect_.left, contentRect_.right - kButtonWidth);
    contentRect_.right = buttonRect_.left;
}

void CPathPicker::Click(int x, int y) {
    // Stored before the base handles the click, so a CreateEditor call made from there already
    // finds the new point.
    lastClick_ = POINT{x, y};
    CStringField::Click(x, y);
}

CInputPane* CPathPicker::CreateEditor() {
    // Just x is compared. The starting value of -32768 lies left of the text edge, so a request
    // with no click before it opens the text editor.
    if (lastClick_.x <= contentRect_.right) return CStringField::CreateEditor();
    // Forgets the button click, so that the next request without a click edits the text instead of
    // opening the dialog again.
    lastClick_ = POINT{-32768, -32768};
    std::string browse;
    if (!HookedListString(445, 1, &browse)) browse = "Browse";
    unsigned char prompt[256];
    // The prompt is a length byte followed by the text, so it can hold 255 bytes at most.
    prompt[0] = static_cast<unsigned char>(std::min<size_t>(browse.size(), 255));
    std::memcpy(prompt + 1, browse.data(), prompt[0]);
    CDiskFile file;
    // Without a dialog, or when it is cancelled or fails, the text stays as it was.
    if (file.ChooseFile(0, 0, kChooseFileFlags, prompt) != 0) return nullptr;
    char path[kDialogPathBytes] = {};
    if (file.GetFullPath(path, sizeof path) != 0) return nullptr;
    const int32_t length = static_cast<int32_t>(std::min<size_t>(std::strlen(path), kMostPathBytes));
    SetData(path, length);
    // No editor opens on this path, so the focus is moved to the field here.
    if (auto* form = dynamic_cast<CForm*>(GetForm())) form->SetFocusBox(this, 0);
    Invalidate(7);
    return nullptr;
}

void CPathPicker::Draw(int how) {
    CStringField::Draw(how);
    const RECT& b = buttonRect_;
    if (b.right <= b.left) return;
    FrameRectangle(RECT{b.left, b.top - 1, b.right - 1, b.bottom});
    // Inside a parent of class 37 the button is drawn without its two shadow lines.
    if (!(parent_ && parent_->GetClassId() == 37)) {
        const uint32_t shadow = SystemColourWord(COLOR_BTNSHADOW);
        DrawColoredLine(b.left + 1, b.bottom - 1, b.right - 1, b.bottom - 1, shadow, 1);
        DrawColoredLine(b.right - 1, b.top, b.right - 1, b.bottom, shadow, 1);
    }
    static const char kDots[] = "...";
    const int width = TextWidth(kDots, 3);
    // Centred by the measured width: dots 9 wide in a button from 85 to 100 start at 88.
    RECT text{b.left + (b.right - b.left - width) / 2, b.top, b.right, b.bottom};
    DrawTextBox(kDots, 3, text, 0);
}

// ---------------------------------------------------------------------------------------------
// COwnerDraw

const PropertyTableEntry* COwnerDraw::GetPropertyTable() const { return kOwnerDrawTable; }
bool COwnerDraw::IsClass(int32_t classId) const { return classId == 16 || CVariableDataField::IsClass(classId); }

// The base is named explicitly because this class overrides SetData, GetData and GetDataLength to
// do nothing and return 0; an unqualified call would lose the bytes.
StatusCode COwnerDraw::SetPictureData(const void* bytes, int32_t count) {
    return CVariableDataField::SetData(bytes, count);
}

int32_t COwnerDraw::GetPictureData(void* buffer, int32_t capacity) {
    return CVariableDataField::GetData(buffer, capacity);
}

int32_t COwnerDraw::GetPictureDataLength() { return CVariableDataField::GetDataLength(); }

void COwnerDraw::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 28;
    if (type) *type = propHandle;
}

// The font is selected before the form draws, so it is in place for the form's own text, and the
// focus comes last so that it lies on top. When the form is not a CForm the inside stays undrawn.
void COwnerDraw::Draw(int how) {
    if (how & 2) DrawFrame(absRect_);
    DrawSelectionHighlight();
    SelectFont();
    if (auto* form = dynamic_cast<CForm*>(GetForm())) form->DrawOwnerDraw(this, POINT{absRect_.left, absRect_.top});
    DrawFocus();
}

void InstallPathPickerFactories() {
    // Each class number must agree with the one in the class's IsClass and in the first row of its
    // property table.
    InstallFrameworkClassFactory(62, "CPathPicker", &MakePathPicker);
    InstallFrameworkClassFactory(16, "COwnerDraw", &MakeOwnerDraw);
}
