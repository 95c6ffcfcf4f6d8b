// A window filled with its paints held back: nothing drawn while held (inner holds of the same
// window change nothing), the whole window and its children drawn once afterwards.
#include <gtest/gtest.h>

#include <map>

#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "voiceweb/held_paints.h"

namespace {

const WCHAR kClass[] = u"QnHeldPaintsTest";

std::map<HWND, int>& Paints() {
    static std::map<HWND, int> paints;
    return paints;
}

LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        ++Paints()[h];
        PAINTSTRUCT ps{};
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

class HeldPaintsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(1280, 1024, true);
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        Paints().clear();
        top_ = CreateWindowExW(0, kClass, u"Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
        child_ = CreateWindowExW(0, kClass, u"Child", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, top_, nullptr, nullptr,
                                 nullptr);
        qnui::PumpMessages();
        Paints().clear();
    }
    void TearDown() override { ShutdownWindowSystem(); }
    HWND top_ = nullptr, child_ = nullptr;
};

TEST_F(HeldPaintsTest, NothingIsDrawnWhileHeldThenTheWindowAndItsChildrenOnce) {
    ASSERT_TRUE(top_ && child_);
    {
        HeldPaints held(top_);
        {
            // An inner hold of the same window ends without letting paints through.
            HeldPaints inner(top_);
        }
        for (int i = 0; i < 3; ++i) {
            InvalidateRect(top_, nullptr, TRUE);
            UpdateWindow(top_);
            InvalidateRect(child_, nullptr, TRUE);
            UpdateWindow(child_);
        }
        qnui::PumpMessages();
        EXPECT_EQ(Paints()[top_], 0);
        EXPECT_EQ(Paints()[child_], 0);
    }
    qnui::PumpMessages();
    EXPECT_EQ(Paints()[top_], 1);
    EXPECT_EQ(Paints()[child_], 1);
    // Painting goes on as usual afterwards.
    InvalidateRect(child_, nullptr, TRUE);
    UpdateWindow(child_);
    EXPECT_EQ(Paints()[child_], 2);
}

TEST_F(HeldPaintsTest, AWindowGoneDuringTheFillIsLeftAlone) {
    {
        HeldPaints held(child_);
        DestroyWindow(child_);
    }
    qnui::PumpMessages();
    EXPECT_EQ(Paints()[child_], 0);
    // The gone window is no longer counted as held: a new window (which may take its handle) is
    // held and drawn as any other.
    HWND other = CreateWindowExW(0, kClass, u"Other", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top_, nullptr, nullptr, nullptr);
    {
        HeldPaints held(other);
        InvalidateRect(other, nullptr, TRUE);
        UpdateWindow(other);
        EXPECT_EQ(Paints()[other], 0);
    }
    qnui::PumpMessages();
    EXPECT_EQ(Paints()[other], 1);
}

}  // namespace
