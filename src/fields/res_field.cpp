// Resource-id fields: the id as value, the Delete key, icons drawn from the id, allowed id ranges
// and the text field with an icon strip.
#include "fields/res_field.h"

#include <algorithm>

#include "graphics/drawing/app_palette.h"
#include "graphics/drawing/bevel_frames.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/icon_resources.h"
#include "graphics/drawing/theme_state.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/menu_state.h"
#include "windows/pane.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Fields whose value is a 16-bit resource id shown as an icon. SetValue offers a new id to the
// form through FormTakesValue and stores it only when that returns 0; GetValue passes the stored
// id through FormValue. CIconField gets its editor from the installed chooser hooks, and EndEdit
// sends the chosen id back through SetValue. CStringWithIcon derives from the text field instead,
// so it has its own id handling, and it moves contentRect_ for a moment to make the inherited text
// code work to the right of the icon.
#define QN_RES_ROWS(Class) \
    QN_BOX_PROPERTY_ROWS(Class), {"ResourceID", propShort, QN_PROPERTY_OFFSET(Class, resourceId_), 0, 12}

const PropertyTableEntry kResTable[] = {{"CResField", propCString, 0, 0, 31}, QN_RES_ROWS(CResField), {"", 0, 0, 0, 0}};
const PropertyTableEntry kIconTable[] = {{"CIconField", propCString, 0, 0, 32}, QN_RES_ROWS(CIconField), {"", 0, 0, 0, 0}};
const PropertyTableEntry kSmallIconTable[] = {
    {"CSmallIconField", propCString, 0, 0, 33}, QN_RES_ROWS(CSmallIconField), {"", 0, 0, 0, 0}};
const PropertyTableEntry kStringWithIconTable[] = {
    {"CStringWithIcon", propCString, 0, 0, 38},
    QN_BOX_PROPERTY_ROWS(CStringWithIcon),
    {"h", propTextHandle, QN_PROPERTY_OFFSET(CStringWithIcon, h_), 0, 9},
    {"MaxChars", propLong, QN_PROPERTY_OFFSET(CStringWithIcon, maxChars_), 0, 26},
    {"ResourceID", propShort, QN_PROPERTY_OFFSET(CStringWithIcon, resourceId_), 0, 12},
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int kKeyDelete = 46;
constexpr int32_t kCmdPaste = 20, kCmdClear = 21;
constexpr uint32_t kAttrBevel = 0x8000;
constexpr uint32_t kAttrTinted = 0x20000;
constexpr int kMissingIconSide = 32;

// One set of hooks shared by all icon fields. Both pointers are null until SetIconChooserHooks
// runs, and until then CreateEditor returns null.
IconChooserHooks gChooserHooks;

CPropertyRoot* MakeRes() { return new CResField(); }
CPropertyRoot* MakeIcon() { return new CIconField(); }
CPropertyRoot* MakeSmallIcon() { return new CSmallIconField(); }
CPropertyRoot* MakeStringWithIcon() { return new CStringWithIcon(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CResField

const PropertyTableEntry* CResField::GetPropertyTable() const { return kResTable; }
bool CResField::IsClass(int32_t classId) const { return classId == 31 || CField::IsClass(classId); }

StatusCode CResField::GetValue(int32_t* value) {
    if (!value) return 0;
    *value = FormValue(this, resourceId_);
    return 1;
}

// Returns 1 on every path. A FormTakesValue result of 1 ends the work here, 0 stores the id in the
// field, and any other result skips the store but still runs the rules and redraws.
StatusCode CResField::SetValue(int32_t value) {
    const int taken = FormTakesValue(this, value);
    if (taken == 1) return 1;
    if (taken == 0) {
        // Only the low 16 bits are compared and kept: 65537 becomes 1, so it counts as unchanged
        // when the id is already 1. An unchanged id runs no rules and causes no redraw.
        if (static_cast<int16_t>(value) == resourceId_) return 1;
        resourceId_ = static_cast<int16_t>(value);
    }
    if (hOtherFields_) RunOtherFieldsRules(value);
    iconLookedUp_ = false;
    hasValue_ = value != 0;
    Invalidate(7);
    return 1;
}

// Property 12 is the ResourceID row of the property table, so the value is read and written as
// that short. Either pointer may be null.
void CResField::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 12;
    if (type) *type = propShort;
}

// Delete sets the id to 0 and reports the key as used. In a field that is not editable, the key is
// left to others by returning false.
bool CResField::PreviewKey(int keyCode) {
    if (keyCode != kKeyDelete || !IsEditable()) return false;
    SetValue(0);
    return true;
}

void CResField::LookUpIcon() {
    // A missing icon would be reported to the form's missing-resource operation, which does
    // nothing in this system's forms: the look-up only needs doing once.
    iconLookedUp_ = true;
}

// ---------------------------------------------------------------------------------------------
// CIconField

const PropertyTableEntry* CIconField::GetPropertyTable() const { return kIconTable; }
bool CIconField::IsClass(int32_t classId) const { return classId == 32 || CResField::IsClass(classId); }

// Adds the edges and the extras to the icon's size, measured from rect's left and top. A 32 by 32
// icon with a bevel over a background picture and no extras needs 32 + 2 * 2 = 36 pixels each way.
bool CIconField::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    if (!rect) return false;
    // With neither an id nor a value there is nothing to measure, and rect stays unchanged.
    if (resourceId_ == 0 && !hasValue_) return false;
    RECT icon{0, 0, kMissingIconSide, kMissingIconSide};
    // A failed look-up may have changed icon, and a width of zero or less is no use, so both cases
    // go back to the default square.
    if (GetIconResourceSize(&icon, resourceId_, 0) != 0 || icon.right <= icon.left)
        icon = RECT{0, 0, kMissingIconSide, kMissingIconSide};
    int grow = 0;
    if (attrs_ & kAttrBevel) grow = GetBackgroundPicture() ? 2 : 1;
    rect->right = rect->left + (icon.right - icon.left) + 2 * grow + extraWidth;
    rect->bottom = rect->top + (icon.bottom - icon.top) + 2 * grow + extraHeight;
    return true;
}

void CIconField::Draw(int how) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (how & 3) DrawSelectionHighlight();
    if (attrs_ & kAttrBevel) DrawBevelFrame(contentRect_, 4, 0, 0, 0);
    if (resourceId_ != 0) {
        if (!iconLookedUp_) LookUpIcon();
        DrawIconResource(contentRect_, resourceId_, 0);
    }
    DrawFocus();
}

