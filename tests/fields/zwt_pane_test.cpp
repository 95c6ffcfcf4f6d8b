// Table panes: sorting by title clicks, grouping, the filter, type-ahead, keys, geometry and hit
// testing, cell texts, column moves, scrolling, export and the factory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fields/field_fixtures.h"
#include "fields/mem_data_source.h"
#include "fields/table_setup.h"
#include "fields/zwt_pane.h"
#include "graphics/controls/text_writer.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_text.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/objects/property_root.h"
#include "runtime/recent_messages.h"
#include "runtime/services/settings.h"
#include "windows/command_handler.h"
#include "windows/timer_task.h"
#include "windows/view.h"
#include "support/string_writer.h"

namespace {

using qntest::StringWriter;

class TablePaneTest : public fieldtest::DefaultsDrawingTest {
protected:
    void SetUp() override {
        DefaultsDrawingTest::SetUp();
        gShiftDown = gControlDown = false;
        gRightClick = false;
        gMouseUpTicks = 0;
        TableTypeAhead().Clear();
    }
    void TearDown() override {
        gShiftDown = gControlDown = false;
        DefaultsDrawingTest::TearDown();
    }
    // Loads the rows and shows `columns` data-source columns in a 400 x 300 pane.
    void Load(const std::string& text, int32_t columns, int32_t attrs = 11) {
        MemHandle h = 0;
        ASSERT_EQ(HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size())), 0);
        ASSERT_EQ(source.LoadText(&h, '\t'), 0);
        const RECT frame{0, 0, 600, 500};
        ASSERT_EQ(parent.Create(&frame, 1, 0, nullptr, nullptr, false), 0);
        ASSERT_EQ(pane.CreateWithDataSource(RECT{0, 0, 400, 300}, &parent, nullptr, &source, attrs), 0);
        pane.SetColumnCount(columns);
        pane.SyncWithSource();
    }
    // Column 0 of every row in display order.
    std::vector<std::string> Firsts(int32_t column = 0) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < pane.RowCount(); i++) out.push_back(pane.CellText(pane.RowIndex()->GetRowId(i), column));
        return out;
    }
    std::vector<int32_t> Ids() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < pane.RowCount(); i++) out.push_back(pane.RowIndex()->GetRowId(i));
        return out;
    }
    void ClickTitle(int32_t column, bool control = false) {
        gControlDown = control;
        const int32_t ds = column < 0 ? -1 : pane.GetColumn(column)->dataSourceColumn_;
        pane.ClickCell(10, 2, kHitPart, -1, column, -1, ds);
        gControlDown = false;
    }
    CMemDataSource source;
    CWin parent;
    CZwtPane pane;
};

TEST_F(TablePaneTest, TitleClicksSortAscendingThenDescendingAndTheCornerRestoresSourceOrder) {
    Load("$a\tb\ncarol\t1\nalice\t2\nbob\t3\n", 2);
    ClickTitle(0);
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"alice", "bob", "carol"}));
    ClickTitle(0);
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"carol", "bob", "alice"}));
    ClickTitle(-1);  // the row-title corner
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2}));
    // A descending-first column starts descending.
    pane.GetColumn(1)->descendingFirst_ = 1;
    ClickTitle(1);
    EXPECT_EQ(Firsts(1), (std::vector<std::string>{"3", "2", "1"}));
}

TEST_F(TablePaneTest, EqualCellsKeepSourceOrderAscendingAndReverseItDescending) {
    Load("x\tb\ny\ta\nz\tb\nw\ta\n", 2);
    pane.SetSortColumn(1, false, 0);  // secondary 0: never used
    pane.Resort();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 3, 0, 2}));
    pane.SetSortColumn(1, true, 0);
    pane.Resort();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 0, 3, 1}));
}

TEST_F(TablePaneTest, ControlClickGroupsBeforeTheColumnAndOnTheGroupTitleUngroups) {
    Load("a\tx\nb\ty\nc\tx\nd\ty\ne\tz\n", 2);
    ClickTitle(1, true);
    ASSERT_EQ(pane.GetColumnCount(), 3);
    EXPECT_EQ(pane.GetColumn(1)->dataSourceColumn_, kGroupDataSourceColumn);
    EXPECT_EQ(pane.GetColumn(2)->dataSourceColumn_, 1);
    EXPECT_EQ(pane.groupSortKeyDSCol_, 1);
    // Groups x (a, c), y (b, d) and z (e), members after their headers.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 2, 1, 3, 4}));
    EXPECT_EQ(pane.RowIndex()->RowLevel(1, 0, false), 1);
    EXPECT_EQ(pane.RowIndex()->RowGroupState(0, 0, false), 2);
    // A press on a header's group cell collapses the group, another expands it.
    pane.ClickCell(5, pane.xTitleHeight_ + 2, kHitPart, 0, 1, 0, kGroupDataSourceColumn);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 3, 4}));
    pane.ClickCell(5, pane.xTitleHeight_ + 2, kHitPart, 0, 1, 0, kGroupDataSourceColumn);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 2, 1, 3, 4}));
    ClickTitle(1, true);  // the group column's own title now
    EXPECT_EQ(pane.GetColumnCount(), 2);
    EXPECT_EQ(pane.groupSortKeyDSCol_, -1);
    EXPECT_EQ(pane.RowCount(), 5);
}

