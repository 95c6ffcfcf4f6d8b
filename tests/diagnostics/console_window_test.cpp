// The debug console window: its settings, its size and position, what it ignores, what it leaves
// to the application, and where unknown commands go.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "console_fixture.h"
#include "diagnostics/console/console_state.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/notify_area.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"

namespace {

// Drives the debug console window through settings files, window messages, menu commands and
// injected input, then checks its text, its stored settings and the state of the window.
// RecordCommand and OtherProc play the host application and note in gSeen and gOtherMessages what
// reached them; both outlive a test and are reset before use. The settings file is written before
// the console is opened, since its values shape the new window. Posted messages and injected input
// wait until the queue is pumped, whereas SendMessageW acts before it returns.
struct SeenCommand {
    int calls = 0;
    int32_t command = 0, value = 0;
    intptr_t data = 0;
};
SeenCommand gSeen;
int RecordCommand(int32_t command, int32_t value, intptr_t data) {
    ++gSeen.calls;
    gSeen.command = command;
    gSeen.value = value;
    gSeen.data = data;
    // Comes back as the result of SendMessageW, which shows that the window passes on the
    // handler's own answer.
    return 42;
}

int gOtherMessages = 0;
LRESULT OtherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Counts just the one message the pump test posts, so those that come with creating the window
    // do not disturb the number.
    if (message == WM_USER + 5) ++gOtherMessages;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

using ConsoleWindow = ConsoleFixture;

TEST_F(ConsoleWindow, SettingsAreClampedAsTheyAreRead) {
    struct Case {
        const char* lines;
        int buffer, width, height, posX, posY, state;
    };
    // Values out of range fall back to the default, not to the nearest limit: a width of 300
    // becomes 120 and a height of 5 becomes 25. Buffer=20 is refused and gives 250, but Buffer=30
    // is accepted and then raised to the height of 40. One bad coordinate resets both, so 5000 and
    // 50 give 10 and 10.
    const Case cases[] = {
        {"Buffer=20", 250, 120, 25, 10, 10, 1},
        {"Height=40\r\nBuffer=30", 40, 120, 40, 10, 10, 1},
        {"PosX=5000\r\nPosY=50", 250, 120, 25, 10, 10, 1},
        {"PosX=200\r\nPosY=2000", 250, 120, 25, 10, 10, 1},
        {"PosX=200\r\nPosY=300\r\nWidth=300\r\nHeight=5", 250, 120, 25, 200, 300, 1},
        {"State=7\r\nWidth=40", 250, 40, 25, 10, 10, 1},
        {"State=0", 250, 120, 25, 10, 10, 0},
    };
    for (const Case& c : cases) {
        ResetConsoleForTest();
        WriteSettings(c.lines);
        ReadConsoleSettings();
        const ConsoleSettings& s = GetConsoleSettings();
        EXPECT_EQ(s.buffer, c.buffer) << c.lines;
        EXPECT_EQ(s.width, c.width) << c.lines;
        EXPECT_EQ(s.height, c.height) << c.lines;
        EXPECT_EQ(s.posX, c.posX) << c.lines;
        EXPECT_EQ(s.posY, c.posY) << c.lines;
        EXPECT_EQ(s.state, c.state) << c.lines;
        // The size is stored even when the file did not name it; without that, Setting would give
        // -999 for the cases that leave it out.
        EXPECT_EQ(Setting("Width"), c.width) << "written back";
        EXPECT_EQ(Setting("Height"), c.height) << "written back";
    }
}

TEST_F(ConsoleWindow, TheRingHasTheBufferSettingsLines) {
    // The ring takes the corrected number of lines, 30 raised to the height of 40, and its line
    // length is the default width of 120.
    WriteSettings("Height=40\r\nBuffer=30");
    ASSERT_TRUE(InitConsoleWindow());
    EXPECT_EQ(ConsoleText().Lines(), 40);
    EXPECT_EQ(ConsoleText().LineLength(), 120);
}

TEST_F(ConsoleWindow, AnOutOfRangeStateShowsTheConsoleRestored) {
    WriteSettings("State=7");
    InitConsoleWindow();
    HWND hwnd = ConsoleWindowHandle();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_FALSE(IsIconic(hwnd));
    // Showing the window rewrites the setting: the 7 was read as 1 and is stored as 2 once the
    // window is up, and minimising stores 0.
    EXPECT_EQ(Setting("State"), 2);
    ConsoleMinimize();
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(Setting("State"), 0);
}

// A console stored minimised starts as the system's small minimised bar, titled, and keeps its own
// place and size for when it is restored.
TEST_F(ConsoleWindow, AConsoleStoredMinimisedStartsAsTheSmallBar) {
    WriteSettings("State=0\r\nPosX=40\r\nPosY=30");
    StartConsoleWindow(nullptr);
    HWND hwnd = ConsoleWindowHandle();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(IsIconic(hwnd));
    RECT bar{};
    GetWindowRect(hwnd, &bar);
    EXPECT_EQ(bar.right - bar.left, GetSystemMetrics(SM_CXMINIMIZED));
    EXPECT_EQ(bar.bottom - bar.top, GetSystemMetrics(SM_CYMINIMIZED));
    // The bar has a place of its own, which must not overwrite the stored position, because the
    // restore below returns to 40, 30.
    EXPECT_EQ(Setting("PosX"), 40);
    EXPECT_EQ(Setting("PosY"), 30);
    ConsoleRestore();
    RECT restored{};
    GetWindowRect(hwnd, &restored);
    EXPECT_EQ(restored.left, 40);
    EXPECT_EQ(restored.top, 30);
    EXPECT_EQ(restored.right - restored.left, IdealConsoleWidth());
}

TEST_F(ConsoleWindow, DraggingTheFrameKeepsTheSizeAndMovingRewritesThePosition) {
    InitConsoleWindow();
    HWND hwnd = ConsoleWindowHandle();
    RECT before{};
    GetWindowRect(hwnd, &before);
    EXPECT_EQ(before.right - before.left, IdealConsoleWidth());
    EXPECT_EQ(before.bottom - before.top, IdealConsoleHeight());
    // Asks for a move and a new size in one call. The position is taken and stored, while the 300
    // by 200 is turned down and the window keeps the size its cells need.
    SetWindowPos(hwnd, nullptr, 130, 140, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT after{};
    GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(after.left, 130);
    EXPECT_EQ(Setting("PosX"), 130);
    EXPECT_EQ(Setting("PosY"), 140);
    SetWindowPos(hwnd, nullptr, -40, 150, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(Setting("PosX"), 130);  // left of the screen: not kept
}

TEST_F(ConsoleWindow, CloseIsIgnoredWithTwoLogLines) {
    InitConsoleWindow();
    HWND hwnd = ConsoleWindowHandle();
    // Drops whatever was logged while the window opened, so that the count of two belongs to the
    // close alone.
    Logged().clear();
    EXPECT_EQ(SendMessageW(hwnd, WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(IsWindow(hwnd));
    ASSERT_EQ(Logged().size(), 2u);
    EXPECT_EQ(Logged()[0], "Window close operation ignored.");
    EXPECT_EQ(Logged()[1], "Please use the menu to terminate this program.");
}

TEST_F(ConsoleWindow, ThePumpLeavesOtherWindowsAndTheQuitToTheApplication) {
    InitConsoleWindow();
    WNDCLASSW cls{};
    cls.lpfnWndProc = OtherProc;
    cls.lpszClassName = u"ConsoleTestOther";
    RegisterClassW(&cls);
    HWND other = CreateWindowUtf8(0, "ConsoleTestOther", "other", WS_OVERLAPPEDWINDOW, 500, 500, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    gOtherMessages = 0;
    // The message for the other window and the quit are both waiting before the console pumps, so
    // a pump that took messages for any window would swallow them.
    PostMessageW(other, WM_USER + 5, 0, 0);
    PostQuitMessage(3);
    Write("written while messages wait\n");
    ConsolePump();
    EXPECT_EQ(gOtherMessages, 0);
    MSG msg;
    bool sawQuit = false;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    // GetMessageW returns zero for WM_QUIT and so ends the loop, but it still fills msg, which is
    // why the exit code 3 can be read from wParam.
    sawQuit = msg.message == WM_QUIT;
    EXPECT_TRUE(sawQuit);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(gOtherMessages, 1);
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    DestroyWindow(other);
    UnregisterClassW(u"ConsoleTestOther", nullptr);
}

TEST_F(ConsoleWindow, AnUnknownCommandReachesOnlyTheHostsHandler) {
    InitConsoleWindow();
    gSeen = SeenCommand{};
    SetConsoleCommandHandler(RecordCommand);
    // The 77 passed as lParam must arrive as the handler's data. The checks on mark mode and the
    // last line then show that the console itself did nothing with the command.
    EXPECT_EQ(SendMessageW(ConsoleWindowHandle(), WM_COMMAND, 555, 77), 42);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.command, 555);
    EXPECT_EQ(gSeen.value, 0);
    EXPECT_EQ(gSeen.data, 77);
    EXPECT_FALSE(ConsoleText().markMode);
    EXPECT_EQ(ConsoleText().lastLine, 0);
    // Choosing a font with no dialog to ask is cancelled: nothing reaches the handler.
    SendMessageW(ConsoleWindowHandle(), WM_COMMAND, kConsoleFont, 0);
    EXPECT_EQ(gSeen.calls, 1);
}

TEST_F(ConsoleWindow, PostedTextIsTakenOnlyFromConsolePostText) {
    InitConsoleWindow();
    // Static so that the pointer in the posted message is still valid when the pump gets to it.
    static char foreign[] = "foreign";
    PostMessageW(ConsoleWindowHandle(), kConsolePostTextMessage, 7, reinterpret_cast<LPARAM>(foreign));
    ConsolePump();
    EXPECT_EQ(ConsoleText().LogicalLine(0), "");
    // Joining first means the text has certainly been handed over, so the empty line below shows
    // that it is waiting and not merely late.
    std::thread([] { ConsoleWriteText("from a thread", 13); }).join();
    EXPECT_EQ(ConsoleText().LogicalLine(0), "");  // waits in the queue for the console's thread
    ConsolePump();
    EXPECT_EQ(ConsoleText().LogicalLine(0), "from a thread");
}

TEST_F(ConsoleWindow, TheContextMenuOffersTheConsoleCommandsAndTheTrayOption) {
    InitConsoleWindow();
    HMENU menu = ConsoleContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuState(menu, kConsoleTray, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(menu, kConsoleTray, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // Nothing is selected in a new console, so Copy starts out grayed while Mark can be used.
    EXPECT_NE(GetMenuState(menu, kConsoleCopy, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(menu, kConsoleMark, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // Two toggles bring the option back to off. After each one the setting in memory, the settings
    // file and the menu's check mark must agree.
    for (bool on : {true, false}) {
        Command(kConsoleTray);
        EXPECT_EQ(GetConsoleSettings().tray, on);
        EXPECT_EQ(Setting("Tray"), on ? 1 : 0);
        EXPECT_EQ((GetMenuState(menu, kConsoleTray, MF_BYCOMMAND) & MF_CHECKED) != 0, on);
    }
}

// With the tray option the console minimises into the notification area of the virtual screen,
// its icon tipped with the console's title and answering with message 9911; a click on the icon
// brings the console back.
TEST_F(ConsoleWindow, MinimisedWithTheTrayOptionItWaitsInTheNotificationArea) {
    WriteSettings("Tray=1");
    ASSERT_TRUE(InitConsoleWindow());
    HWND hwnd = ConsoleWindowHandle();
    ASSERT_NE(hwnd, nullptr);
    SetConsoleTitle("Console of the tests");
    // The console's icon is registered under the process id, so the tip and the rectangle are
    // looked up with the same number.
    const UINT id = static_cast<UINT>(getpid());
    EXPECT_FALSE(ConsoleInTray());
    ConsoleMinimize();
    qnui::PumpMessages();
    EXPECT_TRUE(ConsoleInTray());
    // In the notification area the window is hidden altogether, unlike an ordinary minimise, which
    // leaves it as an iconic window on the desktop.
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetNotifyIconTip(hwnd, id), u"Console of the tests");
    HMENU menu = ConsoleContextMenu();
    EXPECT_EQ(GetMenuState(menu, kConsoleRestore, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(menu, kConsoleMinimize, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // A title changed while the console is in the tray must reach the icon's tip as well.
    SetConsoleTitle("Renamed");
    EXPECT_EQ(GetNotifyIconTip(hwnd, id), u"Renamed");
    // A click on the icon, as the pointer gives it.
    RECT icon{};
    ASSERT_TRUE(GetNotifyIconRect(hwnd, id, &icon));
    // Aims at the middle of the icon, using the rectangle the notification area reports, so the
    // test does not depend on where icons are placed.
    const int x = (icon.left + icon.right) / 2, y = (icon.top + icon.bottom) / 2;
    qnui::InjectMouseMove(x, y);
    qnui::InjectMouseButton(0, true, x, y);
    qnui::InjectMouseButton(0, false, x, y);
    qnui::PumpMessages();
    EXPECT_FALSE(ConsoleInTray());
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_FALSE(IsIconic(hwnd));
    // The icon must go when the window returns, and the restored state is stored as 2.
    EXPECT_EQ(GetNotifyIconCount(), 0);
    EXPECT_EQ(Setting("State"), 2);
    // Without the option the console minimises on the desktop as before.
    Command(kConsoleTray);
    // The command just before switched the option off, so this time the window has to become
    // iconic and stay out of the tray.
    ConsoleMinimize();
    qnui::PumpMessages();
    EXPECT_FALSE(ConsoleInTray());
    EXPECT_TRUE(IsIconic(hwnd));
}

TEST_F(ConsoleWindow, TypedCharactersWaitForALineReadAndAreNeverRun) {
    InitConsoleWindow();
    // Injected keys go to the window with the focus, so the console needs it before anything is
    // typed.
    SetFocus(ConsoleWindowHandle());
    for (char ch : std::string("dir")) qnui::InjectKeyPress(ch, static_cast<char32_t>(ch));
    qnui::InjectKeyPress(VK_RETURN, U'\r');
    qnui::PumpMessages();
    EXPECT_TRUE(ConsoleText().HasTyped());
    char line[16] = {};
    // Three letters and the return key, which is stored as CR LF, make 5 characters.
    EXPECT_EQ(ConsoleReadLine(line, sizeof line), 5);
    EXPECT_EQ(std::string(line, 5), "dir\r\n");
    EXPECT_EQ(ConsoleText().LogicalLine(0), "dir");  // echoed, nothing else happened
    EXPECT_EQ(ConsoleText().cursorLine, 1);
}

TEST_F(ConsoleWindow, AFontChosenThroughTheDialogResizesTheWindowAndIsReported) {
    InitConsoleWindow();
    gSeen = SeenCommand{};
    SetConsoleCommandHandler(RecordCommand);
    int widthBefore = IdealConsoleWidth();
    // Stands in for the user by answering the font dialog with a height and a face name, and
    // declines dialogs of other kinds.
    qnui::SetDialogHook([](const std::string& kind, const std::string&, std::string* answer) {
        if (kind != "font") return false;
        *answer = "-20 DejaVu Sans Mono";
        return true;
    });
    SendMessageW(ConsoleWindowHandle(), WM_COMMAND, kConsoleFont, 0);
    // The hook is global, so it is removed here to keep later tests from getting this answer.
    qnui::SetDialogHook(nullptr);
    EXPECT_EQ(gSeen.command, kConsoleFont);
    // The height from the dialog's answer, -20, reaches the handler as the value, and the window
    // has already grown to fit the new cells.
    EXPECT_EQ(gSeen.value, -20);
    EXPECT_GT(IdealConsoleWidth(), widthBefore);
    RECT r{};
    GetWindowRect(ConsoleWindowHandle(), &r);
    EXPECT_EQ(r.right - r.left, IdealConsoleWidth());
}

TEST_F(ConsoleWindow, ScrollKeysAndTheWheelMoveTheViewWithinItsLimits) {
    WriteSettings("Height=10");
    InitConsoleWindow();
    // Forty lines and the empty one after them make 41, so a view of 10 rows ends at origin 31,
    // well within the default ring of 250.
    for (int i = 0; i < 40; ++i) Write("line " + std::to_string(i) + "\n");
    const ConsoleBuffer& t = ConsoleText();
    int bottom = t.origin;
    EXPECT_EQ(bottom, t.VerticalMax());
    struct Case {
        int key;
        bool control;
        int origin;
    };
    const int rows = t.visibleRows;
    // Each case starts from where the one before it ended, so the order matters. With 10 rows and
    // the bottom at 31 the origin runs 30, 20, 0, 0, 10, 31, 31; the repeated values are steps
    // against a limit.
    for (const Case& c : {Case{VK_UP, false, bottom - 1}, Case{VK_PRIOR, false, bottom - 1 - rows},
                          Case{VK_HOME, true, 0}, Case{VK_UP, false, 0}, Case{VK_NEXT, false, rows},
                          Case{VK_END, true, bottom}, Case{VK_DOWN, false, bottom}}) {
        SetFocus(ConsoleWindowHandle());
        qnui::SetInjectedModifiers(false, c.control, false);
        qnui::InjectKeyPress(c.key);
        qnui::PumpMessages();
        qnui::SetInjectedModifiers(false, false, false);
        EXPECT_EQ(t.origin, c.origin) << c.key;
    }
    // The wheel distance sits in the high word of wParam. 240 is two notches of 120, and the view
    // goes up one line for each; the scroll bar has to follow.
    SendMessageW(ConsoleWindowHandle(), WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(240)) << 16, 0);
    EXPECT_EQ(t.origin, bottom - 2);
    EXPECT_EQ(GetScrollPos(ConsoleWindowHandle(), SB_VERT), bottom - 2);
}

// "Initializing..." titles the console only while it starts; once started it carries the title
// it was given, or names itself and the program's file (not its whole path) when none was given.
TEST_F(ConsoleWindow, TheStartTitleGivesWayOnceTheConsoleIsUp) {
    char self[512] = {};
    // readlink does not end the text with a zero, so the path is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string path(self, static_cast<size_t>(n));
    const struct {
        const char* given;
        std::string shown;
    } cases[] = {{nullptr, "Debug Console - " + path.substr(path.rfind('/') + 1)}, {"Run 7", "Run 7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ResetConsoleForTest();
        ASSERT_TRUE(InitConsoleWindow() >= 0);
        ASSERT_NE(ConsoleWindowHandle(), nullptr);
        EXPECT_EQ(GetWindowTextUtf8(ConsoleWindowHandle()), "Initializing...");
        // Starts over, because the two ways of opening differ: InitConsoleWindow leaves the start
        // title in place, while StartConsoleWindow goes on to set the final one.
        ResetConsoleForTest();
        StartConsoleWindow(c.given);
        ASSERT_NE(ConsoleWindowHandle(), nullptr);
        EXPECT_EQ(GetWindowTextUtf8(ConsoleWindowHandle()), c.shown);
    }
}

// The console opened on the calling thread, once; a formatted message reaches the log hook like
// any debug message.
TEST_F(ConsoleWindow, StartedOnTheCallingThreadOnceAndPrintedToLikeAnyDebugMessage) {
    EXPECT_EQ(ConsoleWindowHandle(), nullptr);
    EXPECT_TRUE(StartConsoleThread());
    HWND first = ConsoleWindowHandle();
    ASSERT_NE(first, nullptr);
    // A second start also reports success, but it must keep the window that is already open, which
    // the comparison of handles checks.
    EXPECT_TRUE(StartConsoleThread());
    EXPECT_EQ(ConsoleWindowHandle(), first);
    // Clears what the start may have logged, so that the single line counted below is the printed
    // one, with its line feed kept.
    Logged().clear();
    ConsolePrintf("Console line %d of %s\n", 7, "the tests");
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0], "Console line 7 of the tests\n");
}
