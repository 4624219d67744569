#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Whether the firmware package can be read for an update, asked before the
// update sends the board anything: the readers of the package fall back to
// empty values where a file does not load, and a board written from such a
// package is left half-updated. The check reads the package as the steps
// will: the version file loads and every number of its version records is a
// number within its range; the board's file loads, and every image that the
// file sets of the update name (under every hardware version) is a file of
// the package.
//
// Each answer is "" or "<file>: <what is wrong>", the file's path as given.
// Nothing is logged here; the caller tells what it refuses.
class PackageCheck
{
public:
    PackageCheck(std::string packageFolderPath, std::string versionFilePath);

    // The version file as the readers load it: "" and the document, or the
    // fault (a file that is missing or does not parse, a number that is not
    // one) and an empty document.
    static std::string loadVersionFile(const std::string& path, pugi::xml_document* document);
    // A board's part number as its own protocol tree shows it (decimal,
    // blanks around it allowed); false for any other text, such as the
    // empty one of a board that never answered.
    static bool parsePartNumber(const std::string& text, uint64_t* partNumber);

    std::string findVersionFileFault() const;
    // The board file, and the images of every set element of the given
    // names in it.
    std::string findBoardFileFault(const std::string& boardFilePath,
                                   const std::vector<std::string>& setNames) const;

private:
    std::string findImageFault(const std::string& boardFilePath, const pugi::xml_node& file) const;

    std::string packageFolderPath_;
    std::string versionFilePath_;
};
