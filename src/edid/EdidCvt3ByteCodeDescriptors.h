/*
 * Wraps an 18-byte descriptor and hands out views of its CVT codes, which write straight into the
 * same bytes.
 */
#pragma once

#include "edid/EdidCvt3ByteCode.h"

// CVT 3-byte code descriptor (tag 0xF8): four CVT timing codes.
class EdidCvt3ByteCodeDescriptors
{
public:
    static constexpr unsigned char kVersion = 1;
    static constexpr unsigned kCodeCount = 4;

    explicit EdidCvt3ByteCodeDescriptors(unsigned char* data) : data_(data) {}

    void initialize();
    bool isValid() const;
    unsigned char getVersion() const { return data_[5]; }
    void setVersion(unsigned char version) { data_[5] = version; }
    EdidCvt3ByteCode getDescriptor(unsigned i) const
    {
        // The index wraps, so 5 returns code 1. The last code starts at 6 + 3 * 3 = 15 and ends
        // with the descriptor.
        return EdidCvt3ByteCode(data_ + 6 + EdidCvt3ByteCode::kSize * (i % kCodeCount));
    }

private:
    unsigned char* data_;
};
