// Per-thread and per-task values: thread-local indexes and 32 task-local slots. Inside a running
// task kernel each task has its own slots; otherwise (this program) task-local values live per thread.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t kThreadLocalNone = -1;
int32_t ThreadLocalAlloc();  // -1 when no index is left
int ThreadLocalFree(int32_t* index);  // 0 on success; the variable becomes -1
bool ThreadLocalSet(int32_t index, void* value);
void* ThreadLocalGet(int32_t index);
void* ThreadLocalInstance(int32_t* index, size_t size);  // this thread's zeroed block

constexpr int32_t kTaskLocalSlots = 32;
int32_t TaskLocalSlotAlloc();  // lowest free slot, -1 when all 32 are in use
void TaskLocalSlotFree(int32_t* slot);
void TaskLocalSet(int32_t slot, void* value);
void* TaskLocalGet(int32_t slot);
void* TaskLocalInstance(int32_t* slot, size_t size);
void* TaskLocalAllocInstance(size_t size);
void TaskLocalFreeInstance(void** block);
