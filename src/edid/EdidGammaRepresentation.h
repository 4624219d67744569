#pragma once

// One gamma byte (base block byte 23, or a white point's): gamma × 100 − 100,
// 0xFF when no gamma is given.
class EdidGammaRepresentation
{
public:
    static constexpr unsigned char kNotGiven = 0xFF;

    explicit EdidGammaRepresentation(unsigned char* data) : data_(data) {}

    bool isInformationPresent() const { return *data_ != kNotGiven; }
    void clear() { *data_ = kNotGiven; }
    float get() const;
    bool set(float gamma);
    unsigned char getBinary() const { return *data_; }
    void setBinary(unsigned char binary) { *data_ = binary; }

private:
    unsigned char* data_;
};
