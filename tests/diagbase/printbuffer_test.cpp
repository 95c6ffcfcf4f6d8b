// Buffer pools, the print-buffer pool and thread/task-local slots.
#include "diagnostics/base/printbuffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "diagnostics/base/local_slots.h"

// Checks index-based allocation in two forms: buffer pools that hand out a buffer with an integer
// token, and slots that hold one pointer per thread or task. A successful take or allocation picks
// the lowest free index, and giving it back through its address also sets the caller's variable to
// -1. The tests share process-wide slot tables and the print-buffer pool, so each one returns what
// it took; the count of 32 free slots below depends on that.
TEST(PrintBuffers, NestedTakesGetSuccessiveSlotsAndReuseBuffers) {
    int32_t t0 = -1, t1 = -1, t2 = -1;
    char* b0 = GetPrintBuffer(&t0);
    char* b1 = GetPrintBuffer(&t1);
    ASSERT_NE(b0, nullptr);
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(t0, 0);
    EXPECT_EQ(t1, 1);
    b0[kPrintBufferSize - 1] = 'x';  // the whole 8,000 bytes are usable
    ReleasePrintBuffer(&t0);
    EXPECT_EQ(t0, -1);
    char* again = GetPrintBuffer(&t2);
    EXPECT_EQ(t2, 0);
    EXPECT_EQ(again, b0);
    ReleasePrintBuffer(&t2);
    ReleasePrintBuffer(&t1);
    // With both tokens returned, the pool is full again; a buffer still held by any earlier code
    // would show up as a smaller freeCount.
    EXPECT_EQ(GetPrintBufferPool()->freeCount, GetPrintBufferPool()->capacity);
}

TEST(CBufferPool, GrowsBy256WhenAllAreTaken) {
    CBufferPool* pool = CBufferPool::Create(16);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->capacity, 256u);
    // One token more than the first block holds, so the last take forces the growth.
    std::vector<int32_t> tokens(257, -1);
    for (int i = 0; i < 256; ++i) ASSERT_NE(CBufferPool::Take(&pool, &tokens[i]), nullptr);
    EXPECT_EQ(pool->freeCount, 0u);
    ASSERT_NE(CBufferPool::Take(&pool, &tokens[256]), nullptr);
    // Numbering carries on into the new block: index 256 is its first entry, and 512 - 257 leaves
    // 255 free.
    EXPECT_EQ(tokens[256], 256);
    EXPECT_EQ(pool->capacity, 512u);
    EXPECT_EQ(pool->freeCount, 255u);
    // Index 300 lies inside the capacity of 512 but was not taken, while 9999 lies beyond it; both
    // must leave the count at 255.
    int32_t notInUse = 300;
    CBufferPool::Give(pool, &notInUse);  // not taken: ignored
    int32_t outside = 9999;
    CBufferPool::Give(pool, &outside);
    EXPECT_EQ(pool->freeCount, 255u);
    CBufferPool::Give(pool, &tokens[5]);
    EXPECT_EQ(pool->freeCount, 256u);
    int32_t again = -1;
    CBufferPool::Take(&pool, &again);
    EXPECT_EQ(again, 5);  // first free entry from the start
    CBufferPool::Destroy(&pool);
    EXPECT_EQ(pool, nullptr);
    // Starts at 0, a token that could be real, so the -1 below proves that the failed take wrote
    // to it.
    int32_t none = 0;
    EXPECT_EQ(CBufferPool::Take(&pool, &none), nullptr);
    EXPECT_EQ(none, -1);
}

TEST(TaskLocalSlots, ThirtyThirdAllocationFailsAndFreedSlotsComeBack) {
    std::vector<int32_t> slots;
    for (int32_t s; (s = TaskLocalSlotAlloc()) >= 0;) slots.push_back(s);
    EXPECT_EQ(slots.size(), 32u);
    EXPECT_EQ(TaskLocalSlotAlloc(), -1);
    int32_t five = 5;
    TaskLocalSlotFree(&five);
    EXPECT_EQ(five, -1);
    EXPECT_EQ(TaskLocalSlotAlloc(), 5);
    // Beyond the 32 slots: no slot is released, yet the variable is still reset.
    int32_t forty = 40;
    TaskLocalSlotFree(&forty);
    EXPECT_EQ(forty, -1);
    for (int32_t s : slots) TaskLocalSlotFree(&s);
}

TEST(TaskLocalSlots, ValuesArePerThread) {
    int32_t slot = TaskLocalSlotAlloc();
    ASSERT_GE(slot, 0);
    int mine = 1;
    TaskLocalSet(slot, &mine);
    // Starts non-null, so a null afterwards must have come from the other thread's read.
    void* seen = &mine;
    std::thread([&] { seen = TaskLocalGet(slot); }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(TaskLocalGet(slot), &mine);
    EXPECT_EQ(TaskLocalGet(40), nullptr);
    TaskLocalSet(slot, nullptr);
    int32_t instSlot = -1;
    auto* block = static_cast<int*>(TaskLocalInstance(&instSlot, sizeof(int) * 4));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[3], 0);
    EXPECT_EQ(TaskLocalInstance(&instSlot, sizeof(int) * 4), block);
    void* b = block;
    TaskLocalFreeInstance(&b);
    EXPECT_EQ(b, nullptr);
    // Freeing the block nulled just the local b; the slot is cleared separately before it goes
    // back for reuse.
    TaskLocalSet(instSlot, nullptr);
    TaskLocalSlotFree(&instSlot);
    TaskLocalSlotFree(&slot);
}

TEST(ThreadLocal, InstancePerThreadAndFree) {
    int32_t index = kThreadLocalNone;
    void* a = ThreadLocalInstance(&index, 32);
    ASSERT_NE(a, nullptr);
    void* other = nullptr;
    // The index is already allocated, so the thread reuses it and gets its own block. Since a is
    // still live, the two addresses cannot coincide.
    std::thread([&] { other = ThreadLocalInstance(&index, 32); }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, a);
    EXPECT_EQ(ThreadLocalInstance(&index, 32), a);
    EXPECT_EQ(ThreadLocalGet(-1), nullptr);
    ThreadLocalSet(index, nullptr);
    free(a);
    EXPECT_EQ(ThreadLocalFree(&index), 0);
    EXPECT_EQ(index, -1);
}
