// The binding of the debugging libraries (libdw for symbols, lines and variables; libunwind for
// walking), linked at build time. Every libdw call is made under one lock, because a Dwfl session
// is not safe for concurrent use; after the exit-time unload nothing reaches libdw any more.
#pragma once
#include <elfutils/libdwfl.h>

#include "diagnostics/crash/spin_lock.h"

// The lock around every libdw call.
RecursiveSpinLock& DebugLibraryLock();
// Holds that lock for a scope. While a crash report is written it waits at most a second: a lock
// kept by another thread then leaves the rest of the report with raw addresses instead of
// stalling it.
class DebugLibraryHold {
public:
    DebugLibraryHold();
    ~DebugLibraryHold();
    DebugLibraryHold(const DebugLibraryHold&) = delete;
    DebugLibraryHold& operator=(const DebugLibraryHold&) = delete;
    bool Held() const { return held_; }

private:
    bool held_ = false;
};
// The session over this process's modules, made on the first call (from /proc/self/maps); null
// after the exit-time unload or when the session cannot be made.
Dwfl* DebugLibrarySession();
// Whether the session has been made (nothing is made before symbols are first asked for).
bool IsDebugLibrarySessionMade();
// Re-reports the modules (libraries loaded since); caller holds the lock.
void RefreshDebugLibraryModules();
// Ends the session; later calls of DebugLibrarySession give null. Registered to run at exit.
void UnloadDebugLibraryAtExit();
bool IsDebugLibraryUnloaded();
// Whether making the session was attempted (it is not while the library is busy in a crash).
bool IsDebugLibrarySessionTried();
// The path of the loaded libdw and its version text ("0.188"); "" when unknown.
const char* DebugLibraryPath();
const char* DebugLibraryVersion();
// "Using: %s Version %s" through the debug log; 0 when libdw is there, 4 when the session
// cannot be made, 3 when its version cannot be read.
int CheckDebugLibraryVersion(bool verbose);
