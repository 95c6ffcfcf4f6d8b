// System information from the running Linux system: kernel version, processors, processor clock
// and memory figures; and the naming rules for systems of the Windows family.
#include "diagnostics/base/sysinfo.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "diagnostics/base/diag_hooks.h"

namespace {

// Collects the system's version, processor count, clock and memory figures and turns them into
// numbers and text. CSystemInfo is filled from uname and sysconf, and its description adds the
// os-release name and the clock that CCpuSpeed keeps after its first read. Memory figures start as
// 64-bit facts; one path caps them to 32 bits for MemoryStatus, the other hands them on as
// doubles. The small system files are read through ForEachFileLine, whose callback answers false
// to stop. FormatWindowsOSName stands apart and works only from the facts passed to it.
void CopyText(const char* text, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t n = strlen(text);
    if (n > size - 1) n = size - 1;
    memcpy(out, text, n);
    out[n] = '\0';
}

// Moves p past the digits, so the caller goes on at the separator. Without a digit the result is 0
// and p stays where it is.
uint32_t ParseVersionPart(const char*& p) {
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Capping at each step keeps v small enough that the next multiplication by 10 cannot
        // overflow 64 bits.
        if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
        ++p;
    }
    return static_cast<uint32_t>(v);
}

CSystemInfo::VersionFacts ReadVersionFacts() {
    CSystemInfo::VersionFacts facts;
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure; the count is then taken as 1.
    facts.processors = n > 0 ? static_cast<uint32_t>(n) : 1;
    struct utsname u{};
    if (uname(&u) != 0) {
        facts.queryOk = false;
        return facts;
    }
    // A release of "6.8.0-45-generic" gives major 6, minor 8 and build 0; the rest is ignored.
    const char* p = u.release;
    facts.major = ParseVersionPart(p);
    if (*p == '.') ++p;
    facts.minor = ParseVersionPart(p);
    if (*p == '.') ++p;
    facts.build = ParseVersionPart(p);
    // FillFrom maps 2 to kPlatformNT, so a Linux system carries the Win32 and NT flags.
    facts.platformId = 2;
    return facts;
}

// Gives the file's lines in turn (without their line ends, the last one also when unended) until
// `line` answers false; false when the file cannot be opened. Plain reads: these small system
// files are read at every start, where a stream's set-up (its locale above all) costs more than
// the reading.
bool ForEachFileLine(const char* path, const std::function<bool(const std::string&)>& line) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string pending;
    char buffer[4096];
    bool more = true;
    while (more) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any data arrives, so it is tried again. Any other
        // error ends the loop like the end of the file, and the function still returns true.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        size_t start = 0;
        // Each chunk may complete several lines. A line cut by the 4096-byte border stays in
        // `pending` and is joined with the next chunk.
        for (size_t end; more && (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            more = line(pending.substr(start, end - start));
        pending.erase(0, start);
    }
    // Text after the last newline counts as a line, unless the callback has already asked to stop.
    if (more && !pending.empty()) line(pending);
    close(fd);
    return true;
}

// The first file with a PRETTY_NAME line wins. A file that is missing or lacks the line leads to
// the next one, and in the end to "Linux".
std::string OsReleaseName() {
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::string name;
        bool found = false;
        int lines = 0;
        ForEachFileLine(file, [&](const std::string& line) {
            // Counting before the test means that at most 199 lines are looked at.
            if (++lines >= 200) return false;
            if (line.rfind("PRETTY_NAME=", 0) != 0) return true;
            std::string v = line.substr(12);
            // Quotes go only as a matching pair; the length test keeps a lone quote character from
            // counting as both ends.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            if (v.size() > 200) v.resize(200);
            name = v;
            found = true;
            return false;
        });
        if (found) return name;
    }
    return "Linux";
}

// Only index 4 ever receives a clock, in MHz; the other figures stay 0.
uint32_t gCpuFigures[5] = {};
bool gCpuRead = false;
// Once set by SetForTest this is never cleared, so even a forced Read keeps the test figure.
bool gCpuForTest = false;

}  // namespace

CSystemInfo::CSystemInfo() { FillFrom(ReadVersionFacts()); }

