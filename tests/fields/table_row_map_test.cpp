// Ranked sorting and grouping give exactly the order of the cell-by-cell comparisons.
#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

// A map that leaves out every third row, as a list's filter does.
template <typename Base>
class EveryThirdOut : public Base {
public:
    bool IncludeRow(int32_t row) override { return row % 3 != 1; }
};

// Rows whose cells repeat (duplicates go through the shared keys), with many spellings of one
// word in column 1 (more than the grouping's fast numbering takes) and a column of 40 values.
std::string RepeatingTable(int rows, int spellings) {
    std::string text;
    for (int i = 0; i < rows; ++i) {
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        std::string word = "mixedcase";
        const unsigned variant = h % static_cast<unsigned>(spellings);
        for (size_t k = 0; k < word.size(); ++k)
            if (variant & (1u << k)) word[k] = static_cast<char>(word[k] - 32);
        text += "user" + std::to_string(h % 97u) + "\t" + word + "\tv" + std::to_string((h >> 5) % 40u) + "\r";
    }
    return text;
}

}  // namespace

TEST(TableRowMap, FilteredRepeatedAndManySpelledCellsSortAndGroupAsTheComparisons) {
    for (int spellings : {3, 300}) {
        CMemDataSource source;
        Load(&source, RepeatingTable(2000, spellings));
        struct Case {
            uint32_t sort;
            int32_t group;
            bool members;
            int32_t secondary;
        };
        const std::vector<Case> cases = {
            {0, -1, true, 0x7FFFFFFF}, {0 | kSortDescending, -1, true, 2}, {2, 1, true, 0x7FFFFFFF},
            {0, 1, false, 0x7FFFFFFF}, {kSortByRowId | kSortDescending, 2, true, 0x7FFFFFFF},
            {1 | kSortDescending, 2, true, 0},
        };
        for (const Case& c : cases) {
            EveryThirdOut<CRowMap> reference;
            reference.SetLinkedObject(&source);
            ASSERT_TRUE(reference.Resort(c.sort, c.group, c.members, c.secondary));
            EveryThirdOut<CTableRowMap> ranked;
            ranked.SetLinkedObject(&source);
            ASSERT_TRUE(ranked.Resort(c.sort, c.group, c.members, c.secondary));
            EXPECT_EQ(Order(&ranked), Order(&reference)) << "spellings " << spellings << " sort " << c.sort
                                                         << " group " << c.group << " secondary " << c.secondary;
            EXPECT_EQ(ranked.GetLargestGroupSize(), reference.GetLargestGroupSize());
            // The counted paths served, but for a group column of more spellings than they number.
            int32_t groups = 0;
            const bool numbered = ranked.GroupIds(source.GetRowCount(), &groups) != nullptr;
            EXPECT_EQ(numbered, c.group >= 0 && !(c.group == 1 && spellings > 64));
            std::vector<int32_t> ids = {3, 1, 2}, order(3);
            EXPECT_TRUE(ranked.OrderRows(ids.data(), 3, order.data()));
        }
    }
}

TEST(TableRowMap, ResortingInPlaceMovesEachRowWithItsStateAndData) {
    CMemDataSource source;
    Load(&source, "d\rb\ra\rc\rb\r");
    CTableRowMap map;
    map.SetLinkedObject(&source);
    ASSERT_TRUE(map.SetRowDataSize(4));
    ASSERT_TRUE(map.Resort(kSortByRowId | kSortDescending, -1, true, 0x7FFFFFFF));
    ASSERT_EQ(Order(&map), (std::vector<int32_t>{40, 30, 20, 10, 0}));
    for (int32_t i = 0; i < map.GetRowCount(); ++i) {
        RowHeader h{};
        ASSERT_TRUE(map.AccessRow(i, &h, false, nullptr));
        const int32_t tag = 100 + h.rowId;
        ASSERT_TRUE(map.RowData(i, const_cast<int32_t*>(&tag), true));
        map.RowSelected(i, h.rowId == 2 ? 1 : 0, true);
    }
    ASSERT_TRUE(map.SortRanked(0, 0x7FFFFFFF));
    EXPECT_EQ(Order(&map), (std::vector<int32_t>{20, 10, 40, 30, 0}));
    for (int32_t i = 0; i < map.GetRowCount(); ++i) {
        RowHeader h{};
        int32_t tag = 0;
        ASSERT_TRUE(map.AccessRow(i, &h, false, &tag));
        EXPECT_EQ(tag, 100 + h.rowId);
        EXPECT_EQ(map.RowSelected(i, 0, false), h.rowId == 2 ? 1 : 0);
    }
    EXPECT_EQ(map.GetSelectedCount(), 1);
    // A selection survives a grouped rebuild on the row it was on.
    ASSERT_TRUE(map.Resort(0, 0, true, 0x7FFFFFFF));
    EXPECT_EQ(Order(&map), (std::vector<int32_t>{20, 10, 41, 30, 0}));
    for (int32_t i = 0; i < map.GetRowCount(); ++i) {
        RowHeader h{};
        ASSERT_TRUE(map.AccessRow(i, &h, false, nullptr));
        EXPECT_EQ(map.RowSelected(i, 0, false), h.rowId == 2 ? 1 : 0);
    }
}

