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

    const char* GetName() const { return m_name; }
    unsigned int GetBlockSize() const { return m_blockSize; }
    unsigned int GetBlockCount() const { return m_blockCnt; }
    unsigned int GetBlocksInUse() const { return m_blocksInUse; }
    unsigned int GetAllocations() const { return m_allocations; }
    unsigned int GetDeallocations() const { return m_deallocations; }

private:
    enum AllocatorMode { HEAP_BLOCKS, HEAP_POOL, STATIC_POOL };

    void Push(void* memory);
    void* Pop();

    const unsigned int m_blockSize;
    const unsigned int m_objectSize;
    const unsigned int m_maxObjects;
    AllocatorMode m_allocatorMode;
    // A free block's first bytes hold the link to the next free block.
    void* m_pHead = nullptr;
    char* m_pPool = nullptr;
    unsigned int m_poolIndex = 0;
    unsigned int m_blockCnt = 0;
    unsigned int m_blocksInUse = 0;
    unsigned int m_allocations = 0;
    unsigned int m_deallocations = 0;
    const char* m_name;
};
