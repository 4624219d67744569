#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace sim {

// The flash memory of a board's microcontroller as its serial bootloader
// sees it: pages that erase to 0xFF, and programming that can only write a
// byte that is erased (or already holds the value), as the chip refuses to
// program a word that is not blank.
class McuFlash
{
public:
    McuFlash(uint32_t base, uint32_t size, uint32_t pageSize);

    uint32_t getBase() const { return base_; }
    uint32_t getSize() const { return size_; }
    uint32_t getPageSize() const { return pageSize_; }
    uint32_t getPageCount() const { return size_ / pageSize_; }
    bool contains(uint32_t address, uint32_t length) const;

    // False when the range leaves the flash.
    bool read(uint32_t address, uint32_t length, uint8_t* out) const;
    // False (nothing written) when the range leaves the flash or a byte is
    // not blank.
    bool program(uint32_t address, const uint8_t* data, uint32_t length);
    // False (nothing erased) when a page does not exist.
    bool erasePages(const std::vector<uint32_t>& pages);
    void eraseAll();

    std::vector<uint8_t> snapshot() const;

private:
    const uint32_t base_;
    const uint32_t size_;
    const uint32_t pageSize_;
    mutable std::mutex mutex_;
    std::vector<uint8_t> bytes_;
};

}  // namespace sim
