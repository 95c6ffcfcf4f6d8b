// Entry points of the task kernel: identity, properties, events and messages, hot tasks, settings,
// statistics and the diagnostic task list. Without a running kernel each answers as the no-kernel
// column of its description says, which is what this program relies on.
#include "diagnostics/base/tasks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/base/crash_counts.h"
#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/locks.h"
#include "diagnostics/base/task_kernel_state.h"

// Lets callers inspect and steer the tasks of a cooperative kernel whose lists, counters and
// current task live in the shared Kernel() state. Many calls turn a handle into a control block
// through ResolveTask, where zero means the current task, and quietly give up when there is none.
// A wait without a time limit records what it awaits, sets the task's state, moves it between
// lists and calls SwitchAwayFromCurrent; a signal, post or reply later hands it to
// ZWTaskMakeReady. Settings are read once into one structure, while a second holds the live
// options that callers may change.
const char kTaskDefaultKey[] = "";

namespace {

ZWTaskSettings gSettings;
// Live values. ReadKernelSettings copies sleep, idleSleep and ioYield here from gSettings, and
// ApplyIdleMode and ZWTaskSetOptions then change only this copy.
ZWTaskOptions gOptions;
int gIdleMode = 1;
ZWTaskIdleCallback gIdleCallback = nullptr;
bool gFibersRequired = false;
CriticalLock gKernelLock;
int32_t gLimitIO = -1;  // -1: LimitIO not read yet
const char* const kStateNames[] = {"Ready", "Waiting", "ReplyWait", "IOWait", "TimedWait", "SemaWait", "Idle", "Dead"};

// The buffer must hold 32 bytes: a 40-character name keeps its first 31 and the terminator goes to
// index 31. A null buffer is ignored, but name must not be null.
void CopyName(char* buffer, const char* name) {
    if (!buffer) return;
    size_t n = strlen(name);
    if (n > 31) n = 31;
    memcpy(buffer, name, n);
    buffer[n] = '\0';
}

// Translates a mode into the two sleep options. An idleSleep of -1 is the value ReadKernelSettings
// announces as NEVER.
void ApplyIdleMode(int mode) {
    if (mode == 0) {
        gOptions.sleep = -1;
        gOptions.idleSleep = -1;
    } else if (mode == 2) {
        gOptions.sleep = 1;
        gOptions.idleSleep = -2;
    } else {
        // Any mode other than 0 or 2 is normalised, so a request for 7 is stored as 1.
        mode = 1;
        gOptions.sleep = -1;
        gOptions.idleSleep = -2;
    }
    gIdleMode = mode;
}

}  // namespace

const ZWTaskSettings& KernelSettings() { return gSettings; }
ZWTaskSettings& MutableKernelSettings() { return gSettings; }
ZWTaskOptions& KernelOptions() { return gOptions; }
int& KernelIdleMode() { return gIdleMode; }
ZWTaskIdleCallback& KernelIdleCallback() { return gIdleCallback; }
bool& KernelFibersRequired() { return gFibersRequired; }

void KernelTrace(int level, const char* format, ...) {
    // Levels above the setting are dropped before any formatting work; at the default of 0, a
    // level 1 trace costs one comparison.
    if (gSettings.tasksTrace < level) return;
    char line[8000];
    va_list args;
    va_start(args, format);
    DiagFormatV(line, sizeof line, format, args);
    va_end(args);
    // The finished text goes through "%s" so that percent signs inside it are not taken as a
    // second format.
    ZWTaskPrint(nullptr, "%s", line);
}

void ReadKernelSettings() {
    gSettings.taskDiag = DiagSettingInt("Debug", "TaskDiag", 0);
    gSettings.hotLimit = DiagSettingInt("QNSetup", "HotLimit", 100);
    gSettings.hotLimitPerTask = DiagSettingInt("QNSetup", "HotLimitPerTask", 100);
    gSettings.hotCycle = DiagSettingInt("QNSetup", "HotCycle", 3);
    gSettings.tasksTrace = DiagSettingInt("Debug", "Tasks", 0);
    int32_t sleep = DiagSettingInt("QNSetup", "Sleep", -1);
    int32_t idleSleep = DiagSettingInt("QNSetup", "IdleSleep", -2);
    // -1 passes through untouched; anything else outside 0 to 1000 becomes 1000, so both -5 and
    // 5000 end up as 1000.
    if (sleep != -1 && (sleep < -1 || sleep > 1000)) sleep = 1000;
    // Here -1 and -2 are both special and survive, while -3 is out of range and becomes 1000.
    if (idleSleep != -1 && idleSleep != -2 && (idleSleep < 0 || idleSleep > 1000)) idleSleep = 1000;
    gSettings.sleep = gOptions.sleep = sleep;
    gSettings.idleSleep = gOptions.idleSleep = idleSleep;
    gSettings.ioYield = DiagSettingInt("QNSetup", "IOYield", 0);
    gOptions.ioYield = static_cast<int16_t>(gSettings.ioYield);
    if (sleep != -1) ZWTaskPrint(nullptr, "ZWTask: Sleep time (friendliness) set to %u ms.\n", static_cast<unsigned>(sleep));
    if (idleSleep == -1) ZWTaskPrint(nullptr, "ZWTask: Idle sleep time set to NEVER.\n");
    else if (idleSleep != -2) ZWTaskPrint(nullptr, "ZWTask: Idle sleep time set to %u ms.\n", static_cast<unsigned>(idleSleep));
}

