// Plain memory blocks with the heap checks switched by the [Debug] settings: guarded blocks,
// pointer plausibility, and logging of every allocation at the verbose levels.
#include "runtime/memblock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "diagnostics/base/locks.h"
#include "diagnostics/base/tasks.h"
#include "runtime/debuglog.h"
#include "runtime/diagnostic_hooks.h"
#include "runtime/services/settings.h"

namespace {

// CheckFreeMem compares these two marks to tell an intact guarded block from a damaged one, and
// writes the freed pair over them just before the memory goes back to the platform.
constexpr uint32_t kHeaderSignature = 0xBEEFFEED;
constexpr uint32_t kFooterSignature = 0xFEEDBEEF;
constexpr uint32_t kFreedHeader = 0xBAADFBEE;
constexpr uint32_t kFreedFooter = 0xBAADFEED;
// The guard header is 16 bytes (signature, spare word, 64-bit size) so that the caller's bytes
// keep the platform allocator's 16-byte alignment.
constexpr size_t kGuardHeader = 16;
constexpr size_t kGuardFooter = 4;
// Widening by this much on both sides makes the address range a coarse filter. Passing it does not
// prove that a pointer is a live block.
constexpr size_t kRangeSlack = 65536;
constexpr size_t kFreedMemoryMax = 65536;

// The thread that holds this lock must be able to take it again: AllocBlock holds it while it
// calls ReadHeapDebugSettings, and FreeBlock while it calls CheckFreeMem, and both take it
// themselves.
CriticalLock gHeapLock;  // zero-initialised; set up on first use

HeapDebugSettings gSettings;
bool gCheckFreeRead = false;
// Set while a setting is being looked up. If the lookup itself allocates through AllocBlock, the
// nested call sees the flag and goes on with the present values instead of starting another
// lookup.
bool gReadingSettings = false;
// Above zero while an allocation or free is being logged, so that blocks the logging itself may
// use are not logged in turn without end.
int gDepth = 0;

uintptr_t gLowest = UINTPTR_MAX;   // all ones: unset
uintptr_t gHighest = UINTPTR_MAX;

// Blocks handed out and not yet freed (pointer -> size; guarded ones flagged). The original
// checked pointers against a fixed 32-bit address ceiling, which would refuse every heap block on
// this platform; knowing the live blocks refuses exactly the pointers never handed out.
struct LiveBlock {
    // The size the caller asked for, before the rounding that AllocGuarded applies.
    size_t size;
    // When set, the key lies kGuardHeader bytes past the address malloc returned, so the key
    // itself must not be passed to free().
    bool guarded;
};
std::unordered_map<uintptr_t, LiveBlock>& LiveBlocks() {
    // Created on first use and never destroyed, so blocks can be allocated and freed during static
    // construction and destruction. Callers hold gHeapLock while they use the reference.
    static auto* blocks = new std::unordered_map<uintptr_t, LiveBlock>();
    return *blocks;
}
// Guarded blocks already freed, so that a second free is recognised without reading memory that
// went back to the platform.
std::unordered_set<uintptr_t>& FreedGuarded() {
    static auto* freed = new std::unordered_set<uintptr_t>();
    return *freed;
}

struct DepthGuard {
    DepthGuard() { ++gDepth; }
    ~DepthGuard() { --gDepth; }
};

// Refused frees are reported from the main thread only; on other threads the pointer is still
// refused, but silently.
bool ShouldReport() { return IsMainThread(); }

void ReportWithTraceback() {
    if (gSettings.heapTracebacks > 0) PrintCallerTraceback();
}

// The range only grows; freeing a block does not shrink it. A first block at 0x500000 of 0x100
// bytes gives 0x4F0000 to 0x510100.
void WidenRange(uintptr_t block, size_t size) {
    uintptr_t low = block > kRangeSlack ? block - kRangeSlack : 0;
    uintptr_t high = block + size + kRangeSlack;
    // On wrap-around the limit stops one short of UINTPTR_MAX, because that value means unset.
    if (high < block) high = UINTPTR_MAX - 1;
    if (gLowest == UINTPTR_MAX || low < gLowest) gLowest = low;
    if (gHighest == UINTPTR_MAX || high > gHighest) gHighest = high;
}

// Whether [p, p + length) lies in mappings of this process with the access asked for.
bool RangeAccessible(uintptr_t p, size_t length, bool needWrite) {
    FILE* maps = fopen("/proc/self/maps", "re");
    if (!maps) return false;
    uintptr_t cursor = p;
    uintptr_t end = p + length;
    if (end < p) {
        fclose(maps);
        return false;
    }
    char line[512];
    bool ok = false;
    while (fgets(line, sizeof line, maps)) {
        unsigned long long lo = 0, hi = 0;
        char perms[8] = {};
        if (sscanf(line, "%llx-%llx %7s", &lo, &hi, perms) != 3) continue;
        if (cursor >= lo && cursor < hi) {
            if (perms[0] != 'r' || (needWrite && perms[1] != 'w')) break;
            cursor = static_cast<uintptr_t>(hi);
            if (cursor >= end) {
                ok = true;
                break;
            }
        }
    }
    fclose(maps);
    return ok;
}

void ReadCheckFree() {
    if (gCheckFreeRead || gReadingSettings) return;
    gReadingSettings = true;
    gSettings.checkFree = GetSettingInt("Debug", "CheckFree", 0);
    gReadingSettings = false;
    gCheckFreeRead = true;
}

// The size is rounded up to a multiple of 4 and the footer follows directly. For n = 10, m is 12
// and 32 bytes are taken: header at 0, caller's bytes from 16, footer at 28. A size of 0 still
// yields a distinct block with both signatures.
void* AllocGuarded(size_t n) {
    size_t m = (n + 3) & ~static_cast<size_t>(3);
    // The first test catches the rounding wrapping past SIZE_MAX, the second the guard bytes doing
    // so.
    if (m < n || m > SIZE_MAX - kGuardHeader - kGuardFooter) return nullptr;
    unsigned char* raw = static_cast<unsigned char*>(malloc(m + kGuardHeader + kGuardFooter));
    if (!raw) return nullptr;
    uint32_t header = kHeaderSignature, spare = 0, footer = kFooterSignature;
    uint64_t size = m;
    memcpy(raw, &header, 4);
    memcpy(raw + 4, &spare, 4);
    memcpy(raw + 8, &size, 8);
    memcpy(raw + kGuardHeader + m, &footer, 4);
    return raw + kGuardHeader;
}

}  // namespace

