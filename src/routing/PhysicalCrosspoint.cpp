/*
 * Switches one layer's ports and keeps three views in step: the port matrices, the changes staged
 * in the layer for the hardware, and the rooms' logical crosspoints. An operation changes the
 * matrix or a port flag, notes the step in a journal and stages the hardware change; the whole set
 * is then pushed, and a refusal is either undone through the journal or shown as a lost route. The
 * rooms are told last, from the lists gathered on the way. The switching lock is taken before the
 * crosspoint's mutex, which one thread locks repeatedly and which must therefore be recursive.
 */
#include "routing/PhysicalCrosspoint.h"

#include "routing/CrosspointDatabaseModel.h"
#include "routing/CrosspointManagement.h"
#include "routing/LogicalCrosspoint.h"
#include "routing/LogicalPort.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/RoomManagementLock.h"
#include "routing/XpPropertyUpdateInterface.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/OsSystem.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// A PhyIO value keeps the port number in the bits of kMainPortMask, so a larger count would give
// ports whose numbers run into the other fields.
unsigned short cutToMainPortRange(unsigned short count)
{
    return std::min<unsigned short>(count, PhysicalPort::kMainPortMask);
}

unsigned remaining(unsigned maximum, std::size_t used)
{
    // Without the comparison a port holding more than the maximum, say 2 of 1, would wrap to a
    // huge unsigned number and look almost empty.
    return used < maximum ? static_cast<unsigned>(maximum - used) : 0u;
}

// Stored rows are walked over the PhyIO values without sub-ports: the
// outputs, then the inputs.
constexpr unsigned kStoredPhyIoEnd = 4096;

Log* systemLog()
{
    return PhysicalCrosspointManager::getInstance()->getSystemLogger();
}

}  // namespace

PhysicalCrosspoint::PhysicalCrosspoint(std::unique_ptr<Layer> layer, unsigned short inputs,
                                       unsigned short outputs)
    : layer_(std::move(layer)),
      inputs_(cutToMainPortRange(inputs)),
      outputs_(cutToMainPortRange(outputs)),
      ports_(maxPhyIoPort)
{
    setLayer(layer_.get());
    layer_->setPhysicalCrosspoint(this);
    for (uint16_t n = 1; n <= outputs_; ++n) {
        addPort(PORT_OUTPUT, n);
    }
    for (uint16_t n = 1; n <= inputs_; ++n) {
        addPort(PORT_INPUT, n);
    }
    // A matrix exists just for the port types the layer accepts as destinations. The connect and
    // disconnect checks read a missing matrix as an illegal operation, so no separate test of the
    // layer's abilities is needed there.
    if (layer_->isOutputAvailableAsDestination()) {
        matrices_[PORT_OUTPUT].reset(new PortAssignmentMatrix<PhysicalPort>(PORT_OUTPUT, outputs_));
    }
    if (layer_->isInputAvailableAsDestination()) {
        matrices_[PORT_INPUT].reset(new PortAssignmentMatrix<PhysicalPort>(PORT_INPUT, inputs_));
    }
    if (layer_->isVCPSupported()) {
        matrices_[PORT_VCP].reset(
            new PortAssignmentMatrix<PhysicalPort>(PORT_VCP, layer_->getVCPPortCount()));
    }
    // In ascending PhyIO order: the outputs, then the inputs.
    for (const std::unique_ptr<PhysicalPort>& port : ports_) {
        // The ports had to exist before the matrices could be filled. A port whose type has no
        // matrix is left out here but stays in ports_, where it can still be found as a source.
        if (port != nullptr && getMatrix(port->getPortType()) != nullptr) {
            getMatrix(port->getPortType())->addPort(port.get());
        }
    }
}

PhysicalCrosspoint::~PhysicalCrosspoint() = default;

void PhysicalCrosspoint::addPort(PortType type, uint16_t number)
{
    std::unique_ptr<PhysicalPort> port(new PhysicalPort(type, number, 0));
    port->setPhysicalCrosspoint(this);
    ports_[port->toPhyIOPort()] = std::move(port);
}

// Runs a sorted list of operations as one change; the caller must already hold the switching lock.
// A failing operation does not stop those after it: each keeps its own result in the list, and the
// return value is that of the last one, or BX3_OK for an empty list. When the hardware refuses any
// part, the whole list is taken back and BX3_INTERNAL_ERROR is returned.
Bx3ErrorCodes_t PhysicalCrosspoint::performCommands(OperationList& operations)
{
    Os::System::verify(roommgm_lock.isHeldByCurrentThread(),
                       "PhysicalCrosspoint::performCommands without the switching lock!");
    startTransaction();
    pendingChanges_.clear();
    // performed_ may still hold operations of earlier calls, because it is emptied by
    // updateStatusProperties, which runs only while PhysicalCrosspointOperation::update is set.
    // With three left over, this call's copies start at index 3, and the results corrected after
    // an undo must be written from there.
    const size_t first = performed_.size();
    for (PhysicalCrosspointOperation& operation : operations) {
        operation.result = perform(operation);
        performed_.push_back(operation);
    }
    const bool carried = pushOrUndo();
    if (!carried) {
        // Undone: what succeeded did not happen, and its texts stay. The
        // operations' copies lead what the undo itself performed.
        size_t copy = first;
        for (PhysicalCrosspointOperation& operation : operations) {
            if (operation.result == BX3_OK) {
                operation.result = BX3_INTERNAL_ERROR;
            }
            performed_[copy++].result = operation.result;
        }
    }
    // Still inside the transaction, so the mutex keeps the matrices as they are while the rooms
    // are brought up to date. After an undo there is nothing to tell them except routes that could
    // not be restored.
    updateLogicalLevel();
    endTransaction();
    if (!carried) {
        return BX3_INTERNAL_ERROR;
    }
    return operations.empty() ? BX3_OK : operations.back().result;
}

