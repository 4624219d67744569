#include "protocol/ProtocolClient.h"

#include "protocol/Response.h"
#include "runtime/LockGuard.h"

std::atomic<int> ProtocolClient::instanceCounter{1};

ProtocolClient::ProtocolClient(const char* name)
    : loggedIn(true), interfaceType(0), showHidden(false), pendingCommandCount(0)
{
    initName(name);
}

ProtocolClient::~ProtocolClient() = default;

void ProtocolClient::initName(const char* text)
{
    if (text != nullptr) {
        name.setValue(text);
        return;
    }
    name = String::createFormattedString("ProtocolClient_%d", instanceCounter.fetch_add(1));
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

void ProtocolClient::setResponse(const Response* source)
{
    response = source->getResponse();
}
