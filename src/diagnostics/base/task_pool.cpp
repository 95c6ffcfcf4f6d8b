// The worker task pool. Everything runs on the kernel's thread: workers and submitters switch only
// at yields and waits, so the lists and counters take no locks.
#include "diagnostics/base/task_pool.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/iorequest.h"

namespace {

const char kWorkerKey = 0;          // under which a worker task finds its pool
constexpr uint32_t kPoolWakeBit = 0x40000;
CTaskPool* gTaskPools = nullptr;

// One event bit serves every kind of wake, so it says only that something may have changed. The
// callers loop and test their own condition again.
void WaitForPoolWake() { ZWTaskWaitEvents(kPoolWakeBit); }
void WakeTask(ZWTaskHandle task) {
    if (task) ZWTaskSignal(task, kPoolWakeBit);
}

}  // namespace

// Creating a worker only queues it, so the records can be zeroed and put on the free list after
// the loop. Without a semaphore or records jobs_ stays null, and Submit runs the jobs in its
// caller.
CTaskPool::CTaskPool(const char* name, int32_t capacity, int32_t workers, int32_t perTaskLimit, size_t creationValue) {
    snprintf(name_, sizeof name_, "%s", name ? name : "");
    semaphore_ = ZWTaskCreateSemaphore(0);
    if (semaphore_ && capacity > 0) {
        jobs_ = new (std::nothrow) CTaskJob[static_cast<size_t>(capacity)];
        if (jobs_) {
            capacity_ = capacity;
            // Zero means no limit in all later checks, and negative values are folded into it.
            limit_ = perTaskLimit < 0 ? 0 : perTaskLimit;
            for (int32_t i = 0; i < workers; ++i) {
                ZWTaskHandle task = ZWTaskCreate(creationValue, WorkerEntry, this);
                if (!task) break;
                char taskName[300];
                snprintf(taskName, sizeof taskName, "Worker Task (%s): %d", name_, i);
                ZWTaskSetName(taskName, task);
                // WorkerEntry finds its pool through this property, so it must be set before the
                // worker first runs.
                ZWTaskSetProperty(task, &kWorkerKey, reinterpret_cast<uintptr_t>(this));
                ++workersCreated_;
            }
            // MoveJob reads job->list to unlink a record, so the records must be zeroed before the
            // first move.
            memset(static_cast<void*>(jobs_), 0, sizeof(CTaskJob) * static_cast<size_t>(capacity_));
            for (int32_t i = 0; i < capacity_; ++i) MoveJob(&jobs_[i], &free_);
            // Adding records never raises lowWater, so it is set once the list is full. At 0 it
            // would report every record as having been in use.
            free_.lowWater = capacity_;
        }
    }
    next_ = gTaskPools;
    if (gTaskPools) gTaskPools->previous_ = this;
    gTaskPools = this;
    SetRunStatisticsResetHook(ResetAllStatistics);
}

// Workers still use the records and the semaphore, so both go last. One unit per worker wakes
// those blocked on the semaphore, they see stop_, and each lowers workersCreated_ on its way out.
CTaskPool::~CTaskPool() {
    if (previous_) previous_->next_ = next_;
    else gTaskPools = next_;
    if (next_) next_->previous_ = previous_;
    stop_ = true;
    for (int32_t i = 0; i < workersCreated_; ++i) ZWTaskRelSemaphore(semaphore_, 1);
    while (workersCreated_ > 0 && ZWTaskRunning()) ZWTaskYieldTicks(1, 0);
    delete[] jobs_;
    ZWTaskDeleteSemaphore(&semaphore_);
}

