// The debug log file and the entries that write to it, the log hook, and printing to the
// standard streams through the framework formatter.
#include "runtime/debuglog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "diagnostics/base/locks.h"
#include "diagnostics/base/printbuffer.h"
#include "diagnostics/base/tasks.h"
#include "platform/os/folders.h"
#include "platform/os/regular_file.h"
#include "runtime/diagnostic_hooks.h"
#include "runtime/formatter.h"
#include "runtime/recent_messages.h"
#include "runtime/resource_hooks.h"
#include "runtime/startup.h"

namespace {

// Turns formatted diagnostic text into output for a log file, the debug console, standard error or
// an installed hook. Level-tagged messages pass through DebugPrintLevelV, which picks the hook,
// then the main thread's log path, then standard error. On the log path DebugPrintV formats the
// text, hands it to the console lines and the recent messages, and LogPrintV writes it to the file
// and the console. The open file, its flag and its path are shared state; nothing reaches the file
// until OpenDebugLog has succeeded.
constexpr const char* kDefaultLogName = "QN LOG VOZEVEVA.LOG";
constexpr int16_t kProgramStringsList = 161;
constexpr int kLogNameItem = 4;

FILE* gLogFile = nullptr;
// Becomes 1 only after the stream exists and its byte order mark is written, and is cleared
// together with gLogFile.
int gLogOpen = 0;
int gFirstOpen = 1;
// Empty means not built yet. It stays empty when there is no state folder, so a later call tries
// again.
std::string gLogPath;

LogHookProc gLogHook = nullptr;

CMutex& HookLock() {
    static CMutex* lock = new CMutex();  // kept to the end: messages may be written at exit
    return *lock;
}

// Only DebugPrintLocked takes this lock, so it orders those callers among themselves and not
// against plain DebugPrint.
CMutex& DebugPrintMutex() {
    static CMutex* lock = new CMutex();
    return *lock;
}

// The name with its extension (from the last '.' after the last '/') replaced by ".OLD".
std::string OldLogPath(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "/a.b/log" becomes "/a.b/log.OLD",
    // while "/a/x.LOG" becomes "/a/x.OLD".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        return path.substr(0, dot) + ".OLD";
    }
    return path + ".OLD";
}

std::string LogFileName() {
    std::string name;
    // The listed name is used only as a plain file name. An empty one, one with a slash, "." or
    // ".." gives the default, which keeps the log inside the state folder.
    if (HookedListString(kProgramStringsList, kLogNameItem, &name) && !name.empty() &&
        name.find('/') == std::string::npos && name != "." && name != "..") {
        return name;
    }
    return kDefaultLogName;
}

// Writes the text with each line feed as CR LF, as the log has always been written.
int WriteWithCrLf(FILE* file, const char* text, size_t length) {
    // Marks the first byte not yet written, so the run between two line feeds goes out in one
    // call. "a\nb" puts four bytes in the file but returns 3, the length of the input.
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            if (i > start) fwrite(text + start, 1, i - start, file);
            fwrite("\r\n", 1, 2, file);
            start = i + 1;
        }
    }
    if (length > start) fwrite(text + start, 1, length - start, file);
    // The stream's error flag stays set until cleared; left alone it would make every later write
    // report -1.
    if (ferror(file)) {
        clearerr(file);
        return -1;
    }
    return static_cast<int>(length);
}

bool IsStandardStream(FILE* stream) { return stream == stdout || stream == stderr || stream == stdin; }

}  // namespace

std::string GetDebugLogPath() {
    if (gLogPath.empty()) {
        std::string folder = GetStateFolder();
        if (!folder.empty()) gLogPath = JoinPath(folder, LogFileName());
    }
    return gLogPath;
}

void ResetDebugLogForTest() {
    // Closing comes first, because OpenDebugLog returns at once while gLogOpen is set and would
    // skip the rotation.
    CloseDebugLog();
    gFirstOpen = 1;
    gLogPath.clear();
}

void OpenDebugLog(void* /*moduleInstance*/) {
    if (gLogOpen) return;
    if (gFirstOpen) {
        // Once per run: the previous run's log survives as the ".OLD" file.
        gLogPath.clear();
        std::string path = GetDebugLogPath();
        // Only regular files are moved or removed: a FIFO or device under either name stays.
        if (!path.empty() && InspectFileName(path) == FileNameKind::kRegular) {
            std::string old = OldLogPath(path);
            if (InspectFileName(old) != FileNameKind::kNotRegular) {
                unlink(old.c_str());
                // The result is not checked. If the move fails, the open below appends to the
                // existing file.
                rename(path.c_str(), old.c_str());
            }
        }
        // Set even when there was nothing to move, so a log closed and reopened in the same run is
        // appended to and not rotated again.
        gFirstOpen = 0;
    }
    const std::string& path = gLogPath;
    if (path.empty()) return;
    // Never a FIFO or device: opening one could block start-up or write somewhere else.
    int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd < 0) return;
    // On success the stream owns the descriptor and fclose closes it; on failure it must be closed
    // here.
    FILE* file = fdopen(fd, "a");
    if (!file) {
        close(fd);
        return;
    }
    gLogFile = file;
    // These bytes are the UTF-8 byte order mark. It is flushed at once, so the file carries it
    // even before the first message is flushed.
    FilePrint(gLogFile, "%s", "\xEF\xBB\xBF");
    fflush(gLogFile);
    gLogOpen = 1;
}

int CloseDebugLog() {
    int result = 0;
    if (gLogFile) result = fclose(gLogFile);
    gLogFile = nullptr;
    gLogOpen = 0;
    return result;
}

int IsDebugLogOpen() { return gLogOpen; }

