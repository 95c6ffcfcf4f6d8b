// Reading a whole file into a plain block or a movable handle. File objects belong to the file
// layer above the runtime, which installs the few file operations these readers need.
#pragma once
#include <cstdint>

#include "platform/os/base_types.h"
#include "runtime/memhandle.h"

class ZWFile;

constexpr StatusCode kErrWholeFileNoMemory = 4108;

struct WholeFileHooks {
    StatusCode (*open)(ZWFile* file, int32_t access, int32_t share) = nullptr;
    int64_t (*getLength)(ZWFile* file) = nullptr;  // negative: failure
    StatusCode (*read)(ZWFile* file, void* buffer, int64_t* inOutCount) = nullptr;
    StatusCode (*close)(ZWFile* file) = nullptr;
    int32_t (*getFork)(ZWFile* file) = nullptr;
    StatusCode (*setFork)(ZWFile* file, int32_t fork) = nullptr;
    ZWFile* (*newFile)() = nullptr;
    void (*disposeFile)(ZWFile* file) = nullptr;
    // With a template file: copy its location, then change to `folder` and set `name` (neither
    // creating nor sanitising); without one: locate by folder and name.
    StatusCode (*locate)(ZWFile* file, ZWFile* templateFile, const unsigned char* folder, const unsigned char* name) =
        nullptr;
};
void SetWholeFileHooks(const WholeFileHooks& hooks);
const WholeFileHooks& GetWholeFileHooks();

// Frees a block *block already holds, then reads the file (at most maximum - 1 bytes when it is
// longer than maximum) into a new block, with a zero byte after it when terminate is set. The block
// is handed back only on success. Without installed hooks: -1.
StatusCode ReadWholeFile(ZWFile* file, void** block, int64_t maximum, bool terminate);
// Makes a file object for folder and name (located like the template file when one is given) and
// reads at most 10,000 bytes of it.
StatusCode ReadFileToBlock(void** block, const unsigned char* name, const unsigned char* folder, ZWFile* templateFile,
                           bool terminate);
StatusCode ReadStreamIntoHandle(ZWFile* file, MemHandle handle, int64_t maximum, bool terminate, bool resourceFork);
