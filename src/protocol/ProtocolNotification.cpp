/*
 * Keeps the set of clients that still have to write one shared notice; each is struck off as it
 * handles it.
 */
#include "protocol/ProtocolNotification.h"

namespace {
// A notice line is copied in once, whole.
constexpr unsigned short kNoticeBlockSize = 64;
}  // namespace

ProtocolNotification::ProtocolNotification(const char* path)
    : Response("", kNoticeBlockSize),
      protocolType_(ProtocolType::None),
      readyForClient_(false),
      commandPath_(path)
{}

ProtocolNotification::~ProtocolNotification() = default;

bool ProtocolNotification::isDeletable()
{
    // Also true before any subscriber was added, so the subscribers have to be entered before a
    // clean-up asks.
    return remainingSubscribers_.empty();
}

void ProtocolNotification::setReadyForClient()
{
    readyForClient_ = true;
}

bool ProtocolNotification::isReadyForClient(ProtocolClient* client)
{
    return readyForClient_ && remainingSubscribers_.count(client) != 0;
}

void ProtocolNotification::setHandledByClient(ProtocolClient* client)
{
    remainingSubscribers_.erase(client);
}

void ProtocolNotification::addRemainingSubscribers(const std::list<ProtocolClient*>& clients)
{
    // A client listed twice is entered once, so a single erase is enough.
    remainingSubscribers_.insert(clients.begin(), clients.end());
}

std::uint8_t ProtocolNotification::getRemainingSubscribers() const
{
    // Capped before the cast: 300 would otherwise wrap to 44.
    return static_cast<std::uint8_t>(
        remainingSubscribers_.size() > 255 ? 255 : remainingSubscribers_.size());
}
