// Ranked sorting and grouping give exactly the order of the cell-by-cell comparisons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/table_row_map.h"

namespace {

void Load(CMemDataSource* source, const std::string& text) {
    MemHandle h = 0;
    ASSERT_EQ(HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size())), 0);
    ASSERT_EQ(source->LoadText(&h, '\t'), 0);
}

std::vector<int32_t> Order(CRowMap* map) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < map->GetRowCount(); ++i) {
        RowHeader h{};
        map->AccessRow(i, &h, false, nullptr);
        ids.push_back(h.rowId * 10 + h.level);
    }
    return ids;
}

// Ties, case and accents that compare equal, empty and missing cells, long cells that differ only
// after 255 characters, invalid UTF-8.
std::string MixedTable() {
    const std::string longA = std::string(300, 'x') + "a";
    const std::string longB = std::string(300, 'x') + "B";
    const std::vector<std::string> first = {"bell", "Be", "be", "", "\xc3\xa9t\xc3\xa9", "ETE", longB, longA,
                                            "\xff", "apple", "Apple", "b", "zed", "", "bE"};
    std::string text;
    for (size_t i = 0; i < 60; ++i) {
        const std::string& a = first[(i * 7) % first.size()];
        text += a + "\t" + std::to_string((i * 13) % 5) + "\tg" + std::to_string(i % 4);
        if (i % 9 == 4) text += "\r";  // some rows lack the later columns
        else text += "\tx\r";
    }
    return text;
}

}  // namespace

TEST(TableRowMap, SortsAndGroupsInExactlyTheCellComparisonOrder) {
    CMemDataSource source;
    Load(&source, MixedTable());
    struct Case {
        uint32_t sort;
        int32_t group;
        bool members;
        int32_t secondary;
    };
    const std::vector<Case> cases = {
        {0, -1, true, 0x7FFFFFFF},          {0 | kSortDescending, -1, true, 0x7FFFFFFF},
        {0, -1, true, 1},                   {0 | kSortDescending, -1, true, 1},
        {1, -1, true, 0},                   {2, -1, true, 0x7FFFFFFF},
        {3, -1, true, 0x7FFFFFFF},          {kSortByRowId, -1, true, 0x7FFFFFFF},
        {0, 2, true, 0x7FFFFFFF},           {0 | kSortDescending, 2, true, 1},
        {1, 0, true, 0x7FFFFFFF},           {1, 0, false, 0x7FFFFFFF},
        {kSortByRowId, 1, true, 0x7FFFFFFF}, {3, 3, true, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        CRowMap reference;
        reference.SetLinkedObject(&source);
        ASSERT_TRUE(reference.Resort(c.sort, c.group, c.members, c.secondary));
        CTableRowMap ranked;
        ranked.SetLinkedObject(&source);
        ASSERT_TRUE(ranked.Resort(c.sort, c.group, c.members, c.secondary));
        EXPECT_EQ(Order(&ranked), Order(&reference))
            << "sort " << c.sort << " group " << c.group << " secondary " << c.secondary;
    }
}

TEST(TableRowMap, EqualCellsKeepSourceOrderAscendingAndReverseItDescending) {
    CMemDataSource source;
    Load(&source, "b\ra\rb\ra\r");
    CTableRowMap map;
    map.SetLinkedObject(&source);
    ASSERT_TRUE(map.Resort(0, -1, true, 0x7FFFFFFF));
    EXPECT_EQ(Order(&map), (std::vector<int32_t>{10, 30, 0, 20}));
    ASSERT_TRUE(map.Resort(0 | kSortDescending, -1, true, 0x7FFFFFFF));
    EXPECT_EQ(Order(&map), (std::vector<int32_t>{20, 0, 30, 10}));
}

TEST(TableRowMap, RanksFollowAnEditedCell) {
    CMemDataSource source;
    Load(&source, "b\ra\rc\r");
    CTableRowMap map;
    map.SetLinkedObject(&source);
    ASSERT_TRUE(map.Resort(0, -1, true, 0x7FFFFFFF));
    EXPECT_EQ(Order(&map), (std::vector<int32_t>{10, 0, 20}));
    CTypedValue v;
    v.SetTextPointer("0", 1);
    ASSERT_EQ(source.SetCell(2, 0, &v), 0);
    ASSERT_TRUE(map.Resort(0, -1, true, 0x7FFFFFFF));
    EXPECT_EQ(Order(&map), (std::vector<int32_t>{20, 10, 0}));
}
