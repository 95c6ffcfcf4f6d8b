// The table window: its numbers (bars, attributes, columns), where its column titles come from,
// which delimiter splits a text, failures, the pane's debug lines, geometry, keys and commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/code_tables.h"
#include "core/table_lookups.h"
#include "fields/split_bar.h"
#include "runtime/objects/prop_list_stream.h"
#include "viewer_fixture.h"
#include "platform/ui/input.h"
#include "windows/bar_form.h"

namespace {

using viewertest::ViewerTest;

// Records the commands enabled.
class RecordingMenu : public CMenuBar {
public:
    // Called through gMenuBar while a test has this object there. It notes the command and reports
    // success, so the list shows what an UpdateMenus call offered.
    bool EnableItem(int32_t command) override {
        enabled.push_back(command);
        return true;
    }
    bool Has(int32_t command) const { return std::find(enabled.begin(), enabled.end(), command) != enabled.end(); }
    std::vector<int32_t> enabled;
};

// Fixture that opens a table window over a short text in which a carriage return ends each row.
// Open chooses between the report table and the file table, checks the status, lets the program
// idle once and returns the front table window, which may be null. Title and ListText give a
// column's title and a resource string in the same form, so a test can compare one with the other.
class TableWindow : public ViewerTest {
protected:
    CReportTableWindow* Open(const std::string& text, int32_t list, const char* name, bool file) {
        const int32_t status = file ? ShowFileReportTable("Table", text, list, name)
                                    : ShowReportTable("Table", text, list, name);
        EXPECT_EQ(status, 0);
        Idle();
        return LastReportTableWindow();
    }
    static std::string Title(CZwtColumn* column) {
        // The title comes as a Pascal string: the first byte is the length and the text starts at
        // the second, so 256 bytes hold the longest possible title of 255.
        unsigned char title[256] = {0};
        column->GetTitle(title);
        return std::string(reinterpret_cast<char*>(title + 1), title[0]);
    }
    static std::string ListText(int16_t list, int index) {
        std::string out;
        HookedListString(list, index, &out);
        return out;
    }
};

TEST_F(TableWindow, NamedReportHasItsBarsAttributesAndColumns) {
    // Registers the file with kind 1 and a tab as its delimiter, so the text opened under its name
    // is split at the tabs.
    AddInputFile("a.log", 1, '\t');
    CReportTableWindow* w = Open("x\ty\tz\rp\tq\tr\r", 161, "a.log", false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetBarFormID(0), 11115);
    EXPECT_EQ(w->GetBarFormID(3), 758);
    ASSERT_NE(w->GetBar(0), nullptr);
    ASSERT_NE(w->GetBar(3), nullptr);
    ZwtPaneTest* pane = w->Pane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetTableAttrs(), 27);
    EXPECT_EQ(pane->RowCount(), 2);
    // Three fields in a row give four columns, because the row titles take column 0.
    ASSERT_EQ(pane->GetColumnCount(), 4);
    CZwtColumn* rowTitles = pane->GetColumn(0);
    // The row titles are not read from the source. A negative number marks that, since source
    // columns count from 0.
    EXPECT_EQ(rowTitles->dataSourceColumn_, -3);
    // At least 12 wide, wider where the largest row number needs it; the rows are numbered.
    EXPECT_GE(rowTitles->width_, 12);
    EXPECT_EQ(rowTitles->justification_, 1);
    EXPECT_EQ(pane->RowNumberText(0), "1");
    EXPECT_EQ(pane->RowNumberText(1), "2");
    for (int i = 1; i < 4; ++i) {
        // The row titles shift everything by one: pane column 1 shows source column 0.
        EXPECT_EQ(pane->GetColumn(i)->dataSourceColumn_, i - 1);
        EXPECT_EQ(pane->GetColumn(i)->width_, 80);
    }
    unsigned char title[256];
    w->GetTitle(title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Table");
}

// The layout titles' list with texts of the tests' own, the rest from the program's resources.
ResourceHooks gProgramHooks;
// Replaces one list only and passes the others to the saved hooks, so all other texts still come
// from the resources. The index in the text, as in "Title 7", tells which entry was asked for.
bool LayoutTitles(int16_t list, int index, std::string* out) {
    if (list == 1500) {
        *out = "Title " + std::to_string(index);
        return true;
    }
    return gProgramHooks.getListString && gProgramHooks.getListString(list, index, out);
}

TEST_F(TableWindow, TitlesComeFromTheLayoutOfTheFilesFormat) {
    // The present hooks are saved before the new ones are set, because LayoutTitles falls back on
    // the saved copy. Were the order reversed, it would fall back on itself without end.
    gProgramHooks = GetResourceHooks();
    ResourceHooks hooks = gProgramHooks;
    hooks.getListString = &LayoutTitles;
    SetResourceHooks(hooks);
    struct Case {
        const char* name;
        int32_t kind;
        bool file;
        const EventColumnRow* table;
    };
    AddInputFile("seven.log", 1, '\t');
    const Case cases[] = {{"seven.log", 1, false, EventColumnTable()},
                          {"seven.log", 1, true, EventColumnTable()},
                          {"All Files", 4, true, EventColumnTable2()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.file ? " file" : " report"));
        // The layout gives, for each source column, the number of its title, so the expected title
        // of source column i is "Title " followed by layout[i].
        const int32_t* layout = FindEventLayout(162, c.table);
        ASSERT_NE(layout, nullptr);
        CReportTableWindow* w = Open("a\tb\tc\r", 162, c.name, c.file);
        ASSERT_NE(w, nullptr);
        ZwtPaneTest* pane = w->Pane();
        for (int i = 0; i < 3; ++i) {
            // The source column is translated to the pane's column first, since the two numbers
            // differ wherever a row title column stands in front.
            CZwtColumn* column = pane->GetColumn(pane->DSColumnToColumn(i));
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(Title(column), "Title " + std::to_string(layout[i]));
        }
        w->Dispose();
    }
}

