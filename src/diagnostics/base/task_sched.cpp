// The task kernel's scheduler: task lists, scheduling passes with two alternating ready lists, the
// hot list and the superhot task, the 100-bucket timed-wait wheel, the switch, creation and end,
// timed waits, semaphores, the idle task and the kernel's start.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "diagnostics/base/crash_counts.h"
#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/iorequest.h"
#include "diagnostics/base/task_kernel_state.h"
#include "diagnostics/base/worker_pool.h"

namespace {

bool IsRunList(const ZWTaskList* list) {
    ZWKernel& k = Kernel();
    return list == &k.hot || list == &k.ready1 || list == &k.ready2;
}


// The per-pass limit keeps a hot task from crowding out the rest: with a limit of 3 it stops
// counting as hot once it has run three times in the pass.
bool CountsAsHot(const ZWTaskTCB* task) {
    if (task->flags & kTaskNotHotThisRun) return false;
    if (!(task->flags & (kTaskHotOnce | kTaskAlwaysHot))) return false;
    return RunsThisPassOf(task) < static_cast<uint64_t>(KernelSettings().hotLimitPerTask);
}

const char* NameForTrace(const ZWTaskTCB* task, char* buffer, size_t size) {
    if (!task) return "NULL";
    if (task->name[0]) return task->name;
    snprintf(buffer, size, "Task %u", task->number);
    return buffer;
}

// Takes the next task of the current pass, or ends the pass and takes the first of a new one. It
// does not unlink the task it returns.
ZWTaskTCB* PickAny() {
    ZWTaskTCB* to = ZWTaskPickReady();
    return to ? to : ZWTaskPickNext();
}

void RunTo(ZWTaskTCB* to, TaskContext* save, bool fromEnds);

// After every switch into a task: its run is counted and it moves to the list its heat says.
void AfterSwitch() {
    // Runs on the stack of the task just entered, so k.current is that task and not the one that
    // gave up control.
    ZWKernel& k = Kernel();
    ZWTaskTCB* cur = k.current;
    if (!cur) return;
    ++cur->stats.totalRuns;
    ++cur->stats.switches;
    ++k.kernelRunsThisPass;
    // The stamp resets the count lazily: an older pass number makes this the first run of the
    // pass, with no sweep over all tasks.
    if (cur->stats.loopStamp == k.passNumber) {
        ++cur->stats.runsThisPass;
    } else {
        cur->stats.runsThisPass = 1;
        cur->stats.loopStamp = k.passNumber;
    }
    if (cur->stats.runsThisPass > static_cast<uint64_t>(k.hotHwmPerTask)) k.hotHwmPerTask = static_cast<int32_t>(cur->stats.runsThisPass);
    if (cur == k.superhot) {
        // The superhot task is kept off the lists; ZWTaskPickReady finds it through k.superhot.
        ZWTaskListMove(cur, nullptr);
    } else if (!CountsAsHot(cur)) {
        // The run was counted above, so a task that has just used up its hot runs drops to the
        // next pass here.
        if (cur->list == &k.hot) ZWTaskListMove(cur, k.nextReady);
    } else if (cur->list != &k.hot && cur->list) {
        ZWTaskListMove(cur, &k.hot);
        // The one-time flag is spent by the move into the hot list. After that the task stays hot
        // only if it is always hot.
        cur->flags &= ~kTaskHotOnce;
    }
    cur->flags &= ~kTaskNotHotThisRun;
    k.lastSwitchEnd = KernelMicroseconds(false);
}

// A base of -1 marks a task on a fiber stack, which is not checked here. Stacks grow downwards, so
// the lowest pointer seen is the deepest use.
void CheckStack(ZWTaskTCB* task, uintptr_t pointer) {
    if (task->stackBase == -1) return;
    if (pointer < task->stackLowWater) task->stackLowWater = pointer;
    if (!KernelSettings().taskDiag) return;
    uintptr_t base = static_cast<uintptr_t>(task->stackBase);
    // Reports a pointer within 256 bytes of the base or outside the stack, or a lost mark.
    // ZWTaskCreate writes that mark at the lowest address when taskDiag is on.
    if (pointer - 256 < base || pointer >= base + task->stackSize || memcmp(reinterpret_cast<void*>(base), "StaK", 4) != 0)
        ZWTaskPrint(nullptr, "Stack overflow in QN task.");
}

void ZWTaskSwitchContext(ZWTaskTCB* from, ZWTaskTCB* to) {
    ZWKernel& k = Kernel();
    // Counts down even if the switch turns out to be to the same task, so hot tasks are spaced by
    // scheduling decisions.
    if (k.hotCountdown > 0) --k.hotCountdown;
    if (!SwitchingEnabled()) return;
    bool first = !k.switchHappened;
    k.switchHappened = true;
    // On the first switch the code still runs on the mainline, so even a switch from a task to
    // itself must really be made.
    if (to == from && !first) return;
    if (first) {
        SetMainThread();
        if (k.live <= 1) {
            ZWTaskPrint(nullptr, "ZWTask: *** ERROR - QN kernel started with no tasks! ***\n");
            DiagPrintCallerTraceback();
        }
    }
    // The first switch leaves the host's own stack. Saving it in k.mainline is what lets RunTo
    // return there when no task is left.
    TaskContext* save = first || !from ? &k.mainline : &from->context;
    if (!first && from) {
        // The address of a local stands in for the stack pointer.
        int marker = 0;
        CheckStack(from, reinterpret_cast<uintptr_t>(&marker));
    }
    RunTo(to, save, false);
}

// Enters the given task, or the mainline if there is none. The loop is there for dead tasks: each
// is ended and its successor tried. What follows the context switch runs only when the saved
// context is resumed.
void RunTo(ZWTaskTCB* to, TaskContext* save, bool fromEnds) {
    ZWKernel& k = Kernel();
    for (;;) {
        if (!to) {
            if (k.live > 1) ZWTaskPrint(nullptr, "ZWTask: Shutdown leaving %llu orphan tasks!\n", static_cast<unsigned long long>(k.live - 1));
            k.current = nullptr;
            if (save != &k.mainline) TaskContextSwitch(save, &k.mainline, fromEnds);
            break;
        }
        // Must be set before ZWTaskEnd below, which always ends k.current.
        k.current = to;
        if (k.currentArgument) *k.currentArgument = to->argument;
        if (to->state == kTaskDead) {
            to = reinterpret_cast<ZWTaskTCB*>(ZWTaskEnd());
            continue;
        }
        to->state = kTaskReady;
        if (to->flags & kTaskNotStarted) {
            to->flags &= ~kTaskNotStarted;
            // A task's context is built at its first run, not at creation. An area stack keeps its
            // top 256 bytes out of use, while a fiber stack is used whole.
            void* low = to->fiber ? to->fiber : reinterpret_cast<void*>(to->stackBase);
            size_t size = to->fiber ? to->stackSize : to->stackSize - 256;
            TaskContextInitStack(&to->context, low, size, TaskFiberStart, to);
        }
        TaskContextSwitch(save, &to->context, fromEnds);
        break;
    }
    DeletePendingTaskFiber();
}

// Wakes the waits that are due. Each bucket holds the waits of one millisecond modulo 100, so only
// the buckets passed since the last scan are visited, at most once per millisecond.
void ScanTimedWaits(uint64_t now) {
    ZWKernel& k = Kernel();
    if (now - k.lastScanMicros < 1000) return;
    int target = static_cast<int>((now / 1000) % kTimedBuckets);
    int first = k.lastBucket;
    int count;
    // After more than 100 ms the wheel has gone round completely, so every bucket may hold a due
    // task.
    if (now - k.lastScanMicros > 100000) {
        first = 0;
        count = kTimedBuckets;
    } else {
        // Both ends are included: from bucket 98 to bucket 3 gives (3 - 98 + 100) % 100 + 1 = 6
        // buckets, namely 98, 99, 0, 1, 2 and 3. The last one is scanned again because it may have
        // filled since.
        count = (target - first + kTimedBuckets) % kTimedBuckets + 1;
    }
    for (int i = 0; i < count; ++i) {
        ZWTaskList* bucket = &k.timed[(first + i) % kTimedBuckets];
        for (ZWTaskTCB* t = bucket->first; t;) {
            // Read before the wake, which relinks the task into another list.
            ZWTaskTCB* next = t->next;
            // The signed difference of the low 32 bits stays right when the clock wraps, as long
            // as the two lie less than 2^31 microseconds apart. Longer waits share buckets with
            // short ones: a 250 ms wait is passed over twice and woken on the third visit.
            if (static_cast<int32_t>(static_cast<uint32_t>(t->waitObject) - static_cast<uint32_t>(now)) <= 0) {
                KernelTrace(4, "ZWTask: Timed wake (%s).\n", t->name);
                ZWTaskMakeReady(t);
            }
            t = next;
        }
    }
    k.lastBucket = target;
    k.lastBucketsScanned = count;
    k.lastScanMicros = now;
}

void IdleStep() {
    ZWKernel& k = Kernel();
    KernelTrace(4, "ZWTask: No work -- running idle task.\n");
    if (ZWTaskIdleCallback callback = KernelIdleCallback()) callback(static_cast<uint32_t>(GetMicroseconds()));
    int32_t sleep = KernelOptions().idleSleep;
    // -2 chooses the sleep by the state of the lists: 0 ms if a task is ready, 1 ms if none is,
    // and no sleep at all in idle mode 0. A setting of -1 never sleeps.
    if (sleep == -2) {
        if (KernelIdleMode() == 0) sleep = -1;
        else if (k.hot.first || k.ready1.first || k.ready2.first) sleep = 0;
        else sleep = 1;
    }
    if (sleep != -1) ThreadSleepMillis(static_cast<uint32_t>(sleep));
}

void IdleEntry(ZWTaskHandle handle) {
    ZWKernel& k = Kernel();
    ZWTaskSetName("IdleTask", 0);
    ZWTaskTCB* self = ZWTaskFromHandle(handle);
    // live includes the idle task itself, so 1 means that no other task is left.
    while (k.live > 1) {
        ++k.idleRuns;
        KernelTrace(4, "ZWTask: IdleTask running.\n");
        IdleStep();
        if (k.ending) ZWTaskPrint(nullptr, "ZWTask: ZWTaskIdleTask scheduled inside critical region!\n");
        self->state = kTaskIdle;
        // The idle task waits outside all lists. ZWTaskPickNext reaches it through k.idle when it
        // finds nothing better.
        ZWTaskListMove(self, nullptr);
        HandleTaskSwitch(self, PickAny());
    }
    self->state = kTaskIdle;
    ZWTaskListMove(self, nullptr);
    // Switching to no task sends RunTo back to the mainline, which ends the scheduling.
    HandleTaskSwitch(self, nullptr);
}

int gInvalidTickYields = 0;
int gInvalidMilliYields = 0;

// Only a fiber has its own mapping to give back. An area stack stays counted in areaUsed until the
// kernel is torn down.
void FreeStackOf(ZWTaskTCB* task) {
    if (task->fiber) UnmapTaskStack(task->fiber, task->stackSize);
    task->fiber = nullptr;
}

}  // namespace

