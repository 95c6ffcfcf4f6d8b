// The class registry and the registrations of the 83 framework classes. Classes owned by higher
// layers are registered here with stand-ins that carry their id, name and base chain; the owning
// layer installs its real factory with InstallFrameworkClassFactory.
#include <cstring>
#include <new>

#include "runtime/debuglog.h"
#include "runtime/objects/class_catalogue.h"
#include "runtime/objects/property_root.h"
#include "runtime/services/settings.h"

namespace {

// Keeps a table, indexed by class id, of the names and factories from which framework objects are
// created. One pass over a fixed class list fills it, during static initialisation or on the first
// call that needs it, whichever comes first. Until another factory is installed, a listed id
// yields a plain property object that answers with its own table and base chain. Creation and name
// lookups read the shared table, while questions about bases go to the class list and, for form
// elements, on to the catalogue.
struct RegistrySlot {
    const char* name;
    ClassFactory factory;
};

// Static storage is zeroed before constructors run, so a free slot reads as null in both members
// even if another file's static object registers first.
RegistrySlot gRegClassProcs[kRegistrySlots];
// Set while the list is being registered: RegisterFrameworkClass calls RegisterAll itself, and
// without this flag the two would recurse without end.
bool gRegistering = false;
bool gRegistered = false;

struct FrameworkClass {
    int32_t id;
    const char* name;
    int32_t baseId;  // 1 = CPropertyRoot; kForm: a form element, whose base the catalogue names
};
// Negative, so it cannot clash with a real id or with the 0 that marks the root as having no base.
constexpr int32_t kForm = -1;

// In registration order.
constexpr FrameworkClass kFrameworkClasses[] = {
    {255, "ZwtPaneTest", 56},          {298, "TablePane", 56},            {77, "CWind", 76},
    {88, "CTBWind", 77},               {76, "CWin", 74},                  {47, "CMdiFrame", 88},
    {83, "CForm", 75},                 {75, "CPane", 76},                 {10, "CBox", kForm},
    {11, "CGroup", kForm},             {12, "CBoxArray", kForm},          {114, "CWrappingBoxArray", kForm},
    {13, "CPaneBox", kForm},           {94, "CDuplicationList", kForm},   {95, "CDuplicationGroup", kForm},
    {55, "CZwtColumn", 1},             {56, "CZwtPane", 75},              {65, "CDisplayList", 75},
    {63, "CMainTabGroup", kForm},      {66, "CSingleTabGroup", kForm},    {45, "ToolBarForm", 83},
    {79, "CSplitBar", 75},             {104, "CLayoutPane", 75},          {105, "CSplitterLayoutPane", 104},
    {102, "CEmbeddingParent", 76},     {107, "NavBarForm", 83},           {57, "StatusBarForm", 83},
    {74, "CView", 1},                  {80, "CGlobalPrefs", 1},           {82, "CGroupExpander", kForm},
    {14, "CField", kForm},             {15, "CVariableDataField", kForm}, {16, "COwnerDraw", kForm},
    {17, "CStringField", kForm},       {62, "CPathPicker", kForm},        {18, "CFloatRightString", kForm},
    {19, "CTitledBox", kForm},         {20, "CLongField", kForm},         {60, "CFormsField", kForm},
    {59, "CDateField", kForm},         {58, "CColourField", kForm},       {21, "CNumeric", kForm},
    {22, "CGauge", kForm},             {112, "CSlider", kForm},           {23, "CLineField", kForm},
    {24, "CRectField", kForm},         {25, "CRoundRectField", kForm},    {26, "COvalField", kForm},
    {87, "CSizeSelector", kForm},      {28, "CEnum", kForm},              {61, "CComboBoxField", kForm},
    {84, "CListBoxField", kForm},      {29, "CDate", kForm},              {30, "CPeriod", kForm},
    {31, "CResField", kForm},          {32, "CIconField", kForm},         {33, "CSmallIconField", kForm},
    {35, "CButton", kForm},            {38, "CStringWithIcon", kForm},    {98, "CDynamicTBButton", kForm},
    {99, "CConcatenation", kForm},     {90, "CToolbarSpacer", kForm},     {44, "URLButton", kForm},
    {46, "OpenFormButton", kForm},     {110, "OpenDocumentButton", kForm}, {96, "CDuplicationButton", kForm},
    {103, "MultiFieldSelector", kForm}, {119, "CHelpTextField", kForm},    {108, "CControlButton", kForm},
    {106, "ButtonDropDown", kForm},    {34, "CPictField", kForm},         {36, "CBlobField", kForm},
    {100, "CollapsableGroup", kForm},  {27, "CCheckBox", kForm},          {68, "CRadioButton", kForm},
    {67, "CRadioGroup", kForm},        {81, "CFontPicker", kForm},        {69, "CMarqueeField", kForm},
    {37, "CFixedList", kForm},         {93, "CAlwaysOpenCombo", kForm},   {91, "CFieldWithChoices", kForm},
    {118, "CTimerField", kForm},       {1, "CPropertyRoot", 0},
};
constexpr int kFrameworkClassCount = sizeof(kFrameworkClasses) / sizeof(kFrameworkClasses[0]);
static_assert(kFrameworkClassCount == 83);

const FrameworkClass* FindFrameworkClass(int32_t id) {
    for (const FrameworkClass& c : kFrameworkClasses)
        if (c.id == id) return &c;
    return nullptr;
}

// A form element's base is read from the catalogue so that it is stated in one place. An id the
// catalogue lacks falls back to the root, 1.
int32_t BaseIdOf(const FrameworkClass& c) {
    if (c.baseId != kForm) return c.baseId;
    const CatalogueClass* entry = FindCatalogueClass(c.id);
    return entry ? entry->baseId : 1;
}

// One two-entry property table per framework class: the header and the end entry.
struct StandInTables {
    PropertyTableEntry tables[kFrameworkClassCount][2];
    StandInTables() {
        for (int i = 0; i < kFrameworkClassCount; ++i) {
            tables[i][0] = {kFrameworkClasses[i].name, propCString, 0, 0, kFrameworkClasses[i].id};
            tables[i][1] = {"", 0, 0, 0, 0};
        }
    }
    const PropertyTableEntry* For(int32_t id) const {
        if (id == 34) id = 36;  // CPictField answers with CBlobField's table
        for (int i = 0; i < kFrameworkClassCount; ++i)
            if (kFrameworkClasses[i].id == id) return tables[i];
        return nullptr;
    }
};

const StandInTables& Tables() {
    // Built on first use, so it does not depend on the order in which static objects are
    // constructed.
    static const StandInTables tables;
    return tables;
}

// Behaves as its base (a plain property object) until the owning layer installs the real class.
class CFrameworkStandIn : public CPropertyRoot {
public:
    explicit CFrameworkStandIn(int32_t id) : id_(id) {}
    const PropertyTableEntry* GetPropertyTable() const override {
        const PropertyTableEntry* t = Tables().For(id_);
        return t ? t : CPropertyRoot::GetPropertyTable();
    }
    // Climbs from the object's own id through its bases until one matches. For CMdiFrame the walk
    // is 47, 88, 77, 76, 74, 1, so asking for 76 succeeds at the fourth step. An unlisted id gives
    // 0, which ends the walk.
    bool IsClass(int32_t classId) const override {
        // The guard stops the walk after 32 steps should the bases ever form a loop.
        for (int32_t id = id_, guard = 0; id > 0 && guard < 32; ++guard) {
            if (id == classId) return true;
            if (id == 1) break;
            const FrameworkClass* c = FindFrameworkClass(id);
            id = c ? BaseIdOf(*c) : 0;
        }
        return CPropertyRoot::IsClass(classId);
    }

private:
    int32_t id_;
};

// A factory is called without arguments, so the id is fixed as a template argument and each class
// gets a function of its own.
template <int32_t Id>
CPropertyRoot* MakeStandIn() {
    return new CFrameworkStandIn(Id);
}

template <int... I>
struct IdList {};

// Counts down while putting indexes in front: MakeIndexes<3> becomes <2, 2>, <1, 1, 2>, then <0,
// 0, 1, 2>, whose type is IdList<0, 1, 2>.
template <int N, int... I>
struct MakeIndexes : MakeIndexes<N - 1, N - 1, I...> {};
template <int... I>
struct MakeIndexes<0, I...> {
    using type = IdList<I...>;
};

template <int... I>
void RegisterStandIns(IdList<I...>) {
    static const ClassFactory kFactories[] = {&MakeStandIn<kFrameworkClasses[I].id>...};
    for (int i = 0; i < kFrameworkClassCount; ++i) {
        const FrameworkClass& c = kFrameworkClasses[i];
        RegisterFrameworkClass(c.id, c.name, c.id == 1 ? &CreatePropertyRootObject : kFactories[i]);
    }
}

void RegisterAll() {
    if (gRegistered || gRegistering) return;
    gRegistering = true;
    RegisterStandIns(MakeIndexes<kFrameworkClassCount>::type{});
    gRegistering = false;
    gRegistered = true;
}

// Registration normally runs before the program's entry; this keeps it there.
struct StaticRegistration {
    StaticRegistration() { EnsureFrameworkClassesRegistered(); }
} gStaticRegistration;

}  // namespace

