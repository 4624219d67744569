#pragma once

#include "network/BasicEthernetPhyNode.h"
#include "network/Marvell88EE6176SwitchPort.h"
#include "network/SwitchCounterProperty.h"

#include <array>
#include <cstdint>
#include <memory>

class EthernetLinkHandlerThread;
class Marvell88EE6176;

// A port of the 88E6176: the PHY node of its PHY, and the port's traffic
// counters read from the switch at every GET. "refreshAll" stores every
// counter anew and announces those that changed.
class Marvell88EE6176SwitchPortNode : public BasicEthernetPhyNode
{
public:
    static constexpr unsigned kCounterCount = 14;
    static const SwitchCounterProperty::Row kCounters[kCounterCount];

    // Neither pointer is owned.
    Marvell88EE6176SwitchPortNode(BasicEthernetPhy* phy, Marvell88EE6176SwitchPort* port,
                                  bool changeable, const char* name);
    ~Marvell88EE6176SwitchPortNode() override;

    // The caller hands the node to a shared pointer when it adds it to the
    // tree, registers it with the link polling and calls init().
    static Marvell88EE6176SwitchPortNode* createNode(BasicEthernetPhy* phy,
                                                     Marvell88EE6176SwitchPort* port,
                                                     bool changeable, const char* name);
    // The node of one port of the switch, not changeable, added under parent
    // (which owns it), registered with the link polling when there is one,
    // then initialised; false when the switch lacks the PHY or the port.
    static bool addPortNode(Bx3Node* parent, Marvell88EE6176* switch6176, uint8_t portNumber,
                            const char* name, EthernetLinkHandlerThread* linkThread);

private:
    [[nodiscard]] Bx3ErrorCodes_t refreshAll(ArgumentList* arguments, char* result,
                                             unsigned int size);

    Marvell88EE6176SwitchPort* port_;
    std::array<std::unique_ptr<SwitchCounterProperty>, kCounterCount> counters_;
    ObjectMethod<Marvell88EE6176SwitchPortNode> refreshAll_;
};
