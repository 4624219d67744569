#pragma once

#include "edid/CeaShortAudioDescriptor.h"
#include "edid/EdidOld.h"

#include <string>

// One 256-byte image of the older EDID model (a base block and one
// extension), held by value. Whatever its bytes say, nothing here reads or
// writes outside them.
class EdidOld::EdidData
{
public:
    static constexpr unsigned kSize = FactoryEdidList::edidLength;
    // Audio descriptors that fit between byte 4 and the checksum of a CEA
    // block, counting no headers: more than any block holds.
    static constexpr unsigned kMaxAudioDescriptors = (127 - 4) / CeaShortAudioDescriptor::kSize;
    // "%ux%u@%u.%uHz" at its longest: 12-bit sizes, a 16-bit clock over a
    // total of one pixel.
    static constexpr unsigned kTimingTextLength = sizeof("4095x4095@655350000.99Hz") - 1;
    static constexpr unsigned kPnpIdLength = 3;
    static constexpr unsigned kNameLength = 13;
    // getName: "%.3s;" the timing ";%.13s;" and every audio format with its
    // comma (the last comma's place holds the NUL).
    static constexpr unsigned kNameSize =
        kPnpIdLength + 1 + kTimingTextLength + 1 + kNameLength + 1 +
        kMaxAudioDescriptors * CeaShortAudioDescriptor::kFormatTextSize + 1;
    // getNameLines: the longer of "%.3s %.13s" and the timing, and a NUL.
    static constexpr unsigned kNameLineSize =
        (kTimingTextLength > kPnpIdLength + 1 + kNameLength ? kTimingTextLength
                                                            : kPnpIdLength + 1 + kNameLength) +
        1;

    // A zero image.
    EdidData();
    // A copy of the 256 bytes at image (a zero image for null).
    explicit EdidData(const unsigned char* image);

    // Header, base checksum, and the second block's checksum when byte 126
    // counts it.
    bool isValid() const;
    // Byte 127, and byte 255 when byte 126 counts the second block.
    void calcCheckSum();
    bool compress(CompressedEdid_t* out) const;

    // text holds kNameSize bytes: "invalid", "-" without a first detailed
    // timing, else "BXR;1920x1080@60.0Hz;Name;" and the audio formats of a
    // CEA block with basic audio ("2chLPCM,DD").
    void getName(unsigned char* text) const;
    std::string getName() const;
    // text holds kNameLineSize bytes: line 0 "BXR Name", line 1
    // "1920x1080@60.0Hz"; "invalid" and "-" as getName; "" for other lines.
    void getNameLines(unsigned char* text, unsigned char line) const;
    // False, with a zero record, without a CEA block of revision 2 or later.
    bool parseCEA(DisplayCapabilities* capabilities) const;
    // Removes the first vendor-specific data block of the CEA block and
    // closes the gap; false when there is none.
    bool stripHdmiSupport();

    operator unsigned char*() { return data_; }
    operator const unsigned char*() const { return data_; }
    EdidData& operator*() { return *this; }
    const EdidData& operator*() const { return *this; }

private:
    struct TimingText
    {
        unsigned hActive;
        unsigned vActive;
        unsigned wholeHz;
        unsigned hundredthsHz;
    };

    bool hasCeaBlock() const;
    // The CEA block when it is counted, of revision 2 or later, with data
    // blocks before its detailed timings; else null.
    unsigned char* readableCeaBlock() const;
    bool isFirstTimingAbsent() const;
    // Writes "invalid" or "-" when the image gives no summary.
    bool printUnreadable(char* text, unsigned size) const;
    TimingText describeFirstTiming() const;
    void getMonitorName(char* name) const;
    // Appends "fmt," for each audio format at text, within room; gives the
    // characters written.
    unsigned printAudioFormats(char* text, unsigned room) const;
    // The views take plain pointers; the const members only read through them.
    unsigned char* bytes() const { return const_cast<unsigned char*>(data_); }

    unsigned char data_[kSize];
};
