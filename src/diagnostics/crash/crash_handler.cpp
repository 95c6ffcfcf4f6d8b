// Signal handlers, filters, the guarded report writer, output channels and rotation.
#include "diagnostics/crash/crash_handler.h"

#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "diagnostics/base/crash_counts.h"
#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/tasks.h"
#include "diagnostics/base/threads.h"
#include "diagnostics/crash/crash_box.h"
#include "diagnostics/crash/crash_files.h"
#include "diagnostics/crash/crash_hooks.h"
#include "diagnostics/crash/minidump.h"
#include "diagnostics/crash/safe_format.h"
#include "diagnostics/crash/safe_memory.h"
#include "diagnostics/crash/spin_lock.h"
#include "diagnostics/crash/symbol_engine.h"
#include "diagnostics/crash/traceback.h"
#include "diagnostics/crash/variable_dump.h"

namespace {

// Turns fatal signals into a written crash report and then decides how the process goes on.
// CrashSignalHandler translates the signal into an exception record and passes it through a filter
// to HandleException, which sets a time limit and lets WriteCrashReport run the report steps one
// by one. A per-thread stack of guards lets a fault inside a step, or inside GuardedCall, jump
// back instead of ending the process. Filters answer 1 (exit), 0 (the signal's default action) or
// -1 (resume), and FinishSignal carries that out. InstallCrashHandler must run first, since the
// handler relies on the files, settings and alternate stack it prepares.
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
// Passed to alarm(): SIGALRM is not among the handled signals, so unless something else catches
// it, its default action ends a report that hangs.
constexpr unsigned kReportSeconds = 10;
const char kStepMessage[] = ">>> Exception caught and handled.\n";
const char kHandlerMessage[] = "Exception in exception handler! Recovered.\n";

CrashOptions gOptions;
CrashSettings gSettings;
int32_t gExceptionsMode = 0;
int32_t gNesting = 0;
int32_t gHandlerFailures = 0;
// Cleared before the first dump is written, so a process writes at most one dump, even when that
// attempt faults.
bool gDumpOnce = true;
bool gSaidModeTwo = false;
int gReportFd = -1;
int gLogFd = -1;
char gReportPath[1200] = "crash.rpt";
char gPrintBuffer[1024];
// The filter lock serialises ExceptionFilterWithGlobals, the trace lock TraceFilter, and the
// report lock the static report state that both paths reach. Because the first two are separate
// locks, CrashBusyCount is what keeps a filter and a trace from reporting at once.
RecursiveSpinLock gFilterLock;
RecursiveSpinLock gReportLock;
RecursiveSpinLock gTraceLock;

// Guards of the calling thread: report steps (a fault jumps back and the report goes on) and
// guarded calls (a fault is filtered, then jumps back).
enum GuardKind { kStepGuard, kCallGuard };
struct Guard {
    sigjmp_buf* jump;
    GuardKind kind;
    const char* message;
    int trace;
};
constexpr int kMaxGuards = 16;
// A fixed array per thread, so pushing a guard never allocates and a fault can only jump within
// its own thread's stack.
thread_local Guard tGuards[kMaxGuards];
thread_local int tGuardDepth = 0;

void DebuggerText(const char* text) { WriteAllToDescriptor(2, text, strlen(text)); }

void DebuggerPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebuggerPrintf(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    size_t n = SafeFormatV(line, sizeof line, format, args);
    va_end(args);
    WriteAllToDescriptor(2, line, n);
}

// Writes the text piece by piece straight from the caller's string, so no buffer is needed: "a\nb"
// goes out as "a", CR LF, "b". Callers pass bare line feeds; a text already holding CR LF would
// get a second CR.
void WriteWithCrLf(int fd, const char* text) {
    const char* start = text;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            WriteAllToDescriptor(fd, start, static_cast<size_t>(p - start));
            WriteAllToDescriptor(fd, "\r\n", 2);
            start = p + 1;
        }
    }
    if (*start) WriteAllToDescriptor(fd, start, strlen(start));
}

bool EndsWithLog(const char* path, size_t n) {
    if (n < 4) return false;
    // Setting bit 0x20 turns an ASCII capital into its small letter ('L' 0x4C becomes 'l' 0x6C),
    // so ".LOG" matches without a locale-dependent call.
    const char* e = path + n - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'l' && (e[2] | 0x20) == 'o' && (e[3] | 0x20) == 'g';
}

