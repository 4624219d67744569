#pragma once

#include "HwVersion.pb.h"
#include "identity/HwVersionInterface.h"
#include "identity/PbValue.h"

#include <string>

namespace PbUid2 {

// A hardware version over a Brennix.Uid2.HwVersion message. Every part is
// 8 bits wide here; an unset variant reads 0.
class PbHwVersion : public PbValue<HwVersionInterface, Brennix::Uid2::HwVersion>
{
public:
    PbHwVersion() = default;
    // The message is never null.
    explicit PbHwVersion(Brennix::Uid2::HwVersion* wrapped);
    PbHwVersion(const PbHwVersion& other) = default;
    ~PbHwVersion() override;

    // Full copies into this value's own (or wrapped) message.
    PbHwVersion& operator=(const PbHwVersion& other);
    PbHwVersion& operator=(const PbHwVersion* other);

    unsigned char getMajorVersion() const override;
    void setMajorVersion(unsigned char major) override;
    unsigned char getMinorVersion() const override;
    void setMinorVersion(unsigned char minor) override;
    bool hasSmdVariant() const override;
    unsigned char getSmdVariant() const override;
    void setSmdVariant(unsigned char variant) override;
    bool hasThdVariant() const override;
    unsigned char getThdVariant() const override;
    void setThdVariant(unsigned char variant) override;
    bool hasProductVariant() const override;
    unsigned char getProductVariant() const override;
    void setProductVariant(unsigned char variant) override;
    bool hasModdingVariant() const override;
    unsigned char getModdingVariant() const override;
    void setModdingVariant(unsigned char variant) override;

    // All six parts equal, an unset variant equal to 0.
    bool operator==(const PbHwVersion& other) const;
    bool operator==(const PbHwVersion* other) const;

    // "V", major and minor in decimal, "_", then one letter per variant
    // (SMD, THD, product, modding): "A" plus the variant, cut to 8 bits.
    // Major 1, minor 2 and no variants read "V12_AAAA".
    std::string toSttring() const;
};

}  // namespace PbUid2
