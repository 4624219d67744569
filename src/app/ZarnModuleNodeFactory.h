#pragma once

#include <memory>

class Bx3Node;

// The module nodes of the skeleton's remaining-node step come from the
// health subsystem, which lies above this one: the composition root hands
// the skeleton a factory, and the skeleton keeps the order in which they
// are made, hung into the tree and started.
class ZarnModuleNodeFactory
{
public:
    virtual ~ZarnModuleNodeFactory() = default;

    // The motherboard's HEALTH node over the build's crosspoint.
    virtual std::shared_ptr<Bx3Node> createHsmbHealthNode() = 0;
    virtual std::shared_ptr<Bx3Node> createHsmbFanControlNode() = 0;
    virtual std::shared_ptr<Bx3Node> createCecuHealthNode() = 0;
    virtual std::shared_ptr<Bx3Node> createPowerTrayFanControlNode() = 0;
    virtual std::shared_ptr<Bx3Node> createPowerTrayHealthNode(bool trayOne) = 0;
    // A FANCONTROL node made above, once it hangs in the tree: loads its
    // persisted values and starts its ticks.
    virtual void initFanControlNode(const std::shared_ptr<Bx3Node>& node) = 0;
};
