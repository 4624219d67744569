#pragma once

#include "routing/Crosspoint.h"
#include "routing/LogicalPort.h"
#include "routing/OperationQueue.h"
#include "routing/PortAssignmentMatrix.h"
#include "routing/PortType.h"
#include "routing/Role.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/String.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Layer;
class PhysicalCrosspoint;
class PhysicalPort;
class XpPropertyUpdateInterface;

// A room's view of one layer: the room's own numbering of the layer's ports,
// held as logical ports in one matrix per port type and bound to physical
// ports by the room's assign lists, with the connections between them
// mirrored from the physical crosspoint. It speaks the room's switching
// language (switch, connect, mute, lock, preset and salvo recall), turning
// each command into a queue of operations for the physical crosspoint, and
// computes the room's status texts.
//
// Results are Bx3ErrorCodes_t; a command of several items goes on after a
// failing item and answers the last failure.
//
// Every command, every assign-list change and the connection status text
// hold roommgm_lock for their whole run; assign-list changes also hold the
// physical crosspoint's mutex while they rebind ports, since the
// once-a-second refresh walks the bindings under that mutex.
class LogicalCrosspoint : public Crosspoint
{
public:
    using PortList = std::vector<LogicalPort*>;
    using Texts = std::vector<std::string>;

    // Longest token of a port list ("-O123") and of a mute or lock list.
    static constexpr unsigned kMaxPortListToken = 5;
    static constexpr unsigned kMaxFlagToken = 4;
    // Limits of an assign-list entry.
    static constexpr long kMaxAssignedPortNumber = 256;
    static constexpr long kMaxAssignedSubPort = 16;
    // One entry of a port status text: a letter, two or more hex digits and
    // the separator.
    static constexpr unsigned kStatusEntrySize = 16;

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

    // Ports and assignment.

    // Applies an assign list ("I1;I2;I5"): logical port n of that type stands
    // for the physical port the n-th entry names. 4 for a malformed,
    // out-of-range, repeated or surplus entry, and for a type without matrix;
    // then nothing changes.
    [[nodiscard]] Bx3ErrorCodes_t setAssignment(PortType type, const char* text);
    // The matrix of outputs, inputs or virtual control ports; none for any
    // other type.
    PortAssignmentMatrix<LogicalPort>* getMatrix(PortType type) const;
    unsigned getNumberOfPorts(PortType type) const;
    // Counted from 1; none for 0 and beyond the count.
    LogicalPort* getLogicalPort(PortType type, unsigned number) const;
    // Sources: inputs, outputs, virtual control ports; destinations: outputs,
    // inputs, virtual control ports; each group only when the layer lets it
    // act in that role, each in the room's numbering.
    PortList getSourceLogicalPorts() const;
    PortList getDestinationLogicalPorts() const;
    unsigned getSourceLogicalPortCount() const;
    unsigned getDestinationLogicalPortCount() const;
    // The first port of this room that stands for the physical port with
    // that PhyIO value; none when there is none. Under roommgm_lock.
    LogicalPort* getLogicalPortByPhyIOPort(uint16_t phyIo) const;
    // How many more sources the port's logical source list may take.
    unsigned getRemainingAvailableConnections(const LogicalPort* port) const;
    // Rebuilds every logical source list of the matrix from the physical
    // connections of the ports they stand for.
    void updatePortMatrixConnections(PortType type, PortAssignmentMatrix<LogicalPort>* matrix);

    // The switching language. Each answers 0 or the code of the last failure.