void ResetTaskStats(ZWTaskTCB* task) {
    task->stats = ZWTaskStats{};
    // Marks the counters as belonging to the current statistics period; ZWTaskGetTaskStats reports
    // them only while this equals the kernel's epoch.
    task->stats.epoch = Kernel().epoch;
    task->stats.loopStamp = Kernel().passNumber;
}

// Looks the handle up in the kernel's handle set before treating it as a pointer, so a value that
// was never a task, or no longer is one, is not dereferenced. Callers must allow for a null
// result.
ZWTaskTCB* ZWTaskFromHandle(ZWTaskHandle handle) {
    ZWKernel& k = Kernel();
    if (!handle || handle == kTaskCheckConstant || !k.handles.count(handle)) return nullptr;
    auto* task = reinterpret_cast<ZWTaskTCB*>(handle);
    // The block carries its own handle's low 32 bits XORed with the constant. A handle equal to
    // the constant was refused above, since its expected check word would be zero, which a
    // zero-filled block would match.
    if (task->check != (static_cast<uint32_t>(handle) ^ kTaskCheckConstant)) return nullptr;
    return task;
}

bool IsTaskHandleValid(ZWTaskHandle handle) { return ZWTaskFromHandle(handle) != nullptr; }

// Zero selects the current task, which may itself be null. A bad nonzero handle gives null and
// does not fall back to the current task.
ZWTaskTCB* ResolveTask(ZWTaskHandle task) {
    if (!task) return Kernel().current;
    return ZWTaskFromHandle(task);
}

ZWTaskHandle ZWTaskGetCurrent() {
    ZWKernel& k = Kernel();
    return k.current && IsMainThread() ? k.current->handle : 0;
}

ZWTaskHandle ZWTaskGetPrevious() {
    ZWKernel& k = Kernel();
    return k.previous ? k.previous->handle : 0;
}

// The result may point straight into the control block, so a later ZWTaskSetName changes the text
// under the caller; GetTaskName makes a copy instead. An unresolved handle also reads as
// "<mainline>".
const char* ZWTaskGetNameText(ZWTaskHandle task) {
    if (!IsMainThread()) return "<thread>";
    ZWTaskTCB* tcb = ResolveTask(task);
    if (tcb && tcb->name[0]) return tcb->name;
    if (!tcb) return "<mainline>";
    return tcb->name;
}

void GetTaskName(char* buffer, ZWTaskHandle task) { CopyName(buffer, ZWTaskGetNameText(task)); }

void ZWTaskSetName(const char* name, ZWTaskHandle task) {
    if (!IsMainThread() || !name) return;
    if (ZWTaskTCB* tcb = ResolveTask(task)) CopyName(tcb->name, name);
}

uint32_t ZWTaskGetNumber(ZWTaskHandle task) {
    ZWTaskTCB* tcb = ResolveTask(task);
    return tcb ? tcb->number : 0;
}

void ZWTaskSetNumber(uint32_t value) {
    if (ZWTaskTCB* tcb = Kernel().current) tcb->number = value;
}

void ZWTaskNewSerial(ZWTaskHandle task) {
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!tcb) return;
    ZWKernel& k = Kernel();
    // Skips zero when the counter wraps, because ZWTaskGetSerial returns zero for "no such task".
    if (++k.serialCounter == 0) ++k.serialCounter;
    tcb->serial = k.serialCounter;
}

uint32_t ZWTaskGetSerial(ZWTaskHandle task) {
    ZWTaskTCB* tcb = ResolveTask(task);
    return tcb ? tcb->serial : 0;
}

void ZWTaskSetUserWord(ZWTaskTCB* tcb, uint32_t value) {
    if (tcb) tcb->userWord = value;
}
uint32_t ZWTaskGetUserWord(ZWTaskTCB* tcb) { return tcb ? tcb->userWord : 0; }

void ZWTaskSetArgument(ZWTaskHandle task, void* argument) {
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!tcb) return;
    tcb->argument = argument;
    ZWKernel& k = Kernel();
    // The running task's argument is also held where currentArgument points, so both places must
    // change together.
    if (tcb == k.current && k.currentArgument) *k.currentArgument = argument;
}

void ZWTaskSetPriority(ZWTaskHandle task, uint8_t value) {
    if (ZWTaskTCB* tcb = ResolveTask(task)) tcb->priority = value;
}

void ZWTaskSetTraceback(int32_t value, ZWTaskHandle task) {
    if (!IsMainThread()) return;
    if (ZWTaskTCB* tcb = ResolveTask(task)) tcb->traceback = value;
}

