// The framework's menu object over window-system menus: by-command operations, the application
// menus' range, inserting and replacing items, and text styles marked in the menus.
#include "windows/menu_state.h"

#include "files/resources/resource_chain.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "windows/menu_builder.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {
// Tests the menu object on real menu handles, with bars loaded from fake strings. Build makes the
// usual bar, and most tests then change items by command and read the state back through the same
// object or straight from the handles. Some tests add a frame with a maximised child or a plain
// top window, because attaching and merging change what the bar holds. Others go through the
// shared gMenuBar or the current handler, as the running program does.
class MenuStateTest : public WindowsTest {
protected:
    // A bar "File" (1, 4), "Format" > "Size" (54, 55, 461, 462), "Window" (25, 26), "Help" (10),
    // every item enabled.
    void Build(CMenuBar* menu) {
        // The number before the S is the bar entry's own command, the one after it the string list
        // that holds its items. Lists can nest: 942 holds 425, whose items are in 944.
        FakeStrings()[{900, 1}] = "412S902";
        FakeStrings()[{900, 2}] = "577S942";
        FakeStrings()[{900, 3}] = "417S910";
        FakeStrings()[{900, 4}] = "419S916";
        FakeStrings()[{902, 1}] = "4";
        FakeStrings()[{902, 2}] = "1";
        FakeStrings()[{942, 1}] = "425S944";
        FakeStrings()[{944, 1}] = "54";
        FakeStrings()[{944, 2}] = "55";
        FakeStrings()[{944, 3}] = "461";
        FakeStrings()[{944, 4}] = "462";
        FakeStrings()[{910, 1}] = "25";
        FakeStrings()[{910, 2}] = "26";
        FakeStrings()[{916, 1}] = "10";
        // The text carries two variants; the one after $w is what the items show, "E&xit" and not
        // "Quit".
        FakeStrings()[{800, 1}] = "$wE&xit$mQuit";
        FakeStrings()[{800, 4}] = "&Close";
        ASSERT_EQ(menu->LoadMenuBar(), 0);
        ASSERT_NE(menu->GetMenu(), nullptr);
    }
    // Counts the enabled commands. One that is absent from the menu counts as well, so 0 also
    // proves that the listed items exist.
    int Enabled(CMenuBar& m, std::initializer_list<int32_t> commands) {
        int n = 0;
        for (int32_t c : commands) n += m.IsItemEnabled(c) ? 1 : 0;
        return n;
    }
};

TEST_F(MenuStateTest, CommandsAreFoundDepthFirstAndAbsentOnesCountAsEnabled) {
    CMenuBar menu;
    Build(&menu);
    HMENU holder = nullptr;
    // The result is the position within the submenu that holds the item, not within the bar: 462
    // is the fourth item of Size, so 3.
    EXPECT_EQ(CMenuBar::FindMenuItem(menu.GetMenu(), 462, &holder), 3);
    EXPECT_EQ(holder, GetSubMenu(GetSubMenu(menu.GetMenu(), 1), 0));
    EXPECT_LT(CMenuBar::FindMenuItem(menu.GetMenu(), 999, &holder), 0);
    EXPECT_EQ(holder, nullptr);
    EXPECT_LT(CMenuBar::FindMenuItem(nullptr, 1, &holder), 0);
    EXPECT_TRUE(menu.IsItemEnabled(12345));  // no item: always dispatched
    EXPECT_TRUE(menu.DisableItem(4));
    EXPECT_FALSE(menu.IsItemEnabled(4));
    // 0x80000004 keeps only 0x0004, which is item 4, disabled just above.
    EXPECT_FALSE(menu.IsItemEnabled(static_cast<int32_t>(0x80000000u | 4u)));  // low 16 bits count
    // An absent command is reported as enabled but cannot be disabled: the query says true, the
    // change says false.
    EXPECT_FALSE(menu.DisableItem(999));
    EXPECT_TRUE(menu.CheckItem(1));
    EXPECT_TRUE(menu.IsItemChecked(1));
    EXPECT_TRUE(menu.UncheckItem(1));
    EXPECT_FALSE(menu.IsItemChecked(1));
    Str255 text;
    menu.GetItemText(1, text, 255);
    EXPECT_EQ(PStrToString(text), "E&xit");
    menu.GetItemText(999, text, 255);
    EXPECT_EQ(text[0], 0);
    // The last argument limits the characters copied; the ampersand counts as one, so three give
    // "E&x".
    menu.GetItemText(1, text, 3);
    EXPECT_EQ(PStrToString(text), "E&x");
}