// Returns true when the hardware took everything. Otherwise the journal puts matrices and port
// flags back, and each destination the change touched is staged again with its old route, because
// the hardware may have taken some of the changes and refused others. The change list is copied
// first, since the second push needs a new layer transaction. Destinations refused a second time
// have neither the new nor the old route for certain and are shown without a source.
bool PhysicalCrosspoint::pushOrUndo()
{
    layer_->performChanges();
    if (layer_->getRefusedDestinations().empty()) {
        return true;
    }
    logOutputs("refused by the hardware, the change is undone", layer_->getRefusedDestinations());
    const std::vector<change_entry_t> changes = layer_->getChangeList();
    undo();
    restartLayerTransaction();
    for (const change_entry_t& change : changes) {
        stageCarried(change);
    }
    layer_->performChanges();
    const std::vector<uint16_t> lost = layer_->getRefusedDestinations();
    if (!lost.empty()) {
        showNotCarried(lost, changes);
    }
    return false;
}

// Used at start-up and on reload, where no command waits for an answer: accepted routes stay, and
// refused ones are removed from the matrix instead of undoing the whole set.
void PhysicalCrosspoint::pushKeepingWhatWasTaken()
{
    layer_->performChanges();
    const std::vector<uint16_t> refused = layer_->getRefusedDestinations();
    if (!refused.empty()) {
        // A copy: showing them starts the layer's transaction again.
        const std::vector<change_entry_t> changes = layer_->getChangeList();
        showNotCarried(refused, changes);
    }
}

void PhysicalCrosspoint::undo()
{
    // Newest first, because later steps build on earlier ones. If input 2 was taken off output 3
    // and input 7 then connected to it, input 7 leaves before input 2 returns, so the output does
    // not hold both on the way back. The steps go straight to the matrices and ports, which keeps
    // them out of the journal and stages nothing for the hardware.
    for (auto entry = journal_.rbegin(); entry != journal_.rend(); ++entry) {
        switch (entry->kind) {
            case JournalEntry::connected:
                getMatrix(entry->destination->getPortType())
                    ->disconnectSourceFromDestination(entry->port, entry->destination);
                break;
            case JournalEntry::disconnected:
                getMatrix(entry->destination->getPortType())
                    ->connectSourceToDestination(entry->port, entry->destination);
                break;
            case JournalEntry::muted:
                entry->port->setMuted(entry->before, entry->role);
                break;
            case JournalEntry::locked:
                entry->port->setLocked(entry->before, entry->role);
                break;
        }
    }
    journal_.clear();
    // The rooms never learn of an undone change.
    pendingChanges_.clear();
}

void PhysicalCrosspoint::restartLayerTransaction()
{
    // The layer starts with a new transaction while the crosspoint's mutex stays locked; calling
    // this class's own endTransaction would release it and let another thread in between.
    layer_->endTransaction();
    layer_->startTransaction();
}

// Stages what the matrix now says about a destination, not the opposite of the change. If output 5
// went from input 2 to input 7 and that was undone, the matrix holds input 2 again and the
// connection 2 to 5 is staged. With no source, or with either side muted, the hardware should
// carry nothing, so the change's own source is staged as disconnected.
void PhysicalCrosspoint::stageCarried(const change_entry_t& change)
{
    PhysicalPort* destination = getPhysicalPort(change.destination);
    PhysicalPort* source = getPhysicalPort(change.source);
    if (destination == nullptr || source == nullptr) {
        return;
    }
    const std::vector<PhysicalPort*> sources = getSourcesConnectedToPort(destination);
    if (!sources.empty() && !sources.front()->isMuted(ROLE_SOURCE) &&
        !destination->isMuted(ROLE_DESTINATION)) {
        layer_->addSwitchChange(sources.front(), destination, true);
    } else {
        layer_->addSwitchChange(source, destination, false);
    }
}

