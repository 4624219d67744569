#pragma once

// Register access to the chips of one card, for the debug protocol. Card,
// chip, page and register address are 8-bit on the chips; a transfer moves
// at most 255 bytes and never runs past the last register of a page.
class DebugProtocolCard
{
public:
    static constexpr unsigned int kMaxSelector = 255;       // card, chip, page, address
    static constexpr unsigned int kRegistersPerPage = 256;  // address + length stays within

    virtual ~DebugProtocolCard() = default;

    // The chip's name; null when the card has no such chip.
    virtual const char* DebugProtocol__ChipName(unsigned char card, unsigned char chip) = 0;
    // Bytes transferred; 0 is a failure.
    virtual unsigned int DebugProtocol__Read(unsigned char card, unsigned char chip,
                                             unsigned char page, unsigned char address,
                                             unsigned char length, unsigned char* data) = 0;
    virtual unsigned int DebugProtocol__Write(unsigned char card, unsigned char chip,
                                              unsigned char page, unsigned char address,
                                              unsigned char length, unsigned char* data) = 0;

    // The entry points of the debug server. A value that does not fit its
    // 8 bits is refused (null, 0) rather than cut: cut, it would name another
    // chip or register and report that access as this one.
    virtual const char* DebugProtocol__ChipName(unsigned int card, unsigned int chip);
    virtual unsigned int DebugProtocol__Read(unsigned int card, unsigned int chip,
                                             unsigned int page, unsigned int address,
                                             unsigned char length, unsigned char* data);
    virtual unsigned int DebugProtocol__Write(unsigned int card, unsigned int chip,
                                              unsigned int page, unsigned int address,
                                              unsigned char length, unsigned char* data);

    // Whether a transfer of `length` bytes at `address` is one the chips take.
    static bool fitsPage(unsigned int address, unsigned int length);

protected:
    static bool fits(unsigned int value) { return value <= kMaxSelector; }
};
