// The program's X window: named after the front frame window, with the program's class, and as
// large as the display's work area unless QN_SCREEN_SIZE says otherwise; the virtual screen follows
// the X window's size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "platform/ui/wm_internal.h"
// Xlib last: its macros would otherwise rename names the test framework uses.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Fixture for the tests that need a real X display; without DISPLAY they are skipped. Each test
// starts the window system itself, since the way it is started and the environment at that moment
// are what is being tested. SetUp notes the two variables that can change the outcome, and
// TearDown clears whatever a test left in them before putting the noted values back.
class X11Window : public ::testing::Test {
protected:
    void SetUp() override {
        // An earlier test that stopped at a failed ASSERT never reached its own shutdown, so its
        // window system may still be up.
        ShutdownWindowSystem();
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
        for (const char* name : {"QN_HEADLESS", "QN_SCREEN_SIZE"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    }
    void TearDown() override {
        ShutdownWindowSystem();
        unsetenv("QN_HEADLESS");
        unsetenv("QN_SCREEN_SIZE");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }
    // Asks the X server for the window's name instead of trusting the program's own record. Xlib
    // allocates the name, so it is copied before XFree. No display and no name both give "".
    static std::string XTitle() {
        auto* d = static_cast<Display*>(GetX11Display());
        char* name = nullptr;
        if (!d || !XFetchName(d, GetX11WindowId(), &name) || !name) return "";
        std::string out = name;
        XFree(name);
        return out;
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(X11Window, X11WindowHasTheProgramsClassAndTheFrontFramesTitle) {
    if (!InitWindowSystemX11(800, 600)) GTEST_SKIP() << "the display cannot be opened";
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QnFrameTest";
    RegisterClassW(&wc);
    auto* d = static_cast<Display*>(GetX11Display());
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(d, GetX11WindowId(), &hint));
    // XGetClassHint allocates both strings, and each needs its own XFree.
    EXPECT_STREQ(hint.res_name, "qn-log-vazozaza");
    EXPECT_STREQ(hint.res_class, "Quillane");
    XFree(hint.res_name);
    XFree(hint.res_class);
    PresentScreen();
    EXPECT_EQ(XTitle(), "Quillane");  // no frame window yet
    HWND first = CreateWindowExW(0, u"QnFrameTest", u"Log Vazozaza", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    PresentScreen();
    EXPECT_EQ(XTitle(), "Log Vazozaza");
    HWND second = CreateWindowExW(0, u"QnFrameTest", u"Report \u00e9t\u00e9", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300,
                                  200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    PresentScreen();
    // X gives back plain bytes: each U+00E9 of the UTF-16 title must arrive as the two UTF-8 bytes
    // C3 A9.
    EXPECT_EQ(XTitle(), "Report \xc3\xa9t\xc3\xa9");
    DestroyWindow(second);
    PresentScreen();
    // With the second frame destroyed the first is in front again, so its title has to return.
    EXPECT_EQ(XTitle(), "Log Vazozaza");
}

TEST_F(X11Window, X11ScreenTakesTheWorkAreaUnlessQnScreenSizeIsSet) {
    int areaW = 0, areaH = 0;
    // Measured while no window system is running, as the size to expect from InitWindowSystem
    // below.
    if (!qnui::QueryX11WorkArea(&areaW, &areaH)) GTEST_SKIP() << "the display cannot be opened";
    unsetenv("QN_HEADLESS");
    unsetenv("QN_SCREEN_SIZE");
    ASSERT_TRUE(InitWindowSystem());
    // Without this check another backend could supply the sizes compared next.
    ASSERT_EQ(GetBackendKind(), BackendKind::X11);
    EXPECT_EQ(GetScreenWidth(), areaW);
    EXPECT_EQ(GetScreenHeight(), areaH);
    // Each InitWindowSystem call must start from nothing to pick up the environment set just
    // before it.
    ShutdownWindowSystem();
    setenv("QN_SCREEN_SIZE", "640x480", 1);
    ASSERT_TRUE(InitWindowSystem());
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 480);
    ShutdownWindowSystem();
    // headless keeps the fixed default
    unsetenv("QN_SCREEN_SIZE");
    setenv("QN_HEADLESS", "1", 1);
    ASSERT_TRUE(InitWindowSystem());
    EXPECT_EQ(GetScreenWidth(), 1280);
    EXPECT_EQ(GetScreenHeight(), 1024);
}

// A window that records the sizes it is told about.
struct DisplayChanges {
    // Static because a window procedure has no object to store into. All windows made by
    // MakeTopWindow share it, so a test that counts entries has to clear it first.
    static inline std::vector<std::pair<int, int>> seen;
    static LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
        // The new width is in the low word of lParam and the height in the high word: 640x480
        // arrives as 0x01E00280.
        if (m == WM_DISPLAYCHANGE) seen.emplace_back(LOWORD(lp), HIWORD(lp));
        return DefWindowProcW(h, m, wp, lp);
    }
};

// Registers the class on each call and ignores the result, so a repeated registration does no
// harm. WS_VISIBLE is added to whatever style the caller passes.
HWND MakeTopWindow(const WCHAR* title, DWORD style, int x, int y, int w, int h) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DisplayChanges::Proc;
    wc.lpszClassName = u"QnResizeTest";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"QnResizeTest", title, style | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr,
                           nullptr);
}

RECT WindowRectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

// Uses no fixture, so it also runs where DISPLAY is not set. Four windows cover the cases: one
// filling the screen exactly, one maximised, one that ends up outside the smaller screen and one
// wider than it.
TEST(VirtualScreenResize, WindowsFollowTheNewSize) {
    ShutdownWindowSystem();
    ASSERT_TRUE(InitWindowSystem(800, 600, true));
    DisplayChanges::seen.clear();
    HWND full = MakeTopWindow(u"Full", WS_POPUP, 0, 0, 800, 600);
    HWND maxed = MakeTopWindow(u"Max", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200);
    ShowWindow(maxed, SW_SHOWMAXIMIZED);
    HWND corner = MakeTopWindow(u"Corner", WS_OVERLAPPEDWINDOW, 600, 450, 150, 100);
    HWND wide = MakeTopWindow(u"Wide", WS_OVERLAPPEDWINDOW, 100, 20, 700, 100);
    ASSERT_TRUE(full && maxed && corner && wide);

    ResizeVirtualScreen(640, 480);
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(area.right, 640);
    EXPECT_EQ(area.bottom, 480);
    const RECT f = WindowRectOf(full);
    EXPECT_EQ(f.right - f.left, 640);
    EXPECT_EQ(f.bottom - f.top, 480);
    // the maximised window covers the new screen as a maximised window does
    const RECT m = WindowRectOf(maxed);
    // Inequalities, because a maximised window may reach beyond the screen edges by its frame. The
    // last check, narrower than 800, shows that it really shrank.
    EXPECT_LE(m.left, 0);
    EXPECT_GE(m.right, 640);
    EXPECT_GE(m.bottom, 480);
    EXPECT_LT(m.right - m.left, 800);
    // the others keep their size and come back onto the screen, never past its origin
    const RECT c = WindowRectOf(corner);
    // Moved just far enough to fit: 640 - 150 = 490 and 480 - 100 = 380.
    EXPECT_EQ(c.left, 490);
    EXPECT_EQ(c.top, 380);
    EXPECT_EQ(c.right - c.left, 150);
    const RECT w = WindowRectOf(wide);
    // Fitting the right edge would need 640 - 700 = -60, so the left edge stops at 0 and the
    // window still sticks out on the right. Vertically 20 + 100 fits into 480, so the top stays at
    // 20.
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.top, 20);
    EXPECT_EQ(w.right - w.left, 700);
    // One message for each of the four top windows.
    EXPECT_EQ(DisplayChanges::seen.size(), 4u);
    for (const auto& [sw, sh] : DisplayChanges::seen) {
        EXPECT_EQ(sw, 640);
        EXPECT_EQ(sh, 480);
    }
    // the composed screen has the new size
    cairo_surface_t* screen = GetComposedScreen();
    EXPECT_EQ(cairo_image_surface_get_width(screen), 640);
    EXPECT_EQ(cairo_image_surface_get_height(screen), 480);
    // the same size again tells nobody; sizes stay within the screen's limits
    ResizeVirtualScreen(640, 480);
    EXPECT_EQ(DisplayChanges::seen.size(), 4u);
    ResizeVirtualScreen(10, 100000);
    // A width of 10 is raised to 64 and a height of 100000 is cut to 8192.
    EXPECT_EQ(GetScreenWidth(), 64);
    EXPECT_EQ(GetScreenHeight(), 8192);
    ShutdownWindowSystem();
}

