// Choice fields in a form window of a started framework application: the test forms of
// tests/forms.rez and the program's own resources (the colour template) on the resource chain.
#pragma once
#include <gtest/gtest.h>

#include "diagnostics/base/clock.h"
#include "fields/choice_setup.h"
#include "fields/text_fields.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "windows/application.h"
#include "windows/box_classes.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/menu_state.h"

namespace choicetest {

// Brings up a window system on a fake clock, links the program's resources and the test forms into
// the resource chain, and starts an application on top of them. The order in SetUp matters: class
// factories and resource links come before the application, and the application before any form.
// Open then shows one form for a test, Settle lets queued work finish, and TearDown undoes the
// steps, taking files off the chain before disposing of them.
class ChoiceFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(1280, 1024, true);
        qnui::UseFakeClock(true, 1000);
        // The framework's ticks follow the window system's fake clock.
        SetRawClockSource([] { return static_cast<uint64_t>(qnui::NowMs() * 1000); });
        ResetEventQueue();
        gCurrentHandler = nullptr;
        gMenuBar = nullptr;
        InstallBoxClassFactories();
        InstallTextFieldFactories();
        InstallChoiceClassFactories();
        ASSERT_NE(GetProgramModule(), nullptr);
        InstallModuleResourceHooks();
        module_ = GetModuleResFile();
        ASSERT_NE(module_, nullptr);
        module_->Attach(GetProgramModule());
        SetResourceLink(kLinkModule, module_);
        rez_ = OpenResourceFile(QN_FORMS_REZ);
        ASSERT_NE(rez_, nullptr) << QN_FORMS_REZ;
        SetResourceLink(kLinkFirstApp, rez_);
        app_ = new CFrameApplication();
        ASSERT_EQ(app_->Start(false), 0);
        app_->DoCommand(133);
        qnui::PumpMessages();
    }
    void TearDown() override {
        // The window may already be gone, and a raw pointer cannot tell, so the reference is
        // resolved before Dispose.
        if (window_ && ResolveHandlerRef(windowRef_)) window_->Dispose();
        window_ = nullptr;
        // Lets work queued by the closing window run while the application still exists.
        Settle();
        delete app_;
        // Unlinked before Dispose, so that the chain never points at a disposed file. The module's
        // file is unlinked but not disposed here.
        SetResourceLink(kLinkFirstApp, nullptr);
        SetResourceLink(kLinkModule, nullptr);
        if (rez_) rez_->Dispose();
        qnui::SetDialogHook(nullptr);
        FreeEventQueue();
        gCurrentHandler = nullptr;
        gMenuBar = nullptr;
        ShutdownWindowSystem();
        SetRawClockSource(nullptr);
    }
    // Keeps only the latest window, so a test that opens two must dispose of the first itself. The
    // result is null if the window has no form.
    CForm* Open(int32_t id) {
        window_ = new CFormWind();
        windowRef_ = MakeHandlerRef(window_);
        EXPECT_EQ(window_->Open(id), 0);
        qnui::PumpMessages();
        CForm* form = window_->GetForm();
        if (form) form->Focus();
        Settle();
        return form;
    }
    // Handling a message can queue an event, and an event or idle step can post a message, so a
    // single pass is not enough; twenty rounds bound the wait.
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            qnui::PumpMessages();
            DrainEventQueue();
            if (app_) app_->Idle();
        }
    }
    CFrameApplication* app_ = nullptr;
    CFormWind* window_ = nullptr;
    HandlerRef windowRef_{};
    CModuleResFile* module_ = nullptr;
    CResourceFile* rez_ = nullptr;
};

}  // namespace choicetest
