#pragma once

// The framing every CEA-861 data block shares: a header byte with the tag
// code (bits 7-5) and the number of bytes that follow (bits 4-0), for tag 7
// an extended tag byte, then the content.
//
// Besides the block pointer the view knows its room: how many bytes from
// the header byte on belong to the buffer it was made over. A block found
// in an extension block gets the rest of its data block area; a block built
// in a scratch buffer the largest size a header can describe (32 bytes, so
// a scratch buffer must hold that many); a view over the shared zero bytes
// of a failed look-up gets none. Reads never go past the block or its room,
// and writes never past its room, whatever the length byte says.
class CeaDataBlockBase
{
public:
    static constexpr unsigned kMaxSize = 32;
    static constexpr unsigned kRawLengthLimit = 32;

    enum CeaDataBlockTag_t : unsigned char {
        none = 0,
        audio = 1,
        video = 2,
        vendorSpecific = 3,
        speakerAllocation = 4,
        vesaDisplayTransferCharacteristic = 5,
        extended = 7,
    };

    enum CeaExtendedTag_t : unsigned char {
        videoCapability = 0,
        vendorSpecificVideo = 1,
        vesaDisplayDevice = 2,
        vesaVideoTimingBlockExtension = 3,
        hdmiVideoReserved = 4,
        colorimetry = 5,
        hdrStaticMetadata = 6,
        videoFormatPreference = 13,
        yCbCr420Video = 14,
        yCbCr420CapabilityMap = 15,
        miscellaneousAudioReserved = 16,
        vendorSpecificAudio = 17,
        hdmiAudio = 18,
        infoFrame = 32,
        unknownExtendedTag = 255,
    };

    explicit CeaDataBlockBase(unsigned char* block);
    CeaDataBlockBase(unsigned char* block, unsigned room);

    void initialize(CeaDataBlockTag_t tag);
    void initialize() { initialize(none); }
    void initializeExtended(CeaExtendedTag_t extendedTag);

    unsigned char getLenRaw() const { return data_[0] & 0x1Fu; }
    unsigned char getContentLength() const;
    bool setContentLength(unsigned n);
    CeaDataBlockTag_t getTag() const;
    void setTag(CeaDataBlockTag_t tag);
    CeaExtendedTag_t getExtendedTag() const;

    unsigned char* getContent() const { return data_ + contentOffset(); }
    const unsigned char* getContentConst() const { return data_ + contentOffset(); }
    unsigned char* getData() const { return data_; }
    unsigned getRoom() const { return room_; }

    bool copyTo(unsigned char* dst, unsigned room) const;
    void setBit(unsigned index, unsigned mask, bool on);
    bool isBitsSet(unsigned index, unsigned mask) const;
    bool isValid() const;

    // Content byte access within the content length and the room: reads
    // beyond give 0, writes beyond change nothing (and give false).
    unsigned char getContentByte(unsigned index) const;
    bool setContentByte(unsigned index, unsigned value);
    bool isContentByteInside(unsigned index) const;
    // The content bytes that lie inside the room (the content length for
    // every block that fits its buffer).
    unsigned getContentLengthInside() const;
    // Zeroes the whole content.
    void clearContent();

private:
    bool isExtendedTag() const { return (data_[0] >> 5) == extended; }
    unsigned contentOffset() const { return isExtendedTag() ? 2u : 1u; }

    unsigned char* data_;
    unsigned char room_;
};
