// The image cache's last retry when memory runs short: every pane of every program window is asked
// to let go of its pictures (command 403), through the broadcast the picture layer installs.
#include "form_window_fixture.h"
#include "graphics/image_cache.h"
#include "graphics/picture.h"
#include "picture_hooks_reset.h"

namespace {

// A form that counts the commands 403 it is given.
class CountingForm : public CForm {
public:
    int DoCommand(int32_t command) override {
        if (command == kCmdFreeImages) {
            ++freed;
            return 1;
        }
        return CForm::DoCommand(command);
    }
    int freed = 0;
};

class CountingWindow : public CFormWind {
public:
    CForm* NewForm() override { return new CountingForm(); }
    int DoCommand(int32_t command) override {
        if (command == kCmdFreeImages) ++windowFreed;
        return CFormWind::DoCommand(command);
    }
    int windowFreed = 0;
};

using FreeImagesBroadcast = FormWindowTest;

TEST_F(FreeImagesBroadcast, ThePanesOfEveryWindowAreAsked) {
    SetBroadcastFreeImagesHook(nullptr);
    CountingWindow* windows[2] = {new CountingWindow(), new CountingWindow()};
    for (CountingWindow* w : windows) ASSERT_EQ(w->Open(9301), 0);
    Settle();
    BroadcastFreeImages();  // nothing installed: nobody is asked
    for (CountingWindow* w : windows) EXPECT_EQ(static_cast<CountingForm*>(w->GetForm())->freed, 0);
    InstallPictureHooks();  // what the program's start-up installs
    BroadcastFreeImages();
    for (CountingWindow* w : windows) {
        // The form's own pane hands on what it does not take to the form: asked at least once.
        EXPECT_GE(static_cast<CountingForm*>(w->GetForm())->freed, 1);
        EXPECT_EQ(w->windowFreed, 0);  // the window is no pane
    }
    RemovePictureHooks();
    for (CountingWindow* w : windows) w->Dispose();
}

}  // namespace
