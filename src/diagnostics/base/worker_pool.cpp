// Worker thread pools, their request queues and the one completion queue.
#include "diagnostics/base/worker_pool.h"

#include <sched.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/tasks.h"

namespace {

// Runs requests on worker threads so that other cooperative tasks can go on meanwhile.
// CWorkerPool::Run chains a request onto the pool's unsent list and tries to move that list to the
// request queue; a worker runs the routine and puts the request on the completion queue shared by
// the pools, from which CollectCompletedRequests wakes the waiting task. A move that finds the
// queue's lock busy is left for RetryUnsentRequests. The pool list, unsent lists and pending
// counts have no lock, so their callers must share one thread.
CWorkerPool* gPools = nullptr;
uint64_t gPoolCount = 0;
CWorkQueue gCompletions;
std::atomic<bool> gRetry{false};

// While a worker holds the lock the kernel's thread lets other tasks run.
void WaitForLockTurn() {
    if (ZWTaskGetCurrent()) ZWTaskYield();
    else sched_yield();
}

}  // namespace

void CWorkQueue::Put(IORequest* request) {
    lock_.Lock();
    request->queueLink = nullptr;
    if (tail_) tail_->queueLink = request;
    else head_ = request;
    tail_ = request;
    ++count_;
    lock_.Signal();
    lock_.Unlock();
}

// Appends a whole chain linked through queueLink, or leaves both chain and queue untouched and
// returns false when the lock is busy, so that the caller can try again later.
bool CWorkQueue::TryPutList(IORequest* first) {
    if (!first) return true;
    if (!lock_.TryLock()) return false;
    if (tail_) tail_->queueLink = first;
    else head_ = first;
    for (IORequest* r = first; r; r = r->queueLink) {
        tail_ = r;
        ++count_;
    }
    lock_.Signal();
    lock_.Unlock();
    return true;
}

// Blocks until there is a request or a stop; returns null only when stopped with an empty queue,
// so requests left at a stop can still be taken.
IORequest* CWorkQueue::Take() {
    lock_.Lock();
    while (!head_ && !stop_.load()) lock_.Wait();
    IORequest* request = head_;
    if (request) {
        head_ = request->queueLink;
        if (!head_) tail_ = nullptr;
        request->queueLink = nullptr;
        --count_;
    }
    bool passOn = head_ || stop_.load();
    lock_.Unlock();
    // The event wakes one waiter; hand the wake on while work or the stop remains.
    if (passOn) lock_.Signal();
    return request;
}

IORequest* CWorkQueue::TakeAll() {
    // A cheap look without the lock; a request put just after it, like one missed because the lock
    // is busy, stays queued for the next call.
    if (count_.load() == 0) return nullptr;
    if (!lock_.TryLock()) return nullptr;
    IORequest* first = head_;
    head_ = tail_ = nullptr;
    count_ = 0;
    lock_.Unlock();
    return first;
}

void CWorkQueue::Stop() {
    // Set before the lock is taken: a worker that checked the flag too early is then already
    // waiting when the signal comes, and Take passes the wake on to the others.
    stop_ = 1;
    while (!lock_.TryLock()) WaitForLockTurn();
    lock_.Signal();
    lock_.Unlock();
}

void CWorkQueue::Reopen() { stop_ = 0; }

uint32_t StandardWorkerRoutine(void* argument) {
    auto* block = static_cast<WorkerBlock*>(argument);
    if (!block) return 0;
    block->lock.Lock();
    ++block->liveWorkers;
    block->lock.Unlock();
    // The flag is checked between requests only, so a running routine is finished and its result
    // delivered, while requests still queued may stay there.
    while (block->stop.load() != 1) {
        IORequest* request = block->requests->Take();
        if (request) {
            CStopwatch watch;
            request->result = request->routine ? request->routine(request) : kNoRoutineResult;
            request->duration = watch.ElapsedSeconds();
            block->completions->Put(request);
        }
        WakeKernelThread();
    }
    block->lock.Lock();
    --block->liveWorkers;
    block->lock.Unlock();
    return 0;
}

CWorkerPool* CWorkerPool::Create(const char* name, int32_t workers, ZWThreadRoutine routine, size_t stackSize,
                                 int reserved, int priorityClass) {
    auto* pool = new (std::nothrow) CWorkerPool();
    if (!pool) return nullptr;
    snprintf(pool->name_, sizeof pool->name_, "%s", name ? name : "");
    pool->workers_ = workers < 0 ? 0 : workers;
    pool->routine_ = routine ? routine : StandardWorkerRoutine;
    pool->stackSize_ = stackSize;
    pool->reserved_ = reserved;
    pool->priorityClass_ = priorityClass;
    pool->next_ = gPools;
    if (gPools) gPools->previous_ = pool;
    gPools = pool;
    ++gPoolCount;
    return pool;
}

