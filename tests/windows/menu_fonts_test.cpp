// The font menu from the font table and the colour menu's owner-drawn items.
#include "windows/menu_fonts.h"

#include <cairo.h>

#include "graphics/drawing/font_table.h"
#include "windows/menu_builder.h"
#include "windows/menu_state.h"
#include "windows/view.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// Checks how a font table becomes menu items and how colour items are measured and drawn. The font
// test loads a bar with a placeholder item, makes a small table current and lets BuildFontMenu put
// the faces in its place. The colour tests draw into a 120 by 20 memory surface and read single
// pixels back. The current font table is shared by the whole program, so this fixture saves it
// before a test and puts it back before the base class tears down.
class MenuFontsTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        saved = GetCurrentFontTable();
    }
    void TearDown() override {
        SetCurrentFontTable(saved);
        WindowsTest::TearDown();
    }
    CFontTable* saved = nullptr;
};

TEST_F(MenuFontsTest, TheFontMenuReplacesItsPlaceholder) {
    FakeStrings()[{900, 1}] = "424S943";
    FakeStrings()[{900, 2}] = "419S916";
    // Item 4000 is the placeholder that the font items replace; the separator and item 74 after it
    // must survive.
    FakeStrings()[{943, 1}] = "4000";
    FakeStrings()[{943, 2}] = "-";
    FakeStrings()[{943, 3}] = "74";
    FakeStrings()[{916, 1}] = "10";
    CMenuBar menu;
    ASSERT_EQ(menu.LoadMenuBar(), 0);
    CFontTable table;
    Str255 face;
    const char* faces[] = {"Arial", "Courier New", "MS Sans Serif"};
    // A font's command is 4000 plus its number, so these give 4001, 4003 and 4000. The menu
    // follows the order of the table, not of the numbers.
    const int32_t numbers[] = {1, 3, 0};
    for (int i = 0; i < 3; ++i) {
        StringToPStr(faces[i], face);
        ASSERT_TRUE(table.AddEntry(face, numbers[i], numbers[i], 0));
    }
    SetCurrentFontTable(&table);
    BuildFontMenu(&menu);
    HMENU fonts = GetSubMenu(menu.GetMenu(), 0);
    // Three fonts take the place of one placeholder: 3 + separator + item 74 = 5.
    ASSERT_EQ(GetMenuItemCount(fonts), 5);
    EXPECT_EQ(GetMenuItemID(fonts, 0), 4001u);
    EXPECT_EQ(GetMenuStringUtf8(fonts, 0, MF_BYPOSITION), "Arial");
    EXPECT_EQ(GetMenuItemID(fonts, 1), 4003u);
    EXPECT_EQ(GetMenuItemID(fonts, 2), 4000u);
    EXPECT_EQ(GetMenuStringUtf8(fonts, 2, MF_BYPOSITION), "MS Sans Serif");
    EXPECT_TRUE(GetMenuState(fonts, 3, MF_BYPOSITION) & MF_SEPARATOR);
    // the font command finds its face through the item's text
    std::string text;
    ASSERT_TRUE(menu.GetItemText(4003, &text));
    EXPECT_EQ(text, "Courier New");
    // a bar without the placeholder stays as it is
    CMenuBar none;
    // Overwrites the placeholder's string, so the bar loaded next has no item 4000 to replace.
    FakeStrings()[{943, 1}] = "74";
    ASSERT_EQ(none.LoadMenuBar(), 0);
    BuildFontMenu(&none);
    EXPECT_FALSE(none.HasItem(4001));
    // The table is a local variable, so the shared pointer must let go of it before the test
    // returns.
    SetCurrentFontTable(nullptr);
    BuildFontMenu(&menu);  // no table: nothing
}

