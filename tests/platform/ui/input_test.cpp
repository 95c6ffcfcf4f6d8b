// Input: scroll-bar clicks, activation by clicking with its message order, WM_MOUSEACTIVATE
// answers, focus, capture, double clicks and the scripted pointer.
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Where messages matter, a test makes its windows, clears Log() of what that caused, injects
// pointer or key events and pumps. It then searches the log, in which a smaller index means an
// earlier message.
class InputTest : public UiTest {};

// Pointer events are injected in screen coordinates. The point may lie outside the client area,
// which is how the scroll-bar tests reach the bar.
POINT ClientPoint(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
}

TEST_F(InputTest, ClickOnDownArrowScrollsOneLineThenEnds) {
    HWND h = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
    SetScrollRange(h, SB_VERT, 0, 100, TRUE);
    qnui::PumpMessages();
    RECT cr;
    GetClientRect(h, &cr);
    POINT down = ClientPoint(h, cr.right + 8, cr.bottom - 8);  // the bar lies right of the client area
    // Checks the aim first: if the point missed the bar, this fails rather than the list of codes
    // below. WM_NCHITTEST takes screen coordinates.
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(down.x, down.y)), HTVSCROLL);
    Log().clear();
    qnui::InjectClick(down.x, down.y);
    qnui::PumpMessages();
    std::vector<WORD> codes;
    for (const Seen& s : Log())
        if (s.hwnd == h && s.msg == WM_VSCROLL) codes.push_back(LOWORD(s.wp));
    // Exactly one step and one end: a quick click must not start repeating.
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
    // Tracking the bar takes the capture, which has to be given back when the button goes up.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, ScrollBarCodesByPart) {
    HWND h = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
    // Positions 0 to 99 with a page of 10 and the position at 0, so the thumb sits at the top and
    // the track below it is free for a page-down click.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    qnui::PumpMessages();
    RECT cr;
    GetClientRect(h, &cr);
    // y is in client coordinates: 8 falls in the upper arrow, and 24 above the bottom lies just
    // over the lower arrow, in the track.
    struct Case {
        int y;
        WORD code;
    } cases[] = {{8, SB_LINEUP}, {cr.bottom - 24, SB_PAGEDOWN}};
    for (const Case& c : cases) {
        POINT p = ClientPoint(h, cr.right + 8, c.y);
        Log().clear();
        qnui::InjectClick(p.x, p.y);
        qnui::PumpMessages();
        std::vector<WORD> codes;
        for (const Seen& s : Log())
            if (s.hwnd == h && s.msg == WM_VSCROLL) codes.push_back(LOWORD(s.wp));
        EXPECT_EQ(codes, (std::vector<WORD>{c.code, SB_ENDSCROLL})) << "at y " << c.y;
    }
}

TEST_F(InputTest, HeldArrowRepeatsAfterDelay) {
    HWND h = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
    SetScrollRange(h, SB_VERT, 0, 100, TRUE);
    qnui::PumpMessages();
    RECT cr;
    GetClientRect(h, &cr);
    POINT down = ClientPoint(h, cr.right + 8, cr.bottom - 8);
    int lines = 0;
    // The fourth step releases the button from inside the tracking loop. The test cannot do that
    // itself, since PumpMessages does not return while the button is held. Returning false lets
    // the message go on as usual.
    SetHandler(h, [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (m == WM_VSCROLL && LOWORD(wp) == SB_LINEDOWN && ++lines == 4) qnui::InjectMouseButton(0, false, down.x, down.y);
        return false;
    });
    qnui::InjectMouseButton(0, true, down.x, down.y);
    qnui::PumpMessages();  // the tracking loop waits for the fake clock to reach each repeat
    // Exactly four also shows that no repeat follows the release.
    EXPECT_EQ(lines, 4);
}

