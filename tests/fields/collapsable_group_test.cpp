// Collapsible groups and group expanders: collapsing moves the boxes behind the group and
// expanding moves exactly those back, the summary header, tabbing past a collapsed group, the
// posted shift; grid navigation across an expander's columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "box_form_fixture.h"
#include "fields/collapsable_group.h"
#include "fields/group_expander.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// A box that answers as a check box with a value.
const PropertyTableEntry kCheckTable[] = {{"CCheckBox", propCString, 0, 0, 27}, {"", 0, 0, 0, 0}};
class CheckBox : public qnftest::TextBox {
public:
    using TextBox::TextBox;
    const PropertyTableEntry* GetPropertyTable() const override { return kCheckTable; }
    StatusCode GetValue(int32_t* v) override {
        *v = value;
        return 1;
    }
    int32_t value = 0;
};
#pragma GCC diagnostic pop

using qnftest::AddBox;
using qnftest::TextBox;

class CollapsableGroup : public qnftest::BoxFormTest {
protected:
    // A 120-high group at x 10..310, y 100..220 with a box inside, and boxes around it.
    void Build(int16_t allFields) {
        group_ = new ::CollapsableGroup();
        group_->userCollapsable_ = 1;
        group_->allFields_ = allFields;
        AddBox(form_->Root(), group_, 40, RECT{10, 100, 310, 220});
        AddBox(group_, new TextBox("inner"), 41, RECT{10, 30, 100, 50});
        within_ = AddBox(form_->Root(), new TextBox(), 42, RECT{20, 240, 100, 260});
        leftOf_ = AddBox(form_->Root(), new TextBox(), 43, RECT{0, 260, 80, 280});
        above_ = AddBox(form_->Root(), new TextBox(), 44, RECT{10, 10, 100, 30});
    }
    ::CollapsableGroup* group_ = nullptr;
    CBox* within_ = nullptr;
    CBox* leftOf_ = nullptr;
    CBox* above_ = nullptr;
};

TEST_F(CollapsableGroup, CollapsingMovesTheBoxesBelowWithinItsSpanUpToTheHeader) {
    struct Case {
        int16_t allFields;
        int leftOfTop;
    } cases[] = {{0, 260}, {1, 260 - 96}};
    for (const Case& c : cases) {
        form_->Root()->DeleteAllChildren();
        form_->commands.clear();
        form_->values.clear();
        Build(c.allFields);
        ASSERT_EQ(group_->SetValue(0), 1);
        int32_t value = 1;
        group_->GetValue(&value);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(group_->Bounds().bottom - group_->Bounds().top, kCollapsedHeaderHeight);
        EXPECT_EQ(group_->LastShift(), -96);
        EXPECT_EQ(within_->Bounds().top, 240 - 96) << c.allFields;
        EXPECT_EQ(leftOf_->Bounds().top, c.leftOfTop) << c.allFields;
        EXPECT_EQ(above_->Bounds().top, 10);
        EXPECT_TRUE(group_->GetChild(0)->Attrs2() & kBoxCollapsedAway);
        // the window hears of the shift
        DrainEventQueue();
        ASSERT_EQ(form_->commands.size(), 1u);
        EXPECT_EQ(form_->commands[0], kCollapseShiftCommand);
        EXPECT_EQ(form_->values[0], -96);
    }
}

TEST_F(CollapsableGroup, ExpandingMovesBackExactlyTheMovedBoxes) {
    Build(0);
    group_->SetValue(0);
    CBox* later = AddBox(form_->Root(), new TextBox(), 45, RECT{20, 300, 100, 320});
    EXPECT_EQ(group_->MovedCount(), 1);
    group_->SetValue(0);  // no change: nothing moves
    EXPECT_EQ(within_->Bounds().top, 144);
    group_->SetValue(1);
    EXPECT_EQ(within_->Bounds().top, 240);
    EXPECT_EQ(later->Bounds().top, 300);
    EXPECT_EQ(leftOf_->Bounds().top, 260);
    EXPECT_EQ(group_->Bounds().bottom, 220);
    EXPECT_EQ(group_->MovedCount(), 0);
    EXPECT_FALSE(group_->GetChild(0)->Attrs2() & kBoxCollapsedAway);
    // a moved box deleted while collapsed is not touched again
    group_->SetValue(0);
    ASSERT_TRUE(form_->Root()->DeleteChild(within_));
    group_->SetValue(1);
    EXPECT_EQ(group_->Bounds().bottom, 220);
}

