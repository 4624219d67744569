#include "runtime/Allocator.h"

#include <cstring>
#include <new>

#include "runtime/FaultHandler.h"

namespace {

constexpr const char* kFile = "_DRIVERS_/StateMachine/Allocator.cpp";
constexpr unsigned int kRequestTooLargeLine = 61;
constexpr unsigned int kPoolExhaustedLine = 86;

// A free block must hold the free-list link: 4 bytes on the target, 8 on a
// 64-bit host.
constexpr unsigned int kMinBlockSize = sizeof(void*) > 4 ? sizeof(void*) : 4;

}  // namespace

Allocator::Allocator(unsigned int size, unsigned int objects, char* memory, const char* name)
    : m_blockSize(size < kMinBlockSize ? kMinBlockSize : size),
      m_objectSize(size),
      m_maxObjects(objects),
      m_name(name)
{
    if (objects == 0) {
        m_allocatorMode = HEAP_BLOCKS;
    } else if (memory != nullptr) {
        m_allocatorMode = STATIC_POOL;
        m_pPool = memory;
    } else {
        m_allocatorMode = HEAP_POOL;
        m_pPool = new char[static_cast<unsigned long>(m_blockSize) * m_maxObjects];
    }
}

Allocator::~Allocator()
{
    if (m_allocatorMode == HEAP_POOL) {
        delete[] m_pPool;
    } else if (m_allocatorMode == HEAP_BLOCKS) {
        // Blocks still in use belong to their users and are not freed here.
        while (void* block = Pop()) {
            delete[] static_cast<char*>(block);
        }
    }
}

void* Allocator::Allocate(unsigned int size)
{
    if (size > m_objectSize) {
        FaultHandler(kFile, kRequestTooLargeLine);
    }

    void* block = Pop();
    if (block == nullptr) {
        if (m_allocatorMode == HEAP_BLOCKS) {
            m_blockCnt++;
            block = new char[m_blockSize];
        } else if (m_poolIndex < m_maxObjects) {
            block = m_pPool + static_cast<unsigned long>(m_poolIndex++) * m_blockSize;
        } else if (std::new_handler handler = std::get_new_handler()) {
            handler();
            return nullptr;
        } else {
            FaultHandler(kFile, kPoolExhaustedLine);
        }
    }

    m_blocksInUse++;
    m_allocations++;
    return block;
}

void Allocator::Deallocate(void* block)
{
    if (block == nullptr) {
        return;
    }
    Push(block);
    m_blocksInUse--;
    m_deallocations++;
}

// Blocks need not be aligned for a pointer (block sizes such as 396 are not
// multiples of 8), so the link is copied bytewise.
void Allocator::Push(void* memory)
{
    std::memcpy(memory, &m_pHead, sizeof(m_pHead));
    m_pHead = memory;
}

void* Allocator::Pop()
{
    void* block = m_pHead;
    if (block != nullptr) {
        std::memcpy(&m_pHead, block, sizeof(m_pHead));
    }
    return block;
}
