/*
 * Creates one child node for each row of a fixed port table, taking the switch drivers from the
 * network object, which has to exist before the node is constructed.
 */
#include "network/SablefinEthernetNode.h"

#include "network/Marvell88EE6176SwitchPortNode.h"
#include "network/SablefinEthernetNetwork.h"

#include <memory>

const SablefinEthernetNode::Port SablefinEthernetNode::sableFinPortTable[kPortCount] = {
    {"CECU", 0, 0}, {"UP1", 0, 1}, {"UP2", 0, 2}, {"TRUNK1", 0, 4}, {"OB1", 1, 0},
    {"IB1", 1, 1},  {"OB2", 1, 2}, {"IB2", 1, 3}, {"TRUNK2", 1, 4},
};

SablefinEthernetNode::SablefinEthernetNode(EthernetLinkHandlerThread* linkThread,
                                           SablefinEthernetNetwork* network)
    : Bx3Node(kName), network_(network)
{
    // The first failure ends the loop but keeps the nodes already added: if UP2 failed, only CECU
    // and UP1 would be present.
    for (const Port& entry : sableFinPortTable) {
        if (!addPort(entry, linkThread)) {
            return;
        }
    }
}

SablefinEthernetNode::~SablefinEthernetNode() = default;

bool SablefinEthernetNode::addPort(const Port& entry, EthernetLinkHandlerThread* linkThread)
{
    return Marvell88EE6176SwitchPortNode::addPortNode(this, network_->getSwitch(entry.switchIndex),
                                                      entry.port, entry.name, linkThread);
}
