// Display lists: selection by click and command, rows from the source, groups, the factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/display_list.h"
#include "fields/mem_data_source.h"
#include "fields/table_setup.h"
#include "platform/ui/messages.h"
#include "runtime/objects/property_root.h"
#include "runtime/resource_hooks.h"
#include "windows/command_handler.h"
#include "windows/view.h"

namespace {

// Rows: name, group. Column 0 sorts, column 1 groups.
const char kRows[] = "delta\tx\nalpha\ty\ncharlie\tx\nbravo\tx\necho\ty\n";

// List 608 as the string resources hold it.
bool CountStrings(int16_t list, int index, std::string* out) {
    // Index 0 is a filler, since valid indexes run from 1 to 4. Anything else returns false and
    // leaves the output untouched.
    static const char* const kItems[] = {"", "^0 Items.", "1 Item.", "1 Item selected.", "^0 Items selected."};
    if (list != 608 || index < 1 || index > 4) return false;
    *out = kItems[index];
    return true;
}

// Records the row of each double click the list recognises, so the tests can tell one from two
// single clicks.
class CountingList : public CDisplayList {
public:
    int32_t DblClick(int, int, int32_t row, int32_t, int32_t, int32_t) override {
        doubleClicks.push_back(row);
        return 1;
    }
    std::vector<int32_t> doubleClicks;
};

class DisplayListTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemHandle h = 0;
        // The size leaves out the terminating zero, which would otherwise become part of the last
        // row's text.
        ASSERT_EQ(HandleFromBytes(kRows, &h, sizeof(kRows) - 1), 0);
        ASSERT_EQ(source.LoadText(&h, '\t'), 0);
        ASSERT_EQ(source.GetRowCount(), 5);
        // Attaching the source adds no rows by itself. The list stays empty until a test sets a
        // row count, adds rows or syncs.
        list.SetDataSource(&source);
        // The list judges a double click against the last mouse-up time, so a value left by an
        // earlier test could change the outcome of the first click.
        gMouseUpTicks = 0;
        gRightClick = false;
        gShiftDown = gControlDown = false;
    }
    void TearDown() override { gShiftDown = gControlDown = false; }
    // Returns the source row behind each list row, in list order, so one comparison checks both
    // the contents and the sorting.
    std::vector<int32_t> Ids() {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < list.RowCount(); i++) ids.push_back(list.RowIndex()->GetRowId(i));
        return ids;
    }
    std::vector<int32_t> Selected() {
        std::vector<int32_t> rows;
        for (int32_t i = 0; i < list.RowCount(); i++)
            if (list.RowIndex()->RowSelected(i, 0, false)) rows.push_back(i);
        return rows;
    }
    // Goes straight to ClickCell with the source row looked up in the index, because the base list
    // has no row bounds to hit. The modifier globals keep the values given here until the next
    // Click or TearDown.
    void Click(int32_t row, bool shift = false, bool control = false, int32_t column = 0) {
        gShiftDown = shift;
        gControlDown = control;
        list.ClickCell(1, 1, kHitPart, row, column, list.RowIndex()->GetRowId(row), column);
        // As the window procedure keeps it: the message time in 16 ms ticks.
        gMouseUpTicks = static_cast<int32_t>(GetTickCount() >> 4);
    }
    CMemDataSource source;
    CountingList list;
};

