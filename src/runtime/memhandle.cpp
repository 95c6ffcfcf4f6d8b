// The handle table: one flat array of entries indexed by the low 20 bits of a handle, a free
// list of indices, and a sequence byte that tells stale and foreign values apart.
#include "runtime/memhandle.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "diagnostics/base/sysinfo.h"
#include "diagnostics/base/tasks.h"
#include "runtime/debuglog.h"
#include "runtime/diagnostic_hooks.h"
#include "runtime/memblock.h"

namespace {

// A handle is this tag, a sequence byte in bits 20 to 27 and a table index in the low 20 bits. The
// first allocation gives 0x50000000 and the second 0x50100001, because index and sequence both
// went up by one. The tag also keeps a valid handle from ever being 0, the value that stands for
// "no handle".
constexpr uint32_t kHandleTag = 0x50000000;
constexpr uint32_t kIndexMask = 0xFFFFF;
// Ends the free list. It has the same value as the index mask, so no entry may ever have this
// index; GrowTable stops short of it.
constexpr uint32_t kEndOfList = 0xFFFFF;
constexpr uint32_t kGrowStep = 2340;
constexpr int kTracebackDepth = 4;

// One slot of the table. The flags decide how link is read, and the lock fields mean something
// only while lockCount is above zero. Entries move when the table grows, so keep an index or a
// handle rather than a pointer across calls that may allocate handles.
struct HandleEntry {
    uint32_t size;
    uint32_t currentSize;
    void* data;
    int32_t lockCount;
    uint32_t flags;
    ZWTaskHandle owner;
    // Counts the owner's share of lockCount. If the owning task locks twice and another task once,
    // lockCount is 3 and this is 2.
    int32_t ownerLockCount;
    void* traceback[kTracebackDepth];
    int32_t tracebackLength;
    // In a free entry this is the index of the next free one; in a live entry it is the sequence
    // number that the handle must carry.
    uint32_t link;
    uint32_t allocated;  // bytes of the block actually held (at least size), for cheap growth
};

// The table is moved by realloc, so each pointer or reference into it ends with the next growth.
// The data blocks are separate allocations and stay where they are.
HandleEntry* gEntries = nullptr;
uint32_t gCapacity = 0;
// Entries from gFresh up to gCapacity are free and not yet written: they stand at the end of the
// free list in ascending order, each linking to the next, and are written when the list reaches
// them (a program that uses a few hundred handles touches a few pages of the table, not all).
uint32_t gFresh = 0;
uint32_t gFreeHead = kEndOfList;
// Runs from 0 to 255 and round again, one step for each successful allocation in the whole table,
// not for each entry.
uint32_t gSequence = 0;
uint32_t gLiveCount = 0;
// Handles without data lock to this block; callers do not write through it.
alignas(16) unsigned char gEmptyBlock[16];

// Holds the heap lock for a scope. Operations such as CloneHandle keep it while calling other
// public functions that take it again, so they depend on the lock being re-entrant; that makes the
// whole operation one step for other threads.
struct TableLock {
    TableLock() { HeapLockEnter(); }
    ~TableLock() { HeapLockLeave(); }
};

uint32_t IndexOf(MemHandle h) { return h & kIndexMask; }

bool Tracebacks() { return GetHeapDebugSettings().heapTracebacks > 0; }

// Validation without the reading of the settings (callers have done it).
bool CheckHandle(MemHandle h) {
    const char* message = nullptr;
    if ((h & 0xF0000000u) != kHandleTag) {
        message = "Error: Attempt to use invalid handle value (%08X).";
    } else if (IndexOf(h) >= gCapacity) {
        message = "Error: Attempt to use invalid handle index (%08X).";
    } else if (IndexOf(h) >= gFresh || (gEntries[IndexOf(h)].flags & kHandleFree)) {
        message = "Error: Attempt to use freed handle (%08X).";
    } else if ((gEntries[IndexOf(h)].link & 0xFF) != ((h >> 20) & 0xFF)) {
        message = "Error: Attempt to use an unowned handle (%08X).";
    }
    if (!message) return true;
    if (IsMainThread()) {
        DebugPrintLine(message, h);
        if (Tracebacks()) PrintCallerTraceback();
    }
    return false;
}

// Quiet form for the queries that report nothing.
bool IsLiveHandle(MemHandle h) {
    // Comparing with gFresh is enough here, because gFresh never goes beyond gCapacity.
    if ((h & 0xF0000000u) != kHandleTag || IndexOf(h) >= gFresh) return false;
    const HandleEntry& e = gEntries[IndexOf(h)];
    return !(e.flags & kHandleFree) && (e.link & 0xFF) == ((h >> 20) & 0xFF);
}

// The table's capacity grows in steps of kGrowStep entries, but the memory behind it grows by
// half again each time it runs out, so that a table of a million handles is not copied hundreds
// of times over on its way there.
uint32_t gAllocatedEntries = 0;

// Adds one step of capacity, called only when the free list is empty. On failure the table and its
// capacity stay as they were, because realloc leaves the old block in place and the globals are
// set after it succeeds.
bool GrowTable() {
    uint32_t newCapacity = gCapacity + kGrowStep;
    // Keeps the end marker from becoming a real index. The largest capacity reached is 448 steps,
    // or 1,048,320 entries; the next step would give 1,050,660 and is refused.
    if (newCapacity >= kEndOfList) return false;
    if (newCapacity > gAllocatedEntries) {
        // With 7020 entries allocated and 9360 needed, this reserves 10530. The first few steps
        // need more than half again, so there the needed capacity wins: from 2340 the sum is 3510,
        // and 4680 is taken.
        uint32_t reserve = gAllocatedEntries + gAllocatedEntries / 2;
        if (reserve < newCapacity) reserve = newCapacity;
        if (reserve >= kEndOfList) reserve = kEndOfList - 1;
        void* grown = realloc(gEntries, sizeof(HandleEntry) * reserve);
        if (!grown) {
            // Short of memory: try for just the next step.
            reserve = newCapacity;
            grown = realloc(gEntries, sizeof(HandleEntry) * reserve);
            if (!grown) return false;
        }
        gEntries = static_cast<HandleEntry*>(grown);
        gAllocatedEntries = reserve;
    }
    // The list is empty when the table grows: the new entries are all of it, written as reached.
    gFreeHead = gCapacity;
    gCapacity = newCapacity;
    return true;
}

// Large blocks (text tables of millions of rows) are first touched while they are copied or
// filled; on small pages each 4 KiB costs a fault, so they ask for huge pages where the system
// gives them on request.
void AdviseHugePages(void* block, size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    // Blocks below 8 MiB are left alone. Null is accepted because ResizeHandle calls this before
    // it has checked its allocation.
    if (!block || size < 4 * kHuge) return;
    const uintptr_t b = reinterpret_cast<uintptr_t>(block);
    // Only whole 2 MiB pages inside the block are advised, so the start is rounded up and the end
    // down. A block of 8 MiB that starts at 3 MiB gives the range from 4 to 10 MiB. The result of
    // madvise is ignored, since the block works without the advice.
    const uintptr_t start = (b + kHuge - 1) & ~(kHuge - 1), end = (b + size) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

// Takes the head of the free list, growing the table when the list is empty. The entry is unlinked
// only after its data block has been obtained, so a failed allocation leaves it at the head for
// the next call.
MemHandle AllocHandleImpl(uint32_t size, bool clear) {
    TableLock lock;
    ReadHeapDebugSettings();
    if (gFreeHead == kEndOfList && !GrowTable()) return 0;
    uint32_t index = gFreeHead;
    if (index >= gCapacity) return 0;
    // Writes the entry at the head if the list has just reached the unwritten part, so that its
    // flags and link can be read below. The last entry of the table gets the end marker, which
    // makes the next allocation after it grow the table.
    for (; gFresh <= index; ++gFresh) {
        HandleEntry& e = gEntries[gFresh];
        memset(&e, 0, sizeof e);
        e.flags = kHandleFree;
        e.link = (gFresh + 1 < gCapacity) ? gFresh + 1 : kEndOfList;
    }
    if (!(gEntries[index].flags & kHandleFree)) return 0;
    void* block = nullptr;
    if (size > 0) {
        block = clear ? calloc(1, size) : malloc(size);
        if (!block) return 0;
        AdviseHugePages(block, size);
    }
    HandleEntry& e = gEntries[index];
    // The next free index must be taken out of link before the following line stores the sequence
    // number in the same field.
    gFreeHead = e.link;
    e.link = gSequence;
    e.size = e.currentSize = size;
    e.lockCount = 0;
    e.owner = 0;
    e.ownerLockCount = 0;
    e.tracebackLength = 0;
    e.flags = 0;
    e.data = block;
    e.allocated = size;
    MemHandle h = kHandleTag + ((gSequence << 20) & 0x0FF00000u) + index;
    gSequence = (gSequence + 1) & 0xFF;
    ++gLiveCount;
    return h;
}

// The buffer must have room for at least the ten bytes of the substitute text; callers pass 32.
void OwnerName(ZWTaskHandle owner, char* out) {
    GetTaskName(out, owner);
    if (!out[0]) strcpy(out, "<unknown>");
}

}  // namespace

MemHandle AllocHandle(uint32_t size) { return AllocHandleImpl(size, false); }
MemHandle AllocHandleClear(uint32_t size) { return AllocHandleImpl(size, true); }

bool ValidateHandle(MemHandle h) {
    TableLock lock;
    ReadHeapDebugSettings();
    return CheckHandle(h);
}

// Each successful call raises lockCount by one and needs its own UnlockHandle. A handle that is
// already locked can be locked again: the messages below report it when heapLocks is set, but do
// not stop it.
void* LockHandle(MemHandle h, uint8_t* savedFlags) {
    TableLock lock;
    ReadHeapDebugSettings();
    if (h == 0 || !CheckHandle(h)) return nullptr;
    HandleEntry* e = &gEntries[IndexOf(h)];
    if (savedFlags) *savedFlags = static_cast<uint8_t>(e->flags & 0xFF);
    bool mainThread = IsMainThread();
    // A purged handle still has a live entry but no data. Returning null here tells it apart from
    // an empty handle, which gets gEmptyBlock.
    if (e->flags & kHandlePurged) {
        if (mainThread) {
            DebugPrintLine("Error: Attempt to lock purged handle (%08X).", h);
            if (Tracebacks()) PrintCallerTraceback();
        }
        return nullptr;
    }
    ZWTaskHandle current = ZWTaskGetCurrent();
    if (mainThread) {
        HeapDebugSettings settings = GetHeapDebugSettings();
        if ((e->flags & kHandleLockedFlag) && settings.heapLocks) {
            char currentName[32] = {};
            char ownerName[32] = {};
            GetTaskName(currentName, current);
            OwnerName(e->owner, ownerName);
            if (e->owner == current) {
                DebugPrintLine("Error: Nested attempt by %s to lock a handle (%08X) already locked by this task.",
                               currentName, h);
            } else {
                DebugPrintLine("Error: Attempt by %s to lock a handle (%08X) already locked by %s.", currentName, h,
                               ownerName);
            }
            PrintCallerTraceback();
            // The entry is looked up afresh after the reporting calls, because a handle allocated
            // during them on this thread could have moved the table.
            e = &gEntries[IndexOf(h)];
            if (e->owner != current) {
                // Frames are there only if trackLockers was on when the handle was first locked;
                // otherwise the owner's task is passed to SetTracebackTask.
                if (e->tracebackLength > 0) {
                    DebugPrintLine("Handle (%08X) was locked by %s at: ", h, ownerName);
                    PrintTraceback(e->traceback, e->tracebackLength, nullptr);
                } else {
                    DebugPrintLine("       The handle (%08X) was locked by %s. Traceback follows...", h, ownerName);
                    SetTracebackTask(e->owner);
                }
            }
        } else if (!(e->flags & kHandleLockedFlag)) {
            e->tracebackLength = 0;
            if (settings.trackLockers) {
                void* frames[kTracebackDepth] = {};
                int n = CaptureStackFrames(1, frames, kTracebackDepth);
                if (n < 0) n = 0;
                if (n > kTracebackDepth) n = kTracebackDepth;
                memcpy(e->traceback, frames, sizeof(void*) * static_cast<size_t>(n));
                e->tracebackLength = n;
            }
        }
    } else {
        e->tracebackLength = 0;
    }
    e = &gEntries[IndexOf(h)];
    e->flags |= kHandleLockedFlag;
    // The task that takes the count from 0 to 1 becomes the owner. Later locks by other tasks
    // raise lockCount but not ownerLockCount.
    if (++e->lockCount == 1) e->owner = current;
    if (e->owner == current) ++e->ownerLockCount;
    // Null is kept for failure, so a handle of size 0 returns the shared empty block instead.
    return e->data ? e->data : gEmptyBlock;
}

// Undoes one lock. An invalid handle produces two messages, the reason from CheckHandle and then
// the one here, and changes nothing.
void UnlockHandle(MemHandle h, uint8_t /*savedFlags*/) {
    if (h == 0) return;
    TableLock lock;
    ReadHeapDebugSettings();
    bool mainThread = IsMainThread();
    if (!CheckHandle(h)) {
        if (mainThread) {
            DebugPrintLine("Error: Attempt to unlock invalid handle (%08X).", h);
            if (Tracebacks()) PrintCallerTraceback();
        }
        return;
    }
    HandleEntry& e = gEntries[IndexOf(h)];
    // Refusing the call here keeps the count from going below zero, which would make a later lock
    // miss the step to 1 that sets the owner.
    if (e.lockCount <= 0) {
        if (mainThread) {
            DebugPrintLine("Error: Attempt to unlock handle (%08X) with bad refcount (%d).", h, e.lockCount);
            if (Tracebacks()) PrintCallerTraceback();
        }
        return;
    }
    --e.lockCount;
    if (ZWTaskGetCurrent() == e.owner) {
        // When the owner has released all its own locks, the handle has no owner even if other
        // tasks still hold it. With two locks by the owner and one by another task, two unlocks by
        // the owner leave lockCount 1 and owner 0, and the locked flag stays set.
        if (--e.ownerLockCount <= 0) {
            e.ownerLockCount = 0;
            e.owner = 0;
            e.tracebackLength = 0;
        }
    }
    if (e.lockCount == 0) e.flags &= ~kHandleLockedFlag;
}

void FreeHandle(MemHandle* hp) {
    if (!hp) return;
    TableLock lock;
    ReadHeapDebugSettings();
    MemHandle h = *hp;
    // A zero or invalid handle leaves the caller's variable as it is; the variable is cleared only
    // after a real free.
    if (h == 0 || !CheckHandle(h)) return;
    uint32_t index = IndexOf(h);
    HandleEntry& e = gEntries[index];
    if (e.lockCount > 0 && IsMainThread()) {
        // Freeing a locked handle is allowed, but whoever still holds the pointer is about to use
        // freed memory: say so.
        DebugPrintLine("Error: Freeing handle (%08X) while it is locked (%d).", h, e.lockCount);
    }
    free(e.data);
    e.data = nullptr;
    e.allocated = 0;
    // The entry goes to the front of the list, so its index is the next one handed out. Old copies
    // of the handle now fail on the free flag, and after reuse on the sequence byte.
    e.link = gFreeHead;
    gFreeHead = index;
    e.flags = kHandleFree;
    e.lockCount = 0;
    e.owner = 0;
    e.ownerLockCount = 0;
    e.tracebackLength = 0;
    *hp = 0;
    --gLiveCount;
}

// Works on local copies of the block pointer and its allocated size and stores them at the end. If
// memory runs out while growing, the entry still describes the old block, which realloc has left
// intact. Bytes added by growth are not initialised.
StatusCode ResizeHandle(MemHandle h, uint32_t newSize) {
    TableLock lock;
    ReadHeapDebugSettings();
    if (!CheckHandle(h)) return kErrHandleInvalid;
    HandleEntry* e = &gEntries[IndexOf(h)];
    uint32_t oldSize = e->currentSize;
    // A lock holder has a raw pointer that a realloc could invalidate, so the resize is refused
    // whoever holds the lock, even the calling task.
    if (e->flags & kHandleLockedFlag) {
        if (IsMainThread()) {
            ZWTaskHandle current = ZWTaskGetCurrent();
            char currentName[32] = {};
            char ownerName[32] = {};
            GetTaskName(currentName, current);
            OwnerName(e->owner, ownerName);
            bool otherOwner = false;
            if (e->owner == current) {
                DebugPrintLine("Error: Nested attempt by %s to resize a locked (%d) handle (%08X) from %u to %u.",
                               currentName, e->lockCount, h, oldSize, newSize);
            } else if (e->owner != 0) {
                otherOwner = true;
                DebugPrintLine("Error: Attempt by %s to resize a handle (%08X) locked (%d) by %s from %u to %u.",
                               currentName, h, e->lockCount, ownerName, oldSize, newSize);
            } else {
                DebugPrintLine("Error: Attempt by %s to resize a handle (%08X) locked (%d) from %u to %u.",
                               currentName, h, e->lockCount, oldSize, newSize);
            }
            if (Tracebacks()) {
                PrintCallerTraceback();
                e = &gEntries[IndexOf(h)];
                if (otherOwner) {
                    if (e->tracebackLength > 0) {
                        DebugPrintLine("       The handle (%08X) was locked by %s at:", h, ownerName);
                        PrintTraceback(e->traceback, e->tracebackLength, nullptr);
                    } else {
                        DebugPrintLine("       The handle (%08X) was locked by %s. Traceback follows...", h,
                                       ownerName);
                        SetTracebackTask(e->owner);
                    }
                }
            }
        }
        return kErrHandleLocked;
    }
    void* data = e->data;
    uint32_t allocated = e->allocated;
    if (newSize == 0) {
        free(data);
        data = nullptr;
        allocated = 0;
    } else if (data == nullptr) {
        data = malloc(newSize);
        allocated = newSize;
        AdviseHugePages(data, newSize);
    } else if (newSize > allocated) {
        // Blocks that keep growing (text tables built line by line) get some room ahead, so
        // that appending is not a copy of the whole block every time.
        uint64_t roomy = static_cast<uint64_t>(oldSize) + oldSize / 4 + 64;
        uint32_t target = roomy > newSize && roomy <= UINT32_MAX ? static_cast<uint32_t>(roomy) : newSize;
        void* moved = realloc(data, target);
        // If the roomy size cannot be had, the exact size may still fit.
        if (!moved && target != newSize) {
            target = newSize;
            moved = realloc(data, target);
        }
        data = moved;
        allocated = target;
        AdviseHugePages(data, target);
    } else if (newSize < allocated / 2) {
        void* moved = realloc(data, newSize);
        if (moved) {
            data = moved;
            allocated = newSize;
        }
    }
    if (newSize != 0 && data == nullptr) {
        if (IsMainThread()) {
            DebugPrintLine("Error: Attempt to grow handle (%08X) from %u to %u failed.", h, oldSize, newSize);
            MemoryFigures figures{};
            GetMemoryFigures(&figures);
            DebugPrintLine("Memory available: App=%0.0f, Virt=%0.0f, Phys=%0.0f, Addr=%0.0f",
                           figures.commitAvailable, figures.availablePageFile, figures.availablePhysical,
                           figures.availableVirtual);
            if (Tracebacks()) PrintCallerTraceback();
        }
        return kErrHandleNoMemory;
    }
    e = &gEntries[IndexOf(h)];
    e->data = data;
    e->allocated = allocated;
    e->size = e->currentSize = newSize;
    return kNoErr;
}

StatusCode SetHandleLength(MemHandle h, uint32_t newSize) { return ResizeHandle(h, newSize); }
StatusCode SetHandleLengthAlt(MemHandle h, uint32_t newSize) { return ResizeHandle(h, newSize); }

uint32_t GetHandleLengthImpl(MemHandle h) {
    if (h == 0) return 0;
    TableLock lock;
    ReadHeapDebugSettings();
    if (!CheckHandle(h)) return 0;
    return gEntries[IndexOf(h)].currentSize;
}
uint32_t GetHandleLength(MemHandle h) { return GetHandleLengthImpl(h); }
uint32_t GetHandleLengthAlt(MemHandle h) { return GetHandleLengthImpl(h); }

// The lock on the source keeps its block in place while the copy is allocated, and it also does
// the validation: zero, invalid and purged handles all end here with 0. Purge flags are not
// carried over to the copy.
MemHandle CloneHandle(MemHandle h) {
    TableLock lock;
    ReadHeapDebugSettings();
    void* source = LockHandle(h);
    if (!source) return 0;
    uint32_t size = gEntries[IndexOf(h)].currentSize;
    MemHandle copy = AllocHandle(size);
    if (!copy) {
        UnlockHandle(h);
        return 0;
    }
    void* target = LockHandle(copy);
    if (!target) {
        FreeHandle(&copy);
        UnlockHandle(h);
        return 0;
    }
    if (size) memcpy(target, source, size);
    UnlockHandle(copy);
    UnlockHandle(h);
    return copy;
}

// A null source gives a handle with an uninitialised block. With no out variable the new handle is
// freed again and the call still succeeds.
StatusCode HandleFromBytes(const void* source, MemHandle* out, uint32_t count) {
    TableLock lock;
    ReadHeapDebugSettings();
    MemHandle h = AllocHandle(count);
    if (!h) return kErrHandleNoMemory;
    if (count == 0) {
        if (out) *out = h;
        else FreeHandle(&h);
        return kNoErr;
    }
    void* data = LockHandle(h);
    if (!data) {
        FreeHandle(&h);
        if (out) *out = 0;
        return kErrHandleInvalid;
    }
    if (source) memcpy(data, source, count);
    UnlockHandle(h);
    if (out) *out = h;
    else FreeHandle(&h);
    return kNoErr;
}

// Replaces the contents and the length together. The source must not lie inside the handle's own
// block, because the resize may move or free that block before the copy.
StatusCode SetHandleBytes(const void* source, MemHandle h, uint32_t count) {
    TableLock lock;
    ReadHeapDebugSettings();
    StatusCode status = ResizeHandle(h, count);
    if (status != kNoErr) return status;
    if (count == 0) return kNoErr;
    void* data = LockHandle(h);
    if (!data) return kErrHandleInvalid;
    if (!source) {
        UnlockHandle(h);
        return kErrHandleRange;
    }
    memcpy(data, source, count);
    UnlockHandle(h);
    return kNoErr;
}

StatusCode AppendHandleBytes(const void* source, MemHandle h, uint32_t count) {
    if (count == 0) return kNoErr;
    TableLock lock;
    ReadHeapDebugSettings();
    uint32_t oldSize = GetHandleLength(h);
    // Tests for overflow without adding first: with count 0x20, an old size above 0xFFFFFFDF is
    // refused. An invalid handle has length 0, passes here and is turned down by ResizeHandle.
    if (oldSize > UINT32_MAX - count) return kErrHandleNoMemory;
    StatusCode status = ResizeHandle(h, oldSize + count);
    if (status != kNoErr) return status;
    unsigned char* data = static_cast<unsigned char*>(LockHandle(h));
    if (!data) return kErrHandleInvalid;
    if (!source) {
        UnlockHandle(h);
        return kErrHandleRange;
    }
    memcpy(data + oldSize, source, count);
    UnlockHandle(h);
    return kNoErr;
}

StatusCode CopyHandleBytesImpl(MemHandle h, void* destination, uint32_t* count) {
    if (!count) return kErrHandleRange;
    TableLock lock;
    ReadHeapDebugSettings();
    uint32_t size = GetHandleLength(h);
    // The count is lowered before the lock is tried, so it is 0 afterwards for an invalid handle.
    // With a null destination the call only reports how many bytes there are to copy.
    if (*count > size) *count = size;
    void* data = LockHandle(h);
    if (!data) return kErrHandleInvalid;
    if (*count && destination) memcpy(destination, data, *count);
    UnlockHandle(h);
    return kNoErr;
}
StatusCode CopyHandleBytes(MemHandle h, void* destination, uint32_t* count) {
    return CopyHandleBytesImpl(h, destination, count);
}

StatusCode DeleteHandleBytes(MemHandle h, int32_t offset, int32_t count) {
    if (count == 0) return kNoErr;
    if (count < 0) return kErrHandleRange;
    TableLock lock;
    uint32_t size = GetHandleLength(h);
    // Adding in 64 bits keeps a large offset and count from wrapping round to a small end. For
    // size 10, offset 2 and count 3 the end is 5: the five bytes from 5 on move to 2, and the new
    // size is 7.
    uint64_t end = static_cast<uint64_t>(static_cast<uint32_t>(offset)) + static_cast<uint32_t>(count);
    if (offset < 0 || end > size) return kErrHandleRange;
    if (end < size) {
        unsigned char* data = static_cast<unsigned char*>(LockHandle(h));
        if (!data) return kErrHandleRange;
        memmove(data + offset, data + end, size - end);
        // The lock must be released before the resize, which refuses locked handles.
        UnlockHandle(h);
    }
    return ResizeHandle(h, size - static_cast<uint32_t>(count));
}

void MarkHandlePurgeable(MemHandle h) {
    TableLock lock;
    if (CheckHandle(h)) gEntries[IndexOf(h)].flags |= kHandlePurgeable;
}

void ClearHandlePurgeable(MemHandle h) {
    TableLock lock;
    if (CheckHandle(h)) gEntries[IndexOf(h)].flags &= ~kHandlePurgeable;
}

bool PurgeHandles(uint32_t amount) {
    TableLock lock;
    ReadHeapDebugSettings();
    uint64_t total = 0;
    for (uint32_t i = 0; i < gFresh; ++i) {
        HandleEntry& e = gEntries[i];
        // The comparison of all four flag bits picks entries that are purgeable and at the same
        // time not free, not locked and not purged already.
        if ((e.flags & 0xF) == kHandlePurgeable) {
            free(e.data);
            e.data = nullptr;
            e.allocated = 0;
            // The recorded size stays, so GetHandleLength still gives the old length and the
            // caller can pass it to ReloadHandle.
            e.flags |= kHandlePurged;
            total += e.size;
        }
    }
    // The amount does not limit the purge: all qualifying blocks are dropped, and it only decides
    // the result.
    return total >= amount;
}

bool IsHandleLocked(MemHandle h) {
    TableLock lock;
    return IsLiveHandle(h) && (gEntries[IndexOf(h)].flags & kHandleLockedFlag);
}

bool IsHandlePurged(MemHandle h) {
    TableLock lock;
    return IsLiveHandle(h) && (gEntries[IndexOf(h)].flags & kHandlePurged);
}

StatusCode ReloadHandle(MemHandle h, uint32_t size) {
    TableLock lock;
    ReadHeapDebugSettings();
    StatusCode status = ResizeHandle(h, size);
    // ResizeHandle alone gives the entry a block but leaves the purged flag, and LockHandle would
    // still refuse the handle. The purgeable flag stays set, so the new block can be purged again.
    if (status == kNoErr) gEntries[IndexOf(h)].flags &= ~kHandlePurged;
    return status;
}

uint32_t GetMaxHandleIndex() { return kIndexMask; }

uint32_t GetHandleCount() {
    TableLock lock;
    return gLiveCount;
}

uint32_t GetHandleTableCapacity() {
    TableLock lock;
    // Counts free and unwritten entries too: 0 before the first allocation, then a multiple of
    // kGrowStep.
    return gCapacity;
}
