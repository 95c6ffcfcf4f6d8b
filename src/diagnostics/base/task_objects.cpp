// Task objects that run on a kernel task of their own, and the kernel's semaphore self-check.
#include <atomic>
#include <cstdio>

#include "diagnostics/base/task_kernel_state.h"

void* CKernelTask::sCurrentArgument = nullptr;

// Entry deletes the object when Run returns, so an object whose task runs to its end must have
// come from `new`.
CKernelTask::~CKernelTask() {
    // A task object deleted from its own task is ending with it; any other's task is killed.
    if (handle_ && ZWTaskGetCurrent() != handle_) ZWTaskKill(handle_);
    handle_ = 0;
}

ZWTaskHandle CKernelTask::Start() {
    if (!handle_) {
        // A stack size of 0 selects 64000 bytes. The yield after a successful creation gives the
        // new task a chance to run before Start returns.
        handle_ = ZWTaskCreate(stackSize_ ? stackSize_ : 64000, Entry, this);
        if (handle_) ZWTaskYield();
    }
    return handle_;
}

void CKernelTask::Entry(ZWTaskHandle handle) {
    ZWTaskTCB* tcb = ZWTaskFromHandle(handle);
    auto* object = static_cast<CKernelTask*>(tcb ? tcb->argument : sCurrentArgument);
    if (!object) return;
    object->Run();
    // If Run returned without yielding, Start may still be inside its own yield and has yet to
    // read handle_; this turn for the others comes before the object goes.
    ZWTaskYield();
    delete object;
}

namespace {

struct SelfTest {
    ZWTaskSemaphore* semaphore = nullptr;
    int inside = 0;
    bool overlap = false;
};
SelfTest* gSelfTest = nullptr;

void SelfTestTask(ZWTaskHandle) {
    for (;;) {
        ZWTaskYield();
        // Each task takes 3 of the 5 units, so two holders would need 6 and a second one inside
        // means failure.
        if (!ZWTaskTakeSemaphore(gSelfTest->semaphore, 3, true)) return;
        if (gSelfTest->inside > 0) gSelfTest->overlap = true;
        ++gSelfTest->inside;
        // Yielding while holding the units gives the other tasks the chance to try to get in.
        ZWTaskYieldTicks(10, 0);
        --gSelfTest->inside;
        ZWTaskRelSemaphore(gSelfTest->semaphore, 3);
    }
}

}  // namespace

bool RunSemaphoreSelfTest(ZWTaskPrintRoutine reporter) {
    ZWTaskPrint(reporter, "<testcase name=\"Semaphores\">");
    SelfTest state;
    gSelfTest = &state;
    bool passed = true;
    state.semaphore = ZWTaskCreateSemaphore(5);
    if (!state.semaphore) {
        ZWTaskPrint(reporter, "<error>Semaphore could not be created</error>");
        passed = false;
    } else {
        constexpr int kTasks = 1000;
        static ZWTaskHandle tasks[kTasks];
        for (int i = 0; i < kTasks; ++i) {
            tasks[i] = ZWTaskCreate(64 * 1024, SelfTestTask, nullptr);
            // A failed creation fails the test but doesn't stop it; the zero handle is skipped
            // when killing.
            if (!tasks[i]) {
                ZWTaskPrint(reporter, "<error>Could not create %dth task.</error>", i + 1);
                passed = false;
            }
        }
        ZWTaskYieldTicks(300, 0);
        // The tasks loop without end and use `state`, a local, so they are killed before the
        // semaphore is deleted and this function returns.
        for (int i = 0; i < kTasks; ++i)
            if (tasks[i]) ZWTaskKill(tasks[i]);
        if (state.overlap) {
            ZWTaskPrint(reporter, "<error>Semaphore allowed concurrent access!</error>");
            passed = false;
        }
        ZWTaskDeleteSemaphore(&state.semaphore);
    }
    ZWTaskPrint(reporter, "</testcase>");
    gSelfTest = nullptr;
    return passed;
}
