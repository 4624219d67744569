#pragma once

#include "network/EthernetNode.h"
#include "objecttree/Bx3Node.h"

class EthernetLinkHandlerThread;
class SablefinEthernetNetwork;

// "ETHERNET" of the four-slot frame: one PHY node per used port of its two
// 88E6176 switches, in the order of sableFinPortTable, none changeable (no
// Enabled or Mode). The drivers know their PHYs and ports without asking
// the switches, so the node is whole even when no switch answers.
//
// Built whole, its port nodes initialised, before the caller adds it under
// MANAGEMENT: the port texts are stored under "ETHERNET/<port>". The link
// polling refers to the port nodes and must stop before they go.
class SablefinEthernetNode : public Bx3Node
{
public:
    static constexpr const char* kName = EthernetNode::kName;
    static constexpr unsigned kPortCount = 9;
    // The rows of the 16-slot fabric's table: {node name, switch, port}.
    using Port = EthernetNode::Port;
    static const Port sableFinPortTable[kPortCount];

    // A null thread registers nothing. Neither is owned; the network must
    // outlive the node.
    SablefinEthernetNode(EthernetLinkHandlerThread* linkThread, SablefinEthernetNetwork* network);
    ~SablefinEthernetNode() override;

private:
    // False when the switch lacks the PHY or the port: the table ends there.
    bool addPort(const Port& entry, EthernetLinkHandlerThread* linkThread);

    SablefinEthernetNetwork* network_;
};
