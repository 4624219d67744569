/*
 * Carries a pushed event to the client's delegate on a pool worker.
 */
#include "avoverip/EventMessage.h"

#include "avoverip/Client.h"

namespace bxr {
namespace blueriver {
namespace detail {

EventMessage::EventMessage(const rapidjson::Value& event, Client* client) : client_(client)
{
    // Copied with this document's own allocator, so the event outlives the message it was parsed
    // from.
    event_.CopyFrom(event, event_.GetAllocator());
}

EventMessage::~EventMessage() = default;

void EventMessage::run()
{
    client_->eventDelegate(event_);
}

}  // namespace detail
}  // namespace blueriver
}  // namespace bxr
