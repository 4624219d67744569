#pragma once

#include "runtime/LogPool.h"
#include "runtime/SystemRoot.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// A system root of one test's own inside the program's sandbox, so that the
// files one test leaves do not change what the next one finds. The previous
// root comes back with the object's end.
class FreshSystemRoot
{
public:
    FreshSystemRoot() : previous_(bxr::SystemRoot::get())
    {
        // The log pool connects once, to "/dev/log" of the root in effect at
        // its first use: that must stay the program's sandbox, where the
        // tests' log readers listen.
        LogPool::getInstance();
        std::string pattern = previous_ + "/root-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            bxr::SystemRoot::set(path_);
        }
    }
    ~FreshSystemRoot()
    {
        bxr::SystemRoot::set(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FreshSystemRoot(const FreshSystemRoot&) = delete;
    FreshSystemRoot& operator=(const FreshSystemRoot&) = delete;

    const std::string& path() const { return path_; }
    // A system path ("/etc/x") inside this root, its directory made.
    std::string prepare(const std::string& systemPath) const
    {
        std::string path = bxr::SystemRoot::resolve(systemPath);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return path;
    }

private:
    std::string previous_;
    std::string path_;
};
