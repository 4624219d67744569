#pragma once

#include "routing/Crosspoint.h"
#include "routing/Layer.h"
#include "routing/LayerType.h"
#include "routing/PhysicalCrosspointOperation.h"
#include "routing/PhysicalPort.h"
#include "routing/PortAssignmentMatrix.h"
#include "routing/Role.h"
#include "routing/SwitchChange.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/RecursiveMutex.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class LogicalCrosspoint;

// The state a physical crosspoint starts with.
enum CrosspointState : int {
    // Every output carries the input of its number.
    CROSSPOINT_STATE_DEFAULT = 1,
    // The connections, mutes and locks of the crosspoint tables.
    CROSSPOINT_STATE_STORED = 3,
};

// The one authority on which source feeds which destination of a layer. It
// owns the layer and its physical ports, checks every operation a room hands
// it against locks, mutes and the layer's limits, records the hardware
// changes in the layer's transaction and pushes them, tells the rooms that
// share a changed port, and refreshes their status texts.
//
// Results: 0, 3 "Already exists" (connected already, not connected, no
// capacity left), 6 "Illegal operation" (a locked port, a type that cannot be
// a destination, no mute on the layer), 7 "Access denied" (a mute or a
// disconnect-all named on a port locked in that role), 10 "Internal error".
//
// A transaction whose changes the hardware refuses (for any destination) is
// undone: matrix, mutes and locks go back to what they were, the rooms learn
// nothing, and the state before is pushed again; every operation of it that
// had succeeded answers 10. A destination the hardware refuses that too is
// shown carrying nothing: its sources leave the matrix (the rooms learn it)
// and it is switched off as far as the hardware still takes orders.
//
// Lock order: the rooms' switching lock, then this crosspoint's recursive
// mutex, then the router's own locks. Every state change runs under the
// mutex; the rooms are told and the status texts refreshed while it is held.
class PhysicalCrosspoint : public Crosspoint
{
public:
    // Size of the port table, indexed by PhyIO value.
    static constexpr unsigned maxPhyIoPort = 8192;
    using OperationList = std::list<PhysicalCrosspointOperation>;

    // Creates the outputs 1..outputs and the inputs 1..inputs (sub-port 0)
    // and a matrix for each port type the layer allows as destination.
    // Counts above the highest main port number (2047) are cut to it.
    PhysicalCrosspoint(std::unique_ptr<Layer> layer, unsigned short inputs, unsigned short outputs);
    ~PhysicalCrosspoint() override;

    // One transaction: every operation runs in list order, a failure does not
    // stop the others, each result is written into its operation. Returns the
    // result of the last operation (0 for an empty list), 10 when the
    // hardware refused the transaction and it was undone.
    //
    // The caller must hold roommgm_lock (the process stops otherwise): the
    // rooms' status refresh inside takes it again, which without it would
    // come after this crosspoint's mutex, against the lock order.
    [[nodiscard]] virtual Bx3ErrorCodes_t performCommands(OperationList& operations);

    // Start-up, once per layer: true for either state, false for any other
    // value (then nothing is applied).
    bool loadStartupCrosspointState(CrosspointState state);
    void generateDefaultCrosspointState();
    // Applies the stored state. The stored mutes and locks come first, so a
    // muted route never reaches the hardware, not even for a moment; rows
    // naming a port this crosspoint lacks (or a source that cannot be one
    // on this layer) are skipped. Always true: a failed read is logged and
    // leaves fewer rows, never the default state. A route the hardware
    // refuses is shown carrying nothing; its row stays until a command
    // stores the layer.
    bool load();
    // Writes the whole state of the layer in one database transaction after
    // a room's executed queue; on a failure nothing is written (the
    // transaction rolls back), the failure is logged and false returned,
    // while the new state stays in memory. True without a database. Holds
    // the mutex, so reload never pulls a route while it is being stored.
    bool save();
    // Pulls the connections of the inputs first..last out of the hardware
    // and makes them again; the state, the rows and the rooms stay as they
    // were, unless the hardware refuses a route (then shown carrying
    // nothing). Always true.
    bool reload(unsigned short first, unsigned short last);

