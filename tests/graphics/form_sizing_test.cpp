// Form windows sized for their forms: a form that fits its window shows no scroll bar and every
// box lies inside the pane; a form larger than its window shows both bars; tab captions keep
// clear of the headers' slanted edges.
#include <string>
#include <vector>

#include "fields/tab_group.h"
#include "form_window_fixture.h"
#include "graphics/drawing/drawing_text.h"
#include "platform/ui/window.h"
#include "windows/group.h"
#include "windows/pane_box.h"

namespace {

using FormSizing = FormWindowTest;

bool BarShown(HWND hwnd, DWORD bar) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & bar) != 0; }

std::vector<CBox*> Boxes(CForm* form) {
    std::vector<CBox*> boxes;
    form->FormRootBox()->ForEachChild(
        -1, 1,
        [](CBox* box, void* data) -> int {
            static_cast<std::vector<CBox*>*>(data)->push_back(box);
            return 0;
        },
        &boxes);
    return boxes;
}

TEST_F(FormSizing, ProgramFormsThatFitShowNoScrollBarAndEveryBoxInside) {
    // the preferences, the calendar and the colour chooser
    for (int32_t id : {127, 152, 153}) {
        SCOPED_TRACE(id);
        window_ = new CFormWind();
        ASSERT_EQ(window_->Open(id), 0);
        Settle();
        CForm* form = window_->GetForm();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(BarShown(form->GetHWND(), WS_VSCROLL));
        EXPECT_FALSE(BarShown(form->GetHWND(), WS_HSCROLL));
        RECT client{};
        form->GetLocalClientRect(&client);
        for (CBox* box : Boxes(form)) {
            if (box->IsHiddenInChain()) continue;
            const RECT r = box->AbsoluteRect();
            EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right &&
                        r.bottom <= client.bottom)
                << "box " << box->ID() << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom
                << " outside " << client.right << "x" << client.bottom;
        }
        window_->Dispose();
        window_ = nullptr;
        Settle();
    }
}

TEST_F(FormSizing, AFormLargerThanItsWindowShowsBothBars) {
    window_ = new CFormWind();
    ASSERT_EQ(window_->Open(127), 0);
    Settle();
    CForm* form = window_->GetForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(BarShown(form->GetHWND(), WS_VSCROLL));
    RECT frame{};
    window_->GetFrame(&frame);
    frame.right -= 100;
    frame.bottom -= 50;
    window_->SetFrame(frame);
    Settle();
    EXPECT_TRUE(BarShown(form->GetHWND(), WS_VSCROLL));
    EXPECT_TRUE(BarShown(form->GetHWND(), WS_HSCROLL));
    // and both go again when the window is wide and tall enough once more
    frame.right += 100;
    frame.bottom += 50;
    window_->SetFrame(frame);
    Settle();
    EXPECT_FALSE(BarShown(form->GetHWND(), WS_VSCROLL));
    EXPECT_FALSE(BarShown(form->GetHWND(), WS_HSCROLL));
}

TEST_F(FormSizing, TabCaptionsAreWholeBesideTheSlantedEdge) {
    window_ = new CFormWind();
    ASSERT_EQ(window_->Open(9271), 0);
    Settle();
    CForm* form = window_->GetForm();
    ASSERT_NE(form, nullptr);
    auto* tabs = dynamic_cast<CMainTabGroup*>(form->FindBox(100));
    ASSERT_NE(tabs, nullptr);
    const char* titles[] = {"First", "Second", "Third"};
    ASSERT_EQ(tabs->HeaderCount(), 3);
    form->BeginDraw();
    tabs->SelectFont();
    for (int i = 0; i < 3; ++i) {
        RECT header{}, caption{};
        ASSERT_TRUE(tabs->GetTabHeaderRect(i, &header));
        ASSERT_TRUE(tabs->GetTabCaptionRect(i, &caption));
        // the slanted edge takes half the header's height off the caption's room
        EXPECT_EQ(caption.right, header.right - (header.bottom - header.top) / 2) << titles[i];
        EXPECT_GE(caption.right - caption.left, TextWidth(titles[i], static_cast<int>(std::string(titles[i]).size())) + 4)
            << titles[i];
    }
    form->EndDraw();
}

}  // namespace
