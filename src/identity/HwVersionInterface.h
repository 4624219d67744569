/*
 * Abstract access to a hardware version, one number at a time. Major and minor are read without a
 * presence query, while each variant number has one, so that an absent variant can be told from
 * variant 0. The interface offers no call that removes a variant once it is set.
 */
#pragma once

namespace PbUid2 {

// A hardware version: major and minor number and four variant numbers.
class HwVersionInterface
{
public:
    virtual ~HwVersionInterface() = default;

    virtual unsigned char getMajorVersion() const = 0;
    virtual void setMajorVersion(unsigned char major) = 0;
    virtual unsigned char getMinorVersion() const = 0;
    virtual void setMinorVersion(unsigned char minor) = 0;
    virtual bool hasSmdVariant() const = 0;
    virtual unsigned char getSmdVariant() const = 0;
    virtual void setSmdVariant(unsigned char variant) = 0;
    virtual bool hasThdVariant() const = 0;
    virtual unsigned char getThdVariant() const = 0;
    virtual void setThdVariant(unsigned char variant) = 0;
    virtual bool hasProductVariant() const = 0;
    virtual unsigned char getProductVariant() const = 0;
    virtual void setProductVariant(unsigned char variant) = 0;
    virtual bool hasModdingVariant() const = 0;
    virtual unsigned char getModdingVariant() const = 0;
    virtual void setModdingVariant(unsigned char variant) = 0;
};

}  // namespace PbUid2
