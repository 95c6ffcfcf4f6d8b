// Push buttons: the value posted with the command, the default-button bit both ways, the
// auto-repeat rhythm, keyboard firing and the narrowest button that still draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bar_drawing_fixture.h"
#include "diagnostics/base/clock.h"
#include "fields/button.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "windows/command_handler.h"
#include "windows/pane.h"

namespace {

using bartest::Recorder;

// Stands in for a form in both its roles: it receives commands directly and it answers the fields'
// value hooks.
class FakeForm : public CCommandHandler, public CBoxFormLink {
public:
    int DoCommand(int32_t command) override {  // the form's command handler
        fired.push_back(command);
        // Recorded during the call, because the event value is back to 0 once the button has
        // finished.
        values.push_back(gEventValue);
        return 1;
    }
    int SetValueHook(CBox*, int32_t) override { return setAnswer; }
    // Returning 0 leaves the output untouched and lets the field use its own value; returning 1
    // replaces that value with the given one.
    int GetValueHook(CBox*, int32_t* value) override {
        if (!giveValue) return 0;
        *value = given;
        return 1;
    }
    std::vector<int32_t> fired;
    std::vector<intptr_t> values;
    // With 0 the field stores the new value itself. With 1 or 2 it keeps the old one, and 2 also
    // marks its text as no longer current.
    int setAnswer = 0;
    bool giveValue = false;
    int32_t given = 0;
};

class FormPane : public CPane {
public:
    CBoxFormLink* FormLink() override { return link; }
    CBoxFormLink* link = nullptr;
};

// Hands the button a pane chosen by the test, so that it finds the fake form through the pane's
// link without a real window. The pane is borrowed, not owned.
class FormButton : public CButton {
public:
    CPane* GetWindow() const override { return pane; }
    CPane* pane = nullptr;
};

class FormLongField : public CLongField {
public:
    CPane* GetWindow() const override { return pane; }
    CPane* pane = nullptr;
};

using Buttons = bartest::DrawingTest;

// The posted value is the user long in property 81, or the button's ID when that is zero: 0 gives
// 7 and 5 gives 5.
TEST_F(Buttons, PostsUserLongOrItsId) {
    struct Case {
        int32_t userLong;
        intptr_t posted;
    } cases[] = {{0, 7}, {5, 5}};
    for (const Case& c : cases) {
        CButton b;
        b.Init(0, 7, RECT{0, 0, 80, 24});
        const int32_t cmd = 4242;
        b.SetProperty(14, &cmd, 4, propLong);
        b.SetProperty(81, &c.userLong, 4, propLong);
        recorder_.commands.clear();
        recorder_.values.clear();
        b.Activate();
        // Activate only queues the command; the recorder sees it once the queue is drained.
        DrainEventQueue();
        ASSERT_EQ(recorder_.commands, std::vector<int32_t>{4242});
        EXPECT_EQ(recorder_.values[0], c.posted);
    }
    // the subclasses post their own values
    COpenFormButton open;
    open.formId_ = 9101;
    recorder_.commands.clear();
    recorder_.values.clear();
    open.Activate();
    DrainEventQueue();
    ASSERT_EQ(recorder_.commands, std::vector<int32_t>{277});
    EXPECT_EQ(recorder_.values[0], 9101);
    // without a command nothing is posted
    CButton none;
    recorder_.commands.clear();
    none.Activate();
    DrainEventQueue();
    EXPECT_TRUE(recorder_.commands.empty());
}

TEST_F(Buttons, DefaultButtonFollowsTheFrameBitBothWays) {
    CButton b;
    // 0x8800 contains the default-button bit 0x8000, while 0x800 further down does not. Setting
    // the attributes therefore has to update defaultBtn_, and setting property 101 has to update
    // the bit.
    const int32_t framed = 0x8800;
    b.SetProperty(3, &framed, 4, propLong);
    EXPECT_EQ(b.defaultBtn_, 1);
    const int16_t off = 0;
    b.SetProperty(101, &off, 2, propShort);
    EXPECT_EQ(b.Attrs() & 0x8000u, 0u);
    const int16_t on = 1;
    b.SetProperty(101, &on, 2, propShort);
    EXPECT_NE(b.Attrs() & 0x8000u, 0u);
    const int32_t plain = 0x800;
    b.SetProperty(3, &plain, 4, propLong);
    EXPECT_EQ(b.defaultBtn_, 0);
    // made with the bit, a button grows by 2 on every side
    CButton d;
    // The rectangle 10, 10, 50, 30 becomes 8, 8, 52, 32.
    d.Init(0x8000, 1, RECT{10, 10, 50, 30});
    EXPECT_EQ(d.Bounds().left, 8);
    EXPECT_EQ(d.Bounds().bottom, 32);
    EXPECT_EQ(d.defaultBtn_, 1);
}

// The waits start at 30 ticks and shrink by 4 each time: 30, 26, 22, 18, 14, 10, 6. The next is 4
// instead of 2, which gives the firing times listed below.
TEST_F(Buttons, AutoRepeatFiresAtOnceThenAtShrinkingWaits) {
    FakeForm form;
    FormPane pane;
    pane.link = &form;
    FormButton b;
    b.pane = &pane;
    b.Init(0, 3, RECT{0, 0, 40, 20});
    b.autoRepeat_ = 1;
    const int32_t cmd = 77;
    b.SetProperty(14, &cmd, 4, propLong);
    // begin as a click does: due now, interval 30
    b.RepeatStep(false, 0);
    std::vector<uint32_t> firedAt;
    for (uint32_t t = 0; t <= 130; ++t) {
        size_t before = form.fired.size();
        // Time is passed in as an argument, so every tick can be tried in turn, and a longer list
        // of fired commands shows that this tick fired.
        b.RepeatStep(true, t);
        if (form.fired.size() > before) firedAt.push_back(t);
    }
    EXPECT_EQ(firedAt, (std::vector<uint32_t>{0, 30, 56, 78, 96, 110, 120, 126, 130}));
    EXPECT_EQ(form.values.back(), 3);  // the event value is the button's ID while it runs
    EXPECT_EQ(gEventValue, 0);
    // leaving and coming back restarts the waits at 30
    b.RepeatStep(false, 131);
    EXPECT_EQ(b.RepeatInterval(), 30);
    firedAt.clear();
    for (uint32_t t = 132; t <= 200; ++t) {
        size_t before = form.fired.size();
        b.RepeatStep(true, t);
        if (form.fired.size() > before) firedAt.push_back(t);
    }
    ASSERT_GE(firedAt.size(), 2u);
    // Had the shortened wait survived the pointer's absence, this gap would be about 4 ticks
    // instead of 30.
    EXPECT_EQ(firedAt[1] - firedAt[0], 30u);
}

// Both keys behave like a click that holds the button down for a moment, so at least 10 ticks pass
// before the command has been delivered; another character posts nothing.
TEST_F(Buttons, SpaceAndReturnFireAfterTenTicks) {
    CButton b;
    b.Init(0, 9, RECT{0, 0, 80, 24});
    const int32_t cmd = 500;
    b.SetProperty(14, &cmd, 4, propLong);
    for (int character : {32, 13}) {
        recorder_.commands.clear();
        const uint32_t before = TickCount();
        b.DoKey(character, 0);
        DrainEventQueue();
        EXPECT_EQ(recorder_.commands, std::vector<int32_t>{500});
        EXPECT_GE(TickCount() - before, 10u);  // ticks of 1/60 second
    }
    recorder_.commands.clear();
    b.DoKey('x', 0);
    DrainEventQueue();
    EXPECT_TRUE(recorder_.commands.empty());
}

// Four pixels are the narrowest inner width that is drawn. An outer width of 7 leaves 3 and draws
// nothing, while 8 leaves 4 and draws once.
TEST_F(Buttons, ThreePixelsDrawNothingFourPixelsDraw) {
    struct Case {
        int width;
        int draws;
    } cases[] = {{3, 0}, {4, 1}, {40, 1}};
    for (const Case& c : cases) {
        CButton b;
        b.Init(0, 1, RECT{0, 0, c.width + 4, 24});  // the field keeps 2 pixels off each side
        // The drawing works from absolute rectangles, so they are brought up to date before
        // DrawPressed.
        b.UpdateAbsoluteRects();
        b.DrawPressed(0, 0);
        EXPECT_EQ(b.DrawCount(), c.draws) << c.width;
    }
}

// The posted value identifies a copy of the URL made at the press. Changing the button's URL
// between two presses must therefore not change what the first one delivers.
TEST_F(Buttons, EveryUrlPressPostsItsOwnCopy) {
    CUrlButton b;
    EXPECT_EQ(b.Cmd(), 605);
    recorder_.commands.clear();
    recorder_.values.clear();
    b.Activate();  // no URL: nothing
    ASSERT_EQ(b.QueueData(122, "http://a", 8), 0);
    b.Activate();
    ASSERT_EQ(b.QueueData(122, "QNP://b", 7), 0);
    b.Activate();
    DrainEventQueue();
    ASSERT_EQ(recorder_.commands, (std::vector<int32_t>{605, 605}));
    EXPECT_NE(recorder_.values[0], recorder_.values[1]);
    std::string first, second;
    // Taking a URL also removes it, so a second request with the same value fails.
    ASSERT_TRUE(TakePostedUrl(recorder_.values[0], &first));
    ASSERT_TRUE(TakePostedUrl(recorder_.values[1], &second));
    EXPECT_EQ(first, "http://a");
    EXPECT_EQ(second, "QNP://b");
    EXPECT_FALSE(TakePostedUrl(recorder_.values[0], &first));  // taken once
    // 256 bytes is too long
    std::string longUrl(256, 'x');
    // The button accepts the long text as data; it is the press that then posts nothing.
    ASSERT_EQ(b.QueueData(122, longUrl.data(), 256), 0);
    recorder_.commands.clear();
    b.Activate();
    DrainEventQueue();
    EXPECT_TRUE(recorder_.commands.empty());
    // copies never taken stay bounded
    ASSERT_EQ(b.QueueData(122, "http://c", 8), 0);
    // These presses are not drained, so nobody takes their copies; of the 100, at most 64 may
    // remain held.
    for (int i = 0; i < 100; ++i) b.Activate();
    EXPECT_LE(PostedUrlCount(), 64u);
    char shown[16] = {0};
    EXPECT_EQ(b.GetDisplayText(shown, 16), 8);
    // Discards the presses still waiting in the queue, so they are not delivered later.
    ResetEventQueue();
}

// The form is asked before a field's own value is used. Setting 9 over 4 leaves 4 when the form
// answers 1 or 2 and stores 9 when it answers 0.
TEST_F(Buttons, FormValueHooksDecideOverTheStoredValue) {
    FakeForm form;
    FormPane pane;
    pane.link = &form;
    FormLongField f;
    f.pane = &pane;
    f.value_ = 4;
    struct Case {
        int answer;
        int32_t stored;
        bool textCurrent;
    } cases[] = {{1, 4, true}, {2, 4, false}, {0, 9, false}};
    for (const Case& c : cases) {
        // Value and text flag are reset in each round, so a result cannot carry over from the
        // previous answer.
        f.value_ = 4;
        f.textCurrent_ = true;
        form.setAnswer = c.answer;
        f.SetValue(9);
        EXPECT_EQ(f.value_, c.stored) << "answer " << c.answer;
        EXPECT_EQ(f.textCurrent_, c.textCurrent) << "answer " << c.answer;
    }
    int32_t v = 0;
    form.giveValue = true;
    form.given = 77;
    // The field itself holds 9 after the last round, so 77 can only have come from the form.
    f.GetValue(&v);
    EXPECT_EQ(v, 77);
    FormButton b;
    b.pane = &pane;
    b.resourceId_ = 3;
    b.GetValue(&v);
    EXPECT_EQ(v, 77);
    form.giveValue = false;
    // A button follows the same rule with resourceId_ as its value: answer 2 keeps 3, and answer 0
    // lets 12 in.
    form.setAnswer = 2;
    b.SetValue(12);
    EXPECT_EQ(b.resourceId_, 3);
    form.setAnswer = 0;
    b.SetValue(12);
    EXPECT_EQ(b.resourceId_, 12);
}

}  // namespace
