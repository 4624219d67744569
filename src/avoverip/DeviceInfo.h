#pragma once

#include <cstdint>

namespace bxr {
namespace blueriver {

// What the control server tells of a chip's identity.
struct DeviceInfo
{
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    bool claimed = false;
    bool isReceiver = false;
    bool isTransmitter = false;

    bool operator==(const DeviceInfo& other) const
    {
        return vendorId == other.vendorId && productId == other.productId &&
               claimed == other.claimed && isReceiver == other.isReceiver &&
               isTransmitter == other.isTransmitter;
    }
    bool operator!=(const DeviceInfo& other) const { return !(*this == other); }
};

}  // namespace blueriver
}  // namespace bxr
