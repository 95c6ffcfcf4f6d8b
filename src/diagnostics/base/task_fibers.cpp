// Fibers: with [QNSetup] Fibers on (the default) every task runs on a mapped stack of its own with
// a guard page below it; a task's stack is given back by the next context that runs after it ended.
#include <cerrno>
#include <cstdlib>

#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/task_kernel_state.h"

namespace {

bool gFibersInUse = false;
bool gFibersLoaded = false;

// At most one ended task's stack waits for deletion.
struct PendingFiber {
    void* stack = nullptr;
    size_t size = 0;
    TaskContext context;
    bool waiting = false;
};
PendingFiber gPending;

}  // namespace

int InitFibers(size_t reserved) {
    (void)reserved;
    if (!gFibersLoaded) {
        gFibersLoaded = true;
        gFibersInUse = DiagSettingInt("QNSetup", "Fibers", 1) != 0;
    }
    if (KernelFibersRequired() && !gFibersInUse) {
        DiagPrintLine("This operating system does not support this program.  (Fibers are not supported by this version of Windows.)");
        exit(1);
    }
    return 0;
}

bool FibersInUse() { return gFibersInUse; }

void EndFibersForTest() {
    gFibersLoaded = false;
    gFibersInUse = false;
}

bool CreateTaskFiber(ZWTaskTCB* task) {
    if (!gFibersInUse) return true;
    void* stack = MapTaskStack(task->stackSize);
    if (!stack) {
        int code = errno;
        DiagPrintLine("System error %llu creating new task.", static_cast<unsigned long long>(code));
        PrintWindowsError(code, false);
        return false;
    }
    task->fiber = stack;
    return true;
}

void DeletePendingTaskFiber() {
    if (!gPending.waiting) return;
    TaskContextRelease(&gPending.context);
    if (gPending.stack) UnmapTaskStack(gPending.stack, gPending.size);
    gPending = PendingFiber{};
}

void ReleaseTaskFiber(ZWTaskTCB* task) {
    // The ending task still runs on its stack: the next context deletes it.
    DeletePendingTaskFiber();
    gPending.stack = task->fiber;
    gPending.size = task->stackSize;
    gPending.context = task->context;
    gPending.waiting = true;
    task->fiber = nullptr;
    task->context = TaskContext{};
}