// The base class must agree first; after that only a space opens the chooser, so other typing does
// not.
int CIconField::WantsEditor(int character, int keyCode) {
    return CResField::WantsEditor(character, keyCode) && character == ' ' ? 1 : 0;
}

void SetIconChooserHooks(const IconChooserHooks& hooks) { gChooserHooks = hooks; }

CInputPane* CIconField::CreateEditor() { return gChooserHooks.open ? gChooserHooks.open(this) : nullptr; }

// The id changes only when the result hook reports a choice; otherwise the old id stays. The
// return value is 0 either way.
int CIconField::EndEdit(CInputPane* editor) {
    int32_t id = 0;
    if (editor && gChooserHooks.result && gChooserHooks.result(editor, &id)) SetValue(id);
    return 0;
}

int CIconField::DoCommand(int32_t command) {
    // Paste is answered as handled although the id stays as it is.
    if (command == kCmdPaste) return 1;
    if (command == kCmdClear) {
        SetValue(0);
        // The form is told after SetValue, so it finds the id already cleared. GoToBox needs a
        // real CForm; a form link of another kind gets only the notification.
        if (CBoxFormLink* link = GetForm()) {
            link->NotifyBoxChanged(this);
            if (auto* form = dynamic_cast<CForm*>(link)) form->GoToBox(this);
        }
        return 1;
    }
    return 0;
}

void CIconField::UpdateMenus() {
    if (gMenuBar && IsEditable() && resourceId_ != 0) gMenuBar->EnableItem(kCmdClear);
}

void CIconField::UpdateAbsoluteRects() {
    CResField::UpdateAbsoluteRects();
    // Must follow the base call, which sets contentRect_ afresh; Draw uses the enlarged rectangle
    // for both the bevel and the icon.
    if (attrs_ & kAttrBevel) GrowRect(&contentRect_, 2, 2);
}

// Ranges are kept as given, without sorting or merging. One whose from is greater than its to
// takes up a slot but matches no id.
bool CIconField::AddIdRange(int16_t from, int16_t to) {
    if (rangeCount_ >= kMaxIdRanges) return false;
    ranges_[rangeCount_][0] = from;
    ranges_[rangeCount_][1] = to;
    ++rangeCount_;
    return true;
}

