#pragma once

#include "identity/PbPackageVersion.h"
#include "update/FirmwareFileDescriptorRaw.h"

#include <vector>

// The files of one kind of update as a board file lists them, with the
// package's version.
struct FirmwareFileSetRaw
{
    std::vector<FirmwareFileDescriptorRaw> files;
    PbUid2::PbPackageVersion packageVersion;
};
