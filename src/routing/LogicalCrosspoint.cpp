/*
 * Turns a room's text commands for switching, muting, locking and recalling presets into
 * operations on physical ports. A command resolves port ids to logical ports, checks locks and
 * layer abilities, and puts operations into queue_; executeCmd then sorts, performs and stores
 * them through the physical crosspoint. setAssignment binds logical ports to physical ones and
 * rebuilds the per-type matrices, which mirror the connections seen inside this room. Both locks
 * are needed there, and roommgm_lock is taken before the crosspoint's mutex. The status texts at
 * the end read the physical state back.
 */
#include "routing/LogicalCrosspoint.h"

#include "routing/Layer.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PhysicalPort.h"
#include "routing/RoomManagementLock.h"
#include "routing/XpPropertyUpdateInterface.h"
#include "runtime/LockGuard.h"
#include "runtime/TextFunctions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// A null layer counts as zero ports, so the constructor can size its matrices without one.
uint16_t inputCount(const Layer* layer)
{
    return layer != nullptr
               ? PhysicalCrosspointManager::getInstance()->getInputPortCount(layer->getLayerType())
               : 0;
}

uint16_t outputCount(const Layer* layer)
{
    return layer != nullptr
               ? PhysicalCrosspointManager::getInstance()->getOutputPortCount(layer->getLayerType())
               : 0;
}

// Commands of several items go on after a failure and answer with the last error: when items 1 and
// 3 fail, the caller sees the code of item 3.
[[nodiscard]] Bx3ErrorCodes_t lastOf(const std::vector<Bx3ErrorCodes_t>& errors)
{
    return errors.empty() ? BX3_OK : errors.back();
}

// Meant for the four mute and lock kinds; another kind would also come out as ROLE_DESTINATION.
Role roleOf(PcpOperation kind)
{
    return kind == SourceMute || kind == SourceLock ? ROLE_SOURCE : ROLE_DESTINATION;
}

// For the kinds queueFlagChanges gets, false means a lock, and it then compares the lock flag
// instead of the mute flag.
bool isMuteKind(PcpOperation kind)
{
    return kind == SourceMute || kind == DestinationMute;
}

// What a port may do in a connect item, by its type.
bool canBeSource(const Layer* layer, PortType type)
{
    // Each test concerns one port type, so a VCP passes both and is accepted whatever the layer
    // says about inputs and outputs.
    return (type != PORT_OUTPUT || layer->isOutputAvailableAsSource()) &&
           (type != PORT_INPUT || layer->isInputAvailableAsSource());
}

bool canBeDestination(const Layer* layer, PortType type)
{
    return (type != PORT_OUTPUT || layer->isOutputAvailableAsDestination()) &&
           (type != PORT_INPUT || layer->isInputAvailableAsDestination());
}

}  // namespace

