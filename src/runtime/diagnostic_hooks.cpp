// Calls into the diagnostics layer above the runtime; each does nothing until that layer has
// installed its hook (the crash handler, symbol engine and debug console are not built yet).
#include "runtime/diagnostic_hooks.h"

namespace {
// Holds one record of function pointers and forwards each call through it, returning 0 or null
// where a value is due and the pointer is missing. The record is replaced whole, and each call
// reads it afresh, so a newly installed hook takes effect on the next call.
FrameworkDiagnosticHooks gHooks;
}

FrameworkDiagnosticHooks SetFrameworkDiagnosticHooks(const FrameworkDiagnosticHooks& hooks) {
    // Copied before the overwrite, so the caller can put the earlier hooks back later.
    FrameworkDiagnosticHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}

// The reference shows the live record, including later replacements; copy it to keep a snapshot.
const FrameworkDiagnosticHooks& GetFrameworkDiagnosticHooks() { return gHooks; }

void InstallExceptionFilter() {
    if (gHooks.installExceptionFilter) gHooks.installExceptionFilter();
}

void InstallSecurityCheckHook() {
    if (gHooks.installSecurityCheckHook) gHooks.installSecurityCheckHook();
}

void* CreateSymbolEngine() { return gHooks.createSymbolEngine ? gHooks.createSymbolEngine() : nullptr; }

void StartConsole(int x, int y, void* parent, int flags) {
    if (gHooks.startConsole) gHooks.startConsole(x, y, parent, flags);
}

void ConsoleWrite(const char* text, size_t length) {
    // Null text is dropped here, so the hook never receives it.
    if (gHooks.consoleWrite && text) gHooks.consoleWrite(text, length);
}

void ConsoleCollectLines(const char* text) {
    if (gHooks.consoleCollectLines && text) gHooks.consoleCollectLines(text);
}

void PrintCallerTraceback() {
    if (gHooks.printCallerTraceback) gHooks.printCallerTraceback();
}

void PrintTraceback(void* const* addresses, int count, const void* context) {
    if (gHooks.printTraceback) gHooks.printTraceback(addresses, count, context);
}

void SetTracebackTask(uintptr_t task) {
    if (gHooks.setTracebackTask) gHooks.setTracebackTask(task);
}

int CaptureStackFrames(int framesToSkip, void** addresses, int count) {
    return gHooks.captureStackFrames ? gHooks.captureStackFrames(framesToSkip, addresses, count) : 0;
}
