// Buffer pools and the process-wide pool of 8,000-byte print buffers.
#include "diagnostics/base/printbuffer.h"

#include <cstdlib>
#include <cstring>

#include "diagnostics/base/locks.h"

namespace {

// All pools share one lock; a zero-initialised static, so it works before any constructor runs.
CriticalLock gPoolLock;
// Null until InitPrintBufferPool succeeds; if creation fails it stays null and the next
// GetPrintBuffer tries again.
CBufferPool* gPrintPool = nullptr;

// Scoped hold of the pool lock, so each early return in the pool methods lets it go.
class PoolLockHolder {
public:
    PoolLockHolder() { CriticalLockEnter(&gPoolLock); }
    ~PoolLockHolder() { CriticalLockLeave(&gPoolLock); }
};

bool IsValid(const CBufferPool* pool) { return pool && pool->magic == CBufferPool::kMagic; }

}  // namespace

CBufferPool* CBufferPool::Create(int32_t bufferSize) {
    if (bufferSize <= 0) return nullptr;
    auto* pool = static_cast<CBufferPool*>(calloc(1, sizeof(CBufferPool)));
    if (!pool) return nullptr;
    // Zeroed entries mean free and without a buffer; Take allocates each buffer when its entry is
    // first used.
    pool->entries = static_cast<Entry*>(calloc(kStep, sizeof(Entry)));
    if (!pool->entries) {
        free(pool);
        return nullptr;
    }
    pool->magic = kMagic;
    pool->bufferSize = bufferSize;
    pool->capacity = kStep;
    pool->freeCount = kStep;
    return pool;
}

// Hands out the lowest free entry, or grows the array when freeCount is 0. The index is set to -1
// first and gets its real value only on success.
char* CBufferPool::Take(CBufferPool** poolVar, int32_t* index) {
    if (index) *index = -1;
    PoolLockHolder hold;
    if (!poolVar || !IsValid(*poolVar) || !index) return nullptr;
    CBufferPool* pool = *poolVar;
    uint32_t slot = 0;
    if (pool->freeCount > 0) {
        while (slot < pool->capacity && pool->entries[slot].inUse) ++slot;
        if (slot == pool->capacity) return nullptr;
    } else {
        // Indexes are handed out as int32_t, so the capacity must not pass 0x7FFFFFFF.
        if (pool->capacity > 0x7FFFFFFFu - kStep) return nullptr;
        uint32_t newCapacity = pool->capacity + kStep;
        auto* grown = static_cast<Entry*>(realloc(pool->entries, sizeof(Entry) * newCapacity));
        // A failed realloc leaves the old array valid, and the pool has not been changed yet.
        if (!grown) return nullptr;
        // realloc leaves the added part undefined; zeroing it marks the 256 new entries free and
        // without buffers.
        memset(grown + pool->capacity, 0, sizeof(Entry) * kStep);
        pool->entries = grown;
        // The first new entry is taken: growing from 256 gives slot 256, capacity 512 and, after
        // the take, 255 free.
        slot = pool->capacity;
        pool->capacity = newCapacity;
        pool->freeCount += kStep;
    }
    Entry& e = pool->entries[slot];
    if (!e.buffer) {
        e.buffer = static_cast<char*>(malloc(static_cast<size_t>(pool->bufferSize)));
        // Returning before inUse and freeCount change keeps the entry free for a later try.
        if (!e.buffer) return nullptr;
    }
    e.inUse = 1;
    --pool->freeCount;
    *index = static_cast<int32_t>(slot);
    return e.buffer;
}

void CBufferPool::Give(CBufferPool* pool, int32_t* index) {
    PoolLockHolder hold;
    if (!IsValid(pool) || !index || *index < 0) return;
    uint32_t slot = static_cast<uint32_t>(*index);
    // An entry that is already free is skipped, so giving it twice in a row cannot raise freeCount
    // twice.
    if (slot >= pool->capacity || !pool->entries[slot].inUse) return;
    pool->entries[slot].inUse = 0;
    ++pool->freeCount;
}

void CBufferPool::Destroy(CBufferPool** poolVar) {
    PoolLockHolder hold;
    if (!poolVar) return;
    CBufferPool* pool = *poolVar;
    *poolVar = nullptr;
    if (!IsValid(pool)) return;
    // Buffers still in use are freed too, so their holders must be done with them before this
    // call. Entries never used hold null, which free ignores.
    for (uint32_t i = 0; i < pool->capacity; ++i) free(pool->entries[i].buffer);
    free(pool->entries);
    pool->magic = 0;
    free(pool);
}

void InitPrintBufferPool() {
    {
        PoolLockHolder hold;
        if (!gPrintPool) gPrintPool = CBufferPool::Create(kPrintBufferSize);
    }
    PoolLockHolder once;
}

char* GetPrintBuffer(int32_t* token) {
    if (!gPrintPool) InitPrintBufferPool();
    int32_t index = -1;
    char* buffer = CBufferPool::Take(&gPrintPool, &index);
    if (token) *token = index;
    if (!token && buffer) {
        // Without a token the buffer could never be given back.
        CBufferPool::Give(gPrintPool, &index);
        return nullptr;
    }
    return buffer;
}

// Resetting the token to -1 makes a second release with the same token do nothing, as Give ignores
// negative indexes.
void ReleasePrintBuffer(int32_t* token) {
    if (!token) return;
    CBufferPool::Give(gPrintPool, token);
    *token = -1;
}

CBufferPool* GetPrintBufferPool() { return gPrintPool; }