void HeapLockEnter() { CriticalLockEnter(&gHeapLock); }
void HeapLockLeave() { CriticalLockLeave(&gHeapLock); }

// A heapChecks of -1 means the settings have not been read. The values go into locals first, so a
// nested call during the lookups still finds -1 and leaves through the gReadingSettings test.
void ReadHeapDebugSettings() {
    HeapLockHolder lock;
    ReadCheckFree();
    if (gSettings.heapChecks != -1 || gReadingSettings) return;
    gReadingSettings = true;
    int checks = GetSettingInt("Debug", "HeapChecks", 1);
    int tracebacks = GetSettingInt("Debug", "HeapTracebacks", checks != 0 ? 1 : 0);
    int locks = GetSettingInt("Debug", "HeapLocks", 0);
    int track = GetSettingInt("Debug", "TrackLockers", 0);
    gReadingSettings = false;
    // TrackLockers overrides whatever HeapLocks and HeapTracebacks were set to.
    if (track) {
        locks = 1;
        tracebacks = 1;
    }
    gSettings.heapChecks = checks;
    gSettings.heapTracebacks = tracebacks;
    gSettings.heapLocks = locks;
    gSettings.trackLockers = track;
}

HeapDebugSettings GetHeapDebugSettings() {
    HeapLockHolder lock;
    return gSettings;
}

void SetHeapDebugSettingsForTest(const HeapDebugSettings& settings) {
    HeapLockHolder lock;
    gSettings = settings;
    // Keeps ReadCheckFree from replacing the given checkFree with the configured one.
    gCheckFreeRead = true;
}

