// The picture-box charts in a form window (template 9341: picture box 1009 of 400 x 300, the
// y-scale kind in popup 1500, the value-table flag in check box 1033), on the fake clock: the
// frames the box is given, compared with the drawing half's, and the box as the screen shows it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "fields/choice_setup.h"
#include "fields/date_res_setup.h"
#include "fields/form_layout_setup.h"
#include "fields/text_fields.h"
#include "form_fixture.h"
#include "graphics/image_codecs.h"
#include "output/chart_boxes.h"
#include "platform/ui/screen.h"
#include "runtime/resource_hooks.h"
#include "windows/form.h"
#include "windows/form_wind.h"

namespace {

using charttest::Decoded;

constexpr int16_t kBox = 1009, kKindControl = 1500, kTableControl = 1033;

// Copies the data while the handle is locked, so the result stays usable after the handle is freed
// or passed on. A handle that cannot be locked gives an empty vector, which DecodeBytes then turns
// into a null image.
std::vector<uint8_t> Bytes(MemHandle h) {
    HandleLock lock(h);
    if (!lock) return {};
    const auto* p = static_cast<const uint8_t*>(lock.data());
    return std::vector<uint8_t>(p, p + GetHandleLength(h));
}

// An empty frame gives null instead of a call into gd with no data, so the callers test the
// Decoded made from it before they read pixels. The const_cast is needed because gd takes its
// input through a non-const pointer.
gdImagePtr DecodeBytes(const std::vector<uint8_t>& png) {
    return png.empty() ? nullptr
                       : gdImageCreateFromPngPtr(static_cast<int>(png.size()), const_cast<uint8_t*>(png.data()));
}

// Records every frame handed to a box, then shows it as the form would.
class FrameForm : public CForm {
public:
    // The bytes are recorded before the handle goes on to CForm, so the record does not depend on
    // what the form does with it. onFrame gets the frame's number, counted from 1, and runs before
    // that frame is shown. Entry i of ids belongs to entry i of frames.
    bool SetBoxTextFromHandle(int16_t id, MemHandle handle) override {
        ids.push_back(id);
        frames.push_back(Bytes(handle));
        if (onFrame) onFrame(static_cast<int>(frames.size()));
        return CForm::SetBoxTextFromHandle(id, handle);
    }
    std::vector<int16_t> ids;
    std::vector<std::vector<uint8_t>> frames;
    std::function<void(int)> onFrame;
};

// NewForm supplies a FrameForm, and the unchecked static_cast in Form() relies on form_ holding
// that object.
class FrameFormWind : public CFormWind {
public:
    CForm* NewForm() override { return new FrameForm(); }
    FrameForm* Form() const { return static_cast<FrameForm*>(form_); }
};

class ChartBoxes : public qnwtest::FormTest {
protected:
    void SetUp() override {
        // The windows fixture replaces the resource hooks; the other chart tests read the
        // program's resources through the ones in place before.
        savedHooks_ = GetResourceHooks();
        qnwtest::FormTest::SetUp();
        InstallTextFieldFactories();
        InstallChoiceClassFactories();
        InstallFormLayoutFactories();
        InstallDateAndResourceFieldFactories();
        InstallImageCodecs();
        // Gives values from 1 to 13, no zeros, with neighbours that differ: slots 0 to 3 get 1, 8,
        // 2 and 9. The pattern starts again at slot 13.
        for (int i = 0; i < 24; ++i) values_[i] = (i * 7) % 13 + 1;
    }
    void TearDown() override {
        if (chartWindow_) {
            HandlerRef ref = MakeHandlerRef(chartWindow_);
            if (ResolveHandlerRef(ref)) chartWindow_->Dispose();
            chartWindow_ = nullptr;
        }
        qnwtest::FormTest::TearDown();
        // Comes last so that, whatever the fixture's own TearDown does with the hooks, the ones
        // saved before SetUp are in place for the next test.
        SetResourceHooks(savedHooks_);
    }
    // A failed open is reported with EXPECT because gtest's ASSERT macros need a function that
    // returns void. The form is returned regardless, so each test checks it for null itself.
    FrameForm* Open() {
        StartApp();
        chartWindow_ = new FrameFormWind();
        EXPECT_EQ(chartWindow_->Open(9341), 0);
        Settle();
        return chartWindow_->Form();
    }
    // The drawing half's frames for the box's size.
    std::vector<std::vector<uint8_t>> DrawingHalf(int kind, int flag) {
        // This overload has no window: it hands each frame to the callback, which has to free the
        // handle once the bytes are copied. With 24 values the result has 25 frames, the last one
        // being the real chart.
        std::vector<std::vector<uint8_t>> frames;
        ShowPeriodChart(1, values_, 24, kind, flag, 400, 300, [&](MemHandle h) {
            frames.push_back(Bytes(h));
            FreeHandle(&h);
        });
        return frames;
    }
    // Whether the box shows exactly the picture, pixel for pixel.
    bool ScreenShows(FrameForm* form, const std::vector<uint8_t>& png, std::string* where) {
        // Pending work is settled before the screen is read. On failure, where gets the reason or
        // the first differing pixel as "x,y", scanned row by row; on success it is left untouched.
        Settle();
        Decoded expected(DecodeBytes(png));
        CBox* box = form->FindBoxByID(kBox, 0, true);
        if (!expected || !box) {
            *where = "no picture or box";
            return false;
        }
        // The sizes have to match exactly, since the loop below compares pixels one to one with no
        // scaling.
        const RECT r = box->AbsoluteRect();
        if (r.right - r.left != expected.width() || r.bottom - r.top != expected.height()) {
            *where = "size";
            return false;
        }
        POINT origin{r.left, r.top};
        form->LocalToScreen(&origin);
        cairo_surface_t* screen = GetComposedScreen();
        // cairo requires a flush before a surface's pixel memory is read directly.
        cairo_surface_flush(screen);
        const unsigned char* data = cairo_image_surface_get_data(screen);
        const int stride = cairo_image_surface_get_stride(screen);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                // The stride counts bytes, so the row offset is added to the byte pointer before
                // the cast, and x then counts 32-bit pixels. Red is in bits 16 to 23, green in 8
                // to 15, blue in 0 to 7; the top byte is ignored.
                const uint32_t p = reinterpret_cast<const uint32_t*>(data + (origin.y + y) * stride)[origin.x + x];
                const charttest::Rgb shown{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                           static_cast<int>(p & 0xFF)};
                if (shown != expected.at(x, y)) {
                    *where = std::to_string(x) + "," + std::to_string(y);
                    return false;
                }
            }
        return true;
    }
    int32_t values_[24] = {};
    FrameFormWind* chartWindow_ = nullptr;
    ResourceHooks savedHooks_;
};