// The debug log's open descriptor, found among this process's descriptors by its path (a log in
// the crash folder): the report copy goes to it by write, never through the log's own lock.
int FindDebugLogDescriptor() {
    const char* folder = CrashFolder();
    size_t folderLength = strlen(folder);
    if (!folderLength) return -1;
    int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    int found = -1;
    alignas(8) char entries[4096];
    for (;;) {
        // The raw system call fills a buffer on the stack; opendir would allocate, which may
        // deadlock if the fault came from inside the allocator.
        long n = syscall(SYS_getdents64, dir, entries, sizeof entries);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            auto* entry = reinterpret_cast<struct dirent64*>(entries + at);
            // Advance before any of the continue statements below, or a skipped entry would be
            // read again for ever.
            at += entry->d_reclen;
            int fd = 0;
            const char* name = entry->d_name;
            if (*name < '0' || *name > '9') continue;
            for (; *name >= '0' && *name <= '9'; ++name) fd = fd * 10 + (*name - '0');
            if (fd == dir || fd == gReportFd) continue;
            char link[64], target[1200];
            SafeFormat(link, sizeof link, "/proc/self/fd/%d", fd);
            ssize_t length = readlink(link, target, sizeof target - 1);
            if (length <= 0) continue;
            target[length] = '\0';
            // Accepts only a log lying directly in the crash folder: with folder "/s", "/s/a.log"
            // matches, but "/s/old/a.log" and "/s2/a.log" do not. The descriptor stays owned by
            // the log, so the report code only forgets it and never closes it.
            if (static_cast<size_t>(length) > folderLength && strncmp(target, folder, folderLength) == 0 &&
                target[folderLength] == '/' && EndsWithLog(target, static_cast<size_t>(length)) &&
                !strchr(target + folderLength + 1, '/')) {
                found = fd;
            }
        }
        if (found >= 0) break;
    }
    close(dir);
    return found;
}

Guard* PushGuard(sigjmp_buf* jump, GuardKind kind, const char* message, int trace) {
    // With all 16 places taken the answer is null, and each caller then runs its work without a
    // guard of its own.
    if (tGuardDepth >= kMaxGuards) return nullptr;
    Guard& g = tGuards[tGuardDepth++];
    g.jump = jump;
    g.kind = kind;
    g.message = message;
    g.trace = trace;
    return &g;
}

// What the steps hand on to each other. Each report starts from a cleared copy, so a step that
// faulted leaves its fields at zero or null and later steps must cope with that.
struct ReportState {
    ExceptionPointers* pointers;
    ExceptionRecord record;
    ucontext_t context;
    int trace;
    int globals;
    ZWSym* engine;
    const char* exceptionText;
    int summaryFrames;
    int result;
};

// Runs one step under a guard: a fault inside writes the guard's message and returns false.
bool RunStep(void (*step)(ReportState&), ReportState& state, const char* message) {
    sigjmp_buf jump;
    int depth = tGuardDepth;
    if (!PushGuard(&jump, kStepGuard, message, 0)) {
        step(state);
        return true;
    }
    // The second argument makes sigsetjmp save the signal mask, so the jump out of the handler
    // restores it. The jump skips destructors of whatever the step had on its stack.
    if (sigsetjmp(jump, 1) == 0) {
        step(state);
        tGuardDepth = depth;
        return true;
    }
    // Going back to the saved depth also drops guards that the step had pushed itself and not yet
    // removed.
    tGuardDepth = depth;
    return false;
}

