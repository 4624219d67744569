#pragma once

// A CEA-861 video identification code.
using CeaVic_t = unsigned char;

// One short video descriptor byte: a VIC, with bit 7 as the native flag for
// VICs up to 64.
class CeaShortVideoDescriptor
{
public:
    static constexpr CeaVic_t kLastNativeFlagVic = 64;
    static constexpr CeaVic_t kLastValidVic = 107;

    // isNative() results.
    static constexpr unsigned char kNotNative = 0;
    static constexpr unsigned char kNative = 1;
    static constexpr unsigned char kNoNativeFlag = 2;

    CeaShortVideoDescriptor(CeaVic_t vic, bool native);
    explicit CeaShortVideoDescriptor(unsigned char raw) : data_(raw) {}

    unsigned char getData() const { return data_; }
    unsigned char isNative() const;
    CeaVic_t getCeaVic() const;
    bool isValid() const;

private:
    unsigned char data_;
};
