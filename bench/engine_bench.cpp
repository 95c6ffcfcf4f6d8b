// The engine on generated Format 7 logs: a whole scheduled-style run (identification, reading in
// idle steps, the end of the run) over a folder of one log of 250 000, 1 000 000 and 4 000 000
// lines, every analysis on, 10 000 users and 1 000 addresses. Each run happens in a child process,
// so that its peak memory is its own. Beside the engine's lines/s and MB/s, each row gives `wc -l`'s
// MB/s on the same file, the longest idle step, the peak memory per million records and the time
// per line compared with the smallest size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_run.h"
#include "core/preferences.h"
#include "core/run_display.h"
#include "core/table_lookups.h"
#include "core/vozeveva_app.h"
#include "loggen/log_generator.h"
#include "platform/os/folders.h"

namespace {

using benchrun::ResidentBytes;
using benchrun::Seconds;

constexpr int64_t kBaseLines = 250000;

// The analyses a run can do on a Format 7 log, all switched on.
const char* const kAnalyses[] = {
    "Quillane", "Pop",  "Voice", "Imap", "Web", "Smtp", "Nntp", "Ftp", "Cifs", "Ldap", "Finger",
    "Gateway Activity", "Activity by IP Address", "OU Activity", "Actions", "CliVer", "Users Daily Activity",
    "Login Details", "Conference", "Folder\t", "Document",
};

// One folder per size with one generated log; a private settings folder for the runs.
benchrun::GeneratedLogFolders& Folders() {
    static benchrun::GeneratedLogFolders folders(GetTemporaryFolder(), "qn_engine_bench");
    return folders;
}

// The folder holding the log of `lines` lines, with fixed or variable dates (made on first use);
// empty on failure.
std::string LogFolder(int64_t lines, bool variableDates, int64_t* bytes) {
    return Folders().Folder(
        lines * 2 + variableDates, "logs-" + std::to_string(lines) + (variableDates ? "-variable" : ""),
        [&](const std::string& folder, int64_t* size) {
            LogGenOptions o;
            o.seed = 2026;
            o.lines = lines;
            o.users = 10000;
            o.addresses = 1000;
            o.days = 1;
            o.variableDates = variableDates;
            return WriteGeneratedLog(o, (folder + "/stats.log").c_str(), size) == 0;
        },
        bytes);
}

// Seconds `wc -l` takes over the file, the best of three runs (the file is in the page cache).
double WcSeconds(const std::string& path) { return benchrun::ToolSeconds({"wc", "-l", path}); }

// What the child reports back through its pipe.
struct RunFigures {
    double seconds = 0;
    double longestStep = 0;
    int64_t steps = 0;
    int64_t lines = 0;
    int64_t records = 0;
    int64_t bytes = 0;
    int64_t residentBefore = 0;
    int32_t state = 0;
};

// The run itself, in the child: the engine as a scheduled run drives it, one idle step at a time.
RunFigures RunEngine(const std::string& folder) {
    RunFigures f;
    f.residentBefore = ResidentBytes();
    Preferences& prefs = GetPreferences();
    for (const char* key : kAnalyses) SetSettingByName(key, 1, SettingsKeyTable, prefs);
    SetSettingByName("EnableFiltering", 0, SettingsKeyTable, prefs);
    SetSettingByName("SaveData", 0, SettingsKeyTable, prefs);
    SetSettingByName("CreateReport", 0, SettingsKeyTable, prefs);
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    app.SetRunDisplay(&display);
    const auto start = std::chrono::steady_clock::now();
    app.StartFolderRun(folder);
    while (app.HasRunWork()) {
        const auto step = std::chrono::steady_clock::now();
        app.RunStep();
        f.longestStep = std::max(f.longestStep, Seconds(step));
        ++f.steps;
    }
    f.seconds = Seconds(start);
    const RunSummary summary = app.BuildRunSummary();
    f.lines = std::atoll(summary.Value("lines").c_str());
    f.records = std::atoll(summary.Value("records").c_str());
    f.bytes = app.BytesRead();
    f.state = app.State();
    return f;
}

// Runs the engine in a child process; its peak resident memory comes from wait4.
bool RunInChild(const std::string& folder, RunFigures* figures, int64_t* peakBytes) {
    return benchrun::RunInChild([&folder] { return RunEngine(folder); }, figures, peakBytes);
}

double gBaseNsPerLine = 0;  // the 1x size's time per line, for the larger sizes' ratio

void BM_EngineRun(benchmark::State& state) {
    const int64_t lines = state.range(0);
    const bool variableDates = state.range(1) != 0;
    int64_t fileBytes = 0;
    const std::string folder = LogFolder(lines, variableDates, &fileBytes);
    if (folder.empty()) {
        state.SkipWithError("cannot write the generated log");
        return;
    }
    const double wc = WcSeconds(folder + "/stats.log");
    RunFigures worst;
    int64_t peak = 0;
    // The figures are the fastest run's, as wc -l's are its fastest of three: a run slowed by other
    // work on the machine says nothing about the engine. (The Time column is the runs' mean.)
    double fastest = 0;
    for (auto _ : state) {
        RunFigures f;
        int64_t p = 0;
        if (!RunInChild(folder, &f, &p) || f.state != kStateDone || f.lines != lines) {
            state.SkipWithError("the engine run failed or read another line count");
            return;
        }
        state.SetIterationTime(f.seconds);
        if (fastest == 0 || f.seconds < fastest) fastest = f.seconds;
        peak = std::max(peak, p);
        if (f.longestStep > worst.longestStep) worst.longestStep = f.longestStep;
        worst.records = f.records;
        worst.steps = f.steps;
        worst.residentBefore = f.residentBefore;
    }
    const double mb = static_cast<double>(fileBytes) / 1e6;
    const double nsPerLine = fastest * 1e9 / static_cast<double>(lines);
    if (lines == kBaseLines && !variableDates) gBaseNsPerLine = nsPerLine;
    const double millions = static_cast<double>(worst.records) / 1e6;
    state.counters["lines/s"] = static_cast<double>(lines) / fastest;
    state.counters["MB/s"] = mb / fastest;
    state.counters["wc_MB/s"] = wc > 0 ? mb / wc : 0;
    state.counters["%_of_wc"] = wc > 0 ? 100.0 * wc / fastest : 0;
    state.counters["ns/line"] = nsPerLine;
    state.counters["vs_1x"] = gBaseNsPerLine > 0 ? nsPerLine / gBaseNsPerLine : 0;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    // Per million records: the whole peak, and its growth over what the process held before the run
    // (code, libraries, the empty tables), which does not grow with the log.
    state.counters["peak_MB/M_rec"] = millions > 0 ? static_cast<double>(peak) / 1e6 / millions : 0;
    state.counters["MB/M_rec"] =
        millions > 0 ? static_cast<double>(peak - worst.residentBefore) / 1e6 / millions : 0;
    state.counters["step_max_ms"] = worst.longestStep * 1e3;
    state.counters["steps"] = static_cast<double>(worst.steps);
}
// Second argument 1: the same log with variable dates (month/day/year and 12-hour times).
BENCHMARK(BM_EngineRun)
    ->Args({kBaseLines, 0})
    ->Args({4 * kBaseLines, 0})
    ->Args({16 * kBaseLines, 0})
    ->Args({4 * kBaseLines, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
