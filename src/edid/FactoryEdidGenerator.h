#pragma once

#include "edid/Edid.h"
#include "edid/FactoryEdidDescriptors.h"

#include <cstdint>

// Turns one factory catalogue entry into its 384-byte image: the base
// block, a CEA-861 block for HDMI and DisplayPort entries, and for entries
// with the DisplayID feature a DisplayID block in the third block that the
// extension count leaves out. Deterministic: one entry always gives the same
// bytes. Keeps nothing between calls and writes only the image it is given,
// so generators may run on several threads, each on its own image.
class FactoryEdidGenerator
{
public:
    using TimingAndColorspace_t = FactoryEdidDescriptors::TimingAndColorspace_t;

    // manufacturerId: three upper-case letters, kept by pointer.
    // useCatalogueNames false names the non-universal images after their
    // interface and factory number instead.
    FactoryEdidGenerator(const unsigned char* manufacturerId, bool useCatalogueNames);

    // Entry 0 clears the image and succeeds.
    bool getFactoryEdid(Edid* edid, FactoryEdidDescriptors::FactoryEdid_t entry) const;
    // False for an empty list (image untouched) and when no timing gave a
    // detailed timing descriptor (image partly written).
    bool getFactoryEdid(Edid* edid, const TimingAndColorspace_t* timings,
                        FactoryEdidFeatures features, const unsigned char* name,
                        std::uint32_t factoryNumber) const;
    // The table's entry at index; false when index >= count.
    bool getFactoryEdid(Edid* edid, unsigned index,
                        const FactoryEdidDescriptors::FactoryEdid_t* table, unsigned count) const;

    // Non-universal images then announce the established 640x480 at 60 Hz.
    void setVesaPnPCompatibility(bool on) { vesaPnpCompatibility_ = on; }

    // Shared with the legacy generator. The manufacturer (when given),
    // product code and serial number 0, made in 2010 without a week.
    static void writeVendorInfo(Edid edid, const unsigned char* manufacturerId);
    // The eight standard timings of universal images, else all unused.
    static void writeStandardTimings(Edid edid, bool universal);

private:
    void writeBaseBlock(Edid edid, FactoryEdidFeatures features) const;
    bool writeDetailedTimings(Edid edid, const TimingAndColorspace_t* timings) const;
    void writeRangeLimits(Edid edid, const TimingAndColorspace_t* timings,
                          FactoryEdidFeatures features) const;
    void writeName(Edid edid, FactoryEdidFeatures features, const unsigned char* name,
                   std::uint32_t factoryNumber) const;
    void writeExtensions(Edid edid, const TimingAndColorspace_t* timings,
                         FactoryEdidFeatures features) const;

    const unsigned char* manufacturerId_;
    bool useCatalogueNames_;
    bool vesaPnpCompatibility_;
};
