// Arbitrary bytes as the AV-over-IP control server's messages to the API
// client. Bad input must only ever be logged and dropped; a crash or a
// sanitizer report stops the run.

#include "BlueriverInput.h"
#include "runtime/SystemRoot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
char sandbox[] = "/tmp/zarn-fuzz-XXXXXX";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The client logs every bad message: into a sandbox nobody reads, never
    // the host's syslog.
    if (mkdtemp(sandbox) == nullptr) {
        std::abort();
    }
    bxr::SystemRoot::set(sandbox);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(sandbox, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    runBlueriverInput(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