TEST_F(DisplayListTest, NewListDefaults) {
    CDisplayList fresh;
    EXPECT_EQ(fresh.sortOnDSCol_, 0x7FFFFFFF);
    EXPECT_EQ(fresh.groupSortKeyDSCol_, -1);
    // A new list holds -2 here, which differs from the -1 left by a press outside the rows.
    EXPECT_EQ(fresh.anchorCell_[0], -2);
    EXPECT_EQ(fresh.anchorRow_, 0);
    EXPECT_EQ(fresh.currentRow_, -1);
    EXPECT_TRUE(fresh.IsClass(kDisplayListClassId));
    EXPECT_TRUE(fresh.IsClass(75));
    // Its own rows in order, then the pane's, starting with the pane's class row.
    std::vector<std::string> names;
    // The table ends at an entry with an empty name. Entry 0 names the class and entries 1 to 14
    // are its own properties, so the pane's part starts at 15.
    for (const PropertyTableEntry* e = fresh.GetPropertyTable(); e->name[0]; e++) names.push_back(e->name);
    ASSERT_GE(names.size(), 17u);
    EXPECT_EQ(names[0], "CDisplayList");
    EXPECT_EQ(names[3], "SortOnDSCol");
    EXPECT_EQ(names[14], "SecondarySortOnDSCol");
    EXPECT_EQ(names[15], "CPane");
    EXPECT_EQ(names[16], "Resizable");
}

TEST_F(DisplayListTest, FactoryMakesDisplayList) {
    // The factories must be installed before an object can be made by class id. The caller owns
    // the result and deletes it.
    InstallTableClassFactories();
    CPropertyRoot* made = CreateObjectById(kDisplayListClassId);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsClass(kDisplayListClassId));
    delete made;
}

TEST_F(DisplayListTest, CommandsSelectAndDeselectAll) {
    list.DoCommand(23);  // empty: nothing happens
    EXPECT_EQ(list.RowIndex()->GetSelectedCount(), 0);
    list.SetRowCount(5);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // Command 23 selects every row and command 15 clears the selection.
    list.DoCommand(23);
    EXPECT_EQ(list.RowIndex()->GetSelectedCount(), 5);
    list.DoCommand(15);
    EXPECT_EQ(list.RowIndex()->GetSelectedCount(), 0);
}

TEST_F(DisplayListTest, ClickShiftControlAndPlainClick) {
    // The count may exceed the source's five rows; selection works on the row index alone.
    list.SetRowCount(9);
    Click(3);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{3}));
    // Shift selects from the anchor, set by the plain click on row 3, through to row 7. The
    // Control click then takes out row 5 alone, and the final plain click drops everything but row
    // 4, although row 4 was already selected.
    Click(7, true);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{3, 4, 5, 6, 7}));
    Click(5, false, true);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{3, 4, 6, 7}));
    Click(4);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{4}));
    EXPECT_EQ(list.currentRow_, 4);
    EXPECT_EQ(list.anchorRow_, 4);
    EXPECT_TRUE(list.userSelection_);
}

TEST_F(DisplayListTest, PressOutsideRowsDeselectsUnlessShift) {
    list.SetRowCount(4);
    list.DoCommand(23);
    gShiftDown = true;
    // With Shift held, a press that hits no row keeps the selection, so a missed extending click
    // loses nothing.
    list.ClickCell(0, 0, kHitNothing, -1, -1, -1, -1);
    EXPECT_EQ(list.RowIndex()->GetSelectedCount(), 4);
    gShiftDown = false;
    list.MouseDown(5, 5);  // the base list has no row bounds: a miss
    EXPECT_EQ(list.RowIndex()->GetSelectedCount(), 0);
    EXPECT_EQ(list.anchorCell_[0], -1);
}

TEST_F(DisplayListTest, DoubleClickOnlyOnSameCell) {
    list.SetRowCount(4);
    // The clicks follow each other at once, so timing cannot be what separates these two; the
    // change of row is.
    Click(1);
    Click(2);  // different cell: no double click
    EXPECT_TRUE(list.doubleClicks.empty());
    Click(2);
    EXPECT_EQ(list.doubleClicks, (std::vector<int32_t>{2}));
    gRightClick = true;
    Click(2);  // a right press is never a double click
    EXPECT_EQ(list.doubleClicks.size(), 1u);
}

