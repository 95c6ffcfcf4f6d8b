// CFormWind and CTBWind: where OpenForm puts the window, its flags, a missing template, the
// commands 100, 101 and 278, Escape, the context values and the bar form ids.
#include "form_fixture.h"
#include "windows/field.h"
#include "windows/window_utils.h"

using namespace qnwtest;

namespace {

// Takes command 278 at the end of the chain and notes its value.
class Catcher : public CCommandHandler {
public:
    // Answers 1 for the command it takes and 0 for others. The value is read from the global
    // during the call, so it is the one in force when the command arrived.
    int DoCommand(int32_t command) override {
        if (command != 278) return 0;
        values.push_back(gEventValue);
        return 1;
    }
    std::vector<intptr_t> values;
};

}  // namespace

TEST_F(FormTest, SavedPlacementKeepsTheTemplateSizeAtTheSavedPosition) {
    StartApp();
    // Placements are kept under the template id plus 1000. The saved rectangle is only 20 by 10,
    // unlike the 300 by 200 template, so the result shows which of the two supplied the size: 500
    // + 300 = 800 and 400 + 200 = 600.
    ASSERT_EQ(SaveWindowRect(9002 + 1000, RECT{500, 400, 520, 410}, 0), 1);
    window = new EventFormWind();
    ASSERT_EQ(window->Open(9002), 0);
    const RECT& r = window->ChosenRect();
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.top, 400);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
}

TEST_F(FormTest, UnsavedTemplateIsCentredInTheWindowArea) {
    // An odd remainder rounds down: (1000 - 301) / 2 = 349.5 gives 349, and for the top (700 -
    // 201) / 2 = 249.5 gives 249.
    EXPECT_EQ(CentreRectInArea(RECT{0, 0, 301, 201}, RECT{0, 0, 1000, 700}).left, 349);
    EXPECT_EQ(CentreRectInArea(RECT{0, 0, 301, 201}, RECT{0, 0, 1000, 700}).top, 249);
    StartApp();
    window = new EventFormWind();
    ASSERT_EQ(window->Open(9002), 0);
    RECT area{};
    // The expected place is worked out from the current window area, so the test does not depend
    // on the screen size.
    GetWindowAreaRect(&area, false, false, nullptr);
    const RECT expected = CentreRectInArea(RECT{0, 0, 300, 200}, area);
    EXPECT_EQ(window->ChosenRect().left, expected.left);
    EXPECT_EQ(window->ChosenRect().top, expected.top);
    EXPECT_EQ(window->ChosenRect().right - window->ChosenRect().left, 300);
}

TEST_F(FormTest, TemplateFlagsGetTheDocumentBitAndTopLevelStaysTopLevel) {
    StartApp();
    window = new EventFormWind();
    ASSERT_EQ(window->Open(9002), 0);
    EXPECT_EQ(window->FrameAttrs(), 0x179u);
    EXPECT_TRUE(window->IsMdiChild());
    auto* other = new EventFormWind();
    ASSERT_EQ(other->Open(9003), 0);  // flags 0x579: 0x400 asks for a top-level window
    EXPECT_EQ(other->FrameAttrs(), 0x579u);
    EXPECT_FALSE(other->IsMdiChild());
    // Only the window held in the fixture's member is left to the fixture; this second one is
    // disposed of here.
    other->Dispose();
}

TEST_F(FormTest, MissingTemplateCreatesTheWindowWithoutShowingItAndGivesMinusOne) {
    StartApp();
    window = new EventFormWind();
    EXPECT_EQ(window->Open(1), -1);
    ASSERT_NE(window->GetHWND(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window->GetHWND()));
    // 377 is 0x179 and already contains 0x20, so these are the same attributes that template 9002
    // gets.
    EXPECT_EQ(window->FrameAttrs(), 377u | 0x20u);
    EXPECT_TRUE(window->exchanges.empty());
}

TEST_F(FormTest, EscapePostsCloseThatRunsOnlyAtTheNextIdleStep) {
    EventForm* form = OpenWindow(9002);
    ASSERT_NE(form, nullptr);
    HandlerRef ref = MakeHandlerRef(window);
    // Escape only queues the close: the window still exists and is visible when DoKey returns, so
    // the form is not destroyed underneath its own key handler.
    form->DoKey(0, 27);
    EXPECT_NE(ResolveHandlerRef(ref), nullptr);
    EXPECT_TRUE(IsWindowVisible(window->GetHWND()));
    // Idle runs the queued close, and pumping the messages lets the window's destruction finish
    // before the reference is checked.
    app->Idle();
    qnui::PumpMessages();
    EXPECT_EQ(ResolveHandlerRef(ref), nullptr);
    window = nullptr;
}

TEST_F(FormTest, CommandHundredKeepsTheWindowWhenTheExchangeRefusesButEndsTheEdit) {
    EventForm* form = OpenWindow(9002);
    ASSERT_NE(form, nullptr);
    HandlerRef ref = MakeHandlerRef(window);
    window->keepOpenAnswer = 0;
    EXPECT_EQ(window->DoCommand(100), 0);
    ASSERT_NE(ResolveHandlerRef(ref), nullptr);
    // The list is not cleared after opening, so it covers the window's whole life: one exchange
    // with 1, then the one with 0 that refused the close.
    EXPECT_EQ(window->exchanges, (std::vector<int>{1, 0}));
    EXPECT_EQ(form->Editor(), nullptr);
    window->keepOpenAnswer = 1;
    window->DoCommand(100);
    qnui::PumpMessages();
    EXPECT_EQ(ResolveHandlerRef(ref), nullptr);
    window = nullptr;
}

