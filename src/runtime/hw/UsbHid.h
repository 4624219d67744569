#pragma once

#include "runtime/hw/DeviceFile.h"

class UsbHidSetupInterface;

// A USB HID gadget device. Everything written goes out as fixed-size
// reports, the last one padded with zeros, each only once the device can
// take it: the host polls for reports, and one that does not (busy, or no
// host at all) must not block the writer.
class UsbHid : public DeviceFile
{
public:
    static constexpr unsigned int kReportSize = 64;
    static constexpr int kWritableTimeoutMs = 50;
    // write()'s result (errno ETIMEDOUT) when the device did not become
    // writable in time.
    static constexpr int kNotWritable = -2;

    // setupInterface may be null; it is not owned.
    explicit UsbHid(UsbHidSetupInterface* setupInterface = nullptr);
    // Closes the device without removing the gadget.
    ~UsbHid() override = default;

    // Sets the gadget up first; when that fails nothing is opened (-1).
    [[nodiscard]] int open(const char* path) override;
    // Closes, then removes the gadget; -1 when either fails.
    int close() override;

    // The bytes written as reports (a multiple of the report size, so the
    // count may exceed len; 0 for len 0), kNotWritable, or -1 when a write
    // failed. Reports already sent before a failure are not counted.
    [[nodiscard]] int write(const void* data, unsigned int len) override;
    [[nodiscard]] int writeAll(const void* data, unsigned int len) override;

private:
    UsbHidSetupInterface* setupInterface_;
};
