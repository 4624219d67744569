/*
 * Turns a part number, a hardware version and a kind of update into the list of files for a board.
 * The public list getters differ only in the parser method they hand to getFirmwareFileList, which
 * reads the raw entries, picks a local path for each, drops the unusable ones and fills in version
 * and size. The static checks behind findEntryFault work on their arguments alone, so other code
 * can apply the same rules. Dropped entries do not change the ErrorCode: code 0 can come with a
 * shortened or empty list.
 */
#include "update/ProductHandler.h"

#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"
#include "update/PartNumberXmlParser.h"

#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <system_error>

namespace {

// Any stat failure counts as not existing, a denied folder included, and a directory counts as
// existing. status is filled only when this returns true.
bool exists(const std::string& path, struct stat* status)
{
    return ::stat(path.c_str(), status) == 0;
}

// Both separators count: a package may be written on either system.
bool hasParentPart(const std::string& path)
{
    std::string::size_type start = 0;
    // Compares whole parts between separators: "a/.." is split into "a" and ".." and is caught,
    // while "a..b" is one part and passes. The last part has no separator, so end becomes the size
    // and the next start goes past it, which ends the loop.
    while (start <= path.size()) {
        std::string::size_type end = path.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Whether folder/relative, its links followed as far as they exist, still
// lies inside folder.
bool staysInside(const std::string& folder, const std::string& relative)
{
    std::error_code error;
    // The base is resolved as well as the target: if the package folder is itself reached through
    // a link, comparing an unresolved base with a resolved target would refuse every entry.
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        return false;
    }
    const std::filesystem::path target =
        std::filesystem::weakly_canonical(std::filesystem::path(folder) / relative, error);
    if (error) {
        return false;
    }
    // With base /p, the target /p/a.bin gives "a.bin" and passes. /q/a.bin, perhaps reached
    // through a link, gives "../q/a.bin" and fails, and /p itself gives "." and fails, as the
    // folder is no file.
    const std::filesystem::path inside = target.lexically_relative(base);
    return !inside.empty() && *inside.begin() != ".." && inside != ".";
}

}  // namespace

ProductHandler::ProductHandler(uint64_t partNumber, std::string packageFolderPath,
                               std::string versionFilePath, std::string boardsFolderPath)
    : partNumber_(partNumber),
      packageFolderPath_(std::move(packageFolderPath)),
      versionFilePath_(std::move(versionFilePath)),
      boardsFolderPath_(std::move(boardsFolderPath))
{}

std::pair<FirmwareFileSet, ErrorCode> ProductHandler::getUpdateFirmwareList(
    const std::string& hwVersion) const
{
    return getFirmwareFileList(&PartNumberXmlParser::getUpdateFileSet, hwVersion);
}

std::pair<FirmwareFileSet, ErrorCode> ProductHandler::getFirmwareUpdaterUpdateFirmwareList(
    const std::string& hwVersion) const
{
    return getFirmwareFileList(&PartNumberXmlParser::getFirmwareUpdaterUpdateFileSet, hwVersion);
}

std::pair<FirmwareFileSet, ErrorCode> ProductHandler::getFirmwareUpdaterUpdateEthernetFirmwareList(
    const std::string& hwVersion) const
{
    return getFirmwareFileList(&PartNumberXmlParser::getFirmwareUpdaterUpdateEthernetFileSet,
                               hwVersion);
}

std::pair<FirmwareFileSet, ErrorCode> ProductHandler::getProductionFirmwareList(
    const std::string& hwVersion) const
{
    return getFirmwareFileList(&PartNumberXmlParser::getProductionFileSet, hwVersion);
}

std::pair<std::string, ErrorCode> ProductHandler::getProductName() const
{
    struct stat status
    {
    };
    const std::string boardFile = getBoardFilePath();
    // The parser alone would answer "n/a" for a missing file; this test gives the caller
    // kNotExists instead. A file that exists but does not parse still gives "n/a" with code 0.
    if (!exists(boardFile, &status)) {
        return {std::string(), ErrorCode(kNotExists)};
    }
    const PartNumberXmlParser parser(boardFile, versionFilePath_, packageFolderPath_);
    return {parser.getProductName(), ErrorCode(0)};
}

std::string ProductHandler::chooseLocalPath(const std::map<std::string, std::string>& localPaths,
                                            const std::string& hwVersion)
{
    // With {"": a.bin, "2": b.bin}, version "2" gets b.bin and "3" gets a.bin. An exact match wins
    // even if its path is empty; there is no fallback then.
    auto found = localPaths.find(hwVersion);
    if (found == localPaths.end()) {
        found = localPaths.find("");
    }
    return found != localPaths.end() ? found->second : std::string();
}

std::string ProductHandler::getBoardFilePath() const
{
    return boardsFolderPath_ + "/" + std::to_string(partNumber_) + ".xml";
}

std::pair<FirmwareFileSet, ErrorCode> ProductHandler::getFirmwareFileList(
    SetOperation setOperation, const std::string& hwVersion) const
{
    FirmwareFileSet result;
    struct stat status
    {
    };
    const std::string boardFile = getBoardFilePath();
    if (!exists(boardFile, &status)) {
        return {result, ErrorCode(kNotExists)};
    }
    const PartNumberXmlParser parser(boardFile, versionFilePath_, packageFolderPath_);
    // The brackets around parser.*setOperation are needed, since a call binds tighter than the
    // member pointer operator.
    FirmwareFileSetRaw raw = (parser.*setOperation)();
    for (const FirmwareFileDescriptorRaw& rawFile : raw.files) {
        FirmwareFileDescriptor file;
        file.title = rawFile.title;
        file.remoteName = rawFile.remoteName;
        file.startAddress = rawFile.startAddress;
        file.eraseBeforeUpload = rawFile.eraseBeforeUpload;
        file.firmwareVersion = rawFile.firmwareVersion;
        file.remoteFirmwareVersion = rawFile.remoteFirmwareVersion;
        file.localPath = chooseLocalPath(rawFile.localPaths, hwVersion);
        // No image for this hardware version is a normal case and is skipped silently. It must
        // come before isSafe, which refuses an empty path and would log an Error for it.
        if (file.localPath.empty()) {
            continue;
        }
        if (!isSafe(file, parser)) {
            continue;
        }
        // Version records are looked up by bare file name: "fw/app.bin" and "fw\app.bin" both
        // become "app.bin".
        const std::string::size_type separator = file.localPath.find_last_of("/\\");
        const std::string fileName =
            separator == std::string::npos ? file.localPath : file.localPath.substr(separator + 1);
        // This replaces the version copied from the raw entry, so the name and the length have to
        // be set after it.
        file.firmwareVersion = parser.getFirmwareVersion(fileName);
        file.firmwareVersion.setFirmwareName(file.title.c_str());
        // An entry whose image is not there stays in the list, with whatever length the version
        // lookup gave.
        if (exists(packageFolderPath_ + "/" + file.localPath, &status)) {
            // The length has 32 bits: 4294967295 bytes still fit, while 4294967296 would be cut to
            // 0.
            if (static_cast<unsigned long long>(status.st_size) >
                std::numeric_limits<uint32_t>::max()) {
                LogPool::getInstance()
                    ->getLog(PartNumberXmlParser::kLogName, SystemLog::kFacilityLocal0)
                    ->log(Log::Error, "FileSet", 0, "%s: %s is too large, left out",
                          boardFile.c_str(), file.localPath.c_str());
                continue;
            }
            file.firmwareVersion.setLength(static_cast<uint32_t>(status.st_size));
        }
        result.files.push_back(file);
    }
    result.packageVersion = raw.packageVersion;
    return {result, ErrorCode(0)};
}

// Reports the first fault only, the path before the name. The texts are string literals, so the
// caller may keep the pointer and must not free it.
const char* ProductHandler::findEntryFault(const std::string& packageFolderPath,
                                           const std::string& localPath,
                                           const std::string& remoteName)
{
    if (!isInsidePackage(packageFolderPath, localPath)) {
        return "local path leaves the package folder";
    }
    if (!isPlainFileName(remoteName)) {
        return "remote name is not a plain file name";
    }
    return nullptr;
}

bool ProductHandler::isInsidePackage(const std::string& packageFolderPath,
                                     const std::string& localPath)
{
    // The empty test has to come first, as front() needs a character. The text tests then refuse
    // any ".." part, even in "a/../b.bin", before staysInside touches the disk.
    return !localPath.empty() && localPath.front() != '/' && localPath.front() != '\\' &&
           !hasParentPart(localPath) && staysInside(packageFolderPath, localPath);
}

bool ProductHandler::isPlainFileName(const std::string& name)
{
    // Stricter than the path test: ".." is refused anywhere in the name, so "fw..bin" fails too.
    if (name.empty() || name == "." || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos) {
        return false;
    }
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters; the cast lets UTF-8 names through.
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F) {
            return false;
        }
    }
    return true;
}

// The parser serves only to name the board file in the log line; the verdict comes from
// findEntryFault.
bool ProductHandler::isSafe(const FirmwareFileDescriptor& file,
                            const PartNumberXmlParser& parser) const
{
    const char* fault = findEntryFault(packageFolderPath_, file.localPath, file.remoteName);
    if (fault == nullptr) {
        return true;
    }
    LogPool::getInstance()
        ->getLog(PartNumberXmlParser::kLogName, SystemLog::kFacilityLocal0)
        ->log(Log::Error, "FileSet", 0, "%s: %s of \"%s\", left out",
              parser.getBoardFilePath().c_str(), fault, file.title.c_str());
    return false;
}
