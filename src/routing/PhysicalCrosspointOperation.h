#pragma once

#include "runtime/Bx3ErrorCodes.h"

class PhysicalPort;

// The kinds of operation, with what port 1, port 2 and the value hold.
enum PcpOperation : unsigned char {
    Connect = 0,           // source, destination
    Disconnect = 1,        // source, destination
    DisconnectAllSrc = 2,  // the destination whose sources go
    DisconnectAllDst = 3,  // the source whose destinations go
    DestinationMute = 4,   // destination; mute on or off
    DestinationLock = 5,   // destination; lock on or off
    SourceMute = 6,        // source; mute on or off
    SourceLock = 7,        // source; lock on or off
    Invalid_Value = 8,
};

// One operation a room hands to a physical crosspoint; copied by value into
// lists. The ports are referenced, not owned.
class PhysicalCrosspointOperation
{
public:
    // While false, the physical crosspoint leaves the status texts alone after
    // a list; a command of several lists refreshes once at its end. Changed
    // only under the rooms' switching lock.
    static bool update;

    PhysicalCrosspointOperation() = default;
    PhysicalCrosspointOperation(PcpOperation operationKind, PhysicalPort* first,
                                PhysicalPort* second = nullptr, bool state = true)
        : kind(operationKind), port1(first), port2(second), value(state)
    {}
    virtual ~PhysicalCrosspointOperation() = default;
    PhysicalCrosspointOperation(const PhysicalCrosspointOperation&) = default;
    PhysicalCrosspointOperation& operator=(const PhysicalCrosspointOperation&) = default;

    // Port 1 and port 2 are equal ports.
    bool isLoop() const;

    // True when other is not a disconnect kind (Disconnect, DisconnectAllSrc,
    // DisconnectAllDst) and the kinds differ. This is NOT a strict weak
    // ordering: two different non-disconnect kinds each compare less than the
    // other. Only the rooms' hand-written bottom-up merge (OperationQueue)
    // sorts with it, and the order it yields is part of the behaviour;
    // std::sort with it would give another order or break.
    bool operator<(const PhysicalCrosspointOperation& other) const;
    // Same kind, the same port objects and the same value; the result is not
    // compared.
    bool operator==(const PhysicalCrosspointOperation& other) const;
    bool operator!=(const PhysicalCrosspointOperation& other) const { return !(*this == other); }

    PcpOperation kind = Invalid_Value;
    PhysicalPort* port1 = nullptr;
    PhysicalPort* port2 = nullptr;
    bool value = true;
    // Filled in by the physical crosspoint.
    Bx3ErrorCodes_t result = BX3_OK;
};