void CSystemInfo::FillFrom(const VersionFacts& facts) {
    valid_ = 1;
    flags_ = 0;
    processors_ = facts.processors;
    // When the query failed the processor count is still kept; only the platform and version
    // become unknown.
    if (!facts.queryOk) {
        platform_ = kPlatformUnknown;
        version_ = 0;
    } else {
        // The minor number is shortened to fit the three digits below the major: 6.8 becomes 6008,
        // and a minor of 12345 shrinks to 1234 and then 123.
        uint32_t minor = facts.minor;
        while (minor > 1000) minor /= 10;
        version_ = facts.major * 1000 + minor;
        switch (facts.platformId) {
        case 2: platform_ = kPlatformNT; flags_ |= kFlagWin32 | kFlagNT; break;
        case 1: platform_ = kPlatformWindows; flags_ |= kFlagWin32; break;
        case 0: platform_ = kPlatformWin32s; flags_ |= kFlagWin32; break;
        default: platform_ = kPlatformUnknown; version_ = 0; break;
        }
    }
    flags_ |= kFlagAlways;
}

const CSystemInfo& GetSystemInfo() {
    // Built once on the first call, which the language makes thread-safe. Processors that go on or
    // off line later do not change it.
    static const CSystemInfo info;
    return info;
}

void FormatProcessorText(uint32_t processors, uint32_t mhz, char* out, size_t size) {
    // Two ten-digit numbers give a text of 57 characters, so 64 bytes are enough.
    char text[64];
    const char* plural = processors == 1 ? "" : "s";
    // A clock of 0 means unknown and is left out: 1 and 0 give "1 processor installed", 4 and 2400
    // give "4 processors installed running at 2400 MHz".
    if (mhz != 0)
        snprintf(text, sizeof text, "%u processor%s installed running at %u MHz", static_cast<unsigned>(processors),
                 plural, static_cast<unsigned>(mhz));
    else
        snprintf(text, sizeof text, "%u processor%s installed", static_cast<unsigned>(processors), plural);
    CopyText(text, out, size);
}

void CSystemInfo::GetOSName(char* systemText, size_t systemSize, char* cpuText, size_t cpuSize) const {
    char system[512];
    struct utsname u{};
    if (uname(&u) != 0) {
        CopyText("unknown operating system", systemText, systemSize);
        // The empty processor text tells LogOSName to leave out its second line.
        CopyText("", cpuText, cpuSize);
        return;
    }
    snprintf(system, sizeof system, "%s (%s %s, %s)", OsReleaseName().c_str(), u.sysname, u.release, u.machine);
    CopyText(system, systemText, systemSize);
    char cpu[64];
    // Kind 3 has no case of its own in GetMHz and takes the default branch. The first call may
    // read system files.
    FormatProcessorText(processors_, CCpuSpeed::GetMHz(3, false), cpu, sizeof cpu);
    CopyText(cpu, cpuText, cpuSize);
}

void CSystemInfo::LogOSName() const {
    // Smaller than the 512 bytes used in GetOSName, so a long system text is cut to 127 characters
    // in the log.
    char system[128];
    char cpu[64];
    GetOSName(system, sizeof system, cpu, sizeof cpu);
    DiagPrintLine("Running %s", system);
    if (cpu[0]) DiagPrintLine("[%s]", cpu);
}

