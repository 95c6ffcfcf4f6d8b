// Check boxes and radio groups: states that cycle, stored states out of range, the keys that
// toggle, radio buttons in a group, values made unique, and the marks of the text export.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field_fixtures.h"
#include "fields/check_box.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"

namespace {

// Calls check boxes and radio groups directly and compares their values, export text and
// rectangles with expected ones. The helpers read a box's value, export its text, and build a
// radio button the way a template would, so that a group can be filled before its value is set. A
// button reports 1 or 0 for on or off, while its group reports the number carried by the button
// that is on. Several tests call AttachToOwner without an owner, because that step settles values
// read from stored properties.
class CheckBoxes : public fieldtest::DrawingTest {
protected:
    // Starts from -99, so a GetValue that writes nothing cannot pass for a real state such as 0 or
    // 1.
    static int32_t ValueOf(CBox* b) {
        int32_t v = -99;
        b->GetValue(&v);
        return v;
    }
    // The buffer is sized by GetDataLength and cut to the count GetDisplayText returns. That
    // length has to leave room for the mark: "[x] Check" needs nine bytes for a five-byte caption.
    static std::string Exported(CBox* b) {
        std::string text(static_cast<size_t>(b->GetDataLength()), '\0');
        text.resize(static_cast<size_t>(b->GetDisplayText(text.data(), static_cast<int32_t>(text.size()))));
        return text;
    }
    static CRadioButton* Button(CRadioGroup* g, int16_t id, int32_t value, const char* caption) {
        auto* b = new CRadioButton();
        b->Init(kBoxEditable, id, RECT{0, 0, 100, 18});
        // Set before attaching and adding, since both steps can settle a value: an unset one may
        // become the id, and one already taken in the group moves on.
        b->value_ = value;
        b->SetData(caption, static_cast<int32_t>(std::strlen(caption)));
        b->AttachToOwner(g, 0);  // read from a template: its value stays
        g->AddChild(b, -1, false);
        return b;
    }
};

TEST_F(CheckBoxes, ThreeStatesCycleBackToZero) {
    CCheckBox c;
    c.Init(kBoxEditable, 1, RECT{0, 0, 100, 18});
    c.SetNumberOfStates(3);
    std::vector<int32_t> seen;
    // Four steps over three states run 1, 2, 0, 1, so the last step also shows that cycling goes
    // on after the wrap.
    for (int i = 0; i < 4; ++i) {
        c.Cycle();
        seen.push_back(ValueOf(&c));
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 1}));
    CCheckBox two;
    two.Cycle();
    two.Cycle();
    EXPECT_EQ(ValueOf(&two), 0);
}

TEST_F(CheckBoxes, StoredStateOutsideTheStatesReadsZero) {
    CCheckBox c;
    const int16_t five = 5, three = 3;
    c.SetProperty(22, &three, 2, propShort);
    c.SetProperty(85, &five, 2, propShort);
    // The stored 5 is kept as it came until AttachToOwner compares it with the three states. Only
    // 0 to 2 are valid then, so it becomes 0, while the 2 below survives as the last valid state.
    EXPECT_EQ(ValueOf(&c), 5);
    c.AttachToOwner(nullptr, 0);
    EXPECT_EQ(ValueOf(&c), 0);
    CCheckBox kept;
    const int16_t two = 2;
    kept.SetProperty(22, &three, 2, propShort);
    kept.SetProperty(11, &two, 2, propShort);  // the generic value property is the state
    kept.AttachToOwner(nullptr, 0);
    EXPECT_EQ(ValueOf(&kept), 2);
}

TEST_F(CheckBoxes, TwoTogglesAndTheSpaceBarDoesNot) {
    CCheckBox c;
    c.Init(kBoxEditable, 1, RECT{0, 0, 100, 18});
    c.DoKey(' ', 32);
    EXPECT_EQ(ValueOf(&c), 0);
    c.DoKey('2', 0);
    EXPECT_EQ(ValueOf(&c), 1);
    // Clearing the attributes drops kBoxEditable, so the next '2' leaves the value at 1 instead of
    // cycling it to 0.
    c.SetAttrs(0);  // not editable
    c.DoKey('2', 0);
    EXPECT_EQ(ValueOf(&c), 1);
}