// Turns days since 1 January 1970 into a date by plain arithmetic, as gmtime is not
// async-signal-safe. Years are counted from 1 March, which puts the leap day last, in eras of
// 146097 days (400 years). For day 0: 719468 gives era 4, doe 135080, yoe 369, doy 306 and mp 10,
// hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
void CivilFromDays(long long days, int* year, unsigned* month, unsigned* day) {
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(days - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

// Whether the fault happened inside the memory allocator (the faulting frame or one of its
// callers): the allocator's lock may then be held, and symbols, which allocate, must wait.
bool FaultInAllocator(ReportState& s) {
    if (IsInMemoryAllocator(s.record.address)) return true;
    // Walks a copy, so the context that the later steps print and unwind stays as the fault left
    // it.
    ucontext_t copy = s.context;
    UnwindWalker walker(&copy, true);
    StackFrame frame;
    for (int i = 0; i < 16 && walker.Step(&frame); ++i)
        if (IsInMemoryAllocator(frame.pc)) return true;
    return false;
}

void StepOpenReport(ReportState& s) {
    s.exceptionText = DescribeExceptionCode(s.record.code, s.record.signal);
    // Must come before the engine is fetched below. WriteCrashReport lifts the suspension after
    // the last step, whether or not it was set here.
    if (FaultInAllocator(s)) SuspendSymbolEngine(true);
    s.engine = PeekSymbolEngine();
    gLogFd = (gOptions.flags & 1) ? FindDebugLogDescriptor() : -1;
    // When rotation is off or fails, the report descriptor stays -1; the report then still reaches
    // the standard error output and the log, as the flags allow.
    if (RotateCrashReports()) gReportFd = OpenCrashFile(gReportPath);
    gExceptionsMode = gSettings.exceptions;
}

void StepDateAndDump(ReportState& s) {
    long long local = static_cast<long long>(time(nullptr)) + CrashUtcOffset();
    // Rounds down for times before 1970 too: -1 gives day -1 and second 86399, that is 23:59:59 of
    // the day before.
    long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    long long seconds = local - days * 86400;
    int year;
    unsigned month, day;
    CivilFromDays(days, &year, &month, &day);
    CrashPrintf(1, "___\nReport generated on %02u/%02u/%04d at %02lld:%02lld:%02lld\n", month, day, year, seconds / 3600,
                (seconds / 60) % 60, seconds % 60);
    // A trace reports a fault that the program survives, so it writes no dump and does not use up
    // the single one allowed.
    if (!s.trace) {
        gOptions.crashDump = gSettings.crashDump;
        if (gOptions.crashDump != 0 && gDumpOnce) {
            gDumpOnce = false;
            CrashOutput("\nGenerating Dump File: \n This may take several minutes, do not force kill the process.\n\n");
            SetMiniDumpType(static_cast<uint32_t>(gSettings.crashDumpType));
            WriteMiniDump(s.pointers, nullptr);
        }
    }
}

void StepHeader(ReportState& s) {
    const char* word = (s.record.flags & kExceptionNotContinuable) ? "Fatal e" : "E";
    if (ProgramPath()[0]) CrashPrintf(1, "*** %sxception in program %s\n", word, ProgramPath());
    else CrashPrintf(1, "*** %sxception detected.\n", word);
}

void StepLocation(ReportState& s) {
    uint64_t ip = s.record.address;
    if (s.engine) {
        ModuleInfoRecord info;
        // The module line appears only when the fault lies outside the main program, whose path
        // the header has already given.
        if (s.engine->GetModuleInfo(ip, &info) && info.base != s.engine->ProgramBase()) {
            char upper[32];
            size_t n = SafeCopy(upper, sizeof upper, info.moduleName);
            for (size_t i = 0; i < n; ++i)
                if (upper[i] >= 'a' && upper[i] <= 'z') upper[i] = static_cast<char>(upper[i] - 32);
            CrashPrintf(1, "      Module: %s (%s)\n", upper, info.loadedImageName);
        }
        CrashPrintf(1, "    Location: %s\n", s.engine->FormatAddress(ip, true));
    } else {
        CrashPrintf(1, "    Location: %s\n", FormatRawAddress(ip, true, nullptr));
    }
}

void StepCause(ReportState& s) {
    if (s.exceptionText && *s.exceptionText) CrashPrintf(1, "       Error: %s\n", s.exceptionText);
    if (s.record.code == kExceptionStackOverrun)
        CrashOutput("              Stack frame overwritten by a local variable or parameter in this function.\n");
    if (s.record.code == kExceptionAccessViolation) {
        char where[1100];
        // Parameter 1 holds the address that was touched, and a nonzero parameter 0 means a write.
        uint64_t accessed = s.record.parameters[1];
        const char* text = s.engine ? s.engine->FormatAddress(accessed, false) : FormatRawAddress(accessed, false, nullptr);
        SafeFormat(where, sizeof where, "%s attempted at %s", s.record.parameters[0] ? "Write" : "Read", text);
        CrashPrintf(1, "       Cause: %s\n", where);
    }
}

void StepRegisters(ReportState& s) {
    const greg_t* r = s.context.uc_mcontext.gregs;
    auto u = [](greg_t v) { return static_cast<unsigned long long>(v); };
    CrashOutput("    Registers:\n");
    CrashPrintf(1, "        RIP=%016llX RSP=%016llX RBP=%016llX\n", u(r[REG_RIP]), u(r[REG_RSP]), u(r[REG_RBP]));
    CrashPrintf(1, "        RAX=%016llX RBX=%016llX RCX=%016llX\n", u(r[REG_RAX]), u(r[REG_RBX]), u(r[REG_RCX]));
    CrashPrintf(1, "        RDX=%016llX RSI=%016llX RDI=%016llX\n", u(r[REG_RDX]), u(r[REG_RSI]), u(r[REG_RDI]));
    CrashPrintf(1, "        R8=%016llX R9=%016llX R10=%016llX\n", u(r[REG_R8]), u(r[REG_R9]), u(r[REG_R10]));
    CrashPrintf(1, "        R11=%016llX R12=%016llX R13=%016llX\n", u(r[REG_R11]), u(r[REG_R12]), u(r[REG_R13]));
    CrashPrintf(1, "        R14=%016llX R15=%016llX  Flags=%08llX\n", u(r[REG_R14]), u(r[REG_R15]), u(r[REG_EFL]));
    // One 64-bit slot packs the selectors: CS in bits 0-15, GS in 16-31 and FS in 32-47. A value
    // of 0x0000000200010033 prints CS=0033 FS=0002 GS=0001.
    uint64_t segments = static_cast<uint64_t>(r[REG_CSGSFS]);
    CrashPrintf(1, "        CS=%04hX FS=%04hX GS=%04hX\n", static_cast<unsigned short>(segments & 0xFFFF),
                static_cast<unsigned short>((segments >> 32) & 0xFFFF), static_cast<unsigned short>((segments >> 16) & 0xFFFF));
    if (!s.engine) CrashOutput("\n*** Could not load additional symbols. PDB information missing or incorrect. ***\n");
}

void StepSummary(ReportState& s) {
    CrashOutput("\nSummary Traceback:\n");
    ucontext_t copy = s.context;
    UnwindWalker walker(&copy, true);
    // The frame count decides whether StepScan runs. If the walk faults, the count stays 0 and the
    // scan takes over.
    s.summaryFrames = WalkStack(walker, 0, s.engine, -1, false, false, CrashOutput);
}

void StepDetailed(ReportState& s) {
    if (!s.engine || gOptions.detailedDepth <= 0) return;
    CrashOutput("\nDetailed Traceback:\n");
    ucontext_t copy = s.context;
    UnwindWalker walker(&copy, true);
    WalkStack(walker, 0, s.engine, gOptions.detailedDepth, true, false, CrashOutput);
}

void StepScan(ReportState& s) {
    // Fewer than three frames suggests the unwinder lost its way, so the stack memory itself is
    // searched for code addresses. The frame pointer is tried first; code built without frame
    // pointers uses that register for other values, hence the second try from the stack pointer.
    if (s.summaryFrames < 3) {
        if (ScanStackForCode(ContextFramePointer(&s.context), 32, 32768, s.engine, CrashOutput) < 3) {
            CrashOutput(" Too few addresses found using frame pointer - retrying using stack pointer...\n");
            ScanStackForCode(ContextStackPointer(&s.context), 32, 32768, s.engine, CrashOutput);
        }
    }
    FlushCrashOutput();
}

void StepGlobals(ReportState& s) {
    if (!s.globals || !s.engine || !(gOptions.flags & 4)) return;
    CrashOutput("\nGlobal variables:\n");
    PrintGlobals(s.engine, CrashOutput);
    CrashOutput("\n");
    FlushCrashOutput();
}

void StepTaskContext(ReportState&) {
    CrashOutput("Current task context:\n");
    // The task kernel never runs in this program: the mainline is the only task.
    CrashOutput("    Task 0 (mainline)\n");
    CrashOutput("\n");
}

void StepExtensions(ReportState& s) {
    CallReportExtensionHooks(s.trace ? 0 : 1, CrashOutput);
    FlushCrashOutput();
}

// Chooses the answer for FinishSignal and so runs last, when the report text is complete. If this
// step itself faults, the result stays 0 and the signal takes its default action.
void StepResult(ReportState& s) {
    if (s.trace) {
        s.result = 0;
        return;
    }
    if (s.record.code == kExceptionBreakpoint || s.record.code == kExceptionSingleStep) {
        DebuggerPrintf("%s exception - continuing search.\n", s.record.code == kExceptionBreakpoint ? "Breakpoint" : "Single-step");
        s.result = 0;
        return;
    }
    if (gExceptionsMode == 2) {
        // The box is another program's: nothing can be drawn from inside a signal handler.
        const int answer = AskCrashBox(s.record, s.exceptionText);
        // The answers 1, 0 and -1 pass through unchanged; -1 (Retry) makes the handler return to
        // the faulting instruction.
        if (answer != -2) {
            s.result = answer;
            return;
        }
        // No display or no box program: the process ends as with 0.
        if (!gSaidModeTwo) {
            gSaidModeTwo = true;
            DebuggerText("Exceptions = 2 asks for a message box, which cannot be shown without a display; ending as with 0.\n");
        }
        s.result = 1;
        return;
    }
    // Mode 0 ends the process at once with an exit status; other modes leave it to the signal's
    // default action, which for these signals can also leave a core file.
    s.result = gExceptionsMode == 0 ? 1 : 0;
}

void RestoreDefaultAndRaise(int signal) {
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // A blocked signal would only be left pending by raise, so it is unblocked first.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // Reached only if raise did not end the process. The status follows the shell's convention:
    // SIGSEGV, 11, gives 139.
    _exit(128 + signal);
}

void FinishSignal(int signal, int result) {
    // Returning from the handler resumes at the saved instruction pointer: a fault runs its
    // instruction again, while a breakpoint goes on after it.
    if (result == -1) return;
    if (result == 1) _exit(128 + signal);
    RestoreDefaultAndRaise(signal);
}

void CrashSignalHandler(int signal, siginfo_t* info, void* rawContext) {
    // The interrupted code may be between a failed call and its look at errno, so the value is put
    // back if that code resumes.
    int savedErrno = errno;
    if (tGuardDepth > 0) {
        Guard& top = tGuards[tGuardDepth - 1];
        // A step guard on top means the report itself faulted. The handler jumps out before any
        // filter runs, since filtering would start a report inside a report.
        if (top.kind == kStepGuard) {
            CrashOutput(top.message);
            siglongjmp(*top.jump, 1);
        }
    }
    auto* context = static_cast<ucontext_t*>(rawContext);
    ExceptionRecord record;
    TranslateSignal(signal, info, context, &record);
    ExceptionPointers pointers{&record, context};
    int result;
    if (tGuardDepth > 0 && tGuards[tGuardDepth - 1].kind == kCallGuard) {
        Guard& top = tGuards[tGuardDepth - 1];
        result = top.trace ? TraceFilter(&pointers) : FilterAndHandle(&pointers);
        // The jump abandons the guarded function, and GuardedCall then runs its cleanup.
        // TraceFilter may answer 0 while another report is busy; the signal then takes its default
        // action despite the guard.
        if (result == 1) siglongjmp(*top.jump, 1);
    } else {
        result = ZWUnhandledExceptionFilter(&pointers);
    }
    errno = savedErrno;
    FinishSignal(signal, result);
}

// A thread's alternate stack, given back when the thread ends.
struct AlternateStack {
    void* memory = nullptr;
    ~AlternateStack() {
        if (!memory) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        // The kernel must stop using the stack before the memory goes, or a signal late in the
        // thread's end would run on unmapped pages.
        sigaltstack(&off, nullptr);
        munmap(memory, kAltStackSize);
    }
};
thread_local AlternateStack tAlternateStack;

// An alternate stack belongs to one thread, so each thread needs this call. Without it the handler
// would have to run on the thread's normal stack, and a stack overflow could not be reported
// because no room is left there.
void InstallAlternateStack() {
    stack_t current{};
    // A stack that is already active and at least 256 KiB is kept; a smaller one is replaced but
    // not freed, as it belongs to whoever set it.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize) return;
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, kAltStackSize);
        return;
    }
    tAlternateStack.memory = memory;
}

