#pragma once

// Told of the input ports whose emulated EDID a switch has just changed:
// one port per item of the switch method, every port for switchAll and
// reset. Called under the EDID memory's lock, after "EdidStatus" holds the
// new entry; it must not switch EDIDs itself.
class EdidStatusUpdaterInterface
{
public:
    virtual ~EdidStatusUpdaterInterface() = default;
    // The 0-based input port.
    virtual void updateOne(unsigned port) = 0;
    virtual void updateAll() = 0;
};
