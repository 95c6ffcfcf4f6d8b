// Multiple-document windows: children created through the client, activation in pairs, closing
// the active child, maximising, tiling and cascading, and the window list.
#include "platform/ui/mdi.h"

#include "ui_fixture.h"

using namespace uitest;

namespace {

// Builds a frame window with an MDI client for the tests, creates children by message and checks
// activation, focus, geometry, the frame's title and the window list. Tests send WM_MDI messages
// to the client and commands to the frame, whose procedure passes them on with the shared client
// handle. Messages to the children are recorded in Log, which the activation test searches for
// order and arguments. The frame has to exist before the client and the client before a child, so
// the fixture builds the first two in that order.
HWND gClient = nullptr;

// DefFrameProcW needs the client as an argument that a window procedure is not given, so it comes
// from the global.
LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefFrameProcW(h, gClient, m, w, l); }

// Recording before the default handling keeps Log in order of arrival: messages that
// DefMDIChildProcW sends in turn land behind the one that caused them.
LRESULT ChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    return DefMDIChildProcW(h, m, w, l);
}

class MdiTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        WNDCLASSW wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = u"TestFrame";
        RegisterClassW(&wc);
        wc.lpfnWndProc = ChildProc;
        wc.lpszClassName = u"TestDoc";
        RegisterClassW(&wc);
        frame = CreateWindowExW(0, u"TestFrame", u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                nullptr, nullptr, nullptr);
        RECT cr;
        GetClientRect(frame, &cr);
        // No window menu is named, and child ids count up from 200: the first child gets 200, the
        // second 201. The window list and the WM_COMMAND test rely on these numbers.
        CLIENTCREATESTRUCT ccs{nullptr, 200};
        gClient = CreateWindowExW(0, kMdiClientClass, nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                                  0, 0, cr.right, cr.bottom, frame, nullptr, nullptr, &ccs);
        client = gClient;
        SetActiveWindow(frame);
        qnui::PumpMessages();
    }
    HWND NewChild(const char16_t* title) {
        // CW_USEDEFAULT leaves the position to the client; the size is 300 by 200. The structure
        // may live on the stack because SendMessageW returns only after the message has been
        // handled.
        MDICREATESTRUCTW m{u"TestDoc", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, 300, 200, 0, 0};
        return reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
    }
    HWND Active(BOOL* maximised = nullptr) {
        // The client returns the active child and, when the pointer is not null, writes through it
        // whether that child is maximised.
        return reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximised)));
    }
    HWND frame = nullptr;
    HWND client = nullptr;
};