TEST_F(TableWindow, ReportOfAnotherKindTakesTitlesFromItsList) {
    // Registered with kind 2 instead of 1, so the titles come from the string list whose number is
    // passed to Open, here 1586. Its entries count from 1, which matches the pane columns after
    // the row titles.
    AddInputFile("web.log", 2, '\t');
    CReportTableWindow* w = Open("a\tb\r", 1586, "web.log", false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Title(w->Pane()->GetColumn(1)), ListText(1586, 1));
    EXPECT_EQ(Title(w->Pane()->GetColumn(2)), ListText(1586, 2));
}

TEST_F(TableWindow, FileTableGroupsOnTheFirstColumn) {
    CReportTableWindow* w = Open("a\t1\ra\t2\rb\t3\r", 162, "All Files", true);
    ASSERT_NE(w, nullptr);
    // The key is a source column, so 0 means the first field of the text, not the row titles.
    EXPECT_EQ(w->Pane()->groupSortKeyDSCol_, 0);
    // The rows come in file order: the groups are seen in one pass.
    auto* rows = dynamic_cast<CTableRowMap*>(w->Pane()->RowIndex());
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->LastGroupingInRuns());
    std::vector<std::pair<int32_t, int>> shown;
    for (int32_t i = 0; i < rows->GetRowCount(); ++i) {
        RowHeader h{};
        rows->AccessRow(i, &h, false, nullptr);
        // Level 0 opens a group and level 1 lies inside it. The two rows that begin with "a" form
        // one group, so row 1 has level 1, and "b" in row 2 starts the next group at level 0.
        shown.emplace_back(h.rowId, h.level);
    }
    EXPECT_EQ(shown, (std::vector<std::pair<int32_t, int>>{{0, 0}, {1, 1}, {2, 0}}));
    // The file table opens no bars of its own.
    EXPECT_EQ(w->GetBar(0), nullptr);
    EXPECT_EQ(w->GetBar(3), nullptr);
}

