// Typed values, the data source's default comparisons, and the row map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/objects/row_map.h"
#include "runtime/objects/typed_value.h"
#include "runtime/services/checksum.h"

namespace {

std::string Text(const CTypedValue& v) {
    int32_t n = 0;
    const char* p = v.GetTextPointer(&n);
    return p ? std::string(p, size_t(n)) : "<none>";
}

TEST(TypedValue, SettersConvertToTheKindAsked) {
    CTypedValue t;
    t.SetKind(kValueText);
    t.SetInt(-42);
    EXPECT_EQ(Text(t), "-42");
    EXPECT_EQ(t.Length(), 3);
    CTypedValue n;
    n.SetInt(-42);
    EXPECT_EQ(n.Kind(), kValueSigned);
    EXPECT_EQ(n.IntValue(), -42);
    CTypedValue d;
    d.SetKind(kValueText);
    d.SetDouble(2.5);
    EXPECT_EQ(Text(d), "2.500");
    CTypedValue i;
    i.SetKind(kValueSigned);
    i.SetDouble(2.9);
    EXPECT_EQ(i.IntValue(), 2);
    CTypedValue l;
    l.SetListString(29970, 3);
    EXPECT_EQ(l.Kind(), kValueSigned);
    EXPECT_EQ(l.UIntValue(), 29970u * 65536u + 3u);
    CTypedValue s;
    s.SetTextPointer("abcdef", 6);
    char buf[8];
    EXPECT_TRUE(s.GetCString(buf, 3));
    EXPECT_STREQ(buf, "abc");
    EXPECT_FALSE(n.GetCString(buf, 3));
    unsigned char p[256];
    EXPECT_FALSE(n.GetPString(p, 255));
}

// A data source of one text column (0) and one number column (1); rows listed in the vectors.
class TestSource : public CDataSource {
public:
    std::vector<std::string> texts;
    std::vector<int> numbers;
    std::vector<bool> missing;
    int32_t GetRowCount() override { return static_cast<int32_t>(numbers.size()); }
    int32_t GetCell(int32_t row, int32_t column, CTypedValue* value) override {
        if (row < 0 || row >= GetRowCount()) return -3;
        if (!missing.empty() && missing[size_t(row)]) return -1;
        if (column == 0) value->SetTextPointer(texts[size_t(row)].data(), int32_t(texts[size_t(row)].size()));
        else value->SetInt(numbers[size_t(row)]);
        return 0;
    }
};

TEST(TypedValue, DataSourceDefaults) {
    TestSource src;
    src.texts = {"", "abc", "x"};
    src.numbers = {3, -1, 3};
    src.missing = {false, false, true};
    EXPECT_EQ(src.CompareRows(0, 1, 0, 0), 1);   // empty text sorts last
    EXPECT_EQ(src.CompareRows(2, 0, 0, 0), 1);   // a missing cell after both
    EXPECT_EQ(src.CompareRows(1, 0, 1, 0), -1);  // numbers
    EXPECT_EQ(src.GetCellKey(1, 0), int64_t(Crc32("abc", 3)));
    EXPECT_EQ(src.GetCellKey(1, 1), -1);
    EXPECT_EQ(src.GetCellKey(2, 1), 0);
}

std::vector<int32_t> Ids(CRowMap& m) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < m.GetRowCount(); ++i) ids.push_back(m.GetRowId(i));
    return ids;
}

TEST(RowMap, RowsAndCounts) {
    CRowMap m;
    EXPECT_EQ(m.GetMaxRowId(), -1);
    ASSERT_TRUE(m.SetRowCount(3));
    EXPECT_EQ(Ids(m), (std::vector<int32_t>{0, 1, 2}));
    int32_t point[2] = {0, 0};
    ASSERT_TRUE(m.RowPoint(1, point, false));
    EXPECT_EQ(point[0], kPointUnset);
    m.RowSelected(1, 1, true);
    m.RowSelected(1, 1, true);
    EXPECT_EQ(m.GetSelectedCount(), 1);
    m.RowMark(1, 5, true);
    EXPECT_EQ(m.GetMarkedCount(), 1);
    ASSERT_TRUE(m.InsertRow(0, 9, nullptr));
    EXPECT_EQ(Ids(m), (std::vector<int32_t>{9, 0, 1, 2}));
    EXPECT_FALSE(m.InsertRow(6, 1, nullptr));
    ASSERT_TRUE(m.DeleteRow(2));
    EXPECT_EQ(m.GetSelectedCount(), 0);
    EXPECT_EQ(m.GetMarkedCount(), 0);
    EXPECT_FALSE(m.DeleteRow(7));
    ASSERT_TRUE(m.MoveRowToFront(2));
    EXPECT_EQ(Ids(m), (std::vector<int32_t>{2, 9, 0}));
    EXPECT_EQ(m.GetMaxRowId(), 9);
    m.GetRowId(2);
    EXPECT_EQ(m.FindRowById(2), 0);  // from row 2 on, then wrapping to row 0
    EXPECT_EQ(m.FindRowById(77), -1);
}