void CWorkerPool::Destroy(CWorkerPool** pool) {
    if (!pool || !*pool) return;
    CWorkerPool* p = *pool;
    if (p->previous_) p->previous_->next_ = p->next_;
    else gPools = p->next_;
    if (p->next_) p->next_->previous_ = p->previous_;
    --gPoolCount;
    delete p;
    *pool = nullptr;
}

CWorkerPool::~CWorkerPool() {
    // The workers use the pool's block: they must have left before it goes.
    if (!threads_.empty()) {
        Stop();
        while (LiveWorkers() > 0 || started_ > 0) {
            // A live count of 0 is not enough, as a fresh thread may not have counted itself in
            // yet; each handle has to report its end.
            bool allEnded = true;
            for (ZWThreadHandle t : threads_)
                if (t && !ThreadHasEnded(t)) allEnded = false;
            if (allEnded) break;
            ThreadSleepMillis(1);
        }
    }
    for (ZWThreadHandle t : threads_) CloseThreadHandle(t);
}

bool CWorkerPool::Start() {
    block_.stop = 0;
    block_.requests = &requests_;
    block_.completions = &gCompletions;
    requests_.Reopen();
    gCompletions.Reopen();
    for (int32_t n = 1; n <= workers_; ++n) {
        ZWThreadHandle thread = ZWCreateThread(routine_, &block_, stackSize_, reserved_, priorityClass_, nullptr);
        if (!thread) return false;
        threads_.push_back(thread);
        ++started_;
        char threadName[80];
        snprintf(threadName, sizeof threadName, "%s: %d/%d", name_, n, workers_);
        SetThreadNameForDebugger(thread, threadName);
    }
    return true;
}

void CWorkerPool::Stop() {
    block_.stop = 1;
    gCompletions.Stop();
    requests_.Stop();
}

int32_t CWorkerPool::LiveWorkers() {
    block_.lock.Lock();
    int32_t live = block_.liveWorkers;
    block_.lock.Unlock();
    return live;
}

bool CWorkerPool::MoveUnsent() {
    if (!unsentHead_) return true;
    if (!requests_.TryPutList(unsentHead_)) return false;
    unsentHead_ = unsentTail_ = nullptr;
    return true;
}

int32_t CWorkerPool::Run(IORequest* request, bool wait) {
    // Where no task can be suspended, the routine runs right here, before the return, and the
    // request touches neither the queues nor the statistics.
    if (ZWTaskCannotWait()) {
        request->result = request->routine ? request->routine(request) : kNoRoutineResult;
        return wait ? request->result : 0;
    }
    ++pending_;
    if (pending_ > highestPending_) highestPending_ = pending_;
    request->submitTime = GetMicroseconds();
    request->waitingTask = ZWTaskGetCurrent();
    request->pool = this;
    // The request itself is the list node, so it must outlive its stay in the queues, even when
    // the caller does not wait.
    request->queueLink = nullptr;
    if (unsentTail_) unsentTail_->queueLink = request;
    else unsentHead_ = request;
    unsentTail_ = request;
    if (!MoveUnsent()) gRetry = true;
    if (!wait) return 0;
    ZWTaskWaitIO();
    return request->result;
}

void CWorkerPool::ResetStatistics() {
    highestPending_ = pending_;
    lastLatency_ = highestLatency_ = lastDuration_ = highestDuration_ = 0;
}

void RetryUnsentRequests() {
    // Cleared before the walk, so that a pool whose queue is still busy can set it again for the
    // next call.
    if (!gRetry.exchange(false)) return;
    for (CWorkerPool* p = gPools; p; p = p->Next())
        if (!p->MoveUnsent()) gRetry = true;
}

void CollectCompletedRequests() {
    IORequest* request = gCompletions.TakeAll();
    if (!request) return;
    uint64_t now = GetMicroseconds();
    while (request) {
        // Read before the wake, since the woken task may reuse or free its request.
        IORequest* next = request->queueLink;
        request->queueLink = nullptr;
        if (auto* pool = static_cast<CWorkerPool*>(request->pool)) {
            // Both become whole milliseconds, rounded down: 0.0125 seconds gives 12, and 12,999
            // microseconds gives 12. Latency also counts the time spent queued and waiting for
            // collection.
            uint64_t duration = static_cast<uint64_t>(request->duration * 1000);
            uint64_t latency = (now - request->submitTime) / 1000;
            --pool->pending_;
            pool->lastDuration_ = duration;
            pool->lastLatency_ = latency;
            if (duration > pool->highestDuration_) pool->highestDuration_ = duration;
            if (latency > pool->highestLatency_) pool->highestLatency_ = latency;
        }
        ZWTaskWakeForIO(request->waitingTask);
        request = next;
    }
}

bool WorkerPoolRetryPending() { return gRetry.load(); }
CWorkerPool* FirstWorkerPool() { return gPools; }
