#include "protocol/ProtocolClient.h"

#include "protocol/CommandBufferInterface.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/Response.h"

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
    : response_("", kResponseBlockSize),
      personality_(std::move(clientPersonality)),
      loggedIn_(true),
      interfaceType_(0),
      showHidden_(false),
      pendingCommandCount_(0),
      removalRequested_(false),
      cutOff_(false),
      readPaused_(false),
      // Not zero-filled: a transport hands on what it read by its length.
      receiveBuffer_(new char[kReceiveBufferSize])
{
    initName(clientName);
    if (personality_) {
        commandBuffer_ = personality_->init(this);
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
    if (personality_ && messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->removeActiveClient(this);
    }
}

void ProtocolClient::initName(const char* text)
{
    if (text != nullptr) {
        name_.setValue(text);
        return;
    }
    name_ = String::createFormattedString("ProtocolClient_%d", instanceCounter.fetch_add(1));
}

void ProtocolClient::handleCommand(const String& line)
{
    if (!personality_) {
        return;
    }
    if (removalRequested_.load() || cutOff_.load()) {
        return;
    }
    // Past kMaxPendingCommands too: the lines of a read that was let in are
    // all served; the transport reads no more until fewer are in work.
    pendingCommandCount_.fetch_add(1);
    personality_->handleCommand(this, line);
}

bool ProtocolClient::mayRead()
{
    if (pendingCommandCount_.load() < kMaxPendingCommands) {
        return true;
    }
    readPaused_.store(true);
    // A request that ended between the two looks may have missed the flag:
    // the count is read again after it was raised (setRemoveable reads them
    // the other way round).
    if (pendingCommandCount_.load() < kMaxPendingCommands) {
        readPaused_.store(false);
        return true;
    }
    return false;
}

void ProtocolClient::setRemoveable(bool removable)
{
    if (!removable) {
        pendingCommandCount_.fetch_add(1);
        return;
    }
    int count = pendingCommandCount_.load();
    while (count > 0 && !pendingCommandCount_.compare_exchange_weak(count, count - 1)) {
    }
    if (count > 0 && count - 1 < kMaxPendingCommands && readPaused_.load() &&
        readPaused_.exchange(false)) {
        inputResumed();
    }
}

int ProtocolClient::getPendingCommandCount() const
{
    return pendingCommandCount_.load();
}

void ProtocolClient::setRemovalRequested(bool requested)
{
    removalRequested_.store(requested);
}

bool ProtocolClient::isRemovalRequested() const
{
    return removalRequested_.load();
}

void ProtocolClient::setCutOff(bool cut)
{
    cutOff_.store(cut);
}

bool ProtocolClient::isCutOff() const
{
    return cutOff_.load();
}

void ProtocolClient::setResponse(const Response* source)
{
    setResponse(source->getResponse());
}

void ProtocolClient::setResponse(const String& text)
{
    // Into the buffer the client already has: no allocation per response.
    response_.clear();
    response_.append(text.data(), static_cast<int>(text.size()));
}

void ProtocolClient::queueOutput(const String& text)
{
    setResponse(text);
    sendResponse();
}

ProtocolType ProtocolClient::getProtocolType() const
{
    return personality_ ? personality_->getProtocolType() : ProtocolType::None;
}

ProtocolPersonality::NotificationTextGenerator ProtocolClient::getNotificationGenerator() const
{
    return personality_ ? personality_->getNotificationGenerator() : nullptr;
}

ProtocolClientData* ProtocolClient::getProtocolClientData() const
{
    return personality_ ? personality_->getProtocolClientData() : nullptr;
}
