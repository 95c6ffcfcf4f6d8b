// Plain (non-movable) memory blocks with optional checks: guarded blocks that catch double frees
// and overruns, and a plausibility test that refuses pointers never handed out.
#pragma once
#include <cstddef>
#include <cstdint>

// Allocates size bytes (a guarded block when [Debug] CheckFree is set); null on failure.
void* AllocBlock(size_t size);
// Frees a block from AllocBlock; null does nothing; a pointer that fails the checks is logged
// ("Error: Attempt to free invalid pointer (...)") and left alone.
void FreeBlock(void* p);
// Null p: a new plain block; equal sizes: p; newSize 0: frees p, null; otherwise resized (contents
// kept up to the smaller size), null on failure with the old block intact.
void* ReallocBlock(void* p, size_t oldSize, size_t newSize);
// The checks of the current HeapChecks level: 1 the pointer lies in the range of handed-out
// blocks, 2 also readable, 3 also writable.
bool IsPlausiblePointer(const void* p, size_t length);
// Validates and frees a guarded block; failures are logged ("CheckFreeMem: ...") and nothing freed.
void CheckFreeMem(void* p);

struct HeapDebugSettings {
    int32_t checkFree = 0;       // [Debug] CheckFree
    int32_t heapChecks = -1;     // [Debug] HeapChecks; -1 = not read yet
    int32_t heapTracebacks = 0;  // [Debug] HeapTracebacks
    int32_t heapLocks = 0;       // [Debug] HeapLocks
    int32_t trackLockers = 0;    // [Debug] TrackLockers
};
// Reads the [Debug] keys when not read yet; every memory operation calls it first.
void ReadHeapDebugSettings();
HeapDebugSettings GetHeapDebugSettings();
// For tests: replace the settings (as if read), or forget them so that the next operation reads
// the settings file again.
void SetHeapDebugSettingsForTest(const HeapDebugSettings& settings);
void ResetHeapDebugSettingsForTest();

// The re-entrant lock that guards the handle table and the block operations.
void HeapLockEnter();
void HeapLockLeave();
class HeapLockHolder {
public:
    HeapLockHolder() { HeapLockEnter(); }
    ~HeapLockHolder() { HeapLockLeave(); }
    HeapLockHolder(const HeapLockHolder&) = delete;
    HeapLockHolder& operator=(const HeapLockHolder&) = delete;
};

// Operations kept for callers of the original interface; they do nothing.
void* HeapNoteBlock(void* p);
void* HeapForgetBlock(void* p);
void HeapCompact();
void HeapValidate();
