/*
 * Sends data to a USB HID gadget as zero-padded 64-byte reports and ties the gadget's setup and
 * removal to opening and closing the device. open() runs the setup before the device file is
 * opened, and close() goes the other way round.
 */
#include "runtime/hw/UsbHid.h"

#include "runtime/UsbHidSetupInterface.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

UsbHid::UsbHid(UsbHidSetupInterface* setupInterface) : setupInterface_(setupInterface) {}

int UsbHid::open(const char* path)
{
    // A second open() keeps the current descriptor and does not run the setup again.
    if (isValid()) {
        return 0;
    }
    if (setupInterface_ != nullptr && setupInterface_->setup() != 0) {
        return -1;
    }
    return DeviceFile::open(path);
}

int UsbHid::close()
{
    if (DeviceFile::close() != 0) {
        return -1;
    }
    if (setupInterface_ != nullptr && setupInterface_->kill() != 0) {
        return -1;
    }
    return 0;
}

int UsbHid::write(const void* data, unsigned int len)
{
    // poll() skips a negative descriptor, which would pass for a busy host.
    if (!isValid()) {
        errno = EBADF;
        return -1;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    int sent = 0;
    for (unsigned int offset = 0; offset < len; offset += kReportSize) {
        // For len 100 the pieces are 64 and 36 bytes; the second report ends in 28 zeros, and two
        // full writes return 128.
        const unsigned int piece = len - offset < kReportSize ? len - offset : kReportSize;
        unsigned char report[kReportSize] = {};
        std::memcpy(report, bytes + offset, piece);

        pollfd ready = {getRawFileDescriptor(), POLLOUT, 0};
        // A failing poll is no verdict on the device; the write says.
        if (::poll(&ready, 1, kWritableTimeoutMs) == 0) {
            errno = ETIMEDOUT;
            return kNotWritable;
        }
        const int written = DeviceFile::write(report, kReportSize);
        if (written < 0) {
            return -1;
        }
        sent += written;
    }
    return sent;
}

int UsbHid::writeAll(const void* data, unsigned int len)
{
    return write(data, len);
}
