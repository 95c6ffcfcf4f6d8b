// Memory checks usable inside a signal handler: reads that cannot fault (the kernel copies for us
// and answers EFAULT instead), and a snapshot of this process's mappings in a static buffer for
// the readable, writable and executable tests and the module of an address.
#pragma once
#include <cstddef>
#include <cstdint>

// Copies size bytes from address into out; false when any byte cannot be read.
bool SafeRead(uintptr_t address, void* out, size_t size);
bool IsReadableRange(uintptr_t address, size_t size);
bool IsWritableRange(uintptr_t address, size_t size);
// True when the address lies in an executable mapping.
bool IsExecutableAddress(uintptr_t address);

struct MappingInfo {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uint64_t fileOffset = 0;
    bool readable = false, writable = false, executable = false;
    const char* path = "";  // "" for anonymous mappings; points into the static snapshot
};
// The mapping holding the address (the snapshot is refreshed once on a miss); false when none.
bool FindMapping(uintptr_t address, MappingInfo* out);
// The snapshot in address order, by index.
int MappingCount();
bool MappingAt(int index, MappingInfo* out);
// Re-reads /proc/self/maps into the snapshot.
void RefreshMappings();
// The lowest start of the mappings of the running program's own file.
uintptr_t GetProgramLoadAddress();
// Whether the address lies in a mapping of a file other than the program (a shared library).
bool IsInSharedLibrary(uintptr_t address);
