// The command state table: bits by command, the last font, size and colour commands, and
// enabling a submenu's commands through the owner's menu.
#include "windows/menu_command_state.h"

#include "platform/ui/menu.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {
// Exercises a table that keeps an enabled and a checked state for commands 0 to 11999. The first
// two tests pass a null owner, since setting and reading states needs no menu. The last one loads
// an owner bar from fake strings, and the table finds a command's submenu and its text there.
class CommandStateTest : public WindowsTest {};

TEST_F(CommandStateTest, BitsByCommandWithinTheRange) {
    CCommandStateMenu state(nullptr);
    EXPECT_EQ(state.EnableCommand(12000), 0);
    EXPECT_EQ(state.IsCommandEnabled(-1), 0);
    EXPECT_EQ(state.IsCommandEnabled(12000), 0);
    // 11999 is the last command in range; 12000 and -1 are answered with 0.
    EXPECT_EQ(state.EnableCommand(11999), 1);
    EXPECT_EQ(state.IsCommandEnabled(11999), 1);
    EXPECT_EQ(state.IsCommandChecked(11999), 0);
    EXPECT_EQ(state.CheckCommand(0), 1);
    EXPECT_EQ(state.IsCommandChecked(0), 1);
    EXPECT_EQ(state.IsCommandEnabled(0), 0);
    EXPECT_EQ(state.IsCommandEnabled(1), 0);  // neighbours share a byte, not a bit
    // the menu object's requests answer from the table
    CMenuBar* asMenu = &state;
    asMenu->EnableItem(30);
    EXPECT_TRUE(asMenu->IsItemEnabled(30));
    EXPECT_FALSE(asMenu->IsItemEnabled(31));
    // Disabling through the menu interface clears the checked states too, so the check set on
    // command 0 above is gone afterwards.
    asMenu->DisableAllItems();
    EXPECT_FALSE(asMenu->IsItemEnabled(30));
    EXPECT_EQ(state.IsCommandChecked(0), 0);
    EXPECT_EQ(state.UncheckCommand(-5), 0);
}

TEST_F(CommandStateTest, LastFontSizeAndColourCommands) {
    CCommandStateMenu state(nullptr);
    EXPECT_EQ(state.LastFontCommand(), 0);
    state.CheckCommand(4005);
    state.CheckCommand(4010);
    EXPECT_EQ(state.LastFontCommand(), 4010);
    gCurrentTextStyle.size = 14;
    state.CheckCommand(463);
    // The size command is not the 463 that was checked but 5000 plus the current text style's
    // size, here 5000 + 14.
    EXPECT_EQ(state.LastSizeCommand(), 5014);
    state.CheckCommand(453);
    state.CheckCommand(459);  // not a colour the tool follows
    EXPECT_EQ(state.LastColourCommand(), 453);
}

TEST_F(CommandStateTest, MenuCommandsFollowTheOwnersSubmenus) {
    FakeStrings()[{900, 1}] = "417S910";
    FakeStrings()[{900, 2}] = "419S916";
    FakeStrings()[{910, 1}] = "25";
    FakeStrings()[{910, 2}] = "26";
    FakeStrings()[{910, 3}] = "28";
    FakeStrings()[{916, 1}] = "10";
    CMenuBar owner;
    ASSERT_EQ(owner.LoadMenuBar(), 0);
    CCommandStateMenu state(&owner);
    // Range 0 starts at the named command and runs to the end of its submenu: 28 is set, 25 before
    // it is not.
    state.EnableMenuCommands(26, 0);
    EXPECT_EQ(state.IsCommandEnabled(25), 0);
    EXPECT_EQ(state.IsCommandEnabled(28), 1);
    state.ClearAll();
    state.EnableMenuCommands(26, 1);
    EXPECT_EQ(state.IsCommandEnabled(25) + state.IsCommandEnabled(26) + state.IsCommandEnabled(28), 2);
    state.ClearAll();
    state.EnableMenuCommands(26, 5);
    EXPECT_EQ(state.IsCommandEnabled(25) + state.IsCommandEnabled(26) + state.IsCommandEnabled(28), 3);
    // Command 10 sits in the other submenu, so enabling around 26 leaves it alone.
    EXPECT_EQ(state.IsCommandEnabled(10), 0);
    std::string text;
    FakeStrings()[{800, 10}] = "&Contents";
    CMenuBar other;
    ASSERT_EQ(other.LoadMenuBar(), 0);
    CCommandStateMenu texts(&other);
    ASSERT_TRUE(texts.GetItemText(10, &text));
    EXPECT_EQ(text, "&Contents");
}

}  // namespace
