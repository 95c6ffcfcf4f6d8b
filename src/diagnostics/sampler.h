// The sampling profiler: a thread of its own samples the main thread's call stack and builds a
// tree of call paths with hit counts, printed to the debug log or saved as "samples.qns".
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kSampleEntryBytes = 28;  // the size each entry counts for

bool InitSampler(size_t bytes);
void StartSampler();
void StopSampler();
bool IsSampling();
void SetSamplerTaskRange(uintptr_t start, size_t length);
void EndSampler(bool print);
// Path null: "samples.qns" in the current folder. 0 or an error code.
int SaveSamples(const char* path);
void KillSampler();
bool IsSamplerThread();

// Records one captured stack (innermost first).
void SamplerRecord(const uintptr_t* addresses, int count);
// The tree, depth first, entries below 100 hits left out with their subtrees.
void PrintSampleTree(void (*output)(const char* line));
struct SamplerFigures {
    uint32_t totalSamples, entriesUsed, capacity;
    size_t bytesUsed;
    bool bufferFull;
};
SamplerFigures GetSamplerFigures();
void FreeSamplerForTest();
