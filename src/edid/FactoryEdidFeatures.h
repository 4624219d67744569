#pragma once

#include <cstdint>

// The 16-bit feature word of a factory catalogue entry: interface, universal
// class, audio and the optional capabilities, read as bit fields.
class FactoryEdidFeatures
{
public:
    static constexpr unsigned char INTERFACE_UNKNOWN = 0;
    static constexpr unsigned char INTERFACE_VGA = 1;
    static constexpr unsigned char INTERFACE_DVI = 2;
    static constexpr unsigned char INTERFACE_DVI_DL = 3;
    static constexpr unsigned char INTERFACE_HDMI = 4;
    static constexpr unsigned char INTERFACE_DP = 5;
    static constexpr unsigned char INTERFACE_HDMI2 = 6;

    // A universal class other than UNIV_NO advertises a broad fixed set of
    // formats instead of the entry's own list.
    static constexpr unsigned char UNIV_NO = 0;
    static constexpr unsigned char UNIV_HD = 1;
    static constexpr unsigned char UNIV_4K = 2;
    static constexpr unsigned char UNIV_4K60 = 3;
    static constexpr unsigned char UNIV_UHD60 = 4;

    static constexpr unsigned char CEA_NOAUD = 0;
    static constexpr unsigned char CEA_2CHPCM = 1;
    static constexpr unsigned char CEA_ALLAUD = 2;

    constexpr FactoryEdidFeatures() : word_(0) {}
    constexpr explicit FactoryEdidFeatures(std::uint16_t word) : word_(word) {}

    std::uint16_t getWord() const { return word_; }

    unsigned char interface() const { return field(0, 0x07); }
    unsigned char universal() const { return field(3, 0x07); }
    unsigned char ceaAudio() const { return field(6, 0x03); }
    // The HDMI vendor block announces frame packing for the first format.
    bool support3d() const { return bit(8); }
    bool ycbcr444() const { return bit(9); }
    bool ycbcr422() const { return bit(10); }
    bool deepColor30() const { return bit(11); }
    bool deepColor36() const { return bit(12); }
    // Deep colour in YCbCr 4:4:4 too, and the HDMI Forum block's 4:2:0 deep
    // colour bits.
    bool deepColorYcbcr() const { return bit(13); }
    bool hdr() const { return bit(14); }
    bool displayId() const { return bit(15); }

    bool isUniversal() const { return universal() != UNIV_NO; }
    // INTERFACE_UNKNOWN counts as digital.
    bool isDigital() const { return interface() != INTERFACE_VGA; }
    bool hasCeaExtension() const;
    bool hasDisplayIdExtension() const { return displayId(); }
    bool isHdmi() const;
    unsigned char getRequiredEdidRevision() const;
    const char* getInterfaceString() const;

private:
    unsigned char field(unsigned shift, unsigned mask) const
    {
        return static_cast<unsigned char>((word_ >> shift) & mask);
    }
    bool bit(unsigned n) const { return ((word_ >> n) & 1u) != 0; }

    std::uint16_t word_;
};
