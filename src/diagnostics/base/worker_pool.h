// Pools of worker threads that run blocking requests for the task kernel: a task hands a request
// to a pool and waits; a worker runs it and puts it on the one completion queue, from which the
// kernel's thread collects it and wakes the task.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "diagnostics/base/iorequest.h"
#include "diagnostics/base/locks.h"
#include "diagnostics/base/threads.h"

constexpr int32_t kNoRoutineResult = 4125;

// A queue of requests linked through their queue link.
class CWorkQueue {
public:
    void Put(IORequest* request);
    bool TryPutList(IORequest* first);  // false when a worker holds the lock
    IORequest* Take();                  // waits for a request or the stop; none when stopped
    IORequest* TakeAll();               // none when empty or the lock is busy
    void Stop();
    void Reopen();                      // clears the stop flag
    CMutexEvent& Lock() { return lock_; }
    int32_t Count() const { return count_.load(); }

private:
    CMutexEvent lock_;
    std::atomic<int32_t> count_{0};
    std::atomic<uint8_t> stop_{0};
    IORequest* head_ = nullptr;
    IORequest* tail_ = nullptr;
};

// Handed to every worker thread of a pool.
struct WorkerBlock {
    int32_t liveWorkers = 0;
    std::atomic<uint8_t> stop{0};
    CWorkQueue* requests = nullptr;
    CWorkQueue* completions = nullptr;
    CMutexEvent lock;
};

class CWorkerPool {
public:
    static CWorkerPool* Create(const char* name, int32_t workers, ZWThreadRoutine routine, size_t stackSize,
                               int reserved, int priorityClass);
    static void Destroy(CWorkerPool** pool);
    virtual ~CWorkerPool();

    bool Start();
    void Stop();
    int32_t Run(IORequest* request, bool wait);
    bool MoveUnsent();  // true when nothing stays unsent

    const char* Name() const { return name_; }
    int32_t Workers() const { return workers_; }
    int32_t LiveWorkers();
    int32_t Pending() const { return pending_; }
    int32_t HighestPending() const { return highestPending_; }
    uint64_t LastLatency() const { return lastLatency_; }
    uint64_t HighestLatency() const { return highestLatency_; }
    uint64_t LastDuration() const { return lastDuration_; }
    uint64_t HighestDuration() const { return highestDuration_; }
    void ResetStatistics();
    CWorkQueue& Requests() { return requests_; }
    CWorkerPool* Next() const { return next_; }

private:
    friend void CollectCompletedRequests();
    CWorkerPool() = default;
    CWorkerPool* next_ = nullptr;
    CWorkerPool* previous_ = nullptr;
    IORequest* unsentHead_ = nullptr;
    IORequest* unsentTail_ = nullptr;
    CWorkQueue requests_;
    ZWThreadRoutine routine_ = nullptr;
    size_t stackSize_ = 0;
    int reserved_ = 0;
    int priorityClass_ = 1;
    WorkerBlock block_;
    char name_[51] = {};
    int32_t workers_ = 0;
    std::vector<ZWThreadHandle> threads_;
    int32_t started_ = 0;
    int32_t pending_ = 0;
    int32_t highestPending_ = 0;
    uint64_t lastLatency_ = 0, highestLatency_ = 0, lastDuration_ = 0, highestDuration_ = 0;
};

uint32_t StandardWorkerRoutine(void* block);
void RetryUnsentRequests();
void CollectCompletedRequests();
bool WorkerPoolRetryPending();
CWorkerPool* FirstWorkerPool();
