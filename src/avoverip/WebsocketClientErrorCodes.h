#pragma once

#include <system_error>

namespace bxr {

// Results of the websocket client's operations, in the category
// "WebsocketClient".
enum class WebsocketClientErrorCodes {
    Ok = 0,
    ExceptionThrown = 1,
    ConnectFailed = 2,
    DisconnectFailed = 3,
    SendFailed = 4,
};

const std::error_category& websocketClientErrorCategory();
std::error_code make_error_code(WebsocketClientErrorCodes code);

}  // namespace bxr

namespace std {
template <>
struct is_error_code_enum<bxr::WebsocketClientErrorCodes> : true_type
{
};
}  // namespace std
