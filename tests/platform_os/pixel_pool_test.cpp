// The window pixel pool: block sizes, reuse of given-back blocks, blocks of every size sharing
// chunks, whole blocks writable for odd window widths, and a refused request when no memory may
// be mapped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/os/pixel_pool.h"

namespace {

constexpr size_t kKiB = 1024, kMiB = 1024 * 1024;

TEST(PixelPool, BlockSizes) {
    struct Case {
        size_t bytes, size;
    };
    const Case cases[] = {
        {0, 0},
        {1, 64 * kKiB},
        {64 * kKiB, 64 * kKiB},
        {64 * kKiB + 1, 128 * kKiB},
        {300 * kKiB, 320 * kKiB},
        {554 * 4 * 269, 640 * kKiB},  // a 554 x 269 window: 582 KiB
        {kMiB, kMiB},
        {kMiB + 1, 2 * kMiB},
        {707 * 4 * 763, 4 * kMiB},  // a 707 x 763 window: 2.06 MiB
        {6 * kMiB, 6 * kMiB},
        {SIZE_MAX, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(qnos::PixelBlockSize(c.bytes), c.size) << c.bytes;
}

TEST(PixelPool, GivenBackBlocksServeTheNextRequestOfTheirSize) {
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

// A window made and sized: its form at the size it was laid out at, its status bar, both fitted,
// then the window itself, and all grown when a panel is shown, each new surface taken before the
// old one goes. Blocks of five sizes, never more than a chunk's worth at once: one chunk serves
// them all (with a chunk of its own for every size they would map four).
TEST(PixelPool, BlocksOfEverySizeShareChunks) {
    struct Step {
        int slot;      // which surface
        size_t bytes;  // 0: the slot's block goes back
    };
    const Step steps[] = {
        {0, 554 * 4 * 269}, {1, 400 * 4 * 22}, {2, 554 * 4 * 22},  {1, 0},  // form, bar, bar fitted
        {3, 554 * 4 * 116}, {0, 0},           {4, 562 * 4 * 165},          // form fitted, window
        {5, 562 * 4 * 318}, {4, 0},           {6, 554 * 4 * 269}, {3, 0},  // both grown
    };
    const size_t start = qnos::GetPixelPoolFigures().mapped;
    struct Held {
        void* p = nullptr;
        size_t granted = 0;
    } held[7];
    for (const Step& step : steps) {
        Held& h = held[step.slot];
        if (step.bytes == 0) {
            qnos::GivePixelBlock(h.p, h.granted);
            h = Held{};
            continue;
        }
        h.p = qnos::TakePixelBlock(step.bytes, &h.granted);
        ASSERT_NE(h.p, nullptr) << step.bytes;
        EXPECT_EQ(h.granted, (step.bytes + 64 * kKiB - 1) / (64 * kKiB) * (64 * kKiB));
    }
    EXPECT_LE(qnos::GetPixelPoolFigures().mapped - start, 2 * kMiB);
    for (Held& h : held)
        if (h.p) qnos::GivePixelBlock(h.p, h.granted);
    // Everything given back: blocks of every size come again with nothing mapped.
    const size_t before = qnos::GetPixelPoolFigures().mapped;
    for (size_t bytes : {kMiB, kMiB / 2, kMiB / 4, kMiB / 8, kMiB / 16}) {
        size_t granted = 0;
        void* p = qnos::TakePixelBlock(bytes, &granted);
        ASSERT_NE(p, nullptr);
        qnos::GivePixelBlock(p, granted);
    }
    EXPECT_EQ(qnos::GetPixelPoolFigures().mapped, before);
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
