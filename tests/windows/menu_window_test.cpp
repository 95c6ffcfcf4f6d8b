// Framed windows and their menus: the system menu's Close item by the window's flags, and a
// window with a menu bar of its own in single-document mode.
#include "platform/ui/menu.h"
#include "windows/application.h"
#include "windows/menu_state.h"
#include "windows/wind.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {
// Opens framed windows through CWind::Create and reads their menus back with the Win32 menu calls.
// The first test varies the creation flags and looks at the system menu. The second looks at the
// window's own bar, so its strings and single-document mode must be set before Create, which
// leaves the bar ready on return.
class MenuWindowTest : public WindowsTest {};

TEST_F(MenuWindowTest, TheSystemMenusCloseFollowsTheFlags) {
    struct Case {
        uint32_t flags;
        const char* close;  // null: no Close item
    };
    // Bit 0x0008 brings in the Close item, and bit 0x0004 on top of it takes the shortcut text
    // away, as 0x050C shows.
    for (const Case& c : {Case{0x0500, nullptr}, Case{0x0508, "&Close\tAlt+F4"}, Case{0x050C, "&Close"}}) {
        auto* wind = new CWind();
        RECT r{10, 10, 300, 200};
        ASSERT_EQ(wind->Create(c.flags, &r, nullptr, 2101, -1, nullptr, nullptr), 0);
        HMENU system = GetSystemMenu(wind->GetHWND(), FALSE);
        ASSERT_NE(system, nullptr);
        if (c.close) EXPECT_EQ(GetMenuStringUtf8(system, SC_CLOSE, MF_BYCOMMAND), c.close) << c.flags;
        else EXPECT_EQ(GetMenuState(system, SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu) << c.flags;
        EXPECT_EQ(GetMenuItemCount(system), c.close ? 7 : 6);
        wind->Dispose();
    }
}

TEST_F(MenuWindowTest, ASingleDocumentWindowShowsItsOwnBar) {
    FakeStrings()[{900, 1}] = "412S902";
    FakeStrings()[{900, 2}] = "419S916";
    FakeStrings()[{902, 1}] = "4";
    FakeStrings()[{916, 1}] = "10";
    FakeStrings()[{800, 4}] = "&Close";
    CApplication app;
    app.SetSDI(true);
    auto* wind = new CWind();
    RECT r{10, 10, 300, 200};
    ASSERT_EQ(wind->Create(0x0508, &r, nullptr, 2102, 0, nullptr, nullptr), 0);
    CMenuBar* own = wind->OwnMenuBar();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(gMenuBar, own);
    ASSERT_NE(own->GetMenu(), nullptr);
    EXPECT_EQ(GetMenu(wind->GetHWND()), own->GetMenu());
    EXPECT_EQ(own->AttachCount(), 1);
    std::string text;
    // Item 4 takes its text from string 4 of list 800.
    ASSERT_TRUE(own->GetItemText(4, &text));
    EXPECT_EQ(text, "&Close");
    wind->Dispose();
    // The pointer is compared, not followed, because the bar belonged to the disposed window.
    EXPECT_NE(gMenuBar, own);
}

}  // namespace