// Both ends belong to a range: after AddIdRange(128, 130), 128 and 130 are allowed and 131 is not,
// unless another range holds it.
bool CIconField::IsIdAllowed(int16_t id) const {
    if (rangeCount_ == 0) return true;
    for (int i = 0; i < rangeCount_; ++i)
        if (ranges_[i][0] <= id && id <= ranges_[i][1]) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// CSmallIconField

const PropertyTableEntry* CSmallIconField::GetPropertyTable() const { return kSmallIconTable; }
bool CSmallIconField::IsClass(int32_t classId) const { return classId == 33 || CResField::IsClass(classId); }

void CSmallIconField::Draw(int) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (attrs_ & kAttrTinted) {
        // The tint serves as background colour for this erase only; the previous colour is back
        // before the icon is drawn.
        const COLORREF saved = SetBackColorRGB(RGB(0, 160, 160));
        EraseRectangle(contentRect_);
        SetBackColorRGB(saved);
        SetForeColorRGB(GetSysColorEx(COLOR_WINDOWTEXT));
    }
    if (resourceId_ != 0) {
        if (!iconLookedUp_) LookUpIcon();
        DrawIconResource(contentRect_, resourceId_, kIconSmall);
    }
}

// ---------------------------------------------------------------------------------------------
// CStringWithIcon

const PropertyTableEntry* CStringWithIcon::GetPropertyTable() const { return kStringWithIconTable; }
bool CStringWithIcon::IsClass(int32_t classId) const { return classId == 38 || CStringField::IsClass(classId); }

StatusCode CStringWithIcon::GetValue(int32_t* value) {
    if (!value) return 0;
    *value = FormValue(this, resourceId_);
    return 1;
}

// Sets the id of the icon, not the text. It follows the same FormTakesValue results as
// CResField::SetValue but runs no other-field rules.
StatusCode CStringWithIcon::SetValue(int32_t value) {
    const int taken = FormTakesValue(this, value);
    if (taken == 1) return 1;
    if (taken == 0) {
        if (static_cast<int16_t>(value) == resourceId_) return 1;
        resourceId_ = static_cast<int16_t>(value);
    }
    iconLookedUp_ = false;
    // Only the icon strip changes.
    if (CPane* window = GetWindow()) {
        RECT strip = contentRect_;
        strip.right = strip.left + kIconStrip;
        window->InvalidateRect(strip);
    }
    return 1;
}

void CStringWithIcon::GetValueProperty(int32_t* id, int32_t* type) {
    if (id) *id = 12;
    if (type) *type = propShort;
}

bool CStringWithIcon::GetBestSize(RECT* rect, int extraWidth, int extraHeight) {
    // The text is measured without extras so that they are added only once: a text 80 wide with an
    // extra width of 4 gives 80 + 15 + 4 = 99.
    if (!CStringField::GetBestSize(rect, 0, 0)) return false;
    rect->right += kIconStrip + extraWidth;
    rect->bottom += extraHeight;
    return true;
}

void CStringWithIcon::Draw(int how) {
    if (!BoxRectInClip(this, absRect_)) return;
    if (how & 2) DrawFrame(absRect_);
    // A field being edited in place is drawn unselected under its editor.
    const uint32_t saved = attrs_;
    if (CBoxFormLink* form = GetForm(); form && form->FormFocusBox() == this && form->FormEditorOpen())
        attrs_ &= ~kBoxSelected;
    DrawSelectionHighlight();
    if (resourceId_ != 0) {
        if (!iconLookedUp_) iconLookedUp_ = true;
        RECT strip = contentRect_;
        // One pixel short of the strip, which leaves a gap: with a left edge of 10 the icon ends
        // at 24 and the text begins at 25.
        strip.right = strip.left + kIconStrip - 1;
        DrawIconResource(strip, resourceId_, (attrs_ & kBoxSelected) ? kIconHighlight : 0);
    }
    const RECT content = contentRect_;
    contentRect_.left += kIconStrip;
    // Bit 2 is removed because the frame was already drawn around the whole box; here contentRect_
    // excludes the icon.
    CStringField::Draw(how & ~2);
    contentRect_ = content;
    attrs_ = saved;
    DrawFocus();
}

// The editor is made while contentRect_ starts after the icon, so it is laid out over the text
// alone. The rectangle is put back afterwards, or later drawing would start another 15 pixels to
// the right.
CInputPane* CStringWithIcon::CreateEditor() {
    const RECT content = contentRect_;
    contentRect_.left += kIconStrip;
    CInputPane* editor = CStringField::CreateEditor();
    contentRect_ = content;
    return editor;
}

// Each number here must agree with the first row of the class's property table and with its
// IsClass.
void InstallResourceFieldFactories() {
    InstallFrameworkClassFactory(31, "CResField", &MakeRes);
    InstallFrameworkClassFactory(32, "CIconField", &MakeIcon);
    InstallFrameworkClassFactory(33, "CSmallIconField", &MakeSmallIcon);
    InstallFrameworkClassFactory(38, "CStringWithIcon", &MakeStringWithIcon);
}
