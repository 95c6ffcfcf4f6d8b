// Debug-log output of the file layer, with an observer for tests.
#include "files/fslog.h"

#include <cstdio>

#include "diagnostics/base/diag_hooks.h"
#include "runtime/debuglog.h"
#include "runtime/formatter.h"

namespace {
// Formats the file layer's messages, prints them to the debug log and hands the same text to an
// optional observer. Plain and va_list calls share one path; a traceback reaches the observer only
// as a fixed marker.
FileLogObserver gObserver = nullptr;
void* gObserverContext = nullptr;
}  // namespace

void SetFileLogObserver(FileLogObserver observer, void* context) {
    gObserver = observer;
    gObserverContext = context;
}

void FileLogLineV(const char* format, va_list args) {
    char text[8000];
    va_list copy;
    va_copy(copy, args);
    FormatTextN(text, static_cast<int>(sizeof(text)) - 1, format, copy);
    va_end(copy);
    text[sizeof(text) - 1] = 0;
    // The finished text goes through "%s"; a percent sign inside it would otherwise be taken as a
    // format.
    DebugPrintLine("%s", text);
    if (gObserver) gObserver(text, gObserverContext);
}

void FileLogLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FileLogLineV(format, args);
    va_end(args);
}

void FileLogTraceback() {
    DiagPrintCallerTraceback();
    if (gObserver) gObserver("<traceback>", gObserverContext);
}
