// Threads over pthreads: creation with a stack size and a priority class, names, waiting for the
// end, sleeps, the main thread, per-thread work queues that run only while their thread waits
// alertably (the "APCs"), system error texts, and the fibers on which kernel tasks run.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZWThread;
using ZWThreadHandle = ZWThread*;
using ZWThreadRoutine = uint32_t (*)(void* argument);
using ZWApcRoutine = void (*)(uintptr_t value);

constexpr uint32_t kThreadStillActive = 259;
constexpr int kWaitIoCompletion = 0xC0;  // an alertable wait ended because queued work ran

// A new thread that starts at once; none on failure. Priority classes: 0 below normal, 2 highest,
// 3 time-critical, anything else normal (applied as nice values).
ZWThreadHandle ZWCreateThread(ZWThreadRoutine start, void* argument, size_t stackSize, int reserved,
                              int priorityClass, uint32_t* threadId);
// Gives the handle back; the thread's record goes once the thread has ended too.
void CloseThreadHandle(ZWThreadHandle thread);
// A further hold on a thread's handle (closed with CloseThreadHandle).
ZWThreadHandle DuplicateThreadHandle(ZWThreadHandle thread);
bool ThreadHasEnded(ZWThreadHandle thread);
// Sends a signal with a value to the thread (false when it has ended).
bool SignalThread(ZWThreadHandle thread, int signal, int value = 0);
void SetThreadNameForDebugger(ZWThreadHandle thread, const char* name);
// Sleeps 500 ms alertably, then reads the exit code, until the thread has ended.
uint32_t WaitThreadExit(ZWThreadHandle thread, uint32_t* exitCode);
void ThreadSleepMicros(uint64_t micros);   // alertable; rounded up to whole milliseconds
void ThreadSleepMillis(uint32_t millis);
void ThreadYield();
// Waits up to `millis` (0xFFFFFFFF: without end); alertable waits run the thread's queued work
// and then end with kWaitIoCompletion; else 0.
int SleepEx(uint32_t millis, bool alertable);
bool ThreadSuspend(ZWThreadHandle thread);
bool ThreadResume(ZWThreadHandle thread);
uint32_t ThreadCurrentId();
ZWThreadHandle ThreadCurrentHandle();
uint32_t ThreadIdOf(ZWThreadHandle thread);

// Main thread: until one is recorded every thread counts as the main thread.
bool IsMainThread();
void SetMainThread();     // records the caller unless it already is the main thread
int RecordMainThread();   // records the caller; returns 0
ZWThreadHandle MainThreadHandle();
void ForgetMainThreadForTest();

int ReadThreadSettings(int probe);
bool ThreadsAvailable();

// Queued work: `routine(value)` runs on the thread the next time it waits alertably.
bool QueueUserAPC(ZWApcRoutine routine, ZWThreadHandle thread, uintptr_t value);
bool LoadQueueUserAPC();
void UnloadQueueUserAPC();

// "System error N is "text"" (or "... is not recognized by the OS."), with an optional traceback.
void PrintWindowsError(int32_t code, bool traceback);

// Runs on every new thread before its routine (the crash layer gives it an alternate signal stack).
void SetThreadStartHook(void (*hook)());

// Fibers: every task on a mapped stack of its own ([QNSetup] Fibers, default 1).
struct ZWTaskTCB;
int InitFibers(size_t reserved);
bool FibersInUse();
void EndFibersForTest();  // forget the fibers' set-up (tests run several kernels)
bool CreateTaskFiber(ZWTaskTCB* task);
void ReleaseTaskFiber(ZWTaskTCB* task);
void DeletePendingTaskFiber();  // the fiber waiting for deletion, from the next running context
void TaskFiberStart(void* task);
bool IsInTaskFiberStart(const void* address);

// Test hooks: the report-once flags of thread creation and priority failures.
void ResetThreadReportsForTest();
