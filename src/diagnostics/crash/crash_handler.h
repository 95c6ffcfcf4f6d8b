// Crash handling: signal handlers on an alternate stack, the filters that count nested faults, the
// guarded report writer, the report's output channels and file rotation, guarded calls, options
// and security failures. The report is written section by section; each section runs under its
// own guard, so a fault inside one writes ">>> Exception caught and handled." and the report
// goes on.
#pragma once
#include <cstdint>

#include "diagnostics/crash/exception_info.h"

struct CrashOptions {
    int32_t flags = 1;           // 1 debug log, 2 debugger, 4 globals section, 8 "std::" in full
    int32_t reportsKept = 3;     // default of [QNSetup] CrashReports
    int32_t detailedDepth = 10;  // frames of the detailed traceback; 0 turns it off
    int32_t crashDump = 1;       // default of [QNSetup] CrashDump
    int32_t dumpType = 17;       // default of [QNSetup] CrashDumpType
};

// Settings the handler uses, read at start-up (and by RefreshCrashSettings), never in a handler.
struct CrashSettings {
    int32_t exceptions = 0;
    int32_t crashDump = 1;
    int32_t crashDumpType = 17;
    int32_t crashReports = 3;
    int32_t dumpGlobals = 1;
};

// Installs the handlers for the process (and the main thread's alternate stack of 256 KiB);
// caches the settings and crash file locations.
void InstallCrashHandler();
// An alternate stack for the calling thread (each thread that may fault needs one).
void InstallCrashHandlerForThread();
void InstallSecurityFailureHook();
void RefreshCrashSettings();
CrashSettings GetCrashSettings();
void SetCrashSettingsForTest(const CrashSettings& settings);

// Filters: 1 run the handler (end the process), 0 continue the search (the system's handling),
// -1 continue execution.
int ZWUnhandledExceptionFilter(ExceptionPointers* pointers);
int DefaultExceptionFilter(ExceptionPointers* pointers);
// The filter for a task's code: the filtering with the globals section, named on the debugger.
int ZWTaskExceptionFilter(ExceptionPointers* pointers);
int ExceptionFilterWithGlobals(ExceptionPointers* pointers, int globals);
int TraceFilter(ExceptionPointers* pointers);
int FilterAndHandle(ExceptionPointers* pointers);
int HandleException(ExceptionPointers* pointers, int trace, int globals);
int WriteCrashReport(ExceptionPointers* pointers, int trace, int globals);
// The one line on stderr that names a crash report just written (async-signal-safe).
void WriteCrashNotice(const char* reportPath);

// Calls function(argument) under a guard. On a fault the filter (TraceFilter with the trace flag,
// else FilterAndHandle) reports it; when it chooses the handler, cleanup(cleanupArgument) runs and
// the result is -1.
intptr_t GuardedCall(intptr_t (*function)(void*), void* argument, void (*cleanup)(void*), void* cleanupArgument,
                     int trace);

// The report channels: debugger (flag 2), debug log (flag 1), and the report file when open
// (every "\n" as CR LF).
void CrashOutput(const char* text);
void CrashPrintf(int toReport, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FlushCrashOutput();
// Prepares <base>.RPT: moves <base>.RPT .. <base>N-1.RPT one up, deletes <base>N.RPT (N =
// CrashReports, at most 9). False when CrashReports is 0 (no report file).
bool RotateCrashReports();
const char* CrashReportPath();

void SetCrashOptions(int32_t flags, int32_t reportsKept, int32_t detailedDepth);
int32_t GetCrashOptions(int32_t* reportsKept, int32_t* detailedDepth);
void SetDefaultCrashOptions();
void SetCrashDumpMode(int32_t mode);
const CrashOptions& GetCrashOptionsRecord();

// Where a failed stack-guard check ends: a fatal "Stack buffer overrun" report, then SIGABRT.
[[noreturn]] void ReportSecurityFailure(void* returnAddress);

// Fills the framework's diagnostic hooks with this layer's crash handler, symbol engine and
// tracebacks. The program calls it once before the framework start-up.
void InstallCrashHandlerHooks();
