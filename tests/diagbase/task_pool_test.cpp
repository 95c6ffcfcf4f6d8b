// The worker task pool: units on idle workers, the per-task limit, jobs submitted from a worker,
// cancelling, and many submitters at once.
#include <gtest/gtest.h>

#include <vector>

#include "diagnostics/base/task_pool.h"
#include "kernel_fixture.h"

namespace {

// Runs jobs through a pool of worker tasks and counts how often their unit and done routines are
// called. A submitted job asks for a number of units; workers run the unit routine, and the done
// routine runs once for the whole job. The counters and the release flag are shared by the
// routines and the tests, so a test that uses them resets them first. They are plain variables
// because the tasks switch at kernel calls. Each pool is created and deleted while the kernel
// runs.
int gStarts = 0;
int gDone = 0;
bool gRelease = false;

void YieldingUnit(uintptr_t) {
    ++gStarts;
    for (int i = 0; i < 3; ++i) ZWTaskYield();
}
// Keeps its worker occupied until the test sets the flag, yielding so that other tasks still run.
void HeldUnit(uintptr_t) {
    ++gStarts;
    while (!gRelease) ZWTaskYield();
}
void CountDone(uintptr_t) { ++gDone; }

// Gives the other tasks several turns, enough for new workers to reach their wait; it counts
// passes and tests no condition.
void Settle() {
    for (int i = 0; i < 5; ++i) ZWTaskYield();
}

}  // namespace

TEST(TaskPool, ThreeUnitsOnTwoIdleWorkersRunTwoAndTheThirdNeverStarts) {
    KernelTestEnv env;
    gStarts = gDone = 0;
    bool queued = false;
    env.Run([&] {
        env.Spawn([&] {
            auto* pool = new CTaskPool("units", 8, 2, 0, 32768);
            Settle();  // the workers wait on the pool's semaphore
            EXPECT_EQ(pool->WorkersActive(), 2);
            // The two idle workers take two of the three units. The job is complete when these
            // end, so the third is dropped, and with kJobWaitDone the call returns after that.
            queued = pool->Submit(YieldingUnit, CountDone, nullptr, 0, 3, kJobWaitDone);
            TaskPoolStatistics stats;
            pool->GetStatistics(&stats);
            EXPECT_EQ(stats.jobsCompleted, 1u);
            EXPECT_EQ(stats.recordsInUse, 0);
            EXPECT_STREQ(stats.name, "units");
            delete pool;
        });
    });
    EXPECT_TRUE(queued);
    EXPECT_EQ(gStarts, 2);
    EXPECT_EQ(gDone, 1);
}

TEST(TaskPool, AtTheLimitANormalJobWaitsForRoomAndAnUrgentOneIsQueued) {
    KernelTestEnv env;
    gStarts = gDone = 0;
    gRelease = false;
    bool urgentQueuedWhileHeld = false, normalReturnedWhileHeld = true;
    int32_t chargeAtUrgent = -1, waitingSeen = 0;
    env.Run([&] {
        auto* pool = new CTaskPool("limited", 8, 2, 4, 32768);
        // The pool pointer is copied because it is a local of the main routine, which returns
        // before the tasks finish with it.
        env.Spawn([&, pool] {
            Settle();
            ASSERT_TRUE(pool->Submit(HeldUnit, CountDone, nullptr, 0, 4, 0));
            // Four units bring this task's charge to its limit of 4 while both workers are held.
            chargeAtUrgent = pool->ChargeOf(0);
            // The urgent job is accepted beyond the limit. Testing the flag in the same expression
            // records that nothing had been released yet.
            urgentQueuedWhileHeld = pool->Submit(nullptr, CountDone, nullptr, 0, 1, kJobUrgent) && !gRelease;
            // At the limit this call blocks until the other task sets gRelease, so the next line
            // must see the flag set.
            pool->Submit(nullptr, CountDone, nullptr, 0, 1, kJobWaitForRoom);
            normalReturnedWhileHeld = !gRelease;
            pool->Drain(nullptr, 0);
        });
        env.Spawn([&, pool] {
            // Waits twice as long as the submitter, so that it is already blocked when the
            // statistics are read.
            Settle();
            Settle();
            TaskPoolStatistics stats;
            pool->GetStatistics(&stats);
            waitingSeen = stats.waitingSubmitters;
            gRelease = true;
            // Leaves the submitter time to finish its Drain before the pool is deleted.
            Settle();
            Settle();
            delete pool;
        });
    });
    EXPECT_EQ(chargeAtUrgent, 4);
    EXPECT_TRUE(urgentQueuedWhileHeld);
    EXPECT_FALSE(normalReturnedWhileHeld);
    EXPECT_EQ(waitingSeen, 1);
    // The held, urgent and normal jobs each report once, including the two without a unit routine.
    EXPECT_EQ(gDone, 3);
}

