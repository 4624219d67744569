#pragma once

#include "FirmwareVersion.pb.h"
#include "identity/FirmwareVersionInterface.h"
#include "identity/PbVersionValue.h"

#include <string>

namespace PbUid2 {

// A firmware image's version over a Brennix.Uid2.FirmwareVersion message,
// or over none (then it reads v0.0.0b0 and ignores every change).
class PbFirmwareVersion : public PbVersionValue<FirmwareVersionInterface<PbBuildJob, PbDate>,
                                                Brennix::Uid2::FirmwareVersion>
{
public:
    PbFirmwareVersion() = default;
    explicit PbFirmwareVersion(Brennix::Uid2::FirmwareVersion* wrapped);
    PbFirmwareVersion(const PbFirmwareVersion& other) = default;
    ~PbFirmwareVersion() override;

    // A full copy into this value's own (or wrapped) message; nothing when
    // either side holds no message.
    PbFirmwareVersion& operator=(const PbFirmwareVersion& other);

    bool hasFirmwareName() const override;
    const char* getFirmwareName() const override;
    // Null clears the name.
    void setFirmwareName(const char* name) override;

    // "v<major>.<minor>.<hotfix>b<rc>", absent numbers as 0.
    std::string toString() const;

    // The MD5 sum is not compared; the firmware name is.
    bool operator==(const PbFirmwareVersion& other) const;
    bool operator!=(const PbFirmwareVersion& other) const;
};

}  // namespace PbUid2
