// Table columns: defaults, properties by id, titles.
#include <gtest/gtest.h>

#include <string>

#include "fields/table_setup.h"
#include "fields/zwt_column.h"

namespace {
// Checks table columns on their own, without a pane: one made by class id and filled through
// numbered properties, others built directly. Titles are length-prefixed, with the count in the
// first byte and the characters after it, so this helper's 256 bytes hold the longest possible
// title, and the tests compare ordinary strings.
std::string Title(const CZwtColumn& column) {
    unsigned char t[256];
    column.GetTitle(t);
    return std::string(reinterpret_cast<char*>(t + 1), t[0]);
}
}  // namespace

TEST(ZwtColumn, MadeByIdIsOnePixelWideWithoutATitle) {
    // The factories have to be installed before an object can be made from its class id.
    InstallTableClassFactories();
    CPropertyRoot* object = CreateObjectById(55);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->IsClass(55));
    auto* column = dynamic_cast<CZwtColumn*>(object);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->width_, 1);
    EXPECT_EQ(column->dataSourceColumn_, 0);
    EXPECT_EQ(Title(*column), "");
    EXPECT_STREQ(column->GetClassName(), "CZwtColumn");
    // properties as a template sets them
    const int32_t width = 80, source = -3;
    const int16_t justification = -1, format = 16;
    EXPECT_EQ(column->SetProperty(5, &width, 4, propLong), 0);
    EXPECT_EQ(column->SetProperty(61, &source, 4, propLong), 0);
    EXPECT_EQ(column->SetProperty(52, &justification, 2, propShort), 0);
    EXPECT_EQ(column->SetProperty(66, &format, 2, propShort), 0);
    const unsigned char title[] = "\x04Size";
    // Five bytes are the count and four letters; the literal's closing zero is left out.
    EXPECT_EQ(column->SetProperty(25, title, 5, propHandle), 0);
    EXPECT_EQ(column->width_, 80);
    EXPECT_EQ(column->dataSourceColumn_, kGroupDataSourceColumn);
    EXPECT_EQ(column->justification_, -1);
    EXPECT_EQ(column->format_, kColumnDate);
    EXPECT_EQ(Title(*column), "Size");
    object->Dispose();
}

TEST(ZwtColumn, TitleHandleWinsOverTheListAndNullClears) {
    const unsigned char title[] = "\x06Sender";
    CZwtColumn column(2, 80, title, 0, 0, 1, 0, 608, 1);
    EXPECT_EQ(Title(column), "Sender");
    EXPECT_EQ(column.descendingFirst_, 1);
    const unsigned char longer[] = "\x0aRecipients";
    column.SetTitle(longer);
    EXPECT_EQ(Title(column), "Recipients");
    // Null drops the stored title and leaves the handle at 0, the same state as a column that
    // never had one.
    column.SetTitle(nullptr);
    EXPECT_EQ(column.title_, 0u);
    CZwtColumn plain;
    plain.SetTitle(nullptr);  // nothing to free
    EXPECT_EQ(plain.title_, 0u);
    EXPECT_EQ(Title(plain), "");
}

TEST(ZwtColumn, AShortTitleHandleIsNotReadPastItsEnd) {
    CZwtColumn column;
    // The literal is split because "\x20ab" would be read as one long hex escape.
    const unsigned char cut[] = "\x20" "ab";  // claims 32 bytes, holds 2
    ASSERT_EQ(column.SetProperty(25, cut, 3, propHandle), 0);
    EXPECT_EQ(Title(column), "ab");
}
