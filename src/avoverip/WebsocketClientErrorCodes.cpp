/*
 * Gives the websocket client's result codes a std::error_category, so that they travel as ordinary
 * std::error_code values and turn back into text. make_error_code pairs the number with the one
 * category object, whose message() maps the number to words.
 */
#include "avoverip/WebsocketClientErrorCodes.h"

#include <string>

namespace bxr {

namespace {

class WebsocketClientErrorCategory : public std::error_category
{
public:
    const char* name() const noexcept override { return "WebsocketClient"; }

    std::string message(int value) const override
    {
        switch (static_cast<WebsocketClientErrorCodes>(value)) {
            case WebsocketClientErrorCodes::Ok:
                return "ok";
            case WebsocketClientErrorCodes::ExceptionThrown:
                return "exception thrown";
            case WebsocketClientErrorCodes::ConnectFailed:
                return "connect failed";
            case WebsocketClientErrorCodes::DisconnectFailed:
                return "disconnect failed";
            case WebsocketClientErrorCodes::SendFailed:
                return "send failed";
        }
        return "unknown error";
    }
};

}  // namespace

const std::error_category& websocketClientErrorCategory()
{
    // Kept as one object because error_code compares categories by address: with a second
    // instance, equal codes would compare unequal.
    static const WebsocketClientErrorCategory category;
    return category;
}

std::error_code make_error_code(WebsocketClientErrorCodes code)
{
    return {static_cast<int>(code), websocketClientErrorCategory()};
}

}  // namespace bxr
