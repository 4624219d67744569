#pragma once

#include "edid/Edid.h"

// Rewrites an image for another input kind. toAnalog and toDvi drop the
// CEA block (count 0, first extension block cleared) and resum the image;
// toDp and toHdmi leave it as it is.
class EdidConverter
{
public:
    static void toAnalog(Edid edid);
    static void toDvi(Edid edid);
    static void toDp(Edid edid);
    static void toHdmi(Edid edid);
};
