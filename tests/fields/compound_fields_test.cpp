// Marquees (steps on the fake clock), concatenations (ids, separators, check boxes, bad input),
// help texts and field selectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_fields_fixture.h"
#include "fields/concat_field.h"
#include "fields/field_popups.h"
#include "fields/field_selector.h"
#include "fields/hint_field.h"
#include "fields/marquee.h"
#include "graphics/drawing/drawing_text.h"
#include "platform/ui/menu.h"
#include "windows/timer_task.h"

namespace qnftest {
namespace {

// Tests four kinds of field that build on other text or boxes, using a pane whose drawn text can
// be captured and whose clock is advanced by hand. Marquees are stepped directly or through due
// timer tasks and judged by their offset. Concatenations get an id list and a separator as
// properties, are attached, and then rebuild their text from the boxes with those ids. Help texts
// are judged by what they draw, and field selectors by the menu that a replaced tracking function
// sees and by the id they give the display box.
class MarqueeField : public DisplayFieldTest {};
class Concatenation : public DisplayFieldTest {};
class HelpTextField : public DisplayFieldTest {};
// Inside this namespace the fixture hides the field class of the same name, so the tests write
// ::MultiFieldSelector for the field.
class MultiFieldSelector : public DisplayFieldTest {};

// TextWidth measures in the font currently selected, so the box's font is selected first to get
// the width the box itself would get.
int32_t MeasuredWidth(CBox* box, const std::string& text) {
    box->SelectFont();
    return TextWidth(text.data(), static_cast<int>(text.size()));
}

TEST_F(MarqueeField, TextEntersFromTheRightMovesFourPixelsAndRestarts) {
    auto* m = Add<CMarqueeField>(1, RECT{0, 0, 200, 20});
    const std::string text = "Marquee";
    m->SetData(text.data(), static_cast<int32_t>(text.size()));
    m->Draw(7);
    const int32_t width = MeasuredWidth(m, text);
    ASSERT_EQ(m->TextWidth(), width);
    ASSERT_GT(width, 8);
    // The first draw places the text. The offset counts how far it has moved past the left edge,
    // so -196 in a box 200 wide puts it 196 pixels in, with 4 pixels' room at the right.
    EXPECT_EQ(m->Offset(), -196);
    EXPECT_EQ(m->TextLeft(), m->ContentRect().left + 196);
    std::vector<int32_t> offsets;
    // The limit of 200 steps only keeps a marquee that never restarts from looping for ever; the
    // assertion after the loop reports that case.
    for (int i = 0; i < 200; ++i) {
        m->Step();
        offsets.push_back(m->Offset());
        if (m->Offset() == -196) break;
    }
    ASSERT_EQ(offsets.back(), -196) << "the text never came back";
    // The last entry is the restart itself and is left out. Before it the offset grows by 4 a step
    // and never exceeds the text's width.
    for (size_t i = 0; i + 1 < offsets.size(); ++i) {
        EXPECT_EQ(offsets[i], -196 + 4 * static_cast<int32_t>(i + 1));
        EXPECT_LE(offsets[i], width);
    }
    // the step that went past the text's width was the one that restarted it
    EXPECT_GT(-196 + 4 * static_cast<int32_t>(offsets.size()), width);
}

TEST_F(MarqueeField, EmptyDesignAndHiddenMarqueesStandStill) {
    auto* empty = Add<CMarqueeField>(1, RECT{0, 0, 200, 20});
    // Turns on the recording that Drawn() returns; the recording is cleared by hand between draws.
    gCapture = true;
    empty->Draw(7);
    empty->Step();
    EXPECT_EQ(empty->Offset(), 0);
    EXPECT_TRUE(Drawn().empty());
    // in the design state it is a plain text field: drawn where a string field draws, not moving
    auto* m = Add<CMarqueeField>(2, RECT{0, 30, 200, 50});
    m->SetData("News", 4);
    pane.state = 2;
    m->Draw(7);
    m->Step();
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].text, "News");
    EXPECT_EQ(m->Offset(), 0);
    pane.state = 0;
    m->Draw(7);
    // Nothing moved in the design state, so the first draw outside it gives the marquee its
    // ordinary starting offset.
    EXPECT_EQ(m->Offset(), -196);
    // collapsed away: neither drawn nor moved
    m->SetAttrs2(m->Attrs2() | kBoxCollapsedAway);
    Drawn().clear();
    m->Draw(7);
    m->Step();
    EXPECT_TRUE(Drawn().empty());
    // The offset is kept, not reset, while the box is collapsed away.
    EXPECT_EQ(m->Offset(), -196);
}

