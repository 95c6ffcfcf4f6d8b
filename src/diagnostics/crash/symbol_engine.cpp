// Symbol engine over libdw: module list, demangled names, DWARF lines, address texts.
#include "diagnostics/crash/symbol_engine.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/crash/debug_library.h"
#include "diagnostics/crash/safe_format.h"
#include "diagnostics/crash/safe_memory.h"

namespace {

const char* BaseName(const char* path);

ZWSym* gEngine = nullptr;
bool gEngineTried = false;
std::atomic<bool> gSuspended{false};

struct CodeRange {
    uint64_t start, end;
};
constexpr int kMaxAllocatorRanges = 512;
CodeRange gAllocatorRanges[kMaxAllocatorRanges];
int gAllocatorRangeCount = 0;

// A name holding one of the allocator's name parts. One walk over the name, comparing at a letter
// only the parts whose first two letters are there (rarely any): start-up asks this of every symbol
// of the C library, and trying each part that starts with the letter at hand was a third of a
// scheduled run's own instructions over an empty folder.
constexpr const char* kAllocatorNameParts[] = {"malloc", "free",   "calloc", "realloc",   "memalign", "valloc",
                                               "tcache", "unlink_chunk", "_int_", "Allocator", "arena"};
constexpr int kAllocatorNamePartCount = static_cast<int>(sizeof kAllocatorNameParts / sizeof *kAllocatorNameParts);
static_assert(kAllocatorNamePartCount <= 16, "the parts at a letter are kept in 16 bits");

// For each byte, the parts (bit i: kAllocatorNameParts[i]) whose letter `at` it is.
constexpr std::array<uint16_t, 256> AllocatorPartsWithLetter(int at) {
    std::array<uint16_t, 256> parts{};
    for (int i = 0; i < kAllocatorNamePartCount; ++i)
        parts[static_cast<unsigned char>(kAllocatorNameParts[i][at])] |= static_cast<uint16_t>(1u << i);
    return parts;
}

bool IsAllocatorName(const char* name) {
    static constexpr std::array<uint16_t, 256> kFirst = AllocatorPartsWithLetter(0);
    static constexpr std::array<uint16_t, 256> kSecond = AllocatorPartsWithLetter(1);
    if (!*name) return false;
    for (const char* at = name; at[1]; ++at) {
        unsigned parts = kFirst[static_cast<unsigned char>(at[0])] & kSecond[static_cast<unsigned char>(at[1])];
        for (; parts != 0; parts &= parts - 1) {
            const char* part = kAllocatorNameParts[__builtin_ctz(parts)];
            if (strncmp(at + 2, part + 2, strlen(part) - 2) == 0) return true;
        }
    }
    return false;
}

bool IsAllocatorLibrary(const char* base) {
    return strncmp(base, "libc.so", 7) == 0 || strncmp(base, "libasan", 7) == 0 || strncmp(base, "libjemalloc", 11) == 0 ||
           strncmp(base, "libtcmalloc", 11) == 0;
}

// The number of symbols of a loaded object's dynamic symbol table: from its hash table, or from
// the highest symbol its GNU hash table reaches.
size_t DynamicSymbolCount(const uint32_t* hash, const uint32_t* gnuHash) {
    if (hash) return hash[1];
    if (!gnuHash) return 0;
    const uint32_t buckets = gnuHash[0], first = gnuHash[1], bloomWords = gnuHash[2];
    const auto* bucket = reinterpret_cast<const uint32_t*>(reinterpret_cast<const ElfW(Addr)*>(gnuHash + 4) + bloomWords);
    const uint32_t* chain = bucket + buckets;
    uint32_t last = 0;
    for (uint32_t b = 0; b < buckets; ++b) last = std::max(last, bucket[b]);
    if (last < first) return first;
    while ((chain[last - first] & 1u) == 0) ++last;
    return size_t{last} + 1;
}

// The allocator's functions in the C library (or a replacement allocator), by address range, from
// the loaded objects' dynamic symbol tables in memory: no file is read and no debugging session
// made, so that this can be done at start-up for nothing, before a crash needs it.
int NoteAllocatorObject(struct dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name ? BaseName(info->dlpi_name) : "";
    if (!IsAllocatorLibrary(name)) return 0;
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    if (!dynamic) return 0;
    // The loader relocates these entries to addresses; an object where it did not keeps offsets.
    auto place = [&](ElfW(Addr) value) { return value < info->dlpi_addr ? value + info->dlpi_addr : value; };
    const ElfW(Sym)* symbols = nullptr;
    const char* strings = nullptr;
    const uint32_t *hash = nullptr, *gnuHash = nullptr;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(place(d->d_un.d_ptr)); break;
        case DT_STRTAB: strings = reinterpret_cast<const char*>(place(d->d_un.d_ptr)); break;
        case DT_HASH: hash = reinterpret_cast<const uint32_t*>(place(d->d_un.d_ptr)); break;
        case DT_GNU_HASH: gnuHash = reinterpret_cast<const uint32_t*>(place(d->d_un.d_ptr)); break;
        default: break;
        }
    }
    if (!symbols || !strings) return 0;
    const size_t count = DynamicSymbolCount(hash, gnuHash);
    for (size_t i = 1; i < count && gAllocatorRangeCount < kMaxAllocatorRanges; ++i) {
        const ElfW(Sym)& sym = symbols[i];
        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF || sym.st_value == 0) continue;
        if (!IsAllocatorName(strings + sym.st_name)) continue;
        const uint64_t address = info->dlpi_addr + sym.st_value;
        gAllocatorRanges[gAllocatorRangeCount++] = {address, address + (sym.st_size ? sym.st_size : 1)};
    }
    return 0;
}
int gNestingLimit = 10;
char gAddressText[1024];
char gRawText[128];
char gPrefix[32];
SymbolRecord gRecord;

