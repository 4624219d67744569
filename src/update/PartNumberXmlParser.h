#pragma once

#include "identity/PbFirmwareVersion.h"
#include "identity/PbPackageVersion.h"
#include "update/FirmwareFileDescriptorRaw.h"
#include "update/FirmwareFileSetRaw.h"

#include <pugixml.hpp>

#include <string>

class Log;

// Reads one board file and the package's version file. Nothing is kept
// between calls: every operation loads the file it needs again, so a
// package replaced on disk is seen at the next call. A file that does not
// load, and a version file with a version number that is not one, is one
// Error line and an empty result.
class PartNumberXmlParser
{
public:
    static constexpr const char* kLogName = "FileSetParser";
    // The sets an update task writes: the updater's first, then the
    // application's.
    static constexpr const char* kFirmwareUpdaterUpdateEthernetSet =
        "firmwareUpdaterUpdateEthernet";
    static constexpr const char* kUpdateSet = "update";
    // What a revive from dead state writes.
    static constexpr const char* kProductionSet = "production";

    PartNumberXmlParser(std::string boardFilePath, std::string versionFilePath,
                        std::string packageFolderPath);
    virtual ~PartNumberXmlParser() = default;
    PartNumberXmlParser(const PartNumberXmlParser&) = delete;
    PartNumberXmlParser& operator=(const PartNumberXmlParser&) = delete;

    FirmwareFileSetRaw getUpdateFileSet() const;
    FirmwareFileSetRaw getFirmwareUpdaterUpdateFileSet() const;
    FirmwareFileSetRaw getFirmwareUpdaterUpdateEthernetFileSet() const;
    FirmwareFileSetRaw getProductionFileSet() const;
    // The files of every set element of that name, in document order.
    FirmwareFileSetRaw getFileSet(const std::string& setName) const;
    // Empty without title, localPath or remoteName.
    FirmwareFileDescriptorRaw getFileDescriptor(const pugi::xml_node& file) const;
    PbUid2::PbPackageVersion getPackageVersion() const;
    PbUid2::PbFirmwareVersion getFirmwareVersion(const std::string& fileName) const;
    // "n/a" without one.
    std::string getProductName() const;

    const std::string& getBoardFilePath() const { return boardFilePath_; }
    const std::string& getPackageFolderPath() const { return packageFolderPath_; }

private:
    static constexpr const char* kVersionTag = "VersionXml";

    [[nodiscard]] bool load(pugi::xml_document* document, const std::string& path,
                            const char* tag) const;
    // load, and the version records' numbers are numbers in their ranges.
    [[nodiscard]] bool loadVersionFile(pugi::xml_document* document) const;

    std::string boardFilePath_;
    std::string versionFilePath_;
    std::string packageFolderPath_;
    Log* log_;
};
