// The window sweep: scripted runs of the program open, one after the other, every kind of window a
// user can reach (the main window's buttons, View and the Summary's navigation, the report
// commands, row double clicks and the other drill-downs, and View after Open File on a web, a
// voice and a disk-use file), and in each press every key a user may press, type into every
// editable field, click every button, tab, icon, check box, radio button and popup, size,
// maximise, restore and close it. Run on the sample logs and on a folder of every log kind the
// generator writes, with the report settings on so that the Summary offers every entry. Nothing
// may crash, report a sanitizer error, take longer than 2 s a step (in the optimised build), stay open after its close or
// free a locked handle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// One window kind: how a user opens it, from the main window at the front.
struct Opener {
    std::string name;
    std::vector<std::string> lines;
    std::vector<std::string> before = {};  // lines before the mark (the window the opener starts from)
    // What the logs lack when the window cannot open on them (empty: it always opens).
    std::string without = {};
    // False: the lines open no window of the program (they hand something to the desktop).
    bool window = true;
};

const char* kMain = "front Quillane Log Vazozaza";

// The settings of the Settings window's Report page that the Summary's navigation entries need.
const std::vector<std::string> kReportSettings = {
    "Charts=1",  "Login Details=1", "Users Daily Activity=1", "OU Activity=1", "Actions=1",
    "Activity by IP Address=1", "Performance=1", "Conference=1", "Folder=1", "Document=1",
    "CreateReport=1", "Report=1"};

// The file chooser of a report window moved from "All Files" to the first file.
const std::vector<std::string> kFirstFile = {"click #4444", "key Space", "idle", "key Down", "key Return", "idle"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The windows of a folder run (Process, then each opener from the main window).
std::vector<Opener> FolderOpeners() {
    // The report windows first, over the run as Process left it; the main window's own buttons
    // after them, as their clicks may start another run or change the settings.
    std::vector<Opener> list = {
        {"View", {"click #1003", "idle"}},
        {"Stat Control > row", {"report 232", "idle", "dclick-row #1038 0", "idle"}},
        // Detail opens the selected row's event: a row is chosen first (a second apart from any
        // click before, which would make a double click on the fake clock).
        {"Stat Control > Detail",
         {"report 232", "idle", "wait 1000", "click #1038", "key Down", "idle", "click #1001", "idle"}},
        {"Stat Control of one file", Join({"report 232", "idle"}, kFirstFile)},
        {"Stat Control of one file > event", Join(Join({"report 232", "idle"}, kFirstFile), {"click #2010", "idle"}),
         {}, "the first file has no such event"},
        {"User Activity > row", {"report 233", "idle", "dclick-row #1038 0", "idle"}},
        {"Main Protocol > versions", {"report 237", "idle", "command 1507", "idle"}},
        {"All Files activity table", {"activity-table All Files", "idle"}},
    };
    for (int command : {207, 231, 232, 233, 234, 235, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 275})
        list.push_back({"report " + std::to_string(command), {"report " + std::to_string(command), "idle"}});
    // The Summary's navigation: a category's button, then its entry's picture (4000, 4002, ...).
    // An entry shows only where the run has its data.
    const struct {
        const char* name;
        int category;
        int entry;
        const char* without;
    } kNavigation[] = {
        {"Charts", 1079, 0, ""},
        {"Hourly Logins", 1079, 1, ""},
        {"Performance", 1021, 0, "no performance records"},
        {"User Activity", 1020, 0, ""},
        {"Organizational Unit", 1020, 1, "no organisational unit column"},
        {"Statistics Control", 1020, 2, "no statistics-control events"},
        {"IP Activity", 1020, 3, "no IP address column"},
        {"Conference", 1080, 0, "no conference opens"},
        {"Folder", 1080, 1, "no folder opens"},
        {"Document", 1080, 2, "no document opens"},
    };
    for (const auto& n : kNavigation)
        list.push_back({std::string("Summary > ") + n.name,
                        {"click #" + std::to_string(n.category), "idle", "click #" + std::to_string(4000 + 2 * n.entry), "idle"},
                        {"click #1003", "idle"},
                        n.without});
    // The Performance window's counter reports: one counter's, all counters' chart.
    list.push_back({"Summary > Performance > counter", {"click #1021", "idle", "click #4000", "idle", "click #2010", "idle"},
                    {"click #1003", "idle"}, "no performance records"});
    list.push_back({"Summary > Performance > all counters",
                    {"click #1021", "idle", "click #4000", "idle", "click #1008", "idle"}, {"click #1003", "idle"},
                    "no performance records"});
    // The "Html Report" entry hands the report's index page to the desktop (printed here).
    list.push_back({"Summary > Html Report", {"click #1079", "idle", "click #4004", "idle"}, {"click #1003", "idle"}, "",
                    false});
    // The drill-downs of the navigation's windows: a container's row.
    list.push_back({"Summary > Conference > row", {"click #1080", "idle", "click #4000", "idle", "dclick-row #1038 0", "idle"},
                    {"click #1003", "idle"}, "no conference opens"});
    const std::vector<Opener> buttons = {
        {"About", {"command 10", "idle"}},
        {"Data Comparison", {"click #2000", "idle"}},
        {"Live Stats", {"click #1039", "idle"}},
        {"Speedtally", {"click #1000", "idle"}},
        {"Settings", {"click #1001", "idle"}},
    };
    list.insert(list.end(), buttons.begin(), buttons.end());
    return list;
}

// The windows that View opens after Open File ran one file of a kind of its own: a web log, a
// voice statistics file, a disk-use list.
std::vector<Opener> SingleFileOpeners(const std::string& folder) {
    std::vector<Opener> list;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    auto first = [&](const char* prefix) {
        for (const std::string& n : names)
            if (n.rfind(prefix, 0) == 0) return folder + "/" + n;
        return std::string();
    };
    const struct {
        const char* name;
        const char* prefix;
    } kKinds[] = {{"Web Stats", "web"}, {"Voice Stats", "voice"}, {"Disk Use", "diskuse"}};
    for (const auto& k : kKinds) {
        const std::string file = first(k.prefix);
        if (file.empty()) {
            std::printf("sweep-skip %s: the folder holds no %s file\n", k.name, k.prefix);
            continue;
        }
        // The choice is armed before the click that opens the dialog, so that opening the window
        // again after a step closed it answers the dialog too.
        const std::vector<std::string> view = {"choose " + file, "click #1024", "idle", "click #1003", "idle"};
        list.push_back({k.name, view});
        // The web statistics' drill-downs: a host's row, an address's row.
        if (std::string(k.prefix) == "web") {
            list.push_back({"Web Stats > host", Join(view, {"command 7091", "idle", "dclick-row #1065 0", "idle"})});
            list.push_back({"Web Stats > address", Join(view, {"command 7093", "idle", "dclick-row #1130 0", "idle"})});
        }
    }
    return list;
}

std::string SweepScript(const std::vector<Opener>& openers, bool process, bool main) {
    // Links and documents are printed, not handed to the desktop.
    std::string script = std::string("launches\n") + (process ? "click #1002\nidle\n" : "");
    for (const Opener& o : openers) {
        script += std::string(kMain) + "\n";
        for (const std::string& l : o.before) script += l + "\n";
        if (o.window) script += "mark\n";
        for (const std::string& l : o.lines) script += l + "\n";
        if (o.window) script += "sweep " + o.name + "\n";
    }
    if (main) script += std::string(kMain) + "\nsweep-main Main window\n";
    return script;
}

struct SweepLine {
    std::string name;
    std::map<std::string, std::string> values;
};

std::vector<SweepLine> SweepLines(const std::string& out, std::vector<std::string>* faults) {
    std::vector<SweepLine> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("sweep-fault ", 0) == 0) {
            faults->push_back(line.substr(12));
            continue;
        }
        if (line.rfind("sweep ", 0) != 0) continue;
        const size_t classAt = line.find(" class=");
        if (classAt == std::string::npos) continue;
        SweepLine s;
        s.name = line.substr(6, classAt - 6);
        std::istringstream fields(line.substr(classAt + 1));
        std::string field;
        while (fields >> field) {
            const size_t eq = field.find('=');
            if (eq != std::string::npos) s.values[field.substr(0, eq)] = field.substr(eq + 1);
        }
        lines.push_back(s);
    }
    return lines;
}

