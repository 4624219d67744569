/*
 * Ties the video layer to an optional HDCP manager; without one, an HDCP update does nothing.
 */
#include "routing/VideoLayer.h"

PortConfigInterface* VideoLayer::portConfigInterface = nullptr;

VideoLayer::VideoLayer(CpuRedundancyHandlerInterface* redundancy, HDCPManagerInterface* hdcpManager)
    : HighSpeedLayer(LAYER_VIDEO, redundancy), hdcpManager_(hdcpManager)
{}

void VideoLayer::updateHDCP()
{
    if (hdcpManager_ != nullptr) {
        hdcpManager_->setHDCP();
    }
}
