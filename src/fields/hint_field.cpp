// The help-text field.
#include "fields/hint_field.h"

#include "fields/concat_field.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Keeps the hint twice: as the property's handle and as a string of limited length that drawing
// uses. SetProperty refreshes the string after the base class has stored the handle. Draw leaves a
// field with data to the base class and otherwise draws the frame, selection, dimmed hint and
// focus itself, in that order.
const PropertyTableEntry kHelpTextTable[] = {
    {"CHelpTextField", propCString, 0, 0, 119},
    QN_BOX_PROPERTY_ROWS(CHelpTextField),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CHelpTextField, h_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CHelpTextField, maxChars_), 0, 26},
    {"hTextWhenBlank", propTextHandle, QN_PROPERTY_OFFSET(CHelpTextField, hTextWhenBlank_), 0, 30},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr size_t kMostHint = 255;

CPropertyRoot* MakeHelpText() { return new CHelpTextField(); }

}  // namespace

void DrawDimmedHint(CBox* box, const RECT& rect, const std::string& hint) {
    if (hint.empty()) return;
    const uint32_t saved = box->attrs_;
    // Dimming is a bit in the box's own attributes, so the old attributes are saved and put back;
    // otherwise later text in this box would be dimmed too.
    box->attrs_ |= kBoxDim;
    box->DrawBoxText(rect, hint.data(), static_cast<int32_t>(hint.size()));
    box->attrs_ = saved;
}

CHelpTextField::~CHelpTextField() {
    if (hTextWhenBlank_) FreeHandle(&hTextWhenBlank_);
}

const PropertyTableEntry* CHelpTextField::GetPropertyTable() const { return kHelpTextTable; }
bool CHelpTextField::IsClass(int32_t classId) const { return classId == 119 || CStringField::IsClass(classId); }

StatusCode CHelpTextField::SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) {
    const StatusCode st = CStringField::SetProperty(id, data, length, sourceType);
    // Only a successful store of property 30, the blank text, may change the hint; after a failure
    // the old hint stays.
    if (id == 30 && st == 0) {
        // An empty text keeps the hint there was.
        const std::string raw = HandleString(hTextWhenBlank_, kMostHint + 4);
        std::string text = CutUtf8(raw.data(), raw.size(), kMostHint);
        if (!text.empty()) hint_ = std::move(text);
    }
    return st;
}

void CHelpTextField::Draw(int how) {
    if (GetDataLength() > 0) {
        CStringField::Draw(how);
        return;
    }
    if (!BoxRectInClip(this, absRect_)) return;
    // The frame is drawn only when bit 2 of the argument asks for it, while the hint is drawn
    // either way.
    if (how & 2) DrawFrame(absRect_);
    DrawSelectionHighlight();
    DrawDimmedHint(this, contentRect_, hint_);
    DrawFocus();
}

void InstallHelpTextFactory() { InstallFrameworkClassFactory(119, "CHelpTextField", &MakeHelpText); }
