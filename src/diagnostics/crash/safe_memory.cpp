// Fault-free reads through process_vm_readv and a static snapshot of /proc/self/maps.
#include "diagnostics/crash/safe_memory.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// Answers questions about addresses from two sources: SafeRead asks the kernel to copy the bytes,
// while the other tests search a table parsed from /proc/self/maps. RefreshMappings fills that
// table through ParseLine, which puts path texts in a shared pool and keeps only their offsets.
// Look-ups go through LookupOrRefresh, which re-reads the maps once on a miss. The table, pool and
// read buffer are static and refilled in place, so results that point into them hold only until
// the next refresh.
constexpr int kMaxMappings = 1024;
constexpr size_t kPathPool = 96 * 1024;

struct Mapping {
    uintptr_t start, end;
    uint64_t offset;
    uint8_t perms;  // 1 read, 2 write, 4 execute
    uint32_t path;  // offset into the pool
};

Mapping gMappings[kMaxMappings];
int gMappingCount = 0;
char gPaths[kPathPool];
size_t gPathUsed = 0;
char gReadBuffer[64 * 1024];
char gProgramPath[1024];
std::atomic<bool> gRefreshing{false};

// Moves p past the digits it takes; with no digit it returns 0 and leaves p where it was. "1f-"
// gives 1 * 16 + 15 = 31 and stops at the dash.
uintptr_t ParseHex(const char*& p, const char* end) {
    uintptr_t v = 0;
    while (p < end) {
        char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + static_cast<uintptr_t>(d);
        ++p;
    }
    return v;
}

void SkipBlanks(const char*& p, const char* end) {
    while (p < end && *p == ' ') ++p;
}
void SkipField(const char*& p, const char* end) {
    while (p < end && *p != ' ' && *p != '\n') ++p;
    SkipBlanks(p, end);
}

uint32_t StorePath(const char* text, size_t length) {
    if (length == 0) return 0;  // offset 0 holds the empty text
    // A path that no longer fits is stored as the empty text, so its mapping stays in the table
    // but looks anonymous.
    if (gPathUsed + length + 1 > kPathPool) return 0;
    uint32_t at = static_cast<uint32_t>(gPathUsed);
    memcpy(gPaths + gPathUsed, text, length);
    gPaths[gPathUsed + length] = '\0';
    gPathUsed += length + 1;
    return at;
}

void ParseLine(const char* p, const char* end) {
    if (gMappingCount >= kMaxMappings) return;
    Mapping m{};
    m.start = ParseHex(p, end);
    if (p >= end || *p != '-') return;
    ++p;
    m.end = ParseHex(p, end);
    SkipBlanks(p, end);
    if (end - p < 4) return;
    // "r-xp" gives 1 | 0 | 4 = 5; the fourth letter (private or shared) is not kept.
    m.perms = static_cast<uint8_t>((p[0] == 'r' ? 1 : 0) | (p[1] == 'w' ? 2 : 0) | (p[2] == 'x' ? 4 : 0));
    SkipField(p, end);
    m.offset = ParseHex(p, end);
    // ParseHex stops on the blank after the offset. Without this step the first SkipField would
    // use itself up on that blank, and the inode would end up in the path.
    SkipBlanks(p, end);
    SkipField(p, end);  // device
    SkipField(p, end);  // inode
    const char* pathStart = p;
    while (p < end && *p != '\n') ++p;
    m.path = StorePath(pathStart, static_cast<size_t>(p - pathStart));
    gMappings[gMappingCount++] = m;
}

void ReadProgramPath() {
    if (gProgramPath[0]) return;
    // readlink does not terminate its result, so one byte is held back for the zero. A failure
    // leaves the text empty, and the next refresh tries again.
    ssize_t n = readlink("/proc/self/exe", gProgramPath, sizeof gProgramPath - 1);
    gProgramPath[n > 0 ? n : 0] = '\0';
}

const Mapping* Lookup(uintptr_t address) {
    for (int i = 0; i < gMappingCount; ++i) {
        if (address >= gMappings[i].start && address < gMappings[i].end) return &gMappings[i];
    }
    return nullptr;
}

const Mapping* LookupOrRefresh(uintptr_t address) {
    if (const Mapping* m = Lookup(address)) return m;
    RefreshMappings();
    return Lookup(address);
}

}  // namespace

