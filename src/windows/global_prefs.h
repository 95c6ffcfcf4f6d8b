// CGlobalPrefs, the framework's global preferences: settings addressed by id and index, taken
// from the editable fields of the preferences form (template 127), kept in the settings document
// as resource 'QNpf' 0, and announced to the registered CPrefsListener objects when they change.
#pragma once
#include <cstdint>

#include "runtime/memhandle.h"
#include "runtime/objects/property_root.h"

class CGlobalPrefs;
class CPropListStream;
class CResourceFile;
class CPropEditForm;

constexpr FourCC kGlobalPrefsType = MakeFourCC('Q', 'N', 'p', 'f');
constexpr int32_t kGlobalPrefsFormId = 127;
constexpr int32_t kGlobalPrefsClassId = 80;
// The frame's bar settings: the tool bar and the status bar shown.
constexpr int32_t kPrefToolBarShown = 655;
constexpr int32_t kPrefStatusBarShown = 758;

class CPrefsListener {
public:
    // Null preferences mean gGlobalPrefs; the listener registers with them when there are any.
    explicit CPrefsListener(CGlobalPrefs* prefs = nullptr);
    CPrefsListener(int32_t firstId, int32_t lastId, CGlobalPrefs* prefs = nullptr);
    virtual ~CPrefsListener();
    CPrefsListener(const CPrefsListener&) = delete;
    CPrefsListener& operator=(const CPrefsListener&) = delete;

    virtual void PrefChanged(int32_t id, int32_t index, int32_t type, const void* data, int32_t length) = 0;
    virtual void PrefsEdited(CPropertyRoot*) {}

    void SetPrefs(CGlobalPrefs* prefs);
    CGlobalPrefs* Prefs() const { return prefs_; }
    bool Wants(int32_t id) const { return firstId_ <= id && id <= lastId_; }

private:
    friend class CGlobalPrefs;
    CPrefsListener* previous_ = nullptr;
    CPrefsListener* next_ = nullptr;
    CGlobalPrefs* prefs_ = nullptr;
    int32_t firstId_ = 0;
    int32_t lastId_ = 0;
};

class CGlobalPrefs : public CPropertyRoot {
public:
    CGlobalPrefs() = default;
    ~CGlobalPrefs() override;

    StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType) override;
    // With no source and owner 2 a property-editing form has stored into the object.
    StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows) override;
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override { return classId == kGlobalPrefsClassId; }
    StatusCode AddChildObject(CPropertyRoot**) override { return kErrRefused; }

    // 1 when stored (or already held), 0 when no data type was accepted.
    int SetLong(int32_t id, int32_t index, int32_t value);
    // Types 9 and 13 only.
    int SetBytes(int32_t type, int32_t id, int32_t index, const void* data, int32_t length);
    // The setting as a number: 1 when it exists, else 0 with *value left as the caller's default.
    int GetLong(int32_t id, int32_t index, int32_t* value);
    bool GetPrefText(int32_t id, int32_t index, void* buffer, int32_t* inOutLength);
    bool GetPrefBytes(int32_t id, int32_t index, void* buffer, int32_t* inOutLength);
    // The length of a text (bytes) setting; 0 when missing, -1 when it has another type.
    int32_t GetPrefTextLength(int32_t id, int32_t index);
    int32_t GetPrefBytesLength(int32_t id, int32_t index);

    // Reads the settings records of a stream (a damaged record ends the read, keeping the rest).
    StatusCode ReadFromStream(CPropListStream* stream);
    StatusCode LoadFromDocument(CResourceFile* document);
    StatusCode SaveToDocument(CResourceFile* document);
    StatusCode LoadDefaultsFromForm(MemHandle templateHandle);

    void AddListener(CPrefsListener* listener);
    void RemoveListener(CPrefsListener* listener);

    void SetDocument(CResourceFile* document) { document_ = document; }
    CResourceFile* Document() const { return document_; }
    bool IsModified() const { return modified_ != 0; }

    static int32_t Key(int32_t id, int32_t index) { return static_cast<int32_t>(static_cast<uint32_t>(index) << 16) | (id & 0xFFFF); }

private:
    int32_t LengthOfType(int32_t id, int32_t index, int32_t type);
    bool CopyOfType(int32_t id, int32_t index, int32_t type, void* buffer, int32_t* inOutLength);
    void Notify(int32_t id, int32_t index, int32_t type, const void* data, int32_t length);

    CPrefsListener* listeners_ = nullptr;
    CResourceFile* document_ = nullptr;
    int32_t modified_ = 0;
};

extern CGlobalPrefs* gGlobalPrefs;
extern CPropEditForm* gPrefsEditForm;

// At start-up: the preferences with the defaults of form template 127; without that template
// none are kept (and the log says so). 0, or 6001 when the object cannot be made.
StatusCode CreateGlobalPrefs();
CGlobalPrefs* GetGlobalPrefs();
// At shutdown: saves what is still modified and disposes of the object.
void DisposeGlobalPrefs();
// The frame's bar commands kept as settings: 654 and 655 show and hide the tool bar (setting 655),
// 656 and 657 the status bar (setting 758). Other commands and a missing object do nothing.
void RecordBarCommand(int32_t command);
