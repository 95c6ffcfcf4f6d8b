// What the framework knows about the machine: platform, version, processors and capability
// flags (one global record), readable system and processor texts, processor clock, memory figures.
#pragma once
#include <cstddef>
#include <cstdint>

class CSystemInfo {
public:
    // Platform codes. This system reports itself as a member of the NT-like family (5): threads,
    // 32-bit file API and a preemptive kernel are all there.
    static constexpr int32_t kPlatformWin32s = 3, kPlatformWindows = 4, kPlatformNT = 5, kPlatformUnknown = -1;
    static constexpr uint32_t kFlagAlways = 0x08, kFlagWin32 = 0x10, kFlagNT = 0x20;

    CSystemInfo();  // reads the running system (uname, sysconf)
    ~CSystemInfo() {}
    int32_t GetPlatform() const { return platform_; }
    uint32_t GetVersion() const { return version_; }  // major * 1000 + minor
    uint32_t GetProcessorCount() const { return processors_; }
    uint32_t HasFlags(uint32_t mask) const { return flags_ & mask; }
    int32_t IsValid() const { return valid_; }

    // System text (e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64") and processor text
    // ("8 processors installed running at 2400 MHz"); each copied when its buffer is given and its
    // size is not 0, cut to size - 1 characters and terminated.
    void GetOSName(char* systemText, size_t systemSize, char* cpuText, size_t cpuSize) const;
    // "Running %s" and "[%s]" to the debug log.
    void LogOSName() const;

    // Fills the record from raw version facts (the rules that turn a version into platform,
    // version number and flags); used by the constructor and by tests.
    struct VersionFacts {
        bool queryOk = true;
        int32_t platformId = 2;  // 0 Win32s, 1 Windows 95/98, 2 NT, other: unknown
        uint32_t major = 0, minor = 0, build = 0;
        uint32_t processors = 1;
    };
    void FillFrom(const VersionFacts& facts);

private:
    int32_t valid_ = 0;
    int32_t platform_ = kPlatformUnknown;
    uint32_t version_ = 0;
    uint32_t processors_ = 0;
    uint32_t flags_ = 0;
};
// The global record, made before first use.
const CSystemInfo& GetSystemInfo();

// Facts from which the system texts of the Windows family are formed; FormatWindowsOSName
// applies the naming rules to them (kept so that reports read alike on both families).
struct WindowsVersionFacts {
    bool basicOk = true;      // basic version query succeeded
    bool extendedOk = true;   // suite mask and product type are known
    int32_t platformId = 2;   // 0 Win32s, 1 Windows 95/98, 2 NT
    uint32_t major = 0, minor = 0, build = 0;
    const char* servicePack = "";
    uint16_t suiteMask = 0;
    uint8_t productType = 1;  // 1 workstation, 2 domain controller, 3 server
    bool serverR2 = false;
};
void FormatWindowsOSName(const WindowsVersionFacts& facts, uint32_t processors, uint32_t mhz,
                         char* systemText, size_t systemSize, char* cpuText, size_t cpuSize);
// "%lu processor%s installed[ running at %lu MHz]"
void FormatProcessorText(uint32_t processors, uint32_t mhz, char* out, size_t size);

class CCpuSpeed {
public:
    // Kind 1 and 0: the (never filled) second and third figures; 2: the system's figure; any other
    // kind: the system's figure when known, else the third.
    static uint32_t GetMHz(int kind, bool force);
    static void Read();  // from cpufreq or /proc/cpuinfo
    static void SetForTest(uint32_t mhz);
};

struct MemoryStatus {  // bytes, each clamped to 32 bits
    uint32_t usableTotal, usableAvailable, totalPhysical, availablePhysical;
    uint32_t totalPageFile, availablePageFile, totalVirtual, availableVirtual;
};
struct MemoryFigures {  // bytes
    double commitTotal, commitAvailable, totalPhysical, availablePhysical;
    double totalPageFile, availablePageFile, totalVirtual, availableVirtual;
};
// Raw figures of the machine and the process, as the system reports them (64-bit bytes).
struct RawMemoryFacts {
    uint64_t totalPhysical, availablePhysical, totalSwap, availableSwap, totalVirtual, availableVirtual;
};
bool ReadRawMemoryFacts(RawMemoryFacts* out);
void MemoryStatusFrom(const RawMemoryFacts& raw, MemoryStatus* out);
void GetMemoryStatus(MemoryStatus* out);
void GetMemoryFigures(MemoryFigures* out);
// Fallback form of the figures, from the 32-bit status (rounding the totals up to whole MB).
void MemoryFiguresFromStatus(const MemoryStatus& status, MemoryFigures* out);
// The value is taken as an unsigned 32-bit byte count (figures above 2 GB stay positive); a result
// of exactly 0 is given as 4,294,967,296.
double RoundUpToMultiple(uint32_t value, double multiple);