TEST_F(TableWindow, KindOneTextSplitsOnItsFilesOwnDelimiter) {
    // A separator in the preferences that none of the files uses. "a;b;c" under tab.log has to
    // stay one column, which shows that this setting does not split the text.
    GetPreferences().SetChar(pref::FieldSeparator, ';');
    AddInputFile("comma.log", 1, ',');
    AddInputFile("tab.log", 1, '\t');
    AddInputFile("web.log", 2, ',');
    // Delimiters are mixed in the texts so that a wrong choice changes the count: "a,b;c" gives
    // two columns at its comma, while "a,b,c" under tab.log holds no tab and stays one column
    // instead of three.
    struct Case {
        const char* text;
        const char* name;
        int32_t columns;
    };
    const Case cases[] = {
        {"a,b;c\r", "comma.log", 2}, {"a\tb;c\r", "tab.log", 2}, {"a,b,c\r", "tab.log", 1},
        {"a,b\tc\r", "web.log", 2},  {"a;b;c\r", "tab.log", 1}, {"a\tb\r", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.name);
        CReportTableWindow* w = Open(c.text, 0, c.name, false);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Source()->GetColumnCount(), c.columns);
        w->Dispose();
    }
}

TEST_F(TableWindow, FailingLoadGivesItsStatusAndNoWindow) {
    // A zero handle stands for a table that could not be built. Both functions must report it in
    // their status and leave no window behind.
    EXPECT_NE(ShowReportTable("Table", MemHandle(0), 0, "a.log"), 0);
    EXPECT_NE(ShowFileReportTable("Table", MemHandle(0), 0, "All Files"), 0);
    EXPECT_EQ(LastReportTableWindow(), nullptr);
}

TEST_F(TableWindow, PaneWithoutSourceWritesItsDebugLines) {
    // Made directly, without a window or a data source. Both calls have to refuse and say so in
    // the log instead of reaching for the missing source.
    ZwtPaneTest pane;
    RECT r{};
    EXPECT_EQ(pane.SetDSCellBounds(0, 1, 2), 0);
    EXPECT_FALSE(pane.GetDSCellBounds(0, 0, &r, 0));
    const std::vector<std::string> lines = LogLines();
    // The log may hold earlier lines, so only the last two are compared. This check also keeps
    // size() - 2 from wrapping around below zero.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "ZwtPaneTest::SetDSCellBounds pMemDS is NULL");
    EXPECT_EQ(lines[lines.size() - 1], "ZwtPaneTest::GetDSCellBounds pMemDS is NULL");
}

