/*
 * Maps the fixed fields of a product identification payload to offsets and byte counts, which read
 * and write check against the block. The fields follow each other without gaps: vendor at 0-2,
 * product at 3-4, serial at 5-8, week at 9 and year at 10, then the name's length at 11.
 * Multi-byte fields travel as raw bytes in stored order, with no conversion to integers.
 */
#pragma once

#include "edid/DisplayIdDataBlockBase.h"
#include "runtime/ErrorCode.h"

// Product identification data block (tag 0x00): vendor, product, serial,
// date and a product name of up to 236 bytes. A field outside the block's
// buffer is refused with code 1, like a name that does not fit.
class DisplayIdProductIdentificationDataBlock
{
public:
    // The fixed fields take 3 + 2 + 4 + 1 + 1 bytes and the name's length byte one more, so this
    // is also the offset of the name's first byte.
    static constexpr unsigned kFixedPayload = 12;
    static constexpr unsigned char kMaxNameLength = 236;

    explicit DisplayIdProductIdentificationDataBlock(unsigned char* block) : base_(block) {}
    explicit DisplayIdProductIdentificationDataBlock(DisplayIdDataBlockBase base) : base_(base) {}

    void initialize();
    bool isValid() const { return base_.isValid(); }

    [[nodiscard]] ErrorCode getVendorId(unsigned char* out) const { return read(0, 3, out); }
    [[nodiscard]] ErrorCode setVendorId(const unsigned char* in) { return write(0, 3, in); }
    [[nodiscard]] ErrorCode getProductId(unsigned char* out) const { return read(3, 2, out); }
    [[nodiscard]] ErrorCode setProductId(const unsigned char* in) { return write(3, 2, in); }
    [[nodiscard]] ErrorCode getSerialNumber(unsigned char* out) const { return read(5, 4, out); }
    [[nodiscard]] ErrorCode setSerialNumber(const unsigned char* in) { return write(5, 4, in); }
    [[nodiscard]] ErrorCode getWeekOfManufacture(unsigned char* out) const
    {
        return read(9, 1, out);
    }
    // Passing the address of a by-value parameter works because write copies the byte before it
    // returns.
    [[nodiscard]] ErrorCode setWeekOfManufacture(unsigned char week) { return write(9, 1, &week); }
    [[nodiscard]] ErrorCode getYearOfManufacture(unsigned char* out) const
    {
        return read(10, 1, out);
    }
    [[nodiscard]] ErrorCode setYearOfManufacture(unsigned char year) { return write(10, 1, &year); }
    [[nodiscard]] ErrorCode setProductName(const unsigned char* name, unsigned char n);
    [[nodiscard]] ErrorCode getProductName(unsigned char* out, unsigned char* outLength,
                                           unsigned char room) const;
    DisplayIdDataBlockBase getBase() const { return base_; }

private:
    [[nodiscard]] ErrorCode read(unsigned offset, unsigned count, unsigned char* out) const;
    [[nodiscard]] ErrorCode write(unsigned offset, unsigned count, const unsigned char* in);

    DisplayIdDataBlockBase base_;
};