const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The demangled name without its parameter list, as a bare function name reads in a traceback.
void CleanName(const char* raw, char* out, size_t size) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const char* name = status == 0 && demangled ? demangled : raw;
    size_t n = strlen(name);
    if (n > 0 && name[n - 1] == ')') {
        int depth = 0;
        for (size_t i = n; i-- > 0;) {
            if (name[i] == ')') ++depth;
            else if (name[i] == '(' && --depth == 0) {
                if (i < 8 || strncmp(name + i - 8, "operator", 8) != 0) n = i;
                break;
            }
        }
    }
    if (n >= size) n = size - 1;
    memcpy(out, name, n);
    out[n] = '\0';
    free(demangled);
}

Dwfl_Module* ModuleOf(Dwfl* session, uint64_t address) {
    Dwfl_Module* mod = dwfl_addrmodule(session, address);
    if (!mod && IsExecutableAddress(address)) {
        // A library loaded after the session was made.
        RefreshDebugLibraryModules();
        mod = dwfl_addrmodule(session, address);
    }
    return mod;
}

// Function symbols of a module sorted by address: the library's own look-up scans the whole
// symbol table on every call, far too slow for tracebacks of a large program.
struct IndexedSymbol {
    uint64_t address;
    uint64_t size;
    int index;
};
std::unordered_map<Dwfl_Module*, std::vector<IndexedSymbol>>* gSymbolIndex = nullptr;

const std::vector<IndexedSymbol>& SymbolIndexOf(Dwfl_Module* mod) {
    if (!gSymbolIndex) gSymbolIndex = new std::unordered_map<Dwfl_Module*, std::vector<IndexedSymbol>>();
    auto found = gSymbolIndex->find(mod);
    if (found != gSymbolIndex->end()) return found->second;
    std::vector<IndexedSymbol>& list = (*gSymbolIndex)[mod];
    int count = dwfl_module_getsymtab(mod);
    for (int i = 1; i < count; ++i) {
        GElf_Sym sym;
        GElf_Addr address = 0;
        if (!dwfl_module_getsym_info(mod, i, &sym, &address, nullptr, nullptr, nullptr)) continue;
        if (GELF_ST_TYPE(sym.st_info) != STT_FUNC || address == 0 || sym.st_shndx == SHN_UNDEF) continue;
        list.push_back({address, sym.st_size, i});
    }
    std::sort(list.begin(), list.end(), [](const IndexedSymbol& a, const IndexedSymbol& b) {
        return a.address != b.address ? a.address < b.address : a.size > b.size;
    });
    return list;
}

