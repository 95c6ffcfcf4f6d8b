// The desktop program's run against the headless one: the engine bench's generated folder (one
// Format 7 log of 1 000 000 lines) processed from the main window with the details panel shown
// (qn-script, headless: click Process, open the details, idle to the end) and by `--scheduled` on
// the same folder. Both are whole processes, start-up included, the fastest of three runs each;
// the rows give their ratio and the desktop run's longest idle step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_run.h"
#include "loggen/log_generator.h"
#include "platform/os/folders.h"

namespace {

constexpr int64_t kLines = 1000000;

benchrun::GeneratedLogFolders& Folders() {
    static benchrun::GeneratedLogFolders folders(GetTemporaryFolder(), "qn_desktop_bench");
    return folders;
}

std::string LogFolder(int64_t* bytes) {
    return Folders().Folder(
        1, "logs-desktop",
        [](const std::string& folder, int64_t* size) {
            LogGenOptions o;
            o.seed = 2026;
            o.lines = kLines;
            o.users = 10000;
            o.addresses = 1000;
            o.days = 1;
            return WriteGeneratedLog(o, (folder + "/stats.log").c_str(), size) == 0;
        },
        bytes);
}

// Runs a program with its output in a file; true when it ended with status 0.
bool RunWithOutput(const std::vector<std::string>& args, const std::string& outPath, double* seconds) {
    std::vector<std::string> shell{"sh", "-c", ""};
    std::string command = "exec";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + outPath + "' 2>/dev/null";
    shell[2] = command;
    *seconds = benchrun::ToolSeconds(shell, 1);
    return *seconds > 0;
}

void BM_DesktopRun(benchmark::State& state) {
    int64_t bytes = 0;
    const std::string folder = LogFolder(&bytes);
    if (folder.empty()) {
        state.SkipWithError("cannot write the generated log");
        return;
    }
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_desktop_bench_home");
    const std::string script = home.Root() + "/script.txt", out = home.Root() + "/out.txt";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs("click #1002\nclick #1015\nidle\nstate\n", f);
        std::fclose(f);
    }
    const std::vector<std::string> desktop{QN_SCRIPT_PATH, "--step-times", "--script", script, "--set", "FolderMode=1",
                                           "--set", "LogFolder=" + folder};
    const std::vector<std::string> scheduled{QN_PROGRAM_PATH, "--scheduled", "--set", "LogFolder=" + folder};
    double bestDesktop = 0, bestScheduled = 0, longest = 0;
    for (auto _ : state) {
        double d = 0, s = 0;
        if (!RunWithOutput(desktop, out, &d)) {
            state.SkipWithError("the desktop run failed");
            return;
        }
        std::FILE* f = std::fopen(out.c_str(), "r");
        char line[256];
        bool done = false;
        while (f && std::fgets(line, sizeof line, f)) {
            double ms = 0;
            if (std::sscanf(line, "longest_step_ms=%lf", &ms) == 1 && ms > longest) longest = ms;
            if (std::string(line) == "state=7\n") done = true;
        }
        if (f) std::fclose(f);
        if (!done) {
            state.SkipWithError("the desktop run did not end in state 7");
            return;
        }
        if (!RunWithOutput(scheduled, out, &s)) {
            state.SkipWithError("the scheduled run failed");
            return;
        }
        state.SetIterationTime(d);
        if (bestDesktop == 0 || d < bestDesktop) bestDesktop = d;
        if (bestScheduled == 0 || s < bestScheduled) bestScheduled = s;
    }
    state.counters["desktop_s"] = bestDesktop;
    state.counters["scheduled_s"] = bestScheduled;
    state.counters["ratio"] = bestScheduled > 0 ? bestDesktop / bestScheduled : 0;
    state.counters["MB/s"] = static_cast<double>(bytes) / 1e6 / bestDesktop;
    state.counters["step_max_ms"] = longest;
}
BENCHMARK(BM_DesktopRun)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
