/*
 * Builds the children of the ETHERNET node in one pass over a fixed table. Each row names a switch
 * and a port; the constructor sends rows of switch 0 down the 88E6176 path and the rest down the
 * 88E6193X path, and both take the switch from the network object and attach a child under the
 * row's name.
 */
#include "network/EthernetNode.h"

#include "network/EthernetNetwork.h"
#include "network/Marvell88E6193XSwitchPortNode.h"
#include "network/Marvell88EE6176SwitchPortNode.h"

#include <memory>

const EthernetNode::Port EthernetNode::kPorts[kPortCount] = {
    {"UP1", 0, 0},    {"CECU", 0, 1},   {"LS2", 0, 2}, {"LS4", 0, 3}, {"LS1", 0, 4},
    {"TRUNK1", 0, 5}, {"TRUNK2", 1, 0}, {"IB1", 1, 1}, {"OB6", 1, 2}, {"OB4", 1, 3},
    {"OB2", 1, 4},    {"IB6", 1, 5},    {"IB4", 1, 6}, {"IB2", 1, 7}, {"TRUNK3", 1, 10},
    {"LOOP1", 2, 0},  {"OB5", 2, 1},    {"OB3", 2, 2}, {"OB1", 2, 3}, {"IB5", 2, 4},
    {"IB3", 2, 5},    {"LS3", 2, 6},    {"UP3", 2, 7}, {"UP2", 2, 8}, {"TRUNK4", 2, 9},
    {"LOOP2", 2, 10},
};

EthernetNode::EthernetNode(EthernetLinkHandlerThread* linkThread, EthernetNetwork* network)
    : Bx3Node(kName), network_(network)
{
    for (const Port& entry : kPorts) {
        if (entry.switchIndex == 0) {
            if (!addSwitch6176Port(entry, linkThread)) {
                // Ends the whole build, not just this switch: the rows of switches 1 and 2 come
                // later in the table, so none of them gets a child either.
                return;
            }
        } else {
            addSwitch6193XPort(entry);
        }
    }
}

EthernetNode::~EthernetNode() = default;

bool EthernetNode::addSwitch6176Port(const Port& entry, EthernetLinkHandlerThread* linkThread)
{
    return Marvell88EE6176SwitchPortNode::addPortNode(this, network_->getSwitch6176(), entry.port,
                                                      entry.name, linkThread);
}

void EthernetNode::addSwitch6193XPort(const Port& entry)
{
    Marvell88E6193X* switch6193X = network_->getSwitch6193X(entry.switchIndex);
    // A missing switch counts as a missing port: the row is skipped and the loop goes on.
    Marvell88E6193XSwitchPort* port =
        switch6193X != nullptr ? switch6193X->getSwitchPort(entry.port) : nullptr;
    // A port the driver lacks has nothing to show.
    if (port != nullptr) {
        addChildNode(std::make_shared<Marvell88E6193XSwitchPortNode>(entry.name, port));
    }
}
