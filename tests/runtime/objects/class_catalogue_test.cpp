// The form-element catalogue: the class tree, the full row lists and the registry's bases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/objects/class_catalogue.h"
#include "runtime/objects/property_root.h"

namespace {

// Compares the form-element catalogue with itself and with the class registry. The catalogue is a
// tree rooted at class 10, in which a class's full row list is its bases' rows followed by its
// own; RowNames flattens that list into names so that order and content can be compared at once.
// The registry has to agree on names and bases, and creates nothing for the ids tried that have no
// class. Row ids are unique along one path from the root, not across branches, so a lookup needs
// the class id as well.
std::vector<std::string> RowNames(int32_t classId) {
    const CatalogueRow* rows[kCatalogueMaxRows];
    const int n = CatalogueAllRows(classId, rows, kCatalogueMaxRows);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.emplace_back(rows[i]->name);
    return names;
}

// The fourteen rows that open the expected list of class 61.
const std::vector<std::string> kBoxRows = {"ID",      "Bounds",  "Attrs",  "Attrs2",       "Cmd",
                                           "Font",    "FontSize", "ForeClr", "BackClr",    "TabPos",
                                           "hScript", "hOtherFields", "hToolTip", "EndGradient"};

TEST(ClassCatalogue, HoldsTheSixtyTwoFormElementsEachRegisteredUnderItsName) {
    ASSERT_EQ(CatalogueClassCount(), 62);
    for (int i = 0; i < CatalogueClassCount(); ++i) {
        const CatalogueClass* c = CatalogueClassAt(i);
        const char* registered = RegisteredClassName(c->id);
        ASSERT_NE(registered, nullptr) << c->id;
        EXPECT_STREQ(registered, c->name);
        // Class 10 is the root, so each entry must reach it through its bases.
        EXPECT_TRUE(CatalogueIsKindOf(c->id, 10)) << c->name;
    }
}

TEST(ClassCatalogue, ComboBoxFieldListsTheBoxRowsThenEachBaseInOrder) {
    // Rows run from the most basic class to the most derived, ending with ComboType. The vectors
    // are compared whole, so a row that is missing, added or moved fails the test.
    std::vector<std::string> expected = kBoxRows;
    for (const char* n : {"Value", "Multiplier", "Min", "Max", "Increment", "hSprintfFmt", "hText", "MaxChars",
                          "ChoiceAttrs", "hEnums", "ChoiceIconID", "ComboType"})
        expected.emplace_back(n);
    EXPECT_EQ(RowNames(61), expected);
}

TEST(ClassCatalogue, EveryIdIsUsedOnceWithinAClass) {
    for (int i = 0; i < CatalogueClassCount(); ++i) {
        const CatalogueRow* rows[kCatalogueMaxRows];
        const int n = CatalogueAllRows(CatalogueClassAt(i)->id, rows, kCatalogueMaxRows);
        // Stops before the pair loop could index past the array if the count were larger than its
        // capacity.
        ASSERT_LE(n, kCatalogueMaxRows);
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b) EXPECT_NE(rows[a]->id, rows[b]->id) << CatalogueClassAt(i)->name;
    }
}

TEST(ClassCatalogue, ClassTestFollowsTheCatalogueTree) {
    // Walks the whole chain from 84 up to the root; a class counts as a kind of itself.
    for (int32_t id : {84, 61, 28, 91, 20, 14, 10}) EXPECT_TRUE(CatalogueIsKindOf(84, id)) << id;
    EXPECT_FALSE(CatalogueIsKindOf(84, 87));
    // A picture field answers as the blob field it is built as.
    for (int32_t id : {36, 31, 14, 10}) EXPECT_TRUE(CatalogueIsKindOf(34, id)) << id;
    // Class 34 answers with the identity of 36, so even its own id is refused.
    EXPECT_FALSE(CatalogueIsKindOf(34, 34));
    EXPECT_TRUE(CatalogueIsKindOf(112, 20));
    EXPECT_FALSE(CatalogueIsKindOf(112, 22));  // the slider is no gauge
    EXPECT_FALSE(CatalogueIsKindOf(39, 10));
}

TEST(ClassCatalogue, TheRegistryTakesItsFormElementBasesFromTheCatalogue) {
    // Pairs are class id, then direct base. Links can be followed through the list: 84 leads to
    // 61, and 61 to 28.
    const std::pair<int32_t, int32_t> bases[] = {{12, 37}, {13, 11}, {20, 14}, {24, 14}, {25, 14}, {26, 14},
                                                 {27, 17}, {29, 59}, {30, 91}, {33, 31}, {34, 31}, {36, 31},
                                                 {37, 11}, {59, 91}, {60, 28}, {61, 28}, {68, 17}, {82, 11},
                                                 {84, 61}, {93, 37}, {94, 12}, {103, 20}, {110, 46}, {118, 91}};
    for (auto [id, base] : bases) EXPECT_EQ(FrameworkClassBaseId(id), base) << id;
    EXPECT_EQ(FrameworkClassBaseId(77), 76);
}

TEST(ClassCatalogue, TheRegistryMakesNothingForIdsWithoutAClass) {
    // Gaps in the numbering and a negative id both give null rather than a default object.
    for (int32_t id : {299, 39, 40, 50, -1}) EXPECT_EQ(CreateObjectById(id), nullptr) << id;
}

TEST(ClassCatalogue, RowsAreFoundByIdAndName) {
    const CatalogueRow* row = CatalogueFindRow(35, 106);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, "BtnTextPosition");
    EXPECT_EQ(row->type, propShort);
    EXPECT_EQ(CatalogueFindRowByName(35, "h")->id, 9);
    // Class 24 has no row 9, although 35 does; the miss is reported as null.
    EXPECT_EQ(CatalogueFindRow(24, 9), nullptr);
    // The same id names different properties in different branches.
    EXPECT_STREQ(CatalogueFindRow(91, 9)->name, "hText");
    EXPECT_STREQ(CatalogueFindRow(37, 9)->name, "hBackText");
}

}  // namespace