    // Items "<sources>:<destination>" separated by ";"; sources "0" for none.
    // Every item is performed, committed and saved on its own.
    [[nodiscard]] Bx3ErrorCodes_t sw(const char* text);
    // One source identifier, or "0": every destination that is not locked.
    [[nodiscard]] Bx3ErrorCodes_t swAll(const char* text);
    // Source lists by destination position, separated by ";"; an empty item
    // leaves its destination alone. execute false is the recall's form: the
    // operations stay queued for the recall, which performs them with its
    // mutes in one queue.
    [[nodiscard]] Bx3ErrorCodes_t swMulti(const char* text, bool execute);
    // Items of two port lists joined by ":" (connect) or "x" (disconnect);
    // a "-" before a port first clears it.
    [[nodiscard]] Bx3ErrorCodes_t connect(const char* text);
    // Identifiers separated by ";".
    [[nodiscard]] Bx3ErrorCodes_t setSourceMute(const char* text, bool mute);
    [[nodiscard]] Bx3ErrorCodes_t setDestinationMute(const char* text, bool mute);
    [[nodiscard]] Bx3ErrorCodes_t setSourceLock(const char* text, bool lock);
    [[nodiscard]] Bx3ErrorCodes_t setDestinationLock(const char* text, bool lock);
    // The stored lists of one layer: one entry per source port ("m" or "u")
    // and one per destination port ("m" or "u" and a source list). A salvo
    // may leave entries empty or give a bare source list. 0 once the lists
    // are accepted, whatever the single switches gave.
    [[nodiscard]] Bx3ErrorCodes_t setPreset(const char* sources, const char* destinations,
                                            bool isPreset);
    [[nodiscard]] Bx3ErrorCodes_t setSalvo(const char* sources, const char* destinations);

    // Cuts at every separator. Empty pieces between separators and before a
    // leading one are kept, a trailing separator adds nothing, an empty text
    // gives nothing; spaces are kept. (The runtime's explodeString stops at
    // the first empty piece instead.)
    static Texts explodeString(const std::string& text, char separator);

    // Status texts.

    // One entry per port of the role's order: the status letter and the
    // aggregated status word ("T-;", "M0C;"); empty for any other role.
    // Needs no roommgm_lock (the once-a-second refresh builds it) but takes
    // the physical crosspoint's mutex: build it before taking a lock of
    // your own, such as a property's.
    void getPortStatus(Role role, String& text) const;
    // One entry per destination: the room's identifiers of its sources, "0"
    // for none, "EE" for a source the room does not contain. Returns 0.
    [[nodiscard]] Bx3ErrorCodes_t getDestinationConnectionStatus(String& text) const;
    // "T", "M" (muted), "L" (locked) or "U" (both) in that role.
    static char getPortStatusFirstChar(const PhysicalPort* port, Role role);
    unsigned getSourcePortStatusPortCount() const;
    unsigned getDestinationPortStatusPortCount() const;
    unsigned getDestinationConnectionStatusPortCount() const;
    // Pushes the counts and texts that an assignment of `type` touched.
    void updatePortStatusProperties(PortType type);

protected:
    // Sorts the queue, drops adjacent duplicates, hands it to the physical
    // crosspoint, saves the layer's state and empties the queue. The result
    // is that of the queue's last operation; 10 when it succeeded but the
    // state could not be stored.
    [[nodiscard]] Bx3ErrorCodes_t executeCmd();
    // Where a sorted queue goes: the physical crosspoint's performCommands.
    [[nodiscard]] virtual Bx3ErrorCodes_t performQueue(OperationQueue::OperationList& operations);
    OperationQueue& getQueue() { return queue_; }

private:
    // A port of a connect item with its dash mark.
    struct MarkedPort
    {
        bool dash;
        LogicalPort* port;
    };
    using MarkedPortList = std::vector<MarkedPort>;
    using ErrorList = std::vector<Bx3ErrorCodes_t>;
    // One type of port, in a role when the layer lets it act so.
    struct PortGroup
    {
        bool present;
        PortType type;
    };
    class CommandScope;
    class DeferredStatusRefresh;

    PhysicalCrosspoint* getPhysicalCrosspoint() const;
    void deletePorts();
    PortList collectPorts(std::initializer_list<PortGroup> groups) const;
    PhysicalPort* physicalOf(const LogicalPort* port) const;

    [[nodiscard]] Bx3ErrorCodes_t preprocessAssignList(PortType type, const char* text,
                                                       std::vector<PhysicalPort*>& ports) const;
    [[nodiscard]] Bx3ErrorCodes_t parseAssignEntry(PortType type, const char* entry,
                                                   PhysicalPort*& port) const;
    void updatePortAssigmentMatrix(PortType type, PortAssignmentMatrix<LogicalPort>* matrix,
                                   const std::vector<PhysicalPort*>& ports);
    void rebind(LogicalPort* port, PhysicalPort* physical);

