// Hooks of the crash layer that a host program may set (nothing in this program does): the
// top-level hook that replaces the default filter, the two report-extension hooks that end every
// report and full traceback, and the security-failure hook.
#pragma once
#include "diagnostics/crash/exception_info.h"
#include "diagnostics/crash/traceback.h"

using TopLevelExceptionHook = int (*)(ExceptionPointers* pointers);
using ReportExtensionHook = void (*)(int fatal, TraceOutputProc output);
using ReportExtensionHookPlain = void (*)(int fatal);
using SecurityFailureHookProc = void (*)(ExceptionPointers* pointers);

void SetTopLevelExceptionHook(TopLevelExceptionHook hook);
TopLevelExceptionHook GetTopLevelExceptionHook();
void SetReportExtensionHooks(ReportExtensionHook withOutput, ReportExtensionHookPlain plain);
// The first hook with (fatal, output) when set, else the second with (fatal) when set.
void CallReportExtensionHooks(int fatal, TraceOutputProc output);
void SetSecurityFailureHook(SecurityFailureHookProc hook);
SecurityFailureHookProc GetSecurityFailureHook();
