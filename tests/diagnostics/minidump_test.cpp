// The dump container over bytes, the crash-information record, the writer and the reader.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/base/minidump_format.h"
#include "diagnostics/crash/crash_files.h"
#include "diagnostics/crash/crash_handler.h"
#include "diagnostics/crash/crash_search.h"
#include "diagnostics/crash/minidump.h"
#include "diagnostics/crash_fixture.h"
#include "support/test_support.h"

namespace {

// Builds dump images byte by byte from the format, independently of the writer, and feeds them to
// the parser and the reader; other tests let the writer make dumps and read those back. Le32,
// Entry, Image and CrashInfoBytes stack up to such an image, with numbers stored low byte first
// whatever the host's order. The remaining tests cover which file names count as crash files, the
// search over a folder, the rule of one dump per run and the task filter. Crash file name and dump
// callback are process-wide state that a test sets for itself.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A dump image written out from the format: header, directory, streams in order.
std::string Image(const std::string& directory, uint32_t count, const std::string& streams) {
    // The signature and seven 32-bit values make 32 bytes, which is also the directory offset
    // stored in the header. An entry takes 12 bytes, so the first stream starts at 32 + 12 = 44
    // with one entry and at 56 with two; the tests pass these offsets by hand.
    return "MDMP" + Le32(0xA793) + Le32(count) + Le32(32) + Le32(0) + Le32(0) + Le32(17) + Le32(0) + directory +
           streams;
}

std::string Entry(uint32_t type, uint32_t size, uint32_t offset) { return Le32(type) + Le32(size) + Le32(offset); }

// A crash-information record as its fields are laid out.
std::string CrashInfoBytes(uint32_t version, const std::string& fault, uint16_t processors) {
    // Texts are stored as a length byte followed by the characters, here at 16 and 17, so a fault
    // text must stay below 256 characters. The processor count takes two bytes from 1040, low byte
    // first: 6 is stored as 06 00. Everything not set stays zero.
    std::string r(1298, '\0');
    memcpy(&r[0], Le32(version).data(), 4);
    r[16] = static_cast<char>(fault.size());
    memcpy(&r[17], fault.data(), fault.size());
    r[1040] = static_cast<char>(processors & 0xFF);
    r[1041] = static_cast<char>(processors >> 8);
    return r;
}

TEST_F(MiniDump, ParsesAnImageWrittenFromTheFormat) {
    std::string info = CrashInfoBytes(1, "0x1234", 6);
    std::string image = Image(Entry(0x10000, 1298, 44), 1, info);
    MiniDumpView view;
    ASSERT_EQ(ParseMiniDump(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &view), 0);
    EXPECT_EQ(view.header.version, 0xA793u);
    EXPECT_EQ(view.header.dumpType, 17u);
    ASSERT_EQ(view.count, 1u);
    EXPECT_EQ(view.streams[0].type, 0x10000u);
    EXPECT_EQ(view.streams[0].offset, 44u);
    CrashInfoFields fields;
    ASSERT_EQ(DecodeCrashInfo(reinterpret_cast<const uint8_t*>(image.data()) + 44, 1298, &fields), 0);
    EXPECT_EQ(fields.version, 1u);
    EXPECT_STREQ(fields.faultAddress, "0x1234");
    EXPECT_EQ(fields.processors, 6);
}

struct BadCase {
    const char* what;
    std::string bytes;
};

TEST_F(MiniDump, MalformedImagesGive4118) {
    // Sizes are chosen to sit on or wrap past a limit. 31 bytes is one short of a header. A count
    // of 0xFFFFFFFF times 12 plus 32 comes to 20 in 32-bit arithmetic, which would seem to fit the
    // file. Two entries need 56 bytes where only 44 exist. A stream of 1298 bytes from 44 ends at
    // 1342 in an image of 144. Offset 0xFFFFFFF0 plus 0x20 wraps to 0x10. Offset 8 points back
    // into the header.
    const BadCase cases[] = {
        {"31 bytes", std::string(31, 'M')},
        {"no signature", "MDMX" + Image("", 0, "").substr(4)},
        {"wrong version", "MDMP" + Le32(0xA794) + Image("", 0, "").substr(8)},
        {"257 streams", Image(std::string(257 * 12, '\0'), 257, "")},
        {"0xFFFFFFFF streams", Image("", 0xFFFFFFFFu, "")},
        {"directory past the end", Image(Entry(0x10000, 0, 0), 2, "")},
        {"stream past the end", Image(Entry(0x10000, 1298, 44), 1, std::string(100, '\0'))},
        {"offset and size overflow 32 bits", Image(Entry(0x10001, 0x20, 0xFFFFFFF0u), 1, "")},
        {"stream inside the header", Image(Entry(0x10001, 4, 8), 1, "")},
    };
    for (const BadCase& c : cases) {
        MiniDumpView view;
        EXPECT_EQ(ParseMiniDump(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &view), 4118) << c.what;
    }
    CrashInfoFields fields;
    EXPECT_EQ(DecodeCrashInfo(reinterpret_cast<const uint8_t*>(cases[0].bytes.data()), 31, &fields), 4118);
    // The four bytes announce 0xFFFFFFFF modules with no room for even one; the answer is -1,
    // which a real count cannot be.
    EXPECT_EQ(CountModuleEntries(reinterpret_cast<const uint8_t*>("\xFF\xFF\xFF\xFF"), 4), -1);
}

TEST_F(MiniDump, ReaderTakesTheRecordAndAtMostTheCallbackStream) {
    std::string info = CrashInfoBytes(1, "0xAB", 2);
    std::string image = Image(Entry(0x10000, 1298, 56) + Entry(0x10001, 4, 56 + 1298), 2, info + "wxyz");
    qntest::WriteFileBytes(Path("a.dmp"), image);
    uint8_t record[1298];
    uint8_t buffer[10];
    // Filled with a value other than zero, so that the six zeros after "wxyz" can only come from
    // the reader, which clears what the stream does not fill.
    memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(ReadMiniDumpUserStreams(Path("a.dmp").c_str(), record, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), std::string("wxyz\0\0\0\0\0\0", 10));
    EXPECT_EQ(ReadLE32(record), 1u);
    EXPECT_EQ(record[16], 4);

    // A record of another version is cleared; a smaller caller buffer gets only its size.
    std::string other = Image(Entry(0x10000, 1298, 56) + Entry(0x10001, 4, 56 + 1298), 2, CrashInfoBytes(2, "0xAB", 2) + "wxyz");
    qntest::WriteFileBytes(Path("b.dmp"), other);
    uint8_t two[2];
    ASSERT_EQ(ReadMiniDumpUserStreams(Path("b.dmp").c_str(), record, two, sizeof two), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 1298), std::string(1298, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(two), 2), "wx");
    // A file that is not there gives 4105, apart from the 4118 of a malformed image.
    EXPECT_EQ(ReadMiniDumpUserStreams(Path("missing.dmp").c_str(), record, nullptr, 0), 4105);
}

