#pragma once

#include "Uid2TestSupport.h"

#include <string>

namespace fwp2_test {

using uid2_test::bytes;
using uid2_test::hex;

// protoc over the device-updater schema and the identity files it imports.
inline Protoc protoc()
{
    return Protoc(ZARN_PROTOC, {ZARN_FWP2_SCHEMA_DIR, ZARN_UID2_SCHEMA_DIR},
                  {"Fwp2ProtocolEnums.proto", "Fwp2ProtocolCommands.proto",
                   "Fwp2ProtocolResponses.proto", "Fwp2Protocol.proto"});
}

// The body of a request datagram: what follows its varint prefix ("" when
// the prefix does not end).
std::string requestBody(const std::string& datagram);

}  // namespace fwp2_test
