/*
 * Tests the XML files of a package and the images they name, and reports the first fault as text,
 * with an empty string for none. Both kinds of XML file pass through loadFault(), which looks at
 * the file kind before parsing. For a board file the check then goes down from the file sets to
 * each file element and each image on disk, and a fault found at the bottom is handed up unchanged
 * until the board file's path is put in front. The object holds only the two package paths, and
 * the checks write nothing to disk.
 */
#include "update/PackageCheck.h"

#include "update/ProductHandler.h"
#include "update/XmlParserUtils.h"

#include <sys/stat.h>

#include <limits>
#include <set>
#include <utility>

namespace {

// The largest uint64_t, 18446744073709551615, has 20 digits. Leading zeros count towards the
// limit.
constexpr unsigned int kMaxPartNumberDigits = 20;

// "" and the loaded document, or what keeps the file from loading. A folder
// is said to be one: the parser would take it for a file it cannot size.
std::string loadFault(const std::string& path, pugi::xml_document* document)
{
    const std::string kind = PackageCheck::findFileKindFault(path);
    if (!kind.empty()) {
        return path + ": " + kind;
    }
    const pugi::xml_parse_result result = document->load_file(path.c_str());
    if (!result) {
        // pugixml can keep the part of the tree it parsed before the error; the reset keeps the
        // caller from reading it.
        document->reset();
        return path + ": " + result.description() + " at " + std::to_string(result.offset) + ".";
    }
    return std::string();
}

// The text with its control characters shown as "?": it goes into a log line.
std::string printable(std::string text)
{
    for (char& c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // replaced too, which would spoil UTF-8 names.
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// Gives the element's offset in the parsed text, as the element itself may have no name or value
// that would identify it.
std::string at(const pugi::xml_node& element)
{
    return " at " + std::to_string(element.offset_debug());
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
        // A file that parses but has a faulty record is emptied as well, so the document holds
        // content only when the returned text is empty.
        document->reset();
        return path + ": " + record + ".";
    }
    return std::string();
}

std::string PackageCheck::findFileKindFault(const std::string& path)
{
    struct stat status
    {
    };
    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat(path.c_str(), &status) != 0) {
        return "no such file";
    }
    if (S_ISDIR(status.st_mode)) {
        return "is a directory";
    }
    return S_ISREG(status.st_mode) ? std::string() : std::string("is not a regular file");
}

// Accepts decimal digits with spaces around them: "  42 " gives 42, while "4 2", "+42" and a text
// of spaces are refused. The output is written only on success.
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
        // Tests before multiplying, because unsigned overflow would wrap unnoticed. With value
        // 1844674407370955161 a next digit of 5 has the limit 1844674407370955161 and passes; a 6
        // lowers the limit to 1844674407370955160 and is refused.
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
    // In pugixml, child() of a missing node gives an empty node, so one test covers a missing
    // board and a missing fileSets.
    const pugi::xml_node fileSets = document.child("board").child("fileSets");
    if (!fileSets) {
        return boardFilePath + ": no board/fileSets element";
    }
    for (const std::string& setName : setNames) {
        fault = findSetFault(fileSets, setName);
        if (!fault.empty()) {
            return std::string(boardFilePath).append(": ").append(fault);
        }
    }
    return std::string();
}

std::string PackageCheck::findSetFault(const pugi::xml_node& fileSets,
                                       const std::string& setName) const
{
    // The readers join every set element of the name; a step with no file
    // to write fails only once it has restarted the board.
    bool found = false;
    bool listsFile = false;
    for (const pugi::xml_node& set : fileSets.children(setName.c_str())) {
        found = true;
        for (const pugi::xml_node& file : set.children("file")) {
            listsFile = true;
            std::string fault = findFileFault(file, setName);
            if (!fault.empty()) {
                return fault;
            }
        }
    }
    if (!found) {
        return "set " + setName + " is missing";
    }
    // Judged over all elements of the name together: an empty set element beside one that lists a
    // file is no fault.
    return listsFile ? std::string() : "set " + setName + " lists no file";
}

std::string PackageCheck::findFileFault(const pugi::xml_node& file,
                                        const std::string& setName) const
{
    // The readers drop an incomplete element or an unsafe entry: the board
    // would go without that image.
    for (const char* child : {"title", "localPath", "remoteName"}) {
        // Only presence is tested here; the contents of remoteName and localPath follow below, and
        // an empty title passes.
        if (!file.child(child)) {
            return "file of set " + setName + " has no " + child + at(file);
        }
    }
    const pugi::xml_node remote = file.child("remoteName");
    const std::string remoteName = remote.text().as_string("");
    if (remoteName.empty()) {
        return "file of set " + setName + " has an empty remoteName" + at(remote);
    }
    if (!ProductHandler::isPlainFileName(remoteName)) {
        return "remote name " + printable(remoteName) + " is not a plain file name";
    }
    // Every hardware version's path: the board's is not known before its
    // task reads it.
    std::set<std::string> hardwareVersions;
    for (const pugi::xml_node& path : file.children("localPath")) {
        // Only the first path of each hardware version is checked. For the versions 1, 2, 1 the
        // third path is skipped; paths without the attribute count as one version.
        if (!hardwareVersions.insert(path.attribute("hwVersion").as_string("")).second) {
            continue;
        }
        const std::string local = path.text().as_string("");
        if (local.empty()) {
            return "file of set " + setName + " has an empty localPath" + at(path);
        }
        std::string fault = findImageFault(local);
        if (!fault.empty()) {
            return fault;
        }
    }
    return std::string();
}

std::string PackageCheck::findImageFault(const std::string& localPath) const
{
    // Comes before stat, so that a path leading out of the package is refused without being looked
    // up on disk.
    if (!ProductHandler::isInsidePackage(packageFolderPath_, localPath)) {
        return "local path " + printable(localPath) + " leaves the package folder";
    }
    const std::string image = packageFolderPath_ + "/" + localPath;
    struct stat status
    {
    };
    if (::stat(image.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return "image " + printable(localPath) + " is not in the package";
    }
    if (status.st_size == 0) {
        return "image " + printable(localPath) + " is empty";
    }
    // The length a version record carries.
    if (static_cast<unsigned long long>(status.st_size) > std::numeric_limits<uint32_t>::max()) {
        return "image " + printable(localPath) + " is too large";
    }
    return std::string();
}
