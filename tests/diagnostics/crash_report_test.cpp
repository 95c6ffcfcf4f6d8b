// Pieces of the crash report that run without a fault: the handler's own formatter, exception
// names and texts, options, and the rotation of report files.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/base/crash_counts.h"
#include "diagnostics/base/tasks.h"
#include "diagnostics/crash/crash_handler.h"
#include "diagnostics/crash/crash_hooks.h"
#include "diagnostics/crash/exception_info.h"
#include "diagnostics/crash/safe_format.h"
#include "diagnostics/crash/symbol_engine.h"
#include "diagnostics/crash_fixture.h"

namespace {

// Checks the crash report's building blocks one by one, then whole reports made by really failing.
// The first tests call the formatter, the signal translation, the options and the report rotation
// in the test process itself. The later ones let a child process fail, or filter a made-up
// exception, under EXPECT_EXIT; the child leaves its .RPT file in the fixture's folder, and the
// parent then reads it and looks for set phrases. Options, settings and hooks are process-wide, so
// the child sets its own before it fails, and the parent's stay as they were.
struct FormatCase {
    std::string got;
    std::string expected;
};

// Pins the printf subset that the reports rely on, including the places where it has rules of its
// own. %p writes upper-case hex without a prefix, padded to at least eight digits: 0x2C gives
// 0000002C, while 0x7FFD12345678 keeps all twelve.
TEST_F(CrashReport, SafeFormatMatchesTheReportFormats) {
    char b[128];
    // Every call writes into the one buffer b, so the text is copied into a string before the next
    // case overwrites it.
    auto f = [&b](const char* format, auto... args) {
        SafeFormat(b, sizeof b, format, args...);
        return std::string(b);
    };
    const FormatCase cases[] = {
        {f("%08lX", 0x2CUL), "0000002C"},
        {f("%016lX", 0x7FFDUL), "0000000000007FFD"},
        {f("%04hX", static_cast<unsigned short>(0x33)), "0033"},
        {f("%lu", 44UL), "44"},
        {f("%ld", -7L), "-7"},
        {f("%p", reinterpret_cast<void*>(0)), "00000000"},
        {f("%p", reinterpret_cast<void*>(0x7FFD12345678)), "7FFD12345678"},
        {f("0x%p", reinterpret_cast<void*>(0x2C)), "0x0000002C"},
        {f("%.2X", 0x7u), "07"},
        {f("%.4X", 0xFFFFu), "FFFF"},
        {f("%s|%-4s|%4s", "a", "b", "c"), "a|b   |   c"},
        {f("%c%%", 'x'), "x%"},
        {f("%f", 1.5), "1.500000"},
        {f("%I64X", 0xABCULL), "ABC"},
        {f("%u", 4000000000u), "4000000000"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(c.got, c.expected);
    char small[5];
    // The result is the number of characters stored, not the number wanted as snprintf gives: five
    // bytes hold four characters and the terminator, so "abcdefgh" is cut to "abcd" and 4 comes
    // back.
    EXPECT_EQ(SafeFormat(small, sizeof small, "%s", "abcdefgh"), 4u);
    EXPECT_STREQ(small, "abcd");
}

TEST_F(CrashReport, SignalsBecomeNamedExceptions) {
    struct Case {
        int signal;
        int code;
        uint32_t exception;
        const char* name;
    };
    // The signal alone does not settle the exception, the si_code does: SIGFPE becomes an integer
    // division, a floating point division or an overflow. Both steps are checked, signal to code
    // and code to text.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005, "Access violation"},
        {SIGFPE, FPE_INTDIV, 0xC0000094, "Divide by zero"},
        {SIGFPE, FPE_FLTDIV, 0xC000008E, "Floating point divide by zero"},
        {SIGFPE, FPE_INTOVF, 0xC0000095, "Integer overflow"},
        {SIGILL, ILL_PRVOPC, 0xC0000096, "Privileged instruction"},
        {SIGBUS, BUS_ADRALN, 0x80000002, "Data misalignment"},
        {SIGTRAP, TRAP_BRKPT, 0x80000003, "Breakpoint"},
        {SIGTRAP, TRAP_TRACE, 0x80000004, "Single step breakpoint"},
    };
    for (const Case& c : cases) {
        siginfo_t info{};
        info.si_signo = c.signal;
        info.si_code = c.code;
        ExceptionRecord record;
        TranslateSignal(c.signal, &info, nullptr, &record);
        EXPECT_EQ(record.code, c.exception) << c.name;
        EXPECT_STREQ(DescribeExceptionCode(record.code, c.signal), c.name);
    }
    // An abort is translated with neither signal information nor a context, so both pointers may
    // be null for SIGABRT.
    ExceptionRecord abortRecord;
    TranslateSignal(SIGABRT, nullptr, nullptr, &abortRecord);
    EXPECT_EQ(abortRecord.flags & kExceptionNotContinuable, kExceptionNotContinuable);
    EXPECT_STREQ(DescribeExceptionCode(abortRecord.code, SIGABRT), "Aborted");
    EXPECT_STREQ(GetExceptionName(0xC0000409), "Stack buffer overrun");
    // An unknown code gives a null pointer and not an empty text, so a caller has to test the
    // result before printing it.
    EXPECT_EQ(GetExceptionName(0x12345678), nullptr);
}

TEST_F(CrashReport, ExceptionTextOfAnAccessViolation) {
    ExceptionRecord record;
    record.code = kExceptionAccessViolation;
    record.parameterCount = 2;
    // parameters[1] is the address that was touched. parameters[0] tells the kind of access: left
    // unset here it reads as "Read", and the value 1 gives "Write" in the dump tests.
    record.parameters[1] = 0x2C;
    ExceptionPointers pointers{&record, nullptr};
    char text[256];
    FormatExceptionText(text, sizeof text, &pointers);
    EXPECT_STREQ(text, "Access violation (Read at 0000002C)");
    // Only the code changes and the two parameters stay in the record, so this shows that the
    // bracketed access is written for access violations and not whenever parameters are present.
    record.code = kExceptionIntDivide;
    FormatExceptionText(text, sizeof text, &pointers);
    EXPECT_STREQ(text, "Divide by zero");
}

TEST_F(CrashReport, OptionsAndCounts) {
    int32_t kept = 0, depth = 0;
    EXPECT_EQ(GetCrashOptions(&kept, &depth), 1);
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(depth, 10);
    SetDefaultCrashOptions();
    EXPECT_EQ(GetCrashOptions(&kept, &depth), 7);
    EXPECT_EQ(depth, 100);
    // Puts back the three values that were read at the start of the test, after the defaults have
    // replaced them with 7 and a depth of 100.
    SetCrashOptions(1, 3, 10);
    SetCrashDumpMode(1);
    EXPECT_EQ(GetCrashOptionsRecord().dumpType, 2);
    SetCrashDumpMode(0);
    EXPECT_EQ(GetCrashOptionsRecord().dumpType, 17);

    EXPECT_FALSE(IsWritingCrashReport());
    // Both locked operations return the value from before the change: 0 on the way up, 1 on the
    // way down. The count is shared by the whole process, so the two calls must stay paired; left
    // above zero, it would make later code believe a report is being written.
    EXPECT_EQ(LockedIncrement(&CrashInExceptionCount()), 0);
    EXPECT_TRUE(IsWritingCrashReport());
    EXPECT_FALSE(ZWTaskRunning());
    EXPECT_EQ(LockedDecrement(&CrashInExceptionCount()), 1);
    EXPECT_FALSE(IsWritingCrashReport());
}

struct RotationCase {
    int32_t setting;
    int runs;
    int expectedFiles;
};

// Writes a row of reports into a fresh folder per case and checks which survive. The setting is an
// upper limit that is itself capped: 12 reports kept at a setting of 12 still leave nine files.
TEST_F(CrashRotation, KeepsAtMostTheSettingAndNeverMoreThanNine) {
    const RotationCase cases[] = {{12, 12, 9}, {3, 5, 3}, {1, 3, 1}};
    for (const RotationCase& c : cases) {
        qntest::TempDir folder;
        SetCrashFolderForTest(folder.path().c_str());
        CrashSettings settings;
        settings.crashReports = c.setting;
        SetCrashSettingsForTest(settings);
        for (int run = 1; run <= c.runs; ++run) {
            // Rotation comes before the write, because it moves the earlier reports up by one
            // number and so frees the unnumbered name for the new one.
            ASSERT_TRUE(RotateCrashReports());
            qntest::WriteFileBytes(CrashReportPath(), "run " + std::to_string(run));
        }
        std::string base = std::string(ProgramBaseName());
        int files = 0;
        // Looks past the cap of nine up to 12, so that a file left over beyond the limit would be
        // counted too.
        for (int n = 1; n <= 12; ++n) {
            std::string name = n == 1 ? base + ".RPT" : base + std::to_string(n) + ".RPT";
            if (qntest::FileExists(folder.file(name))) {
                ++files;
                // The unnumbered file is the newest and higher numbers are older. With five runs
                // and a setting of 3, the plain name holds "run 5", number 2 holds "run 4" and
                // number 3 holds "run 3".
                EXPECT_EQ(qntest::ReadFileBytes(folder.file(name)), "run " + std::to_string(c.runs - n + 1)) << name;
            }
        }
        EXPECT_EQ(files, c.expectedFiles) << c.setting;
    }
    CrashSettings none;
    none.crashReports = 0;
    SetCrashSettingsForTest(none);
    // With a setting of 0 no report is to be kept, and the false result tells the caller so.
    EXPECT_FALSE(RotateCrashReports());
    SetCrashSettingsForTest(CrashSettings{});
}

}  // namespace

// The function that stack-protected code calls when its guard value has changed. Declared by hand
// so that the test can call it directly, without having to overwrite a real stack frame.
extern "C" void __stack_chk_fail();

namespace {

// The hook turns the failed stack check into a full report, and the process must still end by
// SIGABRT afterwards. The empty pattern accepts whatever the child prints to standard error.
TEST_F(CrashReport, SmashedStackReportsStackBufferOverrunAndEndsByAbort) {
    EXPECT_EXIT(
        {
            SetCrashSettingsForTest(CrashSettings{});
            SetCrashOptions(0, 3, 0);
            InstallSecurityFailureHook();
            __stack_chk_fail();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    std::string report = qntest::ReadFileBytes(Path(std::string(ProgramBaseName()) + ".RPT"));
    EXPECT_NE(report.find("*** Fatal exception in program "), std::string::npos) << report;
    EXPECT_NE(report.find("       Error: Stack buffer overrun\r\n"
                          "              Stack frame overwritten by a local variable or parameter in this function.\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(" Traceback is: "), std::string::npos) << report;
}

// Runs as part of the outer report and filters a second exception from there, which is the
// re-entry that the filter has to notice.
void NestedFilterHook(int, TraceOutputProc) {
    ExceptionRecord record;
    record.code = kExceptionIntDivide;
    ExceptionPointers pointers{&record, nullptr};
    ExceptionFilterWithGlobals(&pointers, 0);
}

// Filters an access violation whose report ends in a hook that is filtered in turn.
int FilterWithNestedHook() {
    SetCrashSettingsForTest(CrashSettings{});
    SetCrashOptions(0, 3, 0);
    SetReportExtensionHooks(NestedFilterHook, nullptr);
    ucontext_t context;
    // A captured context with its own instruction pointer as the fault address gives the report a
    // real place in the code to start from, although nothing has faulted.
    getcontext(&context);
    ExceptionRecord record;
    record.code = kExceptionAccessViolation;
    record.address = static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RIP]);
    ExceptionPointers pointers{&record, &context};
    return ExceptionFilterWithGlobals(&pointers, 0);
}

TEST_F(CrashReport, AFaultFilteredDuringAReportIsIgnored) {
    // The outer call must still return 1 after the nested one was turned away; the child maps that
    // to exit code 0, as the parent sees nothing else of the result.
    EXPECT_EXIT(_exit(FilterWithNestedHook() == 1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    std::string report = qntest::ReadFileBytes(Path(std::string(ProgramBaseName()) + ".RPT"));
    EXPECT_NE(report.find("Exception #2 detected - ignoring...\r\n"), std::string::npos) << report;
}

}  // namespace

namespace {

// Volatile, so that the compiler has to load the pointer at run time and cannot see that it is
// null and drop or replace the faulting read.
int* volatile gNullForGuard = nullptr;
int gCleanups = 0;
// Kept out of line so that the function has a frame of its own to be named in the traceback, and
// kept from the sanitizers so that the read ends in a plain SIGSEGV and not in their own report.
__attribute__((noinline, no_sanitize("address", "undefined"))) intptr_t FaultingBody(void*) { return *gNullForGuard; }
intptr_t PlainBody(void* argument) { return reinterpret_cast<intptr_t>(argument) * 2; }
void CountCleanup(void* argument) { gCleanups += static_cast<int>(reinterpret_cast<intptr_t>(argument)); }

// A guarded call that faults, twice: each time reported, cleaned up and answered with -1.
int GuardTwice() {
    SetCrashSettingsForTest(CrashSettings{});
    SetCrashOptions(0, 3, 0);
    InstallCrashHandler();
    intptr_t first = GuardedCall(FaultingBody, nullptr, CountCleanup, reinterpret_cast<void*>(5), 1);
    // The same fault once more: it only comes back with -1 if the first recovery left the handler
    // and the signal ready for another.
    intptr_t second = GuardedCall(FaultingBody, nullptr, CountCleanup, reinterpret_cast<void*>(5), 0);
    intptr_t plain = GuardedCall(PlainBody, reinterpret_cast<void*>(21), CountCleanup, reinterpret_cast<void*>(100), 1);
    // The cleanup runs only for calls that fault. Two faults add 5 each and make 10; had the plain
    // call, which returns 21 * 2 = 42, run its cleanup as well, the sum would be 110.
    return first == -1 && second == -1 && plain == 42 && gCleanups == 10 ? 0 : 1;
}

TEST_F(CrashReport, GuardedCallsReportCleanUpAndGoOn) {
    EXPECT_EXIT(_exit(GuardTwice()), ::testing::ExitedWithCode(0), "");
    std::string report = qntest::ReadFileBytes(Path(std::string(ProgramBaseName()) + ".RPT"));
    EXPECT_NE(report.find(" Traceback is: (anonymous namespace)::FaultingBody+"), std::string::npos) << report;
}

}  // namespace

namespace {

// A report of a fault whose instruction lies in the allocator, as a heap corruption gives.
int ReportFaultInAllocator() {
    SetCrashSettingsForTest(CrashSettings{});
    // The last value is 10 where the other child runs pass 0, so a depth of zero cannot be what
    // keeps the detailed traceback out of this report.
    SetCrashOptions(0, 3, 10);
    ucontext_t context;
    getcontext(&context);
    ExceptionRecord record;
    record.code = kExceptionAccessViolation;
    // One byte past the entry of malloc, so the address counts as allocator code without being the
    // exact start of a function.
    record.address = reinterpret_cast<uintptr_t>(&malloc) + 1;
    ExceptionPointers pointers{&record, &context};
    WriteCrashReport(&pointers, 1, 0);
    return GetSymbolEngine() != nullptr ? 0 : 1;  // the engine is back after the report
}

TEST_F(CrashReport, AFaultInTheAllocatorIsReportedWithoutSymbols) {
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the allocator is the address sanitizer's, linked into the test program itself";
#endif
#endif
    // The child's exit code depends on the engine being there after the report, which says
    // something only if there was one before it.
    ASSERT_NE(GetSymbolEngine(), nullptr);
    EXPECT_TRUE(IsInMemoryAllocator(reinterpret_cast<uintptr_t>(&malloc) + 1));
    EXPECT_TRUE(IsInMemoryAllocator(reinterpret_cast<uintptr_t>(&free)));
    // getpid is a C library function too, so the check has to be narrower than the library that
    // holds malloc.
    EXPECT_FALSE(IsInMemoryAllocator(reinterpret_cast<uintptr_t>(&getpid)));
    EXPECT_FALSE(IsInMemoryAllocator(reinterpret_cast<uintptr_t>(&ReportFaultInAllocator)));
    EXPECT_EXIT(_exit(ReportFaultInAllocator()), ::testing::ExitedWithCode(0), "");
    std::string report = qntest::ReadFileBytes(Path(std::string(ProgramBaseName()) + ".RPT"));
    EXPECT_NE(report.find("    Location: <System> ("), std::string::npos) << report;
    EXPECT_NE(report.find("*** Could not load additional symbols."), std::string::npos) << report;
    // Without symbols the traceback falls back to bare code addresses, and the detailed part is
    // left out altogether.
    EXPECT_NE(report.find(" Traceback is: code at "), std::string::npos) << report;
    EXPECT_EQ(report.find("Detailed Traceback:"), std::string::npos) << report;
}

}  // namespace
