// Tab groups: header layout and its narrowing, selection with its refusals and event 12,
// Control+Tab, disabling, adding and deleting tabs, tabs read on their own, and the
// page-background stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_form_fixture.h"
#include "fields/tab_group.h"
#include "runtime/objects/prop_list_stream.h"

namespace {

class TabGroup : public qnftest::BoxFormTest {
protected:
    // A group at (10, 10) of the width with `count` tabs titled "A", "B", ...
    CMainTabGroup* MakeGroup(int count, int width = 300) {
        // Tabs get the ids 60, 61, 62 and so on in order, which the event test relies on when it
        // expects 61 for the tab at index 1. The group is added to the form's root before its
        // tabs, and no layout is requested here, so each test calls UpdateAbsoluteRects itself
        // when it needs a current tab.
        auto* group = new CMainTabGroup();
        group->Init(0, 50, RECT{10, 10, 10 + width, 210});
        EXPECT_TRUE(form_->Root()->AddChild(group, -1, false));
        for (int i = 0; i < count; ++i) {
            auto* tab = new CSingleTabGroup();
            tab->Init(0, static_cast<int16_t>(60 + i), RECT{0, 0, width, 200});
            const char title[2] = {static_cast<char>('A' + i), 0};
            tab->SetData(title, 1);
            EXPECT_TRUE(group->AddChild(tab, -1, true));
        }
        return group;
    }
};

TEST(TabHeaders, NarrowingKeepsPercentOfEachWidthInIntegerArithmetic) {
    std::vector<RECT> headers{{2, 0, 102, 20}, {103, 0, 203, 20}, {204, 0, 304, 20}};
    NarrowTabHeaders(&headers, 0, 200);
    // Each width of 100 shrinks to 65 and the one pixel gap between headers stays: 2 + 65 = 67, 68
    // + 65 = 133, 134 + 65 = 199, which ends inside the limit of 200.
    const int expected[3][2] = {{2, 67}, {68, 133}, {134, 199}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(headers[static_cast<size_t>(i)].left, expected[i][0]) << i;
        EXPECT_EQ(headers[static_cast<size_t>(i)].right, expected[i][1]) << i;
    }
    // headers that fit are left alone
    std::vector<RECT> fitting{{2, 0, 50, 20}, {51, 0, 90, 20}};
    NarrowTabHeaders(&fitting, 0, 200);
    EXPECT_EQ(fitting[1].right, 90);
}

TEST_F(TabGroup, FirstLayoutMakesTheFirstTabCurrentAndHidesTheOthers) {
    CMainTabGroup* group = MakeGroup(3);
    // Starts at a value that is neither -1 nor a valid index, so the check fails if GetValue
    // leaves it unwritten. Before the first layout no tab is current and the value is -1;
    // UpdateAbsoluteRects then makes it 0.
    int32_t value = 7;
    group->GetValue(&value);
    EXPECT_EQ(value, -1);
    group->UpdateAbsoluteRects();
    group->GetValue(&value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(group->GetCurrentTab(), group->TabAt(0));
    EXPECT_FALSE(group->TabAt(0)->IsHidden());
    EXPECT_TRUE(group->TabAt(1)->IsHidden());
    EXPECT_TRUE(group->TabAt(2)->IsHidden());
    ASSERT_EQ(group->HeaderCount(), 3);
    RECT h0{}, h1{};
    ASSERT_TRUE(group->GetTabHeaderRect(0, &h0));
    ASSERT_TRUE(group->GetTabHeaderRect(1, &h1));
    // Index 3 is one past the last header; it is refused, and no rectangle is needed for that
    // answer.
    EXPECT_FALSE(group->GetTabHeaderRect(3, nullptr));
    const RECT abs = group->AbsoluteRect();
    EXPECT_EQ(h0.left, abs.left + 2);
    EXPECT_EQ(h0.top, abs.top + 2);
    // The header starts 2 below the group's top and ends at HeaderHeight() + 3, exactly where the
    // page area checked below begins.
    EXPECT_EQ(h0.bottom, abs.top + group->HeaderHeight() + 3);
    EXPECT_EQ(h1.left, h0.right + 1);
    RECT page{};
    group->GetPageRect(&page);
    EXPECT_EQ(page.top, abs.top + group->HeaderHeight() + 3);
    // the tabs' bounds are the page area of the group
    EXPECT_EQ(group->TabAt(1)->Bounds().top, group->HeaderHeight() + 3);
    // long titles are narrowed into the group's width
    group->TabAt(1)->SetData("A rather long title for a tab header", 36);
    group->TabAt(2)->SetData("And another long title for the last", 36);
    RECT last{};
    // No UpdateAbsoluteRects call stands between the new titles and this query, so the header
    // rectangles have to follow a title change by themselves.
    group->GetTabHeaderRect(2, &last);
    EXPECT_LE(last.right, abs.right);
}

TEST_F(TabGroup, ControlTabWrapsBothWaysAndASingleTabLetsTheKeyGo) {
    CMainTabGroup* group = MakeGroup(3);
    group->UpdateAbsoluteRects();
    gControlDown = true;
    gShiftDown = true;
    EXPECT_TRUE(group->PreviewKey(9));
    // Shift reverses the direction: from index 0 the step back wraps to 2, and the step forward
    // below wraps from 2 to 0.
    EXPECT_EQ(group->GetCurrentIndex(), 2);
    gShiftDown = false;
    EXPECT_TRUE(group->PreviewKey(9));
    EXPECT_EQ(group->GetCurrentIndex(), 0);
    // Control is still held here, so it is the key that is refused; the next check keeps the Tab
    // key and drops Control instead.
    EXPECT_FALSE(group->PreviewKey(13));
    gControlDown = false;
    EXPECT_FALSE(group->PreviewKey(9));
    CMainTabGroup* single = MakeGroup(1);
    single->UpdateAbsoluteRects();
    gControlDown = true;
    EXPECT_FALSE(single->PreviewKey(9));
    EXPECT_EQ(single->GetCurrentIndex(), 0);
}

TEST_F(TabGroup, ClicksOnDisabledOrUnshownHeadersChangeNothing) {
    CMainTabGroup* group = MakeGroup(3);
    group->UpdateAbsoluteRects();
    group->DisableTab(1, false);
    group->TabAt(2)->SetShown(false);
    // Header 1 belongs to the disabled tab, 2 to the unshown one and 0 to the tab that is already
    // current. All three still have a rectangle to click on.
    for (int i : {1, 2, 0}) {
        RECT h{};
        ASSERT_TRUE(group->GetTabHeaderRect(i, &h));
        group->Click((h.left + h.right) / 2, (h.top + h.bottom) / 2);
        EXPECT_EQ(group->GetCurrentIndex(), 0) << "header " << i;
    }
    // an enabled, shown header selects; a point on no header does nothing
    group->EnableTab(1, false);
    RECT h{};
    group->GetTabHeaderRect(1, &h);
    // The point is the bottom left corner. Header 0 ends one pixel further left, so a hit on this
    // edge can only mean header 1.
    group->Click(h.left, h.bottom);  // edges count
    EXPECT_EQ(group->GetCurrentIndex(), 1);
    group->Click(h.left, h.bottom + 50);
    EXPECT_EQ(group->GetCurrentIndex(), 1);
    // the unshown tab keeps its header's place
    RECT h2{};
    group->GetTabHeaderRect(2, &h2);
    EXPECT_EQ(h2.left, h.right + 1);
}

TEST_F(TabGroup, DisablingTheCurrentTabMovesOnUnlessNoOtherIsEnabled) {
    CMainTabGroup* group = MakeGroup(3);
    group->UpdateAbsoluteRects();
    group->DisableTab(0, false);
    EXPECT_EQ(group->GetCurrentIndex(), 1);
    group->DisableTab(2, false);
    // Tab 2 was disabled first, so tab 1 has no enabled tab to hand over to and stays current
    // although it is disabled.
    group->DisableTab(1, false);
    EXPECT_EQ(group->GetCurrentIndex(), 1);
    EXPECT_EQ(group->HeaderFlags(1), kTabCurrent | kTabDisabled);
    EXPECT_EQ(group->HeaderFlags(0), kTabDisabled);
    group->EnableTab(2, false);
    // Enabling a tab does not select it: only the flag for the last position is set, and the
    // current flag joins it after SelectTab.
    EXPECT_EQ(group->HeaderFlags(2), kTabLast);
    group->SelectTab(2, false);
    EXPECT_EQ(group->HeaderFlags(2), kTabCurrent | kTabLast);
    // a refused selection answers the current tab
    EXPECT_EQ(group->SelectTab(0, false), group->TabAt(2));
    EXPECT_EQ(group->SelectTab(9, false), group->TabAt(2));
    // a tab disabled through itself goes through the group
    group->TabAt(2)->SetDisabled(true);
    EXPECT_TRUE(group->TabAt(2)->Attrs() & kBoxDisabled);
}

TEST_F(TabGroup, SendClickToServerReportsEverySelectionAlsoAgain) {
    CMainTabGroup* group = MakeGroup(3);
    group->UpdateAbsoluteRects();
    group->TabAt(1)->SetSendClickToServer(true);
    // The answer is tab 0, the one being left, not the newly selected tab.
    EXPECT_EQ(group->SelectTab(1, true), group->TabAt(0));
    group->SelectTab(1, true);
    group->SelectTab(0, true);
    // Three selections give two events: both selections of tab 1 count, the second although it was
    // already current, while tab 0 never had SetSendClickToServer turned on.
    EXPECT_EQ(form_->kinds, (std::vector<int>{kTabSelectedEvent, kTabSelectedEvent}));
    EXPECT_EQ(form_->ids, (std::vector<int>{61, 61}));
    // the value selects too
    group->SetValue(2);
    EXPECT_EQ(group->GetCurrentIndex(), 2);
}

TEST_F(TabGroup, AddingAndDeletingTabs) {
    CMainTabGroup* group = MakeGroup(3);
    group->UpdateAbsoluteRects();
    CSingleTabGroup* added = group->AddTab(true);
    ASSERT_NE(added, nullptr);
    char title[32] = {};
    const int32_t n = added->GetData(title, sizeof title);
    // The title is built from the returned length, not from a terminator. The number in it is the
    // new tab's position counted from one, after the three existing tabs.
    EXPECT_EQ(std::string(title, static_cast<size_t>(n)), "Tab 4");
    EXPECT_EQ(group->IndexOf(added), 3);
    EXPECT_FALSE(group->IsHidden());
    // a plain box goes into the current tab, moved up by the header height
    auto* box = new CBox();
    box->Init(0, 70, RECT{5, 40, 50, 60});
    ASSERT_TRUE(group->AddChild(box, -1, false));
    // The box lands in tab 0, which shows that AddTab did not make the new tab current.
    EXPECT_EQ(box->GetParent(), group->TabAt(0));
    // The top was given as 40 in the group's coordinates; the tab's children are placed without
    // the header height.
    EXPECT_EQ(box->Bounds().top, 40 - group->HeaderHeight());
    // deleting a tab before the current one keeps the same tab current
    group->SelectTab(2, false);
    // The tab itself is remembered, not its index, because deleting tab 0 moves every later tab
    // down by one: the same tab goes from index 2 to 1.
    CSingleTabGroup* shown = group->GetCurrentTab();
    ASSERT_TRUE(group->DeleteChild(group->TabAt(0)));
    EXPECT_EQ(group->GetCurrentTab(), shown);
    EXPECT_EQ(group->GetCurrentIndex(), 1);
    // deleting the current first tab leaves the next one current
    group->SelectTab(0, false);
    // Taken before the deletion, since this tab then moves to index 0. Of the four tabs three are
    // left at this point, two after the next deletion and one after the last.
    CSingleTabGroup* next = group->TabAt(1);
    ASSERT_TRUE(group->DeleteChild(group->TabAt(0)));
    EXPECT_EQ(group->GetCurrentTab(), next);
    EXPECT_FALSE(next->IsHidden());
    ASSERT_TRUE(group->DeleteChild(group->TabAt(1)));
    // the only tab is kept, and a box that is no tab of the group is refused
    EXPECT_FALSE(group->DeleteChild(group->TabAt(0)));
    EXPECT_EQ(group->CountChildren(), 1);
    EXPECT_FALSE(group->DeleteChild(box));
}

TEST_F(TabGroup, IconAndColoursGoToTheCurrentTabAndTheIndexIsWritten) {
    CMainTabGroup* group = MakeGroup(3);
    group->UpdateAbsoluteRects();
    group->SelectTab(2, false);
    const int16_t icon = 7;
    ASSERT_EQ(group->SetProperty(12, &icon, 2, propShort), 0);
    EXPECT_EQ(group->TabAt(2)->GetIconID(), 7);
    const uint32_t back = 0x11223300;
    group->SetProperty(41, &back, 4, propLong);
    EXPECT_EQ(group->TabAt(2)->GetBackClr(), back);
    // The group passes the colour on and keeps its own, so reading it back from the group does not
    // give the value just set.
    EXPECT_NE(group->GetBackClr(), back);
    CPropListStream stream;
    ASSERT_EQ(group->WriteProperties(&stream), 0);
    // Writing the properties also records the current index, 2, in originalTab_.
    EXPECT_EQ(group->originalTab_, 2);
}

TEST_F(TabGroup, TitlesAreEditedInTheDesignStateOnly) {
    CMainTabGroup* group = MakeGroup(3);
    group->UpdateAbsoluteRects();
    EXPECT_EQ(group->CreateEditor(), nullptr);  // not designing
    EXPECT_EQ(group->EndEdit(nullptr), -1);     // nothing edited
    form_->SetFormState(2);
    // The editor works on the current tab, so selecting index 2 decides both the title "C" it
    // opens with and the header it is placed over.
    group->SelectTab(2, false);
    CInputPane* editor = group->CreateEditor();
    ASSERT_NE(editor, nullptr);
    char text[16] = {};
    ASSERT_EQ(editor->GetText(text, sizeof text), 1);
    EXPECT_EQ(text[0], 'C');
    RECT header{}, frame{};
    group->GetTabHeaderRect(2, &header);
    editor->GetFrame(&frame);
    EXPECT_EQ(frame.left, header.left + 3);
    editor->SetText("Renamed", 7);
    // EndEdit copies the editor's text into the tab's title and ends the edit, so a second call
    // with the same editor answers -1. The editor itself stays open until the test closes it.
    EXPECT_EQ(group->EndEdit(editor), 0);
    char title[16] = {};
    EXPECT_EQ(group->TabAt(2)->GetData(title, sizeof title), 7);
    EXPECT_EQ(std::string(title, 7), "Renamed");
    EXPECT_EQ(group->EndEdit(editor), -1);  // the edit is over
    editor->Close();
}

TEST_F(TabGroup, ATabReadOnItsOwnKeepsOnlyAnIdOfAThousandOrMore) {
    struct Case {
        int16_t id, kept;
    } cases[] = {{1000, 1000}, {999, 0}, {5, 0}};
    for (const Case& c : cases) {
        CSingleTabGroup tab;
        tab.SetID(c.id);
        // Without an owner an id below 1000 is reset to 0, with 999 and 1000 testing the border.
        // With a group as owner, as further down, 999 is kept.
        tab.AttachToOwner(nullptr, 0);
        EXPECT_EQ(tab.ID(), c.kept) << c.id;
    }
    CMainTabGroup group;
    CSingleTabGroup owned;
    owned.SetID(999);
    owned.AttachToOwner(&group, 0);
    EXPECT_EQ(owned.ID(), 999);
    EXPECT_STREQ(group.GetClassName(), "CMainTabGroup");
    EXPECT_STREQ(owned.GetClassName(), "CSingleTabGroup");
    EXPECT_TRUE(owned.IsClass(66));
    EXPECT_TRUE(group.IsClass(63));
    // The group answers to more than one class number, 63 and 11.
    EXPECT_TRUE(group.IsClass(11));
}

TEST_F(TabGroup, PageBackgroundStackStoresTenLevelsAndCountsDeeperPushes) {
    CMainTabGroup* group = MakeGroup(2);
    group->UpdateAbsoluteRects();
    RECT page{}, got{};
    group->GetPageRect(&page);
    EXPECT_FALSE(GetTabPageBackground(&got));
    PushTabPageBackground(form_->Root());  // no tab group on the way: nothing
    EXPECT_EQ(TabPageBackgroundDepth(), 0);
    for (int i = 0; i < 12; ++i) PushTabPageBackground(group->TabAt(0));
    // The depth counts all twelve pushes although only ten levels are stored, so pushes and pops
    // stay paired.
    EXPECT_EQ(TabPageBackgroundDepth(), 12);
    ASSERT_TRUE(GetTabPageBackground(&got));
    EXPECT_EQ(got.top, page.top);
    // Eleven pops leave a depth of one and a background is still found. A counter that stopped at
    // ten would already be empty here.
    for (int i = 0; i < 11; ++i) PopTabPageBackground();
    EXPECT_TRUE(GetTabPageBackground(&got));
    PopTabPageBackground();
    EXPECT_FALSE(GetTabPageBackground(&got));
    PopTabPageBackground();  // an extra pop does no harm
    // The depth stays at 0 and does not go negative, so a later push would start from the first
    // level again.
    EXPECT_EQ(TabPageBackgroundDepth(), 0);
}

}  // namespace
