// The fixed cost of opening a window, without any report content: a bare report window of the
// Performance form with its tool bar, a bare counter-report form, and an empty User DN window
// (a file that selects no row), each opened, painted and closed on the headless screen. Medians of
// repeated openings by clock and by processor time, and the first opening in the process beside them.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "program_windows_bench.h"
#include "platform/ui/screen.h"
#include "platform/ui/testhooks.h"
#include "viewer/performance_report_window.h"
#include "viewer/performance_window.h"
#include "viewer/report_registry.h"
#include "viewer/report_windows.h"
#include "voiceweb/voice_openers.h"
#include "voiceweb/voiceweb_hooks.h"
#include "windows/application.h"
#include "windows/command_handler.h"

namespace {

struct StepTime {
    double clock = 0;
    double cpu = 0;
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

StepTime TimeOf(const std::function<void()>& step) {
    const double cpu = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    step();
    return StepTime{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    ProcessCpuSeconds() - cpu};
}

// How often an opening is repeated (QN_BENCH_REPEAT, 21 unless set).
int Repeats() {
    const char* v = std::getenv("QN_BENCH_REPEAT");
    const int r = v ? std::atoi(v) : 21;
    return r > 0 ? r : 21;
}

// The medians of a step repeated, clock and processor time each on its own.
StepTime MedianOf(const std::function<void()>& step) {
    std::vector<double> clock, cpu;
    for (int i = 0; i < Repeats(); ++i) {
        const StepTime t = TimeOf(step);
        clock.push_back(t.clock);
        cpu.push_back(t.cpu);
    }
    std::sort(clock.begin(), clock.end());
    std::sort(cpu.begin(), cpu.end());
    return StepTime{clock[clock.size() / 2], cpu[cpu.size() / 2]};
}

// What the program's idle loop does after a command, parked windows deleted as command 8000 would.
void Settle() {
    qnui::PumpMessages();
    DrainEventQueue();
    DeleteParkedReportWindows();
    qnui::PumpMessages();
}

// A report window of the form alone, opened, painted and closed as the framework does it.
void BareWindow(int16_t formId, int32_t toolBar) {
    auto* window = new CPerformanceReportWindow();
    if (window->OpenForm(formId, -1, 0, 0, -1, 0, 0, nullptr) != 0 || !window->GetForm()) {
        window->Dispose();
        return;
    }
    window->GetForm()->SetSizing(0, 0);
    if (toolBar) CReportWindows::SetupToolBar(window, toolBar);
    window->Show();
    window->BringToFront();
    qnui::PumpMessages();
    window->Dispose();
    qnui::PumpMessages();
}

void Report(benchmark::State& state, const char* name, const StepTime& first, const StepTime& median) {
    const std::string n(name);
    state.counters[n + "_first_ms"] = first.clock * 1000;
    state.counters[n + "_first_cpu_ms"] = first.cpu * 1000;
    state.counters[n + "_ms"] = median.clock * 1000;
    state.counters[n + "_cpu_ms"] = median.cpu * 1000;
}

void BM_WindowOpening(benchmark::State& state) {
    for (auto _ : state) {
        CFrameApplication* frame = benchwin::StartProgramWindows();
        if (!frame) {
            state.SkipWithError("the application did not start");
            break;
        }
        InstallPerformanceAndDiskUseWindows();
        InstallVoiceWebHooks();
        const auto performance = [] { BareWindow(1004, 11106); };
        const auto counter = [] { BareWindow(1010, 0); };
        const auto userDn = [] {
            OpenVsUserDnWindow("no such file");
            Settle();
        };
        const StepTime performanceFirst = TimeOf(performance);
        const StepTime counterFirst = TimeOf(counter);
        const StepTime userDnFirst = TimeOf(userDn);
        Report(state, "bare_performance", performanceFirst, MedianOf(performance));
        Report(state, "bare_counter", counterFirst, MedianOf(counter));
        Report(state, "empty_user_dn", userDnFirst, MedianOf(userDn));
        benchwin::StopProgramWindows(frame);
    }
}
BENCHMARK(BM_WindowOpening)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
