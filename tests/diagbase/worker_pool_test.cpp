// Worker thread pools and the I/O pools: requests through workers, the retry of unsent requests,
// stopping, the pool settings and the dedicated tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "diagnostics/base/iorequest.h"
#include "diagnostics/base/worker_pool.h"
#include "kernel_fixture.h"

namespace {

// Tasks spawned inside a KernelTestEnv hand requests to worker pools, and the checks compare what
// comes back with how often the routine ran. CountingRoutine leaves three traces, a raised gRuns,
// an output of 5 and the result 4101, so a request that merely came back can be told from one that
// ran. The counter outlives a test, so the tests that read it set it to zero first. Pools created
// directly are released by the test through Destroy, while the disk and dedicated pools come from
// CreateIOWorkerPools, whose settings have to be in place before the call.
std::atomic<int> gRuns{0};
int32_t CountingRoutine(IORequest* request) {
    ++gRuns;
    request->output = 5;
    return 4101;
}

// Waits (yielding to other tasks) until the pool has nothing pending.
void DrainPool(CWorkerPool* pool) {
    while (pool->Pending() > 0) ZWTaskYieldMicros(200, 0);
}

}  // namespace

TEST(WorkerPool, RequestsRunOnWorkersAndARequestWithoutRoutineGives4125) {
    KernelTestEnv env;
    gRuns = 0;
    CWorkerPool* pool = nullptr;
    int32_t result = 0, empty = 0;
    uint32_t output = 0;
    env.Run([&] {
        // The pointer lives outside the lambda because the pool is still checked, stopped and
        // destroyed after env.Run has returned.
        pool = CWorkerPool::Create("Test IO", 2, nullptr, 0x10000, 1, 1);
        ASSERT_TRUE(pool->Start());
        env.Spawn([&] {
            IORequest r;
            InitIORequest(&r, 2, 0);
            r.routine = CountingRoutine;
            // With true the call gives back the routine's own result, so the request may live on
            // the task's stack. The retry test passes false and needs storage that lasts longer.
            result = pool->Run(&r, true);
            output = r.output;
            IORequest none;
            InitIORequest(&none, 2, 0);
            // This request never gets a routine, so it must come back with kNoRoutineResult while
            // gRuns stays at 1 from the request before it.
            empty = pool->Run(&none, true);
        });
    });
    EXPECT_EQ(result, 4101);
    EXPECT_EQ(output, 5u);
    EXPECT_EQ(empty, kNoRoutineResult);
    EXPECT_EQ(gRuns.load(), 1);
    EXPECT_EQ(pool->Pending(), 0);
    pool->Stop();
    CWorkerPool::Destroy(&pool);
    EXPECT_EQ(pool, nullptr);
}

TEST(WorkerPool, APoolWithoutWorkersStartsTrue) {
    CWorkerPool* pool = CWorkerPool::Create("Empty", 0, nullptr, 0x10000, 1, 1);
    EXPECT_TRUE(pool->Start());
    EXPECT_EQ(pool->LiveWorkers(), 0);
    CWorkerPool::Destroy(&pool);
}

TEST(WorkerPool, ARequestMetByABusyQueueWaitsForTheRetry) {
    KernelTestEnv env;
    gRuns = 0;
    CWorkerPool* pool = nullptr;
    bool retrySet = false;
    int32_t queuedWhileBusy = -1;
    env.Run([&] {
        pool = CWorkerPool::Create("Busy", 1, nullptr, 0x10000, 1, 1);
        pool->Start();
        env.Spawn([&] {
            std::atomic<bool> held{false}, release{false};
            // A real thread holds the queue's lock, so the task meets a lock owned by someone
            // else. The held flag makes sure the lock is taken before the request is sent.
            std::thread holder([&] {
                pool->Requests().Lock().Lock();
                held = true;
                while (!release) std::this_thread::yield();
                pool->Requests().Lock().Unlock();
            });
            while (!held) std::this_thread::yield();
            // Static because Run with false does not wait for the routine, and the request has to
            // stay valid until a worker has finished with it.
            static IORequest r;
            InitIORequest(&r, 2, 0);
            r.routine = CountingRoutine;
            pool->Run(&r, false);
            // Both values are read before release is set. Once the lock is free, a retry could
            // queue the request and clear the pending state.
            retrySet = WorkerPoolRetryPending();
            queuedWhileBusy = pool->Requests().Count();
            release = true;
            holder.join();
            DrainPool(pool);  // the kernel's completion poll retries first
        });
    });
    EXPECT_TRUE(retrySet);
    EXPECT_EQ(queuedWhileBusy, 0);
    EXPECT_FALSE(WorkerPoolRetryPending());
    EXPECT_EQ(gRuns.load(), 1);
    pool->Stop();
    CWorkerPool::Destroy(&pool);
}