TEST(TaskPool, AWorkerSubmittingToItsOwnPoolRunsTheJobInline) {
    KernelTestEnv env;
    // These are static because the job lambdas are passed as plain function pointers and cannot
    // capture.
    static CTaskPool* pool = nullptr;
    static int innerRuns = 0;
    static bool innerQueued = true, innerBeforeReturn = false;
    innerRuns = 0;
    env.Run([&] {
        env.Spawn([&] {
            pool = new CTaskPool("self", 4, 1, 0, 32768);
            Settle();
            pool->Submit([](uintptr_t) {
                // The pool's single worker is busy with the outer job, so the inner one runs
                // inside this call. Submit returns false to say that it was not queued.
                innerQueued = pool->Submit([](uintptr_t) { ++innerRuns; }, nullptr, nullptr, 0, 1, 0);
                innerBeforeReturn = innerRuns == 1;
            }, nullptr, nullptr, 0, 1, 0);
            pool->Drain(nullptr, 0);  // the outer job runs on the pool's worker
            delete pool;
        });
    });
    EXPECT_FALSE(innerQueued);
    EXPECT_TRUE(innerBeforeReturn);
    EXPECT_EQ(innerRuns, 1);
}

TEST(TaskPool, ASubmitterThatStopsWaitingLeavesTheJobToFinishWithOneDoneCall) {
    KernelTestEnv env;
    gStarts = gDone = 0;
    gRelease = false;
    static int waits = 0;
    waits = 0;
    bool returnedEarly = false;
    env.Run([&] {
        auto* pool = new CTaskPool("giveup", 4, 2, 0, 32768);
        env.Spawn([&, pool] {
            Settle();
            // The wait routine gives up at its third turn, while the job's unit is still held.
            pool->Submit(HeldUnit, CountDone, [](uintptr_t) { return ++waits < 3; }, 0, 2, kJobWaitDone);
            returnedEarly = !gRelease && gDone == 0;
            gRelease = true;
            // The job still belongs to the pool after the early return, so it must be drained
            // before the pool is deleted.
            pool->Drain(nullptr, 0);
            delete pool;
        });
    });
    EXPECT_TRUE(returnedEarly);
    EXPECT_EQ(gDone, 1);
}

namespace {

constexpr int kSubmitters = 100, kJobsEach = 1000;
// done is a count, so a repeated done call shows as 2; cancelRequested is set once Cancel has
// returned.
struct StressJob {
    uint8_t done = 0;
    bool cancelRequested = false;
};
std::vector<StressJob> gJobs;
int gCancelledRuns = 0;

// The flag is tested just on entry, so a unit that had already started when the cancel came is not
// counted. Every third id yields, which mixes the workers' progress.
void StressUnit(uintptr_t id) {
    if (gJobs[id].cancelRequested) ++gCancelledRuns;
    if (id % 3 == 0) ZWTaskYield();
}
void StressDone(uintptr_t id) { ++gJobs[id].done; }

}  // namespace

TEST(TaskStress, HundredSubmittersSendAHundredThousandJobsToSixteenWorkerTasks) {
    KernelTestEnv env;
    gJobs.assign(kSubmitters * kJobsEach, StressJob{});
    gCancelledRuns = 0;
    CTaskPool* pool = nullptr;
    int finished = 0;
    env.Run([&] {
        pool = new CTaskPool("stress", 64, 16, 0, 32768);
        for (int s = 0; s < kSubmitters; ++s) {
            env.Spawn([&, s] {
                std::vector<uintptr_t> mine;
                for (int j = 0; j < kJobsEach; ++j) {
                    // Gives each job its own index into gJobs: submitter 2 with j = 5 uses 2005.
                    uintptr_t id = static_cast<uintptr_t>(s * kJobsEach + j);
                    // Priority cycles through urgent, low and normal while the unit count cycles
                    // through 1, 2 and 3, and every fourth job can be cancelled.
                    uint32_t flags = kJobWaitForRoom | (j % 3 == 0 ? uint32_t{kJobUrgent} : j % 3 == 1 ? uint32_t{kJobLow} : 0u);
                    if (j % 4 == 0) flags |= kJobCancellable;
                    EXPECT_TRUE(pool->Submit(StressUnit, StressDone, nullptr, id, 1 + j % 3, flags));
                    if (flags & kJobCancellable) mine.push_back(id);
                    if (j % 50 == 49) {
                        // From here on the cancelled jobs of this task must not start a unit.
                        pool->Cancel(ZWTaskGetCurrent());
                        // No kernel call comes between the return of Cancel and this loop, so no
                        // unit can start before the marks are set.
                        for (uintptr_t m : mine)
                            if (!gJobs[m].done) gJobs[m].cancelRequested = true;
                        mine.clear();
                    }
                }
                pool->Drain(nullptr, 0);
                ++finished;
            }, 32768);
        }
        // The pool must outlive every submitter's Drain, so a separate task waits for all 100
        // before deleting it.
        env.Spawn([&] {
            while (finished < kSubmitters) ZWTaskYieldMicros(1000, 0);
            delete pool;
        });
    }, 16u << 20);
    EXPECT_EQ(finished, kSubmitters);
    int notOnce = 0;
    for (const auto& job : gJobs)
        if (job.done != 1) ++notOnce;
    // Cancelled jobs are included: each must still get exactly one done call.
    EXPECT_EQ(notOnce, 0);
    EXPECT_EQ(gCancelledRuns, 0);
}
