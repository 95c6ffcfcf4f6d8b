// Shared set-ups of the field tests: a fresh headless window system with a drawing context, and a
// pane in a window for fields that make controls (a field placed in it answers that pane).
#pragma once
#include <gtest/gtest.h>

#include "graphics/drawing/drawing_context.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/screen.h"
#include "windows/command_handler.h"
#include "windows/pane.h"

namespace fieldtest {

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SetCurrentDrawingContext(dc_);
    }
    void TearDown() override {
        SetCurrentDrawingContext(previous_);
        DeleteDC(dc_);
        ShutdownWindowSystem();
    }
    HDC dc_ = nullptr;
    HDC previous_ = nullptr;
};

// The same with the palette, fonts and themes the program starts drawing with.
class DefaultsDrawingTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        StartDrawingWithDefaults();
    }
};

// A field that shows in the test's pane.
template <class Base>
class Placed : public Base {
public:
    CPane* GetWindow() const override { return pane; }
    CPane* pane = nullptr;
};

class PaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
        StartDrawingWithDefaults();
        ResetEventQueue();
        RECT r{0, 0, 400, 300};
        frame_ = new CWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        pane_ = new CPane();
        RECT pr{0, 0, 380, 280};
        ASSERT_EQ(pane_->CreateWithFlags(1, 0x4000, &pr, frame_, frame_), 0);
    }
    void TearDown() override {
        frame_->DisposeChildren();
        frame_->Close();
        FreeEventQueue();
        ShutdownWindowSystem();
    }
    CWin* frame_ = nullptr;
    CPane* pane_ = nullptr;
};

}  // namespace fieldtest