// Makes the matrix admit that the given destinations carry nothing: their sources are disconnected
// there, the rooms are told through pendingChanges_, and a disconnect is staged for the hardware.
// Both lists are still read after the layer's transaction has been restarted, so callers must pass
// copies and not references into the layer.
void PhysicalCrosspoint::showNotCarried(const std::vector<uint16_t>& destinations,
                                        const std::vector<change_entry_t>& changes)
{
    logOutputs("refused by the hardware, shown without a source", destinations);
    restartLayerTransaction();
    for (const change_entry_t& change : changes) {
        PhysicalPort* destination = getPhysicalPort(change.destination);
        // The change list also names destinations the hardware did take; those keep their routes.
        if (destination == nullptr || std::find(destinations.begin(), destinations.end(),
                                                change.destination) == destinations.end()) {
            continue;
        }
        // The loop runs over a vector returned by value, so disconnecting inside it does not
        // disturb the iteration.
        for (PhysicalPort* source : getSourcesConnectedToPort(destination)) {
            getMatrix(destination->getPortType())
                ->disconnectSourceFromDestination(source, destination);
            pendingChanges_.push_back({source, destination, false});
        }
        performed_.emplace_back(DisconnectAllSrc, destination);
        // Whatever the hardware still takes: no later retry may bring back
        // a route the controller was told is gone.
        PhysicalPort* source = getPhysicalPort(change.source);
        layer_->addSwitchChange(source != nullptr ? source : destination, destination, false);
    }
    layer_->performChanges();
    // The lost routes are final. With an empty journal no later undo in this transaction can bring
    // them back into the matrix.
    journal_.clear();
}

void PhysicalCrosspoint::logOutputs(const char* what,
                                    const std::vector<uint16_t>& destinations) const
{
    std::string outputs;
    for (uint16_t phyIo : destinations) {
        // The mask leaves the plain port number, and the comma is put before every number but the
        // first: "3,7".
        outputs +=
            (outputs.empty() ? "" : ",") + std::to_string(phyIo & PhysicalPort::kMainPortMask);
    }
    systemLog()->log(Log::Error, "CPU-XP", 0, "%s XP: output %s %s", layer_->getName(),
                     outputs.c_str(), what);
}

Bx3ErrorCodes_t PhysicalCrosspoint::perform(const PhysicalCrosspointOperation& operation)
{
    PhysicalPort* first = operation.port1;
    PhysicalPort* second = operation.port2;
    // Connect and Disconnect are the kinds that use port2; for the others a null there is no
    // error.
    const bool pair = operation.kind == Connect || operation.kind == Disconnect;
    // A room always names the ports an operation needs; one without them
    // changes nothing.
    if (first == nullptr || (pair && second == nullptr)) {
        return BX3_INTERNAL_ERROR;
    }
    switch (operation.kind) {
        case Connect:
            return connect(first, second, true);
        case Disconnect:
            return disconnect(first, second, true);
        case DisconnectAllSrc:
            return disconnectAllSrc(first);
        case DisconnectAllDst:
            return disconnectAllDst(first);
        case DestinationMute:
            return setMuteDst(first, operation.value);
        case DestinationLock:
            return setLockDst(first, operation.value);
        case SourceMute:
            return setMuteSrc(first, operation.value);
        case SourceLock:
            return setLockSrc(first, operation.value);
        case Invalid_Value:
            break;
    }
    return BX3_INTERNAL_ERROR;
}

// Checks and then switches under one lock, so that no other thread can take the last free place of
// a port between the two. The caller needs an open transaction, or the staged change is never
// pushed.
Bx3ErrorCodes_t PhysicalCrosspoint::connect(PhysicalPort* source, PhysicalPort* destination,
                                            bool logical)
{
    LockGuard guard(mutex_);
    const Bx3ErrorCodes_t result = checkConnectPossible(source, destination);
    return result != BX3_OK ? result : performConnect(source, destination, logical);
}

Bx3ErrorCodes_t PhysicalCrosspoint::disconnect(PhysicalPort* source, PhysicalPort* destination,
                                               bool logical)
{
    LockGuard guard(mutex_);
    const Bx3ErrorCodes_t result = checkDisconnectPossible(source, destination);
    return result != BX3_OK ? result : performDisconnect(source, destination, logical);
}

Bx3ErrorCodes_t PhysicalCrosspoint::checkConnectPossible(PhysicalPort* source,
                                                         PhysicalPort* destination) const
{
    const PortAssignmentMatrix<PhysicalPort>* matrix = getMatrix(destination->getPortType());
    if (matrix == nullptr) {
        return BX3_ILLEGAL_OPERATION;
    }
    // An existing route is reported before the locks are looked at, so repeating a connection on a
    // locked port gives BX3_ALREADY_EXISTS and not BX3_ILLEGAL_OPERATION.
    if (matrix->isSourceConnectedToPort(source, destination)) {
        return BX3_ALREADY_EXISTS;
    }
    if (source->isLocked(ROLE_SOURCE) || destination->isLocked(ROLE_DESTINATION)) {
        return BX3_ILLEGAL_OPERATION;
    }
    // A full port is refused, never switched over. On a layer with one source per destination,
    // output 4 carrying input 1 refuses input 2 until input 1 is disconnected, so the disconnect
    // has to come earlier in the list of operations.
    if (getRemainingAvailableSourcesToConnect(destination) == 0 ||
        getRemainingAvailableDestinationsToConnect(source) == 0) {
        return BX3_ALREADY_EXISTS;
    }
    return BX3_OK;
}

Bx3ErrorCodes_t PhysicalCrosspoint::performConnect(PhysicalPort* source, PhysicalPort* destination,
                                                   bool logical)
{
    return performSwitch(source, destination, logical, true);
}

