#pragma once

#include <string>

namespace bxr {
namespace blueriver {

// An AV-over-IP device (an AVX chip), named by its MAC address as 12
// lower-case hexadecimal digits. "000000000000" stands for no device.
class DeviceId
{
public:
    static constexpr unsigned kLength = 12;

    // The "not present" id.
    DeviceId();
    // Any spelling of a MAC address: the text in lower case without every
    // character that is not a hexadecimal digit (the length is not tested).
    explicit DeviceId(const std::string& text);

    static DeviceId createNotPresentId();

    const std::string& toString() const { return text_; }
    // Twelve digits, and not the "not present" id.
    bool isValid() const;

    bool operator==(const DeviceId& other) const { return text_ == other.text_; }
    bool operator!=(const DeviceId& other) const { return text_ != other.text_; }

private:
    std::string text_;
};

}  // namespace blueriver
}  // namespace bxr