TEST_F(TablePaneTest, TheGroupTitleCollapsesEveryGroupAndAHeaderExpandsInSortOrder) {
    Load("e\tx\nb\ty\nd\tx\na\tx\nc\ty\n", 2);
    pane.SetSortColumn(0, true, 0);
    ClickTitle(1, true);  // group by column 1: x (e, d, a) and y (c, b), descending
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"e", "d", "a", "c", "b"}));
    ClickTitle(1);  // the group column's title: collapse all
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"e", "c"}));
    EXPECT_EQ(pane.RowIndex()->RowGroupState(1, 0, false), 1);
    pane.anchorRow_ = pane.currentRow_ = 1;
    pane.ToggleOutline(0, 1);
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"e", "d", "a", "c"}));
    EXPECT_EQ(pane.RowIndex()->RowLevel(1, 0, false), 1);
    EXPECT_EQ(pane.RowIndex()->RowGroupState(0, 0, false), 2);
    EXPECT_EQ(pane.anchorRow_, 3);  // still on "c"
    pane.ToggleOutline(0, 1);
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"e", "c"}));
    EXPECT_EQ(pane.anchorRow_, 1);
}

TEST_F(TablePaneTest, FilterOnALargeGroupedTableStaysGroupedAndFiltered) {
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += (i % 10 == 0 ? "keep" : "drop") + std::to_string(i) + "\tg" + std::to_string(i % 3) + "\n";
    Load(text, 2);
    pane.SetGroupSortColumn(1);
    const unsigned char filter[] = "\x04keep";
    gEventValue = reinterpret_cast<intptr_t>(filter);
    pane.DoCommand(620);
    gEventValue = 0;
    EXPECT_EQ(pane.groupSortKeyDSCol_, 1);
    EXPECT_EQ(pane.RowCount(), 500);
    int headers = 0;
    for (int32_t i = 0; i < pane.RowCount(); i++) {
        EXPECT_EQ(pane.CellText(pane.RowIndex()->GetRowId(i), 0).substr(0, 4), "keep");
        if (pane.RowIndex()->RowLevel(i, 0, false) == 0) headers++;
    }
    EXPECT_EQ(headers, 3);
    pane.DoCommand(621);
    EXPECT_EQ(pane.RowCount(), 5000);
}

TEST_F(TablePaneTest, FilterMatchesShownColumnsIgnoringTheFiltersCase) {
    Load("xABy\tq\nnone\tab\nplain\tz\n", 1);  // column 1 is not shown
    const unsigned char filter[] = "\x02" "ab";
    pane.SetFilterText(filter);
    EXPECT_TRUE(pane.RowMatchesFilter(0));
    EXPECT_FALSE(pane.RowMatchesFilter(1));
    EXPECT_FALSE(pane.RowMatchesFilter(2));
    EXPECT_TRUE(pane.IncludeRow(-1));
    pane.SyncWithSource();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0}));
}

TEST_F(TablePaneTest, TypeAheadFindsPrefixThenExactMatchAndStartsAfreshAfterAPause) {
    Load("apple\nbell\nbeta\nbe\nbox\n", 1);
    const uint32_t pause = 200;
    EXPECT_EQ(pane.TypeAheadFind('b', 1000, 1), 1);
    // "be": the exact row 3 wins over the earlier "bell".
    EXPECT_EQ(pane.TypeAheadFind('e', 1001, 1), 3);
    EXPECT_EQ(pane.currentRow_, 3);
    EXPECT_EQ(pane.RowIndex()->GetSelectedCount(), 1);
    EXPECT_TRUE(pane.RowIndex()->RowSelected(3, 0, false));
    // After a pause "a" starts a new search.
    EXPECT_EQ(pane.TypeAheadFind('a', 1001 + pause + 100, 1), 0);
    // Typed through the key handler: characters above 32.
    TableTypeAhead().Clear();
    gEventTicks = 5000;
    pane.HandleKey('b', 0);
    pane.HandleKey('o', 0);
    EXPECT_EQ(pane.currentRow_, 4);
}

TEST_F(TablePaneTest, KeysMoveTheCurrentRowAndShiftExtends) {
    Load("a\nb\nc\nd\ne\n", 1);
    pane.DoKey(0, VK_HOME);
    pane.DoKey(0, VK_DOWN);
    EXPECT_EQ(pane.currentRow_, 1);
    gShiftDown = true;
    pane.DoKey(0, VK_DOWN);
    pane.DoKey(0, VK_DOWN);
    gShiftDown = false;
    EXPECT_EQ(pane.RowIndex()->GetSelectedCount(), 3);
    pane.DoKey(0, VK_END);
    EXPECT_EQ(pane.currentRow_, 4);
    EXPECT_EQ(pane.RowIndex()->GetSelectedCount(), 1);
    pane.DoKey(0, VK_UP);
    EXPECT_EQ(pane.currentRow_, 3);
}

TEST_F(TablePaneTest, LeftAndRightOpenAndCloseGroupsOrScrollAColumn) {
    Load("a\tx\nb\tx\nc\ty\n", 2);
    pane.SetGroupSortColumn(1);  // x: a (header), b; y: c
    ASSERT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2}));
    pane.SelectRow(1, true, true, false);
    pane.DoKey(0, VK_LEFT);  // a member: up to its header
    EXPECT_EQ(pane.currentRow_, 0);
    pane.DoKey(0, VK_LEFT);  // an expanded header: collapses
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 2}));
    pane.DoKey(0, VK_RIGHT);  // a collapsed header: expands
    EXPECT_EQ(Ids(), (std::vector<int32_t>{0, 1, 2}));
    pane.DoKey(0, VK_RIGHT);  // an expanded header: down to its first member
    EXPECT_EQ(pane.currentRow_, 1);
    // Without groups, Right and Left scroll one column while there is one to scroll.
    pane.SetGroupSortColumn(-1);
    pane.SetColumnCount(8);
    pane.AdjustScrollBars();
    ASSERT_GT(pane.LastFirstColumn(), 0);
    pane.DoKey(0, VK_RIGHT);
    EXPECT_EQ(pane.FirstVisibleColumn(), 1);
    pane.DoKey(0, VK_LEFT);
    EXPECT_EQ(pane.FirstVisibleColumn(), 0);
    // Command 620 does nothing in free layout.
    pane.displayMode_ = 1;
    const unsigned char filter[] = "\x01" "c";
    gEventValue = reinterpret_cast<intptr_t>(filter);
    pane.DoCommand(620);
    gEventValue = 0;
    EXPECT_FALSE(pane.HasFilter());
    pane.displayMode_ = 0;
}

