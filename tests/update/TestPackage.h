#pragma once

// A firmware package folder of one test's own inside the program's sandbox,
// with helpers to write its files; removed with the object.
#include "support/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <string>

class TestPackage
{
public:
    TestPackage() { std::filesystem::create_directories(boards()); }

    const std::string& folder() const { return directory_.path(); }
    std::string boards() const { return folder() + "/boards"; }
    std::string versionFile() const { return folder() + "/version.xml"; }
    std::string boardFile(unsigned long long partNumber) const
    {
        return boards() + "/" + std::to_string(partNumber) + ".xml";
    }

    // A file under the folder (relative) or anywhere (absolute), its folders
    // made.
    std::string write(const std::string& path, const std::string& content) const
    {
        std::string full = path.front() == '/' ? path : folder() + "/" + path;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary | std::ios::trunc) << content;
        return full;
    }
    void writeVersion(const std::string& body) const
    {
        write("version.xml", "<?xml version=\"1.0\"?>\n<package>" + body + "</package>\n");
    }
    void writeBoard(unsigned long long partNumber, const std::string& body) const
    {
        write(boardFile(partNumber), "<?xml version=\"1.0\"?>\n<board>" + body + "</board>\n");
    }

private:
    TemporaryDirectory directory_;
};
