#pragma once

// What the boards need of the EDID memory: the image each input port
// emulates, to push at a board's initialisation, and a home for the EDIDs
// that output boards learn from their sinks. The EDID subsystem implements
// it; the composition root hands it to the board manager.
class EdidHandlerInterface
{
public:
    // Room for the full image text: 384 bytes as 768 hexadecimal digits and
    // the terminator.
    static constexpr unsigned int kImageTextSize = 769;

    virtual ~EdidHandlerInterface() = default;

    // The kept image of input port portIndex (0-based) as 768 upper-case
    // hexadecimal digits and a terminator in out (at least kImageTextSize
    // bytes); out stays untouched for a port that does not exist.
    virtual void getEmulatedEdid(unsigned int portIndex, char* out) = 0;
    // An output board's sink EDID: the 512-digit EDID text (bytes 0-255)
    // and the DisplayID section (252 digits, or empty) of output port
    // dynamicIndex (0-based). Texts that are no such image are refused.
    virtual void storeDynamicEdid(unsigned int dynamicIndex, const char* edidText,
                                  const char* displayIdText) = 0;
};
