// Shared pieces of the form tests: the test templates of tests/forms.rez on the resource chain, a
// started framework application, and a form that records the events it is given.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "files/resources/resource_chain.h"
#include "platform/ui/testhooks.h"
#include "windows/box_classes.h"
#include "windows/field.h"
#include "windows/form.h"
#include "windows/form_wind.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows_fixture.h"

namespace qnwtest {

class EventForm : public CForm {
public:
    void OnBoxEvent(CBox* box, const FormEvent& event) override {
        events.push_back(event);
        boxes.push_back(box ? box->ID() : -1);
    }
    std::vector<int> Kinds(int only = -1) const {
        std::vector<int> k;
        for (const FormEvent& e : events)
            if (only < 0 || e.kind == only) k.push_back(e.kind);
        return k;
    }
    std::vector<FormEvent> events;
    std::vector<int> boxes;
};

// A field with a plain in-place editor whose text it does not keep.
class EditorField : public CVariableDataField {
public:
    CInputPane* CreateEditor() override { return new CInputPane(); }
    int EndEdit(CInputPane*) override { return 0; }
};

class EventFormWind : public CFormWind {
public:
    CForm* NewForm() override { return new EventForm(); }
    int ExchangeFormData(int direction) override {
        exchanges.push_back(direction);
        return direction == 0 ? keepOpenAnswer : 1;
    }
    EventForm* Form() const { return static_cast<EventForm*>(form_); }
    std::vector<int> exchanges;
    int keepOpenAnswer = 1;
};

class FormTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        InstallBoxClassFactories();
        rez_ = OpenResourceFile(QN_FORMS_REZ);
        ASSERT_NE(rez_, nullptr) << QN_FORMS_REZ;
        SetResourceLink(kLinkFirstApp, rez_);
    }
    void TearDown() override {
        if (window) {
            HandlerRef ref = MakeHandlerRef(window);
            if (ResolveHandlerRef(ref)) window->Dispose();
            window = nullptr;
        }
        delete app;
        app = nullptr;
        SetResourceLink(kLinkFirstApp, nullptr);
        if (rez_) rez_->Dispose();
        WindowsTest::TearDown();
    }
    virtual CFrameApplication* NewApp() { return new CFrameApplication(); }
    void StartApp() {
        app = NewApp();
        ASSERT_EQ(app->Start(false), 0);
        app->DoCommand(133);
        qnui::PumpMessages();
    }
    // Opens a form window on a template; the form gets the keyboard focus.
    EventForm* OpenWindow(int32_t id) {
        if (!app) StartApp();
        window = new EventFormWind();
        EXPECT_EQ(window->Open(id), 0);
        qnui::PumpMessages();
        if (window->GetForm()) window->GetForm()->Focus();
        qnui::PumpMessages();
        return window->Form();
    }
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            qnui::PumpMessages();
            if (app) app->Idle();
        }
    }
    CFrameApplication* app = nullptr;
    EventFormWind* window = nullptr;
    CResourceFile* rez_ = nullptr;
};

}  // namespace qnwtest
