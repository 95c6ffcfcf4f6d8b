// Boxes: fonts and sizes by inheritance, the OtherFields rules, reading fix-ups, visibility,
// disabling and editing through the tree, and the catalogue classes' factories.
#include <gtest/gtest.h>

#include <cstring>

#include "box_fixture.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/ui/testhooks.h"
#include "runtime/memblock.h"
#include "runtime/objects/prop_list_stream.h"
#include "runtime/services/settings.h"

namespace qnwtest {
namespace {

using BoxFonts = BoxTest;

TEST_F(BoxFonts, UnsetFontAndSizeUnderAnUnsetRootGiveFontOneAtTheSettingsSize) {
    const int16_t saved = GetDefaultTextSize();
    // The size comes from this setting, so it is given a known value here and the saved one is put
    // back at the end for later tests.
    SetDefaultTextSize(13);
    CBox* box = AddBox(&pane.root, 1, {0, 0, 10, 10});
    int16_t font = -9, size = -9;
    box->ResolveFont(&font, &size);
    EXPECT_EQ(font, 1);
    EXPECT_EQ(size, 13);
    SetDefaultTextSize(saved);
}

TEST_F(BoxFonts, MinusOneIsTheDefaultSizeEvenUnderASizedParent) {
    auto* group = AddBox<CGroup>(&pane.root, 2, {0, 0, 50, 50});
    group->fontSize_ = 14;
    group->font_ = 3;
    CBox* box = AddBox(group, 1, {0, 0, 10, 10});
    int16_t font = 0, size = 0;
    // Neither value was set on the box, so both come from the group: font 3 and size 14.
    box->ResolveFont(&font, &size);
    EXPECT_EQ(font, 3);
    EXPECT_EQ(size, 14);
    // A size of -1 differs from an unset one: it asks for the default size and stops the search,
    // so the group's 14 no longer counts. The font is still inherited.
    box->fontSize_ = -1;
    box->ResolveFont(&font, &size);
    EXPECT_EQ(size, DefaultFontSize());
    box->font_ = -5;  // negative is font 0, whose default size is always 10
    box->ResolveFont(&font, &size);
    EXPECT_EQ(font, 0);
    EXPECT_EQ(size, 10);
}

using BoxRules = BoxTest;

TEST_F(BoxRules, HideOnOneAndShowOnZero) {
    auto* source = AddBox<ValueBox>(&pane.root, 1, {0, 0, 10, 10});
    CBox* target = AddBox(&pane.root, 200, {0, 20, 10, 30});
    // A rule reads trigger, slash, target id, colon, action, and a semicolon separates rules.
    // SetValue on the source runs the rules whose trigger matches the new value.
    SetRules(source, "1/200:H;0/200:S");
    ASSERT_EQ(source->RuleCount(), 2);
    source->SetValue(1);
    EXPECT_TRUE(target->IsHidden());
    source->SetValue(0);
    EXPECT_FALSE(target->IsHidden());
}

TEST_F(BoxRules, ARangeInHexSetsTheValueForEachValueOfTheRangeOnly) {
    auto* source = AddBox<ValueBox>(&pane.root, 1, {0, 0, 10, 10});
    auto* target = AddBox<ValueBox>(&pane.root, 300, {0, 20, 10, 30});
    SetRules(source, "2-5/300:x1F");
    ASSERT_EQ(source->RuleCount(), 1);
    for (int32_t v : {2, 3, 5}) {
        // The target is cleared before each source value, so 31, which is hex 1F, has to be
        // written anew in each round.
        target->value = 0;
        source->SetValue(v);
        EXPECT_EQ(target->value, 31) << v;
    }
    target->value = 0;
    // 6 and 1 lie just outside the two ends of the range.
    source->SetValue(6);
    source->SetValue(1);
    EXPECT_EQ(target->value, 0);
}

TEST_F(BoxRules, CopyingSetsTheTargetOnlyWhenItsValueDiffersAndTellsTheForm) {
    auto* source = AddBox<ValueBox>(&pane.root, 1, {0, 0, 10, 10});
    auto* target = AddBox<ValueBox>(&pane.root, 12, {0, 20, 10, 30});
    SetRules(source, "5/12:=");
    // The target already holds the source's value, so it is not set and the form hears of no
    // change. With 4 in the target the same rule sets it once and reports it once.
    target->value = 5;
    source->SetValue(5);
    EXPECT_EQ(target->sets, 0);
    EXPECT_TRUE(pane.changed.empty());
    target->value = 4;
    source->SetValue(5);
    EXPECT_EQ(target->sets, 1);
    EXPECT_EQ(target->value, 5);
    ASSERT_EQ(pane.changed.size(), 1u);
    EXPECT_EQ(pane.changed[0], target);
}

TEST_F(BoxRules, RulesThatPointAtEachOtherDoNotRecurse) {
    auto* a = AddBox<ValueBox>(&pane.root, 1, {0, 0, 10, 10});
    auto* b = AddBox<ValueBox>(&pane.root, 2, {0, 20, 10, 30});
    // Before the slash = matches any value; after the colon it copies the source's value. So a
    // copies its 3 to b, and b answers by setting a to 7.
    SetRules(a, "=/2:=");
    SetRules(b, "=/1:7");
    a->SetValue(3);
    // b got 3 and its own rule set a to 7; a's rules were running, so b was not set again.
    EXPECT_EQ(b->value, 3);
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(b->sets, 1);
}

TEST_F(BoxRules, NothingRunsWithoutAFormInTheDesignStateOrWhileDeferred) {
    auto* source = AddBox<ValueBox>(&pane.root, 1, {0, 0, 10, 10});
    CBox* target = AddBox(&pane.root, 2, {0, 20, 10, 30});
    SetRules(source, "1/2:H");
    // The causes are tried one at a time: deferral is switched off again before the design state
    // is set, so a rule that ran could not hide behind the other condition.
    pane.defersRules = true;
    source->SetValue(1);
    EXPECT_FALSE(target->IsHidden());
    pane.defersRules = false;
    pane.state = 2;
    source->SetValue(1);
    EXPECT_FALSE(target->IsHidden());
    // This group hangs under no form, so the rule is held back even though source and target share
    // a parent.
    CGroup loose;
    auto* alone = AddBox<ValueBox>(&loose, 1, {0, 0, 1, 1});
    CBox* other = AddBox(&loose, 2, {0, 0, 1, 1});
    SetRules(alone, "1/2:H");
    alone->SetValue(1);
    EXPECT_FALSE(other->IsHidden());
}

TEST_F(BoxRules, TargetsAreFoundInTheParentThenThroughTheFormRoot) {
    auto* group = AddBox<CGroup>(&pane.root, 50, {0, 0, 100, 100});
    auto* source = AddBox<ValueBox>(group, 1, {0, 0, 10, 10});
    CBox* far = AddBox(&pane.root, 60, {0, 200, 10, 210});
    auto* farGroup = AddBox<CGroup>(&pane.root, 70, {0, 300, 10, 310});
    // Ids 60 and 70 are outside the source's group, so the search in the parent finds nothing and
    // goes on from the form's root. Id 99 names no box and has no effect.
    SetRules(source, "1/60:P;1/70:H;1/99:H");
    source->SetValue(1);
    EXPECT_TRUE(far->IsDisabled());
    EXPECT_TRUE(farGroup->IsHidden());
}

TEST(BoxRuleText, ParsesRowsAsTheRuleSyntaxSays) {
    struct Case {
        const char* text;
        std::vector<BoxRule> rows;
    };
    // A row holds first, last, target and action. A single value gives the same first and last,
    // two action letters give two rows, and a number as the action is the value to set. Text
    // without a target gives no row, and blanks and carriage returns are skipped.
    const Case cases[] = {
        {"1-3/7:H", {{1, 3, 7, kRuleHide}}},
        {"1/200:H;0/200:S", {{1, 1, 200, kRuleHide}, {0, 0, 200, kRuleShow}}},
        {"4/9:U:E", {{4, 4, 9, kRuleEnable}, {4, 4, 9, kRuleEditable}}},
        {"=/5:D", {{kRuleAnyValue, kRuleAnyValue, 5, kRuleReadOnly}}},
        {"2/3:x1f;", {{2, 2, 3, 31}}},
        {"7/8:12", {{7, 7, 8, 12}}},
        {"", {}},
        {"5", {}},
        {"1 /\r2 : P", {{1, 1, 2, kRuleDisable}}},
    };
    for (const Case& c : cases) {
        BoxRule* rows = nullptr;
        int32_t count = -1;
        ASSERT_TRUE(ParseOtherFieldsRules(c.text, static_cast<uint32_t>(std::strlen(c.text)), &rows, &count));
        ASSERT_EQ(count, static_cast<int32_t>(c.rows.size())) << c.text;
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(rows[i].first, c.rows[i].first) << c.text;
            EXPECT_EQ(rows[i].last, c.rows[i].last) << c.text;
            EXPECT_EQ(rows[i].target, c.rows[i].target) << c.text;
            EXPECT_EQ(rows[i].action, c.rows[i].action) << c.text;
        }
        // The parser hands out the row block and the caller releases it, in the cases with no rows
        // as well.
        FreeBlock(rows);
    }
}

// Mended: a huge range is one row, letters are no digits, and a number beyond 32 bits drops its rule.
TEST(BoxRuleText, HugeRangesStrayBytesAndOverlongNumbersStayBounded) {
    BoxRule* rows = nullptr;
    int32_t count = 0;
    const char* huge = "0-2147483647/5:H";
    // The row keeps just the two ends of the range. One row per value would mean more than two
    // billion rows from a short text.
    ASSERT_TRUE(ParseOtherFieldsRules(huge, static_cast<uint32_t>(std::strlen(huge)), &rows, &count));
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(RuleMatches(rows[0], 0));
    EXPECT_TRUE(RuleMatches(rows[0], 2147483647));
    // The range holds the "any value" trigger, so (as one row per value would) it fires for all.
    EXPECT_TRUE(RuleMatches(rows[0], -1));
    FreeBlock(rows);
    const char* bounded = "0-1000/5:H";
    // This range does not contain the any-value trigger, so the values just outside it, -1 and
    // 1001, do not match.
    ASSERT_TRUE(ParseOtherFieldsRules(bounded, static_cast<uint32_t>(std::strlen(bounded)), &rows, &count));
    ASSERT_EQ(count, 1);
    EXPECT_FALSE(RuleMatches(rows[0], -1));
    EXPECT_FALSE(RuleMatches(rows[0], 1001));
    FreeBlock(rows);

    const char* stray = "1q/200:H";
    ASSERT_TRUE(ParseOtherFieldsRules(stray, static_cast<uint32_t>(std::strlen(stray)), &rows, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(rows[0].first, 1);
    EXPECT_EQ(rows[0].last, 1);
    FreeBlock(rows);

    // The middle number does not fit 32 bits. Its rule is dropped alone, and the neighbours keep
    // their order: targets 2 and 5.
    const char* overlong = "1/2:H;99999999999/3:H;4/5:S";
    ASSERT_TRUE(ParseOtherFieldsRules(overlong, static_cast<uint32_t>(std::strlen(overlong)), &rows, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(rows[0].target, 2);
    EXPECT_EQ(rows[1].target, 5);
    FreeBlock(rows);
}

TEST(BoxRuleText, TheAnyTriggerInsideARangeStillFiresForEveryValue) {
    // -50 lies below the range, yet it matches because the upper end is the any-value trigger
    // itself. The plain range 1 to 3 refuses 4.
    BoxRule rule{1, kRuleAnyValue, 2, kRuleHide};
    EXPECT_TRUE(RuleMatches(rule, -50));
    BoxRule plain{1, 3, 2, kRuleHide};
    EXPECT_FALSE(RuleMatches(plain, 4));
}

using BoxReading = BoxTest;

TEST_F(BoxReading, WithoutOwnColoursBothColourWordsAreZeroed) {
    CBox* box = AddBox(&pane.root, 1, {0, 0, 10, 10});
    box->foreClr_ = 0x11223300;
    box->backClr_ = 0x44556600;
    // Attaching is the step that applies the reading rules, so the colours are stored first.
    // Without kBoxOwnColours both words are cleared, whatever they held.
    box->AttachToOwner(&pane.root, 0);
    EXPECT_EQ(box->foreClr_, 0u);
    EXPECT_EQ(box->backClr_, 0u);
}

TEST_F(BoxReading, OwnColoursKeepTheWordsAndMarkTheBackColour) {
    CBox* a = AddBox(&pane.root, 1, {0, 0, 10, 10}, kBoxOwnColours);
    a->foreClr_ = 0;
    a->backClr_ = 0x000000FF;  // the low byte is kept as stored
    a->AttachToOwner(&pane.root, 0);
    EXPECT_EQ(a->backClr_, 0x000000FFu);
    EXPECT_TRUE(a->Attrs2() & kBoxBackSet);
    CBox* b = AddBox(&pane.root, 2, {0, 0, 10, 10}, kBoxOwnColours);
    // With own colours but both words zero, the background gets the value 0xa0a000 and kBoxBackSet
    // stays off, so it can still be told from a colour that was stored.
    b->foreClr_ = b->backClr_ = 0;
    b->AttachToOwner(&pane.root, 0);
    EXPECT_EQ(b->backClr_, 0xa0a000u);
    EXPECT_FALSE(b->Attrs2() & kBoxBackSet);
}

TEST_F(BoxReading, ATabPositionInsideAFixedListIsCleared) {
    CBox* list = CreateBoxByClassId(37);
    ASSERT_NE(list, nullptr);
    list->Init(0, 5, {0, 0, 50, 50});
    pane.root.AddChild(list, -1, true);
    CBox* cell = AddBox(static_cast<CGroup*>(list), 1, {0, 0, 10, 10});
    cell->SetTabPos(4);
    // The position is lost on attaching because the owner is a fixed list. The form is also told
    // at least once, which the fixture counts in renumberClears.
    cell->AttachToOwner(list, 0);
    EXPECT_EQ(cell->TabPos(), 0);
    EXPECT_GE(pane.renumberClears, 1);
}

TEST(BoxText, APasswordOfOneHundredCharactersShowsEightyFiveBullets) {
    // Up to some length one bullet stands for one character, as with 3; longer text is capped, so
    // 100 characters give 85.
    EXPECT_EQ(CBox::PasswordBulletCount(100), 85);
    EXPECT_EQ(CBox::PasswordBulletCount(3), 3);
    EXPECT_EQ(CBox::PasswordBulletCount(0), 0);
}

using BoxTree = BoxTest;

TEST_F(BoxTree, DisablingStopsAtThePaneBox) {
    auto* group = AddBox<CGroup>(&pane.root, 1, {0, 0, 50, 50}, kBoxDisabled);
    CBox* inside = AddBox(group, 2, {0, 0, 10, 10});
    EXPECT_TRUE(inside->IsDisabled());
    // The root is disabled (0x80) yet its children are not disabled through it.
    CBox* top = AddBox(&pane.root, 3, {0, 0, 10, 10});
    EXPECT_TRUE(pane.root.Attrs() & kBoxDisabled);
    EXPECT_FALSE(top->IsDisabled());
    // The search for a disabled ancestor goes upward and ends at the nearest pane box. The
    // disabled group lies above this one, so it does not reach the box below.
    auto* inner = AddBox<CPaneBox>(group, 4, {0, 0, 10, 10});
    CBox* belowInner = AddBox(inner, 5, {0, 0, 5, 5});
    EXPECT_FALSE(belowInner->IsDisabled());
}

TEST_F(BoxTree, EditableNeedsTheBitOnEveryAncestorOrAnAlwaysEditableOne) {
    auto* group = AddBox<CGroup>(&pane.root, 1, {0, 0, 50, 50}, kBoxEditable);
    CBox* box = AddBox(group, 2, {0, 0, 10, 10}, kBoxEditable);
    EXPECT_TRUE(box->IsEditable());
    // The box keeps its own bit here; losing the group's bit is enough to make it read-only. The
    // group's always-editable bit then outweighs the missing one.
    group->SetEditable(false);
    EXPECT_FALSE(box->IsEditable());
    group->SetAttrs2(kBoxAlwaysEditable);
    EXPECT_TRUE(box->IsEditable());
}

TEST_F(BoxTree, HidingTheFocusedBoxDropsTheFormsFocusAndRefitsTheParent) {
    auto* group = AddBox<CGroup>(&pane.root, 1, {10, 10, 10, 10});
    CBox* a = AddBox(group, 2, {0, 0, 30, 20});
    // The box that is 50 high is hidden and must not count: the group reaches 10 + 30 = 40 and 10
    // + 20 = 30. Counting it would put the bottom at 60.
    AddBox(group, 3, {0, 0, 10, 50})->SetVisible(false);
    EXPECT_EQ(group->Bounds().right, 40);
    EXPECT_EQ(group->Bounds().bottom, 30);
    pane.focus = a;
    // SetVisible returns the earlier state, so hiding a visible box gives true and showing a
    // hidden one gives false. With no visible child left the group shrinks to its corner at 10,
    // 10.
    EXPECT_TRUE(a->SetVisible(false));
    EXPECT_EQ(pane.focusDrops, 1);
    EXPECT_EQ(group->Bounds().right, 10);
    EXPECT_EQ(group->Bounds().bottom, 10);
    EXPECT_FALSE(a->SetVisible(true));
    EXPECT_EQ(group->Bounds().right, 40);
}

// Mended: a damaged rectangle record could carry 32-bit edges whose sums overflow.
TEST_F(BoxTree, StoredBoundsKeepSixteenBitEdges) {
    CBox* box = AddBox(&pane.root, 1, {0, 0, 10, 10});
    const PropRect huge{2000000000, -2000000000, 40000, 5};
    // The record holds four 32-bit edges, 16 bytes in all. Each is limited by itself to the 16-bit
    // range, so 40000 becomes 32767 while 5 stays as it is.
    ASSERT_EQ(box->SetProperty(2, &huge, 16, propRect), 0);
    EXPECT_EQ(box->Bounds().left, 32767);
    EXPECT_EQ(box->Bounds().top, -32768);
    EXPECT_EQ(box->Bounds().right, 32767);
    EXPECT_EQ(box->Bounds().bottom, 5);
}

TEST_F(BoxTree, AbsoluteRectanglesAddEveryAncestorsCorner) {
    pane.root.SetBounds({5, 6, 200, 200});
    auto* group = AddBox<CGroup>(&pane.root, 1, {10, 20, 100, 100});
    CBox* box = AddBox(group, 2, {1, 2, 11, 12});
    // The corners of the root, the group and the box add up: 5 + 10 + 1 = 16 across and 6 + 20 + 2
    // = 28 down. The right edge is 5 + 10 + 11 = 26.
    EXPECT_EQ(box->AbsoluteRect().left, 16);
    EXPECT_EQ(box->AbsoluteRect().top, 28);
    EXPECT_EQ(box->AbsoluteRect().right, 26);
}

TEST_F(BoxTree, SelectableBoxesFollowClicksAndKeys) {
    CBox* box = AddBox(&pane.root, 1, {0, 0, 10, 10}, kBoxSelectable);
    // The click selects the box and the space bar then turns it off again, while the keys 1 and 0
    // set and clear it outright. Without kBoxSelectable a click changes nothing.
    box->Click(1, 1);
    EXPECT_TRUE(box->IsSelected());
    box->DoKey(' ', 0);
    EXPECT_FALSE(box->IsSelected());
    box->DoKey('1', 0);
    EXPECT_TRUE(box->IsSelected());
    box->DoKey('0', 0);
    EXPECT_FALSE(box->IsSelected());
    CBox* plain = AddBox(&pane.root, 2, {0, 0, 10, 10});
    plain->Click(1, 1);
    EXPECT_FALSE(plain->IsSelected());
}

TEST_F(BoxTree, OldLayoutAdjustmentsGoByClass) {
    struct Case {
        int32_t classId;
        uint32_t attrs;
        RECT expected;
    };
    // The rows start from the square 10, 10, 20, 20 and list left, top, right, bottom. Class 12
    // moves up by 1; class 17 grows by 1 on each side, but just when framed; class 24 is left
    // alone.
    const Case cases[] = {
        {12, 0, {10, 9, 20, 19}},  {17, kBoxFramed, {9, 9, 21, 21}}, {17, kBoxEditable, {10, 10, 20, 20}},
        {20, 0, {8, 8, 22, 22}},   {27, 0, {7, 9, 23, 25}},          {29, 0, {7, 7, 23, 23}},
        {24, 0, {10, 10, 20, 20}},
    };
    for (const Case& c : cases) {
        CBox* box = CreateBoxByClassId(c.classId);
        ASSERT_NE(box, nullptr) << c.classId;
        box->Init(c.attrs, 1, {10, 10, 20, 20});
        pane.root.AddChild(box, -1, false);
        box->AdjustOldBounds();
        EXPECT_EQ(box->Bounds().left, c.expected.left) << c.classId;
        EXPECT_EQ(box->Bounds().top, c.expected.top) << c.classId;
        EXPECT_EQ(box->Bounds().right, c.expected.right) << c.classId;
        EXPECT_EQ(box->Bounds().bottom, c.expected.bottom) << c.classId;
    }
}

TEST_F(BoxTree, DataItemsAndToolTipsKeepCopies) {
    CBox* box = AddBox(&pane.root, 1, {0, 0, 10, 10});
    EXPECT_EQ(box->QueueData(81, "abc", 3), 0);
    EXPECT_EQ(box->QueueData(82, "xy", 2), 0);
    ASSERT_NE(box->FindQueuedData(81), nullptr);
    EXPECT_EQ(GetHandleLength(box->FindQueuedData(81)->data), 3u);
    EXPECT_EQ(box->FindQueuedData(83), nullptr);
    // The buffer is filled beforehand so the check can see that a box without a tip writes an
    // empty string. Its result is 0, the same as for a null buffer.
    char tip[8] = "zzzz";
    EXPECT_EQ(box->GetToolTipText(tip, 8), 0);
    EXPECT_EQ(tip[0], 0);
    box->SetProperty(124, "Hello tips", 10, propTextHandle);
    // The limit of 5 cuts the ten-character tip, and the result is the number of characters
    // copied. The string is built from that count.
    EXPECT_EQ(box->GetToolTipText(tip, 5), 5);
    EXPECT_EQ(std::string(tip, 5), "Hello");
    EXPECT_EQ(box->GetToolTipText(nullptr, 5), 0);
}

class PressBox : public CBox {
public:
    // Keeps the arguments in call order, so the test can compare the whole sequence of drawing
    // steps instead of the last one.
    void DrawPressed(int pressed, int hot) override { calls.emplace_back(pressed, hot); }
    std::vector<std::pair<int, int>> calls;
};

TEST_F(BoxTree, TrackingTheMouseReportsEnteringLeavingAndWhereItWasReleased) {
    auto* box = AddBox<PressBox>(&pane.root, 1, {10, 10, 30, 30});
    // The pointer starts inside, leaves and is released outside. This gives a pressed draw, a
    // normal one, and a last one with hot 2; the result 0 says that the release missed the box.
    qnui::ScriptPointer({{20, 20, true, false, 3}, {50, 50, true, false, 3}, {50, 50, false, false, 1}});
    EXPECT_EQ(box->TrackMouse(), 0);
    EXPECT_EQ(box->calls, (std::vector<std::pair<int, int>>{{1, 0}, {0, 0}, {0, 2}}));
    EXPECT_EQ(box->StateFlags() & 0x8, 0u);
    box->calls.clear();
    // Starting outside draws nothing until the pointer enters. The point 30, 30 is the box's right
    // and bottom corner and still counts as inside, so the release gives hot 1 and the result 1.
    qnui::ScriptPointer({{50, 50, true, false, 3}, {30, 30, true, false, 3}, {30, 30, false, false, 1}});
    EXPECT_EQ(box->TrackMouse(), 1);
    EXPECT_EQ(box->calls, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}));
    qnui::ScriptPointer({{0, 0, false, false, 1}});
    EXPECT_EQ(box->TrackMouse(), 1);  // the button is already up
    CBox alone;
    EXPECT_EQ(alone.TrackMouse(), 0);  // no form
}

using BoxClasses = BoxTest;

TEST_F(BoxClasses, APictureFieldIsBuiltAsABlobField) {
    CBox* box = CreateBoxByClassId(34);
    // The factory answers class 34 with a box of class 36. The box also counts as the classes it
    // derives from, but not as 34, so code that asks for 34 will not find it.
    ASSERT_NE(box, nullptr);
    for (int32_t id : {36, 31, 14, 10}) EXPECT_TRUE(box->IsClass(id)) << id;
    EXPECT_FALSE(box->IsClass(34));
    EXPECT_EQ(box->GetClassId(), 36);
    EXPECT_STREQ(box->GetClassName(), "CBlobField");
    box->Dispose();
}

TEST_F(BoxClasses, OnlyBoxClassesAreMadeIntoBoxes) {
    // A null result means the id is not that of a box, and callers have to test for it before
    // using the pointer.
    for (int32_t id : {299, 39, 40, 50, 75, 77, 1, 55}) EXPECT_EQ(CreateBoxByClassId(id), nullptr) << id;
    CBox* list = CreateBoxByClassId(84);
    ASSERT_NE(list, nullptr);
    for (int32_t id : {84, 61, 28, 91, 20, 14, 10}) EXPECT_TRUE(list->IsClass(id)) << id;
    EXPECT_FALSE(list->IsGroup());
    list->Dispose();
    CBox* tabs = CreateBoxByClassId(63);
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->IsGroup());
    tabs->Dispose();
}

TEST_F(BoxClasses, TheComboBoxTableIsTheCataloguesRowList) {
    const PropertyTableEntry* table = CatalogueBoxTable(61);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0].name, "CComboBoxField");
    EXPECT_EQ(table[0].id, 61);
    const char* expected[] = {"ID",     "Bounds", "Attrs",        "Attrs2",     "Cmd",       "Font",
                              "FontSize", "ForeClr", "BackClr",   "TabPos",     "hScript",   "hOtherFields",
                              "hToolTip", "EndGradient", "Value", "Multiplier", "Min",       "Max",
                              "Increment", "hSprintfFmt", "hText", "MaxChars",  "ChoiceAttrs", "hEnums",
                              "ChoiceIconID", "ComboType"};
    int n = 0;
    // Entry 0 names the class itself, so the properties start at entry 1 and end at the row with
    // id 0. A table that is too long stops at the assertion before expected is read past its end;
    // one that is too short fails the count below.
    for (const PropertyTableEntry* e = table + 1; e->id != 0; ++e, ++n) {
        ASSERT_LT(n, 26);
        EXPECT_STREQ(e->name, expected[n]);
    }
    EXPECT_EQ(n, 26);
}