// Holds roommgm_lock for one command. The outermost command empties the
// queue on every way out, so operations a failed command had queued are
// never performed by the next one.
class LogicalCrosspoint::CommandScope
{
public:
    explicit CommandScope(LogicalCrosspoint& room) : guard_(roommgm_lock), room_(room)
    {
        ++room_.commandDepth_;
    }
    // The body runs before guard_ is destroyed, so the queue is emptied while the lock is still
    // held. When setPreset calls swMulti the depth goes 1, 2, 1, 0: the inner return leaves the
    // queued mutes in place, and the outer one clears the rest.
    ~CommandScope()
    {
        if (--room_.commandDepth_ == 0) {
            room_.queue_.clear();
        }
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    // Declared before room_, so the lock is taken before the depth is touched. Nested commands
    // take it again on the same thread, so roommgm_lock has to allow that.
    LockGuard guard_;
    LogicalCrosspoint& room_;
};

// A command of several queues refreshes the status texts once, at its end,
// and turns the per-queue refresh back on, on every way out.
class LogicalCrosspoint::DeferredStatusRefresh
{
public:
    explicit DeferredStatusRefresh(PhysicalCrosspoint* crosspoint) : crosspoint_(crosspoint)
    {
        // The flag belongs to no single crosspoint, so while it is false the per-queue refresh is
        // off for all of them.
        PhysicalCrosspointOperation::update = false;
    }
    // Commands declare this object after their CommandScope, so it is destroyed first and the
    // refresh still runs under roommgm_lock.
    ~DeferredStatusRefresh()
    {
        if (crosspoint_ != nullptr) {
            crosspoint_->updateStatusProperties();
        }
        PhysicalCrosspointOperation::update = true;
    }
    DeferredStatusRefresh(const DeferredStatusRefresh&) = delete;
    DeferredStatusRefresh& operator=(const DeferredStatusRefresh&) = delete;

private:
    PhysicalCrosspoint* crosspoint_;
};

// The capacities are the port counts of the layer's type and later limit the length of an
// assignment list. VCPs have no count of their own here: a room may hold as many as there are
// outputs.
LogicalCrosspoint::LogicalCrosspoint(const char* roomName, Layer* layer)
    : inputCapacity_(inputCount(layer)),
      outputCapacity_(outputCount(layer)),
      vcpCapacity_(outputCount(layer)),
      roomName_(roomName)
{
    setLayer(layer);
    // The port type is the index into matrices_, which getMatrix relies on.
    matrices_[PORT_OUTPUT].reset(
        new PortAssignmentMatrix<LogicalPort>(PORT_OUTPUT, outputCapacity_));
    matrices_[PORT_INPUT].reset(new PortAssignmentMatrix<LogicalPort>(PORT_INPUT, inputCapacity_));
    matrices_[PORT_VCP].reset(new PortAssignmentMatrix<LogicalPort>(PORT_VCP, vcpCapacity_));
}

// Takes the two locks in the same order as setAssignment, roommgm_lock first; the opposite order
// could deadlock against it.
LogicalCrosspoint::~LogicalCrosspoint()
{
    LockGuard guard(roommgm_lock);
    PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    if (crosspoint == nullptr) {
        deletePorts();
        return;
    }
    // The ports leave the physical ports' assignment lists, which the
    // once-a-second refresh walks under this mutex.
    LockGuard bindings(crosspoint->getMutex());
    deletePorts();
}

// The matrices hold plain pointers and the room owns the ports behind them. The pointers stay in
// the matrices after the delete, so this is fit only for the destructor, where nothing looks at
// them again.
void LogicalCrosspoint::deletePorts()
{
    for (const std::unique_ptr<PortAssignmentMatrix<LogicalPort>>& matrix : matrices_) {
        for (std::size_t i = 0; i < matrix->getPortCount(); ++i) {
            delete matrix->getPortByIndex(i);
        }
    }
}

// Null when the room has no layer or the layer has no crosspoint. It is asked for anew on each
// call, so nothing here holds a pointer that a change of layer would make stale.
PhysicalCrosspoint* LogicalCrosspoint::getPhysicalCrosspoint() const
{
    return getLayer() != nullptr ? getLayer()->getPhysicalCrosspoint() : nullptr;
}

// Passes null through, so an unsuccessful lookup can be handed in. The switch commands use the
// result without a test: they count on updatePortAssigmentMatrix having bound each port when it
// created it.
PhysicalPort* LogicalCrosspoint::physicalOf(const LogicalPort* port) const
{
    return port != nullptr ? port->getRepresentedPhysicalPort() : nullptr;
}

// A connection is kept in the matrix of its destination's type, whatever the source is: input 1
// feeding output 2 is recorded in the output matrix. All readers of connections here choose their
// matrix the same way.
void LogicalCrosspoint::updateConnection(bool connect, LogicalPort* source,
                                         LogicalPort* destination)
{
    PortAssignmentMatrix<LogicalPort>* matrix = getMatrix(destination->getPortType());
    if (matrix == nullptr) {
        return;
    }
    if (connect) {
        matrix->connectSourceToDestination(source, destination);
    } else {
        matrix->disconnectSourceFromDestination(source, destination);
    }
}

// Takes PORT_VCP as the highest type; a larger value gives null instead of reading past the array.
PortAssignmentMatrix<LogicalPort>* LogicalCrosspoint::getMatrix(PortType type) const
{
    return type <= PORT_VCP ? matrices_[type].get() : nullptr;
}

// Ports and assignment

Bx3ErrorCodes_t LogicalCrosspoint::setAssignment(PortType type, const char* text)
{
    // The whole list is parsed before anything is changed, so one bad entry leaves the old
    // assignment untouched.
    LockGuard guard(roommgm_lock);
    std::vector<PhysicalPort*> ports;
    const Bx3ErrorCodes_t result = preprocessAssignList(type, text, ports);
    if (result != BX3_OK) {
        return result;
    }
    PortAssignmentMatrix<LogicalPort>* matrix = getMatrix(type);
    PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    if (matrix == nullptr || crosspoint == nullptr) {
        return BX3_INVALID_VALUE;
    }
    {
        // The once-a-second refresh reads the assignment lists under it.
        LockGuard bindings(crosspoint->getMutex());
        // Ports are bound first, because the rebuild below translates physical sources into
        // logical ones through the new bindings.
        updatePortAssigmentMatrix(type, matrix, ports);
        // Each matrix that can hold destinations is rebuilt, not just the one of the changed type:
        // a newly assigned input may already feed an output, and that connection belongs in the
        // output matrix.
        const Layer* layer = getLayer();
        if (layer->isOutputAvailableAsDestination()) {
            updatePortMatrixConnections(PORT_OUTPUT, getMatrix(PORT_OUTPUT));
        }
        if (layer->isInputAvailableAsDestination()) {
            updatePortMatrixConnections(PORT_INPUT, getMatrix(PORT_INPUT));
        }
        if (layer->isVCPSupported()) {
            updatePortMatrixConnections(PORT_VCP, getMatrix(PORT_VCP));
        }
    }
    // Called after the crosspoint's mutex has been released, so the receiver is not run with it
    // held; roommgm_lock is still held.
    updatePortStatusProperties(type);
    return BX3_OK;
}

// Only builds the list of wanted physical ports and leaves the room as it is. On failure the list
// may be partly filled, and the caller drops it.
Bx3ErrorCodes_t LogicalCrosspoint::preprocessAssignList(PortType type, const char* text,
                                                        std::vector<PhysicalPort*>& ports) const
{
    // The runtime's cutting is the grammar here: an empty entry turns the
    // rest into one entry starting with ";", which no number follows.
    for (const String& entry : ::explodeString(String(text), ';')) {
        PhysicalPort* port = nullptr;
        const Bx3ErrorCodes_t result = parseAssignEntry(type, entry.data(), port);
        if (result != BX3_OK) {
            return result;
        }
        // A physical port may stand in a list once: "O3;O5;O3" is refused at its third entry. This
        // keeps the way back from a physical port to this room's logical port unambiguous.
        const bool repeated = std::any_of(
            ports.begin(), ports.end(),
            [port](const PhysicalPort* p) { return p->toPhyIOPort() == port->toPhyIOPort(); });
        if (repeated) {
            return BX3_INVALID_VALUE;
        }
        ports.push_back(port);
    }
    // A list exactly as long as the capacity is still accepted.
    const unsigned capacity = type == PORT_OUTPUT  ? outputCapacity_
                              : type == PORT_INPUT ? inputCapacity_
                                                   : vcpCapacity_;
    return ports.size() > capacity ? BX3_INVALID_VALUE : BX3_OK;
}

Bx3ErrorCodes_t LogicalCrosspoint::parseAssignEntry(PortType type, const char* entry,
                                                    PhysicalPort*& port) const
{
    PortType entryType = type;
    switch (std::toupper(static_cast<unsigned char>(entry[0]))) {
        case 'O':
            entryType = PORT_OUTPUT;
            break;
        case 'I':
            entryType = PORT_INPUT;
            break;
        case 'V':
            entryType = PORT_VCP;
            break;
        default:
            break;
    }
    // "%d.%d": leading blanks and a sign accepted, the rest ignored; strtol
    // keeps an over-long number in range, so it is refused below.
    const char* rest = entry[0] != '\0' ? entry + 1 : entry;
    char* end = nullptr;
    const long number = std::strtol(rest, &end, 10);
    if (end == rest) {
        return BX3_INVALID_VALUE;
    }
    bool hasSubPort = false;
    long subPort = 1;
    if (*end == '.') {
        char* subEnd = nullptr;
        const long parsed = std::strtol(end + 1, &subEnd, 10);
        // A dot without a number after it, as in "I3.", counts as no sub-port at all and leaves
        // the default of 1.
        if (subEnd != end + 1) {
            hasSubPort = true;
            subPort = parsed;
        }
    }
    const Layer* layer = getLayer();
    // A VCP has no sub-ports, so even ".1" is refused.
    if (hasSubPort && type == PORT_VCP) {
        return BX3_INVALID_VALUE;
    }
    // On a layer without sub-ports ".1" is tolerated as another way to write the plain port, and
    // other sub-port numbers are refused.
    if (layer->getSubPortCount() == 0) {
        if (hasSubPort && subPort != 1) {
            return BX3_INVALID_VALUE;
        }
        subPort = 1;
    }
    // The limits are checked on the long values, before the casts to uint16_t below could cut a
    // large number down to a valid one.
    if (subPort < 1 || subPort > kMaxAssignedSubPort || number < 1 ||
        number > kMaxAssignedPortNumber || entryType != type) {
        return BX3_INVALID_VALUE;
    }
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    if (crosspoint == nullptr) {
        return BX3_INVALID_VALUE;
    }
    if (type == PORT_VCP) {
        // VCP numbers have a limit of their own from the layer, on top of the general one above.
        if (number > layer->getVCPPortCount()) {
            return BX3_INVALID_VALUE;
        }
        port = crosspoint->getPhysicalPort(PORT_VCP, static_cast<uint16_t>(number), 0);
    } else {
        port = crosspoint->getPhysicalPort(type, static_cast<uint16_t>(number),
                                           static_cast<uint16_t>(subPort - 1));
    }
    return port != nullptr ? BX3_OK : BX3_INVALID_VALUE;
}

// Makes entry i of the list the logical port number i + 1. Existing LogicalPort objects are kept
// and only bound anew, so going from three entries to two rebinds ports 1 and 2 where needed and
// deletes port 3. The caller holds the crosspoint's mutex.
void LogicalCrosspoint::updatePortAssigmentMatrix(PortType type,
                                                  PortAssignmentMatrix<LogicalPort>* matrix,
                                                  const std::vector<PhysicalPort*>& ports)
{
    for (std::size_t i = 0; i < ports.size(); ++i) {
        LogicalPort* port = matrix->getPortByIndex(i);
        if (port == nullptr) {
            port = new LogicalPort(type, static_cast<uint16_t>(i + 1), this);
            matrix->addPort(port);
            // The binding is stored on both sides: the port knows its physical port, and the
            // physical port lists its logical ports. One side without the other would break the
            // lookups that start from a physical port.
            port->setRepresentedPhysicalPort(ports[i]);
            ports[i]->addLogicalPort(port);
        } else if (port->getRepresentedPhysicalPort() != ports[i]) {
            rebind(port, ports[i]);
        }
    }
    // The numbering only grows or shrinks at the end.
    for (std::size_t i = matrix->getPortCount(); i > ports.size(); --i) {
        LogicalPort* port = matrix->getPortByIndex(i - 1);
        // The port is taken out of the set and the matrix before it is deleted, as both steps
        // still need it or its place.
        physicalPorts_.erase(port->getRepresentedPhysicalPort());
        matrix->removePortByIndex(i - 1);
        delete port;
    }
    // The full list goes in again because the steps above may have erased ports that are still in
    // use. When "O1;O2" becomes "O2;O1", rebinding port 1 erases O1 and rebinding port 2 erases
    // O2, though both stay assigned.
    physicalPorts_.insert(ports.begin(), ports.end());
}

// Moves a logical port to another physical port, on both sides of the binding. Its connections in
// the matrices are not touched, so updatePortMatrixConnections has to follow.
void LogicalCrosspoint::rebind(LogicalPort* port, PhysicalPort* physical)
{
    PhysicalPort* old = port->getRepresentedPhysicalPort();
    if (old != nullptr) {
        old->removeLogicalPort(port);
        physicalPorts_.erase(old);
    }
    port->setRepresentedPhysicalPort(physical);
    physical->addLogicalPort(port);
}

// Derives the room's connections from the physical ones, so the physical crosspoint is the
// authority and the matrix a translated copy. Needs bindings that are already up to date.
void LogicalCrosspoint::updatePortMatrixConnections(PortType /*type*/,
                                                    PortAssignmentMatrix<LogicalPort>* matrix)
{
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    if (matrix == nullptr || crosspoint == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < matrix->getPortCount(); ++i) {
        LogicalPort* destination = matrix->getPortByIndex(i);
        // Rebuilt even when the physical port has no source: a port rebound
        // to an unfed output must not keep the sources of its old one.
        for (LogicalPort* source : matrix->getSourcesConnectedToPort(destination)) {
            matrix->disconnectSourceFromDestination(source, destination);
        }
        const PhysicalPort* physical = destination->getRepresentedPhysicalPort();
        if (physical == nullptr) {
            continue;
        }
        // A source that is assigned to no port of this room adds nothing to the matrix;
        // getDestinationConnectionStatus shows it as "EE" instead.
        for (const PhysicalPort* source : crosspoint->getSourcesConnectedToPort(physical)) {
            for (LogicalPort* logical : source->getAssignedLogicalPorts()) {
                // A physical port can carry logical ports of several rooms, and those of other
                // rooms must not enter this matrix.
                if (logical->getLogicalCrosspoint() == this) {
                    matrix->connectSourceToDestination(logical, destination);
                }
            }
        }
    }
}

// Zero for a type without a matrix, so loops over port numbers simply do not run.
unsigned LogicalCrosspoint::getNumberOfPorts(PortType type) const
{
    const PortAssignmentMatrix<LogicalPort>* matrix = getMatrix(type);
    return matrix != nullptr ? static_cast<unsigned>(matrix->getPortCount()) : 0;
}

// Numbers start at 1. Zero is refused before the subtraction, which would wrap to a huge index; a
// number past the end gives null.
LogicalPort* LogicalCrosspoint::getLogicalPort(PortType type, unsigned number) const
{
    const PortAssignmentMatrix<LogicalPort>* matrix = getMatrix(type);
    return matrix != nullptr && number != 0 ? matrix->getPortByIndex(number - 1) : nullptr;
}

// The order inputs, outputs, VCPs is part of the command format: setPreset matches source entries
// to ports by position, and the source status text follows the same order.
LogicalCrosspoint::PortList LogicalCrosspoint::getSourceLogicalPorts() const
{
    const Layer* layer = getLayer();
    return collectPorts({{layer->isInputAvailableAsSource(), PORT_INPUT},
                         {layer->isOutputAvailableAsSource(), PORT_OUTPUT},
                         {layer->isVCPSupported(), PORT_VCP}});
}

// Outputs come first here, unlike in the source list. swMulti, setPreset and the status texts
// address destinations by position: with two outputs, no inputs as destinations and one VCP, the
// VCP is the third.
LogicalCrosspoint::PortList LogicalCrosspoint::getDestinationLogicalPorts() const
{
    const Layer* layer = getLayer();
    return collectPorts({{layer->isOutputAvailableAsDestination(), PORT_OUTPUT},
                         {layer->isInputAvailableAsDestination(), PORT_INPUT},
                         {layer->isVCPSupported(), PORT_VCP}});
}

// Appends the groups in the order given, each by rising port number; a group that is not present
// ends its loop before the first step.
LogicalCrosspoint::PortList LogicalCrosspoint::collectPorts(
    std::initializer_list<PortGroup> groups) const
{
    PortList ports;
    for (const PortGroup& group : groups) {
        for (unsigned n = 1; group.present && n <= getNumberOfPorts(group.type); ++n) {
            ports.push_back(getLogicalPort(group.type, n));
        }
    }
    return ports;
}

unsigned LogicalCrosspoint::getSourceLogicalPortCount() const
{
    return static_cast<unsigned>(getSourceLogicalPorts().size());
}

unsigned LogicalCrosspoint::getDestinationLogicalPortCount() const
{
    return static_cast<unsigned>(getDestinationLogicalPorts().size());
}

// Goes from the physical port back to this room. An assignment list cannot name a physical port
// twice, so the first match is enough; null means the port is unknown or belongs to no port of
// this room.
LogicalPort* LogicalCrosspoint::getLogicalPortByPhyIOPort(uint16_t phyIo) const
{
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    const PhysicalPort* physical =
        crosspoint != nullptr ? crosspoint->getPhysicalPort(phyIo) : nullptr;
    if (physical == nullptr) {
        return nullptr;
    }
    for (LogicalPort* port : physical->getAssignedLogicalPorts()) {
        if (port->getLogicalCrosspoint() == this) {
            return port;
        }
    }
    return nullptr;
}

// Counts in the room's matrix, not in the physical crosspoint. With a maximum of 1 and one source
// connected the answer is 0, and it stays 0 rather than wrapping should more be connected.
unsigned LogicalCrosspoint::getRemainingAvailableConnections(const LogicalPort* port) const
{
    const PortAssignmentMatrix<LogicalPort>* matrix = getMatrix(port->getPortType());
    const std::size_t used =
        matrix != nullptr ? matrix->getNumberOfSourcesConnectedToPort(port) : 0;
    const unsigned maximum = getLayer()->getMaxNumberOfSources();
    return used < maximum ? static_cast<unsigned>(maximum - used) : 0u;
}

// Tokens and port lookup

LogicalCrosspoint::Texts LogicalCrosspoint::explodeString(const std::string& text, char separator)
{
    // Empty pieces are kept, because positions matter to the callers, except for an empty last
    // one: "a;;b;" gives "a", "" and "b", and an empty text gives no pieces.
    Texts pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            if (start < text.size()) {
                pieces.push_back(text.substr(start));
            }
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

// Reads one token and moves position past its separator. Blanks are dropped wherever they stand: "
// I1 ;I2" gives "I1" with more set, then "I2" with more cleared. A separator at the very end adds
// no empty token.
bool LogicalCrosspoint::getNextToken(const std::string& text, std::size_t& position, bool& more,
                                     char separator, unsigned maximum, std::string& token)
{
    token.clear();
    while (position < text.size() && text[position] != separator) {
        if (text[position] != ' ') {
            token += text[position];
        }
        ++position;
    }
    // The length counts without the blanks. Clearing more also ends a caller's loop that looks at
    // nothing else.
    if (token.size() > maximum) {
        more = false;
        return false;
    }
    // Consume the separator; a list ends when nothing follows it.
    if (position < text.size()) {
        ++position;
    }
    more = position < text.size();
    return true;
}

// Unlike explodeString, an empty text yields one empty token, since the first round always runs;
// the callers then fail to find a port for it.
bool LogicalCrosspoint::parseIOList(const std::string& text, Texts& tokens)
{
    std::size_t position = 0;
    bool more = true;
    while (more) {
        std::string token;
        if (!getNextToken(text, position, more, ',', kMaxPortListToken, token)) {
            return false;
        }
        tokens.push_back(token);
    }
    return true;
}

// Compares the whole id, with case. The search is confined to the list handed in, and that is how
// a port unfit for the role is kept out: it is simply not found.
LogicalPort* LogicalCrosspoint::getLogicalPortByPortID(const std::string& id, const PortList& ports)
{
    auto found = std::find_if(ports.begin(), ports.end(),
                              [&id](const LogicalPort* p) { return id == p->getPortId(); });
    return found != ports.end() ? *found : nullptr;
}

// Finds a port for a connect item: "-O2" gives output O2 with the dash mark set. The first letter
// picks the matrix, so a port is found whatever its role; connectVerifySources and
// connectVerifyDestinations check that later. On failure nothing is added to the list.
bool LogicalCrosspoint::getLogicalPortsByCommandItem(const std::string& token,
                                                     MarkedPortList& ports) const
{
    const bool dash = !token.empty() && token[0] == '-';
    const std::string id = dash ? token.substr(1) : token;
    const PortAssignmentMatrix<LogicalPort>* matrix = nullptr;
    if (!id.empty()) {
        matrix = id[0] == 'I'   ? getMatrix(PORT_INPUT)
                 : id[0] == 'O' ? getMatrix(PORT_OUTPUT)
                 : id[0] == 'V' ? getMatrix(PORT_VCP)
                                : nullptr;
    }
    LogicalPort* port = matrix != nullptr ? matrix->getPortByPortID(id.c_str()) : nullptr;
    if (port == nullptr) {
        return false;
    }
    ports.push_back({dash, port});
    return true;
}

// Checks and queue builders of the switch commands

bool LogicalCrosspoint::hasLockedSource(const PhysicalPort* destination) const
{
    // Asks the physical crosspoint rather than the room's matrix, so a locked source outside this
    // room counts as well. The crosspoint is used without a test and must exist.
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    return crosspoint->isAnyPhysicalPortLocked(crosspoint->getSourcesConnectedToPort(destination),
                                               ROLE_SOURCE);
}

// Resolves the source side of a switch and stops at the first port that is unknown or locked. On
// an error the list may hold the ports before it and must not be used.
Bx3ErrorCodes_t LogicalCrosspoint::switchGetAllPortsFromSourcelist(const std::string& text,
                                                                   const PortList& sourcePorts,
                                                                   PortList& sources) const
{
    if (text.empty()) {
        return BX3_SYNTAX_ERROR;
    }
    // "0" stands for no source: the empty list makes switchSourcesToDestination queue just the
    // disconnect.
    if (text == "0") {
        return BX3_OK;
    }
    const bool bidirectional = getLayer()->isLogicalLevelBidirectional();
    for (const std::string& piece : explodeString(text, ',')) {
        LogicalPort* port = getLogicalPortByPortID(piece, sourcePorts);
        if (port == nullptr) {
            return BX3_NOT_EXISTS;
        }
        const PhysicalPort* physical = physicalOf(port);
        // On a bidirectional layer switching also frees the source port from what feeds it, so a
        // locked source behind it forbids the switch too.
        if (physical->isLocked(ROLE_SOURCE) || (bidirectional && hasLockedSource(physical))) {
            return BX3_ACCESS_DENIED;
        }
        sources.push_back(port);
    }
    return sources.size() > getLayer()->getMaxNumberOfSources() ? BX3_INVALID_VALUE : BX3_OK;
}

// Accepts null, so the result of a lookup can be passed in directly and an unknown id becomes
// BX3_NOT_EXISTS.
Bx3ErrorCodes_t LogicalCrosspoint::switchVerifySourcePort(const LogicalPort* port) const
{
    if (port == nullptr) {
        return BX3_NOT_EXISTS;
    }
    return physicalOf(port)->isLocked(ROLE_SOURCE) ? BX3_ACCESS_DENIED : BX3_OK;
}

// A destination is refused for its own lock and also when one of its present sources is locked, so
// a source lock holds the existing connections in place.
Bx3ErrorCodes_t LogicalCrosspoint::switchVerifyDestinationPort(const LogicalPort* port) const
{
    if (port == nullptr) {
        return BX3_NOT_EXISTS;
    }
    const PhysicalPort* physical = physicalOf(port);
    if (physical->isLocked(ROLE_DESTINATION) || hasLockedSource(physical)) {
        return BX3_ACCESS_DENIED;
    }
    return BX3_OK;
}

// The port is set even when it is refused, so the caller has to go by the returned code.
Bx3ErrorCodes_t LogicalCrosspoint::switchGetPortFromDestinationID(const std::string& id,
                                                                  const PortList& destinations,
                                                                  LogicalPort*& port) const
{
    port = getLogicalPortByPortID(id, destinations);
    return switchVerifyDestinationPort(port);
}

// Replaces all sources of the destination. If O3 is fed by I4 and gets I1 and I2, the queue
// receives a disconnect of O3, then the connects I1 to O3 and I2 to O3. With execute false the
// operations stay queued for the caller. Switching an unfed destination to no source queues
// nothing and is a success.
Bx3ErrorCodes_t LogicalCrosspoint::switchSourcesToDestination(const PortList& sources,
                                                              LogicalPort* destination,
                                                              bool execute)
{
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    PhysicalPort* target = physicalOf(destination);
    if (!crosspoint->getSourcesConnectedToPort(target).empty()) {
        queue_.add(DisconnectAllSrc, target);
    }
    const bool bidirectional = getLayer()->isLogicalLevelBidirectional();
    for (const LogicalPort* source : sources) {
        PhysicalPort* physical = physicalOf(source);
        // On a bidirectional layer the port about to act as source may itself be fed, and is freed
        // from that first.
        if (bidirectional && !crosspoint->getSourcesConnectedToPort(physical).empty()) {
            queue_.add(DisconnectAllSrc, physical);
        }
        queue_.add(Connect, physical, target);
    }
    return !queue_.empty() && execute ? executeCmd() : BX3_OK;
}

// Queues a disconnect and a connect for each destination, so one source to two destinations gives
// four operations. A null source leaves the disconnects alone, which is how swAll clears the room
// on "0".
Bx3ErrorCodes_t LogicalCrosspoint::switchSourceToDestinations(LogicalPort* source,
                                                              const PortList& destinations,
                                                              bool execute)
{
    for (const LogicalPort* destination : destinations) {
        queue_.add(DisconnectAllSrc, physicalOf(destination));
        if (source != nullptr) {
            queue_.add(Connect, physicalOf(source), physicalOf(destination));
        }
    }
    return !queue_.empty() && execute ? executeCmd() : BX3_NOT_EXISTS;
}

// Performs what has been queued and stores the new state. An empty queue is a success without a
// call to the hardware or a save.
Bx3ErrorCodes_t LogicalCrosspoint::executeCmd()
{
    if (queue_.empty()) {
        return BX3_OK;
    }
    // Sorting has to come first, since the next step compares neighbours only and equal operations
    // must stand side by side for it.
    queue_.sort();
    queue_.dropAdjacentDuplicates();
    // The save below is tried whatever this gives, as the state may have changed in part; an error
    // from here is kept and not replaced by one from the save.
    Bx3ErrorCodes_t result = performQueue(queue_.getOperations());
    PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    // A command whose new state could not be stored must not report
    // success: the next start would bring back the old state.
    if (crosspoint != nullptr && !crosspoint->save() && result == BX3_OK) {
        result = BX3_INTERNAL_ERROR;
    }
    // Emptied here and not just by the scope, because one command may run several queues and the
    // next item must not repeat this one.
    queue_.clear();
    return result;
}

// Without a crosspoint there is nothing to perform on, and queued operations must not be reported
// as done.
Bx3ErrorCodes_t LogicalCrosspoint::performQueue(OperationQueue::OperationList& operations)
{
    PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    return crosspoint != nullptr ? crosspoint->performCommands(operations) : BX3_INTERNAL_ERROR;
}

// sw, swAll, swMulti

Bx3ErrorCodes_t LogicalCrosspoint::sw(const char* text)
{
    CommandScope scope(*this);
    const std::string command = text != nullptr ? text : "";
    if (command.empty()) {
        return BX3_SYNTAX_ERROR;
    }
    // Created after the test for an empty command, so a mere syntax error does not cause a
    // refresh.
    DeferredStatusRefresh refresh(getPhysicalCrosspoint());
    // One snapshot of the ports serves all items: setAssignment needs the lock held here, so no
    // port can come or go in between.
    const PortList sourcePorts = getSourceLogicalPorts();
    const PortList destinations = getDestinationLogicalPorts();
    ErrorList errors;
    // Each item is performed on its own, so those before and after a failed one still take effect.
    // An empty item between two separators has no parts and counts as a syntax error.
    for (const std::string& item : explodeString(command, ';')) {
        const Bx3ErrorCodes_t result = switchItem(item, sourcePorts, destinations);
        if (result != BX3_OK) {
            errors.push_back(result);
        }
    }
    return lastOf(errors);
}

// Handles one "sources:destination" item: "I1,I2:O3" makes I1 and I2 the sources of O3. The
// sources are checked before the destination, so when both are wrong the error is that of the
// sources.
Bx3ErrorCodes_t LogicalCrosspoint::switchItem(const std::string& item, const PortList& sourcePorts,
                                              const PortList& destinations)
{
    const Texts pieces = explodeString(item, ':');
    if (pieces.size() != 2) {
        return BX3_SYNTAX_ERROR;
    }
    PortList sources;
    Bx3ErrorCodes_t result = switchGetAllPortsFromSourcelist(pieces[0], sourcePorts, sources);
    if (result != BX3_OK) {
        return result;
    }
    Texts tokens;
    if (!parseIOList(pieces[1], tokens)) {
        return BX3_INVALID_VALUE;
    }
    // One destination per item: "I1:O1,O2" is a syntax error.
    if (tokens.size() != 1) {
        return BX3_SYNTAX_ERROR;
    }
    LogicalPort* destination = nullptr;
    result = switchGetPortFromDestinationID(tokens[0], destinations, destination);
    if (result != BX3_OK) {
        return result;
    }
    return switchSourcesToDestination(sources, destination, true);
}

// Switches one source, or none for "0", to all destinations that accept it, in a single queue. One
// queue means one refresh, so no DeferredStatusRefresh is needed.
Bx3ErrorCodes_t LogicalCrosspoint::swAll(const char* text)
{
    CommandScope scope(*this);
    const std::string command = text != nullptr ? text : "";
    LogicalPort* source = nullptr;
    if (command != "0") {
        // On a bidirectional layer nothing but "0" is accepted.
        if (getLayer()->isLogicalLevelBidirectional()) {
            return BX3_ILLEGAL_OPERATION;
        }
        source = getLogicalPortByPortID(command, getSourceLogicalPorts());
        const Bx3ErrorCodes_t result = switchVerifySourcePort(source);
        if (result != BX3_OK) {
            return result;
        }
    }
    PortList destinations;
    for (LogicalPort* destination : getDestinationLogicalPorts()) {
        // Locked destinations are left out silently and keep their sources; the command fails only
        // when none is left.
        if (switchVerifyDestinationPort(destination) == BX3_OK) {
            destinations.push_back(destination);
        }
    }
    if (destinations.empty()) {
        return BX3_NOT_EXISTS;
    }
    return switchSourceToDestinations(source, destinations, true);
}

// The position of an item names its destination in the order of getDestinationLogicalPorts:
// "I1;;0" feeds the first from I1, leaves the second alone and disconnects the third. With execute
// false it just adds to the queue, which setPreset uses to join switches with its mutes.
Bx3ErrorCodes_t LogicalCrosspoint::swMulti(const char* text, bool execute)
{
    CommandScope scope(*this);
    const std::string command = text != nullptr ? text : "";
    if (command.empty()) {
        return BX3_SYNTAX_ERROR;
    }
    const PortList sourcePorts = getSourceLogicalPorts();
    const PortList destinations = getDestinationLogicalPorts();
    // A pointer, because the refresh is wanted only when executing. It is declared after the scope
    // and so is destroyed first, still under the lock.
    std::unique_ptr<DeferredStatusRefresh> refresh;
    if (execute) {
        refresh.reset(new DeferredStatusRefresh(getPhysicalCrosspoint()));
    }
    ErrorList errors;
    std::size_t position = 0;
    for (const std::string& item : explodeString(command, ';')) {
        // Counted before the test for an empty item, otherwise each skipped position would shift
        // the items after it to the wrong destination.
        const std::size_t index = position++;
        if (item.empty()) {
            continue;
        }
        PortList sources;
        Bx3ErrorCodes_t result = switchGetAllPortsFromSourcelist(item, sourcePorts, sources);
        if (result != BX3_OK) {
            errors.push_back(result);
            continue;
        }
        // Every later item lies past the end as well, so the loop stops here. Empty items past the
        // end have been skipped above and do no harm.
        if (index >= destinations.size()) {
            errors.push_back(BX3_INVALID_VALUE);
            break;
        }
        result = switchVerifyDestinationPort(destinations[index]);
        if (result == BX3_OK) {
            result = switchSourcesToDestination(sources, destinations[index], execute);
        }
        if (result != BX3_OK) {
            errors.push_back(result);
        }
    }
    return lastOf(errors);
}

// connect

Bx3ErrorCodes_t LogicalCrosspoint::connect(const char* text)
{
    CommandScope scope(*this);
    DeferredStatusRefresh refresh(getPhysicalCrosspoint());
    ErrorList errors;
    for (const std::string& item : explodeString(text != nullptr ? text : "", ';')) {
        // Unknown ports go straight into errors while the item carries on, so an item can be
        // performed and the command still answer with an error.
        const Bx3ErrorCodes_t result = connectItem(item, errors);
        if (result != BX3_OK) {
            errors.push_back(result);
            // A failed item changes nothing, not even together with the
            // next item that performs its queue.
            queue_.clear();
        }
    }
    return lastOf(errors);
}

// Performs one item: ':' connects and 'x' disconnects, so "I1,I2:O1" adds both sources to O1 and
// "I1xO1" takes I1 off it. Unlike a switch, a connect keeps the present sources unless a dash asks
// otherwise. All checks and queueing come before the one executeCmd at the end, so a refused item
// has performed nothing.
Bx3ErrorCodes_t LogicalCrosspoint::connectItem(const std::string& item, ErrorList& errors)
{
    const bool connecting = item.find(':') != std::string::npos;
    if (!connecting && item.find('x') == std::string::npos) {
        return BX3_INVALID_VALUE;
    }
    // With both characters present the colon decides.
    const Texts pieces = explodeString(item, connecting ? ':' : 'x');
    if (pieces.size() != 2) {
        return BX3_INVALID_VALUE;
    }
    Texts sourceTokens;
    Texts destinationTokens;
    if (!parseIOList(pieces[0], sourceTokens) || !parseIOList(pieces[1], destinationTokens)) {
        return BX3_INVALID_VALUE;
    }
    // An unknown port is reported, and the item goes on with the others.
    MarkedPortList sources;
    MarkedPortList destinations;
    for (const std::string& token : sourceTokens) {
        if (!getLogicalPortsByCommandItem(token, sources)) {
            errors.push_back(BX3_INVALID_VALUE);
        }
    }
    for (const std::string& token : destinationTokens) {
        if (!getLogicalPortsByCommandItem(token, destinations)) {
            errors.push_back(BX3_INVALID_VALUE);
        }
    }
    // One known port on each side is enough to go on. In ":O1" the source side is a single empty
    // token that matches no port, so the item ends here.
    if (sources.empty() || destinations.empty()) {
        return BX3_NOT_EXISTS;
    }
    Bx3ErrorCodes_t result = connectVerifySources(sources, connecting);
    if (result == BX3_OK) {
        result = connectVerifyDestinations(destinations, connecting);
    }
    if (result == BX3_OK) {
        result = handleDashDisconnect(sources, destinations);
    }
    if (result == BX3_OK) {
        result = connectSourcesToDestinations(sources, destinations, connecting);
    }
    return result;
}

// Checks the locks for both kinds of item, but the role of the port type just for connecting.
Bx3ErrorCodes_t LogicalCrosspoint::connectVerifySources(const MarkedPortList& sources,
                                                        bool connecting) const
{
    for (const MarkedPort& source : sources) {
        if (physicalOf(source.port)->isLocked(ROLE_SOURCE)) {
            return BX3_ACCESS_DENIED;
        }
        if (connecting && !canBeSource(getLayer(), source.port->getPortType())) {
            return BX3_ILLEGAL_OPERATION;
        }
    }
    return BX3_OK;
}

// The tests run port by port, and the first refusal decides the code for the item.
Bx3ErrorCodes_t LogicalCrosspoint::connectVerifyDestinations(const MarkedPortList& destinations,
                                                             bool connecting) const
{
    for (const MarkedPort& destination : destinations) {
        if (physicalOf(destination.port)->isLocked(ROLE_DESTINATION)) {
            return BX3_ACCESS_DENIED;
        }
        // A dash means "drop all sources first", which is accepted on a destination only when
        // something is then connected.
        if (!connecting && destination.dash) {
            return BX3_SYNTAX_ERROR;
        }
        if (connecting) {
            if (!canBeDestination(getLayer(), destination.port->getPortType())) {
                return BX3_ILLEGAL_OPERATION;
            }
            // A dashed destination is exempt, since its present sources are to be removed before
            // the connect.
            if (!destination.dash && getRemainingAvailableConnections(destination.port) == 0) {
                return BX3_ALREADY_EXISTS;
            }
        }
    }
    return BX3_OK;
}

// Queues the disconnects asked for by dashes: for "-I1:-O2" I1 leaves all its destinations and O2
// loses all its sources, before connectSourcesToDestinations adds the connect of I1 to O2. Nothing
// is performed here, so a refusal halfway leaves just queue entries, which connect clears.
Bx3ErrorCodes_t LogicalCrosspoint::handleDashDisconnect(const MarkedPortList& sources,
                                                        const MarkedPortList& destinations)
{
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    for (const MarkedPort& source : sources) {
        if (!source.dash) {
            continue;
        }
        // Destinations locked as destinations are left connected by the
        // physical crosspoint itself; this only refuses what a source lock
        // on a fed port would forbid.
        PhysicalPort* physical = physicalOf(source.port);
        if (crosspoint->isAnyPhysicalPortLocked(
                crosspoint->getDestinationsConnectedToPort(physical), ROLE_SOURCE)) {
            return BX3_ACCESS_DENIED;
        }
        queue_.add(DisconnectAllDst, physical);
    }
    for (const MarkedPort& destination : destinations) {
        if (!destination.dash) {
            continue;
        }
        PhysicalPort* physical = physicalOf(destination.port);
        // Dropping all sources would also cut a locked one, and a source lock forbids that.
        if (hasLockedSource(physical)) {
            return BX3_ACCESS_DENIED;
        }
        queue_.add(DisconnectAllSrc, physical);
    }
    return BX3_OK;
}

// Pairs each source with each destination, so "I1,I2:O1,O2" queues four connects. A single pair
// already in the wanted state refuses the whole item.
Bx3ErrorCodes_t LogicalCrosspoint::connectSourcesToDestinations(const MarkedPortList& sources,
                                                                const MarkedPortList& destinations,
                                                                bool connecting)
{
    for (const MarkedPort& destination : destinations) {
        const PortAssignmentMatrix<LogicalPort>* matrix =
            getMatrix(destination.port->getPortType());
        for (const MarkedPort& source : sources) {
            // The matrix shows the state before the queue is performed, so disconnects queued for
            // a dash do not count yet: a pair that is connected now is refused even if its source
            // carries a dash.
            const bool connected =
                matrix != nullptr && matrix->isSourceConnectedToPort(source.port, destination.port);
            if (connecting && connected) {
                return BX3_ALREADY_EXISTS;
            }
            if (!connecting && !connected) {
                return BX3_NOT_EXISTS;
            }
            queue_.add(connecting ? Connect : Disconnect, physicalOf(source.port),
                       physicalOf(destination.port));
        }
    }
    // Runs the dash disconnects queued before together with these operations, in one go.
    return executeCmd();
}

// Mute and lock

Bx3ErrorCodes_t LogicalCrosspoint::setSourceMute(const char* text, bool mute)
{
    CommandScope scope(*this);
    // Tested here because setMute does not ask the layer; recallSources and recallDestinations
    // call setMute directly and repeat the test for their 'm' entries.
    if (!getLayer()->isMuteAvailable()) {
        return BX3_ILLEGAL_OPERATION;
    }
    return setMute(text != nullptr ? text : "", mute, SourceMute, getSourceLogicalPorts(), true);
}

Bx3ErrorCodes_t LogicalCrosspoint::setDestinationMute(const char* text, bool mute)
{
    CommandScope scope(*this);
    if (!getLayer()->isMuteAvailable()) {
        return BX3_ILLEGAL_OPERATION;
    }
    return setMute(text != nullptr ? text : "", mute, DestinationMute, getDestinationLogicalPorts(),
                   true);
}

Bx3ErrorCodes_t LogicalCrosspoint::setSourceLock(const char* text, bool lock)
{
    CommandScope scope(*this);
    return setLock(text != nullptr ? text : "", lock, SourceLock, getSourceLogicalPorts());
}

Bx3ErrorCodes_t LogicalCrosspoint::setDestinationLock(const char* text, bool lock)
{
    CommandScope scope(*this);
    return setLock(text != nullptr ? text : "", lock, DestinationLock,
                   getDestinationLogicalPorts());
}

// Mutes respect locks, hence the true for guarded. With execute false the changes stay queued for
// a recall. Once a queue is executed, its result is the answer and takes the place of a refusal
// noted for a single port.
Bx3ErrorCodes_t LogicalCrosspoint::setMute(const std::string& text, bool state, PcpOperation kind,
                                           const PortList& ports, bool execute)
{
    Bx3ErrorCodes_t result = queueFlagChanges(text, state, kind, ports, true);
    if (!queue_.empty() && execute) {
        result = executeCmd();
    }
    return result;
}

// Not guarded, unlike setMute: a lock must not stop its own removal, or a locked port could never
// be unlocked.
Bx3ErrorCodes_t LogicalCrosspoint::setLock(const std::string& text, bool state, PcpOperation kind,
                                           const PortList& ports)
{
    Bx3ErrorCodes_t result = queueFlagChanges(text, state, kind, ports, false);
    if (!queue_.empty()) {
        result = executeCmd();
    }
    return result;
}

// Walks a ';' list of port ids and queues a change for each port not yet in the wanted state.
// Ports that are unknown or locked are passed over and the last such refusal is returned, while
// the others stay queued.
Bx3ErrorCodes_t LogicalCrosspoint::queueFlagChanges(const std::string& text, bool state,
                                                    PcpOperation kind, const PortList& ports,
                                                    bool guarded)
{
    const Role role = roleOf(kind);
    Bx3ErrorCodes_t result = BX3_OK;
    std::size_t position = 0;
    bool more = true;
    while (more) {
        std::string token;
        if (!getNextToken(text, position, more, ';', kMaxFlagToken, token)) {
            return BX3_INVALID_VALUE;
        }
        const LogicalPort* port = getLogicalPortByPortID(token, ports);
        if (port == nullptr) {
            result = BX3_ILLEGAL_OPERATION;
            // Safe to continue from, because getNextToken has already moved on and set more for
            // the next round.
            continue;
        }
        PhysicalPort* physical = physicalOf(port);
        // Looks at the lock of the same role: a port locked as destination can still be muted as
        // source.
        if (guarded && physical->isLocked(role)) {
            result = BX3_ACCESS_DENIED;
            continue;
        }
        const bool current = isMuteKind(kind) ? physical->isMuted(role) : physical->isLocked(role);
        // A port already in the wanted state queues nothing, so muting a muted port succeeds
        // without an operation.
        if (current != state) {
            queue_.add(kind, physical, nullptr, state);
        }
    }
    return result;
}

// Preset and salvo recall

Bx3ErrorCodes_t LogicalCrosspoint::setPreset(const char* sources, const char* destinations,
                                             bool isPreset)
{
    CommandScope scope(*this);
    // Entry i belongs to the port at position i of the source or destination list, so the lists
    // carry no ids of the ports they set.
    const Texts sourceEntries = explodeString(sources != nullptr ? sources : "", ';');
    const Texts destinationEntries =
        explodeString(destinations != nullptr ? destinations : "", ';');
    const PortList sourcePorts = getSourceLogicalPorts();
    const PortList destinationPorts = getDestinationLogicalPorts();
    // The counts must match exactly, which also keeps the index into the ports within range later.
    // An empty last entry needs its own separator, since explodeString drops what follows the last
    // one: for three ports "m;u;" is too short and "m;u;;" fits.
    if (sourceEntries.size() != sourcePorts.size() ||
        destinationEntries.size() != destinationPorts.size()) {
        return BX3_INVALID_VALUE;
    }
    Bx3ErrorCodes_t result = recallSources(sourceEntries, sourcePorts, isPreset);
    // Collects the switch part of the destination entries as a command for swMulti.
    std::string switchText;
    if (result == BX3_OK) {
        result = recallDestinations(destinationEntries, destinationPorts, isPreset, switchText);
    }
    // A refused recall leaves its queued mutes to the scope, which drops
    // them.
    if (result != BX3_OK) {
        return result;
    }
    // Once its lists are accepted a recall answers 0, whatever the single
    // switches give (a locked port keeps its state); but not when the
    // hardware refused the recall or its state could not be stored.
    if (!switchText.empty()) {
        (void)swMulti(switchText.c_str(), false);
    }
    const Bx3ErrorCodes_t executed = executeCmd();
    return executed == BX3_INTERNAL_ERROR ? executed : BX3_OK;
}

// Differs from a preset in that entries may be left empty, and such ports keep their state.
Bx3ErrorCodes_t LogicalCrosspoint::setSalvo(const char* sources, const char* destinations)
{
    return setPreset(sources, destinations, false);
}

// Queues the source mutes: 'm' mutes and 'u' unmutes the port at the entry's position. A preset
// must give a flag for each source, while a salvo skips entries without one.
Bx3ErrorCodes_t LogicalCrosspoint::recallSources(const Texts& entries, const PortList& ports,
                                                 bool isPreset)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        const char flag = entry.empty() ? '\0' : entry[0];
        if (flag != 'm' && flag != 'u') {
            if (isPreset) {
                return BX3_INVALID_VALUE;
            }
            continue;
        }
        // Just muting needs the ability; 'u' is let through on a layer without mutes and queues
        // nothing for a port that is not muted.
        if (flag == 'm' && !getLayer()->isMuteAvailable()) {
            return BX3_ILLEGAL_OPERATION;
        }
        // A locked port keeps its state; the recall goes on.
        (void)setMute(std::string(ports[i]->getPortId()) + ";", flag == 'm', SourceMute, ports,
                      false);
    }
    return BX3_OK;
}

