#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// The memory of request messages, kept when a message is deleted and handed
// to the next one: a steady stream of requests then allocates nothing. A
// message is created on a transport thread and deleted on the coordinator's,
// so the blocks are shared under a mutex. Only blocks of the one size asked
// for first are kept, and no more than kMaxKeptBlocks of them: a burst does
// not hold its memory for ever.
//
// In a sanitizer build a kept block is poisoned, so that a message used
// after its deletion is still reported; in a debug build it is filled with
// kFreedFill, so that such a use shows instead of reading the old request.
class MessageBlockPool
{
public:
    static constexpr std::size_t kMaxKeptBlocks = 256;
    static constexpr unsigned char kFreedFill = 0xDB;

    static MessageBlockPool& getInstance();

    MessageBlockPool() = default;
    MessageBlockPool(const MessageBlockPool&) = delete;
    MessageBlockPool& operator=(const MessageBlockPool&) = delete;

    // A block of size bytes; never null (throws bad_alloc as new does).
    void* take(std::size_t size);
    // Gives back a block that take returned with the same size.
    void give(void* block, std::size_t size) noexcept;

    std::size_t keptBlocks();

private:
    struct Release
    {
        void operator()(void* block) const noexcept { ::operator delete(block); }
    };
    using Block = std::unique_ptr<void, Release>;

    std::mutex mutex_;
    // The size of the kept blocks; 0 until the first block is given back.
    std::size_t blockSize_ = 0;
    std::vector<Block> kept_;
};
