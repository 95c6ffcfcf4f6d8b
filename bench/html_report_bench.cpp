// The HTML report after a large run: 100 generated Format 7 logs drawing on 1 000 000 users, read
// headless with every analysis and every page switch on, once without a report ("CreateReport"
// 0) and once followed by the HTML report, each in its own child process. The rows give both
// times, the whole run against the read alone (the target is at most 1.3), the MB of pages and
// pictures written and the time of each report step.
//
// Measured on the shared 8-core machine (load 6 to 15), 14 December 2026, 100 files of 30 000
// lines, 886 557 users: read alone 3.2 to 3.5 s (runs vary by some 15 %); the report 0.86 to 1.07 s
// for 105 MB of pages and pictures (1.39 to 1.57 s before large pages were written in pieces),
// the whole run 1.19 to 1.33 times the read, peak 241 MB (338 MB before). Step 1 (the main protocol
// page: every client user's id and client version, some 40 MB) takes 0.53 to 0.59 s, of which some
// 0.3 s is the first sort of the run's event log by action and user; step 15 (the units' page,
// some 55 MB) 0.1 to 0.2 s; step 13 (an hourly chart per action) 0.08 s. What is left is mostly
// that sort, the charts' drawing and compression, and the kernel's copying of the pages. Together
// with the event log that sorts a byte at a time: read alone 2.7 to 2.9 s, the report 0.63 to
// 0.75 s (step 1 0.31 to 0.35 s), the whole run 1.17 to 1.30 times the read, peak 380 MB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_run.h"
#include "core/preferences.h"
#include "core/run_display.h"
#include "core/table_lookups.h"
#include "core/vozeveva_app.h"
#include "loggen/log_generator.h"
#include "output/html_report.h"
#include "platform/os/folders.h"

namespace {

constexpr int kFiles = 100;
constexpr int32_t kUsers = 1000000;

const char* const kSwitches[] = {
    "Quillane", "Pop", "Voice", "Imap", "Web", "Smtp", "Nntp", "Ftp", "Cifs", "Ldap", "Finger",
    "Gateway Activity", "Activity by IP Address", "OU Activity", "Actions", "CliVer", "Users Daily Activity",
    "Login Details", "PColOutPut", "UserActivityOutPut", "HourlyActivityOutPut", "IPActivityOutPut",
    "StatControlOutPut", "OUActivityOutPut",
};

struct RunFigures {
    double readSeconds = 0;
    double reportSeconds = 0;
    double stepSeconds[19] = {};
    int64_t writtenBytes = 0;
    int64_t users = 0;
    bool failed = false;
};

int64_t TreeBytes(const std::string& folder) {
    int64_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec)) total += static_cast<int64_t>(entry.file_size(ec));
    }
    return total;
}

// One headless run over the logs; with `report` the HTML report's steps follow, each timed.
RunFigures RunOnce(const std::string& logs, const std::string& reportFolder, bool report) {
    RunFigures f;
    Preferences& prefs = GetPreferences();
    for (const char* key : kSwitches) SetSettingByName(key, 1, SettingsKeyTable, prefs);
    SetSettingByName("EnableFiltering", 0, SettingsKeyTable, prefs);
    SetSettingByName("SaveData", 0, SettingsKeyTable, prefs);
    SetSettingByName("CreateReport", 0, SettingsKeyTable, prefs);
    SetSettingByName("Report", 1, SettingsKeyTable, prefs);
    SetSettingByName("FrequentUsers", 10, SettingsKeyTable, prefs);
    prefs.SetText(pref::ReportFolder, reportFolder);
    GetProcessingState() = ProcessingState{};
    InstallHtmlReportHooks();
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    app.SetRunDisplay(&display);
    const auto readStart = std::chrono::steady_clock::now();
    app.StartFolderRun(logs);
    while (app.HasRunWork()) app.RunStep();
    f.readSeconds = benchrun::Seconds(readStart);
    f.users = std::atoll(app.BuildRunSummary().Value("users").c_str());
    if (!report) return f;
    const auto reportStart = std::chrono::steady_clock::now();
    int step = 0;
    while (step != 19) {
        GetProcessingState().ReportStep = step;
        const auto stepStart = std::chrono::steady_clock::now();
        const int next = GetHtmlReport().RunStep(app, RunWindow::Main);
        if (step >= 0 && step < 19) f.stepSeconds[step] = benchrun::Seconds(stepStart);
        step = next;
    }
    f.reportSeconds = benchrun::Seconds(reportStart);
    f.failed = !GetHtmlReport().FirstFailure().empty();
    f.writtenBytes = TreeBytes(reportFolder);
    GetHtmlReport().SetApp(nullptr);
    return f;
}

void BM_HtmlReportAfterLargeRun(benchmark::State& state) {
    const int64_t linesPerFile = state.range(0);
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_html_report_bench");
    if (home.Root().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string logs = home.Root() + "/logs";
    std::filesystem::create_directories(logs);
    int64_t logBytes = 0;
    if (!benchrun::WriteGeneratedLogs(logs, "s%03d.log", kFiles, linesPerFile, kUsers, 1000, 2026, &logBytes)) {
        state.SkipWithError("the logs could not be generated");
        return;
    }
    RunFigures readOnly, whole;
    int64_t readPeak = 0, wholePeak = 0;
    for (auto _ : state) {
        const bool ok1 = benchrun::RunInChild([&] { return RunOnce(logs, home.Root() + "/R0", false); }, &readOnly, &readPeak);
        const bool ok2 = benchrun::RunInChild([&] { return RunOnce(logs, home.Root() + "/R1", true); }, &whole, &wholePeak);
        if (!ok1 || !ok2 || whole.failed) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(whole.readSeconds + whole.reportSeconds);
    }
    const double wholeSeconds = whole.readSeconds + whole.reportSeconds;
    state.counters["read_only_s"] = readOnly.readSeconds;
    state.counters["with_report_s"] = wholeSeconds;
    state.counters["report_s"] = whole.reportSeconds;
    state.counters["whole_of_read"] = readOnly.readSeconds > 0 ? wholeSeconds / readOnly.readSeconds : 0;
    state.counters["written_MB"] = static_cast<double>(whole.writtenBytes) / 1e6;
    state.counters["log_MB"] = static_cast<double>(logBytes) / 1e6;
    state.counters["users"] = static_cast<double>(whole.users);
    state.counters["peak_MB"] = static_cast<double>(wholePeak) / 1e6;
    std::string steps;
    for (int s = 0; s < 19; ++s) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%d:%.0f", s ? " " : "", s, whole.stepSeconds[s] * 1000);
        steps += text;
    }
    state.SetLabel("step ms " + steps);
}

// 100 files of 30 000 lines: about 950 000 of the million users log in.
BENCHMARK(BM_HtmlReportAfterLargeRun)->Arg(30000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
