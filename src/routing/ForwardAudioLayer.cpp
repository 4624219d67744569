/*
 * Binds the shared high-speed routing to the audio layer type; the configurator pointer starts
 * empty.
 */
#include "routing/ForwardAudioLayer.h"

PortConfigInterface* ForwardAudioLayer::portConfigInterface = nullptr;

ForwardAudioLayer::ForwardAudioLayer(CpuRedundancyHandlerInterface* redundancy)
    : HighSpeedLayer(LAYER_AUDIO, redundancy)
{}