TEST_F(MiniDump, CrashInfoRecordFields) {
    SetCrashFileName("Crash");
    int code = 0;
    ExceptionRecord record;
    record.code = kExceptionAccessViolation;
    // A valid address that differs from the one passed to BuildCrashInfoStream, which shows below
    // that the record takes its fault address from the argument and not from here.
    record.address = reinterpret_cast<uintptr_t>(&code);
    record.parameterCount = 2;
    record.parameters[0] = 1;
    record.parameters[1] = 0xABCD;
    ExceptionPointers pointers{&record, nullptr};
    uint8_t bytes[1298];
    BuildCrashInfoStream(0x1000, bytes, &pointers);
    CrashInfoFields fields;
    ASSERT_EQ(DecodeCrashInfo(bytes, sizeof bytes, &fields), 0);
    EXPECT_EQ(fields.version, 1u);
    EXPECT_EQ(fields.reserved, 0u);
    EXPECT_EQ(ReadLE64(bytes + 8), 0u);
    EXPECT_STREQ(fields.faultAddress, "0x00001000");
    EXPECT_STREQ(fields.symbol, "");  // nothing lives at 0x1000
    EXPECT_STREQ(fields.exception, "Access violation (Write at 0000ABCD)");
    EXPECT_EQ(fields.processors, sysconf(_SC_NPROCESSORS_ONLN));
    // The base name is stored in lower case, so "Crash" comes back as "crash"; its length byte, 5,
    // follows directly on the processor count at 1042.
    EXPECT_STREQ(fields.baseName, "crash");
    EXPECT_EQ(bytes[1042], 5);
}

