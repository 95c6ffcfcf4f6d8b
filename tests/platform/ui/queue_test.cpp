// The message queue: order of posted messages, sending inside a window procedure, WM_PAINT only
// when nothing else waits (with the union of the invalid rectangles), and timers.
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Posts, sends, invalidates and sets timers on small windows, then checks which message the queue
// hands out next. Some tests take messages one at a time with PeekMessageW or GetMessageW, while
// others let PumpMessages dispatch them and read the shared Log afterwards, which they clear once
// setup is done. Time is normally a fake clock that moves when a test advances it or when the loop
// waits for a timer. The tests of an outer clock and of a second thread switch it off first.
class QueueTest : public UiTest {};

TEST_F(QueueTest, PostedMessagesArriveInOrderBeforePaint) {
    HWND h = MakeTop(10, 10, 200, 150);
    // Drops what creating the window logged; its first paint is still waiting, because nothing has
    // been pumped yet.
    Log().clear();
    for (UINT i = 1; i <= 5; ++i) PostMessageW(h, WM_USER + i, i, 0);
    qnui::PumpMessages();
    // WM_PAINT is in the same filter as the posts, so its place among them can be checked.
    std::vector<UINT> got = MessagesOf(h, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4, WM_USER + 5, WM_PAINT});
    ASSERT_EQ(got.size(), 6u);
    for (UINT i = 0; i < 5; ++i) EXPECT_EQ(got[i], WM_USER + 1 + i);
    EXPECT_EQ(got[5], static_cast<UINT>(WM_PAINT));  // the new window paints once the queue is empty
}

TEST_F(QueueTest, SendMessageInsideProcedureRunsAtOnce) {
    HWND a = MakeTop(10, 10, 200, 150);
    HWND b = MakeTop(50, 50, 200, 150);
    std::vector<int> order;
    SetHandler(a, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_USER + 10) return false;
        order.push_back(1);
        *r = SendMessageW(b, WM_USER + 11, 0, 0);
        order.push_back(3);
        return true;
    });
    SetHandler(b, [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_USER + 11) return false;
        order.push_back(2);
        *r = 42;
        return true;
    });
    // The 42 is set by b's handler, returned by the inner send and passed on by a's handler as its
    // own result. The order 1, 2, 3 shows that b ran completely while a was still in the middle of
    // its message.
    EXPECT_EQ(SendMessageW(a, WM_USER + 10, 0, 0), 42);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // a posted message does not run inside the send
    order.clear();
    PostMessageW(b, WM_USER + 11, 0, 0);
    EXPECT_TRUE(order.empty());
}

TEST_F(QueueTest, PaintWaitsForTheQueueAndCoversTheUnion) {
    HWND h = MakeTop(10, 10, 300, 200);
    qnui::PumpMessages();  // the first paint
    RECT painted{};
    int paints = 0;
    SetHandler(h, [&](HWND hw, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        // BeginPaint both hands over the invalid rectangle and validates the window; without it
        // the paint would stay due and the last check of this test would find another.
        BeginPaint(hw, &ps);
        painted = ps.rcPaint;
        EndPaint(hw, &ps);
        ++paints;
        *r = 0;
        return true;
    });
    // The two areas do not touch, and their union runs from the smallest left and top to the
    // largest right and bottom: 10, 10, 60, 70. Both are invalidated before the post below, yet
    // the posted message has to come out first.
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 70};
    InvalidateRect(h, &a, TRUE);
    InvalidateRect(h, &b, FALSE);
    PostMessageW(h, WM_USER + 1, 0, 0);
    Log().clear();
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    DispatchMessageW(&m);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageW(&m);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(painted.left, 10);
    EXPECT_EQ(painted.top, 10);
    EXPECT_EQ(painted.right, 60);
    EXPECT_EQ(painted.bottom, 70);
    // validated: no second paint
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

