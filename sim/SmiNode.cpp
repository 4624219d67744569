/*
 * Decodes an ioctl's command word into one register access on the simulated bus.
 */
#include "sim/SmiNode.h"

#include "runtime/hw/LinuxSmiBus.h"

namespace sim {

int SmiNode::ioctlPointer(unsigned long request, void* argument)
{
    // The word is read before the request is checked, so argument must be readable for unknown
    // requests too. 0x03991234 splits into device 0x1C, register 0x19 and value 0x1234.
    const uint32_t word = *static_cast<const uint32_t*>(argument);
    const uint8_t device = (word >> 21) & 0x1F;
    const uint8_t reg = (word >> 16) & 0x1F;
    if (static_cast<uint32_t>(request) == LinuxSmiBus::kReadRequest) {
        uint16_t value = 0;
        if (bus_.read(device, reg, &value).hasError()) {
            errno = EIO;
            return -1;
        }
        // A 16-bit value is at most 65535, so it cannot be mistaken for -1.
        return value;
    }
    if (static_cast<uint32_t>(request) == LinuxSmiBus::kWriteRequest) {
        if (bus_.write(device, reg, static_cast<uint16_t>(word & 0xFFFF)).hasError()) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

}  // namespace sim
