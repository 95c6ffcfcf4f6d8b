// A headless window system on the fake clock with a drawing context and a handler that records
// the commands it is given: the set-up of the button and bar tests that draw without windows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "windows/command_handler.h"

namespace bartest {

class Recorder : public CCommandHandler {
public:
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        values.push_back(gEventValue);
        return 1;
    }
    std::vector<int32_t> commands;
    std::vector<intptr_t> values;
};

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
        qnui::UseFakeClock(true, 1000);
        ResetEventQueue();
        gCurrentHandler = &recorder_;
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SetCurrentDrawingContext(dc_);
    }
    void TearDown() override {
        SetCurrentDrawingContext(previous_);
        DeleteDC(dc_);
        FreeEventQueue();
        gCurrentHandler = nullptr;
        ShutdownWindowSystem();
    }
    Recorder recorder_;
    HDC dc_ = nullptr;
    HDC previous_ = nullptr;
};

}  // namespace bartest