TEST_F(InputTest, ClickOnOtherTopLevelActivatesInTheUsualOrder) {
    HWND a = MakeTop(10, 10, 300, 200);
    HWND b = MakeTop(400, 10, 300, 200);
    // b was made last, so a is activated explicitly to give the click something to change.
    SetActiveWindow(a);
    SetFocus(a);
    qnui::PumpMessages();
    ASSERT_EQ(GetActiveWindow(), a);
    ASSERT_EQ(GetFocus(), a);
    Log().clear();
    POINT p = ClientPoint(b, 50, 50);
    qnui::InjectClick(p.x, p.y);
    qnui::PumpMessages();
    int mouseAct = Find(b, WM_MOUSEACTIVATE);
    int ncDeact = Find(a, WM_NCACTIVATE);
    int deact = Find(a, WM_ACTIVATE);
    int act = Find(b, WM_ACTIVATE);
    int kill = Find(a, WM_KILLFOCUS);
    int set = Find(b, WM_SETFOCUS);
    int click = Find(b, WM_LBUTTONDOWN);
    // The two messages to a that are not checked here are covered by the order below: a missing
    // one has index -1 and could not come after mouseAct, which is at least 0.
    ASSERT_GE(mouseAct, 0);
    ASSERT_GE(act, 0);
    ASSERT_GE(kill, 0);
    ASSERT_GE(set, 0);
    ASSERT_GE(click, 0);
    EXPECT_LT(mouseAct, ncDeact);
    EXPECT_LT(ncDeact, deact);
    EXPECT_LT(deact, act);
    EXPECT_LT(act, kill);
    EXPECT_LT(kill, set);
    EXPECT_LT(set, click);
    // Only the low word says how the window was activated; the high word of WM_ACTIVATE holds the
    // minimized state.
    EXPECT_EQ(LOWORD(Log()[static_cast<size_t>(act)].wp), WA_CLICKACTIVE);
    EXPECT_EQ(LOWORD(Log()[static_cast<size_t>(deact)].wp), WA_INACTIVE);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    // Activation by a click also brings the window to the front.
    EXPECT_EQ(GetTopWindow(nullptr), b);
}

TEST_F(InputTest, MouseActivateAnswersDecideActivationAndEating) {
    struct Case {
        LRESULT answer;
        bool activated;
        bool clickDelivered;
    } cases[] = {{MA_ACTIVATE, true, true},
                 {MA_ACTIVATEANDEAT, true, false},
                 {MA_NOACTIVATE, false, true},
                 {MA_NOACTIVATEANDEAT, false, false}};
    for (const Case& c : cases) {
        // Each row needs windows whose activation was not touched by the row before. The last
        // SetUp is matched by the TearDown that the test framework runs itself.
        TearDown();
        SetUp();
        HWND a = MakeTop(10, 10, 300, 200);
        HWND b = MakeTop(400, 10, 300, 200);
        SetActiveWindow(a);
        qnui::PumpMessages();
        // Returning true makes *r the answer to the message; false leaves the message to the
        // normal handling.
        SetHandler(b, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
            if (m != WM_MOUSEACTIVATE) return false;
            *r = c.answer;
            return true;
        });
        Log().clear();
        POINT p = ClientPoint(b, 30, 30);
        qnui::InjectClick(p.x, p.y);
        qnui::PumpMessages();
        // Activation is checked by its state and, below, by its message, so that neither can
        // change without the other.
        EXPECT_EQ(GetActiveWindow() == b, c.activated) << "answer " << c.answer;
        EXPECT_EQ(Find(b, WM_ACTIVATE) >= 0, c.activated) << "answer " << c.answer;
        // Activation and delivery are independent: MA_ACTIVATEANDEAT activates without a click
        // arriving, MA_NOACTIVATE does the reverse.
        EXPECT_EQ(Find(b, WM_LBUTTONDOWN) >= 0, c.clickDelivered) << "answer " << c.answer;
    }
}

