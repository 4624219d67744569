/*
 * Makes the health subsystem's module nodes behind the plain Bx3Node type, so that the caller
 * needs none of the concrete classes. Each create call returns a new node that this object does
 * not keep; a fan control node can then be passed to initFanControlNode for its second step.
 */
#include "daemon/DaemonModuleNodes.h"

#include "health/ZarNPowerTrayFanControlNode.h"
#include "health/ZarnCecuHealthNode.h"
#include "health/ZarnHsmbFanControlNode.h"
#include "health/ZarnHsmbHealthNode.h"
#include "health/ZarnPowerTrayHealthNode.h"
#include "routing/CrosspointInitializer.h"

std::shared_ptr<Bx3Node> DaemonModuleNodes::createHsmbHealthNode()
{
    return std::make_shared<ZarnHsmbHealthNode>(
        CrosspointInitializer::getInstance()->getValidCrosspoint());
}

std::shared_ptr<Bx3Node> DaemonModuleNodes::createHsmbFanControlNode()
{
    return std::make_shared<ZarnHsmbFanControlNode>();
}

std::shared_ptr<Bx3Node> DaemonModuleNodes::createCecuHealthNode()
{
    return std::make_shared<ZarnCecuHealthNode>();
}

std::shared_ptr<Bx3Node> DaemonModuleNodes::createPowerTrayFanControlNode()
{
    return std::make_shared<ZarNPowerTrayFanControlNode>();
}

std::shared_ptr<Bx3Node> DaemonModuleNodes::createPowerTrayHealthNode(bool trayOne)
{
    return std::make_shared<ZarnPowerTrayHealthNode>(trayOne);
}

void DaemonModuleNodes::initFanControlNode(const std::shared_ptr<Bx3Node>& node)
{
    auto* fanControl = dynamic_cast<ZarnFanControlNode*>(node.get());
    // The cast gives null for a null pointer and for a node of another type; both are ignored.
    if (fanControl != nullptr) {
        fanControl->init();
    }
}
