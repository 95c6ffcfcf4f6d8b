// The running task kernel: switching, the timed wheel, the hot list, semaphores, yields, stacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/base/clock.h"
#include "diagnostics/base/crash_counts.h"
#include "diagnostics/base/local_slots.h"
#include "diagnostics/base/tasks.h"
#include "kernel_fixture.h"

namespace {

// Runs small task programs on the real kernel and checks scheduling order, waits, wake-ups and
// limits. The routine given to Run spawns the tasks, which record what they see in variables of
// the test, and most assertions follow once Run has returned. Tasks switch at kernel calls, so
// these variables need no locks and the order of runs is predictable. Tests about time set a fake
// clock, which moves when a task or the idle callback advances it.
void AdvanceOneMilli(uint32_t) { AdvanceFakeMicroseconds(1000); }
// A coarse step: a task waiting for 60 s is noticed at most one step late, which gives the 60 to
// 70 s range in the tick test.
void AdvanceTenSeconds(uint32_t) { AdvanceFakeMicroseconds(10'000'000); }

}  // namespace

TEST(TaskKernel, TasksRunOnTheirOwnStacksAndTheMainRoutineResultComesBack) {
    // The same schedule must come out with the Fibers setting on and off; the value is streamed
    // into the order check to tell which one failed.
    for (int fibers : {1, 0}) {
        KernelTestEnv env;
        env.Set("QNSetup", "Fibers", fibers);
        std::vector<std::string> order;
        int result = env.Run([&] {
            for (const char* name : {"a", "b", "c"}) {
                // The name is copied because the loop variable has gone by the time the task runs.
                env.Spawn([&order, name] {
                    for (int i = 0; i < 3; ++i) {
                        order.push_back(std::string(name) + std::to_string(i));
                        ZWTaskYield();
                    }
                });
            }
        }, 1u << 20);
        // The routine passed in returns nothing, so the 7 is supplied by the fixture and marks a
        // normal end of the kernel.
        EXPECT_EQ(result, 7);
        EXPECT_EQ(order, (std::vector<std::string>{"a0", "b0", "c0", "a1", "b1", "c1", "a2", "b2", "c2"})) << fibers;
        EXPECT_EQ(ZWTaskGetCurrent(), 0u);
    }
}

TEST(TaskKernel, NamesAndStateInsideATask) {
    KernelTestEnv env;
    std::string name, idle;
    int state = -1;
    env.Run([&] {
        ZWTaskHandle h = env.Spawn([&] {
            // Handle 0 stands for the calling task here and in the two queries below.
            ZWTaskSetName("worker one", 0);
            char buffer[32];
            GetTaskName(buffer, 0);
            name = buffer;
            ZWTaskGetState(0, &state);
        });
        EXPECT_TRUE(IsTaskHandleValid(h));
    });
    EXPECT_EQ(name, "worker one");
    // A task that asks about itself while running is reported as ready.
    EXPECT_EQ(state, kTaskReady);
}

TEST(TaskKernel, TimedWaitLandsInBucketThreeAndWakesAtTheFirstPassReachingIt) {
    KernelTestEnv env;
    SetFakeMicroseconds(1'000'000);
    ZWTaskHandle sleeper = 0;
    int bucket = -1;
    uint64_t asked = 0, woke = 0;
    env.Run([&] {
        sleeper = env.Spawn([&] {
            asked = KernelMicroseconds(true);
            // The wait ends at 1,002,500 µs, inside millisecond 1002. Bucket 3 is not reached
            // until the clock passes 1,003,000, so the task cannot wake early, at the cost of
            // waking somewhat late.
            ZWTaskYieldMicros(2500, 0);
            woke = KernelMicroseconds(false);
        });
        env.Spawn([&] {
            ZWTaskYield();
            // Read before this task first advances the clock, while the sleeper is still waiting.
            bucket = ZWTaskBucketOf(sleeper);
            // Passes every 400 µs; a scan runs only once a millisecond has gone by since the last.
            while (!woke) {
                AdvanceFakeMicroseconds(400);
                ZWTaskYield();
            }
        });
    });
    EXPECT_EQ(asked, 1'000'000u);
    EXPECT_EQ(bucket, 3);
    // Scans run at 1,001,200 (buckets 0-1), 1,002,400 (1-2) and 1,003,600 (2-3): the passes at
    // 1,002,800 and 1,003,200 come less than a millisecond after a scan and scan nothing.
    EXPECT_EQ(woke, 1'003'600u);
}