TEST_F(MarqueeField, StepsOncePerTickWhateverSixtiethSecondsSays) {
    for (int32_t sixtieths : {1, 600}) {
        auto* m = Add<CMarqueeField>(1, RECT{0, 0, 200, 20});
        // Property 11 is stored as given, but 1 and 600 must lead to the same speed.
        SetLong(m, 11, sixtieths);
        EXPECT_EQ(m->sixtiethSeconds_, sixtieths);
        m->SetData("Ticker text", 11);
        m->Draw(7);
        // Runs what is already due before the starting offset is read, so that a pending step is
        // not counted among the five.
        RunDueTasks();
        const int32_t start = m->Offset();
        for (int i = 0; i < 5; ++i) {
            qnui::AdvanceFakeTime(17);  // one tick
            RunDueTasks();
        }
        // Five ticks make 20 pixels, far too few from the start at -196 to reach a restart.
        EXPECT_EQ(m->Offset(), start + 5 * 4) << sixtieths;
        // The next pass adds a marquee with the same id, so the old one has to go first.
        pane.root.DeleteAllChildren();
    }
}

// A string field that also answers to class 27, the check box's, with a value the test sets. Its
// text can then be joined or left out depending on that value alone.
class Checkable : public CStringField {
public:
    bool IsClass(int32_t classId) const override { return classId == 27 || CStringField::IsClass(classId); }
    StatusCode GetValue(int32_t* value) override {
        *value = checked;
        return 0;
    }
    int32_t checked = 0;
};

TEST_F(Concatenation, JoinsTheTextsOfTheListedBoxes) {
    // An id counts only once its semicolon follows, so "10;11" reads as 10 alone. Box 11 has no
    // text and brings no separator either, the order is that of the list and not of the ids, and a
    // backslash with n becomes a carriage return. A null separator stands for 5000 dashes, which
    // never show because only one box is found.
    struct Case {
        const char* ids;
        const char* separator;
        const char* expected;
    } cases[] = {
        {"10;11;12;", ", ", "A, C"},
        {"10;11;12;", "\\n", "A\rC"},
        {"10;11", ", ", "A"},
        {"12;10;", "", "CA"},
        {"11;", "+", ""},
        {"10;x;;99999999999;-3;", nullptr, "A"},
    };
    Add<CStringField>(10, RECT{0, 0, 50, 20})->SetData("A", 1);
    Add<CStringField>(11, RECT{0, 20, 50, 40});
    Add<CStringField>(12, RECT{0, 40, 50, 60})->SetData("C", 1);
    int16_t id = 100;
    for (const Case& c : cases) {
        // Ids from 100 up keep the joins apart from the boxes they list.
        auto* join = Add<CConcatenation>(id++, RECT{100, 0, 300, 20});
        SetText(join, 104, c.ids);
        SetText(join, 105, c.separator ? c.separator : std::string(5000, '-'));
        join->AttachToOwner(nullptr, 0);
        join->Rebuild();
        EXPECT_EQ(TextOf(join), c.expected) << c.ids;
    }
}

TEST_F(Concatenation, IdsAndSeparatorsAreReadWithinBounds) {
    const std::string bad = "10;x;;99999999999;-3;";
    const std::vector<int64_t> ids = ParseConcatenationIds(bad.data(), bad.size());
    // The parser drops what is not a number but keeps negative and oversized ones as 64-bit
    // values; turning them away is left to the box lookup.
    EXPECT_EQ(ids, (std::vector<int64_t>{10, 99999999999LL, -3}));
    EXPECT_TRUE(ParseConcatenationIds("10", 2).empty());
    EXPECT_EQ(ParseConcatenationIds("7;8", 3), std::vector<int64_t>{7});
    EXPECT_EQ(FindFormBoxDeep(nullptr, 10), nullptr);
    EXPECT_EQ(ConcatenationSeparator(std::string(5000, 'x').data(), 5000).size(), 100u);
    // The line-break mark replaces the whole separator: the text after it is dropped.
    EXPECT_EQ(ConcatenationSeparator("\\nmore", 6), "\r");
    // a two-byte character across the 100-byte limit is left out whole
    const std::string accented = std::string(99, 'a') + "\xC3\xA9" + "zz";
    // The accented letter takes bytes 100 and 101, so a cut at 100 would split it and 99 bytes
    // remain. With a limit of 101, as in the next check, it fits.
    EXPECT_EQ(ConcatenationSeparator(accented.data(), accented.size()), std::string(99, 'a'));
    EXPECT_EQ(CutUtf8(accented.data(), accented.size(), 101), std::string(99, 'a') + "\xC3\xA9");
    // A three-byte character does not fit into two bytes, which leaves an empty text and not a
    // broken character.
    EXPECT_EQ(CutUtf8("\xE2\x82\xAC", 3, 2), "");
    // ids beyond 16 bits name no box, even when a box's id matches their low bits
    Add<CStringField>(10, RECT{0, 0, 50, 20});
    // The search starts at a box, here the very one with the id, so the starting box is itself a
    // candidate.
    EXPECT_NE(FindFormBoxDeep(pane.root.GetChild(0), 10), nullptr);
    EXPECT_EQ(FindFormBoxDeep(pane.root.GetChild(0), 65536 + 10), nullptr);
}

