/*
 * Stands in for the kernel behind bxr::DeviceIo: open hands out an eventfd for a registered path
 * and keeps the pair in open_, and write and the ioctls look the path up there again. An ioctl
 * passes through startIoctl, is filled in by ioctlValue or ioctlPointer, and ends in answer, which
 * logs it and asks the test's handler. One mutex guards the nodes, handlers and logs, and it is
 * released before a handler runs.
 */
#include "support/FakeDeviceIo.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <linux/spi/spidev.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Padded to eight upper-case digits, so I2C_RDWR (0x0707) is logged as 00000707.
std::string hex32(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

// The size field is left out of the comparison because it grows with the number of transfers in
// SPI_IOC_MESSAGE(n).
bool isSpiMessage(uint32_t request)
{
    return _IOC_TYPE(request) == SPI_IOC_MAGIC && _IOC_NR(request) == 0 &&
           _IOC_DIR(request) == _IOC_WRITE;
}

}  // namespace

FakeDeviceIo::FakeDeviceIo()
{
    bxr::DeviceIo::install(this);
}

FakeDeviceIo::~FakeDeviceIo()
{
    // Uninstalled before its descriptors are closed and its members go away.
    bxr::DeviceIo::install(nullptr);
    // These are the nodes nobody closed; close() erases its entry, so no descriptor is closed
    // twice.
    for (const auto& entry : open_) {
        ::close(entry.first);
    }
}

void FakeDeviceIo::addNode(const std::string& path)
{
    std::lock_guard<std::mutex> guard(mutex_);
    nodes_.insert(path);
}

void FakeDeviceIo::onIoctl(Handler handler)
{
    std::lock_guard<std::mutex> guard(mutex_);
    handler_ = std::move(handler);
}

void FakeDeviceIo::onWrite(WriteHandler handler)
{
    std::lock_guard<std::mutex> guard(mutex_);
    writeHandler_ = std::move(handler);
}

// Like the other getters it returns a copy made under the lock, so the caller can walk it while
// other threads go on logging.
std::vector<FakeDeviceIo::Ioctl> FakeDeviceIo::ioctls() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return ioctls_;
}

std::vector<FakeDeviceIo::Open> FakeDeviceIo::opens() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return opens_;
}

std::vector<FakeDeviceIo::Write> FakeDeviceIo::writes() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return writes_;
}

std::vector<std::string> FakeDeviceIo::events() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return events_;
}

// Takes the mutex itself, which works from inside a handler because handlers run unlocked.
void FakeDeviceIo::note(const std::string& event)
{
    std::lock_guard<std::mutex> guard(mutex_);
    events_.push_back(event);
}

// Empties the logs only: nodes, open descriptors and handlers stay, so a test can drop its set-up
// calls and carry on.
void FakeDeviceIo::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    ioctls_.clear();
    events_.clear();
    opens_.clear();
    writes_.clear();
}

int FakeDeviceIo::open(const char* path, int flags)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Logged before the path is checked, so a refused open shows up too.
    events_.push_back(std::string("open ") + path);
    opens_.push_back(Open{path, flags});
    if (nodes_.count(path) == 0) {
        errno = ENOENT;
        return -1;
    }
    // A real descriptor gets its number from the kernel, so it cannot clash with another one open
    // in the process.
    const int fd = ::eventfd(0, EFD_CLOEXEC);
    if (fd >= 0) {
        open_[fd] = path;
    }
    return fd;
}

int FakeDeviceIo::close(int fd)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = open_.find(fd);
    if (it == open_.end()) {
        errno = EBADF;
        return -1;
    }
    // Built before the erase, which destroys the path that the iterator refers to.
    events_.push_back("close " + it->second);
    open_.erase(it);
    return ::close(fd);
}

// Fails for every descriptor and leaves no trace in the logs.
ssize_t FakeDeviceIo::read(int, void*, size_t)
{
    errno = EIO;
    return -1;
}