// Splits each entry into a mute flag, queued at once, and a source list, appended to switchText.
// The salvo entries "mI1", "" and "u0" give the text "I1;;0;": the first port is muted and fed
// from I1, the second is left alone, the third is unmuted and disconnected.
Bx3ErrorCodes_t LogicalCrosspoint::recallDestinations(const Texts& entries, const PortList& ports,
                                                      bool isPreset, std::string& switchText)
{
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const std::string& entry = entries[j];
        if (entry.empty()) {
            if (isPreset) {
                return BX3_INVALID_VALUE;
            }
            // The empty item holds the place, so that swMulti matches the later items to the right
            // destinations.
            switchText += ";";
            continue;
        }
        const char flag = entry[0];
        const bool flagged = flag == 'm' || flag == 'u';
        if (flag == 'm' && !getLayer()->isMuteAvailable()) {
            return BX3_ILLEGAL_OPERATION;
        }
        if (flagged) {
            // As for sources: a locked port keeps its state.
            (void)setMute(std::string(ports[j]->getPortId()) + ";", flag == 'm', DestinationMute,
                          ports, false);
        } else if (isPreset) {
            return BX3_INVALID_VALUE;
        }
        const std::string sourcePart = isPreset || flagged ? entry.substr(1) : entry;
        // A preset entry has to name its sources as well, "0" for none, so "m" alone is refused.
        // In a salvo "m" changes the mute and adds an empty item, which swMulti skips.
        if (isPreset && sourcePart.empty()) {
            return BX3_INVALID_VALUE;
        }
        switchText += sourcePart + ";";
    }
    return BX3_OK;
}

