// libdw session of the running process, serialised by one lock, ended at exit.
#include "diagnostics/crash/debug_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "diagnostics/base/crash_counts.h"
#include "diagnostics/base/diag_hooks.h"

namespace {

RecursiveSpinLock gLock;
Dwfl* gSession = nullptr;
std::atomic<bool> gUnloaded{false};
std::atomic<bool> gGaveUp{false};
std::atomic<bool> gTried{false};
char* gDebugInfoPath = nullptr;

// Separate debugging information is looked for on this machine only: by build ID under the
// system's debug folders, then by the module's debug link beside it, in its ".debug" folder and
// under /usr/lib/debug. The library's standard finder would also ask a debug-information server
// over the network (loading its client and the network libraries into the process) when the
// environment names one; a crash report never waits on the network.
int OpenDebugFile(const char* path, char** found) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && found) *found = strdup(path);
    return fd;
}

int FindDebugInfoLocally(Dwfl_Module* mod, void** userdata, const char* modname, Dwarf_Addr base,
                         const char* fileName, const char* debugLink, GElf_Word crc, char** found) {
    int fd = dwfl_build_id_find_debuginfo(mod, userdata, modname, base, fileName, debugLink, crc, found);
    if (fd >= 0 || !debugLink || !*debugLink || !fileName || strchr(debugLink, '/')) return fd;
    const char* slash = strrchr(fileName, '/');
    const std::string folder = slash ? std::string(fileName, static_cast<size_t>(slash - fileName)) : std::string(".");
    for (const std::string& path : {folder + "/" + debugLink, folder + "/.debug/" + debugLink,
                                    "/usr/lib/debug" + folder + "/" + debugLink}) {
        if (path == fileName) continue;
        if ((fd = OpenDebugFile(path.c_str(), found)) >= 0) return fd;
    }
    return -1;
}

const Dwfl_Callbacks kCallbacks = {
    dwfl_linux_proc_find_elf,
    FindDebugInfoLocally,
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
    // The session is made on first use, which may be a crash report while another thread holds
    // the library: then the lock is waited for only briefly, as for every other look-up.
    DebugLibraryHold hold;
    if (!hold.Held()) return nullptr;
    if (!gSession && !gTried.load()) {
        gTried.store(true);
        gSession = dwfl_begin(&kCallbacks);
        if (gSession) {
            RefreshDebugLibraryModules();
            atexit(UnloadDebugLibraryAtExit);
        }
    }
    return gSession;
}

bool IsDebugLibrarySessionMade() {
    SpinLockHolder hold(gLock);
    return gSession != nullptr;
}

void UnloadDebugLibraryAtExit() {
    SpinLockHolder hold(gLock);
    gUnloaded.store(true);
    if (gSession) dwfl_end(gSession);
    gSession = nullptr;
}

bool IsDebugLibraryUnloaded() { return gUnloaded.load(); }

bool IsDebugLibrarySessionTried() { return gTried.load(); }

const char* DebugLibraryPath() {
    // The library's own function: a program that loads the library on first use calls it through
    // an entry of its own, whose address names the program.
    void* function = dlsym(RTLD_DEFAULT, "dwfl_begin");
    if (!function) function = reinterpret_cast<void*>(&dwfl_begin);
    Dl_info info{};
    if (dladdr(function, &info) && info.dli_fname) return info.dli_fname;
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
