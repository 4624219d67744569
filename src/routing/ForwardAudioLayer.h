#pragma once

#include "routing/HighSpeedLayer.h"

// The AUDIO layer: its router is the audio routing in the Ethernet switches,
// its configurator the audio port configurator.
class ForwardAudioLayer : public HighSpeedLayer
{
public:
    // Set once by the crosspoint start-up; none until then. Board threads
    // read it.
    static PortConfigInterface* portConfigInterface;

    // Not owned; may be none.
    explicit ForwardAudioLayer(CpuRedundancyHandlerInterface* redundancy);

    PortConfigInterface* getPortConfigInterface() const override { return portConfigInterface; }
};