void CTaskPool::WorkerEntry(ZWTaskHandle handle) {
    auto* pool = reinterpret_cast<CTaskPool*>(ZWTaskGetProperty(handle, &kWorkerKey));
    if (!pool) return;
    ++pool->workersActive_;
    while (!pool->stop_ && pool->RunOne()) ZWTaskYield();
    while (!pool->stop_) {
        // Semaphore units are wake hints, not a count of work. A worker runs jobs until RunOne
        // finds none, so a later unit may wake it for nothing and it simply waits again.
        ZWTaskTakeSemaphore(pool->semaphore_, 1, true);
        while (!pool->stop_ && pool->RunOne()) ZWTaskYield();
    }
    --pool->workersActive_;
    // The destructor waits for this count, so the worker must not touch the pool afterwards.
    --pool->workersCreated_;
}

// Unlinks the record from its present list and appends it at the newest end of the given one,
// which makes each list first in, first out. A null list leaves the record detached.
void CTaskPool::MoveJob(CTaskJob* job, CTaskJobList* list) {
    if (CTaskJobList* old = job->list) {
        if (job->newer) job->newer->older = job->older;
        else old->newest = job->older;
        if (job->older) job->older->newer = job->newer;
        else old->oldest = job->newer;
        if (--old->count < old->lowWater) old->lowWater = old->count;
    }
    job->newer = job->older = nullptr;
    job->list = list;
    if (!list) return;
    job->older = list->newest;
    if (list->newest) list->newest->newer = job;
    else list->oldest = job;
    list->newest = job;
    if (++list->count > list->highest) list->highest = list->count;
}

// The charge lives on the task under an address inside this pool, so several pools can charge one
// task separately.
int32_t CTaskPool::ChargeOf(ZWTaskHandle task) const {
    return static_cast<int32_t>(ZWTaskGetProperty(task, &chargeKey_));
}

void CTaskPool::AddCharge(ZWTaskHandle task, int32_t delta) {
    int32_t charge = ChargeOf(task) + delta;
    if (charge < 0) charge = 0;
    ZWTaskSetProperty(task, &chargeKey_, static_cast<uintptr_t>(charge));
}

// Partly started jobs come after normal ones and before low ones. Those whose owner is at the
// limit are passed over, so they do not hold up the jobs behind them.
CTaskJob* CTaskPool::PickJob() {
    if (urgent_.oldest) return urgent_.oldest;
    if (normal_.oldest) return normal_.oldest;
    for (CTaskJob* job = partly_.oldest; job; job = job->newer)
        if (job->deferred > 0 && (limit_ == 0 || ChargeOf(job->owner) < limit_)) return job;
    return low_.oldest;
}

// All waiters are woken although one record may be free. Each checks again in Submit, and the
// losers queue up anew.
void CTaskPool::WakeFreeWaiters() {
    while (!freeWaiters_.empty()) {
        WakeTask(freeWaiters_.front());
        freeWaiters_.pop_front();
    }
}

// Runs once the last running unit has returned. The flag is set before the waiting task is woken,
// because Submit sleeps again if it finds the flag still false.
void CTaskPool::CompleteJob(CTaskJob* job) {
    ++completed_;
    if (job->doneFlag) *job->doneFlag = true;
    uint64_t latency = GetMilliseconds() - job->submitMillis;
    lastLatency_ = latency;
    if (latency > highestLatency_) highestLatency_ = latency;
    if (job->done) job->done(job->value);
    if (!(job->flags & kJobNotCharged)) {
        // Only the units released at submission were charged, so only those are given back;
        // deferred units never count.
        AddCharge(job->owner, -job->charged);
        if (ZWTaskGetProperty(job->owner, &chargeWaitKey_)) {
            ZWTaskSetProperty(job->owner, &chargeWaitKey_, 0);
            WakeTask(job->owner);
        }
    }
    WakeTask(job->waitingTask);
}

