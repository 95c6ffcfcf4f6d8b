// Property-editing forms: binding boxes to properties (bit fields through UserLong), loading the
// object into the form, storing the form into the object and showing the template's values again.
#include "windows/prop_edit_form.h"

#include <cstring>

#include "runtime/debuglog.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/resource_hooks.h"
#include "windows/application.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/form_template.h"
#include "windows/global_prefs.h"
#include "windows/group.h"
#include "windows/menu_state.h"
#include "windows/pane_box.h"
#include "windows/template_stream.h"

namespace {

constexpr uint32_t kAttrRevealed = 0x4000000;
constexpr int32_t kClassTabGroup = 63, kClassTab = 66;
constexpr int32_t kCmdApply = 99, kCmdOk = 100, kCmdCancel = 101, kCmdReload = 105;
constexpr int16_t kOkButton = 1006;

struct Binding {
    int32_t id = 0;
    int32_t index = 0;
    int32_t width = -1;
    int32_t shift = -1;
    // A width of -1 means the box shows the whole property. BindingOf leaves that default in place
    // unless GetRelatedProperty fills in a bit range.
    bool bitField() const { return width != -1; }
    int32_t key() const { return CGlobalPrefs::Key(id, index); }
};

Binding BindingOf(CBox* box) {
    Binding b;
    GetRelatedProperty(box, &b.id, &b.index, &b.width, &b.shift);
    return b;
}

// Asks for the property as a long in a 4-byte buffer. The value is meaningful only when this
// returns true; callers that log a failure pass a status pointer, others pass null.
bool ReadLong(CPropertyRoot* object, int32_t key, int32_t* value, StatusCode* status) {
    int32_t length = 4;
    const StatusCode st = object->GetProperty(key, value, &length, propLong);
    if (status) *status = st;
    return st == 0;
}

// Box callback of LoadObjectIntoForm. LoadProperty finds boxes by their own id, so a box that
// shows bits of another property has to fetch that property itself, and several boxes can share
// one. A box that is skipped also returns 0 and keeps its content.
int LoadBitFieldBox(CBox* box, void* data) {
    auto* object = static_cast<CPropertyRoot*>(data);
    if (!CPropEditForm::IsBound(box)) return 0;
    const Binding b = BindingOf(box);
    if (!b.bitField() || b.id <= 0) return 0;
    int32_t type = 0, size = 0;
    // Only shorts and longs are taken apart into bits; a missing property or another type leaves
    // the box alone.
    if (object->GetPropertyInfo(b.key(), &size, &type) != 0 || (type != propShort && type != propLong)) return 0;
    int32_t value = 0;
    if (!ReadLong(object, b.key(), &value, nullptr)) return 0;
    box->SetValue(static_cast<int32_t>(GetBitField(static_cast<uint32_t>(value), b.shift, b.width)));
    box->Invalidate(7);
    return 0;
}

struct LoadContext {
    CForm* form;
};

// Property callback of LoadObjectIntoForm: starts from a property and looks for the box with the
// same id and row index, the reverse of LoadBitFieldBox.
int LoadProperty(int32_t key, const void* data, int32_t length, int32_t type, void* user) {
    CForm* form = static_cast<LoadContext*>(user)->form;
    const int16_t id = static_cast<int16_t>(key & 0xFFFF);
    // The key holds the id in its low 16 bits and the index in the high 16: 0x00020005 is id 5,
    // index 2. Shifting unsigned keeps an index of 0x8000 or more from turning negative.
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(key) >> 16);
    CBox* box = form->FindBoxByID(id, index, true);
    // A row from index 1 on may have no box yet, so the form is asked to add the row and the
    // search is repeated. With index 0 a missing box just means the property is not shown.
    if (!box && index >= 1 && form->AddDuplicateRow(id, index)) box = form->FindBoxByID(id, index, true);
    if (!box || !CPropEditForm::IsBound(box)) return 0;
    if (type == propTextHandle) {
        box->SetData(data, length < 0 ? 0 : length);
    } else {
        int32_t value = 0;
        // Two bytes are sign-extended, so 0xFFFF loads as -1. Four or more bytes give their first
        // four, and other lengths go through PropDataToLong. The copies avoid reading through a
        // pointer that may be unaligned.
        if (length == 2) {
            int16_t v16 = 0;
            std::memcpy(&v16, data, 2);
            value = v16;
        } else if (length >= 4) {
            std::memcpy(&value, data, 4);
        } else {
            value = PropDataToLong(data, length);
        }
        const Binding b = BindingOf(box);
        // Without this, a box bound to bits of the property with its own id would end up showing
        // the whole number over what LoadBitFieldBox had set.
        if (b.bitField()) value = static_cast<int32_t>(GetBitField(static_cast<uint32_t>(value), b.shift, b.width));
        box->SetValue(value);
    }
    box->Invalidate(7);
    return 0;
}

