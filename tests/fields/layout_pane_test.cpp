// Layout panes: sharing the extent among the panes by their limits, growing and shrinking with
// the layout pane, hiding and showing panes; the splitter layout pane with its split bar.
#include <gtest/gtest.h>

#include <vector>

#include "box_form_fixture.h"
#include "fields/layout_pane.h"
#include "platform/ui/input.h"

namespace {

class LayoutPane : public qnftest::FrameTest {
protected:
    void SetUp() override { SetUpFrame(700, 500); }
    // A layout pane 400 x 200 with three panes.
    template <class Layout>
    Layout* MakeLayout(bool vertical) {
        auto* layout = new Layout();
        EXPECT_EQ(layout->CreateLayoutPane(1, RECT{0, 0, 400, 200}, frame_, vertical), 0);
        for (int i = 0; i < 3; ++i) {
            panes_[i] = new CPane();
            RECT r{0, 0, 10, 10};
            EXPECT_EQ(panes_[i]->Create(static_cast<int16_t>(2 + i), &r, layout, layout), 0);
        }
        return layout;
    }
    static RECT FrameOf(CView* v) {
        RECT r{};
        v->GetFrame(&r);
        return r;
    }

    CPane* panes_[3] = {};
};

TEST_F(LayoutPane, PanesTakeTheirLimitsAndTheStretchingPaneTheRest) {
    struct Case {
        int32_t secondFlags, secondPreferred;
        int ends[3];
    } cases[] = {
        {0x01, -1, {100, 349, 399}},   // the full extent is preferred: it takes all that is left
        {0x01, 150, {100, 349, 399}},  // preferred 150, then the stretch takes the rest
        {0x00, 150, {100, 250, 300}},  // no stretch: the rest stays empty
        {0x03, 150, {100, 250, 300}},  // a pane that keeps its extent does not stretch
    };
    for (const Case& c : cases) {
        auto* layout = MakeLayout<CLayoutPane>(false);
        panes_[0]->SetLayoutHints(0, 100, 100, -1);
        panes_[1]->SetLayoutHints(c.secondFlags, c.secondPreferred, 20, -1);
        panes_[2]->SetLayoutHints(0, 50, -1, -1);
        layout->SetPanes(panes_, 3);
        layout->ArrangeBars(0, 0);
        int start = 0;
        for (int i = 0; i < 3; ++i) {
            const RECT r = FrameOf(panes_[i]);
            EXPECT_EQ(r.left, start) << c.secondFlags << " " << c.secondPreferred << " pane " << i;
            EXPECT_EQ(r.right, c.ends[i]) << c.secondFlags << " " << c.secondPreferred << " pane " << i;
            EXPECT_EQ(r.top, 0);
            EXPECT_EQ(r.bottom, 200);  // across: the whole view
            start = r.right;
        }
        layout->Close();
    }
}

TEST_F(LayoutPane, ResizingGrowsAndShrinksThePanesTowardsTheirLimits) {
    auto* layout = MakeLayout<CLayoutPane>(true);
    panes_[0]->SetLayoutHints(0, 50, 50, -1);
    panes_[1]->SetLayoutHints(0x01, -1, 20, -1);
    panes_[2]->SetLayoutHints(0, 40, 30, -1);
    layout->SetPanes(panes_, 3);
    layout->ArrangeBars(0, 0);
    EXPECT_EQ(FrameOf(panes_[1]).bottom, 50 + 20 + 99);
    layout->ResizeBy(0, 60);  // 60 more: the second pane is still below its preferred extent
    EXPECT_EQ(FrameOf(panes_[1]).bottom - FrameOf(panes_[1]).top, 179);
    EXPECT_EQ(FrameOf(panes_[2]).bottom, 50 + 179 + 30);  // no extra left for the third
    layout->ResizeBy(0, -150);  // first towards the preferred extents, then towards the minimums
    EXPECT_EQ(FrameOf(panes_[0]).bottom, 50);
    EXPECT_EQ(FrameOf(panes_[1]).bottom - FrameOf(panes_[1]).top, 29);
    EXPECT_EQ(FrameOf(panes_[2]).bottom - FrameOf(panes_[2]).top, 30);
    EXPECT_EQ(FrameOf(panes_[2]).right, 400);  // across follows the layout pane
}

TEST_F(LayoutPane, HiddenPanesLeaveTheirPlaceAndOneShownPaneTakesAll) {
    auto* layout = MakeLayout<CLayoutPane>(false);
    for (CPane* p : panes_) p->SetLayoutHints(0, 100, -1, -1);
    CPane* table[4] = {panes_[0], panes_[1], nullptr, panes_[2]};
    layout->SetPanes(table, 4);
    EXPECT_EQ(layout->PaneCount(), 2);  // up to the first null
    EXPECT_EQ(layout->FindPaneEntry(panes_[2]), -1);
    EXPECT_EQ(layout->IsPaneShown(panes_[2]), 0);
    layout->ArrangeBars(0, 0);
    EXPECT_EQ(FrameOf(panes_[1]).left, 100);
    layout->HidePane(panes_[0]);
    EXPECT_EQ(layout->IsPaneShown(panes_[0]), 0);
    EXPECT_EQ(layout->CountShownPanes(), 1);
    EXPECT_EQ(FrameOf(panes_[1]).left, 0);
    EXPECT_EQ(FrameOf(panes_[1]).right, 400);
    layout->ShowPane(panes_[0]);
    EXPECT_EQ(layout->IsPaneShown(panes_[0]), 1);
    EXPECT_EQ(FrameOf(panes_[1]).left, 100);
    EXPECT_EQ(layout->InsertPaneEntry(panes_[2], panes_[0]), 1);
    EXPECT_EQ(layout->FindPaneEntry(panes_[1]), 2);
    layout->RemovePaneEntry(panes_[2]);
    EXPECT_EQ(layout->FindPaneEntry(panes_[1]), 1);
    EXPECT_STREQ(layout->GetClassName(), "CLayoutPane");
    EXPECT_TRUE(layout->IsClass(104));
    EXPECT_TRUE(layout->IsClass(75));
}

TEST_F(LayoutPane, FocusGoesToTheFirstShownPaneThatTakesIt) {
    auto* layout = MakeLayout<CLayoutPane>(false);
    ShowWindow(frame_->GetHWND(), SW_SHOW);
    ShowWindow(layout->GetHWND(), SW_SHOW);
    for (CPane* p : panes_) ShowWindow(p->GetHWND(), SW_SHOW);
    ShowWindow(panes_[0]->GetHWND(), SW_HIDE);
    panes_[1]->SetActivatable(false);
    layout->Focus();
    EXPECT_EQ(GetFocus(), panes_[2]->GetHWND());
}

TEST_F(LayoutPane, SplitterKeepsTheSplitAcrossHidingAndTurning) {
    auto* splitter = MakeLayout<CSplitterLayoutPane>(false);
    EXPECT_STREQ(splitter->GetClassName(), "CSplitterLayoutPane");
    EXPECT_TRUE(splitter->IsClass(104));
    EXPECT_EQ(splitter->GetSplitPos(), 0);
    RECT first{}, second{}, bar{};
    SplitRectByPercent(RECT{0, 0, 400, 200}, 50, &first, &second, &bar, 1, 0);
    panes_[0]->SetFrame(first);
    panes_[1]->SetFrame(second);
    ASSERT_EQ(splitter->SetSplitPanes(panes_[0], panes_[1], bar, PaneLimits{0x02, -1, -1, -1},
                                      PaneLimits{0x01, -1, 0, -1}),
              0);
    ASSERT_NE(splitter->SplitBar(), nullptr);
    EXPECT_EQ(splitter->SplitBar()->SplitKind(), 1);
    splitter->SetSplitPos(120);
    EXPECT_EQ(splitter->GetSplitPos(), 120);
    EXPECT_EQ(FrameOf(panes_[1]).left, 124);
    EXPECT_EQ(FrameOf(panes_[1]).right, 399);
    splitter->HidePane(panes_[1]);
    EXPECT_EQ(FrameOf(panes_[0]).right, 400);  // alone, it takes the whole pane
    splitter->ShowPane(panes_[1]);
    EXPECT_EQ(splitter->GetSplitPos(), 120);
    EXPECT_EQ(FrameOf(panes_[1]).left, 124);
    // turning the splitter turns its bar
    splitter->SetVertical(true);
    EXPECT_EQ(splitter->SplitBar()->SplitKind(), 0);
    EXPECT_TRUE(splitter->IsVertical());
    splitter->SetCollapseMemory(7);
    EXPECT_EQ(splitter->GetCollapseMemory(), 7);
}

}  // namespace