TEST_F(MenuStateTest, DisableAllLeavesTheLastMenuAndTheMaximisedChildsExtras) {
    CMenuBar menu;
    Build(&menu);
    menu.DisableAllItems();
    EXPECT_EQ(Enabled(menu, {1, 4, 54, 462, 25, 26}), 0);
    EXPECT_TRUE(menu.IsItemEnabled(10));  // the Help menu is never touched
    // with a maximised child, its window menu (position 0) and its buttons stay as they are
    WNDCLASSW wc{};
    // The default frame procedure needs the client window to work with the maximised child's menu
    // extras, so gMdiClient is read at call time and may still be null while the frame is being
    // created.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefFrameProcW(h, gMdiClient, m, w, l); };
    wc.lpszClassName = u"MenuTestFrame";
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefMDIChildProcW;
    wc.lpszClassName = u"MenuTestDoc";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, u"MenuTestFrame", u"F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                 nullptr, nullptr, nullptr);
    menu.AttachToWindow(frame);
    CLIENTCREATESTRUCT ccs{nullptr, 102};
    gMdiClient = CreateWindowExW(0, kMdiClientClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 500, 300, frame, nullptr, nullptr, &ccs);
    HWND doc = CreateMDIWindowW(u"MenuTestDoc", u"Doc", WS_MAXIMIZE, 0, 0, 200, 100, gMdiClient, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    // The four menus of the bar, plus the child's window menu in front and its three buttons at
    // the end.
    ASSERT_EQ(GetMenuItemCount(menu.GetMenu()), 8);
    int first = -1, last = -1;
    // With the window menu at position 0, File, Format and Window sit at 1 to 3. Help at 4 is left
    // out, which is why disabling never reaches it.
    menu.GetAppMenuRange(&first, &last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    HMENU sys = GetSystemMenu(doc, FALSE);
    // Enabled first, so that a gray state after DisableAllItems could only come from that call.
    EnableMenuItem(sys, SC_CLOSE, MF_ENABLED);
    // The first DisableAllItems turned the Window menu off; it is enabled again so that the second
    // call has something to disable.
    menu.EnableItemRange(25, 2);
    menu.DisableAllItems();
    EXPECT_FALSE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu.GetMenu(), 7, MF_BYPOSITION) & MF_GRAYED);  // the close button
    EXPECT_FALSE(menu.IsItemEnabled(26));
    EXPECT_TRUE(menu.IsItemEnabled(10));
    DestroyWindow(frame);
    gMdiClient = nullptr;
}

TEST_F(MenuStateTest, EnableItemRangeByRange) {
    struct Case {
        int range;
        std::vector<bool> enabled;  // 54, 55, 461, 462
    };
    // With 461 third of four items, range 0 enables it and what follows, and range 1 enables it
    // and what comes before. Range 2 enables the whole submenu, and the unknown value 7 nothing.
    for (const Case& c : std::vector<Case>{{2, {true, true, true, true}}, {0, {false, false, true, true}},
                                           {1, {true, true, true, false}}, {7, {false, false, false, false}}}) {
        CMenuBar menu;
        Build(&menu);
        menu.DisableAllItems();
        menu.EnableItemRange(c.range == 2 || c.range == 7 ? 54 : 461, c.range);
        std::vector<bool> got{menu.IsItemEnabled(54), menu.IsItemEnabled(55), menu.IsItemEnabled(461), menu.IsItemEnabled(462)};
        EXPECT_EQ(got, c.enabled) << "range " << c.range;
    }
    CMenuBar menu;
    Build(&menu);
    menu.DisableAllItems();
    menu.EnableItemRange(999, 2);  // absent: nothing
    EXPECT_EQ(Enabled(menu, {1, 4, 54, 55, 461, 462, 25, 26}), 0);
}

