// The menu object and command state table as the command machinery uses them.
#include "windows/menu_state.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {
class MenuStateTest : public WindowsTest {};
}  // namespace

TEST_F(MenuStateTest, SubmenuRangesAndModifierBits) {
    CMenuBar menu;
    menu.AddItem(25, "Tile", 5);
    menu.AddItem(26, "Cascade", 5);
    menu.AddItem(1, "Quit", 1);
    menu.EnableItemRange(25, 2);
    EXPECT_TRUE(menu.IsItemEnabled(26));
    EXPECT_FALSE(menu.IsItemEnabled(1));
    EXPECT_FALSE(menu.IsItemEnabled(static_cast<int32_t>(0x80000000u | 1u)));  // modifiers do not count
    EXPECT_TRUE(menu.IsItemEnabled(12345));  // no item: enabled
    menu.DisableAllItems();
    EXPECT_FALSE(menu.IsItemEnabled(25));
    menu.ReplaceItem(1, 2, "Other");
    EXPECT_FALSE(menu.HasItem(1));
    std::string text;
    ASSERT_TRUE(menu.GetItemText(2, &text));
    EXPECT_EQ(text, "Other");
}

TEST_F(MenuStateTest, CommandStateTableFollowsTheMenusSubmenus) {
    CMenuBar menu;
    menu.AddItem(25, "Tile", 5);
    menu.AddItem(28, "Arrange", 5);
    CCommandStateTable table(&menu);
    table.EnableItemRange(25, 2);
    EXPECT_TRUE(table.IsItemEnabled(28));
    EXPECT_FALSE(table.IsItemEnabled(30));
    table.CheckItem(30);
    EXPECT_TRUE(table.IsItemChecked(30));
    table.DisableAllItems();
    EXPECT_FALSE(table.IsItemEnabled(28));
    EXPECT_FALSE(table.IsItemChecked(30));
    EXPECT_TRUE(table.IsItemEnabled(12000));  // outside the table
}

TEST_F(MenuStateTest, MarkingATextStyleMarksItsItems) {
    CMenuBar menu;
    for (int c = 460; c <= 470; ++c) menu.AddItem(c, std::to_string(c - 452), 3);
    for (int c = 451; c <= 459; ++c) menu.AddItem(c, "", 4);
    menu.AddItem(57, "Other colour", 4);
    menu.colourTable[2] = 0x00FF0000;
    gMenuBar = &menu;
    CCommandHandler handler;
    TextStyle style;
    style.size = 12;
    handler.MarkTextStyleMenus(style, 4);
    EXPECT_TRUE(menu.IsItemChecked(464));
    EXPECT_EQ(gCurrentTextStyle.size, 12);
    style.colour = 0x0000FF00;  // bytes reversed: 0x00FF0000, entry 2
    handler.MarkTextStyleMenus(style, 8);
    EXPECT_TRUE(menu.IsItemChecked(453));
    EXPECT_EQ(menu.GetColourSwatch(), 0x00FF0000u);
    style.colour = 0x12345678;
    handler.MarkTextStyleMenus(style, 8);
    EXPECT_TRUE(menu.IsItemChecked(57));
}

TEST_F(MenuStateTest, WindowArrangementCommandsGoToTheClientNotTheHandlers) {
    RecordingHandler handler;
    gCurrentHandler = &handler;
    EXPECT_EQ(DispatchCommand(26), 0);
    EXPECT_EQ(DispatchCommand(29), 0);
    EXPECT_TRUE(handler.commands.empty());
    EXPECT_EQ(DispatchCommand(30), 1);
}
