// Duplication lists: the template taken from the first item when the form names none, items
// built from it, addressing a box by id and item index, the current item with its highlight,
// adding before the current item, refusing to delete the last item, and a damaged template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_form_fixture.h"
#include "fields/duplication_list.h"
#include "runtime/memhandle.h"

namespace {

using qnftest::AddBox;
using qnftest::TextBox;

class DuplicationList : public qnftest::BoxFormTest {
protected:
    // A list at (10, 10) with one 30-high item holding box 12, its template taken from that item.
    void Build() {
        // The tests never delete the list themselves once it has been added to the form's root.
        list_ = new CDuplicationList();
        list_->Init(0, 70, RECT{10, 10, 310, 40});
        list_->expandSize_ = 1;
        // The offset equals the item height, so items stack without gaps and item 1 starts at 30.
        list_->vOffset_ = 30;
        list_->height_ = 30;
        ASSERT_TRUE(form_->Root()->AddChild(list_, -1, false));
        auto* item = new CDuplicationGroup();
        item->Init(0, 0, RECT{0, 0, 300, 30});
        AddBox(item, new TextBox("first"), 12, RECT{5, 5, 100, 25})->SetTabPos(1);
        ASSERT_TRUE(list_->AddChild(item, -1, true));
        // The item has to be in the list before this call, because with no form 9999 the template
        // is read from the first child.
        ASSERT_EQ(list_->SetValue(9999), 1);  // no such form: the first item is the template
    }
    // Null until Build runs, so each test calls Build first.
    CDuplicationList* list_ = nullptr;
};

TEST_F(DuplicationList, TemplateFromTheFirstItemBuildsItemsAddressedByIndex) {
    Build();
    EXPECT_GT(GetHandleLength(list_->Template()), 0u);
    // The item size is measured from the first item, 300 by 30.
    EXPECT_EQ(list_->ItemRect().bottom - list_->ItemRect().top, 30);
    EXPECT_EQ(list_->ItemRect().right, 300);
    int32_t value = 0;
    list_->GetValue(&value);
    EXPECT_EQ(value, 9999);
    EXPECT_TRUE(list_->ContainsId(12));
    EXPECT_FALSE(list_->ContainsId(13));
    // With no current item the new one goes to the end, and the call returns its index, 1.
    list_->Select(nullptr);
    ASSERT_EQ(list_->AddItemAtCurrent(), 1);  // appended: no BoxAdded
    EXPECT_TRUE(form_->added.empty());
    ASSERT_EQ(list_->CountChildren(), 2);
    // Index -1 addresses the last item, but -3 below finds nothing.
    CBox* last = list_->GetBoxByIdAndIndex(12, -1, false);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetParent(), list_->GetChild(1));
    EXPECT_EQ(list_->GetBoxByIdAndIndex(12, 0, false)->GetParent(), list_->GetChild(0));
    EXPECT_EQ(list_->GetBoxByIdAndIndex(12, -3, false), nullptr);
    EXPECT_TRUE(list_->GetChild(1)->Attrs() & kBoxSelectable);
    EXPECT_EQ(list_->GetChild(1)->Bounds().top, 30);
    int16_t id = 0;
    int32_t index = 0;
    list_->GetChild(1)->IsGroup();
    // The reverse lookup: from a box inside an item back to its id and the item's index.
    static_cast<CGroup*>(list_->GetChild(1))->GetChildAddress(last, &id, &index);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(index, 1);
}