// The stack-guard hook: a full report through the default filter.
void SecurityFailureHook(ExceptionPointers* pointers) { DefaultExceptionFilter(pointers); }

}  // namespace

int ZWUnhandledExceptionFilter(ExceptionPointers* pointers) {
    DebuggerText("ZWUnhandledExceptionFilter: Top-level exception detected.\n");
    // A hook takes over completely: its answer goes to FinishSignal, and no report is written here
    // unless the hook asks for one.
    if (TopLevelExceptionHook hook = GetTopLevelExceptionHook()) return hook(pointers);
    DebuggerText("ZWUnhandledExceptionFilter: continuing search...\n");
    return DefaultExceptionFilter(pointers);
}

int ZWTaskExceptionFilter(ExceptionPointers* pointers) {
    DebuggerText("ZWTaskExceptionFilter: exception detected.\n");
    const int result = ExceptionFilterWithGlobals(pointers, 1);
    char line[64];
    SafeFormat(line, sizeof line, "ZWTaskExceptionFilter: returning %lld...\n", static_cast<long long>(result));
    DebuggerText(line);
    return result;
}

int DefaultExceptionFilter(ExceptionPointers* pointers) {
    return ExceptionFilterWithGlobals(pointers, gSettings.dumpGlobals);
}

// The common way into a full report. The lock is recursive, so other threads wait while a further
// fault on the same thread gets in and is seen as a higher nesting count.
int ExceptionFilterWithGlobals(ExceptionPointers* pointers, int globals) {
    if (pointers->record->code == kExceptionBreakpoint) {
        // The trap already left the instruction pointer after the breakpoint.
        DebuggerText("Breakpoint exception - ignoring.\n");
        return -1;
    }
    gFilterLock.Enter();
    int nesting = ++gNesting;
    int result = 0;
    // A fault in a guarded call made during a report lands here. It gets answer 0 and no report of
    // its own; one level deeper the process ends with status 101.
    if (nesting == 2) {
        CrashPrintf(1, "Exception #%llu detected - ignoring...\n", static_cast<unsigned long long>(nesting));
    } else if (nesting == 3) {
        CrashPrintf(1, "Exception #%llu detected - ending process...\n", static_cast<unsigned long long>(nesting));
        _exit(101);
    } else if (nesting >= 4) {
        CrashPrintf(1, "Exception #%llu detected - killing process...\n", static_cast<unsigned long long>(nesting));
        _exit(102);
    } else if (CrashBusyCount().load() == 0) {
        LockedIncrement(&CrashInExceptionCount());
        // The load above and this increment are two separate operations; a nonzero answer means
        // another thread became busy in between.
        if (LockedIncrement(&CrashBusyCount()) != 0) {
            DebuggerText("_ExceptionFilter: Exception while processing exception (ignored).\n");
            result = 0;
        } else {
            result = HandleException(pointers, 0, globals);
        }
        LockedDecrement(&CrashBusyCount());
        LockedDecrement(&CrashInExceptionCount());
    }
    --gNesting;
    gFilterLock.Leave();
    return result;
}

