#include "protocol/ProtocolNotification.h"

ProtocolNotification::ProtocolNotification(const char* path)
    : protocolType(ProtocolType::None), readyForClient(false), commandPath(path)
{}

ProtocolNotification::~ProtocolNotification() = default;

bool ProtocolNotification::isDeletable()
{
    return remainingSubscribers.empty();
}

void ProtocolNotification::setReadyForClient()
{
    readyForClient = true;
}

bool ProtocolNotification::isReadyForClient(ProtocolClient* client)
{
    return readyForClient && remainingSubscribers.count(client) != 0;
}

void ProtocolNotification::setHandledByClient(ProtocolClient* client)
{
    remainingSubscribers.erase(client);
}

void ProtocolNotification::addRemainingSubscribers(const std::list<ProtocolClient*>& clients)
{
    remainingSubscribers.insert(clients.begin(), clients.end());
}

std::uint8_t ProtocolNotification::getRemainingSubscribers() const
{
    return static_cast<std::uint8_t>(
        remainingSubscribers.size() > 255 ? 255 : remainingSubscribers.size());
}