TEST_F(DuplicationList, ClickMakesTheItemCurrentAndAddingGoesBeforeIt) {
    Build();
    list_->Select(nullptr);
    list_->AddItemAtCurrent();
    auto* second = static_cast<CDuplicationGroup*>(list_->GetChild(1));
    // Click takes absolute coordinates, so the rectangles must be up to date before one is read.
    list_->UpdateAbsoluteRects();
    const RECT abs = second->AbsoluteRect();
    // Box 12 ends 100 pixels into the item, so a click at 200 lands on the item itself and not on
    // the box.
    second->Click(abs.left + 200, abs.top + 10);
    EXPECT_EQ(list_->CurrentItem(), second);
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(list_->GetChild(0)->IsSelected());
    // the current item is framed in the highlight colour, two pixels deep
    form_->BeginDraw();
    second->Draw(7);
    HDC dc = GetCurrentDrawingContext();
    const RECT c = second->ContentRect();
    EXPECT_EQ(GetPixel(dc, c.left, c.top + 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, c.left + 1, c.top + 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_NE(GetPixel(dc, c.left + 2, c.top + 10), GetSysColor(COLOR_HIGHLIGHT));
    form_->EndDraw();
    ASSERT_EQ(list_->AddItemAtCurrent(), 1);
    ASSERT_EQ(form_->added.size(), 1u);
    // An item inserted before another is reported to the form with the list's id, 70, and the new
    // index, 1.
    EXPECT_EQ(form_->added[0], (std::pair<int16_t, int32_t>{70, 1}));
    // The old current item moves from 1 to 2, and the new item at 1 becomes the current one.
    EXPECT_EQ(list_->IndexOf(second), 2);
    EXPECT_EQ(list_->IndexOfCurrent(), 1);
}

TEST_F(DuplicationList, TheLastItemStaysUnlessTheListMayBeEmpty) {
    Build();
    // The only item cannot be deleted while the list may not be empty; -1 reports the refusal.
    EXPECT_EQ(list_->DeleteItemAt(-1), -1);
    EXPECT_EQ(list_->CountChildren(), 1);
    list_->AddItemAtCurrent();
    list_->AddItemAtCurrent();
    // Three items are trimmed down to one.
    list_->TrimItems(1);
    EXPECT_EQ(list_->CountChildren(), 1);
    list_->bAllowNoChildren_ = 1;
    list_->Select(static_cast<CDuplicationGroup*>(list_->GetChild(0)));
    EXPECT_EQ(list_->DeleteItemAt(-1), 0);
    EXPECT_EQ(list_->CountChildren(), 0);
    // Deleting the current item also clears the list's pointer to it, which would otherwise
    // dangle.
    EXPECT_EQ(list_->CurrentItem(), nullptr);
    EXPECT_EQ(list_->DeleteItemAt(-1), -1);
}

TEST_F(DuplicationList, ReplacingAnItemCopiesTheChosenValuesAndKeepsItCurrent) {
    Build();
    auto* old = static_cast<CDuplicationGroup*>(list_->GetChild(0));
    list_->Select(old);
    CBox* oldBox = list_->GetBoxByIdAndIndex(12, 0, false);
    ASSERT_NE(oldBox, nullptr);
    oldBox->SetAttrs(0x123);
    const std::string tip(300, 't');  // longer than any fixed buffer would take
    ASSERT_EQ(oldBox->SetProperty(124, tip.data(), static_cast<int32_t>(tip.size()), propCString), 0);
    // Each row gives a box id, a property number and a type to copy. Property 3 carries the
    // attributes, checked below as 0x123. Id 99 matches no box, and the replacement still
    // succeeds.
    const DuplicationCopyRow rows[] = {
        {12, 3, propLong}, {12, 124, propTextHandle}, {99, 3, propLong}, {0, 0, 0}, {12, 2, propRect}};
    ASSERT_TRUE(list_->ReplaceItemAt(9999, 0, rows));
    ASSERT_EQ(list_->CountChildren(), 1);
    CBox* item = list_->GetChild(0);
    // The old item may be gone by now, so only its address is compared and it is never used.
    EXPECT_NE(item, old);
    EXPECT_EQ(list_->CurrentItem(), item);
    CBox* newBox = list_->GetBoxByIdAndIndex(12, 0, false);
    ASSERT_NE(newBox, nullptr);
    EXPECT_EQ(newBox->Attrs(), 0x123u);
    std::string copied(400, '\0');
    // Goes in as the buffer's capacity, 400, and comes back as the length of the text, 300.
    int32_t length = static_cast<int32_t>(copied.size());
    ASSERT_EQ(newBox->GetProperty(124, copied.data(), &length, propTextHandle), 0);
    EXPECT_EQ(std::string(copied.data(), static_cast<size_t>(length)), tip);
    EXPECT_TRUE(form_->deleted.empty());  // a replaced item is not reported as deleted
    // There is no item 5, so nothing is replaced.
    EXPECT_FALSE(list_->ReplaceItemAt(9999, 5, rows));
}

TEST_F(DuplicationList, TabbingOutOfAnItemGoesOnInTheNextOne) {
    Build();
    list_->AddItemAtCurrent();
    auto* first = static_cast<CDuplicationGroup*>(list_->GetChild(0));
    CBox* inFirst = list_->GetBoxByIdAndIndex(12, 0, false);
    CBox* inSecond = list_->GetBoxByIdAndIndex(12, 1, false);
    ASSERT_NE(inSecond, nullptr);
    EXPECT_EQ(first->GetEdgeFocusBox(false), inFirst);
    // Starts out true so that the check below proves the call clears it.
    bool wrapped = true;
    // Each item holds a single focus box, so moving on from it has to leave the item.
    EXPECT_EQ(first->FindNextFocusBox(inFirst, false, &wrapped, 9), inSecond);
    EXPECT_FALSE(wrapped);
    auto* second = static_cast<CDuplicationGroup*>(list_->GetChild(1));
    EXPECT_EQ(second->FindNextFocusBox(inSecond, true, &wrapped, 9), inFirst);
    second->FindNextFocusBox(inSecond, false, &wrapped, 9);  // after the last item: wraps
    EXPECT_TRUE(wrapped);
}

TEST_F(DuplicationList, ADamagedTemplateGivesNoItemAndALogLine) {
    Build();
    const uint32_t whole = GetHandleLength(list_->Template());
    // More than 8 bytes, so cuts of 3 and 5 still leave part of the template.
    ASSERT_GT(whole, 8u);
    std::vector<uint8_t> bytes(whole);
    uint32_t count = whole;
    ASSERT_EQ(CopyHandleBytes(list_->Template(), bytes.data(), &count), 0);
    // the group's end record missing, a record cut in the middle, nothing at all
    for (uint32_t cut : {3u, 5u, whole}) {
        // Each round starts again from the saved bytes, so the cuts do not add up.
        ASSERT_EQ(SetHandleBytes(bytes.data(), list_->hDuplicationHandle_, whole - cut), 0);
        // Cleared each round, so a line found below belongs to this cut and not to an earlier one.
        ClearRecentMessages();
        const int32_t before = list_->CountChildren();
        EXPECT_EQ(list_->CreateChild(), nullptr) << cut;
        EXPECT_EQ(list_->AddItemAtCurrent(), -1) << cut;
        // A failed build must not leave a half-made item in the list.
        EXPECT_EQ(list_->CountChildren(), before);
        bool logged = false;
        for (const std::string& line : LogLines()) logged |= line.find("template cannot be read") != std::string::npos;
        EXPECT_TRUE(logged) << cut;
    }
    // the whole template still builds
    ASSERT_EQ(SetHandleBytes(bytes.data(), list_->hDuplicationHandle_, whole), 0);
    // Nothing cleared the current item here, so the new one goes in before it at index 0 and not
    // at the end.
    EXPECT_EQ(list_->AddItemAtCurrent(), 0);
}

}  // namespace