TEST_F(MenuStateTest, ReplacingAndInsertingItems) {
    CMenuBar menu;
    Build(&menu);
    // An unusual state, disabled and checked, is set first so that a replacement which reset it
    // would be noticed.
    menu.DisableItem(4);
    menu.CheckItem(4);
    // a null text keeps the text and the state
    ASSERT_TRUE(menu.ReplaceItem(4, 5, static_cast<ConstStringPtr>(nullptr)));
    EXPECT_FALSE(menu.HasItem(4));
    std::string text;
    ASSERT_TRUE(menu.GetItemText(5, &text));
    EXPECT_EQ(text, "&Close");
    EXPECT_FALSE(menu.IsItemEnabled(5));
    EXPECT_TRUE(menu.IsItemChecked(5));
    EXPECT_FALSE(menu.ReplaceItem(999, 6, std::string("x")));
    Str255 s;
    StringToPStr("Twenty", s);
    // Success gives a position of zero or more; a missing reference command gives a negative
    // number, as the insertion before 999 shows.
    EXPECT_GE(menu.InsertItemAfter(s, 470, 462), 0);
    HMENU size = GetSubMenu(GetSubMenu(menu.GetMenu(), 1), 0);
    EXPECT_EQ(GetMenuItemID(size, 4), 470u);
    EXPECT_LT(menu.InsertItemBefore(s, 471, 999), 0);
    // the same command replaces the reference's text
    StringToPStr("Nine", s);
    menu.InsertItemBefore(s, 461, 461);
    ASSERT_TRUE(menu.GetItemText(461, &text));
    EXPECT_EQ(text, "Nine");
    // a submenu holding a full column: the new item starts the next one
    for (int i = GetMenuItemCount(size); i < ItemsPerColumn(); ++i) {
        StringToPStr("x", s);
        menu.InsertItemAfter(s, 1000 + i, 470);
    }
    ASSERT_EQ(GetMenuItemCount(size), ItemsPerColumn());
    // Whole division: 1024 / 19 is 53. The submenu had five items, so the loop above added 48.
    EXPECT_EQ(ItemsPerColumn(), 1024 / 19);
    StringToPStr("New column", s);
    menu.InsertItemAfter(s, 2000, 470);
    // Item 470 stands near the top, so it is the 53 items already present, not the place of
    // insertion, that give 2000 its column break.
    EXPECT_TRUE(GetMenuState(menu.GetMenu(), 2000, MF_BYCOMMAND) & MF_MENUBREAK);
    EXPECT_FALSE(GetMenuState(menu.GetMenu(), 470, MF_BYCOMMAND) & MF_MENUBREAK);
    // The named item itself is kept: 54 and 55 remain, and 55 then reads "-".
    EXPECT_GE(menu.TruncateSubmenuAfter(55), 0);
    EXPECT_EQ(GetMenuItemCount(size), 2);
    ASSERT_TRUE(menu.GetItemText(55, &text));
    EXPECT_EQ(text, "-");
}

TEST_F(MenuStateTest, SetItemTextAddsTheShortcut) {
    // Both strings must be set before Build, because the shortcut is added to the text while the
    // bar is loaded.
    FakeStrings()[{999, 1}] = "Ctrl+";
    FakeStrings()[{960, 1}] = "4w0857";
    CMenuBar menu;
    Build(&menu);
    std::string text;
    ASSERT_TRUE(menu.GetItemText(4, &text));
    EXPECT_EQ(text, "&Close\tCtrl+W");
    // Disabled first to show that changing the text keeps the item's state.
    menu.DisableItem(4);
    Str255 s;
    StringToPStr("Shut", s);
    EXPECT_EQ(menu.SetItemText(4, s), 1);
    ASSERT_TRUE(menu.GetItemText(4, &text));
    EXPECT_EQ(text, "Shut\tCtrl+W");
    EXPECT_FALSE(menu.IsItemEnabled(4));
    EXPECT_LT(menu.SetItemText(999, s), 0);
    // The shortcut list is freed by a call of its own and not through the menu object.
    FreeAcceleratorList();
}

