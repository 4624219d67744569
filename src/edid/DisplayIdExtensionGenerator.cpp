/*
 * Fills a DisplayID section with a product identification block and a timing block, each built in
 * a local buffer and then handed to addDataBlock. The checksum is recalculated last, once both
 * blocks are in place. A block refused on the way ends the call with code 1 and leaves the section
 * partly built.
 */
#include "edid/DisplayIdExtensionGenerator.h"

const unsigned char DisplayIdExtensionGenerator::vendorId[3] = {'B', 'X', 'R'};

namespace {

constexpr unsigned kFailed = 1;

}  // namespace

ErrorCode DisplayIdExtensionGenerator::getFactoryDisplayIdExtension(
    DisplayIdStructure* section, FactoryEdidFeatures,
    const FactoryEdidDescriptors::TimingAndColorspace_t* timings) const
{
    if (section == nullptr || timings == nullptr) {
        return ErrorCode(kFailed);
    }
    section->initialize();
    section->setProductPrimaryUseCase(DisplayIdStructure::television);

    // The buffer has the full 258 bytes because a block view made from a pointer alone assumes
    // that much room.
    unsigned char product[DisplayIdDataBlockBase::kMaxSize] = {};
    DisplayIdProductIdentificationDataBlock identification(product);
    identification.initialize();
    if (identification.setVendorId(vendorId).hasError() ||
        identification.setProductName(vendorId, sizeof(vendorId)).hasError() ||
        section->addDataBlock(identification.getBase()).hasError()) {
        return ErrorCode(kFailed);
    }

    unsigned char timingBytes[DisplayIdDataBlockBase::kMaxSize] = {};
    DisplayIdDetailedTimingDataBlock block(timingBytes);
    block.initialize();
    // The list must end with a kNoTiming entry. More than 12 timings fail the call, as one block
    // holds no more.
    for (unsigned i = 0; timings[i].timing != FactoryDetailedTimings::kNoTiming; ++i) {
        DisplayIdTypeIDetailedTimingDescriptor descriptor;
        descriptor.fillWithFactoryTiming(FactoryDetailedTimings::getTimingInfo(timings[i].timing));
        descriptor.setPreferredDetailedTiming(i == 0);
        if (block.addDetailedTimingDescriptor(descriptor).hasError()) {
            return ErrorCode(kFailed);
        }
    }
    if (section->addDataBlock(block.getBase()).hasError()) {
        return ErrorCode(kFailed);
    }
    section->recalculateChsum();
    return ErrorCode::ok;
}