TEST(TaskKernel, APassLongAfterTheLastScanScansEveryBucket) {
    KernelTestEnv env;
    SetFakeMicroseconds(5'000'000);
    std::vector<int> scanned;
    env.Run([&] {
        env.Spawn([&] {
            for (uint64_t step : {2000u, 250'000u, 3000u}) {
                AdvanceFakeMicroseconds(step);
                ZWTaskYield();
                scanned.push_back(ZWTaskProbe().lastBucketsScanned);
            }
        });
    });
    // A scan covers the elapsed milliseconds plus the bucket where the last one stopped: 2 ms
    // gives 3 and 3 ms gives 4. A gap of 250 ms exceeds the whole wheel, so it is capped at its
    // 100 buckets.
    EXPECT_EQ(scanned, (std::vector<int>{3, 100, 4}));
}

TEST(TaskKernel, HotBudgetIsHalfTheLiveTasksOrHotLimit) {
    // The budget is the larger of 100 and half the live tasks, with the idle task counted: 9 + 1
    // tasks give 5, so 100 applies, while 299 + 1 give 150.
    for (auto [tasks, budget] : {std::pair{9, 100}, std::pair{299, 150}}) {
        KernelTestEnv env;
        int32_t seen = -1;
        // The init capture makes an ordinary copy, because capturing a structured binding directly
        // is not portable before C++20.
        env.Run([&, tasks = tasks] {
            // Each task yields before it reads the probe, so all of them have been created by
            // then. The small stack lets 299 of them fit.
            for (int i = 0; i < tasks; ++i) env.Spawn([&] { ZWTaskYield(); seen = ZWTaskProbe().hotBudget; }, 16384);
        });
        EXPECT_EQ(seen, budget) << tasks + 1 << " live tasks";
    }
}

TEST(TaskKernel, HotTaskLeavesTheHotListAfterHotLimitPerTaskRuns) {
    KernelTestEnv env;
    env.Set("QNSetup", "HotLimitPerTask", 3);
    env.Set("QNSetup", "HotCycle", 0);
    std::vector<std::string> lists;
    env.Run([&] {
        ZWTaskHandle hot = env.Spawn([&] {
            for (int i = 0; i < 4; ++i) {
                lists.push_back(ZWTaskListNameOf(0));
                ZWTaskYield();
            }
        });
        env.Spawn([&] { for (int i = 0; i < 4; ++i) ZWTaskYield(); });
        // Set by the main routine after both tasks were spawned, before the hot task records its
        // first list.
        ZWTaskSetHot(hot, -3);
    });
    // Entry i is the list seen in run i + 1, so lists[2] belongs to the third run, the one that
    // reaches HotLimitPerTask. The assertion guards the indexing below.
    ASSERT_GE(lists.size(), 4u);
    EXPECT_EQ(lists[1], "Hot");
    EXPECT_EQ(lists[2], "Ready");  // third run in the pass: moved to the next ready list
}

TEST(TaskKernel, BlockingTakesWithSwitchingOffGoNegativeWithTheMessage) {
    KernelTestEnv env;
    int32_t count = 0;
    env.Run([&] {
        env.Spawn([&] {
            ZWTaskSemaphore* s = ZWTaskCreateSemaphore(5);
            ZWTaskEnterCritical(false);
            EXPECT_EQ(ZWTaskTakeSemaphore(s, 3, true), 1);
            // The first take leaves 5 - 3 = 2. This one would have to block, but switching is off,
            // so it still returns 1 and drives the count to 2 - 3 = -1.
            EXPECT_EQ(ZWTaskTakeSemaphore(s, 3, true), 1);
            ZWTaskLeaveCritical(false);
            // Copied out before the semaphore is deleted.
            count = s->count;
            ZWTaskDeleteSemaphore(&s);
        });
    });
    EXPECT_EQ(count, -1);
    EXPECT_EQ(env.CountLines("ZWTask: Semaphore block ignored while in critical region!"), 1);
}

TEST(TaskKernel, ReleaseWakesWaitersInOrderWhileTheCountCovers) {
    KernelTestEnv env;
    int stateFirst = -1, stateSecond = -1;
    // A start value that the semaphore cannot reach here, so a missing assignment would be
    // noticed.
    int32_t countAfter = -9;
    ZWTaskSemaphore* s = nullptr;
    env.Run([&] {
        s = ZWTaskCreateSemaphore(0);
        ZWTaskHandle first = env.Spawn([&] { ZWTaskTakeSemaphore(s, 3, true); });
        ZWTaskHandle second = env.Spawn([&] { ZWTaskTakeSemaphore(s, 2, true); });
        // The handles are copied because they are locals of the main routine; s belongs to the
        // test itself and can be used by reference.
        env.Spawn([&, first, second] {
            ZWTaskYield();
            // The first waiter takes 3 of the 4. The remaining 1 does not cover the second
            // waiter's 2, so that task stays blocked and the count stays at 1.
            ZWTaskRelSemaphore(s, 4);
            ZWTaskGetState(first, &stateFirst);
            ZWTaskGetState(second, &stateSecond);
            countAfter = s->count;
            ZWTaskRelSemaphore(s, 1);  // now the second gets its two
            // Lets the woken tasks return from their takes before the semaphore is deleted.
            ZWTaskYield();
            ZWTaskDeleteSemaphore(&s);
        });
    });
    EXPECT_EQ(stateFirst, kTaskReady);
    EXPECT_EQ(stateSecond, kTaskSemaWait);
    EXPECT_EQ(countAfter, 1);
}

TEST(TaskKernel, OverlongTickYieldsAreCutTo3600TicksAndLoggedFiveTimes) {
    KernelTestEnv env;
    SetFakeMicroseconds(1'000'000);
    ZWTaskSetIdleCallback(AdvanceTenSeconds);
    std::vector<uint64_t> waited;
    env.Run([&] {
        env.Spawn([&] {
            ZWTaskSetName("sleepy", 0);
            for (int i = 0; i < 6; ++i) {
                uint64_t before = KernelMicroseconds(true);
                // Cut to 3600 ticks, which is 60 s at 60 ticks a second. All six yields are cut,
                // but the sixth is no longer logged.
                ZWTaskYieldTicks(40000, 0);
                waited.push_back(KernelMicroseconds(true) - before);
            }
        });
    });
    ASSERT_EQ(waited.size(), 6u);
    for (uint64_t w : waited) {
        EXPECT_GE(w, 60'000'000u);
        EXPECT_LT(w, 70'000'001u);
    }
    EXPECT_EQ(env.CountLines("ZWTask: Invalid yield request (40000 ticks) by 'sleepy'."), 5);
}

TEST(TaskKernel, SemaphoreSelfTestWithAThousandTasksPasses) {
    KernelTestEnv env;
    env.Set("QNSetup", "IdleSleep", -1);  // time passes only through the idle callback
    SetFakeMicroseconds(1'000'000);
    ZWTaskSetIdleCallback(AdvanceOneMilli);
    bool passed = false;
    // Static because a lambda passed as a plain function pointer cannot capture; it is cleared
    // since it outlives a repeated run of the test.
    static std::vector<std::string> report;
    report.clear();
    env.Run([&] {
        env.Spawn([&] { passed = RunSemaphoreSelfTest([](const char* line) { report.emplace_back(line); }); });
    }, 80u << 20);
    EXPECT_TRUE(passed);
    // Just the opening and closing lines: anything reported in between would raise the count.
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report.front(), "<testcase name=\"Semaphores\">");
    EXPECT_EQ(report.back(), "</testcase>");
}

