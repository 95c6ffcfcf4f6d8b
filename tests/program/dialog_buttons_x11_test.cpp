// The real program on an X display of its own (xvfb-run), driven with xdotool as a user drives it:
// OK and Cancel of every dialog kind (open, folder, print, save) pressed with the pointer, and an
// item of each drop-down kind (a report's file chooser, a filter entry's criteria, a Speedtally
// entry's user list that also takes typing) picked with two clicks, one that opens the list and one
// on the item. The points come from qn-script on the same start (both draw the same screen); each
// step waits for the window it leads to, or for its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/pdf_read.h"
#include "support/test_support.h"
#include "x11_shell.h"

namespace {

bool Have(const char* tool) { return access((std::string("/usr/bin/") + tool).c_str(), X_OK) == 0; }

std::string Mon() { return qntest::FixturePath("qnl/Mon"); }

class DialogButtonsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "pdfinfo"})
            if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // The points that qn-script finds headless for `lines` under the settings.
    std::map<std::string, std::string> Find(const std::vector<std::string>& settings, const std::string& lines) {
        setenv("QN_HEADLESS", "1", 1);
        auto r = qntest::RunProgram(QN_PROGRAM_PATH, settings, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string script = tmp_.file("where.txt");
        qntest::WriteFileBytes(script, "grab " + Start() + "\n" + lines);
        std::vector<std::string> args = {"--script", script};
        args.insert(args.end(), settings.begin(), settings.end());
        r = qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        out_ = r.out;
        return qntest::ScriptPoints(r.out);
    }
    // The headless picture of the start, which the display must show around the first click's point
    // before the shell lines send it.
    std::string Start() const { return tmp_.file("start.png"); }
    // Runs the shell lines on a display of their own with the program started and drawn where FIRST,
    // the point of the first click, lies; what they echo.
    std::string Drive(const std::string& first, const std::string& lines) {
        const std::string log = tmp_.file("x11.log");
        const std::string shell = "exec >'" + log + "' 2>&1\n" + qntest::X11WaitFunctions() + "'" +
                                  std::string(QN_PROGRAM_PATH) + "' & pid=$!\n" +
                                  "waitscreen || exit 1\nwaitfor 'Quillane Log Vazozaza' || exit 1\n" +
                                  qntest::X11WaitDrawn(Start(), first) + lines +
                                  "kill -0 $pid && echo alive\nkill $pid; wait $pid\n";
        qntest::WriteFileBytes(tmp_.file("run.sh"), shell);
        unsetenv("QN_HEADLESS");
        const auto r = qntest::RunProgramWithin("/usr/bin/xvfb-run",
                                                {"-a", "-s", "-screen 0 1280x1024x24", "sh", tmp_.file("run.sh")},
                                                tmp_.path(), 600);
        setenv("QN_HEADLESS", "1", 1);
        return qntest::ReadFileBytes(log) + r.err;
    }
    static void ExpectSteps(const std::string& said, const std::vector<std::string>& steps) {
        for (const std::string& step : steps) EXPECT_NE(said.find(step + "\n"), std::string::npos) << step << "\n" << said;
    }
    qntest::TempDir tmp_;
    qntest::PrivateHome home_;
    std::string out_;
};

// The open dialog of the main window's Open File: Cancel, then a file named and OK.
TEST_F(DialogButtonsX11, TheOpenDialogsOkAndCancelTakeAClick) {
    const std::vector<std::string> settings = {"--set", "LogFolder=" + Mon(), "--set", "FolderMode=0"};
    std::map<std::string, std::string> p = Find(settings, "where #1024\nwhere-dialog open\n");
    for (const char* key : {"#1024", "dialog-ok", "dialog-cancel"}) ASSERT_TRUE(p.count(key)) << key << "\n" << out_;
    const std::string main = "Quillane Log Vazozaza";
    const std::string said = Drive(
        p["#1024"],
        "xdotool mousemove " + p["#1024"] + " click 1\n"
        "waitaway '" + main + "' && echo open-up\n"
        "xdotool mousemove " + p["dialog-cancel"] + " click 1\n"
        "waitfor '" + main + "' && echo open-cancelled\n"
        "xdotool mousemove " + p["#1024"] + " click 1\n"
        "waitaway '" + main + "' || exit 1\n"
        "xdotool type '" + Mon() + "/a.log'\n"
        "xdotool mousemove " + p["dialog-ok"] + " click 1\n"
        "waitfor '" + main + "' && echo open-chosen\n");
    ExpectSteps(said, {"open-up", "open-cancelled", "open-chosen", "alive"});
}