TEST_F(FormTest, Command278KeepsItsValueOrCarriesTheTemplateId) {
    StartApp();
    Catcher catcher;
    window = new EventFormWind();
    ASSERT_EQ(window->OpenForm(9002, -1, 0, 0, -1, 0, 0, nullptr), 0);
    // Puts the catcher behind the window, so it sees 278 only when the window passes it on. A
    // nonzero value arrives unchanged; zero is replaced by the template id.
    window->SetNextHandler(&catcher);
    gEventValue = 7;
    window->DoCommand(278);
    gEventValue = 0;
    window->DoCommand(278);
    EXPECT_EQ(catcher.values, (std::vector<intptr_t>{7, 9002}));
    // The catcher is a local that dies before the window does, so it must be unlinked first.
    window->SetNextHandler(nullptr);
}

TEST_F(FormTest, ContextValuesAndBarFormIdsAreKept) {
    StartApp();
    window = new EventFormWind();
    ASSERT_EQ(window->OpenForm(9002, -1, 11106, 758, -1, 5, 6, nullptr), 0);
    int32_t a = 0, b = 0;
    window->GetContextValues(&a, &b);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    window->GetContextValues(&a, nullptr);  // writes nothing
    // Of the ids given at opening, 11106 reads back at index 0 and 758 at index 3; index 1, not
    // given, and index 4 both read 0.
    EXPECT_EQ(window->GetBarFormID(0), 11106);
    EXPECT_EQ(window->GetBarFormID(3), 758);
    EXPECT_EQ(window->GetBarFormID(1), 0);
    EXPECT_EQ(window->GetBarFormID(4), 0);
    window->SetBarFormID(4, 9);
    window->SetBarFormID(2, 9);
    EXPECT_EQ(window->GetBarFormID(2), 9);
    EXPECT_EQ(window->GetBarWindow(), window);
    EXPECT_EQ(window->GetForm()->GetBarWindow(), window);
    EXPECT_TRUE(window->IsClass(88));
    EXPECT_TRUE(window->IsClass(77));
    EXPECT_TRUE(app->GetFrameWindow()->IsClass(88));
    EXPECT_TRUE(window->GetForm()->IsClass(83));
}

TEST_F(FormTest, FrameWithAMenuBarLeavesItsTopPixelRowToTheLine) {
    StartApp();
    CMdiFrame* frame = app->GetFrameWindow();
    RECT local{}, client{};
    frame->GetLocalClientRect(&local);
    GetClientRect(frame->GetHWND(), &client);
    EXPECT_EQ(local.top - frame->ViewRect().top, 1);
    EXPECT_EQ(local.bottom - local.top, client.bottom - client.top - 1);
}

namespace {

class NoFormWind : public CFormWind {
public:
    CForm* NewForm() override { return nullptr; }
};

// Rejects every commit, or ends the edit again from inside its own commit.
class StubbornForm : public EventForm {
public:
    // Runs inside EndEdit as the commit of the edited box; answering 0 rejects it. With nested set
    // it calls EndEdit again while the outer call is still at work. nestedResult stays -1 if that
    // never happens.
    int BoxChanged(CBox* box) override {
        ++commits;
        if (nested) nestedResult = EndEdit();
        return reject ? 0 : CForm::BoxChanged(box);
    }
    bool reject = false;
    bool nested = false;
    int nestedResult = -1;
    int commits = 0;
};

}  // namespace

TEST_F(FormTest, AFormThatCannotBeMadeGives6001) {
    StartApp();
    auto* w = new NoFormWind();
    EXPECT_EQ(w->Open(9002), 6001);
    EXPECT_EQ(w->GetForm(), nullptr);
    // The window object outlives the failed Open and still has to be disposed of.
    w->Dispose();
}

TEST_F(FormTest, ARejectedCommitKeepsTheEditorAndANestedEndEditReturnsAtOnce) {
    StartApp();
    auto* parent = new CWind();
    RECT r{10, 10, 400, 300};
    ASSERT_EQ(parent->Create(0x0020 | 0x0100 | 0x0040, &r, nullptr, 3001, -1, nullptr, nullptr), 0);
    auto* form = new StubbornForm();
    RECT content{0, 0, 380, 280};
    ASSERT_EQ(form->CreateFromTemplate(1001, 0x7000, &content, parent, parent, kFormTemplateType, 9002, "", 0), 0);
    auto* field = new EditorField();
    field->Init(0x8800, 1500, RECT{10, 50, 200, 74});
    form->AddBox(0, -1, field);
    form->GoToBox(field);
    ASSERT_NE(form->Editor(), nullptr);
    form->reject = true;
    EXPECT_EQ(form->EndEdit(), 0);
    EXPECT_NE(form->Editor(), nullptr);
    form->reject = false;
    form->nested = true;
    // The inner EndEdit must answer 1 without committing: nested stays set, so another commit
    // would call BoxChanged again without end.
    EXPECT_EQ(form->EndEdit(), 1);
    EXPECT_EQ(form->nestedResult, 1);
    EXPECT_EQ(form->Editor(), nullptr);
    // One rejected commit and one accepted; the nested call added none.
    EXPECT_EQ(form->commits, 2);
    parent->Dispose();
}
