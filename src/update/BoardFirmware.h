#pragma once

#include "identity/PbUid2.h"
#include "runtime/IpV4Address.h"
#include "update/FirmwareFileSet.h"
#include "update/ProductHandler.h"

#include <string>
#include <utility>

// What the serial and manufacturing steps read of the package for one
// identity record: the product name and one file set of its part number
// (the files without a hardware-version attribute), and the description
// "(<address>, <product>, pn: <part number>, sn:<serial>)" they show.
class BoardFirmware
{
public:
    enum Result { Found, NoBoardFile, NoFiles };
    using SetOperation =
        std::pair<FirmwareFileSet, ErrorCode> (ProductHandler::*)(const std::string&) const;

    [[nodiscard]] static Result load(const PbUid2::PbUid2& uid, const char* packageFolderPath,
                                     const char* versionFilePath, const char* boardsFolderPath,
                                     SetOperation set, BoardFirmware* loaded);

    std::string describe(const IpV4Address& address) const;

    std::string productName;
    std::string partNumber;
    std::string serialNumber;
    FirmwareFileSet files;
};
