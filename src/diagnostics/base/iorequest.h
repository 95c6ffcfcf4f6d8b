// The record in which the file layer hands every blocking file-system call to RunIORequest.
// No worker pool is ever started here, so each request runs at once on the calling thread.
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
};

// Zero-fills the request, stores the two values, sets the handle fields to -1.
void InitIORequest(IORequest* request, int32_t value1, int32_t value2);
// Runs the request's routine (at once, on this thread); returns its result when `wait` is
// non-zero, else 0.
int32_t RunIORequest(IORequest* request, IORequestRoutine routine, int useWorker, int wait);

// Worker pools: never created in this program.
int CreateIOWorkerPools(void* unused);
int ShutdownIOWorkerPools();
int StopIOWorkerPools();
int SetDefaultMaxWorkers(uint16_t value);
int SetDefaultMaxDedicatedWorkers(uint16_t value);
int SetWorkerPrio(int32_t value);
int SetDedicatedWorkerPrio(int32_t value);
void GetIOWorkerLimits(int16_t* diskWorkers, int16_t* dedicated);
int RegisterDedicatedIOTask();
int IsDedicatedIOTask();
int32_t SaturateToIntMax(int64_t value);
void IncrementSaturated(int32_t* counter);
