// Message boxes: the answer hook, what it records, the loop that keeps timers running while the
// box is open, and the keyboard answers of a real box.
#include "support/automation_support.h"
#include "platform/ui/msgbox.h"

#include "ui_fixture.h"

using namespace uitest;

namespace {

// Opens message boxes in the test window system and checks the answer, the recorded request and
// the windows around the box. A hook set with AnswerBoxes returns the button and says through
// afterMs how long the box stays open; meanwhile the box's own loop delivers timers and keys, so
// handlers set with SetHandler run before MessageBoxW returns. The test of the default button
// needs no hook left over from an earlier test.
class MsgBoxTest : public UiTest {};

TEST_F(MsgBoxTest, TimersKeepFiringWhileTheBoxIsOpen) {
    HWND h = MakeTop(10, 10, 300, 200);
    qnui::PumpMessages();
    SetTimer(h, 1, 20, nullptr);
    int timersDuringBox = 0;
    bool inBox = false;
    int answer = 0;
    SetHandler(h, [&](HWND hw, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == WM_TIMER && inBox) ++timersDuringBox;
        // The box opens inside the handling of a posted message, so the handler is entered again
        // for each timer message while this call still waits for its answer; inBox marks that
        // stretch.
        if (m == WM_USER + 1) {
            inBox = true;
            answer = MessageBoxW(hw, u"Save the changes?", u"Quillane", MB_YESNO | MB_ICONQUESTION);
            inBox = false;
            *r = 0;
            return true;
        }
        return false;
    });
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned* afterMs) {
        *afterMs = 100;
        return IDYES;
    });
    PostMessageW(h, WM_USER + 1, 0, 0);
    qnui::PumpMessages();
    EXPECT_EQ(answer, IDYES);
    EXPECT_GE(timersDuringBox, 4);  // 20, 40, 60 and 80 ms; at 100 ms the box has answered
    const auto& asked = qnui::RecordedMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Save the changes?");
    EXPECT_EQ(asked[0].caption, "Quillane");
    // The recorded type keeps its icon bits: MB_YESNO with MB_ICONQUESTION is 0x24, and the mask
    // leaves 4, the buttons alone.
    EXPECT_EQ(asked[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(asked[0].owner, h);
    // the owner is usable again and active once the box has gone
    EXPECT_TRUE(IsWindowEnabled(h));
    EXPECT_EQ(GetActiveWindow(), h);
}

TEST_F(MsgBoxTest, HeadlessWithoutHookGivesTheDefaultButton) {
    struct Case {
        UINT type;
        int expected;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDOK}, {MB_YESNO, IDYES}, {MB_YESNO | MB_DEFBUTTON2, IDNO},
                 {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}};
    for (const Case& c : cases) EXPECT_EQ(MessageBoxUtf8(nullptr, "Text", "Caption", c.type), c.expected);
    // Boxes answered by default are recorded too; the exact count also needs the list to be empty
    // when the test starts.
    EXPECT_EQ(qnui::RecordedMessageBoxes().size(), 5u);
}

TEST_F(MsgBoxTest, KeysAnswerAnOpenBox) {
    HWND h = MakeTop(10, 10, 300, 200);
    qnui::PumpMessages();
    struct Case {
        UINT type;
        int vk;
        char32_t ch;
        int expected;
    } cases[] = {{MB_OKCANCEL, VK_ESCAPE, 27, IDCANCEL}, {MB_YESNO, 'N', U'n', IDNO}, {MB_YESNO, VK_RETURN, U'\r', IDYES}};
    for (const Case& c : cases) {
        // the hook keeps the box open long enough for the key to arrive first
        qntest::AnswerBoxes([&](const qnui::BoxRequest&, unsigned* afterMs) {
            *afterMs = 5000;
            qnui::InjectKeyPress(c.vk, c.ch);
            // None of the boxes has an Abort button, so if the hook's answer came before the
            // key's, the comparison below would fail.
            return IDABORT;
        });
        EXPECT_EQ(MessageBoxW(h, u"Question", u"Title", c.type), c.expected);
        // Passes when the focus is nowhere or back on h, and fails when another living window
        // still holds it.
        EXPECT_FALSE(IsWindow(GetFocus()) && GetFocus() != h);
    }
}

}  // namespace

namespace {

TEST_F(MsgBoxTest, TaskModalBoxDisablesTheOtherWindowsWhileOpen) {
    HWND a = MakeTop(10, 10, 300, 200);
    HWND b = MakeTop(400, 10, 300, 200);
    qnui::PumpMessages();
    SetTimer(a, 1, 20, nullptr);
    int checks = 0;
    bool allDisabled = true;
    SetHandler(a, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        // The test pumps nothing between setting the timer and opening the box, so these ticks
        // come from the box's own loop.
        if (m == WM_TIMER) {
            ++checks;
            allDisabled = allDisabled && !IsWindowEnabled(a) && !IsWindowEnabled(b);
        }
        return false;
    });
    qntest::AnswerBoxes([](const qnui::BoxRequest&, unsigned* afterMs) {
        *afterMs = 60;
        return IDOK;
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Disk full", u"", MB_OK | MB_TASKMODAL), IDOK);
    // Ticks at 20 and 40 ms come before the answer at 60; without this floor allDisabled would
    // still be true if no tick had checked anything.
    EXPECT_GE(checks, 2);
    EXPECT_TRUE(allDisabled);
    EXPECT_TRUE(IsWindowEnabled(a));
    EXPECT_TRUE(IsWindowEnabled(b));
    EXPECT_EQ(qnui::RecordedMessageBoxes().back().caption, "");
}

TEST_F(MsgBoxTest, TemplateDialogsFailAtOnce) {
    EXPECT_EQ(DialogBoxParamW(nullptr, u"1", nullptr, nullptr, 0), -1);
}

}  // namespace