// Grouped in row order, rows whose groups stand together are grouped in one pass; the index is
// the same as the full grouping's, and any table not in runs takes the full grouping.
TEST(TableRowMap, GroupsStandingTogetherGiveTheFullGroupingsIndexInOnePass) {
    struct Case {
        const char* text;
        bool inRuns;
    };
    const Case cases[] = {
        {"a\t1\ra\t2\rb\t3\rb\t4\rb\t5\rc\t6\r", true},
        {"one\t1\r", true},
        {"a\t1\rb\t2\rc\t3\r", true},
        {"b\t1\rb\t2\ra\t3\r", true},          // runs out of name order keep their row order
        {"a\t1\rb\t2\ra\t3\r", false},         // a group split in two
        {"Be\t1\rbe\t2\rx\t3\r", false},       // neighbours the cell comparison calls equal
        {"a\t1\r\t2\r\t3\rb\t4\r", true},      // an empty cell is a value of its own
        {"a\t1\rlonely\rb\t2\r", true},
        {"a\t1\r", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMemDataSource source;
        Load(&source, c.text);
        for (bool members : {true, false}) {
            CRowMap reference;
            reference.SetLinkedObject(&source);
            ASSERT_TRUE(reference.Resort(kSortByRowId, 0, members, 0x7FFFFFFF));
            CTableRowMap map;
            map.SetLinkedObject(&source);
            ASSERT_TRUE(map.Resort(kSortByRowId, 0, members, 0x7FFFFFFF));
            EXPECT_EQ(map.LastGroupingInRuns(), c.inRuns);
            EXPECT_EQ(Order(&map), Order(&reference)) << "members " << members;
            for (int32_t i = 0; i < map.GetRowCount(); ++i) {
                RowHeader a{}, b{};
                map.AccessRow(i, &a, false, nullptr);
                reference.AccessRow(i, &b, false, nullptr);
                EXPECT_EQ(a.groupState, b.groupState) << "row " << i;
            }
            EXPECT_EQ(map.GetLargestGroupSize(), reference.GetLargestGroupSize());
        }
    }
}

TEST(TableRowMap, RunsKeepTheirSelectionAcrossAResort) {
    CMemDataSource source;
    Load(&source, "a\t1\ra\t2\rb\t3\r");
    CTableRowMap map;
    map.SetLinkedObject(&source);
    ASSERT_TRUE(map.Resort(kSortByRowId, 0, true, 0x7FFFFFFF));
    map.RowSelected(1, 1, true);
    ASSERT_TRUE(map.Resort(kSortByRowId, 0, true, 0x7FFFFFFF));
    EXPECT_TRUE(map.LastGroupingInRuns());
    EXPECT_EQ(map.GetSelectedCount(), 1);
    EXPECT_EQ(map.RowSelected(1, 0, false), 1);
    EXPECT_EQ(map.RowSelected(0, 0, false), 0);
}

TEST(TableRowMap, DescendingOrSortedGroupingTakesTheFullGrouping) {
    CMemDataSource source;
    Load(&source, "a\t2\ra\t1\rb\t3\r");
    for (uint32_t sort : {kSortByRowId | kSortDescending, 1u}) {
        CRowMap reference;
        reference.SetLinkedObject(&source);
        ASSERT_TRUE(reference.Resort(sort, 0, true, 0x7FFFFFFF));
        CTableRowMap map;
        map.SetLinkedObject(&source);
        ASSERT_TRUE(map.Resort(sort, 0, true, 0x7FFFFFFF));
        EXPECT_FALSE(map.LastGroupingInRuns());
        EXPECT_EQ(Order(&map), Order(&reference));
    }
}

namespace {

// A source whose column 1 holds counts: two whole numbers compare as numbers, anything else as
// text; the same rule gives each count cell its sort number.
class CountSource : public CMemDataSource {
public:
    static bool Whole(const char* text, int32_t length, int64_t* value) {
        if (length <= 0 || length > 18) return false;
        int64_t v = 0;
        int32_t i = text[0] == '-' ? 1 : 0;
        if (i == length) return false;
        for (; i < length; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            v = v * 10 + (text[i] - '0');
        }
        *value = text[0] == '-' ? -v : v;
        return true;
    }
    int32_t CompareRows(int32_t a, int32_t b, int32_t column, int32_t mode) override {
        const char *ta = nullptr, *tb = nullptr;
        int32_t la = 0, lb = 0;
        int64_t na = 0, nb = 0;
        if (column == 1 && CellBytes(a, 1, &ta, &la) && CellBytes(b, 1, &tb, &lb) && Whole(ta, la, &na) &&
            Whole(tb, lb, &nb))
            return na < nb ? -1 : (na > nb ? 1 : 0);
        return CMemDataSource::CompareRows(a, b, column, mode);
    }
    bool SortsAsText(int32_t column) const override { return column != 1; }
    bool CellSortNumber(int32_t column, const char* text, int32_t length, int64_t* value) const override {
        return column == 1 && Whole(text, length, value);
    }
};

}  // namespace

TEST(TableRowMap, CountColumnsRankedAsNumbersSortAsTheirComparisons) {
    // Equal counts written differently, negative ones, numbers beyond 32 bits, empty and missing
    // cells; and the same with one cell that is no number, which the comparisons order as text.
    const std::string counts =
        "a\t12\rb\t3\rc\t007\rd\t7\re\t\rf\t-4\rg\t10000000000\rh\r" "i\t3\rj\t0\rk\t-0\rl\t\rm\r" "n\t12\r";
    for (const std::string& text : {counts, counts + "o\t1x\r"}) {
        CountSource source;
        Load(&source, text);
        EXPECT_EQ(CTableRowMap::RankColumn(&source, 1).empty(), text != counts);
        for (uint32_t sort : {1u, 1u | kSortDescending}) {
            for (int32_t secondary : {0x7FFFFFFF, 0}) {
                CRowMap reference;
                reference.SetLinkedObject(&source);
                ASSERT_TRUE(reference.Resort(sort, -1, true, secondary));
                CTableRowMap ranked;
                ranked.SetLinkedObject(&source);
                ASSERT_TRUE(ranked.Resort(sort, -1, true, secondary));
                EXPECT_EQ(Order(&ranked), Order(&reference)) << "sort " << sort << " secondary " << secondary;
                ASSERT_TRUE(ranked.SortRanked(sort, secondary));
                EXPECT_EQ(Order(&ranked), Order(&reference)) << "in place, sort " << sort;
            }
        }
    }
}

namespace {

// Many distinct cells, whose first 16 folded bytes vary in a few places only: the ranking orders
// them by those bytes in counting passes and each run of equal first bytes by the comparisons.
// Ties on those bytes (cells differing after them, in case only, or after 255 characters), repeats,
// empty cells and rows without the column.
std::string ManyCellsTable(int rows) {
    static const char* const kTails[] = {"", "a", "A", "b", "B"};
    std::string text;
    for (int i = 0; i < rows; ++i) {
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        char number[8];
        std::snprintf(number, sizeof number, "%04u", h % 1200u);
        std::string cell = std::string((h >> 20) % 2 ? "User " : "USER ") + number + "-------";
        if ((h >> 12) % 7 == 6) cell += std::string(300, 'z') + ((h >> 3) % 2 ? "x" : "y");
        else cell += kTails[(h >> 12) % 5];
        if (i % 97 == 5) cell.clear();
        text += "r" + std::to_string(i) + "\t" + cell;
        text += i % 89 == 7 ? "\r" : "\tv" + std::to_string((h >> 5) % 40u) + "\r";
    }
    return text;
}

}  // namespace

TEST(TableRowMap, ManyDistinctCellsSortAndGroupAsTheComparisons) {
    CMemDataSource source;
    Load(&source, ManyCellsTable(4000));
    // Distinct names whose order is not the rows' order, as a user list's.
    CMemDataSource names;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "u" + std::to_string(i) + "\tUser " + std::to_string(i) + "\r";
    Load(&names, text);
    struct Case {
        uint32_t sort;
        int32_t group;
        int32_t secondary;
    };
    const std::vector<Case> cases = {
        {1, -1, 0x7FFFFFFF}, {1 | kSortDescending, -1, 0}, {2, 1, 0x7FFFFFFF}, {0, -1, 1}, {2, -1, 1},
    };
    for (CMemDataSource* table : {&source, &names}) {
        for (const Case& c : cases) {
            CRowMap reference;
            reference.SetLinkedObject(table);
            ASSERT_TRUE(reference.Resort(c.sort, c.group, true, c.secondary));
            CTableRowMap ranked;
            ranked.SetLinkedObject(table);
            ASSERT_TRUE(ranked.Resort(c.sort, c.group, true, c.secondary));
            EXPECT_EQ(Order(&ranked), Order(&reference))
                << "rows " << table->GetRowCount() << " sort " << c.sort << " group " << c.group;
        }
    }
    // Cells equal but for case share a rank; cells differing only after 255 characters do not.
    CMemDataSource pairs;
    const std::string longCell = "User 0001-------" + std::string(300, 'z');
    text.clear();
    for (int i = 0; i < 2000; ++i) text += "User " + std::to_string(i) + "-------\r";
    text += "USER 7-------\r" + longCell + "x\r" + longCell + "y\r";
    Load(&pairs, text);
    const std::vector<int32_t> ranks = CTableRowMap::RankColumn(&pairs, 0);
    ASSERT_EQ(ranks.size(), 2003u);
    EXPECT_EQ(ranks[2000], ranks[7]);
    EXPECT_EQ(ranks[2002], ranks[2001] + 1);
}