// Picks a name, an edition and a suffix separately and joins them at the end. Version 5.1 build
// 2600 on a workstation without the personal bit, with service pack text "Service Pack 2", gives
// "Windows XP Professional (Build 2600) Service Pack 2".
void FormatWindowsOSName(const WindowsVersionFacts& f, uint32_t processors, uint32_t mhz, char* systemText,
                         size_t systemSize, char* cpuText, size_t cpuSize) {
    char system[512];
    char cpu[64] = "";
    if (!f.basicOk) {
        CopyText("unknown operating system", systemText, systemSize);
        CopyText("", cpuText, cpuSize);
        return;
    }
    const char* sp = f.servicePack ? f.servicePack : "";
    constexpr uint8_t kWorkstation = 1, kServer = 3;
    constexpr uint16_t kSuiteEnterprise = 0x0002, kSuiteDatacenter = 0x0080, kSuitePersonal = 0x0200, kSuiteBlade = 0x0400;
    if (f.platformId == 2) {
        const char* name = "XP";
        const char* edition = "";
        const char* suffix = "";
        // Decides whether the version numbers are printed. A name that already tells the release
        // drops them, while "NT" and the general name "OS" keep them.
        bool numbers = true;
        if (f.major == 4) {
            name = "NT";
        } else if (f.major == 5) {
            numbers = false;
            if (f.minor == 0) {
                name = "2000";
                if (f.build == 2072) suffix = " RC1";
                else if (f.build == 2128) suffix = " RC2";
                else if (f.build == 2183) suffix = " RC3";
            } else if (f.minor == 1) {
                name = "XP";
                if (f.build == 2505) suffix = " RC1";
                else if (f.build == 2526) suffix = " RC2";
            } else if (f.minor == 2) {
                // The product type counts only when the extended facts were read. A 5.2
                // workstation is named XP here and gets " Professional x64 Edition" below, unless
                // the personal bit is set.
                if (f.extendedOk && f.productType == kWorkstation) name = "XP";
                else name = f.serverR2 ? "Server 2003 R2" : "Server 2003";
            } else {
                name = "OS";
                numbers = true;
            }
        } else if (f.major == 6) {
            numbers = false;
            if (f.minor == 0) {
                name = "Vista";
                if (f.build == 5112) suffix = " Beta 1";
            } else {
                name = "OS";
                numbers = true;
            }
        }
        // Without the extended facts the edition stays empty and only the name and suffix are
        // shown.
        if (f.extendedOk) {
            if (f.productType == kWorkstation) {
                if (f.major == 6) edition = "";
                else if (f.major == 4) edition = " Workstation";
                else if (f.suiteMask & kSuitePersonal) edition = " Home Edition";
                else if (f.major == 5 && f.minor == 2) edition = " Professional x64 Edition";
                else edition = " Professional";
            } else if (f.productType == kServer) {
                if (f.major == 6) {
                    // The order matters: a mask with both the Datacenter and Enterprise bits is
                    // named Datacenter.
                    if (f.suiteMask & kSuiteDatacenter) edition = " Server 2008 Datacenter";
                    else if (f.suiteMask & kSuiteEnterprise) edition = " Server 2008 Enterprise";
                    else edition = " Server 2008";
                } else if (f.major == 5 && f.minor == 2) {
                    if (f.suiteMask & kSuiteDatacenter) edition = " Datacenter Edition";
                    else if (f.suiteMask & kSuiteEnterprise) edition = " Enterprise Edition";
                    else if (f.suiteMask == kSuiteBlade) edition = " Web Edition";
                    else edition = " Standard Edition";
                } else if (f.major == 5 && f.minor == 0) {
                    if (f.suiteMask & kSuiteDatacenter) edition = " Datacenter Server";
                    else if (f.suiteMask & kSuiteEnterprise) edition = " Advanced Server";
                    else edition = " Server";
                } else {
                    // Version 4.0 build 1381 without the Enterprise bit ends as "Windows NT Server
                    // 4.0 (Version 4.0, Build 1381)", followed by a space and any service pack
                    // text.
                    edition = (f.suiteMask & kSuiteEnterprise) ? " Server 4.0, Enterprise Edition" : " Server 4.0";
                }
            }
        }
        if (numbers)
            snprintf(system, sizeof system, "Windows %s%s%s (Version %u.%u, Build %u) %s", name, edition, suffix,
                     static_cast<unsigned>(f.major), static_cast<unsigned>(f.minor),
                     static_cast<unsigned>(f.build), sp);
        else
            snprintf(system, sizeof system, "Windows %s%s%s (Build %u) %s", name, edition, suffix,
                     static_cast<unsigned>(f.build), sp);
        FormatProcessorText(processors, mhz, cpu, sizeof cpu);
    } else if (f.platformId == 1) {
        // 4.0 gives 95, while 4.10 and later give 98.
        unsigned which = (f.major > 4 || (f.major == 4 && f.minor != 0)) ? 98 : 95;
        // Only the low 16 bits of the build are shown: 0x040A08AE prints as 2222. The minor is
        // padded to two digits.
        snprintf(system, sizeof system, "Windows %u (Version %u.%02u, Build %u) %s", which,
                 static_cast<unsigned>(f.major), static_cast<unsigned>(f.minor),
                 static_cast<unsigned>(f.build & 0xFFFF), sp);
        FormatProcessorText(processors, mhz, cpu, sizeof cpu);
    } else if (f.platformId == 0) {
        // The processor text stays empty for this platform.
        snprintf(system, sizeof system, "Windows %u.%u (with Win32s)", static_cast<unsigned>(f.major),
                 static_cast<unsigned>(f.minor));
    } else {
        snprintf(system, sizeof system, "unrecognized operating system");
    }
    CopyText(system, systemText, systemSize);
    CopyText(cpu, cpuText, cpuSize);
}