// The stored count belongs to the pass in loopStamp, so for any other pass the answer is 0.
uint64_t RunsThisPassOf(const ZWTaskTCB* task) {
    return task->stats.loopStamp == Kernel().passNumber ? task->stats.runsThisPass : 0;
}

// Allocated once and never deleted, so it remains usable while static objects are being destroyed.
ZWKernel& Kernel() {
    static ZWKernel* kernel = new ZWKernel();
    return *kernel;
}

bool SwitchingEnabled() { return Kernel().switchEnable > 0 && !IsWritingCrashReport(); }

// Unlinks the task and appends it to the given list; null leaves it on none. A task is on one list
// at most, as it has a single pair of links.
void ZWTaskListMove(ZWTaskTCB* task, ZWTaskList* list) {
    ZWTaskList* old = task->list;
    if (old) {
        if (task->previous) task->previous->next = task->next;
        else old->first = task->next;
        if (task->next) task->next->previous = task->previous;
        else old->last = task->previous;
        // Counts each departure from the run lists, also to no list; moves among the hot and ready
        // lists do not count.
        if (IsRunList(old) && (!list || !IsRunList(list))) ++Kernel().blockings;
    }
    task->next = task->previous = nullptr;
    task->list = list;
    if (!list) return;
    task->previous = list->last;
    if (list->last) list->last->next = task;
    else list->first = task;
    list->last = task;
}

