// Form windows of tests/forms.rez and of the program's own templates, with every field class and
// the date picker installed, and a click as the user gives it.
#pragma once
#include "fields/choice_setup.h"
#include "fields/date_field.h"
#include "fields/date_res_setup.h"
#include "fields/display_fields_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/text_fields.h"
#include "files/resources/module_res_file.h"
#include "files/resources/resource_chain.h"
#include "graphics/date_picker.h"
#include "platform/ui/testhooks.h"
#include "runtime/resource_hooks.h"
#include "windows/box_classes.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows_fixture.h"

// Runs each test inside a started frame application with form resources in reach. SetUp installs
// the field factories and the date picker hooks, links the test's forms and the module's own
// resources into the chain, and only then starts the application. Tests put their window in
// window_, let it react through Settle and press boxes through Click. TearDown takes things down
// in reverse: window, application, resource links, file.
class FormWindowTest : public qnwtest::WindowsTest {
protected:
    void SetUp() override {
        qnwtest::WindowsTest::SetUp();
        SetResourceHooks(ResourceHooks{});
        InstallBoxClassFactories();
        InstallTextFieldFactories();
        InstallChoiceClassFactories();
        InstallDateAndResourceFieldFactories();
        InstallFormLayoutFactories();
        InstallDisplayFieldFactories();
        InstallDatePickerHooks();
        rez_ = OpenResourceFile(QN_FORMS_REZ);
        ASSERT_NE(rez_, nullptr) << QN_FORMS_REZ;
        SetResourceLink(kLinkFirstApp, rez_);
        ASSERT_NE(GetModuleResFile(), nullptr);
        SetResourceLink(kLinkModule, GetModuleResFile());
        app_ = new CFrameApplication();
        ASSERT_EQ(app_->Start(false), 0);
        app_->DoCommand(133);
        Settle();
    }
    void TearDown() override {
        // Disposes the window only while its handler reference still resolves. Tests that close
        // the window themselves set window_ to null.
        if (window_ && ResolveHandlerRef(MakeHandlerRef(window_))) window_->Dispose();
        delete app_;
        // The links go first, so the chain never names a file that is already disposed.
        SetResourceLink(kLinkFirstApp, nullptr);
        SetResourceLink(kLinkModule, nullptr);
        if (rez_) rez_->Dispose();
        SetDatePickerHooks(DatePickerHooks{});
        qnwtest::WindowsTest::TearDown();
    }
    void Settle() {
        // Several rounds are needed because idle work can post messages and messages can leave
        // idle work.
        for (int i = 0; i < 20; ++i) {
            qnui::PumpMessages();
            app_->Idle();
        }
    }
    // A press and release in the middle of the box, as the user gives it.
    void Click(CForm* form, int16_t id) {
        RECT r{};
        ASSERT_TRUE(form->GetBoxBounds(id, &r)) << id;
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        form->LocalToScreen(&p);
        qnui::InjectMouseMove(p.x, p.y);
        // The scripted pointer reports the button as up, so code that polls it during the press
        // sees a click and not a drag.
        qnui::ScriptPointer({qnui::PointerStep{p.x, p.y, false, false, 1}});
        qnui::InjectMouseButton(0, true, p.x, p.y);
        Settle();
        qnui::InjectMouseButton(0, false, p.x, p.y);
        Settle();
    }

    CFrameApplication* app_ = nullptr;
    CFormWind* window_ = nullptr;
    CResourceFile* rez_ = nullptr;
};