void EnsureFrameworkClassesRegistered() { RegisterAll(); }

// Gives -1 for an id outside the list. The root's base of 0 is reported as 1, so a caller climbing
// the chain must stop at 1 or it will loop.
int32_t FrameworkClassBaseId(int32_t classId) {
    const FrameworkClass* c = FindFrameworkClass(classId);
    if (!c) return -1;
    int32_t base = BaseIdOf(*c);
    return base == 0 ? 1 : base;
}

CPropertyRoot* CreatePropertyRootObject() { return new CPropertyRoot(); }

// Returns 0 if the slot was free and -1 otherwise; a taken slot keeps its factory. The name
// pointer is stored as given, so the string must outlive the registry.
int RegisterFrameworkClass(int32_t classId, const char* className, ClassFactory factory) {
    // Puts the framework list in first, so an outside caller cannot claim one of its ids ahead of
    // it.
    RegisterAll();
    if (classId < 0 || classId > kMaxClassId) {
        DebugBreakMessage("Classid > sizeof(gRegClassProcs). Change the size of the gRegClassProcs[] array.");
        return -1;
    }
    RegistrySlot& slot = gRegClassProcs[classId];
    if (!slot.name && !slot.factory) {
        slot.name = className;
        slot.factory = factory;
        return 0;
    }
    // A slot can hold a factory without a name. The placeholder gives the message something to
    // print and stays in the slot.
    if (!slot.name) slot.name = "<Unknown>";
    DebugBreakMessage("Classid %d coulen't be registered for class %s.  It's already registered by %s.",
                      static_cast<int>(classId), className ? className : "<Unknown>", slot.name);
    return -1;
}

