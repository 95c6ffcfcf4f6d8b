// Entry points of the task kernel as they answer with no kernel running (this program never
// starts one), and the record of the main thread.
#include "diagnostics/base/tasks.h"

#include <pthread.h>

#include <atomic>
#include <cstring>

#include "diagnostics/base/crash_counts.h"
#include "diagnostics/base/diag_hooks.h"

namespace {

std::atomic<bool> gMainRecorded{false};
pthread_t gMainThread;
int32_t gLimitIO = -1;  // -1: LimitIO not read yet

void CopyName(char* buffer, const char* name) {
    if (!buffer) return;
    size_t n = strlen(name);
    if (n > 31) n = 31;
    memcpy(buffer, name, n);
    buffer[n] = '\0';
}

}  // namespace

void RecordMainThread() {
    gMainThread = pthread_self();
    gMainRecorded.store(true, std::memory_order_release);
}

bool IsMainThread() {
    if (!gMainRecorded.load(std::memory_order_acquire)) return true;
    return pthread_equal(gMainThread, pthread_self()) != 0;
}

void ForgetMainThreadForTest() { gMainRecorded.store(false, std::memory_order_release); }

ZWTaskHandle ZWTaskGetCurrent() { return 0; }

void GetTaskName(char* buffer, ZWTaskHandle task) {
    (void)task;  // no task exists, so no handle names one
    CopyName(buffer, IsMainThread() ? "<mainline>" : "<thread>");
}

void ZWTaskYield() {}

int ZWTaskYieldIfDue(uint64_t micros) {
    (void)micros;
    return 0;
}

void ZWTaskYieldMicros(uint64_t micros, int flag) {
    (void)micros;
    (void)flag;
}

void ZWTaskYieldTicks(uint32_t ticks, int flag) {
    // Over-long requests are logged only while a task is current, which never happens here.
    if (ticks > 36000) ticks = 3600;
    ZWTaskYieldMicros(static_cast<uint64_t>(ticks) * 100000ull / 6ull, flag);
}

void ZWTaskYieldMillis(uint32_t millis, int flag) {
    if (millis > 600000) millis = 60000;
    ZWTaskYieldMicros(static_cast<uint64_t>(millis) * 1000ull, flag);
}

int ZWTaskLimitIO(int32_t limit) {
    if (limit == -1 && gLimitIO == -1) gLimitIO = DiagSettingInt("QNSetup", "LimitIO", 128);
    return 0;  // no task runs, so there is nothing to count or yield
}

uint32_t ZWTaskWait(int64_t timeLimit) {
    (void)timeLimit;
    return 0;
}

void ZWTaskWake(ZWTaskHandle task, uint32_t reasonBits) {
    (void)task;
    (void)reasonBits;  // no handle names a waiting task
}

int ZWTaskKernelRunning() { return 0; }
// A task runs only inside the kernel, and never while a crash report is being written.
bool ZWTaskRunning() { return ZWTaskKernelRunning() != 0 && !IsWritingCrashReport(); }
void ZWTaskWaitIO() {}

ZWTaskHandle ZWTaskCreate(void (*entry)(ZWTaskHandle), void* argument, size_t stackSize, const char* name) {
    (void)entry;
    (void)argument;
    (void)stackSize;
    (void)name;
    return 0;
}

ZWTaskTCB* ZWTaskFromHandle(ZWTaskHandle handle) {
    (void)handle;
    return nullptr;
}

bool IsTaskHandleValid(ZWTaskHandle handle) { return ZWTaskFromHandle(handle) != nullptr; }

int ZWTaskGetState(ZWTaskHandle task, int* out) {
    (void)task;
    if (out) *out = kTaskDead;
    return 0;
}

uint32_t ZWTaskWaitEvents(uint32_t mask, int64_t timeLimit) {
    (void)mask;
    (void)timeLimit;
    return 0;
}

int32_t ZWTaskLimitIOSetting() { return gLimitIO; }
void ZWTaskResetSettingsForTest() { gLimitIO = -1; }
