// The framework's own drag loop over two panes, driven by a scripted pointer: the messages each
// pane receives, answers the drag does not allow, and the drop-effect mapping.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "windows/local_drag.h"
#include "windows/wind.h"
#include "windows_fixture.h"

using namespace qnwtest;

namespace {

// A pane that records the drag messages it gets and gives a fixed answer.
class TargetPane : public CPane {
public:
    // Stores the pane with each message code, so the sequence across both panes can be compared.
    // In these tests 0 arrives on entering, 1 on moving, 2 on leaving and 3 for the drop. A leave
    // is answered with 0; the others get the fixed answer.
    int DragMessage(int message, int, int x, int y, CDragItem* data) override {
        seen->push_back({this, message});
        lastPoint = POINT{x, y};
        lastData = data;
        return message == 2 ? 0 : answer;
    }
    // One list shared by both panes, which keeps their messages in a single order. It must be set
    // before the first message, since DragMessage uses it without a null check.
    std::vector<std::pair<TargetPane*, int>>* seen = nullptr;
    int answer = 0;
    POINT lastPoint{};
    CDragItem* lastData = nullptr;
};

class LocalDrag : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        RECT r{0, 0, 400, 200};
        frame_ = new CWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        a_ = new TargetPane();
        b_ = new TargetPane();
        RECT ra{0, 0, 150, 150}, rb{200, 0, 350, 150};
        ASSERT_EQ(a_->Create(1, &ra, frame_, frame_), 0);
        ASSERT_EQ(b_->Create(2, &rb, frame_, frame_), 0);
        a_->seen = b_->seen = &seen_;
        frame_->Show();
        origin_ = GlobalPointOf(frame_, 0, 0);
    }
    void TearDown() override {
        frame_->DisposeChildren();
        frame_->Close();
        WindowsTest::TearDown();
    }
    // A point of the frame's client area on the screen.
    qnui::PointerStep At(int x, int y, bool down, int polls = 2) {
        // Script steps are in screen coordinates, hence the added origin. At(220, 30) lies over
        // b_, whose left edge is at 200, and so is (20, 30) inside that pane.
        return qnui::PointerStep{origin_.x + x, origin_.y + y, down, false, polls};
    }
    // The caller does not delete the item: the drag takes it over and sets the caller's pointer to
    // null, even when nothing is dropped.
    static CDragItem* Item() {
        auto* item = new CTextDragItem();
        item->AddItem(RECT{0, 0, 20, 10});
        return item;
    }
    CWin* frame_ = nullptr;
    TargetPane* a_ = nullptr;
    TargetPane* b_ = nullptr;
    POINT origin_{};
    std::vector<std::pair<TargetPane*, int>> seen_;
};

TEST_F(LocalDrag, DropEffectFromFlagsTable) {
    using qnui::DropEffect;
    constexpr int move = kDragMayMove, copy = kDragMayCopy, link = kDragMayLink;
    constexpr int shift = kDragShift, control = kDragControl;
    // Control picks copy and Shift picks link, but only where that operation is allowed. Otherwise
    // move comes before copy, so move | copy gives Move and copy | shift gives Copy. Modifiers
    // with no allowed operation give NoDrop.
    const struct {
        int flags;
        DropEffect effect;
    } cases[] = {
        {move | copy | control, DropEffect::Copy}, {move | link | shift, DropEffect::Link},
        {move, DropEffect::Move},                  {move | copy, DropEffect::Move},
        {move | shift, DropEffect::Move},          {copy | link | shift, DropEffect::Link},
        {copy, DropEffect::Copy},                  {copy | shift, DropEffect::Copy},
        {link, DropEffect::Link},                  {link | control, DropEffect::Link},
        {0, DropEffect::NoDrop},                   {control | shift, DropEffect::NoDrop},
    };
    for (const auto& c : cases) EXPECT_EQ(DropEffectFromFlags(c.flags), c.effect) << std::hex << c.flags;
}