struct StoreContext {
    CPropertyRoot* object;
};

// Applies the same IsBound test as loading, so a box that was never filled from the object is not
// written back into it.
int StoreBox(CBox* box, void* data) {
    if (CPropEditForm::IsBound(box)) CPropEditForm::UpdateObjectFromBox(box, static_cast<StoreContext*>(data)->object);
    return 0;
}

}  // namespace

CPropEditForm* gPrefsEditForm = nullptr;

// OpenPropEditForm may already have put a newer window into the global, so only this window's own
// pointer is cleared.
CPropEditForm::~CPropEditForm() {
    // The window's owner reference: the global forgets the window with it.
    if (gPrefsEditForm == this) gPrefsEditForm = nullptr;
}

// Either attribute bit is enough, so a revealed box takes part even when it is not editable. Tab
// groups and tabs stay out whatever their attributes.
bool CPropEditForm::IsBound(CBox* box) {
    if (!box) return false;
    if (!(box->Attrs() & (kBoxEditable | kAttrRevealed))) return false;
    return !box->IsClass(kClassTabGroup) && !box->IsClass(kClassTab);
}

// The object and form are set before the base class opens the window, and loading follows only if
// that succeeds. The OK event is cleared here, so SetOkEvent has to be called after Open.
int CPropEditForm::Open(CPropertyRoot* object, int32_t templateId, CForm* form) {
    object_ = object;
    templateId_ = templateId;
    if (form) form_ = form;
    okCommand_ = okValue_ = 0;
    const int st = CFormWind::Open(templateId, 0, 0);
    if (st == 0) LoadObjectIntoForm();
    return st;
}

// Goes over the form twice: first the boxes bound to bit fields, then the object's properties,
// which may add rows. The editor is removed before the values under it change, and the focus is
// chosen once the rows exist.
void CPropEditForm::LoadObjectIntoForm() {
    if (!object_ || !form_) return;
    form_->DestroyEditor();
    form_->ForEachBox(-1, 3, &LoadBitFieldBox, object_);
    LoadContext context{form_};
    object_->ForEachProperty(&LoadProperty, &context);
    form_->ChooseInitialFocus(true, nullptr);
}

void CPropEditForm::StoreFormIntoObject() {
    if (!object_ || !form_) return;
    // An edit still open belongs to its field before the fields are read.
    form_->EndEdit();
    StoreContext context{object_};
    form_->ForEachBox(-1, 3, &StoreBox, &context);
    object_->AttachToOwner(nullptr, 2);
}

// Writes one box to its property. IsBound is not tested here, so a direct caller can also store a
// box that is neither editable nor revealed.
void CPropEditForm::UpdateObjectFromBox(CBox* box, CPropertyRoot* object) {
    if (!object || !box || box->IsClass(kClassTabGroup) || box->IsClass(kClassTab)) return;
    const Binding b = BindingOf(box);
    if (b.id < 1) return;
    const int32_t key = b.key();
    int32_t type = 0, size = 0;
    // When the object does not know the property, the box's own value type decides how it is
    // written.
    if (object->GetPropertyInfo(key, &size, &type) != 0) {
        int32_t ignored = 0;
        box->GetValueProperty(&ignored, &type);
    }
    if (type == propTextHandle) {
        char text[kPropEditMaxText];
        const int32_t n = box->GetData(text, kPropEditMaxText);
        object->SetProperty(key, text, n < 0 ? 0 : n, propTextHandle);
        return;
    }
    // Neither the object nor the box gave a type, so nothing is written.
    if (type == 0) return;
    int32_t value = 0;
    // A return of 0 means the box holds no usable number; the property then keeps its old value.
    if (box->GetValue(&value) == 0) {
        DebugPrint("CPropEditForm::UpdateObjectFromBox Cannot get a long from field RelatedPropID:%d\n", key);
        return;
    }
    // The other bits of the property must survive, so the current value is read, changed and
    // written back whole. If it cannot be read the store is dropped. Boxes sharing a property are
    // stored one after another, each building on the previous write.
    if (b.bitField()) {
        int32_t current = 0;
        StatusCode st = 0;
        if (!ReadLong(object, key, &current, &st)) {
            DebugPrint("CPropEditForm::UpdateObjectFromBox Cannot get bitfield long RelatedPropID:%d, rc:%d\n", key, st);
            return;
        }
        value = static_cast<int32_t>(SetBitField(static_cast<uint32_t>(current), static_cast<uint32_t>(value), b.shift, b.width));
    }
    // Numbers are handed over as 4-byte longs whatever the property's own type; a refusal is only
    // logged.
    const StatusCode st = object->SetProperty(key, &value, 4, propLong);
    if (st != 0) DebugPrint("CPropEditForm::UpdateObjectFromBox Cannot coerce to a long RelatedPropID:%d, rc:%d\n", key, st);
}