TEST_F(TablePaneTest, TheLastColumnStretchesAndTitleEdgesAreHitTwoPixelsOut) {
    Load("ab\tcd\nef\tgh\n", 2);
    RECT last{};
    ASSERT_TRUE(pane.GetRowRect(0, 1, &last, false));
    EXPECT_EQ(last.left, 80);
    EXPECT_EQ(last.right, 400);
    int32_t row = -9, column = -9, sourceRow = -9, sourceColumn = -9;
    RECT cell{};
    const int dataY = pane.xTitleHeight_ + 2;
    EXPECT_EQ(pane.HitTest(85, dataY, &row, &column, &cell, &sourceRow, &sourceColumn), kHitPart);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(sourceRow, 0);
    // Right of the last column's text: no cell.
    EXPECT_EQ(pane.HitTest(300, dataY, &row, &column, &cell, &sourceRow, &sourceColumn), kHitNothing);
    // Two pixels right of the first title's edge: an edge hit on the first column.
    EXPECT_EQ(pane.HitTest(82, 2, &row, &column, &cell, &sourceRow, &sourceColumn), kHitEdge);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(column, 0);
    // The 3 pixels above the title row's bottom belong to the first data row.
    pane.HitTest(10, pane.xTitleHeight_ - 2, &row, &column, &cell, &sourceRow, &sourceColumn);
    EXPECT_EQ(row, 0);
    // Past the last row.
    EXPECT_EQ(pane.HitTest(10, 290, &row, &column, &cell, &sourceRow, &sourceColumn), kHitNothing);
    EXPECT_EQ(sourceRow, -1);
}

TEST_F(TablePaneTest, SortMarkNeedsATitleWiderThanTwelvePixels) {
    Load("a\tb\n", 2);
    pane.SetSortColumn(0, false, 0);
    RECT mark{};
    EXPECT_FALSE(pane.SortMarkRect(0, RECT{0, 0, 12, 20}, &mark));
    ASSERT_TRUE(pane.SortMarkRect(0, RECT{0, 0, 13, 20}, &mark));
    EXPECT_EQ(mark.left, 1);
    EXPECT_EQ(mark.right, 13);
    EXPECT_FALSE(pane.SortMarkRect(1, RECT{0, 0, 80, 20}, &mark));
    // Where the title has room, the mark stays two pixels clear of the divider (x 79).
    pane.SetSortColumn(1, false, 0);
    ASSERT_TRUE(pane.SortMarkRect(1, RECT{0, 0, 80, 20}, &mark));
    EXPECT_EQ(mark.right, 77);
    EXPECT_EQ(mark.left, 65);
}

// The number column of a table window: rows numbered from 1 while they are not grouped, the
// column kept when grouping is removed and as wide as the largest number; grouped rows show their
// marks instead.
TEST_F(TablePaneTest, NumberedRowsShowTheirNumbersInAColumnAsWideAsTheLargest) {
    std::string text = "$name\tcount\n";
    for (int i = 0; i < 120; ++i) text += "row" + std::to_string(i) + "\t" + std::to_string(i) + "\n";
    Load(text, 2);
    auto* numbers = new CZwtColumn(kGroupDataSourceColumn, 12, nullptr, kColumnImage, 1, 0, 0, 0, 0);
    ASSERT_EQ(pane.InsertColumn(&numbers, 0), 0);
    pane.SetNumberedRows(true);
    pane.SetGroupSortColumn(-1);
    ASSERT_EQ(pane.GetColumnCount(), 3);
    EXPECT_EQ(pane.RowNumberText(0), "1");
    EXPECT_EQ(pane.RowNumberText(119), "120");
    EXPECT_EQ(pane.RowNumberText(120), "");
    pane.FitColumnsToContent();
    pane.BeginDraw();
    const int largest = TextWidth("120", 3);
    pane.EndDraw();
    EXPECT_EQ(pane.GetColumn(0)->width_, largest + 7);
    // Without numbering the rows show no numbers.
    pane.SetNumberedRows(false);
    EXPECT_EQ(pane.RowNumberText(0), "");
    // Grouped, the group marks take the column.
    pane.SetNumberedRows(true);
    pane.SetGroupSortColumn(0);
    EXPECT_EQ(pane.RowNumberText(0), "");
}

// A size change draws the whole pane again, in either direction: nothing drawn along the former
// edges (the frame, the last column's stretch) stays inside the new size.
TEST_F(TablePaneTest, ASizeChangeDrawsTheWholePaneAgain) {
    Load("$a\tb\nx\t1\ny\t2\n", 2);
    for (const POINT by : {POINT{0, 120}, POINT{150, 0}, POINT{-40, -30}}) {
        ValidateRect(pane.GetHWND(), nullptr);
        pane.ResizeBy(by.x, by.y);
        RECT update{};
        ASSERT_TRUE(GetUpdateRect(pane.GetHWND(), &update, FALSE)) << by.x << "," << by.y;
        EXPECT_EQ(update.left, 0);
        EXPECT_EQ(update.top, 0);
        EXPECT_GE(update.right, pane.PaneWidth());
        EXPECT_GE(update.bottom, pane.PaneHeight());
    }
}

