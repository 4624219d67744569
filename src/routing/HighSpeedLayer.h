#pragma once

#include "routing/CrosspointHardwareInterface.h"
#include "routing/Layer.h"
#include "routing/PortAssignmentMatrix.h"

class CpuRedundancyHandlerInterface;

// The base of the VIDEO and AUDIO layers: inputs feed outputs, one source
// per destination, with mute. It drives a hardware router and refreshes the
// ports' crosspoint signal flags from the router's signal detection.
class HighSpeedLayer : public Layer
{
public:
    ~HighSpeedLayer() override = default;

    // At most one entry per destination, in the order destinations were
    // first touched; the last change to a destination wins, whatever its
    // kind. Keeping an earlier connect over a later disconnect would leave a
    // muted output passing signal while its status reads muted.
    void addSwitchChange(PhysicalPort* source, PhysicalPort* destination, bool connect) override;
    // Per entry the configurator first, then the router; one commit for the
    // whole list, whose refused outputs become the refused destinations.
    // Nothing happens in redundancy mode 1 or without a router.
    void performChanges() override;
    // Nothing calls it; it changes nothing.
    virtual void configureCrosspoint(PortAssignmentMatrix<PhysicalPort>* /*matrix*/) {}

    // Not owned; none until set.
    void setRouter(CrosspointHardwareInterface* router) { router_ = router; }
    CrosspointHardwareInterface* getXpHardwareInterface() const { return router_; }

    // fromSources: the once-a-second pass over the inputs, which goes on to
    // the outputs only when an input's shown status changed. Otherwise only
    // the outputs are brought in line with their sources. The rooms showing
    // a changed port are told after the crosspoint's mutex is released.
    void updatePortStatusCrosspoint(bool fromSources);

    unsigned short getNumberOfSourcePorts() const;
    unsigned short getNumberOfDestinationPorts() const;

protected:
    HighSpeedLayer(LayerType_t type, CpuRedundancyHandlerInterface* redundancy);

    // After a refresh of the outputs; only the VIDEO layer acts on it.
    virtual void updateHDCP() {}

private:
    static const Attributes kForwardRouting;

    bool refreshSources(std::vector<PhysicalPort*>& changed);
    void refreshDestinations(std::vector<PhysicalPort*>& changed);

    CrosspointHardwareInterface* router_ = nullptr;
    CpuRedundancyHandlerInterface* redundancy_;
};
