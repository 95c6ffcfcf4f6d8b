// File operation requests: at once on the calling thread, or through the I/O worker pools while
// the kernel switches tasks and the pools exist.
#include "diagnostics/base/iorequest.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/tasks.h"
#include "diagnostics/base/worker_pool.h"

namespace {

// Decides for each file request whether it runs on the calling thread or goes to one of two worker
// pools, and manages the life of those pools. Limits and priorities start at marker values
// (0xFFFF, -1) that mean "not set"; the setters replace them before CreateIOWorkerPools reads the
// settings and starts the pools. From then on RunIORequest picks a pool by the calling task,
// PollIOCompletions brings finished requests back, and ShutdownIOWorkerPools drains and destroys
// what exists.
bool gNotYetCreated = true;
bool gPoolsExist = false;
uint16_t gMaxWorkers = 0xFFFF;
uint16_t gMaxDedicated = 0xFFFF;
int32_t gWorkerPrio = -1;
int32_t gDedicatedPrio = -1;
int32_t gDiskWorkers = 0;
int32_t gDedicatedWorkers = 0;
CWorkerPool* gDiskPool = nullptr;
CWorkerPool* gDedicatedPool = nullptr;
std::vector<ZWTaskHandle> gDedicatedTasks;
IOStatistics gStats{};
void (*gRunStatsResetHook)() = nullptr;
constexpr size_t kWorkerStack = 0x10000;

}  // namespace

void InitIORequest(IORequest* request, int32_t value1, int32_t value2) {
    if (!request) return;
    memset(static_cast<void*>(request), 0, sizeof *request);
    request->flags &= ~7u;
    request->value1 = value1;
    request->value2 = value2;
    request->handleWord = -1;
    // Zero is a valid file descriptor, so the zero fill alone could not mean "none".
    request->fileHandle = -1;
}

int32_t RunIORequest(IORequest* request, IORequestRoutine routine, int useWorker, int wait) {
    if (!request) return 0;
    // Clears bits 0 and 1 only; the value 4 set by the caller survives.
    request->flags &= ~3u;
    request->routine = routine;
    CWorkerPool* pool = nullptr;
    // The pool may still be null here, when the disk pool was configured with zero workers; the
    // request then runs inline like one without a kernel.
    if (ZWTaskKernelRunning() && useWorker && gPoolsExist) pool = IsDedicatedIOTask() ? gDedicatedPool : gDiskPool;
    if (pool) return pool->Run(request, wait != 0);
    request->result = routine ? routine(request) : 4125;
    // Without `wait` the caller gets 0, but the status of an inline run is already in
    // request->result.
    return wait ? request->result : 0;
}

int CreateIOWorkerPools(void* unused) {
    (void)unused;
    // Set to false only after a full success, so a failed attempt can be repeated.
    // ShutdownIOWorkerPools does not set it back, so a later call returns 0 until
    // ResetIOPoolsForTest.
    if (!gNotYetCreated) return 0;
    if (gMaxWorkers == 0xFFFF) gMaxWorkers = 64;
    // Must follow the line above, because an unset dedicated limit takes over the disk limit: with
    // both unset, both defaults become 64.
    if (gMaxDedicated == 0xFFFF) gMaxDedicated = gMaxWorkers;
    gDiskWorkers = static_cast<uint16_t>(DiagSettingInt("QNSetup", "MaxWorkers", gMaxWorkers));
    // The dedicated count is capped at 64 whatever the settings say; a value of 100 gives 64.
    gDedicatedWorkers = std::min<int32_t>(static_cast<uint16_t>(DiagSettingInt("QNSetup", "MaxDedicatedWorkers", gMaxDedicated)), 64);
    if (gWorkerPrio == -1) gWorkerPrio = DiagSettingInt("QNSetup", "WorkerPrio", 1);
    if (gDedicatedPrio == -1) gDedicatedPrio = DiagSettingInt("QNSetup", "DedicatedWorkerPrio", 1);
    LoadQueueUserAPC();
    bool ok = true;
    if (gDiskWorkers > 0) {
        gDiskPool = CWorkerPool::Create("Disk IO", gDiskWorkers, nullptr, kWorkerStack, 1, gWorkerPrio);
        ok = gDiskPool && gDiskPool->Start();
    }
    if (ok && gDedicatedWorkers > 0) {
        gDedicatedPool = CWorkerPool::Create("Dedicated IO", gDedicatedWorkers, nullptr, kWorkerStack, 1, gDedicatedPrio);
        ok = gDedicatedPool && gDedicatedPool->Start();
    }
    if (!ok) {
        // One pool may be running when the other fails, so both are undone and neither is left
        // half in use.
        for (CWorkerPool** p : {&gDiskPool, &gDedicatedPool}) {
            if (!*p) continue;
            (*p)->Stop();
            CWorkerPool::Destroy(p);
        }
        return 0;
    }
    gNotYetCreated = false;
    gPoolsExist = true;
    return 1;
}