TEST_F(MdiTest, SecondChildIsActiveAndActivationComesInPairs) {
    ASSERT_NE(client, nullptr);
    HWND first = NewChild(u"One");
    ASSERT_NE(first, nullptr);
    // Creating One activates it as well; clearing leaves only what the creation of Two causes.
    Log().clear();
    HWND second = NewChild(u"Two");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Active(), second);
    EXPECT_EQ(GetParent(first), client);
    EXPECT_EQ(GetWindowLongPtrW(first, GWLP_ID), 200);
    EXPECT_EQ(GetWindowLongPtrW(second, GWLP_ID), 201);
    int off = Find(first, WM_MDIACTIVATE);
    int on = Find(second, WM_MDIACTIVATE);
    // Both messages must be found before their indexes are used: a negative index cast to size_t
    // would point far outside Log.
    ASSERT_GE(off, 0);
    ASSERT_GE(on, 0);
    EXPECT_LT(off, on);
    // both carry (deactivated, activated)
    EXPECT_EQ(Log()[static_cast<size_t>(off)].wp, reinterpret_cast<WPARAM>(first));
    EXPECT_EQ(Log()[static_cast<size_t>(off)].lp, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(Log()[static_cast<size_t>(on)].wp, reinterpret_cast<WPARAM>(first));
    EXPECT_EQ(Log()[static_cast<size_t>(on)].lp, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(GetFocus(), second);
}

TEST_F(MdiTest, ClosingTheActiveChildActivatesTheFirst) {
    HWND first = NewChild(u"One");
    HWND second = NewChild(u"Two");
    ASSERT_EQ(Active(), second);
    // The default child procedure answers WM_CLOSE by having the child destroyed, so the handle is
    // dead once the call returns.
    SendMessageW(second, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(Active(), first);
    EXPECT_EQ(GetFocus(), first);
    MdiWindowListEntry list[4];
    ASSERT_EQ(GetMdiWindowList(client, list, 4), 1);
    EXPECT_EQ(list[0].child, first);
    EXPECT_EQ(list[0].commandId, 200u);
    EXPECT_TRUE(list[0].active);
}

TEST_F(MdiTest, TileVerticallyPutsChildrenSideBySide) {
    HWND first = NewChild(u"One");
    HWND second = NewChild(u"Two");
    SendMessageW(client, WM_MDITILE, MDITILE_VERTICAL, 0);
    RECT cr, a, b;
    GetClientRect(client, &cr);
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    POINT origin{0, 0};
    ClientToScreen(client, &origin);
    // GetWindowRect gives screen coordinates while GetClientRect starts at zero, so the area is
    // shifted by the client's screen origin before edges are compared.
    RECT area{origin.x, origin.y, origin.x + cr.right, origin.y + cr.bottom};
    // Which child goes left is not part of the check, so the two are sorted by their left edges
    // first.
    const RECT* left = a.left < b.left ? &a : &b;
    const RECT* right = a.left < b.left ? &b : &a;
    EXPECT_EQ(left->left, area.left);
    EXPECT_EQ(left->right, right->left);
    EXPECT_EQ(right->right, area.right);
    EXPECT_EQ(a.top, area.top);
    EXPECT_EQ(b.top, area.top);
    EXPECT_EQ(a.bottom, area.bottom);
    EXPECT_EQ(b.bottom, area.bottom);
    // horizontally they stack
    SendMessageW(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    EXPECT_EQ(a.left, area.left);
    EXPECT_EQ(b.left, area.left);
    EXPECT_TRUE(a.bottom == b.top || b.bottom == a.top);
}

TEST_F(MdiTest, CascadeStepsDownAndRight) {
    HWND first = NewChild(u"One");
    HWND second = NewChild(u"Two");
    EXPECT_EQ(SendMessageW(client, WM_MDICASCADE, 0, 0), 2);
    RECT a, b;
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    EXPECT_GT(b.left, a.left);
    EXPECT_GT(b.top, a.top);
    EXPECT_EQ(Active(), second);
}

TEST_F(MdiTest, MaximisedChildFillsTheClientAndNamesTheFrame) {
    NewChild(u"One");
    HWND second = NewChild(u"Two");
    SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(second), 0);
    BOOL maximised = FALSE;
    EXPECT_EQ(Active(&maximised), second);
    EXPECT_TRUE(maximised);
    RECT cr, childClient;
    GetClientRect(client, &cr);
    GetClientRect(second, &childClient);
    // Client areas are compared because the caption and borders of a maximised child lie outside
    // the visible area.
    EXPECT_EQ(childClient.right, cr.right);
    EXPECT_EQ(childClient.bottom, cr.bottom);
    EXPECT_EQ(GetWindowTextUtf8(frame), "Frame - [Two]");
    SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(second), 0);
    Active(&maximised);
    EXPECT_FALSE(maximised);
    EXPECT_EQ(GetWindowTextUtf8(frame), "Frame");
}

TEST_F(MdiTest, WindowMenuCommandActivatesChildAndNextCycles) {
    HWND first = NewChild(u"One");
    HWND second = NewChild(u"Two");
    // 200 is the id of One, which is inactive at this point; the command goes to the frame, not to
    // the client.
    SendMessageW(frame, WM_COMMAND, 200, 0);
    EXPECT_EQ(Active(), first);
    // A null child means the step starts from the active one; with two children the next is the
    // other.
    SendMessageW(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(Active(), second);
}

}  // namespace

namespace {

TEST_F(MdiTest, ControlF4ClosesTheActiveChild) {
    HWND first = NewChild(u"One");
    HWND second = NewChild(u"Two");
    qnui::PumpMessages();
    qnui::SetInjectedModifiers(false, true, false);
    qnui::InjectKeyPress(VK_F4);
    MSG m;
    // The loop is written out because TranslateMDISysAccel must see each message before it is
    // dispatched; a message it takes, here Ctrl+F4, goes no further.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (TranslateMDISysAccel(client, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // Releases Ctrl again so that it does not stay held for later input.
    qnui::SetInjectedModifiers(false, false, false);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(Active(), first);
}

}  // namespace

namespace {

TEST_F(MdiTest, ChildrenBeyondTheAreaBringScrollBarsThatMoveThem) {
    RECT area;
    GetClientRect(client, &area);
    EXPECT_FALSE(GetWindowLongW(client, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
    // The child starts 50 above the area's bottom and is 150 high, so it reaches 100 below it.
    // Across it ends at 100 + 200 = 300, inside the area, so only the vertical bar is due.
    MDICREATESTRUCTW m{u"TestDoc", u"Far", nullptr, 100, area.bottom - 50, 200, 150, 0, 0};
    HWND far = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(GetWindowLongW(client, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
    EXPECT_FALSE(GetWindowLongW(client, GWL_STYLE) & static_cast<LONG>(WS_HSCROLL));
    RECT before;
    GetWindowRect(far, &before);
    SendMessageW(client, WM_VSCROLL, SB_LINEDOWN, 0);
    RECT after;
    GetWindowRect(far, &after);
    EXPECT_EQ(after.top, before.top - 16);
    // nothing lies above the area: the range starts at the area's top again
    EXPECT_EQ(GetScrollPos(client, SB_VERT), 0);
    SendMessageW(client, WM_VSCROLL, SB_BOTTOM, 0);
    GetWindowRect(far, &after);
    POINT origin{0, 0};
    ClientToScreen(client, &origin);
    RECT now;
    GetClientRect(client, &now);
    EXPECT_EQ(after.bottom, origin.y + now.bottom);  // the lowest child's bottom meets the area's
    SendMessageW(client, WM_VSCROLL, SB_TOP, 0);  // nothing above: nothing moves
    RECT same;
    GetWindowRect(far, &same);
    EXPECT_EQ(same.top, after.top);
    // once it fits again, the bar goes
    SetWindowPos(far, nullptr, 0, 0, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(GetWindowLongW(client, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
}

}  // namespace