TEST_F(CollapsableGroup, TabbingSkipsACollapsedGroupAndTheIconClickToggles) {
    Build(0);
    int skip = -1;
    EXPECT_FALSE(group_->IsTabStop(&skip));
    EXPECT_EQ(skip, 0);
    group_->SetValue(0);
    EXPECT_FALSE(group_->IsTabStop(&skip));
    EXPECT_EQ(skip, 2);
    const RECT icon = group_->IconRect();
    const RECT abs = group_->AbsoluteRect();
    group_->Click(abs.left + icon.left + 2, abs.top + icon.top + 2);
    int32_t value = 0;
    group_->GetValue(&value);
    EXPECT_EQ(value, 1);
    group_->Click(abs.left + 200, abs.top + 5);  // beside the icon: no change
    group_->GetValue(&value);
    EXPECT_EQ(value, 1);
}

TEST_F(CollapsableGroup, CollapsedHeaderReadsTheTitleAndTheChosenChildren) {
    Build(0);
    group_->SetData("Options", 7);
    auto* text = static_cast<TextBox*>(AddBox(group_, new TextBox("Alpha"), 46, RECT{0, 60, 50, 80}));
    auto* check = static_cast<CheckBox*>(AddBox(group_, new CheckBox("Beta"), 47, RECT{0, 80, 50, 100}));
    AddBox(group_, new TextBox("Unmarked"), 48, RECT{0, 100, 50, 110});
    text->SetAttrs2(kBoxSummary);
    check->SetAttrs2(kBoxSummary);
    EXPECT_EQ(group_->HeaderText(), "Options");
    group_->SetValue(0);
    EXPECT_EQ(group_->HeaderText(), "Options - Alpha");
    check->value = 1;
    EXPECT_EQ(group_->HeaderText(), "Options - Alpha, Beta");
    text->text.assign(400, 'x');  // the summary is cut at 255 bytes and the line at 256
    EXPECT_EQ(group_->HeaderText().size(), 256u);
}

class GroupExpander : public qnftest::BoxFormTest {
protected:
    void SetUp() override {
        qnftest::BoxFormTest::SetUp();
        before_ = AddBox(form_->Root(), new TextBox(), 10, RECT{0, 0, 50, 20});
        expander_ = new CGroupExpander();
        AddBox(form_->Root(), expander_, 11, RECT{0, 30, 200, 40});
        for (int d = 0; d < 2; ++d) {
            auto* column = new CGroup();
            AddBox(expander_, column, static_cast<int16_t>(20 + d), RECT{100 * d, 0, 100 * d + 90, 10});
            for (int c = 0; c < 3; ++c) cells_[d][c] = AddBox(column, new TextBox(), static_cast<int16_t>(30 + 3 * d + c), RECT{0, 20 * c, 90, 20 * c + 18});
        }
        after_ = AddBox(form_->Root(), new TextBox(), 12, RECT{0, 200, 50, 220});
    }
    CBox* before_ = nullptr;
    CBox* after_ = nullptr;
    CGroupExpander* expander_ = nullptr;
    CBox* cells_[2][3] = {};
};

TEST_F(GroupExpander, MovesRowByRowAcrossTheColumns) {
    struct Case {
        int d, c;
        bool previous;
        int wantD, wantC;  // wantD -1: the box before the expander, 2: the box after it
    } cases[] = {
        {0, 0, false, 1, 0},  // across the row
        {1, 0, false, 0, 1},  // from the last column to the next row
        {1, 1, true, 0, 1},   // back across the row
        {0, 1, true, 1, 0},   // from the first column to the row before
        {1, 2, false, 2, 0},  // the very last cell: the box after
        {0, 0, true, -1, 0},  // the very first cell: the box before
    };
    for (const Case& c : cases) {
        CBox* from = cells_[c.d][c.c];
        CBox* got = from->GetParent()->GetAdjacentChild(from, c.previous);
        CBox* want = c.wantD < 0 ? before_ : c.wantD > 1 ? after_ : cells_[c.wantD][c.wantC];
        EXPECT_EQ(got, want) << c.d << "," << c.c << (c.previous ? " back" : " on");
    }
}

TEST_F(GroupExpander, AddingAChildDoesNotGrowTheExpander) {
    auto* column = new CGroup();
    column->Init(0, 25, RECT{0, 0, 500, 500});
    ASSERT_TRUE(expander_->AddChild(column, -1, true));
    EXPECT_EQ(expander_->Bounds().right, 200);
    EXPECT_EQ(expander_->Bounds().bottom, 40);
    EXPECT_FALSE(expander_->IsHidden());
    EXPECT_STREQ(expander_->GetClassName(), "CGroupExpander");
    EXPECT_TRUE(expander_->IsClass(82));
}

}  // namespace