TEST_F(MenuStateTest, AttachingShowsTheBarInTheWindow) {
    CMenuBar menu;
    Build(&menu);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"MenuTestTop";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, u"MenuTestTop", u"T", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                               nullptr, nullptr);
    RECT before;
    GetClientRect(top, &before);
    EXPECT_EQ(menu.AttachToWindow(top), &menu);
    EXPECT_EQ(menu.AttachCount(), 1);
    RECT after;
    GetClientRect(top, &after);
    // The bar takes its height from the client area, so the difference is one menu line.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(menu.DetachFromWindow(top), 1);
    // A second detach finds nothing attached and returns 0.
    EXPECT_EQ(menu.DetachFromWindow(top), 0);
    EXPECT_EQ(GetMenu(top), nullptr);
    DestroyWindow(top);
}

TEST_F(MenuStateTest, MarkingATextStyleMarksItsItems) {
    FakeStrings()[{900, 1}] = "425S944";
    FakeStrings()[{900, 2}] = "427S947";
    FakeStrings()[{900, 3}] = "419S916";
    FakeStrings()[{944, 1}] = "54";
    for (int i = 0; i < 4; ++i) FakeStrings()[{944, 2 + i}] = std::to_string(461 + i);
    // List 828 gives the point sizes, with the index 448 below the command: 14 belongs to 462 and
    // 15 to 463.
    FakeStrings()[{828, 14}] = "10";  // 462
    FakeStrings()[{828, 15}] = "12";  // 463
    // The command comes first, then C and the colour as red, green and blue in hex. 451 to 453
    // fill colour entries 0 to 2.
    FakeStrings()[{947, 1}] = "451C000000";
    FakeStrings()[{947, 2}] = "452CFF0000";
    FakeStrings()[{947, 3}] = "453C00FF00";
    FakeStrings()[{947, 4}] = "57";
    FakeStrings()[{916, 1}] = "10";
    CMenuBar menu;
    ASSERT_EQ(menu.LoadMenuBar(), 0);
    // MarkTextStyleMenus is given no menu, so the bar must be the shared one while it runs. It is
    // cleared at the end because this bar is a local variable.
    gMenuBar = &menu;
    CCommandHandler handler;
    TextStyle style;
    style.size = 12;
    // The second argument chooses what is marked: 4 the size, 8 the colour. Size 12 matches the
    // string of 463.
    handler.MarkTextStyleMenus(style, 4);
    EXPECT_TRUE(menu.IsItemChecked(463));
    EXPECT_EQ(gCurrentTextStyle.size, 12);
    style.colour = 0x0000FF00;  // bytes reversed: 0x00FF0000, entry 2
    handler.MarkTextStyleMenus(style, 8);
    EXPECT_TRUE(menu.IsItemChecked(453));
    EXPECT_EQ(menu.GetColourSwatch(), 0x00FF0000u);
    // This colour is in none of the loaded entries, so item 57 is marked in their place.
    style.colour = 0x12345678;
    handler.MarkTextStyleMenus(style, 8);
    EXPECT_TRUE(menu.IsItemChecked(57));
    gMenuBar = nullptr;
}

TEST_F(MenuStateTest, WindowArrangementCommandsGoToTheClientNotTheHandlers) {
    RecordingHandler handler;
    gCurrentHandler = &handler;
    // 26 and 29 return 0 and the handler records nothing, while 30 returns 1.
    EXPECT_EQ(DispatchCommand(26), 0);
    EXPECT_EQ(DispatchCommand(29), 0);
    EXPECT_TRUE(handler.commands.empty());
    EXPECT_EQ(DispatchCommand(30), 1);
}

}  // namespace