TEST_F(DisplayListTest, SelectSimilarComparesAnchorCell) {
    list.SetRowCount(5);
    // The click is in column 1 because the command compares the column of the anchor cell. Source
    // rows 0, 2 and 3 hold x there, while in column 0 every name differs.
    Click(0, false, false, 1);  // "delta", group x
    list.DoCommand(608);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(DisplayListTest, SyncWithSourceAddsAndDropsRows) {
    // Row 17 lies beyond the source's rows 0 to 4, so syncing must drop it. Row 2, inserted next,
    // is already present and must not be added a second time.
    list.InsertRow(0, 17, 0);  // no longer in the source
    list.InsertRow(1, 2, 0);
    // The sort column has to be set before the sync, which uses it to place the rows.
    list.sortOnDSCol_ = 0;
    list.SyncWithSource();
    // Sorted by name: alpha(1) bravo(3) charlie(2) delta(0) echo(4); the stale row is gone.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 3, 2, 0, 4}));
}

TEST_F(DisplayListTest, AddSourceRowKeepsSortOrderAndRefusesDuplicates) {
    list.sortOnDSCol_ = 0;
    EXPECT_EQ(list.AddSourceRow(0, 0), 0);
    EXPECT_EQ(list.AddSourceRow(1, 0), 0);
    // Charlie arrives last but goes between alpha and delta, so each new row is placed by its name
    // and not appended.
    EXPECT_EQ(list.AddSourceRow(2, 0), 0);
    EXPECT_EQ(list.AddSourceRow(2, 0), -1);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 0}));
    CDisplayList empty;
    EXPECT_EQ(empty.AddSourceRow(0, 0), -1);  // no data source
}

TEST_F(DisplayListTest, GroupedAddMakesEarlierRowTheHeader) {
    list.sortOnDSCol_ = 0;
    // Rows with the same value in this source column form a group: the first in sort order is the
    // header at level 0, the others are members at level 1.
    list.groupSortKeyDSCol_ = 1;
    ASSERT_EQ(list.AddSourceRow(2, 0), 0);  // charlie, x: header
    ASSERT_EQ(list.AddSourceRow(0, 0), 0);  // delta, x: member
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(list.RowIndex()->RowLevel(1, 0, false), 1);
    ASSERT_EQ(list.AddSourceRow(3, 0), 0);  // bravo, x: sorts before the header
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 2, 0}));
    EXPECT_EQ(list.RowIndex()->RowLevel(0, 0, false), 0);
    // The group state is 2 for an expanded header, 1 for a collapsed one and 0 for a row that is
    // not a header. Charlie gives up its header state when bravo takes its place.
    EXPECT_EQ(list.RowIndex()->RowGroupState(0, 0, false), 2);
    EXPECT_EQ(list.RowIndex()->RowLevel(1, 0, false), 1);
    EXPECT_EQ(list.RowIndex()->RowGroupState(1, 0, false), 0);
}

TEST_F(DisplayListTest, RemovingHeaderPromotesFirstMember) {
    list.sortOnDSCol_ = 0;
    list.groupSortKeyDSCol_ = 1;
    for (int32_t r : {3, 2, 0}) ASSERT_EQ(list.AddSourceRow(r, 0), 0);
    // Bravo is the header here, so charlie, next in order, moves up to level 0 and takes over the
    // expanded state. Otherwise delta would be a member without a header.
    ASSERT_EQ(list.RemoveRow(0, 0), 0);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(list.RowIndex()->RowLevel(0, 0, false), 0);
    EXPECT_EQ(list.RowIndex()->RowGroupState(0, 0, false), 2);
    EXPECT_EQ(list.RemoveRow(-1, 0), -1);
    // Two rows are left, so 2 is one past the last valid position.
    EXPECT_EQ(list.RemoveRow(2, 0), -1);
}

