// Records and entry points of the cooperative task kernel. The kernel is never started in this
// program: no task exists, and every entry point answers as it does when no kernel runs.
#pragma once
#include <cstddef>
#include <cstdint>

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
    ZWTaskList* list;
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
    void* fiber;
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
    int32_t count;
    ZWTaskTCB* firstWaiter;
    ZWTaskTCB* lastWaiter;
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

// Main thread: recorded at start-up; until then every thread counts as the main thread.
void RecordMainThread();
bool IsMainThread();
void ForgetMainThreadForTest();

// Entry points (no-kernel answers).
ZWTaskHandle ZWTaskGetCurrent();                   // 0
// "<thread>" off the main thread, else "<mainline>"; the buffer holds 32 bytes.
void GetTaskName(char* buffer, ZWTaskHandle task);
void ZWTaskYield();                                // returns at once
int ZWTaskYieldIfDue(uint64_t micros);             // 0
// Ticks above 36,000 are logged and cut to 3,600; returns at once.
void ZWTaskYieldTicks(uint32_t ticks, int flag);
void ZWTaskYieldMillis(uint32_t millis, int flag);
void ZWTaskYieldMicros(uint64_t micros, int flag);
// -1 means the [QNSetup] LimitIO setting (default 128), read once; 0 with no task running.
int ZWTaskLimitIO(int32_t limit);
uint32_t ZWTaskWait(int64_t timeLimit);            // 0
void ZWTaskWake(ZWTaskHandle task, uint32_t reasonBits);  // a missing task is ignored
int ZWTaskKernelRunning();                         // 0
bool ZWTaskRunning();                              // false
void ZWTaskWaitIO();                               // returns at once
ZWTaskHandle ZWTaskCreate(void (*entry)(ZWTaskHandle), void* argument, size_t stackSize, const char* name);  // 0
ZWTaskTCB* ZWTaskFromHandle(ZWTaskHandle handle);  // null
bool IsTaskHandleValid(ZWTaskHandle handle);       // false
int ZWTaskGetState(ZWTaskHandle task, int* out);   // out = 7 (Dead), result 0
uint32_t ZWTaskWaitEvents(uint32_t mask, int64_t timeLimit);  // 0

// Value of LimitIO as read (-1 before the first read); tests reset it.
int32_t ZWTaskLimitIOSetting();
void ZWTaskResetSettingsForTest();
