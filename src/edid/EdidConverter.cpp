/*
 * Turns an EDID image into an analog or DVI one by editing it in place, then dropping its
 * extension.
 */
#include "edid/EdidConverter.h"

#include <cstring>

void EdidConverter::toAnalog(Edid edid)
{
    EdidBasicDisplayInfo display = edid.getBasicDisplayInfo();
    display.setAnalogVideoInputDefinition(EdidBasicDisplayInfo::level0,
                                          EdidBasicDisplayInfo::blankLevelIsBlack, false, true,
                                          true, false);
    display.setAnalogColorType(EdidBasicDisplayInfo::rgbColor);
    // Runs last so that the checksum is computed over the changed display bytes too.
    toDvi(edid);
}

void EdidConverter::toDvi(Edid edid)
{
    edid.setExtensionCount(0);
    // Writes the whole second block, so the image buffer must hold at least two blocks even when
    // it has no extension.
    std::memset(edid.getData() + Edid::kBlockSize, 0, Edid::kBlockSize);
    edid.recalculateChecksum();
}

void EdidConverter::toDp(Edid) {}

void EdidConverter::toHdmi(Edid) {}
