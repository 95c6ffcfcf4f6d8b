// Shared pieces of the display and compound field tests: a headless window system on the fake
// clock, a pane that answers as a form, a bitmap to draw into, fake string lists, pictures read
// from the program's image folder, and a recorder of the texts drawn.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/test_images.h"
#include "diagnostics/base/clock.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/drawing/drawing_hooks.h"
#include "graphics/drawing/drawing_shapes.h"
#include "graphics/drawing/icon_resources.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "runtime/resource_hooks.h"
#include "windows/box_classes.h"
#include "windows/command_handler.h"
#include "windows/group.h"
#include "windows/pane.h"
#include "windows/pane_box.h"
#include "windows/view.h"

namespace qnftest {

// String lists the tests define: list id and item (from 1) to text.
inline std::map<std::pair<int, int>, std::string>& Strings() {
    static std::map<std::pair<int, int>, std::string> strings;
    return strings;
}
inline bool FakeListString(int16_t list, int index, std::string* out) {
    auto it = Strings().find({list, index});
    if (it == Strings().end()) return false;
    *out = it->second;
    return true;
}

// Pictures by id: the tests map ids to files of resources/images.
inline std::map<int16_t, std::string>& Pictures() {
    static std::map<int16_t, std::string> pictures;
    return pictures;
}
inline bool PictureData(int16_t id, std::vector<uint8_t>* out) {
    auto it = Pictures().find(id);
    if (it == Pictures().end()) return false;
    std::ifstream in(std::string(QN_FIXTURES_DIR) + "/../../resources/images/" + it->second, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out->empty();
}

// Texts drawn while capture is on, with the text colour they were drawn in.
struct DrawnText {
    std::string text;
    COLORREF colour;
};
inline std::vector<DrawnText>& Drawn() {
    static std::vector<DrawnText> drawn;
    return drawn;
}
inline bool gCapture = false;
inline bool CaptureOn() { return gCapture; }
inline void RecordText(const char* text, int length) {
    HDC dc = GetCurrentDrawingContext();
    Drawn().push_back({std::string(text, static_cast<size_t>(length)), dc ? GetTextColor(dc) : 0});
}

// The view that stands for the form's top-level window: it records the commands it is sent.
class TopView : public CView {
public:
    int DoCommand(int32_t command) override {
        commands.push_back(command);
        return 1;
    }
    std::vector<int32_t> commands;
};

// A pane standing for the form: state, focus, an editor flag, the pointer and the value hook.
class FormPane : public CInputPane, public CBoxFormLink {
public:
    FormPane() { root.SetPane(this); }
    CBoxFormLink* FormLink() override { return this; }
    int FormState() override { return state; }
    CPaneBox* FormRootBox() override { return &root; }
    CBox* FormFocusBox() override { return focus; }
    void FormMousePosition(POINT* point) override { GetCursorPos(point); }
    bool FormEditorOpen() override { return editorOpen; }
    int SetValueHook(CBox*, int32_t) override {
        ++valueHooks;
        return 0;
    }
    CView* GetWindow() override { return &top; }

    CPaneBox root;
    TopView top;
    int state = 0;
    CBox* focus = nullptr;
    bool editorOpen = false;
    int valueHooks = 0;
};

// Records the commands given to the current handler (posted ones once the queue is drained).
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

// The framework's tick clock follows the window system's fake clock.
inline uint64_t FakeClockMicros() { return qnui::NowMs() * 1000; }

class DisplayFieldTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 400, kHeight = 300;
    void SetUp() override {
        ShutdownWindowSystem();
        InitWindowSystem(800, 600, true);
        qnui::UseFakeClock(true, 100000);
        SetRawClockSource(&FakeClockMicros);
        ResetEventQueue();
        InstallBoxClassFactories();
        Strings().clear();
        Pictures().clear();
        Drawn().clear();
        gCapture = false;
        ResourceHooks hooks;
        hooks.getListString = &FakeListString;
        previousResources_ = SetResourceHooks(hooks);
        images_ = std::make_unique<qntest::TestImages>(&PictureData);
        DrawingHooks drawing;
        drawing.isTextCaptureOn = &CaptureOn;
        drawing.drawTextAtPen = &RecordText;
        previousDrawing_ = SetDrawingHooks(drawing);
        gCurrentHandler = &recorder;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        previousDc_ = SetCurrentDrawingContext(dc_);
        ClearBitmap();
        pane.root.AttachToPane(&pane, true);
        pane.root.SetBounds(RECT{0, 0, kWidth, kHeight});
    }
    void TearDown() override {
        pane.root.DeleteAllChildren();
        SetCurrentDrawingContext(previousDc_);
        SelectObject(dc_, oldBitmap_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        SetDrawingHooks(previousDrawing_);
        images_.reset();
        SetResourceHooks(previousResources_);
        FreeEventQueue();
        gCurrentHandler = nullptr;
        SetRawClockSource(nullptr);
        qnui::UseFakeClock(false);
        ShutdownWindowSystem();
    }
    void ClearBitmap() {
        const COLORREF saved = SetForeColorRGB(RGB(255, 255, 255));
        PaintRectangle(RECT{0, 0, kWidth, kHeight});
        SetForeColorRGB(saved);
    }
    COLORREF Pixel(int x, int y) { return GetPixel(dc_, x, y); }

    // A box of the class added to the pane's form; the reading is completed when `read`.
    template <typename T>
    T* Add(int16_t id, RECT bounds, uint32_t attrs = 0) {
        T* box = new T();
        box->Init(attrs, id, bounds);
        pane.root.AddChild(box, -1, true);
        box->UpdateAbsoluteRects();
        return box;
    }
    static void SetText(CPropertyRoot* box, int32_t id, const std::string& text) {
        ASSERT_EQ(box->SetProperty(id, text.data(), static_cast<int32_t>(text.size()), propTextHandle), 0);
    }
    static void SetLong(CPropertyRoot* box, int32_t id, int32_t value) {
        ASSERT_EQ(box->SetProperty(id, &value, 4, propLong), 0);
    }
    static void SetShort(CPropertyRoot* box, int32_t id, int16_t value) {
        ASSERT_EQ(box->SetProperty(id, &value, 2, propShort), 0);
    }
    static std::string TextOf(CBox* box) {
        char buffer[2048];
        const int32_t n = box->GetData(buffer, sizeof buffer);
        return std::string(buffer, static_cast<size_t>(n > 0 ? n : 0));
    }
    static int32_t ValueOf(CBox* box) {
        int32_t v = 0;
        box->GetValue(&v);
        return v;
    }

    FormPane pane;
    Recorder recorder;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HDC previousDc_ = nullptr;
    ResourceHooks previousResources_;
    std::unique_ptr<qntest::TestImages> images_;
    DrawingHooks previousDrawing_;
};

}  // namespace qnftest
