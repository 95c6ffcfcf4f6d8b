// Records and entry points of the cooperative task kernel. The program never starts the kernel, so
// every entry point takes its no-kernel path there; a host that calls ZWTaskRunKernel gets tasks
// that switch on stacks of their own.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "diagnostics/base/task_context.h"
#include "diagnostics/base/threads.h"

struct ZWTaskTCB;
using ZWTaskHandle = uintptr_t;  // 0 = none (or the current task where an argument allows it)

enum ZWTaskState : uint8_t {
    kTaskReady = 0, kTaskWaiting, kTaskReplyWait, kTaskIOWait, kTaskTimedWait, kTaskSemaWait, kTaskIdle, kTaskDead
};
enum ZWTaskFlags : uint32_t {
    kTaskNeverHot = 0x01, kTaskHotOnce = 0x02, kTaskNotHotThisRun = 0x04, kTaskAlwaysHot = 0x08,
    kTaskNotStarted = 0x10, kTaskMayEndEarly = 0x20
};
constexpr uint32_t kTaskMessageBit = 0x20000;
constexpr uint32_t kTaskMarker = 0xBAD0;

struct ZWTaskMessage {
    ZWTaskMessage* next;
    ZWTaskHandle sender;
    uintptr_t value;
};

struct ZWTaskList {
    ZWTaskTCB* first = nullptr;
    ZWTaskTCB* last = nullptr;
    const char* name = "";
};

struct ZWTaskProperty {
    const void* key;
    uintptr_t value;
};

struct ZWTaskStats {
    uint64_t loopStamp, epoch, runsThisPass, switches, totalRuns, ioSinceSwitch;
    double counters[4];
    double totalRunSeconds, longestRunSeconds;
};

// Task control block, one heap block per task.
struct ZWTaskTCB {
    ZWTaskTCB* next;
    ZWTaskTCB* previous;
    struct ZWTaskList* list;
    uint32_t check;            // handle ^ check constant while alive, 0 once dead
    ZWTaskHandle handle;
    uint32_t eventBits;
    ZWTaskMessage* firstMessage;
    ZWTaskMessage* lastMessage;
    void* argument;
    ZWTaskState state;
    uint32_t flags;
    int32_t traceback;         // -1 at creation
    uint32_t marker;           // kTaskMarker
    uintptr_t waitObject;
    int32_t waitAmount;
    size_t stackSize;
    uintptr_t stackLowWater;
    intptr_t stackBase;        // -1 when the task runs on a fiber with its own stack
    void (*entry)(ZWTaskHandle);
    void* savedStack;
    void* fiber;               // the task's own mapped stack when fibers are in use
    TaskContext context;
    void* localValues[32];
    uint16_t filler;           // 0xFFFF
    ZWTaskStats stats;
    uint32_t serial;
    uint32_t number;
    ZWTaskProperty* properties;
    uint32_t propertyCount;
    uint8_t priority;          // 1 at creation
    char name[32];
    uint32_t userWord;
};

struct ZWTaskSemaphore {
    uint32_t magic;            // "Sema"; 0xFFFFEEEE once deleted
    int32_t count;             // may go negative
    ZWTaskList waiters;
};

struct ZWTaskOptions {
    int32_t sleep = -1;
    int32_t idleSleep = -2;
    int32_t latencyLimitMillis = 0;
    int16_t latencyTraceback = 1;
    int16_t ioYield = 0;
};

// Settings of the kernel ([QNSetup] unless noted), with their defaults.
struct ZWTaskSettings {
    int32_t taskDiag = 0;         // [Debug] TaskDiag
    int32_t hotLimit = 100;
    int32_t hotLimitPerTask = 100;
    int32_t hotCycle = 3;
    int32_t tasksTrace = 0;       // [Debug] Tasks
    int32_t sleep = -1;
    int32_t idleSleep = -2;
    int32_t limitIO = 128;
    int32_t ioYield = 0;
};

using ZWTaskEntry = void (*)(ZWTaskHandle);
using ZWTaskPrintRoutine = void (*)(const char* text);

constexpr uint32_t kSemaphoreMagic = 0x53656D61;  // "Sema"
constexpr uint32_t kSemaphoreDeleted = 0xFFFFEEEE;
constexpr size_t kIdleTaskStack = 61440;
constexpr size_t kKernelAreaExtra = 0x11000;
constexpr size_t kKernelAreaReserved = 0x2000;
constexpr int kTimedBuckets = 100;