// The next allocation or free reads the configuration again. The live blocks and the address range
// are kept, since blocks handed out earlier still have to be freed.
void ResetHeapDebugSettingsForTest() {
    HeapLockHolder lock;
    gSettings = HeapDebugSettings{};
    gCheckFreeRead = false;
}

void* AllocBlock(size_t size) {
    HeapLockHolder lock;
    ReadHeapDebugSettings();
    // Guarding is decided for each block at allocation and recorded with it, because the setting
    // can change while the block is live.
    bool guarded = gSettings.checkFree != 0;
    void* block = guarded ? AllocGuarded(size) : malloc(size ? size : 1);
    if (!block) return nullptr;
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    LiveBlocks()[address] = LiveBlock{size, guarded};
    // The platform may hand out an address again after a guarded block there was freed. Without
    // this, the new block's proper free would be refused as a duplicate.
    FreedGuarded().erase(address);
    if (gDepth == 0 && gSettings.heapChecks >= 5 && ShouldReport()) {
        DepthGuard depth;
        DebugPrintLine("ZWAMEM: Allocated %u bytes at %p.", static_cast<uint32_t>(size), block);
    }
    WidenRange(address, size);
    return block;
}

void FreeBlock(void* p) {
    HeapLockHolder lock;
    ReadHeapDebugSettings();
    if (!p) return;
    if (gDepth == 0 && gSettings.heapChecks >= 5 && ShouldReport()) {
        DepthGuard depth;
        DebugPrintLine("ZWAMEM: Freeing memory at %p.", p);
    }
    if (gSettings.checkFree != 0) {
        CheckFreeMem(p);
        return;
    }
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    auto& live = LiveBlocks();
    auto it = live.find(address);
    if (gSettings.heapChecks >= 1) {
        // The range test alone would let through addresses near real blocks, so the pointer must
        // also be in the table. A refused pointer is left untouched.
        if (!IsPlausiblePointer(p, 0) || it == live.end()) {
            if (ShouldReport()) {
                DebugPrintLine("Error: Attempt to free invalid pointer (%p).", p);
                ReportWithTraceback();
            }
            return;
        }
    }
    if (it != live.end() && it->second.guarded) {
        // A guarded block made while CheckFree was on goes through its own check.
        CheckFreeMem(p);
        return;
    }
    if (it != live.end()) live.erase(it);
    free(p);
}

// oldSize comes from the caller and is not compared with the table, so it must be the block's true
// size. A newSize of 0 frees the block and returns null, except that a null p gets a one-byte
// block. When allocation fails the result is null and the old block stays valid and recorded.
void* ReallocBlock(void* p, size_t oldSize, size_t newSize) {
    HeapLockHolder lock;
    ReadHeapDebugSettings();
    // A first allocation through here is a block like any other, so that FreeBlock accepts it.
    if (!p) return AllocBlock(newSize ? newSize : 1);
    if (oldSize == newSize) return p;
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    auto& live = LiveBlocks();
    auto it = live.find(address);
    if (it != live.end() && it->second.guarded) {
        // Guarded blocks are moved by hand so that their signatures stay intact.
        if (newSize == 0) {
            FreeBlock(p);
            return nullptr;
        }
        // This inserts into the table and may invalidate the iterator found above, which is why it
        // is not used again on this path; FreeBlock does its own lookup.
        void* moved = AllocBlock(newSize);
        if (!moved) return nullptr;
        memcpy(moved, p, oldSize < newSize ? oldSize : newSize);
        FreeBlock(p);
        return moved;
    }
    if (newSize == 0) {
        if (it != live.end()) live.erase(it);
        free(p);
        return nullptr;
    }
    void* moved = realloc(p, newSize);
    if (!moved) return nullptr;
    if (it != live.end()) {
        // Erase comes before insert because realloc may return the same address; the other way
        // round would drop the new entry.
        live.erase(address);
        live[reinterpret_cast<uintptr_t>(moved)] = LiveBlock{newSize, false};
        WidenRange(reinterpret_cast<uintptr_t>(moved), newSize);
    }
    return moved;
}