// Reports a fault in a guarded call whose program goes on. It answers 1 whatever HandleException
// returns, so the caller jumps back, and 0 only when another report is under way.
int TraceFilter(ExceptionPointers* pointers) {
    SpinLockHolder hold(gTraceLock);
    int result = 1;
    if (CrashBusyCount().load() != 0) return 0;
    LockedIncrement(&CrashInExceptionCount());
    if (LockedIncrement(&CrashBusyCount()) != 0) {
        DebuggerText("_TraceFilter: Exception while processing exception (ignored).\n");
        result = 0;
    } else {
        HandleException(pointers, 1, 0);
    }
    LockedDecrement(&CrashBusyCount());
    LockedDecrement(&CrashInExceptionCount());
    return result;
}

int FilterAndHandle(ExceptionPointers* pointers) {
    // The filter's answer is dropped on purpose of the return value: a guarded call is abandoned
    // after its report, so neither Retry nor Ignore from the message box has an effect here.
    ExceptionFilterWithGlobals(pointers, 1);
    return 1;
}

int HandleException(ExceptionPointers* pointers, int trace, int globals) {
    DebuggerText("___\n");
    DebuggerText("HandleException: Exception detected.\n");
    // Counts faults that escaped the step guards. After three of them reports are given up for the
    // rest of the process, and each exception gets answer 0.
    if (gHandlerFailures >= 3) {
        DebuggerText("HandleException: Ignoring -- passing to system handler.\n");
        return 0;
    }
    // A lock held by the faulting code must not hang the process: after this long it ends with
    // what was written.
    unsigned previousAlarm = alarm(kReportSeconds);
    sigjmp_buf jump;
    int depth = tGuardDepth;
    volatile int result = 0;
    // This outer guard catches faults between the steps, and those in steps that found no place
    // for a guard of their own.
    if (PushGuard(&jump, kStepGuard, kHandlerMessage, 0) && sigsetjmp(jump, 1) != 0) {
        tGuardDepth = depth;
        ++gHandlerFailures;
        DebuggerText("HandleException: Cleaning up...\n");
        alarm(previousAlarm);
        return 0;
    }
    result = WriteCrashReport(pointers, trace, globals);
    tGuardDepth = depth;
    DebuggerText("HandleException: Cleaning up...\n");
    alarm(previousAlarm);
    return result;
}

