#pragma once

// A system root of its own for a fuzz target whose code logs: the lines go
// into a sandbox nobody reads, never the host's syslog. Removed at exit; an
// owned folder (tests/support/OwnedFolder.h), so that tools/test removes it
// when a crash or a time-out left it (libFuzzer then ends with _Exit).

#include "runtime/SystemRoot.h"
#include "support/OwnedFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

inline void enterFuzzSandbox()
{
    static const std::string sandbox = makeOwnedFolder("/tmp/zarn-test-fuzz-XXXXXX");
    if (sandbox.empty()) {
        std::abort();
    }
    bxr::SystemRoot::set(sandbox);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(sandbox, ignored);
    });
}