int ShutdownIOWorkerPools() {
    UnloadQueueUserAPC();
    while (CWorkerPool* pool = FirstWorkerPool()) {
        // Requests still out belong to waiting tasks: let them come back first.
        while (pool->Pending() > 0) {
            PollIOCompletions();
            if (pool->Pending() > 0) ThreadSleepMillis(1);
        }
        pool->Stop();
        // Destroy receives the address of the local variable, so the matching global has to be
        // cleared here or it would keep pointing at the destroyed pool.
        if (pool == gDiskPool) gDiskPool = nullptr;
        if (pool == gDedicatedPool) gDedicatedPool = nullptr;
        CWorkerPool::Destroy(&pool);
    }
    gPoolsExist = false;
    gDedicatedTasks.clear();
    return 1;
}

int StopIOWorkerPools() {
    for (CWorkerPool* p = FirstWorkerPool(); p; p = p->Next()) p->Stop();
    return 1;
}

bool IOWorkerPoolsExist() { return gPoolsExist; }
CWorkerPool* DiskIOPool() { return gDiskPool; }
CWorkerPool* DedicatedIOPool() { return gDedicatedPool; }

void PollIOCompletions() {
    RetryUnsentRequests();
    CollectCompletedRequests();
}

void GetIOStatistics(IOStatistics* out, bool reset) {
    // Entries 2 and 3 are sampled at the time of the call. The copy is made before the reset, so
    // the caller receives the figures that the reset then wipes.
    gStats.values[2] = gDiskPool ? gDiskPool->Workers() : 0;
    gStats.values[3] = gDiskPool ? gDiskPool->Pending() : 0;
    if (out) *out = gStats;
    if (reset) {
        gStats = IOStatistics{};
        for (CWorkerPool* p = FirstWorkerPool(); p; p = p->Next()) p->ResetStatistics();
    }
}

void GetRunStatistics(IOStatistics* out, bool reset) {
    GetIOStatistics(out, reset);
    if (reset && gRunStatsResetHook) gRunStatsResetHook();
}

void SetRunStatisticsResetHook(void (*hook)()) { gRunStatsResetHook = hook; }

void ResetIOPoolsForTest() {
    if (FirstWorkerPool() || gPoolsExist) ShutdownIOWorkerPools();
    gNotYetCreated = true;
    gMaxWorkers = gMaxDedicated = 0xFFFF;
    gWorkerPrio = gDedicatedPrio = -1;
    gDiskWorkers = gDedicatedWorkers = 0;
}

int SetDefaultMaxWorkers(uint16_t value) {
    if (gPoolsExist) return 0;
    // This is only the default handed to the settings lookup, so a MaxWorkers key in the settings
    // file wins over it.
    gMaxWorkers = value;
    return 1;
}

int SetDefaultMaxDedicatedWorkers(uint16_t value) {
    if (gPoolsExist) return 0;
    gMaxDedicated = value;
    return 1;
}

int SetWorkerPrio(int32_t value) {
    if (gPoolsExist) return 0;
    // Unlike the worker limits, a value other than -1 replaces the settings file, since the key is
    // read only while the priority is still -1.
    gWorkerPrio = value;
    return 1;
}

int SetDedicatedWorkerPrio(int32_t value) {
    if (gPoolsExist) return 0;
    gDedicatedPrio = value;
    return 1;
}

void GetIOWorkerLimits(int16_t* diskWorkers, int16_t* dedicated) {
    int32_t disk = gPoolsExist ? gDiskWorkers : (gMaxWorkers == 0xFFFF ? 64 : gMaxWorkers);
    if (diskWorkers) *diskWorkers = static_cast<int16_t>(disk);
    if (dedicated) *dedicated = -1;
}

int RegisterDedicatedIOTask() {
    ZWTaskHandle current = ZWTaskGetCurrent();
    if (std::find(gDedicatedTasks.begin(), gDedicatedTasks.end(), current) != gDedicatedTasks.end()) return 1;
    // There are at most as many dedicated tasks as dedicated workers: with 2 workers a third task
    // gets 0. The count is 0 until CreateIOWorkerPools has run, so earlier registrations are
    // refused.
    if (static_cast<int32_t>(gDedicatedTasks.size()) >= gDedicatedWorkers) return 0;
    gDedicatedTasks.push_back(current);
    return 1;
}

int IsDedicatedIOTask() {
    if (!gDedicatedPool) return 0;
    ZWTaskHandle current = ZWTaskGetCurrent();
    return std::find(gDedicatedTasks.begin(), gDedicatedTasks.end(), current) != gDedicatedTasks.end() ? 1 : 0;
}

int32_t SaturateToIntMax(int64_t value) {
    // A negative value counts as overflowed too: both -1 and 3,000,000,000 give 2147483647.
    if (value < 0 || value > 2147483647) return 2147483647;
    return static_cast<int32_t>(value);
}

void IncrementSaturated(int32_t* counter) {
    if (!counter) return;
    // Once at the maximum the counter stays there, which avoids signed overflow; a negative
    // counter is moved to the maximum as well.
    if (*counter < 0 || *counter == 2147483647) *counter = 2147483647;
    else ++*counter;
}
