// Thread-local indexes over pthread keys and the 32 task-local slots (per task inside a running
// kernel, else per thread).
#include "diagnostics/base/local_slots.h"

#include <pthread.h>

#include <cstdlib>
#include <mutex>

#include "diagnostics/base/tasks.h"

namespace {

// Frees the blocks made by ThreadLocalInstance when their thread ends.
void FreeInstance(void* p) { free(p); }

// One task-local slot. The index is the thread-local key that backs the slot outside a running
// kernel; it stays -1 until TaskLocalSet first needs it.
struct TaskSlot {
    bool inUse = false;
    int32_t index = -1;
};
TaskSlot gTaskSlots[kTaskLocalSlots];
std::mutex gInstanceMutex;

}  // namespace

int32_t ThreadLocalAlloc() {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0) return kThreadLocalNone;
    // Indexes are signed and negative means "none", so a key above 0x7FFFFFFF could not be
    // represented and is given back.
    if (static_cast<uint64_t>(key) > 0x7FFFFFFFull) {
        pthread_key_delete(key);
        return kThreadLocalNone;
    }
    return static_cast<int32_t>(key);
}

int ThreadLocalFree(int32_t* index) {
    if (!index) return -1;
    int rc = -1;
    // pthread_key_delete runs no destructors, so blocks that threads still hold under this key are
    // not freed by it.
    if (*index >= 0) rc = pthread_key_delete(static_cast<pthread_key_t>(*index));
    *index = -1;
    return rc;
}

bool ThreadLocalSet(int32_t index, void* value) {
    if (index < 0) return false;
    return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

void* ThreadLocalGet(int32_t index) {
    if (index < 0) return nullptr;
    return pthread_getspecific(static_cast<pthread_key_t>(index));
}

void* ThreadLocalInstance(int32_t* index, size_t size) {
    if (!index || size == 0) return nullptr;
    if (*index < 0) {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        if (*index < 0) {
            pthread_key_t key;
            if (pthread_key_create(&key, FreeInstance) != 0) return nullptr;
            *index = static_cast<int32_t>(key);
        }
    }
    void* block = ThreadLocalGet(*index);
    if (!block) {
        block = calloc(1, size);
        if (!block) return nullptr;
        // A block that could not be stored would be unreachable on the next call, so it is freed
        // and the caller gets null.
        if (!ThreadLocalSet(*index, block)) {
            free(block);
            return nullptr;
        }
    }
    return block;
}

int32_t TaskLocalSlotAlloc() {
    for (int32_t i = 0; i < kTaskLocalSlots; ++i) {
        if (!gTaskSlots[i].inUse) {
            gTaskSlots[i].inUse = true;
            return i;
        }
    }
    return -1;
}

void TaskLocalSlotFree(int32_t* slot) {
    if (!slot) return;
    // A slot number outside 0 to 31 frees nothing, but the caller's variable still becomes -1.
    if (*slot >= 0 && *slot < kTaskLocalSlots) gTaskSlots[*slot].inUse = false;
    *slot = -1;
}

void TaskLocalSet(int32_t slot, void* value) {
    if (slot < 0 || slot >= kTaskLocalSlots) return;
    // Inside a running kernel every task has slots of its own.
    if (ZWTaskTCB* task = ZWTaskFromHandle(ZWTaskGetCurrent())) {
        task->localValues[slot] = value;
        return;
    }
    if (gTaskSlots[slot].index < 0) {
        // ThreadLocalAlloc registers no destructor, so a value stored this way is left to its
        // owner when the thread ends.
        gTaskSlots[slot].index = ThreadLocalAlloc();
        if (gTaskSlots[slot].index < 0) return;
    }
    ThreadLocalSet(gTaskSlots[slot].index, value);
}

void* TaskLocalGet(int32_t slot) {
    if (slot < 0 || slot >= kTaskLocalSlots) return nullptr;
    if (ZWTaskTCB* task = ZWTaskFromHandle(ZWTaskGetCurrent())) return task->localValues[slot];
    // Before the first TaskLocalSet outside a kernel the index is -1, which ThreadLocalGet answers
    // with null.
    return ThreadLocalGet(gTaskSlots[slot].index);
}

void* TaskLocalInstance(int32_t* slot, size_t size) {
    if (!slot || size == 0) return nullptr;
    if (*slot < 0) {
        *slot = TaskLocalSlotAlloc();
        if (*slot < 0) return nullptr;
    }
    void* block = TaskLocalGet(*slot);
    if (!block) {
        block = TaskLocalAllocInstance(size);
        if (!block) return nullptr;
        TaskLocalSet(*slot, block);
        // TaskLocalSet reports no failure, so reading the value back is how one is noticed. With
        // slot 40, for example, the set is ignored, the get returns null, and the new block is
        // freed.
        if (TaskLocalGet(*slot) != block) {
            TaskLocalFreeInstance(&block);
            return nullptr;
        }
    }
    return block;
}

void* TaskLocalAllocInstance(size_t size) { return size ? calloc(1, size) : nullptr; }

// Frees the block and clears the caller's pointer, but not the slot that may still hold the same
// address; the owner must clear that with TaskLocalSet.
void TaskLocalFreeInstance(void** block) {
    if (!block) return;
    free(*block);
    *block = nullptr;
}
