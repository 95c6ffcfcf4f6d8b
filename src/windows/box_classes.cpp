// Factories of the form-element classes and the catalogue boxes that stand for the classes whose
// own behaviour is not built yet.
#include "windows/box_classes.h"

#include <cstring>
#include <map>
#include <vector>

#include "runtime/objects/class_catalogue.h"
#include "windows/field.h"
#include "windows/group.h"
#include "windows/pane_box.h"

namespace {

// Room for the rows a class adds beyond its built base: the largest adds 13 rows.
constexpr int kSlotBytes = 256;

// Only a rectangle needs more than four bytes; shorter types such as propShort also take four, so
// each slot starts at a multiple of four.
int32_t SlotSize(int32_t type) {
    switch (type) {
    case propRect: return 16;
    default: return 4;
    }
}

// Rows of the built base keep the base's offsets; the others get slots in `slotsOffset`.
std::vector<PropertyTableEntry> BuildTable(int32_t classId, const PropertyTableEntry* baseTable, int32_t slotsOffset) {
    // An id without a catalogue class, or whose tableId finds none, gives back a vector with no
    // rows at all, not even an end row.
    std::vector<PropertyTableEntry> table;
    const CatalogueClass* cls = FindCatalogueClass(classId);
    const CatalogueClass* tableClass = cls ? FindCatalogueClass(cls->tableId) : nullptr;
    if (!tableClass) return table;
    // Row 0 names the class itself, which is why walks over a table start at row 1.
    table.push_back({tableClass->name, propCString, 0, 0, tableClass->id});
    const CatalogueRow* rows[kCatalogueMaxRows];
    const int n = CatalogueAllRows(classId, rows, kCatalogueMaxRows);
    int32_t next = 0;
    for (int i = 0; i < n && i < kCatalogueMaxRows; ++i) {
        const PropertyTableEntry* inBase = nullptr;
        // Id and name must both agree; a row that shares only the id with a base row gets a slot
        // of its own.
        for (const PropertyTableEntry* e = baseTable + 1; e->id != 0; ++e)
            if (e->id == rows[i]->id && std::strcmp(e->name, rows[i]->name) == 0) inBase = e;
        if (inBase) {
            table.push_back(*inBase);
            continue;
        }
        const int32_t size = SlotSize(rows[i]->type);
        if (next + size > kSlotBytes) break;  // cannot happen with the catalogue's classes
        // Slots are handed out in row order: if the first added row is a rectangle it sits at
        // slotsOffset, and a long after it at slotsOffset + 16, leaving next at 20.
        table.push_back({rows[i]->name, rows[i]->type, slotsOffset + next, 0, rows[i]->id});
        next += size;
    }
    // Id 0 ends the table; the loops over rows stop on it.
    table.push_back({"", 0, 0, 0, 0});
    return table;
}

// Base supplies the behaviour, while classId_ decides the property table and the class test.
// slots_ holds the values of those properties for which Base has no member.
template <typename Base>
class CCatalogueBox : public Base {
public:
    explicit CCatalogueBox(int32_t classId) : classId_(classId) {}
    ~CCatalogueBox() override {
        // Handles in the slots belong to the box.
        for (const PropertyTableEntry* e = GetPropertyTable() + 1; e->id != 0; ++e) {
            if (e->type != propHandle && e->type != propTextHandle) continue;
            // Lower offsets point at members of Base, so only handles stored in slots_ are freed
            // here.
            if (e->offset < SlotsOffset()) continue;
            MemHandle h;
            std::memcpy(&h, this->PropertyAddress(e), sizeof h);
            if (h) FreeHandle(&h);
        }
    }
    const PropertyTableEntry* GetPropertyTable() const override;
    bool IsClass(int32_t classId) const override { return CatalogueIsKindOf(classId_, classId); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // Depends on the size of Base, so each instantiation has its own value and a table built for
    // one Base does not fit another.
    static int32_t SlotsOffset() { return QN_PROPERTY_OFFSET(CCatalogueBox, slots_); }
#pragma GCC diagnostic pop

    int32_t classId_;
    // Zeroed at the start, so a handle property that was never set reads as 0 and the destructor
    // passes over it.
    alignas(8) unsigned char slots_[kSlotBytes] = {};
};

template <typename Base>
const PropertyTableEntry* CCatalogueBox<Base>::GetPropertyTable() const {
    // One map per Base, filled at the first request for a class id. Adding to a std::map does not
    // move its other elements, so row pointers handed out earlier stay valid.
    static std::map<int32_t, std::vector<PropertyTableEntry>> tables;
    auto it = tables.find(classId_);
    if (it == tables.end()) {
        // A temporary Base object gives access to the built class's rows, which are copied into
        // the new table.
        Base plain;
        it = tables.emplace(classId_, BuildTable(classId_, plain.Base::GetPropertyTable(), SlotsOffset())).first;
    }
    return it->second.data();
}

// 11 is the id under which CGroup itself is registered below.
bool IsGroupKind(int32_t classId) { return CatalogueIsKindOf(classId, 11); }

template <int32_t Id>
CPropertyRoot* MakeCatalogueBox() {
    // A class not built yet behaves as its nearest built base.
    if (IsGroupKind(Id)) return new CCatalogueBox<CGroup>(Id);
    // The order of the tests matters: a class that is a kind of both 15 and 14 must get the field
    // class for 15.
    if (CatalogueIsKindOf(Id, 15)) return new CCatalogueBox<CVariableDataField>(Id);
    if (CatalogueIsKindOf(Id, 14)) return new CCatalogueBox<CField>(Id);
    return new CCatalogueBox<CBox>(Id);
}

CPropertyRoot* MakeBox() { return new CBox(); }
CPropertyRoot* MakeGroup() { return new CGroup(); }
CPropertyRoot* MakePaneBox() { return new CPaneBox(); }

// Expands to one registration per id. Every id listed must be in the catalogue, because its name
// is read without a null test. Id 34 keeps its own name but its factory makes boxes of class 36,
// with the id and table of 36.
template <int32_t... Ids>
void InstallAll() {
    (InstallFrameworkClassFactory(Ids, FindCatalogueClass(Ids)->name,
                                  Ids == 34 ? &MakeCatalogueBox<36> : &MakeCatalogueBox<Ids>),
     ...);
}

bool gInstalled = false;

}  // namespace

void InstallBoxClassFactories() {
    if (gInstalled) return;
    gInstalled = true;
    // Ids 10, 11 and 13 are left out because they get their real classes just below.
    InstallAll<12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
               38, 44, 46, 58, 59, 60, 61, 62, 63, 66, 67, 68, 69, 81, 82, 84, 87, 90, 91, 93, 94, 95, 96, 98, 99,
               100, 103, 106, 108, 110, 112, 114, 118, 119>();
    InstallFrameworkClassFactory(10, "CBox", &MakeBox);
    InstallFrameworkClassFactory(11, "CGroup", &MakeGroup);
    InstallFrameworkClassFactory(13, "CPaneBox", &MakePaneBox);
    InstallFieldClassFactories();
}

const PropertyTableEntry* CatalogueBoxTable(int32_t classId) {
    const CatalogueClass* c = FindCatalogueClass(classId);
    if (!c) return nullptr;
    // The exact ids of built classes come before the kind tests, so they answer with their own
    // table and not with a catalogue copy. For catalogue boxes the rows live in the static map and
    // outlast the temporary object.
    if (classId == 10) return CBox().GetPropertyTable();
    if (classId == 11) return CGroup().GetPropertyTable();
    if (classId == 13) return CPaneBox().GetPropertyTable();
    if (classId == 14) return CField().GetPropertyTable();
    if (classId == 15) return CVariableDataField().GetPropertyTable();
    if (IsGroupKind(classId)) return CCatalogueBox<CGroup>(classId).GetPropertyTable();
    if (CatalogueIsKindOf(classId, 15)) return CCatalogueBox<CVariableDataField>(classId).GetPropertyTable();
    if (CatalogueIsKindOf(classId, 14)) return CCatalogueBox<CField>(classId).GetPropertyTable();
    return CCatalogueBox<CBox>(classId).GetPropertyTable();
}
