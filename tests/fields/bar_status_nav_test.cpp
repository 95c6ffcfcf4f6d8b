// The status bar of template 758 (message, busy periods with the gauge, progress, menu help) and
// the navigation bar's rows and small-icon strip.
#include <string>
#include <vector>

#include "bar_fixture.h"
#include "fields/button.h"
#include "platform/ui/menu.h"
#include "windows/group.h"
#include "windows/pane_box.h"

namespace {

using bartest::BarTest;

// Reads the box's data as a string of at most 255 bytes. The length comes from the count GetData
// returns, not from a terminator, and a zero or negative count gives an empty string.
std::string BoxText(CBox* box) {
    char text[256] = {};
    const int32_t n = box->GetData(text, 255);
    return std::string(text, static_cast<size_t>(n > 0 ? n : 0));
}

class StatusBars : public BarTest {
protected:
    // Gives null when no bar opens or when its form is of another class, so each test asserts on
    // the result before using it. The form id picks the template: 758 has a gauge and 757 has
    // none.
    StatusBarForm* OpenStatusBar(int32_t formId = 758) {
        CTBWind* w = OpenWindow(420, 300);
        BarSlot* slot = w->OpenBar(nullptr, false, false, formId, 3, nullptr, 0, 0);
        return slot ? dynamic_cast<StatusBarForm*>(slot->form) : nullptr;
    }
};

// While idle the message and the hidden gauge share one right edge, so the message covers the
// gauge's place. A busy period has to take that room from the message and give it back afterwards.
TEST_F(StatusBars, BusyPeriodShowsTheGaugeRightOfTheNarrowedMessage) {
    StatusBarForm* bar = OpenStatusBar();
    ASSERT_NE(bar, nullptr);
    CBox* message = bar->MessageField();
    CBox* gauge = bar->ProgressField();
    ASSERT_NE(message, nullptr);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(message->ID(), 1000);
    EXPECT_EQ(gauge->ID(), 1001);
    EXPECT_TRUE(gauge->IsHidden());
    EXPECT_EQ(bar->ProgressMaximum(), 100);
    // Taken before the busy period, since SetBusy(1) moves this edge and SetBusy(0) has to bring
    // back exactly this value.
    const int fullRight = message->Bounds().right;
    EXPECT_EQ(fullRight, gauge->Bounds().right);
    EXPECT_EQ(bar->Edge(), kEdgeBottom);
    window_->SetBusy(1);
    EXPECT_FALSE(gauge->IsHidden());
    // One pixel stays free between the narrowed message and the gauge.
    EXPECT_EQ(message->Bounds().right, gauge->Bounds().left - 1);
    window_->SetBusy(0);
    EXPECT_TRUE(gauge->IsHidden());
    EXPECT_EQ(message->Bounds().right, fullRight);
    // The bar sits at the bottom of the window's content, below the pane.
    const RECT barFrame = Frame(bar), pane = Frame(pane_);
    EXPECT_EQ(barFrame.top, pane.bottom);
}

// Two numbers drive the gauge: a real maximum sets value and maximum together, while a pair of
// zeros advances the value by one step.
TEST_F(StatusBars, ProgressRecordsSetAndAdvanceTheGauge) {
    StatusBarForm* bar = OpenStatusBar();
    ASSERT_NE(bar, nullptr);
    window_->ShowProgress(30, 200);
    EXPECT_EQ(bar->ProgressValue(), 30);
    EXPECT_EQ(bar->ProgressMaximum(), 200);
    window_->ClearProgress();  // {0, 0, -1}: the maximum stays
    EXPECT_EQ(bar->ProgressValue(), 0);
    EXPECT_EQ(bar->ProgressMaximum(), 200);
    const int32_t before = bar->ProgressValue();
    // Five calls with {0, 0} move the value from 0 to 5; the maximum of 200 set above is not
    // replaced by the zero.
    for (int i = 0; i < 5; ++i) window_->ShowProgress(0, 0);
    EXPECT_EQ(bar->ProgressValue(), before + 5);
    // A null record for part 3 takes the gauge back to 0, here from 5.
    bar->SetPart(3, nullptr);
    EXPECT_EQ(bar->ProgressValue(), 0);
}

TEST_F(StatusBars, MenuHelpReplacesTheMessageAndClosingTheMenuRestoresIt) {
    // Help texts are keyed by list and position, 16 to a list and counted from 1. For command 26
    // the number is 22426, so the list is 22426 / 16 = 1401 and the position is 22426 % 16 + 1 =
    // 11.
    bartest::Strings()[{(22400 + 26) / 16, (22400 + 26) % 16 + 1}] = "Closes the window";
    StatusBarForm* bar = OpenStatusBar();
    ASSERT_NE(bar, nullptr);
    // The text is a length-prefixed string, so the leading byte must equal the number of
    // characters after it. A hex escape also swallows hex digits that follow it, so a text
    // starting with a letter from a to f would need a split literal.
    EXPECT_EQ(window_->SetStatusMessage(reinterpret_cast<const unsigned char*>("\x05Ready")), 1);
    EXPECT_EQ(BoxText(bar->MessageField()), "Ready");
    HMENU menu = CreatePopupMenu();
    // The low word is the highlighted item's command, the same 26 that went into the string key
    // above, and the high word holds the menu flags.
    SendMessageW(window_->GetHWND(), WM_MENUSELECT, MAKEWPARAM(26, MF_HILITE), reinterpret_cast<LPARAM>(menu));
    EXPECT_EQ(BoxText(bar->MessageField()), "Closes the window");
    // The bar keeps its own message while the box shows the help text; that kept copy is what can
    // be put back when the menu closes.
    EXPECT_EQ(bar->Message(), "Ready");
    // Flags of 0xFFFF together with a null menu handle are how Windows reports that the menu has
    // closed.
    SendMessageW(window_->GetHWND(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    DestroyMenu(menu);
    EXPECT_EQ(BoxText(bar->MessageField()), "Ready");
}

// Template 757 has no gauge, so busy and progress calls must cope with a null progress field,
// leave the value at 0 and not disturb later messages.
TEST_F(StatusBars, TextOnlyBarIgnoresProgress) {
    StatusBarForm* bar = OpenStatusBar(757);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->MessageField(), nullptr);
    EXPECT_EQ(bar->ProgressField(), nullptr);
    window_->SetBusy(1);
    window_->ShowProgress(5, 10);
    window_->SetBusy(0);
    EXPECT_EQ(bar->ProgressValue(), 0);
    window_->SetStatusMessage(reinterpret_cast<const unsigned char*>("\x02ok"));
    EXPECT_EQ(BoxText(bar->MessageField()), "ok");
}

class NavBars : public BarTest {};

// With a height of 200, rows must end by 168 to leave 32 pixels below them. Five rows of at least
// 32 pixels fit, but a sixth would end at 192 or lower, so buttons 5 to 7 go to the strip.
TEST_F(NavBars, RowsWhileThirtyTwoPixelsRemainThenTheSmallIconStrip) {
    CTBWind* w = OpenWindow(300, 200);
    CItemCache store;
    std::vector<int32_t> commands;
    for (int i = 0; i < 8; ++i) commands.push_back(5200 + i);
    SaveBar(&store, 702, 2, commands);
    BarSlot* slot = w->OpenBar(&store, false, true, 702, 2, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = dynamic_cast<NavBarForm*>(slot->form);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Frame(bar).bottom - Frame(bar).top, 200);
    CPaneBox* root = bar->FormRootBox();
    ASSERT_EQ(root->CountChildren(), 8);
    EXPECT_EQ(bar->StripIndex(), 5);
    for (int32_t i = 0; i < 8; ++i) {
        auto* button = dynamic_cast<CButton*>(root->GetChild(i));
        ASSERT_NE(button, nullptr);
        const RECT& b = button->Bounds();
        // The first five buttons span the full width with text and a 24-pixel icon. The other
        // three sit side by side between 170 and 200, without text and with a 16-pixel icon.
        if (i < 5) {
            EXPECT_LE(b.bottom, 200 - 32) << i;
            EXPECT_GE(b.bottom - b.top, 32);
            EXPECT_EQ(b.right - b.left, 300);
            EXPECT_TRUE(button->ShowsText());
            EXPECT_EQ(button->IconBox().right, 24);
        } else {
            EXPECT_EQ(b.bottom, 200) << i;
            EXPECT_EQ(b.top, 170);
            EXPECT_GE(b.right - b.left, 32);
            EXPECT_FALSE(button->ShowsText());
            EXPECT_EQ(button->IconBox().right, 16);
            EXPECT_EQ(button->IconBox().bottom, 16);
        }
    }
    // The content height counts all eight buttons as rows, 8 * 32 + 1 = 257, even though three of
    // them are in the strip now.
    EXPECT_EQ(bar->ContentHeight(), 8 * 32 + 1);
    int32_t mode = 0, preferred = 0, minimum = 0, maximum = 0;
    // The limits run from a single row, 32, to the height at which every button has its row, 257.
    bar->GetLayoutHints(&mode, &preferred, &minimum, &maximum);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(minimum, 32);
    EXPECT_EQ(maximum, 8 * 32 + 1);
    // The answer depends on the point: at y = 50 the buttons are stacked, while at y = 185, inside
    // the strip, they lie next to each other.
    EXPECT_TRUE(bar->IsVertical(10, 50));
    EXPECT_FALSE(bar->IsVertical(10, 185));
}

// Three rows need about 96 of the 500 pixels, so no strip is made; its index is then -1 and
// nothing overflows.
TEST_F(NavBars, EveryButtonFitsInATallBar) {
    CTBWind* w = OpenWindow(300, 500);
    CItemCache store;
    SaveBar(&store, 702, 2, {5200, 5201, 5202});
    BarSlot* slot = w->OpenBar(&store, false, true, 702, 2, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = dynamic_cast<NavBarForm*>(slot->form);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->StripIndex(), -1);
    EXPECT_EQ(bar->OverflowCount(), 0);
}

}  // namespace

namespace {

class BarDetails : public bartest::BarTest {};

// The added box covers 360 to 398, the right end of the gauge. Showing it must end the gauge at
// 359, one pixel before it, and hiding it must return the gauge to 398.
TEST_F(BarDetails, ThirdBoxTakesRoomFromTheGauge) {
    StatusBarForm* bar = nullptr;
    {
        CTBWind* w = OpenWindow(420, 300);
        BarSlot* slot = w->OpenBar(nullptr, false, false, 758, 3, nullptr, 0, 0);
        ASSERT_NE(slot, nullptr);
        bar = dynamic_cast<StatusBarForm*>(slot->form);
    }
    ASSERT_NE(bar, nullptr);
    CBox* third = CreateBoxByClassId(17);
    ASSERT_NE(third, nullptr);
    third->Init(0x100, 1002, RECT{360, 4, 398, 18});
    // The 5 stored in property 14 is the same number SetPart is given below to show and hide this
    // box.
    const int32_t five = 5;
    third->SetProperty(14, &five, 4, propLong);
    ASSERT_TRUE(bar->FormRootBox()->AddChild(third, -1, false));
    // The box joins the tree after the bar was opened, so the bar is rebuilt before ThirdField is
    // asked for it.
    bar->RebuildBar(-1, false);
    ASSERT_EQ(bar->ThirdField(), third);
    CBox* gauge = bar->ProgressField();
    const int gaugeRight = gauge->Bounds().right;
    const StatusRecord show{1, 0, 0}, hide{0, 0, 0};
    bar->SetPart(5, &show);
    EXPECT_FALSE(third->IsHidden());
    EXPECT_EQ(gauge->Bounds().right, 359);
    // A second show must not narrow the gauge again from its already reduced edge.
    bar->SetPart(5, &show);  // already shown: nothing changes
    EXPECT_EQ(gauge->Bounds().right, 359);
    bar->SetPart(5, &hide);
    EXPECT_TRUE(third->IsHidden());
    EXPECT_EQ(gauge->Bounds().right, 398);
    EXPECT_EQ(gaugeRight, 398);
}

// The tip is the command text without its ampersand and trailing dots, followed by the key in
// upper case with its modifier: "&Print..." and Control with 'p' give "Print (Ctrl+P)".
TEST_F(BarDetails, ToolTipsCarryTheAcceleratorHint) {
    bartest::SetCommandText(5100, "&Print...");
    AcceleratorEntry entry;
    entry.flags = kAccelControl;
    entry.key = 'p';
    entry.commandId = 5100;
    ASSERT_TRUE(AddAcceleratorEntry(entry));
    std::string tip;
    EXPECT_TRUE(ToolBarForm::CommandToolTip(5100, &tip));
    EXPECT_EQ(tip, "Print (Ctrl+P)");
    bartest::SetCommandText(5101, "Close");
    EXPECT_FALSE(ToolBarForm::CommandToolTip(5101, &tip));  // no accelerator: no tool tip
    // The accelerator list is shared beyond this test, so the entry added above is removed before
    // leaving.
    FreeAcceleratorList();
}

TEST_F(BarDetails, NavigationCaretSitsOnARowBoundaryOrACellEdge) {
    CTBWind* w = OpenWindow(300, 200);
    CItemCache store;
    SaveBar(&store, 702, 2, {5200, 5201, 5202, 5203, 5204, 5205, 5206, 5207});
    BarSlot* slot = w->OpenBar(&store, false, true, 702, 2, nullptr, 0, 0);
    ASSERT_NE(slot, nullptr);
    auto* bar = static_cast<NavBarForm*>(slot->form);
    // At y = 40 the nearest row boundary is 35, so the caret is a 6-pixel band from 32 to 38
    // across the full width.
    const RECT row = bar->CaretRect(POINT{50, 40});
    EXPECT_EQ(row.bottom - row.top, 6);
    EXPECT_EQ(row.right - row.left, 300);
    EXPECT_EQ((row.top + row.bottom) / 2, 35);  // the boundary below the first row
    // Child 6 lies in the strip, where the caret stands upright: 6 pixels wide, centred on the
    // cell's right edge and starting at the strip's top, 170.
    CBox* cell = bar->FormRootBox()->GetChild(6);
    const RECT& c = cell->Bounds();
    const RECT edge = bar->CaretRect(POINT{c.right - 3, 185});
    EXPECT_EQ(edge.right - edge.left, 6);
    EXPECT_EQ((edge.left + edge.right) / 2, c.right);
    EXPECT_EQ(edge.top, 170);
}

}  // namespace
