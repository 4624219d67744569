#pragma once

#include "routing/PortConfig.h"

#include <cstdint>

// One video port's link settings: for an input what its board reported,
// for an output what was last handed to its board.
class ZarnVideoPortConfig : public PortConfig
{
public:
    enum ActiveHdcpVersion : int32_t {
        kHdcpNone = 0,
        kHdcp1 = 1,
        kHdcp2 = 2,
        kHdcpNotReported = 3
    };
    enum HdcpStreamType : int32_t { kStreamType0 = 0, kStreamType1 = 1, kStreamNotReported = 2 };
    enum HdcpRequiredElevation : int32_t {
        kElevationNone = 0,
        kElevationHdcp1 = 1,
        kElevationHdcp2 = 2,
        kElevationUnset = 3
    };

    bool tmdsClockRate = false;
    bool scrambling = false;
    ActiveHdcpVersion activeHdcpVersion = kHdcpNotReported;
    HdcpStreamType hdcpStreamType = kStreamNotReported;
    HdcpRequiredElevation requiredElevation = kElevationUnset;
};
