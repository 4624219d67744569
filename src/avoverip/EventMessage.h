#pragma once

#include "runtime/UnderlyingRunnable.h"

#include <rapidjson/document.h>

namespace bxr {
namespace blueriver {

class Client;

namespace detail {

// One event object pushed by the server, on its way to the client's event
// delegate on the event worker.
class EventMessage : public bxr::async::UnderlyingRunnable
{
public:
    // A copy of the event is kept; the client is not owned.
    EventMessage(const rapidjson::Value& event, Client* client);
    ~EventMessage() override;

    void run() override;

private:
    rapidjson::Document event_;
    Client* client_;
};

}  // namespace detail
}  // namespace blueriver
}  // namespace bxr