// Runs one unit of the given job, or of the one PickJob chooses, and returns false if there is
// none.
bool CTaskPool::RunOne(CTaskJob* job) {
    while (!ZWTaskSetProperty(0, &runningKey_, 0) && ZWTaskGetCurrent()) ZWTaskYield();
    if (!job) job = PickJob();
    if (!job) return false;
    ++unitsRunning_;
    // While this is set, Submit called from inside the job runs the new job directly instead of
    // queueing it.
    ZWTaskSetProperty(0, &runningKey_, reinterpret_cast<uintptr_t>(job));
    ++job->running;
    if (job->released > 0) {
        // With 3 units released and 2 deferred, the third start moves the job here, where PickJob
        // can still hand out the other two.
        if (--job->released == 0) MoveJob(job, &partly_);
    } else if (job->deferred > 0) {
        --job->deferred;
    }
    // A cancelled job skips only its routine. Its done callback, flag and charge are handled as
    // usual.
    if (!job->cancelled && job->routine) job->routine(job->value);
    // A job's units run side by side; none starts once one has finished.
    if (job->released > 0) MoveJob(job, &partly_);
    job->released = 0;
    job->deferred = 0;
    // The count still includes this unit, so 1 means all others have returned, and the record
    // cannot be freed during completion.
    if (job->running == 1) CompleteJob(job);
    ZWTaskSetProperty(0, &runningKey_, 0);
    --unitsRunning_;
    if (--job->running == 0) {
        MoveJob(job, &free_);
        WakeFreeWaiters();
    }
    return true;
}

// True means the job was queued and the pool calls done. False means done has already been called
// here, after running the routine once or without running it.
bool CTaskPool::Submit(TaskJobRoutine routine, TaskJobRoutine done, TaskJobWait wait, uintptr_t value, int32_t units, uint32_t flags) {
    if (units <= 0) {
        if (done) done(value);
        return false;
    }
    ZWTaskHandle self = ZWTaskGetCurrent();
    bool ownJob = self && ZWTaskGetProperty(0, &runningKey_) != 0;
    // A single unit that the caller would only sleep for gains nothing from a worker.
    bool worthQueueing = wait || units > 1 || !(flags & kJobWaitDone);
    if (!jobs_ || workersActive_ == 0 || ownJob || !worthQueueing || !self) {
        if (routine) routine(value);
        if (done) done(value);
        return false;
    }
    bool cancelledForRoom = false;
    for (;;) {
        int32_t charge = ChargeOf(self);
        bool recordFree = free_.oldest != nullptr;
        bool underLimit = (flags & kJobUrgent) || limit_ == 0 || charge < limit_;
        if (recordFree && underLimit) break;
        if (!(flags & kJobWaitForRoom)) {
            if (done) done(value);
            return false;
        }
        if (!cancelledForRoom) {
            cancelledForRoom = true;
            // Marks the cancellable queued jobs of all owners, once per call, so that their
            // records come free sooner.
            if (!(flags & kJobCancellable)) Cancel(0);
        }
        if (++waitingSubmitters_ > highestWaiting_) highestWaiting_ = waitingSubmitters_;
        bool giveUp = false;
        if (wait) {
            if (wait(value)) ZWTaskYield();
            else giveUp = true;
        } else if (!recordFree) {
            // A missing record and a reached limit have different wakers: RunOne empties this
            // queue, while CompleteJob looks for the owner's chargeWaitKey_.
            freeWaiters_.push_back(self);
            WaitForPoolWake();
        } else {
            ZWTaskSetProperty(self, &chargeWaitKey_, 1);
            WaitForPoolWake();
        }
        --waitingSubmitters_;
        if (giveUp) {
            if (done) done(value);
            return false;
        }
    }
    CTaskJob* job = free_.oldest;
    // The record must be unlinked before the memset wipes its links.
    MoveJob(job, nullptr);
    memset(static_cast<void*>(job), 0, sizeof *job);
    job->routine = routine;
    job->done = done;
    job->value = value;
    job->owner = self;
    job->flags = flags;
    job->submitMillis = GetMilliseconds();
    bool doneFlag = false;
    if (flags & kJobWaitDone) job->doneFlag = &doneFlag;
    int32_t charge = ChargeOf(self);
    int32_t released = units;
    // With limit 4, charge 3 and 5 units, 1 is released and 4 are deferred. An urgent job at the
    // limit still gets 1.
    if (limit_ > 0) released = charge >= limit_ ? 1 : (units < limit_ - charge ? units : limit_ - charge);
    job->released = released;
    job->deferred = units - released;
    job->charged = released;
    if (!(flags & kJobNotCharged)) AddCharge(self, released);
    MoveJob(job, (flags & kJobUrgent) ? &urgent_ : (flags & kJobLow) ? &low_ : &normal_);
    ZWTaskRelSemaphore(semaphore_, released);
    if (flags & kJobRunOneNow) RunOne(job);
    if (!(flags & kJobWaitDone)) return true;
    while (!doneFlag) {
        if (wait) {
            if (!wait(value)) {
                // The job goes on without us: it must not write our flag any more.
                job->doneFlag = nullptr;
                return true;
            }
            ZWTaskYield();
        } else {
            job->waitingTask = self;
            WaitForPoolWake();
        }
    }
    return true;
}

