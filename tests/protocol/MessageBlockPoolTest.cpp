/*
 * Checks that freed message memory is reused: first through new and delete of real messages on the
 * shared pool, then on a local pool with raw blocks, where the size and count limits show.
 */
#include "protocol/MessageBlockPool.h"

#include "protocol/Bx3ProtocolMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::size_t kSize = 64;

TEST(MessageBlockPool, ADeletedRequestsMemoryServesTheNextRequest)
{
    MessageBlockPool& pool = MessageBlockPool::getInstance();
    auto* first = new Bx3ProtocolMessage("GET /\r\n", nullptr);
    void* memory = first;
    delete first;
    // Taken relative to now, since the shared pool may already hold blocks from messages deleted
    // earlier in the process.
    const std::size_t kept = pool.keptBlocks();
    ASSERT_GE(kept, 1u);
    auto* second = new Bx3ProtocolMessage("GET /SYS\r\n", nullptr);
    EXPECT_EQ(static_cast<void*>(second), memory);
    EXPECT_EQ(pool.keptBlocks(), kept - 1);
    // Nothing of the first request shows in the second.
    EXPECT_STREQ(second->getCommand(), "GET /SYS\r\n");
    EXPECT_EQ(second->getState(), ProtocolMessage::Queued);
    EXPECT_FALSE(second->isCommandProcessorDone());
    delete second;
}

TEST(MessageBlockPool, KeepsOnlyBlocksOfItsSizeAndABoundedNumberOfThem)
{
    MessageBlockPool pool;
    std::vector<void*> blocks;
    // Ten blocks more than the pool keeps, all out at once, so the last ten given back exceed the
    // bound.
    for (std::size_t i = 0; i < MessageBlockPool::kMaxKeptBlocks + 10; ++i) {
        blocks.push_back(pool.take(kSize));
    }
    for (void* block : blocks) {
        pool.give(block, kSize);
    }
    EXPECT_EQ(pool.keptBlocks(), MessageBlockPool::kMaxKeptBlocks);

    // Another size is neither served from the kept blocks nor kept.
    void* other = pool.take(kSize * 2);
    EXPECT_EQ(pool.keptBlocks(), MessageBlockPool::kMaxKeptBlocks);
    pool.give(other, kSize * 2);
    EXPECT_EQ(pool.keptBlocks(), MessageBlockPool::kMaxKeptBlocks);

    void* again = pool.take(kSize);
    // Last kept, first served: blocks went back in index order and those from kMaxKeptBlocks on
    // were not kept, so this one is on top.
    EXPECT_EQ(again, blocks[MessageBlockPool::kMaxKeptBlocks - 1]);
    EXPECT_EQ(pool.keptBlocks(), MessageBlockPool::kMaxKeptBlocks - 1);
    pool.give(again, kSize);
}

}  // namespace
