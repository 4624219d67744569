#include "protocol/FdProtocolClient.h"

#include "protocol/CommandBufferInterface.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/ProtocolPersonalityFactory.h"
#include "runtime/CpuLog.h"
#include "runtime/FileDescriptorReadWrite.h"
#include "runtime/Log.h"

#include <cerrno>
#include <cstring>

Log* FdProtocolClient::log = nullptr;

FdProtocolClient::FdProtocolClient(ProtocolType type, const char* clientName)
    : ProtocolClient(ProtocolPersonalityFactory::build(type), clientName)
{}

FdProtocolClient::~FdProtocolClient()
{
    leaveCoordinator();
}

void FdProtocolClient::leaveCoordinator()
{
    if (messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->removeActiveClient(this);
    }
}

Log* FdProtocolClient::getLog()
{
    return log != nullptr ? log : CpuLog::getLog();
}

const char* FdProtocolClient::logName() const
{
    return getName().size() != 0 ? getName().data() : "?";
}

int FdProtocolClient::processIncomingData()
{
    if (device == nullptr) {
        return -1;
    }
    char* buffer = getReceiveBuffer();
    // The buffer is all zero here, so whatever the read leaves is terminated.
    const int got = device->read(buffer, kReceiveBufferSize - 1);
    if (got < 0) {
        const int error = errno;
        getLog()->log(Log::Error, "Serial", static_cast<unsigned int>(error), "%s: Read error: %s",
                      logName(), std::strerror(error));
        return got;
    }
    if (getCommandBuffer() != nullptr) {
        getCommandBuffer()->processRawData(buffer);
    }
    std::memset(buffer, 0, static_cast<size_t>(got));
    return got;
}

int FdProtocolClient::writeResponse()
{
    if (response.size() == 0) {
        return 0;
    }
    if (device == nullptr) {
        errno = EBADF;
        return -1;
    }
    return device->writeAll(response.data(), response.size());
}

void FdProtocolClient::sendResponse()
{
    const bool empty = response.size() == 0;
    const int written = writeResponse();
    if (!empty && written < 1) {
        const int error = errno;
        getLog()->log(Log::Error, "Serial", static_cast<unsigned int>(error), "%s: Write error: %s",
                      logName(), std::strerror(error));
    }
    response.clear();
}
