#pragma once

// Established timings III descriptor (tag 0xF7): 44 more timing flags.
class EdidEstablishedTimings3Descriptor
{
public:
    static constexpr unsigned char kVersion = 0x0A;
    static constexpr unsigned kLastFlagByte = 5;

    // High nibble: flag byte 0-5 (descriptor byte 6 + n); low nibble: bit 0-7.
    using EstablishedTiming_t = unsigned char;

    explicit EdidEstablishedTimings3Descriptor(unsigned char* data) : data_(data) {}

    void initialize();
    bool isValid() const;
    bool isTimingSupported(EstablishedTiming_t timing) const;
    void setTimingSupport(EstablishedTiming_t timing, bool on);

private:
    static bool isKnown(EstablishedTiming_t timing);

    unsigned char* data_;
};