int WriteCrashReport(ExceptionPointers* pointers, int trace, int globals) {
    SpinLockHolder hold(gReportLock);
    // Static, so that the large context copy takes no room on the alternate stack; the report lock
    // keeps other threads out of it.
    static ReportState state;
    state = ReportState{};
    state.pointers = pointers;
    state.record = *pointers->record;
    if (pointers->context) state.context = *pointers->context;
    state.trace = trace;
    state.globals = globals;
    // The sections in report order, each under its own guard.
    static void (*const kSteps[])(ReportState&) = {
        StepOpenReport, StepDateAndDump, StepHeader, StepLocation, StepCause, StepRegisters, StepSummary,
        StepDetailed, StepScan, StepGlobals, StepTaskContext, StepExtensions, StepResult,
    };
    // The order matters: the first step opens the outputs and fetches the engine, the summary sets
    // the frame count the scan reads, and the last step sets the answer. A step's failure is not
    // looked at, so one fault costs one section.
    for (auto step : kSteps) RunStep(step, state, kStepMessage);
    SuspendSymbolEngine(false);
    const bool written = gReportFd >= 0;
    if (gReportFd >= 0) close(gReportFd);
    // Both descriptors are forgotten, so later CrashOutput calls cannot write to a number that may
    // by then belong to another file.
    gReportFd = -1;
    gLogFd = -1;
    if (written && !trace) WriteCrashNotice(gReportPath);
    return state.result;
}

