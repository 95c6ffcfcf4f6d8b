// Global preferences: settings as extra properties, their defaults from form template 127, the
// 'QNpf' 0 resource of the settings document, and the listeners told of each change.
#include "windows/global_prefs.h"

#include <cstring>
#include <vector>

#include "files/resources/resource_chain.h"
#include "files/resources/resource_file.h"
#include "runtime/debuglog.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/form_template.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/prop_edit_form.h"

namespace {

// Keeps settings as extra properties addressed by an id and an index, and tells a linked list of
// listeners when one changes. Defaults come from the boxes of a form, and stored values are read
// over them from a document's resource. Changes through SetProperty, SetLong and SetBytes skip
// values already held, then raise modified_ and notify. Loading uses the same setters, so the
// loaders clear modified_ afterwards, and a successful save clears it too. The global object is
// null when its defaults form can't be loaded, so users of it must check.
const PropertyTableEntry kGlobalPrefsTable[] = {
    {"CGlobalPrefs", propCString, 0, 0, kGlobalPrefsClassId},
    {"", 0, 0, 0, 0},
};

constexpr int32_t kOwnerFormStored = 2;

// Keys that are a stream's own records rather than settings.
bool IsStreamRecord(int32_t key) {
    return key == propListCodePage || (key >= propListCheck && key <= propListTerminator);
}

int ReadRecord(int32_t key, const void* data, int32_t length, int32_t type, void* user) {
    auto* prefs = static_cast<CGlobalPrefs*>(user);
    if (IsStreamRecord(key)) return 0;
    // The low 16 bits are the id and the high 16 the index: key 0x00020005 is id 5, index 2. The
    // unsigned shift keeps an index from coming out negative.
    const int32_t id = key & 0xFFFF;
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(key) >> 16);
    if (type >= propByte && type <= propLong) {
        bool ok = false;
        const int32_t value = PropDataToLong(data, length, &ok);
        // A number that can't be converted is skipped, leaving any earlier value, such as the
        // form's default, in place.
        if (ok) prefs->SetLong(id, index, value);
    } else if (type == propHandle || type == propTextHandle) {
        prefs->SetBytes(type, id, index, data, length);
    }
    return 0;
}

int StoreEditableBox(CBox* box, void* user) {
    // Groups are passed over and only editable boxes supply a setting, so labels and other fixed
    // boxes add nothing.
    if ((box->Attrs() & kBoxEditable) && !box->IsGroup())
        CPropEditForm::UpdateObjectFromBox(box, static_cast<CPropertyRoot*>(user));
    return 0;
}

}  // namespace

CGlobalPrefs* gGlobalPrefs = nullptr;

// ---------------------------------------------------------------------------------------------
// CPrefsListener

CPrefsListener::CPrefsListener(CGlobalPrefs* prefs) : CPrefsListener(0, 0, prefs) {}

CPrefsListener::CPrefsListener(int32_t firstId, int32_t lastId, CGlobalPrefs* prefs)
    : firstId_(firstId), lastId_(lastId) {
    // With no prefs given and no global object either, the listener stays detached until SetPrefs
    // is called.
    SetPrefs(prefs ? prefs : gGlobalPrefs);
}

CPrefsListener::~CPrefsListener() {
    // Unlinking here keeps the prefs' list from pointing at a destroyed listener.
    if (prefs_) prefs_->RemoveListener(this);
}

void CPrefsListener::SetPrefs(CGlobalPrefs* prefs) {
    // Null just detaches. Passing the same prefs again moves the listener to the head of the list.
    if (prefs_) prefs_->RemoveListener(this);
    if (prefs) prefs->AddListener(this);
}

// ---------------------------------------------------------------------------------------------
// CGlobalPrefs

CGlobalPrefs::~CGlobalPrefs() {
    // Unsaved changes are written while the object is still whole. The loop after it detaches the
    // head listener until none is left; listeners aren't deleted, and each ends with a null
    // prefs_.
    if (modified_ && document_) SaveToDocument(document_);
    while (listeners_) listeners_->SetPrefs(nullptr);
}

const PropertyTableEntry* CGlobalPrefs::GetPropertyTable() const { return kGlobalPrefsTable; }

