#pragma once

#include "routing/PhysicalCrosspointOperation.h"
#include "routing/PhysicalPort.h"

#include <list>
#include <string>

// The names the tests write operations with, indexed by PcpOperation.
inline const char* const* operationKindNames()
{
    static const char* const kinds[] = {"Connect",          "Disconnect",      "DisconnectAllSrc",
                                        "DisconnectAllDst", "DestinationMute", "DestinationLock",
                                        "SourceMute",       "SourceLock",      "Invalid_Value"};
    return kinds;
}

// "DisconnectAllSrc O1; Connect I1 O1; DestinationMute O2 on", in the
// physical ports' identifiers: the language RoutingFixture::ops reads.
inline std::string describe(const std::list<PhysicalCrosspointOperation>& operations)
{
    std::string text;
    for (const PhysicalCrosspointOperation& operation : operations) {
        text += text.empty() ? "" : "; ";
        text += operationKindNames()[operation.kind];
        for (const PhysicalPort* port : {operation.port1, operation.port2}) {
            if (port != nullptr) {
                text += std::string(" ") + port->getPortId();
            }
        }
        const bool flag = operation.kind >= DestinationMute && operation.kind <= SourceLock;
        if (flag) {
            text += operation.value ? " on" : " off";
        }
    }
    return text;
}
