// The form-element class catalogue: ids, names, bases and added property rows of the 62 classes.
#include "runtime/objects/class_catalogue.h"

#include <cstring>

#include "runtime/objects/property_root.h"

namespace {

// Declares one row table; the braces after each use are its initialiser. A table holds only what
// its class adds, and CatalogueAllRows joins it with the rows of the base classes.
#define ROWS(name) constexpr CatalogueRow name[]
// Expands to two initialisers, the row pointer and the row count, so the count follows the table
// when rows are added. The argument must be an array, since sizeof on a pointer would give a wrong
// count. Classes that add nothing write nullptr and 0 instead.
#define N(rows) rows, static_cast<int16_t>(sizeof(rows) / sizeof(rows[0]))

// Every class in the catalogue leads back to CBox, so these 14 rows are part of each class's full
// list, and they come first in it.
ROWS(kBox) = {
    {"ID", propShort, 1},        {"Bounds", propRect, 2},        {"Attrs", propLong, 3},
    {"Attrs2", propLong, 113},   {"Cmd", propLong, 14},          {"Font", propShort, 15},
    {"FontSize", propShort, 16}, {"ForeClr", propLong, 40},      {"BackClr", propLong, 41},
    {"TabPos", propShort, 102},  {"hScript", propTextHandle, 110}, {"hOtherFields", propTextHandle, 119},
    {"hToolTip", propTextHandle, 124}, {"EndGradient", propLong, 129},
};
ROWS(kGroup) = {{"ChildType", propShort, 4}};
ROWS(kBoxArray) = {{"ExpandSize", propShort, 115}};
ROWS(kPaneBox) = {{"FormVersion", propShort, 89}, {"PaneBoxResID", propLong, 130},
                  {"PaneBoxResType", propLong, 131}, {"DrawStyle", propShort, 132}};
ROWS(kVariableData) = {{"h", propTextHandle, 9}};
ROWS(kString) = {{"MaxChars", propLong, 26}};
ROWS(kLong) = {{"Value", propLong, 11},     {"Multiplier", propLong, 20}, {"Min", propLong, 21},
               {"Max", propLong, 22},       {"Increment", propLong, 23},  {"hSprintfFmt", propTextHandle, 27}};
ROWS(kHideChoices) = {{"HideChoices", propShort, 92}};
ROWS(kLine) = {{"LineWidth", propShort, 5}, {"LineDirection", propShort, 39}};
// Property ids have a meaning only together with a class: 22 is NumberOfStates here but Max in the
// CLongField rows, with another type. Look a row up by class and id, not by id alone.
ROWS(kCheckBox) = {{"State", propShort, 85}, {"ResourceID", propShort, 12}, {"NumberOfStates", propShort, 22}};
ROWS(kPeriod) = {{"DefTimeUnits", propByte, 97}, {"DisplayUnits", propLong, 98}, {"HideChoices", propShort, 92}};
// Shared by two classes that are not related by base, CResField and CStringWithIcon.
ROWS(kResourceId) = {{"ResourceID", propShort, 12}};
ROWS(kButton) = {{"ResourceID", propShort, 12},   {"HelpID", propLong, 90},          {"AutoRepeat", propShort, 100},
                 {"DefaultBtn", propShort, 101},  {"BtnTextPosition", propShort, 106}, {"UserLong", propLong, 81},
                 {"TBBOptions", propLong, 125}};
ROWS(kBlob) = {{"ResType", propLong, 35},          {"hData", propHandle, 28}, {"bConstrainToBounds", propShort, 60},
               {"bCreateThumbNail", propShort, 201}, {"bCropToBounds", propShort, 115}};
ROWS(kFixedList) = {{"Width", propShort, 5},      {"Height", propShort, 6},       {"hOffset", propShort, 7},
                    {"vOffset", propShort, 8},    {"hEnums", propTextHandle, 10}, {"hBackText", propTextHandle, 9},
                    {"BackgroundTextClr", propLong, 108}, {"BackgroundFontSize", propShort, 109}};
ROWS(kUrlButton) = {{"hURL", propTextHandle, 43}};
ROWS(kOpenForm) = {{"FormID", propLong, 87}};
ROWS(kColour) = {{"FormResID", propShort, 12}};
ROWS(kDateField) = {{"Format", propShort, 91}, {"IncludeTime", propShort, 95}, {"AllowNoTime", propShort, 96},
                    {"TimeZoneMode", propShort, 127}};
ROWS(kForms) = {{"FormTypes", propLong, 72}, {"ExcludeID", propShort, 117}, {"IncludeBlank", propShort, 118}};
ROWS(kCombo) = {{"ComboType", propShort, 73}};
ROWS(kMainTab) = {{"OriginalTab", propShort, 11}};
ROWS(kSingleTab) = {{"hTabTitle", propTextHandle, 25}, {"IconID", propShort, 12}, {"SendClickToServer", propShort, 103}};
ROWS(kRadioGroup) = {{"h", propTextHandle, 9}, {"Value", propLong, 11}};
ROWS(kRadioButton) = {{"State", propShort, 85}, {"ResourceID", propShort, 12}, {"Value", propLong, 81}};
ROWS(kMarquee) = {{"SixtiethSeconds", propLong, 11}};
ROWS(kSpacer) = {{"SpacerStyle", propShort, 48}};
ROWS(kChoices) = {{"hText", propTextHandle, 9},  {"MaxChars", propLong, 26}, {"ChoiceAttrs", propLong, 86},
                  {"hEnums", propTextHandle, 10}, {"ChoiceIconID", propShort, 99}};
ROWS(kDupList) = {{"hDuplicationHandle", propTextHandle, 93}, {"DuplicationFormID", propShort, 112},
                  {"bAllowNoChildren", propShort, 114}};
ROWS(kDupButton) = {{"DuplicationGroupID", propLong, 94}};
ROWS(kConcat) = {{"hFieldIDs", propTextHandle, 104}, {"hSeparator", propTextHandle, 105}};
ROWS(kCollapsable) = {{"h", propTextHandle, 9},           {"CollapseDirection", propShort, 39}, {"AllFields", propShort, 48},
                      {"UserCollapsable", propShort, 116}, {"InitCollapsed", propShort, 120}};
ROWS(kFieldIds) = {{"hFieldIDs", propTextHandle, 104}};
ROWS(kDropDown) = {{"DropDownMenuID", propShort, 121}, {"UseAsCommand", propShort, 126}};
ROWS(kControlButton) = {{"WrapAtEnd", propShort, 39}, {"IDToSet", propShort, 123},
                        {"hBtnTxtAndIDs", propTextHandle, 10}, {"hValuesToSet", propTextHandle, 28}};
ROWS(kWrapping) = {{"WrapChildren", propShort, 128}};
ROWS(kWhenBlank) = {{"hTextWhenBlank", propTextHandle, 30}};

// Each entry gives id, name, base id, table id, rows and row count. The table id names the class
// whose rows and bases are used; it equals the id except for CPictField (34), which uses 36,
// CBlobField. A base may stand later in the list than the classes built on it, as 37 does for
// CBoxArray, because bases are found by id. Base 1 is the root and has no entry.
constexpr CatalogueClass kClasses[] = {
    {10, "CBox", 1, 10, N(kBox)},
    {11, "CGroup", 10, 11, N(kGroup)},
    {12, "CBoxArray", 37, 12, N(kBoxArray)},
    {13, "CPaneBox", 11, 13, N(kPaneBox)},
    {14, "CField", 10, 14, nullptr, 0},
    {15, "CVariableDataField", 14, 15, N(kVariableData)},
    {16, "COwnerDraw", 15, 16, nullptr, 0},
    {17, "CStringField", 15, 17, N(kString)},
    {18, "CFloatRightString", 17, 18, nullptr, 0},
    {19, "CTitledBox", 15, 19, nullptr, 0},
    {20, "CLongField", 14, 20, N(kLong)},
    {21, "CNumeric", 91, 21, N(kHideChoices)},
    {22, "CGauge", 20, 22, nullptr, 0},
    {23, "CLineField", 14, 23, N(kLine)},
    {24, "CRectField", 14, 24, nullptr, 0},
    {25, "CRoundRectField", 14, 25, nullptr, 0},
    {26, "COvalField", 14, 26, nullptr, 0},
    {27, "CCheckBox", 17, 27, N(kCheckBox)},
    {28, "CEnum", 91, 28, nullptr, 0},
    {29, "CDate", 59, 29, nullptr, 0},
    {30, "CPeriod", 91, 30, N(kPeriod)},
    {31, "CResField", 14, 31, N(kResourceId)},
    {32, "CIconField", 31, 32, nullptr, 0},
    {33, "CSmallIconField", 31, 33, nullptr, 0},
    {34, "CPictField", 31, 36, nullptr, 0},
    {35, "CButton", 17, 35, N(kButton)},
    {36, "CBlobField", 31, 36, N(kBlob)},
    {37, "CFixedList", 11, 37, N(kFixedList)},
    {38, "CStringWithIcon", 17, 38, N(kResourceId)},
    {44, "URLButton", 35, 44, N(kUrlButton)},
    {46, "OpenFormButton", 35, 46, N(kOpenForm)},
    {58, "CColourField", 91, 58, N(kColour)},
    {59, "CDateField", 91, 59, N(kDateField)},
    {60, "CFormsField", 28, 60, N(kForms)},
    {61, "CComboBoxField", 28, 61, N(kCombo)},
    {62, "CPathPicker", 17, 62, nullptr, 0},
    {63, "CMainTabGroup", 11, 63, N(kMainTab)},
    {66, "CSingleTabGroup", 11, 66, N(kSingleTab)},
    {67, "CRadioGroup", 11, 67, N(kRadioGroup)},
    {68, "CRadioButton", 17, 68, N(kRadioButton)},
    {69, "CMarqueeField", 17, 69, N(kMarquee)},
    {81, "CFontPicker", 61, 81, nullptr, 0},
    {82, "CGroupExpander", 11, 82, nullptr, 0},
    {84, "CListBoxField", 61, 84, nullptr, 0},
    {87, "CSizeSelector", 61, 87, nullptr, 0},
    {90, "CToolbarSpacer", 14, 90, N(kSpacer)},
    {91, "CFieldWithChoices", 20, 91, N(kChoices)},
    {93, "CAlwaysOpenCombo", 37, 93, nullptr, 0},
    {94, "CDuplicationList", 12, 94, N(kDupList)},
    {95, "CDuplicationGroup", 11, 95, nullptr, 0},
    {96, "CDuplicationButton", 35, 96, N(kDupButton)},
    {98, "CDynamicTBButton", 35, 98, nullptr, 0},
    {99, "CConcatenation", 17, 99, N(kConcat)},
    {100, "CollapsableGroup", 11, 100, N(kCollapsable)},
    {103, "MultiFieldSelector", 20, 103, N(kFieldIds)},
    {106, "ButtonDropDown", 35, 106, N(kDropDown)},
    {108, "CControlButton", 35, 108, N(kControlButton)},
    {110, "OpenDocumentButton", 46, 110, nullptr, 0},
    {112, "CSlider", 20, 112, nullptr, 0},
    {114, "CWrappingBoxArray", 12, 114, N(kWrapping)},
    {118, "CTimerField", 91, 118, N(kWhenBlank)},
    {119, "CHelpTextField", 17, 119, N(kWhenBlank)},
};
constexpr int kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
// Adding or removing a class stops the build until this number is changed as well.
static_assert(kClassCount == 62);

#undef ROWS
#undef N

}  // namespace