void ZWTaskListMoveToFront(ZWTaskTCB* task) {
    ZWTaskList* list = task->list;
    if (!list || list->first == task) return;
    ZWTaskListMove(task, nullptr);
    task->list = list;
    // ZWTaskListMove can only append, so the links are set by hand. The list still has a first
    // task, because this one was not at its head.
    task->next = list->first;
    list->first->previous = task;
    list->first = task;
}

// Ready tasks join the list of the next pass unless they are hot. This keeps a pass finite, since
// a task that yields cannot re-enter the list being worked off.
void ZWTaskMakeReady(ZWTaskTCB* task) {
    ZWKernel& k = Kernel();
    task->state = kTaskReady;
    if (task == k.superhot) ZWTaskListMove(task, nullptr);
    else if (task->flags & kTaskNotHotThisRun) ZWTaskListMove(task, k.nextReady);
    else if (CountsAsHot(task)) ZWTaskListMove(task, &k.hot);
    else ZWTaskListMove(task, k.nextReady);
}

void ZWTaskRequeue(ZWTaskTCB* task) {
    // A task in a wait state must stay on its wait list, where its waker looks for it.
    if (task->state != kTaskReady) return;
    ZWTaskListMove(task, nullptr);
    ZWTaskMakeReady(task);
}

// Chooses within the current pass; null tells PickAny that the pass is over. The superhot task
// comes first, then the hot list within its budget, then the current ready list.
ZWTaskTCB* ZWTaskPickReady() {
    ZWKernel& k = Kernel();
    PollIOCompletions();
    if (!k.current || !SwitchingEnabled()) return nullptr;
    if (k.superhot && k.superhot->state == kTaskReady && k.superhot != k.current) {
        // With work waiting only in the next list, the superhot task is held back so that the pass
        // can end and that work gets its turn.
        if (!k.hot.first && !k.currentReady->first && k.nextReady->first) {
            KernelTrace(4, "ZWTask: Superhot task ready but no other ready tasks.\n");
        } else {
            ++k.hotSchedulings;
            return k.superhot;
        }
    }
    if (k.hot.first && k.hotCountdown == 0 && k.hotBudget > 0) {
        --k.hotBudget;
        ++k.hotUsedThisPass;
        // With hotCycle 3 the switch to the hot task already lowers this to 2, so two ordinary
        // tasks run before the next hot one while the pass lasts.
        k.hotCountdown = KernelSettings().hotCycle;
        ++k.hotSchedulings;
        KernelTrace(4, "ZWTask: Sheduling hot task '%s' (%llu).\n", k.hot.first->name, static_cast<unsigned long long>(k.hotBudget));
        return k.hot.first;
    }
    return k.currentReady->first;
}