// Replaces the factory of a slot already registered under exactly this name; the comparison
// catches an id paired with the wrong class. Objects created earlier keep their old type, so
// install before creating.
int InstallFrameworkClassFactory(int32_t classId, const char* className, ClassFactory factory) {
    RegisterAll();
    if (classId < 0 || classId > kMaxClassId || !factory || !className) return -1;
    RegistrySlot& slot = gRegClassProcs[classId];
    if (!slot.name || std::strcmp(slot.name, className) != 0) return -1;
    slot.factory = factory;
    return 0;
}

// Returns what the slot's factory makes and keeps no pointer to it. Null can mean an id out of
// range or a slot without a factory.
CPropertyRoot* CreateObjectById(int32_t classId) {
    RegisterAll();
    if (classId < 0 || classId > kMaxClassId) return nullptr;
    ClassFactory f = gRegClassProcs[classId].factory;
    return f ? f() : nullptr;
}

// Scans by rising id with a case-sensitive match, so the lowest id wins if two slots share a name.
CPropertyRoot* CreateObjectByName(const char* className) {
    RegisterAll();
    if (!className) return nullptr;
    for (int i = 0; i < kRegistrySlots; ++i) {
        const char* name = gRegClassProcs[i].name;
        if (name && std::strcmp(name, className) == 0) return CreateObjectById(i);
    }
    return nullptr;
}

const char* RegisteredClassName(int32_t classId) {
    RegisterAll();
    if (classId < 0 || classId >= kRegistrySlots) return nullptr;
    return gRegClassProcs[classId].name;
}

// Compares the object's own id first, then lets the virtual IsClass answer for the bases. A null
// object is of no class.
bool IsKindOfClass(const CPropertyRoot* object, int32_t classId) {
    if (!object) return false;
    return object->GetClassId() == classId || object->IsClass(classId);
}
