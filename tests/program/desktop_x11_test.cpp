// The real program on an X display of its own (xvfb-run): the sample folder stored with folder
// runs on, Process and View clicked with xdotool at the buttons' centres, and the screen read back
// with xwd equal to what qn-script draws headless for the same clicks.
#include <gtest/gtest.h>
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
    qntest::ScreenPicture want, beforeView;
    ASSERT_TRUE(qntest::ReadScreenPicture(golden, &want));
    ASSERT_TRUE(qntest::ReadScreenPicture(before, &beforeView));
    ASSERT_EQ(beforeView.width, want.width);
    ASSERT_EQ(beforeView.height, want.height);
    const int gw = want.width, gh = want.height;
    int left = -1, top = -1;
    ASSERT_TRUE(qntest::FindClientArea(beforeView, &left, &top));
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
    for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want.pixels[i];
    EXPECT_EQ(differ, 0);
}

}  // namespace
