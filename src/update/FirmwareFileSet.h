#pragma once

#include "identity/PbPackageVersion.h"
#include "update/FirmwareFileDescriptor.h"

#include <vector>

// The files of one kind of update for one board, with the package's version.
struct FirmwareFileSet
{
    std::vector<FirmwareFileDescriptor> files;
    PbUid2::PbPackageVersion packageVersion;
};
