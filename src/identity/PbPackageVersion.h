#pragma once

#include "PackageVersion.pb.h"
#include "identity/PackageVersionInterface.h"
#include "identity/PbVersionValue.h"

namespace PbUid2 {

// A firmware package's version over a Brennix.Uid2.PackageVersion message,
// or over none (then it reads v0.0 with nothing present and ignores every
// change).
class PbPackageVersion : public PbVersionValue<PackageVersionInterface<PbBuildJob, PbDate>,
                                               Brennix::Uid2::PackageVersion>
{
public:
    PbPackageVersion() = default;
    explicit PbPackageVersion(Brennix::Uid2::PackageVersion* wrapped);
    PbPackageVersion(const PbPackageVersion& other) = default;
    ~PbPackageVersion() override;

    // A full copy into this value's own (or wrapped) message; nothing when
    // either side holds no message.
    PbPackageVersion& operator=(const PbPackageVersion& other);

    // The MD5 sum is not compared.
    bool operator==(const PbPackageVersion& other) const;
};

}  // namespace PbUid2
