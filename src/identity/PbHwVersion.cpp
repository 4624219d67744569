/*
 * Reads and writes the parts of a hardware version as single bytes over a protobuf message, and
 * compares and prints them. The getters fetch a field through read() and narrow it, and both
 * comparison and text are built on the getters, so they see the narrowed values. The setters write
 * through message() without a null test: they rely on the value holding a message, either its own
 * or the wrapped one that the constructor asserts.
 */
#include "identity/PbHwVersion.h"

#include <cassert>

namespace PbUid2 {

PbHwVersion::PbHwVersion(Brennix::Uid2::HwVersion* wrapped) : PbValue(wrapped)
{
    assert(wrapped != nullptr);
}

PbHwVersion::~PbHwVersion() = default;

PbHwVersion& PbHwVersion::operator=(const PbHwVersion& other)
{
    copyFrom(other);
    return *this;
}

PbHwVersion& PbHwVersion::operator=(const PbHwVersion* other)
{
    // Null leaves the current content as it is; it does not clear it.
    if (other != nullptr) {
        copyFrom(*other);
    }
    return *this;
}

unsigned char PbHwVersion::getMajorVersion() const
{
    // The cast keeps the low 8 bits, so a stored 258 reads as 2.
    return static_cast<unsigned char>(read().majorversion());
}

void PbHwVersion::setMajorVersion(unsigned char major)
{
    message()->set_majorversion(major);
}

unsigned char PbHwVersion::getMinorVersion() const
{
    return static_cast<unsigned char>(read().minorversion());
}

void PbHwVersion::setMinorVersion(unsigned char minor)
{
    message()->set_minorversion(minor);
}

bool PbHwVersion::hasSmdVariant() const
{
    // Presence is kept apart from the value: a variant set to 0 is present, though its getter
    // returns the same 0 as for an absent one.
    return read().has_smdvariant();
}

unsigned char PbHwVersion::getSmdVariant() const
{
    return static_cast<unsigned char>(read().smdvariant());
}

void PbHwVersion::setSmdVariant(unsigned char variant)
{
    message()->set_smdvariant(variant);
}

bool PbHwVersion::hasThdVariant() const
{
    return read().has_thdvariant();
}

unsigned char PbHwVersion::getThdVariant() const
{
    return static_cast<unsigned char>(read().thdvariant());
}

void PbHwVersion::setThdVariant(unsigned char variant)
{
    message()->set_thdvariant(variant);
}

bool PbHwVersion::hasProductVariant() const
{
    return read().has_productvariant();
}

unsigned char PbHwVersion::getProductVariant() const
{
    return static_cast<unsigned char>(read().productvariant());
}

void PbHwVersion::setProductVariant(unsigned char variant)
{
    message()->set_productvariant(variant);
}

bool PbHwVersion::hasModdingVariant() const
{
    return read().has_moddingvariant();
}

unsigned char PbHwVersion::getModdingVariant() const
{
    return static_cast<unsigned char>(read().moddingvariant());
}

void PbHwVersion::setModdingVariant(unsigned char variant)
{
    message()->set_moddingvariant(variant);
}

bool PbHwVersion::operator==(const PbHwVersion& other) const
{
    return getMajorVersion() == other.getMajorVersion() &&
           getMinorVersion() == other.getMinorVersion() &&
           getSmdVariant() == other.getSmdVariant() && getThdVariant() == other.getThdVariant() &&
           getProductVariant() == other.getProductVariant() &&
           getModdingVariant() == other.getModdingVariant();
}

bool PbHwVersion::operator==(const PbHwVersion* other) const
{
    // Null equals no version, and testing it first keeps the dereference valid.
    return other != nullptr && *this == *other;
}

std::string PbHwVersion::toSttring() const
{
    std::string text =
        "V" + std::to_string(getMajorVersion()) + std::to_string(getMinorVersion()) + "_";
    for (unsigned char variant :
         {getSmdVariant(), getThdVariant(), getProductVariant(), getModdingVariant()}) {
        // The sum is an int and wraps at 256 before it becomes a character: variant 2 gives "C",
        // while 200 gives 265, cut to character code 9.
        text += static_cast<char>(static_cast<unsigned char>('A' + variant));
    }
    return text;
}

}  // namespace PbUid2
