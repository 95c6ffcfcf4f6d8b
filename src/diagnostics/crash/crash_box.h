// Asking the user what to do with an exception: the message box shown by a program of its own
// (qn-crash-box), since nothing can be drawn from inside a signal handler.
#pragma once

#include "diagnostics/crash/exception_info.h"

// Finds the box program beside the executable (or one folder up, where the tools sit beside the
// test programs' folder) and notes whether a display is there; run at start-up, never in a handler.
void PrepareCrashBox();
// Shows the box and waits for it, with async-signal-safe calls only. Answers what the filter
// returns: 1 (Abort, or the fatal box: end the process), 0 (Ignore: the system's handling),
// -1 (Retry: run the faulting code again); -2 when no box could be shown.
int AskCrashBox(const ExceptionRecord& record, const char* exceptionText);
// Only for tests: the box program to start (empty: none).
void SetCrashBoxProgramForTest(const char* path);
