// Edit panes: text conversion at the control, keys by line mode, the first-change report, the
// narrow-Arial margin rule, edit commands, and number panes' multiplier, steps and range check.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "support/automation_support.h"
#include "graphics/controls/edit_pane.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/ui/edit.h"
#include "platform/ui/input.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testhooks.h"
#include "windows_fixture.h"

namespace qnwtest {
namespace {

// Drives edit panes and number panes inside a recording parent frame and compares what the pane
// reports with what its window holds. The fixture builds the frame first, because every pane is
// created as its child. Tests then feed a pane text, key codes or command numbers and read back
// through the pane's getters, the window text or window messages. Keys a pane passes on end up in
// the frame's list, and the subclass here counts first-change reports. Font and clipboard outlive
// a single pane, so tests that touch them put them back or rely on the fixture to empty them.
class CountingEditPane : public CEditPane {
public:
    int changes = 0;

protected:
    // The base handler runs first so the pane's own reaction to the change is kept; the count only
    // observes it.
    void ChangedOnce() override {
        CEditPane::ChangedOnce();
        ++changes;
    }
};

class EditPanes : public WindowsTest {
protected:
    // The base set-up comes before any window is made. The clipboard is emptied here and again in
    // TearDown, so text left by a paste test can't reach another one.
    void SetUp() override {
        WindowsTest::SetUp();
        qnui::EmptyClipboardText();
        RECT r{0, 0, 600, 400};
        frame_ = new RecordingWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
    }
    // Children go before the frame that holds them, and the base tear-down comes last. Tests never
    // delete the panes they make with new; they are left to DisposeChildren.
    void TearDown() override {
        frame_->DisposeChildren();
        frame_->Close();
        qnui::EmptyClipboardText();
        WindowsTest::TearDown();
    }
    // The line mode is set before CreateControl because a Windows edit control takes its
    // multi-line style only at creation. EXPECT is used since ASSERT can't be used in a function
    // that returns a value.
    template <class T>
    T* Make(int32_t lineMode, uint32_t attrs = 0) {
        auto* p = new T();
        p->SetLineMode(lineMode);
        RECT r{10, 10, 210, 60};
        EXPECT_EQ(p->CreateControl(1, attrs, &r, frame_, frame_), 0);
        return p;
    }
    CNumberEditPane* MakeNumber() {
        auto* p = new CNumberEditPane();
        RECT r{10, 80, 110, 100};
        EXPECT_EQ(p->CreateNumberControl(2, nullptr, 0, &r, frame_, frame_), 0);
        return p;
    }
    // Reads the window's own text, where a line break is "\r\n", while the pane's GetText gives a
    // lone "\r".
    static std::string Shown(CWin* p) { return GetWindowTextUtf8(p->GetHWND()); }
    // Calls DoKey directly, without the message queue. Characters go in the first argument; keys
    // without a character, such as the arrows, are sent as 0 with a key code in the second. The
    // cast keeps bytes above 127 from turning negative.
    static void Type(CEditPane* p, const char* s) {
        for (; *s; ++s) p->DoKey(static_cast<unsigned char>(*s), 0);
    }
    RecordingWin* frame_ = nullptr;
};

// The control holds four characters, "a\r\nb", but the pane folds the break back to one byte, so
// both the text and the length come out as 3.
TEST_F(EditPanes, LoneCrShowsTwoLinesAndReadsBackThreeBytes) {
    CEditPane* p = Make<CEditPane>(CEditPane::kWrapped);
    EXPECT_EQ(p->SetText("a\rb", 3), 3);
    EXPECT_EQ(SendMessageW(p->GetHWND(), EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(Shown(p), "a\r\nb");
    char buf[16] = {0};
    ASSERT_EQ(p->GetText(buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "a\rb");
    EXPECT_EQ(p->GetTextLength(), 3);
    // cut to the maximum
    EXPECT_EQ(p->GetText(buf, 2), 2);
    // A null buffer gives 0 even when the size passed is not 0.
    EXPECT_EQ(p->GetText(nullptr, 5), 0);
}

TEST_F(EditPanes, StylesFollowLineModeAlignmentAndFlags) {
    struct Case {
        int32_t mode;
        uint32_t attrs;
        bool password;
        // All bits in want must be set and all bits in notWanted clear; a 0 in either column
        // checks nothing.
        DWORD want;
        DWORD notWanted;
        // Expected values are 0 with no alignment flag, -1 for right, 1 for centre and 2 for left.
        // ES_LEFT is 0 and leaves no bit to test, so the last row, where left wins over centre,
        // shows it by the missing ES_CENTER and by the 2.
        int32_t alignment;
    } cases[] = {
        {CEditPane::kSingleLine, 0, false, ES_AUTOHSCROLL, ES_MULTILINE | WS_VSCROLL, 0},
        {CEditPane::kWrapped, 0, false, ES_MULTILINE | ES_AUTOVSCROLL, ES_AUTOHSCROLL, 0},
        {CEditPane::kUnwrapped, 0, false, ES_MULTILINE | ES_AUTOHSCROLL, 0, 0},
        {CEditPane::kSingleLine, CEditPane::kAttrRight, true, ES_RIGHT | ES_PASSWORD, 0, -1},
        {CEditPane::kWrapped, CEditPane::kAttrCentre, false, ES_CENTER | ES_MULTILINE, WS_VSCROLL, 1},
        {CEditPane::kSingleLine, CEditPane::kAttrLeft | CEditPane::kAttrCentre, false, 0, ES_CENTER, 2},
    };
    for (const Case& c : cases) {
        auto* p = new CEditPane();
        p->SetLineMode(c.mode);
        p->SetPassword(c.password);
        RECT r{0, 0, 100, 40};
        ASSERT_EQ(p->CreateControl(3, c.attrs, &r, frame_, frame_), 0);
        DWORD style = static_cast<DWORD>(GetWindowLongPtrW(p->GetHWND(), GWL_STYLE));
        EXPECT_EQ(style & c.want, c.want) << "mode " << c.mode << " attrs " << c.attrs;
        EXPECT_EQ(style & c.notWanted, 0u) << "mode " << c.mode << " attrs " << c.attrs;
        EXPECT_EQ(p->Alignment(), c.alignment);
        EXPECT_NE(p->ControlFont(), nullptr);
        // margins are 0 once the font is given
        EXPECT_EQ(SendMessageW(p->GetHWND(), EM_GETMARGINS, 0, 0), 0);
    }
}

TEST_F(EditPanes, SingleLineDropsReturnAndPassesPageKeysToTheParent) {
    CEditPane* p = Make<CEditPane>(CEditPane::kSingleLine);
    Type(p, "ab");
    p->DoKey(13, 0);
    p->DoKey(0, 34);
    p->DoKey(0, 33);
    EXPECT_EQ(Shown(p), "ab");
    // Only Page Down (34) and Page Up (33) reach the parent; Return is swallowed, neither inserted
    // nor passed on.
    ASSERT_EQ(frame_->keys.size(), 2u);
    EXPECT_EQ(frame_->keys[0], (std::pair<int, int>{0, 34}));
    EXPECT_EQ(frame_->keys[1], (std::pair<int, int>{0, 33}));
}

TEST_F(EditPanes, MultiLineTakesReturnAndOneTabPerTabKey) {
    CEditPane* p = Make<CEditPane>(CEditPane::kWrapped);
    Type(p, "a");
    p->DoKey(13, 0);
    p->DoKey(0, 9);  // the Tab key goes in as its character
    EXPECT_EQ(Shown(p), "a\r\n\t");
    // from real input the Tab key arrives twice (key, then its character): one tab goes in
    SetFocus(p->GetHWND());
    // Handles the messages caused by the focus change before any key is injected.
    qnui::PumpMessages();
    qnui::InjectKeyPress(VK_TAB, U'\t');
    qnui::PumpMessages();
    EXPECT_EQ(Shown(p), "a\r\n\t\t");
    // typed keys go through the pane
    qnui::InjectKeyPress('X', U'x');
    qnui::PumpMessages();
    EXPECT_EQ(Shown(p), "a\r\n\t\tx");
}

TEST_F(EditPanes, FirstChangeIsReportedOnceUntilCleared) {
    auto* p = Make<CountingEditPane>(CEditPane::kSingleLine);
    p->SetText("start", 5);
    EXPECT_FALSE(p->IsModified());
    p->SetSelection(5, 5);
    Type(p, "xyz");
    EXPECT_TRUE(p->IsModified());
    // Three characters give one report: x raises it, y and z find the pane already modified.
    // ClearModified arms it again, so q brings the count to 2.
    EXPECT_EQ(p->changes, 1);
    EXPECT_TRUE(p->IsChanged());
    p->ClearModified();
    EXPECT_FALSE(p->IsModified());
    Type(p, "q");
    EXPECT_EQ(p->changes, 2);
    // making it read-only clears the control's modified flag
    p->SetEditable(false);
    EXPECT_FALSE(p->IsModified());
    Type(p, "r");
    EXPECT_EQ(Shown(p), "startxyzq");
}

TEST_F(EditPanes, EditCommandsWorkTheControl) {
    CEditPane* p = Make<CEditPane>(CEditPane::kSingleLine);
    p->SetText("hello", 5);
    p->DoCommand(23);  // select all
    int32_t a = -1, b = -1;
    p->GetSelection(&a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 5);
    p->DoCommand(21);  // clear
    EXPECT_EQ(Shown(p), "");
    // Clear must be an edit the control can undo, since undo has to bring "hello" back.
    p->DoCommand(16);  // undo
    EXPECT_EQ(Shown(p), "hello");
    p->SetSelection(5, 5);
    qnui::SetClipboardUtf8("!");
    p->DoCommand(20);
    EXPECT_EQ(Shown(p), "hello!");
    p->AppendText("\rmore", 5);  // a single line keeps its first line
    EXPECT_EQ(Shown(p), "hello!");
    EXPECT_FALSE(p->IsModified());
}

TEST_F(EditPanes, AppendTextAddsAtTheEndOfAMultiLinePane) {
    CEditPane* p = Make<CEditPane>(CEditPane::kWrapped);
    p->SetText("one", 3);
    // The caret is put at the start to show that AppendText goes to the end by itself.
    p->SetSelection(0, 0);
    p->AppendText("\rtwo", 4);
    EXPECT_EQ(p->WholeText(), "one\rtwo");
    p->SetTextLimit(9);  // the control counts its own units: the break is two
    // "one\r\ntwo" takes 8 units, so a limit of 9 leaves room for the x alone.
    p->AppendText("xyz", 3);
    EXPECT_EQ(p->WholeText(), "one\rtwox");
}

TEST_F(EditPanes, NarrowArialMarginsFollowACapitalW) {
    LOGFONTA lf = GetLogicalFont();
    LOGFONTA arial = lf;
    arial.lfHeight = -11;
    // The lower-case face name shows that the match ignores case.
    std::strcpy(arial.lfFaceName, "arial");
    SetLogicalFont(arial);
    CEditPane* p = Make<CEditPane>(CEditPane::kSingleLine);
    // The pane takes its font when created, so the old one is restored at once, before an
    // assertion can leave the test early.
    SetLogicalFont(lf);
    ASSERT_TRUE(p->IsNarrowArial());
    HWND h = p->GetHWND();
    Type(p, "Wide");
    EXPECT_EQ(SendMessageW(h, EM_GETMARGINS, 0, 0), MAKELONG(1, 1));
    p->SetText("", 0);
    Type(p, "wide");
    EXPECT_EQ(SendMessageW(h, EM_GETMARGINS, 0, 0), 0);
    p->SetText("Wx", 2);
    EXPECT_EQ(SendMessageW(h, EM_GETMARGINS, 0, 0), MAKELONG(1, 1));
    // another face is not narrow
    CEditPane* q = Make<CEditPane>(CEditPane::kSingleLine);
    EXPECT_FALSE(q->IsNarrowArial());
}

TEST_F(EditPanes, NumberReadsTimesTheMultiplierAndShowsTheQuotient) {
    CNumberEditPane* n = MakeNumber();
    n->SetMultiplier(60, 1);
    Type(n, "12");
    EXPECT_EQ(n->GetValue(), 720);
    n->SetValue(90);
    // 90 / 60 is cut to 1, yet GetValue still gives 90; reading back the shown 1 would give 60.
    EXPECT_EQ(Shown(n), "1");
    EXPECT_EQ(n->GetDisplayedNumber(), 1);
    EXPECT_EQ(n->GetValue(), 90);  // not modified: the value set stays
    char data[4];
    // A number pane exchanges its value as four raw bytes, not digits, so its text length is 4
    // even when one digit shows.
    EXPECT_EQ(n->GetText(data, 4), 4);
    int32_t v = 0;
    std::memcpy(&v, data, 4);
    EXPECT_EQ(v, 90);
    int32_t in = 300;
    EXPECT_EQ(n->SetText(reinterpret_cast<const char*>(&in), 4), 4);
    EXPECT_EQ(Shown(n), "5");
    EXPECT_EQ(n->GetTextLength(), 4);
    // a product past the 32-bit range saturates
    n->CEditPane::SetText("", 0);  // the number form takes only 4-byte values
    Type(n, "99999999");
    // 99999999 * 60 is 5999999940, above INT32_MAX.
    EXPECT_EQ(n->GetValue(), INT32_MAX);
    // multiplier 0 shows "!"
    n->SetMultiplier(0, 1);
    n->SetValue(5);
    EXPECT_EQ(Shown(n), "!");
}

TEST_F(EditPanes, NumberKeysAcceptDigitsAndMinusOnly) {
    CNumberEditPane* n = MakeNumber();
    Type(n, "-1a2 b");
    EXPECT_EQ(Shown(n), "-12");
    n->DoKey(8, 0);  // a control character still reaches the control
    EXPECT_EQ(Shown(n), "-1");
}

TEST_F(EditPanes, StepsStopAtTheRangeAndAtOverflow) {
    CNumberEditPane* n = MakeNumber();
    n->SetRange(0, 10);
    n->SetValue(10);
    n->DoKey(0, 38);  // Up
    // The bounds are inclusive: 10 is allowed, and a step up to 11 is refused.
    EXPECT_EQ(n->GetValue(), 10);
    n->DoKey(0, 40);  // Down
    EXPECT_EQ(n->GetValue(), 9);
    EXPECT_TRUE(n->IsModified());
    n->SetValue(0);
    n->DoCommand(CNumberEditPane::kStepDown);
    EXPECT_EQ(n->GetValue(), 0);
    // both bounds 0: no limit
    n->SetRange(0, 0);
    n->SetValue(10);
    n->DoCommand(CNumberEditPane::kStepUp);
    EXPECT_EQ(n->GetValue(), 11);
    n->SetValue(-5);
    n->DoCommand(CNumberEditPane::kStepDown);
    EXPECT_EQ(n->GetValue(), -6);
    // a step past the 32-bit range does nothing
    n->SetRange(INT32_MIN, INT32_MAX);
    n->SetMultiplier(1, 5);
    n->SetValue(INT32_MAX - 2);
    n->DoCommand(CNumberEditPane::kStepUp);
    // With a step of 5 the sum would pass INT32_MAX, so the value stays put and isn't clamped to
    // the limit.
    EXPECT_EQ(n->GetValue(), INT32_MAX - 2);
    n->SetValue(INT32_MIN + 1);
    n->DoCommand(CNumberEditPane::kStepDown);
    EXPECT_EQ(n->GetValue(), INT32_MIN + 1);
    // multiplier 0: the step moves nothing
    n->SetMultiplier(0, 1);
    n->SetValue(3);
    n->DoCommand(CNumberEditPane::kStepUp);
    EXPECT_EQ(n->GetValue(), 3);
}

TEST_F(EditPanes, ValidateReportsTheRangeInDisplayedUnits) {
    FakeStrings()[{438, 1}] = "The value entered must be between %ld and %ld.";
    // Answers the message box with OK so that Validate returns without a user.
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned*) { return IDOK; });
    CNumberEditPane* n = MakeNumber();
    n->SetRange(0, 600);
    n->SetMultiplier(60, 1);
    n->SetValue(600);
    EXPECT_EQ(n->Validate(), 1);
    EXPECT_TRUE(qnui::RecordedMessageBoxes().empty());
    n->CEditPane::SetText("", 0);  // the number form takes only 4-byte values
    Type(n, "11");
    // The range applies to the multiplied value: 11 * 60 is 660, above 600. The message divides
    // the bounds by 60 and so names 0 and 10.
    EXPECT_EQ(n->Validate(), 0);
    ASSERT_EQ(qnui::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(qnui::RecordedMessageBoxes()[0].text, "The value entered must be between 0 and 10.");
    // multiplier 0 counts as 1 instead of dividing by zero
    n->SetMultiplier(0, 1);
    EXPECT_EQ(n->Validate(), 1);
}

}  // namespace
}  // namespace qnwtest