    // Reads one token up to the separator, dropping spaces; `more` turns
    // false when the list ends. False when the token is longer than maximum.
    static bool getNextToken(const std::string& text, std::size_t& position, bool& more,
                             char separator, unsigned maximum, std::string& token);
    // The tokens separated by ","; false as soon as one is too long.
    static bool parseIOList(const std::string& text, Texts& tokens);
    static LogicalPort* getLogicalPortByPortID(const std::string& id, const PortList& ports);
    // Appends the port a connect token names, with its dash mark; false when
    // it names none.
    bool getLogicalPortsByCommandItem(const std::string& token, MarkedPortList& ports) const;

    [[nodiscard]] Bx3ErrorCodes_t switchGetAllPortsFromSourcelist(const std::string& text,
                                                                  const PortList& sourcePorts,
                                                                  PortList& sources) const;
    [[nodiscard]] Bx3ErrorCodes_t switchVerifySourcePort(const LogicalPort* port) const;
    [[nodiscard]] Bx3ErrorCodes_t switchVerifyDestinationPort(const LogicalPort* port) const;
    [[nodiscard]] Bx3ErrorCodes_t switchGetPortFromDestinationID(const std::string& id,
                                                                 const PortList& destinations,
                                                                 LogicalPort*& port) const;
    [[nodiscard]] Bx3ErrorCodes_t switchSourcesToDestination(const PortList& sources,
                                                             LogicalPort* destination,
                                                             bool execute);
    [[nodiscard]] Bx3ErrorCodes_t switchSourceToDestinations(LogicalPort* source,
                                                             const PortList& destinations,
                                                             bool execute);
    [[nodiscard]] Bx3ErrorCodes_t switchItem(const std::string& item, const PortList& sourcePorts,
                                             const PortList& destinations);
    bool hasLockedSource(const PhysicalPort* destination) const;

    [[nodiscard]] Bx3ErrorCodes_t connectItem(const std::string& item, ErrorList& errors);
    [[nodiscard]] Bx3ErrorCodes_t connectVerifySources(const MarkedPortList& sources,
                                                       bool connecting) const;
    [[nodiscard]] Bx3ErrorCodes_t connectVerifyDestinations(const MarkedPortList& destinations,
                                                            bool connecting) const;
    [[nodiscard]] Bx3ErrorCodes_t handleDashDisconnect(const MarkedPortList& sources,
                                                       const MarkedPortList& destinations);
    [[nodiscard]] Bx3ErrorCodes_t connectSourcesToDestinations(const MarkedPortList& sources,
                                                               const MarkedPortList& destinations,
                                                               bool connecting);

    [[nodiscard]] Bx3ErrorCodes_t setMute(const std::string& text, bool state, PcpOperation kind,
                                          const PortList& ports, bool execute);
    [[nodiscard]] Bx3ErrorCodes_t setLock(const std::string& text, bool state, PcpOperation kind,
                                          const PortList& ports);
    // Queues the flag changes the tokens ask for; `guarded`: a port locked in
    // the role refuses (7).
    [[nodiscard]] Bx3ErrorCodes_t queueFlagChanges(const std::string& text, bool state,
                                                   PcpOperation kind, const PortList& ports,
                                                   bool guarded);
    [[nodiscard]] Bx3ErrorCodes_t recallSources(const Texts& entries, const PortList& ports,
                                                bool isPreset);
    [[nodiscard]] Bx3ErrorCodes_t recallDestinations(const Texts& entries, const PortList& ports,
                                                     bool isPreset, std::string& switchText);

    std::unique_ptr<PortAssignmentMatrix<LogicalPort>> matrices_[3];
    uint16_t inputCapacity_;
    uint16_t outputCapacity_;
    uint16_t vcpCapacity_;
    // Exactly the physical ports that the room's logical ports stand for.
    std::set<const PhysicalPort*> physicalPorts_;
    OperationQueue queue_;
    // How deeply commands are nested (a recall runs swMulti); the outermost
    // one leaves the queue empty on every way out.
    unsigned commandDepth_ = 0;
    // Read by the "TimerService" thread's status refresh.
    std::atomic<XpPropertyUpdateInterface*> receiver_{nullptr};
    String roomName_;
};