// Columns widen to their titles and values while the pane has room, left to right, never
// narrower than they were, and never past the pane's width.
TEST_F(TablePaneTest, ColumnsFitTheirTitlesAndValuesWhileThePaneHasRoom) {
    Load("$Organization Unit Name\tn\nengineering department of the north\t1\nsales\t22\n", 2);
    pane.GetColumn(0)->width_ = 80;
    pane.GetColumn(1)->width_ = 80;
    pane.FitColumnsToContent();
    pane.BeginDraw();
    const int value = TextWidth("engineering department of the north", 35) + 5;
    const int title = TextWidth("Organization Unit Name", 22) + 5 + 15;
    pane.EndDraw();
    EXPECT_EQ(pane.GetColumn(0)->width_, std::max(value, title));
    EXPECT_EQ(pane.GetColumn(1)->width_, 80);  // "n" and its values need less

    // A pane too narrow for every need: the first column takes what room there is.
    CMemDataSource narrowSource;
    const std::string text = "$a\tb\n" + std::string(200, 'w') + "\t" + std::string(200, 'w') + "\n";
    MemHandle h = 0;
    ASSERT_EQ(HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size())), 0);
    ASSERT_EQ(narrowSource.LoadText(&h, '\t'), 0);
    CZwtPane narrow;
    ASSERT_EQ(narrow.CreateWithDataSource(RECT{0, 0, 300, 100}, &parent, nullptr, &narrowSource, 11), 0);
    narrow.SetColumnCount(2);
    narrow.SyncWithSource();
    narrow.FitColumnsToContent();
    EXPECT_EQ(narrow.GetColumn(0)->width_ + narrow.GetColumn(1)->width_, narrow.PaneWidth());
    EXPECT_EQ(narrow.GetColumn(1)->width_, 80);
}

// Titles are never cut: a column as narrow as 80 pixels widens to its whole title even where the
// pane has no room left (the table scrolls sideways), while its values take only the room left.
TEST_F(TablePaneTest, ColumnsWidenToTheirWholeTitlesEvenWithoutRoom) {
    Load("$a\nx\n", 1);
    CMemDataSource titled;
    const std::string text =
        "$Organizational Unit\tIP Address of the Client\tClient Version\n" + std::string(100, 'w') + "\t1\t2\n";
    MemHandle h = 0;
    ASSERT_EQ(HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size())), 0);
    ASSERT_EQ(titled.LoadText(&h, '\t'), 0);
    CZwtPane narrow;
    ASSERT_EQ(narrow.CreateWithDataSource(RECT{0, 0, 300, 100}, &parent, nullptr, &titled, 11), 0);
    narrow.SetColumnCount(3);
    narrow.SyncWithSource();
    for (int i = 0; i < 3; ++i) narrow.GetColumn(i)->width_ = 80;
    narrow.FitColumnsToContent();
    narrow.BeginDraw();
    for (int i = 0; i < 3; ++i) {
        unsigned char title[256] = {0};
        titled.GetColumnName(i, title, 255);
        const int need = TextWidth(reinterpret_cast<const char*>(title + 1), title[0]) + 5 + 15;
        EXPECT_GE(narrow.GetColumn(i)->width_, need) << i;
    }
    // The first column's long value took the room the pane had, not more.
    EXPECT_LT(narrow.GetColumn(0)->width_, TextWidth(std::string(100, 'w').c_str(), 100));
    narrow.EndDraw();
}

TEST_F(TablePaneTest, CellTextsOfDatesAndLineEnds) {
    EXPECT_EQ(CellDisplayText(kColumnDate, nullptr, 0, true, 3599, false), "-");
    const std::string date = CellDisplayText(kColumnDate, nullptr, 0, true, 3600, false);
    EXPECT_NE(date, "-");
    EXPECT_NE(date.find('/'), std::string::npos);
    EXPECT_NE(date.find(':'), std::string::npos);
    EXPECT_EQ(CellDisplayText(kColumnText, "a\rb\nc", 5, false, 0, false), "a/b/c");
    EXPECT_EQ(CellDisplayText(kColumnText, "a\rb", 3, false, 0, true), "a\rb");
    const std::string longText(1500, 'x');
    EXPECT_EQ(CellDisplayText(kColumnText, longText.data(), 1500, false, 0, false).size(), 1000u);
    // A date column whose source has no unsigned value shows the text.
    EXPECT_EQ(CellDisplayText(kColumnDate, "soon", 4, false, 0, false), "soon");
}