// The function symbol whose extent holds the address; null when the index has none.
const char* IndexedSymbolAt(Dwfl_Module* mod, uint64_t address, GElf_Off* offset, GElf_Sym* sym) {
    const std::vector<IndexedSymbol>& list = SymbolIndexOf(mod);
    auto it = std::upper_bound(list.begin(), list.end(), address,
                               [](uint64_t a, const IndexedSymbol& e) { return a < e.address; });
    if (it == list.begin()) return nullptr;
    --it;
    if (address >= it->address + (it->size ? it->size : 1)) return nullptr;
    GElf_Addr symbolAddress = 0;
    const char* name = dwfl_module_getsym_info(mod, it->index, sym, &symbolAddress, nullptr, nullptr, nullptr);
    if (name) *offset = address - symbolAddress;
    return name;
}

}  // namespace

ZWSym::ZWSym(intptr_t, intptr_t) {
    // Made at start-up, and so cheap: the debugging session over the process's modules and the
    // program's symbols and lines are made when first asked for (the first traceback, or a
    // crash), not here. What a crash needs before it may ask (whether it faulted inside the
    // allocator) is noted now from memory.
    capacity_ = kMaxModules;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetSymbolEngine), &info) && info.dli_fbase)
        programBase_ = reinterpret_cast<uintptr_t>(info.dli_fbase);
    if (gAllocatorRangeCount == 0) dl_iterate_phdr(NoteAllocatorObject, nullptr);
    gNestingLimit = DiagSettingInt("QNSetup", "SymbolNesting", gNestingLimit);
}

bool ZWSym::IsReady() {
    if (!asked_) {
        ready_ = DebugLibrarySession() != nullptr;
        // A session not made because the library was busy is asked for again on the next look-up.
        asked_ = ready_ || IsDebugLibrarySessionTried() || IsDebugLibraryUnloaded();
        if (ready_ && programBase_ == 0) programBase_ = LoadSymbolsForAddress(reinterpret_cast<uintptr_t>(&GetSymbolEngine));
    }
    return ready_;
}

ZWSym::~ZWSym() { count_ = 0; }

bool ZWSym::IsModuleLoaded(uint64_t base) const {
    for (int i = 0; i < count_; ++i)
        if (modules_[i] == base) return true;
    return false;
}

uint64_t ZWSym::LoadSymbolsForAddress(uint64_t address) {
    if (!IsReady()) return 0;
    DebugLibraryHold hold;
    if (!hold.Held()) return 0;
    Dwfl* session = DebugLibrarySession();
    if (!session) return 0;
    Dwfl_Module* mod = ModuleOf(session, address);
    if (!mod) return 0;
    Dwarf_Addr start = 0;
    dwfl_module_info(mod, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!IsModuleLoaded(start)) {
        if (count_ >= kMaxModules) return 0;  // further modules print raw
        modules_[count_++] = start;
    }
    return start;
}

int ZWSym::GetModuleInfo(uint64_t address, ModuleInfoRecord* out) {
    if (!IsReady()) return 0;
    uint64_t base = LoadSymbolsForAddress(address);
    if (!base) return 0;
    DebugLibraryHold hold;
    if (!hold.Held()) return 0;
    Dwfl* session = DebugLibrarySession();
    Dwfl_Module* mod = session ? ModuleOf(session, address) : nullptr;
    if (!mod) return 0;
    Dwarf_Addr start = 0, end = 0;
    const char* name = dwfl_module_info(mod, nullptr, &start, &end, nullptr, nullptr, nullptr, nullptr);
    if (out) {
        *out = ModuleInfoRecord{};
        out->base = start;
        out->imageSize = static_cast<uint32_t>(end - start);
        int symbols = dwfl_module_getsymtab(mod);
        out->symbolCount = symbols > 0 ? static_cast<uint32_t>(symbols) : 0;
        out->symbolKind = 0;
        const char* path = name ? name : "";
        SafeCopy(out->moduleName, sizeof out->moduleName, BaseName(path));
        SafeCopy(out->imageName, sizeof out->imageName, path);
        SafeCopy(out->loadedImageName, sizeof out->loadedImageName, path);
    }
    return 1;
}

uint64_t ZWSym::GetModuleBase(uint64_t address) {
    ModuleInfoRecord info;
    return GetModuleInfo(address, &info) ? info.base : 0;
}