TEST_F(TableWindow, DoubleClickWritesThePointCellAndEachSelectedRow) {
    CReportTableWindow* w = Open("a\rb\rc\rd\r", 0, "", false);
    ASSERT_NE(w, nullptr);
    ZwtPaneTest* pane = w->Pane();
    // The two calls add up, leaving rows 1 and 3 selected with a gap between them.
    pane->SelectRows(1, 1, kSelectOn, nullptr);
    pane->SelectRows(3, 3, kSelectOn, nullptr);
    // The log is compared as a whole below, so lines written while the window was opened have to
    // go first.
    ClearRecentMessages();
    // The arguments appear in the log in the order they are passed: the point, then the row and
    // column of the pane, then those of the source. The selected rows follow, one line each, in
    // ascending order.
    EXPECT_EQ(pane->DblClick(7, -8, 3, 2, 3, 1), 1);
    const std::vector<std::string> expected = {
        "CZwtPane::DblClick pt.h:7 pt.v:-8 ZwtRow:3 ZwtCol:2 ZWRow:3 DSCol:1",
        "SelectedRow:1 ",
        "SelectedRow:3 ",
    };
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(TableWindow, FreeLayoutGeometryOfARow) {
    CReportTableWindow* w = Open("a\rb\rc\rd\re\rf\rg\r", 0, "", false);
    ASSERT_NE(w, nullptr);
    ZwtPaneTest* pane = w->Pane();
    // Places the anchor point of row 5 at (100, 200), the point all rectangles below are measured
    // from.
    ASSERT_EQ(pane->SetDSCellBounds(5, 100, 200), 1);
    // Part 0 is centred over the anchor, 36 wide and 31 high: 82 to 118 and 169 to 200. Part 1
    // hangs below it, 50 wide and 15 high. Part -2 is the smallest rectangle around both, so its
    // sides come from the wider part 1 and its top from part 0. Part -4 is the anchor itself, an
    // empty rectangle.
    struct Case {
        int32_t part;
        RECT rect;
    };
    const Case cases[] = {{0, {82, 169, 118, 200}}, {1, {75, 200, 125, 215}},
                          {-2, {75, 169, 125, 215}}, {-4, {100, 200, 100, 200}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        RECT r{};
        ASSERT_TRUE(pane->GetDSCellBounds(5, c.part, &r, 0));
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
    }
    RECT r{};
    // The table has a single source column, and neither part 2 nor part -1 is answered. Refusal is
    // shown by the result, so the rectangle is not looked at.
    EXPECT_FALSE(pane->GetDSCellBounds(5, 2, &r, 0));
    EXPECT_FALSE(pane->GetDSCellBounds(5, -1, &r, 0));
    // Row 0: a = 16, b = 16, w = 0.
    ASSERT_EQ(pane->SetDSCellBounds(0, 50, 60), 1);
    // With w = 0 the lower part has no width, so the upper one sets the sides: 50 - 8 and 50 + 8.
    // The top is 60 - 16 and the bottom again 60 + 15.
    ASSERT_TRUE(pane->GetDSCellBounds(0, -2, &r, 0));
    EXPECT_EQ(r.left, 42);
    EXPECT_EQ(r.top, 44);
    EXPECT_EQ(r.right, 58);
    EXPECT_EQ(r.bottom, 75);
}

TEST_F(TableWindow, KeysExpandCollapseAndSwitchModes) {
    CReportTableWindow* w = Open("a\t1\ra\t2\ra\t3\rb\t4\r", 162, "All Files", true);
    ASSERT_NE(w, nullptr);
    ZwtPaneTest* pane = w->Pane();
    ASSERT_EQ(pane->RowCount(), 4);  // two groups, open
    // The keys work on the selection. Row 0 heads group "a", so closing it hides its two further
    // rows and takes the count from 4 to 2.
    pane->SelectRows(0, 0, kSelectOn, nullptr);
    pane->HandleKey('-', 0);
    EXPECT_EQ(pane->RowCount(), 2);
    pane->HandleKey('+', 0);
    EXPECT_EQ(pane->RowCount(), 4);
    // The underscore does the same as the minus, and the equals sign below the same as the plus,
    // so the keys work with or without Shift on keyboards that pair these characters.
    pane->HandleKey('_', 0);
    EXPECT_EQ(pane->RowCount(), 2);
    pane->HandleKey('=', 0);
    EXPECT_EQ(pane->RowCount(), 4);
    EXPECT_EQ(pane->displayMode_, 0);
    // Tab goes between modes 0 and 2 only. Mode 1 is not on its way and is reached by command 188.
    pane->HandleKey('\t', 0);
    EXPECT_EQ(pane->displayMode_, 2);
    pane->HandleKey('\t', 0);
    EXPECT_EQ(pane->displayMode_, 0);
}

TEST_F(TableWindow, DisplayModeCommands) {
    CReportTableWindow* w = Open("a\rb\r", 0, "", false);
    ZwtPaneTest* pane = w->Pane();
    // The command for mode 0 comes last, so that mode is reached from mode 1 and is not merely the
    // one the pane was already in.
    const std::pair<int32_t, int16_t> cases[] = {{181, 2}, {188, 1}, {183, 0}};
    for (auto [command, mode] : cases) {
        EXPECT_EQ(pane->DoCommand(command), 1);
        EXPECT_EQ(pane->displayMode_, mode);
    }
}

TEST_F(TableWindow, SplitMakesTwoPanesOverOneSourceWithAFourUnitBar) {
    // Holds the sizing expected of the original pane after the split, as well as the direction:
    // 818 puts the panes side by side, 819 one above the other.
    struct Case {
        int32_t command;
        int16_t h, v;
        bool sideBySide;
    };
    const Case cases[] = {{818, 1, 0, true}, {819, 0, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CReportTableWindow* w = Open("a\tb\rc\td\r", 0, "", false);
        ZwtPaneTest* pane = w->Pane();
        RECT before{};
        // Taken before the split, as the two panes and the bar together must fill this same frame
        // afterwards.
        pane->GetFrame(&before);
        pane->DoCommand(c.command);
        std::vector<ZwtPaneTest*> panes;
        CSplitBar* bar = nullptr;
        // Both panes and the bar are direct children of the window, so one walk over its children
        // finds them all.
        for (CView* child = w->FirstChild(); child; child = child->NextSibling()) {
            if (auto* p = dynamic_cast<ZwtPaneTest*>(child)) panes.push_back(p);
            if (auto* b = dynamic_cast<CSplitBar*>(child)) bar = b;
        }
        ASSERT_EQ(panes.size(), 2u);
        ASSERT_NE(bar, nullptr);
        // The pointers are compared: the panes share one source and do not hold copies of it.
        EXPECT_EQ(panes[0]->DataSource(), panes[1]->DataSource());
        EXPECT_EQ(panes[0]->GetColumnCount(), panes[1]->GetColumnCount());
        RECT first{}, second{}, split{};
        pane->GetFrame(&first);
        // The original pane keeps the left or upper half. The order of the children is not relied
        // on, so the other pane is whichever one is not the original.
        ZwtPaneTest* other = panes[0] == pane ? panes[1] : panes[0];
        other->GetFrame(&second);
        bar->GetFrame(&split);
        int16_t h = 0, v = 0;
        pane->GetSizing(&h, &v);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(v, c.v);
        if (c.sideBySide) {
            EXPECT_EQ(split.right - split.left, 4);
            EXPECT_EQ(first.right, split.left);
            EXPECT_EQ(second.left, split.right);
            // The bar's 4 units come out of the width before it is halved. A frame 400 wide leaves
            // 396, so 198 for the pane against a plain half of 200, which is why 2 is allowed.
            EXPECT_NEAR(first.right - before.left, (before.right - before.left) / 2, 2);
            EXPECT_EQ(second.right, before.right);
        } else {
            EXPECT_EQ(split.bottom - split.top, 4);
            EXPECT_EQ(first.bottom, split.top);
            EXPECT_EQ(second.top, split.bottom);
            EXPECT_NEAR(first.bottom - before.top, (before.bottom - before.top) / 2, 2);
            EXPECT_EQ(second.bottom, before.bottom);
        }
        w->Dispose();
    }
}

// The table takes the window's whole client area and follows it when the window is dragged
// larger or maximised.
TEST_F(TableWindow, TheTableFollowsTheWindowsSize) {
    CReportTableWindow* w = Open("a\tb\rc\td\r", 0, "", false);
    ASSERT_NE(w, nullptr);
    ZwtPaneTest* pane = w->Pane();
    RECT before{}, window{};
    pane->GetFrame(&before);
    ASSERT_TRUE(GetWindowRect(w->GetHWND(), &window));
    // The outer size grows by 120 and 90 while the position stays. The border does not change, so
    // the client area, and with it the table, must grow by the same amounts.
    SetWindowPos(w->GetHWND(), nullptr, window.left, window.top, window.right - window.left + 120,
                 window.bottom - window.top + 90, SWP_NOZORDER | SWP_NOACTIVATE);
    // Lets any waiting size messages arrive before the new frame is read.
    qnui::PumpMessages();
    RECT after{};
    pane->GetFrame(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - before.right, 120);
    EXPECT_EQ(after.bottom - before.bottom, 90);
    w->Dispose();
}

// The tool bar's Side by Side and Top and Bottom are the pane's own split commands: the pane in
// front offers both, and each splits it.
TEST_F(TableWindow, ThePaneInFrontOffersItsSplitCommands) {
    for (int32_t command : {818, 819}) {
        CReportTableWindow* w = Open("a\tb\rc\td\r", 0, "", false);
        ASSERT_NE(w, nullptr);
        RecordingMenu menu;
        // The menu is a local object, so the global pointer is cleared right after the one call
        // that needs it. Left set, it would point to a dead object once the loop body ends.
        gMenuBar = &menu;
        w->Pane()->UpdateMenus();
        gMenuBar = nullptr;
        EXPECT_TRUE(menu.Has(818));
        EXPECT_TRUE(menu.Has(819));
        EXPECT_TRUE(menu.Has(810)) << "the window's own items follow the pane's";
        RECT before{}, after{};
        // A window is opened afresh for each command, so this is the frame of a pane that has not
        // been split.
        w->Pane()->GetFrame(&before);
        w->Pane()->DoCommand(command);
        w->Pane()->GetFrame(&after);
        if (command == 818) EXPECT_LT(after.right - after.left, before.right - before.left);
        else EXPECT_LT(after.bottom - after.top, before.bottom - before.top);
        w->Dispose();
    }
}

TEST_F(TableWindow, LayoutRestoreBringsBackAWidenedColumn) {
    CReportTableWindow* w = Open("a\tb\rc\td\r", 0, "", false);
    // The saved layout does not belong to a single window, so one left by an earlier test would
    // make Restore available here from the start.
    ForgetSavedTableLayout();
    RecordingMenu before, after;
    gMenuBar = &before;
    w->UpdateMenus();
    EXPECT_TRUE(before.Has(810));
    // Restore (811) is offered only while there is a saved layout, whereas Save (810) is offered
    // at once.
    EXPECT_FALSE(before.Has(811));
    // Restoring before any save changes nothing.
    ZwtPaneTest* pane = w->Pane();
    w->DoCommand(811);
    EXPECT_EQ(w->Pane(), pane);
    // The width is noted before the save, and the column is widened only after it. The restore
    // must therefore undo exactly those 40 units.
    const int32_t width = w->Pane()->GetColumn(1)->width_;
    w->DoCommand(810);
    ASSERT_NE(SavedTableLayout(), nullptr);
    gMenuBar = &after;
    w->UpdateMenus();
    gMenuBar = nullptr;
    EXPECT_TRUE(after.Has(811));
    w->Pane()->GetColumn(1)->width_ = width + 40;
    w->DoCommand(811);
    // The pane is fetched from the window again, because a restore may put a new pane in place of
    // the old one. The earlier pointer is not used after this command.
    ASSERT_NE(w->Pane(), nullptr);
    EXPECT_EQ(w->Pane()->GetColumn(1)->width_, width);
    // The restored pane must be tied to the window's own source again, or it would have the right
    // columns and no rows.
    EXPECT_EQ(w->Pane()->DataSource(), w->Source());
    EXPECT_EQ(w->Pane()->RowCount(), 2);
}

}  // namespace

namespace {

std::string StatusLine(CReportTableWindow* w) {
    CBarForm* bar = w->GetBarForm(3);
    // A window without the bar gives a text that no test expects, so the failure message names the
    // cause instead of the test crashing.
    if (!bar) return "(no status bar)";
    unsigned char text[256] = {0};
    bar->GetBoxPString(1000, text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

TEST_F(TableWindow, StatusBarCountsTheRowsAndTheSelection) {
    AddInputFile("a.log", 1, '\t');
    CReportTableWindow* w = Open("a\rb\rc\rd\r", 161, "a.log", false);
    ASSERT_NE(w, nullptr);
    ZwtPaneTest* pane = w->Pane();
    // Both ends are included, so 0 to 2 selects three rows. A start of -1 means that nothing is
    // selected, and the line then counts all the rows.
    struct Case {
        int32_t from, to;
        const char* line;
    };
    const Case cases[] = {{-1, -1, "4 Items."}, {2, 2, "1 Item selected."}, {0, 2, "3 Items selected."}};
    for (const Case& c : cases) {
        // Selections add up from case to case, so all rows are cleared first.
        pane->SelectRows(0, pane->RowCount() - 1, kSelectOff, nullptr);
        if (c.from >= 0) pane->SelectRows(c.from, c.to, kSelectOn, nullptr);
        pane->ShowSelectionCount();
        EXPECT_EQ(StatusLine(w), c.line);
    }
}

TEST_F(TableWindow, RegistryMakesTheViewersTablePanes) {
    struct Case {
        int32_t id;
        const char* name;
    };
    // Both ways into the registry are tried, by number and by name, and must lead to the same
    // class.
    for (const Case& c : {Case{255, "ZwtPaneTest"}, Case{298, "TablePane"}}) {
        SCOPED_TRACE(c.name);
        CPropertyRoot* made = CreateObjectById(c.id);
        ASSERT_NE(made, nullptr);
        // The object answers to its own id and also to that of the base class, which code that
        // handles table panes in general can ask for.
        EXPECT_TRUE(made->IsClass(c.id));
        EXPECT_TRUE(made->IsClass(kZwtPaneClassId));
        EXPECT_STREQ(made->GetClassName(), c.name);
        EXPECT_NE(dynamic_cast<CZwtPane*>(made), nullptr);
        if (c.id == 255) EXPECT_NE(dynamic_cast<ZwtPaneTest*>(made), nullptr);
        else EXPECT_NE(dynamic_cast<TablePane*>(made), nullptr);
        // The registry hands the object over to the caller, who has to dispose of it.
        made->Dispose();
        CPropertyRoot* byName = CreateObjectByName(c.name);
        ASSERT_NE(byName, nullptr);
        EXPECT_TRUE(byName->IsClass(c.id));
        byName->Dispose();
    }
    // The table window's pane is grouped from the start and answers its own class.
    ZwtPaneTest pane;
    EXPECT_NE(pane.displayListAttrs_ & 2, 0);
    EXPECT_FALSE(pane.IsClass(298));
}

}  // namespace

namespace keys {

// True while the handler still resolves and is also the front table window. A key that closed it,
// or that opened another table in front, makes this false.
bool StillOpen(CReportTableWindow* w) {
    return ResolveHandlerRef(MakeHandlerRef(w)) != nullptr && w == LastReportTableWindow();
}

}  // namespace keys

// A key the pane does not take goes on to the window, never back to the pane: every key a user
// may press, pressed on the focused pane in the list mode and in the outline mode, leaves the
// program running and the window open, and Escape closes the window at the next idle step.
TEST_F(TableWindow, EveryKeyOnThePaneReachesTheWindowAndEscapeClosesIt) {
    // A key press carries a virtual key and the character it types. Keys given no character here
    // have 0, while "a" pairs the key code 'A' with the character 'a'.
    struct Key {
        const char* name;
        int vk;
        char32_t ch;
    };
    const Key keys[] = {{"Return", VK_RETURN, 0}, {"Space", VK_SPACE, U' '}, {"Tab", VK_TAB, 0},
                        {"Left", VK_LEFT, 0},     {"Right", VK_RIGHT, 0},    {"Up", VK_UP, 0},
                        {"Down", VK_DOWN, 0},     {"PageUp", VK_PRIOR, 0},   {"PageDown", VK_NEXT, 0},
                        {"Home", VK_HOME, 0},     {"End", VK_END, 0},        {"Delete", VK_DELETE, 0},
                        {"Backspace", VK_BACK, 0}, {"F1", VK_F1, 0},         {"a", 'A', U'a'},
                        {"1", '1', U'1'}};
    // These are the two modes Tab switches between, and each is tried with both sorts of table
    // window.
    for (int mode : {0, 2}) {
        for (bool file : {false, true}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (file ? " file table" : " report table"));
            // A window behind, which Escape in the front one leaves open.
            CReportTableWindow* behind = Open("x\r", 0, "", false);
            ASSERT_NE(behind, nullptr);
            // The reference is taken while the window is alive. After Escape it can be resolved
            // without touching the pointer, which would be invalid had that window been closed
            // too.
            const HandlerRef behindRef = MakeHandlerRef(behind);
            CReportTableWindow* w = Open("a\t1\ra\t2\rb\t3\r", 162, "All Files", file);
            ASSERT_NE(w, nullptr);
            ZwtPaneTest* pane = w->Pane();
            pane->SetDisplayMode(static_cast<int16_t>(mode));
            // Injected keys go to the window with the focus, so the pane must have it for the key
            // to start its way there.
            SetFocus(pane->GetHWND());
            for (const Key& k : keys) {
                SCOPED_TRACE(k.name);
                qnui::InjectKeyPress(k.vk, k.ch);
                // Closing takes effect at the idle step, so without this a key that closes the
                // window would only show up at a later key.
                Idle();
                // ASSERT, because w may not be used any more once the window is gone. The array
                // keys does not hide the namespace of the same name here: before "::" only
                // namespaces and types are looked up.
                ASSERT_TRUE(keys::StillOpen(w));
                // Tab switches the outline and list modes; the next keys see the mode it left.
                if (w->Pane()) SetFocus(w->Pane()->GetHWND());
            }
            qnui::InjectKeyPress(VK_ESCAPE, 0);
            Idle();
            // This becomes null although the window behind is still open, so that one has to be
            // checked through its own reference.
            EXPECT_EQ(LastReportTableWindow(), nullptr);
            // Reached with a window only if the check above failed. Disposing of it keeps the next
            // round from starting with a leftover in front.
            if (LastReportTableWindow()) LastReportTableWindow()->Dispose();
            ASSERT_NE(ResolveHandlerRef(behindRef), nullptr);
            behind->Dispose();
        }
    }
}