// Numbers and byte blocks are routed through SetLong and SetBytes to get their comparison and
// notification. Those two call the CPropertyRoot version by name, as a plain call would come back
// here and recurse.
StatusCode CGlobalPrefs::SetProperty(int32_t key, const void* data, int32_t length, int32_t sourceType) {
    const int32_t id = key & 0xFFFF;
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(key) >> 16);
    if (sourceType >= propByte && sourceType <= propLong) {
        SetLong(id, index, PropDataToLong(data, length));
        return 0;
    }
    if (sourceType == propHandle || sourceType == propTextHandle) {
        SetBytes(sourceType, id, index, data, length);
        return 0;
    }
    return CPropertyRoot::SetProperty(key, data, length, sourceType);
}

StatusCode CGlobalPrefs::AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) {
    // Only a null owner with kOwnerFormStored does anything. Saving comes before the listeners are
    // told, whether or not the save succeeds.
    if (owner || moreFollows != kOwnerFormStored) return 0;
    if (document_) SaveToDocument(document_);
    CPropertyRoot* edited = gPrefsEditForm ? gPrefsEditForm->EditedObject() : nullptr;
    for (CPrefsListener* l = listeners_; l;) {
        // The next link is read before the callback because detaching clears the current
        // listener's links.
        CPrefsListener* next = l->next_;
        l->PrefsEdited(edited);
        l = next;
    }
    return 0;
}

// Tries 4, 2 and then 1 byte, so callers needn't know the stored width: a short holding 300 is
// found on the second try. A null value only asks whether the setting exists, and on 0 the output
// is untouched.
int CGlobalPrefs::GetLong(int32_t id, int32_t index, int32_t* value) {
    const int32_t key = Key(id, index);
    int32_t v32 = 0, length = 4;
    if (GetProperty(key, &v32, &length, propLong) == 0) {
        if (value) *value = v32;
        return 1;
    }
    int16_t v16 = 0;
    length = 2;
    if (GetProperty(key, &v16, &length, propShort) == 0) {
        if (value) *value = v16;
        return 1;
    }
    int8_t v8 = 0;
    length = 1;
    if (GetProperty(key, &v8, &length, propByte) == 0) {
        if (value) *value = v8;
        return 1;
    }
    return 0;
}

int CGlobalPrefs::SetLong(int32_t id, int32_t index, int32_t value) {
    int32_t held = 0;
    // An equal value counts as success without marking a change or calling listeners, so a
    // listener that sets the same value again doesn't start a loop.
    if (GetLong(id, index, &held) && held == value) return 1;
    const int32_t key = Key(id, index);
    if (CPropertyRoot::SetProperty(key, &value, 4, propLong) != 0) {
        // A narrower setting kept: the value in its type when it fits, else the setting is
        // replaced by a 32-bit one (a value that fits nothing must not be reported as stored).
        bool stored = false;
        if (value < 0x7FFF) {
            const int16_t v16 = static_cast<int16_t>(value);
            stored = CPropertyRoot::SetProperty(key, &v16, 2, propShort) == 0;
        }
        if (!stored && value < 0x7F) {
            const int8_t v8 = static_cast<int8_t>(value);
            stored = CPropertyRoot::SetProperty(key, &v8, 1, propByte) == 0;
        }
        if (!stored) {
            // The old node has to go before a wider one can take its key. A short setting given
            // 40000 ends up here and becomes a 32-bit one.
            if (ExtraProperty* node = FindExtraProperty(key)) RemoveExtraProperty(node);
            if (CPropertyRoot::SetProperty(key, &value, 4, propLong) != 0) return 0;
        }
    }
    modified_ = 1;
    // Listeners get a 32-bit value whatever width was stored, and the setting already holds it if
    // they read it back.
    Notify(id, index, propLong, &value, 4);
    return 1;
}

// Returns -1 for a setting of another type, but 0 both for an empty one and for one whose
// information can't be read; CopyOfType tells these two apart.
int32_t CGlobalPrefs::LengthOfType(int32_t id, int32_t index, int32_t type) {
    int32_t size = 0, actual = 0;
    if (GetPropertyInfo(Key(id, index), &size, &actual) != 0) return 0;
    return actual == type ? size : -1;
}

