#pragma once

#include <string>
#include <system_error>

namespace bxr {

// The sending side of one websocket, as the API client uses it: the
// websocket client in service; tests and the fuzz target stand in their own.
class WebsocketChannel
{
public:
    virtual ~WebsocketChannel() = default;

    // One text frame on the current connection; any thread.
    virtual std::error_code sendText(const std::string& text) = 0;
    // Closes the current connection with 1001 (going away); any thread.
    virtual std::error_code disconnect() = 0;
};

}  // namespace bxr
