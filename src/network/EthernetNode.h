#pragma once

#include "objecttree/Bx3Node.h"

#include <cstdint>

class EthernetLinkHandlerThread;
class EthernetNetwork;

// "ETHERNET": one child per port of the switch fabric that leads to a board
// slot, an uplink, the controller module, a trunk or a loop, in the order of
// kPorts. The 88E6176 ports are PHY nodes, registered with the link polling
// and initialised here; the 88E6193X ports are read from their switch.
//
// The node is built whole, its PHY nodes initialised, before the caller adds
// it under MANAGEMENT: the port texts are therefore stored under the key
// "ETHERNET/<port>", where databases written by the system hold them. The
// link polling refers to the PHY nodes and must stop before they go.
class EthernetNode : public Bx3Node
{
public:
    static constexpr const char* kName = "ETHERNET";
    static constexpr unsigned kPortCount = 26;
    // Switch 0 is the 88E6176, 1 and 2 the 88E6193X at 0x04 and 0x08.
    struct Port
    {
        const char* name;
        uint8_t switchIndex;
        uint8_t port;
    };
    static const Port kPorts[kPortCount];

    // A null thread registers nothing. The network must exist; its set-up
    // need not have run. Neither is owned.
    EthernetNode(EthernetLinkHandlerThread* linkThread, EthernetNetwork* network);
    ~EthernetNode() override;

private:
    // False when the 88E6176 lacks the port: the table ends there.
    bool addSwitch6176Port(const Port& entry, EthernetLinkHandlerThread* linkThread);
    void addSwitch6193XPort(const Port& entry);

    EthernetNetwork* network_;
};
