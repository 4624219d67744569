#pragma once

#include "edid/Edid.h"
#include "edid/LegacyFactoryEdidTables.h"

// The legacy factory EDID generator: turns one entry of a legacy table into
// an EDID 1.4 image, a base block and, for entries with a short video
// descriptor, a CEA-861 block counted in byte 126. Beside the current
// generator; nothing in the daemon uses it. Keeps nothing between calls.
class LegacyFactoryEdidGenerator
{
public:
    // manufacturerId: three upper-case letters, kept by pointer. Over the
    // built-in tables.
    explicit LegacyFactoryEdidGenerator(const unsigned char* manufacturerId);
    LegacyFactoryEdidGenerator(const unsigned char* manufacturerId,
                               LegacyFactoryEdidTables::Table table);

    // False, leaving the image untouched, for an index beyond the table
    // (above 116 in the built-in one) and for an entry without a first
    // timing that fits a detailed timing descriptor.
    bool getFactoryEdid(Edid* edid, unsigned index) const;
    bool getFactoryEdid(Edid* edid, const LegacyEdidEntry& entry) const;

    // Clears the image and writes its base block but for the extension
    // count and the checksum: the older EDID model's images share it.
    // False, leaving the image untouched, as above.
    bool writeBaseBlock(Edid edid, const LegacyEdidEntry& entry) const;

private:
    const unsigned char* manufacturerId_;
    LegacyFactoryEdidTables::Table table_;
};
