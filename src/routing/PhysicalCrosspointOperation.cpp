/*
 * Compares the operations that rooms queue for a crosspoint and defines the shared refresh flag,
 * which starts out true.
 */
#include "routing/PhysicalCrosspointOperation.h"

#include "routing/PhysicalPort.h"

bool PhysicalCrosspointOperation::update = true;

namespace {

bool isDisconnectKind(PcpOperation kind)
{
    return kind == Disconnect || kind == DisconnectAllSrc || kind == DisconnectAllDst;
}

}  // namespace

bool PhysicalCrosspointOperation::isLoop() const
{
    return port1 != nullptr && port2 != nullptr && *port1 == *port2;
}

// Connect is not less than Disconnect, but Disconnect is less than Connect, so the test favours
// putting disconnects first.
bool PhysicalCrosspointOperation::operator<(const PhysicalCrosspointOperation& other) const
{
    return !isDisconnectKind(other.kind) && kind != other.kind;
}

bool PhysicalCrosspointOperation::operator==(const PhysicalCrosspointOperation& other) const
{
    return kind == other.kind && port1 == other.port1 && port2 == other.port2 &&
           value == other.value;
}
