// The exception message box on the display: with Exceptions = 2 a failing program shows the box
// through qn-crash-box and does what the user answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "diagnostics/crash/crash_box.h"
#include "diagnostics/crash_fixture.h"
#include "support/test_support.h"
// Xlib last: its macros would otherwise rename names the test framework uses.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using crashtest::Contains;

namespace {

// Looks for a top-level window (a child of the root) with the title; 0 when none.
::Window FindTitled(Display* d, const char* title) {
    ::Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// Waits for the box and types `letter` into it; true when the box was seen.
bool AnswerBox(const char* title, KeySym letter, std::atomic<bool>* stop) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    bool seen = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!*stop && std::chrono::steady_clock::now() < end) {
        if (::Window w = FindTitled(d, title)) {
            seen = true;
            for (int type : {KeyPress, KeyRelease}) {
                XEvent e{};
                e.xkey.type = type;
                e.xkey.display = d;
                e.xkey.window = w;
                e.xkey.root = DefaultRootWindow(d);
                e.xkey.keycode = XKeysymToKeycode(d, letter);
                e.xkey.same_screen = True;
                XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
            }
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            continue;  // typed again until the program has gone
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(d);
    return seen;
}

TEST_F(CrashReport, ExceptionsTwoAsksOnTheDisplayAndDoesWhatTheUserAnswers) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    Display* probe = XOpenDisplay(nullptr);
    if (!probe) GTEST_SKIP() << "the display cannot be opened";
    XCloseDisplay(probe);
    crashtest::WriteSettings(Home(), "Exceptions=2\r\n");
    struct Case {
        KeySym key;
        int exitCode, signal;
    };
    // Ignore leaves the signal to the system; Abort ends the process at once.
    for (const Case& c : {Case{XK_i, -1, SIGSEGV}, Case{XK_a, 128 + SIGSEGV, 0}}) {
        std::atomic<bool> stop{false};
        bool seen = false;
        std::thread answer([&] { seen = AnswerBox("Exception Detected -- Ignore to Debug", c.key, &stop); });
        auto r = crashtest::RunProbe({"null-read"}, Home());
        stop = true;
        answer.join();
        EXPECT_TRUE(seen);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errors;
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_FALSE(Contains(r.errors, "Exceptions = 2")) << r.errors;
        EXPECT_TRUE(Contains(Report(), "Summary Traceback:"));
    }
}

std::atomic<int> gAlarms{0};

// The report's time bound is there for a lock the faulting code may hold; a user who takes longer
// than that to answer the box must not see the program end under the box.
TEST_F(CrashReport, TheReportsTimeBoundWaitsWhileTheBoxWaitsForTheUser) {
    const std::string box = Path("slow-box");
    qntest::WriteFileBytes(box, "#!/bin/sh\nsleep 2\nexit 12\n");  // answers Ignore after 2 s
    ASSERT_EQ(chmod(box.c_str(), 0755), 0);
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    if (!display || !*display) setenv("DISPLAY", ":99", 1);  // only looked at, never opened by the script
    SetCrashBoxProgramForTest(box.c_str());
    struct sigaction counting {}, previous {};
    counting.sa_handler = [](int) { ++gAlarms; };
    sigemptyset(&counting.sa_mask);
    sigaction(SIGALRM, &counting, &previous);
    gAlarms = 0;
    alarm(1);
    ExceptionRecord record;
    record.code = 0xC0000094;
    const int answer = AskCrashBox(record, "Integer divide by zero");
    const unsigned left = alarm(0);
    sigaction(SIGALRM, &previous, nullptr);
    if (savedDisplay.empty()) unsetenv("DISPLAY");
    PrepareCrashBox();
    EXPECT_EQ(answer, 0);  // Ignore: the system's handling
    EXPECT_EQ(gAlarms.load(), 0) << "the bound ran out while the user was answering";
    EXPECT_EQ(left, 1u) << "the bound is given back after the answer";
}

}  // namespace