// A task that can't be resolved is reported as dead with a return of 0, so callers can tell it
// from a live block by the return value.
int ZWTaskGetState(ZWTaskHandle task, int* out) {
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!tcb) {
        if (out) *out = kTaskDead;
        return 0;
    }
    if (out) *out = tcb->state;
    return 1;
}

// Keeps the properties in an array sorted by key address, which ZWTaskGetProperty relies on for
// its search. Keys are compared as pointers, not as text, so two equal strings at different
// addresses are different keys.
bool ZWTaskSetProperty(ZWTaskHandle task, const void* key, uintptr_t value) {
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!tcb) return false;
    uint32_t lo = 0, hi = tcb->propertyCount;
    // Finds the first entry whose key is not below the wanted one. With keys 0x10, 0x30, 0x50 and
    // a new 0x40, mid 1 moves lo to 2, mid 2 moves hi to 2, and the new entry belongs at index 2.
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (reinterpret_cast<uintptr_t>(tcb->properties[mid].key) < reinterpret_cast<uintptr_t>(key)) lo = mid + 1;
        else hi = mid;
    }
    if (lo < tcb->propertyCount && tcb->properties[lo].key == key) {
        tcb->properties[lo].value = value;
        return true;
    }
    auto* grown = static_cast<ZWTaskProperty*>(realloc(tcb->properties, (tcb->propertyCount + 1) * sizeof(ZWTaskProperty)));
    // After a failed realloc the old array is still valid and still owned by the task, so nothing
    // is lost.
    if (!grown) return false;
    // Must be stored at once, since realloc may have released the old block.
    tcb->properties = grown;
    // Opens a gap at lo by shifting the tail up one place; the ranges overlap, hence memmove. When
    // lo equals the count, zero bytes move.
    memmove(&grown[lo + 1], &grown[lo], (tcb->propertyCount - lo) * sizeof(ZWTaskProperty));
    grown[lo] = ZWTaskProperty{key, value};
    ++tcb->propertyCount;
    return true;
}

// Zero means no task, no such key, or a stored value of zero; the caller can't tell these apart.
uintptr_t ZWTaskGetProperty(ZWTaskHandle task, const void* key) {
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!tcb) return 0;
    uint32_t lo = 0, hi = tcb->propertyCount;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        auto k = reinterpret_cast<uintptr_t>(tcb->properties[mid].key);
        if (k == reinterpret_cast<uintptr_t>(key)) return tcb->properties[mid].value;
        if (k < reinterpret_cast<uintptr_t>(key)) lo = mid + 1;
        else hi = mid;
    }
    return 0;
}

void ZWTaskClearProperties(ZWTaskHandle task) {
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!tcb) return;
    free(tcb->properties);
    // Null pointer and zero count together form the empty state from which ZWTaskSetProperty can
    // grow a new array. Only the array is freed, not whatever the values refer to.
    tcb->properties = nullptr;
    tcb->propertyCount = 0;
}

// Also requires that the kernel is not ending, which ZWTaskKernelRunning does not look at.
bool ZWTaskRunning() { return SwitchingEnabled() && Kernel().ending == 0; }
int ZWTaskKernelRunning() { return Kernel().switchEnable > 0 ? 1 : 0; }

bool ZWTaskCannotWait() {
    ZWKernel& k = Kernel();
    return !k.current || !ZWTaskRunning() || !IsMainThread();
}

// Calls nest through the counter: starting from 1, two enters bring it to -1 and two leaves are
// needed to restore it. Each leave must pass the same lock flag as its enter. Switching is
// disabled before the lock is taken and enabled again only after it is released, so no task switch
// falls between.
void ZWTaskEnterCritical(bool lock) {
    --Kernel().switchEnable;
    if (lock) CriticalLockEnter(&gKernelLock);
}

void ZWTaskLeaveCritical(bool lock) {
    if (lock) CriticalLockLeave(&gKernelLock);
    ++Kernel().switchEnable;
}

// The word is owned once LockedIncrement yields zero. A failed try is undone before yielding, so
// waiters don't leave their counts behind, and the yield gives the owner a turn in which to
// release it.
int32_t LockedAcquire(std::atomic<int32_t>* word) {
    while (LockedIncrement(word) != 0) {
        LockedDecrement(word);
        ZWTaskYieldTicks(0, 0);
    }
    return 0;
}

int ZWTaskLimitIO(int32_t limit) {
    if (limit == -1) {
        // The setting is read on the first call that needs it and then cached, even if the kernel
        // is not running.
        if (gLimitIO == -1) gLimitIO = DiagSettingInt("QNSetup", "LimitIO", 128);
        limit = gLimitIO;
    }
    ZWKernel& k = Kernel();
    if (!ZWTaskRunning() || !k.current || !IsMainThread()) return 0;
    ZWTaskTCB* cur = k.current;
    // A limit of 0 yields on every call without counting. With 128 and a count starting at zero,
    // 127 calls return 0 and the 128th yields. A negative limit other than -1 turns into a huge
    // unsigned number and in practice does not yield.
    if (limit == 0 || ++cur->stats.ioSinceSwitch >= static_cast<uint64_t>(limit)) {
        ZWTaskYield();
        return 1;
    }
    return 0;
}

