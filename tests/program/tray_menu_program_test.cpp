// The application's menu as a user reaches it: the notification icon's right click and the
// minimised frame open the tray menu, whose items act on the window in front. Played by qn-script
// (`rclick tray`, `pick N`), and on the real program under xvfb-run with xdotool: Process, View,
// the icon's menu, Print to "PDF file", a PDF that poppler reads; Compact Mode and back; the
// Reports menu in front of the Summary; About shown and closed by the pointer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/pdf_read.h"
#include "support/test_support.h"
#include "x11_shell.h"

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
    // The first of the tools that is not installed, or "".
    static std::string MissingTool(std::initializer_list<const char*> tools) {
        for (const char* tool : tools)
            if (!Have(tool)) return tool;
        return {};
    }
    // Stores the Monday folder in the settings, as the Settings window's OK does.
    void StoreMondayRun(qntest::ProgramResult* r) {
        setenv("QN_HEADLESS", "1", 1);
        *r = qntest::RunProgram(QN_PROGRAM_PATH, {"--set", "LogFolder=" + Mon(), "--set", "FolderMode=1"}, tmp_.path());
        ASSERT_EQ(r->status, 0) << r->err;
    }
    // Runs the shell lines (which start the program as $pid) on a virtual X display, ends the
    // program and gives what the lines said into `log`.
    std::string RunOnDisplay(const std::string& lines, const std::string& log, qntest::ProgramResult* r) {
        const std::string script = tmp_.file("run.sh");
        qntest::WriteFileBytes(script, lines + "kill $pid; wait $pid\n");
        unsetenv("QN_HEADLESS");
        *r = qntest::RunProgramWithin("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", script},
                                      tmp_.path(), 600);
        setenv("QN_HEADLESS", "1", 1);
        return qntest::ReadFileBytes(log);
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
                        "rclick tray\npick 10\nidle\nwindows\nkey Escape\nidle\nstate\nwindows\n"
                        "rclick tray\npick 670\nidle\nwindows\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("window=QN Log Vazozaza\n"), std::string::npos) << r.out;  // the compact window
    const size_t about = r.out.find("window=Quillane\xC2\xAE Log Vazozaza");  // About, in front
    ASSERT_NE(about, std::string::npos) << r.out;
    // Escape closes About and nothing else: the next listing starts with the window it covered
    const size_t after = r.out.find("state=", about);
    ASSERT_NE(after, std::string::npos) << r.out;
    const size_t next = r.out.find("window=", after);
    ASSERT_NE(next, std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(next, r.out.find('\n', next) - next), "window=Quillane\xC2\xAE Log Vazozaza") << r.out;
    EXPECT_NE(r.out.find("pick=670\n"), std::string::npos) << r.out;
}

// Compact Mode after a run: its Pause and Stop are not offered while nothing runs; its Normal Mode
// button leaves it for good, so that the tray menu offers Compact Mode again and opens it.
TEST_F(TrayMenuProgram, CompactModeIsLeftByItsButtonAndOffersNoRunButtonsWhileIdle) {
    const auto r = Play(std::string(kRunAndView) + "rclick tray\npick 117\nidle\nwindows\n"
                        "frame #1027\nframe #1028\nframe #1029\nclick #1004\nidle\nwindows\n"
                        "rclick tray\npick 117\nidle\nwindows\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    std::istringstream in(r.out);
    std::vector<std::string> windows, frames;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("window=", 0) == 0) windows.push_back(line);
        if (line.rfind("#102", 0) == 0) frames.push_back(line);
    }
    ASSERT_EQ(frames.size(), 3u) << r.out;
    for (const std::string& f : frames)
        EXPECT_TRUE(f.find("hidden") != std::string::npos || f.find("disabled") != std::string::npos) << f;
    // the strip in front, then gone, then in front again
    size_t strips = 0;
    for (const std::string& w : windows) strips += w == "window=QN Log Vazozaza" ? 1 : 0;
    EXPECT_EQ(strips, 2u) << r.out;
    EXPECT_NE(r.out.find("pick=117\n", r.out.find("pick=117\n") + 1), std::string::npos) << r.out;
}

// With the Summary in front after a run, the Reports menu offers the reports the run holds (the
// methods with logins, Charts) and leaves out the Summary itself; a report chosen there opens.
TEST_F(TrayMenuProgram, TheReportsMenuInFrontOfTheSummaryOffersTheRunsReports) {
    struct Case {
        int command;
        const char* opens;  // the window in front after it; null: the item is grayed
    };
    const Case cases[] = {
        {235, "Charts Report - All Files"}, {237, "Quillane Report - All Files"},
        {241, "HTTP Report - All Files"},   {242, "POP3 Report - All Files"},
        {207, nullptr},                     {240, nullptr},
    };
    for (const Case& c : cases) {
        const auto r = Play(std::string(kRunAndView) + "rclick tray\npick " + std::to_string(c.command) +
                            "\nidle\nwindows\n");
        if (!c.opens) {
            EXPECT_EQ(r.status, 2) << c.command << r.out;
            EXPECT_NE(r.err.find("no enabled item " + std::to_string(c.command)), std::string::npos) << r.err;
            continue;
        }
        ASSERT_EQ(r.status, 0) << c.command << r.err << r.out;
        const size_t first = r.out.find("window=");
        ASSERT_NE(first, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(first, r.out.find('\n', first) - first), std::string("window=") + c.opens) << r.out;
    }
}

