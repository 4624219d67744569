#pragma once

#include "protocol/ProtocolClient.h"

#include <memory>

class FileDescriptorReadWrite;
class Log;

// A protocol client on a plain device (the serial port, the USB gadget):
// whatever one read delivers goes to the command buffer, every response is
// written with one writeAll. The subclass creates the device.
class FdProtocolClient : public ProtocolClient
{
public:
    FdProtocolClient(ProtocolType type, const char* name);
    ~FdProtocolClient() override;

    FileDescriptorReadWrite* getFileDescriptor() const { return device.get(); }

    // One read into the receive buffer, handed on as text. The read's result:
    // 0 or below means nothing came (end of input, an error), which the
    // server thread takes as a reason to rest the device for a while.
    virtual int processIncomingData();
    // An empty response is nothing to write, not a failed write.
    void sendResponse() override;

    // The log of read and write failures; null: the main log.
    static Log* log;

protected:
    // Leaves the coordinator before the device goes: the coordinator may be
    // writing to it until removeActiveClient returns.
    void leaveCoordinator();
    static Log* getLog();
    // The name for log lines; "?" when there is none.
    const char* logName() const;

    // Written by sendResponse; the count, or the device's failure result.
    int writeResponse();

    std::unique_ptr<FileDescriptorReadWrite> device;
};
