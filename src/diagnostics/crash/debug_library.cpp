// libdw session of the running process, serialised by one lock, ended at exit.
#include "diagnostics/crash/debug_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "diagnostics/base/crash_counts.h"
#include "diagnostics/base/diag_hooks.h"

namespace {

RecursiveSpinLock gLock;
Dwfl* gSession = nullptr;
std::atomic<bool> gUnloaded{false};
std::atomic<bool> gGaveUp{false};
bool gTried = false;
char* gDebugInfoPath = nullptr;

const Dwfl_Callbacks kCallbacks = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    &gDebugInfoPath,
};

}  // namespace

RecursiveSpinLock& DebugLibraryLock() { return gLock; }

DebugLibraryHold::DebugLibraryHold() {
    if (!IsWritingCrashReport()) {
        gGaveUp.store(false);
        gLock.Enter();
        held_ = true;
        return;
    }
    // Once given up, the rest of the report goes without symbols at once.
    if (gGaveUp.load()) {
        held_ = gLock.TryEnter();
        return;
    }
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!(held_ = gLock.TryEnter())) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec) >= 1000000000LL) {
            gGaveUp.store(true);
            return;
        }
        sched_yield();
    }
}

DebugLibraryHold::~DebugLibraryHold() {
    if (held_) gLock.Leave();
}

void RefreshDebugLibraryModules() {
    if (!gSession) return;
    dwfl_report_begin(gSession);
    dwfl_linux_proc_report(gSession, getpid());
    dwfl_report_end(gSession, nullptr, nullptr);
}

Dwfl* DebugLibrarySession() {
    if (gUnloaded.load()) return nullptr;
    SpinLockHolder hold(gLock);
    if (!gSession && !gTried) {
        gTried = true;
        gSession = dwfl_begin(&kCallbacks);
        if (gSession) {
            RefreshDebugLibraryModules();
            atexit(UnloadDebugLibraryAtExit);
        }
    }
    return gSession;
}

void UnloadDebugLibraryAtExit() {
    SpinLockHolder hold(gLock);
    gUnloaded.store(true);
    if (gSession) dwfl_end(gSession);
    gSession = nullptr;
}

bool IsDebugLibraryUnloaded() { return gUnloaded.load(); }

const char* DebugLibraryPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&dwfl_begin), &info) && info.dli_fname) return info.dli_fname;
    return "";
}

const char* DebugLibraryVersion() {
    const char* v = dwfl_version(nullptr);
    return v ? v : "";
}

int CheckDebugLibraryVersion(bool verbose) {
    if (!DebugLibrarySession()) {
        if (verbose) DiagPrintLine("Could not load %s.", "libdw");
        return 4;
    }
    const char* version = DebugLibraryVersion();
    if (!*version) {
        DiagPrintLine("Using: %s Version unknown", DebugLibraryPath());
        return 3;
    }
    DiagPrintLine("Using: %s Version %s", DebugLibraryPath(), version);
    return 0;
}
