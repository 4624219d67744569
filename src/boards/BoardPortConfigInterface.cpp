/*
 * Finds the configurator of a layer that can take the boards' changes, and tells whether a
 * property name belongs to a layer's source configuration. Layers other than video and audio give
 * null and false.
 */
#include "boards/BoardPortConfigInterface.h"

#include "routing/ForwardAudioLayer.h"
#include "routing/VideoLayer.h"

BoardPortConfigInterface* BoardPortConfigInterface::ofLayer(LayerType_t layer)
{
    PortConfigInterface* configurator = layer == LAYER_VIDEO ? VideoLayer::portConfigInterface
                                        : layer == LAYER_AUDIO
                                            ? ForwardAudioLayer::portConfigInterface
                                            : nullptr;
    // Casts across to a second interface of the same object; null stays null.
    return dynamic_cast<BoardPortConfigInterface*>(configurator);
}

bool BoardPortConfigInterface::isConfigProperty(LayerType_t layer, const std::string& property)
{
    if (layer == LAYER_VIDEO) {
        for (const char* name : kVideoConfigProperties) {
            if (property == name) {
                return true;
            }
        }
    } else if (layer == LAYER_AUDIO) {
        for (const char* name : kAudioConfigProperties) {
            if (property == name) {
                return true;
            }
        }
    }
    return false;
}
