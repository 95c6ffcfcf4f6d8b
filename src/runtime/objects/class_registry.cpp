// The class registry and the registrations of the 83 framework classes. Classes owned by higher
// layers are registered here with stand-ins that carry their id, name and base chain; the owning
// layer installs its real factory with InstallFrameworkClassFactory.
#include <cstring>
#include <new>

#include "runtime/debuglog.h"
#include "runtime/objects/property_root.h"
#include "runtime/services/settings.h"

namespace {

struct RegistrySlot {
    const char* name;
    ClassFactory factory;
};

RegistrySlot gRegClassProcs[kRegistrySlots];
bool gRegistering = false;
bool gRegistered = false;

struct FrameworkClass {
    int32_t id;
    const char* name;
    int32_t baseId;  // 1 = CPropertyRoot
};

// In registration order.
constexpr FrameworkClass kFrameworkClasses[] = {
    {255, "ZwtPaneTest", 56},        {298, "TablePane", 56},          {77, "CWind", 76},
    {88, "CTBWind", 77},             {76, "CWin", 74},                {47, "CMdiFrame", 77},
    {83, "CForm", 75},               {75, "CPane", 76},               {10, "CBox", 1},
    {11, "CGroup", 10},              {12, "CBoxArray", 11},           {114, "CWrappingBoxArray", 12},
    {13, "CPaneBox", 10},            {94, "CDuplicationList", 11},    {95, "CDuplicationGroup", 11},
    {55, "CZwtColumn", 1},           {56, "CZwtPane", 75},            {65, "CDisplayList", 75},
    {63, "CMainTabGroup", 11},       {66, "CSingleTabGroup", 11},     {45, "ToolBarForm", 83},
    {79, "CSplitBar", 75},           {104, "CLayoutPane", 75},        {105, "CSplitterLayoutPane", 104},
    {102, "CEmbeddingParent", 76},   {107, "NavBarForm", 83},         {57, "StatusBarForm", 83},
    {74, "CView", 1},                {80, "CGlobalPrefs", 1},         {82, "CGroupExpander", 14},
    {14, "CField", 10},              {15, "CVariableDataField", 14},  {16, "COwnerDraw", 15},
    {17, "CStringField", 15},        {62, "CPathPicker", 17},         {18, "CFloatRightString", 17},
    {19, "CTitledBox", 15},          {20, "CLongField", 15},          {60, "CFormsField", 14},
    {59, "CDateField", 20},          {58, "CColourField", 91},        {21, "CNumeric", 91},
    {22, "CGauge", 20},              {112, "CSlider", 20},            {23, "CLineField", 14},
    {24, "CRectField", 23},          {25, "CRoundRectField", 24},     {26, "COvalField", 24},
    {87, "CSizeSelector", 61},       {28, "CEnum", 91},               {61, "CComboBoxField", 91},
    {84, "CListBoxField", 91},       {29, "CDate", 20},               {30, "CPeriod", 20},
    {31, "CResField", 14},           {32, "CIconField", 31},          {33, "CSmallIconField", 32},
    {35, "CButton", 17},             {38, "CStringWithIcon", 17},     {98, "CDynamicTBButton", 35},
    {99, "CConcatenation", 17},      {90, "CToolbarSpacer", 14},      {44, "URLButton", 35},
    {46, "OpenFormButton", 35},      {110, "OpenDocumentButton", 35}, {96, "CDuplicationButton", 35},
    {103, "MultiFieldSelector", 14}, {119, "CHelpTextField", 17},     {108, "CControlButton", 35},
    {106, "ButtonDropDown", 35},     {34, "CPictField", 36},          {36, "CBlobField", 14},
    {100, "CollapsableGroup", 11},   {27, "CCheckBox", 20},           {68, "CRadioButton", 27},
    {67, "CRadioGroup", 11},         {81, "CFontPicker", 61},         {69, "CMarqueeField", 17},
    {37, "CFixedList", 14},          {93, "CAlwaysOpenCombo", 61},    {91, "CFieldWithChoices", 20},
    {118, "CTimerField", 14},        {1, "CPropertyRoot", 0},
};
constexpr int kFrameworkClassCount = sizeof(kFrameworkClasses) / sizeof(kFrameworkClasses[0]);
static_assert(kFrameworkClassCount == 83);

const FrameworkClass* FindFrameworkClass(int32_t id) {
    for (const FrameworkClass& c : kFrameworkClasses)
        if (c.id == id) return &c;
    return nullptr;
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
    bool IsClass(int32_t classId) const override {
        for (int32_t id = id_, guard = 0; id > 0 && guard < 32; ++guard) {
            if (id == classId) return true;
            if (id == 1) break;
            const FrameworkClass* c = FindFrameworkClass(id);
            id = c ? c->baseId : 0;
        }
        return CPropertyRoot::IsClass(classId);
    }

private:
    int32_t id_;
};

template <int32_t Id>
CPropertyRoot* MakeStandIn() {
    return new CFrameworkStandIn(Id);
}

template <int... I>
struct IdList {};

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

int32_t FrameworkClassBaseId(int32_t classId) {
    const FrameworkClass* c = FindFrameworkClass(classId);
    if (!c) return -1;
    return c->baseId == 0 ? 1 : c->baseId;
}

CPropertyRoot* CreatePropertyRootObject() { return new CPropertyRoot(); }

int RegisterFrameworkClass(int32_t classId, const char* className, ClassFactory factory) {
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
    if (!slot.name) slot.name = "<Unknown>";
    DebugBreakMessage("Classid %d coulen't be registered for class %s.  It's already registered by %s.",
                      static_cast<int>(classId), className ? className : "<Unknown>", slot.name);
    return -1;
}

int InstallFrameworkClassFactory(int32_t classId, const char* className, ClassFactory factory) {
    RegisterAll();
    if (classId < 0 || classId > kMaxClassId || !factory || !className) return -1;
    RegistrySlot& slot = gRegClassProcs[classId];
    if (!slot.name || std::strcmp(slot.name, className) != 0) return -1;
    slot.factory = factory;
    return 0;
}

CPropertyRoot* CreateObjectById(int32_t classId) {
    RegisterAll();
    if (classId < 0 || classId > kMaxClassId) return nullptr;
    ClassFactory f = gRegClassProcs[classId].factory;
    return f ? f() : nullptr;
}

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

bool IsKindOfClass(const CPropertyRoot* object, int32_t classId) {
    if (!object) return false;
    return object->GetClassId() == classId || object->IsClass(classId);
}
