#pragma once

// The kinds of signal a frame can switch. The numbers index per-layer tables
// and are stored in the database, so they never change. Only VIDEO and AUDIO
// layers are ever created.
enum LayerType_t : unsigned char {
    LAYER_VIDEO = 0,
    LAYER_AUDIO = 1,
    LAYER_RETAUDIO = 2,
    LAYER_SERIAL = 3,
    LAYER_IR = 4,
    LAYER_USBKVM = 5,
    // The answer of a failed name lookup.
    LAYER_NONE = 6,
};

constexpr unsigned kLayerTypeCount = 6;

// The protocol name ("VIDEO": node names, database values, command
// arguments) and the mixed-case name ("Video": property names of presets).
// Both are "" for LAYER_NONE and anything out of range.
const char* getLayerTypeName(LayerType_t type);
const char* getLayerTypeNameP(LayerType_t type);
