/*
 * Emulates an I2C EEPROM whose contents live in memory_ and are mirrored to a file. A transfer
 * runs start, then write or read, then stop: start picks the block from the device address, write
 * sets the pointer and queues data, and stop commits the queue and makes the chip busy. poke, load
 * and peek reach the memory directly, without the pointer, page or busy rules.
 */
#include "sim/Eeprom24xxChip.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>

namespace sim {

namespace {
unsigned lowestBit(uint8_t mask)
{
    unsigned bit = 0;
    while (mask != 0 && (mask & (1u << bit)) == 0) {
        ++bit;
    }
    return bit;
}
}  // namespace

// memory_ takes its size from geometry_, so geometry_ has to be declared before it in the class.
// Bytes the file does not supply stay 0xFF, the erased state.
Eeprom24xxChip::Eeprom24xxChip(Eeprom24xx::EepromType_t type, const std::string& path,
                               int busyPolls)
    : geometry_(Eeprom24xx::geometry(type)),
      path_(path),
      busyPolls_(busyPolls),
      memory_(geometry_.size, 0xFF)
{
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    size_t done = 0;
    while (done < memory_.size()) {
        const ssize_t n =
            ::pread(fd, memory_.data() + done, memory_.size() - done, static_cast<off_t>(done));
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    isNew_ = done == 0;
    if (done < memory_.size()) {
        // Lay out the erased rest so the file always holds the whole chip.
        const ssize_t n =
            ::pwrite(fd, memory_.data() + done, memory_.size() - done, static_cast<off_t>(done));
        (void)n;
    }
    ::close(fd);
}

// Lists the 7-bit addresses the chip answers at, one per combination of block bits. With base 0xA0
// and mask 0x0E these are 0x50 to 0x57; a mask of 0 gives just one.
std::vector<uint8_t> Eeprom24xxChip::addresses(uint8_t baseAddress8) const
{
    std::vector<uint8_t> result;
    const uint8_t mask = geometry_.blockMask;
    const uint8_t base = static_cast<uint8_t>(baseAddress8 & ~(mask | 1u));
    for (unsigned bits = 0; bits <= 0xFF; ++bits) {
        if ((bits & ~mask) == 0) {
            result.push_back(static_cast<uint8_t>((base | bits) >> 1));
        }
    }
    return result;
}

bool Eeprom24xxChip::start(uint8_t address7, bool)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Each refused start uses up one busy poll, so after a commit the chip answers again once
    // busyPolls_ attempts have failed.
    if (busy_ > 0) {
        --busy_;
        return false;
    }
    const uint8_t mask = geometry_.blockMask;
    // With mask 0x0E, address 0x52 becomes 0xA4, its masked bits 0x04, and the block 2; a one-byte
    // register address then makes block_ 0x200.
    const uint32_t block = ((uint32_t(address7) << 1) & mask) >> lowestBit(mask);
    block_ = block << (8 * geometry_.registerAddressSize);
    return true;
}

bool Eeprom24xxChip::write(const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (geometry_.size == 0) {
        return false;
    }
    size_t i = 0;
    if (length >= geometry_.registerAddressSize) {
        pointer_ = 0;
        for (; i < geometry_.registerAddressSize; ++i) {
            pointer_ = (pointer_ << 8) | data[i];
        }
        pending_.clear();
    }
    const uint32_t start = (block_ | pointer_) % geometry_.size;
    const uint32_t pageStart = start - start % geometry_.pageSize;
    uint32_t inPage = start - pageStart;
    for (; i < length; ++i) {
        // Past the page end the chip wraps round to the start of the page.
        pending_.emplace_back(pageStart + inPage % geometry_.pageSize, data[i]);
        ++inPage;
    }
    return true;
}

void Eeprom24xxChip::read(uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (geometry_.size == 0) {
        return;
    }
    uint32_t offset = (block_ | pointer_) % geometry_.size;
    for (size_t i = 0; i < length; ++i) {
        data[i] = memory_[offset];
        offset = (offset + 1) % geometry_.size;
    }
    // The pointer stays one past the last byte read, so a following read without a new address
    // continues there.
    pointer_ = offset;
}

void Eeprom24xxChip::stop()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A transfer that only set the pointer, or only read, ends here and causes no busy time.
    if (pending_.empty()) {
        return;
    }
    uint32_t low = geometry_.size;
    uint32_t high = 0;
    for (const auto& byte : pending_) {
        memory_[byte.first] = byte.second;
        low = std::min(low, byte.first);
        high = std::max(high, byte.first + 1);
    }
    pending_.clear();
    // One span covers the lowest to the highest changed byte; after a page wrap it also rewrites
    // the untouched bytes between, with their current values.
    store(low, high - low);
    busy_ = busyPolls_;
}

bool Eeprom24xxChip::poke(uint32_t offset, uint8_t value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (offset >= memory_.size()) {
        return false;
    }
    memory_[offset] = value;
    store(offset, 1);
    return true;
}

bool Eeprom24xxChip::load(uint32_t offset, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Subtracting from the size avoids the overflow that offset plus length could have.
    if (offset > memory_.size() || bytes.size() > memory_.size() - offset) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + offset);
    store(offset, static_cast<uint32_t>(bytes.size()));
    return true;
}

bool Eeprom24xxChip::peek(uint32_t offset, uint8_t* value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (offset >= memory_.size()) {
        return false;
    }
    *value = memory_[offset];
    return true;
}

// Takes no lock itself: callers already hold mutex_, and locking a std::mutex twice in one thread
// is undefined.
void Eeprom24xxChip::store(uint32_t offset, uint32_t length)
{
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const ssize_t n = ::pwrite(fd, memory_.data() + offset, length, offset);
    (void)n;
    ::close(fd);
}

}  // namespace sim
