#pragma once

// Images built through the EDID views the way the factory generator builds
// its images, for the byte-exact tests and the cross-check with an
// independent decoder.

#include "edid/Edid.h"

namespace EdidTestImages {

// A single-link DVI image with one 640x480 timing (factory entry 1's shape).
void buildDvi(Edid edid);
// The universal HDMI image with every audio format (factory entry 44).
void buildUniversalHdmi(Edid edid);
// An HDMI 2 image with HDR and an uncounted DisplayID block holding a
// 5120x1440 timing (factory entry 133's shape).
void buildHdmi2WithDisplayId(Edid edid);
// An HDMI 2 image with 4:2:0 blocks, latencies, 3D and CEA detailed timings.
void buildHdmi2With420(Edid edid);

}  // namespace EdidTestImages
