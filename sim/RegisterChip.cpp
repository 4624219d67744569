/*
 * Keeps a byte array behind a running pointer that bus writes and reads share; poke and peek index
 * the array directly and leave the pointer alone, all under one mutex.
 */
#include "sim/RegisterChip.h"

namespace sim {

RegisterChip::RegisterChip(unsigned addressBytes, uint32_t registerCount)
    : addressBytes_(addressBytes), registers_(registerCount, 0)
{}

bool RegisterChip::write(const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    size_t i = 0;
    if (length >= addressBytes_) {
        pointer_ = 0;
        for (; i < addressBytes_; ++i) {
            // High byte first: with two address bytes, 01 20 points at 0x0120.
            pointer_ = (pointer_ << 8) | data[i];
        }
    }
    for (; i < length; ++i) {
        if (pointer_ >= registers_.size()) {
            // Bytes stored before the refused one stay stored.
            return false;  // a real chip would not acknowledge a byte past its map
        }
        registers_[pointer_++] = data[i];
    }
    return true;
}

void RegisterChip::read(uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < length; ++i) {
        // Past the end a read yields 0xFF and the pointer still moves on, since read has no way to
        // report failure.
        data[i] = pointer_ < registers_.size() ? registers_[pointer_] : 0xFF;
        ++pointer_;
    }
}

bool RegisterChip::poke(uint32_t registerAddress, uint8_t value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (registerAddress >= registers_.size()) {
        return false;
    }
    registers_[registerAddress] = value;
    return true;
}

bool RegisterChip::peek(uint32_t registerAddress, uint8_t* value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (registerAddress >= registers_.size()) {
        return false;
    }
    *value = registers_[registerAddress];
    return true;
}

}  // namespace sim
