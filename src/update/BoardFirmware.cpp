#include "update/BoardFirmware.h"

#include <sys/stat.h>

BoardFirmware::Result BoardFirmware::load(const PbUid2::PbUid2& uid, const char* packageFolderPath,
                                          const char* versionFilePath, const char* boardsFolderPath,
                                          SetOperation set, BoardFirmware* loaded)
{
    loaded->partNumber = std::to_string(uid.getPartNumber());
    loaded->serialNumber = uid.getSerialNumber();
    // Only whether the board file exists: a file that does not load gives
    // an empty set below.
    struct stat status;
    if (::stat((std::string(boardsFolderPath) + "/" + loaded->partNumber + ".xml").c_str(),
               &status) != 0) {
        return NoBoardFile;
    }
    const ProductHandler product(uid.getPartNumber(), packageFolderPath, versionFilePath,
                                 boardsFolderPath);
    std::pair<std::string, ErrorCode> name = product.getProductName();
    name.second.ignoreErrorCheck();  // the file exists; the name is a label only
    loaded->productName = name.first;
    std::pair<FirmwareFileSet, ErrorCode> list = (product.*set)("");
    list.second.ignoreErrorCheck();  // a file that does not load gives no files: NoFiles
    loaded->files = std::move(list.first);
    return loaded->files.files.empty() ? NoFiles : Found;
}

std::string BoardFirmware::describe(const IpV4Address& address) const
{
    return "(" + address.getAsString() + ", " + productName + ", pn: " + partNumber +
           ", sn:" + serialNumber + ")";
}
