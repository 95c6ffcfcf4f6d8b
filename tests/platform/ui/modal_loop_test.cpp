// The window system's modal loops (a window moved or sized with the pointer) wait for the
// display's events and their timers as the program's own loop does, instead of polling.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>

#include "ui_fixture.h"

using namespace uitest;

namespace {

using ModalLoopTest = UiTest;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

POINT gRelease;
void ReleaseTheButton(HWND hwnd, UINT, uintptr_t id, DWORD) {
    KillTimer(hwnd, id);
    qnui::InjectMouseButton(0, false, gRelease.x, gRelease.y);
}

// Holds a window by its caption for 800 ms, on the screen of the headless system or of the X
// display; the processor time the loop took and the time it lasted.
void HoldTheCaption(double* cpu, double* wall) {
    qnui::UseFakeClock(false, 0);
    HWND h = MakeTop(50, 60, 300, 200);
    qnui::PumpMessages();
    RECT wr;
    GetWindowRect(h, &wr);
    const POINT grab{wr.left + 60, wr.top + 10};
    ASSERT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y)), HTCAPTION);
    gRelease = POINT{grab.x + 30, grab.y + 20};
    // held still for 800 ms, then let go where the pointer went
    SetTimer(h, 7, 800, &ReleaseTheButton);
    qnui::InjectMouseButton(0, true, grab.x, grab.y);
    qnui::InjectMouseMove(grab.x + 30, grab.y + 20);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    qnui::PumpMessages();
    *cpu = ThreadCpuSeconds() - cpuStart;
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RECT now;
    GetWindowRect(h, &now);
    EXPECT_EQ(now.left, wr.left + 30);
    EXPECT_EQ(now.top, wr.top + 20);
}

TEST_F(ModalLoopTest, AWindowHeldByItsCaptionWaitsWithoutTakingAProcessor) {
    for (bool x11 : {false, true}) {
        if (x11) {
            const char* display = std::getenv("DISPLAY");
            if (!display || !*display) continue;
            ShutdownWindowSystem();
            if (!InitWindowSystemX11(800, 600)) continue;
            WNDCLASSW wc{};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = kRecClass;
            RegisterClassW(&wc);
        }
        double cpu = 0, wall = 0;
        HoldTheCaption(&cpu, &wall);
        ASSERT_GE(wall, 0.79) << x11;
        // a loop that waits spends next to nothing; one that polls, the whole hold
        EXPECT_LT(cpu, 0.1 * wall) << (x11 ? "X11: " : "headless: ") << "cpu " << cpu << " s over " << wall << " s";
    }
}

}  // namespace