TEST_F(DisplayListTest, ToggleOutlineCollapsesAndExpands) {
    list.sortOnDSCol_ = 0;
    list.groupSortKeyDSCol_ = 1;
    for (int32_t r : {3, 2, 0}) ASSERT_EQ(list.AddSourceRow(r, 0), 0);
    // Collapsing takes the members out of the row index, so the count falls from 3 to 1. Expanding
    // brings them back in sorted order.
    list.ToggleOutline(0, 0);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3}));
    EXPECT_EQ(list.RowIndex()->RowGroupState(0, 0, false), 1);
    list.ToggleOutline(0, 0);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 2, 0}));
    EXPECT_EQ(list.RowIndex()->RowGroupState(0, 0, false), 2);
    list.ToggleOutline(1, 0);  // a member: nothing to toggle
    EXPECT_EQ(list.RowCount(), 3);
    list.currentRow_ = 0;
    list.DoKey(' ', 0);  // Space toggles the current row's group
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3}));
    list.currentRow_ = 5;  // outside the index: nothing
    list.DoKey(' ', 0);
    EXPECT_EQ(list.RowCount(), 1);
}

TEST_F(DisplayListTest, InsertAndRemoveMoveAnchorAndCurrent) {
    list.SetRowCount(3);
    list.anchorRow_ = 1;
    list.currentRow_ = 2;
    // Inserting at the anchor's own position pushes it down, so the anchor and the current row
    // keep pointing at the same data: 1 becomes 2 and 2 becomes 3.
    ASSERT_EQ(list.InsertRow(1, 4, 0), 0);
    EXPECT_EQ(list.anchorRow_, 2);
    EXPECT_EQ(list.currentRow_, 3);
    ASSERT_EQ(list.RemoveRow(3, 0), 0);  // the last row, which was current
    // The removed row was both current and last, so the current row falls back to the new last
    // one, 2.
    EXPECT_EQ(list.currentRow_, 2);
    ASSERT_EQ(list.RemoveRow(0, 0), 0);
    EXPECT_EQ(list.anchorRow_, 1);
}

TEST_F(DisplayListTest, SelectionCountLine) {
    ResourceHooks hooks;
    hooks.getListString = &CountStrings;
    const ResourceHooks saved = SetResourceHooks(hooks);
    list.SetRowCount(1);
    EXPECT_EQ(list.SelectionCountLine(), "1 Item.");
    list.SetRowCount(4);
    // Once rows are selected the line counts the selection, 3, instead of all 4 rows.
    list.SelectRows(0, 2, kSelectOn, nullptr);
    EXPECT_EQ(list.SelectionCountLine(), "3 Items selected.");
    SetResourceHooks(saved);
    // Changes gather here until Idle deals with them; it returns 1 for having done so and resets
    // the counter.
    EXPECT_NE(list.selectionChanges_, 0);
    EXPECT_EQ(list.Idle(), 1);
    EXPECT_EQ(list.selectionChanges_, 0);
}

}  // namespace

namespace {

TEST(DisplayListGrid, FromPropertiesOnlyWithTheAttribute) {
    CDisplayList list;
    list.gridTop_ = -5;
    list.gridLeft_ = 12;
    list.gridH_ = 0;
    list.gridV_ = 40;
    int32_t top = 0, left = 0, v = 0, h = 0;
    list.GetGridSettings(&top, &left, &v, &h);
    // Without attribute 0x80 the four properties are ignored and every setting is 100.
    EXPECT_EQ((std::vector<int32_t>{top, left, v, h}), (std::vector<int32_t>{100, 100, 100, 100}));
    list.tableAttrs_ = 0x80;
    list.GetGridSettings(&top, &left, &v, &h);
    // With the attribute the properties count but are limited: the top of -5 becomes 0 and the
    // horizontal step of 0 becomes 1. Note the order of the outputs, with v before h.
    EXPECT_EQ((std::vector<int32_t>{top, left, v, h}), (std::vector<int32_t>{0, 12, 40, 1}));
}

}  // namespace