// Yields only once the current run has lasted at least the given time: after 3000 microseconds, a
// slice of 5000 returns 0 and a slice of 2000 yields.
int ZWTaskYieldIfSliceMicros(uint64_t micros) {
    ZWKernel& k = Kernel();
    if (!ZWTaskRunning() || !k.current || !IsMainThread()) return 0;
    if (GetMicroseconds() - k.runStartMicros < micros) return 0;
    ZWTaskYield();
    return 1;
}

// Widened before multiplying, because 5,000,000 ms times 1000 is already beyond 32 bits.
int ZWTaskYieldIfSliceMillis(uint32_t millis) { return ZWTaskYieldIfSliceMicros(static_cast<uint64_t>(millis) * 1000); }
int ZWTaskYieldIfDue(uint64_t micros) { return ZWTaskYieldIfSliceMicros(micros); }

// A limit of zero or more takes the timed path through ZWTaskYieldMicros; a negative one waits
// with no deadline. The matching bits are returned but stay set until ZWTaskGetEvents is asked to
// clear them.
uint32_t ZWTaskWaitEvents(uint32_t mask, int64_t timeLimit) {
    ZWKernel& k = Kernel();
    if (!ZWTaskRunning() || !k.current || !IsMainThread()) return 0;
    ZWTaskTCB* cur = k.current;
    if (timeLimit >= 0) {
        ZWTaskYieldMicros(static_cast<uint64_t>(timeLimit), 0);
        return mask & cur->eventBits;
    }
    cur->waitObject = mask;
    cur->state = kTaskWaiting;
    ZWTaskListMove(cur, &k.wait);
    // Control comes back here only when the task is scheduled again, so eventBits must be read
    // after this call and not before.
    SwitchAwayFromCurrent();
    return mask & cur->eventBits;
}

uint32_t ZWTaskGetEvents(bool clear) {
    ZWTaskTCB* cur = Kernel().current;
    if (!cur || !IsMainThread()) return 0;
    uint32_t bits = cur->eventBits;
    if (clear) cur->eventBits = 0;
    return bits;
}

// The value replaces the task's bits instead of adding to them, and the wait mask is not
// consulted, so a waiter wakes even if it then gets 0 back. Zero is not accepted as "current task"
// here.
void ZWTaskSignal(ZWTaskHandle task, uint32_t value) {
    ZWTaskTCB* tcb = ZWTaskFromHandle(task);
    if (!tcb || (tcb->state != kTaskWaiting && tcb->state != kTaskTimedWait)) return;
    tcb->eventBits = value;
    ZWTaskMakeReady(tcb);
}

uint32_t ZWTaskWait(int64_t timeLimit) { return ZWTaskWaitEvents(0xFFFFFFFFu, timeLimit); }
void ZWTaskWake(ZWTaskHandle task, uint32_t reasonBits) { ZWTaskSignal(task, reasonBits); }

void ZWTaskWaitIO() {
    ZWKernel& k = Kernel();
    if (!ZWTaskRunning() || !k.current || !IsMainThread()) return;
    ZWTaskTCB* cur = k.current;
    cur->state = kTaskIOWait;
    // Takes the task off its list without putting it on another; ZWTaskWakeForIO, given the
    // handle, is the matching wake.
    ZWTaskListMove(cur, nullptr);
    SwitchAwayFromCurrent();
}

void ZWTaskWakeForIO(ZWTaskHandle task) {
    if (ZWTaskTCB* tcb = ZWTaskFromHandle(task)) ZWTaskMakeReady(tcb);
}

// Links the caller's own structure into the receiver's queue without copying it, so it must stay
// alive and not be queued elsewhere until it has been received.
int ZWTaskPostMessage(ZWTaskHandle task, ZWTaskMessage* message) {
    ZWTaskTCB* tcb = ZWTaskFromHandle(task);
    if (!tcb || !message) return 0;
    ZWKernel& k = Kernel();
    // A message posted from outside any task carries sender 0, and ZWTaskReply then has no one to
    // wake.
    message->sender = k.current ? k.current->handle : 0;
    message->next = nullptr;
    if (tcb->lastMessage) tcb->lastMessage->next = message;
    else tcb->firstMessage = message;
    tcb->lastMessage = message;
    tcb->eventBits |= kTaskMessageBit;
    // waitObject is an event mask only in the kTaskWaiting state; in a reply wait it holds a
    // message address, so the state has to be tested first.
    if (tcb->state == kTaskWaiting && (tcb->waitObject & tcb->eventBits)) ZWTaskMakeReady(tcb);
    return 1;
}