// The shared step of connecting and disconnecting. It looks at neither locks nor limits: callers
// check first, or leave the check out on purpose, as loading and reloading do with locks. The
// matrix decides whether anything changed, and only then are the journal, the hardware and the
// rooms involved, so a failure leaves nothing to undo.
Bx3ErrorCodes_t PhysicalCrosspoint::performSwitch(PhysicalPort* source, PhysicalPort* destination,
                                                  bool logical, bool connect)
{
    PortAssignmentMatrix<PhysicalPort>* matrix = getMatrix(destination->getPortType());
    if (matrix == nullptr) {
        return BX3_ILLEGAL_OPERATION;
    }
    const bool changed = connect ? matrix->connectSourceToDestination(source, destination)
                                 : matrix->disconnectSourceFromDestination(source, destination);
    if (!changed) {
        return BX3_INTERNAL_ERROR;
    }
    // The role and the earlier flag are fillers here; undo reads them for mutes and locks only.
    journal_.push_back({connect ? JournalEntry::connected : JournalEntry::disconnected, source,
                        destination, ROLE_SOURCE, false});
    // A muted side is out of the hardware already and stays so.
    if (!source->isMuted(ROLE_SOURCE) && !destination->isMuted(ROLE_DESTINATION)) {
        layer_->addSwitchChange(source, destination, connect);
    }
    // Start-up and reload pass false: their routes are not announced to the rooms one by one.
    if (logical) {
        pendingChanges_.push_back({source, destination, connect});
    }
    return BX3_OK;
}

Bx3ErrorCodes_t PhysicalCrosspoint::checkDisconnectPossible(PhysicalPort* source,
                                                            PhysicalPort* destination) const
{
    const PortAssignmentMatrix<PhysicalPort>* matrix = getMatrix(destination->getPortType());
    if (matrix == nullptr) {
        return BX3_ILLEGAL_OPERATION;
    }
    // The same code as for a route that already exists: in both checks it says that the matrix is
    // already in the wanted state.
    if (!matrix->isSourceConnectedToPort(source, destination)) {
        return BX3_ALREADY_EXISTS;
    }
    if (source->isLocked(ROLE_SOURCE) || destination->isLocked(ROLE_DESTINATION)) {
        return BX3_ILLEGAL_OPERATION;
    }
    return BX3_OK;
}

Bx3ErrorCodes_t PhysicalCrosspoint::performDisconnect(PhysicalPort* source,
                                                      PhysicalPort* destination, bool logical)
{
    return performSwitch(source, destination, logical, false);
}

Bx3ErrorCodes_t PhysicalCrosspoint::disconnectAllSrc(PhysicalPort* destination)
{
    return disconnectAll(destination, ROLE_DESTINATION);
}

Bx3ErrorCodes_t PhysicalCrosspoint::disconnectAllDst(PhysicalPort* source)
{
    return disconnectAll(source, ROLE_SOURCE);
}

// Gives the ports at the other end of a port's routes, whichever end the port itself is. For a
// destination these are its sources, for a source its destinations. The port travels along in the
// result, so that one loop in disconnectAll or setMute can put each pair into source and
// destination order.
PhysicalCrosspoint::Partners PhysicalCrosspoint::getPartners(PhysicalPort* port, Role role) const
{
    if (role != ROLE_SOURCE) {
        return {getSourcesConnectedToPort(port), ROLE_SOURCE, port, true};
    }
    return {getDestinationsConnectedToPort(port), ROLE_DESTINATION, port, false};
}

// A locked port refuses as a whole, but a locked partner is merely skipped and keeps its route, so
// BX3_OK does not promise that the port is free afterwards. A failure ends the loop; routes
// removed before it stay removed and stay in the journal.
Bx3ErrorCodes_t PhysicalCrosspoint::disconnectAll(PhysicalPort* port, Role role)
{
    LockGuard guard(mutex_);
    if (port->isLocked(role)) {
        return BX3_ACCESS_DENIED;
    }
    const Partners partners = getPartners(port, role);
    for (PhysicalPort* partner : partners.ports) {
        if (partner->isLocked(partners.role)) {
            continue;
        }
        const Bx3ErrorCodes_t result =
            performDisconnect(partners.sourceOf(partner), partners.destinationOf(partner), true);
        if (result != BX3_OK) {
            return result;
        }
    }
    return BX3_OK;
}

Bx3ErrorCodes_t PhysicalCrosspoint::checkMutePossible(const PhysicalPort* port, Role role) const
{
    // The lock is tested first, so a locked port answers BX3_ACCESS_DENIED even on a layer that
    // cannot mute.
    if (port->isLocked(role)) {
        return BX3_ACCESS_DENIED;
    }
    if (!layer_->isMuteAvailable()) {
        return BX3_ILLEGAL_OPERATION;
    }
    return BX3_OK;
}

Bx3ErrorCodes_t PhysicalCrosspoint::setMuteDst(PhysicalPort* port, bool mute)
{
    return setMute(port, mute, ROLE_DESTINATION);
}

Bx3ErrorCodes_t PhysicalCrosspoint::setMuteSrc(PhysicalPort* port, bool mute)
{
    return setMute(port, mute, ROLE_SOURCE);
}

