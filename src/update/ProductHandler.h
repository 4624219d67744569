#pragma once

#include "runtime/ErrorCode.h"
#include "update/FirmwareFileSet.h"
#include "update/FirmwareFileSetRaw.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class PartNumberXmlParser;

// The files of one board (by part number) for one kind of update, with the
// local paths for its hardware version, their package versions and sizes.
// Every call reads the package files again.
//
// The package is outside input: an entry whose local path could name a file
// outside the package folder, whose board name could lead a download
// elsewhere, or whose image is too large for a length is dropped with an
// Error line.
class ProductHandler
{
public:
    // Code 2: the board file of the part number does not exist.
    static constexpr unsigned int kNotExists = 2;

    ProductHandler(uint64_t partNumber, std::string packageFolderPath, std::string versionFilePath,
                   std::string boardsFolderPath);
    virtual ~ProductHandler() = default;

    [[nodiscard]] std::pair<FirmwareFileSet, ErrorCode> getUpdateFirmwareList(
        const std::string& hwVersion) const;
    [[nodiscard]] std::pair<FirmwareFileSet, ErrorCode> getFirmwareUpdaterUpdateFirmwareList(
        const std::string& hwVersion) const;
    [[nodiscard]] std::pair<FirmwareFileSet, ErrorCode>
    getFirmwareUpdaterUpdateEthernetFirmwareList(const std::string& hwVersion) const;
    [[nodiscard]] std::pair<FirmwareFileSet, ErrorCode> getProductionFirmwareList(
        const std::string& hwVersion) const;
    [[nodiscard]] std::pair<std::string, ErrorCode> getProductName() const;

    // The path of exactly hwVersion, else the one without hardware version,
    // else "".
    static std::string chooseLocalPath(const std::map<std::string, std::string>& localPaths,
                                       const std::string& hwVersion);

    // Why an entry must not be used (its local path could name a file
    // outside the package folder, or its board name could lead a download
    // elsewhere), null for a sound one.
    static const char* findEntryFault(const std::string& packageFolderPath,
                                      const std::string& localPath, const std::string& remoteName);
    // A relative path without "..", that stays inside the folder with its
    // links followed as far as they exist.
    static bool isInsidePackage(const std::string& packageFolderPath, const std::string& localPath);
    // Not empty, no separator, no "..", not ".", no control character.
    static bool isPlainFileName(const std::string& name);

    // <boards folder>/<part number>.xml
    std::string getBoardFilePath() const;

private:
    using SetOperation = FirmwareFileSetRaw (PartNumberXmlParser::*)() const;

    [[nodiscard]] std::pair<FirmwareFileSet, ErrorCode> getFirmwareFileList(
        SetOperation setOperation, const std::string& hwVersion) const;
    // False, with an Error line, for an entry that must not be used.
    bool isSafe(const FirmwareFileDescriptor& file, const PartNumberXmlParser& parser) const;

    uint64_t partNumber_;
    std::string packageFolderPath_;
    std::string versionFilePath_;
    std::string boardsFolderPath_;
};
