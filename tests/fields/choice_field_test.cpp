// Choice fields: text and value follow each other, the choice list's edits, stored heights, the
// saved properties of a choice-only field, the arrow's place and the popup's height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "field_fixtures.h"
#include "fields/choice_field.h"
#include "fields/forms_field.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "runtime/objects/prop_list_stream.h"
#include "windows/group.h"

namespace {

// Checks how a choice field keeps its text, its number and its choice list in step. CEnum, the
// choice-only field, derives its text from the number and the list, while CFieldWithChoices also
// takes typed text and formats numbers that name no choice. Choices are set through property 10 or
// queued on the parent, and text and value are read back through the helpers. Computed rectangles
// are current only after UpdateAbsoluteRects, so the layout tests call it again after each change.
class ChoiceFields : public fieldtest::DrawingTest {
protected:
    // The function returns void because ASSERT_EQ requires it; a failure there leaves this helper,
    // not the test that called it.
    static void SetChoices(CFieldWithChoices* f, const std::string& text) {
        ASSERT_EQ(f->SetProperty(10, text.data(), static_cast<int32_t>(text.size()), propTextHandle), 0);
    }
    // GetData returns the number of bytes it wrote, and that count ends the string instead of a
    // zero byte.
    static std::string TextOf(CBox* f) {
        char buffer[300];
        const int32_t n = f->GetData(buffer, sizeof buffer);
        return std::string(buffer, static_cast<size_t>(n));
    }
    // Starts from 0, so a field that writes no value also reads as 0.
    static int32_t ValueOf(CBox* f) {
        int32_t v = 0;
        f->GetValue(&v);
        return v;
    }
};

TEST_F(ChoiceFields, ValueShowsItsChoiceName) {
    CEnum e;
    SetChoices(&e, "Low=25;Medium=50;High=80;Super Fine=100");
    e.SetValue(80);
    EXPECT_EQ(TextOf(&e), "High");
    e.SetValue(100);
    EXPECT_EQ(TextOf(&e), "Super Fine");
    // a value naming no choice shows nothing in a choice-only field
    e.SetValue(3);
    EXPECT_EQ(TextOf(&e), "");
    // and the formatted number elsewhere
    CFieldWithChoices f;
    SetChoices(&f, "Low=25");
    f.SetValue(3);
    EXPECT_EQ(TextOf(&f), "3");
}

TEST_F(ChoiceFields, TextNamingNoChoiceStoresNoValueAndKeepsTheText) {
    CEnum e;
    SetChoices(&e, "Login=1;Logout= 2");
    // The match ignores case, and the blank before the 2 in "Logout= 2" is skipped.
    EXPECT_EQ(e.SetData("logout", 6), 6);
    EXPECT_EQ(ValueOf(&e), 2);
    EXPECT_EQ(e.SetData("Nobody", 6), 6);
    EXPECT_EQ(ValueOf(&e), kNoChoice);
    EXPECT_EQ(TextOf(&e), "Nobody");
    // a field that can be typed in keeps "no value" for any text
    CFieldWithChoices f;
    SetChoices(&f, "Login=1");
    f.SetData("Login", 5);
    EXPECT_EQ(ValueOf(&f), kNoChoice);
    EXPECT_EQ(TextOf(&f), "Login");
}

TEST_F(ChoiceFields, FormatShowsTheQuotientWithOneIntegerConversion) {
    struct Case {
        // A format without exactly one integer conversion is not used; "%s" and "%d %d" fall back
        // to the plain number.
        const char* format;
        // The value is divided by this before it is formatted: 4096 with 1024 shows as "4 KB".
        // With 0 there must be no division, and INT32_MIN by -1 has no 32-bit quotient, so the
        // value keeps its bits and "%x" shows 80000000.
        int32_t multiplier;
        int32_t value;
        const char* shown;
    } cases[] = {{"%d items", 0, 7, "7 items"}, {"%s", 1, 7, "7"},     {"%d %d", 1, 7, "7"},
                 {"%d KB", 1024, 4096, "4 KB"}, {"", 0, -12, "-12"}, {"%x", -1, INT32_MIN, "80000000"}};
    for (const Case& c : cases) {
        CFieldWithChoices f;
        if (*c.format) f.SetProperty(27, c.format, static_cast<int32_t>(std::strlen(c.format)), propTextHandle);
        f.SetProperty(20, &c.multiplier, 4, propLong);
        f.SetValue(c.value);
        EXPECT_EQ(TextOf(&f), c.shown) << c.format;
    }
    // without its own format a field uses the format queued as item 81
    CFieldWithChoices q;
    // The 4 is the length of "%d%%", whose doubled percent sign prints as one.
    q.QueueData(81, "%d%%", 4);
    q.SetValue(50);
    EXPECT_EQ(TextOf(&q), "50%");
}

TEST_F(ChoiceFields, SeventeenHighBoundsAreStoredEighteenHigh) {
    CEnum e;
    const RECT r{0, 0, 100, 17};
    // Property 2 is the bounds as four 32-bit numbers. A height of 17 is stored as 18, while the
    // 20 set below stays as it is.
    ASSERT_EQ(e.SetProperty(2, &r, 16, propRect), 0);
    EXPECT_EQ(e.Bounds().bottom, 18);
    const RECT other{0, 0, 100, 20};
    e.SetProperty(2, &other, 16, propRect);
    EXPECT_EQ(e.Bounds().bottom, 20);
}

TEST_F(ChoiceFields, ChoiceOnlyFieldSavesNoTextAndShowsItsValueAfterLoading) {
    // Writes the field's properties to a fresh stream and collects the record ids in the order
    // written.
    auto written = [](CFieldWithChoices* f) {
        CPropListStream stream;
        stream.Reset();
        f->WriteProperties(&stream);
        std::vector<int32_t> ids;
        stream.ForEachRecord(
            [](int32_t id, const void*, int32_t, int32_t, void* user) {
                // The lambda captures nothing, so the vector reaches it through the user pointer.
                static_cast<std::vector<int32_t>*>(user)->push_back(id);
                return 0;
            },
            &ids);
        return ids;
    };
    CEnum e;
    SetChoices(&e, "Red=1;Blue=2");
    e.SetValue(2);
    ASSERT_EQ(TextOf(&e), "Blue");
    std::vector<int32_t> ids = written(&e);
    // Record 9 is the text and 10 the choice list. A choice-only field can find its text again
    // from value and list, so just the list and the value need saving; typed text, as in the next
    // field, would be lost without record 9.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 9), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 10), 1);
    EXPECT_EQ(TextOf(&e), "Blue");  // the text is back after the writing
    CFieldWithChoices f;
    f.SetData("typed", 5);
    ids = written(&f);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 9), 1);
    // loading: the records, then the end of reading rebuilds the text
    CEnum loaded;
    SetChoices(&loaded, "Red=1;Blue=2");
    const int32_t two = 2;
    // Setting property 11 stores the number without looking up its name, so the text stays empty
    // until AttachToOwner, when the list and the value are both there.
    loaded.SetProperty(11, &two, 4, propLong);
    EXPECT_EQ(TextOf(&loaded), "");
    loaded.AttachToOwner(nullptr, 0);
    EXPECT_EQ(TextOf(&loaded), "Blue");
}

