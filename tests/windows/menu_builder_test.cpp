// Menus and shortcuts from text: menu item lines with their options, copy mode, the limits that
// keep damaged lists from running away, accelerator lines and the accelerator table.
#include "windows/menu_builder.h"

#include <algorithm>

#include "files/resources/resource_chain.h"
#include "platform/ui/menu.h"
#include "windows/menu_state.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

class MenuBuilderTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // The accelerator list is global and outlives the fixture object, so it is emptied before
        // and after each test. Entries left behind would change the counts and the entry a search
        // finds.
        FreeAcceleratorList();
        FakeStrings()[{800, 11}] = "Eleven";   // 11
        FakeStrings()[{800, 12}] = "Twelve";   // 12
        // A command's text sits in list 800 + command / 16, at item command % 16. For 31 that is
        // 801 and 15; for 452 it is 828 and 4, since 28 * 16 = 448.
        FakeStrings()[{801, 15}] = "&Bold";    // 31
        FakeStrings()[{828, 4}] = "Red";       // 452
        FakeStrings()[{827, 11}] = "Copied";   // 443
        ASSERT_TRUE(popup.BeginPopupBuild());
    }
    void TearDown() override {
        FreeAcceleratorList();
        WindowsTest::TearDown();
    }
    void Parse(const std::string& line) { ParseMenuItemSpec(MenuParser{&popup, false}, line); }
    int Count() { return GetMenuItemCount(popup.GetMenu()); }
    // Looks for a part of any line logged so far. Lines from earlier steps of the same test count
    // too, so a check that something was not logged covers the steps before it as well.
    bool Logged(const std::string& text) {
        for (const std::string& l : LogLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    CMenuBar popup;
};

TEST_F(MenuBuilderTest, PlatformPrefixesAndSeparators) {
    struct Case {
        const char* line;
        int items;
        UINT id;
        bool separator;
    };
    // A line marked w is read, while u and m lines add nothing, not even a separator. A leading
    // dash makes a separator whatever follows it, so the S902 opens no submenu.
    for (const Case& c : std::vector<Case>{{"w11", 1, 11, false}, {"u11", 0, 0, false}, {"m24", 0, 0, false},
                                           {"m-", 0, 0, false}, {"w-", 1, 0, true}, {"-S902", 1, 0, true}, {"", 0, 0, false}}) {
        CMenuBar fresh;
        ASSERT_TRUE(fresh.BeginPopupBuild());
        ParseMenuItemSpec(MenuParser{&fresh, false}, c.line);
        ASSERT_EQ(GetMenuItemCount(fresh.GetMenu()), c.items) << c.line;
        if (!c.items) continue;
        EXPECT_EQ(GetMenuItemID(fresh.GetMenu(), 0), c.id) << c.line;
        EXPECT_EQ((GetMenuState(fresh.GetMenu(), 0, MF_BYPOSITION) & MF_SEPARATOR) != 0, c.separator) << c.line;
    }
    EXPECT_FALSE(Logged("Could not parse"));
}

TEST_F(MenuBuilderTest, ColourItemsAreOwnerDrawnAndFillTheColourTable) {
    Parse("452C555555");
    Parse("451");
    ASSERT_EQ(Count(), 2);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_FTYPE | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoW(popup.GetMenu(), 0, TRUE, &info));
    EXPECT_EQ(info.wID, 452u);
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
    EXPECT_EQ(info.dwItemData, 0x555555u);
    // The table starts at command 451, so 452 fills slot 1. It holds the colour shifted left by
    // eight bits, 0x555555 becoming 0x55555500, while the item's own data keeps the unshifted
    // value.
    EXPECT_EQ(gMenuColourTable[1], 0x55555500u);
    EXPECT_EQ(gMenuColourTable[0], 0u);  // "451" has colour 0
    EXPECT_EQ(popup.colourTable[1], 0x55555500u);
}

