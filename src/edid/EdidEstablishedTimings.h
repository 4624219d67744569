#pragma once

using EdidEstablishedTimingsStorage_t = unsigned char;

// Bytes 35-37 of the base block: 24 flags, timing 0 in bit 7 of byte 35.
class EdidEstablishedTimings
{
public:
    static constexpr unsigned kTimingCount = 24;

    // Numbered in the bit order of the standard; 17-23 are the
    // manufacturer's timings.
    enum EstablishedTiming_t : unsigned char {
        timing720x400at70 = 0,
        timing720x400at88 = 1,
        timing640x480at60 = 2,
        timing640x480at67 = 3,
        timing640x480at72 = 4,
        timing640x480at75 = 5,
        timing800x600at56 = 6,
        timing800x600at60 = 7,
        timing800x600at72 = 8,
        timing800x600at75 = 9,
        timing832x624at75 = 10,
        timing1024x768at87i = 11,
        timing1024x768at60 = 12,
        timing1024x768at70 = 13,
        timing1024x768at75 = 14,
        timing1280x1024at75 = 15,
        timing1152x870at75 = 16,
    };

    explicit EdidEstablishedTimings(EdidEstablishedTimingsStorage_t* data) : data_(data) {}

    bool isTimingSupported(unsigned timing) const;
    void setTimingSupported(unsigned timing, bool on);
    void setEverythingIsSupported();
    void setNothingIsSupported();
    void setEveryNonManufacturerIsSupported();

private:
    EdidEstablishedTimingsStorage_t* data_;
};
