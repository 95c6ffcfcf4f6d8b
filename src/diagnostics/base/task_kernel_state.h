// The task kernel's static state, shared by its entry points and its scheduler. Only the kernel's
// thread touches it, and only at yields.
#pragma once
#include <cstdint>
#include <unordered_set>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/tasks.h"

constexpr uint32_t kTaskCheckConstant = 0x5A57544Bu;

struct ZWKernel {
    ZWTaskTCB* current = nullptr;
    ZWTaskTCB* previous = nullptr;
    ZWTaskTCB* superhot = nullptr;
    ZWTaskTCB* idle = nullptr;
    uint32_t live = 0;
    ZWTaskList hot{nullptr, nullptr, "Hot"};
    ZWTaskList ready1{nullptr, nullptr, "ready1"};
    ZWTaskList ready2{nullptr, nullptr, "ready2"};
    ZWTaskList wait{nullptr, nullptr, "Wait"};
    ZWTaskList timed[kTimedBuckets];
    ZWTaskList* currentReady = &ready1;
    ZWTaskList* nextReady = &ready2;
    int32_t switchEnable = 0;
    int32_t ending = 0;
    int32_t hotBudget = 0;
    int32_t hotCountdown = 0;
    int32_t hotUsedThisPass = 0;
    int32_t hotHwmPerTask = 0;
    int32_t hotHwmPerLoop = 0;
    // Stack area of the one-way allocator (fibers off).
    char* areaLow = nullptr;
    size_t areaTotal = 0;
    size_t areaUsed = 0;
    void** currentArgument = nullptr;
    std::unordered_set<uintptr_t> handles;
    uint64_t runStartMicros = 0;   // when the running task's run began
    bool started = false;          // ZWTaskRunKernel has set the kernel up
    bool switchHappened = false;   // the first switch of the process is behind us
    bool firstYieldDone = false;
    TaskContext mainline;
    TaskContext endingContext;     // where a task that ends leaves its registers
    // Passes and timed waits.
    uint64_t passNumber = 0;
    uint64_t kernelRunsThisPass = 0;
    uint64_t lastScanMicros = 0;
    int lastBucket = 0;
    int lastBucketsScanned = 0;
    uint64_t lastPassEnd = 0;
    uint64_t lastSwitchEnd = 0;
    // Statistics.
    uint64_t statsStartMicros = 0;
    uint32_t secondsAtReset = 0;
    uint64_t epoch = 1;
    double passes = 0, switches = 0, idleRuns = 0, earlyWakes = 0, blockings = 0, hotSchedulings = 0;
    double switchesAtReset = 0;
    uint64_t longestGapMillis = 0, totalGapMillis = 0;
    double switchTimeTotal = 0, switchTimeMax = 0;
    uint64_t switchTimeCount = 0;
    uint32_t serialCounter = 0;
    ZWTaskHandle tracebackTask = 0;
};

ZWKernel& Kernel();
const ZWTaskSettings& KernelSettings();
ZWTaskSettings& MutableKernelSettings();
ZWTaskOptions& KernelOptions();
int& KernelIdleMode();
ZWTaskIdleCallback& KernelIdleCallback();
bool& KernelFibersRequired();

// Scheduler internals used by the entry points.
bool SwitchingEnabled();
ZWTaskTCB* ResolveTask(ZWTaskHandle task);  // none: the current task; invalid: null
void ZWTaskListMove(ZWTaskTCB* task, ZWTaskList* list);
void ZWTaskListMoveToFront(ZWTaskTCB* task);
void ZWTaskMakeReady(ZWTaskTCB* task);
void ZWTaskRequeue(ZWTaskTCB* task);
ZWTaskTCB* ZWTaskPickReady();
ZWTaskTCB* ZWTaskPickNext();
void HandleTaskSwitch(ZWTaskTCB* from, ZWTaskTCB* to);
// Switches away from the current task, which has just left the run lists (a wait).
void SwitchAwayFromCurrent();
void KernelTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ReadKernelSettings();
void ResetTaskStats(ZWTaskTCB* task);
uint64_t RunsThisPassOf(const ZWTaskTCB* task);
void FreeTaskRecord(ZWTaskTCB* task);
