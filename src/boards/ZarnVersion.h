#pragma once

#include <cstdint>
#include <string>

// A firmware package version: major, minor, hotfix and build (in package
// files the release-candidate number), 8 bits each, packed into one word
// with the major in the top byte, so versions order by the packed value.
// Its text form is "v1.2.3b4"; any one character separates the numbers and
// each keeps its low 8 bits. A text that does not match as a whole, or has
// a number above 2147483647, is the zero value, which is lower than every
// other version and counts as nightly.
class ZarnVersion
{
public:
    ZarnVersion() = default;
    explicit ZarnVersion(const std::string& text);
    ZarnVersion(uint8_t major, uint8_t minor, uint8_t hotfix, uint8_t build);
    virtual ~ZarnVersion() = default;
    ZarnVersion(const ZarnVersion&) = default;
    ZarnVersion& operator=(const ZarnVersion&) = default;
    ZarnVersion& operator=(const std::string& text);

    uint32_t getVersionData() const { return packed_; }
    std::string getVersionAsFormattedString() const;
    // v0.0.255b255, or a build 0 whose hotfix is not 255.
    bool isNightly() const;

    bool operator==(const ZarnVersion& other) const { return packed_ == other.packed_; }
    bool operator!=(const ZarnVersion& other) const { return packed_ != other.packed_; }
    bool operator<(const ZarnVersion& other) const { return packed_ < other.packed_; }
    bool operator>(const ZarnVersion& other) const { return packed_ > other.packed_; }
    bool operator<=(const ZarnVersion& other) const { return packed_ <= other.packed_; }
    bool operator>=(const ZarnVersion& other) const { return packed_ >= other.packed_; }
    bool operator==(const std::string& text) const { return *this == ZarnVersion(text); }
    bool operator!=(const std::string& text) const { return *this != ZarnVersion(text); }
    bool operator<(const std::string& text) const { return *this < ZarnVersion(text); }
    bool operator>(const std::string& text) const { return *this > ZarnVersion(text); }
    bool operator<=(const std::string& text) const { return *this <= ZarnVersion(text); }
    bool operator>=(const std::string& text) const { return *this >= ZarnVersion(text); }

private:
    uint8_t part(unsigned int shift) const { return static_cast<uint8_t>(packed_ >> shift); }

    uint32_t packed_ = 0;
};
