#pragma once

// The factory EDIDs by their number in the catalogue, and the images the
// generator writes for them.
#include "EdidImage.h"
#include "edid/Edid.h"
#include "edid/FactoryEdidDescriptors.h"
#include "edid/FactoryEdidGenerator.h"

#include <gtest/gtest.h>

namespace factory_images {

// The manufacturer the generated images carry.
constexpr unsigned char kBxr[] = {'B', 'X', 'R'};

inline FactoryEdidDescriptors::FactoryEdid_t factoryEntry(unsigned n)
{
    return static_cast<FactoryEdidDescriptors::FactoryEdid_t>(n);
}

inline EdidImage factoryImage(unsigned n, bool catalogueNames = true, bool vesa = false)
{
    FactoryEdidGenerator generator(kBxr, catalogueNames);
    generator.setVesaPnPCompatibility(vesa);
    EdidImage image;
    Edid edid = image.edid();
    EXPECT_TRUE(generator.getFactoryEdid(&edid, factoryEntry(n))) << n;
    return image;
}

}  // namespace factory_images
