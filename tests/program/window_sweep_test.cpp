// The window sweep: one scripted run of the program opens, one after the other, every kind of
// window a user can reach (the main window's buttons, View and the Summary's navigation, the
// report commands, row double clicks and the other drill-downs), and in each presses every key a
// user may press, types into every editable field, clicks every button, tab, check box, radio
// button and popup, sizes, maximises, restores and closes it. Run on the sample logs and on a
// folder of every log kind the generator writes. Nothing may crash, report a sanitizer error, take
// longer than 2 s a step, stay open after its close or free a locked handle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// One window kind: how a user opens it, from the main window at the front after a run.
struct Opener {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> before = {};  // lines before the mark (the window the opener starts from)
};

const char* kMain = "front Quillane Log Vazozaza";

std::vector<Opener> Openers() {
    // The report windows first, over the run as Process left it; the main window's own buttons
    // after them, as their clicks may start another run or change the settings.
    std::vector<Opener> list = {
        {"View", {"click #1003", "idle"}},
        {"Stat Control > row", {"report 232", "idle", "dclick-row #1038 0", "idle"}},
        {"Stat Control > detail", {"report 232", "idle", "click #2010", "idle"}},
        {"User Activity > row", {"report 233", "idle", "dclick-row #1038 0", "idle"}},
        {"Main Protocol > versions", {"report 237", "idle", "command 1507", "idle"}},
        {"All Files activity table", {"activity-table All Files", "idle"}},
        {"Disk Use", {"command 7007", "idle"}},
        {"Web Stats", {"command 7083", "idle"}},
    };
    for (int command : {207, 231, 232, 233, 234, 235, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 275})
        list.push_back({nullptr, {"report " + std::to_string(command), "idle"}});
    // The Summary's navigation: each category's entries.
    const struct {
        int category;
        int entries;
    } kNavigation[] = {{1079, 3}, {1021, 1}, {1020, 4}, {1080, 3}};
    for (const auto& n : kNavigation)
        for (int e = 1; e <= n.entries; ++e)
            list.push_back({nullptr,
                            {"click #" + std::to_string(n.category), "idle", "click #" + std::to_string(4000 + e), "idle"},
                            {"click #1003", "idle"}});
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

std::string NameOf(const Opener& o) {
    if (o.name) return o.name;
    std::string name;
    for (const std::string& l : o.before) name += l == "idle" ? "" : l + " > ";
    for (const std::string& l : o.lines)
        if (l != "idle") name += (name.empty() || name.back() == ' ' ? "" : " > ") + l;
    return name;
}

std::string SweepScript() {
    // Links and documents are printed, not handed to the desktop.
    std::string script = "launches\nclick #1002\nidle\n";
    for (const Opener& o : Openers()) {
        script += std::string(kMain) + "\n";
        for (const std::string& l : o.before) script += l + "\n";
        script += "mark\n";
        for (const std::string& l : o.lines) script += l + "\n";
        script += "sweep " + NameOf(o) + "\n";
    }
    script += std::string(kMain) + "\nsweep-main Main window\n";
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
    // Sweeps every window over a run of `folder`; the table of window kinds goes to the output.
    void Sweep(const std::string& folder) {
        const std::string script = tmp_.file("sweep.txt"), home = tmp_.file("home");
        qntest::WriteFileBytes(script, SweepScript());
        // A schedule set in the Settings window goes to a crontab file of the test's own.
        setenv("QN_CRONTAB_FILE", tmp_.file("crontab").c_str(), 1);
        const auto r = qntest::RunProgram(
            QN_SCRIPT_PATH,
            {"--script", script, "--home", home, "--set", "FolderMode=1", "--set", "LogFolder=" + folder}, tmp_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        std::vector<std::string> faults;
        const std::vector<SweepLine> swept = SweepLines(r.out, &faults);
        std::printf("%-44s %-28s %4s %6s %5s %6s %4s %5s %8s\n", "window", "class", "keys", "fields", "typed", "clicks",
                    "tabs", "steps", "longest");
        int steps = 0, fields = 0;
        for (const SweepLine& s : swept) {
            auto v = [&](const char* k) { return s.values.count(k) ? s.values.at(k) : std::string("-"); };
            std::printf("%-44s %-28s %4s %6s %5s %6s %4s %5s %6sms\n", s.name.c_str(), v("class").c_str(),
                        v("keys").c_str(), v("fields").c_str(), v("typed").c_str(), v("clicks").c_str(),
                        v("tabs").c_str(), v("steps").c_str(), v("longest-ms").c_str());
            steps += std::atoi(v("steps").c_str());
            fields += std::atoi(v("fields").c_str());
        }
        std::printf("%zu windows swept, %d steps, %d fields typed into\n", swept.size(), steps, fields);
        // Openers with nothing to open on this folder (a protocol it has no logins of).
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("sweep-skip ", 0) == 0 || line.rfind("sweep-note ", 0) == 0) std::printf("%s\n", line.c_str());
        EXPECT_GE(swept.size(), 20u) << r.out;
        for (const std::string& f : faults) ADD_FAILURE() << f;
        // No handle was freed while locked, in the whole run.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home + "/state")) {
            if (!entry.is_regular_file()) continue;
            const std::string log = qntest::ReadFileBytes(entry.path().string());
            EXPECT_EQ(log.find("while it is locked"), std::string::npos) << entry.path();
        }
    }
    qntest::TempDir tmp_;
};

TEST_F(WindowSweep, EveryWindowOnTheSampleLogs) { Sweep(std::string(QN_SAMPLES_DIR) + "/logs"); }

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
    Sweep(folder);
}

}  // namespace
