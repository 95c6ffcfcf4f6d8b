// The heap's growth marked for huge pages (see heap_pages.h).
#include "core/heap_pages.h"

#include <cstdint>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// The heap grows this far beyond what is asked for, so that most of each growth is untouched when
// it is marked (a huge page can back only a range of which no small page has been touched yet).
constexpr int kHeapPad = 64 << 20;
// Setting the pad fixes the allocator's threshold for giving a block a mapping of its own (it would
// otherwise raise it as large blocks are freed): blocks up to 1 MiB come from the heap, so from huge
// pages; larger ones keep mappings of their own, as before (the largest tables' blocks are aligned
// and marked for huge pages by their owners).
constexpr int kMappedFrom = 1 << 20;

}  // namespace

size_t AdviseHeapHugePages() {
    static bool padded = false;
    static uintptr_t marked = 0;  // the end of the heap range marked so far
    if (!padded) {
        padded = true;
        mallopt(M_MMAP_THRESHOLD, kMappedFrom);
        mallopt(M_TOP_PAD, kHeapPad);
    }
    const uintptr_t top = reinterpret_cast<uintptr_t>(sbrk(0));
    if (top == static_cast<uintptr_t>(-1) || top <= marked + kHugePage) return 0;
    // Only whole huge pages past what was marked: the range below was marked already (or touched
    // before the first call), and the end may still be grown into.
    const uintptr_t from = (marked + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = top & ~(kHugePage - 1);
    if (marked == 0) {
        // The first call: from the first whole huge page past the heap's present end, which the
        // padding just set makes the next growth's.
        marked = top;
        return 0;
    }
    if (to <= from) return 0;
#ifdef MADV_HUGEPAGE
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0) return 0;
#endif
    marked = to;
    return to - from;
}