// Looks for the clock in two places, the highest frequency of the first processor and then
// /proc/cpuinfo, and leaves 0 when neither gives one.
void CCpuSpeed::Read() {
    if (gCpuForTest) {
        gCpuRead = true;
        return;
    }
    memset(gCpuFigures, 0, sizeof gCpuFigures);
    uint32_t mhz = 0;
    ForEachFileLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", [&](const std::string& line) {
        char* end = nullptr;
        const unsigned long khz = strtoul(line.c_str(), &end, 10);
        // The file holds kHz, so 3600000 becomes 3600. Testing `end` rejects a line without a
        // number, and mhz then stays 0 for the second source to fill.
        if (end != line.c_str() && khz > 0) mhz = static_cast<uint32_t>(khz / 1000);
        return false;
    });
    if (mhz == 0) {
        int lines = 0;
        ForEachFileLine("/proc/cpuinfo", [&](const std::string& line) {
            if (++lines >= 10000) return false;
            if (line.rfind("cpu MHz", 0) != 0) return true;
            size_t colon = line.find(':');
            if (colon == std::string::npos) return false;
            double v = strtod(line.c_str() + colon + 1, nullptr);
            // A text that is no number parses as 0 and is refused. The upper bound also keeps out
            // infinity and values too large for the cast; 2394.37 is stored as 2394.
            if (v > 0 && v < 1e6) mhz = static_cast<uint32_t>(std::lround(v));
            return false;
        });
    }
    gCpuFigures[4] = mhz;
    // Set even when no clock was found, so a failed look is not repeated on each call unless
    // forced.
    gCpuRead = true;
}

uint32_t CCpuSpeed::GetMHz(int kind, bool force) {
    if (force || !gCpuRead) Read();
    switch (kind) {
    case 1: return gCpuFigures[1];
    case 0: return gCpuFigures[2];
    case 2: return gCpuFigures[4];
    // Prefers index 4 and falls back to index 2 when that is 0, whereas kind 2 above returns index
    // 4 as it is.
    default: return gCpuFigures[4] != 0 ? gCpuFigures[4] : gCpuFigures[2];
    }
}

void CCpuSpeed::SetForTest(uint32_t mhz) {
    memset(gCpuFigures, 0, sizeof gCpuFigures);
    gCpuFigures[4] = mhz;
    gCpuForTest = true;
    gCpuRead = true;
}

bool ReadRawMemoryFacts(RawMemoryFacts* out) {
    if (!out) return false;
    *out = RawMemoryFacts{};
    struct sysinfo si{};
    // The facts were zeroed above, so a caller that goes on after a failure works with zeros.
    if (sysinfo(&si) != 0) return false;
    // sysinfo counts in blocks of mem_unit bytes; a unit of 0 is taken as 1 so that the figures do
    // not all become 0.
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    out->totalPhysical = static_cast<uint64_t>(si.totalram) * unit;
    // Free memory plus buffers is a first estimate, which stands when /proc/meminfo gives no
    // MemAvailable line.
    out->availablePhysical = static_cast<uint64_t>(si.freeram + si.bufferram) * unit;
    uint64_t totalSwap = static_cast<uint64_t>(si.totalswap) * unit;
    uint64_t freeSwap = static_cast<uint64_t>(si.freeswap) * unit;
    // MemAvailable counts reclaimable caches as the system's own figure of what can be had.
    // Lines of a name, a number and maybe a unit; the first line without a number ends the look.
    int lines = 0;
    ForEachFileLine("/proc/meminfo", [&](const std::string& line) {
        const char* p = line.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        const char* keyEnd = p;
        while (*keyEnd && *keyEnd != ' ' && *keyEnd != '\t') ++keyEnd;
        const char* number = keyEnd;
        while (*number == ' ' || *number == '\t') ++number;
        if (keyEnd == p || *number < '0' || *number > '9' || ++lines >= 200) return false;
        const uint64_t kb = strtoull(number, nullptr, 10);
        if (std::string(p, keyEnd) != "MemAvailable:") return true;
        // The file counts in units of 1024 bytes: 8000000 kB becomes 8192000000 bytes.
        out->availablePhysical = kb * 1024;
        return false;
    });
    // The commit figures of the machine: memory and swap together.
    out->totalSwap = out->totalPhysical + totalSwap;
    // Must come after the /proc/meminfo pass, which may have replaced the available physical
    // figure.
    out->availableSwap = out->availablePhysical + freeSwap;
    // The process's address space: its limit (or the user half of the 48-bit space) less its size.
    uint64_t space = 1ull << 47;
    struct rlimit rl{};
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) space = rl.rlim_cur;
    uint64_t used = 0;
    // Both passes use the same counter, so it starts again for the second file.
    lines = 0;
    ForEachFileLine("/proc/self/status", [&](const std::string& line) {
        if (++lines >= 200) return false;
        if (line.rfind("VmSize:", 0) != 0) return true;
        // strtoull skips the blanks after the 7-character key. If the line is not found, `used`
        // stays 0 and the whole space counts as available.
        used = strtoull(line.c_str() + 7, nullptr, 10) * 1024;
        return false;
    });
    out->totalVirtual = space;
    // The test keeps the unsigned subtraction from wrapping when the process is already larger
    // than its limit.
    out->availableVirtual = used < space ? space - used : 0;
    return true;
}