// A mute leaves the matrix alone and takes the port's routes out of the hardware only. Muting
// output 4 while it holds input 1 stages a disconnect of 1 to 4; the matrix still lists the route,
// and that is how unmuting finds it and stages the connection again.
Bx3ErrorCodes_t PhysicalCrosspoint::setMute(PhysicalPort* port, bool mute, Role role)
{
    LockGuard guard(mutex_);
    const Bx3ErrorCodes_t result = checkMutePossible(port, role);
    // Setting the state a port already has returns BX3_OK without a journal entry or a hardware
    // change.
    if (result != BX3_OK || port->isMuted(role) == mute) {
        return result;
    }
    // The earlier state can be written as !mute because an unchanged state has just returned.
    journal_.push_back({JournalEntry::muted, port, nullptr, role, !mute});
    port->setMuted(mute, role);
    const Partners partners = getPartners(port, role);
    for (PhysicalPort* partner : partners.ports) {
        // A partner muted in its own role keeps the connection out of the
        // hardware either way.
        if (!partner->isMuted(partners.role)) {
            layer_->addSwitchChange(partners.sourceOf(partner), partners.destinationOf(partner),
                                    !mute);
        }
    }
    return BX3_OK;
}

Bx3ErrorCodes_t PhysicalCrosspoint::setLockDst(PhysicalPort* port, bool lock)
{
    // Locks live in the port alone: nothing is staged for the hardware, and the call cannot fail.
    LockGuard guard(mutex_);
    setLock(port, lock, ROLE_DESTINATION);
    return BX3_OK;
}

Bx3ErrorCodes_t PhysicalCrosspoint::setLockSrc(PhysicalPort* port, bool lock)
{
    LockGuard guard(mutex_);
    setLock(port, lock, ROLE_SOURCE);
    return BX3_OK;
}

PhysicalPort* PhysicalCrosspoint::getPhysicalPort(PortType type, uint16_t number,
                                                  uint16_t subPort) const
{
    // Computed wide: a sub-port above 15 must not wrap onto another port.
    const unsigned phyIo = (type == PORT_INPUT ? PhysicalPort::kInputBit : 0u) |
                           (number & PhysicalPort::kMainPortMask) |
                           (static_cast<unsigned>(subPort) << PhysicalPort::kSubPortShift);
    if (phyIo >= maxPhyIoPort) {
        return nullptr;
    }
    PhysicalPort* port = ports_[phyIo].get();
    // Virtual control ports share the PhyIO values of the outputs.
    return port != nullptr && port->getPortType() == type ? port : nullptr;
}

// Finds a port by its raw PhyIO value, as the layer's change lists give it, whatever its type;
// null when the value is out of range or has no port.
PhysicalPort* PhysicalCrosspoint::getPhysicalPort(uint16_t phyIo) const
{
    return phyIo < maxPhyIoPort ? ports_[phyIo].get() : nullptr;
}

PhysicalPort* PhysicalCrosspoint::getPort(LayerType_t layer, PortType type, uint16_t number,
                                          uint16_t subPort)
{
    const PhysicalCrosspoint* crosspoint =
        PhysicalCrosspointManager::getInstance()->getPhysicalCrosspoint(layer);
    return crosspoint != nullptr ? crosspoint->getPhysicalPort(type, number, subPort) : nullptr;
}

std::vector<PhysicalPort*> PhysicalCrosspoint::getSourcesConnectedToPort(
    const PhysicalPort* port) const
{
    LockGuard guard(mutex_);
    // A destination belongs to the one matrix of its own type, so a single lookup finds all of its
    // sources.
    const PortAssignmentMatrix<PhysicalPort>* matrix = getMatrix(port->getPortType());
    return matrix != nullptr ? matrix->getSourcesConnectedToPort(port)
                             : std::vector<PhysicalPort*>();
}

std::vector<PhysicalPort*> PhysicalCrosspoint::getDestinationsConnectedToPort(
    const PhysicalPort* port) const
{
    LockGuard guard(mutex_);
    std::vector<PhysicalPort*> destinations;
    // One source can feed destinations of several types, so every matrix is asked, and the result
    // lists inputs, then outputs, then virtual control ports.
    for (PortType type : {PORT_INPUT, PORT_OUTPUT, PORT_VCP}) {
        const PortAssignmentMatrix<PhysicalPort>* matrix = getMatrix(type);
        if (matrix != nullptr) {
            const std::vector<PhysicalPort*> more = matrix->getDestinationsConnectedToPort(port);
            destinations.insert(destinations.end(), more.begin(), more.end());
        }
    }
    return destinations;
}

unsigned PhysicalCrosspoint::getRemainingAvailableSourcesToConnect(
    const PhysicalPort* destination) const
{
    LockGuard guard(mutex_);
    const PortAssignmentMatrix<PhysicalPort>* matrix = getMatrix(destination->getPortType());
    if (matrix == nullptr) {
        // A type without a matrix can take no source, so it counts as full.
        return 0;
    }
    return remaining(layer_->getMaxNumberOfSources(),
                     matrix->getNumberOfSourcesConnectedToPort(destination));
}

unsigned PhysicalCrosspoint::getRemainingAvailableDestinationsToConnect(
    const PhysicalPort* source) const
{
    LockGuard guard(mutex_);
    // The limit applies to the source over all matrices together. With a maximum of 4, three
    // outputs and one input leave nothing, although neither matrix alone has reached 4.
    std::size_t held = 0;
    for (const std::unique_ptr<PortAssignmentMatrix<PhysicalPort>>& matrix : matrices_) {
        if (matrix != nullptr) {
            held += matrix->getNumberOfSourcePresenceInConnections(source);
        }
    }
    return remaining(layer_->getMaxNumberOfDestinations(), held);
}

