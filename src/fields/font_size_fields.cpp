// Font size and font name choices and their editors.
#include "fields/font_size_fields.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/resources/resource_chain.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/font_table.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "windows/application.h"
#include "windows/form.h"
#include "windows/window_table.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PropertyTableEntry kSizeTable[] = {
    {"CSizeSelector", propCString, 0, 0, 87},
    QN_COMBO_PROPERTY_ROWS(CSizeSelector),
    {"", 0, 0, 0, 0},
};
const PropertyTableEntry kFontTable[] = {
    {"CFontPicker", propCString, 0, 0, 81},
    QN_COMBO_PROPERTY_ROWS(CFontPicker),
    {"", 0, 0, 0, 0},
};
#pragma GCC diagnostic pop

constexpr int32_t kFormStrings = 1710;
constexpr int16_t kFontEditorId = 32000, kSizeEditorId = 32001;
constexpr int32_t kToolbarFormClass = 45;
constexpr uint32_t kFontListStep = 10000;
constexpr int32_t kEndRelay = 32253;
// The closing 0 ends the list for strchr in DoKey, so a new key must go before it.
const uint8_t kSingleLineKeys[] = {9, 13, 0x91, 27, 38, 40, 0};

CPropertyRoot* MakeSizeSelector() { return new CSizeSelector(); }
CPropertyRoot* MakeFontPicker() { return new CFontPicker(); }

// Copies at most capacity bytes and adds no terminator, so a caller must use the returned length.
// A result of 0 covers a missing string as well as an unusable buffer, and the tool tip methods
// then fall back to the combo field's text.
int32_t ListToolTip(int32_t index, char* buffer, int32_t capacity) {
    std::string text;
    if (!buffer || capacity <= 0 || !GetListText(kFormStrings, index, &text)) return 0;
    const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(text.size()));
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    return n;
}

bool InToolbarForm(CBox* box) {
    auto* form = dynamic_cast<CForm*>(box->GetForm());
    return form && form->GetClassId() == kToolbarFormClass;
}

}  // namespace