void MemoryStatusFrom(const RawMemoryFacts& raw, MemoryStatus* out) {
    // Larger figures stick at the 32-bit maximum instead of losing their high bits: 16 GiB becomes
    // 0xFFFFFFFF, not 0.
    auto clamp = [](uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); };
    out->totalPhysical = clamp(raw.totalPhysical);
    out->availablePhysical = clamp(raw.availablePhysical);
    out->totalPageFile = clamp(raw.totalSwap);
    out->availablePageFile = clamp(raw.availableSwap);
    out->totalVirtual = clamp(raw.totalVirtual);
    out->availableVirtual = clamp(raw.availableVirtual);
    // The usable total is the smallest of page file, physical and virtual totals, taken after the
    // capping.
    uint32_t t = out->totalPageFile;
    if (out->totalPhysical < t) t = out->totalPhysical;
    if (out->totalVirtual < t) t = out->totalVirtual;
    out->usableTotal = t;
    // GetMemoryFigures applies the same limits to its uncapped doubles, so a change here belongs
    // there too.
    uint32_t a = out->availablePageFile;
    if (out->totalPhysical < a) a = out->totalPhysical;
    if (out->availableVirtual < a) a = out->availableVirtual;
    out->usableAvailable = a;
}

void GetMemoryStatus(MemoryStatus* out) {
    if (!out) return;
    RawMemoryFacts raw{};
    // The result is not tested: a failed read leaves `raw` zeroed, and all figures in *out become
    // 0.
    ReadRawMemoryFacts(&raw);
    MemoryStatusFrom(raw, out);
}

// Totals are rounded up to whole 1048576-byte units. Available figures pass a multiple of 0, which
// turns rounding off but still changes a 0 to 4294967296.
void MemoryFiguresFromStatus(const MemoryStatus& status, MemoryFigures* out) {
    constexpr double kMB = 1048576.0;
    // A total capped at 0xFFFFFFFF rounds up to 4294967296, a full 4096 units.
    out->totalPhysical = RoundUpToMultiple(status.totalPhysical, kMB);
    out->totalPageFile = RoundUpToMultiple(status.totalPageFile, kMB);
    out->commitTotal = RoundUpToMultiple(status.usableTotal, kMB);
    out->availablePhysical = RoundUpToMultiple(status.availablePhysical, 0);
    out->availablePageFile = RoundUpToMultiple(status.availablePageFile, 0);
    out->commitAvailable = RoundUpToMultiple(status.usableAvailable, 0);
}

void GetMemoryFigures(MemoryFigures* out) {
    if (!out) return;
    RawMemoryFacts raw{};
    // After a failed read the zeroed facts go through the 32-bit path, where RoundUpToMultiple
    // turns each figure it sets into 4294967296.
    if (!ReadRawMemoryFacts(&raw)) {
        MemoryStatus status{};
        MemoryStatusFrom(raw, &status);
        MemoryFiguresFromStatus(status, out);
        return;
    }
    out->totalPhysical = static_cast<double>(raw.totalPhysical);
    out->availablePhysical = static_cast<double>(raw.availablePhysical);
    out->totalPageFile = static_cast<double>(raw.totalSwap);
    out->availablePageFile = static_cast<double>(raw.availableSwap);
    out->totalVirtual = static_cast<double>(raw.totalVirtual);
    out->availableVirtual = static_cast<double>(raw.availableVirtual);
    // Here the total is memory plus swap without a further limit, unlike usableTotal in
    // MemoryStatusFrom.
    out->commitTotal = out->totalPageFile;
    double a = out->availablePageFile;
    if (out->totalPhysical < a) a = out->totalPhysical;
    if (out->availableVirtual < a) a = out->availableVirtual;
    out->commitAvailable = a;
}

// Works in doubles so that adding the multiple cannot overflow 32 bits. With a multiple of
// 1048576, a value of 1048577 becomes 2097152 and 1048576 stays as it is.
double RoundUpToMultiple(uint32_t value, double multiple) {
    double v = static_cast<double>(value);
    double result = v;
    if (multiple != 0) result = multiple * std::floor((v + multiple - 1) / multiple);
    // A result of 0 is returned as 2 to the power 32, as if a 32-bit count had wrapped round, so
    // callers never receive 0.
    return result == 0 ? 4294967296.0 : result;
}
