// Windows: creation and destruction order, geometry and coordinate mapping, z-order, text and
// longs, enumeration, the non-client parts (caption buttons, move and size loop, minimise,
// maximise, restore), window scroll bars and painting onto the screen.
#include <cairo.h>

#include "platform/gdi/gdi.h"
#include "platform/os/utf16_text.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Exercises windows from the outside: a test makes them with the fixture's helpers, calls window
// functions or injects mouse input, then reads the state back or searches the message log. Tests
// that inject input pump messages before they look at the outcome, and several clear the log first
// so that messages from creation do not count. Expected positions are worked out from the 4-pixel
// frame, the system metrics and the 1280 x 1024 screen of SetUp. Callbacks without captures keep
// their state in statics, globals or the window's user data.
class WindowTest : public UiTest {};

TEST_F(WindowTest, CreateDeliversItsMessagesBeforeReturning) {
    int param = 5;
    Log().clear();
    HWND h = CreateWindowExW(0, kRecClass, u"T", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr, nullptr, &param);
    ASSERT_NE(h, nullptr);
    std::vector<UINT> first;
    // The log is read without filtering by window, so the three expected messages must be the very
    // first ones logged since the clear, with nothing in between.
    for (const Seen& s : Log()) first.push_back(s.msg);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[0], static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(first[1], static_cast<UINT>(WM_NCCALCSIZE));
    EXPECT_EQ(first[2], static_cast<UINT>(WM_CREATE));
    int create = Find(h, WM_CREATE);
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(Log()[static_cast<size_t>(create)].lp);
    (void)cs;  // gone after the call; the parameter is checked through a handler below
    void* seen = nullptr;
    HWND probe = nullptr;
    SetHandler(nullptr, nullptr);
    WNDCLASSW wc{};
    // This procedure has no captures, as a WNDPROC is a plain function pointer. The creation
    // parameter therefore travels through the window's user data, where the test reads it back
    // once the call has returned.
    wc.lpfnWndProc = [](HWND hw, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CREATE) {
            auto* c = reinterpret_cast<CREATESTRUCTW*>(l);
            SetWindowLongPtrW(hw, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c->lpCreateParams));
            // An answer of -1 to WM_CREATE makes CreateWindowExW give up the window and return
            // null, which the first of the three refusals below relies on.
            if (c->lpCreateParams == nullptr) return -1;  // refuse creation without a parameter
        }
        return DefWindowProcW(hw, m, w, l);
    };
    wc.lpszClassName = u"Picky";
    RegisterClassW(&wc);
    probe = CreateWindowExW(0, u"Picky", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, &param);
    ASSERT_NE(probe, nullptr);
    seen = reinterpret_cast<void*>(GetWindowLongPtrW(probe, GWLP_USERDATA));
    EXPECT_EQ(seen, &param);
    // Three ways to be refused: the procedure rejects a null parameter, the class is not
    // registered, and a WS_CHILD window is asked for without a parent.
    EXPECT_EQ(CreateWindowExW(0, u"Picky", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExW(0, kRecClass, u"", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, DestroySendsDestroyToChildrenFirst) {
    HWND top = MakeTop(10, 10, 300, 200);
    HWND a = MakeChild(top, 0, 0, 50, 50);
    HWND a1 = MakeChild(a, 0, 0, 10, 10);
    HWND b = MakeChild(top, 60, 0, 50, 50);
    Log().clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<HWND> destroyed, ncdestroyed;
    for (const Seen& s : Log()) {
        if (s.msg == WM_DESTROY) destroyed.push_back(s.hwnd);
        if (s.msg == WM_NCDESTROY) ncdestroyed.push_back(s.hwnd);
    }
    ASSERT_EQ(destroyed.size(), 4u);
    EXPECT_EQ(destroyed.back(), top);
    // The position in the list of WM_DESTROY receivers. A window that is not in it would get the
    // list's size, 4, and so count as later than all the others.
    auto pos = [&](HWND h) { return std::find(destroyed.begin(), destroyed.end(), h) - destroyed.begin(); };
    // A grandchild goes before its parent and a child before the top window. The order between the
    // siblings a and b is left open.
    EXPECT_LT(pos(a1), pos(a));
    EXPECT_LT(pos(b), pos(top));
    EXPECT_EQ(ncdestroyed.size(), 4u);
    // Start values beyond both ends, so that the first match replaces them: the largest index is
    // kept for WM_DESTROY and the smallest for WM_NCDESTROY. The whole tree must have had
    // WM_DESTROY before the first WM_NCDESTROY arrives. The size check above rules out a pass with
    // no WM_NCDESTROY at all.
    int lastDestroy = -1, firstNc = 1 << 30;
    for (size_t i = 0; i < Log().size(); ++i) {
        if (Log()[i].msg == WM_DESTROY) lastDestroy = static_cast<int>(i);
        if (Log()[i].msg == WM_NCDESTROY) firstNc = std::min(firstNc, static_cast<int>(i));
    }
    EXPECT_LT(lastDestroy, firstNc);
    for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(top));
}

// A long session opens and closes many windows: a destroyed window's record is freed when the
// program next asks for a message, but not while a message is being delivered, where a caller
// may still hold it.
TEST_F(WindowTest, DestroyedWindowsRecordsGoAtTheNextMessageTurn) {
    MSG m{};
    // This turn lets go of records still waiting to be freed, so that the count taken next is a
    // steady base to compare with.
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    const int64_t before = GetWindowRecordCount();
    for (int i = 0; i < 40; ++i) {
        HWND top = MakeTop(10, 10, 120, 80);
        MakeChild(top, 0, 0, 20, 20);
        DestroyWindow(top);
    }
    // Each of the 40 rounds makes a top window and a child, so 80 records are still held although
    // their windows are destroyed. No message has been asked for since.
    EXPECT_EQ(GetWindowRecordCount(), before + 80);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_EQ(GetWindowRecordCount(), before);

    // A window that destroys itself and pumps messages inside its own procedure keeps its
    // record until the delivery has returned.
    HWND self = MakeTop(10, 10, 120, 80);
    // Stays -1 if the handler is never reached, which fails the comparison with the record count
    // below.
    int64_t inside = -1;
    SetHandler(self, [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* result) {
        if (msg != WM_USER + 7) return false;
        DestroyWindow(h);
        MSG nested{};
        while (PeekMessageW(&nested, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&nested);
        // Taken after the nested pump, which asks for messages while WM_USER + 7 is still being
        // delivered to the destroyed window.
        inside = GetWindowRecordCount();
        *result = 1;
        return true;
    });
    EXPECT_EQ(SendMessageW(self, WM_USER + 7, 0, 0), 1);
    // The one extra record is that of the window itself; the 80 from the loop were freed earlier.
    EXPECT_EQ(inside, before + 1);
    EXPECT_FALSE(IsWindow(self));
    // The record still exists here, yet the handle is dead: the message does not reach the
    // handler, which would have answered 1. The next PeekMessageW then frees the record.
    EXPECT_EQ(SendMessageW(self, WM_USER + 7, 0, 0), 0);
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(GetWindowRecordCount(), before);
    EXPECT_FALSE(IsWindow(self));
}

TEST_F(WindowTest, GeometryAndCoordinateMapping) {
    HWND top = MakeTop(100, 50, 300, 200);
    RECT wr, cr;
    GetWindowRect(top, &wr);
    GetClientRect(top, &cr);
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(wr.bottom, 250);
    // thick frame 4 on each side, caption 19
    EXPECT_EQ(cr.right, 300 - 8);
    // With a caption of 19 the client area is 300 - 8 = 292 wide and 200 - 8 - 19 = 173 high.
    // AdjustWindowRectEx must lead from there back to 300 x 200.
    EXPECT_EQ(cr.bottom, 200 - 8 - GetSystemMetrics(SM_CYCAPTION));
    RECT adj{0, 0, cr.right, cr.bottom};
    AdjustWindowRectEx(&adj, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(adj.right - adj.left, 300);
    EXPECT_EQ(adj.bottom - adj.top, 200);
    POINT p{0, 0};
    ClientToScreen(top, &p);
    // The client origin on the screen is the window's corner plus frame and caption: 100 + 4 = 104
    // across and 50 + 4 + 19 = 73 down.
    EXPECT_EQ(p.x, 104);
    EXPECT_EQ(p.y, 54 + GetSystemMetrics(SM_CYCAPTION));
    HWND child = MakeChild(top, 10, 20, 50, 40);
    POINT q{1, 2};
    MapWindowPoints(child, top, &q, 1);
    EXPECT_EQ(q.x, 11);
    EXPECT_EQ(q.y, 22);
    // The child starts at (10, 20) in the client area, so 15 and 25 from the client origin is the
    // point (5, 5) inside it. Once the child is hidden, the same point belongs to the top window.
    POINT s{p.x + 15, p.y + 25};
    EXPECT_EQ(WindowFromPoint(s), child);
    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(s), top);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), GetDesktopWindow());
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(child, SW_SHOW);
    ShowWindow(top, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));  // a child shows only with its parent
}