unsigned PhysicalCrosspoint::getNumberOfAllConnections() const
{
    LockGuard guard(mutex_);
    unsigned total = 0;
    for (const std::unique_ptr<PortAssignmentMatrix<PhysicalPort>>& matrix : matrices_) {
        if (matrix != nullptr) {
            total += matrix->getNumberOfConnections();
        }
    }
    return total;
}

PortAssignmentMatrix<PhysicalPort>* PhysicalCrosspoint::getMatrix(PortType type) const
{
    // Null for a type beyond PORT_VCP as well as for one the layer does not accept as a
    // destination, so every caller has to test the result.
    return type <= PORT_VCP ? matrices_[type].get() : nullptr;
}

bool PhysicalCrosspoint::isAnyPhysicalPortLocked(const std::vector<PhysicalPort*>& ports,
                                                 Role role) const
{
    return std::any_of(ports.begin(), ports.end(),
                       [role](const PhysicalPort* p) { return p->isLocked(role); });
}

void PhysicalCrosspoint::setLock(PhysicalPort* port, bool lock, Role role)
{
    // Only a real change is journalled, which is what makes !lock the earlier state that undo
    // restores.
    if (port->isLocked(role) != lock) {
        journal_.push_back({JournalEntry::locked, port, nullptr, role, !lock});
        port->setLocked(lock, role);
    }
}

// Leaves the mutex locked when it returns; endTransaction unlocks it. Each call therefore needs
// exactly one matching end, with no return in between, or the crosspoint stays blocked for all
// other threads. Methods called in the meantime lock the same mutex again.
void PhysicalCrosspoint::startTransaction()
{
    mutex_.lock();
    journal_.clear();
    layer_->startTransaction();
}

// The journal goes with the transaction: after this the changes can no longer be undone. The
// unlock comes last, so that the next thread finds the layer's transaction closed.
void PhysicalCrosspoint::endTransaction()
{
    layer_->endTransaction();
    journal_.clear();
    mutex_.unlock();
}

// Passes physical route changes on to the rooms. A physical port may stand behind logical ports of
// several rooms, so every pairing is tried and only pairs within one room count: if the output
// belongs to rooms A and B but the source to A alone, A is told and B is not.
void PhysicalCrosspoint::updateLogicalLevel()
{
    LockGuard guard(mutex_);
    for (const SwitchChange& change : pendingChanges_) {
        for (LogicalPort* destination : change.destination->getAssignedLogicalPorts()) {
            LogicalCrosspoint* room = destination->getLogicalCrosspoint();
            for (LogicalPort* source : change.source->getAssignedLogicalPorts()) {
                if (room != nullptr && source->getLogicalCrosspoint() == room) {
                    room->updateConnection(change.connect, source, destination);
                }
            }
        }
    }
    pendingChanges_.clear();
    // While the flag is off, performed_ keeps growing, and the first call with it on refreshes the
    // texts for all operations gathered since.
    if (PhysicalCrosspointOperation::update) {
        updateStatusProperties();
    }
}

// Refreshes the rooms' status texts once for each room and kind of text, however many operations
// were performed. Three connections in one room set the same flag three times and lead to a single
// updateDestinationConnectionStatus.
void PhysicalCrosspoint::updateStatusProperties()
{
    LockGuard guard(mutex_);
    // In the order the rooms were first marked.
    std::vector<std::pair<LogicalCrosspoint*, propertyUpdate>> rooms;
    // The pointer to member selects which of the three flags to set, so one search for the room
    // serves them all. A room not seen before is added at the end with fresh flags.
    auto mark = [&rooms](const PhysicalPort* port, bool propertyUpdate::*text) {
        for (const LogicalPort* logical : port->getAssignedLogicalPorts()) {
            LogicalCrosspoint* room = logical->getLogicalCrosspoint();
            auto found = std::find_if(rooms.begin(), rooms.end(),
                                      [room](const auto& r) { return r.first == room; });
            if (found == rooms.end()) {
                found = rooms.insert(rooms.end(), {room, propertyUpdate()});
            }
            found->second.*text = true;
        }
    };
    for (const PhysicalCrosspointOperation& operation : performed_) {
        // An operation that failed or was undone changed nothing a room could show.
        if (operation.result != BX3_OK || operation.port1 == nullptr) {
            continue;
        }
        switch (operation.kind) {
            case Connect:
            case Disconnect:
                mark(operation.port1, &propertyUpdate::connections);
                if (operation.port2 != nullptr) {
                    mark(operation.port2, &propertyUpdate::connections);
                }
                break;
            case DisconnectAllSrc:
            case DisconnectAllDst:
                mark(operation.port1, &propertyUpdate::connections);
                break;
            case SourceMute:
            case SourceLock:
                mark(operation.port1, &propertyUpdate::sourceStatus);
                break;
            case DestinationMute:
            case DestinationLock:
                mark(operation.port1, &propertyUpdate::destinationStatus);
                break;
            case Invalid_Value:
                break;
        }
    }
    performed_.clear();
    const LayerType_t type = layer_->getLayerType();
    for (const auto& room : rooms) {
        XpPropertyUpdateInterface* receiver =
            room.first != nullptr ? room.first->getPropertyUpdateInterface() : nullptr;
        if (receiver == nullptr) {
            continue;
        }
        if (room.second.connections) {
            receiver->updateDestinationConnectionStatus(type);
        }
        if (room.second.sourceStatus) {
            receiver->updateSourcePortStatus(type);
        }
        if (room.second.destinationStatus) {
            receiver->updateDestinationPortStatus(type);
        }
    }
}

