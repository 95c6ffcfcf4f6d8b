// The task kernel's costs: a switch among 2 and among 1,000 yielding tasks, blocking requests
// through a pool of 8 worker threads, and jobs through a pool of 16 worker tasks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/iorequest.h"
#include "diagnostics/base/task_pool.h"
#include "diagnostics/base/tasks.h"

namespace {

// Fixes the pool at 8 workers with no dedicated ones, so the figures do not depend on the settings
// in force. Other keys keep their defaults.
int BenchSetting(const char*, const char* key, int defaultValue) {
    if (strcmp(key, "MaxWorkers") == 0) return 8;
    if (strcmp(key, "MaxDedicatedWorkers") == 0) return 0;
    return defaultValue;
}

// Holds the hooks for the life of a benchmark function and puts the earlier ones back on leaving
// it.
struct QuietSettings {
    QuietSettings() {
        DiagHooks hooks;
        hooks.getSettingInt = BenchSetting;
        saved = SetDiagHooks(hooks);
    }
    ~QuietSettings() { SetDiagHooks(saved); }
    DiagHooks saved;
};

// Carries two values through the kernel's single argument pointer.
struct Run {
    int (*body)(void*);
    void* argument;
};

// Set inside the kernel and read by BM_TaskSwitch after RunKernel returns.
std::chrono::steady_clock::time_point gTasksStart, gTasksEnd;

int KernelMain(void* argument) {
    auto* run = static_cast<Run*>(argument);
    ZWTaskLeaveCritical(false);
    run->body(run->argument);
    // The body has made the tasks by now, and the yield hands the processor to them.
    gTasksStart = std::chrono::steady_clock::now();
    ZWTaskYield();
    gTasksEnd = std::chrono::steady_clock::now();
    ZWTaskEnterCritical(false);
    return 0;
}

void RunKernel(int (*body)(void*), void* argument) {
    void* current = nullptr;
    Run run{body, argument};
    ZWTaskRunKernel(64u << 20, &current, 0, KernelMain, &run);
}

int gYields = 0;
void Yielder(ZWTaskHandle) {
    for (int i = 0; i < gYields; ++i) ZWTaskYield();
}

int MakeYielders(void* count) {
    // The count travels in the pointer's own value; it is not an address.
    for (intptr_t i = 0; i < reinterpret_cast<intptr_t>(count); ++i) ZWTaskCreate(16384, Yielder, nullptr);
    return 0;
}

// Each task yields a fixed number of times; the figure is the time per switch while the tasks run
// (making the tasks and their stacks is not counted).
void BM_TaskSwitch(benchmark::State& state) {
    QuietSettings quiet;
    intptr_t tasks = state.range(0);
    // Keeps the total the same: 2 tasks yield 100,000 times each and 1,000 tasks 200 times,
    // 200,000 switches either way.
    gYields = static_cast<int>(200000 / tasks);
    uint64_t switches = 0;
    double seconds = 0;
    for (auto _ : state) {
        RunKernel(MakeYielders, reinterpret_cast<void*>(tasks));
        seconds += std::chrono::duration<double>(gTasksEnd - gTasksStart).count();
        switches += static_cast<uint64_t>(tasks) * static_cast<uint64_t>(gYields);
    }
    // This uses the kernel's own clock readings: 0.02 s for 200,000 switches is 100 ns. The rate
    // below uses the benchmark's timer, which also covers making the tasks, so the two are not
    // reciprocals.
    state.counters["ns/switch"] = seconds * 1e9 / static_cast<double>(switches);
    state.counters["switches/s"] = benchmark::Counter(static_cast<double>(switches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TaskSwitch)->Arg(2)->Arg(1000)->Unit(benchmark::kMillisecond);

constexpr int kRequestTasks = 100, kRequestsEach = 200;
// Does no input or output, so what is measured is the way through the pool.
int32_t SmallRequest(IORequest* request) {
    request->output = static_cast<uint32_t>(request->byteCount);
    return 0;
}
void Requester(ZWTaskHandle) {
    for (int i = 0; i < kRequestsEach; ++i) {
        IORequest r;
        InitIORequest(&r, 2, 0);
        r.byteCount = i;
        RunIORequest(&r, SmallRequest, 1, 1);
    }
}
int MakeRequesters(void*) {
    CreateIOWorkerPools();
    for (int i = 0; i < kRequestTasks; ++i) ZWTaskCreate(32768, Requester, nullptr);
    return 0;
}

// Blocking requests of 100 tasks through the disk pool of 8 worker threads.
void BM_RequestsThroughEightWorkers(benchmark::State& state) {
    QuietSettings quiet;
    uint64_t requests = 0;
    for (auto _ : state) {
        RunKernel(MakeRequesters, nullptr);
        // Taking the pools down is not counted. It has to be done each time, as MakeRequesters
        // creates them anew.
        state.PauseTiming();
        ShutdownIOWorkerPools();
        ResetIOPoolsForTest();
        state.ResumeTiming();
        requests += kRequestTasks * kRequestsEach;
    }
    state.counters["requests/s"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
}
// The work is done on other threads, which the main thread's processor time would not show.
BENCHMARK(BM_RequestsThroughEightWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kSubmitters = 10, kJobsEach = 2000;
CTaskPool* gPool = nullptr;
int gFinished = 0;
void NoWork(uintptr_t) {}
void Submitter(ZWTaskHandle) {
    // Sizes cycle through 1, 2 and 3 units, and the one-unit jobs (j = 0, 3, 6...) are the urgent
    // ones.
    for (int j = 0; j < kJobsEach; ++j) gPool->Submit(NoWork, nullptr, nullptr, 0, 1 + j % 3, kJobWaitForRoom | (j % 3 == 0 ? uint32_t{kJobUrgent} : 0u));
    gPool->Drain(nullptr, 0);
    ++gFinished;
}
// Deletes the pool only when all ten submitters have drained it and counted themselves, since
// until then they still use it.
void PoolOwner(ZWTaskHandle) {
    while (gFinished < kSubmitters) ZWTaskYield();
    delete gPool;
}
int MakeSubmitters(void*) {
    // Without this reset the second iteration would start at 10, and PoolOwner would delete the
    // pool under its submitters.
    gFinished = 0;
    gPool = new CTaskPool("bench", 64, 16, 0, 32768);
    for (int i = 0; i < kSubmitters; ++i) ZWTaskCreate(32768, Submitter, nullptr);
    ZWTaskCreate(32768, PoolOwner, nullptr);
    return 0;
}

// Jobs of 1 to 3 units from 10 submitting tasks to 16 worker tasks.
void BM_TaskPoolJobs(benchmark::State& state) {
    QuietSettings quiet;
    uint64_t jobs = 0;
    for (auto _ : state) {
        RunKernel(MakeSubmitters, nullptr);
        jobs += kSubmitters * kJobsEach;
    }
    state.counters["jobs/s"] = benchmark::Counter(static_cast<double>(jobs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TaskPoolJobs)->Unit(benchmark::kMillisecond);

}  // namespace
