#pragma once

#include "runtime/SystemRoot.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh directory inside the test program's sandbox, removed with the
// object, so that every test gets database files of its own.
class TemporaryDirectory
{
public:
    TemporaryDirectory()
    {
        std::string pattern = bxr::SystemRoot::get() + "/db-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
