// Form input: Tab and Shift+Tab with wrapping, Return with and without a default button, the
// read-only state, double-click detection, the default command and the field-id hint.
#include <algorithm>

#include "form_fixture.h"
#include "windows/field.h"
#include "windows/timer_task.h"

using namespace qnwtest;

namespace {

// A field with an in-place editor that stores "edited" when the edit ends.
class EditField : public CVariableDataField {
public:
    // Counts every editor made, so a test can tell that none was created even when one might have
    // been destroyed again before it looked.
    CInputPane* CreateEditor() override {
        ++editorsMade;
        return new CInputPane();
    }
    // Stores fixed text whatever the pane holds, so finding "edited" in the field proves that the
    // edit ended by storing.
    int EndEdit(CInputPane*) override {
        SetData("edited", 6);
        return 0;
    }
    int editorsMade = 0;
};

class FormInputTest : public FormTest {
protected:
    // Drops the events recorded while the window opened, so a test sees only those of its own
    // input. Gives null when the window did not open, which callers assert on first.
    EventForm* Open9003() {
        EventForm* form = OpenWindow(9003);
        if (form) form->events.clear();
        return form;
    }
    // Swaps a local recorder in as the current handler, runs the queue and puts the old handler
    // back before the recorder goes out of scope. Each call empties the queue, so a call whose
    // result is ignored throws away earlier commands and a later call reports only what was posted
    // since.
    std::vector<int32_t> PostedCommands() {
        RecordingHandler rec;
        CCommandHandler* saved = gCurrentHandler;
        gCurrentHandler = &rec;
        DrainEventQueue();
        gCurrentHandler = saved;
        return rec.commands;
    }
    static bool Has(const std::vector<int32_t>& v, int32_t c) { return std::find(v.begin(), v.end(), c) != v.end(); }
    // The result is in the form's own coordinates, as MouseDown and AdjustCursor take them. An
    // unknown id leaves the rectangle zero and gives (0, 0).
    POINT Centre(CForm* form, int16_t id) {
        RECT r{};
        form->GetBoxBounds(id, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // One press with its release at the same tick. The clock then moves on by 2, so two calls in a
    // row are 2 ticks apart, well within the double-click time unless the test advances
    // gEventTicks itself.
    void Press(CForm* form, POINT p) {
        gMouseDownWindow = form;
        gRightClick = false;
        form->MouseDown(p.x, p.y);
        gMouseDownWindow = nullptr;
        gMouseUpTicks = gEventTicks;  // released at once
        gEventTicks += 2;
    }
    // The tests pass tab position 2, which box 1002 of template 9003 also has, so the next stop
    // after the new field is 1003 at position 3.
    EditField* AddEditField(CForm* form, int16_t id, int16_t tab, RECT bounds) {
        auto* field = new EditField();
        field->Init(0x8800, id, bounds);
        field->SetTabPos(tab);
        form->AddBox(0, -1, field);
        return field;
    }
};

}  // namespace

TEST_F(FormInputTest, TabFromTheLastStopWrapsAndPostsNextPaneShiftTabWrapsBack) {
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FocusBox()->ID(), 1002);
    // Discards what opening the window posted, so that a later 110 can come only from the Tab
    // keys.
    PostedCommands();
    form->DoKey(0, 9);
    EXPECT_EQ(form->FocusBox()->ID(), 1003);
    // From position 3 to 7: the fixed list at position 4 takes no focus, and the boxes inside the
    // lists have position 0.
    form->DoKey(0, 9);
    EXPECT_EQ(form->FocusBox()->ID(), 1006);
    // Two moves without wrapping post no 110. The call also empties the queue for the next check.
    EXPECT_FALSE(Has(PostedCommands(), 110));
    form->DoKey(0, 9);
    EXPECT_EQ(form->FocusBox()->ID(), 1001);
    EXPECT_TRUE(Has(PostedCommands(), 110));
    // The modifier flags are globals, so each is cleared right after its key; left set, it would
    // change the keys that follow.
    gShiftDown = true;
    form->DoKey(0, 9);
    gShiftDown = false;
    EXPECT_EQ(form->FocusBox()->ID(), 1006);
    EXPECT_TRUE(Has(PostedCommands(), 110));
    // focus moved by the keyboard: kind 0
    EXPECT_FALSE(form->Kinds(0).empty());
    // Control+Tab is left to the window
    gControlDown = true;
    form->DoKey(0, 9);
    gControlDown = false;
    EXPECT_EQ(form->FocusBox()->ID(), 1006);
}

TEST_F(FormInputTest, ReadOnlyStateOpensNoEditorButTabStillMoves) {
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    EditField* field = AddEditField(form, 1100, 2, RECT{220, 10, 390, 34});
    form->GoToBox(field);
    EXPECT_NE(form->Editor(), nullptr);
    // Removes the editor that GoToBox opened, so one found after the key press could only come
    // from that key.
    form->DestroyEditor();
    form->SetFormState(1);
    const int made = field->editorsMade;
    form->DoKey('a', 0);
    EXPECT_EQ(form->Editor(), nullptr);
    // The count also catches an editor made and destroyed within DoKey, which the null check above
    // would miss.
    EXPECT_EQ(field->editorsMade, made);
    form->DoKey(0, 9);
    EXPECT_NE(form->FocusBox(), field);
}

TEST_F(FormInputTest, ReturnInAnEditorMovesOnWithoutADefaultButtonAndPressesOneWhenThere) {
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    EditField* field = AddEditField(form, 1100, 2, RECT{220, 10, 390, 34});
    form->GoToBox(field);
    ASSERT_NE(form->Editor(), nullptr);
    form->DoKey(0, 13);
    EXPECT_EQ(form->Editor(), nullptr);
    // Room for the longest Pascal string: one length byte and 255 characters.
    unsigned char text[256];
    form->GetBoxPString(1100, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "edited");
    ASSERT_NE(form->FocusBox(), nullptr);
    EXPECT_EQ(form->FocusBox()->ID(), 1003);  // the next tab stop after position 2
    // Return without an editor and without a default button does nothing
    CBox* before = form->FocusBox();
    form->DoKey(0, 13);
    EXPECT_EQ(form->FocusBox(), before);

    CBox* button = CreateBoxByClassId(35);
    ASSERT_NE(button, nullptr);
    button->Init(0, 2000, RECT{220, 200, 300, 224});
    form->AddBox(0, -1, button);
    form->SetDefaultButton(2000, true);
    EXPECT_EQ(form->DefaultButtonID(), 2000);
    EXPECT_TRUE(button->Attrs() & kBoxFramed);
    // Opens a new editor on the field, so this Return has both an edit to end and a default button
    // to press.
    form->GoToBox(field);
    ASSERT_NE(form->Editor(), nullptr);
    form->DoKey(0, 13);
    EXPECT_EQ(form->Editor(), nullptr);
    EXPECT_EQ(form->FocusBox(), field);  // the button was pressed; the focus stays
    EXPECT_EQ(form->PressDefaultButton(), 1);
    // Adds the hidden bit to the button's other attributes; a hidden default button is not pressed
    // and the call answers 0.
    button->SetAttrs(button->Attrs() | kBoxHidden);
    EXPECT_EQ(form->PressDefaultButton(), 0);
}

TEST_F(FormInputTest, ClicksCloseTogetherAreADoubleClickAndAThirdIsSingle) {
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    const POINT p = Centre(form, 1003);
    gEventTicks = 5000;
    Press(form, p);
    // The squared distance counts: 3 * 3 + 4 * 4 = 25, where the limit 400 is 20 pixels squared.
    Press(form, POINT{p.x + 3, p.y + 4});  // 25 < 400
    // Near enough in time and place to the second press, but that one already completed a double
    // click, so this one starts afresh.
    Press(form, p);
    std::vector<int> clicks;
    // Keeps only single (5) and double (6) clicks; the same presses also record other kinds, such
    // as the focus move.
    for (const FormEvent& e : form->events)
        if (e.kind == 5 || e.kind == 6) clicks.push_back(e.kind);
    EXPECT_EQ(clicks, (std::vector<int>{5, 6, 5}));
    EXPECT_EQ(form->FocusBox()->ID(), 1003);
    // a focus moved by a click is kind 1
    EXPECT_FALSE(form->Kinds(1).empty());
}

TEST_F(FormInputTest, ClicksTwentyPixelsApartOrTooLateAreTwoSingleClicks) {
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    const POINT p = Centre(form, 1003);
    gEventTicks = 5000;
    Press(form, p);
    Press(form, POINT{p.x + 20, p.y});  // 400 is not below 400
    // Back at the first point, this press is again 20 pixels from the one before it, so it too is
    // single.
    Press(form, p);
    // Turns the system's milliseconds into ticks of 16 ms: a setting of 500 gives 31, on top of
    // the 2 that Press added. Without this wait the fourth press, at the same point as the third,
    // would be a double click.
    gEventTicks += static_cast<int32_t>(GetDoubleClickTime() / 16);
    Press(form, p);
    std::vector<int> clicks;
    for (const FormEvent& e : form->events)
        if (e.kind == 5 || e.kind == 6) clicks.push_back(e.kind);
    EXPECT_EQ(clicks, (std::vector<int>{5, 5, 5, 5}));
    // the empty area of the form: kind 10
    Press(form, POINT{300, 220});
    EXPECT_FALSE(form->Kinds(10).empty());
}

TEST_F(FormInputTest, DoubleClickOnABoxWithAttrs1000PostsTheDefaultCommand) {
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    CBox* box = form->FindBox(1003);
    box->SetAttrs(box->Attrs() | 0x1000);
    form->SetDefaultCommand(777);
    PostedCommands();
    const POINT p = Centre(form, 1003);
    gEventTicks = 9000;
    Press(form, p);
    // A single click must not post the command. Reading the queue here also empties it, so the 777
    // found below belongs to the second press.
    EXPECT_FALSE(Has(PostedCommands(), 777));
    Press(form, p);
    EXPECT_TRUE(Has(PostedCommands(), 777));
}

TEST_F(FormInputTest, ShiftControlOverABoxShowsItsFieldIdAndLogsIt) {
    // The hint's format comes from the string table, so it has to be there before the cursor
    // moves; %d receives the box id.
    FakeStrings()[{1710, 4}] = "Field ID: %d";
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(gHoverHelp, nullptr);
    const POINT p = Centre(form, 1003);
    gShiftDown = gControlDown = true;
    form->AdjustCursor(p.x, p.y);
    gShiftDown = gControlDown = false;
    EXPECT_EQ(gHoverHelp->Text(), "Field ID: 1003");
    bool logged = false;
    for (const std::string& line : LogLines())
        if (line.find("Mouse overed FID:1003, CID: 15, Class: CVariableDataField") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(form->FindBox(1003)->Attrs() & kBoxFramed);
}

TEST_F(FormInputTest, FormCommandsDeselectEndEditsAndRelayValues) {
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    EditField* field = AddEditField(form, 1100, 2, RECT{220, 10, 390, 34});
    form->GoToBox(field);
    ASSERT_NE(form->Editor(), nullptr);
    EXPECT_EQ(form->DoCommand(16), 1);  // discards the edit
    EXPECT_EQ(form->Editor(), nullptr);
    EXPECT_EQ(form->DoCommand(250), 1);  // opens it again
    EXPECT_NE(form->Editor(), nullptr);
    EXPECT_EQ(form->DoCommand(251), 1);  // ends it, storing
    EXPECT_EQ(form->Editor(), nullptr);
    PostedCommands();
    // The value is the number of the command to post. It is reset before the queue is drained, so
    // 4321 must have been queued by the time DoCommand returns.
    gEventValue = 4321;
    EXPECT_EQ(form->DoCommand(279), 1);
    gEventValue = 0;
    EXPECT_TRUE(Has(PostedCommands(), 4321));
    // Copy with no clipboard answers handled and copies nothing
    EXPECT_EQ(form->DoCommand(19), 1);
}

namespace {

// A field whose click closes its window or rebuilds its form, as a nested loop might.
class DisruptingField : public CVariableDataField {
public:
    // Both calls can destroy this field while its own Click is running, so no member is touched
    // after them. Closing wins when both flags are set, and a null target does nothing.
    void Click(int, int) override {
        if (closeWindow && window) window->Dispose();
        else if (rebuildForm && form) form->ClearBoxes();
    }
    CFormWind* window = nullptr;
    CForm* form = nullptr;
    bool closeWindow = false;
    bool rebuildForm = false;
};

}  // namespace

TEST_F(FormInputTest, AClickThatClosesTheWindowOrRebuildsTheFormEndsThere) {
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    auto* field = new DisruptingField();
    field->Init(0x8800, 1200, RECT{220, 10, 390, 34});
    form->AddBox(0, -1, field);
    field->form = form;
    field->rebuildForm = true;
    gEventTicks = 7000;
    // The press removes every box, this field included, so the test goes on by id and never uses
    // the pointer again.
    Press(form, Centre(form, 1200));
    EXPECT_EQ(form->FindBox(1200), nullptr);
    EXPECT_EQ(form->FocusBox(), nullptr);
    Press(form, POINT{20, 20});  // the form still takes clicks

    auto* again = new DisruptingField();
    again->Init(0x8800, 1201, RECT{10, 10, 200, 34});
    form->AddBox(0, -1, again);
    again->window = window;
    again->closeWindow = true;
    // Taken while the window still exists; afterwards it resolves to null, which shows the window
    // is gone without touching the dangling pointer.
    HandlerRef ref = MakeHandlerRef(window);
    const POINT p = Centre(form, 1201);
    gMouseDownWindow = form;
    form->MouseDown(p.x, p.y);
    gMouseDownWindow = nullptr;
    EXPECT_EQ(ResolveHandlerRef(ref), nullptr);
    window = nullptr;
}

namespace {

class StatusApp : public CFrameApplication {
public:
    // Notes each text as "part:text" before passing it on. The text is a Pascal string, so its
    // length is in text[0]; an empty one for part 2 is noted as "2:".
    void ShowStatusText(int part, ConstStringPtr text) override {
        texts.emplace_back(std::to_string(part) + ":" + std::string(reinterpret_cast<const char*>(text + 1), text[0]));
        CFrameApplication::ShowStatusText(part, text);
    }
    std::vector<std::string> texts;
};

class FormHelpTest : public FormInputTest {
protected:
    // statusApp is null until the fixture asks for its application, so tests use it only after
    // opening a form.
    CFrameApplication* NewApp() override { return statusApp = new StatusApp(); }
    StatusApp* statusApp = nullptr;
};

}  // namespace

TEST_F(FormHelpTest, MouseOverShowsABoxsHelpTextOnceAndClearsItOverNothing) {
    EventForm* form = Open9003();
    ASSERT_NE(form, nullptr);
    CBox* box = form->FindBox(1003);
    // 14 is the length of the text without its terminating zero.
    ASSERT_EQ(box->SetProperty(30, "Type the third", 14, propTextHandle), 0);
    statusApp->texts.clear();
    const POINT p = Centre(form, 1003);
    form->AdjustCursor(p.x, p.y);
    form->AdjustCursor(p.x + 1, p.y);  // the same box: no new text
    EXPECT_EQ(statusApp->texts, (std::vector<std::string>{"2:Type the third"}));
    form->AdjustCursor(300, 220);  // the form's empty area counts as no box
    EXPECT_EQ(statusApp->texts.back(), "2:");
    form->AdjustCursor(p.x, p.y);
    form->MouseExit();
    EXPECT_EQ(statusApp->texts.back(), "2:");
    // Help text, cleared over the empty area, help text again on return, cleared by MouseExit:
    // four calls, with none for the second move inside the box.
    EXPECT_EQ(statusApp->texts.size(), 4u);
}
