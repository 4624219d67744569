/*
 * Runs the protocol over a USB HID device: enable() and disable() add the client to the server
 * thread and remove it, and each response is written out and then cleared. Received data is cut
 * into reports and freed of its padding before the base class takes it.
 */
#include "protocol/UsbHidProtocolClient.h"

#include "protocol/FdProtocolClientServerThread.h"
#include "runtime/Log.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/UsbHid.h"

#include <cerrno>
#include <string>

UsbHidProtocolClient::UsbHidProtocolClient(FdProtocolClientServerThread* serverThread,
                                           const char* path, UsbHidSetupInterface* setupInterface,
                                           ProtocolType type)
    : FdProtocolClient(type, nullptr), devicePath_(path), thread_(serverThread)
{
    setInterfaceType(kInterfaceType);
    device_ = std::make_unique<UsbHid>(setupInterface);
}

UsbHidProtocolClient::~UsbHidProtocolClient()
{
    // Also runs for a client that disable() has already removed.
    if (thread_ != nullptr) {
        thread_->removeProtocolClient(this);
    }
    leaveCoordinator();
}

int UsbHidProtocolClient::open()
{
    const std::string path = bxr::SystemRoot::resolve(devicePath_.data());
    return static_cast<UsbHid*>(device_.get())->open(path.c_str());
}

int UsbHidProtocolClient::enable()
{
    if (thread_ != nullptr) {
        thread_->addProtocolClient(this);
    }
    return 0;
}

int UsbHidProtocolClient::disable()
{
    if (thread_ != nullptr) {
        thread_->removeProtocolClient(this);
    }
    return 0;
}

void UsbHidProtocolClient::sendResponse()
{
    // Noted before the write: an empty response may write nothing without that being an error.
    const bool empty = response_.size() == 0;
    const int written = writeResponse();
    if (!empty && written < 1) {
        reportWriteError(errno);
    }
    // Cleared after a failed write too, so that a lost response is not sent in front of the next
    // one.
    response_.clear();
}

void UsbHidProtocolClient::reportWriteError(int error)
{
    getLog()->log(Log::Error, "USB", static_cast<unsigned int>(error), "Write error");
}

void UsbHidProtocolClient::setProtocolType(ProtocolType type)
{
    (void)type;  // USB HID speaks BX3 only
}

void UsbHidProtocolClient::handOver(const char* data, unsigned int length)
{
    // Reports are counted from the start of data, which therefore has to begin at a report
    // boundary. With 64-byte reports, 130 bytes give pieces of 64, 64 and 2.
    for (unsigned int offset = 0; offset < length; offset += UsbHid::kReportSize) {
        const unsigned int rest = length - offset;
        unsigned int used = rest < UsbHid::kReportSize ? rest : UsbHid::kReportSize;
        while (used > 0 && data[offset + used - 1] == '\0') {
            --used;
        }
        // A report of nothing but zeros is not passed on at all.
        if (used > 0) {
            FdProtocolClient::handOver(data + offset, used);
        }
    }
}