namespace {

struct NameSearch {
    const char* name;
    bool demangled;  // compare the names as a traceback shows them
    SymbolRecord* out;
    bool found;
};

// A module's functions and objects: the first whose name matches ends the walk.
int FindNamedSymbol(Dwfl_Module* mod, void**, const char*, Dwarf_Addr, void* arg) {
    auto* search = static_cast<NameSearch*>(arg);
    const int count = dwfl_module_getsymtab(mod);
    for (int i = 1; i < count; ++i) {
        GElf_Sym sym;
        GElf_Addr address = 0;
        const char* raw = dwfl_module_getsym_info(mod, i, &sym, &address, nullptr, nullptr, nullptr);
        if (!raw || address == 0 || sym.st_shndx == SHN_UNDEF) continue;
        const int type = GELF_ST_TYPE(sym.st_info);
        if (type != STT_FUNC && type != STT_OBJECT) continue;
        char shown[256];
        const char* name = raw;
        if (search->demangled) {
            CleanName(raw, shown, sizeof shown);
            name = shown;
        }
        if (strcmp(name, search->name) != 0) continue;
        search->out->address = address;
        search->out->size = static_cast<uint32_t>(sym.st_size);
        CleanName(raw, search->out->name, sizeof search->out->name);
        search->found = true;
        return DWARF_CB_ABORT;
    }
    return DWARF_CB_OK;
}

}  // namespace

int ZWSym::LookupSymbolByName(const char* name, SymbolRecord* out) {
    SymbolRecord record;
    if (out) *out = record;
    if (!name || !*name || !IsReady()) return 0;
    DebugLibraryHold hold;
    if (!hold.Held()) return 0;
    Dwfl* session = DebugLibrarySession();
    if (!session) return 0;
    // The name as linked first, then as a traceback shows it (demangled, without parameters).
    for (bool demangled : {false, true}) {
        NameSearch search{name, demangled, &record, false};
        dwfl_getmodules(session, FindNamedSymbol, &search, 0);
        if (search.found) {
            if (out) *out = record;
            return 1;
        }
    }
    return 0;
}

int ZWSym::GetSymbolAndLine(uint64_t address, SymbolRecord* out, uint64_t* offset) {
    SymbolRecord record;
    if (offset) *offset = 0;
    if (out) *out = record;
    if (!IsReady()) return 0;
    DebugLibraryHold hold;
    if (!hold.Held()) return 0;
    Dwfl* session = DebugLibrarySession();
    Dwfl_Module* mod = session ? ModuleOf(session, address) : nullptr;
    if (!mod) return 0;
    GElf_Off symbolOffset = 0;
    GElf_Sym sym{};
    const char* name = IndexedSymbolAt(mod, address, &symbolOffset, &sym);
    if (!name) name = dwfl_module_addrinfo(mod, address, &symbolOffset, &sym, nullptr, nullptr, nullptr);
    if (!name) return 0;
    CleanName(name, record.name, sizeof record.name);
    record.address = address - symbolOffset;
    record.size = static_cast<uint32_t>(sym.st_size);
    Dwfl_Line* line = dwfl_module_getsrc(mod, address);
    Dwarf_Addr lineAddress = 0;
    if (line && dwfl_lineinfo(line, &lineAddress, nullptr, nullptr, nullptr, nullptr) && lineAddress >= address &&
        address > 0) {
        // The address is the first byte of its line, as a return address right after a call can
        // be: the call belongs to the line before.
        if (Dwfl_Line* previous = dwfl_module_getsrc(mod, address - 1)) line = previous;
    }
    if (line) {
        int lineNumber = 0;
        const char* file = dwfl_lineinfo(line, &lineAddress, &lineNumber, nullptr, nullptr, nullptr);
        if (file) {
            SafeCopy(record.file, sizeof record.file, file);
            record.line = lineNumber > 0 ? static_cast<uint32_t>(lineNumber) : 0;
        }
    }
    if (out) *out = record;
    if (offset) *offset = symbolOffset;
    return 1;
}

uint32_t ZWSym::LineOfAddress(uint64_t address) {
    if (!IsReady()) return 0;
    DebugLibraryHold hold;
    if (!hold.Held()) return 0;
    Dwfl* session = DebugLibrarySession();
    Dwfl_Module* mod = session ? dwfl_addrmodule(session, address) : nullptr;
    Dwfl_Line* line = mod ? dwfl_module_getsrc(mod, address) : nullptr;
    int lineNumber = 0;
    if (!line || !dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr)) return 0;
    return lineNumber > 0 ? static_cast<uint32_t>(lineNumber) : 0;
}

