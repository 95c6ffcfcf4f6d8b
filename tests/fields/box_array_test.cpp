// Box arrays in array mode: inserting and deleting items with the array growing and shrinking and
// the boxes behind it moving, refused insertions; wrapping arrays' rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_form_fixture.h"
#include "fields/box_array.h"
#include "fields/text_fields.h"

namespace {

using qnftest::AddBox;
using qnftest::TextBox;

// Matches any part of a line, so callers can look for a fragment without knowing what the log
// writes around it.
bool Logged(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

class BoxArray : public qnftest::BoxFormTest {
protected:
    // An array at (10, 10), 200 wide, with three items of 20 pixels, and a box behind it.
    void Build(uint32_t attrs) {
        // The array starts with no height, from 10 to 10, and each added item of 20 pixels makes
        // it grow, so three items leave it 60 high.
        array_ = new CBoxArray();
        array_->Init(attrs, 30, RECT{10, 10, 210, 10});
        array_->vOffset_ = 20;
        array_->height_ = 20;
        ASSERT_TRUE(form_->Root()->AddChild(array_, -1, false));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(array_->AddChild(new TextBox("item"), -1, true));
        // Added after the items, so the array's growth during the set-up does not push it and it
        // starts at 100 in every test.
        behind_ = AddBox(form_->Root(), new TextBox(), 31, RECT{10, 100, 100, 120});
    }
    CBoxArray* array_ = nullptr;
    CBox* behind_ = nullptr;
};

// A fourth item takes the array from 60 to 80 pixels. Without attributes the box behind moves
// along, from 100 to 120; with kBoxRelayoutAll it stays at 100. Deleting the item undoes both.
TEST_F(BoxArray, InsertingAtTheEndGrowsTheArrayAndMovesTheBoxesBehind) {
    struct Case {
        uint32_t attrs;
        int behindAfterInsert;
    } cases[] = {{0, 120}, {kBoxRelayoutAll, 100}};
    for (const Case& c : cases) {
        // Both cases share one form, so the first round's boxes are cleared away. Build then
        // points array_ and behind_ at new boxes.
        form_->Root()->DeleteAllChildren();
        Build(c.attrs);
        EXPECT_EQ(array_->Bounds().bottom - array_->Bounds().top, 60);
        auto* item = new TextBox("new");
        ASSERT_TRUE(array_->AddChild(item, -1, true));
        // Item bounds are relative to the array: three items of 20 put the new one at 60 to 80,
        // and its right edge is 200 although the array itself ends at 210.
        EXPECT_EQ(item->Bounds().top, 60);
        EXPECT_EQ(item->Bounds().bottom, 80);
        EXPECT_EQ(item->Bounds().right, 200);
        EXPECT_EQ(item->ID(), 0);
        EXPECT_EQ(array_->Bounds().bottom - array_->Bounds().top, 80);
        EXPECT_EQ(behind_->Bounds().top, c.behindAfterInsert) << c.attrs;
        ASSERT_TRUE(array_->DeleteChild(item));
        EXPECT_EQ(array_->Bounds().bottom - array_->Bounds().top, 60);
        EXPECT_EQ(behind_->Bounds().top, 100) << c.attrs;
    }
}

// Inserting at index 1 gives the new item the slot at 20 and shifts the two later items from 20
// and 40 to 40 and 60.
TEST_F(BoxArray, InsertingInTheMiddleMovesTheLaterItemsAndBadIndexesFail) {
    Build(0);
    auto* item = new TextBox("middle");
    ASSERT_TRUE(array_->AddChild(item, 1, true));
    EXPECT_EQ(item->Bounds().top, 20);
    EXPECT_EQ(array_->GetChild(2)->Bounds().top, 40);
    EXPECT_EQ(array_->GetChild(3)->Bounds().top, 60);
    auto* refused = new TextBox("refused");
    // An index of -1 appends, but -6 is refused. A refused box still belongs to the caller, which
    // is why it is deleted here.
    EXPECT_FALSE(array_->AddChild(refused, -6, true));
    delete refused;
    EXPECT_TRUE(Logged(LogLines(), "InsertChild - where < 0"));
    // This box lives on the stack and is not in the array, so DeleteChild must fail without
    // touching it. The log line shows the failed lookup, -1, and the unchanged count of 4.
    TextBox stranger("stranger");
    EXPECT_FALSE(array_->DeleteChild(&stranger));
    EXPECT_TRUE(Logged(LogLines(), "SubIndex=-1  NumChildren=4"));
    EXPECT_EQ(array_->CountChildren(), 4);
    // the item count: the array follows it
    array_->childType_ = 10;
    // Going from four items to two leaves 2 * 20 = 40 pixels.
    array_->SetChildCount(2);
    EXPECT_EQ(array_->Bounds().bottom - array_->Bounds().top, 40);
    EXPECT_STREQ(array_->GetClassName(), "CBoxArray");
    EXPECT_TRUE(array_->IsClass(37));
}

class WrappingBoxArray : public qnftest::BoxFormTest {
protected:
    // Adds an empty array of the given width at the form's origin with a row height of 20, so the
    // expected positions can be worked out from zero.
    CWrappingBoxArray* Make(int width) {
        auto* array = new CWrappingBoxArray();
        array->Init(0, 40, RECT{0, 0, width, 20});
        array->vOffset_ = 20;
        EXPECT_TRUE(form_->Root()->AddChild(array, -1, false));
        return array;
    }
};

// An item of best width 100 ends 106 pixels after its left edge, and the next starts one pixel
// further on. The third would run from 214 to 320, past 300, so it wraps to a row at 21 and, being
// last, is stretched to the right edge.
TEST_F(WrappingBoxArray, ItemsFlowInRowsAndTheLastReachesTheRightEdge) {
    CWrappingBoxArray* array = Make(300);
    TextBox* items[3];
    for (TextBox*& item : items) {
        item = new TextBox("text", 100);
        ASSERT_TRUE(array->AddChild(item, -1, false));
    }
    struct Want {
        int left, top, right, bottom;
    } want[] = {{0, 0, 106, 20}, {107, 0, 213, 20}, {0, 21, 300, 41}};
    for (int i = 0; i < 3; ++i) {
        const RECT& r = items[i]->Bounds();
        EXPECT_EQ(r.left, want[i].left) << i;
        EXPECT_EQ(r.top, want[i].top) << i;
        EXPECT_EQ(r.right, want[i].right) << i;
        EXPECT_EQ(r.bottom, want[i].bottom) << i;
    }
    EXPECT_EQ(array->Bounds().bottom, 41);  // the rows' height
    // an item without data takes 101 pixels
    items[0]->text.clear();
    // The text was changed directly in the item, so the array has to be told before it arranges
    // its items again.
    array->ChildChanged(items[0]);
    EXPECT_EQ(items[0]->Bounds().right, 101 + 5);
    TextBox stranger("stranger");
    array->ChildChanged(&stranger);  // not held: nothing happens
    EXPECT_EQ(items[2]->Bounds().right, 300);
}

// Widening the first item pushes the edited field to the right, and the open editor has to move
// with it rather than stay at its old place.
TEST_F(WrappingBoxArray, TheEditorOfAnEditedItemFollowsIt) {
    CWrappingBoxArray* array = Make(400);
    array->SetAttrs(kBoxEditable);
    auto* first = new TextBox("one", 60);
    ASSERT_TRUE(array->AddChild(first, -1, false));
    auto* field = new CStringField();
    field->Init(kBoxEditable, 0, RECT{0, 0, 100, 20});
    field->SetData("two", 3);
    ASSERT_TRUE(array->AddChild(field, -1, false));
    // The focus is set first because the editor is opened for the box that has it.
    form_->SetFocusBox(field, 1);
    form_->OpenEditor();
    ASSERT_NE(form_->Editor(), nullptr);
    first->bestWidth = 120;
    array->ChildChanged(first);
    RECT frame{};
    form_->Editor()->GetFrame(&frame);
    // The first item now ends at 120 + 1 + 5 = 126, so the field starts at 127; with the earlier
    // width of 60 it started at 67.
    EXPECT_EQ(field->Bounds().left, 121 + 5 + 1);
    EXPECT_EQ(frame.left, field->AbsoluteRect().left + 15);
    form_->DestroyEditor();
}

// Items 0 and 1 share the first row and item 2 is alone in the second. Right, down, up and left
// therefore visit 1, 2, 1 and 0; backspace, key 8, is accepted on the first item but leaves the
// focus there.
TEST_F(WrappingBoxArray, ArrowKeysMoveAlongTheRowsAndBetweenThem) {
    CWrappingBoxArray* array = Make(300);
    TextBox* items[3];
    for (TextBox*& item : items) {
        item = new TextBox("text", 100);
        ASSERT_TRUE(array->AddChild(item, -1, false));
    }
    struct Step {
        int key;
        int to;
    } steps[] = {{39, 1}, {40, 2}, {38, 1}, {37, 0}, {8, 0}};
    form_->SetFocusBox(items[0], 1);
    EXPECT_TRUE(array->PreviewKey(39));
    for (const Step& step : steps) {
        // The right-arrow key was already sent before the loop, so its step only checks where the
        // focus went.
        if (step.key != 39) {
            EXPECT_TRUE(array->PreviewKey(step.key)) << step.key;
        }
        EXPECT_EQ(form_->FocusBox(), items[step.to]) << step.key;
    }
    // Return is no movement key here, so the array leaves it to others by answering false.
    EXPECT_FALSE(array->PreviewKey(13));
}

// The wrapping array refuses the same misuse as the plain one but logs it under its own class
// name, and neither failure changes its single item.
TEST_F(WrappingBoxArray, BadIndexesAreLoggedAndFail) {
    CWrappingBoxArray* array = Make(300);
    auto* item = new TextBox("one");
    ASSERT_TRUE(array->AddChild(item, -1, false));
    auto* refused = new TextBox("two");
    EXPECT_FALSE(array->AddChild(refused, -3, false));
    delete refused;
    TextBox stranger("stranger");
    EXPECT_FALSE(array->DeleteChild(&stranger));
    const std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(Logged(lines, "CWrappingBoxArray::InsertChild - where < 0"));
    EXPECT_TRUE(Logged(lines, "CWrappingBoxArray::DeleteChild SubIndex=-1  NumChildren=1"));
    ASSERT_TRUE(array->DeleteChild(item));
    EXPECT_EQ(array->CountChildren(), 0);
    EXPECT_STREQ(array->GetClassName(), "CWrappingBoxArray");
    EXPECT_TRUE(array->IsClass(12));
}

}  // namespace