// Status texts

char LogicalCrosspoint::getPortStatusFirstChar(const PhysicalPort* port, Role role)
{
    // One letter carries both flags: 'U' for muted and locked, 'M' for muted, 'L' for locked and
    // 'T' for neither.
    const bool muted = port->isMuted(role);
    const bool locked = port->isLocked(role);
    if (muted) {
        return locked ? 'U' : 'M';
    }
    return locked ? 'L' : 'T';
}

// Writes one entry per port, in the order of the port list for the role. An unmuted, unlocked port
// with the status word 0x0A becomes "T0A;", and one with nothing reported becomes "T-;". A role
// other than these two, or a missing crosspoint, gives an empty text.
void LogicalCrosspoint::getPortStatus(Role role, String& text) const
{
    text.clear();
    if (role != ROLE_SOURCE && role != ROLE_DESTINATION) {
        return;
    }
    PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    if (crosspoint == nullptr) {
        return;
    }
    // Built without roommgm_lock (the once-a-second refresh runs it), but
    // never over a half-rebound room: assignments rebind under this mutex.
    LockGuard guard(crosspoint->getMutex());
    const PortList ports =
        role == ROLE_SOURCE ? getSourceLogicalPorts() : getDestinationLogicalPorts();
    for (const LogicalPort* port : ports) {
        const PhysicalPort* physical = physicalOf(port);
        if (physical == nullptr) {
            continue;
        }
        const uint16_t word = physical->getPortStatus().getAggregatedPortStatus();
        const char letter = getPortStatusFirstChar(physical, role);
        // The size must leave room for the letter, up to four hex digits of the 16-bit word, the
        // semicolon and the closing zero, seven characters in all; snprintf would cut a longer
        // entry and lose its semicolon.
        char entry[kStatusEntrySize];
        if (word == PortStatus::kNothingReported) {
            std::snprintf(entry, sizeof entry, "%c-;", letter);
        } else {
            std::snprintf(entry, sizeof entry, "%c%02X;", letter, static_cast<unsigned>(word));
        }
        text.append(entry);
    }
}

