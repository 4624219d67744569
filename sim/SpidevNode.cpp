/*
 * Takes the ioctl requests of a simulated spidev node and turns message requests into transactions
 * on the simulated bus. The mode, word size and clock requests only store a value, and later
 * messages use what is stored, so a caller sets them up before it transfers. Failures follow the
 * system call's form: -1 with errno set.
 */
#include "sim/SpidevNode.h"

#include <linux/spi/spidev.h>

#include <vector>

namespace sim {

int SpidevNode::ioctlPointer(unsigned long request, void* argument)
{
    const uint32_t command = static_cast<uint32_t>(request);
    if (command == SPI_IOC_WR_MODE) {
        mode_ = *static_cast<const uint8_t*>(argument);
        return 0;
    }
    if (command == SPI_IOC_WR_BITS_PER_WORD) {
        bits_ = *static_cast<const uint8_t*>(argument);
        return 0;
    }
    if (command == SPI_IOC_WR_MAX_SPEED_HZ) {
        speed_ = *static_cast<const uint32_t*>(argument);
        return 0;
    }
    // A message request carries its size in its code, so it is matched by type, number and
    // direction instead of one constant. The read-back requests also end here with ENOTTY.
    if (_IOC_TYPE(command) != SPI_IOC_MAGIC || _IOC_NR(command) != 0 ||
        _IOC_DIR(command) != _IOC_WRITE) {
        errno = ENOTTY;
        return -1;
    }
    // The size tells how many records follow: with 32-byte records, 96 gives 3, while 0 or 40 is
    // refused.
    const size_t count = _IOC_SIZE(command) / sizeof(spi_ioc_transfer);
    if (count == 0 || _IOC_SIZE(command) % sizeof(spi_ioc_transfer) != 0) {
        errno = EINVAL;
        return -1;
    }
    const auto* records = static_cast<const spi_ioc_transfer*>(argument);
    std::vector<SpiBus::Transaction> transactions;
    int total = 0;
    for (size_t i = 0; i < count; ++i) {
        const spi_ioc_transfer& r = records[i];
        // The kernel's interface carries the buffers' addresses as integers.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        auto* rx = reinterpret_cast<void*>(static_cast<uintptr_t>(r.rx_buf));
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        const auto* tx = reinterpret_cast<const void*>(static_cast<uintptr_t>(r.tx_buf));
        // Only addresses are stored, so the caller's buffers must stay valid until the bus call
        // returns. A word size of 0 means the node's own.
        transactions.push_back(SpiBus::Transaction{
            rx, tx, r.len, r.speed_hz, r.bits_per_word != 0 ? r.bits_per_word : bits_, 0});
        total += static_cast<int>(r.len);
    }
    // Back from the mode byte to the settings' bits: CPHA, CPOL, LSB first.
    const uint32_t mode = ((mode_ & SPI_CPHA) ? 1u : 0u) | ((mode_ & SPI_CPOL) ? 2u : 0u) |
                          ((mode_ & SPI_LSB_FIRST) ? 4u : 0u);
    // A mode byte of 0x0B (LSB first, CPOL, CPHA) arrives here as 4 + 2 + 1 = 7.
    const SpiBus::CommonSettings settings = {nullptr, speed_, mode};
    if (bus_.executeTransactions(transactions.data(), static_cast<unsigned>(count), &settings)
            .hasError()) {
        errno = EIO;
        return -1;
    }
    return total;
}

}  // namespace sim