TEST_F(ChartBoxes, FromControlsHandsTheBoxTwentyFiveFramesAtItsSize) {
    FrameForm* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->SetValueByID(kKindControl, 1), 1);
    ASSERT_EQ(form->SetValueByID(kTableControl, 1), 1);
    ShowPeriodChartFromControls(1, values_, 24, chartWindow_, kBox, kKindControl, kTableControl);
    ASSERT_EQ(form->frames.size(), 25u);
    for (int16_t id : form->ids) EXPECT_EQ(id, kBox);
    // the same frames as the drawing half's for the kind and flag of the controls: 1 to 24
    // random bars, then the values, each at the box's size
    const std::vector<std::vector<uint8_t>> expected = DrawingHalf(1, 1);
    ASSERT_EQ(expected.size(), 25u);
    for (size_t k = 0; k < 25; ++k) {
        Decoded frame(DecodeBytes(form->frames[k]));
        ASSERT_TRUE(frame) << k;
        EXPECT_EQ(frame.width(), 400) << k;
        EXPECT_EQ(frame.height(), 300) << k;
        // Byte equality covers the random build-up frames too, so both calls have to come up with
        // the same random bars.
        EXPECT_EQ(form->frames[k], expected[k]) << "frame " << k + 1;
    }
    std::string where;
    EXPECT_TRUE(ScreenShows(form, expected.back(), &where)) << where;
    // other controls give another chart
    EXPECT_NE(DrawingHalf(0, 0).back(), expected.back());
}