TEST_F(CheckBoxes, ExportMarksTheState) {
    CCheckBox c;
    c.SetData("Check", 5);
    // Four states make 0 to 3 all valid, one value for each mark.
    c.SetNumberOfStates(4);
    const char* marks[] = {"[ ] Check", "[x] Check", "[-] Check", "[?] Check"};
    for (int32_t v = 0; v < 4; ++v) {
        c.SetValue(v);
        EXPECT_EQ(Exported(&c), marks[v]);
    }
    CRadioButton r;
    r.SetData("Two", 3);
    r.SetValue(1);
    EXPECT_EQ(Exported(&r), "[x] Two");
}

TEST_F(CheckBoxes, ClickingAnotherButtonMovesTheGroupsValue) {
    CRadioGroup g;
    g.Init(kBoxEditable, 10, RECT{0, 0, 200, 100});
    CRadioButton* one = Button(&g, 11, 1, "One");
    CRadioButton* two = Button(&g, 12, 2, "Two");
    CRadioButton* three = Button(&g, 13, 3, "Three");
    g.SetValue(1);
    EXPECT_EQ(ValueOf(one), 1);
    EXPECT_EQ(ValueOf(two), 0);
    two->Select();
    EXPECT_EQ(ValueOf(one), 0);
    EXPECT_EQ(ValueOf(two), 1);
    EXPECT_EQ(ValueOf(three), 0);
    EXPECT_EQ(ValueOf(&g), 2);
    // a click on the button that is on leaves it on
    two->Click(5, 5);
    EXPECT_EQ(ValueOf(two), 1);
    EXPECT_EQ(g.GroupValue(), 2);
    g.DoKey('x', 0);
    // The key that toggles a check box selects this button, so the group's value goes from 2 to 3.
    three->DoKey('2', 0);
    EXPECT_EQ(g.GroupValue(), 3);
}

TEST_F(CheckBoxes, NewButtonsWithOneValueEndUnique) {
    CRadioGroup g;
    auto* a = new CRadioButton();
    auto* b = new CRadioButton();
    a->value_ = 4;
    b->value_ = 4;
    g.AddChild(a, -1, false);
    // The value 4 is already held by the first button, so this one ends as 5, and the unset button
    // added later gets 6.
    g.AddChild(b, -1, false);
    EXPECT_EQ(a->ButtonValue(), 4);
    EXPECT_EQ(b->ButtonValue(), 5);
    auto* unset = new CRadioButton();
    g.AddChild(unset, -1, false);
    EXPECT_EQ(unset->ButtonValue(), 6);
}

TEST_F(CheckBoxes, GroupWithoutAValueReportsNone) {
    CRadioGroup g;
    // The 42 is a marker: with no group value GetValue returns 0 and must leave the output
    // untouched.
    int32_t v = 42;
    EXPECT_EQ(g.GetValue(&v), 0);
    EXPECT_EQ(v, 42);
    g.SetGroupValue(3);
    EXPECT_EQ(g.GetValue(&v), 1);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(g.SetData("Size", 4), 4);
    char text[8] = {};
    EXPECT_EQ(g.GetData(text, sizeof text), 4);
}

TEST_F(CheckBoxes, RadioValueUnsetTakesTheIdInOldForms) {
    CRadioButton r;
    // No value is ever set, so attaching gives the button its id, 77.
    r.Init(0, 77, RECT{0, 0, 10, 10});
    r.AttachToOwner(nullptr, 0);  // no form: version 0
    EXPECT_EQ(r.ButtonValue(), 77);
}

TEST_F(CheckBoxes, BoxSitsLeftOfTheCaptionOrAtTheTopWhenWrapped) {
    CCheckBox c;
    c.Init(kBoxEditable, 1, RECT{10, 10, 200, 30});
    c.SetData("Check", 5);
    c.UpdateAbsoluteRects();
    EXPECT_EQ(c.BoxRect().left, 10);
    EXPECT_EQ(c.BoxRect().right - c.BoxRect().left, 15);
    // Centres the 15-pixel box between 10 and 30, rounding up: 26 / 2 = 13.
    EXPECT_EQ(c.BoxRect().top, (10 + 30 - 15 + 1) / 2);
    EXPECT_EQ(c.ContentRect().left, 10 + 15 + 3);
    EXPECT_EQ(c.Attrs() & kBoxWrap, 0u);
    CCheckBox narrow;
    // Of the 30 pixels of width, the box and the gap of 3 leave 12, too few for the caption, so
    // the wrap flag gets set.
    narrow.Init(kBoxEditable, 1, RECT{10, 10, 40, 30});
    narrow.SetData("A long caption", 14);
    narrow.UpdateAbsoluteRects();
    EXPECT_NE(narrow.Attrs() & kBoxWrap, 0u);
    EXPECT_EQ(narrow.BoxRect().left, 10);
}

}  // namespace