TEST(TaskKernel, StackSizesAreRoundedAndLimitedToOneMebibyte) {
    KernelTestEnv env;
    ZWTaskHandle accepted = 0, refused = 1;
    size_t acceptedSize = 0, smallSize = 0;
    env.Run([&] {
        env.Spawn([&] {
            // 1,048,591 is 15 above the limit and rounds down to 1,048,576, a multiple of 16. One
            // byte more is already the next multiple, above the limit, and is refused with handle
            // 0.
            accepted = ZWTaskCreate(1'048'591, [](ZWTaskHandle) {}, nullptr);
            refused = ZWTaskCreate(1'048'592, [](ZWTaskHandle) {}, nullptr);
            // The sizes are read before this task yields, while the created tasks still exist.
            if (ZWTaskTCB* t = ZWTaskFromHandle(accepted)) acceptedSize = t->stackSize;
            ZWTaskHandle small = ZWTaskCreate(100, [](ZWTaskHandle) {}, nullptr);
            if (ZWTaskTCB* t = ZWTaskFromHandle(small)) smallSize = t->stackSize;
        });
    });
    EXPECT_NE(accepted, 0u);
    EXPECT_EQ(acceptedSize, 1'048'576u);
    EXPECT_EQ(refused, 0u);
    // A request of 100 bytes is raised to the minimum stack.
    EXPECT_EQ(smallSize, 16384u);
}

