// Threads over pthreads, with one record per thread that holds its queue of work for alertable
// waits, and the main-thread record.
#include "diagnostics/base/threads.h"

#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>

#include "diagnostics/base/diag_hooks.h"

struct ZWThread {
    pthread_t thread{};
    std::atomic<uint32_t> tid{0};
    std::mutex mutex;
    pthread_cond_t wake;
    std::deque<std::pair<ZWApcRoutine, uintptr_t>> work;
    bool ended = false;
    bool created = false;   // started by ZWCreateThread (joined when its handle is closed)
    bool detached = false;
    uint32_t exitCode = kThreadStillActive;
    int handles = 0;
    ZWThreadRoutine start = nullptr;
    void* argument = nullptr;
    int nice = 0;
    ZWThread() {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&wake, &attr);
        pthread_condattr_destroy(&attr);
    }
    ~ZWThread() { pthread_cond_destroy(&wake); }
};

namespace {

// Every record lives in this list until its thread has ended and its handles are closed, so that
// a handle stays valid while it is held.
std::mutex gRegistryMutex;
std::list<ZWThread*>& Registry() {
    static auto* registry = new std::list<ZWThread*>();  // never destroyed: threads may outlive exit
    return *registry;
}

ZWThread* NewRecord() {
    auto* record = new ZWThread();
    std::lock_guard<std::mutex> guard(gRegistryMutex);
    Registry().push_back(record);
    return record;
}

// Gives back one hold on a record (a handle, or the thread's own hold when it ends) and frees the
// record once its thread has ended and no hold is left. The hold is given back and the record's fate
// decided under the registry's lock in one step: were they apart, the closing caller and the ending
// thread could each give back their hold and then both find the record done, and the second would
// touch a record the first has freed.
void ReleaseHold(ZWThread* record, bool threadEnding) {
    bool drop = false;
    {
        std::lock_guard<std::mutex> guard(gRegistryMutex);
        std::lock_guard<std::mutex> own(record->mutex);
        if (threadEnding) {
            record->ended = true;
            if (record->exitCode == kThreadStillActive) record->exitCode = 0;
        }
        --record->handles;
        if (record->ended && record->handles <= 0) {
            Registry().remove(record);
            drop = true;
        }
    }
    if (drop) {
        if (record->created && !record->detached) {
            if (pthread_equal(record->thread, pthread_self())) pthread_detach(record->thread);
            else pthread_join(record->thread, nullptr);
        }
        delete record;
    }
}

// The record of the calling thread, made on first use; marked ended when the thread ends.
struct ThreadSlot {
    ZWThread* record = nullptr;
    ~ThreadSlot() {
        if (!record) return;
        ReleaseHold(record, true);  // the thread's own hold
    }
};
thread_local ThreadSlot tSlot;

ZWThread* CurrentRecord() {
    if (!tSlot.record) {
        ZWThread* record = NewRecord();
        record->thread = pthread_self();
        record->tid = static_cast<uint32_t>(syscall(SYS_gettid));
        record->handles = 1;  // the thread's own hold, given back when it ends
        tSlot.record = record;
    }
    return tSlot.record;
}

std::atomic<bool> gReportCreate{true};
std::atomic<bool> gReportPriority{true};
std::atomic<void (*)()> gThreadStartHook{nullptr};

std::atomic<ZWThread*> gMainThread{nullptr};

int gThreadsSetting = 0;
bool gThreadsRead = false;
bool gThreadsAvailable = false;
std::atomic<int> gApcLoaded{0};

int NiceOfClass(int priorityClass) {
    switch (priorityClass) {
    case 0: return 5;
    case 2: return -5;
    case 3: return -15;
    default: return 0;
    }
}

void* ThreadMain(void* argument) {
    auto* record = static_cast<ZWThread*>(argument);
    tSlot.record = record;
    record->tid = static_cast<uint32_t>(syscall(SYS_gettid));
    if (auto hook = gThreadStartHook.load()) hook();
    uint32_t code = record->start ? record->start(record->argument) : 0;
    {
        std::lock_guard<std::mutex> own(record->mutex);
        record->exitCode = code;
    }
    return nullptr;
}

int64_t MonotonicMicros() {
    struct timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

ZWThreadHandle ZWCreateThread(ZWThreadRoutine start, void* argument, size_t stackSize, int reserved,
                              int priorityClass, uint32_t* threadId) {
    (void)reserved;
    int nice = NiceOfClass(priorityClass);
    ZWThread* record = NewRecord();
    record->start = start;
    record->argument = argument;
    record->created = true;
    record->handles = 2;  // the caller's handle and the thread's own hold
    record->nice = nice;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = 0;
    if (stackSize) {
        if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN)) stackSize = static_cast<size_t>(PTHREAD_STACK_MIN);
        rc = pthread_attr_setstacksize(&attr, stackSize);
    }
    if (rc == 0) rc = pthread_create(&record->thread, &attr, ThreadMain, record);
    pthread_attr_destroy(&attr);
    ZWThread* result = record;
    if (rc != 0) {
        if (gReportCreate.exchange(false)) DiagPrintLine("System error 0x%08llX creating new thread.", static_cast<unsigned long long>(rc));
        {
            std::lock_guard<std::mutex> guard(gRegistryMutex);
            Registry().remove(record);
        }
        delete record;
        result = nullptr;
    }
    // The priority is set on the result even when creation failed, as the failure report says.
    bool priorityOk = false;
    if (result) {
        // Wait for the thread's identifier, which the priority needs.
        while (result->tid.load() == 0) sched_yield();
        priorityOk = nice == 0 || setpriority(PRIO_PROCESS, result->tid.load(), nice) == 0;
    }
    if (!priorityOk && gReportPriority.exchange(false)) DiagPrintLine("Error: Could not set thread priority.");
    if (threadId) *threadId = result ? result->tid.load() : 0;
    return result;
}

