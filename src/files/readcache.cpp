// The shared block cache of the disk files and the transfers that go through it: ReadAt, WriteAt,
// ReadAtExact, Read and Write. Offsets are 64-bit; all cache state belongs to the one thread that
// runs the file layer.
#include "files/readcache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "diagnostics/base/tasks.h"
#include "files/diskfile.h"
#include "files/fs_internal.h"
#include "files/fslog.h"
#include "runtime/services/hashtable.h"

struct CacheBlock {
    CDiskFile* owner = nullptr;
    CacheBlock* next = nullptr;
    CacheBlock* prev = nullptr;
    uint64_t hits = 0;
    int64_t offset = 0;
    int64_t validLength = 0;
    bool readInProgress = false;
    bool discard = false;
    bool linked = false;
    uintptr_t waiter = 0;
    char data[kCacheBlockSize];
};

// The blocks of one file in a hash table of block pointers, hashed by block number
// (offset / 16,384). Inserts and removals pass a pointer to the block pointer; look-ups pass a
// pointer to the wanted block number.
namespace {

uint64_t BlockHash(const void* key, uint32_t, void*, int operation) {
    if (operation == kHashLookup) return static_cast<uint64_t>(*static_cast<const int64_t*>(key));
    const CacheBlock* block = *static_cast<CacheBlock* const*>(key);
    return static_cast<uint64_t>(block->offset / kCacheBlockSize);
}

bool BlockCompare(const void* key, uint32_t, const void* record, uint32_t, void*, int operation) {
    const CacheBlock* stored = *static_cast<CacheBlock* const*>(record);
    if (operation == kHashLookup) return stored->offset / kCacheBlockSize == *static_cast<const int64_t*>(key);
    const CacheBlock* block = *static_cast<CacheBlock* const*>(key);
    if (operation == kHashRemove) return stored == block;
    return stored->offset / kCacheBlockSize == block->offset / kCacheBlockSize;
}

}  // namespace

struct FileBlockIndex {
    CHashTable table{sizeof(CacheBlock*), 3, 500, BlockHash, BlockCompare, nullptr};

    CacheBlock* Find(int64_t blockNumber) {
        CacheBlock* block = nullptr;
        if (!table.Lookup(&blockNumber, sizeof(blockNumber), &block, sizeof(block))) return nullptr;
        return block;
    }
    bool Insert(CacheBlock* block) { return table.Insert(&block, sizeof(block)); }
    void Remove(CacheBlock* block) { table.Remove(&block, sizeof(block)); }
    uint64_t Count() const { return table.Count(); }
    std::vector<CacheBlock*> All() {
        std::vector<CacheBlock*> blocks;
        blocks.reserve(static_cast<size_t>(table.Count()));
        CHashIterator it;
        it.Attach(&table);
        const void* data = nullptr;
        uint32_t length = 0;
        while (it.NextRef(&data, &length)) {
            if (length == sizeof(CacheBlock*)) blocks.push_back(*static_cast<CacheBlock* const*>(data));
        }
        return blocks;
    }
};

FileBlockIndex* NewFileBlockIndex() { return new (std::nothrow) FileBlockIndex(); }
void DeleteFileBlockIndex(FileBlockIndex* index) { delete index; }