// An idle queue walks the whole tree: a paint waiting deep down, behind windows without children,
// is found; once everything is drawn nothing is.
TEST_F(QueueTest, APaintWaitingInAGrandchildBehindChildlessSiblingsIsFound) {
    HWND top = MakeTop(10, 10, 300, 200);
    HWND leafA = MakeChild(top, 0, 0, 50, 50);
    HWND leafB = MakeChild(top, 60, 0, 50, 50);
    HWND parent = MakeChild(top, 120, 0, 150, 150);
    HWND grandchild = MakeChild(parent, 10, 10, 40, 40);
    qnui::PumpMessages();  // the first paints
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    // One window at a time is made invalid, so the window named in the message shows that the
    // search reached that very one. The rectangle fits inside even the smallest target, 40 by 40.
    for (HWND target : {grandchild, leafB, leafA}) {
        RECT r{1, 1, 5, 5};
        InvalidateRect(target, &r, FALSE);
        // Looking without removing leaves the paint for the pump below, which draws it and so
        // makes the queue idle again for the next target.
        ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
        EXPECT_EQ(m.hwnd, target);
        qnui::PumpMessages();
        EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    }
}

TEST_F(QueueTest, PeekFiltersAndNoRemove) {
    HWND a = MakeTop(10, 10, 100, 100);
    HWND b = MakeTop(20, 20, 100, 100);
    qnui::PumpMessages();
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_USER + 2, 0, 0);
    PostMessageW(a, WM_USER + 3, 0, 0);
    MSG m;
    // The window filter passes over the older message for a, and PM_NOREMOVE leaves this one
    // queued, so it turns up again below.
    ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    // The number filter takes the newest message from behind the two others, which then still come
    // out in the order they were posted.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // an invalid window is refused by a post
    DestroyWindow(a);
    EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
}

