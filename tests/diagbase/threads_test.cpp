// Threads, sleeps, the main thread, queued work in alertable waits, error texts, and the queue
// that hands work items to one bound thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/tasks.h"
#include "diagnostics/base/thread_msg_queue.h"
#include "diagnostics/base/threads.h"
#include "kernel_fixture.h"

namespace {

std::atomic<int> gHookRuns{0};
void CountingStartHook() { ++gHookRuns; }

uint32_t ReturnArgument(void* argument) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument)); }

std::atomic<int> gItems{0};
std::atomic<uint32_t> gItemThread{0};
void CountItem(uintptr_t value) {
    gItems += static_cast<int>(value);
    gItemThread = ThreadCurrentId();
}

}  // namespace

TEST(Threads, ANewThreadRunsTheStartHookAndItsExitCodeComesBack) {
    KernelTestEnv env;
    SetThreadStartHook(CountingStartHook);
    gHookRuns = 0;
    uint32_t id = 0;
    ZWThreadHandle thread = ZWCreateThread(ReturnArgument, reinterpret_cast<void*>(uintptr_t{77}), 64 * 1024, 0, 1, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    SetThreadNameForDebugger(thread, "Disk IO: 1/8");
    uint32_t code = 0;
    EXPECT_EQ(WaitThreadExit(thread, &code), 77u);
    EXPECT_EQ(code, 77u);
    EXPECT_EQ(gHookRuns.load(), 1);
    CloseThreadHandle(thread);
    SetThreadStartHook(nullptr);
    EXPECT_EQ(env.Lines().size(), 0u);  // normal priority is always allowed
}

// The caller closing its handle and the thread ending give back their holds at the same moment:
// exactly one of them frees the record (under the sanitizers a second free or a late touch of the
// record fails the run).
TEST(Threads, AHandleClosedAsItsThreadEndsFreesTheRecordOnce) {
    for (int i = 0; i < 400; ++i) {
        ZWThreadHandle thread = ZWCreateThread(ReturnArgument, reinterpret_cast<void*>(uintptr_t{1}), 64 * 1024, 0, 1, nullptr);
        ASSERT_NE(thread, nullptr);
        CloseThreadHandle(thread);
    }
    // A handle kept until its thread has ended still reads the thread's exit code.
    ZWThreadHandle kept = ZWCreateThread(ReturnArgument, reinterpret_cast<void*>(uintptr_t{5}), 64 * 1024, 0, 1, nullptr);
    ASSERT_NE(kept, nullptr);
    uint32_t code = 0;
    EXPECT_EQ(WaitThreadExit(kept, &code), 5u);
    EXPECT_TRUE(ThreadHasEnded(kept));
    CloseThreadHandle(kept);
}

TEST(Threads, ImpossibleStackSizeReportsCreationAndPriorityOnce) {
    KernelTestEnv env;
    size_t impossible = SIZE_MAX / 2;
    EXPECT_EQ(ZWCreateThread(ReturnArgument, nullptr, impossible, 0, 1, nullptr), nullptr);
    EXPECT_EQ(ZWCreateThread(ReturnArgument, nullptr, impossible, 0, 1, nullptr), nullptr);
    auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("System error 0x", 0), 0u);
    EXPECT_NE(lines[0].find(" creating new thread."), std::string::npos);
    EXPECT_EQ(lines[1], "Error: Could not set thread priority.");
}

TEST(Threads, SleepOfOneMicrosecondSleepsAMillisecond) {
    auto start = std::chrono::steady_clock::now();
    ThreadSleepMicros(1);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(1));
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST(Threads, EveryThreadIsTheMainThreadUntilOneIsRecorded) {
    ForgetMainThreadForTest();
    bool other = false;
    std::thread([&] { other = IsMainThread(); }).join();
    EXPECT_TRUE(other);
    EXPECT_TRUE(IsMainThread());
    RecordMainThread();
    std::thread([&] { other = IsMainThread(); }).join();
    EXPECT_FALSE(other);
    EXPECT_TRUE(IsMainThread());
    ForgetMainThreadForTest();
}