void CloseThreadHandle(ZWThreadHandle thread) {
    if (!thread) return;
    ReleaseHold(thread, false);
}

ZWThreadHandle DuplicateThreadHandle(ZWThreadHandle thread) {
    if (!thread) return nullptr;
    std::lock_guard<std::mutex> own(thread->mutex);
    ++thread->handles;
    return thread;
}

bool ThreadHasEnded(ZWThreadHandle thread) {
    if (!thread) return true;
    std::lock_guard<std::mutex> own(thread->mutex);
    return thread->ended;
}

bool SignalThread(ZWThreadHandle thread, int signal, int value) {
    if (!thread) return false;
    std::lock_guard<std::mutex> own(thread->mutex);
    union sigval data{};
    data.sival_int = value;
    return !thread->ended && pthread_sigqueue(thread->thread, signal, data) == 0;
}

void SetThreadNameForDebugger(ZWThreadHandle thread, const char* name) {
    if (!thread || !name) return;
    char cut[16];  // the system keeps 15 characters
    strncpy(cut, name, sizeof cut - 1);
    cut[sizeof cut - 1] = '\0';
    pthread_setname_np(thread->thread, cut);
}

uint32_t WaitThreadExit(ZWThreadHandle thread, uint32_t* exitCode) {
    if (!thread) return static_cast<uint32_t>(EINVAL);
    for (;;) {
        SleepEx(500, true);
        std::lock_guard<std::mutex> own(thread->mutex);
        if (thread->ended) {
            if (exitCode) *exitCode = thread->exitCode;
            return thread->exitCode;
        }
    }
}

int SleepEx(uint32_t millis, bool alertable) {
    ZWThread* self = CurrentRecord();
    int64_t until = millis == 0xFFFFFFFFu ? INT64_MAX : MonotonicMicros() + static_cast<int64_t>(millis) * 1000;
    if (!alertable) {
        if (millis == 0) {
            sched_yield();
            return 0;
        }
        int64_t left;
        while ((left = until - MonotonicMicros()) > 0) {
            struct timespec ts{static_cast<time_t>(left / 1000000), static_cast<long long>((left % 1000000) * 1000)};
            nanosleep(&ts, nullptr);
        }
        return 0;
    }
    std::unique_lock<std::mutex> lock(self->mutex);
    for (;;) {
        if (!self->work.empty()) {
            // Run everything queued so far, outside the lock, then end the wait.
            std::deque<std::pair<ZWApcRoutine, uintptr_t>> batch;
            batch.swap(self->work);
            lock.unlock();
            for (auto& item : batch)
                if (item.first) item.first(item.second);
            return kWaitIoCompletion;
        }
        int64_t now = MonotonicMicros();
        if (millis == 0) {
            lock.unlock();
            sched_yield();
            return 0;
        }
        if (now >= until) return 0;
        struct timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        int64_t left = until == INT64_MAX ? 3600LL * 1000000 : until - now;
        deadline.tv_sec += static_cast<time_t>(left / 1000000);
        deadline.tv_nsec += static_cast<long long>((left % 1000000) * 1000);
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        pthread_cond_timedwait(&self->wake, self->mutex.native_handle(), &deadline);
    }
}