CView* ActiveDocumentView() {
    // Without an MDI client the search starts from the calling thread's active window.
    HWND active = gMdiClient ? reinterpret_cast<HWND>(SendMessageW(gMdiClient, WM_MDIGETACTIVE, 0, 0)) : GetActiveWindow();
    CView* view = active ? FindWindowObject(active) : nullptr;
    while (view && view->ActiveChild()) view = view->ActiveChild();
    // Only the deepest active view is tested: if it is not of class 74 the result is null, even
    // when a view above it is.
    return view && view->IsClass(74) ? view : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Editors

template <class Base>
void CToolbarEditor<Base>::EndOnce() {
    // Both FocusLost overrides test the same flag, so a further loss of focus posts neither a
    // second command nor a second end.
    if (ended_) return;
    ended_ = true;
    // The end is posted to the editor itself rather than called, so the form cannot dispose of the
    // editor while its FocusLost is still running. DoCommand picks up the 255 later.
    PostEvent(this, kEndRelay, 255);
}

template <class Base>
void CToolbarEditor<Base>::DoKey(int character, int keyCode) {
    // The range test matters because strchr converts its argument to char: 0 would match the
    // terminator, and 265 would be taken for 9.
    if (keyCode > 0 && keyCode < 256 && std::strchr(reinterpret_cast<const char*>(kSingleLineKeys), keyCode)) {
        // The key is consumed even when the target is gone. The size or font command is not sent
        // here but from FocusLost.
        if (auto* view = dynamic_cast<CView*>(ResolveHandlerRef(target_))) view->Focus();
        return;
    }
    Base::DoKey(character, keyCode);
}

template <class Base>
void CToolbarEditor<Base>::UpdateMenus() {
    if (CCommandHandler* target = ResolveHandlerRef(target_)) target->UpdateMenus();
    else Base::UpdateMenus();
}

template <class Base>
int CToolbarEditor<Base>::DoCommand(int32_t command) {
    if (command != kEndRelay) return Base::DoCommand(command);
    // The value is copied and the global cleared before the form runs, so a nested command does
    // not find the old value there.
    const int32_t end = static_cast<int32_t>(gEventValue);
    gEventValue = 0;
    // The owner form may dispose of this editor: nothing here is touched after the call.
    CCommandHandler* form = ResolveHandlerRef(ownerForm_);
    return form ? form->DoCommand(end) : 0;
}

// The member templates are defined in this source file, so each base used elsewhere needs its
// explicit instantiation here, or other units fail to link.
template class CToolbarEditor<CNumberEditPane>;
template class CToolbarEditor<CEditPane>;

void CSizeEditPane::FocusLost() {
    CNumberEditPane::FocusLost();
    if (ended_) return;
    const int32_t size = GetValue();
    // A size of 12 posts 5012. Zero or a negative size posts no command, but the edit still ends
    // below.
    if (size > 0) {
        if (CCommandHandler* target = ResolveHandlerRef(target_)) PostEvent(target, kCmdSizeBase + size, 0);
    }
    EndOnce();
}

void CFontEditPane::FocusLost() {
    CEditPane::FocusLost();
    if (ended_) return;
    if (CCommandHandler* target = ResolveHandlerRef(target_)) {
        const std::string name = WholeText().substr(0, 255);
        // A font the table does not know sends nothing.
        const int32_t number = GetFontNumber(1, name.c_str());
        // Unlike a size, 0 is a valid font number and posts 4000; number 3 posts 4003.
        if (number >= 0) PostEvent(target, kCmdFontBase + number, 0);
    }
    EndOnce();
}

// ---------------------------------------------------------------------------------------------
// CSizeSelector

const PropertyTableEntry* CSizeSelector::GetPropertyTable() const { return kSizeTable; }
bool CSizeSelector::IsClass(int32_t classId) const { return classId == 87 || CComboBoxField::IsClass(classId); }

int32_t CSizeSelector::GetToolTipText(char* buffer, int32_t capacity) {
    const int32_t n = ListToolTip(2, buffer, capacity);
    return n > 0 ? n : CComboBoxField::GetToolTipText(buffer, capacity);
}

CInputPane* CSizeSelector::CreateTextEditor() {
    CPane* window = GetWindow();
    if (!window) return nullptr;
    auto* editor = new CSizeEditPane();
    RECT r{};
    GetTextRect(&r);
    SelectFont();
    // A nonzero result means the control was not created; the editor is then still owned here and
    // must be deleted before returning null.
    if (editor->CreateNumberControl(kSizeEditorId, nullptr, attrs_, &r, window, window) != 0) {
        delete editor;
        return nullptr;
    }
    // The target is fixed when the editor opens, so the command goes to the view that was active
    // then, not to whichever is active when the focus is lost.
    editor->target_ = MakeHandlerRef(ActiveDocumentView());
    editor->ownerForm_ = MakeHandlerRef(dynamic_cast<CCommandHandler*>(GetForm()));
    int32_t value = 0;
    GetValue(&value);
    editor->SetValue(value);
    editor->SetKeyFilter(kSingleLineKeys);
    return editor;
}

int CSizeSelector::EndEdit(CInputPane* editor) {
    // While the popup is open the base class ends the edit; the code below handles only the text
    // editor.
    if (popupOpen_) return CComboBoxField::EndEdit(editor);
    textEditorOpen_ = false;
    if (!editor) return -1;
    char bytes[4] = {};
    // The number editor hands over its value as four raw bytes. Any other length leaves the
    // field's value as it was, and the method still returns 0.
    if (editor->GetText(bytes, 4) == 4) {
        int32_t value = 0;
        std::memcpy(&value, bytes, 4);
        SetValue(value);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CFontPicker

CFontPicker::~CFontPicker() {
    if (fontList_) FreeHandle(&fontList_);
}

const PropertyTableEntry* CFontPicker::GetPropertyTable() const { return kFontTable; }
bool CFontPicker::IsClass(int32_t classId) const { return classId == 81 || CComboBoxField::IsClass(classId); }

StatusCode CFontPicker::Init(uint32_t attrs, int16_t id, const RECT& bounds) {
    StatusCode st = CComboBoxField::Init(attrs, id, bounds);
    cmd_ = 4000;
    RebuildFontList();
    return st;
}

StatusCode CFontPicker::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    StatusCode st = CComboBoxField::AttachToOwner(owner, moreFollows);
    // The list is built only when nothing more follows. Setting the command after the base call
    // replaces any value the field held by then.
    if (moreFollows == 0) {
        cmd_ = 4000;
        RebuildFontList();
    }
    return st;
}

void CFontPicker::RebuildFontList() {
    if (!fontList_) fontList_ = AllocHandle(kFontListStep);
    else SetHandleLength(fontList_, kFontListStep);
    if (!fontList_) return;
    // The capacity is read back from the handle, so the bounds check below holds even if the
    // resize above did not succeed.
    uint32_t used = 0, capacity = GetHandleLength(fontList_);
    if (CFontTable* table = GetCurrentFontTable()) {
        for (int i = 0; i < table->Count(); ++i) {
            const FontEntry* entry = table->EntryAt(i);
            if (!entry) continue;
            // Names start with a length byte, and at most 63 characters are taken, so an entry
            // with its separator needs no more than 64 bytes.
            const uint32_t n = std::min<uint32_t>(entry->name[0], 63);
            // With 9990 bytes used, a 12-character name needs 13 more, and 10003 exceeds 10000, so
            // the list grows to 20000. One step is enough for any entry.
            if (used + n + 1 > capacity) {
                // The list stays as far as it was built when it cannot grow.
                if (SetHandleLength(fontList_, capacity + kFontListStep) != 0) break;
                capacity += kFontListStep;
            }
            // The lock lasts for one pass only, so the handle is unlocked again before a later
            // pass may resize it.
            HandleLock lock(fontList_);
            if (!lock) break;
            std::memcpy(lock.as<char>() + used, entry->name + 1, n);
            lock.as<char>()[used + n] = ';';
            used += n + 1;
        }
    }
    // Cuts off the unused space, since the handle's length is the list's length. With no fonts it
    // becomes 0, which GetChoices reports as no list.
    SetHandleLength(fontList_, used);
}

// The picker keeps ownership of the returned handle and frees it in its destructor.
MemHandle CFontPicker::GetChoices() { return fontList_ && GetHandleLength(fontList_) > 0 ? fontList_ : 0; }

bool CFontPicker::GetValueText(StringPtr text) {
    if (TextFromValue(text)) return true;
    // Leaves an empty length-prefixed string, so the caller does not read old text after a false
    // result.
    if (text) text[0] = 0;
    return false;
}

int32_t CFontPicker::GetToolTipText(char* buffer, int32_t capacity) {
    const int32_t n = ListToolTip(1, buffer, capacity);
    return n > 0 ? n : CComboBoxField::GetToolTipText(buffer, capacity);
}

void CFontPicker::GetDropDownRect(RECT* rect) {
    if (!rect) return;
    *rect = absRect_;
    // A field from 20 to 110 is 90 wide, so its list runs from 20 to 170.
    if (rect->right - rect->left < 150) rect->right = rect->left + 150;
}

CInputPane* CFontPicker::CreateTextEditor() {
    // Outside the tool-bar form the ordinary combo editor is used, which posts no font command.
    if (!InToolbarForm(this)) return CComboBoxField::CreateTextEditor();
    CPane* window = GetWindow();
    if (!window) return nullptr;
    auto* editor = new CFontEditPane();
    editor->SetLineMode(CEditPane::kSingleLine);
    // The qualified name calls CInputPane's version directly, bypassing any override in the
    // classes below it.
    editor->CInputPane::SetEditable(true);
    RECT r{};
    GetTextRect(&r);
    SelectFont();
    if (editor->CreateControl(kFontEditorId, attrs_, &r, window, window) != 0) {
        delete editor;
        return nullptr;
    }
    editor->target_ = MakeHandlerRef(ActiveDocumentView());
    editor->ownerForm_ = MakeHandlerRef(dynamic_cast<CCommandHandler*>(GetForm()));
    char text[256];
    // The text is passed on with its length, so the buffer needs no terminator.
    const int32_t n = GetData(text, 255);
    if (n > 0) editor->SetText(text, n);
    editor->SetKeyFilter(kSingleLineKeys);
    return editor;
}

void InstallFontSizeFactories() {
    InstallFrameworkClassFactory(87, "CSizeSelector", &MakeSizeSelector);
    InstallFrameworkClassFactory(81, "CFontPicker", &MakeFontPicker);
}
