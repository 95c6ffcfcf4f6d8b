// The frame of single-document mode on the desktop: an icon that never opens and the
// notification icon, both opening the tray menu (the application's commands and the menu bar's
// menus, as the window in front enables them); and command 662, the menu bar as a pop-up.
#include <algorithm>
#include <functional>
#include <map>

#include "support/automation_support.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/notify_area.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "windows/application.h"
#include "windows/frame_tray.h"
#include "windows/menu_popup.h"
#include "windows/menu_state.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

class TrayApp : public CFrameApplication {
public:
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        return CFrameApplication::DoCommand(command);
    }
    std::vector<int32_t> commands;
};

// The window in front: enables Close and Save, and records what reaches it.
class FrontHandler : public RecordingHandler {
public:
    void UpdateMenus() override {
        if (gMenuBar) {
            gMenuBar->EnableItem(4);
            gMenuBar->EnableItem(5);
        }
        if (GetNextHandler()) GetNextHandler()->UpdateMenus();
    }
};

// Every command of a menu and its submenus, with whether it is grayed.
void Collect(HMENU menu, std::map<UINT, bool>* out, std::vector<std::u16string>* titles = nullptr) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (titles) {
                WCHAR text[64] = {};
                GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                titles->push_back(text);
            }
            Collect(sub, out);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id && id != 0xFFFFFFFF)
            (*out)[id] = (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) != 0;
    }
}

class FrameTrayTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        FakeStrings()[{161, 1}] = "Tray Program";
        FakeStrings()[{900, 1}] = "412S902";
        FakeStrings()[{900, 2}] = "419S916";
        FakeStrings()[{902, 1}] = "4";
        FakeStrings()[{902, 2}] = "5";
        FakeStrings()[{902, 3}] = "6";
        FakeStrings()[{916, 1}] = "10";
        FakeStrings()[{800, 4}] = "&Close";
        FakeStrings()[{800, 5}] = "Sa&ve";
        FakeStrings()[{800, 6}] = "Sa&ve As";
        FakeStrings()[{800, 10}] = "&About";
        FakeStrings()[{825, 12}] = "F&ile";
        FakeStrings()[{826, 3}] = "&Help";
        app = new TrayApp();
        app->SetSDI(true);
        ASSERT_EQ(app->Start(false), 0);
        qnui::PumpMessages();
        front.SetNextHandler(app);
        gCurrentHandler = &front;
    }
    void TearDown() override {
        qntest::AnswerPopups(nullptr);
        gCurrentHandler = nullptr;
        delete app;
        WindowsTest::TearDown();
    }
    // The next popup menu is recorded and answered with `choice`.
    void Answer(UINT choice) {
        qntest::AnswerPopups([this, choice](HMENU menu, UINT* command) {
            ++menus;
            items.clear();
            titles.clear();
            Collect(menu, &items, &titles);
            *command = choice;
            return true;
        });
    }
    void Drain() {
        for (int i = 0; i < 50; ++i) {
            qnui::PumpMessages();
            app->Idle();
        }
    }
    TrayApp* app = nullptr;
    FrontHandler front;
    int menus = 0;
    std::map<UINT, bool> items;
    std::vector<std::u16string> titles;
};

TEST_F(FrameTrayTest, TheFrameIsAnIconBesideItsNotificationIcon) {
    EXPECT_TRUE(gTrayIcon);
    HWND frame = gFrameWindowHandle;
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_TRUE(IsIconic(frame));
    EXPECT_EQ(GetNotifyIconCount(), 1);
    EXPECT_EQ(GetNotifyIconTip(frame, kTrayIconId), u"Tray Program");
    RECT icon{}, r{};
    ASSERT_TRUE(GetNotifyIconRect(frame, kTrayIconId, &icon));
    ASSERT_TRUE(GetWindowRect(frame, &r));
    // the icon at the bottom right, the minimised frame along the bottom edge at the left
    EXPECT_EQ(r.bottom, GetScreenHeight());
    EXPECT_EQ(r.left, 0);
    EXPECT_GT(icon.left, GetScreenWidth() - 40);
    delete app;
    app = nullptr;
    EXPECT_EQ(GetNotifyIconCount(), 0);  // gone with the application
}