void RefreshMappings() {
    // One refresh at a time; a second caller keeps the snapshot as it is.
    bool expected = false;
    // Returns instead of waiting: a signal handler that interrupted a refresh on its own thread
    // would otherwise wait forever.
    if (!gRefreshing.compare_exchange_strong(expected, true)) return;
    ReadProgramPath();
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    // When the file cannot be opened, the previous snapshot stays in use.
    if (fd >= 0) {
        gMappingCount = 0;
        gPathUsed = 1;
        gPaths[0] = '\0';
        size_t carried = 0;
        for (;;) {
            ssize_t n = read(fd, gReadBuffer + carried, sizeof gReadBuffer - carried);
            if (n <= 0) break;
            size_t have = carried + static_cast<size_t>(n);
            size_t start = 0;
            for (size_t i = 0; i < have; ++i) {
                if (gReadBuffer[i] == '\n') {
                    ParseLine(gReadBuffer + start, gReadBuffer + i);
                    start = i + 1;
                }
            }
            carried = have - start;
            // With a full buffer the next read would ask for 0 bytes, get 0 and end the loop
            // early.
            if (carried == sizeof gReadBuffer) carried = 0;  // a line longer than the buffer is dropped
            // The unfinished last line moves to the front so that the next read continues it; the
            // two areas may overlap, hence memmove.
            memmove(gReadBuffer, gReadBuffer + start, carried);
        }
        close(fd);
    }
    gRefreshing.store(false);
}

bool SafeRead(uintptr_t address, void* out, size_t size) {
    if (size == 0) return true;
    if (address == 0 || address + size < address) return false;
    struct iovec local = {out, size};
    struct iovec remote = {reinterpret_cast<void*>(address), size};
    ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    // A failed or short copy counts as false, though out may already be partly written.
    return n == static_cast<ssize_t>(size);
}

// Reads the range in pieces into a small stack buffer: 600 bytes take 256, 256 and 88. A size of 0
// is true for any address but null.
bool IsReadableRange(uintptr_t address, size_t size) {
    if (address == 0) return false;
    uint8_t chunk[256];
    while (size > 0) {
        size_t n = size < sizeof chunk ? size : sizeof chunk;
        if (!SafeRead(address, chunk, n)) return false;
        address += n;
        size -= n;
    }
    return true;
}

bool IsWritableRange(uintptr_t address, size_t size) {
    if (address == 0 || address + size < address) return false;
    uintptr_t at = address;
    // A size of 0 still tests one byte.
    uintptr_t end = address + (size ? size : 1);
    while (at < end) {
        const Mapping* m = LookupOrRefresh(at);
        if (!m || !(m->perms & 2)) return false;
        // Goes on at the mapping's end, so a range may span adjacent writable mappings but no gap.
        at = m->end;
    }
    return true;
}

bool IsExecutableAddress(uintptr_t address) {
    if (address == 0) return false;
    const Mapping* m = LookupOrRefresh(address);
    return m && (m->perms & 4);
}

namespace {
void Describe(const Mapping* m, MappingInfo* out) {
        out->start = m->start;
        out->end = m->end;
        out->fileOffset = m->offset;
        out->readable = m->perms & 1;
        out->writable = m->perms & 2;
        out->executable = m->perms & 4;
        out->path = gPaths + m->path;
}
}  // namespace

bool FindMapping(uintptr_t address, MappingInfo* out) {
    const Mapping* m = LookupOrRefresh(address);
    if (!m) return false;
    if (out) Describe(m, out);
    return true;
}

int MappingCount() { return gMappingCount; }

bool MappingAt(int index, MappingInfo* out) {
    if (index < 0 || index >= gMappingCount) return false;
    if (out) Describe(&gMappings[index], out);
    return true;
}

uintptr_t GetProgramLoadAddress() {
    if (gMappingCount == 0) RefreshMappings();
    uintptr_t lowest = 0;
    for (int i = 0; i < gMappingCount; ++i) {
        // The program's file is usually mapped in several pieces; 0 marks that none has been found
        // yet.
        if (strcmp(gPaths + gMappings[i].path, gProgramPath) == 0 && (lowest == 0 || gMappings[i].start < lowest))
            lowest = gMappings[i].start;
    }
    return lowest;
}

bool IsInSharedLibrary(uintptr_t address) {
    const Mapping* m = LookupOrRefresh(address);
    if (!m) return false;
    const char* path = gPaths + m->path;
    // The slash rules out anonymous mappings and kernel names such as [stack].
    return path[0] == '/' && strcmp(path, gProgramPath) != 0;
}