// Loads a single box, starting from the box's binding rather than from a property, so it never
// adds rows. It does not test IsBound either.
int CPropEditForm::UpdateBoxFromObject(CBox* box, CPropertyRoot* object) {
    if (!object || !box) return 0;
    const Binding b = BindingOf(box);
    if (b.id <= 0) return 0;
    const int32_t key = b.key();
    int32_t type = 0, size = 0;
    const StatusCode info = object->GetPropertyInfo(key, &size, &type);
    if (info != 0) {
        DebugPrint("CPropEditForm::UpdateBoxFromObject no related property %d to load field from rc:%d\n", key, info);
        return 0;
    }
    if (type == propTextHandle) {
        char text[kPropEditMaxText];
        // Goes in as the room in the buffer and comes back as the length of the text.
        int32_t n = kPropEditMaxText;
        if (object->GetProperty(key, text, &n, propTextHandle) != 0) return 0;
        box->SetData(text, n);
        box->Invalidate(7);
        return 1;
    }
    int32_t value = 0;
    StatusCode st = 0;
    if (!ReadLong(object, key, &value, &st)) {
        DebugPrint("CPropEditForm::UpdateBoxFromObject Cannot coerce to a long RelatedPropID:%d, rc:%d\n", key, st);
        return 0;
    }
    if (b.bitField()) value = static_cast<int32_t>(GetBitField(static_cast<uint32_t>(value), b.shift, b.width));
    box->SetValue(value);
    box->Invalidate(7);
    return 1;
}

// Rebuilds the form in its present frame from the template id given to Open. The object is neither
// changed nor loaded again, so a store after this writes the template's values into it.
void CPropEditForm::ReloadTemplate() {
    if (!form_) return;
    RECT frame{};
    form_->GetFrame(&frame);
    form_->CreateFromTemplate(1001, 0x7000, &frame, this, this, kFormTemplateType, templateId_, "", 0);
    form_->Invalidate();
}

// Every command goes on to the base class, including those handled here. Cancel has no branch, so
// nothing is stored for it. For OK the form is stored before the event is posted, so its receiver
// finds the new values.
int CPropEditForm::DoCommand(int32_t command) {
    if (command == kCmdApply || command == kCmdOk) {
        StoreFormIntoObject();
        if (command == kCmdOk && okCommand_ != 0) PostEvent(gApplication, okCommand_, okValue_);
    } else if (command == kCmdReload) {
        ReloadTemplate();
    }
    return CFormWind::DoCommand(command);
}

void CPropEditForm::UpdateMenus() {
    if (!gMenuBar) return;
    for (int32_t c : {1, 4, kCmdCancel, kCmdReload}) gMenuBar->EnableItem(c);
    // Apply and OK are enabled here only once the form has been modified.
    if (form_ && form_->IsModified()) {
        gMenuBar->EnableItem(kCmdOk);
        gMenuBar->EnableItem(kCmdApply);
    }
}

// A command of 0 means DoCommand posts nothing. The button keeps its label when there is no form
// or the list string is not found.
void CPropEditForm::SetOkEvent(int32_t command, int32_t value) {
    okCommand_ = command;
    okValue_ = value;
    std::string label;
    if (form_ && HookedListString(137, 13, &label)) {
        Str255 p;
        // A length byte followed by the text: "OK" becomes 2, 'O', 'K', and a label of 300 bytes
        // is cut to 255.
        p[0] = static_cast<unsigned char>(label.size() > 255 ? 255 : label.size());
        std::memcpy(p + 1, label.data(), p[0]);
        form_->SetBoxPString(kOkButton, p);
    }
}

CPropEditForm* OpenPropEditForm(CPropertyRoot* object, int32_t templateId, CForm* form) {
    auto* window = new CPropEditForm();
    // Set before Open so that code running while the window opens can already find it; a failure
    // clears it again before the window is disposed of.
    gPrefsEditForm = window;
    if (window->Open(object, templateId, form) != 0) {
        gPrefsEditForm = nullptr;
        window->Dispose();
        return nullptr;
    }
    return window;
}

CPropEditForm* OpenGlobalPrefsForm(int32_t templateId, CForm* form) {
    if (!gGlobalPrefs) return nullptr;
    return OpenPropEditForm(gGlobalPrefs, templateId, form);
}