int ZWTaskSendMessage(ZWTaskHandle task, ZWTaskMessage* message, uintptr_t* reply) {
    ZWKernel& k = Kernel();
    if (!ZWTaskRunning() || !k.current || !IsMainThread()) return 0;
    if (!ZWTaskPostMessage(task, message)) return 0;
    ZWTaskTCB* cur = k.current;
    // The message address identifies the awaited reply. It and the state must be in place before
    // the receiver runs, because ZWTaskReply ignores a sender that doesn't show both.
    cur->waitObject = reinterpret_cast<uintptr_t>(message);
    cur->state = kTaskReplyWait;
    ZWTaskListMove(cur, &k.wait);
    SwitchAwayFromCurrent();
    // ZWTaskReply overwrites the request's value with the answer, so one field serves both
    // directions.
    if (reply) *reply = message->value;
    return 1;
}

int ZWTaskSendValue(ZWTaskHandle task, uintptr_t value, uintptr_t* reply) {
    // Can live on this stack because the send blocks until the task is made ready again, normally
    // by the reply.
    ZWTaskMessage message{nullptr, 0, value};
    return ZWTaskSendMessage(task, &message, reply);
}

// Rechecks the queue after each wake, since a signal can end the wait without a message having
// arrived. Returns null on an empty queue if wait is false or the kernel is not running.
ZWTaskMessage* ZWTaskReceiveMessage(bool wait) {
    ZWKernel& k = Kernel();
    ZWTaskTCB* cur = k.current;
    if (!cur || !IsMainThread()) return nullptr;
    while (!cur->firstMessage && wait && ZWTaskRunning()) ZWTaskWaitEvents(kTaskMessageBit);
    ZWTaskMessage* message = cur->firstMessage;
    if (!message) return nullptr;
    cur->firstMessage = message->next;
    // The message bit stays set while anything is queued and is cleared with the last message;
    // lastMessage must be reset too, or the next post would append to a message already handed
    // out.
    if (!cur->firstMessage) {
        cur->lastMessage = nullptr;
        cur->eventBits &= ~kTaskMessageBit;
    }
    return message;
}

ZWTaskHandle ZWTaskMessageSender(ZWTaskMessage* message) { return message ? message->sender : 0; }

// The message must still exist when this is called, since its sender field is read first.
void ZWTaskReply(ZWTaskMessage* message, uintptr_t value) {
    if (!message) return;
    ZWTaskTCB* sender = ZWTaskFromHandle(message->sender);
    // Guards against late and repeated replies: a second reply finds the sender no longer in reply
    // wait, and a reply to message A is ignored while the sender waits on message B.
    if (!sender || sender->state != kTaskReplyWait || sender->waitObject != reinterpret_cast<uintptr_t>(message)) return;
    message->value = value;
    ZWTaskMakeReady(sender);
}

// Modes -3 and -2 set a lasting choice, -1 removes it, and 1 asks for one hot run unless the task
// is marked never hot. Other values, 0 included, drop only the single request, so an always-hot
// task stays so.
void ZWTaskSetHot(ZWTaskHandle task, int mode) {
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!tcb) return;
    switch (mode) {
    case -3: tcb->flags = (tcb->flags & ~kTaskNeverHot) | kTaskAlwaysHot | kTaskHotOnce; break;
    case -2: tcb->flags = (tcb->flags & ~(kTaskAlwaysHot | kTaskHotOnce)) | kTaskNeverHot; break;
    case -1: tcb->flags &= ~(kTaskNeverHot | kTaskHotOnce | kTaskAlwaysHot); break;
    case 1:
        if (!(tcb->flags & kTaskNeverHot)) tcb->flags |= kTaskHotOnce;
        break;
    default: tcb->flags &= ~kTaskHotOnce; break;
    }
}

int ZWTaskGetHot(ZWTaskHandle task) {
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!tcb) return 0;
    if (tcb->flags & kTaskNeverHot) return -2;
    // Tested before kTaskHotOnce because mode -3 sets both flags and would otherwise be reported
    // as 1.
    if (tcb->flags & kTaskAlwaysHot) return -3;
    if (tcb->flags & kTaskHotOnce) return 1;
    return 0;
}

// With no running kernel only the current task counts as hot. Otherwise the superhot task wins
// outright, and kTaskNotHotThisRun suppresses the other hot flags.
bool ZWTaskIsHot(ZWTaskHandle task) {
    ZWKernel& k = Kernel();
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!ZWTaskRunning()) return tcb && tcb == k.current;
    if (!tcb) return false;
    if (tcb == k.superhot) return true;
    return !(tcb->flags & kTaskNotHotThisRun) && (tcb->flags & (kTaskHotOnce | kTaskAlwaysHot));
}

void ZWTaskSetSuperHot(bool on, ZWTaskHandle task) {
    ZWKernel& k = Kernel();
    ZWTaskTCB* tcb = ResolveTask(task);
    if (!tcb) return;
    if (on) {
        k.superhot = tcb;
        // The superhot task is kept off the lists and reached through k.superhot alone.
        ZWTaskListMove(tcb, nullptr);
    } else {
        k.superhot = nullptr;
        // A ready task must be put back on a list or it would not be found for scheduling; the
        // current task is already running and is left alone.
        if (tcb->state == kTaskReady && tcb != k.current) ZWTaskMakeReady(tcb);
    }
}

