/*
 * Checks an allocator that hands out blocks counted in 32-bit words, mostly by comparing
 * addresses: a block freed and requested again at the same size should come back at the same
 * place. The caller states the size again when freeing a block or asking whether it is allocated.
 * Each test builds its own allocator, so pools, free lists and statistics start fresh.
 */
#include "foundation/base/data_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <sstream>
#include <string>

namespace {

using base::DataAllocator;

TEST(DataAllocator, ZeroWordsIsNullAndFreeingZeroDoesNothing) {
    DataAllocator allocator;
    EXPECT_EQ(allocator.allocate(0), nullptr);
    uint32_t* block = allocator.allocate(4);
    allocator.deallocate(block, 0);
    EXPECT_TRUE(allocator.isAllocated(block, 4));
}

TEST(DataAllocator, FreedBlockIsReusedThroughBumpPointerAndFreeList) {
    DataAllocator allocator;
    uint32_t* last = allocator.allocate(6);
    allocator.deallocate(last, 6);
    EXPECT_EQ(allocator.allocate(6), last);

    uint32_t* inner = allocator.allocate(10);
    // This block keeps inner from being the last one in the pool, so its words have to wait in a
    // free list instead of rejoining the unused end.
    uint32_t* after = allocator.allocate(10);
    allocator.deallocate(inner, 10);
    EXPECT_FALSE(allocator.isAllocated(inner, 10));
    EXPECT_EQ(allocator.allocate(10), inner);
    EXPECT_TRUE(allocator.isAllocated(after, 10));
}

TEST(DataAllocator, TinyAndOddBlocksHoldALinkAndStayAligned) {
    DataAllocator allocator;
    uint32_t* blocks[6];
    for (uint32_t*& block : blocks) {
        // One word is 4 bytes, less than a pointer on a 64-bit platform, so the block must be
        // larger than requested to hold a free-list link later.
        block = allocator.allocate(1);
        *block = 0xdeadbeef;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void*), 0u);
    }
    uint32_t* odd = allocator.allocate(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(odd) % alignof(void*), 0u);
    for (int i = 0; i < 5; i += 2)
        allocator.deallocate(blocks[i], 1);
    // The block freed last comes back first: freed in the order 0, 2, 4, expected in the order 4,
    // 2, 0.
    for (int i = 4; i >= 0; i -= 2)
        EXPECT_EQ(allocator.allocate(1), blocks[i]);
    // This value survives only if the links written into the freed neighbours stayed inside their
    // own blocks.
    EXPECT_EQ(*blocks[1], 0xdeadbeefu);
}

TEST(DataAllocator, OverflowingRequestStartsNewPoolAndKeepsRestAsFreeBlock) {
    DataAllocator allocator;
    const uint32_t restWords = 100;
    uint32_t* first = allocator.allocate(DataAllocator::poolWords - restWords);
    // 102 words do not fit into the 100 left over, which forces a second pool.
    uint32_t* second = allocator.allocate(restWords + 2);
    EXPECT_EQ(allocator.getPoolCount(), 2u);
    EXPECT_EQ(allocator.getFreeListCount(), DataAllocator::initialFreeListCount);
    EXPECT_EQ(allocator.allocate(restWords), first + DataAllocator::poolWords - restWords);
    EXPECT_TRUE(allocator.isAllocated(second, restWords + 2));

    std::ostringstream statistics;
    allocator.printStatistics(statistics);
    // With start position 0, rfind can match only at the front, which makes this a prefix test.
    EXPECT_EQ(statistics.str().rfind("DataAllocator stats: 2 pools allocated\n", 0), 0u) << statistics.str();
}

TEST(DataAllocator, FreeingBeyondTheTableGrowsItToSizePlusEight) {
    DataAllocator allocator;
    uint32_t* big = allocator.allocate(200);
    // Without this block, big would end at the unused part of the pool and need no free-list
    // entry.
    allocator.allocate(2);
    allocator.deallocate(big, 200);
    EXPECT_EQ(allocator.getFreeListCount(), 208u);
    EXPECT_EQ(allocator.allocate(200), big);
}

TEST(DataAllocator, RequestLargerThanAPoolIsRefused) {
    DataAllocator allocator;
    EXPECT_THROW(allocator.allocate(DataAllocator::poolWords + 1), std::bad_alloc);
    // The largest request is odd: rounding it up must not wrap around to an empty block.
    EXPECT_THROW(allocator.allocate(UINT32_MAX), std::bad_alloc);
    EXPECT_NE(allocator.allocate(DataAllocator::poolWords), nullptr);
}

TEST(DataAllocator, ResetKeepsOnePoolAndForgetsFreeBlocks) {
    DataAllocator allocator;
    uint32_t* start = allocator.allocate(8);
    allocator.allocate(8);
    allocator.deallocate(start, 8);
    allocator.allocate(DataAllocator::poolWords);
    ASSERT_EQ(allocator.getPoolCount(), 2u);
    allocator.reset();
    EXPECT_EQ(allocator.getPoolCount(), 1u);
    uint32_t* fresh = allocator.allocate(8);
    // Both expectations can hold only if fresh lies elsewhere than start, so the old free block
    // was not reused.
    EXPECT_FALSE(allocator.isAllocated(start, 8));
    EXPECT_TRUE(allocator.isAllocated(fresh, 8));
}

TEST(DataAllocator, StatisticsReportPoolUseAndFreeBlocks) {
    DataAllocator allocator;
    uint32_t* a = allocator.allocate(4);
    allocator.allocate(4);
    allocator.deallocate(a, 4);
    std::ostringstream out;
    allocator.printStatistics(out);
    // Two blocks of 4 words take 32 bytes, leaving 16777216 - 32 = 16777184 in the pool. One of
    // them is freed, so 16 bytes count as allocated and 16 as available in the list for size 4.
    EXPECT_EQ(out.str(),
              "DataAllocator stats: 1 pools allocated\n"
              "Total memory             : 16777216B\t= 16.0MB\n"
              "Memory allocated         : 16B\n"
              "Available in current pool: 16777184B\t= 15.10MB\n"
              "Deallocated available    : 16B\n"
              "Details of deallocated memory: [4]=16B\n");
}

TEST(DataAllocator, CallbacksForwardToTheAllocator) {
    DataAllocator allocator;
    uint32_t* block = base::allocateCallback(5, &allocator);
    base::deallocateCallback(block, 5, &allocator);
    EXPECT_EQ(allocator.allocate(5), block);
}

}  // namespace
