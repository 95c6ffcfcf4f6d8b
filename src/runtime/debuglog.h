// The debug log: the one sink of diagnostic text (log file in the state folder and the debug
// console), the log hook, and the level-tagged and standard-stream printing entries.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include "runtime/format_check.h"

// Opens the log file (once per run the previous log is moved aside to ".OLD"); does nothing when
// it is open already. A file that cannot be opened leaves the log closed, silently.
void OpenDebugLog(void* moduleInstance = nullptr);
// Closes the file when open and returns the close result; 0 when nothing was open.
int CloseDebugLog();
int IsDebugLogOpen();
// Non-zero opens the log when closed; zero closes it when open.
void SetDebugLogOpen(int flag);

// The sink: formats (7,999 at most) and writes the text to the open log file (fileOff 0) and, when
// DebugLevel is non-zero, to the debug console. Returns the count written to the file, or the
// text's length when the console got it; 0 when nothing was written.
int LogPrintV(int fileOff, const char* format, va_list args);
int LogPrintf(const char* format, ...) QN_FORMAT(1, 2);
// The C library's formatted write (the log file is written with "%s").
int LogFilePrintf(FILE* stream, const char* format, ...) QN_FORMAT(2, 3);

// Everyday entry: formats, feeds the console's recent lines, then writes through LogPrintf.
int DebugPrintV(const char* format, va_list args);
int DebugPrint(const char* format, ...) QN_FORMAT(1, 2);
// DebugPrint serialised by its own lock.
int DebugPrintLocked(const char* format, ...) QN_FORMAT(1, 2);
// Sends the text to the debugger output (standard error here); returns 0.
int DebuggerPrint(const char* format, ...) QN_FORMAT(1, 2);
int DebuggerPrintV(const char* format, va_list args);

// The log hook: when installed, every level-tagged message goes to it (under the hook's lock)
// instead of the log. The level and flag values mean nothing to the framework itself.
using LogHookProc = void (*)(int32_t level, int32_t flags, const char* format, va_list args);
void SetLogHook(LogHookProc hook);  // null removes it
LogHookProc GetLogHook();

// Level-tagged messages: to the hook when installed (returns 0), else on the main thread to the
// debug log, on other threads to the debugger output.
int DebugPrintLevelV(int32_t level, int32_t flags, const char* format, va_list args);
int DebugPrintLevel(int32_t level, int32_t flags, const char* format, ...) QN_FORMAT(3, 4);
// DebugPrintLevel (0, 0, ...) followed, without a hook, by a line end through the log sink. Every
// handle and heap error message is written this way.
int DebugPrintLine(const char* format, ...) QN_FORMAT(1, 2);

// Formatted write to a C stream: standard output and error go through the framework formatter
// (and to the debug console); other streams get the C library's write. Returns the count written.
int FilePrintfConsole(FILE* stream, const char* format, ...) QN_FORMAT(2, 3);
int FilePrintfConsoleV(FILE* stream, const char* format, va_list args);
// The framework's fprintf: standard streams through the framework formatter, text as UTF-8.
int ZWfprintf(FILE* stream, const char* format, ...) QN_FORMAT(2, 3);

// The log file's full path: the state folder joined with the log name (item 4 of string list 161,
// else "QN LOG VOZEVEVA.LOG"); built on the first open of the run.
std::string GetDebugLogPath();
// For tests: forget the path and the once-per-run rotation, as at the start of a new run.
void ResetDebugLogForTest();