TEST_F(InputTest, ChildAskedFirstThroughItsParent) {
    HWND top = MakeTop(10, 10, 300, 200);
    HWND child = MakeChild(top, 10, 10, 100, 100);
    HWND other = MakeTop(400, 10, 300, 200);
    SetActiveWindow(other);
    qnui::PumpMessages();
    // Set on the parent and not on the child that is clicked: the default handling of
    // WM_MOUSEACTIVATE in a child passes the question up.
    SetHandler(top, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_MOUSEACTIVATE) return false;
        *r = MA_NOACTIVATE;  // the parent's answer holds for its child
        return true;
    });
    POINT p = ClientPoint(child, 5, 5);
    qnui::InjectClick(p.x, p.y);
    qnui::PumpMessages();
    EXPECT_EQ(GetActiveWindow(), other);
    // MA_NOACTIVATE refuses the activation only, so the child still gets its click.
    EXPECT_GE(Find(child, WM_LBUTTONDOWN), 0);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
    // The class style stays 0, without CS_DBLCLKS, so the second click must arrive as an ordinary
    // press. The class has its own window procedure, which therefore has to write to the log
    // itself.
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        Log().push_back({h, m, w, l});
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"NoDoubles";
    RegisterClassW(&wc);
    HWND plain = CreateWindowExW(0, u"NoDoubles", u"", WS_POPUP | WS_VISIBLE, 400, 400, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND dbl = MakeTop(10, 10, 200, 200);
    for (HWND h : {plain, dbl}) {
        qnui::PumpMessages();
        Log().clear();
        POINT p = ClientPoint(h, 20, 20);
        qnui::InjectClick(p.x, p.y);
        // Near enough in time, and at the same point, to count as a double click.
        qnui::AdvanceFakeTime(100);
        qnui::InjectClick(p.x, p.y);
        qnui::PumpMessages();
        bool sawDouble = Find(h, WM_LBUTTONDBLCLK) >= 0;
        EXPECT_EQ(sawDouble, h == dbl);
        // Keeps the next window's first click from pairing with this one.
        qnui::AdvanceFakeTime(1000);
    }
    // too slow for a double click
    Log().clear();
    POINT p = ClientPoint(dbl, 20, 20);
    qnui::InjectClick(p.x, p.y);
    // The same two clicks as before with 600 instead of 100 between them, so only the time can
    // make the difference.
    qnui::AdvanceFakeTime(600);
    qnui::InjectClick(p.x, p.y);
    qnui::PumpMessages();
    EXPECT_EQ(Find(dbl, WM_LBUTTONDBLCLK), -1);
}

TEST_F(InputTest, CaptureTakesEveryPointerMessage) {
    HWND a = MakeTop(10, 10, 200, 200);
    HWND b = MakeTop(400, 10, 200, 200);
    qnui::PumpMessages();
    SetCapture(a);
    Log().clear();
    POINT p = ClientPoint(b, 10, 10);
    qnui::InjectMouseMove(p.x, p.y);
    qnui::PumpMessages();
    int move = Find(a, WM_MOUSEMOVE);
    ASSERT_GE(move, 0);
    EXPECT_EQ(Find(b, WM_MOUSEMOVE), -1);
    // The position is relative to a, the window with the capture, although the pointer is over b.
    // It lies far outside a's 200 by 200 area, and the GET_ macros keep the sign a point to the
    // left or above would have.
    POINT local{GET_X_LPARAM(Log()[static_cast<size_t>(move)].lp), GET_Y_LPARAM(Log()[static_cast<size_t>(move)].lp)};
    // Converted back to the screen, it must be the injected point again.
    ClientToScreen(a, &local);
    EXPECT_EQ(local.x, p.x);
    EXPECT_EQ(local.y, p.y);
    ReleaseCapture();
    // Checked without pumping, because the message is sent directly during ReleaseCapture and does
    // not wait in the queue.
    EXPECT_GE(Find(a, WM_CAPTURECHANGED), 0);
}

TEST_F(InputTest, ScriptedPointerDrivesPollingLoops) {
    // Two steps with the button down, at (10, 10) and (30, 40), then one with it up. The loop
    // below only polls and takes no messages, as a drag loop would.
    qnui::ScriptPointer({{10, 10, true, false, 2}, {30, 40, true, false, 2}, {30, 40, false, false, 1}});
    int downPolls = 0;
    POINT last{};
    // The limit of 100 ends the test if the script never lets go of the button; 0x8000 is the bit
    // for a key held now.
    for (int i = 0; i < 100 && (GetAsyncKeyState(VK_LBUTTON) & 0x8000); ++i) {
        ++downPolls;
        GetCursorPos(&last);
    }
    EXPECT_GT(downPolls, 0);
    // The last position read with the button down belongs to the second step.
    EXPECT_EQ(last.x, 30);
    EXPECT_EQ(last.y, 40);
    EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
    EXPECT_FALSE(qnui::PointerScriptActive());
}

