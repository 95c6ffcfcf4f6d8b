// Timer fields on the fake clock: what the quarter-second task sends while the editor is open,
// the clear button, the layout with and without the field's icon, and the hint.
#include <gtest/gtest.h>

#include <string>

#include "display_fields_fixture.h"
#include "fields/timer_field.h"
#include "windows/timer_task.h"

namespace qnftest {
namespace {

// The in-place editor as the task reads it: the text typed so far.
class TypedEditor : public CInputPane {
public:
    int32_t GetText(char* out, int32_t maximum) override {
        const int32_t n = std::min<int32_t>(maximum, static_cast<int32_t>(text.size()));
        std::copy(text.data(), text.data() + n, out);
        return n;
    }
    int32_t GetTextLength() override { return static_cast<int32_t>(text.size()); }
    std::string text;
};

class EditedTimerField : public CTimerField {
public:
    CInputPane* CreateTextEditor() override { return editor; }
    CInputPane* editor = nullptr;
};

class TimerField : public DisplayFieldTest {
protected:
    EditedTimerField* Make(int32_t cmd) {
        auto* t = Add<EditedTimerField>(1, RECT{10, 10, 210, 32}, kBoxEditable);
        SetLong(t, 14, cmd);
        t->AttachToOwner(nullptr, 0);
        t->editor = &editor_;
        return t;
    }
    void Wait(int ms) {
        qnui::AdvanceFakeTime(static_cast<uint64_t>(ms));
        RunDueTasks();
    }
    TypedEditor editor_;
};

TEST_F(TimerField, TypingSendsTheCommandAtMostOncePerQuarterSecond) {
    auto* t = Make(700);
    pane.focus = t;
    pane.editorOpen = true;
    ASSERT_EQ(t->CreateEditor(), &editor_);
    EXPECT_TRUE(CTimerTask::IsScheduled(t->StepTask()));
    editor_.text = "a";
    Wait(100);
    editor_.text = "ab";
    Wait(100);
    EXPECT_TRUE(pane.top.commands.empty());
    Wait(60);  // the first quarter-second run
    EXPECT_EQ(pane.top.commands, std::vector<int32_t>{700});
    EXPECT_EQ(TextOf(t), "ab");
    Wait(260);
    EXPECT_EQ(pane.top.commands.size(), 1u);
    // typed and deleted again within one quarter second: nothing to send
    editor_.text = "abc";
    Wait(100);
    editor_.text = "ab";
    Wait(160);
    EXPECT_EQ(pane.top.commands.size(), 1u);
    editor_.text = "abd";
    Wait(260);
    EXPECT_EQ(pane.top.commands.size(), 2u);
    EXPECT_EQ(t->LastSent(), "abd");
    // once the editor has closed the task takes itself off the list
    pane.editorOpen = false;
    Wait(260);
    EXPECT_FALSE(CTimerTask::IsScheduled(t->StepTask()));
    EXPECT_EQ(pane.top.commands.size(), 2u);
}

TEST_F(TimerField, ClearButtonEmptiesTheFieldSendsOnceAndOpensNoEditor) {
    Pictures()[11700] = "choice_arrow.png";
    Pictures()[kClearButtonPicture] = "clear_button.png";
    auto* t = Make(700);
    ASSERT_TRUE(t->HasIcon());
    t->SetTextAndNotify("ab", 2);
    ASSERT_EQ(pane.top.commands.size(), 1u);
    const RECT clear = t->ClearRect();
    EXPECT_EQ(clear.right - clear.left, 12);
    t->Click((clear.left + clear.right) / 2, (clear.top + clear.bottom) / 2);
    EXPECT_EQ(TextOf(t), "");
    EXPECT_EQ(pane.top.commands.size(), 2u);
    EXPECT_EQ(t->CreateEditor(), nullptr);
    // the editor opens again at the next click elsewhere
    t->Click(t->ContentRect().left + 2, 15);
    EXPECT_EQ(t->CreateEditor(), &editor_);
    // a click on the clear button of an empty field is an ordinary click
    t->Click((clear.left + clear.right) / 2, (clear.top + clear.bottom) / 2);
    EXPECT_EQ(pane.top.commands.size(), 2u);
}

TEST_F(TimerField, ClosingTheEditorSendsTheTextOnceAndTheClearButtonWorksWhileEditing) {
    Pictures()[11700] = "choice_arrow.png";
    Pictures()[kClearButtonPicture] = "clear_button.png";
    auto* t = Make(700);
    pane.focus = t;
    pane.editorOpen = true;
    ASSERT_EQ(t->CreateEditor(), &editor_);
    editor_.text = "xyz";
    EXPECT_EQ(t->EndEdit(&editor_), 0);
    EXPECT_EQ(TextOf(t), "xyz");
    EXPECT_EQ(pane.top.commands, std::vector<int32_t>{700});
    // the same text again sends nothing
    ASSERT_EQ(t->CreateEditor(), &editor_);
    EXPECT_EQ(t->EndEdit(&editor_), 0);
    EXPECT_EQ(pane.top.commands.size(), 1u);
    // a press on the clear button while the editor is open empties the field; elsewhere it is
    // the editor's press
    const RECT clear = t->ClearRect();
    CBox* editorBox = nullptr;
    EXPECT_EQ(t->TrackEditorMouse(&pane, &editorBox, POINT{t->ContentRect().left + 3, 15}), 1);
    EXPECT_EQ(TextOf(t), "xyz");
    EXPECT_EQ(t->TrackEditorMouse(&pane, &editorBox, POINT{(clear.left + clear.right) / 2, 20}), 1);
    EXPECT_EQ(TextOf(t), "");
    EXPECT_EQ(pane.top.commands.size(), 2u);
}

TEST_F(TimerField, IconAndClearButtonZonesNeedTheFieldsIcon) {
    CFieldWithChoices plain;
    plain.Init(kBoxEditable, 2, RECT{10, 10, 210, 32});
    pane.root.AddChild(&plain, -1, true);
    plain.UpdateAbsoluteRects();
    const RECT c = plain.ContentRect();
    pane.root.DetachChild(&plain);

    Pictures()[kClearButtonPicture] = "clear_button.png";
    auto* bare = Make(700);  // no picture 11700
    EXPECT_FALSE(bare->HasIcon());
    EXPECT_TRUE(RectIsEmpty(bare->IconZone()));
    EXPECT_TRUE(RectIsEmpty(bare->ClearZone()));
    EXPECT_EQ(bare->ContentRect().left, c.left);
    EXPECT_EQ(bare->ContentRect().right, c.right);

    Pictures()[11701] = "choice_arrow.png";  // 7 by 4
    auto* t = Add<EditedTimerField>(3, RECT{10, 10, 210, 32}, kBoxEditable);
    SetLong(t, 14, 701);
    t->UpdateAbsoluteRects();
    ASSERT_TRUE(t->HasIcon());
    EXPECT_EQ(t->IconRect().left, c.left + 1);
    EXPECT_EQ(t->IconRect().right - t->IconRect().left, 7);
    EXPECT_EQ(t->IconRect().top, c.top + ((c.bottom - c.top) - 4) / 2);
    EXPECT_EQ(t->ClearRect().right, c.right - 1);
    EXPECT_EQ(t->IconZone().right, c.left + 7 + 5);
    EXPECT_EQ(t->ClearZone().left, c.right - 12 - 5);
    EXPECT_EQ(t->ContentRect().left, c.left + 7 + 4);
    EXPECT_EQ(t->ContentRect().right, c.right - 12 - 4);
}

TEST_F(TimerField, EmptyFieldShowsTheHintDimmed) {
    Strings()[{445, 5}] = "Filter";
    auto* t = Make(700);
    EXPECT_EQ(t->Hint(), "Filter");
    EXPECT_EQ(ValueOf(t), 0x7FFFFFFF);
    gCapture = true;
    t->Draw(7);
    ASSERT_FALSE(Drawn().empty());
    EXPECT_EQ(Drawn().back().text, "Filter");
    EXPECT_EQ(Drawn().back().colour, RGB(127, 127, 127));
    // its own hint replaces it when the properties are read
    auto* own = Add<EditedTimerField>(2, RECT{10, 40, 210, 62}, kBoxEditable);
    SetText(own, 30, "Search users");
    own->AttachToOwner(nullptr, 0);
    Drawn().clear();
    own->Draw(7);
    ASSERT_FALSE(Drawn().empty());
    EXPECT_EQ(Drawn().back().text, "Search users");
    // with text, no hint
    Drawn().clear();
    own->SetData("bob", 3);
    own->Draw(7);
    for (const DrawnText& d : Drawn()) EXPECT_NE(d.text, "Search users");
}

}  // namespace
}  // namespace qnftest
