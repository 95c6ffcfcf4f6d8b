// The sampling profiler's tree of call sites, its thread and its outputs.
#include "diagnostics/sampler.h"

#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "diagnostics/base/diag_hooks.h"
#include "diagnostics/base/threads.h"
#include "diagnostics/crash/symbol_engine.h"
#include "diagnostics/crash/traceback.h"
#include "runtime/debuglog.h"

namespace {

// Merges captured call stacks into one tree of call paths with hit counts, and prints or saves
// that tree. A separate thread loops while gRun is set and, while gRecording is set too, hands
// each captured stack to SamplerRecord, which adds or counts one entry per frame. The entries sit
// in one fixed array and link to each other by index, with kNone as the end of a chain because 0
// is a valid index. InitSampler must supply the array before StartSampler does anything; printing
// and saving follow the same links from gRoots.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The children of an entry form a chain: firstChild leads to the first of them, nextSibling from
// one to the next.
struct SampleEntry {
    uint32_t parent, nextSibling, firstChild;
    uint64_t address;
    uint32_t hits;
    uint32_t zero[2];
};

SampleEntry* gEntries = nullptr;
uint32_t gCapacity = 0;
uint32_t gUsed = 0;
// Counts frames, not stacks: a stack that places five frames in the tree adds 5.
uint32_t gTotal = 0;
// Set when a new entry no longer fits. SamplerRecord then ignores whole stacks, even those whose
// path is already in the tree, until the buffer is set up anew.
bool gFull = false;
uint32_t gRoots = kNone;
std::atomic<bool> gRecording{false};
std::atomic<bool> gRun{true};
ZWThreadHandle gThread = nullptr;
std::atomic<uint32_t> gThreadId{0};
uintptr_t gRangeStart = 0;
size_t gRangeLength = 0;

uint32_t SamplerThread(void*) {
    // Published so that IsSamplerThread can recognise this thread; it goes back to 0 once the loop
    // has ended.
    gThreadId = ThreadCurrentId();
    while (gRun.load()) {
        if (gRecording.load()) {
            TaskTraceback record;
            if (CaptureThreadTraceback(&record) > 0) SamplerRecord(record.addresses, static_cast<int>(record.count));
        }
        // The longer sleep while nothing is recorded keeps the idle loop from using up the
        // processor.
        SleepEx(gRecording.load() ? 0 : 10, false);
    }
    gThreadId = 0;
    return 0;
}

void PrintEntries(uint32_t index, int depth, void (*output)(const char*), ZWSym* engine) {
    for (; index != kNone; index = gEntries[index].nextSibling) {
        const SampleEntry& e = gEntries[index];
        // Skipping the subtree hides no entry with 100 hits or more: a child is hit only right
        // after its parent in the same stack, so its count can't exceed the parent's.
        if (e.hits < 100) continue;
        char line[1200];
        // The width pads an empty string, so depth 3 indents the line by six spaces.
        snprintf(line, sizeof line, "%*s(%llu) %s\n", 2 * depth, "", static_cast<unsigned long long>(e.hits),
                 engine ? engine->FormatAddress(e.address, true) : "?");
        output(line);
        PrintEntries(e.firstChild, depth + 1, output, engine);
    }
}

void DebugOutput(const char* line) { DebugPrint("%s", line); }

// Writes a parent before its children, each line starting with its depth, from which a reader can
// rebuild the tree. The first failed write returns false through all levels of the recursion.
bool WriteEntries(FILE* file, uint32_t index, unsigned long long depth, ZWSym* engine) {
    for (; index != kNone; index = gEntries[index].nextSibling) {
        const SampleEntry& e = gEntries[index];
        SymbolRecord symbol;
        uint64_t offset = 0;
        char prefix[32] = {};
        int n;
        if (!engine || !engine->DescribeAddress(e.address, &symbol, &offset, prefix)) {
            n = fprintf(file, "%llu %llu %llu 0x%08llX <unknown>\n", depth, static_cast<unsigned long long>(e.hits), 0ull,
                        static_cast<unsigned long long>(e.address));
        } else if (symbol.line) {
            n = fprintf(file, "%llu %llu %llu %s %s\n", depth, static_cast<unsigned long long>(e.hits),
                        static_cast<unsigned long long>(symbol.line), symbol.name, symbol.file);
        } else if (offset) {
            // Without a source line the third column is 0 and the distance into the symbol follows
            // its name: offset 0x1A is written as +0000001A.
            n = fprintf(file, "%llu %llu %llu %s%s+%08llX %s\n", depth, static_cast<unsigned long long>(e.hits), 0ull, prefix,
                        symbol.name, static_cast<unsigned long long>(offset), symbol.file);
        } else {
            n = fprintf(file, "%llu %llu %llu %s%s %s\n", depth, static_cast<unsigned long long>(e.hits), 0ull, prefix, symbol.name,
                        symbol.file);
        }
        if (n < 0) return false;
        if (!WriteEntries(file, e.firstChild, depth + 1, engine)) return false;
        ThreadYield();
    }
    return true;
}

}  // namespace

bool InitSampler(size_t bytes) {
    gRecording = false;
    delete[] gEntries;
    gEntries = nullptr;
    gCapacity = gUsed = gTotal = 0;
    gFull = false;
    gRoots = kNone;
    // The budget counts kSampleEntryBytes per entry: 2800 bytes give 100 entries, while fewer than
    // 28 give none and end in the failure below.
    size_t capacity = bytes / kSampleEntryBytes;
    gEntries = capacity ? new (std::nothrow) SampleEntry[capacity]() : nullptr;
    if (!gEntries) {
        DebugPrintLine("***** Sampler init FAILED: could not allocate buffer space for %llu samples. *****",
                       static_cast<unsigned long long>(capacity));
        return false;
    }
    gCapacity = static_cast<uint32_t>(capacity);
    DebugPrintLine("Sampler: *** Enabling code profiling sampler. ***");
    return true;
}

