#pragma once

// Shell scripts that stand in for the system's programs inside the test's
// sandbox: a program the daemon runs as "/usr/bin/x" is looked up under the
// system root, where the test has put its script.
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/SystemRoot.h"

inline void installStandIn(const std::string& systemPath, const std::string& body)
{
    const std::string path = bxr::SystemRoot::resolve(systemPath);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

inline std::string readSandboxFile(const std::string& systemPath)
{
    std::ifstream in(bxr::SystemRoot::resolve(systemPath));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
