#include "runtime/xallocator.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/Allocator.h"
#include "runtime/FaultHandler.h"

namespace {

constexpr const char* kXallocatorFile = "_DRIVERS_/StateMachine/xallocator.cpp";
constexpr unsigned int kTableFullLine = 210;
constexpr unsigned int kForeignBlockLine = 240;

constexpr unsigned int kMaxAllocators = 15;

// The header holds the owning allocator's table index rather than its
// address, so it stays 4 bytes (and the size classes stay the same) on a
// 64-bit host.
using BlockHeader = std::uint32_t;
constexpr unsigned int kHeaderSize = sizeof(BlockHeader);

// Sizes that are not powers of two, to waste less on common requests.
constexpr unsigned int kSmallOddClassLow = 257;
constexpr unsigned int kSmallOddClass = 396;
constexpr unsigned int kLargeOddClassLow = 513;
constexpr unsigned int kLargeOddClass = 768;

// The largest request whose class still fits an unsigned int.
constexpr size_t kMaxRequest = (1u << 31) - kHeaderSize;

// A free block must hold the free-list link.
constexpr unsigned int kXallocatorMinBlockSize = sizeof(void*) > 4 ? sizeof(void*) : 4;

Allocator* g_allocators[kMaxAllocators];
bool g_xallocInitialized = false;

// xmalloc is single-threaded; these mark where a lock would go.
void lock() {}
void unlock() {}

unsigned int blockSizeFor(size_t size)
{
    unsigned int blockSize = static_cast<unsigned int>(size) + kHeaderSize;
    if (blockSize >= kSmallOddClassLow && blockSize <= kSmallOddClass) {
        blockSize = kSmallOddClass;
    } else if (blockSize >= kLargeOddClassLow && blockSize <= kLargeOddClass) {
        blockSize = kLargeOddClass;
    } else {
        blockSize = nexthigher<unsigned int>(blockSize);
    }
    return blockSize < kXallocatorMinBlockSize ? kXallocatorMinBlockSize : blockSize;
}

int findAllocator(unsigned int blockSize)
{
    for (unsigned int i = 0; i < kMaxAllocators && g_allocators[i] != nullptr; i++) {
        if (g_allocators[i]->GetBlockSize() == blockSize) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int getAllocatorIndex(size_t size)
{
    const unsigned int blockSize = blockSizeFor(size);
    int index = findAllocator(blockSize);
    if (index >= 0) {
        return index;
    }
    for (unsigned int i = 0; i < kMaxAllocators; i++) {
        if (g_allocators[i] == nullptr) {
            g_allocators[i] = new Allocator(blockSize, 0, nullptr, "xallocator");
            return static_cast<int>(i);
        }
    }
    FaultHandler(kXallocatorFile, kTableFullLine);
}

char* headerOf(void* ptr)
{
    return static_cast<char*>(ptr) - kHeaderSize;
}

Allocator* ownerOf(void* ptr)
{
    BlockHeader index;
    std::memcpy(&index, headerOf(ptr), sizeof(index));
    // A pointer that xmalloc never gave out, or one that outlived
    // xalloc_destroy, names no allocator.
    if (index >= kMaxAllocators || g_allocators[index] == nullptr) {
        FaultHandler(kXallocatorFile, kForeignBlockLine);
    }
    return g_allocators[index];
}

}  // namespace

int XallocInitDestroy::refCount = 0;

XallocInitDestroy::XallocInitDestroy()
{
    if (refCount++ == 0) {
        xalloc_init();
    }
}

XallocInitDestroy::~XallocInitDestroy()
{
    if (--refCount == 0) {
        xalloc_destroy();
    }
}

extern "C" void xalloc_init(void)
{
    g_xallocInitialized = true;
}

extern "C" void xalloc_destroy(void)
{
    lock();
    for (unsigned int i = 0; i < kMaxAllocators && g_allocators[i] != nullptr; i++) {
        delete g_allocators[i];
        g_allocators[i] = nullptr;
    }
    g_xallocInitialized = false;
    unlock();
}

Allocator* xallocator_get_allocator(size_t size)
{
    if (size > kMaxRequest) {
        return nullptr;
    }
    return g_allocators[getAllocatorIndex(size)];
}

extern "C" void* xmalloc(size_t size)
{
    // The header size would wrap the request into a small block.
    if (size > kMaxRequest) {
        return nullptr;
    }
    lock();
    const int index = getAllocatorIndex(size);
    char* block = static_cast<char*>(
        g_allocators[index]->Allocate(static_cast<unsigned int>(size) + kHeaderSize));
    unlock();
    if (block == nullptr) {
        return nullptr;
    }
    const BlockHeader header = static_cast<BlockHeader>(index);
    std::memcpy(block, &header, sizeof(header));
    return block + kHeaderSize;
}

extern "C" void xfree(void* ptr)
{
    if (ptr == nullptr) {
        return;
    }
    lock();
    ownerOf(ptr)->Deallocate(headerOf(ptr));
    unlock();
}

extern "C" void* xrealloc(void* oldMem, size_t size)
{
    if (oldMem == nullptr) {
        return xmalloc(size);
    }
    if (size == 0) {
        xfree(oldMem);
        return nullptr;
    }
    void* newMem = xmalloc(size);
    if (newMem == nullptr) {
        // Like realloc: the old block stays valid.
        return nullptr;
    }
    const size_t oldUsable = ownerOf(oldMem)->GetBlockSize() - kHeaderSize;
    std::memcpy(newMem, oldMem, oldUsable < size ? oldUsable : size);
    xfree(oldMem);
    return newMem;
}

extern "C" void xalloc_stats(void)
{
    lock();
    for (unsigned int i = 0; i < kMaxAllocators && g_allocators[i] != nullptr; i++) {
        const Allocator* allocator = g_allocators[i];
        if (allocator->GetName() != nullptr) {
            std::printf("%s", allocator->GetName());
        }
        std::printf(" Block Size: %u Block Count: %u Blocks In Use: %u\n",
                    allocator->GetBlockSize(), allocator->GetBlockCount(),
                    allocator->GetBlocksInUse());
    }
    std::fflush(stdout);
    unlock();
}
