/*
 * Bus transfers and the poke/peek side door share one register array under mutex_. start arms the
 * pointer byte, write consumes it, and data bytes pass through the store and fetch hooks.
 */
#include "sim/PointerRegisterChip.h"

namespace sim {

bool PointerRegisterChip::start(uint8_t, bool read)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A read START leaves pointer_ alone, so the read continues from where the last write set it.
    expectPointer_ = !read;
    return true;
}

bool PointerRegisterChip::write(const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    size_t i = 0;
    if (expectPointer_ && length > 0) {
        pointer_ = data[i++];
        expectPointer_ = false;
    }
    for (; i < length; ++i) {
        // The 8-bit pointer wraps from 255 to 0, so it cannot leave the 256 registers.
        store(pointer_++, data[i]);
    }
    return true;
}

void PointerRegisterChip::read(uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < length; ++i) {
        data[i] = fetch(pointer_++);
    }
}

bool PointerRegisterChip::poke(uint32_t registerAddress, uint8_t value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (registerAddress >= kRegisterCount) {
        return false;
    }
    pokeRegister(static_cast<uint8_t>(registerAddress), value);
    return true;
}

bool PointerRegisterChip::peek(uint32_t registerAddress, uint8_t* value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (registerAddress >= kRegisterCount) {
        return false;
    }
    *value = peekRegister(static_cast<uint8_t>(registerAddress));
    return true;
}

}  // namespace sim
