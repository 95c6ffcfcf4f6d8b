// Split bars: the splitting geometry, moving the bar, the click that collapses and restores the
// first side, drags under the scripted pointer with the panes' limits, the Control-click share,
// the relayout after the window grows, and the outline drawn over the panes on both sides.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "box_form_fixture.h"
#include "fields/split_bar.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"

namespace {

// A pane whose content extent the test sets.
class ContentPane : public CPane {
public:
    void GetContentRect(RECT* rect) override { *rect = content; }
    RECT content{0, 0, 0, 0};
};

class CountingListener : public CSplitListener {
public:
    void SplitBarMoved(CSplitBar*) override { ++calls; }
    int calls = 0;
};

class SplitBar : public qnftest::FrameTest {
protected:
    void SetUp() override {
        SetUpFrame(600, 400);
        ShowWindow(frame_->GetHWND(), SW_SHOW);
        frame_->GetLocalClientRect(&client_);
        const int h = client_.bottom - client_.top;
        first_ = new ContentPane();
        second_ = new ContentPane();
        bar_ = new CSplitBar();
        RECT f{0, 0, 200, h}, s{204, 0, client_.right - client_.left, h}, b{200, 0, 204, h};
        ASSERT_EQ(first_->Create(1, &f, frame_, frame_), 0);
        ASSERT_EQ(second_->Create(2, &s, frame_, frame_), 0);
        first_->SetSizing(1, 0);
        ASSERT_EQ(bar_->Attach(3, b, frame_, first_, second_, 1, &listener_), 0);
        for (CWin* w : {static_cast<CWin*>(first_), static_cast<CWin*>(second_), static_cast<CWin*>(bar_)})
            ShowWindow(w->GetHWND(), SW_SHOW);
    }
    void TearDown() override {
        qnui::ScriptPointer({});
        qnftest::FrameTest::TearDown();
    }
    static RECT FrameOf(CView* v) {
        RECT r{};
        v->GetFrame(&r);
        return r;
    }
    // Presses at local x of the bar, follows the pointer through the given local xs and lets go
    // at the last one.
    void Press(int grabX, const std::vector<int>& path) {
        auto screen = [&](int localX) {
            POINT p{localX, 50};
            bar_->LocalToScreen(&p);
            return p;
        };
        const POINT start = screen(grabX);
        std::vector<qnui::PointerStep> steps{{start.x, start.y, true, false, 1}};
        for (int x : path) {
            const POINT p = screen(x);
            steps.push_back({p.x, p.y, true, false, 2});
        }
        const POINT end = path.empty() ? start : screen(path.back());
        steps.push_back({end.x, end.y, false, false, 1});
        qnui::InjectMouseMove(start.x, start.y);
        qnui::ScriptPointer(steps);
        bar_->MouseDown(grabX, 50);
    }

    RECT client_{};
    ContentPane* first_ = nullptr;
    ContentPane* second_ = nullptr;
    CSplitBar* bar_ = nullptr;
    CountingListener listener_;
};

TEST(SplitGeometry, SplitRectByPercentClampsThePercentAndKeepsTheBarInside) {
    struct Case {
        int percent, kind;
        RECT first, bar, second;
    } cases[] = {
        {50, 1, {0, 0, 100, 10}, {100, 0, 104, 10}, {104, 0, 204, 10}},
        {150, 1, {0, 0, 200, 10}, {200, 0, 204, 10}, {204, 0, 204, 10}},
        {-5, 1, {0, 0, 0, 10}, {0, 0, 4, 10}, {4, 0, 204, 10}},
        {50, 0, {0, 0, 204, 0}, {0, 0, 204, 4}, {0, 4, 204, 10}},
    };
    for (const Case& c : cases) {
        RECT f{}, s{}, b{};
        SplitRectByPercent(RECT{0, 0, 204, 10}, c.percent, &f, &s, &b, c.kind, 0);
        if (!c.kind) {
            // one above the other: the height 10 splits at 3 (nearest of 6 * 50 / 100)
            EXPECT_EQ(f.bottom, 3);
            EXPECT_EQ(b.top, 3);
            EXPECT_EQ(b.bottom, 7);
            EXPECT_EQ(s.top, 7);
            continue;
        }
        EXPECT_EQ(f.right, c.first.right) << c.percent;
        EXPECT_EQ(b.left, c.bar.left) << c.percent;
        EXPECT_EQ(b.right, c.bar.right) << c.percent;
        EXPECT_EQ(s.left, c.second.left) << c.percent;
        EXPECT_EQ(s.right, c.second.right) << c.percent;
    }
    EXPECT_EQ(InterpolatePercent(10, 20, 55), 16);  // 5.5 rounds to the nearest
    RECT r{5, 6, 15, 26};
    OffsetRectTo(&r, 100, 200);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 220);
}

