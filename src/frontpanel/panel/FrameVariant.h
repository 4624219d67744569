#pragma once

#include <QtGlobal>

// The frames differ in their preset buttons; the daemon's root property
// PartNumber tells which one the panel serves. Exactly two variants exist.
struct FrameVariant
{
    static constexpr int kPresetButtonType = 4;
    static constexpr int kPresetButtons = 24;

    quint32 partNumber;
    // Not 0: the frame has preset buttons.
    int type;

    int presetButtonCount() const { return type == kPresetButtonType ? kPresetButtons : 0; }
};

extern const FrameVariant kDefaultFrameVariant;
extern const FrameVariant kPresetButtonFrameVariant;

// The 24-button variant for its part number, the default one for any other.
const FrameVariant* frameVariantOfPartNumber(quint32 partNumber);