// Start-up state and persistence

bool PhysicalCrosspoint::loadStartupCrosspointState(CrosspointState state)
{
    // A state outside the two named ones loads nothing and returns false.
    switch (state) {
        case CROSSPOINT_STATE_DEFAULT:
            generateDefaultCrosspointState();
            return true;
        case CROSSPOINT_STATE_STORED:
            return load();
    }
    return false;
}

void PhysicalCrosspoint::generateDefaultCrosspointState()
{
    // The rooms' refresh inside takes the switching lock after this
    // crosspoint's mutex otherwise.
    LockGuard rooms(roommgm_lock);
    startTransaction();
    for (uint16_t n = 1; n <= outputs_; ++n) {
        PhysicalPort* output = getPhysicalPort(PORT_OUTPUT, n, 0);
        // An output and the input of the same number differ in kInputBit alone, so flipping it
        // turns output 5 into input 5. An output with no input of its number gets a null pointer
        // and stays without a source.
        PhysicalPort* input = output != nullptr
                                  ? getPhysicalPort(output->toPhyIOPort() ^ PhysicalPort::kInputBit)
                                  : nullptr;
        // A pair the layer cannot connect simply has no default route.
        if (input != nullptr) {
            (void)connect(input, output, false);
        }
    }
    // What the hardware refuses at start is shown carrying nothing.
    pushKeepingWhatWasTaken();
    // The default routes were connected without being announced, so what reaches the rooms from
    // here is the routes the hardware refused.
    updateLogicalLevel();
    endTransaction();
}

PhysicalPort* PhysicalCrosspoint::getStoredPort(uint32_t number, PortType type) const
{
    // getPhysicalPort masks the number, so a stored value beyond the mask would quietly land on
    // some other port; it is refused while it is still 32 bits wide.
    if (number == 0 || number > PhysicalPort::kMainPortMask) {
        return nullptr;
    }
    return getPhysicalPort(type, static_cast<uint16_t>(number), 0);
}

bool PhysicalCrosspoint::canBeSource(const PhysicalPort* port) const
{
    // Every type other than an input is judged by the rule for outputs.
    return port->getPortType() == PORT_INPUT ? layer_->isInputAvailableAsSource()
                                             : layer_->isOutputAvailableAsSource();
}

bool PhysicalCrosspoint::load()
{
    LockGuard rooms(roommgm_lock);
    const char* name = layer_->getName();
    startTransaction();
    // Settings come before connections: performSwitch looks at the mutes, so a stored route of a
    // muted port enters the matrix without reaching the hardware. The locks set here do not stop
    // the routes, because those are connected without a lock check.
    applyStoredSettings(name);
    applyStoredConnections(name);
    // What the hardware refuses is shown not carried; the rows stay until
    // the next command stores the state.
    pushKeepingWhatWasTaken();
    updateLogicalLevel();
    endTransaction();
    return true;
}

void PhysicalCrosspoint::applyStoredSettings(const char* layerName)
{
    CrosspointDatabaseModel::MuteLockList settings;
    // A failed read is logged but does not stop the start: whatever entries the list holds are
    // still applied, and load returns true.
    if (CrosspointDatabaseModel::getInstance()->loadAllPortSettings(layerName, settings) != 0) {
        systemLog()->log(Log::Error, "CPU-XP", 0, "Failed to read xp port settings of %s",
                         layerName);
    }
    for (const MuteLockEntry& entry : settings) {
        PhysicalPort* port = getStoredPort(entry.portId, entry.type);
        if (port == nullptr) {
            continue;
        }
        // Mutes before locks: a lock refuses later mute changes. A stored
        // mute the layer refuses is not taken back up.
        if (entry.mutedSrc) {
            (void)setMuteSrc(port, true);
        }
        if (entry.mutedDst) {
            (void)setMuteDst(port, true);
        }
        if (entry.lockedSrc) {
            (void)setLockSrc(port, true);
        }
        if (entry.lockedDst) {
            (void)setLockDst(port, true);
        }
    }
}

