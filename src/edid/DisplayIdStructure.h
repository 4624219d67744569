#pragma once

#include "edid/DisplayIdDataBlockBase.h"
#include "edid/DisplayIdDetailedTimingDataBlock.h"
#include "edid/DisplayIdProductIdentificationDataBlock.h"
#include "runtime/ErrorCode.h"

// A DisplayID 1.2 section in a 128-byte EDID extension block (tag 0x70):
// header in bytes 1-4, data blocks from byte 5, the section checksum in
// byte 126 and the EDID block checksum in byte 127.
class DisplayIdStructure
{
public:
    static constexpr unsigned kBlockSize = 128;
    static constexpr unsigned char kTag = 0x70;
    static constexpr unsigned char kVersion = 0x12;
    static constexpr unsigned kFirstDataBlock = 5;
    static constexpr unsigned char kSectionRoom = 121;
    // addDataBlock keeps one byte of the room free.
    static constexpr unsigned kMaxDataBlockBytes = 120;
    // The last data block offset a walk looks at.
    static constexpr unsigned kLastBlockOffset = 117;

    enum DisplayProductPrimaryUseCase : unsigned char {
        sameAsBase = 0,
        testStructure = 1,
        genericDisplay = 2,
        television = 3,
        desktopProductivity = 4,
        desktopGaming = 5,
        presentation = 6,
        virtualReality = 7,
        augmentedReality = 8,
    };

    explicit DisplayIdStructure(unsigned char* block) : data_(block), appended_(0) {}

    void initialize();
    void recalculateChsum();
    bool isChsumValid() const;
    bool isValid() const;
    unsigned char getVersion() const { return data_[1]; }
    unsigned char getProductPrimaryUseCase() const { return data_[3]; }
    void setProductPrimaryUseCase(unsigned char useCase) { data_[3] = useCase; }

    [[nodiscard]] ErrorCode addDataBlock(DisplayIdDataBlockBase block);
    bool hasDataBlock(DisplayIdDataBlockBase::BlockTag tag) const;
    unsigned getDataBlockOffset(DisplayIdDataBlockBase::BlockTag tag) const;
    DisplayIdProductIdentificationDataBlock getProductIdentificationDataBlock() const;
    DisplayIdDetailedTimingDataBlock getDetailedTimingDataBlock() const;

private:
    // Calls visit(offset) for each data block of the walk until it returns true;
    // gives the offset it stopped at, or -1.
    template <typename Visit>
    int walk(Visit visit) const;
    DisplayIdDataBlockBase blockAt(unsigned offset) const;

    unsigned char* data_;
    unsigned char appended_;
};