// Opening a window reads the pointer a few times in a row (hit tests as boxes take the focus):
// those reads must not wait; a loop polling a pointer that does not move must, and the program's
// message loop taking its messages again ends the loop's count.
TEST_F(InputTest, OnlyALoopPollingAStillPointerIsMadeToWait) {
    // One read is a position plus a button state, the pair a drag loop polls. The pointer never
    // moves during the test.
    const auto reads = [](int n) {
        POINT p{};
        for (int i = 0; i < n; ++i) {
            GetCursorPos(&p);
            GetAsyncKeyState(VK_LBUTTON);
        }
    };
    qnui::PumpMessages();
    // The counter is not reset for a test, so only differences from this value mean anything.
    const uint64_t before = qnui::PointerPollWaits();
    reads(12);
    EXPECT_EQ(qnui::PointerPollWaits(), before) << "a few reads in a row";
    qnui::PumpMessages();
    reads(12);
    EXPECT_EQ(qnui::PointerPollWaits(), before) << "a few reads after the message loop turned";
    // With the 12 before them, these make 52 reads without the message loop turning, enough to be
    // treated as a polling loop.
    reads(40);
    EXPECT_GT(qnui::PointerPollWaits(), before) << "a loop polling a still pointer";
    const uint64_t looped = qnui::PointerPollWaits();
    qnui::PumpMessages();
    reads(12);
    EXPECT_EQ(qnui::PointerPollWaits(), looped) << "the message loop turned: a new count";
}

TEST_F(InputTest, KeysGoToTheFocusAndKeyStateFollowsMessages) {
    HWND top = MakeTop(10, 10, 200, 200);
    HWND child = MakeChild(top, 0, 0, 50, 50);
    SetFocus(child);
    qnui::PumpMessages();
    Log().clear();
    qnui::InjectKey(VK_SHIFT, true);
    // The asynchronous state changes with the injection itself, before any message is taken.
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);  // not yet taken from the queue
    qnui::PumpMessages();
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    // The key went to the child, which has the focus, and not to the active top-level window.
    EXPECT_GE(Find(child, WM_KEYDOWN), 0);
    qnui::InjectKey(VK_SHIFT, false);
    qnui::PumpMessages();
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(InputTest, DestroyingTheActiveWindowActivatesTheNext) {
    HWND a = MakeTop(10, 10, 200, 200);
    HWND b = MakeTop(300, 10, 200, 200);
    SetActiveWindow(b);
    ASSERT_EQ(GetActiveWindow(), b);
    DestroyWindow(b);
    // No messages are pumped in between: the next window has to be active by the time
    // DestroyWindow returns.
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_FALSE(IsWindow(b));
}

}  // namespace

namespace {

class InputTest2 : public UiTest {};

TEST_F(InputTest2, RefusingToLoseTheActiveCaptionKeepsActivation) {
    HWND a = MakeTop(10, 10, 300, 200);
    HWND b = MakeTop(400, 10, 300, 200);
    SetActiveWindow(a);
    qnui::PumpMessages();
    // WM_NCACTIVATE with wParam 0 asks to draw the caption inactive. Answering FALSE forbids the
    // change; everything else, including being activated, passes through.
    SetHandler(a, [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
        if (m != WM_NCACTIVATE || wp) return false;
        *r = FALSE;
        return true;
    });
    Log().clear();
    SetActiveWindow(b);
    EXPECT_EQ(GetActiveWindow(), a);
    // The refusal comes early enough that b is never told it was activated.
    EXPECT_EQ(Find(b, WM_ACTIVATE), -1);
    // The same call succeeds once the handler is gone, so the refusal alone had held the
    // activation back.
    SetHandler(a, nullptr);
    SetActiveWindow(b);
    EXPECT_EQ(GetActiveWindow(), b);
}

}  // namespace