bool ZWTaskIsSuperHot(ZWTaskHandle task) {
    ZWTaskTCB* tcb = ResolveTask(task);
    return tcb && tcb == Kernel().superhot;
}

void ZWTaskSetIdleMode(int mode) { ApplyIdleMode(mode); }
int ZWTaskGetIdleMode() { return gIdleMode; }

ZWTaskIdleCallback ZWTaskSetIdleCallback(ZWTaskIdleCallback routine) {
    ZWTaskIdleCallback previous = gIdleCallback;
    gIdleCallback = routine;
    return previous;
}

void ZWTaskSetLatencyLimit(int32_t millis) { gOptions.latencyLimitMillis = millis; }

void ZWTaskSetOptions(const ZWTaskOptions* options) {
    if (!options) {
        // Reapplies the idle mode in force, so null options undo sleep changes without going back
        // to mode 1.
        ApplyIdleMode(gIdleMode);
        gOptions.latencyLimitMillis = 0;
        gOptions.latencyTraceback = 1;
        gOptions.ioYield = static_cast<int16_t>(DiagSettingInt("QNSetup", "IOYield", 0));
        return;
    }
    // -2 means leave unchanged. The unsigned cast checks both ends at once: -5 becomes 4294967291,
    // fails the test and is ignored.
    if (options->sleep != -2 && static_cast<uint32_t>(options->sleep) <= 1000) gOptions.sleep = options->sleep;
    if (options->idleSleep != -2 && static_cast<uint32_t>(options->idleSleep) <= 1000) gOptions.idleSleep = options->idleSleep;
    if (options->latencyLimitMillis != -2) gOptions.latencyLimitMillis = options->latencyLimitMillis;
    gOptions.latencyTraceback = options->latencyTraceback;
    gOptions.ioYield = options->ioYield;
}

void ZWTaskGetOptions(ZWTaskOptions* options) {
    if (options) *options = gOptions;
}

void ZWTaskRequireFibers() { gFibersRequired = true; }
bool ZWTaskFibersRequired() { return gFibersRequired; }
void ZWTaskSetTracebackTask(ZWTaskHandle task) { Kernel().tracebackTask = task; }

uint64_t ZWTaskGetSwitchCount(bool reset) {
    ZWTaskTCB* cur = Kernel().current;
    if (!cur) return 0;
    uint64_t count = cur->stats.switches;
    if (reset) cur->stats.switches = 0;
    return count;
}

// Caches the clock, so the result may lag by about a second while the kernel runs. After a read at
// 5,000,000 microseconds, a call at 5,900,000 reuses it and one at 6,000,001 reads again. Without
// a running kernel every call reads afresh.
void ZWTaskNowSeconds(uint32_t* out) {
    static uint32_t seconds = 0;
    static uint64_t readAt = 0;
    uint64_t now = GetMicroseconds();
    if (!ZWTaskRunning() || !readAt || now - readAt > 1000000) {
        seconds = DiagNowSeconds();
        readAt = now;
    }
    if (out) *out = seconds;
}

void ZWTaskPrint(ZWTaskPrintRoutine routine, const char* format, ...) {
    char line[8000];
    va_list args;
    va_start(args, format);
    DiagFormatV(line, sizeof line, format, args);
    va_end(args);
    // A routine receives the text exactly as formatted, line ending included; only the default
    // path below strips trailing line breaks.
    if (routine) {
        routine(line);
        return;
    }
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    DiagPrintLine("%s", line);
}

// Appends to a line being built while it has room; the format attribute lets the compiler check
// every caller's literal against its arguments.
__attribute__((format(printf, 4, 5))) static void AppendFormat(char* line, size_t size, int& n, const char* format, ...) {
    // vsnprintf returns the length it wanted, so n can pass the size: at 1000 of 1024, a
    // 40-character piece makes it 1040. Without this test the next size subtraction would wrap to
    // a huge number.
    if (n < 0 || static_cast<size_t>(n) >= size) return;
    va_list arguments;
    va_start(arguments, format);
    n += vsnprintf(line + n, size - static_cast<size_t>(n), format, arguments);
    va_end(arguments);
}

