#include "frontpanel/panel/FrameVariant.h"

namespace {
constexpr quint32 kPresetButtonPartNumber = 73402203;
// The simulated 4-slot frame's (the chassis simulation's record carries it).
constexpr quint32 kFourSlotPartNumber = 12345604;
constexpr int kFourSlotPorts = 4;
}  // namespace

const FrameVariant kDefaultFrameVariant = {0, 0, FrameVariant::kLayout24Ports, 24, 24, true};
const FrameVariant kPresetButtonFrameVariant = {kPresetButtonPartNumber,
                                                FrameVariant::kPresetButtonType,
                                                FrameVariant::kLayout24Ports,
                                                24,
                                                24,
                                                true};
// Four video inputs and outputs: the first four sources and destinations
// of the 24-port buttons (the simulated chassis has the three button
// panels, and its terminal names their buttons so); no motherboard,
// control panel or power combiner health nodes.
const FrameVariant kFourSlotFrameVariant = {
    kFourSlotPartNumber, 0, FrameVariant::kLayout24Ports, kFourSlotPorts, kFourSlotPorts, false};

const FrameVariant* frameVariantOfPartNumber(quint32 partNumber)
{
    switch (partNumber) {
        case kPresetButtonPartNumber:
            return &kPresetButtonFrameVariant;
        case kFourSlotPartNumber:
            return &kFourSlotFrameVariant;
        default:
            return &kDefaultFrameVariant;
    }
}
