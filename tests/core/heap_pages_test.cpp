// The heap's growth marked for huge pages while logs are read.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/heap_pages.h"

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// The flags line of the mapping that holds `address`, from /proc/self/smaps ("" when none does).
std::string FlagsOfMappingAt(uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = address >= from && address < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

TEST(HeapPages, TheHeapGrownSinceTheLastCallIsMarkedForHugePagesOnce) {
    AdviseHeapHugePages();  // the first call only takes note of where the heap ends
    // The heap grown here by several huge pages: the whole ones past the last mark are marked.
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    ASSERT_NE(sbrk(static_cast<intptr_t>(5 * kHugePage)), reinterpret_cast<void*>(-1));
    const size_t marked = AdviseHeapHugePages();
    // Nothing grown since: nothing more to mark.
    const size_t again = AdviseHeapHugePages();
    EXPECT_GE(marked, 3 * kHugePage);
    EXPECT_EQ(marked % kHugePage, 0u);
    EXPECT_EQ(again, 0u);
    const uintptr_t inside = ((before + kHugePage - 1) & ~(kHugePage - 1)) + kHugePage;
    EXPECT_NE(FlagsOfMappingAt(inside).find(" hg"), std::string::npos) << FlagsOfMappingAt(inside);
}

// Whether every small page of [address, address + bytes) is in memory.
bool Resident(uintptr_t address, size_t bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((bytes + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(address), bytes, pages.data()) != 0) return false;
    for (unsigned char p : pages) {
        if (!(p & 1)) return false;
    }
    return true;
}

TEST(HeapPages, TheMarkedHeapJustPastItsUseIsBroughtIntoMemoryAhead) {
#ifdef MADV_POPULATE_WRITE
    {
        // A kernel without the request brings nothing in ahead.
        void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(probe, MAP_FAILED);
        const bool supported = madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
        munmap(probe, 4096);
        if (!supported) GTEST_SKIP() << "no MADV_POPULATE_WRITE";
    }
    AdviseHeapHugePages();
    // The heap grown by the allocator, as a reader's tables grow it: blocks of half a megabyte
    // (served from the heap) until it has grown past several huge pages.
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t marked = 0;
    while (blocks.size() < 64 && marked == 0) {
        blocks.push_back(std::make_unique_for_overwrite<char[]>(512 * 1024));
        marked = AdviseHeapHugePages();
    }
    if (marked == 0 || reinterpret_cast<uintptr_t>(sbrk(0)) == before) {
        GTEST_SKIP() << "the allocator does not grow the heap";
    }
    // The heap's part in use ends at the last block; the huge page past the one it ends in has not
    // been touched, and is brought in after enough calls for the heap's use to be looked at.
    const uintptr_t end = reinterpret_cast<uintptr_t>(blocks.back().get()) + 512 * 1024;
    const uintptr_t ahead = ((end + kHugePage - 1) & ~(kHugePage - 1));
    ASSERT_LT(ahead + kHugePage, reinterpret_cast<uintptr_t>(sbrk(0)));
    for (int i = 0; i < 32; ++i) AdviseHeapHugePages();
    bool resident = false;
    for (int wait = 0; wait < 500 && !resident; ++wait) {
        resident = Resident(ahead, kHugePage);
        if (!resident) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(resident);
#else
    GTEST_SKIP() << "no MADV_POPULATE_WRITE";
#endif
}

}  // namespace