TEST(Threads, TaskFiberStartRangeIsItsFirstHundredBytes) {
    // Addresses around the function's, made as integers: stepping a pointer to it outside the
    // function is no pointer arithmetic the compiler allows.
    const auto start = reinterpret_cast<std::uintptr_t>(&TaskFiberStart);
    auto at = [](std::uintptr_t address) { return reinterpret_cast<const void*>(address); };
    EXPECT_TRUE(IsInTaskFiberStart(at(start)));
    EXPECT_TRUE(IsInTaskFiberStart(at(start + 99)));
    EXPECT_FALSE(IsInTaskFiberStart(at(start + 100)));
    EXPECT_FALSE(IsInTaskFiberStart(at(start - 1)));
}

TEST(Threads, QueuedWorkRunsOnlyInAnAlertableWaitOfItsThread) {
    gItems = 0;
    ZWThreadHandle self = ThreadCurrentHandle();
    std::thread([&] { EXPECT_TRUE(QueueUserAPC(CountItem, self, 5)); }).join();
    SleepEx(5, false);  // not alertable: the work stays queued
    EXPECT_EQ(gItems.load(), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SleepEx(10000, true), kWaitIoCompletion);  // ends at once: work was waiting
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(gItems.load(), 5);
    EXPECT_EQ(gItemThread.load(), ThreadCurrentId());
}

TEST(Threads, WakingTheKernelThreadEndsItsAlertableSleepAtOnce) {
    RecordMainThread();
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        WakeKernelThread();
    });
    auto start = std::chrono::steady_clock::now();
    ThreadSleepMillis(10000);
    auto took = std::chrono::steady_clock::now() - start;
    waker.join();
    ForgetMainThreadForTest();
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(Threads, SystemErrorTexts) {
    KernelTestEnv env;
    PrintWindowsError(2, false);
    PrintWindowsError(987654, false);
    auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "System error 2 is \"No such file or directory\"");
    EXPECT_EQ(lines[1], "System error 987654 is not recognized by the OS.");
}

TEST(ThreadMsgQueue, PostingToAnUnboundQueueFails) {
    CThreadMsgQueue queue;
    EXPECT_FALSE(queue.IsBound());
    EXPECT_FALSE(queue.Post(1));
}

TEST(ThreadMsgQueue, AnItemRunsOnlyInTheBoundThreadsWait) {
    KernelTestEnv env;
    gItems = 0;
    CThreadMsgQueue queue;
    queue.Bind(nullptr, CountItem);
    ASSERT_TRUE(queue.IsBound());
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        EXPECT_TRUE(queue.Post(3));
        posted = true;
    });
    poster.join();
    EXPECT_TRUE(posted);
    SleepEx(5, false);
    EXPECT_EQ(gItems.load(), 0);  // a wait that is not alertable runs nothing
    EXPECT_TRUE(queue.Post(4));
    EXPECT_EQ(gItems.load(), 0);
    EXPECT_EQ(queue.Wait(1000), kWaitIoCompletion);
    EXPECT_EQ(gItems.load(), 7);
    EXPECT_EQ(gItemThread.load(), ThreadCurrentId());
    EXPECT_EQ(env.CountLines("thrdmsgq"), 0);
}

TEST(ThreadMsgQueue, BindingFromAnotherThreadLogsTheOverrideAndWins) {
    KernelTestEnv env;
    gItems = 0;
    CThreadMsgQueue queue;
    queue.Bind(nullptr, CountItem);
    queue.Bind(ThreadCurrentHandle(), CountItem);  // the same thread again: silent
    uint32_t otherId = 0;
    std::atomic<bool> bound{false}, done{false};
    std::thread other([&] {
        otherId = ThreadCurrentId();
        queue.Bind(nullptr, CountItem);
        bound = true;
        while (gItems.load() == 0) queue.Wait(50);
        done = true;
    });
    while (!bound) std::this_thread::yield();
    EXPECT_TRUE(queue.Post(9));
    other.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(gItemThread.load(), otherId);
    EXPECT_EQ(env.CountLines("thrdmsgq: Overriding existing thread assignment."), 1);
}
