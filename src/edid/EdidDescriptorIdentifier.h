/*
 * Names the descriptor kinds and their tag bytes, and maps raw bytes to a kind. Code that must
 * choose a descriptor view can call getDescriptorType() first and branch on the result, while the
 * descriptor classes use the tag constants to write and check byte 3.
 */
#pragma once

// Classifies one 18-byte descriptor of the base block.
class EdidDescriptorIdentifier
{
public:
    static constexpr unsigned kDescriptorSize = 18;

    enum DescriptorType_t : unsigned char {
        dummy = 0,
        string = 1,
        establishedTimings3 = 2,
        cvt3ByteCodes = 3,
        colorManagement = 4,
        standardTimings = 5,
        colorPoint = 6,
        rangeLimits = 7,
        detailedTiming = 8,
        // Covers a bad header as well as an unlisted tag. An all-zero descriptor also ends here,
        // because its tag 0 is not listed.
        invalid = 9,
    };

    // Display descriptor tags (byte 3).
    static constexpr unsigned char kTagSerialNumber = 0xFF;
    static constexpr unsigned char kTagAlphanumeric = 0xFE;
    static constexpr unsigned char kTagRangeLimits = 0xFD;
    static constexpr unsigned char kTagMonitorName = 0xFC;
    static constexpr unsigned char kTagColorPoint = 0xFB;
    static constexpr unsigned char kTagStandardTimings = 0xFA;
    static constexpr unsigned char kTagColorManagement = 0xF9;
    static constexpr unsigned char kTagCvt3ByteCodes = 0xF8;
    static constexpr unsigned char kTagEstablishedTimings3 = 0xF7;
    static constexpr unsigned char kTagDummy = 0x10;

    explicit EdidDescriptorIdentifier(const unsigned char* data) : data_(data) {}

    DescriptorType_t getDescriptorType() const;

private:
    // Read-only and not owned; the bytes are examined anew on each call.
    const unsigned char* data_;
};
