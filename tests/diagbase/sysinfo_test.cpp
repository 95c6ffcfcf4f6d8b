// System information: version rules, system texts of both families and memory figures.
#include "diagnostics/base/sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Checks how raw system facts become the figures and texts that are reported. Most tests feed
// hand-made facts to a conversion step, which makes the results independent of the machine, and
// the remaining ones read the running system and check just relations or fragments of text.
// Version facts become a platform code, a combined version number and flag bits, Windows facts
// become two display strings, and memory facts are clamped, rounded and reduced to usable amounts.
TEST(CSystemInfo, VersionRules) {
    CSystemInfo info;
    CSystemInfo::VersionFacts facts;
    facts.platformId = 2;
    facts.major = 5;
    facts.minor = 12345;  // reduced to 1234, then 123
    facts.processors = 4;
    info.FillFrom(facts);
    EXPECT_EQ(info.GetPlatform(), 5);
    // The version is major * 1000 + minor, so the minor part must shrink to three digits first: 5
    // * 1000 + 123 = 5123.
    EXPECT_EQ(info.GetVersion(), 5123u);
    EXPECT_EQ(info.HasFlags(0x38), 0x38u);
    EXPECT_EQ(info.GetProcessorCount(), 4u);
    facts.platformId = 1;
    facts.minor = 10;
    info.FillFrom(facts);
    EXPECT_EQ(info.GetPlatform(), 4);
    // Of the three bits in 0x38, platform id 1 loses 0x20 and keeps 0x10 and 0x08.
    EXPECT_EQ(info.HasFlags(0x38), 0x18u);
    facts.platformId = 9;
    info.FillFrom(facts);
    EXPECT_EQ(info.GetPlatform(), -1);
    // An unknown platform id discards the version too, although major is still 5 in the facts.
    EXPECT_EQ(info.GetVersion(), 0u);
    facts.queryOk = false;
    info.FillFrom(facts);
    EXPECT_EQ(info.HasFlags(0xFF), 0x08u);  // a failed query leaves only the always-set flag
}

TEST(CSystemInfo, RunningSystemIsReported) {
    const CSystemInfo& info = GetSystemInfo();
    EXPECT_EQ(info.IsValid(), 1);
    EXPECT_EQ(info.GetPlatform(), 5);
    EXPECT_GE(info.GetProcessorCount(), 1u);
    // In the major * 1000 + minor form this asks for a version above 2.0.
    EXPECT_GT(info.GetVersion(), 2000u);
    char system[128] = "";
    char cpu[64] = "";
    info.GetOSName(system, sizeof system, cpu, sizeof cpu);
    EXPECT_NE(std::string(system).find("Linux"), std::string::npos);
    EXPECT_NE(std::string(cpu).find("installed"), std::string::npos);
    char untouched[4] = "abc";
    // A capacity of 0 means that not even a terminator is written, and the processor text may be
    // left out with a null buffer.
    info.GetOSName(untouched, 0, nullptr, 0);
    EXPECT_STREQ(untouched, "abc");
}

struct OsNameCase {
    WindowsVersionFacts facts;
    uint32_t processors, mhz;
    const char* system;
    const char* cpu;
};

TEST(FormatWindowsOSName, Table) {
    auto nt = [](uint32_t major, uint32_t minor, uint32_t build, const char* sp, uint8_t type, uint16_t suite) {
        WindowsVersionFacts f;
        f.platformId = 2;
        f.major = major;
        f.minor = minor;
        f.build = build;
        f.servicePack = sp;
        f.productType = type;
        f.suiteMask = suite;
        return f;
    };
    WindowsVersionFacts w98;
    w98.platformId = 1;
    w98.major = 4;
    w98.minor = 10;
    // The low 16 bits, 0x07CE, are the 1998 printed as the build; the high bytes 04 and 0A repeat
    // version 4.10.
    w98.build = 0x040A07CE;
    w98.servicePack = "A";
    WindowsVersionFacts w32s;
    w32s.platformId = 0;
    w32s.major = 1;
    w32s.minor = 30;
    WindowsVersionFacts failed;
    failed.basicOk = false;
    // Rows that differ in one fact show what that fact selects: suite bit 0x0200 turns XP
    // Professional into Home Edition, and version 6.1 gets the generic name with its numbers. An
    // empty service pack still leaves the blank after the closing bracket. A speed of 0 drops the
    // MHz part, and the Win32s and failed rows give an empty processor text.
    const OsNameCase cases[] = {
        {nt(5, 1, 2600, "Service Pack 3", 1, 0), 1, 2400, "Windows XP Professional (Build 2600) Service Pack 3",
         "1 processor installed running at 2400 MHz"},
        {nt(6, 1, 7601, "Service Pack 1", 1, 0), 2, 0, "Windows OS (Version 6.1, Build 7601) Service Pack 1",
         "2 processors installed"},
        {nt(5, 1, 2600, "", 1, 0x0200), 1, 0, "Windows XP Home Edition (Build 2600) ", "1 processor installed"},
        {nt(5, 0, 2128, "", 3, 0x0002), 1, 0, "Windows 2000 Advanced Server RC2 (Build 2128) ", "1 processor installed"},
        {nt(5, 2, 3790, "", 3, 0x0400), 1, 0, "Windows Server 2003 Web Edition (Build 3790) ", "1 processor installed"},
        {nt(6, 0, 5112, "", 3, 0x0080), 1, 0, "Windows Vista Server 2008 Datacenter Beta 1 (Build 5112) ",
         "1 processor installed"},
        {nt(4, 0, 1381, "SP6", 1, 0), 1, 0, "Windows NT Workstation (Version 4.0, Build 1381) SP6", "1 processor installed"},
        {w98, 1, 0, "Windows 98 (Version 4.10, Build 1998) A", "1 processor installed"},
        {w32s, 1, 0, "Windows 1.30 (with Win32s)", ""},
        {failed, 1, 0, "unknown operating system", ""},
    };
    for (const OsNameCase& c : cases) {
        char system[512], cpu[64];
        FormatWindowsOSName(c.facts, c.processors, c.mhz, system, sizeof system, cpu, sizeof cpu);
        EXPECT_STREQ(system, c.system);
        EXPECT_STREQ(cpu, c.cpu);
    }
    // Room for seven characters and the terminator, so the long name is cut exactly after
    // "Windows".
    char small[8];
    FormatWindowsOSName(nt(5, 1, 2600, "", 1, 0), 1, 0, small, sizeof small, nullptr, 0);
    EXPECT_STREQ(small, "Windows");
}

