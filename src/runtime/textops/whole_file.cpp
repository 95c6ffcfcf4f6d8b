// Whole-file readers over the file layer's hooks.
#include "runtime/textops/whole_file.h"

#include <cstring>

#include "runtime/memblock.h"

namespace {
WholeFileHooks gHooks;
// Only the four hooks every read needs are checked. The fork hooks are optional, and
// ReadFileToBlock tests the object hooks itself.
bool Ready() { return gHooks.open && gHooks.getLength && gHooks.read && gHooks.close; }
}  // namespace

void SetWholeFileHooks(const WholeFileHooks& hooks) { gHooks = hooks; }
const WholeFileHooks& GetWholeFileHooks() { return gHooks; }

StatusCode ReadWholeFile(ZWFile* file, void** block, int64_t maximum, bool terminate) {
    if (!block) return -1;
    // The old block goes before any other check, so after a failure *block is null rather than
    // stale.
    if (*block) {
        FreeBlock(*block);
        *block = nullptr;
    }
    if (!file || !Ready()) return -1;
    StatusCode st = gHooks.open(file, 1, 0);
    if (st) return st;
    void* data = nullptr;
    int64_t length = gHooks.getLength(file);
    if (length < 0) {
        // A negative length doubles as the error status.
        st = static_cast<StatusCode>(length);
    } else {
        // With maximum 10000, a file of 10000 bytes is read whole and one of 10001 gives 9999
        // bytes. A maximum of zero or less sets no limit here.
        if (maximum > 0 && length > maximum) length = maximum - 1;
        if (length > 0x7FFFFFF0ll) length = 0x7FFFFFF0ll;  // never allocate without bound
        data = AllocBlock(static_cast<size_t>(length) + (terminate ? 1 : 0));
        if (!data) {
            st = kErrWholeFileNoMemory;
        } else {
            int64_t count = length;
            st = length > 0 ? gHooks.read(file, data, &count) : 0;
            // The zero goes after the bytes really delivered, which may be fewer than asked for; a
            // count outside 0 to length falls back to length.
            if (!st && terminate) static_cast<char*>(data)[count >= 0 && count <= length ? count : length] = 0;
        }
    }
    // The file is closed even when reading failed. The first error wins, and a failed close alone
    // also discards the data.
    StatusCode closed = gHooks.close(file);
    if (!st) st = closed;
    if (st) {
        if (data) FreeBlock(data);
        return st;
    }
    *block = data;
    return 0;
}

StatusCode ReadFileToBlock(void** block, const unsigned char* name, const unsigned char* folder, ZWFile* templateFile,
                           bool terminate) {
    if (!gHooks.newFile || !gHooks.disposeFile || !gHooks.locate) return -1;
    ZWFile* file = gHooks.newFile();
    if (!file) return kErrWholeFileNoMemory;
    // If locating fails, ReadWholeFile is not reached and *block keeps what the caller had in it.
    StatusCode st = gHooks.locate(file, templateFile, folder, name);
    if (!st) st = ReadWholeFile(file, block, 10000, terminate);
    gHooks.disposeFile(file);
    return st;
}

StatusCode ReadStreamIntoHandle(ZWFile* file, MemHandle handle, int64_t maximum, bool terminate, bool resourceFork) {
    if (!file || !handle || !Ready()) return -1;
    int32_t savedFork = 0;
    bool forkChanged = false;
    // The fork must be chosen before the open; the previous one is put back after the close, and
    // only if it was really changed.
    if (resourceFork && gHooks.getFork && gHooks.setFork) {
        savedFork = gHooks.getFork(file);
        if (savedFork != 1) {
            gHooks.setFork(file, 1);
            forkChanged = true;
        }
    }
    StatusCode st = gHooks.open(file, 1, 0);
    if (!st) {
        int64_t length = gHooks.getLength(file);
        if (length < 0) {
            st = static_cast<StatusCode>(length);
        } else {
            if (maximum > 0 && length > maximum) length = maximum - 1;
            if (length > 0x7FFFFFF0ll) length = 0x7FFFFFF0ll;
            const uint32_t wanted = static_cast<uint32_t>(length) + (terminate ? 1u : 0u);
            // The size is read back as well, so a handle that did not grow is never written past
            // its end.
            if (SetHandleLength(handle, wanted) != 0 || GetHandleLength(handle) < wanted) {
                st = kErrWholeFileNoMemory;
            } else {
                void* data = LockHandle(handle);
                if (!data) {
                    st = kErrWholeFileNoMemory;
                } else {
                    int64_t count = length;
                    st = length > 0 ? gHooks.read(file, data, &count) : 0;
                    if (count < 0 || count > length) count = st ? 0 : length;
                    char* bytes = static_cast<char*>(data);
                    // A zero is added only when the data does not already end in one: "abcde"
                    // makes a 6-byte handle, "abcd" plus a zero stays at 5. The byte at count
                    // exists because wanted included it.
                    if (terminate && (count == 0 || bytes[count - 1] != 0)) {
                        bytes[count] = 0;
                        // The lock is released before the resize, and data is not used after this
                        // point.
                        UnlockHandle(handle);
                        SetHandleLength(handle, static_cast<uint32_t>(count) + 1);
                    } else {
                        UnlockHandle(handle);
                        SetHandleLength(handle, static_cast<uint32_t>(count));
                    }
                }
            }
        }
        gHooks.close(file);
    }
    if (forkChanged) gHooks.setFork(file, savedFork);
    return st;
}
