// Display lists in free layout, with a subclass keeping each row's position in its memory data
// source: rectangle selection, arrangement on the grid and in lines, command 135, moving the
// current row and nudging with the keys, and the selection count in a tool-bar window's status line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fields/display_list.h"
#include "fields/mem_data_source.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "runtime/resource_hooks.h"
#include "windows/command_handler.h"
#include "windows/tbwind.h"

namespace {

// Every row is a 40 x 20 rectangle whose top-left corner is its point.
class PointList : public CDisplayList {
public:
    // The list keeps only a bare pointer to the source and reads every row position through it, so
    // the source must outlive the list.
    explicit PointList(CMemDataSource* source) : source_(source) {
        SetDataSource(source);
        displayMode_ = 1;
    }
    bool GetDSCellBounds(int32_t sourceRow, int32_t, RECT* rect, int32_t) override {
        int32_t h = 0, v = 0;
        // A nonzero result means the row has no bounds. A null rect is accepted, so a caller can
        // ask only whether bounds exist.
        if (source_->GetRowPoint(sourceRow, &h, &v) != 0) return false;
        if (rect) *rect = RECT{h, v, h + 40, v + 20};
        return true;
    }
    // Arranging and nudging store their results through this override, which is why the tests can
    // read the new positions back from the source with Point.
    int32_t SetDSCellBounds(int32_t sourceRow, int32_t h, int32_t v) override {
        return source_->SetRowPoint(sourceRow, h, v);
    }
    void GetViewRect(RECT* rect) override { *rect = RECT{0, 0, 500, 400}; }
    // The number is noted before the base class acts on it, so commands the list sends to itself
    // are caught too, such as 610 after a user selection.
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        return CDisplayList::DoCommand(command);
    }
    std::vector<int32_t> commands;

private:
    CMemDataSource* source_;
};

class FreeLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string text = "a\nb\nc\nd\n";
        MemHandle h = 0;
        ASSERT_EQ(HandleFromBytes(text.data(), &h, static_cast<uint32_t>(text.size())), 0);
        ASSERT_EQ(source.LoadText(&h, '\t'), 0);
        // The modifier keys are globals that outlast a test. They are cleared both here and in
        // TearDown, so a test that stops early with one held does not affect the next.
        gShiftDown = gControlDown = false;
    }
    void TearDown() override { gShiftDown = gControlDown = false; }
    // Gives the list one row per point, then stores point i for source row i. The text loaded in
    // SetUp has four rows, and the tests place at most four points.
    void Place(const std::vector<std::pair<int, int>>& points) {
        list.SetRowCount(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); i++)
            ASSERT_EQ(source.SetRowPoint(static_cast<int32_t>(i), points[i].first, points[i].second), 0);
    }
    // The result of GetRowPoint is not checked, so a point of (0, 0) can also mean that nothing
    // was read.
    std::pair<int, int> Point(int32_t row) {
        int32_t h = 0, v = 0;
        source.GetRowPoint(row, &h, &v);
        return {h, v};
    }
    // Collects the selected rows in ascending order, so expected values do not depend on the order
    // in which rows were selected.
    std::vector<int32_t> Selected() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < list.RowCount(); i++)
            if (list.RowIndex()->RowSelected(i, 0, false)) out.push_back(i);
        return out;
    }
    // Declared before the list because members are built in order and destroyed in reverse: the
    // list's constructor needs the source, and the source goes last.
    CMemDataSource source;
    PointList list{&source};
};

TEST_F(FreeLayoutTest, RectangleModesSelectAndToggleRowsMeetingTheRectangle) {
    Place({{0, 0}, {50, 0}, {200, 200}, {220, 210}});
    // Row 0 covers 0 to 40 across and row 1 covers 50 to 90, so a band from 10 to 60 meets both
    // without containing either. Touching a row is enough to select it.
    const RECT band{10, 5, 60, 15};
    list.SelectRows(0, 3, kSelectInRect, &band);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 1}));
    const RECT second{0, 0, 215, 205};
    list.SelectRows(0, 3, kSelectToggleInRect, &second);  // rows 0, 1 and 2 meet it; 3 keeps its flag
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2}));
    // Hit testing follows the same bounds; row 0 lies on top.
    int32_t row = -1, column = -1, sourceRow = -1, sourceColumn = -1;
    RECT r{};
    // The point lies in row 2, which spans (200, 200) to (240, 220), but just short of row 3,
    // which starts at (220, 210).
    EXPECT_EQ(list.HitTest(215, 205, &row, &column, &r, &sourceRow, &sourceColumn), kHitPart);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(list.HitTest(150, 150, &row, &column, &r, &sourceRow, &sourceColumn), kHitNothing);
}