void ZWTaskDescribe(ZWTaskPrintRoutine routine, ZWTaskHandle task) {
    ZWKernel& k = Kernel();
    ZWTaskTCB* t = ResolveTask(task);
    if (!t) return;
    char line[1024];
    int n = t->name[0] ? snprintf(line, sizeof line, "    Task %uh (%s)", t->number, t->name) : snprintf(line, sizeof line, "    Task %uh", t->number);
    AppendFormat(line, sizeof line, n, " ltasks=%llu", static_cast<unsigned long long>(k.kernelRunsThisPass));
    AppendFormat(line, sizeof line, n, " secs=%.1f", t->stats.totalRunSeconds);
    uint64_t lruns = RunsThisPassOf(t);
    if (lruns) {
        // Guards the percentage against division by zero; 3 runs out of 12 print as 25%.
        if (k.kernelRunsThisPass) AppendFormat(line, sizeof line, n, " runs=%llu lruns=%llu(%llu%%)", static_cast<unsigned long long>(t->stats.totalRuns), static_cast<unsigned long long>(lruns), static_cast<unsigned long long>(lruns * 100 / k.kernelRunsThisPass));
        else AppendFormat(line, sizeof line, n, " runs=%llu lruns=%llu(n/a)", static_cast<unsigned long long>(t->stats.totalRuns), static_cast<unsigned long long>(lruns));
    }
    if (t->fiber) {
        AppendFormat(line, sizeof line, n, " Fiber=%08llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(t->fiber)));
    } else if (t->stackBase != -1) {
        uintptr_t base = static_cast<uintptr_t>(t->stackBase);
        // With no saved stack pointer, the free space is estimated as if 256 bytes at the top were
        // in use.
        uintptr_t sp = t->context.sp ? reinterpret_cast<uintptr_t>(t->context.sp) : base + t->stackSize - 256;
        unsigned long long freeBytes = static_cast<unsigned long long>(sp - base);
        unsigned long long lwm = static_cast<unsigned long long>(t->stackLowWater - base);
        // The low-water figure is capped at the space free now: 30000 against 40000 free prints
        // 30000, while 50000 would print 40000.
        AppendFormat(line, sizeof line, n, " Stack=%llu (%llu free, LWM=%llu)", static_cast<unsigned long long>(t->stackSize), freeBytes, lwm < freeBytes ? lwm : freeBytes);
    }
    // A state beyond kTaskDead is shown as Dead, which keeps the index inside kStateNames.
    AppendFormat(line, sizeof line, n, " [%s", kStateNames[t->state <= kTaskDead ? t->state : kTaskDead]);
    // waitObject means something different in each state, so each case formats it in its own way
    // and closes the bracket and the line.
    switch (t->state) {
    case kTaskWaiting: AppendFormat(line, sizeof line, n, " (mask=%08llXh)]\n", static_cast<unsigned long long>(t->waitObject)); break;
    case kTaskReplyWait: AppendFormat(line, sizeof line, n, " (msg=%p)]\n", reinterpret_cast<void*>(t->waitObject)); break;
    case kTaskIOWait: AppendFormat(line, sizeof line, n, " (io=%p)]\n", reinterpret_cast<void*>(t->waitObject)); break;
    // Subtracting in 32 bits and then reading the result as signed survives a clock wrap: wake
    // 0x10 at time 0xFFFFFFF0 gives 32 microseconds left. A negative number is a time already
    // past.
    case kTaskTimedWait: AppendFormat(line, sizeof line, n, " (wake=%lld)]\n", static_cast<long long>(static_cast<int32_t>(static_cast<uint32_t>(t->waitObject) - KernelMicroseconds32(true)))); break;
    case kTaskSemaWait: AppendFormat(line, sizeof line, n, " (%p,%lld)]\n", reinterpret_cast<void*>(t->waitObject), static_cast<long long>(t->waitAmount)); break;
    default: AppendFormat(line, sizeof line, n, "]\n"); break;
    }
    ZWTaskPrint(routine, "%s", line);
}

void ZWTaskPrintInfo(ZWTaskHandle task, int flags, ZWTaskPrintRoutine routine) {
    (void)flags;
    if (IsMainThread()) ZWTaskDescribe(routine, task);
}

namespace {
void PrintList(const char* name, const ZWTaskList* list) {
    ZWTaskPrint(nullptr, "  %s List:\n", name);
    if (!list->first) {
        ZWTaskPrint(nullptr, "  <empty>\n");
        return;
    }
    // Tasks in kTaskWaiting are left out, so a heading may stand with nothing under it; "<empty>"
    // appears only when the list holds no task.
    for (ZWTaskTCB* t = list->first; t; t = t->next)
        if (t->state != kTaskWaiting) ZWTaskDescribe(nullptr, t->handle);
}
}  // namespace

void ZWTaskPrintAll() {
    ZWKernel& k = Kernel();
    ZWTaskPrint(nullptr, "List of Kernel Tasks:\n");
    // Printed separately because ZWTaskSetSuperHot takes this task off the lists walked below.
    if (k.superhot) {
        ZWTaskPrint(nullptr, "  SuperHot Task:\n");
        ZWTaskDescribe(nullptr, k.superhot->handle);
    }
    PrintList("Hot", &k.hot);
    PrintList("Running", k.currentReady);
    PrintList("Ready", k.nextReady);
    PrintList("Wait", &k.wait);
    for (int b = 0; b < kTimedBuckets; ++b) PrintList("Timed", &k.timed[b]);
    ZWTaskPrint(nullptr, "---- End of list ----\n");
    ZWTaskPrint(nullptr, "Hot HWM Per Task: %d\n", k.hotHwmPerTask);
    ZWTaskPrint(nullptr, "Hot HWM Per Loop: %d\n", k.hotHwmPerLoop);
    fflush(stdout);
}

namespace {
void EmptyApc(uintptr_t) {}
}  // namespace

// Queuing even an empty APC ends an alertable sleep of the main thread, so the callback needs no
// body.
void WakeKernelThread() {
    if (ZWThreadHandle main = MainThreadHandle()) QueueUserAPC(EmptyApc, main, 0);
}

void ZWTaskGetKernelStats(ZWKernelStats* out, bool reset) {
    ZWKernel& k = Kernel();
    uint64_t now = GetMicroseconds();
    // Set before the copy, so a caller who resets gets the new reset time together with the
    // closing figures of the old period.
    if (reset) k.secondsAtReset = DiagNowSeconds();
    if (out) {
        out->millisSinceStart = static_cast<uint32_t>((now - k.statsStartMicros) / 1000);
        out->secondsAtReset = k.secondsAtReset;
        out->passes = k.passes;
        out->switches = k.switches;
        out->zero1 = out->zero2 = 0;
        out->idleRuns = k.idleRuns;
        out->earlyWakes = k.earlyWakes;
        out->blockings = k.blockings;
        out->hotSchedulings = k.hotSchedulings;
        out->longestGapMillis = k.longestGapMillis;
        out->totalGapMillis = k.totalGapMillis;
    }
    if (reset) {
        k.statsStartMicros = now;
        // Makes every task's counters stale at once, without visiting the tasks: their stored
        // epoch no longer matches.
        ++k.epoch;
        // ZWTaskYieldIfSliceMicros measures from this too, so a reset also restarts the current
        // task's slice.
        k.runStartMicros = now;
        k.switchTimeCount = 0;
        k.switchTimeTotal = k.switchTimeMax = 0;
        // The switch total keeps running; only the baseline moves. With 500 switches at the reset
        // and 620 now, ZWTaskGetTaskStats reports 120.
        k.switchesAtReset = k.switches;
        k.longestGapMillis = 0;
    }
}

void ZWTaskGetTaskStats(ZWTaskStatsOut* out, ZWTaskHandle task) {
    ZWKernel& k = Kernel();
    ZWTaskTCB* t = ResolveTask(task);
    if (!out || !t) return;
    *out = ZWTaskStatsOut{};
    out->millisSinceStart = static_cast<uint32_t>((GetMicroseconds() - k.statsStartMicros) / 1000);
    out->secondsAtReset = k.secondsAtReset;
    out->passes = k.passes;
    out->switchesSinceReset = k.switches - k.switchesAtReset;
    // Counters from an earlier period stay out of the result, leaving those fields zero; identity
    // fields are filled in either way.
    if (t->stats.epoch == k.epoch) {
        out->runsThisPass = RunsThisPassOf(t);
        out->switches = t->stats.switches;
        out->runs = t->stats.totalRuns;
        memcpy(out->counters, t->stats.counters, sizeof out->counters);
        out->totalRunSeconds = t->stats.totalRunSeconds;
        out->longestRunSeconds = t->stats.longestRunSeconds;
    }
    out->number = t->number;
    out->defaultProperty = ZWTaskGetProperty(t->handle, kTaskDefaultKey);
    CopyName(out->name, t->name);
}

ZWKernelProbe ZWTaskProbe() {
    ZWKernel& k = Kernel();
    // Filled by position, so the order here must follow the field order of ZWKernelProbe.
    return ZWKernelProbe{k.hotBudget, k.hotCountdown, k.passNumber, k.lastBucketsScanned, k.lastBucket, k.live, k.areaUsed, k.areaTotal};
}

// Gives the index of the timed list holding the task, or -1 if it is not in a timed wait or not on
// any of those lists.
int ZWTaskBucketOf(ZWTaskHandle task) {
    ZWKernel& k = Kernel();
    ZWTaskTCB* t = ResolveTask(task);
    if (!t || t->state != kTaskTimedWait) return -1;
    for (int b = 0; b < kTimedBuckets; ++b)
        if (t->list == &k.timed[b]) return b;
    return -1;
}

const char* ZWTaskListNameOf(ZWTaskHandle task) {
    ZWKernel& k = Kernel();
    ZWTaskTCB* t = ResolveTask(task);
    if (!t || !t->list) return "";
    // These two lists are known by the role the kernel's pointers give them, so they are matched
    // before falling back to a list's own name.
    if (t->list == k.currentReady) return "Running";
    if (t->list == k.nextReady) return "Ready";
    return t->list->name;
}

int32_t ZWTaskLimitIOSetting() { return gLimitIO; }

void ZWTaskResetSettingsForTest() {
    // Back to "not read yet", so the next ZWTaskLimitIO(-1) reads the setting again. Only this
    // file's variables are reset; the Kernel() state is left alone.
    gLimitIO = -1;
    gSettings = ZWTaskSettings{};
    gOptions = ZWTaskOptions{};
    gIdleMode = 1;
    gIdleCallback = nullptr;
    gFibersRequired = false;
}
