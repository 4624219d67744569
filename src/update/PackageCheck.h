#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Whether the firmware package can be read for an update, asked before the
// update sends the board anything: the readers of the package fall back to
// empty values where a file does not load and drop the entries they cannot
// use, and a board written from such a package is left half-updated or
// with nothing to start. The check reads the package as the steps will:
// the version file loads and every number of its version records is a
// number within its range; the board's file loads, every set the update
// writes is there and lists a file, and every file element of those sets
// is one the readers take whole (see findBoardFileFault).
//
// Each answer is "" or "<file>: <what is wrong>", the file's path as given.
// Nothing is logged here; the caller tells what it refuses.
class PackageCheck
{
public:
    PackageCheck(std::string packageFolderPath, std::string versionFilePath);

    // The version file as the readers load it: "" and the document, or the
    // fault (a file that is missing, not a regular file or does not parse, a
    // number that is not one) and an empty document.
    static std::string loadVersionFile(const std::string& path, pugi::xml_document* document);
    // "" for a regular file (links followed), else "no such file", "is a
    // directory" or "is not a regular file".
    static std::string findFileKindFault(const std::string& path);
    // A board's part number as its own protocol tree shows it (decimal,
    // blanks around it allowed); false for any other text, such as the
    // empty one of a board that never answered.
    static bool parsePartNumber(const std::string& text, uint64_t* partNumber);

    std::string findVersionFileFault() const;
    // The board file, and every set of the given names in it, in the order
    // given: the set is there (under board/fileSets) and lists a file; each
    // of its file elements has title, localPath and remoteName; the remote
    // name is a plain file name; and the local path of every hardware
    // version (the first one of each, as the readers take it) stays inside
    // the package folder and names a regular file that is not empty and
    // whose size fits the 32-bit length of a version record.
    std::string findBoardFileFault(const std::string& boardFilePath,
                                   const std::vector<std::string>& setNames) const;

private:
    std::string findSetFault(const pugi::xml_node& fileSets, const std::string& setName) const;
    std::string findFileFault(const pugi::xml_node& file, const std::string& setName) const;
    std::string findImageFault(const std::string& localPath) const;

    std::string packageFolderPath_;
    std::string versionFilePath_;
};