void WriteCrashNotice(const char* reportPath) {
    // Inside a signal handler: one write() of a line made without allocating, so that the user
    // sees more than the shell's "Segmentation fault".
    static char line[1400];
    const char* program = program_invocation_short_name && *program_invocation_short_name
                              ? program_invocation_short_name
                              : "program";
    const size_t n = SafeFormat(line, sizeof line, "%s: the program failed; a crash report was written to %s\n",
                                program, reportPath ? reportPath : "");
    size_t done = 0;
    // A write may take only part of the line or be interrupted, so the rest is tried again; any
    // other error gives up quietly.
    while (done < n) {
        const ssize_t w = write(2, line + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

// Runs a function so that a handled signal inside it is reported and then ends only that call. A
// nonzero trace chooses TraceFilter, zero FilterAndHandle. A fault gives -1, which the caller
// cannot tell from a function that itself returns -1.
intptr_t GuardedCall(intptr_t (*function)(void*), void* argument, void (*cleanup)(void*), void* cleanupArgument,
                     int trace) {
    sigjmp_buf jump;
    int depth = tGuardDepth;
    if (!PushGuard(&jump, kCallGuard, nullptr, trace)) return function(argument);
    if (sigsetjmp(jump, 1) == 0) {
        intptr_t result = function(argument);
        tGuardDepth = depth;
        return result;
    }
    tGuardDepth = depth;
    // Runs only after a fault, to release what the function held, as the jump skipped its
    // destructors. The guard is already gone, so a fault in the cleanup goes to the next outer
    // guard or to the top-level filter.
    if (cleanup) cleanup(cleanupArgument);
    return -1;
}

void CrashOutput(const char* text) {
    if (!text) return;
    // Flag value 2 sends the text to standard error and 1 to the debug log; the report file is
    // written whenever it is open, whatever the flags say.
    if (gOptions.flags & 2) DebuggerText(text);
    if ((gOptions.flags & 1) && gLogFd >= 0) WriteWithCrLf(gLogFd, text);
    if (gReportFd >= 0) WriteWithCrLf(gReportFd, text);
}

void CrashPrintf(int toReport, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // All callers share this one static buffer, which saves signal stack space. Longer texts are
    // cut to fit, and the buffer must not be passed in as an argument.
    SafeFormatV(gPrintBuffer, sizeof gPrintBuffer, format, args);
    va_end(args);
    if (toReport) CrashOutput(gPrintBuffer);
    else DebuggerText(gPrintBuffer);
}

void FlushCrashOutput() {
    // Every channel is written by write(): nothing is held back in a buffer of ours.
}

bool RotateCrashReports() {
    int32_t count = gSettings.crashReports;
    if (count <= 0) return false;
    if (count > 9) count = 9;
    const char* base = CrashBaseName();
    char from[1200], to[1200], name[300];
    // Works from the oldest to the newest, so no rename overwrites a report still to be moved.
    // With count 3 and base "app": app3.RPT is deleted, app2.RPT becomes app3.RPT, app.RPT becomes
    // app2.RPT, and app.RPT is free for the new report.
    for (int32_t n = count; n >= 1; --n) {
        if (n == 1) SafeCopy(name, sizeof name, base);
        else SafeFormat(name, sizeof name, "%s%u", base, static_cast<unsigned>(n));
        if (!BuildCrashPath(from, sizeof from, name, ".RPT")) return false;
        if (n == count) {
            unlink(from);
        } else {
            SafeFormat(name, sizeof name, "%s%u", base, static_cast<unsigned>(n + 1));
            if (BuildCrashPath(to, sizeof to, name, ".RPT")) rename(from, to);
        }
    }
    return BuildCrashPath(gReportPath, sizeof gReportPath, base, ".RPT");
}

const char* CrashReportPath() { return gReportPath; }

// The flags and the depth act at once. The number of reports kept does not: rotation reads
// gSettings, which takes it over only in RefreshCrashSettings.
void SetCrashOptions(int32_t flags, int32_t reportsKept, int32_t detailedDepth) {
    gOptions.flags = flags;
    gOptions.reportsKept = reportsKept;
    gOptions.detailedDepth = detailedDepth;
}

int32_t GetCrashOptions(int32_t* reportsKept, int32_t* detailedDepth) {
    if (reportsKept) *reportsKept = gOptions.reportsKept;
    if (detailedDepth) *detailedDepth = gOptions.detailedDepth;
    return gOptions.flags;
}

// Flags 7 is 1 + 2 + 4: copy to the debug log, copy to standard error, and list global variables.
void SetDefaultCrashOptions() { SetCrashOptions(7, 3, 100); }

void SetCrashDumpMode(int32_t mode) {
    // Any mode turns dumps on, and one other than 0 or 1 keeps the dump type as it was. The report
    // reads gSettings, so this counts only after the next RefreshCrashSettings.
    gOptions.crashDump = 1;
    if (mode == 0) gOptions.dumpType = 17;
    else if (mode == 1) gOptions.dumpType = 2;
}

const CrashOptions& GetCrashOptionsRecord() { return gOptions; }

// Looks the settings up outside the handler, so that a report only reads plain integers from
// gSettings.
void RefreshCrashSettings() {
    gSettings.exceptions = DiagSettingInt("QNSetup", "Exceptions", gExceptionsMode);
    gSettings.crashDump = DiagSettingInt("QNSetup", "CrashDump", gOptions.crashDump);
    gSettings.crashDumpType = DiagSettingInt("QNSetup", "CrashDumpType", gOptions.dumpType);
    gSettings.crashReports = DiagSettingInt("QNSetup", "CrashReports", gOptions.reportsKept);
    gSettings.dumpGlobals = DiagSettingInt("QNSetup", "DumpGlobals", 1);
}

CrashSettings GetCrashSettings() { return gSettings; }
void SetCrashSettingsForTest(const CrashSettings& settings) { gSettings = settings; }

void InstallCrashHandlerForThread() { InstallAlternateStack(); }

// Prepares everything the handler needs and installs the signal actions last, so that no signal
// reaches the handler half prepared.
void InstallCrashHandler() {
    PrepareCrashFiles();
    PrepareCrashBox();
    NoteStackCeiling();
    RefreshCrashSettings();
    RefreshMappings();
    // The first walk loads what the unwinder needs; never for the first time inside a handler.
    // It walks as the handler does, a cursor stepped frame by frame (the quick capture's
    // per-thread trace cache, 256 KiB written at its first use, is not what the handler uses).
    ucontext_t here;
    getcontext(&here);
    UnwindWalker walker(&here, false);
    StackFrame frame;
    for (int i = 0; i < 4 && walker.Step(&frame); ++i) {
    }
    // Covers the calling thread; the hook below covers threads the framework starts. A thread
    // started otherwise must call InstallCrashHandlerForThread itself.
    InstallAlternateStack();
    // Threads started through the framework get their own alternate stack before they run.
    SetThreadStartHook(InstallCrashHandlerForThread);
    struct sigaction action{};
    action.sa_sigaction = CrashSignalHandler;
    // SA_NODEFER lets the same signal arrive while its handler runs; without it a fault inside a
    // report step would end the process instead of reaching the step guard. SA_ONSTACK selects the
    // alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : kHandledSignals) sigaction(signal, &action, nullptr);
}

void InstallSecurityFailureHook() { SetSecurityFailureHook(SecurityFailureHook); }

void ReportSecurityFailure(void* returnAddress) {
    // Static storage keeps the record and context off a stack already known to be overwritten.
    static ucontext_t context;
    static ExceptionRecord record;
    getcontext(&context);
    // The report shows the function whose guard failed: its return address as the instruction.
    context.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(returnAddress));
    record = ExceptionRecord{};
    record.code = kExceptionStackOverrun;
    record.flags = kExceptionNotContinuable;
    record.address = reinterpret_cast<uintptr_t>(returnAddress);
    record.signal = SIGABRT;
    ExceptionPointers pointers{&record, &context};
    // The hook's answer is ignored: with the frame overwritten the program cannot go on, so it
    // ends with SIGABRT even if the user chose Retry.
    if (SecurityFailureHookProc hook = GetSecurityFailureHook()) hook(&pointers);
    // The report is written; the process ends as an abort does, without our handler.
    RestoreDefaultAndRaise(SIGABRT);
    _exit(128 + SIGABRT);
}

// Every failed stack-protector check of the program ends here instead of in the C library.
extern "C" [[noreturn]] void __stack_chk_fail() { ReportSecurityFailure(__builtin_return_address(0)); }
