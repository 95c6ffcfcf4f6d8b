// The exception message box through qn-crash-box: prepared at start-up, started with _Fork and
// execve from the handler, its answer read from the exit status.
#include "diagnostics/crash/crash_box.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "diagnostics/crash/crash_handler.h"
#include "diagnostics/crash/safe_format.h"

extern char** environ;

namespace {

char gBoxProgram[1200];
bool gHasDisplay = false;

bool TryBeside(const char* exe, int levelsUp) {
    char dir[1100];
    SafeCopy(dir, sizeof dir, exe);
    for (int i = 0; i <= levelsUp; ++i) {
        char* slash = std::strrchr(dir, '/');
        if (!slash) return false;
        *slash = '\0';
    }
    char path[sizeof gBoxProgram];
    SafeFormat(path, sizeof path, "%s/qn-crash-box", dir);
    if (access(path, X_OK) != 0) return false;
    SafeCopy(gBoxProgram, sizeof gBoxProgram, path);
    return true;
}

}  // namespace

void PrepareCrashBox() {
    const char* display = std::getenv("DISPLAY");
    gHasDisplay = display && *display;
    gBoxProgram[0] = '\0';
    char exe[1024];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    exe[n] = '\0';
    if (!TryBeside(exe, 0)) TryBeside(exe, 1);
}

void SetCrashBoxProgramForTest(const char* path) {
    SafeCopy(gBoxProgram, sizeof gBoxProgram, path ? path : "");
    const char* display = std::getenv("DISPLAY");
    gHasDisplay = display && *display;
}

int AskCrashBox(const ExceptionRecord& record, const char* exceptionText) {
    if (!gBoxProgram[0] || !gHasDisplay) return -2;
    const bool fatal = (record.flags & kExceptionNotContinuable) != 0;
    const char* kind = fatal ? "Fatal exception" : "Exception detected";
    static char text[600];
    if (record.code == kExceptionAccessViolation && record.parameterCount >= 2) {
        SafeFormat(text, sizeof text, "%s: %s\n%s attempted at address %p\nfrom code at %p", kind,
                   exceptionText ? exceptionText : "", record.parameters[0] ? "Write" : "Read",
                   reinterpret_cast<void*>(record.parameters[1]), reinterpret_cast<void*>(record.address));
    } else {
        SafeFormat(text, sizeof text, "%s: %s\nfrom code at %08llX", kind, exceptionText ? exceptionText : "",
                   static_cast<unsigned long long>(record.address));
    }
    char mode[] = "--ask";
    char fatalMode[] = "--fatal";
    char* argv[] = {gBoxProgram, fatal ? fatalMode : mode, text, nullptr};
    // The report's time bound guards against a lock held by the faulting code, not against the
    // user: it is held while the box waits for an answer and given back, what was left of it, after.
    const unsigned reportSecondsLeft = alarm(0);
    const pid_t child = _Fork();
    if (child < 0) {
        alarm(reportSecondsLeft);
        return -2;
    }
    if (child == 0) {
        execve(gBoxProgram, argv, environ);
        _exit(127);
    }
    int status = 0;
    bool waited = true;
    while (waitpid(child, &status, 0) < 0) {
        if (errno == EINTR) continue;
        waited = false;
        break;
    }
    alarm(reportSecondsLeft);
    if (!waited || !WIFEXITED(status)) return -2;
    switch (WEXITSTATUS(status)) {
    case 10: return 1;
    case 11: CrashOutput("    Attempting retry...\n"); return -1;
    case 12: return 0;
    case 13: return 0;
    default: return -2;
    }
}
