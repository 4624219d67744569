#pragma once

// A system root of its own for a fuzz target whose code logs: the lines go
// into a sandbox nobody reads, never the host's syslog. Removed at exit.

#include "runtime/SystemRoot.h"

#include <cstdlib>
#include <filesystem>

inline void enterFuzzSandbox()
{
    static char sandbox[] = "/tmp/zarn-fuzz-XXXXXX";
    if (mkdtemp(sandbox) == nullptr) {
        std::abort();
    }
    bxr::SystemRoot::set(sandbox);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(sandbox, ignored);
    });
}
