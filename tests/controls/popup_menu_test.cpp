// Pop-up menus: separators, a new column after 24 items, indexed items that keep distinct
// commands past a column, the chosen position from the tracking, and a dismissed menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/controls/popup_menu.h"
#include "platform/ui/input.h"
#include "platform/ui/testhooks.h"
#include "frame_fixture.h"

namespace qnwtest {
namespace {

class PopupMenus : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // without a frame window of the application, the menu belongs to the active window
        SetActiveWindow(frame_->GetHWND());
        qnui::PumpMessages();
    }
    static std::string Item(int i) { return "Item " + std::to_string(i); }
    static void Append(CPopupMenu* menu, const std::string& text) {
        unsigned char p[256] = {static_cast<unsigned char>(text.size())};
        std::copy(text.begin(), text.end(), p + 1);
        menu->AppendIndexedItem(p);
    }
    // Keys waiting in the input queue: the menu's loop takes them once it is open.
    static void KeysOnceOpen(std::initializer_list<int> keys) {
        for (int k : keys) qnui::InjectKeyPress(k);
    }
};

TEST_F(PopupMenus, TwentyFiveItemsMakeColumnsOfTwentyFourAndOne) {
    StatusCode st = -1;
    CPopupMenu menu(&st);
    ASSERT_EQ(st, 0);
    for (int i = 0; i < 25; ++i) Append(&menu, Item(i));
    EXPECT_EQ(menu.ItemCount(), 25);
    for (int i = 0; i < 25; ++i) {
        const UINT state = GetMenuState(menu.Handle(), static_cast<UINT>(i), MF_BYPOSITION);
        EXPECT_EQ((state & MF_MENUBREAK) != 0, i == 24) << i;
        EXPECT_EQ(GetMenuItemID(menu.Handle(), i), static_cast<UINT>(10000 + i));
    }
    Str255 text;
    menu.GetItemText(24, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Item 24");
    // the last item, reached by going up from the first
    KeysOnceOpen({VK_DOWN, VK_UP, VK_RETURN});
    EXPECT_EQ(menu.ShowIndexed(100, 100, -1), 24);
    EXPECT_EQ(CPopupMenu::LastChosen(), 10024);
}

TEST_F(PopupMenus, DismissedMenuGivesNothing) {
    CPopupMenu menu;
    for (int i = 0; i < 3; ++i) Append(&menu, Item(i));
    KeysOnceOpen({VK_ESCAPE});
    EXPECT_EQ(menu.ShowIndexed(100, 100, 1), -1);
    EXPECT_NE(GetMenuState(menu.Handle(), 1, MF_BYPOSITION) & MF_CHECKED, 0u);
    KeysOnceOpen({VK_ESCAPE});
    EXPECT_EQ(menu.Show(100, 100, -1), 0);
    EXPECT_EQ(CPopupMenu::LastChosen(), 0);
}

TEST_F(PopupMenus, DashItemsAreSeparators) {
    CPopupMenu menu;
    const unsigned char dash[] = {1, '-'}, open[] = {4, 'O', 'p', 'e', 'n'};
    menu.AppendItem(open, 7);
    menu.AppendItem(dash, 0);
    EXPECT_NE(GetMenuState(menu.Handle(), 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuState(menu.Handle(), 0, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    KeysOnceOpen({VK_DOWN, VK_RETURN});
    EXPECT_EQ(menu.Show(100, 100, -1), 7);
}

}  // namespace
}  // namespace qnwtest
