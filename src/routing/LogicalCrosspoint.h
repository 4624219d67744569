#pragma once

#include "routing/Crosspoint.h"
#include "routing/LogicalPort.h"
#include "routing/PortAssignmentMatrix.h"
#include "routing/PortType.h"
#include "runtime/String.h"

#include <atomic>
#include <cstdint>
#include <memory>

class Layer;
class XpPropertyUpdateInterface;

// A room's view of one layer: the room's own numbering of the layer's ports,
// held as logical ports in one matrix per port type, with the connections
// between them mirrored from the physical crosspoint. This part is what the
// physical side talks to: the mirrored connections and the receiver of the
// status refreshes.
class LogicalCrosspoint : public Crosspoint
{
public:
    // roomName may be none (an empty name). The matrices start empty, with
    // room reserved for the layer's port counts.
    LogicalCrosspoint(const char* roomName, Layer* layer);
    // Deletes every logical port of the matrices; each leaves its physical
    // port's assignment list first.
    ~LogicalCrosspoint() override;

    // A physical connection between two ports that this room shows was made
    // or removed: the destination's logical source list follows it.
    virtual void updateConnection(bool connect, LogicalPort* source, LogicalPort* destination);

    // Not owned; none until the room's XP layer node registers itself.
    // Refreshes before that are skipped.
    void setXpPropertyUpdateInterface(XpPropertyUpdateInterface* receiver)
    {
        receiver_.store(receiver);
    }
    XpPropertyUpdateInterface* getPropertyUpdateInterface() const { return receiver_.load(); }

    String getRoomName() const { return roomName_; }
    // The matrix of outputs, inputs or virtual control ports; none for any
    // other type.
    PortAssignmentMatrix<LogicalPort>* getMatrix(PortType type) const;

private:
    std::unique_ptr<PortAssignmentMatrix<LogicalPort>> matrices_[3];
    uint16_t inputCapacity_;
    uint16_t outputCapacity_;
    uint16_t vcpCapacity_;
    // Read by the "TimerService" thread's status refresh.
    std::atomic<XpPropertyUpdateInterface*> receiver_{nullptr};
    String roomName_;
};