void PhysicalCrosspoint::applyStoredConnections(const char* layerName)
{
    CrosspointDatabaseModel::ConnectionList connections;
    // Handled like the settings: the failure is logged and the entries at hand are used.
    if (CrosspointDatabaseModel::getInstance()->loadCrosspointStates(layerName, connections) != 0) {
        systemLog()->log(Log::Error, "CPU-XP", 0, "Failed to read xp state of %s", layerName);
    }
    for (const ConnectionEntry& entry : connections) {
        PhysicalPort* source = getStoredPort(entry.srcPortId, entry.srcType);
        PhysicalPort* destination = getStoredPort(entry.dstPortId, entry.dstType);
        // A missing destination and one whose type has no matrix both end up as a null matrix, so
        // the condition below needs just one test for the two. With one source allowed per output,
        // two rows for output 7 leave it with the first; the second finds no place and is skipped.
        const PortAssignmentMatrix<PhysicalPort>* matrix =
            destination != nullptr ? getMatrix(destination->getPortType()) : nullptr;
        // Without lock checks, as stored; but never beyond what the layer
        // allows, so a damaged row cannot give an output a second source.
        if (source != nullptr && matrix != nullptr && canBeSource(source) &&
            getRemainingAvailableSourcesToConnect(destination) > 0 &&
            getRemainingAvailableDestinationsToConnect(source) > 0) {
            (void)performConnect(source, destination, false);  // checked just above
        }
    }
}

bool PhysicalCrosspoint::save()
{
    Database* database = CrosspointManagement::getDatabase();
    // No database, or a layer with sub-ports, means there is nothing to store, and that counts as
    // success.
    if (database == nullptr || layer_->getSubPortCount() != 0) {
        return true;
    }
    // Held over the whole walk, so that all rows describe the same moment and not a half-finished
    // command.
    LockGuard guard(mutex_);
    Database::Transaction transaction(database);
    bool stored = true;
    for (unsigned phyIo = 0; phyIo < kStoredPhyIoEnd; ++phyIo) {
        const PhysicalPort* port = ports_[phyIo].get();
        // One row that fails does not end the walk, but it keeps the commit from being called.
        if (port != nullptr && !storePort(port)) {
            stored = false;
        }
    }
    if (!stored || transaction.commit() != 0) {
        systemLog()->log(Log::Notice, "CPU-XP", 0, "Failed to commit xp state");
        return false;
    }
    return true;
}

bool PhysicalCrosspoint::storePort(const PhysicalPort* port)
{
    CrosspointDatabaseModel* model = CrosspointDatabaseModel::getInstance();
    const char* name = layer_->getName();
    const PortType type = port->getPortType();
    const PortAssignmentMatrix<PhysicalPort>* matrix = getMatrix(type);
    const std::vector<PhysicalPort*> sources =
        matrix != nullptr ? matrix->getSourcesConnectedToPort(port) : std::vector<PhysicalPort*>();
    bool stored = true;
    // One row per destination: with several sources the last one stands.
    for (const PhysicalPort* source : sources) {
        // The call stands before "&& stored" on purpose: the other way round, one failed row would
        // short-circuit and skip the calls after it.
        stored = model->saveCrosspointState(name, port->getMainPort(), type, source->getMainPort(),
                                            source->getPortType()) == 0 &&
                 stored;
    }
    // Without this the row of an earlier route would stay and bring that route back at the next
    // load.
    if (sources.empty()) {
        stored = model->deleteCrosspointState(name, port->getMainPort(), type) == 0 && stored;
    }
    return model->savePortSetting(name, port->getMainPort(), type, port->isMuted(ROLE_SOURCE),
                                  port->isMuted(ROLE_DESTINATION), port->isLocked(ROLE_SOURCE),
                                  port->isLocked(ROLE_DESTINATION)) == 0 &&
           stored;
}

// Takes the routes of the inputs first to last, both included, out of the hardware and programs
// them again. The matrix ends up as it was unless the hardware refuses a route. A range beyond the
// layer's inputs is cut, and the result is always true.
bool PhysicalCrosspoint::reload(unsigned short first, unsigned short last)
{
    // Runs on a board thread: the switching lock first, as every command.
    LockGuard rooms(roommgm_lock);
    LockGuard guard(mutex_);
    // The routes are made again from what was pulled, not from the stored
    // rows: rows that differ from the matrix (a failed save, a damaged row)
    // would otherwise lose a route or give an output a second source.
    std::vector<std::pair<PhysicalPort*, PhysicalPort*>> pulled;
    startTransaction();
    for (unsigned n = first; n <= last && n <= inputs_; ++n) {
        PhysicalPort* input = getPhysicalPort(PORT_INPUT, static_cast<uint16_t>(n), 0);
        if (input == nullptr) {
            continue;
        }
        for (PhysicalPort* destination : getDestinationsConnectedToPort(input)) {
            // performDisconnect is called without the usual check, so routes of locked ports are
            // renewed too. Only routes that really left the matrix are noted, since only those
            // have to come back.
            if (performDisconnect(input, destination, false) == BX3_OK) {
                pulled.emplace_back(input, destination);
            }
        }
    }
    // A route whose pull the hardware refused is programmed again all the same.
    layer_->performChanges();
    // Ending one transaction and opening another makes the disconnects go out before the
    // connections are staged. The guard above still holds the mutex in between, so no other thread
    // sees the matrix without these routes.
    endTransaction();
    startTransaction();
    for (const auto& route : pulled) {
        (void)performConnect(route.first, route.second, false);  // pulled just above: free
    }
    // No command waits on a reload: a route the hardware refuses now is
    // logged and shown without its source, and the rooms learn it.
    pushKeepingWhatWasTaken();
    endTransaction();
    // The reload's own steps are not announced, so entries here mean that a route was lost. When
    // all came back, the rooms are left alone.
    if (!pendingChanges_.empty()) {
        updateLogicalLevel();
    }
    return true;
}
