// Joins the debug console to the framework: the start-up's StartConsole and the log sink's writes.
#include "diagnostics/console/console_window.h"
#include "runtime/diagnostic_hooks.h"

namespace {

void StartHook(int, int, void*, int) { StartConsoleWindow(nullptr); }
void WriteHook(const char* text, size_t length) { ConsoleWriteText(text, length); }

}  // namespace

void InstallConsoleHooks() {
    FrameworkDiagnosticHooks hooks = GetFrameworkDiagnosticHooks();
    hooks.startConsole = StartHook;
    hooks.consoleWrite = WriteHook;
    SetFrameworkDiagnosticHooks(hooks);
}