TEST_F(X11Window, X11WindowIsResizableAndTheScreenFollowsIt) {
    if (!InitWindowSystemX11(800, 600)) GTEST_SKIP() << "the display cannot be opened";
    auto* d = static_cast<Display*>(GetX11Display());
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d, GetX11WindowId(), &hints, &supplied));
    // A maximum size in the hints would tell the window manager not to let the user enlarge the
    // window.
    EXPECT_FALSE(hints.flags & PMaxSize);
    HWND full = MakeTopWindow(u"Full", WS_POPUP, 0, 0, 800, 600);
    ASSERT_NE(full, nullptr);
    XResizeWindow(d, GetX11WindowId(), 700, 500);
    XSync(d, False);
    MSG msg;
    // The new size comes back as an X event, so messages are pumped until the width changes. After
    // 200 rounds of 10 ms, about 2 seconds, the loop gives up and the checks below fail instead of
    // the test hanging.
    for (int i = 0; i < 200 && GetScreenWidth() != 700; ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        usleep(10000);
    }
    EXPECT_EQ(GetScreenWidth(), 700);
    EXPECT_EQ(GetScreenHeight(), 500);
    const RECT f = WindowRectOf(full);
    EXPECT_EQ(f.right - f.left, 700);
    // what the X window shows is the resized screen
    cairo_surface_t* grab = GrabDisplayedScreen();
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(grab), 700);
    EXPECT_EQ(cairo_image_surface_get_height(grab), 500);
    // The grabbed surface belongs to the caller, unlike the one from GetComposedScreen, which the
    // test above does not release.
    cairo_surface_destroy(grab);
}

}  // namespace
