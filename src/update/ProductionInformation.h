#pragma once

#include "identity/PbUid2.h"
#include "runtime/IpV4Address.h"

// The identity a freshly built board in the slot of ipAddress is to get.
struct ProductionInformation
{
    IpV4Address ipAddress;
    PbUid2::PbUid2 uid;
};
