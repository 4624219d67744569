#pragma once

#include "routing/LayerType.h"
#include "routing/Role.h"

// What a room's XP layer node offers the routing engine: it recomputes and
// publishes the room's status texts of one layer when told to.
class XpPropertyUpdateInterface
{
public:
    XpPropertyUpdateInterface() = default;
    virtual ~XpPropertyUpdateInterface() = default;
    XpPropertyUpdateInterface(const XpPropertyUpdateInterface&) = delete;
    XpPropertyUpdateInterface& operator=(const XpPropertyUpdateInterface&) = delete;

    virtual void updateDestinationPortStatus(LayerType_t layer) = 0;
    virtual void updateSourcePortStatus(LayerType_t layer) = 0;
    virtual void updateDestinationConnectionStatus(LayerType_t layer) = 0;
    virtual void updateSourcePortGuiStatus(LayerType_t layer) = 0;
    virtual void updateDestinationPortGuiStatus(LayerType_t layer) = 0;
    // New entry counts of the source (ROLE_SOURCE) or destination port
    // status texts, and of the connection status text.
    virtual void updatePortStatusItemCount(Role /*role*/, unsigned /*count*/) {}
    virtual void updateDestinationConnectionStatusItemCount(unsigned /*count*/) {}
    // Refresh for clients of the older protocol.
    virtual void updateForBX2Client() = 0;
};
