/*
 * Keeps freed blocks for reuse: give stores them, and take hands out the last one kept, or
 * allocates when the size differs or none is left. The first block given back fixes the size that
 * is kept. Kept blocks stay marked as freed until they are taken.
 */
#include "protocol/MessageBlockPool.h"

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in a nested #if, since a compiler without __has_feature could not parse the call.
#define ZARN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZARN_ASAN 1
#endif

#ifdef ZARN_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

void markFreed(void* block, std::size_t size)
{
#ifdef ZARN_ASAN
    ASAN_POISON_MEMORY_REGION(block, size);
#elif !defined(NDEBUG)
    std::memset(block, MessageBlockPool::kFreedFill, size);
#else
    // Nothing to mark in this build.
    (void)block;
    (void)size;
#endif
}

void markTaken(void* block, std::size_t size)
{
#ifdef ZARN_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
    // Nothing to mark in this build.
    (void)block;
    (void)size;
#endif
}

}  // namespace

MessageBlockPool& MessageBlockPool::getInstance()
{
    // Never destroyed: messages may still be deleted while the process ends.
    static MessageBlockPool* pool = new MessageBlockPool();
    return *pool;
}

void* MessageBlockPool::take(std::size_t size)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (size == blockSize_ && !kept_.empty()) {
            void* block = kept_.back().release();
            kept_.pop_back();
            markTaken(block, size);
            return block;
        }
    }
    return ::operator new(size);
}

void MessageBlockPool::give(void* block, std::size_t size) noexcept
{
    if (block == nullptr) {
        return;
    }
    // Owns the block from here, so the early return below frees it, after guard has released the
    // mutex.
    Block owned(block);
    std::lock_guard<std::mutex> guard(mutex_);
    if (blockSize_ == 0) {
        blockSize_ = size;
        kept_.reserve(kMaxKeptBlocks);
    }
    if (size != blockSize_ || kept_.size() >= kMaxKeptBlocks) {
        return;
    }
    // Marked while still under the lock, before take can hand it to another thread.
    markFreed(block, size);
    kept_.push_back(std::move(owned));
}

std::size_t MessageBlockPool::keptBlocks()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return kept_.size();
}
