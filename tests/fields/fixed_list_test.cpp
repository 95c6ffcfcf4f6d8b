// Fixed lists: rows that fit, the narrower rows and range of a scrolling list, scrolling to a
// row, the held scroll-bar steps, selecting all, the row limit, deleting in a scrolled list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fields/fixed_list.h"
#include "fields/text_fields.h"
#include "graphics/drawing/classic_controls.h"
#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "windows/command_handler.h"

namespace {

// Drives CFixedList by direct calls, with no form around it: MakeList builds a list of string
// rows, a test lays it out, scrolls it, selects or deletes in it, and then reads back the rows'
// bounds, hidden state and selection. Rows are 14 pixels high, so the height passed in decides how
// many fit, and the last first row is the row count less that number. The shared window system is
// rebuilt for each test. The last test uses the same fixture for the always open combo, which puts
// an editable header above its list.
class FixedLists : public ::testing::Test {
protected:
    // Shutting down first gives the test a new 800 by 600 window system even if something before
    // it left one running.
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
    }
    void TearDown() override { ShutdownWindowSystem(); }
    // The height sets the number of visible rows: 70 gives 70 / 14 = 5 and 140 gives 10. The
    // caller owns the list returned.
    static CFixedList* MakeList(int height, int rows) {
        auto* list = new CFixedList();
        list->Init(0, 5, RECT{0, 0, 120, height});
        for (int i = 0; i < rows; ++i) {
            auto* row = new CStringField();
            // The id 9 is given so that a test can see the list reset it to 0, and the rectangle
            // is empty because the list places its rows itself.
            row->Init(0, 9, RECT{0, 0, 0, 0});
            EXPECT_TRUE(list->AddChild(row, -1, false));
        }
        return list;
    }
};

// Five rows of 14 fill the 70 pixels exactly, which still counts as fitting: no scroll bar, and
// rows keep the full width of 120.
TEST_F(FixedLists, SeventyPixelsOfFourteenShowFiveRows) {
    std::unique_ptr<CFixedList> list(MakeList(70, 5));
    EXPECT_EQ(list->VisibleRows(), 5);
    EXPECT_FALSE(list->NeedsScrollBar());
    // The rows were made with empty rectangles, so their bounds mean something only after a
    // layout.
    list->LayoutRows(0);
    for (int i = 0; i < 5; ++i) {
        const RECT& b = list->GetChild(i)->Bounds();
        EXPECT_EQ(b.top, i * 14);
        EXPECT_EQ(b.bottom, i * 14 + 14);
        EXPECT_EQ(b.right, 120);
        EXPECT_EQ(list->GetChild(i)->ID(), 0);  // rows carry no id of their own
    }
}

TEST_F(FixedLists, EightRowsAreNarrowerAndScrollNoFurtherThanThree) {
    std::unique_ptr<CFixedList> list(MakeList(70, 8));
    EXPECT_TRUE(list->NeedsScrollBar());
    list->LayoutRows(0);
    // The scroll bar takes its 11 pixels from the rows, so they end at 120 - 11 = 109.
    EXPECT_EQ(list->GetChild(0)->Bounds().right, 120 - GetVScrollBarWidth());
    EXPECT_EQ(GetVScrollBarWidth(), 11);
    // rows past the fifth are hidden
    EXPECT_TRUE(list->GetChild(5)->IsHidden());
    EXPECT_FALSE(list->GetChild(4)->IsHidden());
    // the range runs 0 to n - V
    EXPECT_EQ(list->ScrollToRow(100), 1);
    // Row 100 is cut back to the last allowed first row, 8 - 5 = 3.
    EXPECT_EQ(list->FirstVisibleRow(), 3);
    // The view is already at 3, so a step down moves nothing and reports false.
    EXPECT_FALSE(list->StepScrollPart(kPartDownArrow));
    // A page up from row 3 stops at 0 instead of going below it.
    EXPECT_TRUE(list->StepScrollPart(kPartPageUp));
    EXPECT_EQ(list->FirstVisibleRow(), 0);
    EXPECT_TRUE(list->GetChild(5)->IsHidden());
    EXPECT_EQ(list->ScrollToRow(-1), 1);  // the last row shows at the bottom
    EXPECT_EQ(list->FirstVisibleRow(), 3);
    // With row 3 at the top, row 7 is the fifth visible one, at (7 - 3) * 14 = 56.
    EXPECT_EQ(list->GetChild(7)->Bounds().top, 4 * 14);
    EXPECT_TRUE(list->GetChild(2)->IsHidden());
    // Rows 3 to 7 are showing, so the view stays put and the result is 0; a scroll that moves the
    // view gives 1.
    EXPECT_EQ(list->ScrollToRow(5), 0);  // already in view
}

TEST_F(FixedLists, ScrollingPastTheEndOfAListThatIsNotFullStaysAtTheTop) {
    std::unique_ptr<CFixedList> list(MakeList(70, 3));
    // Three rows where five fit would make the range 3 - 5 = -2, so the first row has to be held
    // at 0.
    EXPECT_EQ(list->ScrollToRow(10), 0);
    EXPECT_EQ(list->FirstVisibleRow(), 0);
}

TEST_F(FixedLists, HeldArrowStepsAtOnceAfterThirtyTicksThenEveryFour) {
    std::unique_ptr<CFixedList> list(MakeList(70, 40));
    list->StartScrollSteps(1000);
    std::vector<uint32_t> steps;
    // Asks once for every tick from 1000 to 1050; the ticks are stored relative to the start, so
    // the first step shows as 0.
    for (uint32_t t = 1000; t <= 1050; ++t)
        if (list->ScrollStepDue(t)) steps.push_back(t - 1000);
    EXPECT_EQ(steps, (std::vector<uint32_t>{0, 30, 34, 38, 42, 46, 50}));
}