// Closes the pass: renews the hot budget, wakes due waits, swaps the ready lists and chooses the
// first task of the new pass. If neither list has one, it falls back on an early wake or the idle
// task.
ZWTaskTCB* ZWTaskPickNext() {
    ZWKernel& k = Kernel();
    uint64_t now = KernelMicroseconds(true);
    // Before the first pass there is no earlier end to measure from.
    if (k.passNumber > 0) {
        uint64_t gap = (now - k.lastPassEnd) / 1000;
        k.totalGapMillis += gap;
        if (gap > k.longestGapMillis) k.longestGapMillis = gap;
    }
    if (KernelOptions().sleep != -1) {
        ThreadSleepMillis(static_cast<uint32_t>(KernelOptions().sleep));
        now = KernelMicroseconds(true);  // also refreshes the kernel clock
    }
    if (k.hotUsedThisPass > k.hotHwmPerLoop) k.hotHwmPerLoop = k.hotUsedThisPass;
    k.hotUsedThisPass = 0;
    int32_t half = static_cast<int32_t>(k.live / 2);
    // The budget grows with the load: 30 live tasks and a hotLimit of 10 allow 15 hot picks in the
    // pass.
    k.hotBudget = half > KernelSettings().hotLimit ? half : KernelSettings().hotLimit;
    k.hotCountdown = 0;
    KernelTrace(4, "ZWTask: End of task loop (%s).\n\n", k.currentReady->name);
    if (KernelSettings().tasksTrace >= 5) {
        ThreadSleepMillis(100);
        ZWTaskPrintAll();
    }
    // Raised before the timed scan, so that the tasks it wakes start with no runs in the new pass
    // and can count as hot.
    ++k.passNumber;
    ++k.passes;
    k.kernelRunsThisPass = 0;
    // Must come before the swap: woken tasks are put on nextReady, which then becomes the list of
    // the pass now starting.
    ScanTimedWaits(now);
    k.lastPassEnd = now;
    if (!SwitchingEnabled()) return k.current;
    std::swap(k.currentReady, k.nextReady);
    ZWTaskTCB* to = ZWTaskPickReady();
    if (!to) {
        KernelTrace(4, "ZWTask: Empty ready list (%s).\n", k.currentReady->name);
        // Undoes the swap, so that the other list is looked at too before the pass counts as
        // empty.
        std::swap(k.currentReady, k.nextReady);
        to = k.currentReady->first;
    }
    // In a nonzero idle mode the idle task is preferred to cutting a timed wait short.
    if (!to && KernelIdleMode() != 0) to = k.idle;
    if (!to) {
        KernelTrace(4, "ZWTask: Alternate list empty too (%s).\n", k.currentReady->name);
        for (int b = 0; b < kTimedBuckets; ++b) {
            ZWTaskTCB* t = k.timed[b].first;
            // At most one wait is ended early, and only the first task of each bucket is
            // considered.
            if (t && (t->flags & kTaskMayEndEarly)) {
                KernelTrace(4, "ZWTask: Timed wake (%s).\n", t->name);
                ZWTaskMakeReady(t);
                ++k.earlyWakes;
                break;
            }
        }
        // The early wake puts an ordinary task on nextReady, so that is where it is looked for.
        to = k.nextReady->first;
    }
    if (!to) to = k.idle;
    return to;
}

// Everything up to ZWTaskSwitchContext runs as the task that leaves. The rest runs when that task
// is resumed, or on the mainline, so it relies on k.current and not on the parameter that names
// the task left for.
void HandleTaskSwitch(ZWTaskTCB* from, ZWTaskTCB* to) {
    ZWKernel& k = Kernel();
    ++k.switches;
    if (KernelSettings().tasksTrace > 1) {
        char a[32], b[32];
        if (!k.switchHappened) KernelTrace(2, "HandleTaskSwitch(main -> %s)\n", NameForTrace(to, b, sizeof b));
        else KernelTrace(3, "HandleTaskSwitch(%s -> %s)\n", NameForTrace(from, a, sizeof a), NameForTrace(to, b, sizeof b));
    }
    if (from != to) k.previous = k.current;
    uint64_t now = KernelMicroseconds(false);
    int32_t limit = KernelOptions().latencyLimitMillis;
    // Measures how long the outgoing task held the processor since the last switch ended. Nothing
    // is measured before the first switch.
    if (limit > 0 && k.lastSwitchEnd && (now - k.lastSwitchEnd) / 1000 > static_cast<uint64_t>(limit)) {
        DiagPrintLine("ZWTask: Longest latency was %lld milliseconds.", static_cast<long long>((now - k.lastSwitchEnd) / 1000));
        if (KernelOptions().latencyTraceback) DiagPrintCallerTraceback();
    }
    // One clock reading before and one after the switch: the run that ends and the switch itself.
    uint64_t before = GetMicroseconds();
    if (from) {
        from->stats.ioSinceSwitch = 0;
        // A new epoch makes all statistics stale at once; each task's are reset when it next
        // leaves or enters.
        if (from->stats.epoch != k.epoch) {
            ResetTaskStats(from);
        } else {
            double ran = static_cast<double>(before - k.runStartMicros) / 1e6;
            from->stats.totalRunSeconds += ran;
            if (ran > from->stats.longestRunSeconds) from->stats.longestRunSeconds = ran;
        }
    }
    if (to && to->stats.epoch != k.epoch) ResetTaskStats(to);
    ZWTaskSwitchContext(from, to);
    uint64_t after = GetMicroseconds();
    double took = static_cast<double>(after - before) / 1e6;
    k.switchTimeTotal += took;
    ++k.switchTimeCount;
    if (took > k.switchTimeMax) k.switchTimeMax = took;
    k.runStartMicros = after;
    if (k.tracebackTask && k.current && k.current->handle == k.tracebackTask) {
        DiagPrintCallerTraceback();
        k.tracebackTask = 0;
    }
    AfterSwitch();
}

