// Gauges (scale and moving block), sliders (the drag and its rounding) and the line, round
// rectangle and oval shapes.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "display_fields_fixture.h"
#include "fields/concat_field.h"
#include "fields/control_button.h"
#include "fields/display_fields_setup.h"
#include "fields/field_selector.h"
#include "fields/gauge.h"
#include "fields/hint_field.h"
#include "fields/marquee.h"
#include "fields/shape_fields.h"
#include "fields/slider.h"
#include "fields/timer_field.h"

namespace qnftest {
namespace {

// Tests gauges, sliders and shapes in two ways. The arithmetic functions ComputeGaugeBar and
// SliderValueAt are run over tables of cases, and real fields are added to a test pane, drawn into
// a bitmap and checked pixel by pixel. The slider drag is played from a scripted pointer, which
// has to be set up before the click that follows it. The teal here is the colour a gauge fills its
// bar with when it has no colours of its own.
constexpr COLORREF kTeal = RGB(0, 160, 160);

// The three fixtures add nothing to the shared base; they only group the tests by kind of field.
class Gauge : public DisplayFieldTest {};
class Slider : public DisplayFieldTest {};
class ShapeField : public DisplayFieldTest {};

// Creates a box from its class id and checks both its C++ type and its answer to IsClass. A null
// box makes the cast null, so the result is false without touching it, and the box is deleted
// either way.
template <typename T>
bool Builds(int32_t classId) {
    CBox* box = CreateBoxByClassId(classId);
    const bool right = dynamic_cast<T*>(box) != nullptr && box->IsClass(classId);
    delete box;
    return right;
}

TEST_F(Gauge, FactoriesBuildEveryDisplayClassOverItsStandIn) {
    // Has to come first, since the boxes below are expected to come from these factories.
    InstallDisplayFieldFactories();
    EXPECT_TRUE(Builds<CGauge>(22));
    EXPECT_TRUE(Builds<CSlider>(112));
    EXPECT_TRUE(Builds<CLineField>(23));
    EXPECT_TRUE(Builds<CRoundRectField>(25));
    EXPECT_TRUE(Builds<COvalField>(26));
    EXPECT_TRUE(Builds<CMarqueeField>(69));
    EXPECT_TRUE(Builds<CTimerField>(118));
    EXPECT_TRUE(Builds<CConcatenation>(99));
    EXPECT_TRUE(Builds<::MultiFieldSelector>(103));
    EXPECT_TRUE(Builds<CHelpTextField>(119));
    EXPECT_TRUE(Builds<CControlButton>(108));
    EXPECT_TRUE(Builds<::ButtonDropDown>(106));
    // the classes keep their bases' kinds: a slider is a number field, a drop-down a button
    CBox* slider = CreateBoxByClassId(112);
    // A slider answers to its own id, 112, and also to 20, the id of the number field it is based
    // on.
    EXPECT_TRUE(slider->IsClass(20));
    delete slider;
    CBox* dropDown = CreateBoxByClassId(106);
    EXPECT_TRUE(dropDown->IsClass(35));
    delete dropDown;
}

TEST_F(Gauge, FullRangeReadsAsPercentAndHalfFillsHalfTheContent) {
    auto* g = Add<CGauge>(1, RECT{10, 10, 110, 30}, kBoxEditable);
    SetLong(g, 21, 0);
    SetLong(g, 22, 0x7FFFFFFF);
    // Attaching turns the range 0 to 0x7FFFFFFF into 0 to 100, and it also clears the editable
    // flag and sets the frame.
    g->AttachToOwner(nullptr, 0);
    EXPECT_EQ(g->max_, 100);
    EXPECT_EQ(g->Attrs() & kBoxEditable, 0u);
    EXPECT_NE(g->Attrs() & kBoxFramed, 0u);
    g->SetValue(50);
    g->Draw(7);
    const RECT c = g->ContentRect();
    const int width = c.right - c.left;
    const int filled = 50 * width / 100;
    const int y = (c.top + c.bottom) / 2;
    EXPECT_EQ(Pixel(c.left, y), kTeal);
    // This is the last filled pixel and the next check reads the first unfilled one, so together
    // they fix the edge exactly.
    EXPECT_EQ(Pixel(c.left + filled - 1, y), kTeal);
    EXPECT_NE(Pixel(c.left + filled, y), kTeal);
    EXPECT_NE(Pixel(c.right - 1, y), kTeal);
}

TEST_F(Gauge, BarPartsFollowTheScaleAndTheMovingBlock) {
    // The fill edges are pixels on a bar from 0 to 100, so they read as percentages, and maxAfter
    // is the Max the calculation hands back.
    struct Case {
        int32_t min, max, value;
        bool empty;
        int32_t fillLeft, fillRight, maxAfter;
    } cases[] = {
        {0, 100, 50, false, 0, 50, 100},          // half of a 100-pixel bar
        {0, 3, 1, false, 0, 33, 3},               // truncated, not rounded
        {0, 100, 150, false, 0, 100, 100},        // above Max: full
        {0, 100, 0, true, 0, 0, 100},             // not above Min: empty
        {7, 7, 57, false, 0, 50, 107},            // an empty range becomes Min + 100
        {INT32_MAX - 10, INT32_MAX - 10, INT32_MAX - 5, false, 0, 50, INT32_MAX},  // saturates
        {-50, -10, -30, true, 0, 0, -10},         // the number that placed it is not above 0
        {0, 0, 3, false, 24, 32, 0},              // moving block: 8 pixels per unit
        {0, 0, 12, false, 4, 12, 0},              // 96 mod 92
        {0, 0, 0, true, 0, 0, 0},                 // block at 0 counts as empty
        {0, 0, -1, false, 4, 12, 0},               // unsigned: 0xFFFFFFF8 mod 92 is 4, not -8
    };
    for (const Case& c : cases) {
        // With Min and Max both 0 the 8-pixel block starts at value * 8 modulo the free travel,
        // 100 - 8 = 92. Value 3 gives 24, and 12 gives 96, which wraps to 4.
        const GaugeBar bar = ComputeGaugeBar(0, 100, c.min, c.max, c.value);
        EXPECT_EQ(bar.empty, c.empty) << c.min << " " << c.max << " " << c.value;
        EXPECT_EQ(bar.max, c.maxAfter) << c.value;
        // The fill edges are compared only for a bar that shows something; for an empty one they
        // are left open.
        if (!c.empty) {
            EXPECT_EQ(bar.fillLeft, c.fillLeft) << c.value;
            EXPECT_EQ(bar.fillRight, c.fillRight) << c.value;
        }
    }
    // a bar exactly one block wide, or narrower, shows nothing
    EXPECT_TRUE(ComputeGaugeBar(10, 18, 0, 0, 5).empty);
    // This bar has no width, and the one above, 8 wide, leaves 8 - 8 = 0 pixels of travel, which
    // could not be used as the divisor for the block's place.
    EXPECT_TRUE(ComputeGaugeBar(10, 10, 0, 0, 5).empty);
}

TEST_F(Gauge, EqualMinAndMaxBecomeAHundredApartAtTheFirstDrawing) {
    auto* g = Add<CGauge>(1, RECT{10, 10, 110, 30});
    g->min_ = g->max_ = 7;
    g->SetValue(20);
    // Drawing stores the widened range in the field: Min stays 7 and Max becomes 7 + 100 = 107.
    g->Draw(7);
    EXPECT_EQ(g->min_, 7);
    EXPECT_EQ(g->max_, 107);
}

TEST_F(Gauge, MovingBlockIsDrawnEightPixelsWideAtItsPlace) {
    // 104 wide bounds: a 100-pixel content width after the 2-pixel inset
    auto* g = Add<CGauge>(1, RECT{10, 10, 114, 30});
    // Max 0 together with Min 0 switches the gauge from a scale to the moving block.
    g->max_ = 0;
    const RECT c = g->ContentRect();
    ASSERT_EQ(c.right - c.left, 100);
    const int y = (c.top + c.bottom) / 2;
    struct Case {
        int32_t value, block;
    } cases[] = {{3, 24}, {12, 4}};
    for (const Case& k : cases) {
        // Without this the block drawn for the previous value would still be in the bitmap.
        ClearBitmap();
        g->SetValue(k.value);
        g->Draw(7);
        // The block covers 8 pixels, from block to block + 7, so the four checks read both ends
        // and the pixel just outside each.
        EXPECT_NE(Pixel(c.left + k.block - 1, y), kTeal) << k.value;
        EXPECT_EQ(Pixel(c.left + k.block, y), kTeal) << k.value;
        EXPECT_EQ(Pixel(c.left + k.block + 7, y), kTeal) << k.value;
        EXPECT_NE(Pixel(c.left + k.block + 8, y), kTeal) << k.value;
    }
    // an 8-pixel content width draws an empty bar
    auto* narrow = Add<CGauge>(2, RECT{10, 40, 22, 60});
    // 12 pixels less the 2-pixel inset on each side leaves 8, exactly one block and so no room to
    // move.
    narrow->max_ = 0;
    ASSERT_EQ(narrow->ContentRect().right - narrow->ContentRect().left, 8);
    narrow->SetValue(3);
    narrow->Draw(7);
    for (int x = narrow->ContentRect().left; x < narrow->ContentRect().right; ++x)
        EXPECT_NE(Pixel(x, 50), kTeal) << x;
}

TEST_F(Gauge, OwnColoursFillAndUnfilledParts) {
    auto* g = Add<CGauge>(1, RECT{10, 10, 110, 30}, kBoxOwnColours);
    // These colours hold red in the top byte, then green, then blue, with the lowest byte not part
    // of the colour; COLORREF orders them differently, so expected pixels are written with RGB.
    g->foreClr_ = 0xFF000000;  // red
    g->backClr_ = 0x0000FF00;  // blue
    g->SetValue(25);
    g->Draw(7);
    const RECT c = g->ContentRect();
    const int y = (c.top + c.bottom) / 2;
    EXPECT_EQ(Pixel(c.left + 1, y), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(c.right - 2, y), RGB(0, 0, 255));
}

TEST_F(Slider, ValueAtThePointerRoundsTowardZeroAndNeverDividesByZero) {
    struct Case {
        // 57 by tens gives 50, and -50 by thirties gives -30, not -60. Positions outside the track
        // stop at Min or Max, and a track of no or negative width gives Min. In the last case the
        // pointer's 33 equals the current value and is kept, not rounded to 30.
        int32_t x, left, right, min, max, increment, current, expected;
    } cases[] = {
        {50, 0, 100, 0, 100, 0, 0, 50},      {57, 0, 100, 0, 100, 10, 0, 50},
        {-20, 0, 100, 0, 100, 10, 50, 0},    {500, 0, 100, 0, 100, 10, 0, 100},
        {50, 0, 100, -100, 0, 30, 0, -30},   {10, 10, 10, 5, 100, 10, 0, 5},
        {5, 10, 9, -7, 100, 0, 0, -7},       {33, 0, 100, 0, 100, 10, 33, 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderValueAt(c.x, c.left, c.right, c.min, c.max, c.increment, c.current), c.expected)
            << c.x << " " << c.min << ".." << c.max << " by " << c.increment;
}

// Notes the value at each Invalidate, which makes the steps inside one drag visible afterwards.
// Both overrides still call CSlider, so the slider behaves as usual.
class WatchedSlider : public CSlider {
public:
    void Invalidate(int how) override {
        seen.push_back(value_);
        CSlider::Invalidate(how);
    }
    void DrawPressed(int pressed, int hot) override {
        attrsWhileDrawn.push_back(attrs_);
        CSlider::DrawPressed(pressed, hot);
    }
    std::vector<int32_t> seen;
    std::vector<uint32_t> attrsWhileDrawn;
};

TEST_F(Slider, DragStoresMultiplesOfTheIncrementWithoutTheValueHook) {
    auto* s = Add<WatchedSlider>(1, RECT{0, 0, 100, 24});
    s->increment_ = 10;
    s->AttachToOwner(nullptr, 0);
    // Taken after attaching, so the check at the end compares only what the drag itself did to the
    // attributes.
    const uint32_t attrs = s->Attrs();
    std::vector<qnui::PointerStep> steps;
    // Gives 17 positions, -5, 2, 9 and so on up to 107, so the drag starts left of the track and
    // passes its right edge.
    for (int x = -5; x <= 110; x += 7) steps.push_back({x, 10, true, false, 2});
    steps.push_back({120, 10, false, false, 1});  // released beyond the right edge
    qnui::ScriptPointer(steps);
    // One call runs the whole drag, following the script until the button is released.
    s->Click(-5, 10);
    ASSERT_FALSE(s->seen.empty());
    for (int32_t v : s->seen) {
        EXPECT_EQ(v % 10, 0) << v;
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 100);
    }
    // A drag that stored only its final value would pass the checks in the loop, so several
    // changes are required as well.
    EXPECT_GT(s->seen.size(), 5u);
    EXPECT_EQ(s->value_, 100);  // the last position lay beyond the right edge
    // The drag changes the value without telling the pane's value hook.
    EXPECT_EQ(pane.valueHooks, 0);
    EXPECT_EQ(s->Attrs(), attrs);
}

TEST_F(Slider, StateFollowsDisabledPressedAndHot) {
    auto* s = Add<CSlider>(1, RECT{0, 0, 100, 24});
    s->DrawPressed(1, 0);
    EXPECT_EQ(s->LastDrawnState(), 1);
    s->DrawPressed(0, 1);
    EXPECT_EQ(s->LastDrawnState(), 3);
    s->Draw(7);
    EXPECT_EQ(s->LastDrawnState(), 0);
    s->SetAttrs(s->Attrs() | kBoxDisabled);
    // Disabled wins over both pressed and hot: the states are 0 plain, 1 pressed, 2 disabled and 3
    // hot.
    s->DrawPressed(1, 1);
    EXPECT_EQ(s->LastDrawnState(), 2);
}

TEST_F(ShapeField, LinesRedrawAroundThemselvesAndRunEitherWay) {
    auto* vertical = Add<CLineField>(1, RECT{20, 10, 20, 60});
    // The bounds have no width, so the rectangle is widened to 2 pixels; a flat line gets 3 in
    // height. Otherwise there would be nothing to redraw.
    EXPECT_EQ(vertical->AbsoluteRect().right - vertical->AbsoluteRect().left, 2);
    auto* horizontal = Add<CLineField>(2, RECT{20, 10, 80, 10});
    EXPECT_EQ(horizontal->AbsoluteRect().bottom - horizontal->AbsoluteRect().top, 3);
    auto* wide = Add<CLineField>(3, RECT{20, 10, 80, 50});
    SetShort(wide, 5, 4);
    wide->UpdateAbsoluteRects();
    // A width of 4 reaches 2 pixels past the bounds on each side: 20 - 2 = 18 on the left and 50 +
    // 2 = 52 at the bottom.
    EXPECT_EQ(wide->AbsoluteRect().left, 18);
    EXPECT_EQ(wide->AbsoluteRect().bottom, 52);
    // width 0 reads as 1
    auto* thin = Add<CLineField>(4, RECT{20, 10, 80, 50});
    SetShort(thin, 5, 0);
    // Attaching is the step that turns the stored width 0 into 1.
    thin->AttachToOwner(nullptr, 0);
    EXPECT_EQ(thin->lineWidth_, 1);
    // direction 0: top-left to bottom-right; 1: top-right to bottom-left, recomputed when set
    EXPECT_EQ(thin->Start().x, 20);
    EXPECT_EQ(thin->Start().y, 10);
    EXPECT_EQ(thin->End().x, 80);
    SetShort(thin, 39, 1);
    EXPECT_EQ(thin->Start().x, 80);
    EXPECT_EQ(thin->Start().y, 10);
    EXPECT_EQ(thin->End().x, 20);
    EXPECT_EQ(thin->End().y, 50);
    // drawn in ForeClr
    thin->foreClr_ = 0xFF000000;
    thin->Draw(7);
    // Direction 1 is still set, so the line starts at the top right and the top left corner stays
    // white.
    EXPECT_EQ(Pixel(80, 10), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(20, 10), RGB(255, 255, 255));
}

TEST_F(ShapeField, OvalsAndRoundRectanglesAreOutlinesUnlessOwnColoursFillThem) {
    auto* oval = Add<COvalField>(1, RECT{10, 10, 110, 70});
    oval->Draw(7);
    // The centre stays white while the top of the curve is drawn, so this is an outline only.
    EXPECT_EQ(Pixel(60, 40), RGB(255, 255, 255));
    EXPECT_NE(Pixel(60, 10), RGB(255, 255, 255));
    auto* filled = Add<COvalField>(2, RECT{150, 10, 250, 70}, kBoxOwnColours);
    filled->backClr_ = 0x00FF0000;
    filled->Draw(7);
    EXPECT_EQ(Pixel(200, 40), RGB(0, 255, 0));
    EXPECT_EQ(Pixel(151, 11), RGB(255, 255, 255));  // outside the ellipse
    auto* round = Add<CRoundRectField>(3, RECT{10, 100, 110, 160});
    round->Draw(7);
    EXPECT_EQ(Pixel(60, 130), RGB(255, 255, 255));
    EXPECT_NE(Pixel(60, 100), RGB(255, 255, 255));
    auto* roundFilled = Add<CRoundRectField>(4, RECT{150, 100, 250, 160}, kBoxOwnColours);
    roundFilled->backClr_ = 0x0000FF00;
    roundFilled->Draw(7);
    EXPECT_EQ(Pixel(200, 130), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(150, 100), RGB(255, 255, 255));  // the corner is round
    // from form version 3 a gradient from BackClr to EndGradient, with round corners
    pane.root.formVersion_ = 3;
    auto* gradient = Add<CRoundRectField>(5, RECT{270, 100, 370, 200}, kBoxOwnColours);
    gradient->SetAttrs2(gradient->Attrs2() | kBoxGradient);
    gradient->backClr_ = 0xFF000000;
    gradient->endGradient_ = 0x0000FF00;
    gradient->Draw(7);
    // The rows read lie 2 and 3 pixels inside the top and bottom edges, where the colours have
    // already begun to mix, so the checks ask for more than 200 and not for exactly 255.
    EXPECT_GT(GetRValue(Pixel(320, 102)), 200);
    EXPECT_GT(GetBValue(Pixel(320, 197)), 200);
    EXPECT_EQ(Pixel(270, 100), RGB(255, 255, 255));
    // shapes fill their bounds: no text inset
    EXPECT_EQ(round->ContentRect().left, 10);
    EXPECT_EQ(round->FocusRect().left, round->ContentRect().left);
}

}  // namespace
}  // namespace qnftest