TEST_F(WindowTest, SetWindowPosReportsMoveAndSize) {
    HWND top = MakeTop(10, 10, 300, 200);
    Log().clear();
    MoveWindow(top, 20, 30, 400, 300, TRUE);
    int size = Find(top, WM_SIZE), move = Find(top, WM_MOVE);
    ASSERT_GE(size, 0);
    ASSERT_GE(move, 0);
    RECT cr;
    GetClientRect(top, &cr);
    // WM_SIZE packs the client size into lParam, width in the low word and height in the high
    // word. It is compared with the client rectangle, not with the 400 x 300 given to MoveWindow.
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(Log()[static_cast<size_t>(size)].lp)), cr.right);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(Log()[static_cast<size_t>(size)].lp)), cr.bottom);
    EXPECT_GE(Find(top, WM_WINDOWPOSCHANGED), 0);
    Log().clear();
    // The zeros for place and size are ignored because of the flags, so neither message may be
    // sent.
    SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Find(top, WM_SIZE), -1);
    EXPECT_EQ(Find(top, WM_MOVE), -1);
}

TEST_F(WindowTest, ZOrderAndRelations) {
    HWND a = MakeTop(0, 0, 100, 100);
    HWND b = MakeTop(0, 0, 100, 100);
    // A new window is placed above its siblings, so b is on top until a is raised. The same holds
    // for the children c1 and c2 further down.
    EXPECT_EQ(GetTopWindow(nullptr), b);
    BringWindowToTop(a);
    EXPECT_EQ(GetTopWindow(nullptr), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    HWND t = MakeTop(0, 0, 50, 50, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    BringWindowToTop(b);
    EXPECT_EQ(GetTopWindow(nullptr), t);  // topmost stays above
    HWND c1 = MakeChild(a, 0, 0, 10, 10);
    HWND c2 = MakeChild(a, 0, 0, 10, 10);
    EXPECT_EQ(GetWindow(a, GW_CHILD), c2);
    EXPECT_TRUE(IsChild(a, c1));
    EXPECT_FALSE(IsChild(b, c1));
    EXPECT_EQ(GetParent(c1), a);
    EXPECT_EQ(GetAncestor(c1, GA_ROOT), a);
    // For a WS_POPUP window the parent argument names an owner. GetParent gives the owner too, but
    // the window is no child of b.
    HWND owned = CreateWindowExW(0, kRecClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, b, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), b);
    EXPECT_EQ(GetParent(owned), b);
    DestroyWindow(b);
    EXPECT_FALSE(IsWindow(owned));  // owned windows go with their owner
}

TEST_F(WindowTest, TextIsKeptAsUtf16AndTruncatedWhole) {
    HWND h = MakeTop(0, 0, 100, 100);
    // The literal is split after \x9F because the following letter e is a hex digit and would be
    // read as part of the escape.
    EXPECT_TRUE(SetWindowTextUtf8(h, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"));
    EXPECT_EQ(GetWindowTextLengthW(h), 8);  // the emoji is a surrogate pair
    EXPECT_EQ(GetWindowTextUtf8(h), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
    char small[4];
    // Four bytes leave room for three and the terminator. The third would be the first half of the
    // two-byte ü, so the text is cut after 2 bytes.
    EXPECT_EQ(GetWindowTextA(h, small, sizeof small), 2);  // "Gr", never half of "ü"
    EXPECT_STREQ(small, "Gr");
    WCHAR w[3];
    EXPECT_EQ(GetWindowTextW(h, w, 3), 2);
    EXPECT_EQ(std::u16string(w), u"Gr");
    (void)small;
}

// A byte that is not UTF-8 in a title is shown as the replacement character, whichever way the
// title came in, and the way back gives the replacement character's UTF-8.
TEST_F(WindowTest, StrayBytesInATitleShowAsTheReplacementCharacter) {
    // Each case gives the bytes put in, the UTF-16 text expected from them and the UTF-8 expected
    // back. In the first, E9 would open a three-byte sequence but a space follows: only E9 is
    // replaced and the space is kept.
    const struct {
        const char* text;
        std::u16string shown;
        const char* back;
    } cases[] = {
        {"Caf\xE9 log", u"Caf\uFFFD log", "Caf\xEF\xBF\xBD log"},          // a Latin-1 byte
        {"cut \xC3", u"cut \uFFFD", "cut \xEF\xBF\xBD"},                   // a sequence cut short
        {"\x80\xC3\xBC", u"\uFFFD\u00FC", "\xEF\xBF\xBD\xC3\xBC"},       // a lone continuation byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HWND set = MakeTop(0, 0, 100, 100);
        EXPECT_TRUE(SetWindowTextUtf8(set, c.text));
        // CreateWindowUtf8 takes the class name as UTF-8 as well, so the recording class's UTF-16
        // name is converted first.
        const std::string recClass = qnos::Utf16ToUtf8(kRecClass);
        HWND made = CreateWindowUtf8(0, recClass.c_str(), c.text, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(made, nullptr);
        for (HWND h : {set, made}) {
            WCHAR w[32] = {0};
            GetWindowTextW(h, w, 32);
            EXPECT_EQ(std::u16string(w), c.shown);
            EXPECT_EQ(GetWindowTextUtf8(h), c.back);
        }
        DestroyWindow(made);
        DestroyWindow(set);
    }
}

TEST_F(WindowTest, LongsExtraBytesAndSubclassing) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    // Sixteen extra bytes hold two 8-byte values, at offsets 0 and 8. An access at 16 starts past
    // the end, and one at 12 would reach to 20.
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"Extra";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, u"Extra", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(SetWindowLongPtrW(h, 8, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(h, 8), 1234);
    EXPECT_EQ(GetWindowLongPtrW(h, 16), 0);  // beyond the extra bytes
    EXPECT_EQ(SetWindowLongPtrW(h, 12, 5), 0);  // a long word does not fit at 12
    SetWindowLongPtrW(h, GWLP_USERDATA, 77);
    EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 77);
    static WNDPROC previous = nullptr;
    static int seen = 0;
    // The statics outlive the test, so the count is reset in case the test is run again in the
    // same process.
    seen = 0;
    WNDPROC sub = [](HWND hw, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER) ++seen;
        return CallWindowProcW(previous, hw, m, w, l);
    };
    // The call that installs the new procedure returns the old one, which the new one needs for
    // passing messages on. It must be stored before the window gets its next message.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
    EXPECT_EQ(previous, static_cast<WNDPROC>(DefWindowProcW));
    SendMessageW(h, WM_USER, 0, 0);
    EXPECT_EQ(seen, 1);
    WCHAR name[16];
    EXPECT_EQ(GetClassNameW(h, name, 16), 5);
    // A class cannot be unregistered while a window of it exists. After DestroyWindow it can, and
    // the lower-case name shows that class names are matched without regard to case.
    EXPECT_FALSE(UnregisterClassW(u"Extra", nullptr));  // still in use
    DestroyWindow(h);
    EXPECT_TRUE(UnregisterClassW(u"extra", nullptr));
}

TEST_F(WindowTest, EnumerationVisitsDescendantsInOrder) {
    HWND top = MakeTop(0, 0, 100, 100);
    HWND a = MakeChild(top, 0, 0, 10, 10);
    MakeChild(a, 0, 0, 5, 5);
    MakeChild(top, 0, 0, 10, 10);
    static int count;
    count = 0;
    // The walk goes below the direct children: a, the child of a and the second child of the top
    // window make 3.
    EnumChildWindows(top, [](HWND, LPARAM) -> BOOL { ++count; return TRUE; }, 0);
    EXPECT_EQ(count, 3);
    count = 0;
    // Returning FALSE ends the walk. The first call gives 1 < 2 and goes on, the second gives 2 <
    // 2 and stops, so the third window is not visited.
    EnumChildWindows(top, [](HWND, LPARAM) -> BOOL { return ++count < 2; }, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(FindWindowW(kRecClass, u"Top"), top);
    EXPECT_EQ(FindWindowW(nullptr, u"Nothing"), nullptr);
}

TEST_F(WindowTest, MaximiseMinimiseRestoreThroughSystemCommands) {
    HWND h = MakeTop(50, 60, 300, 200);
    RECT before;
    GetWindowRect(h, &before);
    Log().clear();
    SendMessageW(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(h));
    RECT cr;
    GetClientRect(h, &cr);
    // The client area of a maximised window spans the full screen width, so the side frames take
    // nothing from it.
    EXPECT_EQ(cr.right, GetSystemMetrics(SM_CXSCREEN));
    int size = Find(h, WM_SIZE);
    ASSERT_GE(size, 0);
    EXPECT_EQ(Log()[static_cast<size_t>(size)].wp, SIZE_MAXIMIZED);
    SendMessageW(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    RECT after;
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
    Log().clear();
    SendMessageW(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(h));
    EXPECT_EQ(Log()[static_cast<size_t>(Find(h, WM_SIZE))].wp, SIZE_MINIMIZED);
    WINDOWPLACEMENT wp{};
    GetWindowPlacement(h, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // The placement keeps the normal rectangle while the window is minimised, and restoring goes
    // back to it.
    EXPECT_EQ(wp.rcNormalPosition.left, 50);
    SendMessageW(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(h));
    GetWindowRect(h, &after);
    EXPECT_EQ(after.right, before.right);
}

TEST_F(WindowTest, CloseButtonClosesTheWindow) {
    HWND h = MakeTop(50, 60, 300, 200);
    qnui::PumpMessages();
    RECT wr;
    GetWindowRect(h, &wr);
    // the close button sits at the right end of the caption
    POINT p{wr.right - 4 - 2 - 8, wr.top + 4 + 8};
    // Checked before the click, so that a wrong position fails here and not as a missing WM_CLOSE.
    // The point is (350 - 14, 60 + 12) = (336, 72).
    ASSERT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCLOSE);
    qnui::InjectClick(p.x, p.y);
    qnui::PumpMessages();
    // The window has no handler, so WM_CLOSE goes on to DefWindowProcW, which destroys it.
    EXPECT_GE(Find(h, WM_CLOSE), 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, DraggingTheCaptionMovesWithinEnterAndExitSizeMove) {
    HWND h = MakeTop(50, 60, 300, 200);
    qnui::PumpMessages();
    RECT wr;
    GetWindowRect(h, &wr);
    POINT grab{wr.left + 60, wr.top + 10};
    ASSERT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y)), HTCAPTION);
    Log().clear();
    // The whole gesture is injected before the pump, so the moves and the release are already
    // there when the press on the caption starts the move loop.
    qnui::InjectMouseButton(0, true, grab.x, grab.y);
    qnui::InjectMouseMove(grab.x + 15, grab.y + 5);
    qnui::InjectMouseMove(grab.x + 30, grab.y + 20);
    qnui::InjectMouseButton(0, false, grab.x + 30, grab.y + 20);
    qnui::PumpMessages();
    RECT now;
    GetWindowRect(h, &now);
    // The window follows the distance from the grab point to the last mouse position, 30 and 20.
    // Adding up both moves would give 45 and 25.
    EXPECT_EQ(now.left, wr.left + 30);
    EXPECT_EQ(now.top, wr.top + 20);
    // The position of WM_MOVE needs no check of its own: if it were missing, its -1 would fail the
    // comparison with the entry message.
    int enter = Find(h, WM_ENTERSIZEMOVE), move = Find(h, WM_MOVE), exit = Find(h, WM_EXITSIZEMOVE);
    ASSERT_GE(enter, 0);
    ASSERT_GE(exit, 0);
    EXPECT_LT(enter, move);
    EXPECT_LT(move, exit);
}

TEST_F(WindowTest, SizingFromTheCornerKeepsTheMinimum) {
    HWND h = MakeTop(50, 60, 300, 200);
    qnui::PumpMessages();
    RECT wr;
    GetWindowRect(h, &wr);
    // Two pixels inside both edges lies on the 4-pixel frame, where the two sides meet.
    POINT corner{wr.right - 2, wr.bottom - 2};
    ASSERT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    qnui::InjectMouseButton(0, true, corner.x, corner.y);
    qnui::InjectMouseMove(corner.x + 40, corner.y + 10);
    qnui::InjectMouseButton(0, false, corner.x + 40, corner.y + 10);
    qnui::PumpMessages();
    RECT now;
    GetWindowRect(h, &now);
    EXPECT_EQ(now.right - now.left, 340);
    EXPECT_EQ(now.bottom - now.top, 210);
    qnui::InjectMouseButton(0, true, now.right - 2, now.bottom - 2);
    // The pointer ends far above and to the left of the window, which would turn its size
    // negative. The size must stop at the smallest tracking size.
    qnui::InjectMouseMove(now.left - 500, now.top - 500);
    qnui::InjectMouseButton(0, false, now.left - 500, now.top - 500);
    qnui::PumpMessages();
    GetWindowRect(h, &now);
    EXPECT_EQ(now.right - now.left, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(now.bottom - now.top, GetSystemMetrics(SM_CYMINTRACK));
}

TEST_F(WindowTest, ScrollBarHidesWhenTheRangeFitsAndClampsThePosition) {
    HWND h = MakeTop(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
    RECT withBar;
    GetClientRect(h, &withBar);
    // The fields after the mask are minimum 0, maximum 9, page 20 and position 0. Ten units fit in
    // a page of 20, so there is nothing to scroll: the bar goes and the client area gains its
    // width.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 20, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    RECT without;
    GetClientRect(h, &without);
    EXPECT_EQ(without.right, withBar.right + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_FALSE(GetWindowLongW(h, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    GetClientRect(h, &without);
    EXPECT_EQ(without.right, withBar.right);  // kept, disabled
    // The position 500 lies beyond the end. The last one that still fills a page is 99 - 10 + 1 =
    // 90.
    si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 90);  // max - page + 1
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 90);
    // The return value is the position before the call, 90. The new one, -5, is raised to the
    // minimum 0.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, -5, TRUE), 90);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    int lo = -1, hi = -1;
    GetScrollRange(h, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 99);
}

TEST_F(WindowTest, DraggingTheThumbTracksPositions) {
    HWND h = MakeTop(0, 0, 300, 236, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    qnui::PumpMessages();
    RECT cr;
    GetClientRect(h, &cr);
    // The bar lies outside the client area, so 8 pixels past its right edge is inside the bar.
    // Downwards, 16 pixels skip the arrow button and 4 more reach into the thumb, which is at the
    // top for position 0.
    POINT thumb{cr.right + 8, 16 + 4};
    ClientToScreen(h, &thumb);
    Log().clear();
    qnui::InjectMouseButton(0, true, thumb.x, thumb.y);
    qnui::InjectMouseMove(thumb.x, thumb.y + 2000);  // far below: the end of the range
    qnui::InjectMouseButton(0, false, thumb.x, thumb.y + 2000);
    qnui::PumpMessages();
    // WM_VSCROLL carries the scroll code in the low word of wParam and the position in the high
    // word.
    std::vector<std::pair<WORD, int>> got;
    for (const Seen& s : Log())
        if (s.hwnd == h && s.msg == WM_VSCROLL) got.push_back({LOWORD(s.wp), static_cast<int16_t>(HIWORD(s.wp))});
    // The press alone sends nothing. The one move gives a track message with the last position, 99
    // - 10 + 1 = 90, and the release gives the final position followed by the end message.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, SB_THUMBTRACK);
    EXPECT_EQ(got[0].second, 90);
    EXPECT_EQ(got[1].first, SB_THUMBPOSITION);
    EXPECT_EQ(got[1].second, 90);
    EXPECT_EQ(got[2].first, SB_ENDSCROLL);
}

TEST_F(WindowTest, DrawingReachesTheScreenAndScrollingExposesAStrip) {
    HWND h = MakeTop(100, 100, 200, 150);
    // The first painting is done before the square is drawn, so that a later background erase does
    // not cover it.
    qnui::PumpMessages();
    HDC dc = GetDC(h);
    RECT r{0, 0, 20, 20};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    ReleaseDC(h, dc);
    POINT p{5, 5};
    ClientToScreen(h, &p);
    cairo_surface_t* screen = GetComposedScreen();
    // The lambda holds the variable screen by reference, so after the reassignment below it reads
    // the new picture. The mask drops the top byte and leaves the colour as 0xRRGGBB.
    auto pixel = [&](int x, int y) {
        const unsigned char* d = cairo_image_surface_get_data(screen);
        return *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(screen) + x * 4) & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(p.x, p.y), 0xFF0000u);
    ScrollWindow(h, 0, 10, nullptr, nullptr);
    screen = GetComposedScreen();
    EXPECT_EQ(pixel(p.x, p.y + 10), 0xFF0000u);
    RECT upd;
    // Moving the content down by 10 uncovers the rows 0 to 9 at the top, which become the area to
    // repaint.
    EXPECT_TRUE(GetUpdateRect(h, &upd, FALSE));
    EXPECT_EQ(upd.top, 0);
    EXPECT_EQ(upd.bottom, 10);
}

TEST_F(WindowTest, DisabledWindowGetsNoClicks) {
    HWND h = MakeTop(100, 100, 200, 150);
    qnui::PumpMessages();
    EnableWindow(h, FALSE);
    // The count is compared with its earlier value only, as a click on a disabled window should
    // beep instead of arriving as WM_LBUTTONDOWN.
    unsigned beeps = GetBeepCount();
    Log().clear();
    POINT p{10, 10};
    ClientToScreen(h, &p);
    qnui::InjectClick(p.x, p.y);
    qnui::PumpMessages();
    EXPECT_EQ(Find(h, WM_LBUTTONDOWN), -1);
    EXPECT_GT(GetBeepCount(), beeps);
    EXPECT_FALSE(EnableWindow(h, TRUE) == FALSE);  // it was disabled
}

}  // namespace

namespace {

// Counters at namespace scope, because the hooks that raise them are lambdas without captures.
int gBarDraws = 0;
int gBarTracks = 0;

TEST_F(WindowTest, MenuBarHooksTakeRoomDrawAndTrack) {
    gBarDraws = gBarTracks = 0;
    // The first hook gives the bar's height, the second draws it and the third is called for a
    // click on it.
    MenuBarHooks hooks{[](HWND, HMENU, int) { return 19; },
                       [](HWND, HMENU, HDC, const RECT*) { ++gBarDraws; },
                       [](HWND, HMENU, POINT) { ++gBarTracks; }, nullptr};
    SetMenuBarHooks(&hooks);
    HWND h = MakeTop(10, 10, 300, 200);
    RECT before;
    GetClientRect(h, &before);
    // Any non-null value will do as a menu here, since the hooks of this test ignore the handle.
    SetMenu(h, reinterpret_cast<HMENU>(0x1234));
    RECT after;
    GetClientRect(h, &after);
    EXPECT_EQ(before.bottom - after.bottom, 19);
    RECT need{0, 0, 100, 100};
    AdjustWindowRectEx(&need, WS_OVERLAPPEDWINDOW, TRUE, 0);
    // Without a window there is no hook to ask for the height, so the rectangle grows by the
    // system's menu height, besides 4 + 4 for the frame and the caption.
    EXPECT_EQ(need.bottom - need.top, 100 + 8 + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
    qnui::PumpMessages();
    EXPECT_GE(gBarDraws, 1);
    RECT wr;
    GetWindowRect(h, &wr);
    POINT bar{wr.left + 20, wr.top + 4 + GetSystemMetrics(SM_CYCAPTION) + 5};
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(bar.x, bar.y)), HTMENU);
    qnui::InjectClick(bar.x, bar.y);
    qnui::PumpMessages();
    EXPECT_EQ(gBarTracks, 1);
    // The hooks are taken out again so that windows of later tests are not given this menu bar.
    SetMenuBarHooks(nullptr);
}

}  // namespace

namespace {

TEST_F(WindowTest, HugeSizesAreBounded) {
    HWND h = MakeTop(0, 0, 1 << 30, 1 << 30, WS_POPUP | WS_VISIBLE);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right, 8192);
    EXPECT_EQ(r.bottom, 8192);
    // Place and size are bounded separately: the left edge stops at 1 << 20, a negative width
    // becomes 0 and a height of 100000 becomes 8192. The second call moves the window to the
    // origin, where right and bottom equal the width and height.
    MoveWindow(h, INT32_MAX, INT32_MIN, -50, 100000, TRUE);
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 1 << 20);
    MoveWindow(h, 0, 0, -50, 100000, TRUE);
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 8192);
    qnui::PumpMessages();  // paints what there is without trouble
}

}  // namespace

namespace {

TEST_F(WindowTest, ExtremeScrollRangesStayInBounds) {
    HWND h = MakeTop(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
    // This range has 2^32 values, so its length does not fit in 32 bits, and the page is the
    // largest unsigned number. Only the bounds of the resulting position are checked.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, INT32_MIN, INT32_MAX, 0xFFFFFFFFu, INT32_MAX, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
    EXPECT_GE(got.nPos, got.nMin);
    EXPECT_LE(got.nPos, got.nMax);
    // With a page of 10 the last position is INT32_MAX - 9, so 0 lies inside the range and has to
    // stay as it is.
    si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, INT32_MIN, INT32_MAX, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    qnui::PumpMessages();  // drawing the thumb of a huge range
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
}

}  // namespace

namespace {

TEST_F(WindowTest, TheCaptionShowsTheSmallIconLeftOfItsTitle) {
    HWND h = MakeTop(40, 40, 200, 100);
    SetWindowTextW(h, u"MMMM");
    auto pixel = [](int x, int y) {
        cairo_surface_t* screen = GetComposedScreen();
        cairo_surface_flush(screen);
        const unsigned char* d = cairo_image_surface_get_data(screen);
        return *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(screen) + x * 4) & 0xFFFFFF;
    };
    // the caption starts inside the 4-pixel frame; the icon takes 16 pixels from 2 pixels in
    const int iconX = 40 + 4 + 2, iconY = 40 + 4 + 1;
    // Taken at the centre of the place for the icon while there is none, to compare with once only
    // the big icon is set.
    const uint32_t captionColour = pixel(iconX + 8, iconY + 8);
    auto firstTextColumn = [&] {
        const uint32_t textColour = GetSysColor(COLOR_CAPTIONTEXT);
        // GetSysColor gives 0xBBGGRR while the picture holds 0xRRGGBB, so red and blue change
        // places: pure red 0x0000FF becomes 0xFF0000.
        const uint32_t text = ((textColour & 0xFF) << 16) | (textColour & 0xFF00) | ((textColour >> 16) & 0xFF);
        // Columns form the outer loop, so the first match is the leftmost column with a pixel in
        // exactly the text colour. Blended edge pixels do not count, and -1 means that no pixel
        // matched.
        for (int x = 40 + 4; x < 40 + 120; ++x)
            for (int y = 40 + 4; y < 40 + 4 + 18; ++y)
                if (pixel(x, y) == text) return x;
        return -1;
    };
    const int plainText = firstTextColumn();
    ASSERT_GT(plainText, 0);

    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
    // One bit per pixel makes 2 bytes a row for 16 rows. Clear mask bits let the icon's colour
    // show, so the whole square is red.
    std::vector<uint8_t> clear(2 * 16, 0);
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, red.data());
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, clear.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they can be deleted while the icon is still in
    // use.
    DeleteObject(colour);
    DeleteObject(mask);
    ASSERT_NE(icon, nullptr);
    // the big icon alone does not show in the caption
    SendMessageW(h, WM_SETICON, 1, reinterpret_cast<LPARAM>(icon));
    qnui::PumpMessages();
    EXPECT_EQ(pixel(iconX + 8, iconY + 8), captionColour);
    EXPECT_EQ(firstTextColumn(), plainText);
    // The wParam 0 names the small icon and 1 the big one.
    SendMessageW(h, WM_SETICON, 0, reinterpret_cast<LPARAM>(icon));
    qnui::PumpMessages();
    // Opposite corners of the 16 x 16 square are red and the pixel just left of it is not, which
    // pins down the icon's place and width.
    EXPECT_EQ(pixel(iconX, iconY), 0xFF0000u);
    EXPECT_EQ(pixel(iconX + 15, iconY + 15), 0xFF0000u);
    EXPECT_NE(pixel(iconX - 1, iconY), 0xFF0000u);
    EXPECT_EQ(firstTextColumn(), plainText + 16 + 1);  // shifted past the icon and a gap of 3
    // Both icons are detached from the window before DestroyIcon, so that the caption is not drawn
    // with a destroyed handle. The title then moves back to its first column.
    SendMessageW(h, WM_SETICON, 0, 0);
    SendMessageW(h, WM_SETICON, 1, 0);
    DestroyIcon(icon);
    qnui::PumpMessages();
    EXPECT_EQ(firstTextColumn(), plainText);
    DestroyWindow(h);
}

}  // namespace