// The caller has already set the wait state and moved the task to its wait list, so the task
// cannot be picked again as ready.
void SwitchAwayFromCurrent() {
    ZWKernel& k = Kernel();
    ZWTaskTCB* cur = k.current;
    HandleTaskSwitch(cur, PickAny());
}

// The first code on a new task's stack. Such a task does not return through RunTo and
// HandleTaskSwitch, so it does their closing steps itself before calling its entry.
void TaskFiberStart(void* argument) {
    auto* task = static_cast<ZWTaskTCB*>(argument);
    DeletePendingTaskFiber();
    AfterSwitch();
    task->entry(task->handle);
    ZWKernel& k = Kernel();
    ZWTaskTCB* next = reinterpret_cast<ZWTaskTCB*>(ZWTaskEnd());
    // ZWTaskEnd has deleted the record together with its context, so the dying stack is saved in a
    // spare context that is not resumed.
    RunTo(next, &k.endingContext, true);
    __builtin_trap();
}

bool IsInTaskFiberStart(const void* address) {
    auto start = reinterpret_cast<uintptr_t>(&TaskFiberStart);
    auto a = reinterpret_cast<uintptr_t>(address);
    // Takes the first 100 bytes from the function's address as its extent, which is an estimate
    // and not its real size.
    return a >= start && a < start + 100;
}

// Builds the record and queues the task for the next pass without running it, so the caller can
// still set its name and properties. Returns 0 if the task cannot be made.
ZWTaskHandle ZWTaskCreate(size_t stackSize, ZWTaskEntry entry, void* argument) {
    ZWKernel& k = Kernel();
    if (!k.started || !entry || !IsMainThread()) return 0;
    SetMainThread();
    stackSize &= ~static_cast<size_t>(15);
    // Tested after rounding down to 16: a request of 1048580 becomes 1048576 and passes, while
    // 1048592 is refused. A request of 100 becomes 96 and is then raised to the minimum.
    if (stackSize > 1048560 && stackSize != 1048576) return 0;
    if (stackSize < 16384) stackSize = 16384;  // a smaller stack cannot hold a task
    auto* task = new (std::nothrow) ZWTaskTCB{};
    if (!task) return 0;
    if (FibersInUse()) {
        task->stackBase = -1;
    } else {
        if (!k.areaLow || k.areaUsed + stackSize > k.areaTotal) {
            delete task;
            return 0;
        }
        k.areaUsed += stackSize;
        // Area stacks are cut from the top down. With a total of 100000, 20000 used and a stack of
        // 16384, the use becomes 36384 and the base lies 63616 above areaLow.
        task->stackBase = reinterpret_cast<intptr_t>(k.areaLow + k.areaTotal - k.areaUsed);
    }
    task->handle = reinterpret_cast<ZWTaskHandle>(task);
    task->check = static_cast<uint32_t>(task->handle) ^ kTaskCheckConstant;
    task->stackSize = stackSize;
    task->entry = entry;
    task->argument = argument;
    task->state = kTaskReady;
    task->flags = kTaskNotStarted;
    task->traceback = -1;
    task->marker = kTaskMarker;
    task->priority = 1;
    task->filler = 0xFFFF;
    // Starts at the top of the usable stack, and CheckStack lowers it.
    if (task->stackBase != -1) task->stackLowWater = static_cast<uintptr_t>(task->stackBase) + stackSize - 256;
    ResetTaskStats(task);
    task->stats.loopStamp = k.passNumber;
    if (FibersInUse() && !CreateTaskFiber(task)) {
        // The record is not yet on any list nor counted in live, so deleting it undoes everything.
        delete task;
        return 0;
    }
    if (task->fiber) {
        KernelTrace(1, "Created task %08llX with %llu-byte automatic stack.\n", static_cast<unsigned long long>(task->handle),
                    static_cast<unsigned long long>(stackSize));
    } else {
        KernelTrace(1, "Created task %08llX with %llu-byte stack at %08llX-%08llX.\n", static_cast<unsigned long long>(task->handle),
                    static_cast<unsigned long long>(stackSize), static_cast<unsigned long long>(task->stackBase),
                    static_cast<unsigned long long>(task->stackBase + static_cast<intptr_t>(stackSize) - 257));
        if (KernelSettings().taskDiag) {
            memset(reinterpret_cast<void*>(task->stackBase), 0xBD, stackSize - 256);
            memcpy(reinterpret_cast<void*>(task->stackBase), "StaK", 4);
        }
    }
    ZWTaskListMove(task, k.nextReady);
    ++k.live;
    // The number is the live count at this moment, so it can come up again after a task has ended.
    // The handle is what identifies a task.
    task->number = k.live;
    k.handles.insert(task->handle);
    ZWTaskSetProperty(task->handle, kTaskDefaultKey, task->number);
    return task->handle;
}

