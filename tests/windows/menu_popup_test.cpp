// Context menus built by asking a handler, list popups and the menu bar as a popup: what they
// hold, and that the chosen command is given back without touching the frame's queue.
#include "windows/menu_popup.h"

#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/testhooks.h"
#include "windows/menu_builder.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// Enables the commands it is given (0 asks for a separator) and records what it receives.
class EnablingHandler : public RecordingHandler {
public:
    void UpdateMenus() override {
        for (int32_t c : enable)
            if (gMenuBar) gMenuBar->EnableItem(c);
    }
    std::vector<int32_t> enable;
};

std::vector<int> gKeys;  // typed into the next popup, one key per timer tick

void TypeKeys(HWND hwnd, UINT, uintptr_t id, DWORD) {
    if (gKeys.empty()) {
        KillTimer(hwnd, id);
        return;
    }
    int vk = gKeys.front();
    gKeys.erase(gKeys.begin());
    qnui::InjectKeyPress(vk);
}

class MenuPopupTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        FakeStrings()[{900, 1}] = "412S902";
        FakeStrings()[{900, 2}] = "419S916";
        FakeStrings()[{902, 1}] = "4";
        FakeStrings()[{902, 2}] = "5";
        FakeStrings()[{902, 3}] = "6";
        FakeStrings()[{916, 1}] = "10";
        FakeStrings()[{800, 4}] = "&Close";
        FakeStrings()[{800, 5}] = "Sa&ve";
        ASSERT_EQ(bar.LoadMenuBar(), 0);
        gMenuBar = &bar;
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_COMMAND) frameCommands.push_back(LOWORD(w));
            return DefWindowProcW(h, m, w, l);
        };
        wc.lpszClassName = u"PopupOwner";
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, u"PopupOwner", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                nullptr, nullptr, nullptr);
        SetActiveWindow(owner);
        gFrameWindowHandle = owner;
        frameCommands.clear();
    }
    void TearDown() override {
        gFrameWindowHandle = nullptr;
        gMenuBar = nullptr;
        WindowsTest::TearDown();
    }
    // Keys typed while the next popup is open.
    void WillType(std::vector<int> keys) {
        gKeys = std::move(keys);
        SetTimer(owner, 77, 20, &TypeKeys);
    }
    std::vector<std::string> Items(HMENU m) {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            if (GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) out.push_back("-sep-");
            else out.push_back(std::to_string(GetMenuItemID(m, i)) + " " + GetMenuStringUtf8(m, static_cast<UINT>(i), MF_BYPOSITION));
        }
        return out;
    }
    CMenuBar bar;
    HWND owner = nullptr;
    static std::vector<int> frameCommands;
};
std::vector<int> MenuPopupTest::frameCommands;

TEST_F(MenuPopupTest, AContextMenuHoldsWhatTheHandlerEnables) {
    CContextMenu menu;
    ASSERT_EQ(menu.Init(&bar), 0);
    gMenuBar = &menu;
    for (int32_t c : {0, 4, 0, 0, 5, 4, 260, 6, 261, 0, 7}) menu.EnableItem(c);
    gMenuBar = &bar;
    // a leading separator is not added, two in a row are one, a command comes once; while
    // suspended nothing is added; 7 has neither text nor a bar item
    EXPECT_EQ(Items(menu.GetMenu()), (std::vector<std::string>{"4 Close", "-sep-", "5 Save", "-sep-", "7 -"}));
    menu.EnableItem(0);
    WillType({VK_ESCAPE});
    EXPECT_EQ(menu.Track(100, 100), 0);
    EXPECT_EQ(Items(menu.GetMenu()).back(), "7 -");  // the trailing separator went before tracking
}

TEST_F(MenuPopupTest, SubmenuCopies) {
    CContextMenu menu;
    ASSERT_EQ(menu.Init(&bar), 0);
    bar.DisableItem(6);
    menu.EnableItemRange(5, 0);
    menu.EnableItemRange(5, 1);
    menu.EnableItemRange(5, 2);
    menu.EnableItemRange(999, 2);
    ASSERT_EQ(GetMenuItemCount(menu.GetMenu()), 3);
    EXPECT_EQ(GetMenuStringUtf8(menu.GetMenu(), 0, MF_BYPOSITION), " ");  // the title of the File menu (412 has no text)
    EXPECT_EQ(Items(GetSubMenu(menu.GetMenu(), 0)), (std::vector<std::string>{"5 Sa&ve", "6  "}));
    EXPECT_EQ(Items(GetSubMenu(menu.GetMenu(), 1)), (std::vector<std::string>{"4 &Close", "5 Sa&ve"}));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu.GetMenu(), 2)), 3);
    EXPECT_TRUE(GetMenuState(GetSubMenu(menu.GetMenu(), 2), 6, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(MenuPopupTest, ShowContextMenuDispatchesTheChoiceAndLeavesTheQueueAlone) {
    EnablingHandler handler;
    handler.passOn = true;  // 268 runs UpdateMenus
    handler.enable = {4, 0, 0, 5};
    gCurrentHandler = &handler;
    RecordingHandler above;
    handler.SetNextHandler(&above);
    PostMessageW(owner, WM_COMMAND, 999, 0);  // already waiting for the frame
    WillType({VK_DOWN, VK_RETURN});  // the first item: Close
    ShowWindowContextMenu(50, 50, &handler);
    std::vector<int32_t> got;
    for (int32_t c : handler.commands)
        if (c != 268) got.push_back(c);
    EXPECT_EQ(got, std::vector<int32_t>{4});
    EXPECT_EQ(handler.GetNextHandler(), &above);  // the cut is mended
    qnui::PumpMessages();
    EXPECT_EQ(frameCommands, std::vector<int>{999});
    EXPECT_FALSE(gBuildingContextMenu);
    gCurrentHandler = nullptr;
}

TEST_F(MenuPopupTest, ListPopupsAndTheBarAsAPopup) {
    WillType({VK_ESCAPE});
    EXPECT_EQ(TrackListPopupMenu(10, 10, 970), 0);  // no item 1: empty, nothing chosen
    bar.DisableItem(4);
    FakeStrings()[{971, 1}] = "4";
    FakeStrings()[{971, 2}] = "5";
    WillType({VK_DOWN, VK_RETURN, VK_ESCAPE});  // Close is disabled like in the bar: not chosen
    EXPECT_EQ(TrackListPopupMenu(10, 10, 971), 0);
    WillType({VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(TrackListPopupMenu(10, 10, 971), 5);
    WillType({VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});  // File opens on Close; Save below it
    EXPECT_EQ(TrackMenuBarPopup(10, 10), 5);
    EXPECT_TRUE(IsMenu(bar.GetMenu()));
    qnui::PumpMessages();
    EXPECT_TRUE(frameCommands.empty());
}

}  // namespace
