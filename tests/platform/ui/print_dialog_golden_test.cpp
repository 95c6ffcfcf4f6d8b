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
#include "window_golden.h"

namespace {

// Builds three print windows with fixed contents and compares each with its golden picture, once
// from the headless screen and once from a grab of an X11 display. Both tests start their window
// system, fix the clock, call Build and then compare, so one golden serves both ways of drawing.
// Only the headless test skips with a note that the golden was written. A last test turns answer
// strings into a destination and a page range without opening a window.
enum class Kind { Print, Setup, Progress };

// CreatePrintDialog is given the address of state, so a Scene has to stay alive and in place while
// its window is used.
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
        // Destinations count from 0, so this selects "office".
        s.state.destination = 1;
        s.window = qnui::CreatePrintDialog(nullptr, &s.state);
        ShowWindow(s.window, SW_SHOW);
    }
    // Lets the waiting paints run before a caller takes the picture.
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
    // Each test starts its own kind of window system, headless or X11, so one left running by an
    // earlier test has to go first.
    void SetUp() override { ShutdownWindowSystem(); }
    void TearDown() override { ShutdownWindowSystem(); }
};

TEST_P(PrintDialog, HeadlessDrawingEqualsTheGolden) {
    InitWindowSystem(1280, 1024, true);
    qnui::UseFakeClock(true, 100000);
    Scene s;
    ASSERT_NE(Build(GetParam().kind, s), nullptr);
    if (uigolden::CompareWindowWithGolden(GetComposedScreen(), s.window, GetParam().golden, true))
        GTEST_SKIP() << "golden written";
}

TEST_P(PrintDialog, TheX11GrabEqualsTheGolden) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    if (!InitWindowSystemX11(1280, 1024)) GTEST_SKIP() << "the display cannot be opened";
    qnui::UseFakeClock(true, 100000);
    Scene s;
    ASSERT_NE(Build(GetParam().kind, s), nullptr);
    // The grab reads what the display shows, so the composed screen has to be put there first.
    PresentScreen();
    cairo_surface_t* grabbed = GrabDisplayedScreen();
    ASSERT_NE(grabbed, nullptr);
    uigolden::CompareWindowWithGolden(grabbed, s.window, GetParam().golden, false);
    cairo_surface_destroy(grabbed);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PrintDialog, ::testing::ValuesIn(kCases), [](const auto& info) {
    // Drops the 8 characters of "dialogs/" and then the 4 of ".png", so "dialogs/print_setup.png"
    // gives "print_setup". GoogleTest does not accept a slash or a dot in a test name, so a golden
    // in another folder needs a different cut.
    std::string name = std::string(info.param.golden).substr(8);
    return name.substr(0, name.size() - 4);
});

TEST(PrintDialogAnswers, AnswersNameADestinationAndARange) {
    // A name matches in either case, and "pdf" is enough for "PDF file". Two numbers after it turn
    // all off and set the range; in "pdf 0 4" the first page is raised from 0 to 1.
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
        // For a refused answer the remaining columns are only fillers, as from and to are where
        // all is true.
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
