// Controls made inside a pane of a document window stay children of that pane: an edit pane or a
// list pane is never made a document window of the frame's client.
#include <gtest/gtest.h>

#include "graphics/controls/edit_pane.h"
#include "graphics/controls/list_pane.h"
#include "platform/ui/window.h"
#include "windows/application.h"
#include "windows/pane.h"
#include "windows/wind.h"
#include "windows_fixture.h"

namespace qnwtest {
namespace {

class ControlParents : public WindowsTest {
protected:
    void TearDown() override {
        if (window_) window_->Dispose();
        delete app_;
        WindowsTest::TearDown();
    }
    CFrameApplication* app_ = nullptr;
    CWind* window_ = nullptr;
};

TEST_F(ControlParents, ControlsInADocumentWindowAreChildrenOfTheirPane) {
    app_ = new CFrameApplication();
    ASSERT_EQ(app_->Start(false), 0);
    ASSERT_NE(gMdiClient, nullptr);  // document windows live in the frame's client
    window_ = new CWind();
    RECT r{20, 20, 420, 320};
    ASSERT_EQ(window_->Create(0x0020 | 0x0100, &r, nullptr, 1, 0, nullptr, nullptr), 0);
    auto* pane = new CPane();
    RECT pr{0, 0, 380, 280};
    ASSERT_EQ(pane->CreateWithFlags(1, 0x4000, &pr, window_, window_), 0);
    auto* edit = new CEditPane();
    RECT er{10, 10, 110, 30};
    ASSERT_EQ(edit->CreateControl(2, 0, &er, pane, pane), 0);
    EXPECT_EQ(::GetParent(edit->GetHWND()), pane->GetHWND());
    auto* list = new CListPane();
    RECT lr{10, 40, 110, 140};
    ASSERT_EQ(list->CreateControl(3, CListPane::kTexts, &lr, pane, pane, nullptr), 0);
    EXPECT_EQ(::GetParent(list->GetHWND()), pane->GetHWND());
}

}  // namespace
}  // namespace qnwtest
