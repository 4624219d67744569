/*
 * Edits a three-byte audio descriptor in place and turns its format into text. Byte 0 packs the
 * format code and channel count, byte 1 the sample rates, and byte 2 a payload kept as given.
 * Every write first asks writable(), so the descriptor that CeaExtension marks as a dummy stays
 * unchanged.
 */
#include "edid/CeaShortAudioDescriptor.h"

#include "edid/CeaExtension.h"
#include "edid/EdidBits.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char kLinearPcm = 1;

// Texts of the format codes 2 to 14.
constexpr const char* kFormatNames[] = {"DD",  "MPEG1", "MP3",    "MPEG2", "AAC", "DTS",   "ATRAC",
                                        "DSD", "DD+",   "DTS-HD", "MLP",   "DST", "WMAPro"};
constexpr unsigned kFirstNamedCode = 2;

}  // namespace

bool CeaShortAudioDescriptor::writable() const
{
    return !CeaExtension::isDummyDescriptor(data_);
}

bool CeaShortAudioDescriptor::initialize(unsigned char formatCode)
{
    if (!writable()) {
        return false;
    }
    // Zeroed before the code is checked, so a refused code returns false but leaves an empty
    // descriptor.
    std::memset(data_, 0, kSize);
    return setFormatCode(formatCode);
}

void CeaShortAudioDescriptor::loadFrom(const AudioDescriptor_t* descriptor)
{
    if (writable() && descriptor != nullptr) {
        std::memcpy(data_, descriptor->bytes, kSize);
    }
}

bool CeaShortAudioDescriptor::isValid() const
{
    // Format code 0 marks an empty entry, and the top bit of the first two bytes must be clear.
    return getFormatCode() != 0 && (data_[0] & 0x80u) == 0 && (data_[1] & 0x80u) == 0;
}

bool CeaShortAudioDescriptor::setFormatCode(unsigned char code)
{
    if (code == 0 || code >= kFormatCodeLimit || !writable()) {
        return false;
    }
    // The code sits in bits 6 to 3, so 2 becomes 0x10 and the channel bits stay.
    EdidBits::replace(&data_[0], 0x78, static_cast<unsigned>(code) << 3);
    return true;
}

bool CeaShortAudioDescriptor::setMaxChannelCount(unsigned char channels)
{
    if (channels == 0 || channels > kMaxChannels || !writable()) {
        return false;
    }
    // Stored as one less: six channels are written as 5.
    EdidBits::replace(&data_[0], 0x07, channels - 1u);
    return true;
}

bool CeaShortAudioDescriptor::isSampleRateSupported(unsigned mask) const
{
    // True only if every rate in the mask is supported.
    return (data_[1] & mask) == mask;
}

void CeaShortAudioDescriptor::setSampleRateSupport(unsigned mask, bool on)
{
    if (writable()) {
        // The mask leaves out bit 7, which isValid() needs clear.
        EdidBits::set(&data_[1], mask & 0x7Fu, on);
    }
}

void CeaShortAudioDescriptor::setPayload(unsigned char payload)
{
    if (writable()) {
        data_[2] = payload;
    }
}

unsigned CeaShortAudioDescriptor::printFormatCodeStr(char* out) const
{
    const unsigned code = getFormatCode();
    if (code == kLinearPcm) {
        // The buffer must hold kFormatTextSize characters, as that is the bound given here.
        const int written = std::snprintf(out, kFormatTextSize, "%uchLPCM",
                                          static_cast<unsigned>(getMaxChannelCount()));
        return written > 0 ? static_cast<unsigned>(written) : 0u;
    }
    // Wraps around for codes 0 and 1, which the test below refuses. Code 9 gives index 7, "DSD";
    // code 15 gives 13, one past the table, and so an empty text.
    const unsigned index = code - kFirstNamedCode;
    if (code < kFirstNamedCode || index >= sizeof(kFormatNames) / sizeof(kFormatNames[0])) {
        out[0] = 0;
        return 0;
    }
    std::strcpy(out, kFormatNames[index]);
    return static_cast<unsigned>(std::strlen(out));
}
