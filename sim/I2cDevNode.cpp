/*
 * Translates i2c-dev ioctls into transfers on the simulated bus. An I2C_RDWR request becomes a
 * list of bus messages, and the bus result becomes the ioctl's: the message count on success, or
 * -1 with errno set.
 */
#include "sim/I2cDevNode.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <vector>

namespace sim {

namespace {
// i2c-dev refuses larger transfers as well.
constexpr unsigned kMaxMessages = I2C_RDWR_IOCTL_MAX_MSGS;
}  // namespace

int I2cDevNode::ioctlValue(unsigned long request, unsigned long)
{
    // Accepted so that callers configuring the adapter carry on; the value is not used.
    if (request == I2C_TIMEOUT || request == I2C_RETRIES) {
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

int I2cDevNode::ioctlPointer(unsigned long request, void* argument)
{
    if (request == I2C_FUNCS) {
        *static_cast<unsigned long*>(argument) =
            I2C_FUNC_I2C | I2C_FUNC_NOSTART | I2C_FUNC_PROTOCOL_MANGLING;
        return 0;
    }
    if (request != I2C_RDWR) {
        errno = ENOTTY;
        return -1;
    }
    const auto* data = static_cast<const i2c_rdwr_ioctl_data*>(argument);
    if (data->nmsgs == 0 || data->nmsgs > kMaxMessages) {
        errno = EINVAL;
        return -1;
    }
    std::vector<SimI2cBus::Message> messages;
    for (unsigned i = 0; i < data->nmsgs; ++i) {
        const i2c_msg& m = data->msgs[i];
        // A bare STOP (the bus reset) carries nothing to a chip.
        if ((m.flags & I2C_M_STOP) != 0 && m.len == 0) {
            continue;
        }
        // Only the low seven address bits are kept, and of the flags only read and NOSTART are
        // passed on.
        messages.push_back(SimI2cBus::Message{static_cast<uint8_t>(m.addr & 0x7F),
                                              (m.flags & I2C_M_RD) != 0,
                                              (m.flags & I2C_M_NOSTART) != 0, m.buf, m.len});
    }
    // A request of nothing but bare STOPs succeeds without reaching the bus.
    if (messages.empty()) {
        return static_cast<int>(data->nmsgs);
    }
    // The bus returns 0 or the errno value to report.
    const int err = bus_.transfer(messages.data(), messages.size());
    if (err != 0) {
        errno = err;
        return -1;
    }
    // Skipped STOPs count as done: with three messages, one of them a bare STOP, the bus gets two
    // and the caller still gets 3.
    return static_cast<int>(data->nmsgs);
}

}  // namespace sim
