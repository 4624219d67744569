/*
 * Records pending switch changes, pushes them to the port configurator and the hardware router,
 * and derives the ports' signal flags from what the router detects. Changes are kept as PhyIO
 * values and split into direction and main port number when they are pushed. A push that had
 * changes ends with a refresh of the outputs, while the periodic pass starts at the inputs and
 * goes on to the outputs when needed. Both collect the affected rooms while the flags change and
 * notify them as the last step.
 */
#include "routing/HighSpeedLayer.h"

#include "protocol/CpuRedundancyHandlerInterface.h"
#include "routing/LogicalCrosspoint.h"
#include "routing/LogicalPort.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalPort.h"
#include "routing/XpPropertyUpdateInterface.h"
#include "runtime/LockGuard.h"

#include <cstdio>

namespace {

// The redundancy mode in which a partner controller owns the hardware.
constexpr int kPassiveMode = 1;

// The input bit alone decides the direction: a value without it counts as an output.
PortType typeOf(uint16_t phyIo)
{
    return (phyIo & PhysicalPort::kInputBit) != 0 ? PORT_INPUT : PORT_OUTPUT;
}

unsigned short numberOf(uint16_t phyIo)
{
    return static_cast<unsigned short>(phyIo & PhysicalPort::kMainPortMask);
}

// Sets a port's crosspoint signal flag; remembers the port when the status
// the rooms show changed with it.
void setSignal(PhysicalPort* port, bool signal, std::vector<PhysicalPort*>& changed)
{
    PortStatus& status = port->getPortStatus();
    if (status.getPortStatusXP() == signal) {
        return;
    }
    // The aggregated status is compared before and after because the crosspoint flag can flip
    // without changing it; such a port gets its new flag but is not reported to the rooms.
    const uint16_t before = status.getAggregatedPortStatus();
    status.setPortStatusXP(signal);
    if (status.getAggregatedPortStatus() != before) {
        changed.push_back(port);
    }
}

}  // namespace

// One input may feed as many outputs as the 16-bit field can express, but an output takes a single
// source. Since outputs cannot be sources, isAllRoutingPossible() is false for these layers.
const Layer::Attributes HighSpeedLayer::kForwardRouting = {
    /*bidirectional=*/false,
    /*muteAvailable=*/true,
    /*subPortCount=*/0,
    /*maxDestinations=*/65535,
    /*maxSources=*/1,
    /*outputAsSource=*/false,
    /*inputAsSource=*/true,
    /*outputAsDestination=*/true,
    /*inputAsDestination=*/false,
    /*vcpCount=*/0,
};

HighSpeedLayer::HighSpeedLayer(LayerType_t type, CpuRedundancyHandlerInterface* redundancy)
    : Layer(type, kForwardRouting), redundancy_(redundancy)
{}

// Both ports are dereferenced, so a disconnect needs a source as well. Connecting input 3 to
// output 7 and then disconnecting output 7 leaves one entry, the disconnect, at the position of
// the first change.
void HighSpeedLayer::addSwitchChange(PhysicalPort* source, PhysicalPort* destination, bool connect)
{
    const change_entry_t entry = {source->toPhyIOPort(), destination->toPhyIOPort(), connect};
    if (!isTouched(entry.destination)) {
        changes_.push_back(entry);
        markTouched(entry.destination);
        return;
    }
    change_entry_t* existing = findChange(entry.destination);
    if (existing != nullptr) {
        *existing = entry;
    }
}

void HighSpeedLayer::performChanges()
{
    // Cleared before the early returns, so a push that does nothing also reports no refusals.
    refused_.clear();
    if (redundancy_ != nullptr && redundancy_->getMode() == kPassiveMode) {
        return;
    }
    if (router_ == nullptr) {
        return;
    }
    PortConfigInterface* configurator = getPortConfigInterface();
    for (const change_entry_t& change : changes_) {
        const PortType destinationType = typeOf(change.destination);
        const unsigned short destination = numberOf(change.destination);
        if (change.connect) {
            if (configurator != nullptr) {
                // The destination takes over the settings of its new source before the router is
                // told to connect the two.
                configurator->setPortConfig(
                    destinationType, destination,
                    configurator->getPortConfig(typeOf(change.source), numberOf(change.source)));
            }
            router_->connect(numberOf(change.source), destination);
        } else {
            if (configurator != nullptr) {
                configurator->setPortConfig(destinationType, destination, nullptr);
            }
            // The recorded source is not passed on; the output number identifies what to
            // disconnect.
            router_->disconnect(0, destination);
        }
    }
    if (!changes_.empty()) {
        // The connects and disconnects above are committed together, and with an empty list
        // neither the commit nor the status refresh takes place.
        for (unsigned output : router_->commit()) {
            // Only the main port bits are kept. Without the input bit the value reads as an
            // output, which matches the PhyIO form used in the change list.
            refused_.push_back(static_cast<uint16_t>(output & PhysicalPort::kMainPortMask));
        }
        // Switching does not alter what the inputs detect, so only the outputs are worked out
        // again.
        updatePortStatusCrosspoint(false);
    }
}

