// Storage of the crash layer's hooks.
#include "diagnostics/crash/crash_hooks.h"

namespace {
// Null means not set. The four pointers are plain statics without a lock, so set them before other
// threads can reach a crash.
TopLevelExceptionHook gTopLevel = nullptr;
ReportExtensionHook gExtension = nullptr;
ReportExtensionHookPlain gExtensionPlain = nullptr;
SecurityFailureHookProc gSecurity = nullptr;
}  // namespace

void SetTopLevelExceptionHook(TopLevelExceptionHook hook) { gTopLevel = hook; }
TopLevelExceptionHook GetTopLevelExceptionHook() { return gTopLevel; }

// Replaces both pointers on each call, so a null argument clears that hook.
void SetReportExtensionHooks(ReportExtensionHook withOutput, ReportExtensionHookPlain plain) {
    gExtension = withOutput;
    gExtensionPlain = plain;
}

void CallReportExtensionHooks(int fatal, TraceOutputProc output) {
    // With both set, only the one taking the output runs; with neither, nothing happens.
    if (gExtension) gExtension(fatal, output);
    else if (gExtensionPlain) gExtensionPlain(fatal);
}

void SetSecurityFailureHook(SecurityFailureHookProc hook) { gSecurity = hook; }
SecurityFailureHookProc GetSecurityFailureHook() { return gSecurity; }