    // `logical`: the rooms are to learn of the change.
    [[nodiscard]] Bx3ErrorCodes_t connect(PhysicalPort* source, PhysicalPort* destination,
                                          bool logical);
    [[nodiscard]] Bx3ErrorCodes_t disconnect(PhysicalPort* source, PhysicalPort* destination,
                                             bool logical);
    // Sources (or destinations) locked in their own role stay connected.
    [[nodiscard]] Bx3ErrorCodes_t disconnectAllSrc(PhysicalPort* destination);
    [[nodiscard]] Bx3ErrorCodes_t disconnectAllDst(PhysicalPort* source);
    // A mute keeps the connections in the matrix and only takes them out of
    // the hardware; unmuting puts back what is connected then. The rooms see
    // no connection change.
    [[nodiscard]] Bx3ErrorCodes_t setMuteDst(PhysicalPort* port, bool mute);
    [[nodiscard]] Bx3ErrorCodes_t setMuteSrc(PhysicalPort* port, bool mute);
    // No hardware effect: a lock refuses changes of that role.
    [[nodiscard]] Bx3ErrorCodes_t setLockDst(PhysicalPort* port, bool lock);
    [[nodiscard]] Bx3ErrorCodes_t setLockSrc(PhysicalPort* port, bool lock);

    // None when the crosspoint has no such port.
    PhysicalPort* getPhysicalPort(PortType type, uint16_t number, uint16_t subPort) const;
    PhysicalPort* getPhysicalPort(uint16_t phyIo) const;
    // The same on the physical crosspoint of that layer; none when the layer
    // does not exist.
    static PhysicalPort* getPort(LayerType_t layer, PortType type, uint16_t number,
                                 uint16_t subPort);

    std::vector<PhysicalPort*> getSourcesConnectedToPort(const PhysicalPort* port) const;
    std::vector<PhysicalPort*> getDestinationsConnectedToPort(const PhysicalPort* port) const;
    unsigned getRemainingAvailableSourcesToConnect(const PhysicalPort* destination) const;
    unsigned getRemainingAvailableDestinationsToConnect(const PhysicalPort* source) const;
    unsigned getNumberOfAllConnections() const;
    // The matrix of outputs, inputs or virtual control ports; none when that
    // type cannot be a destination on this layer.
    PortAssignmentMatrix<PhysicalPort>* getMatrix(PortType type) const;
    unsigned short getNumberOfInputPorts() const { return inputs_; }
    unsigned short getNumberOfOutputPorts() const { return outputs_; }
    bool isAnyPhysicalPortLocked(const std::vector<PhysicalPort*>& ports, Role role) const;

    // Used in pairs: the mutex is held from start to end.
    void startTransaction();
    void endTransaction();
    // Tells the rooms of the connection changes, then refreshes the status
    // texts unless PhysicalCrosspointOperation::update is false.
    void updateLogicalLevel();
    // Refreshes, once per room, the texts the operations performed since the
    // last refresh touched.
    void updateStatusProperties();

    RecursiveMutex& getMutex() const { return mutex_; }

private:
    // One state change of the open transaction, kept to undo it.
    struct JournalEntry
    {
        enum Kind { connected, disconnected, muted, locked } kind;
        // The source of a route, or the port of a flag.
        PhysicalPort* port;
        PhysicalPort* destination;
        Role role;
        // A flag's value before the change.
        bool before;
    };

    // The status texts one room must recompute.
    struct propertyUpdate
    {
        bool connections = false;
        bool sourceStatus = false;
        bool destinationStatus = false;
    };

