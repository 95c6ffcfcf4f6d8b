// Closing a form window while the keyboard is in a control that one of its fields owns: the open
// list of a combo field, a list field, a text field's editor, the date picker. The controls go
// with their boxes and hand the keyboard back to the form on the way; the form being destroyed
// takes it without drawing a focus frame on a box that is already half gone.
#include "form_window_fixture.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

namespace {

using FormClose = FormWindowTest;

TEST_F(FormClose, NoFocusFrameIsDrawnWhileAFormWithAControlCloses) {
    struct Case {
        int32_t form;
        int16_t box;
        bool space;  // the space bar opens the box's popup after the click
        bool keyboardInControl;
        const char* what;
    } cases[] = {
        {9301, 1050, false, true, "the open list of a combo field"},
        {9304, 1060, false, true, "a list field"},
        {9304, 1070, false, false, "a text field's editor"},
        {9304, 1080, true, false, "the date picker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_ = new CFormWind();
        ASSERT_EQ(window_->Open(c.form), 0);
        Settle();
        CForm* form = window_->GetForm();
        ASSERT_NE(form, nullptr);
        form->Focus();
        Settle();
        Click(form, c.box);
        if (c.space) {
            qnui::InjectKeyPress(VK_SPACE, U' ');
            Settle();
        }
        // The keyboard is in the box's own control (a list pane) or in the editor the form
        // opened on the box, not in the form's pane.
        ASSERT_NE(form->FocusBox(), nullptr);
        if (c.keyboardInControl) {
            EXPECT_NE(GetFocus(), form->GetHWND());
        } else {
            EXPECT_EQ(form->FocusBox()->ID(), c.box);
            EXPECT_NE(form->Editor(), nullptr);
        }
        const HandlerRef ref = MakeHandlerRef(window_);
        const int64_t frames = CBox::FocusFrameChanges();
        window_->Close();
        Settle();
        EXPECT_EQ(ResolveHandlerRef(ref), nullptr);
        EXPECT_EQ(CBox::FocusFrameChanges(), frames);
        window_ = nullptr;
    }
}

}  // namespace
