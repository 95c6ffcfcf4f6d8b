// The record in which the file layer hands every blocking file-system call to RunIORequest. The
// program never starts the kernel or the pools, so each request runs at once on the calling thread;
// inside a running kernel with pools a request goes to a worker thread and only its task waits.
#pragma once
#include <cstdint>

struct IORequest;
using IORequestRoutine = int32_t (*)(IORequest* request);

struct IORequest {
    int32_t result;        // status returned by the routine (4125 when a worker finds no routine)
    uint32_t output;       // value produced by the operation
    int16_t handleWord;    // -1 after initialisation
    uint32_t flags;        // bits 0-2 cleared by InitIORequest, bits 0-1 again by RunIORequest;
                           // the value 4 marks a pending transfer
    IORequestRoutine routine;
    int32_t kind;          // the caller's operation number
    double duration;       // seconds the routine took on a worker
    int32_t value1;        // the two values given to InitIORequest
    int32_t value2;
    // Operation arguments, defined by the file layer.
    int32_t opCode;
    int32_t fileHandle;    // platform file descriptor, -1 when none
    int64_t byteCount;
    int64_t offset;
    void* ptrArgs[4];
    int32_t intArgs[3];
    void* findHandle;
    // Bookkeeping of the worker pools.
    uintptr_t waitingTask;
    uint64_t submitTime;
    void* pool;
    IORequest* queueLink;
};

// Zero-fills the request, stores the two values, sets the handle fields to -1.
void InitIORequest(IORequest* request, int32_t value1, int32_t value2);
// Runs the request's routine (at once, on this thread); returns its result when `wait` is
// non-zero, else 0.
int32_t RunIORequest(IORequest* request, IORequestRoutine routine, int useWorker, int wait);

// The I/O worker pools "Disk IO" and "Dedicated IO" (never created by this program).
int CreateIOWorkerPools(void* unused = nullptr);
int ShutdownIOWorkerPools();
int StopIOWorkerPools();
bool IOWorkerPoolsExist();
class CWorkerPool;
CWorkerPool* DiskIOPool();
CWorkerPool* DedicatedIOPool();
// Collects completed requests and wakes their tasks (the kernel calls it before every pick).
void PollIOCompletions();
struct IOStatistics {
    int32_t values[6];  // [2] disk workers, [3] disk requests pending
};
void GetIOStatistics(IOStatistics* out, bool reset);
void GetRunStatistics(IOStatistics* out, bool reset);
// The task pools' statistics reset, installed by the task-pool module.
void SetRunStatisticsResetHook(void (*hook)());
void ResetIOPoolsForTest();
int SetDefaultMaxWorkers(uint16_t value);
int SetDefaultMaxDedicatedWorkers(uint16_t value);
int SetWorkerPrio(int32_t value);
int SetDedicatedWorkerPrio(int32_t value);
void GetIOWorkerLimits(int16_t* diskWorkers, int16_t* dedicated);
int RegisterDedicatedIOTask();
int IsDedicatedIOTask();
int32_t SaturateToIntMax(int64_t value);
void IncrementSaturated(int32_t* counter);
