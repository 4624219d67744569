#include "runtime/hw/LinuxSpiBus.h"

#include <linux/spi/spidev.h>

#include <cstring>
#include <vector>

namespace {

// The size field of an ioctl request is 14 bits wide.
constexpr unsigned kMaxTransfers = ((1u << _IOC_SIZEBITS) - 1) / sizeof(spi_ioc_transfer);

}  // namespace

LinuxSpiBus::LinuxSpiBus() : mutex_(newControllerLock()) {}

LinuxSpiBus::LinuxSpiBus(std::shared_ptr<RecursiveMutex> controllerLock)
    : mutex_(controllerLock ? std::move(controllerLock) : newControllerLock())
{}

std::shared_ptr<RecursiveMutex> LinuxSpiBus::newControllerLock()
{
    return std::make_shared<RecursiveMutex>(LockPlace::spiController);
}

void LinuxSpiBus::lock()
{
    mutex_->lock();
}

void LinuxSpiBus::unlock()
{
    mutex_->unlock();
}

uint8_t LinuxSpiBus::modeByte(const CommonSettings* settings)
{
    uint8_t mode = 0;
    if ((settings->mode & 0x01) != 0) {
        mode |= SPI_CPHA;
    }
    if ((settings->mode & 0x02) != 0) {
        mode |= SPI_CPOL;
    }
    if ((settings->mode & 0x04) != 0) {
        mode |= SPI_LSB_FIRST;
    }
    if (settings->chipSelect != nullptr) {
        mode |= SPI_NO_CS;
    }
    return mode;
}

unsigned LinuxSpiBus::messageRequest(unsigned count)
{
    // SPI_IOC_MESSAGE(count), computed for a count known only at run time.
    const unsigned size = count * sizeof(spi_ioc_transfer);
    return _IOC(_IOC_WRITE, SPI_IOC_MAGIC, 0, size < (1u << _IOC_SIZEBITS) ? size : 0);
}

std::string LinuxSpiBus::controllerOf(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string::size_type dot = name.find('.');
    if (name.compare(0, 6, "spidev") != 0 || dot == std::string::npos) {
        return name;
    }
    return name.substr(0, dot);
}

ErrorCode LinuxSpiBus::executeTransactions(const Transaction* transactions, unsigned count,
                                           const CommonSettings* settings)
{
    if (count == 0) {
        return ErrorCode(ErrorCode::ok);
    }
    LockGuard guard(mutex_.get());

    uint8_t mode = modeByte(settings);
    uint8_t bits = transactions[0].bitsPerWord;
    uint32_t speed = transactions[0].speed != 0 ? transactions[0].speed : settings->speed;
    // The kernel reads a byte, a byte and a 32-bit word through these pointers.
    if (ioctlWriteData(SPI_IOC_WR_MODE, &mode) < 0 ||
        ioctlWriteData(SPI_IOC_WR_BITS_PER_WORD, &bits) < 0 ||
        ioctlWriteData(SPI_IOC_WR_MAX_SPEED_HZ, &speed) < 0) {
        return ErrorCode(setupFailed);
    }
    if (count > kMaxTransfers) {
        return ErrorCode(transferFailed);
    }

    std::vector<spi_ioc_transfer> records(count);
    // A fill transaction holds one word; it is repeated here over the whole
    // length instead of letting the kernel read past the caller's word.
    std::vector<std::vector<uint8_t>> fills;
    fills.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const Transaction& t = transactions[i];
        spi_ioc_transfer& record = records[i];
        std::memset(&record, 0, sizeof(record));
        const void* tx = t.txBuffer;
        if ((t.flags & kFillFlag) != 0 && tx != nullptr) {
            const unsigned wordSize = t.bitsPerWord > 8 ? 2 : 1;
            std::vector<uint8_t> expanded(t.length);
            for (uint32_t n = 0; n < t.length; ++n) {
                expanded[n] = static_cast<const uint8_t*>(tx)[n % wordSize];
            }
            fills.push_back(std::move(expanded));
            tx = fills.back().data();
        }
        record.tx_buf = reinterpret_cast<uintptr_t>(tx);
        record.rx_buf = reinterpret_cast<uintptr_t>(t.rxBuffer);
        record.len = t.length;
        record.speed_hz = t.speed != 0 ? t.speed : settings->speed;
        record.bits_per_word = t.bitsPerWord;
    }

    // A select that does not go low would send the message to no device; one
    // that stays low lets the next message reach this device too.
    Gpio* select = settings->chipSelect;
    if (select != nullptr && select->clear().hasError()) {
        return ErrorCode(transferFailed);
    }
    const int result = ioctlWriteData(static_cast<int>(messageRequest(count)), records.data());
    const bool released = select == nullptr || !select->set().hasError();
    return result < 0 || !released ? ErrorCode(transferFailed) : ErrorCode(ErrorCode::ok);
}