int32_t CGlobalPrefs::GetPrefTextLength(int32_t id, int32_t index) { return LengthOfType(id, index, propTextHandle); }
int32_t CGlobalPrefs::GetPrefBytesLength(int32_t id, int32_t index) { return LengthOfType(id, index, propHandle); }

bool CGlobalPrefs::CopyOfType(int32_t id, int32_t index, int32_t type, void* buffer, int32_t* inOutLength) {
    if (!inOutLength || *inOutLength < 0 || LengthOfType(id, index, type) < 0) return false;
    // Length 0 is accepted only if a property really exists under the key, so an empty text can be
    // read while an absent one fails.
    if (LengthOfType(id, index, type) == 0 && !FindExtraProperty(Key(id, index))) return false;
    // A length of 0 on entry is a size query: the buffer isn't touched and the stored length comes
    // back. Callers ask first, allocate, then call again.
    if (*inOutLength == 0) {
        *inOutLength = LengthOfType(id, index, type);
        return true;
    }
    return GetProperty(Key(id, index), buffer, inOutLength, type) == 0;
}

bool CGlobalPrefs::GetPrefText(int32_t id, int32_t index, void* buffer, int32_t* inOutLength) {
    return CopyOfType(id, index, propTextHandle, buffer, inOutLength);
}

bool CGlobalPrefs::GetPrefBytes(int32_t id, int32_t index, void* buffer, int32_t* inOutLength) {
    return CopyOfType(id, index, propHandle, buffer, inOutLength);
}

int CGlobalPrefs::SetBytes(int32_t type, int32_t id, int32_t index, const void* data, int32_t length) {
    if (type != propHandle && type != propTextHandle) return 0;
    if (length < 0 || (length > 0 && !data)) return 0;
    const int32_t current = LengthOfType(id, index, type);
    // The stored bytes are fetched and compared only when type and length already agree; identical
    // data returns 1 with no notification.
    if (current == length && length != 0) {
        std::vector<uint8_t> held(static_cast<size_t>(length));
        int32_t n = length;
        if (GetProperty(Key(id, index), held.data(), &n, type) == 0 && n == length &&
            std::memcmp(held.data(), data, static_cast<size_t>(length)) == 0)
            return 1;
    }
    // Storing nothing over an absent or empty setting is no change, so an absent setting isn't
    // created by it.
    if (length == 0 && current == 0) return 1;
    if (CPropertyRoot::SetProperty(Key(id, index), data, length, type) != 0) return 0;
    modified_ = 1;
    Notify(id, index, type, data, length);
    return 1;
}

void CGlobalPrefs::Notify(int32_t id, int32_t index, int32_t type, const void* data, int32_t length) {
    for (CPrefsListener* l = listeners_; l;) {
        CPrefsListener* next = l->next_;
        if (l->Wants(id)) l->PrefChanged(id, index, type, data, length);
        l = next;
    }
}

void CGlobalPrefs::AddListener(CPrefsListener* listener) {
    // Adding twice is harmless. A listener has one pair of links and so belongs to one prefs
    // object, which is why it leaves the old list first. New listeners go to the head and are told
    // first.
    if (!listener || listener->prefs_ == this) return;
    if (listener->prefs_) listener->prefs_->RemoveListener(listener);
    listener->previous_ = nullptr;
    listener->next_ = listeners_;
    if (listeners_) listeners_->previous_ = listener;
    listeners_ = listener;
    listener->prefs_ = this;
}

void CGlobalPrefs::RemoveListener(CPrefsListener* listener) {
    // Checking the owner protects the links of a listener that is in another object's list.
    if (!listener || listener->prefs_ != this) return;
    if (listener->previous_) listener->previous_->next_ = listener->next_;
    else listeners_ = listener->next_;
    if (listener->next_) listener->next_->previous_ = listener->previous_;
    listener->previous_ = listener->next_ = nullptr;
    listener->prefs_ = nullptr;
}

