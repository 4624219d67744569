#pragma once

#include "edid/CeaDataBlockBase.h"
#include "edid/CeaShortAudioDescriptor.h"

// Audio data block (tag 1): 3-byte short audio descriptors.
class CeaAudioDataBlock
{
public:
    static constexpr unsigned kMaxDescriptors = 10;

    explicit CeaAudioDataBlock(unsigned char* block) : base_(block) {}
    explicit CeaAudioDataBlock(CeaDataBlockBase base) : base_(base) {}

    void initialize() { base_.initialize(CeaDataBlockBase::audio); }
    unsigned getDescriptorCount() const;
    // Makes room for one more descriptor, which the caller then fills.
    bool addNewDescriptor();
    CeaShortAudioDescriptor getDescriptor(unsigned i) const;
    bool isValid() const;
    CeaDataBlockBase getBase() const { return base_; }

private:
    CeaDataBlockBase base_;
};