    [[nodiscard]] Bx3ErrorCodes_t perform(const PhysicalCrosspointOperation& operation);
    [[nodiscard]] Bx3ErrorCodes_t checkConnectPossible(PhysicalPort* source,
                                                       PhysicalPort* destination) const;
    [[nodiscard]] Bx3ErrorCodes_t performConnect(PhysicalPort* source, PhysicalPort* destination,
                                                 bool logical);
    [[nodiscard]] Bx3ErrorCodes_t checkDisconnectPossible(PhysicalPort* source,
                                                          PhysicalPort* destination) const;
    [[nodiscard]] Bx3ErrorCodes_t performDisconnect(PhysicalPort* source, PhysicalPort* destination,
                                                    bool logical);
    [[nodiscard]] Bx3ErrorCodes_t performSwitch(PhysicalPort* source, PhysicalPort* destination,
                                                bool logical, bool connect);
    // The other side of a port: the sources of a destination or the
    // destinations of a source (a copy, which the changes leave intact), and
    // the role they play.
    struct Partners
    {
        std::vector<PhysicalPort*> ports;
        Role role;
        PhysicalPort* port;
        bool portIsDestination;

        PhysicalPort* sourceOf(PhysicalPort* partner) const
        {
            return portIsDestination ? partner : port;
        }
        PhysicalPort* destinationOf(PhysicalPort* partner) const
        {
            return portIsDestination ? port : partner;
        }
    };

    // `role`: the part the named port plays.
    Partners getPartners(PhysicalPort* port, Role role) const;
    [[nodiscard]] Bx3ErrorCodes_t disconnectAll(PhysicalPort* port, Role role);
    [[nodiscard]] Bx3ErrorCodes_t setMute(PhysicalPort* port, bool mute, Role role);
    [[nodiscard]] Bx3ErrorCodes_t checkMutePossible(const PhysicalPort* port, Role role) const;
    void setLock(PhysicalPort* port, bool lock, Role role);
    void addPort(PortType type, uint16_t number);
    // The layer's push for a command: false when the hardware refused a
    // change, which then undoes the transaction (see the class comment).
    bool pushOrUndo();
    // The layer's push for the start-up state and a reload, where there is
    // no state before to go back to: a destination the hardware refused is
    // shown carrying nothing, the rest stays.
    void pushKeepingWhatWasTaken();
    void undo();
    void restartLayerTransaction();
    // Stages for the destination of a change what it carries in the state
    // now: its source, or nothing when it has none or a side is muted.
    void stageCarried(const change_entry_t& change);
    // The changes are a copy, never the layer's list: that goes with the
    // transaction this restarts.
    void showNotCarried(const std::vector<uint16_t>& destinations,
                        const std::vector<change_entry_t>& changes);
    void logOutputs(const char* what, const std::vector<uint16_t>& destinations) const;
    // The port a stored row names; none for a number outside the main port
    // range or a port this crosspoint lacks.
    PhysicalPort* getStoredPort(uint32_t number, PortType type) const;
    bool canBeSource(const PhysicalPort* port) const;
    void applyStoredSettings(const char* layerName);
    void applyStoredConnections(const char* layerName);
    bool storePort(const PhysicalPort* port);

    std::unique_ptr<Layer> layer_;
    // Recursive: a transaction's own steps and the status refresh re-enter it.
    mutable RecursiveMutex mutex_{LockPlace::crosspoint};
    unsigned short inputs_;
    unsigned short outputs_;
    std::vector<std::unique_ptr<PhysicalPort>> ports_;
    std::vector<SwitchChange> pendingChanges_;
    // Outputs, inputs, virtual control ports; only those that can be
    // destinations exist.
    std::unique_ptr<PortAssignmentMatrix<PhysicalPort>> matrices_[3];
    // Copies of the operations performed since the last status refresh.
    std::vector<PhysicalCrosspointOperation> performed_;
    // The changes of the open transaction, oldest first.
    std::vector<JournalEntry> journal_;
};