TEST(Memory, StatusTakesTheSmallestUsableFigures) {
    RawMemoryFacts raw{8ull << 30, 3ull << 30, 10ull << 30, 5ull << 30, 1ull << 47, (1ull << 47) - (1ull << 30)};
    MemoryStatus s{};
    MemoryStatusFrom(raw, &s);
    EXPECT_EQ(s.totalPhysical, 0xFFFFFFFFu);  // clamped to 32 bits
    // The 3 GiB of free physical memory is reported here but does not cap usableAvailable, which
    // comes out clamped at the 32-bit maximum.
    EXPECT_EQ(s.availablePhysical, 3u << 30);
    EXPECT_EQ(s.usableTotal, 0xFFFFFFFFu);
    EXPECT_EQ(s.usableAvailable, 0xFFFFFFFFu);
    raw = RawMemoryFacts{1ull << 30, 100, 2ull << 30, 200, 3ull << 30, 50};
    MemoryStatusFrom(raw, &s);
    // The smallest of the totals 1, 2 and 3 GiB; the available figure likewise ends at 50, the
    // lowest one given.
    EXPECT_EQ(s.usableTotal, 1u << 30);
    EXPECT_EQ(s.usableAvailable, 50u);
}

TEST(Memory, FallbackFiguresRoundTotalsAndReportZeroAsFourGigabytes) {
    MemoryStatus s{};
    // One byte above 1 MiB, so the total rounds up to 2 MiB, whereas the exact 1 MiB in
    // usableTotal stays as it is. Available figures are not rounded: 12345 comes through
    // unchanged.
    s.totalPhysical = 1048577;
    // As a signed 32-bit number this would be negative; the expected 3221225472 shows that it is
    // converted as unsigned.
    s.totalPageFile = 3u << 30;  // above 2 GB: stays positive
    s.usableTotal = 1048576;
    s.availablePhysical = 0;
    s.availablePageFile = 12345;
    s.usableAvailable = 7;
    MemoryFigures f{};
    MemoryFiguresFromStatus(s, &f);
    EXPECT_DOUBLE_EQ(f.totalPhysical, 2097152.0);
    EXPECT_DOUBLE_EQ(f.totalPageFile, 3221225472.0);
    EXPECT_DOUBLE_EQ(f.commitTotal, 1048576.0);
    // Zero available is reported as 2^32, the value just past the largest 32-bit count.
    EXPECT_DOUBLE_EQ(f.availablePhysical, 4294967296.0);
    EXPECT_DOUBLE_EQ(f.availablePageFile, 12345.0);
    // A multiple of 0 returns the value itself rather than dividing by zero.
    EXPECT_DOUBLE_EQ(RoundUpToMultiple(0xC0000000u, 0), 3221225472.0);
}

TEST(Memory, RealFiguresAreConsistent) {
    MemoryFigures f{};
    // Live figures change between runs, so just the order between them can be asserted.
    GetMemoryFigures(&f);
    EXPECT_GT(f.totalPhysical, 0);
    EXPECT_LE(f.availablePhysical, f.totalPhysical);
    EXPECT_LE(f.commitAvailable, f.availablePageFile);
}

TEST(CCpuSpeed, KindsChooseTheFigure) {
    // A fixed speed replaces measurement. Kinds 2 and 3 then return it, while kinds 0 and 1 give
    // 0.
    CCpuSpeed::SetForTest(2400);
    EXPECT_EQ(CCpuSpeed::GetMHz(2, false), 2400u);
    EXPECT_EQ(CCpuSpeed::GetMHz(3, false), 2400u);
    EXPECT_EQ(CCpuSpeed::GetMHz(1, false), 0u);
    EXPECT_EQ(CCpuSpeed::GetMHz(0, false), 0u);
}
