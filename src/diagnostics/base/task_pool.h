// A pool of worker tasks of the cooperative kernel that run jobs: a routine with a user value, in
// one or more units, at three priorities, optionally cancellable, charged to the submitting task.
#pragma once
#include <cstdint>
#include <deque>

#include "diagnostics/base/tasks.h"

using TaskJobRoutine = void (*)(uintptr_t value);
using TaskJobWait = bool (*)(uintptr_t value);  // false: stop waiting

enum TaskJobFlags : uint32_t {
    kJobUrgent = 0x01, kJobLow = 0x02, kJobWaitForRoom = 0x04, kJobWaitDone = 0x08, kJobCancellable = 0x10,
    kJobRunOneNow = 0x20, kJobNotCharged = 0x40
};

struct CTaskJobList;

struct CTaskJob {
    CTaskJob* newer;
    CTaskJob* older;
    CTaskJobList* list;
    TaskJobRoutine routine;
    uintptr_t value;
    TaskJobRoutine done;
    int32_t deferred, released, running, charged;
    bool* doneFlag;
    ZWTaskHandle waitingTask;
    ZWTaskHandle owner;
    uint32_t flags;
    uint8_t cancelled;
    uint64_t submitMillis;
};

struct CTaskJobList {
    int32_t lowWater = 0, count = 0, highest = 0;
    CTaskJob* oldest = nullptr;
    CTaskJob* newest = nullptr;
};

struct TaskPoolStatistics {
    char name[256];
    int32_t workersCreated, workersActive, unitsRunning, waitingSubmitters, highestWaitingSubmitters;
    uint32_t jobsCompleted, capacity;
    int32_t partlyCount, partlyHighest, normalCount, normalHighest, lowCount, lowHighest, urgentCount, urgentHighest;
    int32_t recordsInUse, mostInUse;
    uint64_t lastLatencyMillis, highestLatencyMillis;
};

class CTaskPool {
public:
    // `creationValue` is the stack size of the worker tasks (0: the kernel's task default).
    CTaskPool(const char* name, int32_t capacity, int32_t workers, int32_t perTaskLimit, size_t creationValue);
    virtual ~CTaskPool();
    CTaskPool(const CTaskPool&) = delete;
    CTaskPool& operator=(const CTaskPool&) = delete;

    bool Submit(TaskJobRoutine routine, TaskJobRoutine done, TaskJobWait wait, uintptr_t value, int32_t units, uint32_t flags);
    bool RunOne(CTaskJob* job = nullptr);
    void Drain(TaskJobWait wait, uintptr_t value);
    void Cancel(ZWTaskHandle owner);
    void GetStatistics(TaskPoolStatistics* out) const;
    void ResetStatistics();

    int32_t WorkersCreated() const { return workersCreated_; }
    int32_t WorkersActive() const { return workersActive_; }
    int32_t ChargeOf(ZWTaskHandle task) const;
    static void ResetAllStatistics();

private:
    static void WorkerEntry(ZWTaskHandle handle);
    CTaskJob* PickJob();
    void MoveJob(CTaskJob* job, CTaskJobList* list);
    void AddCharge(ZWTaskHandle task, int32_t delta);
    void CompleteJob(CTaskJob* job);
    void WakeFreeWaiters();

    CTaskPool* next_ = nullptr;
    CTaskPool* previous_ = nullptr;
    char name_[256] = {};
    int32_t workersCreated_ = 0, workersActive_ = 0, unitsRunning_ = 0;
    int32_t limit_ = 0;
    bool stop_ = false;
    CTaskJob* jobs_ = nullptr;
    int32_t capacity_ = 0;
    uint32_t completed_ = 0;
    uint64_t lastLatency_ = 0, highestLatency_ = 0;
    ZWTaskSemaphore* semaphore_ = nullptr;
    CTaskJobList partly_, urgent_, normal_, low_, free_;
    int32_t waitingSubmitters_ = 0, highestWaiting_ = 0;
    std::deque<ZWTaskHandle> freeWaiters_;
    // Keys of the per-task properties: their addresses are unique to this pool.
    char chargeKey_ = 0, chargeWaitKey_ = 0, runningKey_ = 0;
};