TEST_F(MenuBuilderTest, OptionsStylesAndTheirFailures) {
    Parse("31eb");  // style 0x41: read, not used
    EXPECT_EQ(GetMenuStringUtf8(popup.GetMenu(), 31, MF_BYCOMMAND), "&Bold");
    EXPECT_TRUE(LogLines().empty());
    Parse("12Z");
    EXPECT_EQ(GetMenuStringUtf8(popup.GetMenu(), 12, MF_BYCOMMAND), "Twelve");
    EXPECT_TRUE(Logged("unrecognized Option in menu parser remainder skipped 12Z char:Z"));
    // Five digits where six are needed. The colour is given up but the item is still added:
    // GetMenuState would return 0xFFFFFFFF for a command the menu lacks.
    Parse("452C55555");
    EXPECT_NE(GetMenuState(popup.GetMenu(), 452, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_TRUE(Logged("Could not parse 6 hex digits 452C55555"));
    Parse("11S");
    EXPECT_TRUE(Logged("Could not parse command 11S"));
    EXPECT_EQ(GetMenuItemID(popup.GetMenu(), Count() - 1), 11u);  // still built, as a plain item
    Parse("x12");  // another platform: nothing, silently
    Parse("w");
    EXPECT_TRUE(Logged("Could not parse command w"));
}

TEST_F(MenuBuilderTest, CommandsWithoutTextGetABlank) {
    Parse("577");
    EXPECT_EQ(GetMenuStringUtf8(popup.GetMenu(), 577, MF_BYCOMMAND), " ");
    EXPECT_TRUE(Logged("Cannot get MenuItem Cmd=577"));
    Parse("1001");
    EXPECT_EQ(GetMenuStringUtf8(popup.GetMenu(), 1001, MF_BYCOMMAND), " ");
    EXPECT_FALSE(Logged("Cmd=1001"));
}

TEST_F(MenuBuilderTest, ListsAndSubmenus) {
    // Lists are read from item 1 up to the first missing number. Without item 1 the result is -1
    // and the menu stays as it was.
    EXPECT_EQ(ParseMenuList(MenuParser{&popup, false}, 950), -1);  // no item 1
    EXPECT_EQ(Count(), 0);
    FakeStrings()[{951, 1}] = "11";
    FakeStrings()[{951, 2}] = "-";
    FakeStrings()[{951, 3}] = "12";
    FakeStrings()[{951, 5}] = "31";  // after the gap: not read
    AddSubmenuFromList(MenuParser{&popup, false}, 443, 951);
    ASSERT_EQ(Count(), 1);
    HMENU sub = GetSubMenu(popup.GetMenu(), 0);
    EXPECT_EQ(GetMenuStringUtf8(popup.GetMenu(), 0, MF_BYPOSITION), "Copied");
    ASSERT_EQ(GetMenuItemCount(sub), 3);
    EXPECT_EQ(GetMenuItemID(sub, 2), 12u);
}

TEST_F(MenuBuilderTest, CopyModeCopiesTheBarsSubmenu) {
    CMenuBar bar;
    FakeStrings()[{900, 1}] = "412S952";
    FakeStrings()[{900, 2}] = "419S953";
    FakeStrings()[{952, 1}] = "11";
    FakeStrings()[{952, 2}] = "-";
    FakeStrings()[{952, 3}] = "921";
    FakeStrings()[{953, 1}] = "12";
    ASSERT_EQ(bar.LoadMenuBar(), 0);
    // Done before the copy is made, so that the copy can show whether it carries the bar's state
    // along: item 11 has to arrive grayed.
    bar.DisableItem(11);
    gMenuBar = &bar;
    ASSERT_TRUE(popup.BeginPopupBuild());  // the bar's build took the shared stack: start again
    FakeStrings()[{945, 1}] = "921";
    FakeStrings()[{945, 2}] = "12";
    // With D as the last character, list 945 only points to a menu of the bar. Its first entry,
    // 921, is in the bar's first submenu, and all three items of that submenu are copied, not the
    // two in list 945.
    Parse("443D945");
    HMENU copy = GetSubMenu(popup.GetMenu(), 0);
    ASSERT_EQ(GetMenuItemCount(copy), 3);
    EXPECT_EQ(GetMenuItemID(copy, 0), 11u);
    EXPECT_TRUE(GetMenuState(copy, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(copy, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(copy, 2), 921u);
    Parse("443D945b");  // D no longer last: the list itself is read
    HMENU parsed = GetSubMenu(popup.GetMenu(), 1);
    ASSERT_EQ(GetMenuItemCount(parsed), 2);
    EXPECT_EQ(GetMenuItemID(parsed, 0), 921u);
    EXPECT_EQ(GetMenuItemID(parsed, 1), 12u);
    // a mirroring parser copies the bar's disabled state into list popups
    CMenuBar mirror;
    ASSERT_TRUE(mirror.BeginPopupBuild());
    FakeStrings()[{954, 1}] = "11";
    FakeStrings()[{954, 2}] = "12";
    ParseMenuList(MenuParser{&mirror, true}, 954);
    EXPECT_FALSE(mirror.IsItemEnabled(11));
    EXPECT_TRUE(mirror.IsItemEnabled(12));
    // bar is a local of this test, so the global pointer must not outlive it.
    gMenuBar = nullptr;
}

TEST_F(MenuBuilderTest, ListsThatNameThemselvesEnd) {
    // a list whose every line opens the same list again: ten levels at most, and a bounded
    // number of lines however wide it is
    for (int i = 1; i <= 16; ++i) FakeStrings()[{955, i}] = "11S955";
    // Sixteen lines that each open the list again would mean 16 to the tenth power of them at ten
    // levels, so the depth limit alone would not end this in reasonable time. Reaching the limits
    // is no error: the result is still 0.
    EXPECT_EQ(ParseMenuList(MenuParser{&popup, false}, 955), 0);
    int depth = 0;
    // Follows the first item of each menu downwards, counting the popup itself as 1. The walk ends
    // at an empty menu or at a first item without a submenu.
    for (HMENU m = popup.GetMenu(); m; m = GetMenuItemCount(m) > 0 ? GetSubMenu(m, 0) : nullptr) ++depth;
    EXPECT_EQ(depth, 11);  // the popup and ten open submenus
    // the build stack is back where it started
    Parse("12");
    EXPECT_EQ(GetMenuItemID(popup.GetMenu(), Count() - 1), 12u);
}

TEST_F(MenuBuilderTest, AcceleratorLines) {
    // The four hex digits are two bytes, flags and then key: 0853 gives flags 0x08 and key 0x53.
    // The quoted name is kept for the hint in the menu text.
    ParseAcceleratorSpec("5w0853\"S\"");
    ASSERT_EQ(CountAcceleratorEntries(), 1);
    AcceleratorEntry* e = FindAcceleratorEntry(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, 0x08);
    EXPECT_EQ(e->key, 0x53);
    ASSERT_NE(e->keyName, nullptr);
    EXPECT_STREQ(e->keyName, "S");
    ParseAcceleratorSpec("6w0073");  // the character s
    // One line can hold several keys for its command. The two w parts become entries, the m part
    // is skipped with its name, and \" inside a name stands for a quote. With the lines for 5 and
    // 6 that makes four entries.
    ParseAcceleratorSpec("7w0170\"F\\\"1\"m1234\"Mac\"w0171");
    EXPECT_STREQ(FindAcceleratorEntry(7)->keyName, "F\"1");
    EXPECT_EQ(CountAcceleratorEntries(), 4);
    HACCEL table = BuildAcceleratorTable();
    ASSERT_NE(table, nullptr);
    ACCEL records[8];
    ASSERT_EQ(CopyAcceleratorTableW(table, records, 8), 4);
    EXPECT_EQ(records[0].fVirt, 0);  // Control taken into the key
    // Control with a letter becomes the control character itself: 0x53 less 0x40 is 0x13, and no
    // flag remains.
    EXPECT_EQ(records[0].key, 0x13);
    EXPECT_EQ(records[0].cmd, 5);
    EXPECT_EQ(records[1].key, 0x53);  // upper-cased
    EXPECT_EQ(records[2].fVirt, 0x01);
    EXPECT_EQ(records[2].key, 0x70);
    EXPECT_EQ(records[3].key, 0x71);
    DestroyAcceleratorTable(table);
    // the item's text gains the hint
    FakeStrings()[{999, 1}] = "Ctrl+";
    Str255 text;
    StringToPStr("Save", text);
    AppendAcceleratorText(5, text, 255);
    EXPECT_EQ(PStrToString(text), "Save\tCtrl+S");
    StringToPStr("Six", text);
    // This entry has no name, so the hint is its key character in upper case, and without the
    // Control flag there is no prefix.
    AppendAcceleratorText(6, text, 255);
    EXPECT_EQ(PStrToString(text), "Six\tS");
    StringToPStr("None", text);
    AppendAcceleratorText(99, text, 255);
    EXPECT_EQ(PStrToString(text), "None");
    StringToPStr("Cut", text);
    // The capacity counts the whole text: three letters, the tab and two characters of the hint
    // make 6.
    AppendAcceleratorText(5, text, 6);  // within the capacity
    EXPECT_EQ(PStrToString(text), "Cut\tCt");
}

TEST_F(MenuBuilderTest, AcceleratorFailuresKeepWhatWasRead) {
    ParseAcceleratorSpec("8w0841q");
    EXPECT_EQ(CountAcceleratorEntries(), 1);
    EXPECT_TRUE(Logged("unrecognized Option in accel parser remainder skipped 8w0841q char:q"));
    ParseAcceleratorSpec("9w08G1");
    EXPECT_TRUE(Logged("Could not parse 4 hex digits 9w08G1"));
    ParseAcceleratorSpec("w0841");
    EXPECT_TRUE(Logged("Could not parse command w0841"));
    EXPECT_EQ(CountAcceleratorEntries(), 1);
    while (CountAcceleratorEntries() < 99) ParseAcceleratorSpec("10w0842");
    // Starts at 99 entries, so the first key takes the last place and the second is dropped.
    ParseAcceleratorSpec("11w0843w0844\"name\"");
    EXPECT_EQ(CountAcceleratorEntries(), 100);
    EXPECT_EQ(FindAcceleratorEntry(11)->key, 0x43);
    FakeStrings()[{960, 1}] = "12w0845";
    EXPECT_EQ(LoadAcceleratorList(960), -1);  // full
    FreeAcceleratorList();
    EXPECT_EQ(LoadAcceleratorList(961), -1);  // no item 1
    // The same list that gave -1 above now loads, which shows that the full table was the cause
    // and not the list.
    EXPECT_EQ(LoadAcceleratorList(960), 0);
    EXPECT_EQ(CountAcceleratorEntries(), 1);
}

TEST_F(MenuBuilderTest, DamagedLinesAreReadSafely) {
    std::string longName = "1w0041\"" + std::string(400, 'n') + "\"";
    // Numbers too large for 32 bits (4294967297 is 2 to the 32nd plus 1), options cut short and
    // overlong runs. Each goes through both parsers, and the loop checks no result: reading has to
    // end without a crash.
    for (const std::string& line : {std::string("99999999999999999999"), std::string("4294967297"), std::string("1C"),
                                    std::string("1CFFFFF"), std::string("1S99999999999"), std::string("1D"),
                                    std::string(300, '7'), std::string("w") + std::string(300, '-'), std::string("-") + std::string(300, 'b')}) {
        Parse(line);
        ParseAcceleratorSpec(line);
    }
    for (const std::string& line : {std::string("1w00"), std::string("1m"), std::string("1m12"), std::string("1u1234\"open"),
                                    std::string("1w0041\"a\\"), std::string("1w0041\"\\\""), longName}) {
        ParseAcceleratorSpec(line);
    }
    ASSERT_GE(CountAcceleratorEntries(), 3);
    // The lines above left other entries for command 1. Without emptying the list the search could
    // return one of those instead of the long name.
    FreeAcceleratorList();
    ParseAcceleratorSpec(longName);
    ASSERT_NE(FindAcceleratorEntry(1), nullptr);
    ASSERT_NE(FindAcceleratorEntry(1)->keyName, nullptr);
    EXPECT_EQ(std::string(FindAcceleratorEntry(1)->keyName), std::string(255, 'n'));  // names end at 255 characters
    Str255 text;
    StringToPStr(std::string(250, 'x'), text);
    // 250 characters, a tab and a name of 255 would come to 506, so the hint has to be cut at the
    // capacity.
    AppendAcceleratorText(1, text, 255);
    EXPECT_LE(text[0], 255);
    // a list item longer than a line is read within 255 bytes
    FakeStrings()[{956, 1}] = "11" + std::string(1000, 'b');
    EXPECT_EQ(ParseMenuList(MenuParser{&popup, false}, 956), 0);
    EXPECT_EQ(GetMenuItemID(popup.GetMenu(), Count() - 1), 11u);
}

}  // namespace
