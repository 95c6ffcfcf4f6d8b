// Objects described by property tables: CPropertyRoot with typed properties addressed by id, extra
// properties for ids a class does not declare, and the class registry that creates objects by id
// or name.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"
#include "runtime/memhandle.h"
#include "runtime/objectbase.h"

class CPropListStream;

// Property data types; the same codes label the records of a property list.
enum PropType : int32_t {
    propByte = 1,
    propShort = 2,
    propLong = 3,
    propPString = 7,
    propCString = 8,
    propHandle = 9,
    propStringClass = 10,
    propLong2 = 11,
    propRect = 12,
    propTextHandle = 13,
};

constexpr StatusCode kErrNoSuchProperty = 4801;
constexpr StatusCode kErrPropertyNoMemory = 4802;
constexpr StatusCode kErrPropertyType = 4803;
constexpr StatusCode kErrRefused = 4804;
constexpr StatusCode kErrCopyNoMemory = 6001;

// A rectangle property: four signed 32-bit values.
struct PropRect {
    int32_t left, top, right, bottom;
};
static_assert(sizeof(PropRect) == 16);

// One entry of a class's flat property table. The first entry is the class header (name = class
// name, type 8, id = class id); an entry with id 0 ends the table. `offset` counts from the first
// byte after CPropertyRoot's own members (QN_PROPERTY_OFFSET computes it).
struct PropertyTableEntry {
    const char* name;
    int32_t type;
    int32_t offset;
    int32_t defaultValue;
    int32_t id;
};

struct ExtraProperty {
    int32_t id;
    ExtraProperty* next;
    MemHandle handle;
    int32_t length;
    int32_t type;
};

// Record and property walks: return 1 to stop.
using PropertyProc = int (*)(int32_t id, const void* data, int32_t length, int32_t type, void* userData);

class CPropertyRoot : public CObjectBase {
public:
    CPropertyRoot() = default;
    ~CPropertyRoot() override;

    virtual void ReservedHook() {}
    virtual StatusCode SetProperty(int32_t id, const void* data, int32_t length, int32_t sourceType);
    virtual StatusCode GetProperty(int32_t id, void* destination, int32_t* inOutLength, int32_t destinationType);
    virtual StatusCode WriteProperties(CPropListStream* stream);
    virtual StatusCode AttachToOwner(CPropertyRoot* owner, int32_t moreFollows);
    virtual const PropertyTableEntry* GetPropertyTable() const;
    virtual bool IsClass(int32_t classId) const;
    virtual bool IsDefaultValue(int32_t id, const void* data, int32_t length, int32_t sourceType);
    // Containers accept children they hold and may take one over by nulling *child; the root refuses.
    virtual StatusCode AddChildObject(CPropertyRoot** child);

    const char* GetClassName() const;
    int32_t GetClassId() const;
    const PropertyTableEntry* FindDeclaredProperty(int32_t id) const;
    ExtraProperty* FindExtraProperty(int32_t id) const;
    ExtraProperty* AddExtraProperty(int32_t id);
    void RemoveExtraProperty(ExtraProperty* node);
    StatusCode HasPropertyAtIndex(int32_t index) const;
    StatusCode GetPropertyInfo(int32_t id, int32_t* outSize, int32_t* outType);
    int ForEachProperty(PropertyProc callback, void* userData);
    StatusCode CopyPropertyBetweenObjects(int32_t sourceId, int32_t destinationId, CPropertyRoot* source);

    bool IsAttached() const { return attached_ != 0; }
    const ExtraProperty* ExtraProperties() const { return extra_; }

protected:
    // Where the declared property of a table entry lives.
    unsigned char* PropertyAddress(const PropertyTableEntry* entry);
    const unsigned char* PropertyAddress(const PropertyTableEntry* entry) const;

private:
    ExtraProperty* extra_ = nullptr;
    int32_t attached_ = 0;
};

// Offset of a member of a CPropertyRoot subclass as a property table counts it.
// (Classes with virtual functions are not standard-layout; GCC gives the right offset for single,
// non-virtual inheritance, so the warning is silenced around the tables that use it.)
#define QN_PROPERTY_OFFSET(Class, member) \
    (static_cast<int32_t>(__builtin_offsetof(Class, member)) - static_cast<int32_t>(sizeof(CPropertyRoot)))

// The class registry: ids 0 to 298.
using ClassFactory = CPropertyRoot* (*)();
constexpr int kRegistrySlots = 300;
constexpr int kMaxClassId = 298;

int RegisterFrameworkClass(int32_t classId, const char* className, ClassFactory factory);
CPropertyRoot* CreateObjectById(int32_t classId);
CPropertyRoot* CreateObjectByName(const char* className);
bool IsKindOfClass(const CPropertyRoot* object, int32_t classId);
CPropertyRoot* CreatePropertyRootObject();
// The name registered for an id, or null.
const char* RegisteredClassName(int32_t classId);

// The layer that owns a framework class installs its real factory over the stand-in registered at
// start-up; the name must be the registered one. Returns 0, or -1 when the slot does not match.
int InstallFrameworkClassFactory(int32_t classId, const char* className, ClassFactory factory);
// Makes sure the 83 framework classes are registered (done before the first registry use).
void EnsureFrameworkClassesRegistered();
// The registered base class id of a framework class (its stand-in answers IsClass for the chain);
// 1 (CPropertyRoot) for the roots, -1 for an unknown id.
int32_t FrameworkClassBaseId(int32_t classId);