// The folder dialog of Settings' Browse, the print dialog and the PDF's save dialog through the
// notification icon's menu, and the Statistics report's file chooser.
TEST_F(DialogButtonsX11, FolderPrintAndSaveDialogsAndAFileChooserTakeTheirClicks) {
    const std::vector<std::string> settings = {"--set", "LogFolder=" + Mon(), "--set", "FolderMode=1", "--set",
                                               "Actions=1"};
    std::map<std::string, std::string> p =
        Find(settings,
             "where tray\nwhere #1001\nclick #1001\nidle\nwhere #1082\nwhere-dialog folder\nkey Escape\nidle\n"
             "where #1002\nwhere #1003\nclick #1002\nidle\nclick #1003\nidle\nwhere-dialog print\nwhere-dialog save\n"
             "where #1020\nclick #1020\nidle\nwhere #4004\nclick #4004\nidle\nwhere #4444\nwhere-item #4444 1\n"
             "windows\n");
    for (const char* key : {"tray", "#1001", "#1082", "dialog-ok", "dialog-cancel", "#1002", "#1003", "dialog-ok#2",
                            "dialog-cancel#2", "dialog-ok#3", "dialog-cancel#3", "#1020", "#4004", "#4444",
                            "#4444 item 1"})
        ASSERT_TRUE(p.count(key)) << key << "\n" << out_;
    const std::string main = "Quillane Log Vazozaza", summary = "Summary Report";
    const std::string pdf = tmp_.file("printed.pdf");
    // the tray menu: File (opened on its first item), P moves on to Print, Return opens it; the
    // menu reads the keys typed after the click that opened it in their order
    const std::string print = "xdotool mousemove $tray click 3\nxdotool type f\nxdotool type p\nxdotool key Return\n";
    const std::string said = Drive(
        p["#1001"],
        "tray='" + p["tray"] + "'\n"
        // Settings, its Browse: Cancel, then OK
        "xdotool mousemove " + p["#1001"] + " click 1\n"
        "waitaway '" + main + "' || exit 1\nsettings=\"$(front)\"\n"
        "xdotool mousemove " + p["#1082"] + " click 1\n"
        "waitaway \"$settings\" && echo folder-up\n"
        "xdotool mousemove " + p["dialog-cancel"] + " click 1\n"
        "waitfor \"$settings\" && echo folder-cancelled\n"
        "xdotool mousemove " + p["#1082"] + " click 1\n"
        "waitaway \"$settings\" || exit 1\n"
        "xdotool mousemove " + p["dialog-ok"] + " click 1\n"
        "waitfor \"$settings\" && echo folder-chosen\n"
        "xdotool key Escape\nwaitfor '" + main + "' || exit 1\n"
        + qntest::X11ProcessUntilSummary(p["#1002"], p["#1003"]) +
        "waitfor '" + summary + "' || exit 1\n"
        // Print: Cancel; then OK, and the PDF's save dialog: Cancel; then OK with a name
        + print + "waitaway '" + summary + "' && echo print-up\n"
        "xdotool mousemove " + p["dialog-cancel#2"] + " click 1\n"
        "waitfor '" + summary + "' && echo print-cancelled\n"
        + print + "waitaway '" + summary + "' || exit 1\nprinting=\"$(front)\"\n"
        "xdotool mousemove " + p["dialog-ok#2"] + " click 1\n"
        "waitaway \"$printing\" '" + summary + "' && echo save-up\n"
        "xdotool mousemove " + p["dialog-cancel#3"] + " click 1\n"
        "waitfor '" + summary + "' && echo save-cancelled\n"
        + print + "waitaway '" + summary + "' || exit 1\nprinting=\"$(front)\"\n"
        "xdotool mousemove " + p["dialog-ok#2"] + " click 1\n"
        "waitaway \"$printing\" '" + summary + "' || exit 1\n"
        "xdotool type '" + pdf + "'\n"
        "xdotool mousemove " + p["dialog-ok#3"] + " click 1\n"
        "waitfile '" + pdf + "' && echo saved\n"
        "waitfor '" + summary + "' || exit 1\n"
        // the Statistics report, its file chooser: one click opens the list, one picks the item
        "xdotool mousemove " + p["#1020"] + " click 1\n"
        "xdotool mousemove " + p["#4004"] + " click 1\n"
        "waitaway '" + summary + "' || exit 1\nstatistics=\"$(front)\"\necho \"$statistics\"\n"
        "xdotool mousemove " + p["#4444"] + " click 1\n"
        "xdotool mousemove " + p["#4444 item 1"] + " click 1\n"
        "waitaway \"$statistics\" && echo picked\necho \"$(front)\"\n");
    ExpectSteps(said, {"folder-up", "folder-cancelled", "folder-chosen", "print-up", "print-cancelled", "save-up",
                       "save-cancelled", "saved", "picked", "alive"});
    EXPECT_GT(qntest::PdfPages(pdf), 0) << said;
}