namespace {

struct CacheState {
    CacheBlock* head = nullptr;  // most recently used
    CacheBlock* tail = nullptr;  // least recently used
    CacheBlock* freeList = nullptr;
    uint64_t blockCount = 0;
    uint64_t totalHits = 0;
    uint64_t blockLimit = kDefaultCacheBlockLimit;
    uint64_t diskReads = 0;
    uint64_t generation = 0;  // advances whenever a block leaves its file
};

CacheState gCache;

// Requests larger than this go straight to the disk: caching them would only push every other
// file's blocks out and hold the whole request in memory twice.
constexpr int64_t kLargeReadBytes = 64 * kCacheBlockSize;

void Unlink(CacheBlock* b) {
    if (!b->linked) return;
    if (b->prev) b->prev->next = b->next;
    else gCache.head = b->next;
    if (b->next) b->next->prev = b->prev;
    else gCache.tail = b->prev;
    b->next = b->prev = nullptr;
    b->linked = false;
}

void TouchBlock(CacheBlock* b) {
    if (gCache.head == b) return;
    Unlink(b);
    b->hits++;
    gCache.totalHits++;
    b->next = gCache.head;
    b->prev = nullptr;
    if (gCache.head) gCache.head->prev = b;
    gCache.head = b;
    if (!gCache.tail) gCache.tail = b;
    b->linked = true;
}

bool CanFreeBlock(const CacheBlock* b) {
    return !b->readInProgress && !(b->owner && b->owner->ReadsInProgress() > 0);
}

void FreeCacheMeta(CacheBlock* b) {
    if (!b) return;
    if (b->readInProgress) {
        b->discard = true;
        b->owner = nullptr;
        FileLogLine("FreeCacheMeta removing cache item with outstanding read.  Called from:");
        FileLogTraceback();
        return;
    }
    gCache.generation++;
    Unlink(b);
    if (b->owner && b->owner->BlockIndex()) b->owner->BlockIndex()->Remove(b);
    b->owner = nullptr;
    gCache.totalHits -= b->hits <= gCache.totalHits ? b->hits : gCache.totalHits;
    gCache.blockCount--;
    b->next = gCache.freeList;
    gCache.freeList = b;
}

CacheBlock* AllocCacheBlock(CDiskFile* file) {
    TrimCache();
    CacheBlock* b = gCache.freeList;
    if (b) {
        gCache.freeList = b->next;
    } else {
        b = static_cast<CacheBlock*>(::operator new(sizeof(CacheBlock), std::nothrow));
        if (!b) return nullptr;
    }
    gCache.blockCount++;
    // Only the header: the data is overwritten by the read that fills the block, and clearing all
    // 16 KB first cost a fifth of a fresh read's time.
    b->owner = file;
    b->next = b->prev = nullptr;
    b->hits = 0;
    b->offset = 0;
    b->validLength = 0;
    b->readInProgress = b->discard = b->linked = false;
    b->waiter = 0;
    return b;
}

void LogInvalid(CDiskFile* file, const char* format, int64_t value) {
    std::string path = file->FullPath();
    FileLogLine(format, static_cast<long long>(value), path.empty() ? "(unknown)" : path.c_str());
}

}  // namespace

void TrimCache() {
    if (gCache.blockCount <= gCache.blockLimit) return;
    uint64_t steps = (gCache.blockCount - gCache.blockLimit) / 10 + 1;
    if (steps > 10) steps = 10;
    for (uint64_t i = 0; i < steps; ++i) {
        if (gCache.blockCount <= gCache.blockLimit || !gCache.tail) break;
        CacheBlock* b = gCache.tail;
        uint64_t average = gCache.blockCount ? gCache.totalHits / gCache.blockCount : 0;
        if (b->hits > 2 * average) {
            uint64_t reduce = b->hits / 8 + 2;
            if (reduce > b->hits) reduce = b->hits;
            b->hits -= reduce;
            gCache.totalHits -= reduce <= gCache.totalHits ? reduce : gCache.totalHits;
            TouchBlock(b);
            continue;
        }
        if (!CanFreeBlock(b)) {
            TouchBlock(b);
            b = gCache.tail;
            if (!b || !CanFreeBlock(b)) break;
        }
        FreeCacheMeta(b);
    }
}

void FlushFileCache(CDiskFile* file) {
    if (!file || !file->BlockIndex() || file->BlockIndex()->Count() == 0) return;
    for (CacheBlock* b : file->BlockIndex()->All()) {
        if (b->readInProgress) b->discard = true;
        else FreeCacheMeta(b);
        ZWTaskYieldIfDue(10);
    }
}

