// The application's menu as a user reaches it: the notification icon's right click and the
// minimised frame open the tray menu, whose items act on the window in front. Played by qn-script
// (`rclick tray`, `pick N`), and on the real program under xvfb-run with xdotool: Process, View,
// the icon's menu, Print to "PDF file", a PDF that poppler reads; Compact Mode and back; About.
#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/pdf_read.h"
#include "support/test_support.h"

namespace {

std::string Mon() { return qntest::FixturePath("qnl/Mon"); }

bool Have(const char* tool) { return access((std::string("/usr/bin/") + tool).c_str(), X_OK) == 0; }

class TrayMenuProgram : public ::testing::Test {
protected:
    qntest::ProgramResult Play(const std::string& lines) {
        const std::string script = tmp_.file("script.txt");
        qntest::WriteFileBytes(script, lines);
        return qntest::RunProgram(QN_SCRIPT_PATH,
                                  {"--script", script, "--set", "FolderMode=1", "--set", "LogFolder=" + Mon()},
                                  tmp_.path());
    }
    qntest::TempDir tmp_;
};

// Process and View: the Summary Report in front.
const char kRunAndView[] = "click #1002\nidle\nclick #1003\nidle\n";

TEST_F(TrayMenuProgram, TheTrayMenuPrintsSavesAndSetsUpTheWindowInFront) {
    const std::string pdf = tmp_.file("summary.pdf"), text = tmp_.file("summary.txt");
    const auto r = Play(std::string(kRunAndView) + "windows\n" +
                        "rclick tray\npick 9\nprint pdf\nchoose " + pdf + "\nidle\n" +
                        "rclick tray\npick 14\nchoose " + text + "\nidle\n" +
                        "rclick tray\npick 8\nprint pdf\nidle\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.out.find("window="), r.out.find("window=Summary Report")) << r.out;
    EXPECT_NE(r.out.find("pick=9\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("print-pages="), std::string::npos) << r.out;
    EXPECT_GT(qntest::PdfPages(pdf), 0);
    struct stat st {};
    ASSERT_EQ(stat(text.c_str(), &st), 0) << r.out;
    EXPECT_GT(st.st_size, 0);
    EXPECT_NE(r.out.find("pick=8\n"), std::string::npos) << r.out;
}

TEST_F(TrayMenuProgram, TheTrayMenuOpensCompactModeAboutAndTheCustomisingWindow) {
    const auto r = Play(std::string(kRunAndView) +
                        "rclick tray\npick 117\nidle\nwindows\n"
                        "rclick tray\npick 118\nidle\nwindows\n"
                        "rclick tray\npick 10\nidle\nwindows\n"
                        "rclick tray\npick 670\nidle\nwindows\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("window=QN Log Vazozaza\n"), std::string::npos) << r.out;  // the compact window
    EXPECT_NE(r.out.find("window=Quillane\xC2\xAE Log Vazozaza"), std::string::npos) << r.out;  // About
    EXPECT_NE(r.out.find("pick=670\n"), std::string::npos) << r.out;
}

TEST_F(TrayMenuProgram, AGrayedItemOfTheTrayMenuCannotBePicked) {
    // The main window in front closes with no Close: the item is grayed, and the line fails as a
    // user's click on it would.
    const auto r = Play("rclick tray\npick 4\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no enabled item 4"), std::string::npos) << r.err;
}

// The pixels of a PNG as 0xRRGGBB.
bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint32_t>* pixels) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    *width = cairo_image_surface_get_width(s);
    *height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x)
            (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(*width) + static_cast<size_t>(x)] =
                *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride + x * 4) & 0xFFFFFF;
    cairo_surface_destroy(s);
    return true;
}