// Gives the drawing tests a surface and a device context over it. The context is deleted first,
// while the surface it draws on still exists.
class ColourItemTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 20);
        dc = GdiCreateSurfaceDC(surface, 0, 0, nullptr);
        // Red is in the top byte here, unlike in a COLORREF. Commands count from 451, so 452 uses
        // entry 1.
        gMenuColourTable[1] = 0xCC000000;  // 452: red 0xCC
    }
    void TearDown() override {
        GdiDeleteSurfaceDC(dc);
        cairo_surface_destroy(surface);
        WindowsTest::TearDown();
    }
    void Draw(UINT state, UINT action = ODA_DRAWENTIRE) {
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_MENU;
        d.itemID = 452;
        d.itemAction = action;
        d.itemState = state;
        d.hDC = dc;
        d.rcItem = RECT{0, 0, 120, 20};
        DrawColorMenuItem(&d);
    }
    // Left-most column holding a pixel other than the background in rows [top, bottom).
    int FirstInk(int top, int bottom, int from, int to) {
        COLORREF back = GetSysColor(COLOR_MENU);
        // Goes column by column, so the first hit is the left-most one whatever its row; -1 means
        // that only background was found.
        for (int x = from; x < to; ++x)
            for (int y = top; y < bottom; ++y)
                if (GetPixel(dc, x, y) != back) return x;
        return -1;
    }
    cairo_surface_t* surface = nullptr;
    HDC dc = nullptr;
};

TEST_F(ColourItemTest, ACheckedItemShowsItsMarkAndName) {
    FakeStrings()[{828, 4}] = "Red";
    Draw(ODS_CHECKED);
    EXPECT_EQ(FirstInk(13, 20, 0, 20), 7);    // the mark sits at the bottom, 7 pixels in
    EXPECT_EQ(GetPixel(dc, 13, 13), RGB(0xCC, 0, 0));  // the tip of the mark, in the item's colour
    EXPECT_EQ(GetPixel(dc, 9, 19), RGB(0xCC, 0, 0));
    // Starts at column 15, to the right of the mark, so that the mark is not taken for the name.
    int name = FirstInk(0, 20, 15, 120);
    EXPECT_GE(name, 21);
    EXPECT_LE(name, 23);  // the first letter's side bearing
    EXPECT_EQ(FirstInk(0, 20, 0, 7), -1);
}

TEST_F(ColourItemTest, WithoutANameItIsASwatchAndSelectionSwapsTheColours) {
    // No string is set for the name here, which makes the item draw a block of its colour with
    // menu background at the left.
    Draw(0);
    EXPECT_EQ(GetPixel(dc, 60, 10), RGB(0xCC, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 10), GetSysColor(COLOR_MENU));
    Draw(ODS_SELECTED, ODA_SELECT);
    EXPECT_EQ(GetPixel(dc, 5, 10), RGB(0xCC, 0, 0));
    EXPECT_EQ(GetPixel(dc, 60, 10), GetSysColor(COLOR_MENU));
    // Grayed wins over the item's own colour: the swatch turns to the gray text colour and the
    // surroundings to the highlight.
    Draw(ODS_GRAYED | ODS_SELECTED, ODA_SELECT);
    EXPECT_EQ(GetPixel(dc, 5, 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 60, 10), GetSysColor(COLOR_GRAYTEXT));
}

TEST_F(ColourItemTest, TheWindowProcedureMeasuresAndDrawsOnlyColourItems) {
    MEASUREITEMSTRUCT m{ODT_MENU, 0, 455, 0, 0, 0};
    // Starts at 1 so that the 0 checked below can only come from the handler.
    LRESULT r = 1;
    ASSERT_TRUE(HandleColourMenuItemMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m), &r));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m.itemWidth, 100u);
    EXPECT_EQ(m.itemHeight, static_cast<UINT>(gLineHeight));
    MEASUREITEMSTRUCT other{ODT_MENU, 0, 460, 0, 0, 0};
    EXPECT_FALSE(HandleColourMenuItemMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&other), &r));
    EXPECT_FALSE(HandleColourMenuItemMessage(WM_MEASUREITEM, 5, reinterpret_cast<LPARAM>(&m), &r));  // a control's
    // A null pointer to the item data is refused and not followed.
    EXPECT_FALSE(HandleColourMenuItemMessage(WM_DRAWITEM, 0, 0, &r));
}

}  // namespace