void GetCacheSize(uint64_t* bytesInUse, uint64_t* limitBytes) {
    if (bytesInUse) *bytesInUse = gCache.blockCount * kCacheBlockBytesWithHeader;
    if (limitBytes) *limitBytes = gCache.blockLimit * kCacheBlockBytesWithHeader;
}

void SetCacheLimit(uint64_t bytes) {
    uint64_t blocks = bytes / kCacheBlockBytesWithHeader;
    gCache.blockLimit = blocks < kDefaultCacheBlockLimit ? kDefaultCacheBlockLimit : blocks;
}

void SetCacheBlockLimitForTest(uint64_t blocks) {
    gCache.blockLimit = blocks == 0 ? kDefaultCacheBlockLimit : blocks;
}

void FreeAllCacheBlocks() {
    for (CacheBlock* b = gCache.head; b;) {
        CacheBlock* next = b->next;
        if (CanFreeBlock(b)) FreeCacheMeta(b);
        else b->discard = true;
        b = next;
    }
    while (gCache.freeList) {
        CacheBlock* b = gCache.freeList;
        gCache.freeList = b->next;
        ::operator delete(b);
    }
}

CacheCounters GetCacheCounters() {
    return CacheCounters{gCache.blockCount, gCache.blockLimit, gCache.totalHits, gCache.diskReads};
}

uint64_t CachedBlockCount(CDiskFile* file) {
    return file && file->BlockIndex() ? file->BlockIndex()->Count() : 0;
}

int64_t CachedBlockValidLength(CDiskFile* file, int64_t offset) {
    if (!file || !file->BlockIndex() || offset < 0) return -1;
    CacheBlock* b = file->BlockIndex()->Find(offset / kCacheBlockSize);
    return b ? b->validLength : -1;
}

// ---- transfers ----

StatusCode CDiskFile::ReadAt(void* buffer, int64_t* count, int64_t offset, int32_t mode) {
    if (!count) return kFsInvalid;
    int64_t wanted = *count;
    *count = 0;
    StatusCode result = 0;
    readsInProgress_++;
    char* out = static_cast<char*>(buffer);
    int64_t off = offset;
    int64_t end = 0;
    bool ready = false;
    if (wanted == 0) {
    } else if (wanted < 0 || !buffer) {
        result = kFsInvalid;
        LogInvalid(this, "Invalid length (%lld) reading file: %s", wanted);
    } else if (mode != 0 && mode != kSeekFromCurrent && mode != kAtAbsoluteKeepPosition) {
        result = kFsInvalid;
        LogInvalid(this, "Invalid seek options (%lld) reading file: %s", mode);
    } else if (mode == kSeekFromCurrent && __builtin_add_overflow(offset, position_, &off)) {
        result = kFsEndOfFile;
    } else if (off < 0) {
        result = kFsInvalid;
        LogInvalid(this, "Invalid offset (%lld) reading file: %s", off);
    } else if (!IsOpen()) {
        result = kFsNotOpen;
    } else if (__builtin_add_overflow(off, wanted, &end) || wanted > kLargeReadBytes || !blockIndex_) {
        int64_t n = wanted;
        result = RawReadAt(out, &n, off);
        *count = n;
        if (result == 0 && n < wanted) result = kFsEndOfFile;
    } else {
        ready = true;
    }
    if (ready) {
        // Make every block of the range present.
        bool direct = false;
        int64_t firstBlock = off / kCacheBlockSize;
        int64_t lastBlock = (end + kCacheBlockSize - 1) / kCacheBlockSize;
        // The blocks of the range, kept for the copy so that each is looked up once.
        CacheBlock* range[kLargeReadBytes / kCacheBlockSize + 2];
        bool complete = false;
        while (!complete && !direct) {
            complete = true;
            for (int64_t n = firstBlock; n < lastBlock; ++n) {
                CacheBlock* b = blockIndex_->Find(n);
                range[n - firstBlock] = b;
                if (b && b->readInProgress) {
                    // Only another task could be reading it; none runs here, but wait the way one would.
                    uintptr_t previous = b->waiter;
                    b->waiter = static_cast<uintptr_t>(ZWTaskGetCurrent());
                    ZWTaskWait(-1);
                    ZWTaskWake(previous, 0x10000);
                    complete = false;
                    continue;
                }
                if (b) {
                    TouchBlock(b);
                    continue;
                }
                StatusCode loaded = 0;
                b = LoadCacheBlock(n, &loaded);
                if (b) {
                    range[n - firstBlock] = b;
                    continue;
                }
                // The cache cannot take it: the whole request is read from the disk instead.
                int64_t got = wanted;
                result = RawReadAt(out, &got, off);
                *count = got;
                if (result == 0 && got < wanted) result = kFsEndOfFile;
                direct = true;
                break;
            }
        }
        if (!direct) {
            // Copy out.
            int64_t cur = off;
            while (cur < off + wanted) {
                CacheBlock* b = range[cur / kCacheBlockSize - firstBlock];
                if (b && (b->owner != this || b->offset != (cur / kCacheBlockSize) * kCacheBlockSize)) b = nullptr;
                if (!b) {
                    FileLogLine("Error: CDiskFile::ReadAt() - Data not all in cache.");
                    result = kFsInvalid;
                    wanted = cur - off;
                    break;
                }
                int64_t inBlock = cur - b->offset;
                int64_t available = b->validLength - inBlock;
                if (available < 0) available = 0;
                int64_t rest = off + wanted - cur;
                if (available >= rest) {
                    available = rest;
                } else if (b->validLength < kCacheBlockSize) {
                    wanted = cur - off + available;
                    result = kFsEndOfFile;
                }
                std::memcpy(out + (cur - off), b->data + inBlock, static_cast<size_t>(available));
                cur += available;
                if (available == 0) break;
            }
            *count = wanted;
        }
    }
    readsInProgress_--;
    ZWTaskLimitIO(CachedIOLimit());
    TrimCache();
    return result;
}