TEST(TaskKernel, OneWayStackAreaRefusesATaskThatDoesNotFit) {
    KernelTestEnv env;
    env.Set("QNSetup", "Fibers", 0);
    ZWTaskHandle fits = 0, tooBig = 1;
    ZWKernelProbe probe{};
    env.Run([&] {
        // Taken before the two creations, so areaUsed holds just the fixed part and the idle
        // task's stack.
        probe = ZWTaskProbe();
        fits = ZWTaskCreate(200'000, [](ZWTaskHandle) {}, nullptr);
        // The area is 300,000 + 69,632 = 369,632 bytes, so two stacks of 200,000 cannot both fit,
        // whatever else is in use.
        tooBig = ZWTaskCreate(200'000, [](ZWTaskHandle) {}, nullptr);
    }, 300'000);
    EXPECT_EQ(probe.areaTotal, 300'000u + 0x11000);
    EXPECT_EQ(probe.areaUsed, 0x2000u + kIdleTaskStack);
    EXPECT_NE(fits, 0u);
    EXPECT_EQ(tooBig, 0u);
}

TEST(TaskKernel, MessagesAndEventsWakeTheirTasks) {
    KernelTestEnv env;
    uintptr_t reply = 0;
    uint32_t events = 0;
    env.Run([&] {
        ZWTaskHandle server = env.Spawn([&] {
            ZWTaskMessage* m = ZWTaskReceiveMessage(true);
            ZWTaskReply(m, m->value * 2);
            events = ZWTaskWaitEvents(0x0F);
        });
        env.Spawn([&, server] {
            ZWTaskSendValue(server, 21, &reply);
            ZWTaskYield();
            // Bit 0x100 lies outside the mask 0x0F the server waits for, so the wait returns 0x05.
            ZWTaskSignal(server, 0x105);
        });
    });
    EXPECT_EQ(reply, 42u);
    EXPECT_EQ(events, 0x05u);
}

TEST(TaskKernel, KilledTasksAndTaskObjectsEnd) {
    KernelTestEnv env;
    // Static because a local struct cannot use the automatic variables of the function around it.
    static int runs = 0;
    runs = 0;
    struct Counter : CKernelTask {
        void Run() override { ++runs; }
    };
    uint32_t liveAfter = 0;
    env.Run([&] {
        env.Spawn([&] {
            // Loops for ever, so nothing but the kill can end it.
            ZWTaskHandle victim = ZWTaskCreate(0, [](ZWTaskHandle) { for (;;) ZWTaskYieldTicks(60, 0); }, nullptr);
            (new Counter())->Start();
            ZWTaskYield();
            ZWTaskKill(victim);
            EXPECT_FALSE(IsTaskHandleValid(victim));
            ZWTaskYield();
            // The killed task and the finished task object must both have left the count.
            liveAfter = ZWTaskProbe().liveTasks;
        });
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(liveAfter, 2u);  // this task and the idle task
}

TEST(TaskKernel, ATaskThatKillsItselfEndsAndTheKernelStillEnds) {
    KernelTestEnv env;
    // The task lambda has no captures, so it can reach just a static.
    static bool after = false;
    after = false;
    int result = env.Run([&] {
        env.Spawn([] {
            ZWTaskKill(ZWTaskGetCurrent());
            after = true;  // never reached: the task has ended
        });
        // A second task gives the kernel something to switch to after the first has ended itself.
        env.Spawn([] { ZWTaskYield(); });
    });
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(after);
    EXPECT_EQ(env.CountLines("orphan"), 0);
}

TEST(TaskKernel, EachTaskHasItsOwnTaskLocalSlots) {
    KernelTestEnv env;
    int32_t slot = TaskLocalSlotAlloc();
    ASSERT_GE(slot, 0);
    TaskLocalSet(slot, &slot);  // the mainline's value, per thread
    std::vector<uintptr_t> seen;
    env.Run([&] {
        for (uintptr_t v : {uintptr_t{11}, uintptr_t{22}}) {
            env.Spawn([&, v] {
                EXPECT_EQ(TaskLocalGet(slot), nullptr);  // a new task starts with empty slots
                // Both tasks store under the same slot number and then yield, so reading 11 and 22
                // back proves that neither overwrote the other.
                TaskLocalSet(slot, reinterpret_cast<void*>(v));
                ZWTaskYield();
                seen.push_back(reinterpret_cast<uintptr_t>(TaskLocalGet(slot)));
            });
        }
    });
    EXPECT_EQ(seen, (std::vector<uintptr_t>{11, 22}));
    // The main thread's own value is intact after the kernel has ended.
    EXPECT_EQ(TaskLocalGet(slot), &slot);
    TaskLocalSet(slot, nullptr);
    TaskLocalSlotFree(&slot);
}

TEST(TaskKernel, TheTaskListAndTheStatisticsDescribeTheRunningKernel) {
    KernelTestEnv env;
    ZWKernelStats stats{};
    ZWTaskStatsOut mine{};
    env.Run([&] {
        env.Spawn([&] {
            ZWTaskSetName("lister", 0);
            ZWTaskYield();
            ZWTaskPrintAll();
            ZWTaskGetKernelStats(&stats, false);
            ZWTaskGetTaskStats(&mine, 0);
        });
        // Long enough that the sleeper is still waiting when the list is printed, even on a
        // loaded machine that stalls the lister between its yield and its print.
        env.Spawn([] {
            ZWTaskSetName("sleeper", 0);
            ZWTaskYieldMillis(250, 0);
        });
    });
    auto lines = env.Lines();
    // Compares whole lines, whereas CountLines is also given mere fragments, such as the beginning
    // of a task's line.
    auto has = [&](const std::string& text) {
        for (const auto& l : lines)
            if (l == text) return true;
        return false;
    };
    EXPECT_TRUE(has("List of Kernel Tasks:"));
    EXPECT_TRUE(has("  Hot List:"));
    EXPECT_TRUE(has("  <empty>"));
    EXPECT_TRUE(has("---- End of list ----"));
    // One heading for each bucket of the timed wheel, empty ones included.
    EXPECT_EQ(env.CountLines("  Timed List:"), 100);
    // The idle task is task 1.
    EXPECT_EQ(env.CountLines("    Task 3h (sleeper) ltasks="), 1);
    EXPECT_EQ(env.CountLines(" [TimedWait (wake="), 1);
    EXPECT_GT(stats.passes, 0);
    EXPECT_GT(stats.switches, 2);
    EXPECT_STREQ(mine.name, "lister");
    // Numbers follow creation: the idle task is 1, the lister 2 and the sleeper 3.
    EXPECT_EQ(mine.number, 2u);
    EXPECT_EQ(mine.defaultProperty, 2u);
}

TEST(TaskKernel, NoSwitchWhileACrashReportIsWritten) {
    KernelTestEnv env;
    int otherRuns = 0, seenWhileWriting = -1;
    bool runningWhileWriting = true;
    env.Run([&] {
        env.Spawn([&] {
            // While this count is above zero the kernel reports itself as not running, and yields
            // return without a switch. The decrement below must match it, or the other task would
            // not get its turn.
            CrashInExceptionCount().fetch_add(1);
            runningWhileWriting = ZWTaskRunning();
            // Neither the plain nor the timed yield may let the other task in, so otherRuns must
            // still be 0 afterwards.
            ZWTaskYield();
            ZWTaskYieldMicros(1000, 0);
            seenWhileWriting = otherRuns;
            CrashInExceptionCount().fetch_sub(1);
            ZWTaskYield();
        });
        env.Spawn([&] { ++otherRuns; });
    });
    EXPECT_FALSE(runningWhileWriting);
    EXPECT_EQ(seenWhileWriting, 0);
    EXPECT_EQ(otherRuns, 1);
}

TEST(TaskKernel, TheSuperhotTaskRunsBeforeEveryOtherReadyTask) {
    KernelTestEnv env;
    std::vector<char> order;
    env.Run([&] {
        ZWTaskHandle hot = env.Spawn([&] {
            for (int i = 0; i < 3; ++i) {
                order.push_back('S');
                ZWTaskYield();
            }
            // Gives up the special state after the third run.
            ZWTaskSetSuperHot(false, 0);
        });
        for (char name : {'a', 'b'}) {
            env.Spawn([&, name] {
                for (int i = 0; i < 2; ++i) {
                    order.push_back(name);
                    ZWTaskYield();
                }
            });
        }
        // Set once all three tasks exist, so it already applies to the first pass.
        ZWTaskSetSuperHot(true, hot);
        EXPECT_TRUE(ZWTaskIsSuperHot(hot));
    });
    // Between any two other runs the superhot task runs again while it is superhot.
    std::string text(order.begin(), order.end());
    // Just the first five runs are compared, since the task gives up its state after the third S.
    EXPECT_EQ(text.substr(0, 5), "SaSbS");
}
