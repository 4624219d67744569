/*
 * Exercises the pooled malloc replacement: which size class serves a request, how blocks are
 * counted and reused, what reallocation copies, and how oversized requests and too many classes
 * end. The size classes are global state, so the fixture rebuilds them around each of its tests.
 * The power-of-two helper and the death test run without the fixture.
 */
#include "runtime/xallocator.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <string>

#include "runtime/Allocator.h"

namespace {

class XallocatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Destroying before initializing clears whatever classes and counts an earlier user in the
        // same process left behind.
        xalloc_destroy();
        xalloc_init();
    }
    void TearDown() override { xalloc_destroy(); }
};

TEST_F(XallocatorTest, RequestsAreRoundedToSizeClassesWithTheHeader)
{
    struct Case
    {
        size_t request;
        unsigned int blockSize;
    };
    // Each block has to hold the request plus a four-byte header, and the rows sit on both sides
    // of the class limits. 252 + 4 fills 256 exactly, while 253 + 4 = 257 moves up to 396;
    // likewise 392 + 4 = 396 fits and 393 goes to 512.
    const Case cases[] = {
        {1, 8},     {4, 8},     {5, 16},    {252, 256}, {253, 396},  {392, 396},   {393, 512},
        {508, 512}, {509, 768}, {700, 768}, {764, 768}, {765, 1024}, {1020, 1024}, {1021, 2048},
    };
    for (const Case& c : cases) {
        Allocator* allocator = xallocator_get_allocator(c.request);
        ASSERT_NE(allocator, nullptr) << c.request;
        EXPECT_EQ(allocator->GetBlockSize(), c.blockSize) << c.request;
    }
}

TEST_F(XallocatorTest, StatsShowOneLinePerSizeClassInOrderOfFirstUse)
{
    testing::internal::CaptureStdout();
    xalloc_stats();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // 253 and 392 both land in the 396 class, so seven requests give six lines, one of them
    // counting two blocks.
    const size_t requests[] = {1, 252, 253, 392, 393, 700, 765};
    void* blocks[7];
    for (int i = 0; i < 7; i++) {
        blocks[i] = xmalloc(requests[i]);
        ASSERT_NE(blocks[i], nullptr);
        std::memset(blocks[i], 0xA5, requests[i]);
    }
    testing::internal::CaptureStdout();
    xalloc_stats();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "xallocator Block Size: 8 Block Count: 1 Blocks In Use: 1\n"
              "xallocator Block Size: 256 Block Count: 1 Blocks In Use: 1\n"
              "xallocator Block Size: 396 Block Count: 2 Blocks In Use: 2\n"
              "xallocator Block Size: 512 Block Count: 1 Blocks In Use: 1\n"
              "xallocator Block Size: 768 Block Count: 1 Blocks In Use: 1\n"
              "xallocator Block Size: 1024 Block Count: 1 Blocks In Use: 1\n");
    for (void* block : blocks) {
        xfree(block);
    }
}

TEST_F(XallocatorTest, FreedBlockIsHandedOutAgainWithoutANewHeapBlock)
{
    // 30 + 4 and 40 + 4 both round up to 64, so the second request can take the block just freed
    // and the block count stays at one.
    void* first = xmalloc(30);
    Allocator* allocator = xallocator_get_allocator(30);
    xfree(first);
    EXPECT_EQ(allocator->GetBlocksInUse(), 0u);

    void* second = xmalloc(40);
    EXPECT_EQ(second, first);
    EXPECT_EQ(allocator->GetBlockCount(), 1u);
    EXPECT_EQ(allocator->GetBlocksInUse(), 1u);
    xfree(second);
}

TEST_F(XallocatorTest, ReallocCopiesTheUsableOldBlockAndFreesIt)
{
    auto* old = static_cast<unsigned char*>(xmalloc(10));
    // A request of 10 gets a 16-byte block, which leaves 12 usable bytes after the header. Filling
    // all 12 shows that the copy covers the block's usable size and not just the requested one.
    for (int i = 0; i < 12; i++) {
        old[i] = static_cast<unsigned char>(i + 1);
    }
    auto* grown = static_cast<unsigned char*>(xrealloc(old, 100));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(grown[i], i + 1);
    }
    EXPECT_EQ(xallocator_get_allocator(10)->GetBlocksInUse(), 0u);
    EXPECT_EQ(xallocator_get_allocator(100)->GetBlockSize(), 128u);
    EXPECT_EQ(xallocator_get_allocator(100)->GetBlocksInUse(), 1u);

    // Shrinking copies only what the new request asks for.
    auto* shrunk = static_cast<unsigned char*>(xrealloc(grown, 3));
    EXPECT_EQ(std::string(shrunk, shrunk + 3), std::string("\x01\x02\x03"));
    EXPECT_EQ(xallocator_get_allocator(100)->GetBlocksInUse(), 0u);

    // Size zero acts as a free and returns null; a null pointer, below, acts as a plain
    // allocation.
    EXPECT_EQ(xrealloc(shrunk, 0), nullptr);
    EXPECT_EQ(xallocator_get_allocator(3)->GetBlocksInUse(), 0u);

    void* fresh = xrealloc(nullptr, 5);
    EXPECT_NE(fresh, nullptr);
    xfree(fresh);
    xfree(nullptr);
}

TEST_F(XallocatorTest, RequestTooLargeForAnySizeClassFails)
{
    // Adding the header to the largest size_t wraps round to 3, which would pass for a tiny
    // request if the sum were used unchecked.
    EXPECT_EQ(xmalloc(static_cast<size_t>(-1)), nullptr);
    EXPECT_EQ(xmalloc(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(xallocator_get_allocator(0xFFFFFFFEu), nullptr);
}

TEST(NextHigherTest, GivesTheSmallestPowerOfTwoNotBelow)
{
    const unsigned int in[] = {1, 2, 3, 5, 8, 257, 1u << 31};
    const unsigned int out[] = {1, 2, 4, 8, 8, 512, 1u << 31};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(nexthigher<unsigned int>(in[i]), out[i]) << in[i];
    }
}

TEST(XallocatorDeathTest, SixteenthSizeClassStops)
{
    // The death test matches only what the child writes to stderr, so stdout is redirected there
    // to catch the assertion text wherever it is printed.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            xalloc_destroy();
            for (unsigned int shift = 3; shift < 20; shift++) {
                // With the header added, each request is an exact power of two, 8, 16, 32 and so
                // on, so every turn asks for a class not used before.
                xallocator_get_allocator((1u << shift) - 4);
            }
        },
        "Assertion failed in file \\[_DRIVERS_/StateMachine/xallocator.cpp\\] , line \\[210\\]");
}

}  // namespace