int CatalogueClassCount() { return kClassCount; }

// Takes a position from 0 to 61, not a class id; the ids have gaps. Positions outside the range
// give null, so a caller can walk the list with CatalogueClassCount.
const CatalogueClass* CatalogueClassAt(int index) {
    return index >= 0 && index < kClassCount ? &kClasses[index] : nullptr;
}

// Searches from the start, which puts no demand on the order of the table. The root id 1 gives
// null like an unknown id, so code that follows bases must handle it separately.
const CatalogueClass* FindCatalogueClass(int32_t classId) {
    for (const CatalogueClass& c : kClasses)
        if (c.id == classId) return &c;
    return nullptr;
}

// The match is exact, including case and the leading C that some names have and others, such as
// URLButton, do not.
const CatalogueClass* FindCatalogueClassByName(const char* name) {
    if (!name) return nullptr;
    for (const CatalogueClass& c : kClasses)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

bool CatalogueIsKindOf(int32_t classId, int32_t askedId) {
    const CatalogueClass* c = FindCatalogueClass(classId);
    // Moves to the class that supplies the table before the walk begins. CPictField is therefore
    // walked as 36, 31, 14, 10 and counts as a kind of CBlobField.
    if (c) c = FindCatalogueClass(c->tableId);
    // The chain is at most a few levels deep; the guard keeps a bad table from looping.
    for (int guard = 0; c && guard < 16; ++guard) {
        if (c->id == askedId) return true;
        // The root cannot be looked up, so the walk ends here and the answer depends on whether
        // the root itself was asked for. A class id that is not in the catalogue never gets this
        // far and is a kind of nothing, not even of 1.
        if (c->baseId == 1) return askedId == 1;
        c = FindCatalogueClass(c->baseId);
    }
    return false;
}

// Collects the chain from the class up to CBox, then goes through it backwards so that base rows
// come before added ones. The result is the full number of rows even when max is smaller or out is
// null, so a caller must not read more than max entries. An unknown class gives 0.
int CatalogueAllRows(int32_t classId, const CatalogueRow** out, int max) {
    const CatalogueClass* chain[16];
    int depth = 0;
    const CatalogueClass* c = FindCatalogueClass(classId);
    if (c) c = FindCatalogueClass(c->tableId);
    // The limit is the size of the chain array. The longest chains have seven classes, for example
    // OpenDocumentButton: 110, 46, 35, 17, 15, 14, 10.
    while (c && depth < 16) {
        chain[depth++] = c;
        c = c->baseId == 1 ? nullptr : FindCatalogueClass(c->baseId);
    }
    int count = 0;
    // For CPictField this gives 14 rows from CBox, none from CField, 1 from CResField and 5 from
    // CBlobField, 20 in all.
    for (int i = depth - 1; i >= 0; --i)
        for (int r = 0; r < chain[i]->rowCount; ++r) {
            if (out && count < max) out[count] = &chain[i]->rows[r];
            ++count;
        }
    return count;
}

// Searches the whole chain in base-first order, so if a class repeated an id of one of its bases,
// the base's row would be returned. The pointer refers to the constant tables and stays valid.
const CatalogueRow* CatalogueFindRow(int32_t classId, int32_t propertyId) {
    const CatalogueRow* rows[kCatalogueMaxRows];
    int n = CatalogueAllRows(classId, rows, kCatalogueMaxRows);
    // Both limits are needed: n is the full row count and may exceed the array, of which only the
    // first kCatalogueMaxRows places can have been filled.
    for (int i = 0; i < n && i < kCatalogueMaxRows; ++i)
        if (rows[i]->id == propertyId) return rows[i];
    return nullptr;
}

// Names are compared exactly and, like ids, depend on the class: Value has id 11 in CLongField and
// 81 in CRadioButton. A null name and an unknown class both give null.
const CatalogueRow* CatalogueFindRowByName(int32_t classId, const char* name) {
    if (!name) return nullptr;
    const CatalogueRow* rows[kCatalogueMaxRows];
    int n = CatalogueAllRows(classId, rows, kCatalogueMaxRows);
    for (int i = 0; i < n && i < kCatalogueMaxRows; ++i)
        if (std::strcmp(rows[i]->name, name) == 0) return rows[i];
    return nullptr;
}