class WindowSweep : public ::testing::Test {
protected:
    struct Totals {
        std::vector<SweepLine> swept;
        std::vector<std::string> faults, skips;
        std::string out;
    };

    // One scripted run of `openers` with `settings`; what it swept is added to `totals`.
    void Run(const std::vector<Opener>& openers, const std::vector<std::string>& settings, bool process, bool main,
             Totals* totals) {
        const std::string script = tmp_.file("sweep.txt"), home = tmp_.file("home");
        std::filesystem::remove_all(home);
        qntest::WriteFileBytes(script, SweepScript(openers, process, main));
        // A schedule set in the Settings window goes to a crontab file of the test's own.
        setenv("QN_CRONTAB_FILE", tmp_.file("crontab").c_str(), 1);
        std::vector<std::string> args = {"--script", script, "--home", home};
        for (const std::string& s : settings) args.insert(args.end(), {"--set", s});
        const auto r = qntest::RunProgram(QN_SCRIPT_PATH, args, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        const std::vector<SweepLine> swept = SweepLines(r.out, &totals->faults);
        totals->swept.insert(totals->swept.end(), swept.begin(), swept.end());
        totals->out += r.out;
        // An opener that could not open its window: the skip line, with what the logs lack.
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("sweep-skip ", 0) != 0) continue;
            const size_t colon = line.find(": ");
            const std::string name = line.substr(11, colon == std::string::npos ? std::string::npos : colon - 11);
            for (const Opener& o : openers)
                if (o.name == name && !o.without.empty()) line += " (the logs have " + o.without + ")";
            totals->skips.push_back(line);
        }
        // No handle was freed while locked, in the whole run.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home + "/state")) {
            if (!entry.is_regular_file()) continue;
            const std::string log = qntest::ReadFileBytes(entry.path().string());
            EXPECT_EQ(log.find("while it is locked"), std::string::npos) << entry.path();
        }
    }

    // The table of window kinds swept, then the skips.
    static void Print(const Totals& t) {
        std::printf("%-44s %-28s %4s %6s %5s %6s %4s %5s %8s\n", "window", "class", "keys", "fields", "typed", "clicks",
                    "tabs", "steps", "longest");
        int steps = 0, fields = 0;
        std::map<std::string, int> kinds;
        for (const SweepLine& s : t.swept) {
            auto v = [&](const char* k) { return s.values.count(k) ? s.values.at(k) : std::string("-"); };
            std::printf("%-44s %-28s %4s %6s %5s %6s %4s %5s %6sms\n", s.name.c_str(), v("class").c_str(),
                        v("keys").c_str(), v("fields").c_str(), v("typed").c_str(), v("clicks").c_str(),
                        v("tabs").c_str(), v("steps").c_str(), v("longest-ms").c_str());
            steps += std::atoi(v("steps").c_str());
            fields += std::atoi(v("fields").c_str());
            ++kinds[v("class")];
        }
        std::printf("%zu windows of %zu kinds swept, %d steps, %d fields typed into\n", t.swept.size(), kinds.size(),
                    steps, fields);
        for (const std::string& s : t.skips) std::printf("%s\n", s.c_str());
        std::fflush(stdout);
    }

    // Sweeps every window over a run of `folder` and over single files of it.
    Totals Sweep(const std::string& folder) {
        Totals t;
        Run(FolderOpeners(), Join({"FolderMode=1", "LogFolder=" + folder}, kReportSettings), true, true, &t);
        // The web statistics' summary views on, so that their tables are there to open rows of.
        Run(SingleFileOpeners(folder),
            Join({"FolderMode=0", "WebSummary=1", "WebHostSites=1", "WebOS=1", "WebIP=1", "WebByLocation=1"},
                 kReportSettings),
            false, false, &t);
        Print(t);
        EXPECT_GE(t.swept.size(), 40u) << t.out;
        // The Summary's "Html Report" entry opens no window of the program: it hands the report's
        // index page to the desktop.
        EXPECT_NE(t.out.find("/index.html\n"), std::string::npos) << "the Html Report entry opened nothing";
        for (const std::string& f : t.faults) ADD_FAILURE() << f;
        return t;
    }

    static bool Swept(const Totals& t, const std::string& name) {
        for (const SweepLine& s : t.swept)
            if (s.name == name) return true;
        return false;
    }

    qntest::TempDir tmp_;
};

