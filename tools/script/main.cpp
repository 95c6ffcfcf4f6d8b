// qn-script: runs the program's own start-up and message loop in this process, headless (or on the
// X display with --x11), under temporary folders, and plays a script against its windows.
//
//   qn-script [--script FILE] [--home DIR] [--set KEY=VALUE]... [--x11] [--size W H] [--rez FILE]
//             [--country-data FOLDER]  (the folder of "ip-to-country.csv", else the program's)
//             [FILE.qnl]
//
// Without --home the four XDG folders (settings, state, documents, runtime) are made under a new
// temporary folder, removed at the end. Exit status: 0 the script ran; 1 the start-up or an output
// failed; 2 a bad argument or a script line that could not be read or carried out (its number on
// stderr). For tests: --record-display FILE writes the calls the run makes on its display during the
// script, --record-effects FILE the windows it asks to open and what its sounds play, and
// --await-second-start MS waits after start-up for another start to hand over; --step-times prints
// the number of idle steps and the longest (for benchmarks).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ip_country.h"
#include "core/start_options.h"
#include "core/vozeveva_app.h"
#include "diagnostics/base/clock.h"
#include "output/chart_files.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "program_setup.h"
#include "runtime/startup.h"
#include "viewer/stats_windows.h"
#include "script_desktop.h"
#include "script_lines.h"
#include "viewer/protocol_report_window.h"

namespace {

const char* kSelf = "qn-script";

int Usage() {
    std::fprintf(stderr,
                 "usage: %s [--script FILE] [--home DIR] [--set KEY=VALUE]... [--x11] [--size W H] [--rez FILE] "
                 "[--country-data FOLDER] [FILE.qnl]\n",
                 kSelf);
    return 2;
}

bool ParseInt(const char* text, long min, long max, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max) return false;
    *out = v;
    return true;
}

uint64_t FakeClockMicros() { return qnui::NowMs() * 1000; }

// The four folders the program keeps its files in, under one home.
bool PrepareHome(const std::string& home) {
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"XDG_CONFIG_HOME", "config"},
                   {"XDG_STATE_HOME", "state"},
                   {"XDG_DOCUMENTS_DIR", "documents"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    if (mkdir(home.c_str(), 0700) != 0 && errno != EEXIST) return false;
    for (const auto& f : folders) {
        const std::string path = home + "/" + f.folder;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        setenv(f.variable, path.c_str(), 1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scriptPath, home, rez, file, record, effects, countryData;
    long awaitMs = 0;
    std::vector<std::string> startArgs;
    long width = 1280, height = 1024;
    bool x11 = false, stepTimes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--script") {
            if (!value(&scriptPath)) return Usage();
        } else if (a == "--home") {
            if (!value(&home) || home.empty()) return Usage();
        } else if (a == "--set") {
            if (!value(&v)) return Usage();
            startArgs.push_back("--set");
            startArgs.push_back(v);
        } else if (a == "--x11") {
            x11 = true;
        } else if (a == "--size") {
            if (i + 2 >= argc || !ParseInt(argv[i + 1], 200, 4096, &width) || !ParseInt(argv[i + 2], 200, 4096, &height))
                return Usage();
            i += 2;
        } else if (a == "--rez") {
            if (!value(&rez)) return Usage();
        } else if (a == "--country-data") {
            if (!value(&countryData) || countryData.empty()) return Usage();
        } else if (a == "--step-times") {
            stepTimes = true;
        } else if (a == "--record-display") {
            if (!value(&record)) return Usage();
        } else if (a == "--record-effects") {
            if (!value(&effects)) return Usage();
        } else if (a == "--await-second-start") {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], 1, 600000, &awaitMs)) return Usage();
            ++i;
        } else if (!a.empty() && a[0] != '-' && file.empty()) {
            file = a;
        } else {
            return Usage();
        }
    }

    // The IP-to-country data from another folder than the program's (a test's own ranges).
    if (!countryData.empty()) ResetCountryLoader(countryData);

    std::vector<ScriptLine> lines;
    if (!scriptPath.empty()) {
        std::ifstream in(scriptPath, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", kSelf, scriptPath.c_str());
            return 2;
        }
        std::stringstream all;
        all << in.rdbuf();
        int bad = 0;
        if (!ParseScript(all.str(), &lines, &bad, true)) {
            std::fprintf(stderr, "%s: %s:%d: not a script line\n", kSelf, scriptPath.c_str(), bad);
            return 2;
        }
    }
    if (!file.empty()) startArgs.push_back(file);
    StartOptions options;
    std::string error;
    if (!ParseStartArguments(startArgs, &options, &error) || options.scheduled) {
        std::fprintf(stderr, "%s: %s\n", kSelf, error.c_str());
        return 2;
    }

    // A fresh home unless one is given; the temporary one goes at the end.
    std::string temporary;
    if (home.empty()) {
        char pattern[] = "/tmp/qn-script.XXXXXX";
        if (!mkdtemp(pattern)) {
            std::fprintf(stderr, "%s: no temporary folder can be made\n", kSelf);
            return 1;
        }
        temporary = home = pattern;
    }
    if (!PrepareHome(home)) {
        std::fprintf(stderr, "%s: the folders under %s cannot be made\n", kSelf, home.c_str());
        if (!temporary.empty()) std::filesystem::remove_all(temporary);
        return 1;
    }

    // The screen first: headless unless --x11 asks for the display.
    if (x11) {
        if (!InitWindowSystemX11(static_cast<int>(width), static_cast<int>(height))) {
            std::fprintf(stderr, "%s: the display cannot be opened\n", kSelf);
            if (!temporary.empty()) std::filesystem::remove_all(temporary);
            return 1;
        }
    } else {
        InitWindowSystem(static_cast<int>(width), static_cast<int>(height), true);
    }
    // The window system's and the framework's clocks follow the fake clock, so that waits are exact.
    qnui::UseFakeClock(true, 1000);

    SetStartOptions(options);
    SetStartupArguments(argc, argv);
    std::vector<const char*> fileArgs{argv[0]};
    for (const std::string& f : options.files) fileArgs.push_back(f.c_str());
    const std::string commandLine = BuildCommandLine(static_cast<int>(fileArgs.size()), fileArgs.data());
    SetApplicationMain(RunVozevevaApp);
    InstallProgramHooks();
    InstallStatsWindows();
    InstallProtocolReportWindows();
    SetRawClockSource(&FakeClockMicros);
    ScriptPlayerOptions playerOptions;
    playerOptions.lines = &lines;
    playerOptions.rezPath = rez;
    playerOptions.recordPath = record;
    playerOptions.stepTimes = stepTimes;
    playerOptions.effectsPath = effects;
    playerOptions.awaitSecondStartMs = awaitMs;
    PrepareScriptPlayer(playerOptions);
    SetDesktopLoop(&PlayScript);
    FrameworkWinMain(nullptr, nullptr, commandLine.c_str(), 1);
    // As the program does: charts still being drawn are let go before the folders go.
    StopChartWorkers();

    int status = ScriptStatus();
    const RunOutcome& outcome = GetRunOutcome();
    if (!ScriptStarted()) {
        // Without errors the start handed over to another instance (same runtime folder): done.
        for (const std::string& line : outcome.errors) std::fprintf(stderr, "%s: %s\n", kSelf, line.c_str());
        status = outcome.errors.empty() && outcome.exitStatus == 0 ? 0 : 1;
    }
    std::fflush(stdout);
    ShutdownWindowSystem();
    if (!temporary.empty()) std::filesystem::remove_all(temporary);
    return status;
}
