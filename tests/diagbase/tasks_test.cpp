// Task entry points with no kernel running, and blocking-I/O requests run at once.
#include "diagnostics/base/tasks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/iorequest.h"
#include "diagnostics/base/worker_pool.h"
#include "kernel_fixture.h"

namespace {
// Checks how the task calls and blocking-I/O requests behave when no kernel is running. Queries
// and waits return at once with fixed answers, and a request calls its routine directly on the
// calling thread. Settings come through a replaceable hook, and the counters below show how often
// the hook and the request routine were called.
int gSettingReads = 0;
// Replaces a default of 128 by 64, whichever key is asked for, so the result shows that the hook
// was used; just reads of LimitIO are counted.
int CountingSetting(const char*, const char* key, int def) {
    if (std::string(key) == "LimitIO") ++gSettingReads;
    return def == 128 ? 64 : def;
}
int gRoutineCalls = 0;
int32_t Routine(IORequest* r) {
    ++gRoutineCalls;
    r->output = 99;
    return 4101;
}
}  // namespace

TEST(TasksNoKernel, EntryPointsAnswerAtOnce) {
    EXPECT_EQ(ZWTaskGetCurrent(), 0u);
    EXPECT_EQ(ZWTaskKernelRunning(), 0);
    EXPECT_FALSE(ZWTaskRunning());
    ZWTaskYield();
    ZWTaskYieldTicks(1000000, 0);
    EXPECT_EQ(ZWTaskYieldIfDue(0), 0);
    EXPECT_EQ(ZWTaskWait(-1), 0u);
    ZWTaskWake(12345, 1);  // a missing task is ignored
    EXPECT_EQ(ZWTaskCreate(0, [](ZWTaskHandle) {}, nullptr), 0u);  // no kernel: no stack area
    EXPECT_FALSE(IsTaskHandleValid(12345));
    int state = 0;
    // The query returns 0 but still writes the state.
    EXPECT_EQ(ZWTaskGetState(0, &state), 0);
    EXPECT_EQ(state, kTaskDead);
    EXPECT_EQ(ZWTaskWaitEvents(0xFF, -1), 0u);
}

TEST(TasksNoKernel, TaskNamesOnAndOffTheMainThread) {
    char name[32];
    // Filled with a non-zero letter, so a missing terminator would make the comparison fail.
    memset(name, 'z', sizeof name);
    GetTaskName(name, 0);
    EXPECT_STREQ(name, "<mainline>");  // no main thread recorded yet: every thread counts
    RecordMainThread();
    GetTaskName(name, 0);
    EXPECT_STREQ(name, "<mainline>");
    char other[32] = "";
    std::thread([&] { GetTaskName(other, 0); }).join();
    EXPECT_STREQ(other, "<thread>");
    GetTaskName(nullptr, 0);  // nothing to write to
    // Leaves no main thread recorded for tests that run later in the same process.
    ForgetMainThreadForTest();
}

TEST(TasksNoKernel, LimitIOReadsTheSettingOnceAndReturnsZero) {
    DiagHooks hooks;
    hooks.getSettingInt = CountingSetting;
    DiagHooks saved = SetDiagHooks(hooks);
    // Drops any value read earlier, otherwise the counting hook might not be asked.
    ZWTaskResetSettingsForTest();
    gSettingReads = 0;
    EXPECT_EQ(ZWTaskLimitIO(-1), 0);
    EXPECT_EQ(ZWTaskLimitIO(-1), 0);
    EXPECT_EQ(ZWTaskLimitIO(0), 0);
    EXPECT_EQ(gSettingReads, 1);
    EXPECT_EQ(ZWTaskLimitIOSetting(), 64);
    // Forgets the 64 before the earlier hooks return, so it does not leak into other tests.
    ZWTaskResetSettingsForTest();
    SetDiagHooks(saved);
}

TEST(IORequest, InitClearsAndRunCallsTheRoutineAtOnce) {
    IORequest r;
    // Fills every byte with a pattern, so a field that Init skipped would not look cleared.
    memset(&r, 0xAB, sizeof r);
    InitIORequest(&r, 2, 0);
    EXPECT_EQ(r.handleWord, -1);
    EXPECT_EQ(r.fileHandle, -1);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.value1, 2);
    EXPECT_EQ(r.byteCount, 0);
    EXPECT_EQ(r.ptrArgs[3], nullptr);

    r.flags = 0x7;
    gRoutineCalls = 0;
    EXPECT_EQ(RunIORequest(&r, Routine, 1, 1), 4101);
    EXPECT_EQ(gRoutineCalls, 1);
    EXPECT_EQ(r.result, 4101);
    EXPECT_EQ(r.output, 99u);
    // 0x7 without the two low bits leaves 0x4.
    EXPECT_EQ(r.flags, 0x4u);  // only the done bits are cleared
    // With both arguments 0 the call returns 0, yet the routine still runs and its value is kept
    // in result.
    EXPECT_EQ(RunIORequest(&r, Routine, 0, 0), 0);
    EXPECT_EQ(gRoutineCalls, 2);
    EXPECT_EQ(r.result, 4101);
}

TEST(IORequest, PoolSettingsAndSaturation) {
    KernelTestEnv env;
    EXPECT_EQ(SetDefaultMaxWorkers(8), 1);
    EXPECT_EQ(SetDefaultMaxDedicatedWorkers(0), 1);
    int16_t disk = 0, dedicated = 0;
    GetIOWorkerLimits(&disk, &dedicated);
    EXPECT_EQ(disk, 8);
    // A limit of 0 is stored as -1, and then no dedicated pool is created.
    EXPECT_EQ(dedicated, -1);
    ASSERT_EQ(CreateIOWorkerPools(nullptr), 1);
    EXPECT_EQ(DiskIOPool()->Workers(), 8);
    EXPECT_EQ(DedicatedIOPool(), nullptr);
    EXPECT_EQ(SetDefaultMaxWorkers(3), 0);  // the pools exist: no change
    EXPECT_EQ(IsDedicatedIOTask(), 0);
    // Without a running kernel a request still runs at once on this thread.
    IORequest r;
    InitIORequest(&r, 2, 0);
    gRoutineCalls = 0;
    EXPECT_EQ(RunIORequest(&r, Routine, 1, 1), 4101);
    EXPECT_EQ(gRoutineCalls, 1);
    // A negative value counts as an overflowed one and becomes the maximum.
    EXPECT_EQ(SaturateToIntMax(-5), 2147483647);
    EXPECT_EQ(SaturateToIntMax(12), 12);
    // One more would overflow a signed int, so the counter stays where it is.
    int32_t c = 2147483647;
    IncrementSaturated(&c);
    EXPECT_EQ(c, 2147483647);
}