// A log's digit-form dates and times show as the locale writes them (the default pictures
// "M/d/yyyy" and "h:mm:ss tt"); any other text as it is.
TEST_F(TablePaneTest, DigitFormDatesAndTimesShowAsTheLocaleWritesThem) {
    const struct {
        int16_t format;
        const char* text;
        const char* shown;
    } kCases[] = {
        {kColumnDateDigits, "20261201", "12/1/2026"},  {kColumnDateDigits, "19040101", "1/1/1904"},
        {kColumnDateDigits, "20240229", "2/29/2024"},  {kColumnDateDigits, "20261131", "20261131"},
        {kColumnDateDigits, "20231301", "20231301"},   {kColumnDateDigits, "2026120", "2026120"},
        {kColumnDateDigits, "12/02/2026", "12/02/2026"}, {kColumnDateDigits, "Login", "Login"},
        {kColumnTimeDigits, "025547", "2:55:47 AM"},   {kColumnTimeDigits, "000000", "12:00:00 AM"},
        {kColumnTimeDigits, "235959", "11:59:59 PM"},  {kColumnTimeDigits, "126000", "126000"},
        {kColumnTimeDigits, "240000", "240000"},       {kColumnTimeDigits, "12:11:46 AM", "12:11:46 AM"},
        {kColumnTimeDigits, "20261201", "20261201"},   {kColumnText, "20261201", "20261201"},
    };
    for (const auto& c : kCases) {
        const int32_t length = static_cast<int32_t>(std::strlen(c.text));
        EXPECT_EQ(CellDisplayText(c.format, c.text, length, false, 0, false), c.shown) << c.text;
        EXPECT_EQ(CellDisplayText(c.format, c.text, length, false, 0, true), c.shown) << c.text;
    }
    EXPECT_EQ(CellDisplayText(kColumnDateDigits, "", 0, false, 0, false), "");
}

// A date and a time column show, copy and export the locale's texts, and sort on the digits the
// rows hold: in the order of the days, not of the texts shown.
TEST_F(TablePaneTest, DateAndTimeColumnsShowTheLocalesTextsAndSortOnTheirDigits) {
    Load("20270101\t093000\tc\n20261201\t025547\ta\n20260215\t140000\tb\n", 3);
    pane.GetColumn(0)->format_ = kColumnDateDigits;
    pane.GetColumn(1)->format_ = kColumnTimeDigits;
    EXPECT_TRUE(pane.GetColumn(0)->IsTextFormat());
    ClickTitle(0);
    EXPECT_EQ(Firsts(0), (std::vector<std::string>{"2/15/2026", "12/1/2026", "1/1/2027"}));
    EXPECT_EQ(Firsts(1), (std::vector<std::string>{"2:00:00 PM", "2:55:47 AM", "9:30:00 AM"}));
    StringWriter writer;
    EXPECT_EQ(pane.ExportText(&writer), 0);
    EXPECT_EQ(writer.text, "A\tB\tC\r\n2/15/2026\t2:00:00 PM\tb\r\n12/1/2026\t2:55:47 AM\ta\r\n1/1/2027\t9:30:00 AM\tc\r\n");
}

// A text wider than its column is cut at the cell's edge: the next cell stays as it was.
TEST_F(TablePaneTest, ACellsTextStaysInsideItsCell) {
    Load("Bad password for the fourth time in a row\t\nx\t\n", 2, 0);
    pane.GetColumn(0)->width_ = 40;
    pane.GetColumn(1)->width_ = 200;
    const RECT all{0, 0, 400, 300};
    pane.BeginDraw();
    pane.Draw(all);
    pane.EndDraw();
    HDC dc = GetDC(pane.GetHWND());
    const int32_t left = pane.rowTitleWidth_ + pane.GetColumn(0)->width_;
    const COLORREF background = GetPixel(dc, left + 150, pane.xTitleHeight_ + 2);
    int inked = 0, inFirst = 0;
    for (int y = pane.xTitleHeight_; y < pane.xTitleHeight_ + pane.xRowHeight_ - 1; ++y) {
        for (int x = left + 1; x < left + 140; ++x) inked += GetPixel(dc, x, y) != background;
        for (int x = 2; x < left - 2; ++x) inFirst += GetPixel(dc, x, y) != background;
    }
    ReleaseDC(pane.GetHWND(), dc);
    EXPECT_GT(inFirst, 0);
    EXPECT_EQ(inked, 0);
}

TEST_F(TablePaneTest, DraggingTheThirdColumnOntoTheFirstPutsItFirst) {
    Load("a\tb\tc\td\te\n", 5);
    auto order = [&] {
        std::vector<int32_t> o;
        for (int32_t i = 0; i < pane.GetColumnCount(); i++) o.push_back(pane.GetColumn(i)->dataSourceColumn_);
        return o;
    };
    EXPECT_FALSE(pane.MoveColumnTo(2, 2));
    EXPECT_FALSE(pane.MoveColumnTo(2, 3));
    EXPECT_EQ(order(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(pane.MoveColumnTo(2, 0));
    EXPECT_EQ(order(), (std::vector<int32_t>{2, 0, 1, 3, 4}));
    EXPECT_TRUE(pane.MoveColumnTo(0, 5));  // after the last
    EXPECT_EQ(order(), (std::vector<int32_t>{0, 1, 3, 4, 2}));
}

TEST_F(TablePaneTest, TitlesDraggedWithTheButtonDownMoveAndResizeColumns) {
    Load("a\tb\tc\td\n", 4);
    auto screen = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(pane.GetHWND(), &p);
        return p;
    };
    const int y = 5;
    // Pressed on the third title, dragged sideways onto the first, released there.
    POINT a = screen(170, y), b = screen(20, y), c = screen(10, y);
    qnui::ScriptPointer({{a.x, a.y, true, false, 2}, {b.x, b.y, true, false, 3}, {c.x, c.y, false, false, 1}});
    pane.ClickCell(170, y, kHitPart, -1, 2, -1, 2);
    std::vector<int32_t> order;
    for (int32_t i = 0; i < pane.GetColumnCount(); i++) order.push_back(pane.GetColumn(i)->dataSourceColumn_);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 0, 1, 3}));
    EXPECT_EQ(pane.sortOnDSCol_, 0x7FFFFFFF);  // a moved title does not sort
    // An edge press drags the first column's right edge from 80 to 120.
    a = screen(80, y);
    b = screen(120, y);
    qnui::ScriptPointer({{a.x, a.y, true, false, 2}, {b.x, b.y, true, false, 3}, {b.x, b.y, false, false, 1}});
    pane.ClickCell(80, y, kHitEdge, -1, 0, -1, 2);
    EXPECT_EQ(pane.GetColumn(0)->width_, 120);
    // A right-button press on a title only records it as the anchor cell.
    gRightClick = true;
    pane.ClickCell(100, y, kHitPart, -1, 1, -1, 0);
    gRightClick = false;
    EXPECT_EQ(pane.anchorCell_[0], -1);
    EXPECT_EQ(pane.anchorCell_[1], 1);
    EXPECT_EQ(pane.sortOnDSCol_, 0x7FFFFFFF);
}

