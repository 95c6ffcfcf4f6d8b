// The text report after a large run: 100 generated Format 7 logs drawing on 1 000 000 users, read
// once with every analysis on, then every text report written ("Report" 2, every output switch on).
// The rows give the report's time against the read's, the input MB/s of the report (log bytes over
// report seconds), the MB/s of the report files written and the longest report step.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_run.h"
#include "core/preferences.h"
#include "core/run_display.h"
#include "core/table_lookups.h"
#include "core/vozeveva_app.h"
#include "loggen/log_generator.h"
#include "output/text_report.h"
#include "platform/os/folders.h"

namespace {

// Measures writing the text reports separately from reading the logs they come from. The benchmark
// makes a temporary root, points the program's folders there through the environment, generates
// the logs and sets the preferences; then CVozevevaApp reads the folder step by step and
// GetTextReport() writes the reports step by step. The order matters: the environment is set
// before the preferences are fetched, and the read is finished before the first report step.
// Preferences, processing state and report writer are shared by the whole process, so they carry
// over between the two sizes unless reset.
constexpr int kFiles = 100;
constexpr int32_t kUsers = 1000000;

const char* const kSwitches[] = {
    "Quillane", "Pop", "Voice", "Imap", "Web", "Smtp", "Nntp", "Ftp", "Ldap", "Finger", "Gateway Activity",
    "Activity by IP Address", "Actions", "CliVer", "Users Daily Activity", "Login Details", "PColOutPut",
    "UserActivityOutPut", "HourlyActivityOutPut", "IPActivityOutPut", "StatControlOutPut",
};

using benchrun::Seconds;

// Counts files directly in the folder, not in its subfolders. A folder that cannot be opened sets
// ec and gives an empty loop, so the result is 0.
int64_t FolderBytes(const std::string& folder) {
    int64_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec)) total += static_cast<int64_t>(entry.file_size(ec));
    }
    return total;
}

void BM_TextReportsAfterLargeRun(benchmark::State& state) {
    const int64_t linesPerFile = state.range(0);
    std::string pattern = GetTemporaryFolder() + "/qn_text_report_bench_XXXXXX";
    // mkdtemp writes the chosen name over the X characters in pattern's own buffer, so pattern
    // must stay writable and alive until root has copied the name.
    const char* made = mkdtemp(pattern.data());
    if (!made) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = made;
    for (const char* sub : {"config", "state", "documents", "runtime", "logs"}) {
        std::filesystem::create_directories(root + "/" + sub);
    }
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/documents").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("QN_HEADLESS", "1", 1);
    int64_t logBytes = 0;
    if (!benchrun::WriteGeneratedLogs(root + "/logs", "s%03d.log", kFiles, linesPerFile, kUsers, 1000, 2026, &logBytes)) {
        state.SkipWithError("the logs could not be generated");
        return;
    }

    Preferences& prefs = GetPreferences();
    for (const char* key : kSwitches) SetSettingByName(key, 1, SettingsKeyTable, prefs);
    SetSettingByName("EnableFiltering", 0, SettingsKeyTable, prefs);
    SetSettingByName("SaveData", 0, SettingsKeyTable, prefs);
    SetSettingByName("CreateReport", 0, SettingsKeyTable, prefs);
    SetSettingByName("Report", 2, SettingsKeyTable, prefs);
    SetSettingByName("FrequentUsers", 10, SettingsKeyTable, prefs);
    // Each size starts as a fresh program would: the previous size's run is not "done" here.
    GetProcessingState() = ProcessingState{};
    InstallTextReportHooks();
    CVozevevaApp app;
    CHeadlessRunDisplay display;
    app.SetRunDisplay(&display);
    const auto readStart = std::chrono::steady_clock::now();
    app.StartFolderRun(root + "/logs");
    while (app.HasRunWork()) app.RunStep();
    const double readSeconds = Seconds(readStart);

    const std::string reports = CTextReportWriter::ReportFolder();
    double reportSeconds = 0, longestStep = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int step = 0;
        while (step != 19) {
            // RunStep takes no step number as an argument, so it is put in the processing state
            // before each call; the returned value is the next step, and 19 ends the loop.
            GetProcessingState().ReportStep = step;
            const auto stepStart = std::chrono::steady_clock::now();
            step = GetTextReport().RunStep(app, RunWindow::Main);
            longestStep = std::max(longestStep, Seconds(stepStart));
        }
        reportSeconds = Seconds(start);
        // UseManualTime makes this the reported time, so generating and reading the logs stay out
        // of it.
        state.SetIterationTime(reportSeconds);
    }
    const int64_t written = FolderBytes(reports);
    state.counters["read_s"] = readSeconds;
    state.counters["report_s"] = reportSeconds;
    state.counters["step_max_ms"] = longestStep * 1000;
    state.counters["report_of_read"] = readSeconds > 0 ? reportSeconds / readSeconds : 0;
    // Megabytes are 10^6 bytes: 200 MB of logs reported in 4 s give 50, however small the report
    // files are.
    state.counters["input_MB/s"] = reportSeconds > 0 ? static_cast<double>(logBytes) / 1e6 / reportSeconds : 0;
    state.counters["written_MB/s"] = reportSeconds > 0 ? static_cast<double>(written) / 1e6 / reportSeconds : 0;
    state.counters["users"] = std::atof(app.BuildRunSummary().Value("users").c_str());
    state.counters["log_MB"] = static_cast<double>(logBytes) / 1e6;
    // app is local while the report writer outlives this function, so its link to app is cleared
    // before app is destroyed.
    GetTextReport().SetApp(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// 100 files of 20 000 and 50 000 lines.
BENCHMARK(BM_TextReportsAfterLargeRun)->Arg(20000)->Arg(50000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