TEST(WorkerPool, StoppingWakesAWaitingWorkerWhichEnds) {
    CWorkerPool* pool = CWorkerPool::Create("Idle", 1, nullptr, 0x10000, 1, 1);
    ASSERT_TRUE(pool->Start());
    while (pool->LiveWorkers() == 0) std::this_thread::yield();
    // Stopping comes after a worker has been seen alive; otherwise the zero expected below could
    // simply mean that none had started yet.
    pool->Stop();
    // The wait is bounded at 5000 sleeps of a millisecond, so a worker that does not wake fails
    // the check below instead of hanging the run.
    for (int i = 0; i < 5000 && pool->LiveWorkers() > 0; ++i) ThreadSleepMillis(1);
    EXPECT_EQ(pool->LiveWorkers(), 0);
    CWorkerPool::Destroy(&pool);
}

TEST(WorkerPool, PoolSettingsCapDedicatedWorkersAndZeroMeansNoDiskPool) {
    KernelTestEnv env;
    // The 100 asked for here comes out as 64 workers, and the zero for MaxWorkers leaves
    // DiskIOPool null without making the creation fail.
    env.Set("QNSetup", "MaxDedicatedWorkers", 100);
    env.Set("QNSetup", "MaxWorkers", 0);
    ASSERT_EQ(CreateIOWorkerPools(), 1);
    EXPECT_EQ(CreateIOWorkerPools(), 0);  // once only
    EXPECT_EQ(DiskIOPool(), nullptr);
    ASSERT_NE(DedicatedIOPool(), nullptr);
    EXPECT_EQ(DedicatedIOPool()->Workers(), 64);
    EXPECT_STREQ(DedicatedIOPool()->Name(), "Dedicated IO");
    EXPECT_EQ(SetDefaultMaxWorkers(3), 0);  // the pools exist
    EXPECT_EQ(ShutdownIOWorkerPools(), 1);
    EXPECT_EQ(FirstWorkerPool(), nullptr);
}

TEST(WorkerPool, TheSixtyFifthDedicatedTaskIsRefusedAndDedicatedRequestsUseItsPool) {
    KernelTestEnv env;
    env.Set("QNSetup", "MaxWorkers", 2);
    env.Set("QNSetup", "MaxDedicatedWorkers", 64);
    gRuns = 0;
    std::atomic<int> accepted{0}, refused{0};
    int32_t dedicatedResult = 0;
    env.Run([&] {
        ASSERT_EQ(CreateIOWorkerPools(), 1);
        for (int i = 0; i < 65; ++i) {
            env.Spawn([&] {
                if (RegisterDedicatedIOTask()) ++accepted;
                else ++refused;
                // Registering again has to repeat the first answer without taking another place.
                // If it took one, the 64 places would be gone after about half of the tasks.
                EXPECT_EQ(RegisterDedicatedIOTask(), IsDedicatedIOTask());
            }, 16384);
        }
        env.Spawn([&] {
            ZWTaskYieldMicros(1000, 0);
            IORequest r;
            InitIORequest(&r, 2, 0);
            dedicatedResult = RunIORequest(&r, CountingRoutine, 1, 1);
        });
    });
    EXPECT_EQ(accepted.load(), 64);
    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(dedicatedResult, 4101);
    EXPECT_EQ(gRuns.load(), 1);
    EXPECT_EQ(DiskIOPool()->Pending(), 0);
}

TEST(TaskStress, AThousandTasksSendAHundredThousandRequestsThroughEightWorkers) {
    KernelTestEnv env;
    env.Set("QNSetup", "MaxWorkers", 8);
    env.Set("QNSetup", "MaxDedicatedWorkers", 0);
    constexpr int kTasks = 1000, kEach = 100;
    // One counter for each of the 100,000 requests. Being static, the array can be used by the
    // routine below without a capture, which keeps that lambda convertible to a plain function
    // pointer.
    static std::atomic<uint8_t> runs[kTasks * kEach];
    for (auto& r : runs) r = 0;
    std::vector<int> returned(kTasks, 0);
    int wrong = 0;
    env.Run([&] {
        ASSERT_EQ(CreateIOWorkerPools(), 1);
        for (int t = 0; t < kTasks; ++t) {
            env.Spawn([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    IORequest r;
                    InitIORequest(&r, 2, 0);
                    // The field only carries the request's number: request 34 of task 12 gets
                    // 1234, so slot 1234 is raised and 234 must come back.
                    r.byteCount = t * kEach + i;
                    int32_t result = RunIORequest(&r, [](IORequest* q) -> int32_t {
                        ++runs[q->byteCount];
                        return static_cast<int32_t>(q->byteCount % 1000);
                    }, 1, 1);
                    if (result != (t * kEach + i) % 1000) ++wrong;
                    ++returned[t];
                }
            }, 16384);
        }
    }, 64u << 20);
    // Lost and repeated requests are counted apart, because in a single total one of each would
    // cancel out.
    int runTwice = 0, neverRun = 0;
    for (auto& r : runs) {
        if (r == 0) ++neverRun;
        if (r > 1) ++runTwice;
    }
    EXPECT_EQ(neverRun, 0);
    EXPECT_EQ(runTwice, 0);
    EXPECT_EQ(wrong, 0);
    for (int t = 0; t < kTasks; ++t) ASSERT_EQ(returned[t], kEach) << t;
    EXPECT_EQ(DiskIOPool()->Pending(), 0);
}