TEST_F(FrameTrayTest, TheIconsRightClickOpensTheTrayMenuAndTheChoiceReachesTheWindowInFront) {
    RECT icon{};
    ASSERT_TRUE(GetNotifyIconRect(gFrameWindowHandle, kTrayIconId, &icon));
    Answer(5);
    qnui::InjectClick(icon.left + 8, icon.top + 8, 1);
    Drain();
    ASSERT_EQ(menus, 1);
    // the menu bar's menus, their items as the window in front enables them
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"F&ile", u"&Help"}));
    ASSERT_TRUE(items.count(4) && items.count(5) && items.count(6) && items.count(10));
    EXPECT_FALSE(items[4]);
    EXPECT_FALSE(items[5]);
    EXPECT_TRUE(items[6]);  // nobody enables it: grayed
    EXPECT_EQ(front.commands, std::vector<int32_t>{5});
    // the bar keeps its menus: they were only lent
    CMenuBar* bar = FrameMenuObject();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar->GetMenu()), 2);
    EXPECT_TRUE(IsMenu(GetSubMenu(bar->GetMenu(), 0)));
    EXPECT_FALSE(gBuildingContextMenu);
}

TEST_F(FrameTrayTest, LeftClickRaisesDoubleClickGivesCommand139) {
    RECT icon{};
    ASSERT_TRUE(GetNotifyIconRect(gFrameWindowHandle, kTrayIconId, &icon));
    Answer(0);
    qnui::InjectClick(icon.left + 8, icon.top + 8, 0);
    qnui::AdvanceFakeTime(40);
    qnui::InjectClick(icon.left + 8, icon.top + 8, 0);
    Drain();
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(std::count(app->commands.begin(), app->commands.end(), 139), 1);
}

TEST_F(FrameTrayTest, RestoringOrMaximisingTheIconShowsTheTrayMenuAndItStaysAnIcon) {
    for (WPARAM command : {SC_RESTORE, SC_MAXIMIZE}) {
        menus = 0;
        Answer(0);
        SendMessageW(gFrameWindowHandle, WM_SYSCOMMAND, command, 0);
        Drain();
        EXPECT_EQ(menus, 1);
        EXPECT_TRUE(IsIconic(gFrameWindowHandle));
    }
    // the same from the icon's caption: a double click restores
    RECT r{};
    ASSERT_TRUE(GetWindowRect(gFrameWindowHandle, &r));
    menus = 0;
    Answer(0);
    qnui::InjectClick(r.left + 40, (r.top + r.bottom) / 2, 0);
    qnui::AdvanceFakeTime(40);
    qnui::InjectClick(r.left + 40, (r.top + r.bottom) / 2, 0);
    Drain();
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(IsIconic(gFrameWindowHandle));
}

// Command 662 of a window: the whole bar at the pointer; the choice comes back to the window.
TEST_F(FrameTrayTest, Command662ShowsTheWholeBarAndPostsTheChoiceToTheWindow) {
    auto* window = new RecordingWin();
    RECT r{100, 100, 400, 300};
    ASSERT_EQ(window->Create(&r, 4, 0x0100, nullptr, app, false), 0);
    gMenuBar = FrameMenuObject();
    HMENU shown = nullptr;
    qntest::AnswerPopups([&](HMENU menu, UINT* command) {
        shown = menu;
        Collect(menu, &items);
        *command = 6;
        return true;
    });
    qnui::InjectMouseMove(150, 150);
    qnui::PumpMessages();
    EXPECT_EQ(window->DoCommand(662), 1);
    EXPECT_EQ(shown, FrameMenuObject()->GetMenu());
    EXPECT_EQ(items.size(), 4u);  // 4, 5, 6 and 10: every item of the bar
    Drain();
    EXPECT_EQ(std::count(window->commands.begin(), window->commands.end(), 6), 1);
    window->Dispose();
}

}  // namespace