// Waits until the calling task's charge is zero, so jobs submitted with kJobNotCharged are not
// waited for.
void CTaskPool::Drain(TaskJobWait wait, uintptr_t value) {
    ZWTaskHandle self = ZWTaskGetCurrent();
    if (!self) return;
    if (++waitingSubmitters_ > highestWaiting_) highestWaiting_ = waitingSubmitters_;
    while (ChargeOf(self) > 0) {
        if (wait) {
            if (!wait(value)) break;
            ZWTaskYield();
        } else {
            ZWTaskSetProperty(self, &chargeWaitKey_, 1);
            WaitForPoolWake();
        }
    }
    --waitingSubmitters_;
}

// Only marks jobs; each keeps its place until RunOne completes it. Owner 0 matches every task.
void CTaskPool::Cancel(ZWTaskHandle owner) {
    for (CTaskJobList* list : {&urgent_, &low_, &normal_})
        for (CTaskJob* job = list->oldest; job; job = job->newer)
            if ((job->flags & kJobCancellable) && (!owner || job->owner == owner)) job->cancelled = 1;
}

void CTaskPool::GetStatistics(TaskPoolStatistics* out) const {
    if (!out) return;
    *out = TaskPoolStatistics{};
    snprintf(out->name, sizeof out->name, "%s", name_);
    out->workersCreated = workersCreated_;
    out->workersActive = workersActive_;
    out->unitsRunning = unitsRunning_;
    out->waitingSubmitters = waitingSubmitters_;
    out->highestWaitingSubmitters = highestWaiting_;
    out->jobsCompleted = completed_;
    out->capacity = static_cast<uint32_t>(capacity_);
    out->partlyCount = partly_.count;
    out->partlyHighest = partly_.highest;
    out->normalCount = normal_.count;
    out->normalHighest = normal_.highest;
    out->lowCount = low_.count;
    out->lowHighest = low_.highest;
    out->urgentCount = urgent_.count;
    out->urgentHighest = urgent_.highest;
    out->recordsInUse = capacity_ - free_.count;
    // The fewest free records seen give the peak: capacity 10 with a low of 4 means 6 in use.
    out->mostInUse = capacity_ - free_.lowWater;
    out->lastLatencyMillis = lastLatency_;
    out->highestLatencyMillis = highestLatency_;
}

void CTaskPool::ResetStatistics() {
    lastLatency_ = highestLatency_ = 0;
    // The marks restart from the present levels, since records in use and waiting submitters
    // outlast a reset.
    free_.lowWater = free_.count;
    highestWaiting_ = waitingSubmitters_;
    completed_ = 0;
}

void CTaskPool::ResetAllStatistics() {
    for (CTaskPool* pool = gTaskPools; pool; pool = pool->next_) pool->ResetStatistics();
}
