// The program's X window: named after the front frame window, with the program's class, and as
// large as the display's work area unless QN_SCREEN_SIZE says otherwise.
#include <gtest/gtest.h>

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

class X11Window : public ::testing::Test {
protected:
    void SetUp() override {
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
    EXPECT_EQ(XTitle(), "Report \xc3\xa9t\xc3\xa9");
    DestroyWindow(second);
    PresentScreen();
    EXPECT_EQ(XTitle(), "Log Vazozaza");
}

TEST_F(X11Window, X11ScreenTakesTheWorkAreaUnlessQnScreenSizeIsSet) {
    int areaW = 0, areaH = 0;
    if (!qnui::QueryX11WorkArea(&areaW, &areaH)) GTEST_SKIP() << "the display cannot be opened";
    unsetenv("QN_HEADLESS");
    unsetenv("QN_SCREEN_SIZE");
    ASSERT_TRUE(InitWindowSystem());
    ASSERT_EQ(GetBackendKind(), BackendKind::X11);
    EXPECT_EQ(GetScreenWidth(), areaW);
    EXPECT_EQ(GetScreenHeight(), areaH);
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

}  // namespace
