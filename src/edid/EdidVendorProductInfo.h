/*
 * A view over the ten identification bytes of an EDID: it holds just the caller's pointer, so the
 * bytes must outlive it and copies share them. The manufacture year and the model year share one
 * byte. The week byte tells them apart, so setting one replaces the other.
 */
#pragma once

#include <cstdint>

using EdidVendorProductInfoStorage_t = unsigned char;

// Bytes 8-17 of the base block: manufacturer, product code, serial number
// and date of manufacture.
class EdidVendorProductInfo
{
public:
    static constexpr unsigned kSize = 10;
    static constexpr std::uint16_t kFirstYear = 1990;
    // 1990 + 255, the last year one byte can hold.
    static constexpr std::uint16_t kLastYear = 2245;
    static constexpr unsigned char kLastWeek = 54;
    // Stored in place of a week; it lies outside 1-54, so the two cannot be confused.
    static constexpr unsigned char kModelYearFlag = 0xFF;

    explicit EdidVendorProductInfo(EdidVendorProductInfoStorage_t* data) : data_(data) {}

    // Writes the three letters and a NUL (4 bytes).
    void printManufacturerName(unsigned char* out) const;
    bool setManufacturerName(const char* letters);
    bool setManufacturerName(const unsigned char* letters);

    std::uint16_t getProductCode() const;
    void setProductCode(std::uint16_t code);
    std::uint32_t getSerialNumber() const;
    void setSerialNumber(std::uint32_t serial);

    bool isWeekOfManufacureInfoPresent() const;
    bool isModelYearInfoPresent() const;
    unsigned char getWeekOfManufacure() const;
    std::uint16_t getYearOfManufacure() const;
    std::uint16_t getModelYear() const;
    bool setManufactureDate(std::uint16_t year, unsigned char week);
    bool setModelYear(std::uint16_t year);

private:
    static bool isYearEncodable(std::uint16_t year);

    EdidVendorProductInfoStorage_t* data_;
};
