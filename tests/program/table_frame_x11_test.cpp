// The real program on an X display of its own (xvfb-run), driven with xdotool: the Organizational
// Unit window opened from the Summary, then made larger by a drag on its sizing corner. The
// table's frame must grow with the table: nothing of the frame's old bottom line stays drawn
// beside the grown table. The points are those qn-script finds headless for the same start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "x11_shell.h"

namespace {

bool Have(const char* tool) { return access((std::string("/usr/bin/") + tool).c_str(), X_OK) == 0; }

bool ReadPoint(const std::string& text, int* x, int* y) {
    std::istringstream in(text);
    return static_cast<bool>(in >> *x >> *y);
}

TEST(TableFrameDesktop, X11DraggingTheOrgUnitWindowLargerLeavesNoOldFrameLine) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "xwd"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    qntest::TempDir tmp;
    qntest::PrivateHome home;
    setenv("QN_HEADLESS", "1", 1);
    const std::vector<std::string> settings = {"--set", "LogFolder=" + qntest::FixturePath("viewer/ou"),
                                               "--set", "FolderMode=1", "--set", "OU Activity=1"};
    auto r = qntest::RunProgram(QN_PROGRAM_PATH, settings, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;

    // Process, View, the Summary's Activity Analysis category and its Organizational Unit entry;
    // then the window's sizing corner, the centre of its icon (box 1009 at 7,7 to 67,67 of the
    // form) and the frame around the table (group 1500).
    const std::string script = tmp.file("where.txt");
    const std::string start = tmp.file("start.png");
    qntest::WriteFileBytes(script,
                           "grab " + start + "\nwhere #1002\nclick #1002\nidle\nwhere #1003\nclick #1003\nidle\nwhere #1020\nclick #1020\nidle\n"
                           "where #4002\nclick #4002\nidle\nwindows\nwhere corner\nwhere #1009\nframe #1500\n");
    std::vector<std::string> args = {"--script", script};
    args.insert(args.end(), settings.begin(), settings.end());
    r = qntest::RunProgram(QN_SCRIPT_PATH, args, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    std::map<std::string, std::string> p = qntest::ScriptPoints(r.out);
    for (const char* key : {"#1002", "#1003", "#1020", "#4002", "corner", "#1009"})
        ASSERT_TRUE(p.count(key)) << key << "\n" << r.out;
    ASSERT_NE(r.out.find("window=Organizational Unit Report - All Files"), std::string::npos) << r.out;
    ASSERT_NE(r.out.find("#1500=box 7 74 553 473"), std::string::npos) << r.out;
    int cornerX = 0, cornerY = 0, iconX = 0, iconY = 0;
    ASSERT_TRUE(ReadPoint(p["corner"], &cornerX, &cornerY));
    ASSERT_TRUE(ReadPoint(p["#1009"], &iconX, &iconY));
    const int formX = iconX - 37, formY = iconY - 37;
    // Between the frame's left edge (x 7) and the table (x 11): before the drag the frame's bottom
    // line (its shadow at y 471) crosses this strip; after it the strip is the frame's inside all
    // the way down, as it is above the old line.
    const int stripX = formX + 9;

    // The real program: the window's corner dragged 120 to the right and 90 down, in steps as a
    // hand moves; the screen is read once the drag's drawing has stopped.
    const std::string log = tmp.file("x11.log");
    const std::string before = tmp.file("before.xwd"), after = tmp.file("after.xwd");
    const std::string title = "Organizational Unit Report - All Files";
    const std::string summary = "Summary Report";
    const std::string to = std::to_string(cornerX + 120) + " " + std::to_string(cornerY + 90);
    const std::string half = std::to_string(cornerX + 60) + " " + std::to_string(cornerY + 45);
    const std::string shell =
        "exec >'" + log + "' 2>&1\n" + qntest::X11WaitFunctions() + "'" + std::string(QN_PROGRAM_PATH) +
        "' & pid=$!\n"
        "waitscreen || exit 1\nwaitfor 'Quillane Log Vazozaza' || exit 1\n" +
        qntest::X11WaitDrawn(start, p["#1002"]) + qntest::X11ProcessUntilSummary(p["#1002"], p["#1003"]) +
        "waitfor '" + summary + "' && echo summary\n"
        "xdotool mousemove " + p["#1020"] + " click 1\n"
        "xdotool mousemove " + p["#4002"] + " click 1\n"
        "waitfor '" + title + "' && echo org-unit\n"
        // The window drawn in front before the drag starts.
        "settled /dev/null '" + before + "' || exit 1\n"
        "xdotool mousemove " + p["corner"] + " mousedown 1 mousemove " + half + " mousemove " + to + " mouseup 1\n"
        // The window's size loop draws in steps (its outline, then the window at its new size):
        // the strip across the old frame line is waited for until it is the frame's inside there
        // too (a line left for good fails here, after the bound), then the screen read once it
        // has stopped changing.
        "waitsame " + std::to_string(stripX) + " " + std::to_string(formY + 471) + " " + std::to_string(formY + 440) +
        " || exit 1\n"
        "settled '" + before + "' '" + after + "' && echo grown\n"
        "kill -0 $pid && echo alive\n"
        "kill $pid; wait $pid\n";
    qntest::WriteFileBytes(tmp.file("run.sh"), shell);
    unsetenv("QN_HEADLESS");
    double seconds = 0;
    r = qntest::RunProgramWithin("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", tmp.file("run.sh")},
                                 tmp.path(), 600, &seconds);
    setenv("QN_HEADLESS", "1", 1);
    const std::string said = qntest::ReadFileBytes(log);
    ASSERT_NE(said.find("org-unit"), std::string::npos) << said << r.err;
    ASSERT_NE(said.find("grown"), std::string::npos) << said << r.err;
    EXPECT_NE(said.find("alive"), std::string::npos) << said << r.err;

    int w = 0, h = 0;
    std::vector<uint32_t> was, now;
    ASSERT_TRUE(qntest::ReadXwd(qntest::ReadFileBytes(before), &w, &h, &was));
    ASSERT_TRUE(qntest::ReadXwd(qntest::ReadFileBytes(after), &w, &h, &now));
    auto at = [&](const std::vector<uint32_t>& screen, int x, int y) {
        return screen[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    ASSERT_TRUE(formX > 0 && formY > 0 && formX + 600 < w && formY + 580 < h) << formX << "," << formY;
    const uint32_t inside = at(now, stripX, formY + 440);
    EXPECT_NE(at(was, stripX, formY + 471), at(was, stripX, formY + 440)) << "no frame line before the drag";
    for (int y = formY + 468; y <= formY + 476; ++y)
        EXPECT_EQ(at(now, stripX, y), inside) << "old frame line left at y " << y - formY;
    // The frame's bottom now lies below the table's new bottom (469 + 90).
    bool frameBelow = false;
    for (int y = formY + 470 + 90; y <= formY + 476 + 90; ++y) frameBelow |= at(now, stripX, y) != inside;
    EXPECT_TRUE(frameBelow);
}

}  // namespace