TEST_F(WindowSweep, EveryWindowOnTheSampleLogs) {
    const Totals t = Sweep(std::string(QN_SAMPLES_DIR) + "/logs");
    // The sample logs have every kind of data but performance records and container opens.
    for (const char* name : {"View", "Summary > Charts", "Summary > Hourly Logins", "Summary > User Activity",
                             "Summary > Organizational Unit", "Summary > Statistics Control", "Summary > IP Activity",
                             "Stat Control > Detail", "Stat Control of one file > event", "Web Stats", "Voice Stats",
                             "Disk Use"})
        EXPECT_TRUE(Swept(t, name)) << name;
}

TEST_F(WindowSweep, EveryWindowOnAFolderOfEveryLogKind) {
    const std::string folder = tmp_.file("kinds");
    mkdir(folder.c_str(), 0700);
    const struct {
        const char* kind;
        const char* file;
    } kKinds[] = {{"format7", "stats7.log"}, {"format8", "stats8.log"}, {"diskuse", "diskuse.txt"},
                  {"voice", "voice.log"},    {"web", "web.log"},         {"combined", "access.log"}};
    for (const auto& k : kKinds) {
        const auto r = qntest::RunProgram(QN_LOGGEN_PATH,
                                          {"--kind", k.kind, "--seed", "81", "--lines", "400", "--users", "12", "-o",
                                           folder + "/" + k.file},
                                          tmp_.path());
        ASSERT_EQ(r.status, 0) << k.kind << ": " << r.err;
    }
    const Totals t = Sweep(folder);
    // Every kind of data is there: nothing may be skipped.
    for (const std::string& s : t.skips) ADD_FAILURE() << s;
}

// With the report settings as a fresh home has them the Summary's navigation column is empty: the
// Summary is swept as it is then, and a click where the entries would stand opens nothing.
TEST_F(WindowSweep, TheSummaryWithTheReportSettingsOff) {
    Totals t;
    const std::vector<Opener> openers = {
        {"View", {"click #1003", "idle"}},
        {"Summary > an empty column", {"click #4000", "idle"}, {"click #1003", "idle"}},
    };
    Run(openers, {"FolderMode=1", "LogFolder=" + std::string(QN_SAMPLES_DIR) + "/logs"}, true, false, &t);
    Print(t);
    EXPECT_TRUE(Swept(t, "View"));
    for (const std::string& f : t.faults) ADD_FAILURE() << f;
    ASSERT_EQ(t.skips.size(), 1u) << t.out;
    EXPECT_NE(t.skips[0].find("Summary > an empty column"), std::string::npos) << t.skips[0];
}

}  // namespace
