// Debug-log output of the file layer: every diagnostic line of the file code passes through
// here, so that tests can watch what the layer reports.
#pragma once
#include <cstdarg>
#include <string>

// Formats one line (no line end in the format) and writes it to the debug log.
void FileLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FileLogLineV(const char* format, va_list args);
// Writes the caller's traceback to the debug log (when tracebacks are enabled there).
void FileLogTraceback();

// Test hook: while set, every line is also handed to the observer (text without line end).
using FileLogObserver = void (*)(const std::string& line, void* context);
void SetFileLogObserver(FileLogObserver observer, void* context);