// The caller must first unlink the task and release its context or stack, because the record that
// holds them goes here.
void FreeTaskRecord(ZWTaskTCB* task) {
    ZWKernel& k = Kernel();
    k.handles.erase(task->handle);
    free(task->properties);
    task->properties = nullptr;
    task->propertyCount = 0;
    task->check = 0;
    task->state = kTaskDead;
    delete task;
}

// Ends the current task and returns its successor, but does not switch: the caller must pass the
// result to RunTo and not touch the old record.
ZWTaskHandle ZWTaskEnd() {
    ZWKernel& k = Kernel();
    ZWTaskTCB* cur = k.current;
    if (!cur) return 0;
    // While this is raised, yields return at once and semaphore takes do not block, so nothing
    // switches away halfway through.
    ++k.ending;
    ZWTaskListMove(cur, nullptr);
    if (!SwitchingEnabled()) ZWTaskPrint(nullptr, "ZWTask: Task terminated while in critical region!\n");
    // The task is already unlinked but still current, because ZWTaskPickReady returns nothing
    // without a current task.
    ZWTaskTCB* next = PickAny();
    --k.live;
    // The pick can return the ending task itself, either when switching is off or when it is the
    // idle task.
    if (next == cur) next = nullptr;
    if (k.superhot == cur) k.superhot = nullptr;
    ReleaseTaskFiber(cur);
    FreeTaskRecord(cur);
    k.previous = nullptr;
    k.current = next;
    --k.ending;
    return reinterpret_cast<ZWTaskHandle>(next);
}

void ZWTaskKill(ZWTaskHandle handle) {
    ZWKernel& k = Kernel();
    ZWTaskTCB* task = ZWTaskFromHandle(handle);
    if (!task) return;
    if (task == k.current) {
        // Killing the running task ends it: it never runs again.
        ZWTaskTCB* next = reinterpret_cast<ZWTaskTCB*>(ZWTaskEnd());
        RunTo(next, &k.endingContext, true);
        __builtin_trap();
    }
    task->state = kTaskDead;
    ZWTaskListMove(task, nullptr);
    if (k.superhot == task) k.superhot = nullptr;
    --k.live;
    // A task that is not running can be taken apart at once. The context lies inside the record,
    // so the record is freed last.
    TaskContextRelease(&task->context);
    FreeStackOf(task);
    FreeTaskRecord(task);
}

int ZWTaskCreateIdleTask() {
    ZWKernel& k = Kernel();
    ZWTaskHandle h = ZWTaskCreate(kIdleTaskStack, IdleEntry, nullptr);
    if (!h) return -1;
    k.idle = ZWTaskFromHandle(h);
    snprintf(k.idle->name, sizeof k.idle->name, "IdleTask");
    // Creation queued it like any other task; taking it off the list keeps it out of the normal
    // rotation. It still counts in live.
    ZWTaskListMove(k.idle, nullptr);
    return 0;
}

void ZWTaskYield() {
    ZWKernel& k = Kernel();
    if (k.ending || !SwitchingEnabled() || !IsMainThread()) return;
    // The host calls the first yield from outside any task. The newest ready task is made current
    // so that the switch has a task to start from; with none ready, the call does nothing.
    if (!k.firstYieldDone) {
        if (!k.nextReady->last) return;
        k.current = k.nextReady->last;
        k.firstYieldDone = true;
    }
    ZWTaskTCB* cur = k.current;
    if (!cur) return;
    // Puts the caller at the end of its list, normally that of the next pass, so the tasks left in
    // this pass go first.
    ZWTaskRequeue(cur);
    HandleTaskSwitch(cur, PickAny());
}

// Only a preference: the target moves to the front of its own ready list, but superhot or hot
// tasks may still go first. A target that is waiting is left alone.
void ZWTaskYieldTo(ZWTaskHandle handle) {
    ZWKernel& k = Kernel();
    if (k.ending || !SwitchingEnabled() || !k.current || !IsMainThread()) return;
    ZWTaskTCB* task = ZWTaskFromHandle(handle);
    if (task && (task->list == &k.ready1 || task->list == &k.ready2)) ZWTaskListMoveToFront(task);
    ZWTaskYield();
}

void ZWTaskYieldMicros(uint64_t micros, int mayEndEarly) {
    ZWKernel& k = Kernel();
    if (k.ending || !SwitchingEnabled() || !k.current || !IsMainThread()) return;
    ZWTaskTCB* cur = k.current;
    // Any call uses up the one-time hot flag, even one for zero time.
    cur->flags &= ~kTaskHotOnce;
    if (micros == 0) {
        ZWTaskRequeue(cur);
        HandleTaskSwitch(cur, PickAny());
        return;
    }
    if (mayEndEarly) cur->flags |= kTaskMayEndEarly;
    else cur->flags &= ~kTaskMayEndEarly;
    cur->state = kTaskTimedWait;
    uint32_t wake = static_cast<uint32_t>(DeadlineInMicros(micros));
    // Only the low 32 bits are kept, as ScanTimedWaits expects. A deadline of 12345001 rounds up
    // to millisecond 12346 and so goes to bucket 46.
    cur->waitObject = wake;
    if (cur->name[0]) KernelTrace(4, "ZWTask: ZWTaskYieldMicros(%llu,%s) for '%s'.\n", static_cast<unsigned long long>(micros), mayEndEarly ? "TRUE" : "FALSE", cur->name);
    else KernelTrace(4, "ZWTask: ZWTaskYieldMicros(%llu,%s) for #%u.\n", static_cast<unsigned long long>(micros), mayEndEarly ? "TRUE" : "FALSE", cur->number);
    // The bucket of the millisecond by which the wait is due, so that the scan that reaches the
    // bucket always finds it due.
    ZWTaskListMove(cur, &k.timed[((wake + 999u) / 1000u) % kTimedBuckets]);
    SwitchAwayFromCurrent();
}

