/*
 * Reduces the spellings of a device address to one lower-case form, so that ids can be compared as
 * plain text.
 */
#include "avoverip/DeviceId.h"

#include <cctype>

namespace bxr {
namespace blueriver {

namespace {
constexpr const char* kNotPresent = "000000000000";
}  // namespace

constexpr unsigned DeviceId::kLength;

DeviceId::DeviceId() : text_(kNotPresent) {}

DeviceId::DeviceId(const std::string& text)
{
    text_.reserve(kLength);
    for (const char character : text) {
        // tolower() is undefined for negative values, which a plain char may hold, hence the cast
        // to unsigned char.
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        if ((lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'f')) {
            text_.push_back(lower);
        }
    }
}

DeviceId DeviceId::createNotPresentId()
{
    return DeviceId();
}

bool DeviceId::isValid() const
{
    return text_.size() == kLength && text_ != kNotPresent;
}

}  // namespace blueriver
}  // namespace bxr
