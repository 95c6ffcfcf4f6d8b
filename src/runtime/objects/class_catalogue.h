// The catalogue of form-element classes: for each its id, name, base class and the property rows it
// adds. It is the one source of the class test, the property tables of the box classes and the
// vocabulary of the template compiler.
#pragma once
#include <cstdint>

struct CatalogueRow {
    const char* name;
    int8_t type;  // property data type code (PropType)
    int16_t id;   // property id
};

struct CatalogueClass {
    int16_t id;
    const char* name;
    int16_t baseId;   // 1 = CPropertyRoot
    int16_t tableId;  // the class whose table and class test objects of this id carry (34 -> 36)
    const CatalogueRow* rows;  // rows added to the base's
    int16_t rowCount;
};

// The 62 form-element classes.
int CatalogueClassCount();
const CatalogueClass* CatalogueClassAt(int index);
const CatalogueClass* FindCatalogueClass(int32_t classId);
const CatalogueClass* FindCatalogueClassByName(const char* name);
// True when the class (or a base of it) is `askedId`; answers as the class's table class does.
bool CatalogueIsKindOf(int32_t classId, int32_t askedId);
// The full row list of a class, base rows first; returns the count (at most `max` filled).
int CatalogueAllRows(int32_t classId, const CatalogueRow** out, int max);
// The first row of the full list with that property id or name; null when none.
const CatalogueRow* CatalogueFindRow(int32_t classId, int32_t propertyId);
const CatalogueRow* CatalogueFindRowByName(int32_t classId, const char* name);
// The most rows any class has.
constexpr int kCatalogueMaxRows = 40;