TEST_F(Concatenation, CheckBoxesJoinOnlyWhileChecked) {
    Add<CStringField>(10, RECT{0, 0, 50, 20})->SetData("Mail", 4);
    auto* check = Add<Checkable>(11, RECT{0, 20, 50, 40});
    check->SetData("Urgent", 6);
    auto* join = Add<CConcatenation>(20, RECT{100, 0, 300, 20});
    SetText(join, 104, "10;11;");
    SetText(join, 105, " / ");
    join->AttachToOwner(nullptr, 0);
    join->Rebuild();
    // The unchecked box has text but adds neither that nor a separator.
    EXPECT_EQ(TextOf(join), "Mail");
    check->checked = 1;
    // The check state is read when rebuilding, so changing it calls for another Rebuild.
    join->Rebuild();
    EXPECT_EQ(TextOf(join), "Mail / Urgent");
    // the box's own text is at most 1024 bytes
    Add<CStringField>(12, RECT{0, 40, 50, 60})->SetData(std::string(2000, 'z').data(), 2000);
    SetText(join, 104, "12;");
    join->AttachToOwner(nullptr, 0);
    join->Rebuild();
    EXPECT_EQ(TextOf(join).size(), 1024u);
}

TEST_F(HelpTextField, ShowsItsHintDimmedOnlyWhileEmpty) {
    auto* help = Add<CHelpTextField>(1, RECT{0, 0, 200, 20});
    SetText(help, 30, "Type a name");
    SetText(help, 30, "");  // an empty hint keeps the one there was
    EXPECT_EQ(help->Hint(), "Type a name");
    // a hint is kept to 255 bytes, without half a character at the end
    auto* longHint = Add<CHelpTextField>(2, RECT{0, 30, 200, 50});
    SetText(longHint, 30, std::string(254, 'h') + "\xC3\xA9");
    // 254 letters and a two-byte character make 256 bytes, one too many, so the character goes as
    // a whole.
    EXPECT_EQ(longHint->Hint(), std::string(254, 'h'));
    gCapture = true;
    help->Draw(7);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].text, "Type a name");
    EXPECT_EQ(Drawn()[0].colour, RGB(127, 127, 127));
    EXPECT_EQ(help->Attrs() & kBoxDim, 0u);  // dimmed for the drawing only
    // Emptied so that entry 0 below is the text of the second draw.
    Drawn().clear();
    help->SetData("Ann", 3);
    help->Draw(7);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].text, "Ann");
    EXPECT_NE(Drawn()[0].colour, RGB(127, 127, 127));
}

struct MenuSeen {
    int items = 0;
    int separators = 0;
    std::vector<std::string> checked;
    int32_t answer = 0;
};
// The menu hook is a plain function without captures, so its answer and what it saw pass through
// this global. Tests reset it before use.
MenuSeen gMenuSeen;

// Takes the place of menu tracking: it records the rows and check marks and returns the prepared
// answer at once. Rows are addressed by position, since separators are rows too.
int32_t AnswerMenu(HMENU menu, int, int, HWND) {
    gMenuSeen.items = GetMenuItemCount(menu);
    for (int i = 0; i < gMenuSeen.items; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) ++gMenuSeen.separators;
        if (state & MF_CHECKED)
            gMenuSeen.checked.push_back(GetMenuStringUtf8(menu, static_cast<UINT>(i), MF_BYPOSITION));
    }
    return gMenuSeen.answer;
}