void SetDebugLogOpen(int flag) {
    if (flag) {
        if (!gLogOpen) OpenDebugLog(GetStartupRecord().moduleInstance);
    } else if (gLogOpen) {
        CloseDebugLog();
    }
}

// Formats once and offers the same text to both destinations. With DebugLevel non-zero the
// console's length replaces the file's count in the result, even if the file write failed.
int LogPrintV(int fileOff, const char* format, va_list args) {
    PrintBufferHolder buffer;
    if (!buffer) return 0;
    char* text = buffer.get();
    int length = FormatTextVA(text, format, args);
    int result = 0;
    if (gLogOpen && gLogFile && fileOff == 0) {
        bool endsWithLineFeed = length > 0 && text[length - 1] == '\n';
        // Framework text is UTF-8 already (the current code page is 65001), so the text is
        // written as it is.
        result = LogFilePrintf(gLogFile, "%s", text);
        // Completed lines reach the file at once, while partial lines wait in the stream's buffer.
        if (endsWithLineFeed) fflush(gLogFile);
    }
    if (DebugLevel != 0) {
        result = length;
        ConsoleWrite(text, static_cast<size_t>(length));
    }
    return result;
}

int LogPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = LogPrintV(0, format, args);
    va_end(args);
    return n;
}

int LogFilePrintf(FILE* stream, const char* format, ...) {
    if (!stream) return 0;
    va_list args;
    va_start(args, format);
    int n;
    // Only the exact format "%s" on the log file gets line feeds turned into CR LF; other formats
    // go to vfprintf with their line feeds as they are.
    if (stream == gLogFile && format && strcmp(format, "%s") == 0) {
        const char* text = va_arg(args, const char*);
        n = text ? WriteWithCrLf(stream, text, strlen(text)) : 0;
    } else {
        n = vfprintf(stream, format, args);
    }
    va_end(args);
    return n;
}

int DebugPrintV(const char* format, va_list args) {
    PrintBufferHolder buffer;
    if (!buffer) return 0;
    FormatTextN(buffer.get(), kFormatMaxChars, format, args);
    ConsoleCollectLines(buffer.get());
    RecordRecentMessage(buffer.get());
    // The finished text is passed as an argument, so a percent sign in it is not read as a format
    // again. LogPrintV takes a second print buffer while this one is still held.
    return LogPrintf("%s", buffer.get());
}

int DebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = DebugPrintV(format, args);
    va_end(args);
    return n;
}

int DebugPrintLocked(const char* format, ...) {
    CMutexGuard guard(&DebugPrintMutex());
    va_list args;
    va_start(args, format);
    int n = DebugPrintV(format, args);
    va_end(args);
    return n;
}

int DebuggerPrintV(const char* format, va_list args) {
    PrintBufferHolder buffer;
    if (!buffer) return 0;
    int n = FormatTextN(buffer.get(), kFormatMaxChars, format, args);
    // There is no debugger output channel here; standard error is where a developer looks.
    fwrite(buffer.get(), 1, static_cast<size_t>(n), stderr);
    return 0;
}

int DebuggerPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DebuggerPrintV(format, args);
    va_end(args);
    return 0;
}

void SetLogHook(LogHookProc hook) {
    CMutexGuard guard(&HookLock());
    gLogHook = hook;
}

LogHookProc GetLogHook() { return gLogHook; }

int DebugPrintLevelV(int32_t level, int32_t flags, const char* format, va_list args) {
    if (gLogHook) {
        // The first test skips the lock when no hook is set. The hook is tested again under the
        // lock because SetLogHook may have removed it meanwhile, and SetLogHook waits while a hook
        // call is running.
        CMutexGuard guard(&HookLock());
        if (gLogHook) {
            va_list copy;
            // The hook consumes its own copy, which leaves the caller's argument list as it was.
            va_copy(copy, args);
            gLogHook(level, flags, format, copy);
            va_end(copy);
            return 0;
        }
    }
    if (IsMainThread()) return DebugPrintV(format, args);
    return DebuggerPrintV(format, args);
}

int DebugPrintLevel(int32_t level, int32_t flags, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = DebugPrintLevelV(level, flags, format, args);
    va_end(args);
    return n;
}

int DebugPrintLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = DebugPrintLevelV(0, 0, format, args);
    va_end(args);
    // A hook gets the message without a line end, so it must add its own if it needs one.
    if (!gLogHook) LogPrintf("\n");
    return n;
}

int FilePrintfConsoleV(FILE* stream, const char* format, va_list args) {
    if (!stream) return 0;
    // Only output and error take the framework formatter; unlike in ZWfprintf, stdin is treated as
    // any other stream.
    if (stream != stdout && stream != stderr) return vfprintf(stream, format, args);
    PrintBufferHolder buffer;
    if (!buffer) return 0;
    int n = FormatTextN(buffer.get(), kFormatMaxChars, format, args);
    // Text is UTF-8 throughout; the stream gets it as it is, and the console a copy.
    size_t written = fwrite(buffer.get(), 1, static_cast<size_t>(n), stream);
    ConsoleWrite(buffer.get(), static_cast<size_t>(n));
    // The count is what the stream accepted; the console copy has no effect on it.
    return static_cast<int>(written);
}

int FilePrintfConsole(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FilePrintfConsoleV(stream, format, args);
    va_end(args);
    return n;
}

int ZWfprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = 0;
    if (!stream) {
        n = 0;
    } else if (!IsStandardStream(stream)) {
        n = vfprintf(stream, format, args);
    } else {
        // Standard streams are formatted by the framework first and then written through "%s". No
        // copy goes to the debug console, unlike in FilePrintfConsoleV.
        PrintBufferHolder buffer;
        if (buffer) {
            FormatTextVA(buffer.get(), format, args);
            n = fprintf(stream, "%s", buffer.get());
        }
    }
    va_end(args);
    return n;
}
