// Execution contexts of the task kernel: a saved stack pointer per context and the switch between
// them, which saves the callee-saved registers on one stack and resumes another without a system
// call. Stacks of their own are mapped with a guard page below them.
#pragma once
#include <cstddef>
#include <cstdint>

struct TaskContext {
    void* sp = nullptr;            // saved stack pointer while the context is not running
    void* stackLow = nullptr;      // lowest usable byte of its stack (null: the thread's own)
    size_t stackSize = 0;
    void* asanFakeStack = nullptr; // the sanitizers' bookkeeping of the suspended context
    void* tsanFiber = nullptr;
    bool ownsTsanFiber = false;
};

// The calling thread's own context (the mainline): records its stack bounds for the sanitizers.
void TaskContextInitThread(TaskContext* context);
// Prepares a context that starts `entry(argument)` on the stack [low, low + size); the entry never
// returns (it ends by switching away for good).
void TaskContextInitStack(TaskContext* context, void* low, size_t size, void (*entry)(void*), void* argument);
// Saves the running context into `from` and resumes `to`; returns when something switches back to
// `from`. With `fromEnds` the running context is never resumed again.
void TaskContextSwitch(TaskContext* from, TaskContext* to, bool fromEnds = false);
// Drops the sanitizer state of a context that has ended (not the running one).
void TaskContextRelease(TaskContext* context);

// A stack of its own: `size` usable bytes above one inaccessible guard page. Null on failure.
void* MapTaskStack(size_t size);
void UnmapTaskStack(void* low, size_t size);
// A plain mapped area (no guard page), for the one-way stack allocator.
void* MapStackArea(size_t size);
void UnmapStackArea(void* low, size_t size);
