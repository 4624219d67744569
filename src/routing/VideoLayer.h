#pragma once

#include "routing/HDCPManagerInterface.h"
#include "routing/HighSpeedLayer.h"

// The VIDEO layer: its router is the crosspoint chip pair (or the 4-slot
// stand-in), its configurator the video port configurator.
class VideoLayer : public HighSpeedLayer
{
public:
    // Set once by the crosspoint start-up; none until then. Board threads
    // read it.
    static PortConfigInterface* portConfigInterface;

    // Neither is owned; either may be none.
    VideoLayer(CpuRedundancyHandlerInterface* redundancy, HDCPManagerInterface* hdcpManager);

    PortConfigInterface* getPortConfigInterface() const override { return portConfigInterface; }
    void updateHDCP() override;

private:
    HDCPManagerInterface* hdcpManager_;
};
