/*
 * Tests a fixed-size block allocator, both when it takes blocks from the heap and when it serves
 * them from a pool of limited size. Freed blocks go onto a list and are handed out again last in,
 * first out, which the tests observe by comparing addresses. The counters and the behaviour on
 * misuse are checked as well.
 */
#include "runtime/Allocator.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <new>

namespace {

TEST(AllocatorTest, TinyObjectsStillGetRoomForTheFreeListLink)
{
    // A freed block holds the link to the next one, so a size of 2 must be raised to at least that
    // of a pointer.
    Allocator allocator(2, 0, nullptr, "tiny");
    EXPECT_GE(allocator.GetBlockSize(), 4u);
    EXPECT_GE(allocator.GetBlockSize(), sizeof(void*));
    void* a = allocator.Allocate(2);
    void* b = allocator.Allocate(2);
    allocator.Deallocate(a);
    allocator.Deallocate(b);
    void* again = allocator.Allocate(1);
    void* last = allocator.Allocate(1);
    // b was freed last and therefore comes back first.
    EXPECT_EQ(again, b);
    EXPECT_EQ(last, a);
    EXPECT_STREQ(allocator.GetName(), "tiny");
    // Blocks in use belong to their user, who gives them back.
    allocator.Deallocate(again);
    allocator.Deallocate(last);
}

TEST(AllocatorTest, HeapBlocksAreReusedFromTheFreeList)
{
    Allocator allocator(16);
    void* first = allocator.Allocate(16);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    allocator.Deallocate(first);
    EXPECT_EQ(allocator.GetBlocksInUse(), 0u);

    // A request below the block size is allowed and gets the whole freed block, so the number of
    // blocks stays at 1.
    EXPECT_EQ(allocator.Allocate(10), first);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetBlocksInUse(), 1u);
    EXPECT_EQ(allocator.GetAllocations(), 2u);
    EXPECT_EQ(allocator.GetDeallocations(), 1u);
    allocator.Deallocate(first);
}

TEST(AllocatorTest, StaticPoolHandsOutTheCallersMemoryInOrder)
{
    // Room for three blocks of 24 bytes, expected at offsets 0, 24 and 48.
    alignas(8) char memory[3 * 24];
    Allocator allocator(24, 3, memory, nullptr);
    EXPECT_EQ(allocator.Allocate(24), memory);
    EXPECT_EQ(allocator.Allocate(24), memory + 24);
    void* third = allocator.Allocate(24);
    EXPECT_EQ(third, memory + 48);
    // Pool blocks are not counted as heap blocks.
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    allocator.Deallocate(third);
    EXPECT_EQ(allocator.Allocate(24), third);
}

// Odd block sizes leave later pool blocks unaligned for a pointer; the free
// list must cope.
TEST(AllocatorTest, HeapPoolWithOddBlockSizeKeepsItsFreeList)
{
    Allocator allocator(13, 4);
    void* blocks[4];
    for (void*& block : blocks) {
        block = allocator.Allocate(13);
    }
    for (void* block : blocks) {
        allocator.Deallocate(block);
    }
    // The blocks were freed from 0 to 3, so they return from 3 to 0.
    for (int i = 3; i >= 0; i--) {
        EXPECT_EQ(allocator.Allocate(13), blocks[i]);
    }
}

TEST(AllocatorTest, SpentPoolCallsTheNewHandlerAndGivesNoBlock)
{
    // Static because a new handler is a plain function pointer, so the lambda cannot capture. The
    // reset keeps the count right when the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    std::new_handler previous = std::set_new_handler([] { calls++; });
    Allocator allocator(8, 1);
    EXPECT_NE(allocator.Allocate(8), nullptr);
    EXPECT_EQ(allocator.Allocate(8), nullptr);
    // Put back before the final checks, as the handler is global to the process.
    std::set_new_handler(previous);
    EXPECT_EQ(calls, 1);
    // The request that failed is not counted as a block in use.
    EXPECT_EQ(allocator.GetBlocksInUse(), 1u);
}

TEST(AllocatorDeathTest, MisuseStopsWithFileAndLine)
{
    // Death tests match against stderr, so stdout is redirected there first to let the message be
    // seen. The request for 9 bytes exceeds the block size of 8.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            Allocator(8).Allocate(9);
        },
        "Assertion failed in file \\[_DRIVERS_/StateMachine/Allocator.cpp\\] , line \\[61\\]");
    // Here the pool of one block is spent and no new handler is installed, so the second request
    // stops the program instead of returning null.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            Allocator pool(8, 1);
            pool.Allocate(8);
            pool.Allocate(8);
        },
        "Assertion failed in file \\[_DRIVERS_/StateMachine/Allocator.cpp\\] , line \\[86\\]");
}

}  // namespace