unsigned short HighSpeedLayer::getNumberOfSourcePorts() const
{
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    return crosspoint != nullptr ? crosspoint->getNumberOfInputPorts() : 0;
}

unsigned short HighSpeedLayer::getNumberOfDestinationPorts() const
{
    const PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    return crosspoint != nullptr ? crosspoint->getNumberOfOutputPorts() : 0;
}

// Requires a crosspoint, which the caller has checked. The result tells whether the shown status
// of an input changed, not merely its flag.
bool HighSpeedLayer::refreshSources(std::vector<PhysicalPort*>& changed)
{
    if (router_ == nullptr) {
        return false;
    }
    const unsigned char* signals = router_->getInputSignalStatus();
    // An input the router does not report on has no signal; never read
    // beyond the router's array.
    const unsigned reported = signals != nullptr ? router_->getInputPortCount() : 0;
    PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    for (unsigned i = 1; i <= getNumberOfSourcePorts(); ++i) {
        PhysicalPort* input = crosspoint->getPhysicalPort(PORT_INPUT, static_cast<uint16_t>(i), 0);
        if (input != nullptr) {
            // Ports count from 1 and the array from 0, so input 1 reads signals[0]. If the router
            // reports 16 of 20 inputs, inputs 17 to 20 are set to no signal.
            setSignal(input, i <= reported && signals[i - 1] != 0, changed);
        }
    }
    return !changed.empty();
}

void HighSpeedLayer::refreshDestinations(std::vector<PhysicalPort*>& changed)
{
    PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    for (unsigned i = 1; i <= getNumberOfDestinationPorts(); ++i) {
        PhysicalPort* output =
            crosspoint->getPhysicalPort(PORT_OUTPUT, static_cast<uint16_t>(i), 0);
        if (output == nullptr) {
            continue;
        }
        // An output has no detection of its own here: its flag follows from its source, so the
        // source flags must be up to date first. An output without a source gets no signal.
        const std::vector<PhysicalPort*> sources = crosspoint->getSourcesConnectedToPort(output);
        bool wanted = false;
        if (!sources.empty()) {
            // These layers allow one source per destination, so more than one means the routing
            // state is inconsistent. It is printed, and the first source decides.
            if (sources.size() > 1) {
                std::fputs("Unexpected internal error!\n", stdout);
            }
            // Signal at the source is not enough, since mute on either end blocks it. If input 3
            // has signal and feeds outputs 1 and 2, and output 2 is muted, output 1 is flagged and
            // output 2 is not.
            wanted = sources.front()->getPortStatus().getPortStatusXP() &&
                     !sources.front()->isMuted(ROLE_SOURCE) && !output->isMuted(ROLE_DESTINATION);
        }
        setSignal(output, wanted, changed);
    }
}

void HighSpeedLayer::updatePortStatusCrosspoint(bool fromSources)
{
    PhysicalCrosspoint* crosspoint = getPhysicalCrosspoint();
    if (crosspoint == nullptr) {
        return;
    }
    // The rooms to tell are collected under the mutex as well: a room may
    // rebind its ports on another thread while this runs.
    std::vector<XpPropertyUpdateInterface*> receivers;
    {
        // A push arrives here inside a transaction that already holds this mutex, which works
        // because the mutex is recursive.
        LockGuard guard(crosspoint->getMutex());
        std::vector<PhysicalPort*> changed;
        if (fromSources && !refreshSources(changed)) {
            return;
        }
        refreshDestinations(changed);
        for (const PhysicalPort* port : changed) {
            // One physical port may be bound in several rooms. A room with two changed ports is
            // listed twice and therefore notified twice.
            for (const LogicalPort* logical : port->getAssignedLogicalPorts()) {
                const LogicalCrosspoint* room = logical->getLogicalCrosspoint();
                XpPropertyUpdateInterface* receiver =
                    room != nullptr ? room->getPropertyUpdateInterface() : nullptr;
                if (receiver != nullptr) {
                    receivers.push_back(receiver);
                }
            }
        }
    }
    // Runs even when no room has to be told, but not when the pass over the inputs ended early.
    updateHDCP();
    const LayerType_t type = getLayerType();
    for (XpPropertyUpdateInterface* receiver : receivers) {
        receiver->updateSourcePortStatus(type);
        receiver->updateDestinationPortStatus(type);
        receiver->updateForBX2Client();
    }
}