TEST_F(FreeLayoutTest, GridArrangementGivesEachRowItsNearestFreeSlot) {
    Place({{100, 100}, {105, 100}, {300, 300}});
    // Rows 0 and 1 are both nearest to slot (100, 100). Row 0 takes it, so row 1 goes to the
    // closest slot left: (200, 100) is 95 pixels away, while (100, 200) is just over 100.
    EXPECT_EQ(list.Arrange(3), 0);
    EXPECT_EQ(Point(0), std::make_pair(100, 100));
    EXPECT_EQ(Point(1), std::make_pair(200, 100));
    EXPECT_EQ(Point(2), std::make_pair(300, 300));
    // Command 135 arranges on the grid too; a row already on its slot stays.
    Place({{98, 103}, {190, 95}, {290, 310}});
    list.DoCommand(135);
    EXPECT_EQ(Point(0), std::make_pair(100, 100));
    EXPECT_EQ(Point(1), std::make_pair(200, 100));
    EXPECT_EQ(Point(2), std::make_pair(300, 300));
    EXPECT_EQ(list.Arrange(7), 0);  // other modes do nothing
    EXPECT_EQ(Point(2), std::make_pair(300, 300));
}

// Rows are laid out in index order from (100, 100), each 40 pixels (one row width) after the last.
// Their old places do not count: row 3 starts nearest the corner and still ends up last, at 100 +
// 3 * 40 = 220.
TEST_F(FreeLayoutTest, ShiftControlLinesUpRowsLeftToRightInDisplayModeOne) {
    Place({{7, 300}, {60, 9}, {400, 20}, {3, 3}});
    gShiftDown = gControlDown = true;
    list.DoCommand(135);
    gShiftDown = gControlDown = false;
    EXPECT_EQ(Point(0), std::make_pair(100, 100));
    EXPECT_EQ(Point(1), std::make_pair(140, 100));
    EXPECT_EQ(Point(2), std::make_pair(180, 100));
    EXPECT_EQ(Point(3), std::make_pair(220, 100));
    // Columns top to bottom in mode 2: the 380 usable pixels hold every row below 100.
    EXPECT_EQ(list.Arrange(2), 0);
    // The step is now the row height, so row 3 lands at 100 + 3 * 20 = 160.
    EXPECT_EQ(Point(3), std::make_pair(100, 160));
}

TEST_F(FreeLayoutTest, ArrowsMoveTheCurrentRowAndControlNudgesTheSelection) {
    Place({{100, 100}, {200, 105}, {100, 200}, {20, 100}});
    // The arrow keys move from the current row, so the walk needs a known start.
    list.SelectRow(0, true, true, false);
    list.DoKey(0, VK_RIGHT);
    EXPECT_EQ(list.currentRow_, 1);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{1}));
    // Rows 0 and 3 both lie to the left of row 1, and the nearer one wins.
    list.DoKey(0, VK_LEFT);
    EXPECT_EQ(list.currentRow_, 0);
    // Row 1 is also 5 pixels lower than row 0 but 100 to the side, so row 2, straight below, is
    // chosen.
    list.DoKey(0, VK_DOWN);
    EXPECT_EQ(list.currentRow_, 2);
    gShiftDown = true;  // extends from the anchor (row 2) to row 0's centre
    list.DoKey(0, VK_UP);
    gShiftDown = false;
    // The line between the two centres runs at 120 across, which misses row 1 (200 to 240) and row
    // 3 (20 to 60).
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 2}));
    // With Control held each key press shifts the selected rows by one pixel, and the unselected
    // row 1 stays put.
    gControlDown = true;
    list.DoKey(0, VK_RIGHT);
    list.DoKey(0, VK_DOWN);
    gControlDown = false;
    EXPECT_EQ(Point(0), std::make_pair(101, 101));
    EXPECT_EQ(Point(2), std::make_pair(101, 201));
    EXPECT_EQ(Point(1), std::make_pair(200, 105));
}

TEST_F(FreeLayoutTest, TextStylesSetTheFontSizeAndColour) {
    TextStyle style;
    style.size = 14;
    style.colour = 0x11223300;
    // The mask says which fields of the style apply; the others are ignored.
    list.ApplyTextStyle(kStyleSize | kStyleColour, style);
    EXPECT_EQ(list.fontSize_, 14);
    EXPECT_EQ(static_cast<uint32_t>(list.fontColour_), 0x11223300u);
    // With kStyleSizeChange the size is a difference: 14 - 20 = -6, which is raised to 1.
    style.size = -20;  // a change that would leave no size gives 1
    list.ApplyTextStyle(kStyleSizeChange, style);
    EXPECT_EQ(list.fontSize_, 1);
    list.fontSize_ = 0;  // the default size first
    style.size = 1;
    list.ApplyTextStyle(kStyleSizeChange, style);
    EXPECT_EQ(list.fontSize_, GetDefaultTextSize() + 1);
    EXPECT_EQ(list.FontNumber(), 1);  // no font name: font 1
}

