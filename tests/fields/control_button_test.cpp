// Control buttons (state cycling, wrapping, separators in the state list) and drop-down buttons
// (where a press goes, the arrow's place, what is posted and the tool bar's overflow menu).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_fields_fixture.h"
#include "fields/control_button.h"
#include "fields/field_popups.h"
#include "platform/ui/menu.h"

namespace qnftest {
namespace {

// Tests two kinds of button through the shared fixture: a box is added to the pane, set up through
// numbered properties, pressed with Activate or Click, then judged by its text, its value and the
// commands the recorder received. Posted commands wait in the event queue, so a test drains it
// before looking at them; a command sent directly is there as soon as Click returns. Drop-down
// tests show no real list: a popup hook routes the request to a function that logs it in a shared
// global and returns the answer the test put there beforehand.
class ControlButton : public DisplayFieldTest {};

struct Shown {
    std::string caption;
    int32_t icon;
    int32_t target;
};

TEST_F(ControlButton, PressesStepThroughTheStatesAndWrapOnlyWhenAsked) {
    for (int16_t wrap : {0, 1}) {
        auto* target = Add<CLongField>(50, RECT{0, 40, 100, 60});
        auto* b = Add<CControlButton>(1, RECT{0, 0, 100, 24});
        // Each entry is a caption and, after the equals sign, the number the button takes as its
        // own value in that state.
        SetText(b, 10, "A=101;B=102;C=103");
        // Runs parallel to the states: entering the second state writes 2 to the box whose id
        // property 123 holds.
        SetText(b, 28, "1;2;3");
        SetShort(b, 123, 50);
        SetShort(b, 39, wrap);
        EXPECT_EQ(b->StateCount(), 3);
        std::vector<Shown> seen;
        // Three states and four presses: the first press enters A, not B, and only the fourth
        // tells the modes apart, staying at C/103/3 without wrap and returning to A/101/1 with it.
        for (int press = 0; press < 4; ++press) {
            b->Activate();
            seen.push_back({TextOf(b), ValueOf(b), ValueOf(target)});
        }
        const std::vector<std::string> captions{"A", "B", "C", wrap ? "A" : "C"};
        const std::vector<int32_t> icons{101, 102, 103, wrap ? 101 : 103};
        const std::vector<int32_t> targets{1, 2, 3, wrap ? 1 : 3};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(seen[i].caption, captions[i]) << "wrap " << wrap << " press " << i;
            EXPECT_EQ(seen[i].icon, icons[i]) << "wrap " << wrap << " press " << i;
            EXPECT_EQ(seen[i].target, targets[i]) << "wrap " << wrap << " press " << i;
        }
        // The next pass adds boxes under the same ids 50 and 1, so the first pair has to go; both
        // pointers are dead from here.
        pane.root.DeleteAllChildren();
    }
    // nothing was posted: a control button does not send its command
    DrainEventQueue();
    EXPECT_TRUE(recorder.commands.empty());
}

TEST_F(ControlButton, SeparatorsTakeNoStateAndAnEmptyListDoesNothing) {
    auto* b = Add<CControlButton>(1, RECT{0, 0, 100, 24});
    // Without an equals sign a state's value is its index from 0. The separator is not counted, so
    // B gives 1 rather than 2.
    SetText(b, 10, "A;-;B");
    EXPECT_EQ(b->StateCount(), 2);
    b->Activate();
    EXPECT_EQ(TextOf(b), "A");
    EXPECT_EQ(ValueOf(b), 0);
    b->Activate();
    EXPECT_EQ(TextOf(b), "B");
    EXPECT_EQ(ValueOf(b), 1);
    auto* none = Add<CControlButton>(2, RECT{0, 30, 100, 54});
    none->SetData("Keep", 4);
    none->SetValue(7);
    none->Activate();
    EXPECT_EQ(none->StateIndex(), 0);
    EXPECT_EQ(TextOf(none), "Keep");
    EXPECT_EQ(ValueOf(none), 7);
    // a target id that names no box leaves the other boxes alone
    auto* other = Add<CLongField>(51, RECT{0, 60, 100, 80});
    auto* lost = Add<CControlButton>(3, RECT{0, 90, 100, 114});
    SetText(lost, 10, "X=5");
    SetText(lost, 28, "9");
    SetShort(lost, 123, 77);
    lost->Activate();
    EXPECT_EQ(ValueOf(other), 0);
    EXPECT_EQ(TextOf(lost), "X");
}

// The two vectors grow together, one entry per request; an answer of 0 stands for a menu closed
// without a choice.
struct ListAsked {
    std::vector<int32_t> lists;
    std::vector<POINT> at;
    int32_t answer = 0;
};
// Global because the hook is a plain function pointer and can carry no fixture; SetUp resets it so
// no test sees another's requests.
ListAsked gAsked;
int32_t AnswerList(int x, int y, int32_t listId) {
    gAsked.lists.push_back(listId);
    gAsked.at.push_back(POINT{x, y});
    return gAsked.answer;
}

// Inside this namespace the fixture hides the button class of the same name, hence the leading ::
// wherever the button is meant.
class ButtonDropDown : public DisplayFieldTest {
protected:
    void SetUp() override {
        DisplayFieldTest::SetUp();
        gAsked = ListAsked();
        FieldPopupHooks hooks;
        hooks.trackList = &AnswerList;
        previous_ = SetFieldPopupHooks(hooks);
    }
    void TearDown() override {
        SetFieldPopupHooks(previous_);
        DisplayFieldTest::TearDown();
    }
    ::ButtonDropDown* Make(int32_t cmd, int16_t menu, int32_t userLong = 0) {
        auto* b = Add<::ButtonDropDown>(7, RECT{10, 10, 110, 35});
        SetLong(b, 14, cmd);
        SetShort(b, 121, menu);
        SetLong(b, 81, userLong);
        // Add computed the rectangles before these properties were set, and the arrow's place
        // depends on the command, so they are computed again.
        b->UpdateAbsoluteRects();
        return b;
    }
    FieldPopupHooks previous_;
};

TEST_F(ButtonDropDown, WithoutACommandAnyPressOpensTheMenuAndPostsTheChoice) {
    auto* b = Make(0, 600);
    EXPECT_TRUE(RectIsEmpty(b->ArrowRect()));
    // The posted value is UserLong, or the button's id 7 when UserLong is 0; an answer of 0 posts
    // nothing.
    struct Case {
        int32_t userLong, answer;
        std::vector<int32_t> posted;
        std::vector<intptr_t> values;
    } cases[] = {{0, 601, {601}, {7}}, {44, 602, {602}, {44}}, {0, 0, {}, {}}};
    for (const Case& c : cases) {
        SetLong(b, 81, c.userLong);
        gAsked.answer = c.answer;
        recorder.commands.clear();
        recorder.values.clear();
        b->Click(12, 12);
        EXPECT_FALSE(b->MenuOpen());
        DrainEventQueue();
        EXPECT_EQ(recorder.commands, c.posted);
        EXPECT_EQ(recorder.values, c.values);
    }
    EXPECT_EQ(gAsked.lists, (std::vector<int32_t>{600, 600, 600}));
    // the menu opens at the content rectangle's bottom-left corner, one pixel further left
    EXPECT_EQ(gAsked.at[0].x, b->ContentRect().left - 1);
    EXPECT_EQ(gAsked.at[0].y, b->ContentRect().bottom);
}

TEST_F(ButtonDropDown, WithItsOwnCommandOnlyTheArrowOpensTheMenu) {
    auto* b = Make(500, 600, 9);
    const RECT arrow = b->ArrowRect();
    // a glyph the resources lack counts as 32 by 32
    EXPECT_EQ(arrow.right, 110 - 3);
    EXPECT_EQ(arrow.left, arrow.right - 32);
    // Gives 13 / 2 = 6, so the 32-pixel arrow reaches 4 pixels above and 3 below the 25-pixel
    // button.
    EXPECT_EQ(arrow.top, (10 + 35 - 32) / 2);
    EXPECT_EQ(arrow.bottom, arrow.top + 32);
    EXPECT_EQ(b->ContentRect().right, arrow.left - 3);
    // left of the separator: the button's own command
    b->Click(b->ContentRect().right - 5, 20);
    DrainEventQueue();
    EXPECT_EQ(recorder.commands, std::vector<int32_t>{500});
    EXPECT_TRUE(gAsked.lists.empty());
    // on the arrow: the menu, and the chosen command with UserLong
    recorder.commands.clear();
    recorder.values.clear();
    gAsked.answer = 603;
    b->Click(arrow.left + 2, 20);
    DrainEventQueue();
    EXPECT_EQ(gAsked.lists, std::vector<int32_t>{600});
    EXPECT_EQ(recorder.commands, std::vector<int32_t>{603});
    EXPECT_EQ(recorder.values, std::vector<intptr_t>{9});
}

TEST_F(ButtonDropDown, ArrowTopRoundsDownForNegativeBounds) {
    auto* b = Add<::ButtonDropDown>(7, RECT{10, -21, 110, 0});
    SetLong(b, 14, 500);
    b->UpdateAbsoluteRects();
    // Plain integer division would truncate -26.5 to -26, one pixel too low.
    EXPECT_EQ(b->ArrowRect().top, -27);  // floor(-53 / 2)
}

TEST_F(ButtonDropDown, ActingAsACommandSendsTheMenuIdWithThePosition) {
    for (bool useAsCommand : {false, true}) {
        // Two ways to the same result: an own command equal to the menu id, or no own command with
        // property 126 set.
        auto* b = Make(useAsCommand ? 0 : 600, 600);
        if (useAsCommand) SetShort(b, 126, 1);
        recorder.commands.clear();
        recorder.values.clear();
        b->Click(15, 15);
        EXPECT_TRUE(gAsked.lists.empty());
        ASSERT_EQ(recorder.commands, std::vector<int32_t>{600});
        // x sits above the low 16 bits and y within them: left 10 and bottom 35 would give (9 <<
        // 16) | 35 = 589859.
        const intptr_t expected = (static_cast<intptr_t>(b->ContentRect().left - 1) << 16) | b->ContentRect().bottom;
        EXPECT_EQ(recorder.values[0], expected);
        pane.root.DeleteAllChildren();
    }
}

TEST_F(ButtonDropDown, OverflowMenuGetsASubmenuOrAPlainItem) {
    Strings()[{600, 1}] = "601";
    Strings()[{600, 2}] = "-";
    Strings()[{600, 3}] = "602";
    auto* b = Make(0, 600);
    b->SetData("Views", 5);
    HMENU popup = CreatePopupMenu();
    ASSERT_NE(popup, nullptr);
    AppendMenuUtf8(popup, MF_STRING, 1, "First");
    EXPECT_TRUE(AppendDropDownToOverflowMenu(b, popup, 3));
    ASSERT_EQ(GetMenuItemCount(popup), 2);
    // The submenu's position is searched for, not assumed; the check below keeps -1 from being
    // cast to a huge position.
    int sub = -1;
    for (int i = 0; i < 2; ++i)
        if (GetSubMenu(popup, i)) sub = i;
    ASSERT_GE(sub, 0);
    EXPECT_EQ(GetMenuStringUtf8(popup, static_cast<UINT>(sub), MF_BYPOSITION), "Views");
    HMENU lines = GetSubMenu(popup, sub);
    // The separator takes a position too, so 602 is at index 2.
    ASSERT_EQ(GetMenuItemCount(lines), 3);
    EXPECT_EQ(GetMenuItemID(lines, 0), 601u);
    EXPECT_EQ(GetMenuItemID(lines, 2), 602u);
    // acting as a command: a plain item with the command -position
    SetShort(b, 126, 1);
    EXPECT_TRUE(AppendDropDownToOverflowMenu(b, popup, 3));
    ASSERT_EQ(GetMenuItemCount(popup), 3);
    // Menu ids are unsigned, so the cast is needed to get -3 back.
    EXPECT_EQ(static_cast<int32_t>(GetMenuItemID(popup, 2)), -3);
    EXPECT_EQ(GetMenuStringUtf8(popup, 2, MF_BYPOSITION), "Views");
    // other boxes are left out
    auto* plain = Add<CButton>(8, RECT{0, 0, 10, 10});
    EXPECT_FALSE(AppendDropDownToOverflowMenu(plain, popup, 4));
    EXPECT_EQ(GetMenuItemCount(popup), 3);
    // Destroys the attached submenu as well, so it needs no call of its own.
    DestroyMenu(popup);
}

}  // namespace
}  // namespace qnftest
