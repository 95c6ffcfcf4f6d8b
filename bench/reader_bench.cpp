// The readers of Format 8 statistics files and of web access logs on generated logs: a whole
// scheduled-style run over a folder of one log of 250 000, 1 000 000 and 4 000 000 lines, every
// analysis on, in a child process so that its peak memory is its own. Beside the run's lines/s and
// MB/s each row gives `wc -l`'s MB/s on the same file, the longest idle step, the peak memory per
// million records (Format 8) or requests (web), the time per line against the smallest size, and
// for web logs webalizer's lines/s on the same requests in the combined access-log format.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench_run.h"
#include "core/preferences.h"
#include "core/reader_tables.h"
#include "core/run_display.h"
#include "core/table_lookups.h"
#include "core/vozeveva_app.h"
#include "loggen/log_generator.h"
#include "platform/os/folders.h"

namespace {

constexpr int64_t kBaseLines = 250000;
enum BenchKind { kFormat8 = 0, kWeb = 1 };

const char* const kAnalyses[] = {
    "Quillane", "Pop",  "Voice", "Imap", "Web", "Smtp", "Nntp", "Ftp", "Cifs", "Ldap", "Finger",
    "Gateway Activity", "Activity by IP Address", "OU Activity", "Actions", "CliVer", "Users Daily Activity",
    "Login Details", "Conference", "Folder\t", "Document", "Performance", "WebIP",
};

// The generated logs, one folder per kind and size, and a private settings folder for the runs
// (with an empty configuration for Webalizer).
benchrun::GeneratedLogFolders& Folders() {
    static benchrun::GeneratedLogFolders folders(GetTemporaryFolder(), "qn_reader_bench");
    static const bool configured = [] {
        if (folders.Root().empty()) return false;
        std::filesystem::create_directories(folders.Root() + "/home/webalizer");
        std::ofstream(folders.Root() + "/home/webalizer.conf") << "# empty: every default\n";
        return true;
    }();
    (void)configured;
    return folders;
}

// The folder of the log (made on first use; for web logs also the combined-format file beside
// the folder); empty on failure.
std::string LogFolder(BenchKind kind, int64_t lines, int64_t* bytes) {
    return Folders().Folder(
        lines * 2 + kind, std::string("logs-") + (kind == kWeb ? "web-" : "f8-") + std::to_string(lines),
        [&](const std::string& folder, int64_t* size) {
            LogGenOptions o;
            o.kind = kind == kWeb ? LogKind::kWeb : LogKind::kFormat8;
            o.seed = 2026;
            o.lines = lines;
            o.users = 10000;
            o.addresses = kind == kWeb ? 20000 : 1000;
            if (WriteGeneratedLog(o, (folder + "/log.txt").c_str(), size) != 0) return false;
            if (kind != kWeb) return true;
            o.kind = LogKind::kWebCombined;
            return WriteGeneratedLog(o, (folder + ".combined.log").c_str(), nullptr) == 0;
        },
        bytes);
}

struct RunFigures {
    double seconds = 0;
    double longestStep = 0;
    int64_t steps = 0;
    int64_t lines = 0;
    int64_t skipped = 0;
    int64_t records = 0;  // Format 8 records and samples, or web requests
    int64_t residentBefore = 0;
    int32_t state = 0;
};

RunFigures RunReaders(const std::string& folder) {
    RunFigures f;
    f.residentBefore = benchrun::ResidentBytes();
    Preferences& prefs = GetPreferences();
    for (const char* key : kAnalyses) SetSettingByName(key, 1, SettingsKeyTable, prefs);
    for (const char* key : {"EnableFiltering", "SaveData", "CreateReport", "Loadiptocountry"}) {
        SetSettingByName(key, 0, SettingsKeyTable, prefs);
    }
    CVozevevaApp app;
    InstallReaderHooks();
    CHeadlessRunDisplay display;
    app.SetRunDisplay(&display);
    const auto start = std::chrono::steady_clock::now();
    app.StartFolderRun(folder);
    while (app.HasRunWork()) {
        const auto step = std::chrono::steady_clock::now();
        app.RunStep();
        f.longestStep = std::max(f.longestStep, benchrun::Seconds(step));
        ++f.steps;
    }
    f.seconds = benchrun::Seconds(start);
    const RunSummary summary = app.BuildRunSummary();
    f.lines = std::atoll(summary.Value("lines").c_str());
    f.skipped = std::atoll(summary.Value("lines.skipped").c_str());
    f.records = std::atoll(summary.Value("web.requests").c_str()) + std::atoll(summary.Value("records").c_str()) +
                std::atoll(summary.Value("perf.samples").c_str());
    f.state = app.State();
    return f;
}

double gBaseNsPerLine[2] = {0, 0};

void BM_ReaderRun(benchmark::State& state) {
    const BenchKind kind = static_cast<BenchKind>(state.range(0));
    const int64_t lines = state.range(1);
    int64_t fileBytes = 0;
    const std::string folder = LogFolder(kind, lines, &fileBytes);
    if (folder.empty()) {
        state.SkipWithError("cannot write the generated log");
        return;
    }
    const double wc = benchrun::ToolSeconds({"wc", "-l", folder + "/log.txt"});
    RunFigures worst;
    int64_t peak = 0;
    // The figures are the fastest run's, as wc -l's are its fastest of three: a run slowed by other
    // work on the machine says nothing about the reader. (The Time column is the runs' mean.)
    double fastest = 0;
    for (auto _ : state) {
        RunFigures f;
        int64_t p = 0;
        if (!benchrun::RunInChild([&] { return RunReaders(folder); }, &f, &p) || f.state != kStateDone ||
            f.lines != lines || f.skipped != 0) {
            state.SkipWithError("the run failed, read another line count or skipped lines");
            return;
        }
        state.SetIterationTime(f.seconds);
        if (fastest == 0 || f.seconds < fastest) fastest = f.seconds;
        peak = std::max(peak, p);
        worst.longestStep = std::max(worst.longestStep, f.longestStep);
        worst.records = f.records;
        worst.steps = f.steps;
        worst.residentBefore = f.residentBefore;
    }
    const double mb = static_cast<double>(fileBytes) / 1e6;
    const double nsPerLine = fastest * 1e9 / static_cast<double>(lines);
    if (lines == kBaseLines) gBaseNsPerLine[kind] = nsPerLine;
    const double millions = static_cast<double>(worst.records) / 1e6;
    state.counters["lines/s"] = static_cast<double>(lines) / fastest;
    state.counters["MB/s"] = mb / fastest;
    state.counters["wc_MB/s"] = wc > 0 ? mb / wc : 0;
    state.counters["%_of_wc"] = wc > 0 ? 100.0 * wc / fastest : 0;
    state.counters["ns/line"] = nsPerLine;
    state.counters["vs_1x"] = gBaseNsPerLine[kind] > 0 ? nsPerLine / gBaseNsPerLine[kind] : 0;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_MB/M_rec"] = millions > 0 ? static_cast<double>(peak) / 1e6 / millions : 0;
    state.counters["MB/M_rec"] =
        millions > 0 ? static_cast<double>(peak - worst.residentBefore) / 1e6 / millions : 0;
    state.counters["step_max_ms"] = worst.longestStep * 1e3;
    if (kind == kWeb) {
        // webalizer quiet, without DNS look-ups, its output in a private folder, on the same
        // requests in the combined format; its fastest of three runs, as for the reader.
        const std::string& root = Folders().Root();
        const double web = benchrun::ToolSeconds({"webalizer", "-c", root + "/home/webalizer.conf", "-Q", "-N", "0",
                                                  "-F", "clf", "-o", root + "/home/webalizer",
                                                  folder + ".combined.log"});
        const double webalizerRate = web > 0 ? static_cast<double>(lines) / web : 0;
        state.counters["webalizer_lines/s"] = webalizerRate;
        state.counters["x_webalizer"] = webalizerRate > 0 ? static_cast<double>(lines) / fastest / webalizerRate : 0;
    }
}
// First argument: 0 Format 8 (IP and OU columns, 10 000 users), 1 web log; second: lines.
BENCHMARK(BM_ReaderRun)
    ->Args({kFormat8, kBaseLines})
    ->Args({kFormat8, 4 * kBaseLines})
    ->Args({kFormat8, 16 * kBaseLines})
    ->Args({kWeb, kBaseLines})
    ->Args({kWeb, 4 * kBaseLines})
    ->Args({kWeb, 16 * kBaseLines})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
