// The real program on an X display of its own (xvfb-run): the sample folder stored with folder
// runs on, Process and View clicked with xdotool at the buttons' centres, and the screen read back
// with xwd equal to what qn-script draws headless for the same clicks.
#include <gtest/gtest.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "x11_shell.h"

namespace {

bool Have(const char* tool) { return access((std::string("/usr/bin/") + tool).c_str(), X_OK) == 0; }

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

TEST(DesktopProgram, X11ClicksOnTheRealProgramGiveTheHeadlessPicture) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwd", "xwininfo"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    qntest::TempDir tmp;
    qntest::PrivateHome home;
    setenv("QN_HEADLESS", "1", 1);
    const std::string mon = qntest::FixturePath("qnl/Mon");
    // The settings stored, as the Settings window would.
    auto r = qntest::RunProgram(QN_PROGRAM_PATH, {"--set", "LogFolder=" + mon, "--set", "FolderMode=1"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;

    // The headless picture of the same clicks, and where the buttons are.
    // The buttons are found on the screen before View: the Summary Report that View opens covers
    // the main window.
    const std::string script = tmp.file("script.txt"), golden = tmp.file("golden.png"), before = tmp.file("before.png");
    const std::string start = tmp.file("start.png");
    qntest::WriteFileBytes(script, "grab " + start + "\nclick #1002\nidle\ngrab " + before + "\nclick #1003\nidle\ngrab " +
                                       golden + "\n");
    r = qntest::RunProgram(QN_SCRIPT_PATH, {"--script", script, "--set", "LogFolder=" + mon, "--set", "FolderMode=1"},
                           tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    int gw = 0, gh = 0, bw = 0, bh = 0;
    std::vector<uint32_t> want, beforeView;
    ASSERT_TRUE(ReadPng(golden, &gw, &gh, &want));
    ASSERT_TRUE(ReadPng(before, &bw, &bh, &beforeView));
    ASSERT_EQ(bw, gw);
    ASSERT_EQ(bh, gh);
    // The main window's client area: the first run of white pixels (not a frame's one-pixel edge)
    // down the screen's centre column, then across that row.
    auto white = [&](int x, int y) { return x < gw && y < gh && beforeView[static_cast<size_t>(y) * gw + x] == 0xFFFFFF; };
    auto whiteRun = [&](int x, int y, int dx, int dy) {
        for (int i = 0; i < 6; ++i)
            if (!white(x + i * dx, y + i * dy)) return false;
        return true;
    };
    int top = -1;
    for (int y = 0; y < gh && top < 0; ++y)
        if (whiteRun(gw / 2, y, 0, 1)) top = y;
    ASSERT_GE(top, 0);
    int left = -1;
    for (int x = 0; x < gw && left < 0; ++x)
        if (whiteRun(x, top + 2, 1, 0)) left = x;
    ASSERT_GE(left, 0);
    // Box centres of form 1000: Process (75..139, 7..71) and View (143..207).
    const int processX = left + 107, viewX = left + 175, buttonY = top + 39;

    // The real program on its own display: Process clicked once the main window is drawn, View once
    // the screen shows the run ended as it does headless (a View clicked before would leave its
    // "Click Process" text, and one queued behind it would land on the Summary), and the screen
    // read back until it shows the headless picture (the last screen read is compared, so that a
    // difference is told).
    const std::string grab = tmp.file("screen.xwd");
    const std::string process = std::to_string(processX) + " " + std::to_string(buttonY);
    const std::string view = std::to_string(viewX) + " " + std::to_string(buttonY);
    const std::string shell =
        qntest::X11WaitFunctions() + "'" + std::string(QN_PROGRAM_PATH) + "' & pid=$!\n"
        "waitscreen || exit 1\nwaitfor 'Quillane Log Vazozaza' || exit 1\n" + qntest::X11WaitDrawn(start, process) +
        "xdotool mousemove " + process + " click 1\n" + qntest::X11WaitScreenLike(before, tmp.file("run.xwd")) +
        "xdotool mousemove " + view + " click 1\nwaitfor 'Summary Report' || exit 1\n" +
        qntest::X11WaitScreenLike(golden, grab) +
        "kill $pid; wait $pid\n";
    qntest::WriteFileBytes(tmp.file("run.sh"), shell);
    unsetenv("QN_HEADLESS");
    r = qntest::RunProgram("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", tmp.file("run.sh")},
                           tmp.path());
    setenv("QN_HEADLESS", "1", 1);
    int w = 0, h = 0;
    std::vector<uint32_t> got;
    ASSERT_TRUE(qntest::ReadXwd(qntest::ReadFileBytes(grab), &w, &h, &got)) << r.err;
    ASSERT_EQ(w, gw);
    ASSERT_EQ(h, gh);
    long differ = 0;
    for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
    EXPECT_EQ(differ, 0);
}

}  // namespace
