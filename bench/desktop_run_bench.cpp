// The desktop program's run against the headless one: the engine bench's generated folder (one
// Format 7 log of 1 000 000 lines) processed from the main window with the details panel shown
// (qn-script, headless: click Process, open the details, idle to the end) and by `--scheduled` on
// the same folder. Both are whole processes, start-up included; the rows give the medians of five
// runs each, their ratio (by the clock and by processor time) and the desktop run's longest idle step.
#include <benchmark/benchmark.h>

#include <algorithm>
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

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The desktop run's figures from qn-script's output; true when it ended in state 7.
bool ReadDesktopOutput(const std::string& outPath, double* stepMs, double* stepCpuMs) {
    std::FILE* f = std::fopen(outPath.c_str(), "r");
    if (!f) return false;
    char line[256];
    bool done = false;
    while (std::fgets(line, sizeof line, f)) {
        std::sscanf(line, "longest_step_ms=%lf", stepMs);
        std::sscanf(line, "longest_step_cpu_ms=%lf", stepCpuMs);
        if (std::string(line) == "state=7\n") done = true;
    }
    std::fclose(f);
    return done;
}

// Each iteration runs the desktop and then the scheduled run on the same folder, so that a change
// in the machine's load falls on both; the rows give the medians of each and their ratio. One
// untimed run of each comes first: the log, the programs and their libraries are in memory for
// both. Each keeps its own home across the runs (the settings the first run saved).
void BM_DesktopRun(benchmark::State& state) {
    int64_t bytes = 0;
    const std::string folder = LogFolder(&bytes);
    if (folder.empty()) {
        state.SkipWithError("cannot write the generated log");
        return;
    }
    benchrun::PrivateHome home(GetTemporaryFolder(), "qn_desktop_bench_home");
    const std::string script = home.Root() + "/script.txt", out = home.Root() + "/out.txt";
    const std::string desktopHome = home.Root() + "/desktop";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs("click #1002\nclick #1015\nidle\nstate\n", f);
        std::fclose(f);
    }
    const std::vector<std::string> desktop{QN_SCRIPT_PATH, "--step-times", "--script", script, "--home", desktopHome,
                                           "--set", "FolderMode=1", "--set", "LogFolder=" + folder};
    const std::vector<std::string> scheduled{QN_PROGRAM_PATH, "--scheduled", "--set", "LogFolder=" + folder};
    double d = 0, s = 0, dCpu = 0, sCpu = 0, stepMs = 0, stepCpuMs = 0;
    if (!benchrun::RunProgram(desktop, out.c_str(), &d, &dCpu) ||
        !benchrun::RunProgram(scheduled, out.c_str(), &s, &sCpu)) {
        state.SkipWithError("a warm-up run failed");
        return;
    }
    std::vector<double> desktops, scheduleds, desktopCpus, scheduledCpus, steps, stepCpus;
    for (auto _ : state) {
        if (!benchrun::RunProgram(desktop, out.c_str(), &d, &dCpu)) {
            state.SkipWithError("the desktop run failed");
            return;
        }
        if (!ReadDesktopOutput(out, &stepMs, &stepCpuMs)) {
            state.SkipWithError("the desktop run did not end in state 7");
            return;
        }
        if (!benchrun::RunProgram(scheduled, out.c_str(), &s, &sCpu)) {
            state.SkipWithError("the scheduled run failed");
            return;
        }
        state.SetIterationTime(d);
        desktops.push_back(d);
        scheduleds.push_back(s);
        desktopCpus.push_back(dCpu);
        scheduledCpus.push_back(sCpu);
        steps.push_back(stepMs);
        stepCpus.push_back(stepCpuMs);
    }
    const double desktopS = Median(desktops), scheduledS = Median(scheduleds);
    state.counters["desktop_s"] = desktopS;
    state.counters["scheduled_s"] = scheduledS;
    state.counters["ratio"] = scheduledS > 0 ? desktopS / scheduledS : 0;
    const double desktopCpu = Median(desktopCpus), scheduledCpu = Median(scheduledCpus);
    state.counters["desktop_cpu_s"] = desktopCpu;
    state.counters["scheduled_cpu_s"] = scheduledCpu;
    state.counters["cpu_ratio"] = scheduledCpu > 0 ? desktopCpu / scheduledCpu : 0;
    state.counters["MB/s"] = desktopS > 0 ? static_cast<double>(bytes) / 1e6 / desktopS : 0;
    // The desktop run's longest idle step (median over the runs), by the clock and by its
    // processor time (on a loaded machine the clock also counts other programs' turns).
    state.counters["step_max_ms"] = Median(steps);
    state.counters["step_max_cpu_ms"] = Median(stepCpus);
}
BENCHMARK(BM_DesktopRun)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
