// Backing the heap's growth with huge pages while logs are read: the readers' tables grow by many
// megabytes, and on this kind of machine each first touch of a small page costs some thirty times
// what a huge page costs per byte.
#pragma once
#include <cstddef>

// Called by the readers once per call: the first call asks the allocator to grow the heap well ahead
// of use and to serve large blocks from it; each call marks the heap grown since the last one (from
// its first whole huge page on) for huge pages, and every few calls the marked pages just past the
// heap's part in use are brought into memory by a thread of its own, so that the reader's thread
// finds them there. Cheap when the heap has not grown. Returns the bytes newly marked.
size_t AdviseHeapHugePages();