TEST_F(MiniDump, NamedDumpKeepsItsExtensionAndAnUnnamedOneIsReplaced) {
    ASSERT_TRUE(WriteNamedMiniDump("waiting.bin"));
    std::string named = qntest::ReadFileBytes(Path("waiting.bin"));
    ASSERT_GE(named.size(), 32u);
    EXPECT_EQ(named.substr(0, 4), "MDMP");
    EXPECT_FALSE(qntest::FileExists(Path("waiting.bin.DMP")));
    uint8_t record[1298];
    // A null buffer of size 0 is accepted by a caller that wants only the crash-information
    // record.
    ASSERT_EQ(ReadMiniDumpUserStreams(Path("waiting.bin").c_str(), record, nullptr, 0), 0);
    EXPECT_EQ(ReadLE32(record), 1u);

    std::string dumpName = std::string(ProgramBaseName()) + ".DMP";
    ASSERT_TRUE(WriteMiniDump(nullptr, nullptr));
    // Overwrites the dump just written with other bytes, so the signature found afterwards proves
    // that the second write replaced the file and did not keep the old one.
    qntest::WriteFileBytes(Path(dumpName), "stale");
    ASSERT_TRUE(WriteMiniDump(nullptr, nullptr));
    EXPECT_EQ(qntest::ReadFileBytes(Path(dumpName)).substr(0, 4), "MDMP");
    EXPECT_FALSE(qntest::FileExists(Path(dumpName + ".tmp")));
}

TEST_F(MiniDump, CallbackBytesBecomeTheirOwnStream) {
    // Static, because a lambda without captures can still reach it and because the writer uses the
    // pointer after the callback has returned. The size of 5 leaves out the terminator.
    static const char kBytes[] = "extra";
    SetMiniDumpCallback(
        [](void** buffer, uint32_t* size, void*) {
            *buffer = const_cast<char*>(kBytes);
            *size = 5;
        },
        nullptr);
    bool written = WriteNamedMiniDump("callback.dmp");
    // Taken off before the assertion, which returns from the test on failure and would otherwise
    // leave the callback in place for later tests.
    SetMiniDumpCallback(nullptr, nullptr);
    ASSERT_TRUE(written);
    uint8_t record[1298];
    uint8_t buffer[8] = {};
    ASSERT_EQ(ReadMiniDumpUserStreams(Path("callback.dmp").c_str(), record, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), std::string("extra\0\0\0", 8));
}

struct EntryCase {
    const char* name;
    uint32_t flags;
    bool passes;
    bool isDump;
};

TEST_F(MiniDump, CrashFileEntries) {
    CrashFileEntry entry;
    entry.name = "crash.rpt";
    EXPECT_FALSE(IsCrashFileEntry(entry, nullptr, nullptr));  // no base name set
    SetCrashFileName("Crash");
    // A name passes when it starts with the base name, in any case of letters, may have a number
    // after it, and ends in a known suffix. "crash.dmp" with flags 1 fails for the flag alone,
    // since the name itself would pass.
    const EntryCase cases[] = {
        {"crash2.rpt", 0, true, false}, {"CRASH.DMP", 0, true, true}, {"crash.txt", 0, false, false},
        {"other.dmp", 0, false, false}, {"crash.dmp", 1, false, false}, {"crash", 0, false, false},
    };
    for (const EntryCase& c : cases) {
        entry.name = c.name;
        entry.flags = c.flags;
        // Starts as the opposite of the expected answer, so that the check fails if the function
        // passes the entry without setting the value.
        bool isDump = !c.isDump;
        EXPECT_EQ(IsCrashFileEntry(entry, nullptr, &isDump), c.passes) << c.name;
        if (c.passes) {
            EXPECT_EQ(isDump, c.isDump) << c.name;
        }
    }
    // The list ends with a null pointer. It is compared without regard to case, so ".log" lets
    // "crash7.LOG" through.
    const char* const extra[] = {".log", nullptr};
    entry.name = "crash7.LOG";
    entry.flags = 0;
    EXPECT_TRUE(IsCrashFileEntry(entry, extra, nullptr));
}

TEST_F(MiniDump, SecondReportOfARunWritesNoDump) {
    // Whether a run has already written its dump is remembered in the process, so the two reports
    // are made in a fresh child that ends by _exit and does not go on with the parent's tests.
    pid_t pid = fork();
    if (pid == 0) {
        CrashSettings settings;
        settings.crashReports = 3;
        SetCrashSettingsForTest(settings);
        SetCrashOptions(0, 3, 0);  // report file only
        ucontext_t context;
        getcontext(&context);
        ExceptionRecord record;
        record.code = kExceptionIntDivide;
        record.address = static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RIP]);
        ExceptionPointers pointers{&record, &context};
        WriteCrashReport(&pointers, 0, 0);
        std::string dump = std::string(CrashFolder()) + "/" + ProgramBaseName() + ".DMP";
        // The exit code tells the parent what went wrong: 2 when the first report wrote no dump, 3
        // when the second one did.
        if (!qntest::FileExists(dump)) _exit(2);
        // Removes the first dump, so that one found after the second report must be new.
        unlink(dump.c_str());
        WriteCrashReport(&pointers, 0, 0);
        _exit(qntest::FileExists(dump) ? 3 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string base = std::string(ProgramBaseName());
    // The second report has pushed the first one to number 2, so the plain name holds the later of
    // the two.
    std::string second = qntest::ReadFileBytes(Path(base + ".RPT"));
    std::string first = qntest::ReadFileBytes(Path(base + "2.RPT"));
    EXPECT_NE(first.find("Generating Dump File"), std::string::npos) << first;
    EXPECT_NE(first.find("       Error: Divide by zero\r\n"), std::string::npos) << first;
    EXPECT_EQ(second.find("Generating Dump File"), std::string::npos) << second;
    EXPECT_NE(second.find("Summary Traceback:"), std::string::npos) << second;
}

}  // namespace

