// The crash layer end to end: the probe faults in a child process and the tests read the report,
// the dump and the debug log it leaves in a private state folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/crash_fixture.h"
#include "support/test_support.h"

using crashtest::Contains;

namespace {

// Gives the permission bits alone: the mask drops the file type, so a regular file with st_mode
// 0100600 gives 0600. When stat fails the result is -1, which equals no real mode, so a missing
// file also fails the comparisons below.
int Mode(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}


// Two earlier reports are planted before the fault, so that one run shows the new report, the
// shift of both old ones and the debug log.
TEST_F(CrashReport, NullReadWritesReportRotationAndLog) {
    crashtest::WriteSettings(Home(), "DEBUG=1\r\n");
    // mkdir makes one level at a time, so the parent has to come first. The folders must exist
    // before the run because the planted reports are written into them.
    mkdir((Home() + "/state").c_str(), 0700);
    mkdir(crashtest::StateFolder(Home()).c_str(), 0700);
    qntest::WriteFileBytes(State("qn_crash_probe.RPT"), "older report\r\n");
    qntest::WriteFileBytes(State("qn_crash_probe2.RPT"), "oldest report\r\n");

    auto r = crashtest::RunProbe({"null-read"}, Home());
    // 139 is 128 + SIGSEGV (11): the probe ends with an exit code here and is not killed by the
    // signal. ASSERT stops the test, as the checks below mean nothing without the crash.
    ASSERT_EQ(r.exitCode, 139) << r.errors;

    std::string report = Report();
    // rfind with position 0 can match only at the very start, so this is a prefix test: nothing
    // may stand before the separator line.
    EXPECT_EQ(report.rfind("___\r\nReport generated on ", 0), 0u) << report;
    EXPECT_TRUE(Contains(report, "*** Exception in program "));
    EXPECT_TRUE(Contains(report, "\r\n       Error: Access violation\r\n"));
    EXPECT_TRUE(Contains(report, "\r\n       Cause: Read attempted at NULL"));
    EXPECT_TRUE(Contains(report, "\r\n    Registers:\r\n        RIP="));
    size_t summary = report.find("Summary Traceback:\r\n");
    // Has to stop the test when the heading is missing: npos + 20 would wrap round to 19 and the
    // next line would cut out unrelated text.
    ASSERT_NE(summary, std::string::npos);
    // 20 is the length of the heading with its line end (18 + 2), so this takes the first line
    // after it, without its own line end. That line is the innermost frame, which must be the
    // faulting function.
    std::string first = report.substr(summary + 20, report.find("\r\n", summary + 20) - summary - 20);
    EXPECT_EQ(first.rfind(" Traceback is: ProbeReadThroughNull+", 0), 0u) << first;
    EXPECT_TRUE(Contains(first, "main.cpp, line ")) << first;
    EXPECT_TRUE(Contains(report, "Detailed Traceback:\r\n"));
    EXPECT_TRUE(Contains(report, "Current task context:\r\n    Task 0 (mainline)\r\n"));
    EXPECT_FALSE(Contains(report, "Global variables"));
    EXPECT_TRUE(Contains(report, "Generating Dump File"));

    // Each old report has moved up by one number with its bytes unchanged: the unnumbered one
    // became 2, and 2 became 3. Had the moves overwritten one another, one of the two texts would
    // be lost.
    EXPECT_EQ(qntest::ReadFileBytes(State("qn_crash_probe2.RPT")), "older report\r\n");
    EXPECT_EQ(qntest::ReadFileBytes(State("qn_crash_probe3.RPT")), "oldest report\r\n");
    EXPECT_EQ(Mode(State("qn_crash_probe.RPT")), 0600);
    EXPECT_EQ(Mode(State("qn_crash_probe.DMP")), 0600);
    EXPECT_EQ(Mode(crashtest::StateFolder(Home())), 0700);
    // No temporary dump may stay behind once the finished one is in place.
    EXPECT_FALSE(qntest::FileExists(State("qn_crash_probe.DMP.tmp")));

    std::string log = qntest::ReadFileBytes(State("QN LOG VOZEVEVA.LOG"));
    size_t before = log.find("probe: before the fault");
    ASSERT_NE(before, std::string::npos);
    EXPECT_GT(log.find("Summary Traceback:", before), before);
    EXPECT_TRUE(Contains(log, "Task 0 (mainline)"));
}

TEST_F(CrashReport, ACrashBeforeAnySymbolWasAskedForStillNamesFunctionAndLine) {
    // The symbol engine's debugging session is made when a report first asks for a symbol: here
    // inside the crash handler, as nothing asked before the fault.
    crashtest::WriteSettings(Home(), "DEBUG=1\r\n");
    auto r = crashtest::RunProbe({"null-write"}, Home());
    ASSERT_EQ(r.exitCode, 139) << r.errors;
    const std::string log = qntest::ReadFileBytes(State("QN LOG VOZEVEVA.LOG"));
    // Guards the premise of the test: if symbols had been loaded before the fault, the checks
    // below would not show that the handler can load them itself.
    EXPECT_TRUE(Contains(log, "probe: no symbols loaded before the fault")) << log;
    const std::string report = Report();
    const size_t summary = report.find("Summary Traceback:\r\n");
    ASSERT_NE(summary, std::string::npos) << report;
    const std::string first = report.substr(summary + 20, report.find("\r\n", summary + 20) - summary - 20);
    EXPECT_EQ(first.rfind(" Traceback is: ProbeWriteThroughNull", 0), 0u) << first;
    // The line is the probe's write through the null pointer.
    const std::string source = qntest::ReadFileBytes(qntest::FixturePath("../../tools/crash_probe/main.cpp"));
    // The expected line is worked out from the source, so edits above the function don't break the
    // test. It is the line where the signature starts, so the write must stay on that same line.
    const size_t at = source.find("void ProbeWriteThroughNull()");
    ASSERT_NE(at, std::string::npos);
    const long line = 1 + std::count(source.begin(), source.begin() + static_cast<long>(at), '\n');
    EXPECT_TRUE(Contains(first, "main.cpp, line " + std::to_string(line) + "]")) << first;
}

TEST_F(MiniDump, ProbeDumpReadsBackWithoutMarks) {
    crashtest::WriteSettings(Home(), "DEBUG=1\r\n");
    auto r = crashtest::RunProbe({"null-read"}, Home());
    ASSERT_EQ(r.exitCode, 139);
    std::string dump = qntest::ReadFileBytes(State("qn_crash_probe.DMP"));
    // 32 bytes is the size of a minidump header. Stopping here also keeps the absence checks below
    // from passing on an empty or missing dump.
    ASSERT_GE(dump.size(), 32u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    EXPECT_FALSE(Contains(dump, "QN-PROBE-HEAP-MARK"));
    EXPECT_FALSE(Contains(dump, "QN-PROBE-DATA-MARK"));
    // The stack is dumped only up to the environment and arguments at its top.
    EXPECT_FALSE(Contains(dump, "XDG_STATE_HOME="));
    // The name of the fault is the probe's own command-line argument, so finding it would mean
    // that the arguments were dumped with the stack.
    EXPECT_FALSE(Contains(dump, "null-read"));

    // A second run of the probe reads the dump back, so the fault and its symbol must be
    // recoverable from the file alone, after the crashed process has gone.
    auto read = crashtest::RunProbe({"--read-dump", State("qn_crash_probe.DMP")}, Home());
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    EXPECT_TRUE(Contains(read.output, "version: 1\n"));
    EXPECT_TRUE(Contains(read.output, "fault address: 0x"));
    EXPECT_TRUE(Contains(read.output, "symbol: ProbeReadThroughNull+"));
    EXPECT_TRUE(Contains(read.output, "exception: Access violation (Read at 00000000)\n"));
    EXPECT_TRUE(Contains(read.output, "processors: " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + "\n"));
}

// One fault and its outcome: command is passed to the probe and also names the test, and expected
// is text that must occur somewhere in the report.
struct FaultCase {
    const char* command;
    int exitCode;
    const char* expected;
};

// CrashFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CrashReportFaults : public CrashFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CrashReportFaults, ReportNamesTheFault) {
    const FaultCase& c = GetParam();
    crashtest::WriteSettings(Home(), "DEBUG=1\r\n");
    auto r = crashtest::RunProbe({c.command}, Home());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.errors;
    std::string report = Report();
    EXPECT_TRUE(Contains(report, c.expected)) << report;
}

// Exit codes are 128 plus the signal number: 136 for SIGFPE (8), 134 for SIGABRT (6) and 139 for
// SIGSEGV (11).
INSTANTIATE_TEST_SUITE_P(
    CrashReport, CrashReportFaults,
    ::testing::Values(FaultCase{"divide", 128 + SIGFPE, "       Error: Divide by zero\r\n"},
                      FaultCase{"null-write", 139, "       Cause: Write attempted at NULL"},
                      FaultCase{"stack-overflow", 139, " Traceback is: ProbeRecurse+"},
                      FaultCase{"abort", 128 + SIGABRT, "*** Fatal exception in program "},
                      FaultCase{"thread", 139, " Traceback is: ProbeThreadReadThroughNull+"},
                      FaultCase{"nested", 139, ">>> Exception caught and handled.\r\n"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        // The test framework accepts only letters, digits and underscores in these names, so
        // "null-write" becomes null_write. Names must also be unique, so a command can stand in
        // the list only once.
        std::string name = info.param.command;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// A fault inside a guarded call is survived: the probe goes on, prints the call's result of -1 and
// exits with 0. The traceback is still reported, but no dump is made.
TEST_F(CrashReport, GuardedCallWritesTraceReportWithoutDump) {
    crashtest::WriteSettings(Home(), "DEBUG=1\r\n");
    auto r = crashtest::RunProbe({"guarded"}, Home());
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_TRUE(Contains(r.output, "probe: guarded call gave -1"));
    std::string report = Report();
    EXPECT_TRUE(Contains(report, " Traceback is: ProbeReadThroughNull+"));
    EXPECT_FALSE(Contains(report, "Generating Dump File"));
    EXPECT_FALSE(qntest::FileExists(State("qn_crash_probe.DMP")));
}

TEST_F(CrashReport, ExceptionsOneLetsTheSignalEndTheProcess) {
    crashtest::WriteSettings(Home(), "DEBUG=1\r\nExceptions=1\r\n");
    auto r = crashtest::RunProbe({"null-read"}, Home());
    // -1 with a signal set means that the process was killed by the signal, unlike the 139 of the
    // other runs, which is an ordinary exit code. The report must be complete before that happens.
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_TRUE(Contains(Report(), "Summary Traceback:"));
}

TEST_F(CrashReport, ExceptionsTwoWithoutADisplayActsAsZeroAndSaysSo) {
    crashtest::WriteSettings(Home(), "Exceptions=2\r\n");
    const char* display = std::getenv("DISPLAY");
    // The value is copied because the pointer from getenv may not outlive the change to the
    // environment. Afterwards the pointer serves only to tell whether the variable was set, so an
    // unset one stays unset.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    auto r = crashtest::RunProbe({"null-read"}, Home());
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(r.exitCode, 139);
    EXPECT_TRUE(Contains(r.errors, "Exceptions = 2"));
}

// With zero reports the existing one must be neither overwritten nor renamed, and the crash still
// ends with the usual exit code.
TEST_F(CrashRotation, ZeroReportsTouchesNothing) {
    crashtest::WriteSettings(Home(), "CrashReports=0\r\nCrashDump=0\r\n");
    mkdir((Home() + "/state").c_str(), 0700);
    mkdir(crashtest::StateFolder(Home()).c_str(), 0700);
    qntest::WriteFileBytes(State("qn_crash_probe.RPT"), "kept\r\n");
    auto r = crashtest::RunProbe({"null-read"}, Home());
    EXPECT_EQ(r.exitCode, 139);
    EXPECT_EQ(Report(), "kept\r\n");
    EXPECT_FALSE(qntest::FileExists(State("qn_crash_probe2.RPT")));
    EXPECT_FALSE(qntest::FileExists(State("qn_crash_probe.DMP")));
}

struct TracebackCase {
    const char* setting;
    bool printed;
};

class CrashTracebackSetting : public CrashFixture, public ::testing::WithParamInterface<TracebackCase> {};

TEST_P(CrashTracebackSetting, DoubleFreeCallerTraceback) {
    crashtest::WriteSettings(Home(), std::string("DEBUG=1\r\n") + GetParam().setting, "[Debug]\r\nCheckFree=1\r\n");
    auto r = crashtest::RunProbe({"double-free"}, Home());
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    std::string log = qntest::ReadFileBytes(State("QN LOG VOZEVEVA.LOG"));
    // The duplicate free is logged under both settings, and the program runs on to exit code 0.
    // Only the traceback depends on the setting, so the next two checks demand its presence or its
    // absence from the same case value.
    EXPECT_TRUE(Contains(log, "Duplicate free")) << log;
    EXPECT_EQ(Contains(log, " Traceback for task '<mainline>':"), GetParam().printed) << log;
    EXPECT_EQ(Contains(log, "DoubleFree"), GetParam().printed) << log;
}

INSTANTIATE_TEST_SUITE_P(Traceback, CrashTracebackSetting,
                         ::testing::Values(TracebackCase{"Tracebacks=0\r\n", false}, TracebackCase{"Tracebacks=1\r\n", true}));

TEST_F(MiniDump, BadDumpsAreRefused) {
    const std::string shortFile = Home() + "/short.dmp";
    // One byte short of a 32-byte header.
    qntest::WriteFileBytes(shortFile, std::string(31, 'M'));
    // The explicit length keeps the zero bytes inside the literal; without it the string would end
    // at the first one, after 6 bytes. The header claims far more streams than a 32-byte file can
    // hold.
    std::string manyStreams("MDMP\x93\xA7\0\0\xFF\xFF\xFF\xFF\x20\0\0\0", 16);
    manyStreams += std::string(16, '\0');
    const std::string manyFile = Home() + "/many.dmp";
    qntest::WriteFileBytes(manyFile, manyStreams);
    // One entry whose stream lies past the end of the 44-byte file.
    std::string pastEnd("MDMP\x93\xA7\0\0\x01\0\0\0\x20\0\0\0", 16);
    pastEnd += std::string(16, '\0');
    // The stream's offset, 0x2C, is 44, which is exactly the file's length (16 + 16 + 12), so not
    // even its first byte exists.
    pastEnd += std::string("\0\0\1\0\x12\x05\0\0\x2C\0\0\0", 12);
    const std::string pastFile = Home() + "/past.dmp";
    qntest::WriteFileBytes(pastFile, pastEnd);
    for (const std::string& path : {shortFile, manyFile, pastFile}) {
        auto r = crashtest::RunProbe({"--read-dump", path}, Home());
        EXPECT_EQ(r.exitCode, 1) << path;
        EXPECT_TRUE(Contains(r.errors, "4118")) << path << ": " << r.errors;
    }
}

// Builds a good container with the separate tool, lets the probe crash while saving to it, then
// lists it with the tool again. Both original resources must survive with their sizes: 14 bytes is
// the length of "first resource".
TEST_F(CrashReport, FaultDuringSaveKeepsTheContainer) {
    std::string resources = Home() + "/res";
    mkdir(resources.c_str(), 0700);
    qntest::WriteFileBytes(resources + "/raw.txt", "DATA 1 one.bin\nDATA 2 two.bin\n");
    qntest::WriteFileBytes(resources + "/one.bin", "first resource");
    qntest::WriteFileBytes(resources + "/two.bin", std::string(1000, 'x'));
    std::string container = Home() + "/saved.rez";
    auto built = crashtest::RunProgram(crashtest::RezcPath(), {"--build", container, resources}, Home());
    ASSERT_EQ(built.exitCode, 0) << built.errors;
    crashtest::WriteSettings(Home(), "CrashDump=0\r\n");

    auto r = crashtest::RunProbe({"fault-during-save", container}, Home());
    EXPECT_EQ(r.exitCode, 139) << r.errors;

    auto listed = crashtest::RunProgram(crashtest::RezcPath(), {"--list", container}, Home());
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    EXPECT_FALSE(Contains(listed.output, "damaged")) << listed.output;
    EXPECT_TRUE(Contains(listed.output, "'DATA'      1 14 bytes")) << listed.output;
    EXPECT_TRUE(Contains(listed.output, "'DATA'      2 1000 bytes")) << listed.output;
    size_t test = listed.output.find("'TEST'      2 ");
    // Both outcomes are accepted: the new resource is missing, or it is there in full. The 29
    // characters are the 14 searched for plus "33554432 bytes" and the line end, so a shorter,
    // partly written size fails.
    if (test != std::string::npos) {
        EXPECT_EQ(listed.output.substr(test, 29), "'TEST'      2 33554432 bytes\n");
    }
}

}  // namespace

class CrashNotice : public CrashFixture {};

// A crash says on stderr, in one line, where its report is; the report names each place's source
// line once.
TEST_F(CrashNotice, OneLineOnStderrNamesTheReport) {
    // Both faults run in the same home, so the second run starts with the first one's report
    // already in the state folder.
    for (const char* fault : {"null-read", "divide"}) {
        SCOPED_TRACE(fault);
        auto r = crashtest::RunProbe({fault}, Home());
        ASSERT_NE(r.exitCode, 0) << r.errors;
        const std::string path = State("qn_crash_probe.RPT");
        const std::string notice = "qn_crash_probe: the program failed; a crash report was written to " + path + "\n";
        EXPECT_NE(r.errors.find(notice), std::string::npos) << r.errors;
        size_t lines = 0;
        // Counts every occurrence, since the search for the full notice proves only that there is
        // at least one. Starting again at at + 1 steps past the last hit, which would otherwise be
        // found for ever.
        for (size_t at = r.errors.find("crash report was written"); at != std::string::npos;
             at = r.errors.find("crash report was written", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, 1u) << r.errors;
        EXPECT_TRUE(qntest::FileExists(path));
        const std::string report = Report();
        const size_t location = report.find("    Location: ");
        ASSERT_NE(location, std::string::npos) << report;
        const std::string line = report.substr(location, report.find("\r\n", location) - location);
        EXPECT_EQ(line.find(" line 0 "), std::string::npos) << line;
        // The first and the last hit are at the same place only if the text does not occur a
        // second time.
        const size_t first = line.find("line "), last = line.rfind("line ");
        EXPECT_EQ(first, last) << line;  // the line once
    }
}
