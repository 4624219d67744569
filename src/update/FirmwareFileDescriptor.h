#pragma once

#include "identity/PbFirmwareVersion.h"

#include <string>

// One file ready to go onto a board: the local path chosen for the board's
// hardware version, relative to the package folder.
struct FirmwareFileDescriptor
{
    std::string title;
    std::string localPath;
    std::string remoteName;
    std::string startAddress;
    bool eraseBeforeUpload = false;
    // The package's version of the image, named by the title, with the
    // image's size as its length.
    PbUid2::PbFirmwareVersion firmwareVersion;
    // What the board reports for remoteName; filled in by the update steps.
    PbUid2::PbFirmwareVersion remoteFirmwareVersion;
};
