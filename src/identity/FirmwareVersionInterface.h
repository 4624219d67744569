#pragma once

#include "identity/PackageVersionInterface.h"

namespace PbUid2 {

// The version record of one firmware image: a package version's fields and
// the image's file name.
template <class BuildJob, class Date>
class FirmwareVersionInterface : public PackageVersionInterface<BuildJob, Date>
{
public:
    ~FirmwareVersionInterface() override = default;

    virtual bool hasFirmwareName() const = 0;
    virtual const char* getFirmwareName() const = 0;
    virtual void setFirmwareName(const char* name) = 0;
};

}  // namespace PbUid2
