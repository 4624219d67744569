#pragma once

#include "OperationText.h"
#include "routing/LogicalCrosspoint.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalPort.h"
#include "routing/RoomManagementLock.h"
#include "runtime/LockGuard.h"

#include <string>
#include <vector>

// A room that logs every connection change it is told as "connect(I3,O1)"
// (in its own identifiers) before it mirrors it as every room does, and
// every queue it hands to its physical crosspoint, sorted, in the language
// of RoutingFixture::ops. Its ports come from assign lists, or a test binds
// them one by one.
class RecordingRoom : public LogicalCrosspoint
{
public:
    RecordingRoom(const char* name, PhysicalCrosspoint* crosspoint)
        : LogicalCrosspoint(name, crosspoint->getLayer()), crosspoint_(crosspoint)
    {}

    // Appends a port of that type to the room, standing for the physical
    // port of that number. The room owns it, as it owns every port of its
    // matrices.
    LogicalPort* bind(PortType type, uint16_t physicalNumber)
    {
        PortAssignmentMatrix<LogicalPort>* matrix = getMatrix(type);
        LogicalPort* port =
            new LogicalPort(type, static_cast<uint16_t>(matrix->getPortCount() + 1), this);
        matrix->addPort(port);
        PhysicalPort* physical = crosspoint_->getPhysicalPort(type, physicalNumber, 0);
        port->setRepresentedPhysicalPort(physical);
        physical->addLogicalPort(port);
        return port;
    }

    // Queues the operations as a command would and performs them.
    Bx3ErrorCodes_t execute(const PhysicalCrosspoint::OperationList& operations)
    {
        LockGuard guard(roommgm_lock);
        for (const PhysicalCrosspointOperation& operation : operations) {
            getQueue().add(operation);
        }
        return executeCmd();
    }

    void updateConnection(bool connect, LogicalPort* source, LogicalPort* destination) override
    {
        log.push_back(std::string(connect ? "connect(" : "disconnect(") + source->getPortId() +
                      "," + destination->getPortId() + ")");
        LogicalCrosspoint::updateConnection(connect, source, destination);
    }

    std::vector<std::string> log;
    std::vector<std::string> queues;

protected:
    Bx3ErrorCodes_t performQueue(OperationQueue::OperationList& operations) override
    {
        queues.push_back(describe(operations));
        return LogicalCrosspoint::performQueue(operations);
    }

private:
    PhysicalCrosspoint* crosspoint_;
};