TEST_F(SplitBar, NewBarIsOffAndNeverTakesTheFocus) {
    CSplitBar fresh;
    EXPECT_EQ(fresh.GetCollapseMemory(), -1);
    EXPECT_EQ(fresh.SplitKind(), 0);
    EXPECT_FALSE(fresh.IsActivatable());
    EXPECT_FALSE(fresh.IsPrintable());
    EXPECT_STREQ(fresh.GetClassName(), "CSplitBar");
    EXPECT_TRUE(fresh.IsClass(79));
    EXPECT_TRUE(fresh.IsClass(75));
    int16_t h = -1, v = -1;
    bar_->GetSizing(&h, &v);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(v, 0);
    bar_->SetSplitKind(0);
    bar_->GetSizing(&h, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 3);
}

TEST_F(SplitBar, PointerOverTheBarShowsTheSizingCursorOfItsDirection) {
    bar_->AdjustCursor(1, 1);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
    bar_->SetSplitKind(0);
    bar_->AdjustCursor(1, 1);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
}

TEST_F(SplitBar, MoveBarMovesBothSidesAndStopsAtTheEnds) {
    const int end = FrameOf(second_).right;
    struct Case {
        int offset, barLeft;
    } cases[] = {{120, 120}, {-30, 0}, {5000, end}, {200, 200}};
    for (const Case& c : cases) {
        bar_->MoveBar(c.offset);
        EXPECT_EQ(FrameOf(bar_).left, c.barLeft) << c.offset;
        EXPECT_EQ(FrameOf(bar_).right, c.barLeft + 4) << c.offset;
        EXPECT_EQ(FrameOf(first_).right, c.barLeft) << c.offset;
        EXPECT_EQ(FrameOf(second_).left, std::min(c.barLeft + 4, end)) << c.offset;
        EXPECT_EQ(FrameOf(second_).right, end) << c.offset;
        EXPECT_EQ(bar_->GetFirstExtent(), c.barLeft) << c.offset;
    }
}

TEST_F(SplitBar, ClickCollapsesTheFirstSideAndASecondClickRestoresIt) {
    bar_->SetCollapseMemory(0);
    Press(2, {});
    EXPECT_EQ(bar_->GetFirstExtent(), 0);
    EXPECT_EQ(FrameOf(first_).right, 0);
    EXPECT_EQ(bar_->GetCollapseMemory(), 200);
    EXPECT_EQ(listener_.calls, 1);
    Press(2, {});
    EXPECT_EQ(bar_->GetFirstExtent(), 200);
    EXPECT_EQ(FrameOf(second_).left, 204);
    // without collapse memory a click changes nothing
    bar_->SetCollapseMemory(-1);
    Press(2, {});
    EXPECT_EQ(bar_->GetFirstExtent(), 200);
}

TEST_F(SplitBar, DragMovesTheBarAndEndingNearTheStartCollapses) {
    bar_->SetCollapseMemory(0);
    Press(1, {-40, -79});  // 1 + 120 - 80 puts the bar's edge at 121
    EXPECT_EQ(bar_->GetFirstExtent(), 120);
    EXPECT_EQ(bar_->GetCollapseMemory(), 120);
    Press(1, {-60, -111});  // ends 8 pixels from the first side's start
    EXPECT_EQ(bar_->GetFirstExtent(), 0);
    EXPECT_EQ(bar_->GetCollapseMemory(), 120);
}

TEST_F(SplitBar, FirstPaneMinimumStopsTheDragAndKeptExtentsBecomePreferred) {
    first_->SetLayoutHints(0x02, -1, 50, -1);
    Press(2, {-300});  // towards x 0 of the window
    // the pointer stops at 49 plus the grab offset, so the bar's edge stops at 49
    EXPECT_EQ(bar_->GetFirstExtent(), 49);
    int32_t mode = 0, preferred = 0, minimum = 0, maximum = 0;
    first_->GetLayoutHints(&mode, &preferred, &minimum, &maximum);
    EXPECT_EQ(preferred, 49);
    EXPECT_EQ(minimum, 49);
    // a second pane that does not stretch keeps the bar within its maximum
    second_->SetLayoutHints(0, -1, -1, 300);
    Press(2, {-150});
    EXPECT_EQ(FrameOf(second_).right - FrameOf(second_).left, 300);
}

TEST_F(SplitBar, APaneThatKeepsItsExtentCanStillBeMadeSmallerAgain) {
    first_->SetLayoutHints(0x02, -1, -1, -1);
    Press(2, {-48});  // 50 left of the grab point
    EXPECT_EQ(bar_->GetFirstExtent(), 150);
    int32_t mode = 0, preferred = 0, minimum = 0, maximum = 0;
    first_->GetLayoutHints(&mode, &preferred, &minimum, &maximum);
    EXPECT_EQ(preferred, 150);
    EXPECT_EQ(minimum, -1);
    Press(2, {-48});  // 50 left of the grab point
    EXPECT_EQ(bar_->GetFirstExtent(), 100);
}

