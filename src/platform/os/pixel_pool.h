// Memory for window pixels: blocks taken from mappings advised for huge pages and kept for the
// next window when one is given back, so opening a window does not pay for touching fresh pages.
#pragma once
#include <cstddef>

namespace qnos {

// A block of at least `bytes` (aligned to 64 bytes), or null when the memory cannot be had or
// bytes is 0. Its contents are undefined (a reused block holds an earlier window's pixels).
// *granted receives the block's real size, which GivePixelBlock needs back.
void* TakePixelBlock(size_t bytes, size_t* granted);
// Gives a block back to the pool; its room serves the next requests that fit in it.
void GivePixelBlock(void* block, size_t granted);

// Gives a block of TakePixelBlock a new size where it lies, when it can: up to the size it was
// granted always (from 1 MiB down, the room after its new end goes back to the pool; a larger
// block keeps its mapping), beyond when it is small and the room after it is free. On true
// *granted is the block's new size; on false nothing changed. The contents stay where they are.
bool ResizePixelBlock(void* block, size_t* granted, size_t bytes);

struct PixelPoolFigures {
    size_t mapped = 0;     // bytes the pool holds mapped (blocks in use and kept)
    size_t kept = 0;       // bytes of blocks given back and waiting for reuse
    size_t taken = 0;      // blocks handed out so far
    size_t reused = 0;     // of those, blocks on memory the pool held already (no new mapping)
    size_t refused = 0;    // requests that got no block
};
PixelPoolFigures GetPixelPoolFigures();

// The size a request of `bytes` gets (what *granted will be): up to 1 MiB in steps of 64 KiB cut
// from shared chunks, beyond in steps of 2 MiB; 0 for none.
size_t PixelBlockSize(size_t bytes);

// Caps the bytes the pool may map (0: no cap beyond the system's). For tests of the refusal path.
void SetPixelPoolCap(size_t bytes);
// Unmaps the kept large blocks (small blocks stay in their shared chunks).
void TrimPixelPool();

}  // namespace qnos
