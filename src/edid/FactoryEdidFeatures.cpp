/*
 * Derives from the interface and universal fields of the feature word what the generators branch
 * on.
 */
#include "edid/FactoryEdidFeatures.h"

bool FactoryEdidFeatures::hasCeaExtension() const
{
    const unsigned char i = interface();
    return i == INTERFACE_HDMI || i == INTERFACE_DP || i == INTERFACE_HDMI2;
}

bool FactoryEdidFeatures::isHdmi() const
{
    return interface() == INTERFACE_HDMI || interface() == INTERFACE_HDMI2;
}

// A universal entry needs revision 4 whatever its interface.
unsigned char FactoryEdidFeatures::getRequiredEdidRevision() const
{
    return interface() == INTERFACE_DP || isUniversal() ? 4 : 3;
}

// The 3-bit field can also hold 7, which has no name and reads as "UNKN".
const char* FactoryEdidFeatures::getInterfaceString() const
{
    static const char* const kNames[] = {"UNKN", "VGA", "DVI", "DVIDL", "HDMI", "DP", "HDMI2"};
    const unsigned char i = interface();
    return i < sizeof(kNames) / sizeof(kNames[0]) ? kNames[i] : kNames[0];
}