TEST_F(MultiFieldSelector, ChoosingAnEntryRenumbersTheDisplayBox) {
    auto* display = Add<CStringField>(10, RECT{0, 40, 200, 60});
    auto* selector = Add<::MultiFieldSelector>(1, RECT{0, 0, 150, 20});
    // Four menu rows but three choices: separators are not counted in the answer, so 3 means Gamma
    // although it is the fourth row.
    SetText(selector, 104, "Alpha=10;-;Beta=11;Gamma=12");
    selector->SetValue(10);
    selector->NotifyValueChanged(1);
    EXPECT_EQ(selector->ShownName(), "Alpha");
    // After the value change is announced, the selector has found its display box by the value: 10
    // is the id of the string field added above.
    ASSERT_EQ(selector->DisplayBox(), display);
    gMenuSeen = MenuSeen();
    gMenuSeen.answer = 3;  // the third choice: Gamma
    FieldPopupHooks hooks;
    hooks.trackMenu = &AnswerMenu;
    const FieldPopupHooks previous = SetFieldPopupHooks(hooks);
    // a click outside the arrow square opens nothing
    qnui::ScriptPointer({{20, 10, false, false, 5}});
    // CreateEditor returns null whether or not a menu opened, so the recorded row count is what
    // tells the two cases apart.
    EXPECT_EQ(selector->CreateEditor(), nullptr);
    EXPECT_EQ(gMenuSeen.items, 0);
    const RECT square = selector->ArrowSquare();
    EXPECT_EQ(square.right - square.left, 20);
    qnui::ScriptPointer({{(square.left + square.right) / 2, 10, false, false, 5}});
    EXPECT_EQ(selector->CreateEditor(), nullptr);
    // The hooks are shared by all selectors, so the previous ones are restored before the results
    // are checked.
    SetFieldPopupHooks(previous);
    EXPECT_EQ(gMenuSeen.items, 4);
    EXPECT_EQ(gMenuSeen.separators, 1);
    EXPECT_EQ(gMenuSeen.checked, std::vector<std::string>{"Alpha"});
    EXPECT_EQ(ValueOf(selector), 12);
    EXPECT_EQ(selector->ShownName(), "Gamma");
    // The choice changes the id of the existing box from 10 to 12; no other box is looked up or
    // created.
    EXPECT_EQ(display->ID(), 12);
    // a value naming no entry keeps the name and the display box's id
    selector->SetValue(99);
    EXPECT_EQ(ValueOf(selector), 99);
    EXPECT_EQ(selector->ShownName(), "Gamma");
    EXPECT_EQ(display->ID(), 12);
}

TEST_F(MultiFieldSelector, WithoutADisplayBoxNoMenuOpens) {
    auto* selector = Add<::MultiFieldSelector>(1, RECT{0, 0, 150, 20});
    SetText(selector, 104, "Alpha=10;Beta=11");
    selector->SetValue(10);
    selector->NotifyValueChanged(1);  // no box 10 on the form
    EXPECT_EQ(selector->DisplayBox(), nullptr);
    gMenuSeen = MenuSeen();
    FieldPopupHooks hooks;
    hooks.trackMenu = &AnswerMenu;
    const FieldPopupHooks previous = SetFieldPopupHooks(hooks);
    // In a field 150 wide the arrow square covers the last 20 pixels, so x 140 would hit it. Only
    // the lack of a display box keeps the menu closed.
    qnui::ScriptPointer({{140, 10, false, false, 5}});
    EXPECT_EQ(selector->CreateEditor(), nullptr);
    SetFieldPopupHooks(previous);
    EXPECT_EQ(gMenuSeen.items, 0);
    // the best size: the widest name, the margin and the arrow square
    RECT size{0, 0, 0, 0};
    // The 4 passed in is the margin that the expected width below adds to the wider name, along
    // with the 20 pixels of the arrow square.
    ASSERT_TRUE(selector->GetBestSize(&size, 4, 2));
    EXPECT_EQ(size.right, MeasuredWidth(selector, "Alpha") > MeasuredWidth(selector, "Beta")
                              ? MeasuredWidth(selector, "Alpha") + 4 + 20
                              : MeasuredWidth(selector, "Beta") + 4 + 20);
}

}  // namespace
}  // namespace qnftest