void StartSampler() {
    if (!gEntries) return;
    if (!gThread) {
        // Must be set before the thread exists, or its loop could end at the first test.
        gRun = true;
        gThread = ZWCreateThread(SamplerThread, nullptr, 30000, 0, 2, nullptr);
    }
    if (gRecording.load()) return;
    gRecording = true;
    DebugPrintLine(gEntries ? "Sampler: Now recording samples." : "Sampler: Could not start recording samples.");
}

void StopSampler() {
    // The exchange lets only the call that really ends a recording print the figures; a second
    // stop does nothing.
    if (!gRecording.exchange(false)) return;
    // The 64-bit factor keeps the product from overflowing once gUsed passes about 42 million.
    unsigned long long fill = gCapacity ? gUsed * 100ull / gCapacity : 100;
    size_t bytes = gUsed * kSampleEntryBytes;
    DebugPrintLine("Sampler: Recording stopped at %llu%% (%llu samples, %llu unique, %llu KB).", fill,
                   static_cast<unsigned long long>(gTotal), static_cast<unsigned long long>(gUsed),
                   static_cast<unsigned long long>((bytes + 1023) / 1024));
}

bool IsSampling() { return gRecording.load(); }

void SetSamplerTaskRange(uintptr_t start, size_t length) {
    gRangeStart = start;
    gRangeLength = length;
}

// Walks the stack from its outermost frame inwards, so that stacks with the same callers share
// entries. With a task range set, the frame that falls inside it only switches recording on: for
// addresses {C, B, T, A} with T in the range, A and T are left out, B becomes a root and C its
// child.
void SamplerRecord(const uintptr_t* addresses, int count) {
    if (!gEntries || count <= 0 || gFull) return;
    bool inside = gRangeLength == 0;
    uint32_t parent = kNone;
    for (int i = count - 1; i >= 0; --i) {
        uintptr_t address = addresses[i];
        if (!inside) {
            // Only frames inside a task count: recording starts after the task's entry.
            if (address >= gRangeStart && address < gRangeStart + gRangeLength) inside = true;
            continue;
        }
        // Points at the link that starts the chain to search, so roots and children are found and
        // inserted by the same code.
        uint32_t* head = parent == kNone ? &gRoots : &gEntries[parent].firstChild;
        uint32_t found = kNone;
        for (uint32_t e = *head; e != kNone; e = gEntries[e].nextSibling)
            if (gEntries[e].address == address) {
                found = e;
                break;
            }
        if (found != kNone) {
            ++gEntries[found].hits;
        } else {
            // The frames placed so far keep their hits; only the inner rest of this path is
            // dropped.
            if (gUsed >= gCapacity) {
                gFull = true;
                return;
            }
            found = gUsed++;
            // The new entry goes to the front of its chain, so it must take over the old *head as
            // its sibling before *head is changed.
            gEntries[found] = SampleEntry{parent, *head, kNone, address, 1, {0, 0}};
            *head = found;
        }
        ++gTotal;
        parent = found;
    }
}

void PrintSampleTree(void (*output)(const char* line)) {
    if (!gEntries || !output) return;
    PrintEntries(gRoots, 1, output, GetSymbolEngine());
}

void EndSampler(bool print) {
    gRun = false;
    if (print) PrintSampleTree(DebugOutput);
}

int SaveSamples(const char* path) {
    StopSampler();
    DebugPrintLine("Sampler: Saving recorded samples -- please wait...");
    ZWSym* engine = GetSymbolEngine();
    if (!engine || !gEntries) return 8;
    ThreadYield();
    std::string name = path ? path : "samples.qns";
    FILE* file = fopen(name.c_str(), "wb");
    if (!file) {
        // 0 means saved, so an open that fails without setting errno must still give a nonzero
        // code.
        int error = errno ? errno : 5;
        DebugPrintLine("Sampler: Could not save samples as %s.", "samples.qns");
        return error;
    }
    bool ok = fprintf(file, "%s %llu %llu %llu\n", "QNsd", 2ull, static_cast<unsigned long long>(gTotal),
                      static_cast<unsigned long long>(gUsed)) >= 0;
    ok = ok && WriteEntries(file, gRoots, 0, engine);
    // fclose stands first so that it runs even after a failed write; it flushes the buffer and can
    // itself be the call that fails.
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        remove(name.c_str());
        DebugPrintLine("Sampler: Could not save samples as %s.", "samples.qns");
        return 5;
    }
    DebugPrintLine("Sampler: Recorded samples saved as %s.", "samples.qns");
    return 0;
}

// Only clears the flags and doesn't wait: the thread leaves when it next tests gRun.
void KillSampler() {
    gRecording = false;
    gRun = false;
}

bool IsSamplerThread() { return gThreadId.load() != 0 && gThreadId.load() == ThreadCurrentId(); }

SamplerFigures GetSamplerFigures() { return SamplerFigures{gTotal, gUsed, gCapacity, gUsed * kSampleEntryBytes, gFull}; }

void FreeSamplerForTest() {
    KillSampler();
    if (gThread) {
        uint32_t code = 0;
        // The thread writes to gEntries, so it has to be gone before the array is deleted.
        WaitThreadExit(gThread, &code);
        CloseThreadHandle(gThread);
        gThread = nullptr;
    }
    delete[] gEntries;
    gEntries = nullptr;
    gCapacity = gUsed = gTotal = 0;
    gFull = false;
    gRoots = kNone;
}