namespace {

// An over-long yield request is cut down, with a message at most five times per kind.
uint32_t ClampYield(uint32_t amount, uint32_t most, uint32_t cut, int* reported, const char* unit) {
    if (amount <= most) return amount;
    if (Kernel().current && *reported < 5) {
        ++*reported;
        char name[32];
        GetTaskName(name, 0);
        ZWTaskPrint(nullptr, "ZWTask: Invalid yield request (%u %s) by '%s'.\n", amount, unit, name);
    }
    // The result is the cut value, not the maximum: 40000 ticks become 3600, not 36000.
    return cut;
}

}  // namespace

void ZWTaskYieldTicks(uint32_t ticks, int mayEndEarly) {
    ticks = ClampYield(ticks, 36000, 3600, &gInvalidTickYields, "ticks");
    // A tick is a sixtieth of a second. Multiplying before dividing keeps the fraction: 3 ticks
    // give exactly 50000 microseconds, and 1 gives 16666.
    ZWTaskYieldMicros(static_cast<uint64_t>(ticks) * 100000ull / 6ull, mayEndEarly);
}

void ZWTaskYieldMillis(uint32_t millis, int mayEndEarly) {
    millis = ClampYield(millis, 600000, 60000, &gInvalidMilliYields, "ms");
    ZWTaskYieldMicros(static_cast<uint64_t>(millis) * 1000ull, mayEndEarly);
}

void ZWTaskYieldTicksUnlessSuperHot(uint32_t ticks, int mayEndEarly) {
    ZWKernel& k = Kernel();
    // Zero turns the wait into a plain yield, so the superhot task stays ready.
    ZWTaskYieldTicks(k.current && k.current == k.superhot ? 0 : ticks, mayEndEarly);
}

ZWTaskSemaphore* ZWTaskCreateSemaphore(int32_t count) {
    auto* semaphore = static_cast<ZWTaskSemaphore*>(calloc(1, sizeof(ZWTaskSemaphore)));
    if (!semaphore) return nullptr;
    semaphore->magic = kSemaphoreMagic;
    semaphore->count = count;
    semaphore->waiters.name = "Sema";
    return semaphore;
}

namespace {
bool SemaphoreValid(const ZWTaskSemaphore* semaphore) { return semaphore && semaphore->magic == kSemaphoreMagic; }
}  // namespace

// Wakes all waiters, frees the semaphore and clears the caller's pointer. An invalid one is left
// alone with result 0.
int ZWTaskDeleteSemaphore(ZWTaskSemaphore** variable) {
    if (!variable || !SemaphoreValid(*variable)) return 0;
    ZWTaskSemaphore* semaphore = *variable;
    for (ZWTaskTCB* t = semaphore->waiters.first; t;) {
        ZWTaskTCB* next = t->next;
        if (t->state == kTaskSemaWait && t->waitObject == reinterpret_cast<uintptr_t>(semaphore)) {
            // ZWTaskTakeSemaphore compares this field when it resumes, so clearing it makes the
            // interrupted take return 0.
            t->waitObject = 0;
            ZWTaskMakeReady(t);
        } else {
            ZWTaskListMove(t, nullptr);
        }
        t = next;
    }
    semaphore->magic = kSemaphoreDeleted;
    free(semaphore);
    *variable = nullptr;
    return 1;
}

// An invalid semaphore counts as available, so a caller that polls does not wait for units that
// can never come.
bool ZWTaskSemaphoreAvailable(ZWTaskSemaphore* semaphore, int32_t n) {
    return !SemaphoreValid(semaphore) || semaphore->count >= n;
}

int ZWTaskTakeSemaphore(ZWTaskSemaphore* semaphore, int32_t n, bool block) {
    ZWKernel& k = Kernel();
    if (!SemaphoreValid(semaphore)) return 0;
    // Units at hand are taken at once, even if an earlier waiter that wants more is still queued.
    if (semaphore->count >= n) {
        semaphore->count -= n;
        return 1;
    }
    if (!block) return 0;
    if (k.ending) {
        ZWTaskPrint(nullptr, "ZWTask: Semaphore block ignored while in EndTask!\n");
    } else if (SwitchingEnabled() && k.current && IsMainThread()) {
        ZWTaskTCB* cur = k.current;
        cur->waitObject = reinterpret_cast<uintptr_t>(semaphore);
        cur->waitAmount = n;
        cur->state = kTaskSemaWait;
        ZWTaskListMove(cur, &semaphore->waiters);
        SwitchAwayFromCurrent();
        // The releaser has already taken the units; a deletion leaves no semaphore to name.
        return cur->waitObject == reinterpret_cast<uintptr_t>(semaphore) ? 1 : 0;
    } else if (k.current) {
        ZWTaskPrint(nullptr, "ZWTask: Semaphore block ignored while in critical region!\n");
    }
    // Where blocking is impossible the units are taken anyway and the count may go negative. From
    // 0, taking 1 leaves -1, and the next release of 1 only brings it back to 0 and wakes nobody.
    semaphore->count -= n;
    return 1;
}

