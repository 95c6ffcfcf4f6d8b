// The colour dialog: its fields show the starting colour, typed parts change it, a custom swatch
// picks its colour, Add keeps the colour among the custom ones, Return and Escape answer, and a
// headless system cancels it at once.
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ui/colordlg.h"
#include "platform/ui/edit.h"
#include "platform/ui/msgbox.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

class ColourDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        top_ = MakeTop(50, 50, 500, 400);
        qnui::PumpMessages();
    }
    static HWND Part(HWND dialog, int part) { return GetDlgItem(dialog, 101 + part); }
    static std::u16string Text(HWND h) {
        WCHAR buffer[16] = {};
        const int n = GetWindowTextW(h, buffer, 16);
        return std::u16string(buffer, static_cast<size_t>(n));
    }
    HWND top_ = nullptr;
};

TEST_F(ColourDialogTest, FieldsShowThePartsAndTypedPartsChangeTheColour) {
    qnui::ColourDialogState state;
    state.colour = RGB(255, 102, 0);
    HWND dialog = qnui::CreateColourDialog(top_, &state);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(Part(dialog, 0)), u"255");
    EXPECT_EQ(Text(Part(dialog, 1)), u"102");
    EXPECT_EQ(Text(Part(dialog, 2)), u"0");
    SetWindowTextW(Part(dialog, 2), u"300");  // past 255 counts as 255
    SetWindowTextW(Part(dialog, 1), u"7");
    EXPECT_EQ(state.colour, RGB(255, 7, 255));
    EXPECT_EQ(state.result, 0);
    SetFocus(Part(dialog, 0));
    SendMessageW(Part(dialog, 0), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(state.result, IDOK);
    DestroyWindow(dialog);
}

TEST_F(ColourDialogTest, CustomSwatchesPickAndAddKeeps) {
    qnui::ColourDialogState state;
    for (COLORREF& c : state.custom) c = RGB(255, 255, 255);
    state.custom[9] = RGB(1, 2, 3);
    state.colour = RGB(10, 20, 30);
    HWND dialog = qnui::CreateColourDialog(top_, &state);
    ASSERT_NE(dialog, nullptr);
    // the second row's second swatch: 8 wide steps of 30, rows 24 apart, from (10, 26)
    SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10 + 30 + 5, 26 + 24 + 5));
    EXPECT_EQ(state.selectedCustom, 9);
    EXPECT_EQ(state.colour, RGB(1, 2, 3));
    EXPECT_EQ(Text(Part(dialog, 2)), u"3");
    SetWindowTextW(Part(dialog, 0), u"200");
    SendMessageW(dialog, WM_COMMAND, 3, 0);  // Add to Custom Colors
    EXPECT_EQ(state.custom[9], RGB(200, 2, 3));
    EXPECT_EQ(state.selectedCustom, 10);
    SendMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(state.result, IDCANCEL);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);  // the first answer stays
    EXPECT_EQ(state.result, IDCANCEL);
    DestroyWindow(dialog);
}

TEST_F(ColourDialogTest, HeadlessSystemCancelsAtOnce) {
    COLORREF colour = RGB(9, 9, 9);
    COLORREF custom[16] = {};
    EXPECT_FALSE(qnui::ChooseColour(top_, &colour, custom));
    EXPECT_EQ(colour, RGB(9, 9, 9));
}

}  // namespace