TEST_F(TablePaneTest, ARubberBandFromOutsideTheCellsSelectsTheRowsItSpans) {
    Load("a\t1\nb\t2\nc\t3\nd\t4\ne\t5\nf\t6\n", 2);
    auto rowY = [&](int row) { return pane.xTitleHeight_ + row * pane.xRowHeight_ + 3; };
    POINT a{300, rowY(1)}, b{85, rowY(4)};
    ClientToScreen(pane.GetHWND(), &a);
    ClientToScreen(pane.GetHWND(), &b);
    qnui::ScriptPointer({{a.x, a.y, true, false, 2}, {b.x, b.y, true, false, 3}, {b.x, b.y, false, false, 1}});
    int32_t row = -1, column = -1, sourceRow = -1, sourceColumn = -1;
    RECT cell{};
    const int32_t hit = pane.HitTest(300, rowY(1), &row, &column, &cell, &sourceRow, &sourceColumn);
    ASSERT_EQ(hit, kHitNothing);  // right of the last column's text
    pane.ClickCell(300, rowY(1), hit, row, column, sourceRow, sourceColumn);
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < pane.RowCount(); i++)
        if (pane.RowIndex()->RowSelected(i, 0, false)) selected.push_back(i);
    EXPECT_EQ(selected, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(pane.currentRow_, 1);
    EXPECT_EQ(pane.anchorRow_, 4);
    // A press within 20 pixels of the right edge counts as outside: it only deselects.
    pane.ClickCell(390, rowY(2), kHitPart, 2, 1, 2, 1);
    EXPECT_EQ(pane.RowIndex()->GetSelectedCount(), 0);
    EXPECT_EQ(pane.anchorCell_[0], -1);
}

TEST_F(TablePaneTest, TipsShowTitlesAndCutOffCells) {
    Load("$A title far too long for its column\tNote\na text far too long for its column\tshort\n", 2);
    auto* hover = new CHoverHelpWind();
    ASSERT_EQ(hover->CreateHover(), 0);
    gHoverHelp = hover;
    const int y = pane.xTitleHeight_ + 3;
    pane.AdjustCursor(10, y);
    EXPECT_EQ(gHoverHelp->Text(), "a text far too long for its column");
    pane.AdjustCursor(10, 4);  // the first title, cut by its column: shown whole
    EXPECT_EQ(gHoverHelp->Text(), "A title far too long for its column");
    pane.AdjustCursor(100, 4);  // the second title fits its column: no new tip
    EXPECT_EQ(gHoverHelp->Text(), "A title far too long for its column");
    const std::string before = gHoverHelp->Text();
    pane.AdjustCursor(84, y);  // "short" fits its cell: no new tip
    EXPECT_EQ(gHoverHelp->Text(), before);
    hover->Dispose();
    EXPECT_EQ(gHoverHelp, nullptr);
}

TEST_F(TablePaneTest, ARubberBandDraggedBelowThePaneScrollsAndKeepsItsPressRow) {
    std::string text;
    for (int i = 0; i < 100; i++) text += "r" + std::to_string(i) + "\tv\n";
    Load(text, 2);
    auto rowY = [&](int row) { return pane.xTitleHeight_ + row * pane.xRowHeight_ + 3; };
    POINT a{300, rowY(1)}, below{300, 320}, back{85, rowY(2)};
    for (POINT* p : {&a, &below, &back}) ClientToScreen(pane.GetHWND(), p);
    qnui::ScriptPointer({{a.x, a.y, true, false, 2}, {below.x, below.y, true, false, 5},
                         {back.x, back.y, true, false, 2}, {back.x, back.y, false, false, 1}});
    pane.ClickCell(300, rowY(1), kHitNothing, 1, 1, 1, 1);
    const int32_t first = pane.FirstVisibleRow();
    ASSERT_GT(first, 0);  // the drag below the pane scrolled it
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < pane.RowCount(); i++)
        if (pane.RowIndex()->RowSelected(i, 0, false)) selected.push_back(i);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.front(), 1);
    EXPECT_EQ(selected.back(), first + 2);
    EXPECT_EQ(static_cast<int32_t>(selected.size()), first + 2);
}

TEST_F(TablePaneTest, FindNextSearchesOnFromTheRowAfterTheCurrentOne) {
    Load("bat\ncat\nbag\nbee\n", 1);
    gEventValue = 'b';
    pane.DoCommand(297);  // a search started afresh with "b"
    gEventValue = 0;
    EXPECT_EQ(pane.currentRow_, 0);
    pane.DoCommand(146);
    EXPECT_EQ(pane.currentRow_, 2);
    pane.DoCommand(146);
    EXPECT_EQ(pane.currentRow_, 3);
    pane.DoCommand(146);  // no wrap-around: nothing changes
    EXPECT_EQ(pane.currentRow_, 3);
}

