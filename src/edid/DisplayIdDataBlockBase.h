#pragma once

// The header every DisplayID data block shares: tag, revision and payload
// length, then the payload.
//
// Like the CEA data block view it knows its room: a block found in a
// section gets the rest of the section's data block bytes, a block given
// by pointer alone the largest size its header can describe (258 bytes).
// Reads and writes never leave the room.
class DisplayIdDataBlockBase
{
public:
    static constexpr unsigned kHeaderSize = 3;
    static constexpr unsigned kMaxPayload = 255;
    static constexpr unsigned kMaxSize = kHeaderSize + kMaxPayload;

    enum BlockTag : unsigned char {
        productIdentification = 0x00,
        typeIDetailedTiming = 0x03,
        noBlock = 0xFF,
    };

    explicit DisplayIdDataBlockBase(unsigned char* block) : data_(block), room_(kMaxSize) {}
    DisplayIdDataBlockBase(unsigned char* block, unsigned room)
        : data_(block), room_(room < kMaxSize ? room : kMaxSize)
    {}

    unsigned char getTag() const { return data_[0]; }
    void setTag(unsigned char tag) { data_[0] = tag; }
    unsigned char getContentLength() const { return data_[2]; }
    void setContentLength(unsigned char length) { data_[2] = length; }
    unsigned getDataLength() const { return data_[2] + kHeaderSize; }
    unsigned char* getData() const { return data_; }
    unsigned char* getContent() const { return data_ + kHeaderSize; }
    unsigned getRoom() const { return room_; }
    // Whether the payload bytes [offset, offset + count) lie inside the room.
    bool isPayloadInside(unsigned offset, unsigned count) const
    {
        return kHeaderSize + offset + count <= room_;
    }
    bool isValid() const { return data_[0] != noBlock; }
    void initialize(unsigned char tag);
    void initialize() { initialize(noBlock); }

private:
    unsigned char* data_;
    unsigned room_;
};