TEST(RowMap, LevelsAndUserData) {
    CRowMap m;
    ASSERT_TRUE(m.SetRowDataSize(4));
    ASSERT_TRUE(m.SetRowCount(4));
    m.RowLevel(1, 1, true);
    m.RowLevel(2, 1, true);
    EXPECT_EQ(m.GetParentRow(2), 0);
    EXPECT_EQ(m.GetParentRow(0), -1);
    EXPECT_EQ(m.CountDescendants(0), 2);
    EXPECT_EQ(m.CountDescendants(3), 0);
    EXPECT_EQ(m.CountDescendants(9), -1);
    int32_t data = 0x01020304;
    ASSERT_TRUE(m.RowData(2, &data, true));
    EXPECT_EQ(m.FindRowByData(0, &data), 2);
    ASSERT_TRUE(m.SetRowDataSize(8));  // rows move apart; the data stays with its row
    int32_t back[2] = {0, 0};
    ASSERT_TRUE(m.RowData(2, back, false));
    EXPECT_EQ(back[0], 0x01020304);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(m.GetRowId(3), 3);
}

TEST(RowMap, SizeLockKeepsTheHandle) {
    CRowMap m;
    ASSERT_TRUE(m.Reserve(10, 0));
    ASSERT_TRUE(m.SetRowCount(5));
    ASSERT_TRUE(m.LockRowMapSize());
    void* before = m.GetRowDataPointer(0);
    EXPECT_FALSE(m.SetRowCount(11));
    EXPECT_EQ(m.GetRowDataPointer(0), before);
    m.UnlockRowMapSize(true);
    EXPECT_TRUE(m.SetRowCount(11));
}

TEST(RowMap, SortAndResort) {
    TestSource src;
    src.texts = {"b", "a", "c", "a", "b"};
    src.numbers = {7, 7, 7, 7, 7};
    CRowMap m;
    m.SetLinkedObject(&src);
    ASSERT_TRUE(m.SetRowCount(5));
    ASSERT_TRUE(m.SortRows(0, 0));
    EXPECT_EQ(Ids(m), (std::vector<int32_t>{1, 3, 0, 4, 2}));
    ASSERT_TRUE(m.SortRows(0 | kSortDescending, 0));
    EXPECT_EQ(Ids(m), (std::vector<int32_t>{2, 4, 0, 3, 1}));

    // Row 2 selected: it stays selected wherever it moves.
    m.RowSelected(0, 1, true);
    ASSERT_TRUE(m.Resort(0, -1, true, 0));
    EXPECT_EQ(Ids(m), (std::vector<int32_t>{1, 3, 0, 4, 2}));
    EXPECT_EQ(m.RowSelected(4, 0, false), 1);
    EXPECT_EQ(m.GetSelectedCount(), 1);

    // One group of equal values.
    ASSERT_TRUE(m.Resort(0, 1, true, 0));
    ASSERT_EQ(m.GetRowCount(), 5);
    EXPECT_EQ(m.RowGroupState(0, 0, false), 2);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(m.RowLevel(i, 0, false), 1);
    EXPECT_EQ(m.GetLargestGroupSize(), 5);
    ASSERT_TRUE(m.Resort(0, 1, false, 0));
    ASSERT_EQ(m.GetRowCount(), 1);
    EXPECT_EQ(m.RowGroupState(0, 0, false), 1);

    // Groups by text, ordered by their first member's text; a group of one is plain.
    ASSERT_TRUE(m.Resort(0, 0, true, 0));
    EXPECT_EQ(Ids(m), (std::vector<int32_t>{1, 3, 0, 4, 2}));
    EXPECT_EQ(m.RowGroupState(0, 0, false), 2);
    EXPECT_EQ(m.RowGroupState(4, 0, false), 0);
    ASSERT_TRUE(m.Resort(0 | kSortDescending, 0, false, 0));
    EXPECT_EQ(Ids(m), (std::vector<int32_t>{2, 4, 3}));
}

TEST(RowMap, LargeGroupsUseTheHeap) {
    TestSource src;
    for (int i = 0; i < 50; ++i) {
        src.texts.push_back(i % 2 ? "odd" : "even");
        src.numbers.push_back(50 - i);
    }
    CRowMap m;
    m.SetLinkedObject(&src);
    ASSERT_TRUE(m.Resort(1, 0, true, 0));  // sorted by number, grouped by text
    ASSERT_EQ(m.GetRowCount(), 50);
    EXPECT_EQ(m.GetLargestGroupSize(), 25);
    // The "odd" group's first member is row 49 (number 1), then its members by number.
    EXPECT_EQ(m.GetRowId(0), 49);
    EXPECT_EQ(m.GetRowId(1), 47);
    EXPECT_EQ(m.GetRowId(25), 48);
}

}  // namespace