TEST_F(TablePaneTest, VariableHeightsGrowARowForLongTextAndResizingRemeasures) {
    Load("one two three four five six seven eight nine ten\tx\nshort\ty\n", 2,
         kTableColumnTitles | kTableVariableHeights);
    const int32_t tall = pane.GetRowHeight(0);
    const int32_t single = pane.GetRowHeight(1);  // one line of text and 3 pixels
    EXPECT_GE(single, pane.xRowHeight_);
    EXPECT_GT(tall, single);
    RECT band{};
    ASSERT_TRUE(pane.GetRowRect(1, -2, &band, true));
    EXPECT_EQ(band.top, pane.xTitleHeight_ + tall);
    EXPECT_EQ(pane.RowAtY(pane.xTitleHeight_ + tall + 1, nullptr), 1);
    POINT a{80, 5}, b{380, 5};
    ClientToScreen(pane.GetHWND(), &a);
    ClientToScreen(pane.GetHWND(), &b);
    qnui::ScriptPointer({{a.x, a.y, true, false, 2}, {b.x, b.y, true, false, 2}, {b.x, b.y, false, false, 1}});
    pane.ClickCell(80, 5, kHitEdge, -1, 0, -1, 0);
    EXPECT_EQ(pane.GetColumn(0)->width_, 380);
    EXPECT_EQ(pane.GetRowHeight(0), single);
}

TEST_F(TablePaneTest, ColumnsInsertDeleteAndOutOfRangeLogs) {
    Load("a\tb\n", 2);
    ClearRecentMessages();
    SetRecentMessageRecording(true);
    EXPECT_EQ(pane.DeleteColumn(-1), nullptr);
    pane.RedrawRowNow(0, false, 7);
    std::string log;
    for (uint32_t n = GetFirstKeptLineNumber(); n < GetFirstKeptLineNumber() + GetKeptLineCount(); ++n)
        if (const char* line = GetRecentLine(n)) log += line;
    SetRecentMessageRecording(false);
    EXPECT_NE(log.find("CZwtPane::DeleteColumn -1 Out of range"), std::string::npos) << log;
    EXPECT_NE(log.find("CZwtPane::RedrawRowNow invalid UpdateMethod 7"), std::string::npos) << log;
    EXPECT_EQ(pane.GetColumnCount(), 2);
    auto* column = new CZwtColumn();
    EXPECT_EQ(pane.InsertColumn(&column, 5), -1);
    EXPECT_NE(column, nullptr);
    EXPECT_EQ(pane.InsertColumn(&column, 0), 0);
    EXPECT_EQ(column, nullptr);
    CZwtColumn* taken = pane.DeleteColumn(0);
    ASSERT_NE(taken, nullptr);
    delete taken;
    CPropertyRoot* notColumn = new CZwtPane();
    EXPECT_EQ(pane.AddChildObject(&notColumn), 4804);
    delete notColumn;
}

