// A fixed list in a form window: rows read from a template lose their ids and fill the list, and
// holding the scroll bar's down arrow moves one row at once, the next after 30 ticks, then one
// every 4 ticks, never past the last page.
#include <gtest/gtest.h>

#include <string>

#include "choice_form_fixture.h"
#include "diagnostics/base/clock.h"
#include "fields/fixed_list.h"
#include "fields/numeric_field.h"
#include "graphics/drawing/classic_controls.h"

namespace choicetest {
namespace {

class FixedListForms : public ChoiceFormTest {
protected:
    // Holds the down arrow for a number of polls (each poll a tick of the fake clock) and gives
    // the first visible row after it.
    int32_t HoldDownArrow(CFixedList* list, int polls) {
        const RECT& c = list->ContentRect();
        POINT local{c.right - 3, c.bottom - 3};
        POINT screen = local;
        form_->LocalToScreen(&screen);
        qnui::ScriptPointer({qnui::PointerStep{screen.x, screen.y, true, false, polls},
                             qnui::PointerStep{screen.x, screen.y, false, false, 1}},
                            17);
        list->Click(local.x, local.y);
        return list->FirstVisibleRow();
    }
    CForm* form_ = nullptr;
};

TEST_F(FixedListForms, RowsFromTheTemplateFillTheList) {
    form_ = Open(9303);
    ASSERT_NE(form_, nullptr);
    auto* list = dynamic_cast<CFixedList*>(form_->FindGroupByID(1001));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->CountChildren(), 20);
    EXPECT_EQ(list->GetChild(0)->ID(), 0);
    EXPECT_EQ(list->VisibleRows(), 5);
    EXPECT_TRUE(list->NeedsScrollBar());
    EXPECT_EQ(list->GetChild(0)->Bounds().right, 120 - GetVScrollBarWidth());
    EXPECT_TRUE(list->GetChild(5)->IsHidden());
}

TEST_F(FixedListForms, HeldDownArrowStepsAtOnceThenAfterThirtyTicksThenEveryFour) {
    struct Case {
        int polls;
        int32_t first;
    } cases[] = {{20, 1}, {32, 2}, {45, 5}, {200, 15}};  // a poll is about a tick
    for (const Case& c : cases) {
        form_ = Open(9303);
        ASSERT_NE(form_, nullptr);
        auto* list = dynamic_cast<CFixedList*>(form_->FindGroupByID(1001));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(HoldDownArrow(list, c.polls), c.first) << c.polls;
        EXPECT_EQ(list->ScrollPart(), kPartNone);
        window_->Dispose();
        window_ = nullptr;
        Settle();
    }
}

TEST_F(FixedListForms, HeldSpinArrowStepsAtOnceThenAfterTwentyTicksAndStopsAtMax) {
    struct Case {
        int polls;
        int32_t value;
    } cases[] = {{10, 6}, {30, 7}, {80, 7}};  // a poll is about a tick; 8 would pass Max
    for (const Case& c : cases) {
        form_ = Open(9303);
        ASSERT_NE(form_, nullptr);
        auto* field = dynamic_cast<CNumeric*>(form_->FindBox(1002));
        ASSERT_NE(field, nullptr);
        const RECT& spin = field->SpinRect();
        ASSERT_FALSE(RectIsEmpty(spin));
        POINT local{(spin.left + spin.right) / 2, spin.top + 1};
        POINT screen = local;
        form_->LocalToScreen(&screen);
        qnui::ScriptPointer({qnui::PointerStep{screen.x, screen.y, true, false, c.polls},
                             qnui::PointerStep{screen.x, screen.y, false, false, 1}},
                            17);
        EXPECT_EQ(field->SpinPartAt(local.x, local.y), CNumeric::kSpinUp);
        POINT seen{};
        form_->FormMousePosition(&seen);
        EXPECT_EQ(seen.x, local.x);
        EXPECT_EQ(seen.y, local.y);
        form_->MouseDown(local.x, local.y);  // through the form, as a press on the arrows is
        Settle();
        EXPECT_EQ(form_->GetValueByID(1002), c.value) << c.polls;
        char text[16];
        EXPECT_EQ(std::string(text, static_cast<size_t>(field->GetData(text, sizeof text))), std::to_string(c.value));
        window_->Dispose();
        window_ = nullptr;
        Settle();
    }
}

}  // namespace
}  // namespace choicetest
