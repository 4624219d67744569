/*
 * Looks names up by using the layer type as the index into two parallel tables, so both must keep
 * the order of the enum: LAYER_IR, 4, is the fifth entry.
 */
#include "routing/LayerType.h"

namespace {

const char* const kNames[kLayerTypeCount] = {"VIDEO",  "AUDIO", "RETAUDIO",
                                             "SERIAL", "IR",    "USBKVM"};
const char* const kMixedCaseNames[kLayerTypeCount] = {"Video",  "Audio", "RetAudio",
                                                      "Serial", "Ir",    "UsbKvm"};

}  // namespace

const char* getLayerTypeName(LayerType_t type)
{
    return type < kLayerTypeCount ? kNames[type] : "";
}

const char* getLayerTypeNameP(LayerType_t type)
{
    return type < kLayerTypeCount ? kMixedCaseNames[type] : "";
}
