#pragma once

// A firmware package folder of one test's own inside the program's sandbox,
// with helpers to write its files; removed with the object.
#include "runtime/SystemRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TestPackage
{
public:
    TestPackage()
    {
        std::string pattern = bxr::SystemRoot::get() + "/package-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
        std::filesystem::create_directories(boards());
    }
    ~TestPackage()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestPackage(const TestPackage&) = delete;
    TestPackage& operator=(const TestPackage&) = delete;

    const std::string& folder() const { return folder_; }
    std::string boards() const { return folder_ + "/boards"; }
    std::string versionFile() const { return folder_ + "/version.xml"; }
    std::string boardFile(unsigned long long partNumber) const
    {
        return boards() + "/" + std::to_string(partNumber) + ".xml";
    }

    // A file under the folder (relative) or anywhere (absolute), its folders
    // made.
    std::string write(const std::string& path, const std::string& content) const
    {
        const std::string full = path.front() == '/' ? path : folder_ + "/" + path;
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
    std::string folder_;
};