TEST_F(ChoiceFields, AddChoiceRefusesSeveralItemsAndDuplicates) {
    CFieldWithChoices f;
    // One call adds one item: "a;b" would add two, and an empty text none.
    EXPECT_FALSE(f.AddChoice("a;b", 3, true));
    EXPECT_FALSE(f.AddChoice("", 0, true));
    EXPECT_TRUE(f.AddChoice("One", 3, false));
    EXPECT_TRUE(f.AddChoice("Two", 3, false));
    // With false a name already in the list is refused, and case is ignored, so "two" clashes with
    // "Two". With true it is added.
    EXPECT_FALSE(f.AddChoice("two", 3, false));
    EXPECT_TRUE(f.AddChoice("two", 3, true));
    const std::vector<ChoiceItem> items = f.ChoiceItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].name, "two");
    // Items without a number count on from 0, so the third gets 2.
    EXPECT_EQ(items[2].number, 2);
}

TEST_F(ChoiceFields, EmptyingTheListClearsTheValue) {
    CEnum e;
    SetChoices(&e, "A=4;B=5");
    e.SetValue(5);
    EXPECT_TRUE(e.HasChoices());
    // With the list gone, the value 5 would name nothing, so it drops to 0 as well.
    e.SetProperty(10, "", 0, propTextHandle);
    EXPECT_FALSE(e.HasChoices());
    EXPECT_EQ(ValueOf(&e), 0);
}

TEST_F(ChoiceFields, ChoicesComeFromTheParentsQueuedList) {
    CGroup parent;
    parent.Init(0, 1, RECT{0, 0, 200, 100});
    auto* e = new CEnum();
    e->Init(kBoxEditable, 2, RECT{0, 0, 100, 18});
    parent.AddChild(e, -1, false);
    EXPECT_FALSE(e->HasChoices());
    // Queued after the child was added, yet the child finds it: a field without a list of its own
    // looks at the parent's item 80 when asked.
    parent.QueueData(80, "X=7;Y=8", 7);
    EXPECT_TRUE(e->HasChoices());
    e->SetValue(8);
    EXPECT_EQ(TextOf(e), "Y");
}