TEST_F(SplitBar, ControlClickSharesByContentExtents) {
    const int total = FrameOf(second_).right;  // from the first pane's start
    first_->content = RECT{0, 0, 100, 10};
    second_->content = RECT{0, 0, 300, 10};
    gControlDown = true;
    Press(2, {});
    gControlDown = false;
    EXPECT_EQ(bar_->GetFirstExtent(), (total - 4 + 2) / 4);
    // an all but empty first side stays collapsed
    first_->content = RECT{0, 0, 3, 10};
    bar_->Relayout(0);
    EXPECT_EQ(bar_->GetFirstExtent(), 3);
}

TEST_F(SplitBar, GrowingTheWindowKeepsTheFirstExtentThroughOneWaitingRelayout) {
    bar_->MoveBar(150);
    RECT wr{};
    GetWindowRect(frame_->GetHWND(), &wr);
    SetWindowPos(frame_->GetHWND(), nullptr, 0, 0, wr.right - wr.left + 100, wr.bottom - wr.top,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    EXPECT_TRUE(bar_->RelayoutWaiting());
    bar_->ResizeBy(0, 0);  // a second resize before the idle step posts nothing more
    int posted = 0;
    while (!IsEventQueueEmpty()) {
        DrainEventQueue();
        ++posted;
    }
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(bar_->RelayoutWaiting());
    EXPECT_EQ(bar_->GetFirstExtent(), 150);
    RECT client{};
    frame_->GetLocalClientRect(&client);
    EXPECT_EQ(FrameOf(second_).right, client.right);
    // a bar pushed to the far end comes back to 4 pixels from the right edge
    bar_->MoveBar(5000);
    bar_->Relayout(2);
    EXPECT_LE(FrameOf(bar_).left, client.right - 4);
}

TEST_F(SplitBar, PercentOfTheTwoExtents) {
    bar_->MoveBar(100);
    const int sum = FrameOf(first_).right - FrameOf(first_).left + FrameOf(second_).right - FrameOf(second_).left;
    EXPECT_EQ(bar_->GetSplitPercent(), 100 * 100 / sum);
    bar_->SetSplitPercent(50);
    EXPECT_EQ(bar_->GetFirstExtent(), 50 * sum / 100);
}

TEST_F(SplitBar, OutlineShowsOverThePanesOnBothSidesWhileTheContextIsOpen) {
    // colour both panes' own pixels (after their first paint) so that an inversion over them can
    // be told
    GetComposedScreen();
    for (CPane* p : {static_cast<CPane*>(first_), static_cast<CPane*>(second_)}) {
        HDC dc = GetDC(p->GetHWND());
        RECT all{0, 0, 1000, 1000};
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(p->GetHWND(), dc);
        ValidateRect(p->GetHWND(), nullptr);
    }
    POINT left{120, 20}, right{214, 20};
    first_->LocalToScreen(&left);
    POINT r2{10, 20};
    second_->LocalToScreen(&r2);
    right = r2;
    auto pixel = [](POINT p) {
        cairo_surface_t* s = GetComposedScreen();
        const uint32_t* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                                p.y * cairo_image_surface_get_stride(s));
        return row[p.x] & 0xFFFFFF;
    };
    ASSERT_EQ(pixel(left), 0x0000FFu);
    HDC dc = GetDCEx(bar_->GetHWND(), nullptr, DCX_PARENTCLIP | DCX_CLIPSIBLINGS | DCX_CACHE);
    ASSERT_NE(dc, nullptr);
    RECT across{-100, 0, 20, 100};  // from inside the first pane to inside the second
    InvertRect(dc, &across);
    EXPECT_EQ(pixel(left), 0xFFFF00u);
    EXPECT_EQ(pixel(right), 0xFFFF00u);
    InvertRect(dc, &across);
    EXPECT_EQ(pixel(left), 0x0000FFu);
    InvertRect(dc, &across);
    ReleaseDC(bar_->GetHWND(), dc);
    // released, the screen shows the windows' own pixels again
    EXPECT_EQ(pixel(left), 0x0000FFu);
    EXPECT_EQ(pixel(right), 0x0000FFu);
}

TEST_F(SplitBar, SplittingAPaneInTwoCopiesItAndPutsABarBetween) {
    RECT before = FrameOf(second_);
    CPane* made = nullptr;
    CSplitBar* bar = SplitPaneInTwo(second_, 1, &made);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(made, nullptr);
    const int width = before.right - before.left;
    const int firstWidth = (width - 4 + 1) / 2;  // nearest of half the room left by the bar
    EXPECT_EQ(FrameOf(second_).right, before.left + firstWidth);
    EXPECT_EQ(FrameOf(bar).left, before.left + firstWidth);
    EXPECT_EQ(FrameOf(made).left, before.left + firstWidth + 4);
    EXPECT_EQ(FrameOf(made).right, before.right);
    EXPECT_EQ(bar->FirstPane(), second_);
    EXPECT_EQ(bar->SecondPane(), made);
    int16_t h = 0, v = 0;
    second_->GetSizing(&h, &v);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(SplitPaneInTwo(nullptr, 1, &made), nullptr);
    EXPECT_EQ(made, nullptr);
}

}  // namespace
