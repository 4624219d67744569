#pragma once

#include "app/ZarnModuleNodeFactory.h"

// The health subsystem's module nodes for the skeleton: the HEALTH nodes of
// the motherboard (over the crosspoint the crosspoint start-up made), the
// controller module and the two power trays, and the two FANCONTROL nodes.
// Made after the poller and the crosspoint start-up.
class DaemonModuleNodes : public ZarnModuleNodeFactory
{
public:
    std::shared_ptr<Bx3Node> createHsmbHealthNode() override;
    std::shared_ptr<Bx3Node> createHsmbFanControlNode() override;
    std::shared_ptr<Bx3Node> createCecuHealthNode() override;
    std::shared_ptr<Bx3Node> createPowerTrayFanControlNode() override;
    std::shared_ptr<Bx3Node> createPowerTrayHealthNode(bool trayOne) override;
    void initFanControlNode(const std::shared_ptr<Bx3Node>& node) override;
};