CacheBlock* CDiskFile::LoadCacheBlock(int64_t n, StatusCode* result) {
    *result = 0;
    CacheBlock* b = AllocCacheBlock(this);
    bool ok = b != nullptr;
    if (ok) {
        b->validLength = kCacheBlockSize;
        b->offset = n * kCacheBlockSize;
        TouchBlock(b);
        ok = blockIndex_->Insert(b);
    }
    if (ok) {
        StatusCode r;
        do {
            b->discard = false;
            b->readInProgress = true;
            int64_t got = kCacheBlockSize;
            r = RawReadAt(b->data, &got, b->offset);
            gCache.diskReads++;
            b->validLength = got;
            b->readInProgress = false;
        } while ((r == 0 || r == kFsEndOfFile) && b->discard);
        if (r != 0 && r != kFsEndOfFile) {
            ok = false;
            *result = r;
        }
        ZWTaskWake(b->waiter, 0x10000);
        b->waiter = 0;
    }
    if (!ok) {
        if (b) FreeCacheMeta(b);
        return nullptr;
    }
    return b;
}

StatusCode CDiskFile::ViewCachedBytes(int64_t offset, const char** data, int64_t* available) {
    *data = nullptr;
    *available = 0;
    if (!IsOpen()) return kFsNotOpen;
    if (offset < 0 || !blockIndex_) return kFsInvalid;
    const int64_t n = offset / kCacheBlockSize;
    // Lines are read one after another from the same block: the block of the last view is taken
    // again without a look-up while no block has left any file since.
    CacheBlock* b = nullptr;
    if (lastView_ && lastViewGeneration_ == gCache.generation) {
        CacheBlock* last = static_cast<CacheBlock*>(lastView_);
        if (last->owner == this && last->offset == n * kCacheBlockSize) b = last;
    }
    if (!b) b = blockIndex_->Find(n);
    if (b && b->readInProgress) return kFsInvalid;  // the caller reads the ordinary way
    if (b) {
        TouchBlock(b);
    } else {
        // Reading on from the block just read through line by line: that block is let go and its
        // memory, still in the processor's cache, takes the next block. A log read from start to
        // end then neither cycles through the whole cache (a fifth slower) nor pushes other
        // files' blocks out.
        if (lastView_ && lastViewGeneration_ == gCache.generation) {
            CacheBlock* last = static_cast<CacheBlock*>(lastView_);
            if (last->owner == this && last->offset == (n - 1) * kCacheBlockSize && CanFreeBlock(last))
                FreeCacheMeta(last);
        }
        readsInProgress_++;
        StatusCode r = 0;
        b = LoadCacheBlock(n, &r);
        readsInProgress_--;
        if (!b) return r ? r : kFsInvalid;
        // One block came from the disk: the point at which a plain read lets other tasks run.
        ZWTaskLimitIO(CachedIOLimit());
        TrimCache();
        // Trimming never takes the most recently used block, but look again to be sure.
        b = blockIndex_->Find(n);
        if (!b) return kFsInvalid;
    }
    lastView_ = b;
    lastViewGeneration_ = gCache.generation;
    const int64_t inBlock = offset - b->offset;
    if (inBlock < b->validLength) {
        *data = b->data + inBlock;
        *available = b->validLength - inBlock;
    }
    return 0;
}

