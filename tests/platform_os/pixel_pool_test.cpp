// The window pixel pool: size classes, reuse of given-back blocks, whole blocks writable for odd
// window widths, and a refused request when no memory may be mapped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/os/pixel_pool.h"

namespace {

constexpr size_t kKiB = 1024, kMiB = 1024 * 1024;

TEST(PixelPool, SizeClasses) {
    struct Case {
        size_t bytes, size;
    };
    const Case cases[] = {
        {0, 0},
        {1, 64 * kKiB},
        {64 * kKiB, 64 * kKiB},
        {64 * kKiB + 1, 128 * kKiB},
        {300 * kKiB, 512 * kKiB},
        {kMiB, kMiB},
        {kMiB + 1, 2 * kMiB},
        {707 * 4 * 763, 4 * kMiB},  // a 707 x 763 window: 2.06 MiB
        {6 * kMiB, 6 * kMiB},
        {SIZE_MAX, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(qnos::PixelBlockSize(c.bytes), c.size) << c.bytes;
}

TEST(PixelPool, GivenBackBlocksServeTheNextRequestOfTheirClass) {
    for (size_t bytes : {100 * kKiB, 3 * kMiB}) {
        size_t granted = 0;
        void* first = qnos::TakePixelBlock(bytes, &granted);
        ASSERT_NE(first, nullptr) << bytes;
        EXPECT_EQ(granted, qnos::PixelBlockSize(bytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
        const qnos::PixelPoolFigures before = qnos::GetPixelPoolFigures();
        qnos::GivePixelBlock(first, granted);
        size_t again = 0;
        void* second = qnos::TakePixelBlock(bytes, &again);
        EXPECT_EQ(second, first) << bytes;
        EXPECT_EQ(again, granted);
        const qnos::PixelPoolFigures after = qnos::GetPixelPoolFigures();
        EXPECT_EQ(after.reused, before.reused + 1);
        EXPECT_EQ(after.mapped, before.mapped);  // nothing new mapped for the second
        qnos::GivePixelBlock(second, again);
    }
}

TEST(PixelPool, BlocksInUseNeverOverlapAndAreWholeWritable) {
    // Odd widths (rows of 4 * w bytes) of small and large windows, all held at once.
    const int widths[] = {1, 3, 127, 129, 707, 1281};
    const int height = 211;
    struct Held {
        unsigned char* p;
        size_t granted, bytes;
    };
    std::vector<Held> held;
    for (int w : widths) {
        for (int copy = 0; copy < 3; ++copy) {
            const size_t bytes = size_t(4) * size_t(w) * height;
            size_t granted = 0;
            auto* p = static_cast<unsigned char*>(qnos::TakePixelBlock(bytes, &granted));
            ASSERT_NE(p, nullptr) << w;
            ASSERT_GE(granted, bytes);
            std::memset(p, static_cast<int>(held.size() & 0xFF), granted);
            held.push_back({p, granted, bytes});
        }
    }
    for (size_t i = 0; i < held.size(); ++i) {
        // Each block still holds its own fill: no other block was cut over it.
        EXPECT_EQ(held[i].p[0], static_cast<unsigned char>(i & 0xFF)) << i;
        EXPECT_EQ(held[i].p[held[i].granted - 1], static_cast<unsigned char>(i & 0xFF)) << i;
        for (size_t j = i + 1; j < held.size(); ++j) {
            const bool apart = held[i].p + held[i].granted <= held[j].p || held[j].p + held[j].granted <= held[i].p;
            EXPECT_TRUE(apart) << i << " " << j;
        }
    }
    for (const Held& h : held) qnos::GivePixelBlock(h.p, h.granted);
}

TEST(PixelPool, NoMemoryRefusesAndCountsTheRefusal) {
    qnos::TrimPixelPool();
    const qnos::PixelPoolFigures start = qnos::GetPixelPoolFigures();
    // Nothing more may be mapped: a large request that no kept block serves is refused.
    qnos::SetPixelPoolCap(start.mapped + 1);
    size_t granted = 123;
    EXPECT_EQ(qnos::TakePixelBlock(40 * kMiB, &granted), nullptr);
    EXPECT_EQ(granted, 0u);
    EXPECT_EQ(qnos::TakePixelBlock(SIZE_MAX, &granted), nullptr);
    EXPECT_EQ(qnos::GetPixelPoolFigures().refused, start.refused + 2);
    qnos::SetPixelPoolCap(0);
    void* block = qnos::TakePixelBlock(40 * kMiB, &granted);
    ASSERT_NE(block, nullptr);
    qnos::GivePixelBlock(block, granted);
    // Zero bytes and null blocks are nothing, not a refusal.
    EXPECT_EQ(qnos::TakePixelBlock(0, &granted), nullptr);
    qnos::GivePixelBlock(nullptr, 64 * kKiB);
    EXPECT_EQ(qnos::GetPixelPoolFigures().refused, start.refused + 2);
}

}  // namespace
