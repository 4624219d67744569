#pragma once

#include <QtGlobal>

// The frames differ in their preset buttons and in their size; the
// daemon's root property PartNumber tells which one the panel serves. Three
// variants exist: the 24-port frame with preset buttons, the simulated
// 4-slot frame, and the default one (a 24-port frame without preset
// buttons) for every other part number.
struct FrameVariant
{
    static constexpr int kPresetButtonType = 4;
    static constexpr int kPresetButtons = 24;
    // The buttons' layout (a frame type of createFrameLayout).
    static constexpr int kLayout24Ports = 4;

    quint32 partNumber;
    // Not 0: the frame has preset buttons.
    int type;
    // The layout of the button panels, and how many of its sources and
    // destinations the frame has: a button for a port beyond them is no
    // port button.
    int layoutType;
    int sources;
    int destinations;
    // The motherboard, the control panel and the power combiner report
    // their health.
    bool chassisHealth;

    int presetButtonCount() const { return type == kPresetButtonType ? kPresetButtons : 0; }
};

extern const FrameVariant kDefaultFrameVariant;
extern const FrameVariant kPresetButtonFrameVariant;
extern const FrameVariant kFourSlotFrameVariant;

// The 24-button variant or the 4-slot one for their part numbers, the
// default one for any other.
const FrameVariant* frameVariantOfPartNumber(quint32 partNumber);