// The real program on its own X display, through the desktop alone: the buttons and the
// notification icon found on qn-script's picture of the same start, the menus by their letters,
// the dialogs by the keyboard.
TEST_F(TrayMenuProgram, X11ThroughTheDesktopAlonePrintsAPdfAndReachesCompactModeAndAbout) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "pdfinfo"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    qntest::PrivateHome home;
    setenv("QN_HEADLESS", "1", 1);
    auto r = qntest::RunProgram(QN_PROGRAM_PATH, {"--set", "LogFolder=" + Mon(), "--set", "FolderMode=1"}, tmp_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string start = tmp_.file("start.png");
    r = Play("grab " + start + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(ReadPng(start, &w, &h, &px));
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; };
    // the main window's client area: the first run of white down the centre column, then across
    auto whiteRun = [&](int x, int y, int dx, int dy) {
        for (int i = 0; i < 6; ++i)
            if (x + i * dx >= w || y + i * dy >= h || at(x + i * dx, y + i * dy) != 0xFFFFFF) return false;
        return true;
    };
    int top = -1, left = -1;
    for (int y = 0; y < h && top < 0; ++y)
        if (whiteRun(w / 2, y, 0, 1)) top = y;
    ASSERT_GE(top, 0);
    for (int x = 0; x < w && left < 0; ++x)
        if (whiteRun(x, top + 2, 1, 0)) left = x;
    ASSERT_GE(left, 0);
    // the notification icon: the program's blue disc in the screen's bottom right corner
    long sx = 0, sy = 0, n = 0;
    for (int y = h - 30; y < h; ++y)
        for (int x = w - 60; x < w; ++x)
            if (at(x, y) == 0x2272B7) sx += x, sy += y, ++n;
    ASSERT_GT(n, 0) << "no notification icon on the screen";
    const std::string tray = std::to_string(sx / n) + " " + std::to_string(sy / n);
    // Box centres of form 1000: Process (75..139, 7..71) and View (143..207).
    const std::string process = std::to_string(left + 107) + " " + std::to_string(top + 39);
    const std::string view = std::to_string(left + 175) + " " + std::to_string(top + 39);

    const std::string pdf = tmp_.file("printed.pdf");
    const std::string shell =
        "'" + std::string(QN_PROGRAM_PATH) + "' & pid=$!\n"
        "for i in $(seq 100); do xwininfo -root -tree 2>/dev/null | grep -q '1280x1024+0+0' && break; sleep 0.2; done\n"
        "sleep 2\n"
        "xdotool mousemove " + process + " click 1\nsleep 3\n"
        "xdotool mousemove " + view + " click 1\nsleep 2\n"
        // the icon's menu: File (opened on its first item, Preferences), P moves on to Print, the
        // print dialog's OK, the name
        "xdotool mousemove " + tray + " click 3\nsleep 1\n"
        "xdotool type f\nsleep 0.5\nxdotool type p\nsleep 0.3\nxdotool key Return\nsleep 1\n"
        "xdotool key Return\nsleep 1\n"
        "xdotool type '" + pdf + "'\nsleep 0.5\nxdotool key Return\nsleep 4\n"
        // the menu's own items: About, Compact Mode (then Normal Mode in its place), Exit
        "xdotool mousemove " + tray + " click 3\nsleep 1\nxdotool key Down Down Return\nsleep 2\n"
        "xdotool mousemove " + tray + " click 3\nsleep 1\nxdotool key Down Down Return\nsleep 2\n"
        "xdotool mousemove " + tray + " click 3\nsleep 1\nxdotool key Down Return\nsleep 2\n"
        "kill -0 $pid && echo alive\n"
        "kill $pid; wait $pid\n";
    const std::string script = tmp_.file("run.sh");
    qntest::WriteFileBytes(script, shell);
    unsetenv("QN_HEADLESS");
    r = qntest::RunProgram("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", script}, tmp_.path());
    setenv("QN_HEADLESS", "1", 1);
    EXPECT_NE(r.out.find("alive"), std::string::npos) << r.err;
    ASSERT_GT(qntest::PdfPages(pdf), 0) << r.err;
}

}  // namespace
