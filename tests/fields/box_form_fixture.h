// Shared set-up of the tests of the arranging boxes and panes: a headless window system, a framed
// window, and a form in it with an empty box tree that records the events its boxes report.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/drawing/drawing_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "platform/ui/window.h"
#include "runtime/recent_messages.h"
#include "windows/command_handler.h"
#include "windows/form.h"
#include "windows/box_classes.h"
#include "windows/pane_box.h"
#include "windows/windows_setup.h"

namespace qnftest {

// Keeps what the form is told in parallel lists: kinds and ids grow together, as do commands and
// values, so the same index in both describes one event.
class RecordingForm : public CForm {
public:
    // Returns 0 on success, the creation status if the window fails, or -1 if there is no root
    // box. The root is attached once the form's window exists, and Root() is usable only after a
    // successful call.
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
        // A null box is recorded as ID -1, which keeps both lists the same length.
        kinds.push_back(event.kind);
        ids.push_back(box ? box->ID() : -1);
    }
    void BoxAdded(int16_t id, int32_t index) override { added.emplace_back(id, index); }
    void BoxDeleted(int16_t id, int32_t index) override { deleted.emplace_back(id, index); }
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        // The event value is a global that belongs to the command being handled, so it is copied
        // before the base class gets the command and could change it.
        values.push_back(gEventValue);
        return CForm::DoCommand(command);
    }
    std::vector<int> kinds, ids;
    std::vector<int32_t> commands;
    std::vector<intptr_t> values;
    std::vector<std::pair<int16_t, int32_t>> added, deleted;
};

// A box with a text and a best width.
class TextBox : public CBox {
public:
    explicit TextBox(std::string t = "", int best = 100) : text(std::move(t)), bestWidth(best) {}
    // Copies no more than the capacity and adds no terminator; the reader has to rely on the
    // returned count.
    int32_t GetData(void* buffer, int32_t capacity) override {
        const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(text.size()));
        std::memcpy(buffer, text.data(), static_cast<size_t>(n));
        return n;
    }
    int32_t GetDataLength() override { return static_cast<int32_t>(text.size()); }
    // Ignores the limits it is passed and reports the chosen width with a height of 18, so a test
    // can compute the layout by hand.
    bool GetBestSize(RECT* rect, int, int) override {
        *rect = RECT{0, 0, bestWidth, 18};
        return true;
    }
    std::string text;
    int bestWidth;
};

// Initialises the box before appending it to the parent, and returns it so that a test can create
// and keep it in one expression.
inline CBox* AddBox(CGroup* parent, CBox* box, int16_t id, RECT bounds) {
    box->Init(0, id, bounds);
    EXPECT_TRUE(parent->AddChild(box, -1, false));
    return box;
}

// A fresh headless window system on the fake clock with a framed window of the given size.
class FrameTest : public ::testing::Test {
protected:
    void SetUpFrame(int width, int height) {
        // Clears whatever an earlier test left behind, so each test starts from the same state.
        ShutdownWindowSystem();
        InitWindowSystem(1024, 768, true);
        qnui::UseFakeClock(true, 1000);
        InstallWindowLayerHooks();
        InstallBoxClassFactories();
        StartDrawingWithDefaults();
        ResetEventQueue();
        gControlDown = gShiftDown = false;
        RECT r{0, 0, width, height};
        frame_ = new CWin();
        ASSERT_EQ(frame_->Create(&r, 0, 0x0020 | 0x0100 | 0x0400, nullptr, nullptr, false), 0);
        // Comes after the window is created, so that lines logged by the set-up do not show up in
        // LogLines.
        ClearRecentMessages();
        SetRecentMessageRecording(true);
    }
    void SetUp() override { SetUpFrame(600, 500); }
    // Takes things down from the inside out: the frame's children, the frame, the event queue, and
    // the window system last, since the others depend on it.
    void TearDown() override {
        gControlDown = gShiftDown = false;
        SetRecentMessageRecording(false);
        frame_->DisposeChildren();
        frame_->Close();
        FreeEventQueue();
        ShutdownWindowSystem();
    }
    // Debug-log lines written since SetUp.
    static std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        // The log keeps only recent lines, so numbering starts at the first one kept rather than
        // at zero.
        const uint32_t first = GetFirstKeptLineNumber();
        for (uint32_t n = first; n < first + GetKeptLineCount(); ++n)
            if (const char* line = GetRecentLine(n)) lines.emplace_back(line);
        return lines;
    }
    CWin* frame_ = nullptr;
};

// The frame with a form filling it.
class BoxFormTest : public FrameTest {
protected:
    // The base set-up must run first, because the form needs frame_ as its parent. The form is not
    // deleted here; the base TearDown disposes of the frame's children.
    void SetUp() override {
        FrameTest::SetUp();
        form_ = new RecordingForm();
        ASSERT_EQ(form_->Build(frame_), 0);
    }
    RecordingForm* form_ = nullptr;
};

}  // namespace qnftest