TEST_F(TablePaneTest, ScrollingIsByRowsAndColumnsWithinTheirLimits) {
    std::string text;
    for (int i = 0; i < 100; i++) text += "r" + std::to_string(i) + "\ta\tb\tc\td\te\tf\n";
    Load(text, 7);
    pane.AdjustScrollBars();
    // 320 pixels after the titles hold 4 of the 7 columns at the end: the first can go to 3.
    EXPECT_EQ(pane.LastFirstColumn(), 3);
    pane.ScrollTo(10, 50);
    EXPECT_EQ(pane.FirstVisibleColumn(), 3);
    EXPECT_EQ(pane.FirstVisibleRow(), 50);
    RECT band{};
    ASSERT_TRUE(pane.GetRowRect(50, -2, &band, true));
    EXPECT_EQ(band.top, pane.xTitleHeight_);
    EXPECT_FALSE(pane.GetRowRect(49, -2, &band, true));
    ASSERT_TRUE(pane.GetRowRect(49, -2, &band, false));
    EXPECT_EQ(band.bottom, pane.xTitleHeight_);
    EXPECT_EQ(pane.RowAtY(pane.xTitleHeight_ + pane.xRowHeight_, nullptr), 51);
    // Selecting a row below the pane scrolls it into view.
    pane.SelectRow(99, true, true, true);
    ASSERT_TRUE(pane.GetRowRect(99, -2, &band, true));
    EXPECT_LE(band.bottom, 300);
    pane.ScrollTo(-5, -5);
    EXPECT_EQ(pane.FirstVisibleRow(), 0);
    EXPECT_EQ(pane.FirstVisibleColumn(), 0);
    // Scroll commands and scroll-bar messages move by rows, pages of rows and columns.
    pane.DoCommand(85);
    EXPECT_EQ(pane.FirstVisibleRow(), 1);
    int line = 0, page = 0;
    pane.GetScrollLimits(1, &line, &page);
    EXPECT_EQ(line, 1);
    pane.DoCommand(87);
    EXPECT_EQ(pane.FirstVisibleRow(), 1 + page);
    SendMessageW(pane.GetHWND(), WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(pane.FirstVisibleRow(), page);
    SendMessageW(pane.GetHWND(), WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(pane.FirstVisibleColumn(), 1);
    pane.DoCommand(88);
    EXPECT_EQ(pane.FirstVisibleRow(), 0);
    RECT range{};
    pane.GetVisibleCellRange(&range);
    EXPECT_EQ(range.left, 1);
    EXPECT_EQ(range.top, 0);
    EXPECT_EQ(range.bottom, page);
    SIZE size{};
    pane.GetContentSizeInPixels(&size);
    EXPECT_EQ(size.cx, 7 * 80);
    EXPECT_EQ(size.cy, pane.xTitleHeight_ + 100 * pane.xRowHeight_);
}

// The export heads the rows with the column titles, and writes the cells between tabs: no cell
// before a row, none after it.
TEST_F(TablePaneTest, ExportWritesTheTitlesThenEveryRowsCellsBetweenTabs) {
    Load("b\t2\na\t1\n", 2);
    ClickTitle(0);
    StringWriter writer;
    EXPECT_EQ(pane.ExportText(&writer), 0);
    EXPECT_EQ(writer.text, "A\tB\r\na\t1\r\nb\t2\r\n");
    CZwtPane empty;
    EXPECT_EQ(empty.ExportText(&writer), 6001);
}

TEST_F(TablePaneTest, CommandsToggleAttributesAndFontSetsRowAndTitleHeights) {
    Load("a\n", 1, 0);
    EXPECT_EQ(pane.xTitleHeight_, 0);
    EXPECT_EQ(pane.rowTitleWidth_, 0);
    EXPECT_GT(pane.xRowHeight_, 2);
    pane.DoCommand(604);
    pane.DoCommand(603);
    EXPECT_EQ(pane.GetTableAttrs(), kTableColumnTitles | kTableRowTitles);
    EXPECT_EQ(pane.xTitleHeight_, pane.xRowHeight_);
    EXPECT_EQ(pane.rowTitleWidth_, 3 * pane.Metrics().widMax);
    pane.DoCommand(601);
    pane.DoCommand(602);
    EXPECT_EQ(pane.GetTableAttrs(), 15);
}

TEST_F(TablePaneTest, PropertiesAndColumnsGoThroughAStream) {
    InstallTableClassFactories();
    Load("a\tb\tc\n", 3);
    pane.GetColumn(1)->width_ = 123;
    const unsigned char title[] = "\x04" "Size";
    pane.GetColumn(1)->SetTitle(title);
    pane.SetSortColumn(2, true, 1);
    CPropListStream stream;
    ASSERT_EQ(pane.WriteProperties(&stream), 0);
    CZwtPane copy;
    ASSERT_EQ(copy.LoadFromStream(&stream), 0);
    ASSERT_EQ(copy.GetColumnCount(), 3);
    EXPECT_EQ(copy.GetColumn(1)->width_, 123);
    unsigned char read[256] = {0};
    copy.GetColumn(1)->GetTitle(read);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read + 1), read[0]), "Size");
    EXPECT_EQ(copy.GetColumn(2)->dataSourceColumn_, 2);
    EXPECT_EQ(static_cast<uint32_t>(copy.sortOnDSCol_), 0x80000002u);
    EXPECT_EQ(copy.secondarySortOnDSCol_, 1);
    EXPECT_EQ(copy.GetTableAttrs(), 11);
    EXPECT_EQ(copy.xRowHeight_, pane.xRowHeight_);
}

TEST_F(TablePaneTest, FactoryMakesATablePaneWithItsProperties) {
    InstallTableClassFactories();
    CPropertyRoot* made = CreateObjectById(kZwtPaneClassId);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsClass(kZwtPaneClassId));
    EXPECT_TRUE(made->IsClass(kDisplayListClassId));
    std::vector<std::string> names;
    for (const PropertyTableEntry* e = made->GetPropertyTable(); e->name[0]; e++) names.push_back(e->name);
    ASSERT_GE(names.size(), 19u);
    EXPECT_EQ(names[0], "CZwtPane");
    EXPECT_EQ(names[1], "XRowHeight");
    EXPECT_EQ(names[4], "DisplayMode");
    EXPECT_EQ(names[17], "SecondarySortOnDSCol");
    EXPECT_EQ(names[18], "CPane");
    auto* pane = static_cast<CZwtPane*>(made);
    EXPECT_EQ(pane->sortOnDSCol_, 0x7FFFFFFF);
    EXPECT_EQ(pane->groupSortKeyDSCol_, -1);
    delete made;
}

// The cursors a table pane asks for, as the cursor hook of the system services sees them.
std::vector<int16_t> gCursors;
uintptr_t RecordCursor(int, int16_t resourceId) {
    gCursors.push_back(resourceId);
    return 0;
}

TEST_F(TablePaneTest, SortingGroupingAndFilteringShowTheWaitCursorWhileTheyRun) {
    std::string text;
    for (int i = 0; i < 20000; i++) text += "row" + std::to_string((i * 7919) % 20000) + "\tg" + std::to_string(i % 5) + "\n";
    Load(text, 2);
    SystemServiceHooks hooks = GetSystemServiceHooks();
    const SystemServiceHooks saved = hooks;
    hooks.setCursor = &RecordCursor;
    SetSystemServiceHooks(hooks);
    const unsigned char filter[] = "\x04row1";
    struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"sort", [&] { ClickTitle(0); }},
        {"group", [&] { ClickTitle(1, true); }},
        {"filter",
         [&] {
             gEventValue = reinterpret_cast<intptr_t>(filter);
             pane.DoCommand(620);
             gEventValue = 0;
         }},
    };
    for (const Step& step : steps) {
        gCursors.clear();
        step.run();
        // the wait cursor first, the arrow again once the step is over
        ASSERT_GE(gCursors.size(), 2u) << step.what;
        EXPECT_EQ(gCursors.front(), kCursorWait) << step.what;
        EXPECT_EQ(gCursors.back(), kCursorArrow) << step.what;
    }
    SetSystemServiceHooks(saved);
    EXPECT_LT(pane.RowCount(), 20000);
}

}  // namespace
