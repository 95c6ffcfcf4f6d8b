// File operation requests: run at once on the calling thread, as no worker pool is ever started.
#include "diagnostics/base/iorequest.h"

#include <cstring>

#include "diagnostics/base/tasks.h"

namespace {

bool gPoolsExist = false;
uint16_t gMaxWorkers = 0xFFFF;
uint16_t gMaxDedicated = 0xFFFF;
int32_t gWorkerPrio = -1;
int32_t gDedicatedPrio = -1;

}  // namespace

void InitIORequest(IORequest* request, int32_t value1, int32_t value2) {
    if (!request) return;
    memset(static_cast<void*>(request), 0, sizeof *request);
    request->flags &= ~7u;
    request->value1 = value1;
    request->value2 = value2;
    request->handleWord = -1;
    request->fileHandle = -1;
}

int32_t RunIORequest(IORequest* request, IORequestRoutine routine, int useWorker, int wait) {
    (void)useWorker;  // a worker is only used inside a running kernel with pools, never here
    if (!request) return 0;
    request->flags &= ~3u;
    request->routine = routine;
    request->result = routine ? routine(request) : 4125;
    return wait ? request->result : 0;
}

int CreateIOWorkerPools(void* unused) {
    (void)unused;
    return 0;  // worker threads are not part of this program
}

int ShutdownIOWorkerPools() { return 1; }
int StopIOWorkerPools() { return 1; }

int SetDefaultMaxWorkers(uint16_t value) {
    if (gPoolsExist) return 0;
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
    gWorkerPrio = value;
    return 1;
}

int SetDedicatedWorkerPrio(int32_t value) {
    if (gPoolsExist) return 0;
    gDedicatedPrio = value;
    return 1;
}

void GetIOWorkerLimits(int16_t* diskWorkers, int16_t* dedicated) {
    if (diskWorkers) *diskWorkers = static_cast<int16_t>(gMaxWorkers == 0xFFFF ? 64 : gMaxWorkers);
    if (dedicated) *dedicated = -1;
}

int RegisterDedicatedIOTask() { return 0; }
int IsDedicatedIOTask() { return 0; }

int32_t SaturateToIntMax(int64_t value) {
    if (value < 0 || value > 2147483647) return 2147483647;
    return static_cast<int32_t>(value);
}

void IncrementSaturated(int32_t* counter) {
    if (!counter) return;
    if (*counter < 0 || *counter == 2147483647) *counter = 2147483647;
    else ++*counter;
}