TEST_F(FreeLayoutTest, DrawingPutsRowZeroOnTopAndFillsSelectedRows) {
    ShutdownWindowSystem();
    InitWindowSystem(800, 600, true);
    StartDrawingWithDefaults();
    {
        // The inner block destroys the pane and its parent before the window system is shut down
        // below.
        CWin parent;
        const RECT frame{0, 0, 600, 500};
        ASSERT_EQ(parent.Create(&frame, 1, 0, nullptr, nullptr, false), 0);
        PointList pane(&source);
        const RECT bounds{0, 0, 500, 400};
        ASSERT_EQ(pane.Create(1, &bounds, &parent, &parent), 0);
        static const int32_t kParts[] = {0, -1};
        pane.SetContext(const_cast<int32_t*>(kParts));
        // Place sizes the fixture's own list, not this pane. The points reach the pane through the
        // shared source, but its row count has to be set separately.
        Place({{10, 10}, {30, 15}});
        pane.SetRowCount(2);
        pane.SelectRows(1, 1, kSelectOn, nullptr);
        const RECT all{0, 0, 500, 400};
        pane.BeginDraw();
        pane.Draw(all);
        pane.EndDraw();
        HDC dc = GetDC(pane.GetHWND());
        const COLORREF fill = GetSysColor(COLOR_3DLIGHT);
        // Row 0 covers (10, 10) to (50, 30) and row 1 covers (30, 15) to (70, 35). Both sample
        // points avoid the overlap, so each shows one row's background.
        EXPECT_EQ(GetPixel(dc, 65, 32), fill);  // row 1 alone
        EXPECT_NE(GetPixel(dc, 12, 27), fill);  // row 0 alone
        ReleaseDC(pane.GetHWND(), dc);
        RECT content{};
        pane.GetContentRect(&content);
        // The content ends at the far corner of row 1: 30 + 40 across and 15 + 20 down.
        EXPECT_EQ(content.right, 70);
        EXPECT_EQ(content.bottom, 35);
        pane.Attach(1, nullptr, nullptr);
    }
    ShutdownWindowSystem();
}

// Answers for list 608 only, with indexes from 1; the empty entry 0 just keeps the numbering
// straight. The ^0 is replaced by the count, as in "3 Items selected."
bool CountStrings(int16_t list, int index, std::string* out) {
    static const char* const kItems[] = {"", "^0 Items.", "1 Item.", "1 Item selected.", "^0 Items selected."};
    if (list != 608 || index < 1 || index > 4) return false;
    *out = kItems[index];
    return true;
}

// The hook is a plain function pointer and cannot capture anything, so the lines it receives are
// gathered in a global.
std::vector<std::string> gShown;
void RecordStatus(CView*, const char* text) { gShown.emplace_back(text); }

TEST_F(FreeLayoutTest, SelectionCountGoesToTheToolBarWindowsStatusLine) {
    ResourceHooks hooks;
    hooks.getListString = &CountStrings;
    const ResourceHooks saved = SetResourceHooks(hooks);
    SetListStatusHook(&RecordStatus);
    gShown.clear();
    list.SetRowCount(1);
    list.Idle();
    EXPECT_TRUE(gShown.empty());  // not inside a tool-bar window
    CTBWind window;
    list.Attach(1, &window, &window);
    list.SetRowCount(1);
    list.Idle();
    list.SetRowCount(4);
    // Marks the selection as the user's own, which makes the next Idle send command 610 once and
    // clear the flag. The earlier Idle calls, without the flag, send nothing.
    list.userSelection_ = true;
    list.SelectRows(0, 2, kSelectOn, nullptr);
    list.Idle();
    EXPECT_EQ(gShown, (std::vector<std::string>{"1 Item.", "3 Items selected."}));
    EXPECT_EQ(list.commands, (std::vector<int32_t>{610}));
    EXPECT_FALSE(list.userSelection_);
    EXPECT_EQ(list.Idle(), 0);  // nothing changed since
    const POINT p{3, 4};
    list.ShowPosition(&p);
    list.ShowPosition(&p);  // the same point is not shown again
    EXPECT_EQ(gShown.back(), "(3, 4)");
    // Two count lines and one position.
    EXPECT_EQ(gShown.size(), 3u);
    // The window is a local and dies before the fixture's list, so the list is detached first. The
    // hooks are global and are put back for later tests.
    list.Attach(1, nullptr, nullptr);
    SetListStatusHook(nullptr);
    SetResourceHooks(saved);
}

}  // namespace