TEST_F(ChoiceFields, ArrowSitsRightOfTheContentOnlyWhenEditableWithChoices) {
    CFieldWithChoices f;
    f.Init(kBoxEditable, 1, RECT{10, 10, 110, 28});
    f.UpdateAbsoluteRects();
    EXPECT_TRUE(RectIsEmpty(f.ArrowRect()));
    SetChoices(&f, "a;b");
    f.UpdateAbsoluteRects();
    const RECT& arrow = f.ArrowRect();
    // With the right bound at 110, the arrow spans 95 to 108 and the content ends at 93, two
    // pixels before it.
    EXPECT_EQ(arrow.right, 110 - 2);
    EXPECT_EQ(arrow.right - arrow.left, 13);
    EXPECT_EQ(arrow.top, 10 + 2);  // the margin splits top and bottom
    EXPECT_EQ(arrow.bottom, 28 - 2);
    EXPECT_EQ(f.ContentRect().right, 110 - 2 - 13 - 2);
    f.SetAttrs(0);
    f.UpdateAbsoluteRects();
    EXPECT_TRUE(RectIsEmpty(f.ArrowRect()));
}

TEST_F(ChoiceFields, PopupIsAtMostTwentyRowsHigh) {
    std::string list;
    // The semicolon after the last item adds no empty one, so there are 25 choices, five more than
    // the popup shows.
    for (int i = 0; i < 25; ++i) list += "Item" + std::to_string(i) + ";";
    CEnum e;
    e.Init(kBoxEditable, 1, RECT{20, 30, 140, 48});
    e.UpdateAbsoluteRects();
    SetChoices(&e, list);
    RECT r{};
    e.GetPopupRect(&r);
    FontInfo info;
    // The metrics are those of the font currently selected, so the field's font has to be selected
    // first for the line height to match the popup's rows.
    e.SelectFont();
    GetFontMetrics(&info);
    const int line = info.ascent + info.descent;
    ASSERT_GT(line, 0);
    EXPECT_EQ(r.bottom - r.top, 20 * line);
    // The popup hangs from the field's bottom edge at 48 and takes its left edge and its width of
    // 120.
    EXPECT_EQ(r.top, 48);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.right - r.left, 120);
    CEnum few;
    few.Init(kBoxEditable, 1, RECT{0, 0, 50, 18});
    few.UpdateAbsoluteRects();
    SetChoices(&few, "a;-;b;c");
    few.GetPopupRect(&r);
    // Four items but three rows, since the separator takes none.
    EXPECT_EQ(r.bottom - r.top, 3 * line);
}

TEST_F(ChoiceFields, OnlyTheSpaceBarOpensAChoiceOnlyField) {
    CEnum e;
    e.Init(kBoxEditable, 1, RECT{0, 0, 100, 18});
    EXPECT_EQ(e.WantsEditor(' ', 32), 1);
    // A letter starts no editor here because the field cannot be typed in; the same key does start
    // one in CFieldWithChoices.
    EXPECT_EQ(e.WantsEditor('a', 65), 0);
    CFieldWithChoices f;
    f.Init(kBoxEditable, 1, RECT{0, 0, 100, 18});
    EXPECT_EQ(f.WantsEditor('a', 65), 1);
    e.SetAttrs(0);
    EXPECT_EQ(e.WantsEditor(' ', 32), 0);
}

TEST_F(ChoiceFields, ClearEmptiesTheTextOrZeroesTheChoice) {
    CEnum e;
    SetChoices(&e, "Zero=0;One=1");
    e.SetValue(1);
    // Clearing a choice sets its value to 0 rather than emptying the text, so the name of choice
    // 0, "Zero", shows.
    EXPECT_EQ(e.DoCommand(21), 0);
    EXPECT_EQ(ValueOf(&e), 0);
    EXPECT_EQ(TextOf(&e), "Zero");
    CFieldWithChoices f;
    f.SetData("abc", 3);
    EXPECT_EQ(f.DoCommand(21), 0);
    EXPECT_EQ(TextOf(&f), "");
}

TEST_F(ChoiceFields, ValuePropertiesAndBestSize) {
    int32_t id = 0, type = 0;
    CFieldWithChoices f;
    // Names the property that carries the field's content: the text, 9, where it can be typed, and
    // the number, 11, for a choice-only field.
    f.GetValueProperty(&id, &type);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(type, propTextHandle);
    CEnum e;
    e.GetValueProperty(&id, &type);
    EXPECT_EQ(id, 11);
    EXPECT_EQ(type, propLong);
    EXPECT_EQ(e.ChoiceAttrs(), 1);
    EXPECT_TRUE(e.IsClass(91));
    EXPECT_TRUE(e.IsClass(20));
    CFormsField forms;
    EXPECT_TRUE(forms.IsClass(28));
    EXPECT_EQ(forms.includeBlank_, 1);
    // without choices: 18 high, no width; editable adds the arrow and 7
    RECT r{5, 5, 5, 5};
    f.GetBestSize(&r, 0, 0);
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 18);
    f.SetAttrs(kBoxEditable);
    // GetBestSize writes its result into the rectangle, so it is reset before the second call.
    r = RECT{5, 5, 5, 5};
    f.GetBestSize(&r, 0, 0);
    EXPECT_EQ(r.right - r.left, 13 + 7);
}

}  // namespace