// Checks build up with heapChecks: from 1 the address must be at least 256 and inside the known
// range, from 2 the bytes must be readable, from 3 also writable. Below 1 every pointer passes.
// The mapping checks read /proc/self/maps on each call, so the higher levels are slow.
bool IsPlausiblePointer(const void* pointer, size_t length) {
    HeapLockHolder lock;
    uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    int level = gSettings.heapChecks;
    if (level >= 1) {
        if (p < 256) return false;
        if (gLowest != UINTPTR_MAX && p < gLowest) return false;
        if (gHighest != UINTPTR_MAX && (p + length < p || p + length > gHighest)) return false;
    }
    // Only the mapping checks use this minimum; the range test above has already run with the
    // length as given.
    if (length == 0) length = 4;
    if (level >= 2 && !RangeAccessible(p, length, false)) return false;
    if (level >= 3 && !RangeAccessible(p, length, true)) return false;
    return true;
}

// The two tables are consulted before the header is read, so unknown addresses are never
// dereferenced. Any failed check returns without freeing, which leaves a damaged block allocated
// and in the table. Tracebacks here do not depend on heapTracebacks.
void CheckFreeMem(void* pointer) {
    HeapLockHolder lock;
    uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    bool report = ShouldReport();
    if (p < 256) {
        if (report) {
            DebugPrintLine("CheckFreeMem: Null-like pointer (%08llX) ignored.", static_cast<unsigned long long>(p));
            PrintCallerTraceback();
        }
        return;
    }
    if (FreedGuarded().count(p)) {
        if (report) {
            DebugPrintLine("CheckFreeMem: Duplicate free - ignored.");
            PrintCallerTraceback();
        }
        return;
    }
    auto& live = LiveBlocks();
    auto it = live.find(p);
    if (it == live.end() || !it->second.guarded) {
        // Not a guarded block of ours: its header cannot be read safely.
        if (report) {
            DebugPrintLine("CheckFreeMem: Bad pointer (%08llX) ignored.", static_cast<unsigned long long>(p - kGuardHeader));
            PrintCallerTraceback();
        }
        return;
    }
    unsigned char* raw = reinterpret_cast<unsigned char*>(p - kGuardHeader);
    uint32_t header;
    uint64_t size;
    memcpy(&header, raw, 4);
    memcpy(&size, raw + 8, 8);
    if (header == kFreedHeader) {
        if (report) {
            DebugPrintLine("CheckFreeMem: Duplicate free - ignored.");
            PrintCallerTraceback();
        }
        return;
    }
    if (header != kHeaderSignature) {
        if (report) {
            DebugPrintLine("CheckFreeMem: Bad header signature (%08X) ignored.", header);
            PrintCallerTraceback();
        }
        return;
    }
    // The header holds the rounded size and the table the requested one, so 10 is compared as 12.
    // This must come before the footer check, which uses the header's size to find the footer.
    size_t expected = (it->second.size + 3) & ~static_cast<size_t>(3);
    if (size != expected) {
        if (report) {
            DebugPrintLine("CheckFreeMem: Bad pointer allocation (%08llX) ignored.",
                           static_cast<unsigned long long>(p - kGuardHeader));
            PrintCallerTraceback();
        }
        return;
    }
    uint32_t footer;
    memcpy(&footer, raw + kGuardHeader + size, 4);
    if (footer != kFooterSignature) {
        if (report) {
            DebugPrintLine("CheckFreeMem: Bad footer signature (%08X) ignored.", footer);
            PrintCallerTraceback();
        }
        return;
    }
    uint32_t freedHeader = kFreedHeader, freedFooter = kFreedFooter;
    uint64_t zero = 0;
    memcpy(raw, &freedHeader, 4);
    memcpy(raw + 8, &zero, 8);
    memcpy(raw + kGuardHeader + size, &freedFooter, 4);
    live.erase(it);
    auto& freed = FreedGuarded();
    // Emptying the whole set bounds its memory. A second free of a block forgotten this way is
    // still refused, but by the live table and as a bad pointer.
    if (freed.size() >= kFreedMemoryMax) freed.clear();
    freed.insert(p);
    free(raw);
}

void* HeapNoteBlock(void* p) { return p; }
void* HeapForgetBlock(void* p) { return p; }
void HeapCompact() {}
void HeapValidate() {}
