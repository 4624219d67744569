#pragma once

#include "identity/PbFirmwareVersion.h"

#include <map>
#include <string>

// One file element of a board file as written: every local path by the
// hardware version it is meant for ("" for the path without one).
struct FirmwareFileDescriptorRaw
{
    std::string title;
    // The first path of a hardware version counts.
    std::map<std::string, std::string> localPaths;
    std::string remoteName;
    std::string startAddress;
    bool eraseBeforeUpload = false;
    // Left empty by the board-file reader.
    PbUid2::PbFirmwareVersion firmwareVersion;
    PbUid2::PbFirmwareVersion remoteFirmwareVersion;
};
