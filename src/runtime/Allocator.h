#pragma once

// Hands out blocks of one fixed size from a free list, then from a pool (on
// the heap or given by the caller), or else one by one from the heap, and
// counts them. Not thread-safe: one user at a time.
class Allocator
{
public:
    // The block size is the object size, but at least what the free-list
    // link needs. objects == 0: blocks come from the heap as needed. Otherwise a pool of
    // `objects` blocks: `memory` when given (it must hold size * objects
    // bytes and outlive the allocator), else one heap array.
    Allocator(unsigned int size, unsigned int objects = 0, char* memory = nullptr,
              const char* name = nullptr);
    ~Allocator();

    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    // Null only when the pool is spent and an installed new-handler was
    // called instead of stopping.
    void* Allocate(unsigned int size);
    void Deallocate(void* block);

    const char* GetName() const { return name_; }
    unsigned int GetBlockSize() const { return blockSize_; }
    unsigned int GetBlockCount() const { return blockCnt_; }
    unsigned int GetBlocksInUse() const { return blocksInUse_; }
    unsigned int GetAllocations() const { return allocations_; }
    unsigned int GetDeallocations() const { return deallocations_; }

private:
    enum AllocatorMode { HEAP_BLOCKS, HEAP_POOL, STATIC_POOL };

    void Push(void* memory);
    void* Pop();

    const unsigned int blockSize_;
    const unsigned int objectSize_;
    const unsigned int maxObjects_;
    AllocatorMode allocatorMode_;
    // A free block's first bytes hold the link to the next free block.
    void* pHead_ = nullptr;
    char* pPool_ = nullptr;
    unsigned int poolIndex_ = 0;
    unsigned int blockCnt_ = 0;
    unsigned int blocksInUse_ = 0;
    unsigned int allocations_ = 0;
    unsigned int deallocations_ = 0;
    const char* name_;
};