TEST_F(BoxClasses, StandInsKeepTheirDeclaredPropertiesAndWriteThemBack) {
    CBox* button = CreateBoxByClassId(35);
    ASSERT_NE(button, nullptr);
    const int16_t position = 1;
    const int32_t cmd = 57, help = 70000;
    ASSERT_EQ(button->SetProperty(106, &position, 2, propShort), 0);
    ASSERT_EQ(button->SetProperty(14, &cmd, 4, propLong), 0);
    ASSERT_EQ(button->SetProperty(90, &help, 4, propLong), 0);
    ASSERT_EQ(button->SetProperty(9, "Other...", 8, propTextHandle), 0);
    EXPECT_EQ(button->Cmd(), 57);
    // A declared property is kept in its own place and read back through GetProperty, while
    // unknown ones go to the extra properties.
    EXPECT_EQ(button->FindExtraProperty(106), nullptr);  // declared, so not an extra property
    int32_t back = 0, length = 4;
    ASSERT_EQ(button->GetProperty(90, &back, &length, propLong), 0);
    EXPECT_EQ(back, 70000);
    CPropListStream stream;
    stream.Reset();
    ASSERT_EQ(button->WriteProperties(&stream), 0);
    CBox* copy = CreateBoxByClassId(35);
    CPaneBox holder;
    holder.Init(0, 0, {0, 0, 0, 0});
    ASSERT_EQ(stream.ReadObject(&holder), 0);
    // The stream's outermost records went to the holder; read them into the copy instead.
    CPropListStream again;
    again.Reset();
    button->WriteProperties(&again);
    // The callback gets its target through the user pointer. Records 250 and 253, the class and
    // version markers, are left out because they are not properties of the box; returning 0 lets
    // the walk go on.
    struct Into {
        static int Record(int32_t id, const void* data, int32_t len, int32_t type, void* user) {
            if (id != 250 && id != 253) static_cast<CBox*>(user)->SetProperty(id, data, len, type);
            return 0;
        }
    };
    again.ForEachRecord(&Into::Record, copy);
    int16_t pos = 0;
    length = 2;
    ASSERT_EQ(copy->GetProperty(106, &pos, &length, propShort), 0);
    EXPECT_EQ(pos, 1);
    char text[16] = {};
    length = 16;
    ASSERT_EQ(copy->GetProperty(9, text, &length, propTextHandle), 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Other...");
    // Neither button was added to a tree, so the test disposes of both itself.
    copy->Dispose();
    button->Dispose();
}

}  // namespace
}  // namespace qnwtest
