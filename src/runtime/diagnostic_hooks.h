// Services of the diagnostics layer above the runtime (crash handling, symbols, tracebacks and the
// debug console) reached through hooks: that layer installs them when it exists; until then every
// call does nothing.
#pragma once
#include <cstddef>
#include <cstdint>

struct FrameworkDiagnosticHooks {
    void (*installExceptionFilter)() = nullptr;    // the process's unhandled-exception filter
    void (*installSecurityCheckHook)() = nullptr;  // stack-guard failures go to the crash handler
    void* (*createSymbolEngine)() = nullptr;       // the global symbol engine, made once
    void (*startConsole)(int x, int y, void* parent, int flags) = nullptr;
    void (*consoleWrite)(const char* text, size_t length) = nullptr;
    void (*consoleCollectLines)(const char* text) = nullptr;
    void (*printCallerTraceback)() = nullptr;
    void (*printTraceback)(void* const* addresses, int count, const void* context) = nullptr;
    void (*setTracebackTask)(uintptr_t task) = nullptr;
    int (*captureStackFrames)(int framesToSkip, void** addresses, int count) = nullptr;
};

// Installs the hooks (a default-constructed record removes them); returns the previous record.
FrameworkDiagnosticHooks SetFrameworkDiagnosticHooks(const FrameworkDiagnosticHooks& hooks);
const FrameworkDiagnosticHooks& GetFrameworkDiagnosticHooks();

// Calls through the hooks; each does nothing (or returns 0/null) while its hook is missing.
void InstallExceptionFilter();
void InstallSecurityCheckHook();
void* CreateSymbolEngine();
void StartConsole(int x, int y, void* parent, int flags);
void ConsoleWrite(const char* text, size_t length);
void ConsoleCollectLines(const char* text);
void PrintCallerTraceback();
void PrintTraceback(void* const* addresses, int count, const void* context);
void SetTracebackTask(uintptr_t task);
int CaptureStackFrames(int framesToSkip, void** addresses, int count);