// The drop-downs in the entries of repeated lists: the criteria of a filter entry (Settings'
// Filters page) and the user list of a Speedtally entry, filled from a saved analysis, which also
// takes typing and so opens on its arrow. One click opens each list and one picks its second item;
// then what the program holds: the criteria stored by OK ("OS" when Settings opens again) and the
// user the search looked for (the table window of that user's lines).
TEST_F(DialogButtonsX11, TheDropDownsInListEntriesTakeTwoClicks) {
    // A search reads Format 8 logs: the saved analysis is one of such a log, whose users are
    // SYSTEM and dave.
    const std::string saved = tmp_.file("saved"), home = home_.root().path(),
                      tue = qntest::FixturePath("report_tables/Tue");
    setenv("QN_HEADLESS", "1", 1);
    auto r = qntest::RunProgram(QN_PROGRAM_PATH,
                                {"--scheduled", "--set", "LogFolder=" + tue, "--set", "SaveData=1", "--set",
                                 "Users Daily Activity=1", "--set", "SaveUsersActivity=1", "--set",
                                 "AnalysedDataFolder=" + saved},
                                tmp_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string analysis = saved + "/Tue.qnl";
    const auto play = [&](const std::string& at, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        qntest::WriteFileBytes(tmp_.file("lines.txt"), text);
        return qntest::RunProgram(QN_SCRIPT_PATH,
                                  {"--script", tmp_.file("lines.txt"), "--home", at, "--set", "LoadAnalyzedData=1"},
                                  tmp_.path());
    };
    // The saved analysis the Speedtally lists are filled from, and the file it searches, stored in
    // the home the program starts in.
    r = play(home, {"click #1001", "command 8011", "click #6012", "click #1454", "choose " + analysis, "click #1012",
                    "click #1000", "front Speedtally", "choose " + tue + "/c.log", "click #1082", "click #1012"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // The points, found in a copy of that home (the search there leaves the home as it was), and
    // the picture of the start in another (its writing would hold back the clicks that follow).
    const auto copyOfHome = [&](const std::string& name) {
        const std::string copy = tmp_.file(name);
        std::filesystem::create_directories(copy);
        for (const char* folder : {"config", "state"})
            std::filesystem::copy(home + "/" + folder, copy + "/" + folder, std::filesystem::copy_options::recursive);
        return copy;
    };
    r = play(copyOfHome("start"), {"grab " + Start()});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::string copy = copyOfHome("copy");
    // The screen before each list opens: its item is clicked once the list is drawn over it.
    const std::string filters = tmp_.file("filters.png"), speedtally = tmp_.file("speedtally.png");
    r = play(copy, {"where #1001", "click #1001", "where #1905", "command 8011", "where #1038", "click #1038",
                    "where #1102", "click #1102", "grab " + filters, "where-item #1111:0 1", "where #1012", "key Escape", "idle",
                    "where #1000", "click #1000", "front Speedtally", "where #21001", "click #21001", "idle",
                    "grab " + speedtally, "where-item #1112:1 1", "where #1002", "where #1005", "click #1112:1", "type dave", "click #1002",
                    "idle", "click #1005", "idle", "where-row #11137 0"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    std::map<std::string, std::string> p = qntest::ScriptPoints(r.out);
    for (const char* key : {"#1001", "#1905", "#1038", "#1102", "#1111:0 open", "#1111:0 item 1", "#1012", "#1000",
                            "#21001", "#1112:1 open", "#1112:1 item 1", "#1002", "#1005", "#11137 row 0"})
        ASSERT_TRUE(p.count(key)) << key << "\n" << r.out;
    // The second of the saved analysis's users, as its list offers them.
    r = qntest::RunProgram(QN_REPORT_TABLE_PATH, {"--load", analysis, "BuildUserIdChoiceList"}, tmp_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t second = r.out.find(';') + 1, end = r.out.find('=', second);
    ASSERT_NE(end, std::string::npos) << r.out;
    const std::string user = r.out.substr(second, end - second);
    const auto click = [&](const std::string& key) { return "xdotool mousemove " + p[key] + " click 1\n"; };
    const std::string said = Drive(
        p["#1001"], click("#1001") + "waitfor Settings || exit 1\n" + click("#1905") + click("#1038") + click("#1102") +
        qntest::X11WaitDrawn(filters, p["#1111:0 open"]) + click("#1111:0 open") +
        qntest::X11WaitCovered(filters, p["#1111:0 item 1"]) + click("#1111:0 item 1") + click("#1012") + "waitgone Settings && echo filter-picked\n" +
        click("#1000") + "waitfor Speedtally || exit 1\n" + click("#21001") +
        qntest::X11WaitDrawn(speedtally, p["#1112:1 open"]) + click("#1112:1 open") +
        qntest::X11WaitCovered(speedtally, p["#1112:1 item 1"]) + click("#1112:1 item 1") + click("#1002") +
        // View, then a double click on the first matched user, until that user's lines show: the
        // search takes a while on a busy machine
        "for i in $(seq 600); do " + click("#1005") + "xdotool mousemove " + p["#11137 row 0"] +
        " click --repeat 2 1; t=\"$(xdotool search --name ' -c.log$' getwindowname 2>/dev/null | head -n 1)\";"
        " [ -n \"$t\" ] && break; sleep 0.2; done\necho \"lines=$t\"\n");
    ExpectSteps(said, {"filter-picked", "lines=" + user + " -c.log", "alive"});
    // Settings opened again shows the criteria OK stored.
    r = play(home, {"click #1001", "command 8011", "text #1111"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("#1111=OS\n"), std::string::npos) << r.out;
}

}  // namespace
