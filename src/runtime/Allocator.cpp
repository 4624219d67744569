#include "runtime/Allocator.h"

#include <cstring>
#include <new>

#include "runtime/FaultHandler.h"

namespace {

constexpr const char* kAllocatorFile = "_DRIVERS_/StateMachine/Allocator.cpp";
constexpr unsigned int kRequestTooLargeLine = 61;
constexpr unsigned int kPoolExhaustedLine = 86;

// A free block must hold the free-list link: 4 bytes on the target, 8 on a
// 64-bit host.
constexpr unsigned int kAllocatorMinBlockSize = sizeof(void*) > 4 ? sizeof(void*) : 4;

}  // namespace

Allocator::Allocator(unsigned int size, unsigned int objects, char* memory, const char* name)
    : blockSize_(size < kAllocatorMinBlockSize ? kAllocatorMinBlockSize : size),
      objectSize_(size),
      maxObjects_(objects),
      name_(name)
{
    if (objects == 0) {
        allocatorMode_ = HEAP_BLOCKS;
    } else if (memory != nullptr) {
        allocatorMode_ = STATIC_POOL;
        pPool_ = memory;
    } else {
        allocatorMode_ = HEAP_POOL;
        pPool_ = new char[static_cast<unsigned long>(blockSize_) * maxObjects_];
    }
}

Allocator::~Allocator()
{
    if (allocatorMode_ == HEAP_POOL) {
        delete[] pPool_;
    } else if (allocatorMode_ == HEAP_BLOCKS) {
        // Blocks still in use belong to their users and are not freed here.
        while (void* block = Pop()) {
            delete[] static_cast<char*>(block);
        }
    }
}

void* Allocator::Allocate(unsigned int size)
{
    if (size > objectSize_) {
        FaultHandler(kAllocatorFile, kRequestTooLargeLine);
    }

    void* block = Pop();
    if (block == nullptr) {
        if (allocatorMode_ == HEAP_BLOCKS) {
            blockCnt_++;
            block = new char[blockSize_];
        } else if (poolIndex_ < maxObjects_) {
            block = pPool_ + static_cast<unsigned long>(poolIndex_++) * blockSize_;
        } else if (std::new_handler handler = std::get_new_handler()) {
            handler();
            return nullptr;
        } else {
            FaultHandler(kAllocatorFile, kPoolExhaustedLine);
        }
    }

    blocksInUse_++;
    allocations_++;
    return block;
}

void Allocator::Deallocate(void* block)
{
    if (block == nullptr) {
        return;
    }
    Push(block);
    blocksInUse_--;
    deallocations_++;
}

// Blocks need not be aligned for a pointer (block sizes such as 396 are not
// multiples of 8), so the link is copied bytewise.
void Allocator::Push(void* memory)
{
    std::memcpy(memory, &pHead_, sizeof(pHead_));
    pHead_ = memory;
}

void* Allocator::Pop()
{
    void* block = pHead_;
    if (block != nullptr) {
        std::memcpy(&pHead_, block, sizeof(pHead_));
    }
    return block;
}