// Writes the sources of each destination, ending each entry with a semicolon: with O1 fed by I1,
// O2 unfed and O3 fed by a port outside the room the text is "I1;0;EE;". Without a crosspoint it
// is empty, and that counts as success.
Bx3ErrorCodes_t LogicalCrosspoint::getDestinationConnectionStatus(String& text) const
{
    LockGuard guard(roommgm_lock);
    text.clear();
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    if (crosspoint == nullptr) {
        return BX3_OK;
    }
    for (const LogicalPort* destination : getDestinationLogicalPorts()) {
        // The physical sources drive the loop and not the matrix, because the matrix holds no
        // sources from outside the room.
        const std::vector<PhysicalPort*> sources =
            crosspoint->getSourcesConnectedToPort(physicalOf(destination));
        if (sources.empty()) {
            text.append("0;");
            continue;
        }
        const PortAssignmentMatrix<LogicalPort>* matrix = getMatrix(destination->getPortType());
        const PortList logicalSources = matrix->getSourcesConnectedToPort(destination);
        for (std::size_t k = 0; k < sources.size(); ++k) {
            // This is what physicalPorts_ is kept for: it tells whether a source is assigned to
            // this room at all, without a search through the matrices.
            if (physicalPorts_.count(sources[k]) == 0) {
                text.append("EE");
            } else {
                bool first = true;
                for (const LogicalPort* source : logicalSources) {
                    if (physicalOf(source) == sources[k]) {
                        text.append(first ? "" : ",").append(source->getPortId());
                        first = false;
                    }
                }
            }
            if (k + 1 < sources.size()) {
                text.append(',');
            }
        }
        text.append(';');
    }
    return BX3_OK;
}

