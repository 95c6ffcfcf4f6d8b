// The frame's menu bar in the running application: built from the menu texts and shown, its
// shortcuts translated by the message loop, and the Window menu's list of open windows.
#include "platform/ui/input.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/testhooks.h"
#include "windows/application.h"
#include "windows/menu_state.h"
#include "windows/wind.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// Starts the real application on fake menu strings and drives it with injected keys and window
// messages. The strings must be in place before Start, which builds the frame's bar from them. One
// test sends a shortcut through the message loop to the current handler; the other opens two
// windows and picks one from the Window menu. This handler enables command 4 when it is asked to
// update the menus.
class EnablingHandler : public RecordingHandler {
public:
    void UpdateMenus() override {
        if (gMenuBar) gMenuBar->EnableItem(4);
    }
};

class MenuFrameTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        FakeStrings()[{900, 1}] = "412S902";
        FakeStrings()[{900, 2}] = "417S910";
        FakeStrings()[{900, 3}] = "419S916";
        FakeStrings()[{902, 1}] = "4";
        FakeStrings()[{910, 1}] = "25";
        FakeStrings()[{916, 1}] = "10";
        FakeStrings()[{800, 4}] = "&Close";
        FakeStrings()[{960, 1}] = "4w0857";  // Ctrl+W
        // The prefix that is put before the key in an item's text, giving "&Close", a tab and
        // "Ctrl+W" below.
        FakeStrings()[{999, 1}] = "Ctrl+";
        app = new CFrameApplication();
        ASSERT_EQ(app->Start(false), 0);
        qnui::PumpMessages();
    }
    void TearDown() override {
        delete app;
        WindowsTest::TearDown();
    }
    // Runs the application's loop until nothing is left to do.
    void RunLoop() {
        // The limit of 200 steps keeps the test from hanging if the queue never runs empty.
        for (int i = 0; i < 200 && GetQueueStatus(0); ++i) app->RunMessageLoopStep();
    }
    CFrameApplication* app = nullptr;
};

TEST_F(MenuFrameTest, TheFrameShowsItsBarAndTheLoopTranslatesShortcuts) {
    CMenuBar* bar = FrameMenuObject();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetMenu(), nullptr);
    EXPECT_EQ(GetMenu(gFrameWindowHandle), bar->GetMenu());
    std::string text;
    ASSERT_TRUE(bar->GetItemText(4, &text));
    EXPECT_EQ(text, "&Close\tCtrl+W");
    EnablingHandler handler;
    SetFocus(gFrameWindowHandle);
    qnui::PumpMessages();
    // Set only after the focus messages have been pumped, so the recorded commands come from the
    // key press alone.
    gCurrentHandler = &handler;
    qnui::SetInjectedModifiers(false, true, false);
    qnui::InjectKeyPress('W', U'w');
    RunLoop();
    // Injected modifiers stay in force until they are changed, so Ctrl has to be released for the
    // code that follows.
    qnui::SetInjectedModifiers(false, false, false);
    gCurrentHandler = nullptr;
    EXPECT_EQ(handler.commands, std::vector<int32_t>{4});
}

TEST_F(MenuFrameTest, TheWindowMenuListsTheOpenWindowsAndChoosesOne) {
    auto* first = new CWind();
    auto* second = new CWind();
    RECT empty{0, 0, 0, 0};
    ASSERT_EQ(first->Create(0x0020 | 0x0100 | 0x0001 | 0x0040, &empty, nullptr, 3101, -1, nullptr, nullptr), 0);
    ASSERT_EQ(second->Create(0x0020 | 0x0100 | 0x0001 | 0x0040, &empty, nullptr, 3102, -1, nullptr, nullptr), 0);
    Str255 title;
    StringToPStr("First", title);
    first->SetTitle(title);
    first->Show();
    second->Show();
    qnui::PumpMessages();
    HMENU window = GetSubMenu(FrameMenuObject()->GetMenu(), 1);  // the second-to-last menu
    ASSERT_EQ(GetMenuItemCount(window), 4);  // Tile, a separator and the two windows
    EXPECT_EQ(GetMenuStringUtf8(window, 102, MF_BYCOMMAND), "&1 First");
    // The second window was shown last and is active, so choosing the first one below is a visible
    // change.
    HWND active = reinterpret_cast<HWND>(SendMessageW(gMdiClient, WM_MDIGETACTIVE, 0, 0));
    EXPECT_EQ(active, second->GetHWND());
    // 102 is the command of the first listed window; sending it to the frame has the same effect
    // as choosing the item.
    SendMessageW(gFrameWindowHandle, WM_COMMAND, 102, 0);
    active = reinterpret_cast<HWND>(SendMessageW(gMdiClient, WM_MDIGETACTIVE, 0, 0));
    EXPECT_EQ(active, first->GetHWND());
    EXPECT_TRUE(GetMenuState(window, 102, MF_BYCOMMAND) & MF_CHECKED);
    first->Dispose();
    second->Dispose();
}

}  // namespace
