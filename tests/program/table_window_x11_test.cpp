// The real program on an X display of its own (xvfb-run), driven with xdotool as a user drives it:
// Process, View, the Summary's Statistics Control entry, a double click on the table's first row,
// then Escape in the table window that opened. The program must still run and the table window be
// gone. The points are those qn-script finds headless for the same start (both draw the same
// screen); the X window carries the front window's title, which is how the table window is seen.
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

TEST(TableWindowDesktop, X11EscapeInAStatisticsTableClosesItAndTheProgramGoesOn) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo"})
        if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    qntest::TempDir tmp;
    qntest::PrivateHome home;
    setenv("QN_HEADLESS", "1", 1);
    // The Summary offers Statistics Control where the "Actions" setting is on.
    const std::vector<std::string> settings = {"--set", "LogFolder=" + std::string(QN_SAMPLES_DIR) + "/logs",
                                               "--set", "FolderMode=1", "--set", "Actions=1"};
    auto r = qntest::RunProgram(QN_PROGRAM_PATH, settings, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;

    // Where the boxes and the row are, and the table window's title, headless.
    const std::string script = tmp.file("where.txt");
    const std::string start = tmp.file("start.png");
    qntest::WriteFileBytes(script,
                           "grab " + start + "\nwhere #1002\nclick #1002\nidle\nwhere #1003\nclick #1003\nidle\nwhere #1020\nclick #1020\nidle\n"
                           "where #4004\nclick #4004\nidle\nwhere-row #1038 0\ndclick-row #1038 0\nidle\nwindows\n");
    std::vector<std::string> args = {"--script", script};
    args.insert(args.end(), settings.begin(), settings.end());
    r = qntest::RunProgram(QN_SCRIPT_PATH, args, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    std::map<std::string, std::string> p = qntest::ScriptPoints(r.out);
    for (const char* key : {"#1002", "#1003", "#1020", "#4004", "#1038 row 0"}) ASSERT_TRUE(p.count(key)) << key << "\n" << r.out;
    // The front window after the double click: the first title of the last `windows` listing.
    const size_t first = r.out.find("window=", r.out.find("#1038 row 0=at"));
    ASSERT_NE(first, std::string::npos) << r.out;
    const std::string table = r.out.substr(first + 7, r.out.find('\n', first) - first - 7);
    ASSERT_NE(table.find(" -"), std::string::npos) << "no table window in front: " << table;

    // The real program: each step waits, at most a bounded time, for the window it leads to.
    const std::string log = tmp.file("x11.log");
    const std::string summary = "Summary Report";
    const std::string shell =
        "exec >'" + log + "' 2>&1\n" + qntest::X11WaitFunctions() + "'" + std::string(QN_PROGRAM_PATH) +
        "' & pid=$!\n"
        "waitscreen || exit 1\nwaitfor 'Quillane Log Vazozaza' || exit 1\n" +
        qntest::X11WaitDrawn(start, p["#1002"]) + qntest::X11ProcessUntilSummary(p["#1002"], p["#1003"]) +
        "waitfor '" + summary + "' && echo summary\n"
        // The "Activity Analysis" category, then its "Statistics Control" entry: the program reads
        // the clicks in their order.
        "xdotool mousemove " + p["#1020"] + " click 1\n"
        "xdotool mousemove " + p["#4004"] + " click 1\n"
        "waitfor 'Statistics Report.*' && echo statistics\n"
        // A double click on the first row; should its two clicks come too far apart on a busy
        // machine, it is given again while the Statistics window is still in front.
        "for i in 1 2 3; do xdotool mousemove " + p["#1038 row 0"] + " click --repeat 2 --delay 60 1;"
        " for j in $(seq 100); do xdotool search --name '^" + table + "$' >/dev/null 2>&1 && break 2; sleep 0.1; done;"
        " done\n"
        "waitfor '" + table + "' && echo table-open\n"
        "xdotool key Escape\n"
        "waitgone '" + table + "' || echo table-still-open\n"
        "waitfor 'Statistics Report.*' && echo statistics-again\n"
        "kill -0 $pid && echo alive\n"
        "kill $pid; wait $pid\n";
    qntest::WriteFileBytes(tmp.file("run.sh"), shell);
    unsetenv("QN_HEADLESS");
    double seconds = 0;
    r = qntest::RunProgramWithin("/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "sh", tmp.file("run.sh")},
                                 tmp.path(), 600, &seconds);
    setenv("QN_HEADLESS", "1", 1);
    const std::string said = qntest::ReadFileBytes(log);
    EXPECT_NE(said.find("summary"), std::string::npos) << said << r.err;
    EXPECT_NE(said.find("statistics"), std::string::npos) << said << r.err;
    EXPECT_NE(said.find("table-open"), std::string::npos) << table << "\n" << said << r.err;
    EXPECT_EQ(said.find("table-still-open"), std::string::npos) << said;
    EXPECT_NE(said.find("statistics-again"), std::string::npos) << said;
    EXPECT_NE(said.find("alive"), std::string::npos) << said << r.err;
    EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
}

}  // namespace