StatusCode CDiskFile::WriteAt(const void* buffer, int64_t count, int64_t offset, int32_t mode) {
    if (writesInProgress_ != 0) nestedWrite_ = true;
    writesInProgress_++;
    TrimCache();
    StatusCode result = RawWriteAt(buffer, count, offset, mode);
    int64_t end = 0;
    // A write that failed, even in part, may have left the disk different from the bytes given:
    // the file's blocks are dropped rather than updated, so later reads show what the disk holds.
    if (result != 0 || offset < 0 || count < 0 || __builtin_add_overflow(offset, count, &end) || mode != 0 ||
        !blockIndex_) {
        FlushFileCache(this);
    } else if (count > 0) {
        const char* in = static_cast<const char*>(buffer);
        for (int64_t n = offset / kCacheBlockSize; n <= end / kCacheBlockSize; ++n) {
            CacheBlock* b = blockIndex_->Find(n);
            if (!b) continue;
            if (b->readInProgress) {
                b->discard = true;
                continue;
            }
            if (nestedWrite_) {
                FreeCacheMeta(b);
                continue;
            }
            int64_t start, length;
            if (b->offset >= offset) {
                start = 0;
                length = std::min<int64_t>(kCacheBlockSize, end - b->offset);
            } else {
                start = offset - b->offset;
                length = std::min<int64_t>(kCacheBlockSize - start, count);
            }
            if (length <= 0) continue;
            if (start > b->validLength) {
                FreeCacheMeta(b);  // the write would leave a gap in the block
                continue;
            }
            std::memcpy(b->data + start, in + (b->offset + start - offset), static_cast<size_t>(length));
            if (start + length > b->validLength) b->validLength = start + length;
        }
    }
    if (--writesInProgress_ == 0) nestedWrite_ = false;
    return result;
}

StatusCode CDiskFile::ReadAtExact(void* buffer, int64_t* count, int64_t offset, int32_t mode) {
    int64_t wanted = count ? *count : 0;
    StatusCode result = ReadAt(buffer, count, offset, mode);
    if (result == 0 && count && *count < wanted) result = kFsBadArgument;
    return result;
}

StatusCode CDiskFile::Read(void* buffer, int64_t* count) {
    StatusCode result = ReadAt(buffer, count, position_, 0);
    if (count && *count > 0) position_ += *count;
    return result;
}

StatusCode CDiskFile::Write(const void* buffer, int64_t count) {
    int64_t old = position_;
    StatusCode result = WriteAt(buffer, count, old, 0);
    int64_t moved;
    if (count > 0 && !__builtin_add_overflow(old, count, &moved)) position_ = moved;
    return result;
}
