// Marking blocks of the console's cells and copying them.
#include <gtest/gtest.h>

#include "console_fixture.h"
#include "diagnostics/console/console_state.h"
#include "platform/ui/edit.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"

using ConsoleMarking = ConsoleFixture;

// Selections are made with menu commands, injected keys, clicks and direct writes to the buffer's
// anchor and end, then judged by mark mode, the clipboard and the Copy item's grayed state. Copied
// rows lose their trailing blanks and end in CR LF, and a copy that succeeds leaves mark mode.
// Tests that read the clipboard put it in a known state first, so text from an earlier copy cannot
// pass for a new one.
TEST_F(ConsoleMarking, SelectAllThenCopyTakesEveryLineBeforeTheLast) {
    InitConsoleWindow();
    Write("one   \ntwo\n\xC3\xA9t\xC3\xA9\n");
    ASSERT_EQ(ConsoleText().lastLine, 3);
    qnui::EmptyClipboardText();
    Command(kConsoleSelectAll);
    EXPECT_TRUE(ConsoleText().markMode);
    EXPECT_EQ(GetMenuState(ConsoleContextMenu(), kConsoleCopy, MF_BYCOMMAND) & MF_GRAYED, 0u);
    Command(kConsoleCopy);
    EXPECT_FALSE(ConsoleText().markMode);
    EXPECT_EQ(qnui::GetClipboardUtf8(), "one\r\ntwo\r\n\xC3\xA9t\xC3\xA9\r\n");
}

TEST_F(ConsoleMarking, ShiftArrowsFromAPointSelectTwoCellsRightOrOneLeft) {
    InitConsoleWindow();
    Write("abcdef\n");
    struct Case {
        int key;
        const char* copied;
    };
    // The point stands at column 2, on the c. The first shifted step right takes columns 2 and 3,
    // while the first step left takes column 1 alone.
    for (const Case& c : {Case{VK_RIGHT, "cd\r\n"}, Case{VK_LEFT, "b\r\n"}}) {
        Command(kConsoleMark);
        Key(VK_RIGHT);
        Key(VK_RIGHT);  // the mark moves as a point to column 2
        EXPECT_TRUE(ConsoleText().SelectionEmpty());
        Key(c.key, true);
        EXPECT_FALSE(ConsoleText().SelectionEmpty());
        qnui::EmptyClipboardText();
        Key(VK_RETURN);  // copies and leaves mark mode
        EXPECT_FALSE(ConsoleText().markMode);
        EXPECT_EQ(qnui::GetClipboardUtf8(), c.copied);
    }
}

TEST_F(ConsoleMarking, ASelectionWithinOneLineOrColumnIsEmpty) {
    InitConsoleWindow();
    Write("abcdef\nghijkl\n");
    struct Case {
        int anchorColumn, anchorLine, endColumn, endLine;
    };
    for (const Case& c : {Case{1, 0, 5, 0}, Case{3, 0, 3, 2}}) {
        Command(kConsoleMark);
        ConsoleBuffer& t = ConsoleText();
        t.anchorColumn = c.anchorColumn;
        t.anchorLine = c.anchorLine;
        t.endColumn = c.endColumn;
        t.endLine = c.endLine;
        // The fields were written directly, past the key and mouse handling, so the menu has to be
        // brought up to date by hand before its state is read.
        UpdateConsoleMenus();
        EXPECT_NE(GetMenuState(ConsoleContextMenu(), kConsoleCopy, MF_BYCOMMAND) & MF_GRAYED, 0u);
        qnui::SetClipboardUtf8("before");
        Command(kConsoleCopy);
        EXPECT_EQ(qnui::GetClipboardUtf8(), "before");
    }
}

TEST_F(ConsoleMarking, ALeftClickOutsideMarkModeChangesNothing) {
    InitConsoleWindow();
    Write("abcdef\nghijkl\n");
    HWND hwnd = ConsoleWindowHandle();
    // One pixel inside the cell at column 3 of the second row. Clicks are injected in screen
    // coordinates, hence the conversion that follows.
    POINT at{3 * Console().cellWidth + 1, Console().lineHeight + 1};
    ClientToScreen(hwnd, &at);
    qnui::InjectClick(at.x, at.y);
    qnui::PumpMessages();
    const ConsoleBuffer& t = ConsoleText();
    EXPECT_FALSE(t.markMode);
    EXPECT_EQ(t.anchorColumn, 0);
    EXPECT_EQ(t.endColumn, 0);
    EXPECT_EQ(t.anchorLine, 0);
    // In mark mode a click starts a mouse selection at its cell (a click elsewhere: not a double click).
    Command(kConsoleMark);
    POINT other{4 * Console().cellWidth + 1, Console().lineHeight + 1};
    ClientToScreen(hwnd, &other);
    qnui::InjectClick(other.x, other.y);
    qnui::PumpMessages();
    EXPECT_TRUE(t.mouseMode);
    EXPECT_EQ(t.anchorColumn, 4);
    EXPECT_EQ(t.anchorLine, 1);
}
