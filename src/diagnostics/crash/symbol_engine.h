// The symbol engine: code addresses as text (module, demangled symbol and offset, source file and
// line) over the libdw session of this process; module identification for reports and dumps.
#pragma once
#include <cstddef>
#include <cstdint>

struct ModuleInfoRecord {
    uint64_t base = 0;
    uint32_t imageSize = 0, timeStamp = 0, checksum = 0, symbolCount = 0, symbolKind = 0;
    char moduleName[32] = {};
    char imageName[256] = {};
    char loadedImageName[256] = {};
};

struct SymbolRecord {
    uint64_t address = 0;
    uint32_t size = 0;
    char name[256] = {};
    uint32_t line = 0;
    char file[256] = {};
};

class ZWSym {
public:
    static constexpr int kMaxModules = 64;
    ZWSym(intptr_t userValue, intptr_t unused);  // neither is kept
    ~ZWSym();
    ZWSym(const ZWSym&) = delete;
    ZWSym& operator=(const ZWSym&) = delete;

    // Whether symbols can be had: the debugging session is made on the first call (and by every
    // other call that needs symbols), not when the engine is made.
    bool IsReady();
    bool IsModuleLoaded(uint64_t base) const;
    // Lists the module of the address (its symbols load on first use); its base, 0 on failure.
    uint64_t LoadSymbolsForAddress(uint64_t address);
    int GetModuleInfo(uint64_t address, ModuleInfoRecord* out);
    uint64_t GetModuleBase(uint64_t address);
    // 1 with the symbol (and line when known) of the address, 0 when none.
    int GetSymbolAndLine(uint64_t address, SymbolRecord* out, uint64_t* offset);
    // 1 with the address, size and shown name of the function or object of that name (as linked,
    // or as a traceback shows it: demangled, without parameters), 0 when there is none.
    int LookupSymbolByName(const char* name, SymbolRecord* out);
    // The source line of an address, 0 when unknown.
    uint32_t LineOfAddress(uint64_t address);
    // 1 with the symbol, its offset and the module prefix ("LIBC.SO.6!"; empty for the program).
    int DescribeAddress(uint64_t address, SymbolRecord* out, uint64_t* offset, char* prefix /*32*/);
    // The address as text, in a static buffer (1024 characters).
    const char* FormatAddress(uint64_t address, bool hexOffsets);
    uint64_t ProgramBase() const { return programBase_; }
    int ModuleCount() const { return count_; }
    const uint64_t* Modules() const { return modules_; }

private:
    uint64_t modules_[kMaxModules] = {};
    int count_ = 0;
    int capacity_ = 0;
    bool asked_ = false;
    bool ready_ = false;
    uint64_t programBase_ = 0;
};

// The one engine, made on the first call (at start-up); null when it cannot be made.
ZWSym* GetSymbolEngine();
// The engine when it has been made, without making it (for the crash path).
ZWSym* PeekSymbolEngine();
// While suspended, GetSymbolEngine and PeekSymbolEngine answer null, so that a report prints raw
// addresses: symbols need the memory allocator, which a fault inside it may hold locked.
void SuspendSymbolEngine(bool suspend);
// Whether the address lies in a function of the memory allocator (noted when the engine is made).
bool IsInMemoryAllocator(uint64_t address);

// Text of an address without symbols, in a static buffer: "NULL (%p)", "NULL+%08llX (%p)" or
// "NULL+%llu (%p)" below 0x1000, "<System> (%p)" inside a shared library, "%s (%p)" with a
// module prefix, else "<Unknown> (%p)".
const char* FormatRawAddress(uint64_t address, bool hexOffsets, const char* prefix);
// Into a caller's buffer (the crash path keeps its own).
size_t FormatRawAddressInto(char* out, size_t size, uint64_t address, bool hexOffsets, const char* prefix);

// The variable dump's nesting limit ([QNSetup] SymbolNesting, default 10).
void SetSymbolNesting(int limit);
int GetSymbolNesting();
