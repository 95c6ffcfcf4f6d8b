// Shared set-up of the tests of boxes that arrange others: a headless window system, a framed
// window and a form in it with an empty box tree that records the events its boxes report.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "graphics/drawing/drawing_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/pane_box.h"
#include "windows/windows_setup.h"

namespace qnftest {

class RecordingForm : public CForm {
public:
    int Build(CView* parent) {
        RECT r{0, 0, 500, 400};
        const int st = CreateWithFlags(1, 0x4000, &r, parent, parent);
        if (st) return st;
        root_ = CreateRootBox();
        if (!root_) return -1;
        root_->AttachToPane(this, true);
        return 0;
    }
    CPaneBox* Root() const { return root_; }
    void OnBoxEvent(CBox* box, const FormEvent& event) override {
        kinds.push_back(event.kind);
        ids.push_back(box ? box->ID() : -1);
    }
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        values.push_back(gEventValue);
        return CForm::DoCommand(command);
    }
    std::vector<int> kinds, ids;
    std::vector<int32_t> commands;
    std::vector<intptr_t> values;
};

class BoxFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(1024, 768, true);
        qnui::UseFakeClock(true, 1000);
        InstallWindowLayerHooks();
        StartDrawingWithDefaults();
        ResetEventQueue();
        gControlDown = gShiftDown = false;
        RECT r{0, 0, 600, 500};
        frame_ = new CWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        form_ = new RecordingForm();
        ASSERT_EQ(form_->Build(frame_), 0);
    }
    void TearDown() override {
        gControlDown = gShiftDown = false;
        frame_->DisposeChildren();
        frame_->Close();
        FreeEventQueue();
        ShutdownWindowSystem();
    }
    CWin* frame_ = nullptr;
    RecordingForm* form_ = nullptr;
};

}  // namespace qnftest