TEST_F(FixedLists, SelectAllIsHandledAndOtherCommandsAreNot) {
    std::unique_ptr<CFixedList> list(MakeList(70, 3));
    // Command 23 selects every row and 15 clears the selection; both return 1 as handled, while 24
    // returns 0.
    EXPECT_EQ(list->DoCommand(23), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(list->GetChild(i)->IsSelected());
    EXPECT_EQ(list->DoCommand(15), 1);
    EXPECT_FALSE(list->GetChild(1)->IsSelected());
    EXPECT_EQ(list->DoCommand(24), 0);
}

TEST_F(FixedLists, TheRowAfterSixteenThousandIsRefused) {
    std::unique_ptr<CFixedList> list(MakeList(70, 0));
    list->childType_ = 17;
    // The list makes the rows itself here, up to exactly the limit, so the next AddChild is the
    // first one over it.
    list->SetChildCount(CFixedList::kMostRows);
    EXPECT_EQ(list->CountChildren(), 16000);
    auto* extra = new CStringField();
    EXPECT_FALSE(list->AddChild(extra, -1, false));
    // A refused row is not taken over by the list, so the test still has to dispose of it.
    extra->Dispose();
    EXPECT_EQ(list->CountChildren(), 16000);
    list->SetChildCount(2);
    EXPECT_EQ(list->CountChildren(), 2);
}

TEST_F(FixedLists, DeletingTheLastRowOfAScrolledFullListMovesTheViewUp) {
    std::unique_ptr<CFixedList> list(MakeList(70, 6));
    list->ScrollToRow(-1);
    ASSERT_EQ(list->FirstVisibleRow(), 1);
    EXPECT_TRUE(list->DeleteChild(list->GetChild(5)));
    // Five rows are left and all fit, so the first row must fall from 1 to 5 - 5 = 0, or a blank
    // line would show at the bottom.
    EXPECT_EQ(list->FirstVisibleRow(), 0);
    EXPECT_FALSE(list->GetChild(0)->IsHidden());
    EXPECT_EQ(list->GetChild(4)->Bounds().top, 56);
    // A field that is not a row of this list must be refused; this one lives on the stack and
    // could not be deleted.
    CStringField stranger;
    EXPECT_FALSE(list->DeleteChild(&stranger));
}

TEST_F(FixedLists, ShiftExtendsTheSelectionFromTheAnchor) {
    std::unique_ptr<CFixedList> list(MakeList(140, 6));
    for (int i = 0; i < 6; ++i) list->GetChild(i)->SetAttrs(kBoxSelectable);
    // Without Shift this selects row 1 and makes it the anchor for the Shift calls below.
    list->ExtendSelection(list->GetChild(1));
    gShiftDown = true;
    list->ExtendSelection(list->GetChild(4));
    std::vector<bool> on;
    for (int i = 0; i < 6; ++i) on.push_back(list->GetChild(i)->IsSelected());
    EXPECT_EQ(on, (std::vector<bool>{false, true, true, true, true, false}));
    // The anchor is still row 1, so the range shrinks to rows 1 and 2, and rows 3 and 4 lose their
    // selection.
    list->ExtendSelection(list->GetChild(2));
    on.clear();
    for (int i = 0; i < 6; ++i) on.push_back(list->GetChild(i)->IsSelected());
    EXPECT_EQ(on, (std::vector<bool>{false, true, true, false, false, false}));
    // The flag is global and would otherwise stay set for whatever runs next.
    gShiftDown = false;
}

TEST_F(FixedLists, ColoursGoToEveryRowAndTheBackgroundTextIsItsData) {
    std::unique_ptr<CFixedList> list(MakeList(70, 2));
    const uint32_t colour = 0x11223300;
    list->SetProperty(41, &colour, 4, propLong);
    EXPECT_EQ(list->GetChild(1)->backClr_, colour);
    EXPECT_EQ(list->SetData("empty", 5), 5);
    char text[8] = {};
    EXPECT_EQ(list->GetData(text, sizeof text), 5);
    EXPECT_STREQ(text, "empty");
    EXPECT_TRUE(list->IsClass(11));
    int skip = -1;
    // The second value is filled in even though the answer is false: it goes from -1 to 2.
    EXPECT_FALSE(list->IsTabStop(&skip));  // TabPos 0
    EXPECT_EQ(skip, 2);
}

}  // namespace

namespace {

TEST_F(FixedLists, AlwaysOpenComboShowsTheChosenTextInItsHeader) {
    CGroup parent;
    parent.Init(0, 1, RECT{0, 0, 300, 200});
    auto* combo = new CAlwaysOpenCombo();
    combo->Init(kBoxSelectable, 7, RECT{10, 10, 130, 110});
    parent.AddChild(combo, -1, false);
    // The header and list rectangles used by the clicks below depend on the absolute rectangles,
    // so these are computed first.
    combo->UpdateAbsoluteRects();
    CStringField* header = combo->Header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->ID(), 7);
    EXPECT_NE(header->Attrs() & kBoxEditable, 0u);
    EXPECT_EQ(combo->ListRect().top - combo->ContentRect().top, 18);
    combo->SetData("Chosen", 6);
    // a click above the list does nothing; one in the list copies the list's text to the header
    combo->Click(20, combo->ContentRect().top + 2);
    // Two pixels down is inside the 18-pixel header strip, so the text set on the combo has not
    // reached the header yet.
    EXPECT_EQ(header->GetDataLength(), 0);
    combo->Click(20, combo->ListRect().top + 5);
    char text[16] = {};
    EXPECT_EQ(std::string(text, static_cast<size_t>(header->GetData(text, sizeof text))), "Chosen");
}

}  // namespace