ssize_t FakeDeviceIo::write(int fd, const void* data, size_t length)
{
    Write call;
    WriteHandler handler;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!findNode(fd, call.path)) {
            return -1;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        call.bytes.assign(bytes, bytes + length);
        // Logged before the handler answers, so a write that it refuses is kept as well.
        writes_.push_back(call);
        handler = writeHandler_;
    }
    // Called after the guard's block has ended: a handler that uses note() or writes() would
    // otherwise lock the mutex a second time.
    return handler ? handler(call) : static_cast<ssize_t>(length);
}

int FakeDeviceIo::ioctlValue(int fd, unsigned long request, unsigned long value)
{
    Ioctl call;
    if (!startIoctl(fd, request, false, call)) {
        return -1;
    }
    call.value = value;
    return answer(call, nullptr);
}

int FakeDeviceIo::ioctlPointer(int fd, unsigned long request, void* argument)
{
    Ioctl call;
    if (!startIoctl(fd, request, true, call)) {
        return -1;
    }
    // The argument only points to the messages, and these to their buffers, so each level is
    // copied here; a plain copy of the argument would hold mere addresses.
    if (call.request == I2C_RDWR) {
        const auto* data = static_cast<const i2c_rdwr_ioctl_data*>(argument);
        for (unsigned i = 0; i < data->nmsgs; ++i) {
            const i2c_msg& m = data->msgs[i];
            I2cMessage copy{m.addr, m.flags, m.len, m.buf == nullptr, {}};
            // A read message's buffer has no input to record; the handler fills it through the
            // original argument.
            if ((m.flags & I2C_M_RD) == 0 && m.buf != nullptr) {
                copy.bytes.assign(m.buf, m.buf + m.len);
            }
            call.i2c.push_back(std::move(copy));
        }
    } else if (isSpiMessage(call.request)) {
        // The request encodes the total size of its records: 64 bytes at 32 bytes each make two
        // transfers.
        const size_t count = _IOC_SIZE(call.request) / sizeof(spi_ioc_transfer);
        const auto* records = static_cast<const spi_ioc_transfer*>(argument);
        for (size_t i = 0; i < count; ++i) {
            const spi_ioc_transfer& r = records[i];
            SpiRecord copy;
            const auto* raw = reinterpret_cast<const uint8_t*>(&r);
            copy.raw.assign(raw, raw + sizeof(r));
            copy.txBuf = r.tx_buf;
            copy.rxBuf = r.rx_buf;
            copy.len = r.len;
            copy.speedHz = r.speed_hz;
            copy.bitsPerWord = r.bits_per_word;
            if (r.tx_buf != 0) {
                // The kernel's record carries the caller's pointer as a number.
                // NOLINTNEXTLINE(performance-no-int-to-ptr)
                const auto* tx = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(r.tx_buf));
                copy.tx.assign(tx, tx + r.len);
            }
            call.spi.push_back(std::move(copy));
        }
    } else if (argument != nullptr && _IOC_SIZE(call.request) > 0) {
        // Copied before the handler runs, so the bytes are what the caller passed in, not the
        // answer. A request that encodes no size has nothing copied.
        const auto* bytes = static_cast<const uint8_t*>(argument);
        call.bytes.assign(bytes, bytes + _IOC_SIZE(call.request));
    }
    return answer(call, argument);
}

bool FakeDeviceIo::findNode(int fd, std::string& path) const
{
    auto it = open_.find(fd);
    if (it == open_.end()) {
        errno = EBADF;
        return false;
    }
    path = it->second;
    return true;
}

// A request on an unknown descriptor stops here and is never logged. The lock ends with the lookup
// because answer takes it again.
bool FakeDeviceIo::startIoctl(int fd, unsigned long request, bool byPointer, Ioctl& call)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!findNode(fd, call.path)) {
            return false;
        }
    }
    // Cut to 32 bits so that a request sign-extended on its way through a 64-bit long still equals
    // its constant: FFFFFFFF80010203 becomes 80010203.
    call.request = static_cast<uint32_t>(request);
    call.byPointer = byPointer;
    call.value = 0;
    return true;
}

int FakeDeviceIo::answer(const Ioctl& call, void* argument)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.push_back("ioctl " + hex32(call.request));
        ioctls_.push_back(call);
        handler = handler_;
    }
    return handler ? handler(call, argument) : 0;
}
