/*
 * Turns a port's refusal into a std::error_code: make_error_code pairs the enum's number with the
 * one category object, whose message() yields the text.
 */
#include "avoverip/AvxPortError.h"

#include <string>

namespace bxr {
namespace blueriver {

constexpr const char* AvxPortErrorCategory::kName;

std::string AvxPortErrorCategory::message(int value) const
{
    switch (static_cast<AvxPortError>(value)) {
        case AvxPortError::Ok:
            return "Ok";
        case AvxPortError::NotConnected:
            return "NotConnected";
        case AvxPortError::RemoteNotConnected:
            return "RemoteNotConnected";
        case AvxPortError::RemoteIdNotValid:
            return "RemoteIdNotValid";
    }
    // Reached by numbers outside the enum: 7 gives "bxr-blueriver-avxport-error:7".
    return std::string(kName) + ":" + std::to_string(value);
}

const AvxPortErrorCategory& AvxPortErrorCategory::instance()
{
    // Categories compare by address, so equal codes need this one shared object.
    static const AvxPortErrorCategory category;
    return category;
}

std::error_code make_error_code(AvxPortError error)
{
    return {static_cast<int>(error), AvxPortErrorCategory::instance()};
}

}  // namespace blueriver
}  // namespace bxr