// Takes the units on behalf of each waiter before waking it, so no other task can get them before
// it runs.
int ZWTaskRelSemaphore(ZWTaskSemaphore* semaphore, int32_t n) {
    if (!SemaphoreValid(semaphore)) return 0;
    semaphore->count += n;
    for (ZWTaskTCB* t = semaphore->waiters.first; t && semaphore->count > 0;) {
        ZWTaskTCB* next = t->next;
        int32_t wanted = 0;
        if (t->state == kTaskSemaWait && t->waitObject == reinterpret_cast<uintptr_t>(semaphore)) wanted = t->waitAmount;
        else ZWTaskPrint(nullptr, "Illegal TCB state in ZWTaskRelSemaphore\n");
        // Waiters are served strictly in order. If they want 1, 3 and 1 and 2 units are released,
        // the first is served and the third waits behind the second, so a large request is not
        // overtaken by later waiters.
        if (semaphore->count < wanted) break;
        semaphore->count -= wanted;
        ZWTaskMakeReady(t);
        t = next;
    }
    return 1;
}

int ZWTaskAwaitSemaphore(ZWTaskSemaphore* semaphore, int32_t n) {
    if (!SemaphoreValid(semaphore)) return 0;
    // Waits for the units and gives them back, which leaves the count as it was. If the semaphore
    // is deleted meanwhile the take returns 0, and the freed memory is not touched.
    if (semaphore->count < n && ZWTaskTakeSemaphore(semaphore, n, true)) ZWTaskRelSemaphore(semaphore, n);
    return 1;
}

namespace {

int InitKernel(size_t total) {
    ZWKernel& k = Kernel();
    for (int b = 0; b < kTimedBuckets; ++b) k.timed[b] = ZWTaskList{nullptr, nullptr, "Timed"};
    ReadKernelSettings();
    if (!FibersInUse()) {
        k.areaLow = static_cast<char*>(MapStackArea(total));
        if (!k.areaLow) return -1;
        k.areaTotal = total;
        k.areaUsed = kKernelAreaReserved;  // the kernel's own frames, in the Part's layout
    }
    RecordMainThread();
    k.current = k.previous = nullptr;
    k.secondsAtReset = 0;
    k.statsStartMicros = KernelMicroseconds(true);
    k.runStartMicros = GetMicroseconds();
    TaskContextInitThread(&k.mainline);
    // Set last, because ZWTaskCreate refuses to work until it is true.
    k.started = true;
    return 0;
}

// Gives back everything a kernel run leaves behind, so that a host can start it again.
void TearDownKernel() {
    ZWKernel& k = Kernel();
    // Works on a copy, since FreeTaskRecord erases each handle from k.handles.
    for (uintptr_t handle : std::vector<uintptr_t>(k.handles.begin(), k.handles.end())) {
        auto* task = reinterpret_cast<ZWTaskTCB*>(handle);
        ZWTaskListMove(task, nullptr);
        TaskContextRelease(&task->context);
        FreeStackOf(task);
        FreeTaskRecord(task);
    }
    DeletePendingTaskFiber();
    // Unmapped only after the tasks whose stacks lie in it are gone.
    if (k.areaLow) UnmapStackArea(k.areaLow, k.areaTotal);
    k = ZWKernel{};
    // The two list pointers must refer to lists inside this kernel object, so they are set again
    // after the assignment.
    k.currentReady = &k.ready1;
    k.nextReady = &k.ready2;
    gInvalidTickYields = 0;
    gInvalidMilliYields = 0;
    EndFibersForTest();
}

}  // namespace

// The main routine runs on the host's stack and creates the tasks; its first yield starts them.
// When only the idle task is left and ends, that yield returns, the routine finishes and its
// result is passed on. A kernel already started gives -1.
int ZWTaskRunKernel(size_t stackBytes, void** currentArgument, int flag, int (*mainRoutine)(void*), void* mainArgument) {
    (void)flag;
    ZWKernel& k = Kernel();
    if (k.started) return -1;
    size_t total = stackBytes + kKernelAreaExtra;
    if (int error = InitFibers(total)) return error;
    if (int error = InitKernel(total)) {
        TearDownKernel();
        return error;
    }
    k.currentArgument = currentArgument;
    if (int error = ZWTaskCreateIdleTask()) {
        ZWTaskPrint(nullptr, "ZWTask: Could not initialize Idle task.\n");
        TearDownKernel();
        return error;
    }
    int result = mainRoutine ? mainRoutine(mainArgument) : 0;
    TearDownKernel();
    return result;
}
