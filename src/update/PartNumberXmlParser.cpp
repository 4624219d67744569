/*
 * Reads a board's XML and the package's version file into raw file sets, versions and a product
 * name. The named set getters go through getFileSet, which turns the file elements of the matching
 * sets into descriptors and then asks the version file for the package version. Both files are
 * opened by load, which writes the Error line; its callers only return an empty or default value.
 * A result therefore does not tell a broken file from one that simply lists nothing.
 */
#include "update/PartNumberXmlParser.h"

#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"
#include "update/PackageCheck.h"
#include "update/XmlParserUtils.h"

#include <unistd.h>

#include <utility>

PartNumberXmlParser::PartNumberXmlParser(std::string boardFilePath, std::string versionFilePath,
                                         std::string packageFolderPath)
    : boardFilePath_(std::move(boardFilePath)),
      versionFilePath_(std::move(versionFilePath)),
      packageFolderPath_(std::move(packageFolderPath)),
      log_(LogPool::getInstance()->getLog(kLogName, SystemLog::kFacilityLocal0))
{}

bool PartNumberXmlParser::load(pugi::xml_document* document, const std::string& path,
                               const char* tag) const
{
    // The parser takes a folder for a file it cannot size ("Could not
    // allocate memory"); a missing file keeps the parser's words.
    const std::string kind = PackageCheck::findFileKindFault(path);
    // The access test leaves a missing path to load_file, so only something that exists but is of
    // the wrong kind is reported and refused here.
    if (!kind.empty() && ::access(path.c_str(), F_OK) == 0) {
        log_->log(Log::Error, tag, 0, "%s: %s.", path.c_str(), kind.c_str());
        return false;
    }
    const pugi::xml_parse_result result = document->load_file(path.c_str());
    if (!result) {
        log_->log(Log::Error, tag, 0, "%s at %d.", result.description(),
                  static_cast<int>(result.offset));
        return false;
    }
    return true;
}

bool PartNumberXmlParser::loadVersionFile(pugi::xml_document* document) const
{
    // load has already written its Error line, so a second one here would report the same fault
    // twice.
    if (!load(document, versionFilePath_, kVersionTag)) {
        return false;
    }
    // A version number that does not read as one is no version: the
    // file counts as one that does not load.
    const std::string fault = XmlParserUtils::findVersionRecordFault(*document);
    if (!fault.empty()) {
        log_->log(Log::Error, kVersionTag, 0, "%s.", fault.c_str());
        return false;
    }
    return true;
}

FirmwareFileSetRaw PartNumberXmlParser::getUpdateFileSet() const
{
    return getFileSet(kUpdateSet);
}

FirmwareFileSetRaw PartNumberXmlParser::getFirmwareUpdaterUpdateFileSet() const
{
    return getFileSet("firmwareUpdaterUpdate");
}

FirmwareFileSetRaw PartNumberXmlParser::getFirmwareUpdaterUpdateEthernetFileSet() const
{
    return getFileSet(kFirmwareUpdaterUpdateEthernetSet);
}

FirmwareFileSetRaw PartNumberXmlParser::getProductionFileSet() const
{
    return getFileSet(kProductionSet);
}

FirmwareFileSetRaw PartNumberXmlParser::getFileSet(const std::string& setName) const
{
    FirmwareFileSetRaw result;
    pugi::xml_document document;
    if (!load(&document, boardFilePath_, "ParseError")) {
        // Returning here skips the version file too, so packageVersion stays at its default.
        return result;
    }
    const pugi::xml_node board = document.child("board");
    if (XmlParserUtils::isAllNodeExists(document, "board") &&
        XmlParserUtils::isAllNodeExists(board, "fileSets")) {
        // The loop does not stop at the first match: two "update" sets with 2 and 1 file elements
        // give one list of 3. Text nodes have an empty name, and the type test keeps them out even
        // for an empty setName.
        for (const pugi::xml_node& set : board.child("fileSets").children()) {
            if (set.type() != pugi::node_element || setName != set.name()) {
                continue;
            }
            for (const pugi::xml_node& file : set.children("file")) {
                // An incomplete file element is added as an empty descriptor. It has no local
                // path, so ProductHandler::getFirmwareFileList skips it later.
                result.files.push_back(getFileDescriptor(file));
            }
        }
    }
    // Reached even when no set matched. A fault in the version file leaves the files in place and
    // only the package version at its default.
    result.packageVersion = getPackageVersion();
    return result;
}

FirmwareFileDescriptorRaw PartNumberXmlParser::getFileDescriptor(const pugi::xml_node& file) const
{
    FirmwareFileDescriptorRaw result;
    if (!XmlParserUtils::isAllNodeExists(file, "title", "localPath", "remoteName")) {
        return result;
    }
    result.title = file.child("title").text().as_string("");
    // A localPath without hwVersion is stored under the key "", the entry
    // ProductHandler::chooseLocalPath falls back to.
    for (const pugi::xml_node& path : file.children("localPath")) {
        // emplace keeps the first path of a hardware version.
        result.localPaths.emplace(path.attribute("hwVersion").as_string(""),
                                  path.text().as_string(""));
    }
    result.remoteName = file.child("remoteName").text().as_string("");
    if (XmlParserUtils::isAllNodeExists(file, "startAddress")) {
        result.startAddress = file.child("startAddress").text().as_string("");
    }
    // Read as a number: "1" sets the flag, while "0" and a word such as "true" clear it. Without
    // the element the descriptor's own default stays.
    if (XmlParserUtils::isAllNodeExists(file, "eraseBeforeUpload")) {
        result.eraseBeforeUpload = file.child("eraseBeforeUpload").text().as_uint(0) != 0;
    }
    return result;
}

PbUid2::PbPackageVersion PartNumberXmlParser::getPackageVersion() const
{
    pugi::xml_document document;
    if (!loadVersionFile(&document)) {
        return PbUid2::PbPackageVersion();
    }
    return XmlParserUtils::getPackageVersion(document);
}

// Parses the version file on each call, so a list of 5 usable files reads it 6 times, once of them
// for the package version.
PbUid2::PbFirmwareVersion PartNumberXmlParser::getFirmwareVersion(const std::string& fileName) const
{
    pugi::xml_document document;
    if (!loadVersionFile(&document)) {
        return PbUid2::PbFirmwareVersion();
    }
    return XmlParserUtils::getFirmwareVersion(document, fileName);
}

std::string PartNumberXmlParser::getProductName() const
{
    pugi::xml_document document;
    if (!load(&document, boardFilePath_, kVersionTag)) {
        return "n/a";
    }
    const pugi::xml_node board = document.child("board");
    // Once the element counts as present its text is returned as it stands, so empty text gives ""
    // and not "n/a".
    if (XmlParserUtils::isAllNodeExists(document, "board") &&
        XmlParserUtils::isAllNodeExists(board, "productName")) {
        return board.child("productName").text().as_string("");
    }
    return "n/a";
}
