/*
 * Checks that the block pool reuses freed memory by size class, keeps its alignment and stops
 * drawing on the heap once it is warm. Most tests free a block and then look either at the address
 * handed out next or at the pool's count of heap blocks. That count is shared by the whole
 * process, so tests compare it with a reading taken after a warm-up pass, not with a fixed number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/BlockPool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace engine;

namespace {

TEST(BlockPool, AFreedBlockIsHandedOutAgainForTheSameSizeClassOnly) {
    struct Case {
        std::size_t freed, asked;
        bool reused;
    };
    // Classes are 16 bytes wide, so a block freed as 40 bytes serves requests from 33 to 48.
    // Asking for 32 or 49 lands in a neighbouring class and must get a different block.
    const Case cases[] = {
        {40, 40, true},
        {40, 48, true},  // the same 16-byte class
        {40, 33, true},
        {40, 32, false},  // the class below
        {40, 49, false},  // the class above
        {block_pool::MAX_POOLED_SIZE, block_pool::MAX_POOLED_SIZE, true},
    };
    for (const Case& c : cases) {
        void* block = block_pool::Allocate(c.freed);
        block_pool::Free(block, c.freed);
        void* again = block_pool::Allocate(c.asked);
        EXPECT_EQ(again == block, c.reused) << c.freed << " then " << c.asked;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
        // The size given back is the one asked for, not c.freed, because the size alone tells the
        // pool which class the block belongs to.
        block_pool::Free(again, c.asked);
    }
}

TEST(BlockPool, AWarmPoolTakesNothingMoreFromTheHeapAndLargeBlocksBypassIt) {
    // Holds 50 blocks at the same time before freeing them, so the pool must own 50 separate
    // blocks and cannot get by with recycling one.
    auto cycle = [](std::size_t size) {
        std::vector<void*> blocks;
        for (int i = 0; i < 50; ++i)
            blocks.push_back(block_pool::Allocate(size));
        for (void* block : blocks)
            block_pool::Free(block, size);
    };
    cycle(200);
    std::size_t warm = block_pool::HeapBlockCount();
    for (int i = 0; i < 10; ++i)
        cycle(200);
    EXPECT_EQ(block_pool::HeapBlockCount(), warm);
    cycle(block_pool::MAX_POOLED_SIZE + 1);  // served by the heap, never counted or kept
    EXPECT_EQ(block_pool::HeapBlockCount(), warm);
}

TEST(BlockPool, ContainersWithThePoolAllocatorRecycleTheirStorage) {
    using List = std::vector<int, block_pool::Allocator<int>>;
    auto pass = [] {
        List list{1, 2, 3};
        list.push_back(4);  // grows into a block of the next size, freeing the first
        return list.back();
    };
    pass();
    std::size_t warm = block_pool::HeapBlockCount();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pass(), 4);
    EXPECT_EQ(block_pool::HeapBlockCount(), warm);
}

#if defined(__SANITIZE_ADDRESS__)
// A block waiting on a free list is poisoned, so a use after free is still reported.
TEST(BlockPool, FreedBlocksArePoisonedUntilHandedOutAgain) {
    auto* block = static_cast<char*>(block_pool::Allocate(64));
    EXPECT_FALSE(__asan_address_is_poisoned(block + 63));
    block_pool::Free(block, 64);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_TRUE(__asan_address_is_poisoned(block + 63));
    auto* again = static_cast<char*>(block_pool::Allocate(64));
    // Stops here if another block came back, since the poison check below only means something for
    // the same address.
    ASSERT_EQ(again, block);
    EXPECT_FALSE(__asan_address_is_poisoned(again + 63));
    block_pool::Free(again, 64);
}
#endif

}  // namespace