StatusCode CGlobalPrefs::ReadFromStream(CPropListStream* stream) {
    if (!stream) return 0;
    const StatusCode st = stream->ForEachRecord(&ReadRecord, this);
    if (st == kErrPropListDamaged)
        DebugPrint("CGlobalPrefs: damaged settings record; the settings before it were kept\n");
    // ReadRecord stores through the notifying setters, which raise the flag; what was just read
    // needs no saving. Listeners do hear of each changed value during the load.
    modified_ = 0;
    return st;
}

StatusCode CGlobalPrefs::LoadFromDocument(CResourceFile* document) {
    StatusCode st = 0;
    if (document) {
        MemHandle handle = document->GetResource(kGlobalPrefsType, 0);
        if (handle) {
            CPropListStream stream;
            st = stream.LoadFromHandle(handle);
            if (st == 0) st = ReadFromStream(&stream);
            document->ReleaseResource(&handle);
        }
    }
    // Without a document or a stored resource the current settings stay and the status is 0.
    modified_ = 0;
    return st;
}

StatusCode CGlobalPrefs::SaveToDocument(CResourceFile* document) {
    if (!document) return 0;
    CPropListStream stream;
    stream.Reset();
    WriteProperties(&stream);
    StatusCode st = 0;
    MemHandle existing = document->GetResource(kGlobalPrefsType, 0);
    // An existing resource is rewritten in place and marked as changed; otherwise a new handle is
    // added under id 0.
    if (existing) {
        st = stream.CopyToHandle(existing);
        if (st == 0) st = document->ChangedResource(kGlobalPrefsType, 0);
        document->ReleaseResource(&existing);
    } else {
        MemHandle fresh = AllocHandle(0);
        if (!fresh) return 6001;
        st = stream.CopyToHandle(fresh);
        if (st == 0) st = document->AddResource(fresh, kGlobalPrefsType, 0, nullptr);
        // Once added, the handle is the document's, so it is freed here only on failure.
        if (st != 0) FreeHandle(&fresh);
    }
    if (st == 0) st = document->UpdateFile();
    // After a failed write the flag stays up, so the destructor can try again.
    if (st == 0) modified_ = 0;
    return st;
}

StatusCode CGlobalPrefs::LoadDefaultsFromForm(MemHandle templateHandle) {
    auto* root = new CPaneBox();
    if (!root) return 6001;
    // The tree is temporary: its boxes are read once for their values and the root is disposed of
    // on success and failure alike. The template handle stays with the caller.
    const StatusCode st = BuildBoxTree(root, templateHandle);
    if (st == 0) {
        root->ForEachChild(-1, 3, &StoreEditableBox, this);
        modified_ = 0;
    }
    root->Dispose();
    return st;
}

StatusCode CreateGlobalPrefs() {
    DisposeGlobalPrefs();
    gGlobalPrefs = new CGlobalPrefs();
    if (!gGlobalPrefs) return 6001;
    MemHandle form = GetResource(kFormTemplateType, kGlobalPrefsFormId);
    const bool loaded = form && gGlobalPrefs->LoadDefaultsFromForm(form) == 0;
    if (form) ReleaseChainResource(&form);
    // A missing or unreadable form leaves no global object, yet the result is still 0, so callers
    // must test the pointer and not the status.
    if (!loaded) {
        DebugPrint("IGlobalPrefs: Could not find Prefs Form\n");
        gGlobalPrefs->Dispose();
        gGlobalPrefs = nullptr;
    }
    return 0;
}

CGlobalPrefs* GetGlobalPrefs() { return gGlobalPrefs; }

void DisposeGlobalPrefs() {
    if (!gGlobalPrefs) return;
    CGlobalPrefs* prefs = gGlobalPrefs;
    // The global is cleared before Dispose, so code run during it finds no prefs to attach to.
    gGlobalPrefs = nullptr;
    prefs->Dispose();
}

void RecordBarCommand(int32_t command) {
    if (!gGlobalPrefs || command < 654 || command > 657) return;
    // 654 and 655 record the tool bar as shown and hidden, 656 and 657 do the same for the status
    // bar.
    const int32_t setting = command <= 655 ? kPrefToolBarShown : kPrefStatusBarShown;
    gGlobalPrefs->SetLong(setting, 0, (command == 654 || command == 656) ? 1 : 0);
}