// Identity and attributes.
ZWTaskTCB* ZWTaskFromHandle(ZWTaskHandle handle);
bool IsTaskHandleValid(ZWTaskHandle handle);
ZWTaskHandle ZWTaskGetCurrent();
ZWTaskHandle ZWTaskGetPrevious();
// "<thread>" off the main thread, else the task's name, else "<mainline>"; the buffer holds 32 bytes.
void GetTaskName(char* buffer, ZWTaskHandle task);
const char* ZWTaskGetNameText(ZWTaskHandle task);
void ZWTaskSetName(const char* name, ZWTaskHandle task);
uint32_t ZWTaskGetNumber(ZWTaskHandle task);
void ZWTaskSetNumber(uint32_t value);
void ZWTaskNewSerial(ZWTaskHandle task);
uint32_t ZWTaskGetSerial(ZWTaskHandle task);
void ZWTaskSetUserWord(ZWTaskTCB* tcb, uint32_t value);
uint32_t ZWTaskGetUserWord(ZWTaskTCB* tcb);
void ZWTaskSetArgument(ZWTaskHandle task, void* argument);
void ZWTaskSetPriority(ZWTaskHandle task, uint8_t value);
void ZWTaskSetTraceback(int32_t value, ZWTaskHandle task);
int ZWTaskGetState(ZWTaskHandle task, int* out);   // 1, or 0 and Dead for no task
bool ZWTaskSetProperty(ZWTaskHandle task, const void* key, uintptr_t value);
uintptr_t ZWTaskGetProperty(ZWTaskHandle task, const void* key);  // 0 when absent
void ZWTaskClearProperties(ZWTaskHandle task);
extern const char kTaskDefaultKey[];              // the key of every task's default property

// Creation and end.
ZWTaskHandle ZWTaskCreate(size_t stackSize, ZWTaskEntry entry, void* argument);
ZWTaskHandle ZWTaskEnd();
void ZWTaskKill(ZWTaskHandle handle);
int ZWTaskCreateIdleTask();

// Switching (each returns at once while a task is being ended, switching is off or no task is current).
void ZWTaskYield();
void ZWTaskYieldTo(ZWTaskHandle task);
void ZWTaskYieldMicros(uint64_t micros, int mayEndEarly);
// Ticks above 36,000 are logged (at most 5 times) and cut to 3,600.
void ZWTaskYieldTicks(uint32_t ticks, int mayEndEarly);
void ZWTaskYieldMillis(uint32_t millis, int mayEndEarly);
void ZWTaskYieldTicksUnlessSuperHot(uint32_t ticks, int mayEndEarly);
// -1 means the [QNSetup] LimitIO setting (default 128), read once.
int ZWTaskLimitIO(int32_t limit);
int ZWTaskYieldIfSliceMicros(uint64_t micros);
int ZWTaskYieldIfSliceMillis(uint32_t millis);
int ZWTaskYieldIfDue(uint64_t micros);             // ZWTaskYieldIfSliceMicros

// Waiting and communication.
uint32_t ZWTaskWaitEvents(uint32_t mask, int64_t timeLimit = -1);
uint32_t ZWTaskGetEvents(bool clear);
void ZWTaskSignal(ZWTaskHandle task, uint32_t value);
uint32_t ZWTaskWait(int64_t timeLimit);            // waits for any event
void ZWTaskWake(ZWTaskHandle task, uint32_t reasonBits);
void ZWTaskWaitIO();
void ZWTaskWakeForIO(ZWTaskHandle task);
bool ZWTaskCannotWait();                           // no task is current or switching is off
int ZWTaskPostMessage(ZWTaskHandle task, ZWTaskMessage* message);
int ZWTaskSendMessage(ZWTaskHandle task, ZWTaskMessage* message, uintptr_t* reply);
int ZWTaskSendValue(ZWTaskHandle task, uintptr_t value, uintptr_t* reply);
ZWTaskMessage* ZWTaskReceiveMessage(bool wait);
ZWTaskHandle ZWTaskMessageSender(ZWTaskMessage* message);
void ZWTaskReply(ZWTaskMessage* message, uintptr_t value);
ZWTaskSemaphore* ZWTaskCreateSemaphore(int32_t count);
int ZWTaskDeleteSemaphore(ZWTaskSemaphore** variable);
bool ZWTaskSemaphoreAvailable(ZWTaskSemaphore* semaphore, int32_t n);
int ZWTaskTakeSemaphore(ZWTaskSemaphore* semaphore, int32_t n, bool block);
int ZWTaskRelSemaphore(ZWTaskSemaphore* semaphore, int32_t n);
int ZWTaskAwaitSemaphore(ZWTaskSemaphore* semaphore, int32_t n);

