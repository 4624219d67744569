#pragma once

#include "sim/Sandbox.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

// A laid-out system root of the simulation under /tmp for one benchmark
// program's run, removed when the run ends.
class SimSandbox
{
public:
    SimSandbox()
    {
        char pattern[] = "/tmp/zarn-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            return;
        }
        path_ = pattern;
        ready_ = sim::Sandbox::layOut(path_);
        if (!ready_) {
            std::fprintf(stderr, "cannot lay out %s\n", pattern);
        }
    }
    ~SimSandbox()
    {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    SimSandbox(const SimSandbox&) = delete;
    SimSandbox& operator=(const SimSandbox&) = delete;

    bool ready() const { return ready_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool ready_ = false;
};