TEST_F(LocalDrag, MovingFromOnePaneToAnotherLeavesBeforeEnteringAndDropsOnTheLast) {
    a_->answer = 2;
    b_->answer = 1;
    qnui::ScriptPointer({At(10, 10, true), At(20, 20, true), At(30, 20, true), At(220, 30, true), At(230, 40, true),
                         At(230, 40, false)});
    CDragItem* item = Item();
    // A second pointer, because the drag clears held. item is later compared only as an address
    // and never dereferenced.
    CDragItem* held = item;
    EXPECT_EQ(TrackLocalDrag(frame_, &held, kDragMayMove | kDragMayCopy, nullptr), 1);
    EXPECT_EQ(held, nullptr);
    // The press at (10, 10) sends nothing. (20, 20) enters a_ and (30, 20) moves in it; (220, 30)
    // leaves a_ before entering b_, (230, 40) moves, and the release there drops.
    const std::vector<std::pair<TargetPane*, int>> want{{a_, 0}, {a_, 1}, {a_, 2}, {b_, 0}, {b_, 1}, {b_, 3}};
    EXPECT_EQ(seen_, want);
    // The pane gets its own coordinates: 230 less its left edge at 200 is 30, and its top edge is
    // 0.
    EXPECT_EQ(b_->lastPoint.x, 30);
    EXPECT_EQ(b_->lastPoint.y, 40);
    EXPECT_EQ(b_->lastData, item);
    EXPECT_EQ(LocalDragDepth(), 0);
}

TEST_F(LocalDrag, AnAnswerTheDragDoesNotAllowDeliversNoDrop) {
    b_->answer = 2;  // move, while only copy is allowed
    qnui::ScriptPointer({At(10, 10, true), At(220, 30, true), At(230, 40, true), At(230, 40, false)});
    CDragItem* held = Item();
    EXPECT_EQ(TrackLocalDrag(frame_, &held, kDragMayCopy, nullptr), 0);
    // The release ends in a leave (2) instead of a drop (3), and the result is 0 rather than the
    // pane's answer.
    const std::vector<std::pair<TargetPane*, int>> want{{b_, 0}, {b_, 1}, {b_, 2}};
    EXPECT_EQ(seen_, want);
}

TEST_F(LocalDrag, AButtonAlreadyReleasedSendsNothing) {
    qnui::ScriptPointer({At(220, 30, false)});
    CDragItem* held = Item();
    EXPECT_EQ(TrackLocalDrag(frame_, &held, kDragMayMove | kDragMayCopy, nullptr), 0);
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(held, nullptr);
}

TEST_F(LocalDrag, AFixedTargetIsTheOnlyOneAsked) {
    a_->answer = 1;
    qnui::ScriptPointer({At(10, 10, true), At(220, 30, true), At(230, 30, false)});
    CDragItem* held = Item();
    EXPECT_EQ(TrackLocalDrag(frame_, &held, kDragMayCopy, a_), 1);
    // The second and third points lie over b_, yet a_ gets the whole sequence and b_ nothing.
    const std::vector<std::pair<TargetPane*, int>> want{{a_, 0}, {a_, 1}, {a_, 3}};
    EXPECT_EQ(seen_, want);
}

TEST_F(LocalDrag, APaneDragsItsItemInTheOwnLoopWithTheAllowedAnswersOnly) {
    // allowed operations (1 move, 2 copy, 4 link), the target's answer, the result and whether a drop arrived
    const struct {
        // The two codes differ: a pane answers 1 for copy and 2 for move, while allowed has 1 for
        // move and 2 for copy. So allowed 2 with answer 1 drops, and allowed 2 with answer 2 does
        // not.
        int allowed, answer, result;
        bool dropped;
    } cases[] = {{2, 1, 1, true}, {1 | 2, 2, 2, true}, {2, 2, 0, false}, {4, 1, 0, false}, {4, 3, 0, false}};
    for (const auto& c : cases) {
        seen_.clear();
        b_->answer = c.answer;
        qnui::ScriptPointer({At(10, 10, true), At(220, 30, true), At(230, 40, true), At(230, 40, false)});
        CDragItem* held = Item();
        EXPECT_EQ(a_->DoDragDrop(&held, c.allowed), c.result) << c.allowed << " " << c.answer;
        EXPECT_EQ(held, nullptr);
        // Must stop the test here, since front() and back() on an empty vector are undefined.
        ASSERT_FALSE(seen_.empty());
        EXPECT_EQ(seen_.front(), std::make_pair(b_, 0));
        EXPECT_EQ(seen_.back(), std::make_pair(b_, c.dropped ? 3 : 2)) << c.allowed << " " << c.answer;
        EXPECT_EQ(LocalDragDepth(), 0);
    }
}

}  // namespace
