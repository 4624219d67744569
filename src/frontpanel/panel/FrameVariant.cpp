#include "frontpanel/panel/FrameVariant.h"

namespace {
constexpr quint32 kPresetButtonPartNumber = 73402203;
}  // namespace

const FrameVariant kDefaultFrameVariant = {0, 0};
const FrameVariant kPresetButtonFrameVariant = {kPresetButtonPartNumber,
                                                FrameVariant::kPresetButtonType};

const FrameVariant* frameVariantOfPartNumber(quint32 partNumber)
{
    return partNumber == kPresetButtonPartNumber ? &kPresetButtonFrameVariant
                                                 : &kDefaultFrameVariant;
}
