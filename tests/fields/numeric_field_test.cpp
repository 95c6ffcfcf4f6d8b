// Numeric fields: steps skipped at the range and at the 32-bit edge, the shrinking waits of a
// held arrow, the spin arrows beside a hidden choice arrow, and texts read as numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "field_fixtures.h"
#include "fields/numeric_field.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"

namespace {

// An empty class of its own, so that these tests run under their own suite name with the drawing
// set-up.
class Numerics : public fieldtest::DrawingTest {};

// Min and Max both 0 mean no limits. A step that would leave the range or 32 bits is refused as a
// whole: from 7 a step of 5 would give 12, past 10, so the value stays. In the last case 65536
// times 65536 is 2 to the 32nd, which would come out as 0 if multiplied in 32 bits.
TEST_F(Numerics, StepsStopAtTheRangeAndAtTheThirtyTwoBitEdge) {
    struct Case {
        int32_t min, max, multiplier, increment, value;
        int part;
        bool taken;
        int32_t next;
    } cases[] = {
        {0, 0, 0, 0, 5, CNumeric::kSpinUp, true, 6},               // 0 counts as 1
        {0, 0, 0, 0, INT32_MAX - 1, CNumeric::kSpinUp, true, INT32_MAX},  // no limits: up to the edge
        {0, 0, 0, 0, INT32_MAX, CNumeric::kSpinUp, false, 0},
        {0, 0, 0, 0, INT32_MIN, CNumeric::kSpinDown, false, 0},
        {0, 10, 1, 5, 7, CNumeric::kSpinUp, false, 0},              // past Max: skipped, not clamped
        {0, 10, 1, 5, 5, CNumeric::kSpinUp, true, 10},
        {2, 10, 1, 5, 6, CNumeric::kSpinDown, false, 0},
        {0, 100, 10, 2, 50, CNumeric::kSpinDown, true, 30},         // multiplier times increment
        {0, 0, 65536, 65536, 0, CNumeric::kSpinUp, false, 0},       // a step past 32 bits
    };
    for (const Case& c : cases) {
        CNumeric n;
        n.min_ = c.min;
        n.max_ = c.max;
        n.multiplier_ = c.multiplier;
        n.increment_ = c.increment;
        int32_t next = 0;
        EXPECT_EQ(n.SpinStep(c.value, c.part, &next), c.taken) << c.value << " " << c.part;
        // A refused step promises nothing about next.
        if (c.taken) {
            EXPECT_EQ(next, c.next);
        }
    }
}

TEST_F(Numerics, HeldArrowStepsAtOnceThenAfterShrinkingWaits) {
    CNumeric n;
    n.StartSpinSteps(100);
    std::vector<uint32_t> due;
    // Asks at every tick, as a held button would. A true answer also starts the next wait, so each
    // step is reported once.
    for (uint32_t t = 100; t <= 340; ++t)
        if (n.SpinStepDue(t)) due.push_back(t - 100);
    ASSERT_GE(due.size(), 24u);
    EXPECT_EQ(due[0], 0u);
    // The waits are 20, 19, 18 and so on, which puts the steps at 20, 39 and 57.
    EXPECT_EQ(due[1], 20u);
    EXPECT_EQ(due[2], 39u);
    EXPECT_EQ(due[3], 57u);
    // once the wait is down to one tick, a step every tick
    EXPECT_EQ(due[20], 210u);  // 20 + 19 + … + 1
    EXPECT_EQ(due[21], 211u);
    EXPECT_EQ(due.back() - due[due.size() - 2], 1u);
}

TEST_F(Numerics, HiddenChoicesKeepTheSpinArrows) {
    CNumeric n;
    n.Init(kBoxEditable, 1, RECT{10, 10, 110, 28});
    n.SetProperty(10, "a=1;b=2", 7, propTextHandle);
    // The rectangles change only in this call, so it is repeated after the property below.
    n.UpdateAbsoluteRects();
    EXPECT_FALSE(RectIsEmpty(n.ArrowRect()));
    EXPECT_EQ(n.SpinRect().left, n.ArrowRect().right + 2);
    EXPECT_EQ(n.SpinRect().right - n.SpinRect().left, 11);
    EXPECT_EQ(n.SpinRect().bottom - n.SpinRect().top, 12);
    const int16_t hide = 1;
    n.SetProperty(92, &hide, 2, propShort);
    n.UpdateAbsoluteRects();
    EXPECT_TRUE(RectIsEmpty(n.ArrowRect()));
    EXPECT_FALSE(RectIsEmpty(n.SpinRect()));
    // Without the choice arrow the spin arrows move up beside the content and keep the same gap of
    // 2.
    EXPECT_EQ(n.SpinRect().left, n.ContentRect().right + 2);
    EXPECT_EQ(n.SpinPartAt(n.SpinRect().left + 2, n.SpinRect().top + 1), CNumeric::kSpinUp);
    EXPECT_EQ(n.SpinPartAt(n.SpinRect().left + 2, n.SpinRect().bottom - 1), CNumeric::kSpinDown);
    EXPECT_EQ(n.SpinPartAt(0, 0), CNumeric::kSpinNone);
}

TEST_F(Numerics, TextsAreChoicesOrNumbers) {
    CNumeric n;
    n.SetProperty(10, "Many=1000", 9, propTextHandle);
    int32_t v = 0;
    // Choice names are matched without regard to case, and before the text is read as a number.
    EXPECT_TRUE(n.ValueFromText("many", 4, &v));
    EXPECT_EQ(v, 1000);
    // Reading stops at the first character that is no digit. A text without a number is still
    // accepted and gives 0, and one past 32 bits gives the largest value.
    EXPECT_TRUE(n.ValueFromText("-42x", 4, &v));
    EXPECT_EQ(v, -42);
    EXPECT_TRUE(n.ValueFromText("abc", 3, &v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(n.ValueFromText("99999999999", 11, &v));
    EXPECT_EQ(v, INT32_MAX);
    // A value that has a choice is shown by the choice's name, not as "1000".
    n.SetValue(1000);
    char text[16];
    EXPECT_EQ(std::string(text, static_cast<size_t>(n.GetData(text, sizeof text))), "Many");
}

}  // namespace
