// Colour fields and their popup: a field without its template opens the colour template below
// itself, a swatch sets its colour word, Return without a selection ends without a choice, the
// colour dialog's non-standard answers become the custom colour of the next popup, a click while
// the dialog runs only beeps, and the swatch draws the word's red, green and blue.
#include <gtest/gtest.h>

#include <string>

#include "choice_form_fixture.h"
#include "fields/colour_field.h"
#include "fields/colour_popup.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "windows/pane_box.h"

namespace choicetest {
namespace {

// Drives colour fields the way a user would, through an open form. A test focuses a field, sends
// the form a space, lets things settle and works with the popup that the form then reports as its
// editor. Choices are made by clicks, keys or command 57, and the outcome is read back from the
// form as a 32-bit word with red in the top byte, then green, then blue. The custom colour belongs
// to the popup class and not to one popup, so it carries over between openings and has to be reset
// before a test.
class ColourFields : public ChoiceFormTest {
protected:
    void SetUp() override {
        ChoiceFormTest::SetUp();
        // Static state: a colour left by an earlier test would show the custom swatch that the
        // first test expects to be hidden.
        CColourPopupForm::SetCustomColour(0);
        form_ = Open(9302);
        // A fatal failure in SetUp keeps the test body from running, so the tests use form_
        // without checking it.
        ASSERT_NE(form_, nullptr);
    }
    // Null both for a missing id and for a box of another class. OpenPopup checks for that, while
    // tests that dereference the result directly rely on the template holding the field.
    CColourField* Field(int16_t id) { return dynamic_cast<CColourField*>(form_->FindBox(id)); }
    // Focuses the field and opens its popup as the space bar does.
    CColourPopupForm* OpenPopup(int16_t id) {
        CColourField* field = Field(id);
        if (!field) return nullptr;
        form_->SetFocusBox(field, 1);
        // The key goes to the form and not to the field, so the focus has to be set first for the
        // space to reach the right one. An editor that is not a colour popup comes back as null,
        // which callers assert on.
        form_->DoKey(' ', 0);
        Settle();
        return dynamic_cast<CColourPopupForm*>(form_->Editor());
    }
    int32_t ValueOf(int16_t id) { return form_->GetValueByID(id); }
    // The middle of a swatch, in the coordinates that the popup's MouseDown takes.
    static POINT Centre(CColourPopupForm* popup, int16_t id) {
        RECT r{};
        popup->GetBoxBounds(id, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    CForm* form_ = nullptr;
};

TEST_F(ColourFields, FieldWithoutItsTemplateOpensTheColourTemplateBelowItself) {
    CColourPopupForm* popup = OpenPopup(1001);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->TemplateID(), kColourTemplateId);
    EXPECT_NE(popup->FindBox(1015), nullptr);
    EXPECT_NE(popup->FindBox(1020), nullptr);
    // With the custom colour at 0 the box exists but stays hidden.
    EXPECT_TRUE(popup->FindBox(kCustomSwatchId)->IsHidden());
    RECT frame{};
    popup->holder_->Popup()->GetFrame(&frame);
    POINT below{Field(1001)->AbsoluteRect().left, Field(1001)->AbsoluteRect().bottom};
    // The popup's frame is in screen coordinates and the field's rectangle in the form's, so the
    // corner is converted before the two are compared.
    form_->LocalToScreen(&below);
    EXPECT_EQ(frame.left, below.x);
    EXPECT_EQ(frame.top, below.y);
    EXPECT_EQ(frame.right - frame.left, 116);
    EXPECT_EQ(frame.bottom - frame.top, 123);
    EXPECT_TRUE(gKeepActive);
}

TEST_F(ColourFields, SwatchSetsItsColourWord) {
    struct Case {
        int16_t swatch;
        uint32_t word;
    } cases[] = {{1004, 0xDD000000u}, {1001, 0x000000FFu}, {1010, 0xFF6600FFu}};
    // A choice closes the popup, so it is opened afresh for each swatch.
    for (const Case& c : cases) {
        CColourPopupForm* popup = OpenPopup(1002);
        ASSERT_NE(popup, nullptr);
        const POINT p = Centre(popup, c.swatch);
        popup->MouseDown(p.x, p.y);
        Settle();
        EXPECT_EQ(form_->Editor(), nullptr);
        // ValueOf returns a signed number; a word such as 0xDD000000 would be negative, hence the
        // cast before comparing.
        EXPECT_EQ(static_cast<uint32_t>(ValueOf(1002)), c.word) << c.swatch;
    }
    // The flag that is set while a popup is open has to be down again once the last one has
    // closed.
    EXPECT_FALSE(gKeepActive);
}

TEST_F(ColourFields, ReturnWithNothingSelectedEndsWithoutAChoiceAndEscapeToo) {
    // Read once before the loop, so the Escape pass would also notice a change left by the Return
    // pass.
    const int32_t before = ValueOf(1001);
    for (int key : {13, 27}) {
        CColourPopupForm* popup = OpenPopup(1001);
        ASSERT_NE(popup, nullptr);
        popup->DoKey(key == 13 ? 13 : 27, key);
        Settle();
        EXPECT_EQ(form_->Editor(), nullptr) << key;
        EXPECT_EQ(ValueOf(1001), before) << key;
    }
}

TEST_F(ColourFields, OtherWithANonStandardColourShowsItInTheNextPopup) {
    std::string asked;
    // The hook answers in place of the colour dialog and records what it was asked. It stays
    // installed until the next SetDialogHook call.
    qnui::SetDialogHook([&](const std::string& kind, const std::string& request, std::string* answer) {
        asked = kind + ":" + request;
        *answer = "123456";
        return true;
    });
    CColourPopupForm* popup = OpenPopup(1001);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->DoCommand(57), 1);
    // The dialog starts from the field's own colour: the word 0xFF000000 is passed as the six
    // digits FF0000, without its low byte.
    EXPECT_EQ(asked, "colour:FF0000");
    Settle();
    // The six digits of the answer fill the upper three bytes and the low byte is zero, so 123456
    // becomes 0x12345600.
    EXPECT_EQ(static_cast<uint32_t>(ValueOf(1001)), 0x12345600u);
    EXPECT_EQ(CColourPopupForm::CustomColour(), 0x12345600u);
    popup = OpenPopup(1001);
    ASSERT_NE(popup, nullptr);
    CBox* custom = popup->FindBox(kCustomSwatchId);
    ASSERT_NE(custom, nullptr);
    EXPECT_FALSE(custom->IsHidden());
    EXPECT_EQ(custom->backClr_, 0x12345600u);
    // The field already holds the custom colour, so its swatch opens selected; the Return below
    // depends on that.
    EXPECT_TRUE(custom->IsSelected());
    // Return takes the selected custom colour
    popup->DoKey(13, 13);
    Settle();
    EXPECT_EQ(static_cast<uint32_t>(ValueOf(1001)), 0x12345600u);
    // a standard colour from the dialog leaves the custom colour as it was
    qnui::SetDialogHook([](const std::string&, const std::string&, std::string* answer) {
        *answer = "DD0000";
        return true;
    });
    popup = OpenPopup(1002);
    ASSERT_NE(popup, nullptr);
    popup->DoCommand(57);
    Settle();
    EXPECT_EQ(static_cast<uint32_t>(ValueOf(1002)), 0xDD000000u);
    // DD0000 is the colour of swatch 1004, so it counts as standard: the field takes it and the
    // custom colour keeps the earlier answer.
    EXPECT_EQ(CColourPopupForm::CustomColour(), 0x12345600u);
}

TEST_F(ColourFields, ClickWhileTheDialogRunsBeeps) {
    CColourPopupForm* popup = OpenPopup(1002);
    ASSERT_NE(popup, nullptr);
    unsigned beepsDuring = 0;
    bool runningDuring = false;
    // The hook runs inside DoCommand, so this click arrives while the dialog counts as running.
    // Results go into locals and are checked after the command returns.
    qnui::SetDialogHook([&](const std::string&, const std::string&, std::string*) {
        runningDuring = popup->DialogRunning();
        const unsigned before = GetBeepCount();
        const POINT p = Centre(popup, 1004);
        popup->MouseDown(p.x, p.y);
        // The beep counter keeps running, so only the difference across the click counts.
        beepsDuring = GetBeepCount() - before;
        return false;  // cancelled
    });
    popup->DoCommand(57);
    EXPECT_TRUE(runningDuring);
    EXPECT_EQ(beepsDuring, 1u);
    EXPECT_FALSE(popup->DialogRunning());
    EXPECT_EQ(form_->Editor(), popup);  // still open, nothing chosen
}

TEST_F(ColourFields, ToolTipsComeFromTheFormStrings) {
    char text[32] = {};
    const int32_t n = Field(1001)->GetToolTipText(text, sizeof text);
    // The string is built from the returned length and not from a terminator.
    EXPECT_EQ(std::string(text, static_cast<size_t>(n)), "Color");
}

TEST_F(ColourFields, SwatchDrawsTheRedGreenAndBlueOfTheWord) {
    CColourField* field = Field(1001);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(ValueOf(1001)), 0xFF000000u);
    form_->Invalidate();
    // Paints at once, so that the pixel read below does not see stale content.
    UpdateWindow(form_->GetHWND());
    form_->BeginDraw();
    const RECT& c = field->ContentRect();
    const COLORREF inside = GetPixel(form_->GetDrawingContext(), (c.left + c.right) / 2, (c.top + c.bottom) / 2);
    form_->EndDraw();
    // A COLORREF keeps red in its low byte while the field's word keeps it in the top one, so a
    // swapped byte order would show as blue or black here.
    EXPECT_EQ(inside, RGB(255, 0, 0));
}

}  // namespace
}  // namespace choicetest
