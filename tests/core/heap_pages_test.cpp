// The heap's growth marked for huge pages while logs are read.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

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

}  // namespace
