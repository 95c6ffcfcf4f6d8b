// The block cache shared by all disk files: files are read in blocks of 16,384 bytes, each block
// read from disk once and kept while it stays in the cache (least recently used blocks go first,
// heavily used ones are aged before they go).
#pragma once
#include <cstdint>

class CDiskFile;

constexpr int64_t kCacheBlockSize = 16384;
constexpr uint64_t kCacheBlockBytesWithHeader = 16432;
constexpr uint64_t kDefaultCacheBlockLimit = 1024;

// Drops every block of one file.
void FlushFileCache(CDiskFile* file);
// Evicts blocks while the cache is over its limit (at most 10 per call).
void TrimCache();
void GetCacheSize(uint64_t* bytesInUse, uint64_t* limitBytes);
void SetCacheLimit(uint64_t bytes);
void FreeAllCacheBlocks();

// Observations for tests and benchmarks.
struct CacheCounters {
    uint64_t blocksInUse = 0;
    uint64_t blockLimit = 0;
    uint64_t totalHits = 0;
    uint64_t diskReads = 0;   // block reads from disk since the start
};
CacheCounters GetCacheCounters();
// Number of blocks of this file in the cache, and the valid length of the block holding
// `offset` (-1 when that block is not cached).
uint64_t CachedBlockCount(CDiskFile* file);
int64_t CachedBlockValidLength(CDiskFile* file, int64_t offset);
// Test hook: sets the block limit directly (no lower bound), 0 restores the default.
void SetCacheBlockLimitForTest(uint64_t blocks);
