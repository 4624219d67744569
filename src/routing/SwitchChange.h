#pragma once

class PhysicalPort;

// A connection made or removed, which the rooms sharing its ports must learn.
struct SwitchChange
{
    PhysicalPort* source;
    PhysicalPort* destination;
    // false: disconnected.
    bool connect;
};
