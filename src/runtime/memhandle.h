// Movable memory handles: 32-bit values (5 in the top four bits, a sequence byte, a 20-bit table
// index) naming blocks that must be locked to be used and can be resized only while unlocked.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"

using MemHandle = uint32_t;

constexpr StatusCode kErrHandleRange = 4800;    // bad range or no source data
constexpr StatusCode kErrHandleInvalid = 4801;  // invalid handle, or locking failed
constexpr StatusCode kErrHandleNoMemory = 4802;
constexpr StatusCode kErrHandleLocked = 4804;   // locked handles cannot be resized

// Entry flags (the savedFlags byte of LockHandle).
constexpr uint32_t kHandleFree = 1, kHandleLockedFlag = 2, kHandlePurgeable = 4, kHandlePurged = 8;

// New handle with an uninitialised (or zeroed) block of size bytes; no block for 0. 0 on failure.
MemHandle AllocHandle(uint32_t size);
MemHandle AllocHandleClear(uint32_t size);
// Locks and returns the data (a valid empty block for a handle without data); null for 0, invalid
// or purged handles. savedFlags receives the flags byte as it was before this lock.
void* LockHandle(MemHandle h, uint8_t* savedFlags = nullptr);
void UnlockHandle(MemHandle h, uint8_t savedFlags = 0);  // savedFlags is accepted and not used
// Frees the handle (locked or not) and sets the variable to 0; invalid values stay and are logged.
void FreeHandle(MemHandle* h);

StatusCode ResizeHandle(MemHandle h, uint32_t newSize);
StatusCode SetHandleLength(MemHandle h, uint32_t newSize);
StatusCode SetHandleLengthAlt(MemHandle h, uint32_t newSize);
uint32_t GetHandleLength(MemHandle h);  // 0 for 0 or invalid handles
uint32_t GetHandleLengthImpl(MemHandle h);
uint32_t GetHandleLengthAlt(MemHandle h);

MemHandle CloneHandle(MemHandle h);
// Byte operations: source first, then destination.
StatusCode HandleFromBytes(const void* source, MemHandle* out, uint32_t count);
StatusCode SetHandleBytes(const void* source, MemHandle h, uint32_t count);
StatusCode AppendHandleBytes(const void* source, MemHandle h, uint32_t count);
// Copies min(*count, size) bytes from the start; *count is lowered to what was available.
StatusCode CopyHandleBytes(MemHandle h, void* destination, uint32_t* count);
StatusCode CopyHandleBytesImpl(MemHandle h, void* destination, uint32_t* count);
// Removes count bytes at the 0-based offset.
StatusCode DeleteHandleBytes(MemHandle h, int32_t offset, int32_t count);

void MarkHandlePurgeable(MemHandle h);
void ClearHandlePurgeable(MemHandle h);
// Drops the blocks of unlocked purgeable handles; true when at least amount bytes were dropped.
bool PurgeHandles(uint32_t amount);
bool IsHandleLocked(MemHandle h);
bool IsHandlePurged(MemHandle h);
// Gives a purged handle a fresh, uninitialised block of size bytes.
StatusCode ReloadHandle(MemHandle h, uint32_t size);

// Checks a handle value; a failure is written to the debug log ("Error: Attempt to use ...").
bool ValidateHandle(MemHandle h);
uint32_t GetMaxHandleIndex();  // 0xFFFFF
uint32_t GetHandleCount();     // handles in use

// Locks a handle for the lifetime of the object (no lock when the handle is 0 or invalid).
class HandleLock {
public:
    explicit HandleLock(MemHandle h) : handle_(h), data_(h ? LockHandle(h) : nullptr) {}
    ~HandleLock() { if (data_) UnlockHandle(handle_); }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
    void* data() const { return data_; }
    template <typename T> T* as() const { return static_cast<T*>(data_); }
    explicit operator bool() const { return data_ != nullptr; }
private:
    MemHandle handle_;
    void* data_;
};

// Owns a handle: frees it on destruction unless released.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(MemHandle h) : handle_(h) {}
    ~OwnedHandle() { if (handle_) FreeHandle(&handle_); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle(OwnedHandle&& o) noexcept : handle_(o.handle_) { o.handle_ = 0; }
    OwnedHandle& operator=(OwnedHandle&& o) noexcept {
        if (this != &o) { if (handle_) FreeHandle(&handle_); handle_ = o.handle_; o.handle_ = 0; }
        return *this;
    }
    MemHandle get() const { return handle_; }
    MemHandle* address() { return &handle_; }
    MemHandle release() { MemHandle h = handle_; handle_ = 0; return h; }
private:
    MemHandle handle_ = 0;
};

// For tests of a fresh table in a child process and the table-size limit: the table's capacity.
uint32_t GetHandleTableCapacity();