// Counts from the matrices instead of building the port list; the groups must stay in step with
// getSourceLogicalPorts, or the item count and the status text would disagree.
unsigned LogicalCrosspoint::getSourcePortStatusPortCount() const
{
    const Layer* layer = getLayer();
    return (layer->isInputAvailableAsSource() ? getNumberOfPorts(PORT_INPUT) : 0) +
           (layer->isOutputAvailableAsSource() ? getNumberOfPorts(PORT_OUTPUT) : 0) +
           getNumberOfPorts(PORT_VCP);
}

// The counterpart for destinations, to be kept in step with getDestinationLogicalPorts.
unsigned LogicalCrosspoint::getDestinationPortStatusPortCount() const
{
    const Layer* layer = getLayer();
    return (layer->isOutputAvailableAsDestination() ? getNumberOfPorts(PORT_OUTPUT) : 0) +
           (layer->isInputAvailableAsDestination() ? getNumberOfPorts(PORT_INPUT) : 0) +
           getNumberOfPorts(PORT_VCP);
}

// The connection text has one entry for each destination, just like the destination status text.
unsigned LogicalCrosspoint::getDestinationConnectionStatusPortCount() const
{
    return getDestinationPortStatusPortCount();
}

// Tells the receiver which texts a new assignment of this type has changed. Inputs that serve only
// as sources leave the destination status alone. Without a receiver there is nothing to do.
void LogicalCrosspoint::updatePortStatusProperties(PortType type)
{
    XpPropertyUpdateInterface* receiver = getPropertyUpdateInterface();
    if (receiver == nullptr) {
        return;
    }
    const Layer* layer = getLayer();
    bool source = false;
    bool destination = false;
    if (type == PORT_INPUT) {
        source = layer->isInputAvailableAsSource();
        destination = layer->isInputAvailableAsDestination();
    } else if (type == PORT_OUTPUT) {
        source = layer->isOutputAvailableAsSource();
        destination = layer->isOutputAvailableAsDestination();
    } else if (type == PORT_VCP) {
        // VCPs work in both roles, so both status texts are affected.
        source = destination = true;
    }
    // The new item counts are sent before any contents, so the receiver knows the size of a text
    // when it is told to refresh it.
    if (source) {
        receiver->updatePortStatusItemCount(ROLE_SOURCE, getSourcePortStatusPortCount());
    }
    if (destination) {
        receiver->updatePortStatusItemCount(ROLE_DESTINATION, getDestinationPortStatusPortCount());
    }
    receiver->updateDestinationConnectionStatusItemCount(getDestinationConnectionStatusPortCount());
    const LayerType_t layerType = layer->getLayerType();
    if (source) {
        receiver->updateSourcePortStatus(layerType);
        receiver->updateSourcePortGuiStatus(layerType);
    }
    if (destination) {
        receiver->updateDestinationPortStatus(layerType);
        receiver->updateDestinationPortGuiStatus(layerType);
    }
    // Sent for each type, since an assigned or removed source changes how it appears here even if
    // no destination changed: its entry turns from "EE" into a port id or back.
    receiver->updateDestinationConnectionStatus(layerType);
}