namespace {

// The search over the crash folder finds this program's reports and dumps in name order; with no
// crash file name set it looks for the program's own name, which its crash files carry.
TEST_F(MiniDump, CrashFileSearchFindsTheProgramsReportsAndDumps) {
    std::string found;
    // An empty folder name stands for the crash folder, as the same call shows further down when
    // it finds a file there.
    EXPECT_FALSE(HasCrashFile(std::string(), &found));  // an empty crash folder
    const std::string base = ProgramBaseName();
    // Three names that must be found and two that must not: the right base name with a foreign
    // suffix, and a dump of another base name.
    for (const std::string& name : std::vector<std::string>{base + ".RPT", base + "1.RPT", base + ".DMP", base + ".txt", "other.dmp"})
        qntest::WriteFileBytes(Path(name), "x");
    ASSERT_EQ(mkdir(Path(base + ".rpt").c_str(), 0700), 0);  // a folder is never a crash file
    CrashFileSearch search;
    std::vector<std::string> names;
    std::vector<bool> dumps;
    bool isDump = false;
    for (StatusCode s = FindFirstCrashFile(&search, nullptr, &isDump); s == 0;
         s = FindNextCrashFile(&search, nullptr, &isDump)) {
        names.emplace_back(search.entry.name);
        dumps.push_back(isDump);
    }
    EndCrashFileSearch(&search);
    // The order is that of the bytes in the names: "." comes before "1", so both unnumbered files
    // precede number 1, and "D" comes before "R".
    EXPECT_EQ(names, (std::vector<std::string>{base + ".DMP", base + ".RPT", base + "1.RPT"}));
    EXPECT_EQ(dumps, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(HasCrashFile(std::string(), &found));
    EXPECT_EQ(found, Path(base + ".DMP"));
    EXPECT_EQ(FindCrashDump(&search), 0);
    EXPECT_EQ(std::string(search.entry.name), base + ".DMP");
    // Extra suffixes, and another folder.
    const char* const extra[] = {".txt", nullptr};
    EXPECT_EQ(FindFirstCrashFile(&search, extra, nullptr), 0);
    // Starts at one because the first call has already delivered an entry. The three crash files
    // and the added .txt make four; other.dmp stays out, as an extra suffix does not loosen the
    // base name.
    int count = 1;
    while (FindNextCrashFile(&search, extra, nullptr) == 0) ++count;
    EndCrashFileSearch(&search);
    EXPECT_EQ(count, 4);
    qntest::TempDir other;
    EXPECT_FALSE(HasCrashFile(other.path(), &found));
    search.folder = other.path();
    // The search reads its folder from the structure, and a folder without a dump gives 4105, like
    // a missing dump file.
    EXPECT_EQ(FindCrashDump(&search), 4105);
    // A crash file name of the program's choice.
    SetCrashFileName("Crash");
    qntest::WriteFileBytes(other.file("crash2.rpt"), "x");
    EXPECT_TRUE(HasCrashFile(other.path(), &found));
    EXPECT_EQ(found, other.file("crash2.rpt"));
}

}  // namespace

namespace {

// The task filter names itself on the debugger, filters as the others do, and says what it chose.
TEST_F(MiniDump, TaskFilterNamesItselfAndItsChoice) {
    ExceptionRecord record;
    record.code = kExceptionBreakpoint;
    ExceptionPointers pointers;
    pointers.record = &record;
    testing::internal::CaptureStderr();
    // A breakpoint is ignored with -1, the same value that the filter's last message must name.
    // Only the record is set, as this path gets by without a context.
    const int result = ZWTaskExceptionFilter(&pointers);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    EXPECT_NE(said.find("ZWTaskExceptionFilter: exception detected.\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Breakpoint exception - ignoring.\n"), std::string::npos) << said;
    EXPECT_NE(said.find("ZWTaskExceptionFilter: returning -1...\n"), std::string::npos) << said;
}

}  // namespace
