/*
 * Switches a tone by writing input event records to a Linux event device. init() opens the device
 * and keeps the descriptor only if the reported name matches; beep() then sends its records
 * through emit(). The descriptor is the only state they share, and a value above zero means
 * usable, so beep() does nothing until init() has succeeded.
 */
#include "app/Buzzer.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/DeviceIo.h"

#include <fcntl.h>
#include <linux/input.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr auto kEventGap = std::chrono::milliseconds(1);

std::unique_ptr<Buzzer>& slot()
{
    static std::unique_ptr<Buzzer> instance;
    return instance;
}

}  // namespace

Buzzer& Buzzer::getInstance()
{
    std::unique_ptr<Buzzer>& instance = slot();
    if (!instance) {
        instance = std::make_unique<Buzzer>();
    }
    return *instance;
}

// The new instance is built before the old one is destroyed and closes its device. References
// obtained earlier from getInstance() dangle afterwards.
void Buzzer::resetInstance()
{
    slot() = std::make_unique<Buzzer>();
}

Buzzer::~Buzzer()
{
    closeDevice();
}

// Setting 0 makes a repeated call harmless, so init() and the destructor can both use it, also
// after a failed open.
void Buzzer::closeDevice()
{
    if (fd_ > 0) {
        bxr::DeviceIo::current().close(fd_);
    }
    fd_ = 0;
}

void Buzzer::init()
{
    closeDevice();
    bxr::DeviceIo& io = bxr::DeviceIo::current();
    const std::string path = bxr::SystemRoot::resolve(kDevicePath);
    fd_ = io.open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        // Copied at once, since the logging calls may overwrite errno.
        const int error = errno;
        CpuLog::getLog()->log(Log::Error, "Buzzer", static_cast<unsigned>(error),
                              "Opening input device failed with error %s", strerror(error));
        return;
    }
    char name[kNameBufferSize] = {};
    if (io.ioctlPointer(fd_, EVIOCGNAME(sizeof(name)), name) < 0) {
        const int error = errno;
        CpuLog::getLog()->log(Log::Error, "Buzzer", static_cast<unsigned>(error),
                              "Reading device name failed with error %s", strerror(error));
        closeDevice();
        return;
    }
    // The kernel does not terminate a name that fills the buffer.
    name[sizeof(name) - 1] = '\0';
    // "beeper" and its terminator take 7 of the 10 bytes; a longer name such as "beeper-left" is
    // cut to "beeper-le" and still differs.
    if (strcmp(name, kDeviceName) != 0) {
        CpuLog::getLog()->log(Log::Error, "Buzzer", 0, "Device name mismatch: %s", name);
        closeDevice();
    }
}

int Buzzer::beep(bool on)
{
    if (fd_ <= 0) {
        return 0;
    }
    if (emit(fd_, kEventSound, kSoundBell, on ? 1 : 0) != 0) {
        return -1;
    }
    std::this_thread::sleep_for(kEventGap);
    return emit(fd_, kEventSync, 0, 0);
}

int Buzzer::emit(int fd, int type, int code, int value)
{
    if (fd <= 0) {
        return 0;
    }
    // The record as this platform's kernel reads it (16 bytes on the 32-bit
    // controller, 24 on a 64-bit host); the time stamp stays zero.
    struct input_event event;
    memset(&event, 0, sizeof(event));
    event.type = static_cast<__u16>(type);
    event.code = static_cast<__u16>(code);
    event.value = value;
    const ssize_t written = bxr::DeviceIo::current().write(fd, &event, sizeof(event));
    if (written != static_cast<ssize_t>(sizeof(event))) {
        // A short write sets no errno: 8 of 16 bytes written is reported as EIO.
        const int error = written < 0 ? errno : EIO;
        CpuLog::getLog()->log(Log::Error, "Buzzer", static_cast<unsigned>(error),
                              "Beep failed with error %s", strerror(error));
        return -1;
    }
    return 0;
}
