#include "update/PackageCheck.h"

#include "update/ProductHandler.h"
#include "update/XmlParserUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

constexpr unsigned int kMaxPartNumberDigits = 20;

// "" and the loaded document, or what keeps the file from loading.
std::string loadFault(const std::string& path, pugi::xml_document* document)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0) {
        return path + ": no such file";
    }
    const pugi::xml_parse_result result = document->load_file(path.c_str());
    if (!result) {
        document->reset();
        return path + ": " + result.description() + " at " + std::to_string(result.offset) + ".";
    }
    return std::string();
}

bool isRegularFile(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

PackageCheck::PackageCheck(std::string packageFolderPath, std::string versionFilePath)
    : packageFolderPath_(std::move(packageFolderPath)), versionFilePath_(std::move(versionFilePath))
{}

std::string PackageCheck::loadVersionFile(const std::string& path, pugi::xml_document* document)
{
    std::string fault = loadFault(path, document);
    if (!fault.empty()) {
        return fault;
    }
    const std::string record = XmlParserUtils::findVersionRecordFault(*document);
    if (!record.empty()) {
        document->reset();
        return path + ": " + record + ".";
    }
    return std::string();
}

bool PackageCheck::parsePartNumber(const std::string& text, uint64_t* partNumber)
{
    const std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return false;
    }
    const std::string digits = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (digits.size() > kMaxPartNumberDigits ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    uint64_t value = 0;
    for (const char digit : digits) {
        const auto next = static_cast<uint64_t>(digit - '0');
        if (value > (UINT64_MAX - next) / 10) {
            return false;
        }
        value = value * 10 + next;
    }
    *partNumber = value;
    return true;
}

std::string PackageCheck::findVersionFileFault() const
{
    pugi::xml_document document;
    return loadVersionFile(versionFilePath_, &document);
}

std::string PackageCheck::findBoardFileFault(const std::string& boardFilePath,
                                             const std::vector<std::string>& setNames) const
{
    pugi::xml_document document;
    std::string fault = loadFault(boardFilePath, &document);
    if (!fault.empty()) {
        return fault;
    }
    for (const pugi::xml_node& set : document.child("board").child("fileSets").children()) {
        if (set.type() != pugi::node_element ||
            std::find(setNames.begin(), setNames.end(), set.name()) == setNames.end()) {
            continue;
        }
        for (const pugi::xml_node& file : set.children("file")) {
            std::string image = findImageFault(boardFilePath, file);
            if (!image.empty()) {
                return image;
            }
        }
    }
    return std::string();
}

std::string PackageCheck::findImageFault(const std::string& boardFilePath,
                                         const pugi::xml_node& file) const
{
    // The readers take an incomplete element for no file at all.
    if (!XmlParserUtils::isAllNodeExists(file, "title", "localPath", "remoteName")) {
        return std::string();
    }
    const std::string remoteName = file.child("remoteName").text().as_string("");
    for (const pugi::xml_node& path : file.children("localPath")) {
        const std::string local = path.text().as_string("");
        // An entry the readers drop, with an Error line of their own, is no
        // image the update writes.
        if (ProductHandler::findEntryFault(packageFolderPath_, local, remoteName) != nullptr) {
            continue;
        }
        std::string image = packageFolderPath_;
        image.append("/").append(local);
        if (!isRegularFile(image)) {
            std::string fault = boardFilePath;
            fault.append(": image ").append(local).append(" is not in the package");
            return fault;
        }
    }
    return std::string();
}