int ZWSym::DescribeAddress(uint64_t address, SymbolRecord* out, uint64_t* offset, char* prefix) {
    if (!IsReady()) return 0;
    char* destination = prefix ? prefix : gPrefix;
    destination[0] = '\0';
    ModuleInfoRecord info;
    if (GetModuleInfo(address, &info) && info.base != programBase_) {
        size_t n = SafeCopy(destination, 31, info.moduleName);
        for (size_t i = 0; i < n; ++i) destination[i] = static_cast<char>(toupper(static_cast<unsigned char>(destination[i])));
        destination[n] = '!';
        destination[n + 1] = '\0';
    }
    uint64_t symbolOffset = 0;
    if (!GetSymbolAndLine(address, &gRecord, &symbolOffset)) return 0;
    if (out) *out = gRecord;
    if (offset) *offset = symbolOffset;
    return 1;
}

const char* ZWSym::FormatAddress(uint64_t address, bool hexOffsets) {
    char prefix[32];
    SymbolRecord record;
    uint64_t offset = 0;
    void* pointer = reinterpret_cast<void*>(address);
    if (!DescribeAddress(address, &record, &offset, prefix)) {
        FormatRawAddressInto(gAddressText, sizeof gAddressText, address, hexOffsets, IsReady() ? prefix : "");
        return gAddressText;
    }
    size_t n;
    if (offset == 0) n = SafeFormat(gAddressText, sizeof gAddressText, "%s%s (%p)", prefix, record.name, pointer);
    else if (hexOffsets)
        n = SafeFormat(gAddressText, sizeof gAddressText, "%s%s+%08llX (%p)", prefix, record.name,
                       static_cast<unsigned long long>(offset), pointer);
    else
        n = SafeFormat(gAddressText, sizeof gAddressText, "%s%s+%llu (%p)", prefix, record.name,
                       static_cast<unsigned long long>(offset), pointer);
    // The source line once, as the debug information gives it (a line counted from the function's
    // start said nothing more, and "line 0" less).
    if (record.file[0]) {
        SafeFormat(gAddressText + n, sizeof gAddressText - n, " [%s, line %llu]", record.file,
                   static_cast<unsigned long long>(record.line));
    }
    return gAddressText;
}

ZWSym* GetSymbolEngine() {
    if (gSuspended.load()) return nullptr;
    if (!gEngine && !gEngineTried) {
        gEngineTried = true;
        gEngine = new (std::nothrow) ZWSym(0, -1);
    }
    return gEngine;
}

ZWSym* PeekSymbolEngine() { return gSuspended.load() ? nullptr : gEngine; }

void SuspendSymbolEngine(bool suspend) { gSuspended.store(suspend); }

bool IsInMemoryAllocator(uint64_t address) {
    for (int i = 0; i < gAllocatorRangeCount; ++i)
        if (address >= gAllocatorRanges[i].start && address < gAllocatorRanges[i].end) return true;
    return false;
}

size_t FormatRawAddressInto(char* out, size_t size, uint64_t address, bool hexOffsets, const char* prefix) {
    void* pointer = reinterpret_cast<void*>(address);
    if (address == 0) return SafeFormat(out, size, "NULL (%p)", pointer);
    if (address < 0x1000)
        return SafeFormat(out, size, hexOffsets ? "NULL+%08llX (%p)" : "NULL+%llu (%p)", static_cast<unsigned long long>(address),
                          pointer);
    if (IsInSharedLibrary(address)) return SafeFormat(out, size, "<System> (%p)", pointer);
    if (prefix && prefix[0]) return SafeFormat(out, size, "%s (%p)", prefix, pointer);
    return SafeFormat(out, size, "<Unknown> (%p)", pointer);
}

const char* FormatRawAddress(uint64_t address, bool hexOffsets, const char* prefix) {
    FormatRawAddressInto(gRawText, sizeof gRawText, address, hexOffsets, prefix);
    return gRawText;
}

void SetSymbolNesting(int limit) { gNestingLimit = limit; }
int GetSymbolNesting() { return gNestingLimit; }
