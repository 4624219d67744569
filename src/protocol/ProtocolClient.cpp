#include "protocol/ProtocolClient.h"

#include "protocol/CommandBufferInterface.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/Response.h"
#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

namespace {
// A reply usually fits; the buffer is reused for every response.
constexpr unsigned short kResponseBlockSize = 1024;
}  // namespace

std::atomic<int> ProtocolClient::instanceCounter{1};
MessageCoordinatorInterface* ProtocolClient::messageCoordinatorInstance = nullptr;
NotificationGenerator* ProtocolClient::notificationGenerator = NotificationGenerator::getInstance();

ProtocolClient::ProtocolClient(const char* clientName) : ProtocolClient(nullptr, clientName) {}

ProtocolClient::ProtocolClient(std::unique_ptr<ProtocolPersonality> clientPersonality,
                               const char* clientName)
    : response("", kResponseBlockSize),
      personality(std::move(clientPersonality)),
      loggedIn(true),
      interfaceType(0),
      showHidden(false),
      pendingCommandCount(0),
      removalRequested(false),
      cutOff(false),
      // Not zero-filled: a transport hands on what it read by its length.
      receiveBuffer(new char[kReceiveBufferSize])
{
    initName(clientName);
    if (personality) {
        commandBuffer = personality->init(this);
        if (messageCoordinatorInstance != nullptr) {
            messageCoordinatorInstance->addActiveClient(this);
        }
    }
}

ProtocolClient::~ProtocolClient()
{
    if (notificationGenerator != nullptr) {
        notificationGenerator->removeClient(this);
    }
    if (personality && messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->removeActiveClient(this);
    }
}

void ProtocolClient::initName(const char* text)
{
    if (text != nullptr) {
        name.setValue(text);
        return;
    }
    name = String::createFormattedString("ProtocolClient_%d", instanceCounter.fetch_add(1));
}

void ProtocolClient::handleCommand(const String& line)
{
    if (!personality) {
        return;
    }
    bool cut = false;
    {
        LockGuard guard(clientMutex);
        if (removalRequested || cutOff) {
            return;
        }
        cut = pendingCommandCount >= kMaxPendingCommands;
        cutOff = cut;
        if (!cut) {
            ++pendingCommandCount;
        }
    }
    if (!cut) {
        personality->handleCommand(this, line);
        return;
    }
    CpuLog::getLog()->log(Log::Warning, "Client", static_cast<unsigned int>(kMaxPendingCommands),
                          "%s sends faster than it is served: cut off", name.data());
    // Without the client mutex: the coordinator waits for a running request,
    // which may need the mutex to count itself finished.
    if (messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->dropQueuedRequests(this);
    }
}

void ProtocolClient::setRemoveable(bool removable)
{
    LockGuard guard(clientMutex);
    if (!removable) {
        ++pendingCommandCount;
    } else if (pendingCommandCount > 0) {
        --pendingCommandCount;
    }
}

int ProtocolClient::getPendingCommandCount() const
{
    LockGuard guard(clientMutex);
    return pendingCommandCount;
}

void ProtocolClient::setRemovalRequested(bool requested)
{
    LockGuard guard(clientMutex);
    removalRequested = requested;
}

bool ProtocolClient::isRemovalRequested() const
{
    LockGuard guard(clientMutex);
    return removalRequested;
}

void ProtocolClient::setCutOff(bool cut)
{
    LockGuard guard(clientMutex);
    cutOff = cut;
}

bool ProtocolClient::isCutOff() const
{
    LockGuard guard(clientMutex);
    return cutOff;
}

void ProtocolClient::setResponse(const Response* source)
{
    setResponse(source->getResponse());
}

void ProtocolClient::setResponse(const String& text)
{
    // Into the buffer the client already has: no allocation per response.
    response.clear();
    response.append(text.data(), static_cast<int>(text.size()));
}

void ProtocolClient::queueOutput(const String& text)
{
    setResponse(text);
    sendResponse();
}

ProtocolType ProtocolClient::getProtocolType() const
{
    return personality ? personality->getProtocolType() : ProtocolType::None;
}

ProtocolPersonality::NotificationTextGenerator ProtocolClient::getNotificationGenerator() const
{
    return personality ? personality->getNotificationGenerator() : nullptr;
}

ProtocolClientData* ProtocolClient::getProtocolClientData() const
{
    return personality ? personality->getProtocolClientData() : nullptr;
}
