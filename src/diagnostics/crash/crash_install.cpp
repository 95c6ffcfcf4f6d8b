// Joins the diagnostics layer to the framework: the hooks through which the runtime's start-up and
// its memory checks reach the crash handler, the symbol engine, the tracebacks and the console.
#include "diagnostics/base/tasks.h"
#include "diagnostics/console/console_window.h"
#include "diagnostics/crash/crash_handler.h"
#include "diagnostics/crash/symbol_engine.h"
#include "diagnostics/crash/traceback.h"
#include "runtime/diagnostic_hooks.h"

namespace {

void* MakeSymbolEngine() { return GetSymbolEngine(); }

// Skips this function and the runtime's hook caller, so that the traceback starts at the code
// that asked for it.
void CallerTraceback() { PrintTracebackFrom(2); }

void PrintAddresses(void* const* addresses, int count, const void*) {
    uintptr_t copy[kTracebackLimit];
    if (count > kTracebackLimit) count = kTracebackLimit;
    for (int i = 0; i < count; ++i) copy[i] = reinterpret_cast<uintptr_t>(addresses[i]);
    PrintTracebackTo(copy, count, nullptr);
}

int CaptureFrames(int framesToSkip, void** addresses, int count) {
    return CaptureReturnAddresses(framesToSkip + 2, addresses, count);
}

}  // namespace

void InstallCrashHandlerHooks() {
    FrameworkDiagnosticHooks hooks = GetFrameworkDiagnosticHooks();
    hooks.installExceptionFilter = InstallCrashHandler;
    hooks.installSecurityCheckHook = InstallSecurityFailureHook;
    hooks.createSymbolEngine = MakeSymbolEngine;
    hooks.printCallerTraceback = CallerTraceback;
    hooks.printTraceback = PrintAddresses;
    hooks.captureStackFrames = CaptureFrames;
    hooks.setTracebackTask = ZWTaskSetTracebackTask;
    SetFrameworkDiagnosticHooks(hooks);
    // The debug console joins the framework at the same point: the start-up opens it with DEBUG set.
    InstallConsoleHooks();
}
