/*
 * Fills a CEA block from one legacy entry: header flags first, then the video, audio, speaker and
 * HDMI data blocks in that order, and finally the detailed timing start and the checksum. The
 * overload taking an index only fetches the entry from its table; the static one does the writing
 * and needs no generator object.
 */
#include "edid/LegacyCeaExtensionGenerator.h"

#include "edid/FactoryEdidFeatures.h"

// The entry's audio byte is handed on as the catalogue's audio class.
static_assert(LegacyEdidEntry::kNoAudio == FactoryEdidFeatures::CEA_NOAUD &&
                  LegacyEdidEntry::kTwoChannelPcm == FactoryEdidFeatures::CEA_2CHPCM &&
                  LegacyEdidEntry::kAllAudio == FactoryEdidFeatures::CEA_ALLAUD,
              "legacy audio values");

namespace {

void appendLegacyVideo(CeaExtension* cea, const LegacyEdidEntry& entry)
{
    // The video block is put together here, so that it has its final length when it is added to
    // the extension.
    unsigned char scratch[CeaDataBlockBase::kMaxSize] = {};
    CeaVideoDataBlock video(scratch);
    video.initialize();
    // The universal list gives 28 one-byte descriptors, within the 31 payload bytes a CEA data
    // block can hold.
    if (entry.svd == LegacyEdidEntry::kUniversalList) {
        for (unsigned char svd : LegacyCeaExtensionGenerator::CeaSvdAll) {
            video.addVideoDescriptor(CeaShortVideoDescriptor(svd));
        }
    } else {
        video.addVideoDescriptor(CeaShortVideoDescriptor(entry.svd));
    }
    cea->addDataBlock(video.getBase());
}

void appendLegacyHdmi(CeaExtension* cea, const LegacyEdidEntry& entry)
{
    // Sized for the universal case, the most getHdmiVics writes.
    unsigned char vics[LegacyEdidEntry::kUniversalHdmiVicCount] = {};
    CeaExtensionGenerator::HdmiBlock_t block = {};
    block.vics = vics;
    block.vicCount = entry.getHdmiVics(vics);
    block.support3d = entry.hasFeature(LegacyEdidEntry::k3d);
    // Either 3D or a single HDMI VIC is enough to need the video part of the vendor block.
    block.hdmiVideo = block.support3d || block.vicCount > 0;
    block.deepColor30 = entry.hasFeature(LegacyEdidEntry::kDeepColor30);
    block.deepColor36 = entry.hasFeature(LegacyEdidEntry::kDeepColor36);
    block.deepColorYcbcr = entry.hasFeature(LegacyEdidEntry::kDeepColorYcbcr);
    block.maxTmdsClockMhz = CeaExtensionGenerator::getMaxTmdsClockMhz(
        block.vicCount, entry.getLargestDescriptorClock(), block.deepColor30, block.deepColor36);
    CeaExtensionGenerator::appendHdmiVendorSpecificDataBlock(cea, block);
}

}  // namespace

LegacyCeaExtensionGenerator::LegacyCeaExtensionGenerator()
    : table_(LegacyFactoryEdidTables::builtIn())
{}

LegacyCeaExtensionGenerator::LegacyCeaExtensionGenerator(LegacyFactoryEdidTables::Table table)
    : table_(table)
{}

bool LegacyCeaExtensionGenerator::getFactoryCeaExtension(CeaExtension* cea, unsigned index) const
{
    LegacyEdidEntry entry{};
    // The entry is used only once the look-up has filled it.
    return table_.getEntry(index, &entry) && getFactoryCeaExtension(cea, entry);
}

bool LegacyCeaExtensionGenerator::getFactoryCeaExtension(CeaExtension* cea,
                                                         const LegacyEdidEntry& entry)
{
    if (cea == nullptr || entry.svd == 0) {
        return false;
    }
    cea->initialize(0);
    cea->setUnderscanItByDefault(true);
    cea->setBasicAudioSupport(true);
    cea->setYCrCb444Support(entry.hasFeature(LegacyEdidEntry::kYcbcr444));
    cea->setYCrCb422Support(entry.hasFeature(LegacyEdidEntry::kYcbcr422));
    appendLegacyVideo(cea, entry);
    CeaExtensionGenerator::appendAudioDataBlock(cea, entry.audio);
    CeaExtensionGenerator::appendSpeakerAllocationDataBlock(cea, FactoryEdidFeatures::CEA_ALLAUD);
    appendLegacyHdmi(cea, entry);
    // The start offset depends on the data blocks, so it follows the last of them; the checksum
    // covers both and comes last.
    cea->setDetailedTimingAreaStartToMinimum();
    cea->recalculateChsum();
    return true;
}
