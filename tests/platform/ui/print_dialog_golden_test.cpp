// The print dialog, Print Setup and the print progress window drawn headless equal their golden
// pictures, as does the X11 grab of the same windows; answers name a destination and a range.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/printdlg.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "support/test_support.h"

namespace {

uint32_t Pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0x00FFFFFFu;
}

// The window's part of a screen picture, as a new RGB surface.
cairo_surface_t* Crop(cairo_surface_t* screen, const RECT& r) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.right - r.left, r.bottom - r.top);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, screen, -r.left, -r.top);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

long Differences(cairo_surface_t* a, cairo_surface_t* b, std::string* first) {
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) {
        *first = "sizes differ";
        return -1;
    }
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y) && n++ == 0)
                *first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return n;
}

enum class Kind { Print, Setup, Progress };

struct Scene {
    qnui::PrintDialogState state;
    HWND window = nullptr;
};

HWND Build(Kind kind, Scene& s) {
    s.state.destinations = {"PDF file", "office", "lab-2"};
    s.state.pageCount = 5;
    s.state.to = 5;
    if (kind == Kind::Progress) {
        qnui::PrintProgressTexts texts{"Quillane Log Vazozaza", "Printing:", "User Activity", "Page:", "Cancel"};
        s.window = qnui::CreatePrintProgress(nullptr, texts);
        qnui::SetPrintProgressPage(s.window, 3);
    } else {
        s.state.setupOnly = kind == Kind::Setup;
        s.state.destination = 1;
        s.window = qnui::CreatePrintDialog(nullptr, &s.state);
        ShowWindow(s.window, SW_SHOW);
    }
    qnui::PumpMessages();
    return s.window;
}

struct GoldenCase {
    Kind kind;
    const char* golden;
};

const GoldenCase kCases[] = {
    {Kind::Print, "dialogs/print.png"},
    {Kind::Setup, "dialogs/print_setup.png"},
    {Kind::Progress, "dialogs/print_progress.png"},
};

class PrintDialog : public ::testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override { ShutdownWindowSystem(); }
    void TearDown() override { ShutdownWindowSystem(); }
};

TEST_P(PrintDialog, HeadlessDrawingEqualsTheGolden) {
    InitWindowSystem(1280, 1024, true);
    qnui::UseFakeClock(true, 100000);
    Scene s;
    ASSERT_NE(Build(GetParam().kind, s), nullptr);
    RECT r{};
    GetWindowRect(s.window, &r);
    cairo_surface_t* picture = Crop(GetComposedScreen(), r);
    const std::string path = qntest::FixturePath(GetParam().golden);
    const char* update = getenv("QN_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        ASSERT_EQ(cairo_surface_write_to_png(picture, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(picture);
        GTEST_SKIP() << "golden written to " << path;
    }
    cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << "missing golden " << path;
    std::string first;
    EXPECT_EQ(Differences(picture, golden, &first), 0) << first;
    cairo_surface_destroy(golden);
    cairo_surface_destroy(picture);
}

TEST_P(PrintDialog, TheX11GrabEqualsTheGolden) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    if (!InitWindowSystemX11(1280, 1024)) GTEST_SKIP() << "the display cannot be opened";
    qnui::UseFakeClock(true, 100000);
    Scene s;
    ASSERT_NE(Build(GetParam().kind, s), nullptr);
    PresentScreen();
    cairo_surface_t* grabbed = GrabDisplayedScreen();
    ASSERT_NE(grabbed, nullptr);
    RECT r{};
    GetWindowRect(s.window, &r);
    cairo_surface_t* picture = Crop(grabbed, r);
    cairo_surface_t* golden = cairo_image_surface_create_from_png(qntest::FixturePath(GetParam().golden).c_str());
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS);
    std::string first;
    EXPECT_EQ(Differences(picture, golden, &first), 0) << first;
    cairo_surface_destroy(golden);
    cairo_surface_destroy(picture);
    cairo_surface_destroy(grabbed);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PrintDialog, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = std::string(info.param.golden).substr(8);
    return name.substr(0, name.size() - 4);
});

TEST(PrintDialogAnswers, AnswersNameADestinationAndARange) {
    struct Case {
        const char* answer;
        bool ok;
        int destination;
        bool all;
        int from, to;
    } cases[] = {
        {"pdf", true, 0, true, 1, 1},          {"PDF file", true, 0, true, 1, 1}, {"office 2 3", true, 1, false, 2, 3},
        {"LAB-2", true, 2, true, 1, 1},        {"nowhere", false, 0, true, 1, 1}, {"", false, 0, true, 1, 1},
        {"pdf 0 4", true, 0, false, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        qnui::PrintDialogState state;
        state.destinations = {"PDF file", "office", "lab-2"};
        EXPECT_EQ(qnui::ApplyPrintAnswer(c.answer, &state), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(state.destination, c.destination);
        EXPECT_EQ(state.all, c.all);
        if (!c.all) {
            EXPECT_EQ(state.from, c.from);
            EXPECT_EQ(state.to, c.to);
        }
    }
}

}  // namespace
