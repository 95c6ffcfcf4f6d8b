// The heap's growth marked for huge pages and brought into memory ahead of use (see heap_pages.h).
#include "core/heap_pages.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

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

// The heap kept in memory this far past its part in use, where it is marked for huge pages.
constexpr uintptr_t kPopulatedAhead = 2 * kHugePage;
// How often the calls look at the heap's part in use (the allocator's count takes its lock).
constexpr unsigned kCallsPerLook = 8;

// Brings the marked heap's pages into memory ahead of its use, on a thread of its own. The first
// touch of a fresh page is the kernel's work of clearing it (and on a virtual machine, often the
// host's of backing it), which a reader's thread would otherwise do as its tables grow; here it is
// done beside the reading. Bringing a page in leaves its bytes as they are, so the range may be in
// use (or given back to the system) meanwhile.
class HeapPopulator {
public:
    // Asks for [from, to) to be brought in; what was asked for before stays asked for.
    void Ask(uintptr_t from, uintptr_t to) {
#ifdef MADV_POPULATE_WRITE
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) return;
        if (asked_ < from) asked_ = done_ = from;
        if (to <= asked_) return;
        asked_ = to;
        if (!started_) {
            started_ = true;
            std::thread([this] { Loop(); }).detach();
        }
        wake_.notify_one();
#else
        (void)from;
        (void)to;
#endif
    }

private:
#ifdef MADV_POPULATE_WRITE
    [[noreturn]] void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return done_ < asked_; });
            const uintptr_t at = done_, to = std::min(asked_, at + kHugePage);
            lock.unlock();
            // A kernel without the request, or a range no longer mapped, ends the work.
            const bool ok = madvise(reinterpret_cast<void*>(at), to - at, MADV_POPULATE_WRITE) == 0;
            lock.lock();
            if (!ok) {
                failed_ = true;
                done_ = asked_;
            } else if (done_ == at) {
                done_ = to;
            }
        }
    }
#endif

    std::mutex mutex_;
    std::condition_variable wake_;
    uintptr_t asked_ = 0, done_ = 0;
    bool started_ = false, failed_ = false;
};

// Never destroyed: its thread may still wait on it as the process ends.
HeapPopulator& Populator() {
    static HeapPopulator* populator = new HeapPopulator;
    return *populator;
}

}  // namespace

size_t AdviseHeapHugePages() {
    static bool padded = false;
    static uintptr_t marked = 0;       // the end of the heap range marked so far
    static uintptr_t markedFrom = 0;   // and its start
    if (!padded) {
        padded = true;
        mallopt(M_MMAP_THRESHOLD, kMappedFrom);
        mallopt(M_TOP_PAD, kHeapPad);
    }
    const uintptr_t top = reinterpret_cast<uintptr_t>(sbrk(0));
    if (top == static_cast<uintptr_t>(-1)) return 0;
    size_t newly = 0;
    if (top > marked + kHugePage) {
        // Only whole huge pages past what was marked: the range below was marked already (or
        // touched before the first call), and the end may still be grown into.
        const uintptr_t from = (marked + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t to = top & ~(kHugePage - 1);
        if (marked == 0) {
            // The first call: from the first whole huge page past the heap's present end, which
            // the padding just set makes the next growth's.
            marked = top;
            return 0;
        }
        if (to > from) {
#ifdef MADV_HUGEPAGE
            if (madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0) return 0;
#endif
            if (markedFrom == 0) markedFrom = from;
            marked = to;
            newly = to - from;
        }
    }
    // Every few calls (a reader's call grows its tables by some kilobytes, far less than is brought
    // in ahead), the marked pages up to kPopulatedAhead past the heap's part in use, which ends
    // where its unused top begins, are brought in ahead of the tables' growth.
    static unsigned calls = 0;
    if (markedFrom != 0 && ++calls % kCallsPerLook == 0) {
        const uintptr_t used = top - mallinfo2().keepcost;
        const uintptr_t want = std::min(marked, (used + kPopulatedAhead + kHugePage - 1) & ~(kHugePage - 1));
        if (want > markedFrom) Populator().Ask(markedFrom, want);
    }
    return newly;
}