TEST_F(ChartBoxes, AKindChangedDuringTheBuildUpShowsInTheLastFrame) {
    FrameForm* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->SetValueByID(kKindControl, 1), 1);
    ASSERT_EQ(form->SetValueByID(kTableControl, 1), 1);
    // Fires inside SetBoxTextFromHandle for frame 5, so the control changes while
    // ShowPeriodChartFromControls is still running, with 20 frames to go.
    form->onFrame = [form](int n) {
        if (n == 5) form->SetValueByID(kKindControl, 0);
    };
    ShowPeriodChartFromControls(1, values_, 24, chartWindow_, kBox, kKindControl, kTableControl);
    ASSERT_EQ(form->frames.size(), 25u);
    const std::vector<std::vector<uint8_t>> before = DrawingHalf(1, 1);
    const std::vector<std::vector<uint8_t>> after = DrawingHalf(0, 1);
    // If the two kinds gave the same picture, the checks below could not tell which one was drawn.
    ASSERT_NE(before.back(), after.back());
    // the build-up keeps the kind it started with; the real chart takes the new one
    EXPECT_EQ(form->frames[23], before[23]);
    // Index 23 is the last build-up frame and index 24 the real chart. The flag stayed at 1, which
    // is why the comparison is with DrawingHalf(0, 1).
    EXPECT_EQ(form->frames.back(), after.back());
    std::string where;
    EXPECT_TRUE(ScreenShows(form, after.back(), &where)) << where;
}

TEST_F(ChartBoxes, ANullWindowOrAMissingBoxDrawsNothing) {
    FrameForm* form = Open();
    ASSERT_NE(form, nullptr);
    ShowPeriodChartFromControls(1, values_, 24, nullptr, kBox, kKindControl, kTableControl);
    ShowPeriodChart(1, values_, 24, nullptr, kBox, 1, 0);
    ShowPeriodChartFromControls(1, values_, 24, chartWindow_, 7777, kKindControl, kTableControl);
    ShowPeriodChart(1, values_, 24, chartWindow_, 7777, 1, 0);
    ShowOsChart({"Linux", "BSD"}, {3, 4}, 1, 0, chartWindow_, 7777);
    ShowCountChart(CChart(), {"a"}, {1}, 1, 0, chartWindow_, 7777);
    // FrameForm records frames for every box id, so an empty list also rules out a picture sent to
    // some other box.
    EXPECT_TRUE(form->frames.empty());
    EXPECT_EQ(form->FindBoxByID(kBox, 0, true)->GetPictureDataLength(), 0);
}

TEST_F(ChartBoxes, PeriodOsAndCountChartsFillTheBoxTheyAreGiven) {
    FrameForm* form = Open();
    ASSERT_NE(form, nullptr);
    // The expected count is one build-up frame per value plus the real chart: 7 values give 8
    // frames, 3 give 4 and 2 give 3. The recorder is cleared before each case, so the counts do
    // not add up across charts.
    struct Case {
        const char* what;
        std::function<void()> show;
        size_t frames;
    } cases[] = {
        {"period", [&] { ShowPeriodChart(1, values_, 7, chartWindow_, kBox, 0, 1); }, 8},
        {"os", [&] { ShowOsChart({"Linux", "BSD", "Other"}, {3, 4, 5}, 1, 0, chartWindow_, kBox); }, 4},
        {"count", [&] { ShowCountChart(CChart(), {"a", "b"}, {1, 2}, 0, 0, chartWindow_, kBox); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->frames.clear();
        form->ids.clear();
        c.show();
        ASSERT_EQ(form->frames.size(), c.frames);
        for (const std::vector<uint8_t>& png : form->frames) {
            Decoded frame(DecodeBytes(png));
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame.width(), 400);
            EXPECT_EQ(frame.height(), 300);
        }
        std::string where;
        EXPECT_TRUE(ScreenShows(form, form->frames.back(), &where)) << where;
    }
}

}  // namespace