// Hot and superhot tasks.
void ZWTaskSetHot(ZWTaskHandle task, int mode);
int ZWTaskGetHot(ZWTaskHandle task);
bool ZWTaskIsHot(ZWTaskHandle task);
void ZWTaskSetSuperHot(bool on, ZWTaskHandle task);
bool ZWTaskIsSuperHot(ZWTaskHandle task);

// Kernel, critical regions, settings and diagnostics.
int ZWTaskRunKernel(size_t stackBytes, void** currentArgument, int flag, int (*mainRoutine)(void*), void* mainArgument);
int ZWTaskKernelRunning();                         // the switch-enable count is above 0
bool ZWTaskRunning();
void ZWTaskEnterCritical(bool lock);
void ZWTaskLeaveCritical(bool lock);
int32_t LockedAcquire(std::atomic<int32_t>* word);
void ZWTaskSetIdleMode(int mode);
int ZWTaskGetIdleMode();
using ZWTaskIdleCallback = void (*)(uint32_t micros);
ZWTaskIdleCallback ZWTaskSetIdleCallback(ZWTaskIdleCallback routine);
void ZWTaskSetLatencyLimit(int32_t millis);
void ZWTaskSetOptions(const ZWTaskOptions* options);
void ZWTaskGetOptions(ZWTaskOptions* options);
void ZWTaskRequireFibers();
bool ZWTaskFibersRequired();
// A caller traceback when that task is next resumed (the framework's SetTracebackTask reaches it).
void ZWTaskSetTracebackTask(ZWTaskHandle task);
uint64_t ZWTaskGetSwitchCount(bool reset);
void ZWTaskNowSeconds(uint32_t* out);
void ZWTaskPrint(ZWTaskPrintRoutine routine, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ZWTaskPrintInfo(ZWTaskHandle task, int flags, ZWTaskPrintRoutine routine);
void ZWTaskDescribe(ZWTaskPrintRoutine routine, ZWTaskHandle task);
void ZWTaskPrintAll();
// Ends an alertable sleep of the kernel's thread at once (called by the I/O workers).
void WakeKernelThread();

struct ZWKernelStats {
    uint32_t millisSinceStart, secondsAtReset;
    double passes, switches, zero1, zero2, idleRuns, earlyWakes, blockings, hotSchedulings;
    uint64_t longestGapMillis, totalGapMillis;
};
void ZWTaskGetKernelStats(ZWKernelStats* out, bool reset);
struct ZWTaskStatsOut {
    uint32_t millisSinceStart, secondsAtReset;
    double passes, switchesSinceReset, zero;
    uint64_t runsThisPass, switches, runs;
    double counters[4];
    double totalRunSeconds, longestRunSeconds;
    uint32_t number;
    uintptr_t defaultProperty;
    char name[32];
};
void ZWTaskGetTaskStats(ZWTaskStatsOut* out, ZWTaskHandle task);

// Semaphore self-check: 1000 tasks share a semaphore of 5 taking 3 units each.
bool RunSemaphoreSelfTest(ZWTaskPrintRoutine reporter);

// Task objects: Run on a task of their own, deleted when Run returns.
class CKernelTask {
public:
    explicit CKernelTask(size_t stackSize = 0) : stackSize_(stackSize) {}
    virtual ~CKernelTask();
    virtual void Run() = 0;
    ZWTaskHandle Start();
    ZWTaskHandle Handle() const { return handle_; }
    static void* sCurrentArgument;   // the published current-argument variable of the host
private:
    static void Entry(ZWTaskHandle handle);
    ZWTaskHandle handle_ = 0;
    size_t stackSize_;
};

// What the tests look at inside the kernel.
struct ZWKernelProbe {
    int32_t hotBudget;
    int32_t hotCountdown;
    uint64_t passNumber;
    int lastBucketsScanned;
    int lastBucket;
    uint32_t liveTasks;
    size_t areaUsed, areaTotal;
};
ZWKernelProbe ZWTaskProbe();
int ZWTaskBucketOf(ZWTaskHandle task);           // -1 when the task is not in a timed wait
const char* ZWTaskListNameOf(ZWTaskHandle task); // "" when on no list
int32_t ZWTaskLimitIOSetting();                  // LimitIO as read (-1 before the first read)
void ZWTaskResetSettingsForTest();