void ThreadSleepMicros(uint64_t micros) {
    uint64_t millis = (micros + 999) / 1000;
    SleepEx(millis >= 0xFFFFFFFFull ? 0xFFFFFFFEu : static_cast<uint32_t>(millis), true);
}

void ThreadSleepMillis(uint32_t millis) { ThreadSleepMicros(static_cast<uint64_t>(millis) * 1000); }
void ThreadYield() { SleepEx(0, true); }

// Threads cannot be stopped from outside here; the operations report success as the system would.
bool ThreadSuspend(ZWThreadHandle thread) { return thread != nullptr; }
bool ThreadResume(ZWThreadHandle thread) { return thread != nullptr; }

uint32_t ThreadCurrentId() { return CurrentRecord()->tid.load(); }
ZWThreadHandle ThreadCurrentHandle() { return CurrentRecord(); }
uint32_t ThreadIdOf(ZWThreadHandle thread) { return thread ? thread->tid.load() : 0; }

bool IsMainThread() {
    ZWThread* main = gMainThread.load(std::memory_order_acquire);
    return !main || main == tSlot.record;
}

namespace {
// The main thread's record is held for good, so that work can always be queued to it.
void StoreMainThread(ZWThread* self) {
    if (gMainThread.load() == self) return;
    {
        std::lock_guard<std::mutex> own(self->mutex);
        ++self->handles;
    }
    gMainThread.store(self, std::memory_order_release);
}
}  // namespace

void SetMainThread() { StoreMainThread(CurrentRecord()); }

int RecordMainThread() {
    StoreMainThread(CurrentRecord());
    return 0;
}

ZWThreadHandle MainThreadHandle() { return gMainThread.load(std::memory_order_acquire); }
void ForgetMainThreadForTest() { gMainThread.store(nullptr, std::memory_order_release); }

int ReadThreadSettings(int probe) {
    if (gThreadsRead) return 0;
    gThreadsRead = true;
    gThreadsSetting = DiagSettingInt("Debug", "Threads", 0);
    if (probe) gThreadsAvailable = true;  // POSIX threads are always there
    return 1;
}

bool ThreadsAvailable() {
    ReadThreadSettings(1);
    return gThreadsAvailable;
}

bool QueueUserAPC(ZWApcRoutine routine, ZWThreadHandle thread, uintptr_t value) {
    if (!thread) return false;
    std::lock_guard<std::mutex> own(thread->mutex);
    if (thread->ended) return false;
    thread->work.emplace_back(routine, value);
    pthread_cond_signal(&thread->wake);
    return true;
}

bool LoadQueueUserAPC() {
    gApcLoaded.fetch_add(1);
    return true;
}

void UnloadQueueUserAPC() {
    SleepEx(1000, true);  // let queued work run
    if (gApcLoaded.load() > 0) gApcLoaded.fetch_sub(1);
}

void PrintWindowsError(int32_t code, bool traceback) {
    char text[256];
    text[0] = '\0';
    const char* message = strerror_r(code, text, sizeof text);  // GNU form: returns the text
    bool known = message && *message && strncmp(message, "Unknown error", 13) != 0;
    if (known) {
        char cut[256];
        strncpy(cut, message, sizeof cut - 1);
        cut[sizeof cut - 1] = '\0';
        size_t n = strlen(cut);
        while (n > 0 && (cut[n - 1] == '\r' || cut[n - 1] == '\n')) cut[--n] = '\0';
        DiagPrintLine("System error %lld is \"%s\"", static_cast<long long>(code), cut);
    } else {
        DiagPrintLine("System error %lld is not recognized by the OS.", static_cast<long long>(code));
    }
    if (traceback) DiagPrintCallerTraceback();
}

void SetThreadStartHook(void (*hook)()) { gThreadStartHook.store(hook); }

void ResetThreadReportsForTest() {
    gReportCreate.store(true);
    gReportPriority.store(true);
}