TEST_F(QueueTest, QuitEndsGetMessage) {
    HWND h = MakeTop(10, 10, 100, 100);
    qnui::PumpMessages();
    PostMessageW(h, WM_USER + 1, 0, 0);
    // The quit does not overtake the message posted before it. GetMessageW returns false only once
    // it reaches WM_QUIT, whose wParam carries the exit code 3.
    PostQuitMessage(3);
    MSG m;
    EXPECT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(QueueTest, TwentyMsTimerGivesFiveInHundredMs) {
    HWND h = MakeTop(10, 10, 100, 100);
    qnui::PumpMessages();
    Log().clear();
    ASSERT_NE(SetTimer(h, 7, 20, nullptr), 0u);
    // Steps of half a period, pumped each time, make the timer due at 20, 40, 60, 80 and 100 ms; a
    // tick that came early or was lost would change the count.
    for (int step = 0; step < 10; ++step) {
        qnui::AdvanceFakeTime(10);
        qnui::PumpMessages();
    }
    std::vector<UINT> timers = MessagesOf(h, {WM_TIMER});
    EXPECT_EQ(timers.size(), 5u);
    for (const Seen& s : Log()) {
        if (s.msg == WM_TIMER) {
            EXPECT_EQ(s.wp, 7u);
        }
    }
}

TEST_F(QueueTest, NeverTwoTimerMessagesPending) {
    HWND h = MakeTop(10, 10, 100, 100);
    qnui::PumpMessages();
    SetTimer(h, 1, 20, nullptr);
    qnui::AdvanceFakeTime(100);  // five periods pass without anyone looking
    MSG m;
    int found = 0;
    while (PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++found;
    // Missed periods are not made up: 100 ms hold five periods of 20, but a single message comes
    // out.
    EXPECT_EQ(found, 1);
    // One more period is enough for the next tick, so the timer goes on after the missed ones.
    qnui::AdvanceFakeTime(20);
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_TRUE(KillTimer(h, 1));
    qnui::AdvanceFakeTime(100);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(QueueTest, WaitingMovesTheFakeClockToTheNextTimer) {
    HWND h = MakeTop(10, 10, 100, 100);
    qnui::PumpMessages();
    uint64_t start = qnui::NowMs();
    SetTimer(h, 2, 50, nullptr);
    MSG m;
    // Nothing but the timer can end this wait. Instead of sleeping, the loop moves the fake clock
    // on by exactly the 50 ms to the due time.
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(qnui::NowMs() - start, 50u);
}

TEST_F(QueueTest, PostedTimerMessageCannotCallAnArbitraryProcedure) {
    HWND h = MakeTop(10, 10, 100, 100);
    // Static, because a lambda that becomes a plain function pointer cannot capture a local; the
    // reset below matters when the test is repeated in one process.
    static int called = 0;
    called = 0;
    TIMERPROC proc = [](HWND, UINT, uintptr_t, DWORD) { ++called; };
    // The lParam of WM_TIMER carries a procedure to call, but no timer 5 is set on this window
    // yet, so dispatching the message must not call it.
    PostMessageW(h, WM_TIMER, 5, reinterpret_cast<LPARAM>(proc));  // no such timer
    qnui::PumpMessages();
    EXPECT_EQ(called, 0);
    // The same id and procedure now belong to a real timer, and one period calls the procedure
    // once.
    SetTimer(h, 5, 20, proc);
    qnui::AdvanceFakeTime(20);
    qnui::PumpMessages();
    EXPECT_EQ(called, 1);
}

TEST_F(QueueTest, RegisteredMessagesShareNumbersByName) {
    UINT a = RegisterWindowMessageW(u"MSWHEEL_ROLLMSG");
    // Registered messages are numbered from 0xC000 up, clear of the WM_USER range. The wide and
    // the narrow call share one table of names, in which case does not matter.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("mswheel_rollmsg"), a);
    EXPECT_NE(RegisterWindowMessageW(u"Other"), a);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST_F(QueueTest, TranslateMessageMakesCharacters) {
    HWND h = MakeTop(10, 10, 100, 100);
    SetFocus(h);
    qnui::PumpMessages();
    Log().clear();
    // Three keys go down but only two characters follow: A gives 'a', Return gives a carriage
    // return, and F5 has no character.
    qnui::InjectKeyPress('A', U'a');
    qnui::InjectKeyPress(VK_RETURN);
    qnui::InjectKeyPress(VK_F5);
    qnui::PumpMessages();
    std::vector<WPARAM> chars;
    for (const Seen& s : Log())
        if (s.hwnd == h && s.msg == WM_CHAR) chars.push_back(s.wp);
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', '\r'}));
    EXPECT_EQ(MessagesOf(h, {WM_KEYDOWN}).size(), 3u);
}

}  // namespace

namespace {

// At namespace scope, so the captureless lambda given as the time source can read it and the test
// can move it.
uint64_t gOuterClock = 0;

TEST_F(QueueTest, AnOuterClockDrivesTimersWhenInstalled) {
    qnui::UseFakeClock(false);
    gOuterClock = 5000;
    qnui::SetTimeSourceMs([] { return gOuterClock; });
    HWND h = MakeTop(10, 10, 100, 100);
    qnui::PumpMessages();
    EXPECT_EQ(GetTickCount(), 5000u);
    SetTimer(h, 3, 30, nullptr);
    MSG m;
    // At 5000 the timer set for 30 ms is not due yet; at 5030 it is.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    gOuterClock += 30;
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // Takes the source out again, so later tests do not run on a clock that nobody moves.
    qnui::SetTimeSourceMs(nullptr);
}

}  // namespace

#include <thread>

namespace {

TEST_F(QueueTest, PostFromAnotherThreadWakesAWaitingLoop) {
    // The real clock is used, so the wait below really blocks until another thread acts.
    qnui::UseFakeClock(false);
    HWND h = MakeTop(10, 10, 100, 100);
    qnui::PumpMessages();
    // The post may land before or after the loop starts to wait; the message has to arrive either
    // way.
    std::thread poster([h] { PostMessageW(h, WM_USER + 7, 1, 2); });
    // Cleared first, so a time other than 0 at the end must have been filled in by GetMessageW.
    MSG m{};
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));  // blocks until the post arrives
    poster.join();
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 7));
    EXPECT_EQ(m.hwnd, h);
    EXPECT_NE(m.time, 0u);
}

}  // namespace
