#include "edid/CeaAudioDataBlock.h"

#include "edid/CeaExtension.h"

namespace {

// Ten descriptors fill 30 of the 31 bytes a header can count.
constexpr unsigned kLastLengthWithRoom = 28;

}  // namespace

unsigned CeaAudioDataBlock::getDescriptorCount() const
{
    return base_.getContentLengthInside() / CeaShortAudioDescriptor::kSize;
}

bool CeaAudioDataBlock::addNewDescriptor()
{
    const unsigned length = base_.getContentLength();
    if (length > kLastLengthWithRoom) {
        return false;
    }
    return base_.setContentLength(length + CeaShortAudioDescriptor::kSize);
}

// An index past the end gives the first descriptor, or the shared zero bytes
// when there is none, so that no view reaches past the block.
CeaShortAudioDescriptor CeaAudioDataBlock::getDescriptor(unsigned i) const
{
    const unsigned count = getDescriptorCount();
    if (count == 0) {
        return CeaShortAudioDescriptor(CeaExtension::dummyDescriptorBytes());
    }
    const unsigned index = i < count ? i : 0u;
    return CeaShortAudioDescriptor(base_.getContent() + CeaShortAudioDescriptor::kSize * index);
}

bool CeaAudioDataBlock::isValid() const
{
    if (base_.getTag() != CeaDataBlockBase::audio ||
        base_.getContentLength() % CeaShortAudioDescriptor::kSize != 0 ||
        getDescriptorCount() * CeaShortAudioDescriptor::kSize != base_.getContentLength()) {
        return false;
    }
    for (unsigned i = 0; i < getDescriptorCount(); ++i) {
        if (!getDescriptor(i).isValid()) {
            return false;
        }
    }
    return true;
}
