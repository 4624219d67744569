#pragma once

#include "protocol/FdProtocolClient.h"
#include "runtime/String.h"

class FdProtocolClientServerThread;
class UsbHid;
class UsbHidSetupInterface;

// The protocol on the USB HID gadget: responses go out as 64-byte reports.
// The client stays an active client of the coordinator for its whole life;
// enable and disable only start and stop reading.
class UsbHidProtocolClient : public FdProtocolClient
{
public:
    static constexpr unsigned int kInterfaceType = 3;

    // devicePath is a system path ("/dev/hidg0"), copied; thread and
    // setupInterface are not owned.
    UsbHidProtocolClient(FdProtocolClientServerThread* thread, const char* devicePath,
                         UsbHidSetupInterface* setupInterface,
                         ProtocolType type = ProtocolType::BX3);
    ~UsbHidProtocolClient() override;

    // Sets the gadget up, then opens it; 0 or -1.
    [[nodiscard]] int open();
    [[nodiscard]] int enable();
    int disable();

    void sendResponse() override;

    // The client keeps the personality it was made with: its command buffer
    // may hold part of a command, and nothing would be gained by a new one.
    void setProtocolType(ProtocolType type);

protected:
    void reportWriteError(int error) override;
    // The host pads each report with zeros: the zeros that end a report are
    // no data, a NUL before other bytes is.
    void handOver(const char* data, unsigned int length) override;

private:
    String devicePath_;
    FdProtocolClientServerThread* thread_;
};
