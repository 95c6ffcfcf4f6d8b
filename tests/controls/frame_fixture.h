// A top-level framework window for the control tests to put their panes in.
#pragma once
#include "windows_fixture.h"

namespace qnwtest {

class FrameTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        RECT r{0, 0, 600, 400};
        frame_ = new RecordingWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
    }
    void TearDown() override {
        frame_->DisposeChildren();
        frame_->Close();
        WindowsTest::TearDown();
    }
    RecordingWin* frame_ = nullptr;
};

}  // namespace qnwtest