TEST_F(TrayMenuProgram, AGrayedItemOfTheTrayMenuCannotBePicked) {
    // The main window in front closes with no Close: the item is grayed, and the line fails as a
    // user's click on it would.
    const auto r = Play("rclick tray\npick 4\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no enabled item 4"), std::string::npos) << r.err;
}

// The pixels of a PNG as 0xRRGGBB.
// The real program on its own X display, through the desktop alone: the buttons, the
// notification icon and the strip's Normal Mode button found on qn-script's pictures and points
// of the same start, the menus by their letters, the dialogs' OK by the pointer. Each step waits
// for the window it leads to: the Print dialog, its PDF, the Compact Mode strip shown and left
// (through the tray menu and through the strip's own button).
TEST_F(TrayMenuProgram, X11ThroughTheDesktopAlonePrintsAPdfAndEntersAndLeavesCompactMode) {
    if (const std::string missing = MissingTool({"xvfb-run", "xdotool", "xwininfo", "pdfinfo"}); !missing.empty())
        GTEST_SKIP() << missing << " is not installed";
    qntest::PrivateHome home;
    qntest::ProgramResult r;
    ASSERT_NO_FATAL_FAILURE(StoreMondayRun(&r));
    const std::string start = tmp_.file("start.png");
    r = Play("grab " + start + "\n" + kRunAndView + "where-dialog print\nwhere-dialog save\n"
             "rclick tray\npick 117\nidle\nwhere #1004\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::map<std::string, std::string> p = qntest::ScriptPoints(r.out);
    // The print dialog's OK and the save dialog's, in the order the two `where-dialog` lines gave.
    for (const char* key : {"dialog-ok", "dialog-ok#2", "#1004"}) ASSERT_TRUE(p.count(key)) << key << "\n" << r.out;
    const std::string printOk = p.at("dialog-ok"), saveOk = p.at("dialog-ok#2");
    qntest::ScreenPicture picture;
    ASSERT_TRUE(qntest::ReadScreenPicture(start, &picture));
    const int w = picture.width, h = picture.height;
    auto at = [&](int x, int y) { return picture.at(x, y); };
    int left = -1, top = -1;
    ASSERT_TRUE(qntest::FindClientArea(picture, &left, &top));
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
    const std::string log = tmp_.file("x11.log");
    // The menus take the keys typed after the click that opens them in their order: the display
    // queues them, and the menu's loop reads them once it is up.
    const std::string shell =
        "exec >'" + log + "' 2>&1\n" + qntest::X11WaitFunctions() +
        "'" + std::string(QN_PROGRAM_PATH) + "' & pid=$!\n"
        "waitscreen || exit 1\n"
        "waitfor 'Quillane Log Vazozaza' || exit 1\n" + qntest::X11WaitDrawn(start, process) +
        "xdotool mousemove " + process + " click 1\n"
        // View until the run is done and the Summary opens (View says "Click Process" before).
        "for i in $(seq 150); do xdotool mousemove " + view + " click 1;"
        " xdotool search --name '^Summary Report$' >/dev/null 2>&1 && break; sleep 0.2; done\n"
        "waitfor 'Summary Report' && echo summary\n"
        // the icon's menu: File (opened on its first item, Preferences), P moves on to Print; the
        // print dialog's OK; the name of the PDF and the save dialog's OK
        "xdotool mousemove " + tray + " click 3\nxdotool type f\nxdotool type p\nxdotool key Return\n"
        "waitfor Print && xdotool mousemove " + printOk + " click 1\n"
        "waitfor 'Save As' && xdotool type '" + pdf + "' && xdotool mousemove " + saveOk + " click 1\n"
        "waitfile '" + pdf + "' && echo printed\n"
        "waitfor 'Summary Report' || exit 1\n"
        // the menu's own items: About, Compact Mode (then Normal Mode in its place), Exit
        "xdotool mousemove " + tray + " click 3\nxdotool key Down Down Return\n"
        "waitfor 'QN Log Vazozaza' && echo compact\n"
        "xdotool mousemove " + tray + " click 3\nxdotool key Down Down Return\n"
        "waitgone 'QN Log Vazozaza' && echo normal\n"
        // Compact Mode again, left by the strip's own button: the tray offers Compact Mode again
        "xdotool mousemove " + tray + " click 3\nxdotool key Down Down Return\n"
        "waitfor 'QN Log Vazozaza' && echo compact-again\n"
        "xdotool mousemove " + p.at("#1004") + " click 1\n"
        "waitgone 'QN Log Vazozaza' && echo normal-again\n"
        "xdotool mousemove " + tray + " click 3\nxdotool key Down Down Return\n"
        "waitfor 'QN Log Vazozaza' && echo compact-third\n"
        "xdotool mousemove " + tray + " click 3\nxdotool key Down Down Return\n"
        "waitgone 'QN Log Vazozaza' && echo normal-third\n"
        "kill -0 $pid && echo alive\n";
    const std::string said = RunOnDisplay(shell, log, &r);
    for (const char* step : {"summary", "printed", "compact", "normal", "compact-again", "normal-again", "compact-third",
                             "normal-third", "alive"})
        EXPECT_NE(said.find(std::string(step) + "\n"), std::string::npos) << step << "\n" << said << r.err;
    EXPECT_GT(qntest::PdfPages(pdf), 0) << said;
}

// The real program through the desktop alone, with the Summary in front after a run: the tray
// menu's Reports menu opens Charts (its sixth item: View Report Form, then the report windows),
// and About, chosen from the same menu, shows and goes by a click on its caption's close box. Each
// step waits for the window it leads to.
TEST_F(TrayMenuProgram, X11TheReportsMenuOpensChartsAndAboutClosesByItsCloseBox) {
    if (const std::string missing = MissingTool({"xvfb-run", "xdotool", "xwininfo", "timeout"}); !missing.empty())
        GTEST_SKIP() << missing << " is not installed";
    qntest::PrivateHome home;
    qntest::ProgramResult r;
    ASSERT_NO_FATAL_FAILURE(StoreMondayRun(&r));
    // The points of the same start: Process, View and the icon; About's picture (box 1000) fills
    // its client area, so that the caption's close box lies just above its top right corner.
    const std::string start = tmp_.file("start.png");
    r = Play("grab " + start + "\nwhere #1002\nwhere #1003\nwhere tray\n" + std::string(kRunAndView) +
             "rclick tray\npick 10\nidle\nwhere #1000\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::map<std::string, std::string> p = qntest::ScriptPoints(r.out);
    for (const char* key : {"#1002", "#1003", "tray", "#1000"}) ASSERT_TRUE(p.count(key)) << key << "\n" << r.out;
    int cx = 0, cy = 0;
    std::istringstream(p.at("#1000")) >> cx >> cy;
    const std::string close = std::to_string(cx + 606 / 2 - 10) + " " + std::to_string(cy - 251 / 2 - 11);
    const std::string about = "^Quillane.+ Log Vazozaza$";  // its title: the product word with the registered sign
    const std::string log = tmp_.file("x11.log");
    const std::string shell =
        "exec >'" + log + "' 2>&1\n" + qntest::X11WaitFunctions() +
        "'" + std::string(QN_PROGRAM_PATH) + "' & pid=$!\n"
        "waitscreen || exit 1\n"
        "waitfor 'Quillane Log Vazozaza' || exit 1\n" + qntest::X11WaitDrawn(start, p.at("#1002")) +
        "xdotool mousemove " + p.at("#1002") + " click 1\n"
        // View until the run is done and the Summary opens (View says "Click Process" before).
        "for i in $(seq 150); do xdotool mousemove " + p.at("#1003") + " click 1;"
        " xdotool search --name '^Summary Report$' >/dev/null 2>&1 && break; sleep 0.2; done\n"
        "waitfor 'Summary Report' && echo summary\n"
        // Reports (R), then down its items to Charts; a grayed item would take no Return
        "xdotool mousemove " + p.at("tray") + " click 3\nxdotool type r\nxdotool key Down Down Down Down Down Return\n"
        "timeout 120 xdotool search --sync --name '^Charts Report - All Files$' >/dev/null && echo charts\n"
        // About, the menu's first item, in front; its close box takes it away
        "xdotool mousemove " + p.at("tray") + " click 3\nxdotool key Down Return\n"
        "timeout 120 xdotool search --sync --name '" + about + "' >/dev/null && echo about\n"
        "xdotool mousemove " + close + " click 1\n"
        "waitgone '" + about.substr(1, about.size() - 2) + "' && echo about-closed\n"
        "waitfor 'Charts Report - All Files' && echo charts-again\n"
        "kill -0 $pid && echo alive\n";
    const std::string said = RunOnDisplay(shell, log, &r);
    for (const char* step : {"summary", "charts", "about", "about-closed", "charts-again", "alive"})
        EXPECT_NE(said.find(std::string(step) + "\n"), std::string::npos) << step << "\n" << said << r.err;
}

}  // namespace
