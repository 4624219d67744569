/*
 * Models flash as a byte array behind one mutex. read and program take absolute addresses, which
 * base_ turns into offsets, while erasePages takes page numbers from 0. Requests are checked in
 * full before any byte changes.
 */
#include "sim/McuFlash.h"

#include <algorithm>

namespace sim {

namespace {
constexpr uint8_t kErased = 0xFF;
}

McuFlash::McuFlash(uint32_t base, uint32_t size, uint32_t pageSize)
    : base_(base), size_(size), pageSize_(pageSize), bytes_(size, kErased)
{}

bool McuFlash::contains(uint32_t address, uint32_t length) const
{
    // Subtracts instead of adding address and length, which could overflow. With size 0x100,
    // offset 0xF0 allows a length of up to 0x10; an empty range at the very end passes.
    return address >= base_ && address - base_ <= size_ && length <= size_ - (address - base_);
}

bool McuFlash::read(uint32_t address, uint32_t length, uint8_t* out) const
{
    if (!contains(address, length)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    std::copy_n(bytes_.begin() + (address - base_), length, out);
    return true;
}

bool McuFlash::program(uint32_t address, const uint8_t* data, uint32_t length)
{
    if (!contains(address, length)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    uint8_t* target = bytes_.data() + (address - base_);
    for (uint32_t i = 0; i < length; ++i) {
        // Programming the same data again succeeds, since equal bytes pass.
        if (target[i] != kErased && target[i] != data[i]) {
            return false;
        }
    }
    std::copy_n(data, length, target);
    return true;
}

bool McuFlash::erasePages(const std::vector<uint32_t>& pages)
{
    for (uint32_t page : pages) {
        if (page >= getPageCount()) {
            return false;
        }
    }
    std::lock_guard<std::mutex> guard(mutex_);
    for (uint32_t page : pages) {
        // A page listed twice is simply filled twice.
        std::fill_n(bytes_.begin() + page * pageSize_, pageSize_, kErased);
    }
    return true;
}

void McuFlash::eraseAll()
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::fill(bytes_.begin(), bytes_.end(), kErased);
}

std::vector<uint8_t> McuFlash::snapshot() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return bytes_;
}

}  // namespace sim
